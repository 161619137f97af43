// Start-up of the main program: a whole run of a comment-only script,
// timed from outside by the wall clock, with its largest resident size
// (from GNU time, when installed).  A user pays this once for every short
// job.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/process.h"

#ifdef VELK_MAIN_PROGRAM
namespace {

void BM_StartupEmptyScript(benchmark::State& state) {
  char dir[] = "/tmp/velk_startup_XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string script = std::string(dir) + "/empty.top";
  if (std::FILE* f = std::fopen(script.c_str(), "w")) {
    std::fputs("# nothing to do\n", f);
    std::fclose(f);
  }
  // The project's own libraries, as tools/run-example.sh sets them.
  setenv("LIBS_LIB7v7", VELK_SOURCE_DIR "/lib/libs.lib", 1);
  setenv("VELK_LIB", VELK_SOURCE_DIR "/lib", 1);
  const int devnull = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    if (velk::process::run({VELK_MAIN_PROGRAM, script}, devnull) != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  // The resident size of one more run, as GNU time reports it (a process
  // spawned from here would count this larger process's pages).
  const std::string rss_file = std::string(dir) + "/rss.txt";
  if (access("/usr/bin/time", X_OK) == 0 &&
      velk::process::run({"/usr/bin/time", "-f", "%M", "-o", rss_file, VELK_MAIN_PROGRAM, script}, devnull) == 0) {
    if (std::FILE* f = std::fopen(rss_file.c_str(), "r")) {
      long kib = 0;
      if (std::fscanf(f, "%ld", &kib) == 1) state.counters["max_rss_MiB"] = static_cast<double>(kib) / 1024.0;
      std::fclose(f);
    }
    std::remove(rss_file.c_str());
  }
  close(devnull);
  std::remove(script.c_str());
  std::remove((std::string(dir) + "/empty.log").c_str());
  rmdir(dir);
}
BENCHMARK(BM_StartupEmptyScript)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
#endif

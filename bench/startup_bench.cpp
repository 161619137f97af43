// Start-up of the main program: a whole run of a comment-only script,
// timed from outside by the wall clock, with the largest resident size of
// the runs.  A user pays this once for every short job.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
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
  close(devnull);
  rusage ru{};
  getrusage(RUSAGE_CHILDREN, &ru);
  state.counters["max_rss_MiB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  std::remove(script.c_str());
  std::remove((std::string(dir) + "/empty.log").c_str());
  rmdir(dir);
}
BENCHMARK(BM_StartupEmptyScript)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
#endif

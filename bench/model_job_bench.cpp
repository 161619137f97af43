// The example modelling job (examples/model_cytc.top: a 104-residue
// cytochrome c from one template, with stereochemical, dihedral, phi/psi
// and distance restraints and CG/MD/CG optimisation) run as a user runs
// it: wall time of the whole job, per residue, its largest resident size
// (from GNU time, when installed), and the share of each phase in the CPU
// time from the log's time marks (topology and starting coordinates,
// restraints, optimisation, output).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"

#ifdef VELK_MAIN_PROGRAM
namespace {

constexpr int kResidues = 104;

// The incremental CPU times of the log's time marks, in order.
std::vector<double> time_marks(const std::string& log) {
  std::vector<double> out;
  std::ifstream in(log);
  std::string line;
  const std::string key = "Total, incremental CPU time [sec]:";
  while (std::getline(in, line)) {
    const auto k = line.find(key);
    if (k == std::string::npos) continue;
    double total = 0.0, step = 0.0;
    if (std::sscanf(line.c_str() + k + key.size(), "%lf %lf", &total, &step) == 2) out.push_back(step);
  }
  return out;
}

void BM_ModelJob(benchmark::State& state) {
  namespace fs = std::filesystem;
  char dir[] = "/tmp/velk_model_job_XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const fs::path work(dir), examples = fs::path(VELK_SOURCE_DIR) / "examples";
  for (const char* name : {"model_cytc.top", "cytc.ali", "d1crj.pdb"}) fs::copy_file(examples / name, work / name);
  setenv("LIBS_LIB7v7", VELK_SOURCE_DIR "/lib/libs.lib", 1);
  setenv("VELK_LIB", VELK_SOURCE_DIR "/lib", 1);
  const fs::path here = fs::current_path();
  fs::current_path(work);
  const int devnull = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    if (velk::process::run({VELK_MAIN_PROGRAM, "model_cytc.top"}, devnull) != 0) {
      state.SkipWithError("the job failed");
      break;
    }
  }
  const std::vector<double> marks = time_marks("model_cytc.log");
  double cpu = 0.0;
  for (double m : marks) cpu += m;
  const char* phases[] = {"share_topology", "share_restraints", "share_optimisation", "share_output"};
  if (marks.size() == 4 && cpu > 0.0)
    for (int k = 0; k < 4; ++k) state.counters[phases[k]] = marks[static_cast<std::size_t>(k)] / cpu;
  state.counters["cpu_s"] = cpu;
  state.counters["per_residue"] =
      benchmark::Counter(static_cast<double>(kResidues), benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
  // The resident size of one more run, as GNU time reports it.
  if (access("/usr/bin/time", X_OK) == 0 &&
      velk::process::run({"/usr/bin/time", "-f", "%M", "-o", "rss.txt", VELK_MAIN_PROGRAM, "model_cytc.top"},
                         devnull) == 0) {
    std::ifstream in("rss.txt");
    long kib = 0;
    if (in >> kib) state.counters["max_rss_MiB"] = static_cast<double>(kib) / 1024.0;
  }
  close(devnull);
  fs::current_path(here);
  fs::remove_all(work);
}
BENCHMARK(BM_ModelJob)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
#endif

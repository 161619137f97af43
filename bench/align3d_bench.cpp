// align3d (the whole program on a script, start-up included) beside TM-align
// on the same structure pairs, one process per alignment for both.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/process.h"

#ifdef VELK_MAIN_PROGRAM
namespace {

struct PairFiles {
  std::string a, b;
};

// Pair 0: chain A of the enterotoxin (186 residues) with a turned copy;
// pair 1: two zinc fingers.
const std::vector<std::vector<std::string>> kSources = {
    {"/usr/share/pymol/data/demo/1tii.pdb", "A"},
    {"/usr/share/doc/mustang/examples/1sp1.pdb", "/usr/share/doc/mustang/examples/1sp2.pdb"}};

std::filesystem::path work_dir() {
  static const auto d = std::filesystem::temp_directory_path() / ("velk_align3d_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

// The two files of pair k in the work directory (empty when not installed).
PairFiles pair_files(int k) {
  const auto& s = kSources[static_cast<std::size_t>(k)];
  if (!std::filesystem::exists(s[0])) return {};
  const auto d = work_dir();
  const std::string a = (d / ("p" + std::to_string(k) + "a.pdb")).string();
  const std::string b = (d / ("p" + std::to_string(k) + "b.pdb")).string();
  if (s[1].size() == 1) {
    std::ifstream in(s[0]);
    std::ofstream oa(a), ob(b);
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("ATOM", 0) != 0 || l.size() < 54 || l[21] != s[1][0]) continue;
      oa << l << "\n";
      const double x = std::stod(l.substr(30, 8)), y = std::stod(l.substr(38, 8)), z = std::stod(l.substr(46, 8));
      char xyz[32];
      std::snprintf(xyz, sizeof xyz, "%8.3f%8.3f%8.3f", -y + 5.0, x - 3.0, z + 1.0);
      ob << l.substr(0, 30) << xyz << l.substr(54) << "\n";
    }
  } else {
    if (!std::filesystem::exists(s[1])) return {};
    std::filesystem::copy_file(s[0], a, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(s[1], b, std::filesystem::copy_options::overwrite_existing);
  }
  return {a, b};
}

std::map<int, double> g_align3d_seconds;

void BM_Align3dPair(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const PairFiles p = pair_files(k);
  if (p.a.empty()) {
    state.SkipWithError("structures not installed");
    return;
  }
  const auto d = work_dir();
  const std::string script = (d / ("pair" + std::to_string(k) + ".top")).string();
  std::ofstream(script) << "ALIGN3D ALIGN_CODES = 'p" << k << "a' 'p" << k << "b', ATOM_FILES = 'p" << k << "a' 'p"
                        << k << "b', ATOM_FILES_DIRECTORY = '" << d.string() << "/'\n";
  setenv("LIBS_LIB7v7", VELK_SOURCE_DIR "/lib/libs.lib", 1);
  setenv("VELK_LIB", VELK_SOURCE_DIR "/lib", 1);
  const int devnull = ::open("/dev/null", O_WRONLY);
  double seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (velk::process::run({VELK_MAIN_PROGRAM, script}, devnull) != 0) state.SkipWithError("the run failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  ::close(devnull);
  g_align3d_seconds[k] = seconds / static_cast<double>(std::max<long>(1, state.iterations()));
}

void BM_TMalignPair(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  const PairFiles p = pair_files(k);
  if (p.a.empty() || !std::filesystem::exists("/usr/bin/TMalign")) {
    state.SkipWithError("TM-align or the structures not installed");
    return;
  }
  const int devnull = ::open("/dev/null", O_WRONLY);
  double seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (velk::process::run({"/usr/bin/TMalign", p.a, p.b}, devnull) != 0) state.SkipWithError("TM-align failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  ::close(devnull);
  const double tm = seconds / static_cast<double>(std::max<long>(1, state.iterations()));
  // How many times longer align3d takes than TM-align on the same pair.
  if (g_align3d_seconds.count(k) && tm > 0) state.counters["align3d/TMalign"] = g_align3d_seconds[k] / tm;
}

}  // namespace

BENCHMARK(BM_Align3dPair)->ArgName("pair")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TMalignPair)->ArgName("pair")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

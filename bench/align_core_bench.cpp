// Speed of the affine-gap dynamic-programming core: cells per second of a
// global and a local alignment of two random protein sequences (300 x 300
// and 3,000 x 3,000 residues) scored with BLOSUM62, and of the same pair
// through EMBOSS needle when it is installed (program start and file
// writing included, which the 3,000 x 3,000 pair makes small).  "allocs"
// counts heap allocations per call once the reused buffers exist.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "routines/compare_routines_dp.h"
#include "support/process.h"

namespace {

struct Pair {
  std::string a, b;
  std::vector<float> m;  // a.size() x b.size() by columns
};

// BLOSUM62 of the project's library: a code line, then one row per code.
std::vector<std::vector<float>> blosum62(std::string& codes) {
  std::ifstream in(std::string(VELK_SOURCE_DIR) + "/lib/blosum62.mat");
  std::vector<std::vector<float>> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (codes.empty()) {
      codes = line;
      continue;
    }
    std::istringstream ss(line);
    std::vector<float> row;
    for (float x; ss >> x;) row.push_back(x);
    rows.push_back(row);
  }
  return rows;
}

const Pair& pair_of(int n) {
  static std::vector<std::pair<int, Pair>> made;
  for (auto& [k, p] : made)
    if (k == n) return p;
  std::string codes;
  const auto s = blosum62(codes);
  std::mt19937 rng(static_cast<unsigned>(n));
  std::uniform_int_distribution<int> aa(0, 19);
  Pair p;
  std::vector<int> ta(n), tb(n);
  for (int i = 0; i < n; ++i) {
    ta[i] = aa(rng);
    tb[i] = i % 3 ? ta[i] : aa(rng);  // related: two residues in three kept
    p.a += codes[ta[i]];
    p.b += codes[tb[i]];
  }
  p.m.resize(static_cast<size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) p.m[static_cast<size_t>(j) * n + i] = s[ta[i]][tb[j]];
  made.emplace_back(n, p);
  return made.back().second;
}

// Cells per second of the global core by size, for the ratio to needle.
std::vector<std::pair<int, double>> g_core_rate;

void BM_AlignLingp(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool local = state.range(1) != 0;
  const Pair& p = pair_of(n);
  std::vector<int> ia(2 * n + 2), ib(2 * n + 2);
  int naln = 0;
  float score = 0.0f;
  auto run = [&] {
    int oh = 0;
    COMPARE_ROUTINES::ALIGN_LINGP(p.m, n, n, -10.0f, -0.5f, score, ia, ib, naln, 2 * n + 2, 99999, -1.0f, oh, local,
                                  0.0f, 1, 0.0f, true);
  };
  run();  // buffers exist from here on
  const long long before = velk_bench::heap_allocations();
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(score);
  }
  const double iters = static_cast<double>(state.iterations());
  state.counters["allocs"] = static_cast<double>(velk_bench::heap_allocations() - before) / iters;
  state.counters["cells/s"] = benchmark::Counter(iters * n * n, benchmark::Counter::kIsRate);
  if (!local) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_core_rate.emplace_back(n, static_cast<double>(n) * n / s);
  }
}

// The same pair through needle (gap open 10, extension 0.5: it charges
// open + (L - 1) x extension, ours open + L x extension) and through our
// ALIGN command (BLOSUM62, gap penalties -10 -0.5), each as a whole
// process reading the two sequences and writing its result: the ratio
// ours/needle compares command with command, start-up included on both
// sides.
void BM_NeedleSamePair(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bool found = false;
  for (std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : ""); !found;) {
    std::string d;
    if (!std::getline(path, d, ':')) break;
    found = std::filesystem::exists(std::filesystem::path(d) / "needle");
  }
  if (!found) {
    state.SkipWithError("needle is not installed");
    return;
  }
  const Pair& p = pair_of(n);
  const auto dir = std::filesystem::temp_directory_path() / ("velk_needle_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string fa = (dir / "a.fa").string(), fb = (dir / "b.fa").string(), out = (dir / "out.needle").string();
  std::ofstream(fa) << ">a\n" << p.a << "\n";
  std::ofstream(fb) << ">b\n" << p.b << "\n";
  std::ofstream(dir / "pair.ali") << ">P1;a\nsequence:a::::::::\n" << p.a << "*\n\n>P1;b\nsequence:b::::::::\n" << p.b
                                  << "*\n";
  std::ofstream(dir / "pair.top") << "READ_ALIGNMENT FILE = 'pair.ali', ALIGN_CODES = 'a' 'b'\n"
                                     "ALIGN RR_FILE = 'blosum62', DIRECTORY = '$(LIB)', GAP_PENALTIES_1D = -10 -0.5\n"
                                     "WRITE_ALIGNMENT FILE = 'pair.out.ali'\n";
  const int devnull = ::open("/dev/null", O_WRONLY);
  auto timed = [&](const std::vector<std::string>& argv) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = velk::process::run(argv, devnull);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return rc == 0 ? t : -1.0;
  };
  double seconds = 0.0, ours = 0.0;
  bool ours_ran = true;
#ifdef VELK_MAIN_PROGRAM
  setenv("LIBS_LIB7v7", VELK_SOURCE_DIR "/lib/libs.lib", 1);
  setenv("VELK_LIB", VELK_SOURCE_DIR "/lib", 1);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
#else
  ours_ran = false;
#endif
  for (auto _ : state) {
    const double t = timed({"needle", "-asequence", fa, "-bsequence", fb, "-gapopen", "10", "-gapextend", "0.5",
                            "-outfile", out, "-auto"});
    if (t < 0.0) state.SkipWithError("needle failed");
    seconds += std::max(t, 0.0);
#ifdef VELK_MAIN_PROGRAM
    const double o = timed({VELK_MAIN_PROGRAM, "pair.top"});
    ours_ran = ours_ran && o >= 0.0;
    ours += std::max(o, 0.0);
#endif
  }
#ifdef VELK_MAIN_PROGRAM
  std::filesystem::current_path(here);
#endif
  ::close(devnull);
  std::filesystem::remove_all(dir);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n * n, benchmark::Counter::kIsRate);
  const double iters = static_cast<double>(state.iterations());
  state.counters["needle_ms"] = seconds / iters * 1e3;
  if (ours_ran && seconds > 0.0) {
    state.counters["ours_ms"] = ours / iters * 1e3;
    state.counters["ours/needle"] = ours / seconds;
  }
  // The core alone beside the whole needle process, for reference only.
  const double needle_rate = iters * n * n / std::max(seconds, 1e-9);
  for (const auto& [k, rate] : g_core_rate)
    if (k == n) state.counters["core_rate/needle_process_rate"] = rate / needle_rate;
}

}  // namespace

BENCHMARK(BM_AlignLingp)->ArgNames({"n", "local"})->Args({300, 0})->Args({300, 1})->Args({3000, 0})->Args({3000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NeedleSamePair)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dendrogram command on random symmetric distance matrices of 1,000 and
// 3,000 entries (file reading, clustering and the tree; the log goes to
// /dev/null), beside R's hclust (method "mcquitty", the same weighted
// pair-group averaging) on the same file when Rscript is installed; and the
// placements per second of segment_matching on a two-segment alignment.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "commands/dendrogram_module.h"
#include "commands/segment_matching_module.h"
#include "definitions/residues_common.h"
#include "routines/atom_residue_routines.h"
#include "support/fortran_format.h"
#include "support/process.h"

namespace {

std::filesystem::path work_dir() {
  const auto d = std::filesystem::temp_directory_path() / ("velk_cmp_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

// A random symmetric n x n matrix file in the distance matrix layout.
std::string matrix_file(int n) {
  static std::map<int, std::string> made;
  if (auto it = made.find(n); it != made.end()) return it->second;
  std::mt19937 rng(7 + static_cast<unsigned>(n));
  std::uniform_real_distribution<float> u(1.0f, 100.0f);
  std::vector<float> m(static_cast<std::size_t>(n) * n, 0.0f);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) m[static_cast<std::size_t>(i) * n + j] = m[static_cast<std::size_t>(j) * n + i] = u(rng);
  const std::string path = (work_dir() / ('m' + std::to_string(n) + ".mat")).string();
  std::ofstream f(path);
  f << velk::fmt_I(n, 4) << "\n";
  for (int i = 0; i < n; ++i) {
    std::string line = velk::fmt_A('e' + std::to_string(i + 1), 10);
    line.resize(10, ' ');
    for (int j = 0; j < n; ++j) line += velk::fmt_F(m[static_cast<std::size_t>(i) * n + j], 8, 2);
    f << line << "\n";
  }
  return made[n] = path;
}

std::map<int, double> g_seconds;  // seconds per dendrogram run, by size

void BM_Dendrogram(benchmark::State& state) {
  velk_bench::quiet_messages();
  const int n = static_cast<int>(state.range(0));
  const std::string f = matrix_file(n);
  double seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    DENDROGRAM_MODULE::DENDROGRAM(11, 6, f, 10.0f);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  g_seconds[n] = seconds / static_cast<double>(state.iterations());
}

bool have(const char* program) {
  for (std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");;) {
    std::string d;
    if (!std::getline(path, d, ':')) return false;
    if (std::filesystem::exists(std::filesystem::path(d) / program)) return true;
  }
}

// R reads the same file and clusters it; the ratio is R's time over ours
// (both include reading the file).  R times its own reading and clustering
// (elapsed time between two proc.time() calls), so that its start-up and
// the loading of its packages stay out of its figure as ours stay out of
// ours.
void BM_RHclust(benchmark::State& state) {
  if (!have("Rscript")) {
    state.SkipWithError("Rscript is not installed");
    return;
  }
  const int n = static_cast<int>(state.range(0));
  const std::string f = matrix_file(n);
  const std::string code = "t <- proc.time(); m <- as.matrix(read.table('" + f +
                           "', skip = 1, row.names = 1)); h <- hclust(as.dist(m), method = 'mcquitty'); "
                           "cat((proc.time() - t)[['elapsed']], '\\n')";
  const std::string out = (work_dir() / "rhclust.out").string();
  double seconds = 0.0;
  for (auto _ : state) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int rc = fd < 0 ? -1 : velk::process::run({"Rscript", "-e", code}, fd);
    if (fd >= 0) ::close(fd);
    double t = -1.0;
    std::ifstream in(out);
    if (rc != 0 || !(in >> t) || t < 0.0) {
      state.SkipWithError("Rscript failed");
      return;
    }
    seconds += t;
  }
  if (auto it = g_seconds.find(n); it != g_seconds.end() && it->second > 0.0)
    state.counters["R/ours"] = seconds / static_cast<double>(state.iterations()) / it->second;
}

// Two segments of 8 residues placed on a 200-position block 2 with shifts
// of +-80: every placement of the odometer scored.
void BM_SegmentMatchingPlacements(benchmark::State& state) {
  velk_bench::quiet_messages();
  velk_bench::residue_types();
  const auto dir = work_dir();
  const std::string mat = (dir / "id.mat").string(), dist = (dir / "seg.dist").string();
  const std::string aa = "ACDEFGHIKLMNPQRSTVWY";
  {
    std::ofstream m(mat);
    m << "#SIMILARITY\n" << aa << "\n";
    for (char a : aa) {
      for (char b : aa) m << (a == b ? "  5" : " -1");
      m << "\n";
    }
  }
  const int maxres = 420, n = 3, naln = 200;
  std::mt19937 rng(11);
  std::vector<int> ialn(static_cast<std::size_t>(maxres) * n, 0), invaln(ialn.size(), 0), types(ialn.size(), 0);
  std::vector<std::string> caln(ialn.size(), RESIDUES_COMMON::GAP1);
  std::vector<int> nresn(n, 0);
  for (int e = 1; e <= n; ++e)
    for (int p = 1; p <= naln; ++p) {
      // The last entry marks positions 41-48 and 121-128.
      if (e == n && !((p >= 41 && p <= 48) || (p >= 121 && p <= 128))) continue;
      const int r = ++nresn[static_cast<std::size_t>(e - 1)];
      const std::size_t k = static_cast<std::size_t>(p - 1 + maxres * (e - 1));
      const std::size_t kr = static_cast<std::size_t>(r - 1 + maxres * (e - 1));
      const std::string c(1, aa[rng() % aa.size()]);
      ialn[k] = r;
      invaln[kr] = p;
      caln[k] = c;
      types[kr] = ATOM_RESIDUE_ROUTINES::ICHR2INT(c);
    }
  velk::FArray<float, 2> rr;
  rr.resize2(1, 150, 1, 150, false);
  const std::vector<int> loops = {0, 0, 0}, shifts = {-80, 80, -80, 80}, grow = {0, 0, 0, 0};
  const std::vector<std::string> codes = {"a", "b", "m"}, texts(n, std::string(80, ' ')), pairs(2 * n, " ");
  const std::vector<float> reals(n, -1.0f);
  const std::vector<std::string> comments;
  double placements = 0.0;
  for (auto _ : state) {
    SEGMENT_MATCHING_MODULE::SEGMENT_MATCHING(11, 14, 6, mat, dist, types, maxres, n, 1, rr, 150, invaln, nresn, ialn,
                                              naln, loops, 3, shifts, 4, caln, codes, texts, codes, texts, texts,
                                              pairs, pairs, reals, reals, comments, 0, "", "seg", "DEFAULT", "",
                                              1.0e30f, 0, grow, 4, grow, 4);
    // The placements are the running total of the distribution's last line.
    std::ifstream d(dist);
    std::string line, last;
    while (std::getline(d, line)) last = line;
    placements += std::strtod(last.substr(21).c_str(), nullptr);
  }
  state.counters["placements/s"] = benchmark::Counter(placements, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Dendrogram)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RHclust)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SegmentMatchingPlacements)->Unit(benchmark::kMillisecond);

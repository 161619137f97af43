// Speed of the profile-profile scan: profile pairs per second of the whole
// scan (a 250-position query of 3 sequences against a list of 60 profile
// text files of 80 to 400 positions, read, scored and fitted), and of the
// comparison of two scoring matrices alone (correlation scores and the
// local alignment of a 250 x 250 pair, without traceback).  No peer on this
// machine compares profiles with profiles, so no ratio is printed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_support.h"
#include "commands/profile_profile_scan_module.h"
#include "commands/write_profile_module.h"
#include "definitions/profile_common.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace {

constexpr int NRR = 21, NCOL = 20, NLIST = 60;

// Random profile rows of residue types 1..20.
void random_profile(velk::ProfileStore& s, int npos, int nseq, std::mt19937& rng) {
  std::uniform_int_distribution<int> aa(1, 20);
  s.NPOS = s.MPOS = npos;
  s.NSEQ = s.MSEQ = nseq;
  velk::resize_profile(0, s.ref());
  for (int j = 1; j <= nseq; ++j) {
    velk::assign_field(s.CODE(j), "seq" + std::to_string(j));
    velk::assign_field(s.PROTTYP(j), "S");
    for (int i = 1; i <= npos; ++i) s.PROFILE(i, j) = aa(rng);
  }
}

// The files of the scan, written once into a directory of this process.
const std::string& scan_dir() {
  static const std::string dir = [] {
    velk_bench::quiet_messages();
    velk_bench::residue_types();
    IO_ROUTINES::set_control_value(7, 1, 1000);
    const std::string d = "/tmp/profile_profile_scan_bench_" + std::to_string(getpid());
    std::filesystem::create_directories(d);
    // The directory goes when the process ends.
    static const struct Remove {
      std::string path;
      ~Remove() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
      }
    } remove{d};
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> len(80, 400), nseq(1, 4);
    velk::ProfileStore s;
    random_profile(s, 250, 3, rng);
    WRITE_PROFILE_MODULE::WRITE_PROFILE_TEXT(14, d + "/query.prof", s.ref(), 1, -1000, -200, -1, "m");
    std::ofstream list(d + "/profiles.list");
    for (int k = 1; k <= NLIST; ++k) {
      random_profile(s, len(rng), nseq(rng), rng);
      const std::string name = d + "/p" + std::to_string(k) + ".prof";
      WRITE_PROFILE_MODULE::WRITE_PROFILE_TEXT(14, name, s.ref(), 1, -1000, -200, -1, "m");
      list << name << "\n";
    }
    return d;
  }();
  return dir;
}

void BM_ProfileProfileScan(benchmark::State& state) {
  const std::string& d = scan_dir();
  const int sw[5] = {0, 0, 0, 0, 0};
  for (auto _ : state) {
    PROFILE_PROFILE_SCAN_MODULE::PROFILE_PROFILE_SCAN(sw, d + "/query.prof", d + "/profiles.list", "text",
                                                      velk_bench::kLib + "/blosum62.mat", -1.0f, -1000.0f, -200.0f,
                                                      0.34657359f, NRR, NCOL, 0, 1e-3f, d + "/aln", true, false,
                                                      false, d + "/scores");
  }
  state.counters["pairs/s"] =
      benchmark::Counter(static_cast<double>(NLIST) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProfileProfileScan)->Unit(benchmark::kMillisecond);

void BM_ProfilePairComparison(benchmark::State& state) {
  velk_bench::quiet_messages();
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> v(-8, 12);
  velk::FArray<std::int16_t, 2> p1, p2;
  for (auto* p : {&p1, &p2}) {
    p->resize2(1, 250, 1, NRR, false);
    for (auto& x : *p) x = static_cast<std::int16_t>(v(rng));
  }
  velk::FArray<int, 1> a1, a2;
  a1.resize1(1, 500, false);
  a2.resize1(1, 500, false);
  for (auto _ : state) {
    int score = 0, naln = 0;
    PROFILE_PROFILE_SCAN_MODULE::PROFILE_PROFILE_ALN(250, p1, 250, p2, NRR, NCOL, -1000, -200, -1, 500, false, a1,
                                                     a2, naln, score);
    benchmark::DoNotOptimize(score);
  }
  state.counters["pairs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProfilePairComparison)->Unit(benchmark::kMillisecond);

}  // namespace

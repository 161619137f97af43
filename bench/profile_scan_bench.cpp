// Speed of the profile search scan: cells per second of the score-only
// local alignment of a 300-position scoring matrix against 2,000 random
// chains of 50 to 550 residues (one database pass of a search iteration),
// and of the full aligner with traceback on one 300-residue hit, each with
// the fast form the command runs beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "commands/build_profile_module.h"

namespace {

constexpr int NRR = 21;

struct Scan {
  velk::FArray<std::int16_t, 2> pssm;
  std::vector<std::vector<int>> chains;
  long long cells = 0;
};

const Scan& scan() {
  static Scan s = [] {
    Scan t;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> score(-300, 250), aa(1, 20), len(50, 550);
    t.pssm.resize2(1, 300, 1, NRR, false);
    for (int i = 1; i <= 300; ++i) {
      for (int r = 1; r < NRR; ++r) t.pssm(i, r) = static_cast<std::int16_t>(score(rng));
      t.pssm(i, NRR) = 0;
    }
    for (int c = 0; c < 2000; ++c) {
      std::vector<int> q(static_cast<std::size_t>(len(rng)));
      for (int& r : q) r = aa(rng);
      t.cells += 300LL * static_cast<long long>(q.size());
      t.chains.push_back(std::move(q));
    }
    return t;
  }();
  return s;
}

void BM_ScoreOnlyScan(benchmark::State& state) {
  const Scan& s = scan();
  long long total = 0;
  for (auto _ : state) {
    for (const auto& q : s.chains) {
      int score = 0;
      BUILD_PROFILE_MODULE::FASTLDP_SCOREONLY(s.pssm, q, 300, static_cast<int>(q.size()), -700, -70, NRR, 0, score);
      total += score;
    }
  }
  benchmark::DoNotOptimize(total);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(s.cells) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScoreOnlyScan)->Unit(benchmark::kMillisecond);

// The same pass as the command runs it: one chain at a time in the lanes,
// and many chains at a time (one chain per lane where the lanes allow).
void BM_LaneScan(benchmark::State& state) {
  const Scan& s = scan();
  const BUILD_PROFILE_MODULE::FastldpProfile lanes(s.pssm, 300, NRR, 0, -700, -70);
  long long total = 0;
  for (auto _ : state)
    for (const auto& q : s.chains) total += lanes.score(q);
  benchmark::DoNotOptimize(total);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(s.cells) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LaneScan)->Unit(benchmark::kMillisecond);

void BM_LaneScanManyAtOnce(benchmark::State& state) {
  const Scan& s = scan();
  const BUILD_PROFILE_MODULE::FastldpProfile lanes(s.pssm, 300, NRR, 0, -700, -70);
  std::vector<std::int8_t> res;
  std::vector<std::size_t> start;
  std::vector<int> length, out(s.chains.size());
  for (const auto& q : s.chains) {
    start.push_back(res.size());
    length.push_back(static_cast<int>(q.size()));
    for (int r : q) res.push_back(static_cast<std::int8_t>(r));
  }
  long long total = 0;
  for (auto _ : state) {
    lanes.score_many(res, start, length, out);
    for (int v : out) total += v;
  }
  benchmark::DoNotOptimize(total);
  state.counters["cells/s"] =
      benchmark::Counter(static_cast<double>(s.cells) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LaneScanManyAtOnce)->Unit(benchmark::kMillisecond);

void BM_FullAlignmentOfAHit(benchmark::State& state) {
  const Scan& s = scan();
  std::vector<int> q(300);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> aa(1, 20);
  for (int& r : q) r = aa(rng);
  velk::FArray<int, 1> a1, a2;
  a1.resize1(1, 600, false);
  a2.resize1(1, 600, false);
  for (auto _ : state) {
    int score = 0, naln = 0;
    BUILD_PROFILE_MODULE::ALIGN_LINGP_PROF5(s.pssm, q, 300, 300, -700, -70, score, a1, a2, naln, 600, 0, NRR, true);
    benchmark::DoNotOptimize(naln);
  }
  state.counters["cells/s"] = benchmark::Counter(90000.0 * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullAlignmentOfAHit)->Unit(benchmark::kMillisecond);

// The same hit through the hit aligner the command uses.
void BM_HitAligner(benchmark::State& state) {
  const Scan& s = scan();
  std::vector<int> q(300);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> aa(1, 20);
  for (int& r : q) r = aa(rng);
  velk::FArray<int, 1> a1, a2;
  a1.resize1(1, 600, false);
  a2.resize1(1, 600, false);
  for (auto _ : state) {
    int score = 0, naln = 0;
    BUILD_PROFILE_MODULE::align_hit(s.pssm, q, 300, 300, -700, -70, score, a1, a2, naln, 600, 0, NRR);
    benchmark::DoNotOptimize(naln);
  }
  state.counters["cells/s"] = benchmark::Counter(90000.0 * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HitAligner)->Unit(benchmark::kMillisecond);

// Hits as the command aligns them: a batch as wide as the lanes, each
// filled and traced back.
void BM_HitLanes(benchmark::State& state) {
  const Scan& s = scan();
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> aa(1, 20);
  std::vector<std::vector<int>> hits(BUILD_PROFILE_MODULE::HitLanes::WIDTH, std::vector<int>(300));
  for (auto& q : hits)
    for (int& r : q) r = aa(rng);
  const std::vector<std::span<const int>> batch(hits.begin(), hits.end());
  velk::FArray<int, 1> a1, a2;
  a1.resize1(1, 600, false);
  a2.resize1(1, 600, false);
  BUILD_PROFILE_MODULE::HitLanes lanes(s.pssm, 300, NRR, 0, -700, -70);
  for (auto _ : state) {
    lanes.fill(batch);
    for (int k = 0; k < static_cast<int>(hits.size()); ++k) {
      int score = 0, naln = 0;
      lanes.result(k, score, a1, a2, naln, 600);
      benchmark::DoNotOptimize(naln);
    }
  }
  state.counters["cells/s"] = benchmark::Counter(
      90000.0 * static_cast<double>(hits.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HitLanes)->Unit(benchmark::kMillisecond);

}  // namespace

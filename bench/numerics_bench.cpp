// Benchmarks of the numerical kit under superposition and structure
// comparison: LSQFIT and FITXYZ on 10,000 point pairs, MEIGNS on a 200 x 200
// symmetric matrix.  The counter "allocs" is the number of heap allocations
// per iteration of the timed loop (expected 0 once the work arrays exist).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "random_chain.h"
#include "routines/algebra_routines.h"
#include "routines/fit_routines.h"

namespace {

struct Points {
  std::vector<float> x, y, z;
};

// A random chain of n points with 3.8 A steps, and a rotated, shifted and
// slightly perturbed copy of it.
void make_pair(int n, Points& a, Points& b) {
  std::mt19937 rng(7);
  std::normal_distribution<float> g(0.0f, 1.0f);
  velk_bench::random_chain(n, rng, a.x, a.y, a.z);
  b = a;
  float R[9];
  const float axis[3] = {0.48f, 0.6f, 0.64f};
  ALGEBRA_ROUTINES::SCR2MAT(axis, 1.1f, R);
  const float T[3] = {12.0f, -7.0f, 30.0f};
  ALGEBRA_ROUTINES::TRNSF1(b.x, b.y, b.z, n, R, T);
  for (int k = 0; k < n; ++k) {
    b.x[k] += 0.3f * g(rng);
    b.y[k] += 0.3f * g(rng);
    b.z[k] += 0.3f * g(rng);
  }
}

void BM_LSQFIT(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Points a, b;
  make_pair(n, a, b);
  std::vector<float> xo(n), yo(n), zo(n);
  float R[9], T[3];
  FIT_ROUTINES::LSQFIT(n, a.x, a.y, a.z, b.x, b.y, b.z, xo, yo, zo, R, T);  // work arrays
  const long long before = velk_bench::heap_allocations();
  for (auto _ : state) {
    FIT_ROUTINES::LSQFIT(n, a.x, a.y, a.z, b.x, b.y, b.z, xo, yo, zo, R, T);
    benchmark::DoNotOptimize(xo.data());
    benchmark::ClobberMemory();
  }
  state.counters["allocs"] = static_cast<double>(velk_bench::heap_allocations() - before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LSQFIT)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One atom "CA" per residue, every residue aligned: 10,000 pairs.  FITXYZ
// computes the distance RMS over all pairs and the per-position distance
// RMS, so its time is quadratic in the number of pairs.
void BM_FITXYZ(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Points a, b;
  make_pair(n, a, b);
  const std::vector<std::string> names(n, "CA  ");
  std::vector<int> first(n), aln(n);
  for (int k = 0; k < n; ++k) first[k] = aln[k] = k + 1;
  std::unique_ptr<bool[]> pick(new bool[n]);
  for (int k = 0; k < n; ++k) pick[k] = true;
  std::vector<float> dave(n), drmspos(n);
  float rb, ra, R[9], T[3], C1[3], C2[3], drms, rmsw, drmsw;
  int npairs, nrms, ndrms;
  Points moved = b;
  auto run = [&] {
    moved = b;  // same sizes: copies without allocating
    FIT_ROUTINES::FITXYZ(true, a.x, a.y, a.z, moved.x, moved.y, moved.z, names, n, names, n, n, n, rb, ra, R, T, C1,
                         C2, drms, aln, aln, n, first, first, dave, drmspos, npairs, 3.5f, 1.0f, 8.0f, rmsw, drmsw,
                         nrms, ndrms, std::span<const bool>(pick.get(), n), false, "", 0.0f);
  };
  run();
  const long long before = velk_bench::heap_allocations();
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(drmspos.data());
  }
  state.counters["allocs"] = static_cast<double>(velk_bench::heap_allocations() - before) / static_cast<double>(state.iterations());
  state.counters["rms_after"] = ra;
}
BENCHMARK(BM_FITXYZ)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_MEIGNS(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> A(static_cast<std::size_t>(n) * n), D(n), V(static_cast<std::size_t>(n) * n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) A[j * n + i] = A[i * n + j] = u(rng);
  const long long before = velk_bench::heap_allocations();
  for (auto _ : state) {
    // MEIGNS gives the symmetric matrix back, so every iteration sees the same A.
    ALGEBRA_ROUTINES::MEIGNS(A, D, V, n, n);
    benchmark::DoNotOptimize(D.data());
  }
  state.counters["allocs"] = static_cast<double>(velk_bench::heap_allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MEIGNS)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

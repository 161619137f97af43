// Speed of one objective-function evaluation with the gradient: models of
// 1,000, 5,000 and 20,000 atoms on a random chain with 1.5 A steps, 15
// harmonic distance restraints per atom (to the next 15 atoms), with and
// without the dynamic soft-sphere term (pair list built once, then kept);
// and the minimiser run to convergence on the chain perturbed by 0.5 A,
// its restraints taken from its own distances.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench_support.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/radii_common.h"
#include "definitions/restr_common.h"
#include "definitions/sched_common.h"
#include "definitions/symmetry_common.h"
#include "random_chain.h"
#include "routines/alloc_routines.h"
#include "routines/cg_routines.h"
#include "definitions/opt_common.h"
#include "routines/objective_function_routines.h"
#include "routines/restraint_routines.h"
#include "definitions/top_common.h"
#include "routines/top_velk_routines.h"
#include "support/units.h"

namespace {

namespace M = MODEL_COMMON;
namespace RC = RESTR_COMMON;
namespace DA = DYNAMIC_ALLOCATION_COMMON;

// The message library, with the log sent to /dev/null.
void messages() {
  static bool done = false;
  if (done) return;
  done = true;
  velk_bench::quiet_messages();
}

void setup(int n, bool sphere, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s) {
  messages();
  std::mt19937 rng(11);
  std::vector<float> x, y, z;
  velk_bench::random_chain(n, rng, x, y, z);
  M::NATM = M::NATMP = M::NATMSP = n;
  M::NRES = n / 8 + 1;
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, M::NRES, n, 1.0f, 1, {});
  ALLOC_ROUTINES::UPDATE_MPAIRS(0, 60 * n, {});
  ALLOC_ROUTINES::UPDATE_MAXCNS(0, 16 * n);
  M::NATMS(1) = n;
  for (int i = 1; i <= n; ++i) {
    M::X(i) = 0.4f * x[i - 1];
    M::Y(i) = 0.4f * y[i - 1];
    M::Z(i) = 0.4f * z[i - 1];
    M::IRESATM(i) = (i - 1) / 8 + 1;
    M::IATTYP(i) = 1;
    M::INDATS(i, 1) = i;
    M::PICATM(i, 1) = true;
  }
  for (int r = 1; r <= M::NRES; ++r) M::IATMR1(r) = 8 * (r - 1) + 1;
  RC::NCSR = RC::NICSR = RC::NATMCNS = RC::NPRMCNS = RC::NEXCL = 0;
  RC::NRANG1 = 1;
  RC::NRANG2 = 99999;
  RC::NPHYCNS = 35;
  MKILST_COMMON::NBND = MKILST_COMMON::NANG = MKILST_COMMON::NDIH = 0;
  PSEUDO_COMMON::NPSEUDO = 0;
  SYMMETRY_COMMON::NSEGSYM = 0;
  RADII_COMMON::NVDWTYP = 1;
  RADII_COMMON::VDWCNT(1, 1) = 1.6f;
  for (int g = 1; g <= 35; ++g) SCHED_COMMON::SCALN(g, 1) = 1.0f;
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= std::min(n, i + 15); ++j) {
      const int atoms[2] = {i, j};
      const float prm[2] = {1.5f * (j - i), 0.5f};
      RESTRAINT_ROUTINES::ADDONE(RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::ITCSR, RC::INDATM, RC::IATM, RC::PCSR,
                                 RC::IPCSR, DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, RC::INDCSR, RC::NICSR, 7, atoms, 2,
                                 prm, 2, 3, 0, 1, 1, 35);
    }
  s = {};
  s.sphere = sphere;
  s.radii_factor = 1.0f;
  OBJECTIVE_FUNCTION_ROUTINES::PREPPDF(s);
  OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(true, false, s);
}

void BM_ObjectiveWithGradient(benchmark::State& state) {
  OBJECTIVE_FUNCTION_ROUTINES::RunSettings s;
  setup(static_cast<int>(state.range(0)), state.range(1) != 0, s);
  for (auto _ : state) benchmark::DoNotOptimize(OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(true, false, s));
  state.counters["restraints"] = RC::NICSR;
  state.counters["pairs"] = RC::NPAIRS;
  state.counters["evals/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ObjectiveWithGradient)
    ->ArgsProduct({{1000, 5000, 20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_MinimiseToConvergence(benchmark::State& state) {
  OBJECTIVE_FUNCTION_ROUTINES::RunSettings s;
  const int n = static_cast<int>(state.range(0));
  setup(n, false, s);
  // Restraint means from the chain itself: the start is the minimum.
  for (int k = 1; k <= RC::NCSR; ++k) {
    const int i = RC::INDATM(RC::IATM(k)), j = RC::INDATM(RC::IATM(k) + 1);
    RC::PCSR(RC::IPCSR(k)) = std::hypot(M::X(i) - M::X(j), M::Y(i) - M::Y(j), M::Z(i) - M::Z(j));
  }
  const std::vector<float> x0(M::X.data(), M::X.data() + n), y0(M::Y.data(), M::Y.data() + n),
      z0(M::Z.data(), M::Z.data() + n);
  std::mt19937 rng(5);
  std::normal_distribution<float> d(0.0f, 0.5f / std::sqrt(3.0f));
  double evaluations = 0, rms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 1; i <= n; ++i) {
      M::X(i) = x0[static_cast<std::size_t>(i - 1)] + d(rng);
      M::Y(i) = y0[static_cast<std::size_t>(i - 1)] + d(rng);
      M::Z(i) = z0[static_cast<std::size_t>(i - 1)] + d(rng);
    }
    OBJECTIVE_FUNCTION_ROUTINES::PREPPDF(s);
    state.ResumeTiming();
    int status = 0;
    CG_ROUTINES::CONMIN(status, 20000, 1e-4f, s);
    state.PauseTiming();
    evaluations += OPT_COMMON::ITER(2);
    double sum = 0;
    for (int i = 1; i <= n; ++i)
      sum += std::pow(M::X(i) - x0[static_cast<std::size_t>(i - 1)], 2) +
             std::pow(M::Y(i) - y0[static_cast<std::size_t>(i - 1)], 2) +
             std::pow(M::Z(i) - z0[static_cast<std::size_t>(i - 1)], 2);
    rms += std::sqrt(sum / n);
    state.ResumeTiming();
  }
  state.counters["evaluations"] = evaluations / static_cast<double>(state.iterations());
  // Unfitted: the chain may also have turned or moved as a whole.
  state.counters["rms_A"] = rms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MinimiseToConvergence)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

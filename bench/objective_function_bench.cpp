// Speed of one objective-function evaluation with the gradient: models of
// 1,000, 5,000 and 20,000 atoms on a random chain with 1.5 A steps, 15
// harmonic distance restraints per atom (to the next 15 atoms), with and
// without the dynamic soft-sphere term (pair list built once, then kept);
// and the minimiser run to convergence on the chain perturbed by 0.5 A,
// its restraints taken from its own distances.  The distance forms side by
// side: the same pairs under a harmonic (form 3) and under a sum of two
// Gaussians (form 4, as restraints from two templates), with the cost per
// restraint of form 4 over that of form 3.  And the template distances of
// a modelling job (every pair within 12 A of a compact globule) per
// restraint, on each instruction set of the distance terms' loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <initializer_list>
#include <random>
#include <span>
#include <vector>

#include "bench_support.h"
#include "commands/energy_module.h"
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
#include "support/instruction_sets.h"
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

// The restraint kinds of a real model on the same chain, 15 per atom: per
// atom one bond (harmonic), an angle under a harmonic and a lower bound, a
// dihedral under a cosine of periodicity 3 and a harmonic, and 10 distances
// under the three distance forms.  Argument 2: 1 for the objective
// function, 0 for the same restraints each through the general form routine
// (the path every kind took before the in-place loops), for the ratio.
void setup_mixed(int n, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s) {
  setup(n, false, s);
  RC::NCSR = RC::NICSR = RC::NATMCNS = RC::NPRMCNS = 0;
  auto add = [](int form, int nmod, int feat, std::initializer_list<int> a, std::initializer_list<float> p) {
    RESTRAINT_ROUTINES::ADDONE(RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::ITCSR, RC::INDATM, RC::IATM, RC::PCSR,
                               RC::IPCSR, DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, RC::INDCSR, RC::NICSR, 7,
                               std::span<const int>(a.begin(), a.size()), static_cast<int>(a.size()),
                               std::span<const float>(p.begin(), p.size()), static_cast<int>(p.size()), form, nmod,
                               feat, feat == 1 ? 1 : feat == 2 ? 2 : 3, 35);
  };
  for (int i = 1; i + 12 <= n; ++i) {
    add(3, 0, 1, {i, i + 1}, {0.6f, 0.02f});
    add(3, 0, 2, {i, i + 1, i + 2}, {1.9f, 0.05f});
    add(1, 0, 2, {i, i + 1, i + 2}, {1.6f, 0.05f});
    add(7, 3, 3, {i, i + 1, i + 2, i + 3}, {0.0f, 1.4f});
    add(3, 0, 3, {i, i + 1, i + 2, i + 3}, {-1.0f, 0.3f});
    for (int j = i + 2; j <= i + 11; ++j) add(1 + j % 3, 0, 1, {i, j}, {0.6f * (j - i), 0.5f});
  }
  OBJECTIVE_FUNCTION_ROUTINES::PREPPDF(s);
}

void BM_ObjectiveMixedKinds(benchmark::State& state) {
  namespace OF = OBJECTIVE_FUNCTION_ROUTINES;
  OF::RunSettings s;
  setup_mixed(static_cast<int>(state.range(0)), s);
  const bool objective = state.range(1) != 0;
  for (auto _ : state) {
    if (objective) {
      benchmark::DoNotOptimize(OF::OBJFUNC(true, false, s));
    } else {
      std::fill_n(OPT_COMMON::DVX.data(), M::NATM, 0.0f);
      std::fill_n(OPT_COMMON::DVY.data(), M::NATM, 0.0f);
      std::fill_n(OPT_COMMON::DVZ.data(), M::NATM, 0.0f);
      double e = 0.0;
      for (int k = 1; k <= RC::NICSR; ++k) {
        const int i = RC::INDCSR(k), na = RC::ITCSR(5, i), np = RC::ITCSR(6, i);
        e += OF::FEATPDF2(true, 1.0f, RC::ITCSR(1, i), RC::ITCSR(2, i), RC::ITCSR(3, i),
                          std::span<const int>(&RC::INDATM(RC::IATM(i)), na), na,
                          std::span<const float>(&RC::PCSR(RC::IPCSR(i)), np), np, s);
      }
      benchmark::DoNotOptimize(e);
    }
  }
  state.counters["restraints"] = RC::NICSR;
  state.counters["restraints/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * RC::NICSR,
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ObjectiveMixedKinds)->ArgsProduct({{1000, 6700}, {1, 0}})->Unit(benchmark::kMillisecond);

// Distance restraints to the next 15 atoms centred near the chain's own
// distances (deviations of a fraction of a standard deviation, as in a
// model near its templates): form 3 with one mean and deviation, or form 4
// with two components (weights 0.6 and 0.4, means 0.3 A above and 0.4 A
// below the distance, deviations 0.6 and 0.8 A).
void setup_distance_form(int n, int form, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s) {
  setup(n, false, s);
  RC::NCSR = RC::NICSR = RC::NATMCNS = RC::NPRMCNS = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= std::min(n, i + 15); ++j) {
      const int atoms[2] = {i, j};
      const float d = std::hypot(M::X(i) - M::X(j), M::Y(i) - M::Y(j), M::Z(i) - M::Z(j));
      const float harmonic[2] = {d + 0.3f, 0.5f};
      const float gauss[6] = {0.6f, 0.4f, d + 0.3f, d - 0.4f, 0.6f, 0.8f};
      const bool two = form == 4;
      RESTRAINT_ROUTINES::ADDONE(RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::ITCSR, RC::INDATM, RC::IATM, RC::PCSR,
                                 RC::IPCSR, DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, RC::INDCSR, RC::NICSR, 7, atoms, 2,
                                 two ? std::span<const float>(gauss, 6) : std::span<const float>(harmonic, 2),
                                 two ? 6 : 2, form, two ? 2 : 0, 1, 1, 35);
    }
  OBJECTIVE_FUNCTION_ROUTINES::PREPPDF(s);
  OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(true, false, s);
}

void BM_DistanceForms(benchmark::State& state) {
  static std::map<long, double> harmonic_ns;  // per restraint, by model size
  OBJECTIVE_FUNCTION_ROUTINES::RunSettings s;
  const int n = static_cast<int>(state.range(0)), form = static_cast<int>(state.range(1));
  setup_distance_form(n, form, s);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(true, false, s));
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(state.iterations()) / RC::NICSR;
  state.counters["restraints"] = RC::NICSR;
  state.counters["ns/restraint"] = ns;
  if (form == 3) harmonic_ns[n] = ns;
  if (form == 4 && harmonic_ns.count(n) != 0) state.counters["ratio_to_form3"] = ns / harmonic_ns[n];
}
// Form 3 runs first for each size, so form 4 can report the ratio.
BENCHMARK(BM_DistanceForms)->ArgsProduct({{1000, 5000}, {3, 4}})->Unit(benchmark::kMillisecond);

// The template distances of a modelling job: a globule of n atoms at a
// protein's heavy-atom density (0.055 per cubic angstrom, at least 2.0 A
// apart), every pair within 12 A restrained (about 170 per atom, as in a
// 300-residue model) to a mean near its distance, in one group, sorted by
// the first atom as the restraint maker writes them.  The cost per
// restraint of one evaluation with the gradient.
void setup_globule(int n, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s) {
  setup(n, false, s);
  std::mt19937 rng(3);
  const float radius = std::cbrt(3.0f * static_cast<float>(n) / (4.0f * 3.14159265f * 0.055f));
  std::uniform_real_distribution<float> u(-radius, radius);
  for (int i = 1; i <= n;) {
    const float x = u(rng), y = u(rng), z = u(rng);
    if (x * x + y * y + z * z > radius * radius) continue;
    bool free = true;
    for (int j = 1; j < i && free; ++j)
      free = std::hypot(M::X(j) - x, M::Y(j) - y, M::Z(j) - z) >= 2.0f;
    if (!free) continue;
    M::X(i) = x;
    M::Y(i) = y;
    M::Z(i) = z;
    ++i;
  }
  RC::NCSR = RC::NICSR = RC::NATMCNS = RC::NPRMCNS = 0;
  ALLOC_ROUTINES::UPDATE_MAXCNS(0, 220 * n);
  std::normal_distribution<float> off(0.0f, 0.3f);
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) {
      const float d = std::hypot(M::X(i) - M::X(j), M::Y(i) - M::Y(j), M::Z(i) - M::Z(j));
      if (d > 12.0f) continue;
      const int atoms[2] = {i, j};
      const float prm[2] = {d + off(rng), 0.4f + 0.05f * d};
      RESTRAINT_ROUTINES::ADDONE(RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::ITCSR, RC::INDATM, RC::IATM, RC::PCSR,
                                 RC::IPCSR, DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, RC::INDCSR, RC::NICSR, 7, atoms, 2,
                                 prm, 2, 3, 0, 1, 9, 35);
    }
  OBJECTIVE_FUNCTION_ROUTINES::PREPPDF(s);
  OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(true, false, s);
}

// The second argument is the instruction set of the distance terms' loop
// (0 baseline, 1 AVX2, 2 AVX-512); a set this processor lacks is skipped.
void BM_ObjectiveTemplateDistances(benchmark::State& state) {
  const auto path = static_cast<velk::IsaPath>(state.range(1));
  const velk::IsaPath chosen = velk::isa_path();
  if (!velk::set_isa_path(path)) {
    state.SkipWithError("this processor lacks the instruction set");
    return;
  }
  state.SetLabel(velk::isa_name(path));
  OBJECTIVE_FUNCTION_ROUTINES::RunSettings s;
  setup_globule(static_cast<int>(state.range(0)), s);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(true, false, s));
  state.counters["restraints"] = RC::NICSR;
  state.counters["ns/restraint"] =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations()) / RC::NICSR;
  velk::set_isa_path(chosen);
}
BENCHMARK(BM_ObjectiveTemplateDistances)->ArgsProduct({{2500}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// A region refined with the rest of the model held, as a repair trial or
// the side chains alone refine it: the first k atoms of the globule above
// (scattered through it) move, the others are held.  The second argument is k; with every atom moving (k = n) each
// evaluation takes every restraint, with fewer the restraints among held
// atoms count once.
void BM_ObjectiveHeldRegion(benchmark::State& state) {
  OBJECTIVE_FUNCTION_ROUTINES::RunSettings s;
  const int n = static_cast<int>(state.range(0)), k = static_cast<int>(state.range(1));
  setup_globule(n, s);
  M::NATMS(1) = 0;
  for (int i = 1; i <= n; ++i) {
    M::PICATM(i, 1) = i <= k;
    if (i <= k) M::INDATS(++M::NATMS(1), 1) = i;
  }
  M::NATMSP = M::NATMS(1);
  OBJECTIVE_FUNCTION_ROUTINES::PREPPDF(s);
  for (auto _ : state) benchmark::DoNotOptimize(OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(true, false, s));
  state.counters["restraints"] = RC::NICSR;
}
BENCHMARK(BM_ObjectiveHeldRegion)->ArgsProduct({{2500}, {2500, 250}})->Unit(benchmark::kMillisecond);

// The per-group statistics of ENERGY (RMS_PROFILE of every group, without
// a profile) over the template distances of the globule above, all in one
// of 35 groups: the second argument 0 scans the whole selection for each
// group, 1 sorts it by group once per command, as ENERGY does.
void BM_EnergyGroupStatistics(benchmark::State& state) {
  OBJECTIVE_FUNCTION_ROUTINES::RunSettings s;
  setup_globule(static_cast<int>(state.range(0)), s);
  const bool sorted = state.range(1) != 0;
  RC::NPHYCNS = 35;
  const std::vector<float> scales(35, 1.0f);
  ENERGY_MODULE::Profile prof;
  for (auto _ : state) {
    const ENERGY_MODULE::SelectedByGroup by_group =
        sorted ? ENERGY_MODULE::SelectedByGroup::current(35) : ENERGY_MODULE::SelectedByGroup{};
    int total = 0;
    for (int g = 1; g <= 35; ++g) {
      float rms1 = 0.0f, rms2 = 0.0f;
      int num = 0, numvi = 0, numvp = 0;
      ENERGY_MODULE::RMS_PROFILE(scales, g, rms1, rms2, num, numvi, numvp, 4.5f, 1e10f, s, prof, false, false,
                                 sorted ? &by_group : nullptr);
      total += num;
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["restraints"] = RC::NICSR;
  state.SetLabel(sorted ? "sorted by group" : "scan per group");
}
BENCHMARK(BM_EnergyGroupStatistics)->ArgsProduct({{2500}, {0, 1}})->Unit(benchmark::kMillisecond);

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

// Benchmark of the inner loop of optimisation: energy and gradient of
// 100,000 mixed restraints (bounds and harmonic distances, harmonic angles,
// multiple-Gaussian and cosine dihedrals, binormal dihedral pairs, cubic
// splines, switched Lennard-Jones and Coulomb pairs) on a 5,000-atom random
// chain, through the restraint store.  Counters: "restraints" per second
// and "allocs", the heap allocations per evaluation (expected 0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <span>
#include <vector>

#include "alloc_counter.h"
#include "random_chain.h"
#include "routines/e_binormal_module.h"
#include "routines/e_cosine_module.h"
#include "routines/e_coulomb_module.h"
#include "routines/e_gauss_module.h"
#include "routines/e_harmonic_module.h"
#include "routines/e_lennard_module.h"
#include "routines/e_spline_module.h"
#include "routines/restraint_routines.h"

namespace {

// Times one energy and gradient pass over a fixed mix of restraints, the step an optimiser
// repeats. make_bench draws the chain, sizes the store's arrays and files each restraint through
// ADDONE; evaluate then walks the selected list, decodes each restraint's header and hands its
// atoms and parameters to the routine of its form. Both work on one Bench object, whose gradient
// arrays evaluate passes on for writing but does not clear, so the caller zeroes them before each
// timed pass.
constexpr int kAtoms = 5000;
constexpr int kRestraints = 100000;
constexpr float kRon = 6.0f, kRoff = 8.0f;

struct Bench {
  std::vector<float> x, y, z, acc, dvx, dvy, dvz;
  std::vector<int> ngh;
  int ncsr = 0, natmcns = 0, nprmcns = 0, nicsr = 0;
  // itcsr holds seven integers per restraint. iatm and ipcsr give the 1-based start of its atoms
  // in indatm and of its parameters in pcsr; indcsr lists the 1-based numbers of the selected
  // restraints, nicsr of them.
  std::vector<int> itcsr, indatm, iatm, ipcsr, indcsr;
  std::vector<float> pcsr;
};

// A random chain with 3.8 A steps and a store of kRestraints restraints
// cycling through the forms, on neighbouring atoms of the chain.
Bench make_bench() {
  Bench b;
  std::mt19937 rng(11);
  velk_bench::random_chain(kAtoms, rng, b.x, b.y, b.z);
  b.acc.assign(kAtoms, 0.0f);
  b.ngh.assign(kAtoms, 0);
  b.dvx.assign(kAtoms, 0.0f);
  b.dvy = b.dvx;
  b.dvz = b.dvx;
  const int maxcns = kRestraints + 1;
  b.itcsr.assign(7 * maxcns, 0);
  b.iatm.assign(maxcns, 0);
  b.ipcsr.assign(maxcns, 0);
  b.indcsr.assign(maxcns, 0);
  // Eight atoms per restraint is the most a form here needs (the dihedral pair), and 20 parameters
  // leaves room for the longest list, the 18 of the spline. A form with more of either needs
  // larger factors.
  b.indatm.assign(8 * maxcns, 0);
  b.pcsr.assign(20 * maxcns, 0.0f);
  // The largest offset below is a + 6, so the highest atom used is 4992 + 6 = 4998, inside the
  // 5,000 of the chain.
  std::uniform_int_distribution<int> first(1, kAtoms - 8);
  for (int i = 0; i < kRestraints; ++i) {
    const int a = first(rng);
    std::vector<int> atoms;
    std::vector<float> prm;
    int form = 0, n = 1, feat = 1;
    // Each case gets 10,000 restraints, and neighbours in the store differ in form, so evaluate
    // changes routine at nearly every step. The feature code goes with the atom count: 1 takes two
    // atoms, 2 three, 3 four and 4 eight.
    switch (i % 10) {
      case 0: form = 1; atoms = {a, a + 2}; prm = {6.0f, 0.2f}; break;
      case 1: form = 2; atoms = {a, a + 3}; prm = {5.0f, 0.2f}; break;
      case 2: form = 3; atoms = {a, a + 1}; prm = {3.8f, 0.05f}; break;
      case 3: form = 3; feat = 2; atoms = {a, a + 1, a + 2}; prm = {1.9f, 0.1f}; break;
      case 4:
        form = 4; n = 3; feat = 3; atoms = {a, a + 1, a + 2, a + 3};
        prm = {0.5f, 0.3f, 0.2f, -1.0f, 1.0f, 3.0f, 0.3f, 0.4f, 0.5f};
        break;
      case 5: form = 7; n = 3; feat = 3; atoms = {a, a + 1, a + 2, a + 3}; prm = {0.0f, 1.5f}; break;
      case 6:
        // Two overlapping dihedrals, a to a + 3 and a + 1 to a + 4, listed one after the other.
        // With n = 2 the twelve parameters come to six per component.
        form = 9; n = 2; feat = 4; atoms = {a, a + 1, a + 2, a + 3, a + 1, a + 2, a + 3, a + 4};
        prm = {0.6f, 0.4f, -1.2f, 2.1f, -1.0f, -0.7f, 0.4f, 0.5f, 0.3f, 0.6f, 0.2f, -0.1f};
        break;
      case 7:
        form = 10; n = 6; atoms = {a, a + 4};
        prm = {1.0f, 2.0f, 12.0f, 2.0f, -0.5f, 0.5f, 3, 1, 0, 0.5f, 1, 2, 0, 0.2f, -0.1f, 0.3f, 0.1f, 0};
        break;
      case 8: form = 5; atoms = {a, a + 5}; prm = {3.4f, 3.8f}; break;
      default: form = 6; atoms = {a, a + 6}; prm = {0.4f, -0.5f}; break;
    }
    RESTRAINT_ROUTINES::ADDONE(b.ncsr, b.natmcns, b.nprmcns, b.itcsr, b.indatm, b.iatm, b.pcsr, b.ipcsr, maxcns,
                               static_cast<int>(b.indatm.size()), static_cast<int>(b.pcsr.size()), b.indcsr, b.nicsr,
                               7, atoms, static_cast<int>(atoms.size()), prm, static_cast<int>(prm.size()), form, n,
                               feat, 1 + i % 10, 35);
  }
  return b;
}

// Energy of every selected restraint with its gradient.
float evaluate(Bench& b) {
  // With the switching range from 6 to 8, f3 is 1 / 2^3 = 0.125 and f6 is 0.75. They are worked
  // out once here because only the Lennard-Jones and Coulomb cases take them, and neither changes
  // between restraints.
  const float f3 = 1.0f / ((kRoff - kRon) * (kRoff - kRon) * (kRoff - kRon)), f6 = 6.0f * f3;
  const std::span<const float> X(b.x), Y(b.y), Z(b.z), ACC(b.acc);
  const std::span<float> DVX(b.dvx), DVY(b.dvy), DVZ(b.dvz);
  const std::span<const int> NGH(b.ngh);
  float e = 0.0f;
  for (int s = 0; s < b.nicsr; ++s) {
    const int i = b.indcsr[s];
    // Restraint numbers start at 1, so restraint 3 has its header at itcsr[14]. The same shift by
    // one applies to the starts read from iatm and ipcsr below.
    const int* d = &b.itcsr[7 * (i - 1)];
    const int form = d[0], n = d[1], feat = d[2], na = d[4], np = d[5];
    const std::span<const int> atoms(&b.indatm[b.iatm[i - 1] - 1], na);
    const std::span<const float> prm(&b.pcsr[b.ipcsr[i - 1] - 1], np);
    switch (form) {
      case 1: e += E_HARMONIC_MODULE::LEFTHARMONIC2(true, 1.0f, feat, atoms, na, prm, np, X, Y, Z, ACC, kAtoms, NGH, DVX, DVY, DVZ); break;
      case 2: e += E_HARMONIC_MODULE::RIGHTHARMONIC2(true, 1.0f, feat, atoms, na, prm, np, X, Y, Z, ACC, kAtoms, NGH, DVX, DVY, DVZ); break;
      case 3: e += E_HARMONIC_MODULE::HARMONIC2(true, 1.0f, feat, atoms, na, prm, np, X, Y, Z, ACC, kAtoms, NGH, DVX, DVY, DVZ); break;
      case 4: e += E_GAUSS_MODULE::GAUSS2(true, 1.0f, feat, n, atoms, na, prm, np, X, Y, Z, ACC, kAtoms, NGH, DVX, DVY, DVZ); break;
      case 5: e += E_LENNARD_MODULE::LENNARD2(true, 1.0f, feat, atoms, na, prm, np, X, Y, Z, ACC, kAtoms, kRon, kRoff, f3, NGH, f6, DVX, DVY, DVZ); break;
      case 6: e += E_COULOMB_MODULE::COULOMB2(true, 1.0f, feat, atoms, na, prm, np, X, Y, Z, ACC, kAtoms, kRon, kRoff, f3, 332.0f, NGH, f6, DVX, DVY, DVZ); break;
      case 7: e += E_COSINE_MODULE::COSINE2(true, 1.0f, n, feat, atoms, na, prm, np, X, Y, Z, ACC, kAtoms, NGH, DVX, DVY, DVZ); break;
      case 9: e += E_BINORMAL_MODULE::BINORMAL2(true, 1.0f, feat, n, atoms, na, prm, np, X, Y, Z, ACC, kAtoms, NGH, DVX, DVY, DVZ); break;
      case 10: e += E_SPLINE_MODULE::SPLINE2(true, 1.0f, feat, n, atoms, na, prm, np, X, Y, Z, ACC, kAtoms, NGH, DVX, DVY, DVZ); break;
      // A form without a case adds neither energy nor gradient, so a form newly added to
      // make_bench needs its own case here too.
      default: break;
    }
  }
  return e;
}

void BM_RestraintEnergyGradient(benchmark::State& state) {
  Bench b = make_bench();
  // The rate below is computed from kRestraints, not from nicsr, so it holds only if the store
  // selected every restraint.
  if (b.nicsr != kRestraints) {
    state.SkipWithError("restraints refused by the store");
    return;
  }
  // An untimed pass first, so that anything allocated only on the first evaluation stays out of
  // the count taken next.
  evaluate(b);
  const long long before = velk_bench::heap_allocations();
  for (auto _ : state) {
    // Clearing is part of the timed work: 15,000 floats per pass, little beside 100,000
    // restraints.
    std::fill(b.dvx.begin(), b.dvx.end(), 0.0f);
    std::fill(b.dvy.begin(), b.dvy.end(), 0.0f);
    std::fill(b.dvz.begin(), b.dvz.end(), 0.0f);
    benchmark::DoNotOptimize(evaluate(b));
  }
  state.counters["allocs"] = static_cast<double>(velk_bench::heap_allocations() - before) /
                             static_cast<double>(state.iterations());
  // The invariant rate multiplies by the number of iterations itself, so the count given is that
  // of a single pass.
  state.counters["restraints"] =
      benchmark::Counter(static_cast<double>(kRestraints), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RestraintEnergyGradient)->Unit(benchmark::kMillisecond);

}  // namespace

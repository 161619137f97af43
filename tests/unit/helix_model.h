// Test support: a 60-atom helix in the shared model state, every pair
// closer than 7 A held by a harmonic distance restraint at its helix
// distance, the objective function prepared; the measures of how far the
// atoms are from the helix.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "definitions/dynamic_allocation_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/restr_common.h"
#include "definitions/sched_common.h"
#include "definitions/symmetry_common.h"
#include "routines/alloc_routines.h"
#include "routines/objective_function_routines.h"
#include "routines/restraint_routines.h"

namespace velk_test {

namespace M = MODEL_COMMON;
namespace RC = RESTR_COMMON;
namespace DA = DYNAMIC_ALLOCATION_COMMON;

// A 60-atom helix (1.5 A rise, 100 degrees a step, radius 2.3 A), every
// pair closer than 7 A held by a harmonic restraint (sd 0.1 A) at its
// distance in the helix.
class HelixModel : public ::testing::Test {
 protected:
  static constexpr int kAtoms = 60;
  void SetUp() override {
    M::NATM = M::NATMP = M::NATMSP = kAtoms;
    M::NRES = kAtoms;
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, M::NRES, M::NATM, 1.0f, 1, {});
    ALLOC_ROUTINES::UPDATE_MAXCNS(0, kAtoms * kAtoms);
    M::NATMS(1) = kAtoms;
    for (int i = 1; i <= kAtoms; ++i) {
      const double t = (i - 1) * 100.0 * M_PI / 180.0;
      ref_x.push_back(static_cast<float>(2.3 * std::cos(t)));
      ref_y.push_back(static_cast<float>(2.3 * std::sin(t)));
      ref_z.push_back(static_cast<float>(1.5 * (i - 1)));
      M::X(i) = ref_x.back();
      M::Y(i) = ref_y.back();
      M::Z(i) = ref_z.back();
      M::IRESATM(i) = i;
      M::IATMR1(i) = i;
      M::IATTYP(i) = 1;
      M::INDATS(i, 1) = i;
      M::PICATM(i, 1) = true;
    }
    RC::NCSR = RC::NICSR = RC::NATMCNS = RC::NPRMCNS = 0;
    RC::NEXCL = 0;
    RC::NPHYCNS = 35;
    MKILST_COMMON::NBND = MKILST_COMMON::NANG = MKILST_COMMON::NDIH = 0;
    PSEUDO_COMMON::NPSEUDO = 0;
    SYMMETRY_COMMON::NSEGSYM = 0;
    SCHED_COMMON::SCALN(1, 1) = 1.0f;
    SCHED_COMMON::IMETHN(1) = 1;
    for (int i = 1; i <= kAtoms; ++i)
      for (int j = i + 1; j <= kAtoms; ++j) {
        const float d = distance(i, j);
        if (d >= 7.0f) continue;
        const int atoms[2] = {i, j};
        const float prm[2] = {d, 0.1f};
        ASSERT_TRUE(RESTRAINT_ROUTINES::ADDONE(RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::ITCSR, RC::INDATM, RC::IATM,
                                               RC::PCSR, RC::IPCSR, DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS,
                                               RC::INDCSR, RC::NICSR, 7, atoms, 2, prm, 2, 3, 0, 1, 1, 35));
      }
    s = {};
    s.sphere = true;  // on, but weighed 0 in the step: no pair terms
    SCHED_COMMON::SCALN(5, 1) = 0.0f;
    OBJECTIVE_FUNCTION_ROUTINES::PREPPDF(s);
  }
  float distance(int i, int j) {
    return std::hypot(M::X(i) - M::X(j), M::Y(i) - M::Y(j), M::Z(i) - M::Z(j));
  }
  // Superposition-free error: RMS difference of all interatomic distances
  // from the helix's.
  double distance_rms() {
    double sum = 0;
    int n = 0;
    for (int i = 1; i <= kAtoms; ++i)
      for (int j = i + 1; j <= kAtoms; ++j) {
        const double d0 = std::hypot(ref_x[i - 1] - ref_x[j - 1], ref_y[i - 1] - ref_y[j - 1],
                                     ref_z[i - 1] - ref_z[j - 1]);
        sum += std::pow(distance(i, j) - d0, 2);
        ++n;
      }
    return std::sqrt(sum / n);
  }
  double displacement_rms() {
    double sum = 0;
    for (int i = 1; i <= kAtoms; ++i)
      sum += std::pow(M::X(i) - ref_x[i - 1], 2) + std::pow(M::Y(i) - ref_y[i - 1], 2) +
             std::pow(M::Z(i) - ref_z[i - 1], 2);
    return std::sqrt(sum / kAtoms);
  }
  void perturb(double rms) {
    std::mt19937 rng(7);
    std::normal_distribution<double> n(0.0, rms / std::sqrt(3.0));
    for (int i = 1; i <= kAtoms; ++i) {
      M::X(i) += static_cast<float>(n(rng));
      M::Y(i) += static_cast<float>(n(rng));
      M::Z(i) += static_cast<float>(n(rng));
    }
  }
  std::vector<float> ref_x, ref_y, ref_z;
  OBJECTIVE_FUNCTION_ROUTINES::RunSettings s;
};

}  // namespace velk_test

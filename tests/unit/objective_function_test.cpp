// The objective function on a small twisted chain held in the shared state:
// its gradient against central differences with every restraint form and
// the pair terms on, the schedule factors, the per-group sums and the
// clearing of the gradient; the term of a given feature value and the best
// value of spline restraints.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "definitions/dynamic_allocation_common.h"
#include "definitions/lib_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "definitions/param_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/radii_common.h"
#include "definitions/restr_common.h"
#include "definitions/sched_common.h"
#include "definitions/symmetry_common.h"
#include "mixed_restraints.h"
#include "objective_state.h"
#include "restraint_test_support.h"
#include "commands/read_restraints_module.h"
#include "routines/alloc_routines.h"
#include "routines/features_routines.h"
#include "routines/io_routines.h"
#include "routines/objective_function_routines.h"
#include "routines/restraint_routines.h"
#include "support/instruction_sets.h"

namespace {

namespace OF = OBJECTIVE_FUNCTION_ROUTINES;
namespace M = MODEL_COMMON;
namespace RC = RESTR_COMMON;
namespace DA = DYNAMIC_ALLOCATION_COMMON;

using velk_test::Rsr;

// The chain of the feature tests (10 atoms, 5 residues of two atoms), every
// atom selected, two radius and Lennard-Jones types, alternating charges.
class ObjectiveFunction : public ::testing::Test {
 protected:
  void SetUp() override {
    const velk_test::ChainModel c;
    M::NATM = M::NATMP = M::NATMSP = c.natm;
    M::NRES = 5;
    M::NSS = 0;
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, M::NRES, M::NATM, 1.0f, 1, {});
    ALLOC_ROUTINES::UPDATE_MPAIRS(0, 100, {});
    ALLOC_ROUTINES::UPDATE_MAXCNS(0, 40);
    M::NATMS(1) = c.natm;
    for (int i = 1; i <= c.natm; ++i) {
      M::X(i) = static_cast<float>(c.x[i - 1]);
      M::Y(i) = static_cast<float>(c.y[i - 1]);
      M::Z(i) = static_cast<float>(c.z[i - 1]);
      M::ATMACC(i) = static_cast<float>(c.acc[i - 1]);
      M::IATTYP(i) = 1 + i % 2;
      M::IATTA(i) = 0;
      M::CHARGE(i) = (i % 2 ? 0.4f : -0.3f);
      M::IRESATM(i) = (i + 1) / 2;
      M::INDATS(i, 1) = i;
      M::PICATM(i, 1) = true;
    }
    for (int r = 1; r <= M::NRES; ++r) M::IATMR1(r) = 2 * r - 1;
    velk_test::clear_restraint_state(0);
    velk_test::two_atom_types(1.4f, 1.7f, 0.8f, 0.9f);
    velk_test::two_step_schedule();
    s = {};
    s.n_schedule = 2;
    s.radii_factor = 1.0f;
    s.sphere_stdv = 0.2f;
    s.lj_ron = 2.0f;
    s.lj_roff = 3.5f;
    s.coul_ron = 2.0f;
    s.coul_roff = 3.5f;
    s.contact_shell = 5.0f;
  }
  void store(const std::vector<Rsr>& list) { velk_test::store_restraints(list); }
  // The 120-atom chain with every kind of restraint and the soft sphere
  // on at step 2, four atoms without a sphere (type 0) and atoms 20 and 60
  // coincident.
  void sphere_chain() {
    velk_test::mixed_restraint_model(120);
    velk_test::two_atom_types(1.4f, 1.7f, 0.8f, 0.9f);
    for (const int i : {7, 40, 41, 90}) M::IATTYP(i) = 0;
    M::X(60) = M::X(20);
    M::Y(60) = M::Y(20);
    M::Z(60) = M::Z(20);
    s.sphere = true;
    s.schedule_step = 2;
  }
  float coord(int axis, int i) { return axis == 0 ? M::X(i) : axis == 1 ? M::Y(i) : M::Z(i); }
  void set(int axis, int i, float v) { (axis == 0 ? M::X(i) : axis == 1 ? M::Y(i) : M::Z(i)) = v; }
  float grad(int axis, int i) {
    return axis == 0 ? OPT_COMMON::DVX(i) : axis == 1 ? OPT_COMMON::DVY(i) : OPT_COMMON::DVZ(i);
  }

  OF::RunSettings s;
};

// Every form with a gradient, on distances, angles, dihedrals and a
// dihedral pair, in several groups.
std::vector<Rsr> every_form() {
  return {
      {3, 0, 1, 1, {1, 2}, {1.2f, 0.1f}},
      {1, 0, 1, 2, {1, 6}, {4.5f, 0.3f}},
      {2, 0, 1, 3, {2, 7}, {1.0f, 0.5f}},
      {3, 0, 2, 4, {1, 2, 3}, {1.7f, 0.2f}},
      {4, 2, 3, 9, {1, 2, 3, 4}, {0.3f, 0.7f, 0.5f, -1.5f, 0.4f, 0.6f}},
      {7, 3, 3, 10, {2, 3, 4, 5}, {0.4f, 1.5f}},
      {9, 1, 4, 11, {1, 2, 3, 4, 5, 6, 7, 8}, {1.0f, 0.6f, -0.9f, 0.5f, 0.7f, 0.3f}},
      {5, 0, 1, 6, {3, 8}, {1.5f, 1.8f}},
      {6, 0, 1, 7, {4, 9}, {0.5f, -0.4f}},
  };
}

TEST_F(ObjectiveFunction, GradientMatchesCentralDifferencesWithEveryTerm) {
  // Restraints of every form; the soft sphere, Coulomb and Lennard-Jones
  // pair terms on (the sphere and Lennard-Jones together on purpose).
  store(every_form());
  s.sphere = s.coulomb = s.lennard = true;
  s.schedule_step = 2;
  OF::PREPPDF(s);
  const float e0 = OF::OBJFUNC(true, false, s);
  ASSERT_GT(RC::NPAIRS, 0);
  ASSERT_GT(e0, 0.0f);
  std::vector<float> analytic;
  for (int i = 1; i <= M::NATM; ++i)
    for (int a = 0; a < 3; ++a) analytic.push_back(grad(a, i));
  const float h = 2e-3f;
  int k = 0;
  for (int i = 1; i <= M::NATM; ++i)
    for (int a = 0; a < 3; ++a, ++k) {
      const float v = coord(a, i);
      set(a, i, v + h);
      const double ep = OF::OBJFUNC(false, false, s);
      set(a, i, v - h);
      const double em = OF::OBJFUNC(false, false, s);
      set(a, i, v);
      const double numeric = (ep - em) / (2.0 * h);
      EXPECT_NEAR(analytic[k], numeric, 0.02 + 0.01 * std::fabs(numeric)) << "atom " << i << " axis " << a;
    }
}

TEST_F(ObjectiveFunction, GroupSumsAndScheduleFactors) {
  store(every_form());
  s.sphere = s.coulomb = true;
  // Step 1 weighs every group 1, step 2 by g / 4: each group's sum scales
  // by exactly that factor, and the total is the sum of the groups.
  s.schedule_step = 1;
  OF::PREPPDF(s);
  const float e1 = OF::OBJFUNC(false, true, s);
  std::vector<float> g1(OPT_COMMON::VIOLTYP.data(), OPT_COMMON::VIOLTYP.data() + 35);
  s.schedule_step = 2;
  s.contact_shell = 5.0f;
  OF::PREPPDF(s);
  const float e2 = OF::OBJFUNC(false, true, s);
  double t1 = 0, t2 = 0;
  for (int g = 1; g <= 35; ++g) {
    EXPECT_NEAR(OPT_COMMON::VIOLTYP(g), g1[g - 1] * g / 4.0f, 1e-4f * (1 + std::fabs(g1[g - 1] * g)))
        << "group " << g;
    t1 += g1[g - 1];
    t2 += OPT_COMMON::VIOLTYP(g);
  }
  EXPECT_GT(g1[4], 0.0f) << "the soft sphere acts";
  EXPECT_NE(g1[6], 0.0f) << "the Coulomb term acts";
  EXPECT_NEAR(e1, t1, 1e-4 * std::fabs(t1));
  EXPECT_NEAR(e2, t2, 1e-4 * std::fabs(t2));
  // Without the group sums the same total.
  EXPECT_NEAR(OF::OBJFUNC(false, false, s), e2, 1e-4 * std::fabs(e2));
}

TEST_F(ObjectiveFunction, ZeroFactorGivesNoEnergyNorGradient) {
  store({{3, 0, 1, 1, {1, 2}, {1.2f, 0.1f}}});
  SCHED_COMMON::SCALN(1, 1) = 0.0f;
  OF::PREPPDF(s);
  EXPECT_EQ(OF::OBJFUNC(true, false, s), 0.0f);
  EXPECT_EQ(OPT_COMMON::DVX(1), 0.0f);
  EXPECT_EQ(OPT_COMMON::DVX(2), 0.0f);
}

TEST_F(ObjectiveFunction, ClearsTheWholeGradientBeforeEachEvaluation) {
  // Only atoms 1-4 are selected, a restraint acts on atoms 1 and 2; a stale
  // value at an unselected atom must not survive an evaluation.
  store({{3, 0, 1, 1, {1, 2}, {1.2f, 0.1f}}});
  M::NATMS(1) = M::NATMSP = 4;
  OF::PREPPDF(s);
  OPT_COMMON::DVX(7) = 123.0f;
  OPT_COMMON::DVZ(10) = -5.0f;
  OF::OBJFUNC(true, false, s);
  const float g1 = OPT_COMMON::DVX(1);
  EXPECT_EQ(OPT_COMMON::DVX(7), 0.0f);
  EXPECT_EQ(OPT_COMMON::DVZ(10), 0.0f);
  // A second evaluation gives the same gradient, not twice it.
  OF::OBJFUNC(true, false, s);
  EXPECT_EQ(OPT_COMMON::DVX(1), g1);
  EXPECT_NE(g1, 0.0f);
}

TEST_F(ObjectiveFunction, BondedPairsStayOutOfThePairList) {
  // Bond 1-2 (1.4 A, inside the contact shell) is an excluded pair: the
  // pair search must look it up in the hash as the exclusions were stored,
  // also when the atom capacity exceeds the atom count.
  DA::MAXATM = M::NATM + 37;
  MKILST_COMMON::IATB.resize2(1, 2, 1, 1, false);
  MKILST_COMMON::IATB(1, 1) = 1;
  MKILST_COMMON::IATB(2, 1) = 2;
  MKILST_COMMON::NBND = 1;
  s.sphere = true;
  OF::PREPPDF(s);
  OF::OBJFUNC(false, false, s);
  ASSERT_GT(RC::NPAIRS, 0);
  for (int p = 1; p <= RC::NPAIRS; ++p)
    EXPECT_FALSE(std::min(RC::IAPAIRS(1, p), RC::IAPAIRS(2, p)) == 1 && std::max(RC::IAPAIRS(1, p), RC::IAPAIRS(2, p)) == 2);
  MKILST_COMMON::NBND = 0;
}

// The energy and the gradient (x, y, z of every atom) of the one restraint
// r through the objective function, whose common kinds are evaluated in
// place; the gradient arrays are left cleared for the form routines.
std::vector<float> objective_of_one(OF::RunSettings& s, const Rsr& r, float& e) {
  velk_test::clear_restraint_state(0);
  velk_test::store_restraints({r});
  OF::PREPPDF(s);
  e = OF::OBJFUNC(true, false, s);
  std::vector<float> fast;
  for (int i = 1; i <= M::NATM; ++i)
    for (const float g : {OPT_COMMON::DVX(i), OPT_COMMON::DVY(i), OPT_COMMON::DVZ(i)}) fast.push_back(g);
  for (int i = 1; i <= M::NATM; ++i) OPT_COMMON::DVX(i) = OPT_COMMON::DVY(i) = OPT_COMMON::DVZ(i) = 0.0f;
  return fast;
}

// The energy and gradient of one restraint through the objective function
// (whose common kinds are evaluated in place) against the form routines.
void expect_objective_matches_form_routines(OF::RunSettings& s, const Rsr& r) {
  s.schedule_step = 2;
  float e = 0.0f;
  const std::vector<float> fast = objective_of_one(s, r, e);
  const int na = static_cast<int>(r.atoms.size()), np = static_cast<int>(r.prm.size());
  const float ref = OF::FEATPDF2(true, SCHED_COMMON::SCALN(r.group, 2), r.form, r.nmod, r.feat, r.atoms, na, r.prm,
                                 np, s);
  std::string what = "form " + std::to_string(r.form) + " feature " + std::to_string(r.feat) + " atoms";
  for (const int a : r.atoms) what += " " + std::to_string(a);
  what += " mean " + std::to_string(r.prm[0]);
  EXPECT_FLOAT_EQ(e, ref) << what;
  int k = 0;
  for (int i = 1; i <= M::NATM; ++i)
    for (const float g : {OPT_COMMON::DVX(i), OPT_COMMON::DVY(i), OPT_COMMON::DVZ(i)})
      EXPECT_FLOAT_EQ(fast[k++], g) << what << " atom " << i;
}

TEST_F(ObjectiveFunction, DistanceBoundsAgreeWithTheGeneralFormRoutines) {
  // Bounds and harmonic terms on a distance are evaluated in place; each
  // must give the energy and gradient of the form routines, on both sides
  // of its gate and for two coincident atoms (no direction, no gradient).
  struct Case {
    int form;
    int a, b;
    float mean, sd;
  };
  const Case cases[] = {
      {1, 1, 6, 4.5f, 0.3f},  {1, 1, 6, 0.5f, 0.3f},  {2, 2, 7, 1.0f, 0.5f}, {2, 2, 7, 30.0f, 0.5f},
      {3, 1, 2, 1.2f, 0.1f},  {3, 4, 9, 40.0f, 2.0f}, {3, 3, 3, 1.5f, 0.2f}, {1, 5, 5, 1.0f, 0.4f},
  };
  for (const Case& c : cases) expect_objective_matches_form_routines(s, {c.form, 0, 1, 6, {c.a, c.b}, {c.mean, c.sd}});
}

// Angles and dihedrals under bounds, harmonic and cosine terms, which are
// evaluated in place: both sides of each gate, means across the +-pi seam
// (periodic difference), a flat angle of coincident atoms, and dihedrals
// with no defined value, which the general path reports.
std::vector<Rsr> angular_cases() {
  return {
      {1, 0, 2, 5, {1, 2, 3}, {2.9f, 0.2f}},         {1, 0, 2, 5, {1, 2, 3}, {0.3f, 0.2f}},
      {2, 0, 2, 5, {2, 3, 4}, {0.4f, 0.1f}},         {2, 0, 2, 5, {2, 3, 4}, {3.0f, 0.1f}},
      {3, 0, 2, 5, {3, 4, 5}, {1.9f, 0.15f}},        {3, 0, 2, 5, {1, 1, 3}, {1.0f, 0.15f}},
      {7, 2, 2, 5, {4, 5, 6}, {0.7f, 3.0f}},         {3, 0, 3, 8, {1, 2, 3, 4}, {3.1f, 0.3f}},
      {3, 0, 3, 8, {2, 3, 4, 5}, {-3.1f, 0.3f}},     {1, 0, 3, 8, {3, 4, 5, 6}, {-2.5f, 0.4f}},
      {1, 0, 3, 8, {3, 4, 5, 6}, {2.5f, 0.4f}},      {2, 0, 3, 8, {4, 5, 6, 7}, {-1.0f, 0.4f}},
      {2, 0, 3, 8, {4, 5, 6, 7}, {1.0f, 0.4f}},      {7, 3, 3, 10, {5, 6, 7, 8}, {0.4f, 1.5f}},
      {7, 1, 3, 10, {6, 7, 8, 9}, {3.14159f, -2.0f}}, {3, 0, 3, 8, {1, 2, 1, 3}, {1.0f, 0.3f}},
      {7, 2, 3, 10, {2, 2, 4, 5}, {0.0f, 1.0f}},
  };
}

TEST_F(ObjectiveFunction, AnglesAndDihedralsAgreeWithTheGeneralFormRoutines) {
  for (const Rsr& r : angular_cases()) expect_objective_matches_form_routines(s, r);
}

TEST_F(ObjectiveFunction, MultipleGaussiansAndBinormalsAgreeWithTheGeneralFormRoutines) {
  // Forms 4 and 9 are evaluated in place too: a Gaussian pair on a
  // distance, angle and dihedral, near a mode and far from every mode (the
  // floored sum: flat, no gradient), a dihedral without a defined value; a
  // binormal pair near and far, and with its second dihedral undefined.
  const std::vector<float> dist = {0.5f, 0.5f, 2.0f, 2.6f, 0.2f, 0.3f};
  const std::vector<float> far = {0.5f, 0.5f, 60.0f, 70.0f, 0.01f, 0.01f};
  const std::vector<float> pair = {0.6f, 0.4f, -1.0f, 0.8f, 2.0f, -2.5f, 0.5f, 0.7f, 0.6f, 0.4f, 0.2f, -0.3f};
  const std::vector<float> pair_far = {1.0f, 2.0f, 2.0f, 0.01f, 0.01f, 0.0f};
  const Rsr cases[] = {
      {4, 2, 1, 9, {1, 2}, dist},
      {4, 2, 1, 9, {1, 6}, far},
      {4, 1, 2, 9, {1, 2, 3}, {1.0f, 1.8f, 0.3f}},
      {4, 2, 2, 9, {2, 3, 4}, {0.3f, 0.7f, 3.0f, -3.0f, 0.4f, 0.6f}},
      {4, 2, 3, 9, {1, 2, 3, 4}, {0.3f, 0.7f, 0.5f, -1.5f, 0.4f, 0.6f}},
      {4, 2, 3, 9, {1, 2, 1, 3}, {0.3f, 0.7f, 0.5f, -1.5f, 0.4f, 0.6f}},
      {9, 2, 4, 11, {1, 2, 3, 4, 5, 6, 7, 8}, pair},
      {9, 1, 4, 11, {2, 3, 4, 5, 6, 7, 8, 9}, pair_far},
      {9, 2, 4, 11, {1, 2, 3, 4, 5, 6, 5, 7}, pair},
  };
  for (const Rsr& r : cases) expect_objective_matches_form_routines(s, r);
}

// A multiple-Gaussian restraint (form 4) whose components sit at given
// reduced deviations z = (value - mean) / sd from the feature's value on
// the chain: each component as weight, z and sd.
struct GaussCase {
  const char* what;
  int feat;
  std::vector<int> atoms;
  std::vector<std::array<float, 3>> components;
  bool flat = false;  // no gradient: the sum below the floor, or no value
};
Rsr gauss_restraint(const GaussCase& c) {
  float value[2] = {0.0f, 0.0f};
  const int na = static_cast<int>(c.atoms.size());
  FEATURES_ROUTINES::FEATURE<float>({M::X.data(), M::X.size()}, {M::Y.data(), M::Y.size()},
                                    {M::Z.data(), M::Z.size()}, {M::ATMACC.data(), M::ATMACC.size()}, M::NATM,
                                    c.atoms, na, c.feat, value, 1, {M::NATNGH.data(), M::NATNGH.size()});
  const int n = static_cast<int>(c.components.size());
  std::vector<float> prm(static_cast<std::size_t>(3 * n));
  for (int k = 0; k < n; ++k) {
    const auto [w, z, sd] = c.components[static_cast<std::size_t>(k)];
    prm[static_cast<std::size_t>(k)] = w;
    prm[static_cast<std::size_t>(n + k)] = value[0] - z * sd;
    prm[static_cast<std::size_t>(2 * n + k)] = sd;
  }
  return {4, n, c.feat, 9, c.atoms, prm};
}

// The in-place multiple-Gaussian terms reproduce the form routine bit for
// bit: near the modes, in the softened tails (|z| > 4), beyond the cut
// (|z'| > 12, far beyond 100 standard deviations), with the sum floored
// (inside the cut with a tiny weight, and with every component cut), on
// distances, angles across 0 and pi and dihedrals across the +-pi seam, with
// 1-3 components; and a dihedral without a value, left to the form routine.
const GaussCase gauss_cases[] = {
    {"distance, one component", 1, {1, 6}, {{1.0f, 0.7f, 0.5f}}},
    {"distance, two components", 1, {1, 6}, {{0.6f, -1.2f, 0.4f}, {0.4f, 2.5f, 0.9f}}},
    {"distance, three components, two softened", 1, {2, 9},
     {{0.5f, 0.3f, 0.5f}, {0.3f, -5.0f, 0.3f}, {0.2f, 9.0f, 0.2f}}},
    {"distance, softened far out", 1, {3, 8}, {{0.5f, 60.0f, 0.1f}, {0.5f, -80.0f, 0.05f}}},
    {"distance, one component cut", 1, {1, 2}, {{0.5f, 150.0f, 0.01f}, {0.5f, 1.0f, 0.2f}}},
    {"distance, every component cut", 1, {1, 10}, {{0.5f, 400.0f, 0.01f}, {0.5f, -300.0f, 0.02f}}, true},
    {"distance, floored inside the cut", 1, {4, 7}, {{1e-8f, 95.0f, 0.02f}, {1e-8f, -95.0f, 0.02f}}, true},
    {"angle, two components, one softened", 2, {1, 2, 3}, {{0.7f, 0.8f, 0.2f}, {0.3f, -6.0f, 0.1f}}},
    {"angle, three components past 0 and pi", 2, {4, 5, 6},
     {{0.2f, 20.0f, 0.2f}, {0.5f, -1.0f, 0.3f}, {0.3f, -20.0f, 0.2f}}},
    {"dihedral, one component softened", 3, {1, 2, 3, 4}, {{1.0f, 4.5f, 0.3f}}},
    {"dihedral, three components across the seam, one cut", 3, {3, 4, 5, 6},
     {{0.4f, 1.5f, 1.5f}, {0.4f, -2.0f, 1.8f}, {0.2f, 2000.0f, 0.001f}}},
    {"dihedral without a value", 3, {1, 2, 1, 3}, {{0.3f, 0.5f, 0.4f}, {0.7f, -1.5f, 0.6f}}, true},
};

TEST_F(ObjectiveFunction, MultipleGaussiansInPlaceAreTheFormRoutineExactly) {
  s.schedule_step = 2;
  for (const GaussCase& c : gauss_cases) {
    const Rsr r = gauss_restraint(c);
    float e = 0.0f;
    const std::vector<float> fast = objective_of_one(s, r, e);
    const int na = static_cast<int>(r.atoms.size()), np = static_cast<int>(r.prm.size());
    const float ref =
        OF::FEATPDF2(true, SCHED_COMMON::SCALN(r.group, 2), 4, r.nmod, r.feat, r.atoms, na, r.prm, np, s);
    EXPECT_EQ(e, ref) << c.what;
    int k = 0, moved = 0;
    for (int i = 1; i <= M::NATM; ++i)
      for (const float g : {OPT_COMMON::DVX(i), OPT_COMMON::DVY(i), OPT_COMMON::DVZ(i)}) {
        EXPECT_EQ(fast[static_cast<std::size_t>(k++)], g) << c.what << ", atom " << i;
        moved += g != 0.0f;
      }
    EXPECT_EQ(moved == 0, c.flat) << c.what;
  }
}

// The energy, gradient and group sums of the selected restraints taken one
// by one through the form routines, in list order, at schedule step 2.
struct Reference {
  double energy = 0;
  std::vector<float> grad, groups;
};
Reference one_by_one(const OF::RunSettings& s) {
  Reference r;
  for (int i = 1; i <= M::NATM; ++i) OPT_COMMON::DVX(i) = OPT_COMMON::DVY(i) = OPT_COMMON::DVZ(i) = 0.0f;
  r.groups.assign(36, 0.0f);
  for (int k = 1; k <= RC::NICSR; ++k) {
    const int i = RC::INDCSR(k), na = RC::ITCSR(5, i), np = RC::ITCSR(6, i), g = RC::ITCSR(4, i);
    const float t = OF::FEATPDF2(true, SCHED_COMMON::SCALN(g, 2), RC::ITCSR(1, i), RC::ITCSR(2, i), RC::ITCSR(3, i),
                                 std::span<const int>(&RC::INDATM(RC::IATM(i)), na), na,
                                 std::span<const float>(&RC::PCSR(RC::IPCSR(i)), np), np, s);
    r.groups[g] += t;
    r.energy += t;
  }
  for (int i = 1; i <= M::NATM; ++i)
    for (const float v : {OPT_COMMON::DVX(i), OPT_COMMON::DVY(i), OPT_COMMON::DVZ(i)}) r.grad.push_back(v);
  return r;
}

// OBJFUNC against the reference to 1e-10 relative (of each value, or of
// the largest gradient component for components near zero).
void expect_same_as(const Reference& ref, float e, const std::string& what) {
  // The energy is summed in double precision and returned as a float.
  const float energy = static_cast<float>(ref.energy);
  EXPECT_NEAR(e, energy, 1e-10 * std::fabs(energy)) << what;
  float largest = 0.0f;
  for (const float v : ref.grad) largest = std::max(largest, std::fabs(v));
  int k = 0;
  for (int i = 1; i <= M::NATM; ++i)
    for (const float g : {OPT_COMMON::DVX(i), OPT_COMMON::DVY(i), OPT_COMMON::DVZ(i)}) {
      EXPECT_NEAR(g, ref.grad[static_cast<std::size_t>(k)], 1e-10 * largest) << what << " atom " << i;
      ++k;
    }
}

TEST_F(ObjectiveFunction, MultipleGaussiansInOneListKeepTheirOwnComponents) {
  // Every case above in one list, a harmonic distance between each two and
  // the dihedral without a value (left to the form routine) in the middle:
  // each term must read its own components, in list order.
  std::vector<Rsr> list;
  for (const GaussCase& c : gauss_cases) {
    list.push_back(gauss_restraint(c));
    list.push_back({3, 0, 1, 1, {c.atoms.front(), c.atoms.back()}, {3.0f, 0.5f}});
  }
  // The last Gaussian (the dihedral without a value) to the middle.
  std::swap(list[list.size() - 2], list[list.size() / 2]);
  velk_test::clear_restraint_state(0);
  velk_test::store_restraints(list);
  s.schedule_step = 2;
  OF::PREPPDF(s);
  const float e = OF::OBJFUNC(true, false, s);
  expect_same_as(one_by_one(s), e, "Gaussians in one list");
}

TEST_F(ObjectiveFunction, LongRunsOfGaussianDistancesKeepTheirOwnComponents) {
  // Gaussian distance terms follow each other in long runs (restraints from
  // several templates) and are evaluated a run at a time: 90 terms over
  // every atom pair with 1-3 components each, near, in the tails and beyond
  // the cut, one term of 100 components among them, and an angle term and a
  // harmonic distance breaking the run; each term must read its own
  // components and add its gradient in list order, with or without the
  // gradient.
  const float zs[] = {0.5f, -2.5f, 6.0f, -30.0f, 150.0f, 1.5f, -0.2f};
  std::vector<Rsr> list;
  int k = 0;
  for (int round = 0; round < 2; ++round)
    for (int i = 1; i <= M::NATM; ++i)
      for (int j = i + 1; j <= M::NATM; ++j, ++k) {
        GaussCase c{"", 1, {i, j}, {}};
        for (int q = 0; q <= k % 3; ++q)
          c.components.push_back({0.2f + 0.1f * q, zs[(k + q) % 7], 0.3f + 0.05f * (k % 5)});
        list.push_back(gauss_restraint(c));
        if (k == 30) list.push_back({3, 0, 1, 1, {i, j}, {3.0f, 0.5f}});
        if (k == 50) list.push_back(gauss_restraint({"", 2, {1, 2, 3}, {{0.5f, 1.0f, 0.2f}, {0.5f, -2.0f, 0.3f}}}));
        if (k == 70) {
          GaussCase many{"", 1, {i, j}, {}};
          for (int q = 0; q < 100; ++q) many.components.push_back({0.01f, zs[q % 7], 0.4f});
          list.push_back(gauss_restraint(many));
        }
      }
  velk_test::clear_restraint_state(0);
  velk_test::store_restraints(list);
  s.schedule_step = 2;
  OF::PREPPDF(s);
  const float e = OF::OBJFUNC(true, false, s);
  expect_same_as(one_by_one(s), e, "long runs");
  EXPECT_EQ(OF::OBJFUNC(false, false, s), e);
}

// Distance bounds and harmonic terms (forms 1-3) are evaluated a batch at
// a time, with their energies, group sums and gradients added in list
// order; each case is runs of the given lengths, each run followed by an
// entry of another kind.  The terms cycle through the three forms with
// means inside and outside the bounds, over every atom pair and now and
// then two coincident atoms (no direction, no gradient), in four groups.
// The evaluation must be, bit for bit, the selected restraints evaluated
// one at a time with their terms and gradients added in list order (each
// distance term adds one value to each of its atoms' coordinates), and
// agree with the form routines (which divide by the standard deviation
// where the loop multiplies by its reciprocal: a few units in the last
// place).
// GAUSS_OR_ANGLE: a Gaussian distance after the first run, an angle after
// the second, and so on.
enum class Breaker { ANGLE, GAUSS_DISTANCE, GENERAL, GAUSS_OR_ANGLE };
struct DistanceRunCase {
  const char* what;
  std::vector<int> runs;
  Breaker breaker;
  bool one_group = false;  // every distance term in group 9 (template distances)
};
std::vector<Rsr> distance_runs(const DistanceRunCase& c) {
  const float offsets[] = {-0.7f, 0.4f, 0.05f, -0.02f, 1.5f, -2.0f, 0.3f};
  std::vector<Rsr> list;
  int q = 0, run = 0;
  for (const int length : c.runs) {
    for (int n = 0; n < length; ++n, ++q) {
      int a = 1 + q % M::NATM, b = 1 + (q / M::NATM + q) % M::NATM;
      if (q % 11 == 0 || a == b) b = a;  // coincident now and then
      const float d = std::hypot(M::X(a) - M::X(b), M::Y(a) - M::Y(b), M::Z(a) - M::Z(b));
      list.push_back({1 + q % 3, 0, 1, c.one_group ? 9 : 1 + q % 4 * 3, {a, b}, {d + offsets[q % 7], 0.2f + 0.1f * (q % 5)}});
    }
    const Breaker breaker =
        c.breaker != Breaker::GAUSS_OR_ANGLE ? c.breaker : run++ % 2 == 0 ? Breaker::GAUSS_DISTANCE : Breaker::ANGLE;
    switch (breaker) {
      case Breaker::GAUSS_OR_ANGLE:
      case Breaker::ANGLE:
        list.push_back({3, 0, 2, 5, {1, 2, 3}, {1.7f, 0.2f}});
        break;
      case Breaker::GAUSS_DISTANCE:
        list.push_back({4, 2, 1, 9, {2, 8}, {0.5f, 0.5f, 2.0f, 2.6f, 0.2f, 0.3f}});
        break;
      case Breaker::GENERAL:
        list.push_back({6, 0, 1, 7, {3, 9}, {0.5f, -0.4f}});
        break;
    }
  }
  return list;
}

// One evaluation of the stored restraints after PREPPDF: the energy with
// the gradient, its group sums and gradient, and the energy without.
struct Evaluation {
  float e = 0.0f, without = 0.0f;
  std::vector<float> groups, grad;
};
Evaluation evaluate_all(OF::RunSettings& s) {
  OF::PREPPDF(s);
  Evaluation r;
  r.e = OF::OBJFUNC(true, true, s);
  r.groups.assign(OPT_COMMON::VIOLTYP.data(), OPT_COMMON::VIOLTYP.data() + 35);
  for (int i = 1; i <= M::NATM; ++i)
    for (const float g : {OPT_COMMON::DVX(i), OPT_COMMON::DVY(i), OPT_COMMON::DVZ(i)}) r.grad.push_back(g);
  r.without = OF::OBJFUNC(false, false, s);
  return r;
}

// The energy, group sums and gradient of the selected restraints each
// evaluated alone by OBJFUNC and added in list order; the selection is
// restored.
Reference one_at_a_time(OF::RunSettings& s) {
  Reference r;
  r.grad.assign(static_cast<std::size_t>(3 * M::NATM), 0.0f);
  r.groups.assign(36, 0.0f);
  std::vector<int> selection(RC::INDCSR.data(), RC::INDCSR.data() + RC::NICSR);
  for (const int i : selection) {
    RC::INDCSR(1) = i;
    RC::NICSR = 1;
    OF::restraints_changed();
    r.energy += OF::OBJFUNC(true, true, s);
    const int g = RC::ITCSR(4, i);
    r.groups[g] += OPT_COMMON::VIOLTYP(g);
    std::size_t k = 0;
    for (int a = 1; a <= M::NATM; ++a)
      for (const float v : {OPT_COMMON::DVX(a), OPT_COMMON::DVY(a), OPT_COMMON::DVZ(a)}) r.grad[k++] += v;
  }
  std::copy(selection.begin(), selection.end(), RC::INDCSR.data());
  RC::NICSR = static_cast<int>(selection.size());
  OF::restraints_changed();
  return r;
}

TEST_F(ObjectiveFunction, RunsOfDistanceTermsAreTheTermsOneAtATime) {
  const DistanceRunCase cases[] = {
      {"single terms between angles", {1, 1, 1}, Breaker::ANGLE},
      {"short runs between Gaussian distances", {2, 3, 5}, Breaker::GAUSS_DISTANCE},
      {"runs around a batch between general terms", {63, 64, 65}, Breaker::GENERAL},
      {"runs of several batches", {130, 200}, Breaker::ANGLE},
      {"one long run", {500}, Breaker::GAUSS_DISTANCE},
      // Long enough for the interleaved copies of coordinates and gradient,
      // between runs that add to the same atoms the usual way.
      {"runs long enough to be interleaved", {300, 5000, 7, 4200}, Breaker::ANGLE},
      {"long runs of one group", {4500, 4099}, Breaker::GENERAL, true},
      // Runs that Gaussian distances (a second template's) cut short: the
      // gradient stays interleaved across the Gaussians of a stretch long
      // enough (4200 terms, 2000 + 2100), not across the angle that ends
      // a stretch, and not for a stretch too short (50 + 4000).
      {"short runs of long stretches between Gaussian distances", {1000, 2, 1500, 64, 1600, 5},
       Breaker::GAUSS_DISTANCE},
      {"stretches of runs between Gaussian distances and angles", {3000, 1200, 50, 4000, 2000, 2100},
       Breaker::GAUSS_OR_ANGLE},
  };
  s.schedule_step = 2;
  for (const DistanceRunCase& c : cases) {
    velk_test::clear_restraint_state(0);
    velk_test::store_restraints(distance_runs(c));
    const Evaluation runs = evaluate_all(s);
    const float e = runs.e;
    const std::vector<float>& groups = runs.groups;
    const std::vector<float>& grad = runs.grad;
    EXPECT_EQ(runs.without, e) << c.what << ", without the gradient";
    const Reference alone = one_at_a_time(s);
    EXPECT_EQ(e, static_cast<float>(alone.energy)) << c.what;
    EXPECT_EQ(grad, alone.grad) << c.what;
    for (int g = 1; g <= 35; ++g) EXPECT_EQ(groups[g - 1], alone.groups[g]) << c.what << ", group " << g;
    // The form routines.
    const Reference ref = one_by_one(s);
    EXPECT_FLOAT_EQ(e, static_cast<float>(ref.energy)) << c.what;
    float largest = 0.0f;
    for (const float v : ref.grad) largest = std::max(largest, std::fabs(v));
    for (std::size_t k = 0; k < grad.size(); ++k) EXPECT_NEAR(grad[k], ref.grad[k], 1e-6f * largest) << c.what;
    for (int g = 1; g <= 35; ++g) EXPECT_FLOAT_EQ(groups[g - 1], ref.groups[g]) << c.what << ", group " << g;
  }
}

TEST_F(ObjectiveFunction, RunsOfAnglesAndDihedralsAreTheTermsOneAtATime) {
  // Consecutive angles and consecutive dihedrals are evaluated a run at a
  // time, their features in vector lanes: runs longer than a batch, a run
  // of two, a term alone, a run of dihedrals straight after one of angles,
  // with the coincident atoms and the undefined dihedrals inside the runs.
  // With and without the gradient, on every instruction set, the result
  // must be bit for bit that of the same terms evaluated one at a time,
  // each between two lower bounds that are met (no energy, no gradient).
  // (Evaluating each term alone would not do: a term on a repeated atom
  // adds to its gradient twice, rounded differently in a sum of its own.)
  std::vector<Rsr> angles, dihedrals;
  for (const Rsr& r : angular_cases()) (r.feat == 2 ? angles : dihedrals).push_back(r);
  const Rsr distance{3, 0, 1, 1, {1, 6}, {4.0f, 0.3f}}, met{1, 0, 1, 1, {1, 6}, {0.5f, 0.3f}};
  std::vector<Rsr> list;
  const auto append = [&list](const std::vector<Rsr>& terms, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) list.push_back(terms[k % terms.size()]);
  };
  append(angles, 70);
  list.push_back(distance);
  append(dihedrals, 33);
  list.push_back(distance);
  append(angles, 2);
  list.push_back(distance);
  append(dihedrals, 1);
  list.push_back(distance);
  append(angles, 5);
  append(dihedrals, 40);
  std::vector<Rsr> apart;
  for (const Rsr& r : list) {
    apart.push_back(r);
    apart.push_back(met);
  }
  const auto evaluate = [this](const std::vector<Rsr>& terms) {
    velk_test::clear_restraint_state(0);
    velk_test::store_restraints(terms);
    return evaluate_all(s);
  };
  s.schedule_step = 2;
  const velk::IsaPath chosen = velk::isa_path();
  for (const velk::IsaPath p : velk::ISA_PATHS) {
    if (!velk::set_isa_path(p)) continue;
    const std::string what = velk::isa_name(p);
    const Evaluation runs = evaluate(list), alone = evaluate(apart);
    ASSERT_GT(runs.e, 0.0f) << what;
    EXPECT_EQ(runs.e, alone.e) << what;
    EXPECT_EQ(runs.without, runs.e) << what << ", without the gradient";
    EXPECT_EQ(runs.groups, alone.groups) << what;
    EXPECT_EQ(runs.grad, alone.grad) << what;
  }
  velk::set_isa_path(chosen);
}

TEST_F(ObjectiveFunction, SoftSpheresInBatchesAreThePairTermExactly) {
  // The soft-sphere pairs are evaluated a batch at a time too: over a
  // 120-atom chain (many batches of pairs), with atoms without a sphere
  // (type 0) and two coincident atoms, the energy, group sum and gradient
  // must be the single pair term's, pair by pair in list order.
  sphere_chain();
  RC::NICSR = 0;
  OF::PREPPDF(s);
  const float e = OF::OBJFUNC(true, true, s);
  const float group = OPT_COMMON::VIOLTYP(OF::GROUP_SPHERE);
  std::vector<float> grad;
  for (int i = 1; i <= M::NATM; ++i)
    for (const float g : {OPT_COMMON::DVX(i), OPT_COMMON::DVY(i), OPT_COMMON::DVZ(i)}) grad.push_back(g);
  ASSERT_GT(RC::NPAIRS, 300);
  bool coincident = false;
  for (int i = 1; i <= M::NATM; ++i) OPT_COMMON::DVX(i) = OPT_COMMON::DVY(i) = OPT_COMMON::DVZ(i) = 0.0f;
  double energy = 0.0;
  float sum = 0.0f;
  for (int p = 1; p <= RC::NPAIRS; ++p) {
    const int i = RC::IAPAIRS(1, p), j = RC::IAPAIRS(2, p);
    coincident |= std::min(i, j) == 20 && std::max(i, j) == 60;
    const float t = OF::VDWDYN(true, i, j, s);
    sum += t;
    energy += t;
  }
  EXPECT_TRUE(coincident) << "the coincident atoms are a pair";
  EXPECT_EQ(e, static_cast<float>(energy));
  EXPECT_EQ(group, sum);
  int k = 0;
  for (int i = 1; i <= M::NATM; ++i)
    for (const float g : {OPT_COMMON::DVX(i), OPT_COMMON::DVY(i), OPT_COMMON::DVZ(i)})
      EXPECT_EQ(grad[static_cast<std::size_t>(k++)], g) << "atom " << i;
  EXPECT_EQ(OF::OBJFUNC(false, false, s), e) << "without the gradient";
}

// The distance terms' loop is compiled once per instruction set and takes
// the processor's widest at run time: every path this processor can run
// must give the energy, group sums and gradient of the baseline path bit
// for bit, over every kind of restraint, a long run of distance terms
// (interleaved coordinates), short runs, and soft-sphere pairs with atoms
// without a sphere and coincident atoms.
TEST_F(ObjectiveFunction, EveryInstructionSetGivesTheBaselineResultsBitForBit) {
  std::vector<velk::IsaPath> paths;
  for (const velk::IsaPath p : velk::ISA_PATHS)
    if (velk::isa_available(p)) paths.push_back(p);
  if (paths.size() < 2) GTEST_SKIP() << "this processor runs the baseline path only";
  sphere_chain();
  velk_test::store_restraints(distance_runs({"", {4200, 70, 3}, Breaker::ANGLE}));
  struct Result {
    std::vector<std::uint32_t> bits;  // energy, energy without the gradient, group sums, gradient
    int pairs;
  };
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  const auto evaluate = [&](velk::IsaPath p) {
    EXPECT_TRUE(velk::set_isa_path(p));
    EXPECT_EQ(velk::isa_path(), p);
    OF::PREPPDF(s);
    Result r;
    r.bits.push_back(bits(OF::OBJFUNC(true, true, s)));
    r.pairs = RC::NPAIRS;
    for (int g = 1; g <= 35; ++g) r.bits.push_back(bits(OPT_COMMON::VIOLTYP(g)));
    for (int i = 1; i <= M::NATM; ++i)
      for (const float v : {OPT_COMMON::DVX(i), OPT_COMMON::DVY(i), OPT_COMMON::DVZ(i)}) r.bits.push_back(bits(v));
    r.bits.push_back(bits(OF::OBJFUNC(false, false, s)));
    return r;
  };
  const velk::IsaPath chosen = velk::isa_path();
  const Result base = evaluate(velk::IsaPath::baseline);
  ASSERT_GT(base.pairs, 300);
  ASSERT_NE(base.bits[0], bits(0.0f));
  for (const velk::IsaPath p : paths) {
    const Result r = evaluate(p);
    EXPECT_EQ(r.pairs, base.pairs) << velk::isa_name(p);
    EXPECT_EQ(r.bits, base.bits) << velk::isa_name(p) << " against baseline";
  }
  velk::set_isa_path(chosen);
}

// The choice of the path: the baseline runs everywhere, a path the
// processor lacks is refused and leaves the choice as it was.
TEST(InstructionSets, PathsTheProcessorLacksAreRefused) {
  const velk::IsaPath chosen = velk::isa_path();
  EXPECT_TRUE(velk::isa_available(velk::IsaPath::baseline));
  EXPECT_TRUE(velk::isa_available(chosen));
  for (const velk::IsaPath p : velk::ISA_PATHS) {
    EXPECT_EQ(velk::set_isa_path(p), velk::isa_available(p)) << velk::isa_name(p);
    EXPECT_EQ(velk::isa_path(), velk::isa_available(p) ? p : velk::IsaPath::baseline) << velk::isa_name(p);
    velk::set_isa_path(velk::IsaPath::baseline);
  }
  // A wider path is only available where the narrower ones are.
  EXPECT_TRUE(!velk::isa_available(velk::IsaPath::avx512) || velk::isa_available(velk::IsaPath::avx2));
  velk::set_isa_path(chosen);
  EXPECT_STREQ(velk::isa_name(velk::IsaPath::avx512), "avx512");
}

TEST_F(ObjectiveFunction, PackedRestraintsGiveTheFormRoutinesTermsInListOrder) {
  // A 120-atom chain with every kind of a real model's restraints (bonds,
  // angles, dihedrals, Gaussians, binormal pairs, distances, static pair
  // terms) in twelve groups.
  velk_test::mixed_restraint_model(120);
  velk_test::two_atom_types(1.4f, 1.7f, 0.8f, 0.9f);
  s.schedule_step = 2;
  OF::PREPPDF(s);
  const float e = OF::OBJFUNC(true, true, s);
  std::vector<float> groups(OPT_COMMON::VIOLTYP.data(), OPT_COMMON::VIOLTYP.data() + 35);
  const Reference ref = one_by_one(s);
  OF::OBJFUNC(true, false, s);
  expect_same_as(ref, e, "whole list");
  for (int g = 1; g <= 35; ++g)
    EXPECT_NEAR(groups[g - 1], ref.groups[g], 1e-6 * std::fabs(ref.groups[g])) << "group " << g;
  EXPECT_GT(RC::NICSR, 1800);
}

TEST_F(ObjectiveFunction, PackedRestraintsFollowTheSelectionAndTheStore) {
  velk_test::mixed_restraint_model(40);
  velk_test::two_atom_types(1.4f, 1.7f, 0.8f, 0.9f);
  s.schedule_step = 2;
  OF::PREPPDF(s);
  OF::OBJFUNC(true, false, s);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      // A shorter selection is noticed by the evaluation itself.
      {"selection shortened", [] { RC::NICSR -= 7; }},
      // Restraints appended: the store may move when it grows.
      {"restraints added",
       [] {
         velk_test::store_restraints({{3, 0, 1, 3, {1, 30}, {4.0f, 0.2f}}, {4, 1, 2, 9, {5, 6, 7}, {1.0f, 2.0f, 0.2f}}});
       }},
      // In-place changes of the selection or of a value, as the derivative
      // check makes them, are announced.
      {"selection reordered",
       [] {
         std::swap(RC::INDCSR(1), RC::INDCSR(RC::NICSR));
         std::swap(RC::INDCSR(2), RC::INDCSR(5));
         OF::restraints_changed();
       }},
      {"one restraint selected",
       [] {
         const int keep = RC::INDCSR(9);
         RC::INDCSR(1) = keep;
         RC::NICSR = 1;
         OF::restraints_changed();
       }},
      {"mean changed",
       [] {
         RC::PCSR(RC::IPCSR(RC::INDCSR(1))) += 0.3f;
         OF::restraints_changed();
       }},
      // A new run keeps the packed list only while the tables hold what
      // it was packed from: in-place changes unannounced, then a new run.
      {"new run on the same restraints", [&] { OF::PREPPDF(s); }},
      {"mean changed before a new run",
       [&] {
         RC::PCSR(RC::IPCSR(RC::INDCSR(2))) -= 0.4f;
         OF::PREPPDF(s);
       }},
      {"selection reordered before a new run",
       [&] {
         std::swap(RC::INDCSR(1), RC::INDCSR(RC::NICSR));
         OF::PREPPDF(s);
       }},
      {"atom of a restraint changed before a new run",
       [&] {
         const int i = RC::INDCSR(RC::NICSR);
         RC::INDATM(RC::IATM(i)) = RC::INDATM(RC::IATM(i)) % 40 + 1;
         OF::PREPPDF(s);
       }},
      {"group changed before a new run",
       [&] {
         RC::ITCSR(4, RC::INDCSR(3)) = RC::ITCSR(4, RC::INDCSR(3)) % 5 + 1;
         OF::PREPPDF(s);
       }},
  };
  for (const Case& c : cases) {
    c.change();
    const float e = OF::OBJFUNC(true, false, s);
    expect_same_as(one_by_one(s), e, c.what);
  }
}

// With part of the model held (a region refined alone), the restraints
// among held atoms are evaluated once and their energy kept: every later
// evaluation must give the energy of all of them and the same gradient on
// the moving atoms as an evaluation of the whole list (the group sums
// take the whole list), after moving atoms move, after a held atom moves,
// after the selection changes and at another schedule step.
TEST_F(ObjectiveFunction, RestraintsAmongHeldAtomsKeepTheirEnergy) {
  velk_test::mixed_restraint_model(120);
  velk_test::two_atom_types(1.4f, 1.7f, 0.8f, 0.9f);
  const auto select = [](int first, int last) {
    M::NATMS(1) = 0;
    for (int i = 1; i <= M::NATM; ++i) {
      M::PICATM(i, 1) = i >= first && i <= last;
      if (M::PICATM(i, 1)) M::INDATS(++M::NATMS(1), 1) = i;
    }
    M::NATMSP = M::NATMS(1);
  };
  const auto moving_gradient = [] {
    std::vector<float> g;
    for (int k = 1; k <= M::NATMS(1); ++k) {
      const int a = M::INDATS(k, 1);
      for (const float v : {OPT_COMMON::DVX(a), OPT_COMMON::DVY(a), OPT_COMMON::DVZ(a)}) g.push_back(v);
    }
    return g;
  };
  select(1, 50);
  s.schedule_step = 2;
  OF::PREPPDF(s);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"first evaluation", [] {}},
      {"second evaluation", [] {}},
      {"a moving atom moved", [] { M::X(7) += 0.3f; }},
      {"a held atom moved", [] { M::Y(100) -= 0.4f; }},
      {"the selection changed", [&] { select(30, 60); }},
      {"another schedule step", [&] { s.schedule_step = 1; }},
      // A new run with the same selection keeps the split, but not the
      // energy of the held restraints: one of them changed in place.
      {"a held restraint changed before a new run",
       [&] {
         for (int k = 1; k <= RC::NICSR; ++k) {
           const int i = RC::INDCSR(k);
           bool held = true;
           for (int a = 0; a < RC::ITCSR(5, i); ++a) held = held && !M::PICATM(RC::INDATM(RC::IATM(i) + a), 1);
           if (!held || RC::ITCSR(6, i) < 2) continue;
           RC::PCSR(RC::IPCSR(i)) += 0.5f;
           break;
         }
         OF::PREPPDF(s);
       }},
      {"everything selected", [&] { select(1, 120); }},
  };
  for (const Case& c : cases) {
    c.change();
    const float whole = OF::OBJFUNC(true, true, s);
    const std::vector<float> expected = moving_gradient();
    for (int twice = 0; twice < 2; ++twice) {
      EXPECT_FLOAT_EQ(OF::OBJFUNC(true, false, s), whole) << c.what;
      EXPECT_EQ(moving_gradient(), expected) << c.what;
    }
  }
}

TEST_F(ObjectiveFunction, PairAndSolventTermsUnderTheirOwnNames) {
  // Each named pair term equals the group sum the combined routine gives;
  // the statistical potential and the solvent term read a harmonic
  // atom-type restraint of the atom classes.
  ALLOC_ROUTINES::UPDATE_MAXACNS(0, 2, 10, 2);
  ALLOC_ROUTINES::UPDATE_MATTMOD_MGRPATM(0, 2, 2);
  RC::NACSR = 2;
  const int pair_desc[7] = {3, 0, 1, 31, 2, 2, 0}, solvent_desc[7] = {3, 0, 7, 32, 1, 2, 0};
  for (int k = 1; k <= 7; ++k) {
    RC::ITACSR(k, 1) = pair_desc[k - 1];
    RC::ITACSR(k, 2) = solvent_desc[k - 1];
  }
  RC::IPACSR(1) = 1;
  RC::IPACSR(2) = 3;
  RC::PACSR(1) = 2.5f;
  RC::PACSR(2) = 0.4f;
  RC::PACSR(3) = 25.0f;
  RC::PACSR(4) = 5.0f;
  for (int a = 1; a <= 2; ++a)
    for (int b = 1; b <= 2; ++b) RC::IARSR2(a, b) = a == 2 && b == 2 ? 0 : 1;
  RC::IARSR(1) = 2;
  RC::IARSR(2) = 0;
  for (int i = 1; i <= M::NATM; ++i) M::IATTA(i) = 1 + (i > 5);
  OPT_COMMON::STATPOTMAX = 5.0f;
  s.sphere = s.coulomb = s.lennard = s.statpot = s.solvent = true;
  s.schedule_step = 2;
  OF::PREPPDF(s);
  struct Pair {
    int i, j;
  };
  for (const Pair p : {Pair{1, 3}, Pair{2, 7}, Pair{6, 9}, Pair{4, 5}}) {
    for (int g = 1; g <= 35; ++g) OPT_COMMON::VIOLTYP(g) = 0.0f;
    const float all = OF::FEATPDF_NON_BONDED(false, p.i, p.j, true, s);
    const float terms[4] = {OF::VDWDYN(false, p.i, p.j, s), OF::COULDYN(false, p.i, p.j, s),
                            OF::LNRDDYN(false, p.i, p.j, s), OF::ANYDYN(false, p.i, p.j, s)};
    const int groups[4] = {OF::GROUP_SPHERE, OF::GROUP_COULOMB, OF::GROUP_LENNARD, OF::GROUP_STATPOT};
    for (int t = 0; t < 4; ++t) EXPECT_EQ(terms[t], OPT_COMMON::VIOLTYP(groups[t])) << p.i << "-" << p.j << " " << t;
    EXPECT_FLOAT_EQ(all, terms[0] + terms[1] + terms[2] + terms[3]);
  }
  // Classes 2 and 2 have no pair restraint; class 1 with 1 has one.
  EXPECT_EQ(OF::ANYDYN(false, 6, 9, s), 0.0f);
  const float d13 = std::hypot(M::X(1) - M::X(3), M::Y(1) - M::Y(3), M::Z(1) - M::Z(3));
  const float e13 = 7.75f * 0.5f * RESTRAINT_ROUTINES::RT * (d13 - 2.5f) * (d13 - 2.5f) / 0.16f;
  EXPECT_NEAR(OF::ANYDYN(false, 1, 3, s), e13, 1e-4f * e13);

  // The solvent term: class 1 atoms only, switch and group sum.
  const float t1 = OF::SOLDYN(false, 1, s);
  EXPECT_FLOAT_EQ(t1, 0.5f * RESTRAINT_ROUTINES::RT * 8.0f * (M::ATMACC(1) - 25.0f) * (M::ATMACC(1) - 25.0f) / 25.0f);
  EXPECT_EQ(OF::SOLDYN(false, 7, s), 0.0f);
  OPT_COMMON::VIOLTYP(OF::GROUP_SOLVENT) = 1.0f;
  EXPECT_EQ(OF::FEATPDF_DYNAMIC_SOLVENT(false, 1, true, s), t1);
  EXPECT_FLOAT_EQ(OPT_COMMON::VIOLTYP(OF::GROUP_SOLVENT), 1.0f + t1);
  EXPECT_EQ(OF::FEATPDF_DYNAMIC_SOLVENT(false, 1, false, s), t1);
  EXPECT_FLOAT_EQ(OPT_COMMON::VIOLTYP(OF::GROUP_SOLVENT), 1.0f + t1);
  s.solvent = false;
  EXPECT_EQ(OF::FEATPDF_DYNAMIC_SOLVENT(false, 1, true, s), 0.0f);
  EXPECT_FLOAT_EQ(OPT_COMMON::VIOLTYP(OF::GROUP_SOLVENT), 1.0f + t1);
}

TEST_F(ObjectiveFunction, UntypedAtomsHaveNoPairTerms) {
  // Atoms read without a topology have type 0: no soft sphere and no
  // Lennard-Jones term, and no look-up outside the radius and pair tables.
  // Only atoms 1 and 2 keep their types; their overlap is the whole energy.
  for (int i = 3; i <= M::NATM; ++i) M::IATTYP(i) = 0;
  s.sphere = true;
  OF::PREPPDF(s);
  const float e = OF::OBJFUNC(true, true, s);
  EXPECT_GT(e, 0.0f);
  EXPECT_FLOAT_EQ(OPT_COMMON::VIOLTYP(5), e);
  EXPECT_NE(OPT_COMMON::DVX(1), 0.0f);
  for (int i = 3; i <= M::NATM; ++i)
    EXPECT_TRUE(OPT_COMMON::DVX(i) == 0.0f && OPT_COMMON::DVY(i) == 0.0f && OPT_COMMON::DVZ(i) == 0.0f) << i;
  // The general pair routine, with Lennard-Jones on as well: the same pair
  // gives the same sphere energy, an untyped pair nothing.
  s.lennard = true;
  OF::PREPPDF(s);
  EXPECT_EQ(OF::FEATPDF_NON_BONDED(false, 3, 4, false, s), 0.0f);
  EXPECT_EQ(OF::FEATPDF_NON_BONDED(false, 1, 7, false, s), 0.0f);
}

TEST_F(ObjectiveFunction, PreparationSettings) {
  // A switching interval shorter than 1e-6 is widened by 0.5; an undefined
  // contact shell becomes the reach of the terms that are on; the Coulomb
  // factor is 4170.0444 / (4 pi eps).
  s.coulomb = true;
  s.coul_ron = 6.0f;
  s.coul_roff = 6.0f;
  s.contact_shell = ALGEBRA_ROUTINES::UNDEF_R;
  s.method = ALGEBRA_ROUTINES::UNDEF_I;
  SCHED_COMMON::IMETHN(1) = 3;
  OF::PREPPDF(s);
  EXPECT_FLOAT_EQ(s.coul_roff, 6.5f);
  EXPECT_FLOAT_EQ(s.contact_shell, 6.5f);
  EXPECT_NEAR(OPT_COMMON::COULCNV, 331.8416f, 1e-3f);
  EXPECT_EQ(s.method, 3);
  EXPECT_TRUE(s.dynamic_pairs);
  EXPECT_EQ(OPT_COMMON::ITER(1), 0);
}

// A complete spline restraint's parameters: f tabulated at n points from
// xmin with spacing dx, second derivatives and end slopes filled in.
template <typename F>
std::vector<float> spline_of(F f, float xmin, float dx, int n) {
  std::vector<float> p(6 + 2 * n, 0.0f);
  p[0] = 1.0f;
  p[1] = xmin;
  p[2] = xmin + (n - 1) * dx;
  p[3] = dx;
  for (int k = 0; k < n; ++k) p[6 + k] = f(xmin + k * dx);
  int nprm = 6 + n, npar = 6 + n;
  READ_RESTRAINTS_MODULE::TOSPL(p, 6 + 2 * n, 10, nprm, n, npar);
  return p;
}

TEST_F(ObjectiveFunction, SplineDihedralsInPlaceAreTheFormRoutineExactly) {
  // Cubic-spline terms on dihedrals are evaluated in place, alone or in
  // runs with the other dihedral terms (features in vector lanes): inside
  // the grid, beyond either end (linear), a spline of two points, and a
  // dihedral without a defined value, which the general path reports.
  // Energy, group sums and gradient must be bit for bit the form
  // routines' in list order, with and without the gradient, on every
  // instruction set.
  const float PI = 3.14159265f;
  const auto wells = [](float x) { return 2.0f - 1.5f * std::cos(3.0f * x) + 0.4f * std::sin(x); };
  const std::vector<float> full = spline_of(wells, -PI, 2.0f * PI / 36.0f, 37);
  const std::vector<float> part = spline_of(wells, -1.0f, 0.1f, 11);  // [-1, 0]: most dihedrals beyond it
  const std::vector<float> two = spline_of(wells, -0.5f, 1.0f, 2);
  std::vector<Rsr> splines;
  for (int i = 1; i + 3 <= M::NATM; ++i)
    for (const std::vector<float>* p : {&full, &part, &two})
      splines.push_back({10, static_cast<int>((p->size() - 6) / 2), 3, 12, {i, i + 1, i + 2, i + 3}, *p});
  splines.push_back({10, 37, 3, 12, {1, 2, 1, 3}, full});  // no dihedral value
  std::vector<Rsr> dihedrals;
  for (const Rsr& r : angular_cases())
    if (r.feat == 3) dihedrals.push_back(r);
  std::vector<Rsr> list = {splines[4]};
  list.push_back({3, 0, 1, 1, {1, 6}, {4.0f, 0.3f}});
  for (std::size_t k = 0; k < 2 * splines.size(); ++k) {  // a run longer than a batch
    list.push_back(splines[k % splines.size()]);
    if (k % 4 == 3) list.push_back(dihedrals[k % dihedrals.size()]);
  }
  velk_test::clear_restraint_state(0);
  velk_test::store_restraints(list);
  s.schedule_step = 2;
  const velk::IsaPath chosen = velk::isa_path();
  for (const velk::IsaPath p : velk::ISA_PATHS) {
    if (!velk::set_isa_path(p)) continue;
    const std::string what = velk::isa_name(p);
    const Evaluation in_place = evaluate_all(s);
    EXPECT_EQ(in_place.without, in_place.e) << what << ", without the gradient";
    const Reference ref = one_by_one(s);
    ASSERT_GT(in_place.e, 0.0f) << what;
    EXPECT_EQ(in_place.e, static_cast<float>(ref.energy)) << what;
    EXPECT_EQ(in_place.grad, ref.grad) << what;
    for (int g = 1; g <= 35; ++g) EXPECT_EQ(in_place.groups[g - 1], ref.groups[g]) << what << ", group " << g;
  }
  velk::set_isa_path(chosen);
}

TEST_F(ObjectiveFunction, TermOfAGivenFeatureValueEqualsTheTermOnTheAtoms) {
  // Every form, given the value measured on the restraint's atoms, gives
  // the term that the objective function computes on the atoms (bounds on
  // distances, where plain and periodic differences agree).
  std::vector<Rsr> list = every_form();
  list.push_back({10, 11, 1, 12, {1, 9}, spline_of([](float x) { return (x - 4.0f) * (x - 4.0f); }, 1.0f, 0.5f, 11)});
  list.push_back({2, 0, 1, 3, {1, 9}, {3.0f, 0.4f}});
  store(list);
  s.coulomb = s.lennard = true;
  OF::PREPPDF(s);
  const OF::NonBondedSettings nb = OF::nonbonded_settings(s);
  for (int i = 1; i <= RC::NCSR; ++i) {
    const int form = RC::ITCSR(1, i), nmod = RC::ITCSR(2, i), feat = RC::ITCSR(3, i);
    const int na = RC::ITCSR(5, i), np = RC::ITCSR(6, i);
    const std::span<const int> atoms(&RC::INDATM(RC::IATM(i)), na);
    const std::span<const float> prm(&RC::PCSR(RC::IPCSR(i)), np);
    float value[2] = {0.0f, 0.0f};
    FEATURES_ROUTINES::FEATURE<float>({M::X.data(), 10}, {M::Y.data(), 10}, {M::Z.data(), 10},
                                      {M::ATMACC.data(), 10}, 10, atoms, na, feat, std::span<float>(value, 2), 2,
                                      {M::NATNGH.data(), 10});
    const float on_atoms = OF::FEATPDF2(false, 1.0f, form, nmod, feat, atoms, na, prm, np, s);
    const float given = OF::FEATPDF(1.0f, std::span<const float>(value, 2), 1, form, nmod, feat, prm, np, nb[0],
                                    nb[1], nb[2], nb[3], nb[4], nb[5], nb[6]);
    EXPECT_NEAR(given, on_atoms, 1e-5f * (1.0f + std::fabs(on_atoms))) << "form " << form;
    EXPECT_NEAR(OF::FEATPDF(2.5f, std::span<const float>(value, 2), 1, form, nmod, feat, prm, np, nb[0], nb[1],
                            nb[2], nb[3], nb[4], nb[5], nb[6]),
                2.5f * given, 1e-5f * (1.0f + std::fabs(given)))
        << "form " << form << " scales with S";
  }
  // Form 8 is no term; a form outside 1..10 is reported and gives 0.
  const float x[2] = {1.0f, 1.0f}, prm[2] = {1.0f, 1.0f};
  EXPECT_EQ(OF::FEATPDF(1.0f, x, 1, 8, 0, 1, prm, 2, nb[0], nb[1], nb[2], nb[3], nb[4], nb[5], nb[6]), 0.0f);
  IO_ROUTINES::set_control_value(7, 1, 99);  // errors are counted, the run goes on
  testing::internal::CaptureStdout();
  EXPECT_EQ(OF::FEATPDF(1.0f, x, 1, 11, 0, 1, prm, 2, nb[0], nb[1], nb[2], nb[3], nb[4], nb[5], nb[6]), 0.0f);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("featpdf_235"), std::string::npos);
  IO_ROUTINES::set_control_value(7, 1, 1);
}

TEST(SplineBestValue, LowestPointAndWidth) {
  // Splines of known wells: the best value, the lowest energy and the width
  // (the standard deviation of the harmonic well with the same rise).
  constexpr float RT = 0.5900991f, PI = 3.1415927f;
  const OF::NonBondedSettings nb = {6.5f, 7.5f, 1.0f, 6.5f, 7.5f, 1.0f, 332.0f};
  struct Case {
    const char* what;
    int feat;
    std::vector<float> prm;
    float xbest, tol, emin, width;
  };
  // A harmonic well RT/2 ((x - 0.3) / 0.4)^2 between grid points: found by
  // the fine scan to within its step (2 dx / 21), width 0.4.
  const auto well = [&](float x) { return RT / 2 * (x - 0.3f) * (x - 0.3f) / (0.4f * 0.4f); };
  // One well on a grid point: the coarse scan finds it, the fine scan keeps it.
  const auto grid_well = [&](float x) { return (x - 2.0f) * (x - 2.0f); };
  // A dihedral well 1 - cos(x - 2.5): the upper width sample lies beyond
  // pi and is wrapped, so both sides rise by 1 - cos(6 dx).
  const float dxa = 2 * PI / 36;
  const auto dih = [](float x) { return 1.0f - std::cos(x - 2.5f); };
  const float h = 6 * dxa, wa = h * std::sqrt(RT / (2 * (1 - std::cos(h))));
  const std::vector<Case> cases = {
      {"harmonic between grid points", 1, spline_of(well, -10.0f, 0.5f, 41), 0.3f, 0.025f, 0.0f, 0.4f},
      {"well on a grid point", 1, spline_of(grid_well, 0.0f, 0.5f, 9), 2.0f, 0.0f, 0.0f, -1.0f},
      {"dihedral well wrapped", 3, spline_of(dih, -PI, dxa, 37), 2.5f, 0.01f, 0.0f, wa},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = (static_cast<int>(c.prm.size()) - 6) / 2;
    float xbest = 0, emin = 0, width = 0;
    OF::RSR10(n, c.feat, c.prm, static_cast<int>(c.prm.size()), xbest, emin, width, nb);
    EXPECT_NEAR(xbest, c.xbest, c.tol);
    EXPECT_NEAR(emin, c.emin, 2e-3f);
    if (c.width > 0) {
      EXPECT_NEAR(width, c.width, 0.015f * c.width);
    }
    EXPECT_EQ(OF::RSRHEAVY10(n, c.feat, c.prm, static_cast<int>(c.prm.size()), nb), xbest);
  }
}

TEST_F(ObjectiveFunction, DifferenceOfTheFeatureFromTheSplineBestValue) {
  // Atoms 1 and 9: the distance from the well's best value, and that
  // difference in units of the well's width.
  constexpr float RT = 0.5900991f;
  const std::vector<float> prm =
      spline_of([&](float x) { return RT / 2 * (x - 4.0f) * (x - 4.0f) / 0.25f; }, -2.0f, 0.25f, 49);
  const int n = 49, np = static_cast<int>(prm.size());
  const int atoms[2] = {1, 9};
  const OF::NonBondedSettings nb = OF::nonbonded_settings(s);
  const float d = std::sqrt(std::pow(M::X(9) - M::X(1), 2.0f) + std::pow(M::Y(9) - M::Y(1), 2.0f) +
                            std::pow(M::Z(9) - M::Z(1), 2.0f));
  float xbest = 0, emin = 0, width = 0;
  OF::RSR10(n, 1, prm, np, xbest, emin, width, nb);
  EXPECT_NEAR(xbest, 4.0f, 0.02f);
  EXPECT_NEAR(width, 0.5f, 0.015f);
  const auto sp10 = [](velk::FArray<float, 1>& a) { return std::span<const float>(a.data(), 10); };
  const float v = OF::VHEAVY10(n, 1, atoms, 2, prm, np, sp10(M::X), sp10(M::Y), sp10(M::Z), sp10(M::ATMACC), 10,
                               {M::NATNGH.data(), 10}, nb);
  EXPECT_NEAR(v, d - xbest, 1e-5f);
  EXPECT_NEAR(OF::RVHEAVY10(n, 1, atoms, 2, prm, np, sp10(M::X), sp10(M::Y), sp10(M::Z), sp10(M::ATMACC), 10,
                            {M::NATNGH.data(), 10}, nb),
              (d - xbest) / width, 1e-5f);
}

}  // namespace

// The conjugate-gradient minimiser: a structure perturbed by about 0.5 A is
// restored under harmonic distance restraints taken from its own
// coordinates; the step clamp, the convergence test and the shift measure.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "definitions/restr_common.h"
#include "helix_model.h"
#include "routines/cg_routines.h"

namespace {

using Minimiser = velk_test::HelixModel;
namespace M = MODEL_COMMON;
namespace RC = RESTR_COMMON;

TEST_F(Minimiser, RestoresAPerturbedStructure) {
  perturb(0.5);
  ASSERT_GT(displacement_rms(), 0.4);
  const double before = distance_rms();
  int status = -1;
  CG_ROUTINES::CONMIN(status, 2000, 1e-5f, s);
  EXPECT_EQ(status, 0);
  EXPECT_LT(distance_rms(), 0.05) << "from " << before;
  EXPECT_LT(OPT_COMMON::ENERG2, OPT_COMMON::ENERG1 * 1e-3f);
  EXPECT_GT(OPT_COMMON::ITER(1), 0);
  EXPECT_LE(OPT_COMMON::ITER(2), 2001);
  // The reported final energy is the energy of the coordinates left.
  EXPECT_NEAR(OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(false, false, s), OPT_COMMON::ENERG2,
              1e-3f + 1e-3f * OPT_COMMON::ENERG2);
}

TEST_F(Minimiser, StoppingRules) {
  struct Case {
    const char* what;
    double perturbation;
    bool restraints;
    int limit;
    int status, iterations, evaluations;
  };
  const Case cases[] = {
      // A vanishing gradient: the start test ends after one evaluation.
      {"flat function", 0.5, false, 100, 0, 0, 1},
      // A limit of 0 ends after the first evaluation.
      {"no evaluations allowed", 0.5, true, 0, 1, 0, 1},
      // A small limit is exceeded by exactly one evaluation.
      {"limit of 5", 0.5, true, 5, 1, -1, 6},
  };
  for (const Case& c : cases) {
    ref_x.clear();
    ref_y.clear();
    ref_z.clear();
    SetUp();
    perturb(c.perturbation);
    if (!c.restraints) RC::NICSR = 0;
    int status = -1;
    CG_ROUTINES::CONMIN(status, c.limit, 1e-5f, s);
    EXPECT_EQ(status, c.status) << c.what;
    if (c.iterations >= 0) {
      EXPECT_EQ(OPT_COMMON::ITER(1), c.iterations) << c.what;
    }
    EXPECT_EQ(OPT_COMMON::ITER(2), c.evaluations) << c.what;
  }
}

TEST_F(Minimiser, LeavesUnselectedAtomsInPlace) {
  perturb(0.5);
  M::NATMS(1) = M::NATMSP = 30;
  const float x40 = M::X(40), z55 = M::Z(55);
  int status = -1;
  CG_ROUTINES::CONMIN(status, 500, 1e-5f, s);
  EXPECT_EQ(M::X(40), x40);
  EXPECT_EQ(M::Z(55), z55);
}

TEST(MinimiserHelpers, ClampConvergenceAndShifts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(CG_ROUTINES::ALFFUN(2e9f), 1e9f);
  EXPECT_EQ(CG_ROUTINES::ALFFUN(-3e9f), -1e9f);
  EXPECT_EQ(CG_ROUTINES::ALFFUN(nan), -1e9f);
  EXPECT_EQ(CG_ROUTINES::ALFFUN(0.25f), 0.25f);
  EXPECT_TRUE(CG_ROUTINES::CONVERGENCE(0.1f, 0.1f));
  EXPECT_FALSE(CG_ROUTINES::CONVERGENCE(nan, 1.0f));
  EXPECT_FALSE(CG_ROUTINES::CONVERGENCE(0.2f, 0.1f));
  const std::vector<float> x = {0, 3, 0}, y = {0, 4, 0}, z = {0, 0, 1};
  const std::vector<float> o = {0, 0, 0};
  const std::vector<int> list = {2, 3};
  float smax = -1, savg = -1, stot = 1.0f;
  CG_ROUTINES::MOVSIZ(x, y, z, o, o, o, list, 2, smax, savg, stot);
  EXPECT_FLOAT_EQ(smax, 5.0f);
  EXPECT_FLOAT_EQ(savg, 3.0f);
  EXPECT_FLOAT_EQ(stot, 6.0f);
}

// Three-atom vectors of which the list names atoms 3 and 1: atom 2 must
// be neither read nor written by the vector routines.
struct Vectors {
  std::vector<float> v[5][3] = {
      {{1, 99, 2}, {-1, 99, 0.5f}, {3, 99, 4}},
      {{0.5f, 99, -1}, {2, 99, 1}, {1, 99, 1}},
      {{2, 99, 3}, {1, 99, -2}, {0, 99, 5}},
      {{9, 99, 9}, {9, 99, 9}, {9, 99, 9}},
      {{4, 99, -2}, {1, 99, 1}, {2, 99, 0}},
  };
  CG_ROUTINES::Coords c(int k) { return {v[k][0], v[k][1], v[k][2]}; }
  float at(int k, int axis, int atom) const { return v[k][axis][static_cast<std::size_t>(atom - 1)]; }
};

TEST(MinimiserVectorRoutines, ListedAtomsOnly) {
  namespace CG = CG_ROUTINES;
  const std::vector<int> list = {3, 1};
  struct Case {
    const char* what;
    void (*run)(Vectors& w, std::span<const int> l);
    float (*expect)(const Vectors& w, int axis, int atom);  // result vector 3 after the run
  };
  const Case cases[] = {
      {"VCOPY3", [](Vectors& w, std::span<const int> l) { CG::VCOPY3(w.c(0), w.c(3), l, 2); },
       [](const Vectors& w, int a, int i) { return -w.at(0, a, i); }},
      {"VSUB", [](Vectors& w, std::span<const int> l) { CG::VSUB(w.c(0), w.c(1), w.c(3), l, 2); },
       [](const Vectors& w, int a, int i) { return w.at(0, a, i) - w.at(1, a, i); }},
      {"VADD", [](Vectors& w, std::span<const int> l) { CG::VADD(w.c(0), w.c(1), w.c(3), 0.5f, l, 2); },
       [](const Vectors& w, int a, int i) { return w.at(0, a, i) + 0.5f * w.at(1, a, i); }},
      {"VADD2",
       [](Vectors& w, std::span<const int> l) { CG::VADD2(2.0f, w.c(0), -1.0f, w.c(1), 0.25f, w.c(2), w.c(3), l, 2); },
       [](const Vectors& w, int a, int i) { return 2 * w.at(0, a, i) - w.at(1, a, i) + 0.25f * w.at(2, a, i); }},
      {"VADD3", [](Vectors& w, std::span<const int> l) { CG::VADD3(2.0f, w.c(0), -3.0f, w.c(1), w.c(3), l, 2); },
       [](const Vectors& w, int a, int i) { return 9 + 2 * w.at(0, a, i) - 3 * w.at(1, a, i); }},
      {"SPROD4", [](Vectors& w, std::span<const int> l) { CG::SPROD4(-2.0f, w.c(3), l, 2); },
       [](const Vectors&, int, int) { return -18.0f; }},
  };
  for (const Case& c : cases) {
    Vectors w;
    const Vectors before = w;
    c.run(w, list);
    for (int a = 0; a < 3; ++a) {
      for (int i : {1, 3}) EXPECT_FLOAT_EQ(w.at(3, a, i), c.expect(before, a, i)) << c.what << " axis " << a;
      EXPECT_EQ(w.at(3, a, 2), 99.0f) << c.what << ": an unlisted atom was written";
    }
  }

  // Sums over the listed atoms; VADD4 also replaces gb (vector 1) by
  // h y + u1 ry + u2 rd with y = g - gb (g vector 0, ry 2, rd 4).
  Vectors w;
  EXPECT_FLOAT_EQ(CG::SPROD(w.c(0), w.c(1), list, 2), 1 * 0.5f + 2 * -1 + -1 * 2 + 0.5f * 1 + 3 * 1 + 4 * 1);
  EXPECT_FLOAT_EQ(CG::SPROD3(w.c(0), w.c(1), w.c(2), list, 2),
                  0.5f * 2 + 3 * 3 + -3 * 1 + -0.5f * -2 + 2 * 0 + 3 * 5);
  const Vectors before = w;
  float u4 = 123.0f;
  CG::VADD4(2.0f, w.c(0), w.c(1), w.c(2), w.c(4), 0.5f, -1.0f, u4, list, 2);
  double sum = 0;
  for (int a = 0; a < 3; ++a)
    for (int i : {1, 3}) {
      const float y = before.at(0, a, i) - before.at(1, a, i);
      const float gb = 2 * y + 0.5f * before.at(2, a, i) - before.at(4, a, i);
      EXPECT_FLOAT_EQ(w.at(1, a, i), gb) << "axis " << a << " atom " << i;
      sum += double(y) * gb;
    }
  EXPECT_FLOAT_EQ(u4, static_cast<float>(sum));
  EXPECT_EQ(w.at(1, 0, 2), 99.0f);

  // Extended precision: 1e8 + 1 - 1e8 keeps the 1 that a float sum loses.
  std::vector<float> ax = {1e8f, 1.0f, -1e8f}, one = {1.0f, 1.0f, 1.0f}, zero = {0, 0, 0};
  const std::vector<int> all = {1, 2, 3};
  EXPECT_EQ(CG::SPROD({ax, zero, zero}, {one, one, one}, all, 3), 1.0f);
}

}  // namespace

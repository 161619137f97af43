// The conjugate-gradient minimiser: a structure perturbed by about 0.5 A is
// restored under harmonic distance restraints taken from its own
// coordinates; the step clamp, the convergence test and the shift measure.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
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
    if (c.iterations >= 0) EXPECT_EQ(OPT_COMMON::ITER(1), c.iterations) << c.what;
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

}  // namespace

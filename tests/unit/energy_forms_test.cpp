// The ten mathematical forms: every form on every feature type it applies
// to against central differences of its energy in double precision, the
// closed values at the switch points, floors and ends, the periodic bounds,
// and undefined features.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "numerics_test_support.h"
#include "restraint_test_support.h"
#include "routines/counted_messages.h"
#include "routines/e_binormal_module.h"
#include "routines/e_cosine_module.h"
#include "routines/e_coulomb_module.h"
#include "routines/e_gauss_module.h"
#include "routines/e_harmonic_module.h"
#include "routines/e_lennard_module.h"
#include "routines/e_spline_module.h"
#include "routines/switch_routines.h"

namespace {

using DVec = std::vector<double>;
constexpr double RT = 0.5900991f;

// The chain model with the gradient arrays the forms add to.
struct Model : velk_test::ChainModel {
  DVec dvx = DVec(10), dvy = DVec(10), dvz = DVec(10);
};

// One restraint: its form, modality, feature and parameters; evaluates the
// value-and-gradient routine of its form on a model.
struct Restraint {
  int form, n, feat;
  std::vector<int> atoms;
  DVec prm;
  double ron = 0, roff = 0;  // switching radii of forms 5 and 6
  double eval(Model& m, bool d, double S = 1.7) const {
    const int na = static_cast<int>(atoms.size()), np = static_cast<int>(prm.size());
    const double f3 = 1 / std::pow(roff - ron, 3), f6 = 6 * f3;
    switch (form) {
      case 1: return E_HARMONIC_MODULE::LEFTHARMONIC2<double>(d, S, feat, atoms, na, prm, np, m.x, m.y, m.z, m.acc, m.natm, m.ngh, m.dvx, m.dvy, m.dvz);
      case 2: return E_HARMONIC_MODULE::RIGHTHARMONIC2<double>(d, S, feat, atoms, na, prm, np, m.x, m.y, m.z, m.acc, m.natm, m.ngh, m.dvx, m.dvy, m.dvz);
      case 3: return E_HARMONIC_MODULE::HARMONIC2<double>(d, S, feat, atoms, na, prm, np, m.x, m.y, m.z, m.acc, m.natm, m.ngh, m.dvx, m.dvy, m.dvz);
      case 4: return E_GAUSS_MODULE::GAUSS2<double>(d, S, feat, n, atoms, na, prm, np, m.x, m.y, m.z, m.acc, m.natm, m.ngh, m.dvx, m.dvy, m.dvz);
      case 5: return E_LENNARD_MODULE::LENNARD2<double>(d, S, feat, atoms, na, prm, np, m.x, m.y, m.z, m.acc, m.natm, ron, roff, f3, m.ngh, f6, m.dvx, m.dvy, m.dvz);
      case 6: return E_COULOMB_MODULE::COULOMB2<double>(d, S, feat, atoms, na, prm, np, m.x, m.y, m.z, m.acc, m.natm, ron, roff, f3, 332.0, m.ngh, f6, m.dvx, m.dvy, m.dvz);
      case 7: return E_COSINE_MODULE::COSINE2<double>(d, S, n, feat, atoms, na, prm, np, m.x, m.y, m.z, m.acc, m.natm, m.ngh, m.dvx, m.dvy, m.dvz);
      case 9: return E_BINORMAL_MODULE::BINORMAL2<double>(d, S, feat, n, atoms, na, prm, np, m.x, m.y, m.z, m.acc, m.natm, m.ngh, m.dvx, m.dvy, m.dvz);
      case 10: return E_SPLINE_MODULE::SPLINE2<double>(d, S, feat, n, atoms, na, prm, np, m.x, m.y, m.z, m.acc, m.natm, m.ngh, m.dvx, m.dvy, m.dvz);
      default: return 0;
    }
  }
};

double measure(const Model& m, const std::vector<int>& atoms, int feat) {
  double v[2];
  FEATURES_ROUTINES::FEATURE<double>(m.x, m.y, m.z, m.acc, m.natm, atoms, static_cast<int>(atoms.size()), feat, v, 1,
                                     m.ngh);
  return v[0];
}

// Parameters of each single-feature form around the measured value v, so
// that the bounds are violated, the Gaussians overlap with one component in
// the softened tail, the spline is inside its range.
DVec params_around(int form, double v) {
  switch (form) {
    case 1: return {v + 0.3, 0.25};
    case 2: return {v - 0.3, 0.25};
    case 3: return {v + 0.2, 0.15};
    case 4: return {0.3, 0.5, 0.2, v + 0.2, v - 0.5, v + 1.0, 0.3, 0.2, 0.15};
    case 7: return {0.3, 2.5};
    case 10: return {1.0, v - 1.03, v - 1.03 + 5 * 0.41, 0.41, -0.7, 0.9, 2.0, 1.1, 0.4, 0.8, 1.5, 0.2, 0.3, -0.4, 0.7, 0.1, -0.2, 0.5};
    default: return {};
  }
}

class Forms : public velk_test::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);
  }
  // Central differences of the energy by every coordinate of every atom
  // against the gradient the form adds.
  static void expect_gradient(const Restraint& r, const std::string& what) {
    Model m;
    const double e = r.eval(m, true);
    EXPECT_TRUE(std::isfinite(e)) << what;
    Model plain;
    EXPECT_DOUBLE_EQ(r.eval(plain, false), e) << what;
    EXPECT_EQ(plain.dvx, DVec(10)) << what;
    const double h = 1e-6;
    for (int a = 1; a <= m.natm; ++a) {
      for (int xyz = 0; xyz < 3; ++xyz) {
        Model p;
        DVec& c = xyz == 0 ? p.x : xyz == 1 ? p.y : p.z;
        c[a - 1] += h;
        const double ep = r.eval(p, false);
        c[a - 1] -= 2 * h;
        const double em = r.eval(p, false);
        const double numeric = (ep - em) / (2 * h);
        const double analytic = (xyz == 0 ? m.dvx : xyz == 1 ? m.dvy : m.dvz)[a - 1];
        EXPECT_NEAR(analytic, numeric, 2e-6 * (1 + std::fabs(numeric))) << what << " atom " << a << " coord " << xyz;
      }
    }
  }
};

TEST_F(Forms, GradientsMatchCentralDifferences) {
  const std::vector<std::pair<int, std::vector<int>>> features = {
      {1, {1, 2}}, {2, {1, 2, 3}}, {3, {1, 2, 3, 4}}, {6, {3, 8, 1, 2, 5, 6}}, {7, {5}}, {8, {6}},
      {9, {3}},    {10, {4}},      {11, {7}},         {12, {1, 2, 3, 4, 5, 6, 7, 8}}};
  Model m0;
  int checked = 0;
  for (const auto& [feat, atoms] : features) {
    const double v = measure(m0, atoms, feat);
    for (int form : {1, 2, 3, 4, 7, 10}) {
      const int n = form == 4 ? 3 : form == 7 ? 3 : form == 10 ? 6 : 1;
      expect_gradient({form, n, feat, atoms, params_around(form, v)},
                      "form " + std::to_string(form) + " feature " + std::to_string(feat));
      ++checked;
    }
  }
  // Distance-only forms, with the distance inside the switching range.
  for (const auto& [feat, atoms] : std::vector<std::pair<int, std::vector<int>>>{{1, {1, 2}}, {6, {3, 8, 1, 2, 5, 6}}}) {
    const double r = measure(m0, atoms, feat);
    for (int form : {5, 6}) {
      const DVec prm = form == 5 ? DVec{1.6, 1.9} : DVec{0.4, -0.7};
      expect_gradient({form, 1, feat, atoms, prm, r - 0.3, r + 0.5},
                      "switched form " + std::to_string(form) + " feature " + std::to_string(feat));
      expect_gradient({form, 1, feat, atoms, prm, r + 0.3, r + 0.5},
                      "unswitched form " + std::to_string(form) + " feature " + std::to_string(feat));
      checked += 2;
    }
  }
  // Binormal on the dihedral pair, correlated components; and one
  // component far enough away for its exponent to be capped.
  expect_gradient({9, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8}, {0.6, 0.4, -1.0, 2.0, 0.5, -2.5, 0.6, 0.9, 0.8, 0.5, 0.3, -0.2}},
                  "binormal");
  expect_gradient({9, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8}, {0.6, 0.4, -1.0, 2.0, 2.0, -0.8, 0.6, 0.9, 0.05, 0.05, 0.3, -0.2}},
                  "binormal with a capped component");
  // Every exponent capped: the energy is flat above its floor.
  expect_gradient({9, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8}, {1.0, -0.5, 0.2, 0.05, 0.05, 0.1}}, "binormal all capped");
  // A single Gaussian far in its softened tail (z = -5 and z = 8).
  for (const auto& [feat, atoms] : std::vector<std::pair<int, std::vector<int>>>{{1, {1, 2}}, {3, {1, 2, 3, 4}}}) {
    const double v = measure(m0, atoms, feat);
    expect_gradient({4, 1, feat, atoms, {0.7, v + 1.0, 0.2}}, "soft tail, feature " + std::to_string(feat));
    expect_gradient({4, 1, feat, atoms, {0.7, v - 0.8, 0.1}}, "soft tail, feature " + std::to_string(feat));
    checked += 2;
  }
  EXPECT_EQ(checked, 72);
  EXPECT_EQ(lines_with("961"), 0);
}

TEST_F(Forms, FloatArithmeticFollowsTheDoubleOne) {
  // The system's single-precision instantiation on the same restraint.
  Model md;
  const Restraint r{4, 3, 3, {1, 2, 3, 4}, params_around(4, measure(md, {1, 2, 3, 4}, 3))};
  const double ed = r.eval(md, true);
  std::vector<float> x(md.x.begin(), md.x.end()), y(md.y.begin(), md.y.end()), z(md.z.begin(), md.z.end());
  std::vector<float> acc(10), dvx(10), dvy(10), dvz(10), prm(r.prm.begin(), r.prm.end());
  const float ef = E_GAUSS_MODULE::GAUSS2<float>(true, 1.7f, 3, 3, r.atoms, 4, prm, 9, x, y, z, acc, 10, md.ngh, dvx,
                                                 dvy, dvz);
  EXPECT_NEAR(ef, ed, 1e-4 * std::fabs(ed));
  for (int a = 0; a < 4; ++a) EXPECT_NEAR(dvx[a], md.dvx[a], 1e-3 * (1 + std::fabs(md.dvx[a])));
}

TEST_F(Forms, BoundsAndHarmonicOnPeriodicFeatures) {
  // Four atoms with a dihedral of about -3.0 rad.
  Model m;
  const std::vector<int> dih = {1, 2, 3, 4};
  const double phi = -3.0;
  m.x = {1, 0, 0, std::cos(phi), 0, 0, 0, 0, 0, 0};
  m.y = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
  m.z = {0, 0, 0, -std::sin(phi), 0, 0, 0, 0, 0, 0};
  const double v = measure(m, dih, 3);
  ASSERT_NEAR(v, phi, 1e-9);
  auto energy = [&](const Restraint& r) {
    Model c = m;
    return r.eval(c, true, 1.0);
  };
  // The mean 3.0 lies 0.28 below x = -3.0 on the circle: the lower bound
  // is met, the upper bound violated by 0.28, in one periodic difference.
  const double d = 2 * M_PI - 6.0;
  EXPECT_EQ(energy({1, 1, 3, dih, {3.0, 0.1}}), 0.0);
  EXPECT_NEAR(energy({2, 1, 3, dih, {3.0, 0.1}}), RT * (d / 0.1) * (d / 0.1) / 2, 1e-4);
  EXPECT_EQ(energy({2, 1, 3, dih, {-3.0 + 0.2, 0.1}}), 0.0);
  // Harmonic with mean 3.1 and x = -3.1: 0.083 rad, not -6.2.
  m.x[3] = std::cos(-3.1);
  m.z[3] = -std::sin(-3.1);
  const double z = (2 * M_PI - 6.2) / 0.5;
  EXPECT_NEAR(energy({3, 1, 3, dih, {3.1, 0.5}}), RT * z * z / 2, 1e-5);
  // A distance exactly at a lower bound gives no energy and no gradient.
  Model at;
  const double r12 = measure(at, {1, 2}, 1);
  EXPECT_EQ((Restraint{1, 1, 1, {1, 2}, {r12, 0.1}}).eval(at, true), 0.0);
  EXPECT_EQ(at.dvx, DVec(10));
  // Just below it: S RT z^2 / 2 with z < 0.
  EXPECT_NEAR((Restraint{1, 1, 1, {1, 2}, {r12 + 0.01, 0.1}}).eval(at, true, 2.0), RT * 0.01, 1e-9);
  // The value routines (the listings' FEATPDF) gate and measure the same
  // difference as the objective function: on the dihedral at -3.0 a lower
  // bound at 3.0 is met and the upper bound is violated by 0.28, not the
  // other way round by 6.0.
  EXPECT_FLOAT_EQ(E_HARMONIC_MODULE::LEFTHARMONIC<float>(1.0f, 1.0f, 1, std::vector<float>{1.0f, 0.5f}, 2), 0.0f);
  EXPECT_FLOAT_EQ(E_HARMONIC_MODULE::RIGHTHARMONIC<float>(2.0f, 2.0f, 1, std::vector<float>{1.0f, 0.5f}, 2),
                  2.0f * 0.5900991f * 2.0f);
  const std::vector<float> bound = {3.0f, 0.1f};
  EXPECT_EQ(E_HARMONIC_MODULE::LEFTHARMONIC<float>(1.0f, -3.0f, 3, bound, 2), 0.0f);
  EXPECT_NEAR(E_HARMONIC_MODULE::RIGHTHARMONIC<float>(1.0f, -3.0f, 3, bound, 2), RT * (d / 0.1) * (d / 0.1) / 2,
              2e-3);
  const std::vector<float> low = {-3.0f, 0.1f};
  EXPECT_NEAR(E_HARMONIC_MODULE::LEFTHARMONIC<float>(1.0f, 3.0f, 3, low, 2), RT * (d / 0.1) * (d / 0.1) / 2, 2e-3);
  EXPECT_EQ(E_HARMONIC_MODULE::RIGHTHARMONIC<float>(1.0f, 3.0f, 3, low, 2), 0.0f);
}

TEST_F(Forms, GaussianSoftTailsAndFloor) {
  std::vector<float> work(7);
  const float s = 0.5f, m = 1.0f, S = 1.3f;
  const std::vector<float> one = {0.8f, m, s};
  auto gauss = [&](float x, const std::vector<float>& prm, int n) {
    return E_GAUSS_MODULE::GAUSS<float>(S, x, 1, n, prm, 0, work);
  };
  // Continuous at |z| = 4 from both sides.
  const float e4 = gauss(m + 4 * s, one, 1);
  EXPECT_NEAR(gauss(m + 4 * s - 1e-4f, one, 1), e4, 2e-3f);
  EXPECT_NEAR(gauss(m + 4 * s + 1e-4f, one, 1), e4, 2e-3f);
  EXPECT_NEAR(e4, -S * 0.5900991f * (std::log(0.8f / (s * 2.5066283f)) - 8.0f), 1e-4f);
  // A component at |z| = 150 contributes nothing.
  const std::vector<float> two = {0.4f, 0.6f, m + 150 * s, m, s, 0.25f};
  EXPECT_NEAR(gauss(m, two, 2), -S * 0.5900991f * std::log(0.6f / (0.25f * 2.5066283f)), 1e-5f);
  EXPECT_EQ(work[2], 0.0f);
  // Every component beyond the cut: the floor, never the logarithm of 0.
  EXPECT_NEAR(gauss(m + 200 * s, one, 1), -S * 0.5900991f * std::log(1e-37f), 1e-3f);
  EXPECT_NEAR(-std::log(1e-37), 85.1956, 1e-4);
  // There the energy is flat and no gradient is spread.
  Model md;
  const double r = measure(md, {1, 2}, 1);
  const Restraint far{4, 1, 1, {1, 2}, {0.01, r + 60.0, 0.5}};
  EXPECT_NEAR(far.eval(md, true), -1.7 * RT * std::log(1e-37), 1e-4);
  EXPECT_EQ(md.dvx, DVec(10));
}

TEST_F(Forms, SwitchedNonBondedTerms) {
  using SWITCH_ROUTINES::DSWITCH;
  using SWITCH_ROUTINES::SWITCH;
  const float ron = 6.0f, roff = 7.5f, f3 = 1 / std::pow(roff - ron, 3.0f), f6 = 6 * f3;
  EXPECT_EQ(SWITCH(ron, ron, roff, f3), 1.0f);
  EXPECT_NEAR(SWITCH(roff, ron, roff, f3), 0.0f, 1e-6f);
  EXPECT_NEAR(SWITCH(6.75f, ron, roff, f3), 0.5f, 1e-6f);
  EXPECT_EQ(SWITCH(8.0f, ron, roff, f3), 0.0f);
  EXPECT_EQ(DSWITCH(ron, ron, roff, f6), 0.0f);
  EXPECT_EQ(DSWITCH(roff, ron, roff, f6), 0.0f);
  EXPECT_LT(DSWITCH(6.75f, ron, roff, f6), 0.0f);
  // Lennard-Jones inside ron is the plain term; beyond roff nothing.
  float out[3];
  const std::vector<float> ab = {3.5f, 3.8f};
  const float r = 4.0f;
  EXPECT_NEAR(E_LENNARD_MODULE::LENNARD<float>(2.0f, r, ab, 0, ron, roff, f3, out),
              2.0f * (std::pow(3.5f / r, 12.0f) - std::pow(3.8f / r, 6.0f)), 1e-6f);
  EXPECT_EQ(E_LENNARD_MODULE::LENNARD<float>(2.0f, 8.0f, ab, 0, ron, roff, f3, out), 0.0f);
  // Coulomb with ron = roff - 0.5 reaches 0 at roff with zero slope.
  Model m;
  const double r12 = measure(m, {1, 2}, 1);
  const Restraint coulomb{6, 1, 1, {1, 2}, {0.4, -0.7}, r12 - 0.5, r12};
  EXPECT_NEAR(coulomb.eval(m, true), 0.0, 1e-12);
  for (double g : m.dvx) EXPECT_NEAR(g, 0.0, 1e-9);
  // Scaling the charges by sqrt(f) scales the energy by f.
  std::vector<float> q = {0.4f, -0.7f};
  E_COULOMB_MODULE::SCLRSR6<float>(q, 0, 4.0f);
  EXPECT_FLOAT_EQ(q[0] * q[1], 4.0f * 0.4f * -0.7f);
}

TEST_F(Forms, CosineBinormalAndSpline) {
  // Cosine with k < 0: minimum 0 where cos(n x + phi) = -1.
  const std::vector<float> ck = {0.5f, -2.0f};
  const float xmin = (3.1415927f - 0.5f) / 3;
  EXPECT_NEAR(E_COSINE_MODULE::COSINE<float>(1.0f, xmin, 3, ck, 0), 0.0f, 1e-5f);
  EXPECT_NEAR(E_COSINE_MODULE::COSINE<float>(1.0f, -0.5f / 3, 3, ck, 0), 4.0f, 1e-5f);
  // Binormal with rho = 0 separates into two one-dimensional terms; the
  // exponent never exceeds 80.
  std::vector<float> work(6);
  const std::vector<float> b = {1.0f, 0.5f, -1.0f, 0.3f, 0.6f, 0.0f};
  const float x[2] = {0.9f, -0.2f};
  const float e = E_BINORMAL_MODULE::BINORMAL<float>(1.0f, x, 1, b, 0, work);
  const float q1 = (1 - std::cos(0.4f)) / (0.3f * 0.3f), q2 = (1 - std::cos(0.8f)) / (0.6f * 0.6f);
  EXPECT_NEAR(e, 0.5900991f * (q1 + q2 + std::log(6.2831855f * 0.3f * 0.6f)), 1e-5f);
  const std::vector<float> narrow = {1.0f, 0.0f, 0.0f, 0.01f, 0.01f, 0.0f};
  const float opposite[2] = {3.0f, 3.0f};
  E_BINORMAL_MODULE::BINORMAL<float>(1.0f, opposite, 1, narrow, 0, work);
  EXPECT_NEAR(work[5] / (std::exp(-80.0f) / (6.2831855f * 1e-4f)), 1.0f, 1e-5f);
  // Spline: y at the knots, lines outside, no interval above n - 1.
  const std::vector<float> y = {2, 1, 0.5f, 3}, y2 = {0, 0.3f, -0.2f, 0};
  using E_SPLINE_MODULE::DSPLINT;
  using E_SPLINE_MODULE::SPLINT;
  EXPECT_FLOAT_EQ(SPLINT<float>(y, y2, 4, 1.0f, 1.0f, 2.5f, 0.5f, -0.7f, 0.9f), 2.0f);
  EXPECT_FLOAT_EQ(SPLINT<float>(y, y2, 4, 0.5f, 1.0f, 2.5f, 0.5f, -0.7f, 0.9f), 2.0f + 0.35f);
  EXPECT_FLOAT_EQ(DSPLINT<float>(y, y2, 4, 0.5f, 1.0f, 2.5f, 0.5f, -0.7f, 0.9f), -0.7f);
  EXPECT_FLOAT_EQ(SPLINT<float>(y, y2, 4, 2.5f, 1.0f, 2.5f, 0.5f, -0.7f, 0.9f), 3.0f);
  EXPECT_FLOAT_EQ(SPLINT<float>(y, y2, 4, 1.5f, 1.0f, 2.5f, 0.5f, -0.7f, 0.9f), 1.0f);
  const float below_end = SPLINT<float>(y, y2, 4, 2.4999998f, 1.0f, 2.5f, 0.5f, -0.7f, 0.9f);
  EXPECT_NEAR(below_end, 3.0f, 1e-5f);
  EXPECT_FLOAT_EQ(DSPLINT<float>(y, y2, 4, 3.0f, 1.0f, 2.5f, 0.5f, -0.7f, 0.9f), 0.9f);
  // The energy is S times the spline; the scale value is not used.
  std::vector<float> prm = {5.0f, 1.0f, 2.5f, 0.5f, -0.7f, 0.9f, 2, 1, 0.5f, 3, 0, 0.3f, -0.2f, 0};
  EXPECT_FLOAT_EQ(E_SPLINE_MODULE::SPLINE<float>(2.0f, 1.5f, 4, prm, 0), 2.0f);
  E_SPLINE_MODULE::SCLRSR10<float>(prm, 0, 3.0f);
  EXPECT_FLOAT_EQ(prm[0], 15.0f);
  EXPECT_FLOAT_EQ(E_SPLINE_MODULE::SPLINE<float>(2.0f, 1.5f, 4, prm, 0), 2.0f);
}

TEST_F(Forms, UndefinedFeatureGivesAZeroTermWithAWarning) {
  IO_ROUTINES::FLUSH_COUNTED();  // counts of earlier tests of this process
  Model m;
  m.x = {0, 1, 2, 3, 0, 0, 0, 0, 0, 0};
  m.y = DVec(10);
  m.z = DVec(10);
  const Restraint dihedral{3, 1, 3, {1, 2, 3, 4}, {1.0, 0.1}};
  EXPECT_EQ(dihedral.eval(m, true), 0.0);
  EXPECT_EQ(m.dvx, DVec(10));
  EXPECT_EQ(lines_with("harmoni_961"), 1);
  const Restraint pair{9, 1, 4, {1, 2, 3, 4, 1, 2, 3, 4}, {1, 0, 0, 0.3, 0.3, 0}};
  EXPECT_EQ(pair.eval(m, true), 0.0);
  EXPECT_EQ(lines_with("binorma_961"), 1);
}

}  // namespace

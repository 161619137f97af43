// Violation measures: the six measures of every form on atoms placed so that
// the feature has a chosen value, the violated-restraint test and its
// boundary, the cosine minima for both signs of the force constant, and the
// pickers and helpers of the multi-modal forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics_test_support.h"
#include "routines/features_routines.h"
#include "routines/io_routines.h"
#include "routines/violations_routines.h"

namespace {

using namespace VIOLATIONS_ROUTINES;
constexpr float PI = 3.1415927f;

// Up to eight atoms; the first two (a distance) or three (an angle) are
// placed so that their feature has a given value.
struct Atoms {
  std::vector<float> x = std::vector<float>(8, 0.0f), y = std::vector<float>(8, 0.0f), z = std::vector<float>(8, 0.0f);
  std::vector<float> acc = std::vector<float>(8, 0.0f);
  std::vector<int> ngh = std::vector<int>(8, 0);
  static Atoms distance(float d) {
    Atoms a;
    a.x[1] = d;
    return a;
  }
  // Angle 1-2-3 of f radians at atom 2.
  static Atoms angle(float f) {
    Atoms a;
    a.x[0] = 1.0f;
    a.x[2] = std::cos(f);
    a.y[2] = std::sin(f);
    return a;
  }
  // A twisted chain of eight atoms for dihedral pairs.
  static Atoms chain() {
    Atoms a;
    const float px[8] = {0.1f, 1.5f, 2.1f, 3.4f, -0.8f, 0.3f, 0.9f, 2.2f};
    const float py[8] = {0.2f, 0.1f, 1.4f, 1.6f, 2.0f, 2.9f, 3.1f, 3.9f};
    const float pz[8] = {0.05f, -0.2f, 0.3f, 1.2f, 1.1f, 0.7f, 2.0f, 1.8f};
    for (int i = 0; i < 8; ++i) a.x[i] = px[i], a.y[i] = py[i], a.z[i] = pz[i];
    return a;
  }
};

struct Rsr {
  int form, n, feat;
  std::vector<float> prm;
};

const std::vector<int> kAtoms = {1, 2, 3, 4, 5, 6, 7, 8};
const NonBonded kNB = {6.5f, 7.5f, 1.0f, 6.5f, 7.5f, 1.0f, 332.0f};

int natoms(int feat) { return feat == 1 ? 2 : feat == 2 ? 3 : feat == 3 ? 4 : 8; }

// The six measures in the order VMIN, VHEAVY, RVMIN, RVHEAVY, RSRMIN, RSRHEAVY.
std::vector<float> measures(const Rsr& r, const Atoms& a) {
  const int na = natoms(r.feat), np = static_cast<int>(r.prm.size());
  using Fn = float (*)(int, int, int, Ints, int, Reals, int, Reals, Reals, Reals, Reals, int, Ints, const NonBonded&);
  const Fn fns[6] = {VMIN, VHEAVY, RVMIN, RVHEAVY, RSRMIN, RSRHEAVY};
  std::vector<float> out;
  for (Fn f : fns) out.push_back(f(r.form, r.n, r.feat, kAtoms, na, r.prm, np, a.x, a.y, a.z, a.acc, 8, a.ngh, kNB));
  return out;
}

bool violated(float cutoff, const Rsr& r, const Atoms& a) {
  return VIOLRSR(cutoff, r.form, r.n, r.feat, kAtoms, natoms(r.feat), r.prm, static_cast<int>(r.prm.size()), a.x,
                 a.y, a.z, a.acc, 8, a.ngh, kNB);
}

TEST(ViolationMeasures, EveryFormOnAKnownFeature) {
  const float e7 = 2.0f - 2.0f * std::cos(3.0f);
  struct Case {
    const char* what;
    Rsr rsr;
    Atoms atoms;
    std::vector<float> expected;  // VMIN, VHEAVY, RVMIN, RVHEAVY, RSRMIN, RSRHEAVY
  };
  const std::vector<Case> cases = {
      {"lower bound, 2 sd below", {1, 0, 1, {3.0f, 0.5f}}, Atoms::distance(2.0f), {-1, -1, -2, -2, 3, 3}},
      {"lower bound, on the bound", {1, 0, 1, {3.0f, 0.5f}}, Atoms::distance(3.0f), {0, 0, 0, 0, 3, 3}},
      {"lower bound, allowed side", {1, 0, 1, {3.0f, 0.5f}}, Atoms::distance(4.0f), {0, 0, 0, 0, 3, 3}},
      {"upper bound, above", {2, 0, 1, {3.0f, 0.5f}}, Atoms::distance(4.0f), {1, 1, 2, 2, 3, 3}},
      {"upper bound, allowed side", {2, 0, 1, {3.0f, 0.5f}}, Atoms::distance(2.0f), {0, 0, 0, 0, 3, 3}},
      {"harmonic below its mean", {3, 0, 1, {3.0f, 0.25f}}, Atoms::distance(2.5f), {-0.5f, -0.5f, -2, -2, 3, 3}},
      {"harmonic on an angle, above its mean", {3, 0, 2, {0.8f, 0.1f}}, Atoms::angle(1.0f),
       {0.2f, 0.2f, 2, 2, 0.8f, 0.8f}},
      {"lower bound on an angle, below", {1, 0, 2, {1.2f, 0.1f}}, Atoms::angle(1.0f),
       {-0.2f, -0.2f, -2, -2, 1.2f, 1.2f}},
      {"two Gaussians: nearest 1, heaviest 2",
       {4, 2, 1, {0.3f, 0.7f, 3.0f, 5.0f, 0.2f, 0.5f}},
       Atoms::distance(3.5f),
       {0.5f, -1.5f, 2.5f, -3.0f, 3.0f, 5.0f}},
      {"equidistant means, equal weights: lower-numbered",
       {4, 2, 1, {0.5f, 0.5f, 3.0f, 5.0f, 0.2f, 0.5f}},
       Atoms::distance(4.0f),
       {1.0f, 1.0f, 5.0f, 5.0f, 3.0f, 3.0f}},
      {"Lennard-Jones, A = B = 3", {5, 0, 1, {3.0f, 3.0f}}, Atoms::distance(3.0f),
       {-0.367386f, -0.367386f, 0, 0, 3.367386f, 3.367386f}},
      {"Coulomb", {6, 0, 1, {0.5f, -0.5f}}, Atoms::distance(3.0f), {0, 0, 0, 0, 0, 0}},
      {"no term", {8, 0, 1, {1.0f}}, Atoms::distance(3.0f), {0, 0, 0, 0, 0, 0}},
      {"cosine n = 3, phase 0, K = 2", {7, 3, 2, {0.0f, 2.0f}}, Atoms::angle(1.0f), {1, 1, e7, e7, 0, 0}},
      // Minima of |K| - K cos(n x + phi): n x + phi = 2 pi m for K > 0 and
      // pi + 2 pi m for K < 0, so these lie at +-pi/2 and at pi.
      {"cosine n = 2, phase pi", {7, 2, 2, {PI, 2.0f}}, Atoms::angle(1.0f),
       {1.0f - PI / 2, 1.0f - PI / 2, 2 - 2 * std::cos(2 + PI), 2 - 2 * std::cos(2 + PI), PI / 2, PI / 2}},
      {"cosine n = 1, K < 0", {7, 1, 2, {0.0f, -2.0f}}, Atoms::angle(3.0f),
       {3.0f - PI, 3.0f - PI, 2 + 2 * std::cos(3.0f), 2 + 2 * std::cos(3.0f), PI, PI}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> got = measures(c.rsr, c.atoms);
    for (int m = 0; m < 6; ++m) EXPECT_NEAR(got[m], c.expected[m], 2e-5f * (1 + std::fabs(c.expected[m]))) << m;
    // The three measures at once are the dispatchers' to the bit.
    const Violations v = VIOLATIONS(c.rsr.form, c.rsr.n, c.rsr.feat, kAtoms, natoms(c.rsr.feat), c.rsr.prm,
                                    static_cast<int>(c.rsr.prm.size()), c.atoms.x, c.atoms.y, c.atoms.z, c.atoms.acc,
                                    8, c.atoms.ngh, kNB);
    EXPECT_EQ(v.vmin, got[0]);
    EXPECT_EQ(v.vheavy, got[1]);
    EXPECT_EQ(v.rvheavy, got[3]);
    EXPECT_FALSE(v.undefined);
  }
}

TEST(ViolationMeasures, ViolatedOnlyStrictlyBeyondTheCutoff) {
  const Rsr lower = {1, 0, 1, {3.0f, 0.5f}};
  const Atoms below = Atoms::distance(2.0f);  // relative heavy violation -2
  EXPECT_TRUE(violated(1.5f, lower, below));
  EXPECT_FALSE(violated(2.0f, lower, below));
  const Rsr gauss = {4, 2, 1, {0.3f, 0.7f, 3.0f, 5.0f, 0.2f, 0.5f}};
  EXPECT_TRUE(violated(2.0f, gauss, Atoms::distance(3.5f)));
  EXPECT_FALSE(violated(3.5f, gauss, Atoms::distance(3.5f)));
}

TEST(ViolationMeasures, OneComponentAndSplinesHaveEqualMinimalAndHeavyMeasures) {
  // A binormal of one component on a dihedral pair, and a spline with its
  // lowest point at 4: the minimal and the heavy measures coincide.
  const Atoms chain = Atoms::chain();
  const Rsr binormal = {9, 1, 4, {1.0f, 0.6f, -0.9f, 0.5f, 0.7f, 0.3f}};
  std::vector<float> sp = {1.0f, 0.0f, 8.0f, 1.0f, -8.0f, 8.0f};
  for (int k = 0; k <= 8; ++k) sp.push_back((k - 4.0f) * (k - 4.0f));
  for (int k = 0; k <= 8; ++k) sp.push_back(0.0f);  // second derivatives: a broken line
  const Rsr spline = {10, 9, 1, sp};
  for (const auto& [what, r, a] : {std::tuple{"binormal", binormal, chain},
                                   std::tuple{"spline", spline, Atoms::distance(2.5f)}}) {
    SCOPED_TRACE(what);
    const std::vector<float> m = measures(r, a);
    EXPECT_EQ(m[0], m[1]);
    EXPECT_EQ(m[2], m[3]);
    EXPECT_EQ(m[4], m[5]);
    EXPECT_GT(std::fabs(m[0]), 0.01f);
  }
  EXPECT_NEAR(measures(spline, Atoms::distance(2.5f))[0], -1.5f, 1e-5f);
}

TEST(ViolationMeasures, BinormalDistancesToTheNearestAndHeaviestComponents) {
  // Two components; the second is heavier.  Distances are never negative,
  // the reference values are first means and the picker of the second means
  // follows the same components.
  const Atoms chain = Atoms::chain();
  float f[2];
  FEATURES_ROUTINES::FEATURE<float>(chain.x, chain.y, chain.z, chain.acc, 8, kAtoms, 8, 4, std::span<float>(f, 2), 2,
                                    chain.ngh);
  const float m1[2] = {f[0] + 0.3f, f[1] - 0.4f}, m2[2] = {f[0] + 1.0f, f[1] + 1.0f};
  const std::vector<float> p = {0.2f, 0.8f, m1[0], m1[1], m2[0], m2[1], 0.1f, 0.2f, 0.5f, 0.5f, 0.0f, 0.5f};
  const Rsr r = {9, 2, 4, p};
  const std::vector<float> m = measures(r, chain);
  EXPECT_NEAR(m[0], 0.5f, 1e-5f);
  EXPECT_NEAR(m[1], std::sqrt(2.0f), 1e-5f);
  EXPECT_NEAR(m[2], std::sqrt(9.0f + 4.0f), 1e-4f);  // rho 0: (0.3/0.1)^2 + (0.4/0.2)^2
  // Heaviest: z = (-2, -2), rho 0.5: sqrt(4 - 0.5*2*4 + 4) = 2.
  EXPECT_NEAR(m[3], 2.0f, 1e-4f);
  EXPECT_NEAR(m[4], m1[0], 1e-6f);
  EXPECT_NEAR(m[5], m2[0], 1e-6f);
  EXPECT_NEAR(RSRMIN92(2, 4, kAtoms, 8, p, 12, chain.x, chain.y, chain.z, chain.acc, 8, chain.ngh), m1[1], 1e-6f);
  EXPECT_NEAR(RSRHEAVY92(2, p, 12), m2[1], 1e-6f);
  EXPECT_EQ(IVMAX9(2, 4, kAtoms, 8, p, 12, chain.x, chain.y, chain.z, chain.acc, 8, chain.ngh), 2);
}

TEST(ViolationMeasures, GaussianHelpersAndLowestTerms) {
  // The density is capped at 12 standard deviations.
  EXPECT_FLOAT_EQ(GAUSS1(100.0f, 0.0f, 1.0f), GAUSS1(12.0f, 0.0f, 1.0f));
  EXPECT_NEAR(GAUSS1(0.0f, 0.0f, 2.0f), 1.0f / (2.0f * 2.5066283f), 1e-7f);
  const float w[2] = {0.25f, 0.75f}, mu[2] = {0.0f, 1.0f}, sd[2] = {1.0f, 2.0f};
  EXPECT_NEAR(GAUSSN(0.5f, w, mu, sd, 2), 0.25f * GAUSS1(0.5f, 0.0f, 1.0f) + 0.75f * GAUSS1(0.5f, 1.0f, 2.0f), 1e-7f);
  EXPECT_EQ(GAUSSN(0.5f, w, mu, sd, 0), 0.0f);
  // Cosine: every candidate is a true minimum, so the lowest term is 0.
  for (float k : {2.0f, -2.0f}) {
    float e = 0.0f;
    RSR7(3, std::vector<float>{0.7f, k}, 2, e);
    EXPECT_NEAR(e, 0.0f, 1e-5f) << "K " << k;
  }
  // Parameter indices of the two layouts.
  EXPECT_EQ(IMEANPG(3, 2), 5);
  EXPECT_EQ(ISTDVPG(3, 2), 8);
  EXPECT_EQ(IMEANBG(3, 2), 6);
  EXPECT_EQ(ISTDVBG(3, 2), 12);
  EXPECT_EQ(IRHOBG(3, 2), 17);
  // Heaviest components take the lower-numbered one on a tie.
  EXPECT_EQ(IVHEAVY4(3, std::vector<float>{0.4f, 0.4f, 0.2f, 0, 0, 0, 1, 1, 1}, 9), 1);
  EXPECT_EQ(IVHEAVY9(0, std::vector<float>{}, 0), 0);
}

class ViolationMessages : public velk_test::LogTest {};

TEST_F(ViolationMessages, FormOutOfRangeIsReportedByTheDispatcher) {
  IO_ROUTINES::set_control_value(7, 1, 99);  // errors are counted, the run goes on
  const Rsr r = {11, 0, 1, {1.0f, 1.0f}};
  const std::vector<float> m = measures(r, Atoms::distance(1.0f));
  for (float v : m) EXPECT_EQ(v, 0.0f);
  // Each dispatcher names itself (tags are cut or filled to 7 characters).
  for (std::string tag : {"vmin", "vheavy", "rvmin", "rvheavy", "rsrmin", "rsrheavy"}) {
    tag.resize(7, '_');
    int n = 0;
    for (const std::string& l : unit6()) n += l.rfind(tag + "_235E>", 0) == 0;
    EXPECT_EQ(n, 1) << tag;
  }
}

}  // namespace

// Tests of NR_ROUTINES: ln Gamma, the incomplete gamma function on both
// sides of the series / continued-fraction switch, the incomplete beta
// function, the straight-line fit and Pearson's r, with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "numerics_test_support.h"
#include "routines/nr_routines.h"

using namespace NR_ROUTINES;
using Gammq = velk_test::LogTest;
using Betai = velk_test::LogTest;

TEST(Gammln, KnownValues) {
  EXPECT_NEAR(GAMMLN(1.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(GAMMLN(2.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(GAMMLN(5.0f), std::log(24.0f), 1e-5f);
  EXPECT_NEAR(GAMMLN(0.5f), 0.5f * std::log(3.14159265f), 1e-5f);
  EXPECT_NEAR(GAMMLN(30.0f), static_cast<float>(std::lgamma(30.0)), 1e-4f);
}

TEST_F(Gammq, OneIsExpMinusXOnBothSidesOfTheSwitch) {
  // a = 1: the series for x < 2, the continued fraction from x = 2 on.
  for (float x : {0.0f, 0.1f, 0.5f, 1.0f, 1.5f, 1.99f, 2.0f, 2.01f, 3.0f, 5.0f, 10.0f, 20.0f})
    EXPECT_NEAR(GAMMQ(1.0f, x), std::exp(-x), 2e-6f) << x;
  const float below = GAMMQ(1.0f, std::nextafter(2.0f, 0.0f));
  const float at = GAMMQ(1.0f, 2.0f);
  EXPECT_NEAR(below, at, 1e-6f);
  // Other orders against the closed form Q(2, x) = (1 + x) exp(-x).
  for (float x : {0.5f, 2.9f, 3.1f, 8.0f}) EXPECT_NEAR(GAMMQ(2.0f, x), (1 + x) * std::exp(-x), 2e-6f) << x;
}

TEST_F(Gammq, ParametersAndSeriesDirectly) {
  float gamser, gln, gammcf;
  GSER(gamser, 1.0f, 1.0f, gln);
  EXPECT_NEAR(gamser, 1.0f - std::exp(-1.0f), 1e-6f);
  EXPECT_NEAR(gln, 0.0f, 1e-6f);
  GCF(gammcf, 1.0f, 4.0f, gln);
  EXPECT_NEAR(gammcf, std::exp(-4.0f), 1e-6f);
}

TEST_F(Gammq, OutOfDomainReportsAndGoesOn) {
  // x < 0: message 210, then the series writes 208 and gives P = 0.
  EXPECT_EQ(GAMMQ(1.0f, -1.0f), 1.0f);
  EXPECT_EQ(lines_with("gammq___210"), 1);
  EXPECT_EQ(lines_with("gser____208"), 1);
  // A large a needs more than 100 terms: message 209, the last sum is used.
  const float q = GAMMQ(2000.0f, 1900.0f);
  EXPECT_EQ(lines_with("gser____209"), 1);
  EXPECT_TRUE(std::isfinite(q));
}

TEST_F(Betai, EdgesAndClosedForms) {
  EXPECT_EQ(BETAI(2.0f, 3.0f, 0.0f), 0.0f);
  EXPECT_EQ(BETAI(2.0f, 3.0f, 1.0f), 1.0f);
  for (float x : {0.1f, 0.3f, 0.5f, 0.7f, 0.95f}) {
    EXPECT_NEAR(BETAI(1.0f, 1.0f, x), x, 1e-6f) << x;
    // I_x(2, 3) = 12 x^2 (1/2 - 2x/3 + x^2/4).
    EXPECT_NEAR(BETAI(2.0f, 3.0f, x), 12 * x * x * (0.5f - 2 * x / 3 + x * x / 4), 1e-5f) << x;
  }
  BETAI(1.0f, 1.0f, 1.5f);
  EXPECT_EQ(lines_with("betai___211"), 1);
}

TEST(Linfit, ExactLineUnweightedAndWeighted) {
  const std::vector<float> x{0, 1, 2}, y{2, 5, 8}, sig{1, 1, 1};
  float a, b, siga, sigb, chi2, q;
  LINFIT(x, y, 3, sig, 0, a, b, siga, sigb, chi2, q);
  EXPECT_NEAR(a, 2.0f, 1e-6f);
  EXPECT_NEAR(b, 3.0f, 1e-6f);
  EXPECT_NEAR(chi2, 0.0f, 1e-10f);
  EXPECT_EQ(q, 1.0f);
  EXPECT_NEAR(siga, 0.0f, 1e-5f);
  EXPECT_NEAR(sigb, 0.0f, 1e-5f);

  // Weighted, scattered points: b and a of the weighted normal equations.
  const std::vector<float> x2{0, 1, 2, 3}, y2{1, 2.5f, 2.5f, 4}, s2{1, 0.5f, 0.5f, 1};
  LINFIT(x2, y2, 4, s2, 1, a, b, siga, sigb, chi2, q);
  // Weights 1, 4, 4, 1: S = 10, Sx = 15, Sy = 25, Sxx = 29, Sxy = 42.
  const float det = 10 * 29 - 15 * 15;
  EXPECT_NEAR(b, (10 * 42.0f - 15 * 25) / det, 1e-5f);
  EXPECT_NEAR(a, (29 * 25 - 15 * 42.0f) / det, 1e-5f);
  EXPECT_NEAR(sigb, std::sqrt(10 / det), 1e-5f);
  EXPECT_NEAR(siga, std::sqrt(29 / det), 1e-5f);
  EXPECT_GT(q, 0.0f);
  EXPECT_LE(q, 1.0f);
  EXPECT_NEAR(q, std::exp(-0.5f * chi2), 1e-5f);  // two degrees of freedom
}

TEST(Pearsn, PerfectAndPartialCorrelation) {
  std::vector<float> x, y;
  for (int i = 0; i < 20; ++i) {
    x.push_back(0.37f * i + 1.1f);
    y.push_back(2.9f * x.back() - 4.3f);
  }
  float r, prob, z;
  PEARSN(x, y, 20, r, prob, z);
  EXPECT_NEAR(r, 1.0f, 1e-6f);
  EXPECT_TRUE(std::isfinite(z));
  EXPECT_GT(z, 5.0f);
  EXPECT_LT(prob, 1e-6f);
  EXPECT_GE(prob, 0.0f);

  // Anti-correlated.
  std::vector<float> yn(y);
  for (float& v : yn) v = -v;
  PEARSN(x, yn, 20, r, prob, z);
  EXPECT_NEAR(r, -1.0f, 1e-6f);
  EXPECT_TRUE(std::isfinite(z));
  EXPECT_LT(z, -5.0f);

  // n = 5: sxy = 12, sxx = 10, syy = 21.2.  With three degrees of freedom
  // the two-sided t probability has the closed form
  // 1 - (2/pi) (atan(u) + u / (1 + u^2)), u = t / sqrt(3).
  const std::vector<float> a{1, 2, 3, 4, 5}, b{2, 1, 4, 3, 7};
  PEARSN(a, b, 5, r, prob, z);
  const double rd = 12.0 / std::sqrt(212.0);
  EXPECT_NEAR(r, rd, 1e-6);
  EXPECT_NEAR(z, 0.5 * std::log((1 + rd) / (1 - rd)), 1e-5);
  const double u = rd * std::sqrt(3.0 / (1 - rd * rd)) / std::sqrt(3.0);
  const double p2 = 1 - (2 / 3.14159265358979) * (std::atan(u) + u / (1 + u * u));
  EXPECT_NEAR(prob, p2, 1e-5);
}

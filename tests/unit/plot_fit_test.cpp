// Tests of the model fitting: noise-free data of known parameters are
// fitted back from a start away from them; the engine's handling of held
// parameters and its covariance; the request check; the model lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plot/fit_routines.h"

namespace {

using FIT_ROUTINES::FitResult;

struct FitCase {
  const char* name;
  FIT_ROUTINES::Model fn;
  std::vector<float> truth, start;
  float x0, dx;
};

// y of the model at n points x0, x0 + dx, ...; then the fit from start.
std::vector<float> fit(const FitCase& c, int n, std::vector<int> list, FitResult& r) {
  std::vector<float> x(static_cast<std::size_t>(n)), y(x.size()), sig(x.size());
  for (int i = 0; i < n; ++i) {
    x[static_cast<std::size_t>(i)] = c.x0 + c.dx * static_cast<float>(i);
    y[static_cast<std::size_t>(i)] = c.fn(std::span<const float>(&x[static_cast<std::size_t>(i)], 1), 1, c.truth,
                                          static_cast<int>(c.truth.size()));
  }
  std::vector<float> a(c.start.size());
  FIT_ROUTINES::LSQFIT(x, 1, 1, y, sig, n, c.start, a, list, static_cast<int>(a.size()), c.fn, 1e-12f, 1e-7f,
                       false, 1e20f, 100, r);
  return a;
}

TEST(PlotFit, NoiseFreeDataGiveTheirParameters) {
  const FitCase cases[] = {
      {"POWER", FIT_ROUTINES::FITPOWER, {2.0f, 3.0f, 1.5f}, {1.0f, 2.0f, 1.2f}, 1.0f, 0.5f},
      {"NORMAL", FIT_ROUTINES::FITNORMAL, {5.0f, 1.5f, 0.7f}, {4.5f, 1.0f, 0.3f}, 1.0f, 0.25f},
      {"POLYNOMIAL", FIT_ROUTINES::FITPOLY, {1.0f, -2.0f, 0.5f, 0.25f, -0.1f, 0.02f, -0.001f},
       {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, -2.0f, 0.1f},
  };
  for (const FitCase& c : cases) {
    FitResult r;
    const std::vector<float> a = fit(c, 40, {}, r);
    for (std::size_t i = 0; i < a.size(); ++i)
      EXPECT_NEAR(a[i], c.truth[i], 1e-3 * std::max(1.0f, std::fabs(c.truth[i]))) << c.name << " parameter " << i + 1;
    EXPECT_LT(r.chisq, 1e-4) << c.name;
    EXPECT_FLOAT_EQ(r.dof, 40.0f - static_cast<float>(a.size())) << c.name;
    EXPECT_FLOAT_EQ(r.q, 1.0f) << c.name;  // no user deviations
  }
}

TEST(PlotFit, HeldParameterKeepsItsValueAndHasNoCovariance) {
  // Parameter 3 held at its true value; entry 7 is outside and only counts
  // in the degrees of freedom.
  const FitCase c{"POWER", FIT_ROUTINES::FITPOWER, {2.0f, 3.0f, 1.5f}, {1.0f, 2.0f, 1.5f}, 1.0f, 0.5f};
  FitResult r;
  const std::vector<float> a = fit(c, 20, {1, 2, 7}, r);
  EXPECT_FLOAT_EQ(a[2], 1.5f);
  EXPECT_NEAR(a[0], 2.0f, 1e-3);
  EXPECT_NEAR(a[1], 3.0f, 1e-3);
  EXPECT_FLOAT_EQ(r.dof, 17.0f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.covar[static_cast<std::size_t>(2 * 3 + i)], 0.0f);
    EXPECT_EQ(r.covar[static_cast<std::size_t>(i * 3 + 2)], 0.0f);
  }
}

TEST(PlotFit, EmptyListVariesEveryParameter) {
  const FitCase c{"POWER", FIT_ROUTINES::FITPOWER, {2.0f, 3.0f, 1.5f}, {1.5f, 2.5f, 1.4f}, 1.0f, 0.5f};
  FitResult r;
  std::vector<float> x = {1, 2, 3, 4, 5}, y(5), sig(5), a(3);
  for (std::size_t i = 0; i < 5; ++i) y[i] = 2.0f + 3.0f * std::pow(x[i], 1.5f);
  std::vector<int> list;
  FIT_ROUTINES::LSQFIT(x, 1, 1, y, sig, 5, c.start, a, list, 3, c.fn, 0, 0, false, 0, 0, r);
  EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(sig, (std::vector<float>(5, 1.0f)));
}

TEST(PlotFit, RequestCheck) {
  int nidx = 5;
  FIT_ROUTINES::CHKPRM(3, 3, nidx, 1, 1);
  EXPECT_EQ(nidx, 0);  // a longer list than the model's parameters is dropped
  nidx = 2;
  FIT_ROUTINES::CHKPRM(3, 3, nidx, 1, 1);
  EXPECT_EQ(nidx, 2);
  EXPECT_EXIT(FIT_ROUTINES::CHKPRM(3, 3, nidx, 1, 2), testing::ExitedWithCode(1), "");
  EXPECT_EXIT(FIT_ROUTINES::CHKPRM(2, 3, nidx, 1, 1), testing::ExitedWithCode(1), "");
}

TEST(PlotFit, ModelLookupByWholeWord) {
  struct Case {
    const char* word;
    int model;
  };
  const Case cases[] = {{"power", 4}, {"EXPONENTIAL2", 11}, {"", 1}, {"POWERS", 0}, {"POWER NORMAL", 0},
                        {"log-normal", 9}, {"BIPERIODIC", 17}};
  for (const Case& c : cases) EXPECT_EQ(FIT_ROUTINES::FIND_MODEL(c.word), c.model) << c.word;
}

TEST(PlotFit, GridEvaluation) {
  std::vector<float> x(4), y(4);
  const std::vector<float> a = {1.0f, 2.0f, 1.0f};
  int n = 1;
  FIT_ROUTINES::GETY(x, 1, a, 3, FIT_ROUTINES::FITPOWER, y, n, 0.0f, 3.0f, 4, true);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(x, (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(y, (std::vector<float>{1.0f, 3.0f, 5.0f, 7.0f}));
}

TEST(PlotFit, ValueAndDerivativesOfTheVariedParameters) {
  // y = 1 + 2x + 3x^2 at x = 2: 17; dy/da1 = 1, dy/da2 = x, dy/da3 = x^2.
  // Parameter 2 is held: its slot keeps what the caller put there, and
  // every parameter is back at its value afterwards.
  std::vector<float> a{1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  const std::vector<int> ia{1, 0, 1, 0, 0, 0, 0};
  std::vector<float> dyda(7, -7.0f);
  const float x[] = {2.0f};
  float y = 0.0f;
  FIT_ROUTINES::MODDER(x, 1, a, 7, y, dyda, FIT_ROUTINES::FITPOLY, ia);
  EXPECT_FLOAT_EQ(y, 17.0f);
  EXPECT_NEAR(dyda[0], 1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(dyda[1], -7.0f);
  EXPECT_NEAR(dyda[2], 4.0f, 1e-3f);
  EXPECT_FLOAT_EQ(dyda[3], -7.0f);
  EXPECT_EQ(a, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
  // A parameter at zero gets a fixed step and still its derivative.
  std::vector<int> all(7, 1);
  FIT_ROUTINES::DFUNCM(x, 1, a, 7, dyda, FIT_ROUTINES::FITPOLY, all);
  EXPECT_NEAR(dyda[1], 2.0f, 1e-3f);
  EXPECT_NEAR(dyda[6], 64.0f, 0.05f);
}

}  // namespace

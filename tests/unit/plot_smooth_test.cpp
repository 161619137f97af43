// Tests of the plot table's smoothing: the triangular running average with
// its cut-off windows, the column shift, and the cubic spline (its
// interpolation of a smooth function, its end conditions and the
// resampling of the table's x-y columns).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plot/smooth_routines.h"
#include "plot/table_common.h"
#include "plot/table_routines.h"

namespace {

using TABLE_COMMON::TABLE;

TEST(PlotSmooth, TriangularAverageWithCutOffWindows) {
  struct Case {
    std::vector<float> in;
    int h;
    std::vector<float> out;
  };
  const Case cases[] = {
      // Row 1: (0.2*0 + 0.1*3)/0.3; row 2: (0.1*0 + 0.2*3 + 0.1*0)/0.4.
      {{0.0f, 3.0f, 0.0f}, 1, {1.0f, 1.5f, 1.0f}},
      // A zero half width keeps every value.
      {{4.0f, -2.0f, 7.0f}, 0, {4.0f, -2.0f, 7.0f}},
      // A window wider than the column: weights 0.3, 0.2 over rows 1 and 2.
      {{1.0f, 6.0f}, 2, {3.0f, 4.0f}},
      // A line stays a line inside the column (symmetric window).
      {{0.0f, 1.0f, 2.0f, 3.0f, 4.0f}, 1, {1.0f / 3.0f, 1.0f, 2.0f, 3.0f, 11.0f / 3.0f}},
  };
  for (const Case& c : cases) {
    std::vector<float> y = c.in;
    SMOOTH_ROUTINES::SMTH(y, static_cast<int>(y.size()), c.h);
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], c.out[i], 1e-6) << "h " << c.h << " row " << i + 1;
  }
}

TEST(PlotSmooth, NegativeHalfWindowStops) {
  const std::vector<float> y = {1.0f, 2.0f};
  EXPECT_EXIT(SMOOTH_ROUTINES::AVERAGE(y, 1, -1, 2), testing::ExitedWithCode(1), "");
}

TEST(PlotSmooth, SplineThroughSineSamples) {
  // 21 samples over [0, pi] with the slopes of the end intervals.
  const int n = 21;
  std::vector<float> x(n), y(n), d(n);
  for (int i = 0; i < n; ++i) {
    x[static_cast<std::size_t>(i)] = static_cast<float>(i) * 3.14159265f / (n - 1);
    y[static_cast<std::size_t>(i)] = std::sin(x[static_cast<std::size_t>(i)]);
  }
  const float yp1 = (y[1] - y[0]) / (x[1] - x[0]), ypn = (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
  ASSERT_TRUE(SMOOTH_ROUTINES::SPLINE(x, y, n, yp1, ypn, d));
  double worst = 0.0;
  for (int k = 0; k <= 200; ++k) {
    const float xv = static_cast<float>(k) * 3.14159265f / 200.0f;
    worst = std::max<double>(worst, std::fabs(SMOOTH_ROUTINES::SPLINT(x, y, d, n, xv) - std::sin(xv)));
  }
  EXPECT_LT(worst, 1e-3);
  // Natural ends: zero second derivative at both ends; a cubic's own ends
  // are not zero, so the values differ from the sloped form.
  std::vector<float> dn(n);
  ASSERT_TRUE(SMOOTH_ROUTINES::SPLINE(x, y, n, 1e30f, 1e30f, dn));
  EXPECT_FLOAT_EQ(dn.front(), 0.0f);
  EXPECT_NEAR(dn.back(), 0.0f, 1e-6);
}

TEST(PlotSmooth, SplineRefusesEqualAbscissae) {
  const std::vector<float> x = {0.0f, 1.0f, 1.0f, 2.0f}, y = {0.0f, 1.0f, 2.0f, 3.0f};
  std::vector<float> d(4, -7.0f);
  EXPECT_FALSE(SMOOTH_ROUTINES::SPLINE(x, y, 4, 0.0f, 0.0f, d));
}

TEST(PlotSmooth, ResamplingReplacesTheColumns) {
  using namespace TABLE_COMMON;
  NCLM = 3;
  TABLE_ROUTINES::TABLE_ROWS(4);
  // A straight line x -> 2x + 1 and a third column that must stay.
  for (int r = 1; r <= 4; ++r) {
    TABLE(r, 1) = static_cast<float>(r - 1);
    TABLE(r, 2) = 2.0f * static_cast<float>(r - 1) + 1.0f;
    TABLE(r, 3) = 100.0f + static_cast<float>(r);
  }
  int n = 4;
  ASSERT_TRUE(SMOOTH_ROUTINES::SPLTAB(1, 2, n, 7));
  EXPECT_EQ(n, 7);
  for (int r = 1; r <= 7; ++r) {
    EXPECT_NEAR(TABLE(r, 1), 0.5f * static_cast<float>(r - 1), 1e-6);
    EXPECT_NEAR(TABLE(r, 2), static_cast<float>(r), 1e-5);
  }
  for (int r = 1; r <= 4; ++r) EXPECT_FLOAT_EQ(TABLE(r, 3), 100.0f + static_cast<float>(r));
  // One point: the first abscissa; none: an empty table.
  ASSERT_TRUE(SMOOTH_ROUTINES::SPLTAB(1, 2, n, 1));
  EXPECT_EQ(n, 1);
  EXPECT_FLOAT_EQ(TABLE(1, 1), 0.0f);
}

TEST(PlotSmooth, ShiftAndEvenSequence) {
  using namespace TABLE_COMMON;
  NCLM = 2;
  TABLE_ROUTINES::TABLE_ROWS(3);
  for (int r = 1; r <= 3; ++r) TABLE(r, 1) = TABLE(r, 2) = static_cast<float>(r);
  const std::vector<int> cols = {2};
  SMOOTH_ROUTINES::TRSTAB(2, 2, cols, 0.5f);
  EXPECT_FLOAT_EQ(TABLE(1, 2), 1.5f);
  EXPECT_FLOAT_EQ(TABLE(2, 2), 2.5f);
  EXPECT_FLOAT_EQ(TABLE(3, 2), 3.0f);  // beyond the point count
  EXPECT_FLOAT_EQ(TABLE(1, 1), 1.0f);  // not listed
  std::vector<float> t(5);
  SMOOTH_ROUTINES::TPARAM(t, 1.0f, 3.0f, 5);
  EXPECT_EQ(t, (std::vector<float>{1.0f, 1.5f, 2.0f, 2.5f, 3.0f}));
}

}  // namespace

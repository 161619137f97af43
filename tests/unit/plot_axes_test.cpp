// Tests of the plotting program's tick defaults, tick count and tick
// labels, and of the grey scale of the x-y plot's colour column.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plot/axes_module.h"
#include "plot/xy_plot_module.h"

namespace {

constexpr float U = -999.0f;

TEST(PlotTicks, DefaultsFromTheWindow) {
  struct Case {
    float wmin, wmax;
    float step, first, last;
    int ndec, count;
  };
  const Case cases[] = {
      {0.0f, 10.0f, 1.0f, 0.0f, 10.0f, -1, 11},
      {0.0f, 1.0f, 0.1f, 0.0f, 1.0f, 1, 11},
      {0.0f, 5.0f, 0.5f, 0.0f, 5.0f, 1, 11},
      {0.0f, 9.0f, 1.0f, 0.0f, 9.0f, -1, 10},
      {0.35f, 1.35f, 0.1f, 0.4f, 1.35f, 1, 10},   // first multiple at or above the minimum
      {-2.35f, 0.0f, 0.2f, -2.2f, 0.0f, 1, 12},   // negative minimum, not a multiple
      {-2.0f, 2.0f, 0.5f, -1.5f, 2.0f, 1, 8},     // negative multiple: the next one above
      {0.0f, 0.03f, 0.002f, 0.0f, 0.03f, 3, 16},
  };
  for (const Case& c : cases) {
    float step = U, first = U, last = U;
    int m1 = -999, every = -999, ndec = -999;
    AXES_MODULE::TICKS(c.wmin, c.wmax, step, first, last, m1, every, ndec);
    EXPECT_NEAR(step, c.step, 1e-6f) << c.wmin << " " << c.wmax;
    EXPECT_NEAR(first, c.first, 1e-5f) << c.wmin << " " << c.wmax;
    EXPECT_FLOAT_EQ(last, c.last);
    EXPECT_EQ(m1, 1);
    EXPECT_EQ(every, 2);
    EXPECT_EQ(ndec, c.ndec) << c.wmin << " " << c.wmax;
    EXPECT_EQ(AXES_MODULE::NUMTCK(first, step, last), c.count) << c.wmin << " " << c.wmax;
  }
}

TEST(PlotTicks, GivenValuesStayAndEmptyWindowLeavesStepUndefined) {
  float step = 2.5f, first = 1.0f, last = 7.0f;
  int m1 = 2, every = 3, ndec = 4;
  AXES_MODULE::TICKS(0.0f, 10.0f, step, first, last, m1, every, ndec);
  EXPECT_FLOAT_EQ(step, 2.5f);
  EXPECT_FLOAT_EQ(first, 1.0f);
  EXPECT_FLOAT_EQ(last, 7.0f);
  EXPECT_EQ(m1, 2);
  EXPECT_EQ(every, 3);
  EXPECT_EQ(ndec, 4);
  // A window of no width has no step to offer (the axes refuse it).
  step = U, first = U, last = U;
  AXES_MODULE::TICKS(3.0f, 3.0f, step, first, last, m1, every, ndec);
  EXPECT_FLOAT_EQ(step, U);
  EXPECT_FLOAT_EQ(first, U);
}

TEST(PlotTicks, CountEdges) {
  EXPECT_EQ(AXES_MODULE::NUMTCK(5.0f, 1.0f, 4.0f), 0);   // last below first
  EXPECT_EQ(AXES_MODULE::NUMTCK(0.0f, 0.1f, 1.0f), 11);  // rounding of the last tick kept
  EXPECT_EQ(AXES_MODULE::NUMTCK(0.0f, 0.0f, 1.0f), 0);   // no step, no ticks
  EXPECT_EQ(AXES_MODULE::NUMTCK(0.0f, -1.0f, 1.0f), 0);
}

std::vector<std::string> labels(float first, float step, int n, int ndec, int m1, int every, float factor,
                                bool suffix) {
  std::vector<std::string> l(AXES_MODULE::MAXTCK);
  const int m = AXES_MODULE::AXSLBL(first, step, n, ndec, m1, every, l, factor, suffix);
  l.resize(static_cast<std::size_t>(m));
  return l;
}

TEST(PlotTicks, Labels) {
  using V = std::vector<std::string>;
  EXPECT_EQ(labels(0.0f, 1.0f, 11, -1, 1, 2, 1.0f, false), (V{"0", "2", "4", "6", "8", "10"}));
  EXPECT_EQ(labels(0.0f, 0.1f, 11, 1, 1, 2, 1.0f, false), (V{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
  // A major tick every third from the second.
  EXPECT_EQ(labels(0.0f, 1.0f, 8, -1, 2, 3, 1.0f, false), (V{"1", "4", "7"}));
  // A factor of 1000 with the suffix: 0.002 reads 2 and E-3.
  EXPECT_EQ(labels(0.0f, 0.002f, 3, 1, 1, 2, 1000.0f, true), (V{"0.0E-3", "4.0E-3"}));
  EXPECT_EQ(labels(0.002f, 0.001f, 1, -1, 1, 1, 1000.0f, true), (V{"2E-3"}));
  // Negative decimals round to the nearest whole number.
  EXPECT_EQ(labels(-1.6f, 1.0f, 2, -5, 1, 1, 1.0f, false), (V{"-2", "-1"}));
  EXPECT_TRUE(labels(5.0f, 1.0f, 0, -1, 1, 2, 1.0f, false).empty());
  // Ticks from -0.4 by 0.1 reach zero a rounding error below it: "0.0".
  EXPECT_EQ(labels(-0.4f, 0.1f, 9, 1, 1, 2, 1.0f, false), (V{"-0.4", "-0.2", "0.0", "0.2", "0.4"}));
}

TEST(PlotTicksDeathTest, MoreLabelsThanRoomStop) {
  EXPECT_EXIT(labels(0.0f, 1.0f, 120, -1, 1, 1, 1.0f, false), testing::ExitedWithCode(1), "");
}

TEST(PlotGrey, GradedTwoLevelAndEqualBounds) {
  float s = 0.0f, c = 0.0f;
  XY_PLOT_MODULE::HUE_SCALE(10.0f, 20.0f, s, c);
  EXPECT_FLOAT_EQ(XY_PLOT_MODULE::GRAYNESS("GRAY", 10.0f, 10.0f, 20.0f, s, c, 0.0f, 0.5f), 0.0f);
  EXPECT_FLOAT_EQ(XY_PLOT_MODULE::GRAYNESS("gray", 15.0f, 10.0f, 20.0f, s, c, 0.0f, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(XY_PLOT_MODULE::GRAYNESS("GRAY", 20.0f, 10.0f, 20.0f, s, c, 0.0f, 0.5f), 0.5f);
  // Graded values are clamped to 0..1.
  EXPECT_FLOAT_EQ(XY_PLOT_MODULE::GRAYNESS("GRAY", 100.0f, 10.0f, 20.0f, s, c, 0.0f, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(XY_PLOT_MODULE::GRAYNESS("GRAY", -100.0f, 10.0f, 20.0f, s, c, 0.0f, 0.5f), 0.0f);
  // Two-level mode: inside and outside the range, unordered outside.
  EXPECT_FLOAT_EQ(XY_PLOT_MODULE::GRAYNESS("LEVELS", 12.0f, 10.0f, 20.0f, s, c, 0.1f, 0.9f), 0.1f);
  EXPECT_FLOAT_EQ(XY_PLOT_MODULE::GRAYNESS("LEVELS", 25.0f, 10.0f, 20.0f, s, c, 0.1f, 0.9f), 0.9f);
  EXPECT_FLOAT_EQ(XY_PLOT_MODULE::GRAYNESS("LEVELS", std::nanf(""), 10.0f, 20.0f, s, c, 0.1f, 0.9f), 0.9f);
  // Equal bounds give a defined hue, never NaN.
  XY_PLOT_MODULE::HUE_SCALE(7.0f, 7.0f, s, c);
  const float g = XY_PLOT_MODULE::GRAYNESS("GRAY", 7.0f, 7.0f, 7.0f, s, c, 0.0f, 0.5f);
  EXPECT_FLOAT_EQ(g, 0.0f);
}

}  // namespace

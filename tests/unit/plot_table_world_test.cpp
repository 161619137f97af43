// Tests of the plotting program's table word typing, line selection and
// column check, and of the world window's placements, trimmed extremes and
// default bounds, the extremes and widening helpers, the page position of a
// paper point, and the bar numbers of the histogram.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "plot/plot_coordinates.h"
#include "plot/table_columns.h"
#include "plot/table_common.h"
#include "plot/table_routines.h"
#include "plot/world_module.h"
#include "plot/xy_plot_module.h"

namespace {

TEST(PlotTable, WordKinds) {
  struct Case {
    const char* word;
    int kind;
  };
  const Case cases[] = {{"12", TABLE_ROUTINES::KIND_INT},    {"12.", TABLE_ROUTINES::KIND_REAL},
                        {"1.5E3", TABLE_ROUTINES::KIND_REAL}, {"-7", TABLE_ROUTINES::KIND_INT},
                        {"on", TABLE_ROUTINES::KIND_LOGICAL}, {"OFF", TABLE_ROUTINES::KIND_LOGICAL},
                        {"abc", TABLE_ROUTINES::KIND_STRING}, {"", TABLE_ROUTINES::KIND_STRING}};
  for (const Case& c : cases) {
    int kind = 0, iv = 0;
    float rv = 0.0f;
    std::string sv;
    bool lv = false;
    TABLE_ROUTINES::ELMTYP(c.word, kind, iv, rv, sv, lv);
    EXPECT_EQ(kind, c.kind) << c.word;
  }
}

TEST(PlotTable, LinesKeptByBoundsAndModulus) {
  auto kept = [](int first, int last, int modulus) {
    std::vector<int> k;
    for (int i = 1; i <= 12; ++i)
      if (TABLE_ROUTINES::TAKE_LINE(i, first, last, modulus)) k.push_back(i);
    return k;
  };
  EXPECT_EQ(kept(0, 0, 3), (std::vector<int>{3, 6, 9, 12}));
  EXPECT_EQ(kept(5, 9, 1), (std::vector<int>{5, 6, 7, 8, 9}));
  EXPECT_EQ(kept(-999, -999, 1).size(), 12u);
}

TEST(PlotTable, ColumnCheckMakesOneIndexColumn) {
  using namespace TABLE_COMMON;
  NCLM = 3;
  INDEX_COLUMN = 0;
  TABLE_ROUTINES::TABLE_ROWS(5);
  int c = 0;
  TABLE_ROUTINES::COLMN(c, 5, true);
  EXPECT_EQ(c, 4);
  EXPECT_EQ(NCLM, 4);
  for (int r = 1; r <= 5; ++r) EXPECT_FLOAT_EQ(TABLE(r, 4), static_cast<float>(r));
  // A later out-of-range index reuses it; a valid one stays.
  int d = 9, e = 2;
  TABLE_ROUTINES::COLMN(d, 5, false);
  TABLE_ROUTINES::COLMN(e, 5, true);
  EXPECT_EQ(d, 4);
  EXPECT_EQ(e, 2);
  EXPECT_FLOAT_EQ(TABLE(3, 4), 1.0f);
  NCLM = 0;
  INDEX_COLUMN = 0;
}

TEST(PlotWorld, PlacementAcrossThePage) {
  float x0, y0, x1, y1, a;
  WORLD_MODULE::POSITION(15, 0, x0, y0, x1, y1, a);
  EXPECT_FLOAT_EQ(x0, 17.5f);
  EXPECT_FLOAT_EQ(y0, 5.5f);
  EXPECT_FLOAT_EQ(x1, 36.5f);
  EXPECT_NEAR(y1, 19.75f, 1e-3f);
  EXPECT_FLOAT_EQ(a, 90.0f);
  EXPECT_EXIT(WORLD_MODULE::POSITION(1, 3, x0, y0, x1, y1, a), ::testing::ExitedWithCode(1), "");
}

TEST(PlotWorld, TrimmedExtremes) {
  std::vector<float> v(100);
  for (int i = 0; i < 100; ++i) v[static_cast<std::size_t>(i)] = static_cast<float>(100 - i);
  float lo = 0, hi = 0;
  WORLD_MODULE::RMINMAXV(v, 0.9f, lo, hi);
  EXPECT_FLOAT_EQ(lo, 10.0f);
  EXPECT_FLOAT_EQ(hi, 91.0f);
  WORLD_MODULE::RMINMAXV(v, 1.0f, lo, hi);
  EXPECT_FLOAT_EQ(lo, 1.0f);
  EXPECT_FLOAT_EQ(hi, 100.0f);
}

TEST(PlotWorld, DefaultBoundsAreWidened) {
  using namespace TABLE_COMMON;
  struct Case {
    float a, b, xmin_given, xmin, xmax;
  };
  const Case cases[] = {
      {2.0f, 12.0f, -999.0f, 1.0f, 13.1f},
      {0.3f, 10.0f, -999.0f, 0.0f, 11.0f},
      {-5.0f, -0.1f, -999.0f, -5.49f, 0.0f},
      {2.0f, 12.0f, 0.0f, 0.0f, 13.2f},  // a given XMIN stays
  };
  NCLM = 1;
  TABLE_ROUTINES::TABLE_ROWS(2);
  for (const Case& c : cases) {
    TABLE(1, 1) = c.a;
    TABLE(2, 1) = c.b;
    const int cols[] = {1};
    float xmin = c.xmin_given, xmax = -999.0f, ymin = -999.0f, ymax = -999.0f;
    WORLD_MODULE::RANGE1(cols, cols, 2, -999.0f, xmin, ymin, xmax, ymax);
    EXPECT_NEAR(xmin, c.xmin, 1e-4f) << c.a;
    EXPECT_NEAR(xmax, c.xmax, 1e-4f) << c.a;
  }
  NCLM = 0;
}

TEST(PlotWorld, ArrayWindowHoldsEveryCell) {
  // A 100 by 50 array: undefined bounds become 0, NX + 1 and NY + 1; a
  // bound the script gave stays.
  float xmin = -999.0f, ymin = -999.0f, xmax = -999.0f, ymax = -999.0f;
  WORLD_MODULE::RANGE2(100, 50, xmin, ymin, xmax, ymax);
  EXPECT_EQ(xmin, 0.0f);
  EXPECT_EQ(ymin, 0.0f);
  EXPECT_EQ(xmax, 101.0f);
  EXPECT_EQ(ymax, 51.0f);
  xmin = 10.5f, ymin = -999.0f, xmax = 20.5f, ymax = -999.0f;
  WORLD_MODULE::RANGE2(100, 50, xmin, ymin, xmax, ymax);
  EXPECT_EQ(xmin, 10.5f);
  EXPECT_EQ(xmax, 20.5f);
  EXPECT_EQ(ymax, 51.0f);
}

TEST(PlotWorld, ExtremesReadOnlyTheRowsAsked) {
  // Two columns of three rows with leading dimension 4: the fourth entry
  // of each column lies outside and holds the true extremes.
  const std::vector<float> a{3.0f, -2.0f, 5.0f, -100.0f, 7.0f, 1.0f, 0.5f, 100.0f};
  EXPECT_FLOAT_EQ(WORLD_MODULE::RMIN(a, 3, 2, 4), -2.0f);
  EXPECT_FLOAT_EQ(WORLD_MODULE::RMAX(a, 3, 2, 4), 7.0f);
  EXPECT_FLOAT_EQ(WORLD_MODULE::RMINV(a, 2), -2.0f);
  EXPECT_FLOAT_EQ(WORLD_MODULE::RMAXV(a, 2), 3.0f);
  EXPECT_FLOAT_EQ(WORLD_MODULE::RMINV(a, 0), 9.9e20f);
  EXPECT_FLOAT_EQ(WORLD_MODULE::RMAXV(a, 0), -9.9e20f);

  // Listed table columns, plain and trimmed: column 2 runs 1..10, column 1
  // 101..110; the plain extremes span both; trimmed to 0.8 of the points,
  // each column gives its second smallest and second largest value.
  using namespace TABLE_COMMON;
  NCLM = 2;
  TABLE_ROUTINES::TABLE_ROWS(10);
  for (int r = 1; r <= 10; ++r) TABLE(r, 1) = 100.0f + static_cast<float>(r), TABLE(r, 2) = static_cast<float>(r);
  const int both[] = {2, 1};
  EXPECT_FLOAT_EQ(TABLE_COLUMNS::RMINA(10, both), 1.0f);
  EXPECT_FLOAT_EQ(TABLE_COLUMNS::RMAXA(10, both), 110.0f);
  EXPECT_FLOAT_EQ(TABLE_COLUMNS::RMAXA(0, both), -9.9e20f);
  float lo = 0.0f, hi = 0.0f;
  WORLD_MODULE::RMINMAXA(10, both, 0.8f, lo, hi);
  EXPECT_FLOAT_EQ(lo, 2.0f);
  EXPECT_FLOAT_EQ(hi, 109.0f);
  NCLM = 0;
}

TEST(PlotWorld, WideningAtTheEdgesOfTheZeroRule) {
  struct Case {
    float lo, hi, f, m, p;
  };
  // A minimum from 0 to below a twentieth of the range goes to 0; exactly a
  // twentieth is moved down like any other.  The same mirrored for the
  // maximum.
  const Case cases[] = {
      {0.0f, 10.0f, 0.1f, 0.0f, 11.0f},
      {0.49f, 10.49f, 0.1f, 0.0f, 11.49f},
      {0.5f, 10.5f, 0.1f, -0.5f, 11.5f},
      {-10.0f, 0.0f, 0.1f, -11.0f, 0.0f},
      {-10.5f, -0.5f, 0.1f, -11.5f, 0.5f},
      {-1.0f, 1.0f, 0.25f, -1.5f, 1.5f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(WORLD_MODULE::EXTNDM(c.lo, c.hi, c.f), c.m, 1e-5f) << c.lo << " " << c.hi;
    EXPECT_NEAR(WORLD_MODULE::EXTNDP(c.lo, c.hi, c.f), c.p, 1e-5f) << c.lo << " " << c.hi;
  }
}

TEST(PlotWorld, InsertionShiftsTheTail) {
  struct Case {
    std::vector<int> v;
    int position, length;
    std::vector<int> after;
  };
  const Case cases[] = {
      {{4, 5}, 1, 2, {9, 4, 5}},
      {{4, 5, 6}, 2, 3, {4, 9, 5, 6}},
      {{4, 5}, 3, 2, {4, 5, 9}},
      {{}, 1, 0, {9}},
      {{4, 5, 6, 7}, 1, 2, {9, 4, 5, 7}},  // entries past the length stay
  };
  for (Case c : cases) {
    WORLD_MODULE::INSVEC(c.v, c.position, c.length, 9);
    EXPECT_EQ(c.v, c.after) << c.position << " " << c.length;
  }
}

TEST(PlotWorld, PagePositionOfAPaperPoint) {
  using namespace PLOT_COORDINATES;
  // Scale 100 and 50, turned 90 degrees, moved by (300, 200): the paper
  // point (1, 2) turns to (-2, 1), then lands on (100, 250).
  PSX = 100.0f, PSY = 50.0f, PTX = 300.0f, PTY = 200.0f, PCOS = 0.0f, PSIN = 1.0f;
  float xb = 0.0f, yb = 0.0f;
  PLOT2BASE(1.0f, 2.0f, xb, yb);
  EXPECT_FLOAT_EQ(xb, 100.0f);
  EXPECT_FLOAT_EQ(yb, 250.0f);
  PSX = PSY = PTX = PTY = 0.0f, PCOS = 1.0f, PSIN = 0.0f;
}

TEST(PlotHistogram, BarNumbers) {
  struct Case {
    float x;
    int centred, shifted;
  };
  // Five bars of width 2, the first centred on 10 (INDHST) or starting at
  // 11 (INDHST2); values below and above the bars, and a value that is not
  // a number, stay within bars 1 to 5.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{9.0f, 1, 1},  {10.9f, 1, 1}, {11.0f, 2, 1}, {12.9f, 2, 1}, {13.0f, 3, 2},
                        {5.0f, 1, 1},  {-50.0f, 1, 1}, {18.9f, 5, 4}, {19.0f, 5, 5}, {99.0f, 5, 5},
                        {nan, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(XY_PLOT_MODULE::INDHST(c.x, 5, 10.0f, 2.0f), c.centred) << c.x;
    EXPECT_EQ(XY_PLOT_MODULE::INDHST2(c.x, 5, 10.0f, 2.0f), c.shifted) << c.x;
  }
}

}  // namespace

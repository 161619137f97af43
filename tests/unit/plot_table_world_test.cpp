// Tests of the plotting program's table word typing, line selection and
// column check, and of the world window's placements, trimmed extremes and
// default bounds.
#include <gtest/gtest.h>

#include <vector>

#include "plot/table_common.h"
#include "plot/table_routines.h"
#include "plot/world_module.h"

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

}  // namespace

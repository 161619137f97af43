// Value lists of the script variables and their record tables: growth to
// max(m, 6c/5), counts that shrink while storage stays, 150-character string
// values, and tables of records that move whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture_unit6.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

using namespace ALLOC_ROUTINES;

namespace {

template <typename R>
int cap(const R& r) {
  return r.VAL.allocated() ? r.VAL.ubound() : 0;
}

// A value list with capacity c and count n (values 1..n set to 1..n).
TYPES::INTVARS int_list(int c, int n) {
  TYPES::INTVARS v;
  if (c > 0) ALLOC1INT(v.VAL, 1, c, false, "test", "vars%val");
  for (int i = 1; i <= n; ++i) v.VAL(i) = i;
  v.NVAL = n;
  return v;
}

}  // namespace

TEST(VariableLists, GrowthRuleOnSingleStores) {
  struct Case { int c, n, i, want_cap, want_count; };
  const Case cases[] = {
      {0, 0, 1, 1, 1},     // no storage yet: exactly what is needed
      {4, 4, 5, 5, 5},     // six fifths of 4 is 4: grows to exactly 5
      {10, 10, 11, 12, 11},
      {2, 2, 6, 6, 6},     // a gap: values 3 to 5 are 0
      {5, 3, 2, 5, 3},     // inside the count: count stays
  };
  for (const auto& c : cases) {
    auto v = int_list(c.c, c.n);
    SET1INTVARS(v, c.i, 99, "test");
    EXPECT_EQ(cap(v), c.want_cap) << "capacity " << c.c << " store at " << c.i;
    EXPECT_EQ(GETDIM1INTVARS(v), c.want_count) << "capacity " << c.c << " store at " << c.i;
    EXPECT_EQ(GET1INTVARS(v, c.i), 99);
    for (int k = 1; k <= c.n; ++k) {
      if (k != c.i) {
        EXPECT_EQ(GET1INTVARS(v, k), k);
      }
    }
    for (int k = c.n + 1; k < c.i; ++k) EXPECT_EQ(GET1INTVARS(v, k), 0);
  }
}

TEST(VariableLists, RealAndLogicalTwins) {
  TYPES::REALVARS r;
  for (int i = 1; i <= 10; ++i) SET1REALVARS(r, i, 0.5f * i, "test");
  ASSERT_EQ(cap(r), 10);  // below capacity 5 each append grows by one
  SET1REALVARS(r, 11, 7.0f, "test");
  EXPECT_EQ(cap(r), 12);
  EXPECT_FLOAT_EQ(GET1REALVARS(r, 10), 5.0f);

  TYPES::LOGVARS l;
  SETDIM1LOGVARS(l, 3, "test");
  SET1LOGVARS(l, 2, true, "test");
  EXPECT_EQ(GETDIM1LOGVARS(l), 3);
  EXPECT_FALSE(GET1LOGVARS(l, 1));
  EXPECT_TRUE(GET1LOGVARS(l, 2));
}

TEST(VariableLists, CountsShrinkStorageStays) {
  auto v = int_list(10, 10);
  SETDIM1INTVARS(v, 100, "test");
  EXPECT_EQ(cap(v), 100);
  EXPECT_EQ(GET1INTVARS(v, 10), 10);

  TYPES::STRVARS s;
  for (int i = 1; i <= 5; ++i) SET1STRVARS(s, i, std::string(1, char('a' + i - 1)), "test");
  ASSERT_EQ(cap(s), 5);
  SETDIM1STRVARS(s, 0, "test");
  EXPECT_EQ(GETDIM1STRVARS(s), 0);
  EXPECT_EQ(cap(s), 5);
  SETDIM1STRVARS(s, 5, "test");
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(velk::trimmed(GET1STRVARS(s, i)), std::string(1, char('a' + i - 1)));
}

TEST(VariableLists, StringValuesAre150Characters) {
  TYPES::STRVARS s;
  EXPECT_TRUE(SET1STRVARS(s, 1, std::string(150, 'x') + "   ", "test"));
  SET1STRVARS(s, 2, "abc", "test");
  EXPECT_EQ(GET1STRVARS(s, 1), std::string(150, 'x'));
  EXPECT_EQ(GET1STRVARS(s, 2), "abc" + std::string(147, ' '));

  // Fields of another length are padded; the count becomes max(count, j).
  const std::vector<std::string> src = {"ab  ", "cd  "};
  SET11STRVARS(s, 3, 4, src, "test");
  EXPECT_EQ(GETDIM1STRVARS(s), 4);
  EXPECT_EQ(GET1STRVARS(s, 3), "ab" + std::string(148, ' '));
  EXPECT_EQ(GET1STRVARS(s, 4), "cd" + std::string(148, ' '));
  auto got = GET11STRVARS(s, 2, 3);
  ASSERT_EQ(got.extent(), 2);
  EXPECT_EQ(got(1).size(), 150u);
  EXPECT_EQ(velk::trimmed(got(2)), "ab");
}

// A string value longer than its field is refused with message 777, never
// cut (a cut file name could name another file): nothing of a refused set is
// stored, and under the default STOP_ON_ERROR the run ends.
TEST(VariableLists, StringValueLongerThanItsFieldIsRefused) {
  velk_test::CaptureUnit6 log;
  IO_ROUTINES::set_control_value(7, 1, 99);
  TYPES::STRVARS s;
  s.NAME = velk::fit("FILE", TYPES_CONSTANTS::LENVARNAM);
  SET1STRVARS(s, 1, "input.ali", "test");
  EXPECT_FALSE(SET1STRVARS(s, 1, std::string(151, 'x'), "test"));
  EXPECT_EQ(velk::trimmed(GET1STRVARS(s, 1)), "input.ali");
  const std::vector<std::string> src = {"a", std::string(160, 'b')};
  EXPECT_FALSE(SET11STRVARS(s, 1, 2, src, "test"));
  EXPECT_EQ(GETDIM1STRVARS(s), 1);
  EXPECT_EQ(velk::trimmed(GET1STRVARS(s, 1)), "input.ali");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 4u);  // each message and its second text line
  EXPECT_EQ(lines[0].substr(0, 14), "test____777E> ");
  EXPECT_NE(lines[1].find("151     150 FILE"), std::string::npos) << lines[1];
  EXPECT_NE(lines[3].find("160     150 FILE"), std::string::npos) << lines[3];
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 1);
  IO_ROUTINES::set_control_value(8, 1, 0);
  IO_ROUTINES::set_control_value(7, 1, 1);
  EXPECT_EXIT(SET1STRVARS(s, 1, std::string(151, 'x'), "test"), ::testing::ExitedWithCode(1), "");
}

// A string value may be one of the list's own: stored in place when the
// list has room, copied first when the list must grow (and so move).
TEST(VariableLists, StringValueTakenFromTheListItself) {
  struct Case { int from, to; };
  const Case cases[] = {{1, 2}, {2, 2}, {3, 1}, {1, 4}, {2, 9}};
  for (const auto& c : cases) {
    TYPES::STRVARS s;
    for (int i = 1; i <= 3; ++i) SET1STRVARS(s, i, "code " + std::string(20, char('a' + i - 1)), "test");
    ASSERT_EQ(cap(s), 3);
    const std::string want = GET1STRVARS(s, c.from);
    SET1STRVARS(s, c.to, s.VAL(c.from), "test");
    EXPECT_EQ(GET1STRVARS(s, c.to), want) << c.from << " to " << c.to;
    EXPECT_EQ(GETDIM1STRVARS(s), std::max(3, c.to));
    for (int i = 1; i <= 3; ++i)
      if (i != c.to) {
        EXPECT_EQ(velk::trimmed(GET1STRVARS(s, i)), "code " + std::string(20, char('a' + i - 1)));
      }
  }
}

TEST(VariableLists, RunsAndEmptyRanges) {
  TYPES::INTVARS v;
  const std::vector<int> src = {4, 5, 6};
  SET11INTVARS(v, 2, 4, src, "test");
  EXPECT_EQ(GETDIM1INTVARS(v), 4);
  EXPECT_EQ(GET1INTVARS(v, 1), 0);
  EXPECT_EQ(GET1INTVARS(v, 4), 6);
  EXPECT_EQ(GET11INTVARS(v, 4, 3).extent(), 0);
  // j < i copies nothing and keeps the count.
  SET11INTVARS(v, 3, 2, src, "test");
  EXPECT_EQ(GETDIM1INTVARS(v), 4);
  EXPECT_EQ(GET1INTVARS(v, 3), 5);
  // A source shorter than the range is not read past its end.
  SET11INTVARS(v, 1, 6, std::vector<int>{9}, "test");
  EXPECT_EQ(GETDIM1INTVARS(v), 6);
  EXPECT_EQ(GET1INTVARS(v, 1), 9);
  EXPECT_EQ(GET1INTVARS(v, 2), 4);
  // An index below 1 stores nothing.
  SET1INTVARS(v, 0, 7, "test");
  EXPECT_EQ(GET1INTVARS(v, 0), 0);
}

TEST(VariableLists, RecordTablesMoveWholeRecords) {
  TYPES::STRLIST t;
  ALLOC1STRVARS(t.DAT, 1, 64, false, "test", "vars%strs%dat");
  for (int i = 1; i <= 64; ++i) {
    auto& r = t.DAT(i);
    r.NAME = velk::fit("V" + std::to_string(i), 30);
    SET1STRVARS(r, 1, "value " + std::to_string(i), "test");
    r.FIXSIZE = i % 2 == 0;
  }
  t.N = 64;
  SETDIM1STRLIST(t, 65, "test");
  ASSERT_EQ(t.DAT.ubound(), 76);  // six fifths of 64, cut
  EXPECT_EQ(GETDIM1STRLIST(t), 65);
  for (int i = 1; i <= 64; ++i) {
    EXPECT_EQ(velk::trimmed(t.DAT(i).NAME), "V" + std::to_string(i));
    EXPECT_EQ(velk::trimmed(GET1STRVARS(t.DAT(i), 1)), "value " + std::to_string(i));
    EXPECT_EQ(t.DAT(i).NVAL, 1);
    EXPECT_EQ(t.DAT(i).FIXSIZE, i % 2 == 0);
  }
  for (int i = 65; i <= 76; ++i) {
    EXPECT_FALSE(t.DAT(i).VAL.allocated());
    EXPECT_EQ(t.DAT(i).NVAL, 0);
    EXPECT_FALSE(t.DAT(i).FIXSIZE);
  }
  // A table never shrinks through the setters.
  SETDIM1STRLIST(t, 3, "test");
  EXPECT_EQ(t.DAT.ubound(), 76);
  EXPECT_EQ(velk::trimmed(t.DAT(10).NAME), "V10");
}

TEST(VariableLists, RecordTableResizeWithoutKeepEmptiesRecords) {
  TYPES::INTLIST t;
  ALLOC1INTVARS(t.DAT, 1, 4, false, "test", "vars%ints%dat");
  SET1INTVARS(t.DAT(2), 1, 5, "test");
  ALLOC1INTVARS(t.DAT, 1, 4, true, "test", "vars%ints%dat");
  EXPECT_EQ(GET1INTVARS(t.DAT(2), 1), 5);
  ALLOC1INTVARS(t.DAT, 1, 4, false, "test", "vars%ints%dat");
  EXPECT_FALSE(t.DAT(2).VAL.allocated());
  EXPECT_EQ(t.DAT(2).NVAL, 0);
}

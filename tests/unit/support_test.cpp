// Tests of the support kit: the growable array, fixed texts, the formatter,
// the list-directed reader, the real-to-integer conversion and the
// fixed-text stop.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <random>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "support/farray.h"
#include "support/fixed_array.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/whole_number.h"

using namespace velk;

TEST(FArray, ResizeKeepsOverlapIndexByIndex) {
  Array1<int> a;
  ASSERT_TRUE(a.resize1(1, 10, false));
  for (int i = 1; i <= 10; ++i) a(i) = i * 10;
  ASSERT_TRUE(a.resize1(5, 20, true));
  EXPECT_EQ(a.lbound(), 5);
  EXPECT_EQ(a.ubound(), 20);
  for (int i = 5; i <= 10; ++i) EXPECT_EQ(a(i), i * 10);
  for (int i = 11; i <= 20; ++i) EXPECT_EQ(a(i), 0);
}

TEST(FArray, ResizeWithoutKeepFills) {
  Array2<float> a;
  ASSERT_TRUE(a.resize2(1, 3, 1, 2, false));
  a(2, 2) = 5.0f;
  ASSERT_TRUE(a.resize2(1, 3, 1, 2, false));
  EXPECT_EQ(a(2, 2), 0.0f);
}

TEST(FArray, Rank3ColumnMajorAndOverlap) {
  Array3<int> a;
  ASSERT_TRUE(a.resize3(1, 2, 1, 3, 0, 1, false));
  int v = 0;
  for (int k = 0; k <= 1; ++k)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 2; ++i) a(i, j, k) = ++v;
  // First index runs fastest in storage.
  EXPECT_EQ(a.data()[0], 1);
  EXPECT_EQ(a.data()[1], 2);
  ASSERT_TRUE(a.resize3(1, 3, 2, 3, 1, 2, true));
  EXPECT_EQ(a(2, 3, 1), 12);
  EXPECT_EQ(a(3, 3, 1), 0);
  EXPECT_EQ(a(1, 2, 2), 0);
}

TEST(FArray, TextsFillWithBlanksAndLogicals) {
  Array1<std::string> t(4);
  ASSERT_TRUE(t.resize1(1, 2, false));
  EXPECT_EQ(t(2), "    ");
  Array1<bool> b;
  ASSERT_TRUE(b.resize1(-1, 1, false));
  b(-1) = true;
  ASSERT_TRUE(b.resize1(-1, 3, true));
  EXPECT_TRUE(b(-1));
  EXPECT_FALSE(b(3));
}

TEST(FArray, EmptyBoundsAreAllocatedButEmpty) {
  Array1<double> a;
  EXPECT_FALSE(a.allocated());
  ASSERT_TRUE(a.resize1(1, 0, false));
  EXPECT_TRUE(a.allocated());
  EXPECT_EQ(a.size(), 0u);
}

// A fixed text table has its bounds at once and its blank elements from
// the first access on; copies, const reads and a keeping resize see the
// same blanks, and what was stored stays.
TEST(FArray, FixedTextTablesMakeTheirElementsAtFirstUse) {
  velk::FArray<std::string, 3> t = velk::fixed3<std::string>(2, 3, 4, 7);
  EXPECT_TRUE(t.allocated());
  EXPECT_TRUE(t.deferred());
  EXPECT_EQ(t.size(), 24u);
  EXPECT_EQ(t.extent(3), 4);
  const velk::FArray<std::string, 3> copy = t;  // copied before any storage exists
  EXPECT_TRUE(copy.deferred());
  EXPECT_EQ(copy(2, 3, 4), std::string(7, ' '));

  t(1, 2, 3) = "ABC    ";
  EXPECT_FALSE(t.deferred());
  int blanks = 0;
  for (const std::string& v : t) blanks += v == std::string(7, ' ');
  EXPECT_EQ(blanks, 23);
  EXPECT_EQ(copy(1, 2, 3), std::string(7, ' '));  // the copy is its own table

  velk::FArray<std::string, 1> r = velk::fixed1<std::string>(3, 2);
  ASSERT_TRUE(r.resize1(1, 5, true));
  EXPECT_EQ(r(3), "  ");
  EXPECT_EQ(r(5), "  ");
  velk::FArray<int, 2> n = velk::fixed2<int>(2, 2);
  EXPECT_FALSE(n.deferred());  // numbers are made at once
  EXPECT_EQ(n(2, 2), 0);
}

// A keeping resize moves the kept elements of a text or record array into
// the new storage index by index (texts longer than a short string's inner
// room, so that each owns its storage) and makes the others blank; what a
// shrink drops is blank when the bounds grow again.
TEST(FArray, KeepingResizesOfTextsAndRecordsKeepTheOverlap) {
  struct Step { int lo1, hi1, lo2, hi2; };
  const Step steps[] = {
      {1, 4, 1, 3},    // first sizing: nothing kept
      {1, 9, 1, 5},    // grow in both dimensions
      {0, 9, 2, 5},    // new lower bounds: a blank row 0, column 1 dropped
      {3, 5, 3, 4},    // shrink inside
      {-2, 12, 1, 7},  // grow again: the dropped places come back blank
      {6, 8, 9, 10},   // no overlap at all
  };
  auto text = [](int i, int j) { return "entry " + std::to_string(i) + "," + std::to_string(j) + std::string(30, '.'); };
  Array2<std::string> t(40);
  Array2<std::vector<int>> r;
  r.set_fill_value({-1});
  bool first = true;
  int olo1 = 1, ohi1 = 0, olo2 = 1, ohi2 = 0;  // bounds of the values set so far
  for (const Step& s : steps) {
    ASSERT_TRUE(t.resize2(s.lo1, s.hi1, s.lo2, s.hi2, !first));
    ASSERT_TRUE(r.resize2(s.lo1, s.hi1, s.lo2, s.hi2, !first));
    for (int j = s.lo2; j <= s.hi2; ++j)
      for (int i = s.lo1; i <= s.hi1; ++i) {
        const bool kept = i >= olo1 && i <= ohi1 && j >= olo2 && j <= ohi2;
        EXPECT_EQ(t(i, j), kept ? fit(text(i, j), 40) : std::string(40, ' ')) << i << "," << j;
        EXPECT_EQ(r(i, j), (kept ? std::vector<int>{i, j} : std::vector<int>{-1})) << i << "," << j;
      }
    // Every place now holds its value, for the next step to keep.
    for (int j = s.lo2; j <= s.hi2; ++j)
      for (int i = s.lo1; i <= s.hi1; ++i) {
        t(i, j) = fit(text(i, j), 40);
        r(i, j) = {i, j};
      }
    // A shrink that drops places keeps only the new bounds' values.
    olo1 = s.lo1, ohi1 = s.hi1, olo2 = s.lo2, ohi2 = s.hi2;
    first = false;
  }
  // A rank-3 text array: the overlap of all three dimensions.
  Array3<std::string> c(20);
  ASSERT_TRUE(c.resize3(1, 2, 1, 2, 1, 2, false));
  c(2, 1, 2) = fit("kept across the resize", 20);
  ASSERT_TRUE(c.resize3(2, 4, 0, 1, 2, 3, true));
  EXPECT_EQ(c(2, 1, 2), fit("kept across the resize", 20));
  EXPECT_EQ(c(4, 0, 3), std::string(20, ' '));
}

// Kept numbers come through whatever the fill: zeros over a fill that is
// not zero, and a negative zero (not all bits zero) over a zero fill.
TEST(FArray, KeptZerosAndNegativeZerosOfNumbers) {
  Array2<float> a;
  ASSERT_TRUE(a.resize2(1, 2, 1, 2, false));
  a(1, 1) = -0.0f;
  a(2, 2) = 3.5f;
  ASSERT_TRUE(a.resize2(1, 300, 1, 40, true));
  EXPECT_TRUE(std::signbit(a(1, 1)));
  EXPECT_EQ(a(2, 2), 3.5f);
  EXPECT_FALSE(std::signbit(a(2, 1)));
  EXPECT_EQ(a(300, 40), 0.0f);

  Array1<int> b;
  b.set_fill_value(7);
  ASSERT_TRUE(b.resize1(1, 3, false));
  b(2) = 0;
  ASSERT_TRUE(b.resize1(1, 5, true));
  EXPECT_EQ(b(1), 7);
  EXPECT_EQ(b(2), 0);
  EXPECT_EQ(b(5), 7);
}

// A dense array is zero-filled and keeps its values through resizes as any
// other, whether its storage is small or large enough for huge pages.
TEST(FArray, DenseNumbersAreZeroFilledAndKeepTheirValues) {
  for (const int n : {1000, (4 << 20) + 1000}) {
    Array1<std::int8_t> a;
    a.set_dense(true);
    ASSERT_TRUE(a.resize1(1, n, true));
    EXPECT_EQ(a(1), 0);
    EXPECT_EQ(a(n / 2), 0);
    EXPECT_EQ(a(n), 0);
    for (int i = 1; i <= n; i += 997) a(i) = static_cast<std::int8_t>(i % 100 + 1);
    a(n) = 7;
    ASSERT_TRUE(a.resize1(1, n + n / 3, true));
    for (int i = 1; i <= n; i += 997) ASSERT_EQ(a(i), static_cast<std::int8_t>(i % 100 + 1)) << n << " at " << i;
    EXPECT_EQ(a(n), 7);
    EXPECT_EQ(a(n + 1), 0);
    EXPECT_EQ(a(n + n / 3), 0);
    const Array1<std::int8_t> copy = a;
    EXPECT_EQ(copy(n), 7);
    ASSERT_TRUE(a.resize1(1, n, false));
    EXPECT_EQ(a(n), 0);
    EXPECT_EQ(copy(n), 7);
  }
}

// A deferred text table reached only at its first elements: every way of
// looking at it (an element past the made ones, a walk, a copy, a keeping
// resize, a new text length) sees the values stored and blanks elsewhere.
TEST(FArray, PartlyMadeTextTablesReadAsWhole) {
  Array2<std::string> t(30);
  ASSERT_TRUE(t.defer({1, 1}, {50, 40}));
  t(3, 1) = fit("third", 30);
  const Array2<std::string> copy = t;  // a copy of the made part
  t(7, 2) = fit("seventh of two", 30);
  EXPECT_EQ(t(50, 40), std::string(30, ' '));  // the last element, reached from the front
  EXPECT_EQ(copy(3, 1), fit("third", 30));
  EXPECT_EQ(copy(7, 2), std::string(30, ' '));
  int stored = 0, blank = 0;
  for (const std::string& v : copy) (v == std::string(30, ' ') ? blank : stored) += 1;
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(blank, 1999);

  Array1<std::string> r(12);
  ASSERT_TRUE(r.defer({1}, {1000}));
  r(2) = fit("second", 12);
  r.set_text_length(5);  // later elements of a made part keep the old length
  EXPECT_EQ(r(999), std::string(12, ' '));
  ASSERT_TRUE(r.resize1(0, 1200, true));
  EXPECT_EQ(r(0), std::string(5, ' '));
  EXPECT_EQ(r(2), fit("second", 12));
  EXPECT_EQ(r(1000), std::string(12, ' '));
  EXPECT_EQ(r(1200), std::string(5, ' '));

  Array1<std::string> q(8);
  ASSERT_TRUE(q.defer({1}, {600}));
  q(1) = "12345678";
  ASSERT_TRUE(q.resize1(1, 700, true));  // kept past the made part: blanks
  EXPECT_EQ(q(1), "12345678");
  EXPECT_EQ(q(600), std::string(8, ' '));
  EXPECT_EQ(q(700), std::string(8, ' '));
}

#ifdef VELK_CHECKED_ARRAYS
TEST(FArrayDeath, OutOfRangeIndexIsCaught) {
  Array1<int> a;
  ASSERT_TRUE(a.resize1(1, 3, false));
  EXPECT_DEATH(a(4) = 1, "out of bounds");
}
#endif

TEST(FixedText, TrimPadCompare) {
  EXPECT_EQ(len_trim("ab  "), 2);
  EXPECT_EQ(len_trim("   "), 0);
  EXPECT_EQ(len_trim(" a\t "), 3);
  EXPECT_EQ(fit("abc", 5), "abc  ");
  EXPECT_EQ(fit("abcdef", 3), "abc");
  EXPECT_TRUE(eq_trim("abc", "abc   "));
  EXPECT_FALSE(eq_trim(" abc", "abc"));
  EXPECT_EQ(cols("abcdef", 2, 4), "bcd");
  EXPECT_EQ(cols("ab", 2, 4), "b  ");
  EXPECT_EQ(cols("abc", 0, 2), " ab");  // column 0 is before the text: blank
  EXPECT_EQ(cols("abc", 5, 6), "  ");
  EXPECT_EQ(cols("abc", 3, 2), "");
}

struct FmtCase {
  std::string got, want;
};

TEST(Formatter, FixedFields) {
  const FmtCase cases[] = {
      {fmt_I(42, 5), "   42"},
      {fmt_I(-42, 3), "-42"},
      {fmt_I(12345, 4), "****"},
      {fmt_I(1, 4, 4), "0001"},
      {fmt_I(0, 3, 0), "   "},
      {fmt_F(3.14159, 6, 2), "  3.14"},
      {fmt_F(0.5, 3, 1), "0.5"},
      {fmt_F(0.5, 2, 1), ".5"},
      {fmt_F(-0.5, 5, 2), "-0.50"},
      {fmt_F(12345.0, 4, 1), "****"},
      {fmt_F(43.0, 12, 0), "         43."},  // F w.0 keeps its point
      {fmt_F(-999.0, 8, 3), "-999.000"},
      {fmt_F(45.6, 5, 0), "  46."},  // Fw.0 keeps its point
      {fmt_G(45.0, 10, 2), "   45.    "},
      {fmt_E(123.456, 12, 4), "  0.1235E+03"},
      {fmt_E(-0.00123, 11, 3), " -0.123E-02"},
      {fmt_E(0.0, 10, 3), " 0.000E+00"},
      {fmt_E(1.0e120, 11, 3), "  0.100+121"},
      {fmt_G(1.5, 10, 3), "  1.50    "},
      {fmt_G(1234.0, 10, 3), " 0.123E+04"},
      {fmt_A("abc", 5), "  abc"},
      {fmt_A("abcdef", 3), "abc"},
      {fmt_L(true, 2), " T"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// The appending forms write the same fields after what the text holds.
TEST(Formatter, AppendedFieldsFollowTheText) {
  struct Case {
    long long i;
    int iw;
    double f;
    int fw, fd;
    std::string want;
  };
  const Case cases[] = {
      {42, 5, 3.14159, 9, 4, "R    42   3.1416"},
      {-42, 3, -0.5, 5, 2, "R -42-0.50"},
      {12345, 4, 12345.0, 4, 1, "R ********"},
      {LLONG_MIN, 20, std::nan(""), 4, 2, "R -9223372036854775808 NaN"},
      {0, 0, 0.25, 3, 2, "R .25"},
  };
  for (const Case& c : cases) {
    std::string l = "R ";
    append_I(l, c.i, c.iw);
    append_F(l, c.f, c.fw, c.fd);
    EXPECT_EQ(l, c.want);
    EXPECT_EQ(l, "R " + fmt_I(c.i, c.iw) + fmt_F(c.f, c.fw, c.fd));
  }
}

// Fields of model files that must never hold asterisks: a real with fewer
// decimals while it fits (else nothing), a serial number in hybrid-36 past
// its decimal range.
TEST(Formatter, FittingRealsAndHybrid36Serials) {
  const FmtCase cases[] = {
      {fmt_F_fitting(12.5, 8, 3), "  12.500"},
      {fmt_F_fitting(10000.0, 8, 3), "10000.00"},
      {fmt_F_fitting(-1000.0, 8, 3), "-1000.00"},
      {fmt_F_fitting(-99999.0, 8, 3), "-99999.0"},
      {fmt_F_fitting(1234567.0, 8, 3), "1234567."},
      {fmt_F_fitting(12345678.0, 8, 3), ""},
      {fmt_F_fitting(1e30, 8, 3), ""},
      {fmt_F_fitting(std::nan(""), 8, 3), ""},
      {fmt_F_fitting(-1000.0, 6, 2), "-1000."},
      // Where no form fits, the wide form of a number that ends its line.
      {fmt_F_wide(-1495.33, 8, 3), "-1495.33"},
      {fmt_F_wide(12345678.0, 8, 3), "1.234568E+07"},
      {fmt_F_wide(1.5e12, 12, 4), "     1.5E+12"},
      {fmt_F_wide(-123456789012.25, 12, 4), "-1.234568E+11"},
      {fmt_F_wide(std::nan(""), 8, 3), "     NAN"},
      {fmt_hybrid36(99999, 5), "99999"},
      {fmt_hybrid36(100000, 5), "A0000"},
      {fmt_hybrid36(100035, 5), "A000Z"},
      {fmt_hybrid36(100036, 5), "A0010"},
      {fmt_hybrid36(9999, 4), "9999"},
      {fmt_hybrid36(10000, 4), "A000"},
      {fmt_hybrid36(10000 + 26 * 36 * 36 * 36 - 1, 4), "ZZZZ"},
      {fmt_hybrid36(10000 + 26 * 36 * 36 * 36, 4), "a000"},
      {fmt_hybrid36(10000 + 2 * 26 * 36 * 36 * 36 - 1, 4), "zzzz"},
      {fmt_hybrid36(10000 + 2 * 26 * 36 * 36 * 36, 4), "****"},
      {fmt_hybrid36(-999, 4), "-999"},
      {fmt_hybrid36(-1000, 4), "****"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// The fixed-point field against printf's digits, the form it was first
// written in: rounding halves, negative zero, values that only fit
// without the leading zero, fields too narrow, huge magnitudes and long
// precisions.
TEST(Formatter, FixedFieldMatchesPrintf) {
  auto reference = [](double v, int w, int d) {
    std::vector<char> buf(static_cast<std::size_t>(d) + 400);
    std::snprintf(buf.data(), buf.size(), "%#.*f", d, v);
    std::string s(buf.data());
    if (static_cast<int>(s.size()) > w) {
      if (s.rfind("0.", 0) == 0) s.erase(0, 1);
      else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    }
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
  };
  std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 0.125, 0.375, 2.5, -2.5, 1e-7, -1e-7, 0.999999,
                                -0.0049, 0.005, 9.995, 123456.789, -98765.4321, 1e300, -1.7976931348623157e308,
                                4.9406564584124654e-324};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-6, 9);
  for (int k = 0; k < 3000; ++k) values.push_back(mant(rng) * std::pow(10.0, expo(rng)));
  for (int k = 0; k < 200; ++k) values.push_back(static_cast<float>(mant(rng) * 1000.0));  // float inputs
  for (double v : values)
    for (int d : {0, 1, 2, 3, 4, 5, 8, 15, 120})
      for (int w : {1, 2, 4, 6, 8, 10, 15, 40, 700}) ASSERT_EQ(fmt_F(v, w, d), reference(v, w, d)) << v << " " << w << " " << d;
}

TEST(ListDirected, ValuesRepeatsAndSlash) {
  auto v = list_values("1 2,3  3*2.0 , 2* / 9");
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[2].text, "3");
  EXPECT_EQ(v[3].text, "2.0");
  EXPECT_EQ(v[5].text, "2.0");
  EXPECT_TRUE(v[6].null);
  EXPECT_TRUE(v[7].null);
}

TEST(ListDirected, RealForms) {
  struct C { const char* text; bool ok; double x; };
  const C cases[] = {
      {"1.5e2", true, 150.0}, {"1.5D2", true, 150.0}, {"-.5", true, -0.5}, {"1+3", true, 1000.0},
      {"7", true, 7.0},        {"e5", false, 0},       {"abc", false, 0},  {"1.5x", false, 0},
      {".", false, 0},         {"1e", false, 0},
  };
  for (const auto& c : cases) {
    double x = 0;
    EXPECT_EQ(parse_real(c.text, x), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(x, c.x) << c.text;
    }
  }
  double x = -1;
  EXPECT_EQ(list_read_real("  3*2.0 9", x), 0);
  EXPECT_DOUBLE_EQ(x, 2.0);
  EXPECT_EQ(list_read_real("1.5 abc", x), 0);
  EXPECT_DOUBLE_EQ(x, 1.5);
  EXPECT_EQ(list_read_real("   ", x), -1);
}

// Numbers at the ends of the range: beyond a double's range is no number
// (never an infinity), a value too small for it reads as a denormal or
// zero; the single-precision form refuses what a float cannot hold.
TEST(ListDirected, RangeEdges) {
  struct C {
    const char* text;
    bool ok;       // read as a double
    bool ok_float; // read as a float
  };
  const C cases[] = {
      {"1e308", true, false},     {"-1.7976931348623157e308", true, false},
      {"1e309", false, false},    {"1e400", false, false},
      {"-1e400", false, false},   {"1D400", false, false},
      {"1+400", false, false},    {"3.4e38", true, true},
      {"-3.4e38", true, true},    {"3.5e38", true, false},
      {"1e39", true, false},      {"4.9e-324", true, true},
      {"2.2e-308", true, true},   {"1e-400", true, true},
      {"1e-40", true, true},      {"inf", false, false},
      {"-inf", false, false},     {"nan", false, false},
      {"Infinity", false, false}, {"1e", false, false},
  };
  for (const auto& c : cases) {
    double x = 5.0;
    const bool ok = parse_real(c.text, x);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_TRUE(std::isfinite(x)) << c.text;
    if (!ok) EXPECT_EQ(x, 5.0) << c.text;  // left as it was
    float f = 5.0f;
    const bool okf = parse_real(c.text, f);
    EXPECT_EQ(okf, c.ok_float) << c.text;
    EXPECT_TRUE(std::isfinite(f)) << c.text;
    if (!okf) EXPECT_EQ(f, 5.0f) << c.text;
  }
  // Denormals keep their value; below the smallest one, zero.
  double d = 1.0;
  ASSERT_TRUE(parse_real("4.9e-324", d));
  EXPECT_GT(d, 0.0);
  EXPECT_LT(d, 1e-320);
  ASSERT_TRUE(parse_real("1e-400", d));
  EXPECT_EQ(d, 0.0);
  float f = 1.0f;
  ASSERT_TRUE(parse_real("1e-40", f));
  EXPECT_GT(f, 0.0f);
  EXPECT_LT(f, 1e-38f);
  // The list-directed read of a record: an out-of-range value is a read
  // error, also behind a repeat count.
  double x = 7.0;
  EXPECT_EQ(list_read_real("1e400 2", x), 1);
  EXPECT_EQ(list_read_real("2*1e400", x), 1);
  EXPECT_EQ(x, 7.0);
}

TEST(StopDeath, FixedStopExitsWithOne) {
  EXPECT_EXIT(fixed_stop("r_str___E> npre < 1"), ::testing::ExitedWithCode(1), "npre < 1");
}

// A harness running many inputs in one process takes over the exits; the
// status still reaches it, and a second run end after the first works too.
TEST(StopDeath, ExitHandlerTakesOverStopsAndRunEnds) {
  EXPECT_EXIT(
      {
        struct Ended {
          int status;
        };
        set_exit_handler([](int status) { throw Ended{status}; });
        int seen = 0;
        for (int status : {0, 1, 3}) {
          try {
            end_run(status);
          } catch (const Ended& e) {
            seen = seen * 10 + e.status + 1;
          }
        }
        try {
          fixed_stop("stop text");
        } catch (const Ended& e) {
          seen = seen * 10 + e.status + 1;
        }
        set_exit_handler(nullptr);
        std::_Exit(seen == 1242 ? 7 : 9);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST(WholeNumber, NearestIntRoundsHalvesOutwardAndNeverWraps) {
  struct Case {
    double x;
    bool ok;
    int want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {2.5, true, 3},           {-2.5, true, -3},         {2.4999, true, 2},
      {2147483647.0, true, INT_MAX}, {-2147483648.0, true, INT_MIN},
      {2147483647.5, false, 0}, {2147483648.0, false, 0}, {-2147483648.6, false, 0},
      {3e9, false, 0},          {1e30, false, 0},         {inf, false, 0},
      {-inf, false, 0},         {std::nan(""), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    int i = 77;
    EXPECT_EQ(nearest_int(c.x, i), c.ok);
    EXPECT_EQ(i, c.ok ? c.want : 77);  // a refused number leaves i as it was
  }
  EXPECT_EQ(number_text(3e9f), "3E+09");
  EXPECT_EQ(number_text(0.1f), "0.1");
}

// Tests of the plotting program's drawing primitives: condensed numbers,
// pens and fonts, boxes, polylines cut into paths, symbols and text layout
// with escapes and the sub-, superscript and switch fonts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "io_test_support.h"
#include "plot/plot_coordinates.h"
#include "plot/ps_common.h"
#include "plot/ps_primitives.h"
#include "plot/ps_routines.h"
#include "support/fixed_text.h"
#include "support/process.h"
#include "support/units.h"

namespace {

using velk_test::lines_of;
using velk_test::read_file;
using velk_test::write_file;

// Runs the drawing primitives against a small settings file and compares the PostScript lines they
// write. SetUp loads three fonts, one line type and one symbol and opens draw.ps on PSUNIT; a test
// draws, then calls drawn() to get the lines. drawn() closes the unit, so a test that draws again
// must open it first. Settings and coordinate factors are globals shared with the primitives. The
// last test swaps in the project's own settings and passes a whole document to Ghostscript.
class PlotPrimitives : public velk_test::IoTest {
 protected:
  void SetUp() override {
    velk_test::IoTest::SetUp();
    // Each size is named by its own number, so that the number before scalefont in a font
    // definition is found as a size; a word not found would leave the font size 0 and with it the
    // shifts tested below. The line "2 3 1" gives the subscript, superscript and switch fonts, so
    // a superscript in F1 uses F3 of size 0.06.
    write_file("psgl.ini",
               "SIZE      =0.04 0.04 pop pop\n"
               "SIZE      =0.02 0.02 pop pop\n"
               "SIZE      =0.06 0.06 pop pop\n"
               "FONT      =/F1 {/Helvetica findfont 0.04 scalefont setfont} def\n2 3 1\n"
               "FONT      =/F2 {/Helvetica findfont 0.02 scalefont setfont} def\n2 3 1\n"
               "FONT      =/F3 {/Helvetica findfont 0.06 scalefont setfont} def\n2 3 1\n"
               "LINE_TYPE =/P1 {0.04 setlinewidth} def\n"
               "SYMBOL    =/S1 {NP 0 0 0.01 0 360 arc fill} def\n");
    PS_COMMON::PSINI = velk::fit("psgl.ini", 60);
    PS_ROUTINES::INITPS();
    ASSERT_TRUE(velk::units::open(PS_ROUTINES::PSUNIT, dir_ + "/draw.ps", velk::units::Status::Replace, false, true, 0));
  }
  std::vector<std::string> drawn() {
    // Closing comes first so that all written lines are in the file before it is read.
    velk::units::close(PS_ROUTINES::PSUNIT);
    return lines_of(read_file("draw.ps"));
  }
};

TEST(PlotCondensed, NumbersInShortForm) {
  struct Case {
    float x;
    const char* text;
  };
  // Values are rounded to four decimals and lose trailing zeros down to one: 12.34567 gives
  // 12.3457 and 0.00004 gives 0.0. A value as large as 1.0e17 goes over to exponent form.
  const Case cases[] = {{1.0f, "1.0"},       {100.0f, "100.0"}, {0.00004f, "0.0"},       {0.5f, "0.5"},
                        {-1.25f, "-1.25"},   {3.0f, "3.0"},     {12.34567f, "12.3457"},  {0.0f, "0.0"},
                        {1.0e17f, "1.000000e+17"}};
  for (const Case& c : cases) EXPECT_EQ(PS_PRIMITIVES::CONDNS(c.x), c.text) << c.x;
}

TEST_F(PlotPrimitives, InvalidPensDrawNothingAndBarsStillFill) {
  PS_PRIMITIVES::LINE(0, 0, 1, 1, 0);
  // Pen 0 is not a valid pen, and BOX then leaves out its grey fill as well as the outline.
  PS_PRIMITIVES::BOX(0, 0, 1, 1, 0, 1.0f);
  const auto none = drawn();
  EXPECT_TRUE(none.empty());
  ASSERT_TRUE(velk::units::open(PS_ROUTINES::PSUNIT, dir_ + "/draw.ps", velk::units::Status::Replace, false, true, 0));
  // PBOX differs from BOX here: without a valid pen it drops the outline but still fills.
  PS_PRIMITIVES::PBOX(0, 0, 1, 2, 0, 1.0f);
  const auto bar = drawn();
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(bar.back(), "1.0 setgray fill");
}

TEST_F(PlotPrimitives, LongPolylineIsCutIntoPaths) {
  std::vector<float> x(2500), y(2500);
  // x is the point's number counted from 1, so the coordinates in the output tell where a path
  // ended.
  for (int i = 0; i < 2500; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1), y[static_cast<std::size_t>(i)] = 0.0f;
  PS_PRIMITIVES::PS_PLINE(x, y, 2500, 1);
  const auto v = drawn();
  std::vector<std::size_t> strokes;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] == "ST") strokes.push_back(i);
  ASSERT_EQ(strokes.size(), 3u);
  // A path ends with its last point, the pen and then ST, so the point stands two lines before the
  // stroke. The cuts fall after points 1000 and 2000, and the rest ends at 2500.
  EXPECT_EQ(v[strokes[0] - 2], "1000.0 0.0 L2");
  EXPECT_EQ(v[strokes[0] - 1], "P1");
  EXPECT_EQ(v[strokes[1] - 2], "2000.0 0.0 L2");
  EXPECT_EQ(v[strokes[2] - 2], "2500.0 0.0 L2");
}

TEST_F(PlotPrimitives, SymbolsInHueOrBlackAndIndexText) {
  // Hue 0.5 is used as it is, 2.0 lies above the range and gives black, and symbol -1 writes the
  // last argument, 17, as text in place of a symbol.
  PS_PRIMITIVES::PS_SYMBOL(1, 2, 0.5f, 1, 1, 1);
  PS_PRIMITIVES::PS_SYMBOL(1, 2, 2.0f, 1, 1, 1);
  PS_PRIMITIVES::PS_SYMBOL(1, 2, -1.0f, -1, 1, 17);
  const auto v = drawn();
  const std::vector<std::string> first(v.begin(), v.begin() + 7);
  EXPECT_EQ(first, (std::vector<std::string>{"NP", "gsave", "1.0 2.0 translate", "/H 0.5 def /S 1.0 def /B 0.9 def",
                                             "H S B sethsbcolor", "S1", "grestore"}));
  // Each symbol takes seven lines, so index 10 is the colour line of the second one.
  EXPECT_EQ(v[10], "/H 0 def /S 0 def /B 0 def");
  // The dup leaves one copy of the string for stringwidth and one for show; moving back by half
  // the width and height centres the text on the point.
  EXPECT_EQ(v.back(), "stringwidth neg 2 div exch neg 2 div exch rmoveto show");
  EXPECT_EQ(v[v.size() - 2], "(17) dup");
}

// Curves far from the page could not be flattened by the interpreter, and
// nothing of them could be seen: circles and symbols wholly beyond 50 paper
// units are left out, one that reaches that square is drawn.
TEST_F(PlotPrimitives, FarCirclesAndSymbolsAreLeftOut) {
  struct Mark {
    float x, y, r;  // r < 0: a symbol
    bool drawn;
  };
  // The limit is a square, not a circle. From (60, 60) its corner (50, 50) is about 14.14 away, so
  // radius 14 misses it and 15 reaches it. A circle at (-60, 0) with radius 5 ends at -55 and is
  // dropped. Radius 0 on the corner itself still counts as inside. Symbols are judged without a
  // radius.
  const Mark marks[] = {
      {1.0e6f, 0.0f, 0.1f, false}, {-60.0f, 0.0f, 5.0f, false}, {60.0f, 60.0f, 14.0f, false},
      {60.0f, 60.0f, 15.0f, true}, {60.0f, 0.0f, 20.0f, true},  {50.0f, -50.0f, 0.0f, true},
      {1.0e30f, 1.0f, -1.0f, false}, {0.5f, -3.0e9f, -1.0f, false}, {49.0f, 49.0f, -1.0f, true},
  };
  for (const Mark& m : marks) {
    // The file is replaced for each mark, so an empty result can only mean that this mark wrote
    // nothing.
    ASSERT_TRUE(velk::units::open(PS_ROUTINES::PSUNIT, dir_ + "/draw.ps", velk::units::Status::Replace, false, true, 0));
    if (m.r >= 0.0f) PS_PRIMITIVES::PS_CIRCLE(m.x, m.y, m.r, 1, 0.5f);
    else PS_PRIMITIVES::PS_SYMBOL(m.x, m.y, 0.5f, 1, 1, 1);
    EXPECT_EQ(!drawn().empty(), m.drawn) << m.x << " " << m.y << " " << m.r;
  }
}

using PlotPrimitivesDeath = PlotPrimitives;

// A circle larger than that square, and an arrow whose shaft PostScript
// cannot square, stop the run before anything of them is written.
TEST_F(PlotPrimitivesDeath, OverlargeCirclesAndArrowsStop) {
  // The stop text goes to unit 6, here standard error.
  auto stops = [](auto draw, const char* text) {
    // Unit 6 is redirected inside the statement, which runs in a child process, so the test's own
    // unit 6 stays as it was.
    EXPECT_EXIT(
        {
          velk::units::open(6, "/dev/stderr", velk::units::Access::Write);
          draw();
        },
        ::testing::ExitedWithCode(1), text);
  };
  stops([] { PS_PRIMITIVES::PS_CIRCLE(0.5f, 0.5f, 60.0f, 1, 0.5f); }, "circle__E> radius too large for PostScript");
  // The square of 1.0e30 is 1.0e60, far beyond the largest single-precision number, about 3.4e38.
  stops([] { PS_PRIMITIVES::ARROW(0, 0, 1.0e30f, 1.0e30f, 0.01f, 0.03f, 0.05f); },
        "arrow___E> coordinate or size beyond what PostScript can compute");
  // A head size is refused for its magnitude even when it is negative.
  stops([] { PS_PRIMITIVES::ARROW(0, 0, 1, 1, 0.01f, -2.0e18f, 0.05f); }, "arrow___E> ");
  // Large but still computable: the shaft is about 2.0e17 long and its square, 4.0e34, fits.
  PS_PRIMITIVES::ARROW(-1.0e17f, 0, 1.0e17f, 1, 0.01f, 0.03f, 0.05f);
  const auto v = drawn();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[2], "fill");
}

TEST_F(PlotPrimitives, TextIsEscapedAndLaidOut) {
  // Parentheses and a final backslash stay inside the string.
  PS_PRIMITIVES::PS_TEXT("f(x) \\", 0, 0, 1, 0, 1, 1);
  // A superscript raises by half the superscript font's size and back.
  PS_PRIMITIVES::PS_TEXT("E=mc^2^", 0, 0, 1, 0, 1, 1);
  const auto v = drawn();
  ASSERT_GE(v.size(), 3u);
  EXPECT_EQ(v[0], "F1");
  // The final backslash has to be doubled, or it would escape the parenthesis that closes the
  // string.
  EXPECT_EQ(v[2], "(f\\(x\\) \\\\) show");
  std::vector<std::string> rest(v.begin() + 4, v.end());
  // Text with markup is shown one character at a time. Half of F3's 0.06 is the 0.03 rise, written
  // before the font change, and the way back has the same order: shift first, then F1.
  EXPECT_EQ(rest, (std::vector<std::string>{"(E) show", "(=) show", "(m) show", "(c) show", "0.0 0.03 RM", "F3",
                                            "(2) show", "0.0 -0.03 RM", "F1"}));
}

TEST_F(PlotPrimitives, SymbolArraysPassEachPointsIndexInBlack) {
  // World x = 2 * x + 1, y = y: the world forms convert, the paper form
  // does not.
  PLOT_COORDINATES::SX = 2.0f, PLOT_COORDINATES::OX = 1.0f, PLOT_COORDINATES::SY = 1.0f, PLOT_COORDINATES::OY = 0.0f;
  const std::vector<float> x{1.0f, 2.0f}, y{0.5f, 0.25f};
  PS_PRIMITIVES::PSYMBOL(x, y, 2, -1, 1);
  PS_PRIMITIVES::PS_PSYMBOL(x, y, 2, 1, 1);
  const auto v = drawn();
  // The factors are globals that outlive the test, so they are cleared once the lines are read and
  // before any check can return early.
  PLOT_COORDINATES::SX = PLOT_COORDINATES::OX = PLOT_COORDINATES::SY = 0.0f;
  std::vector<std::string> starts, labels, translations, colours;
  for (const auto& l : v) {
    // Lines are picked by their ending or beginning, so the checks don't depend on what stands
    // between them.
    if (l.ends_with(" M2")) starts.push_back(l);
    if (l.ends_with(") dup")) labels.push_back(l);
    if (l.ends_with(" translate")) translations.push_back(l);
    if (l.starts_with("/H ")) colours.push_back(l);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"(1) dup", "(2) dup"}));
  ASSERT_EQ(starts.size(), 2u);
  // The world form converts x = 1 to 3 and x = 2 to 5, while the translations of the paper form
  // below keep 1 and 2.
  EXPECT_TRUE(starts[0].starts_with("3.0 ")) << starts[0];
  EXPECT_TRUE(starts[1].starts_with("5.0 ")) << starts[1];
  EXPECT_EQ(translations, (std::vector<std::string>{"1.0 0.5 translate", "2.0 0.25 translate"}));
  // Only the two drawn symbols set a colour; the index texts write no such line.
  EXPECT_EQ(colours, (std::vector<std::string>(2, "/H 0 def /S 0 def /B 0 def")));
}

TEST_F(PlotPrimitives, FontStackStepPushesOnOddCountsAndPopsOnEven) {
  std::vector<int> stack{1};
  int count = 0;
  // The call raises count first, so 1 is odd and pushes, 2 pops and 3 pushes again. The shift is
  // the fraction times the size of the raised font: 0.5 * 0.06 = 0.03.
  PS_PRIMITIVES::POPPUSH(count, stack, 3, 0.5f);   // push F3, up half its size
  EXPECT_EQ(stack, (std::vector<int>{1, 3}));
  PS_PRIMITIVES::POPPUSH(count, stack, 3, 0.5f);   // back down by half the top font's size
  EXPECT_EQ(stack, (std::vector<int>{1}));
  PS_PRIMITIVES::POPPUSH(count, stack, 2, 0.0f);   // a font switch moves nothing
  EXPECT_EQ(count, 3);
  // A full stack takes no further level and writes no shift.
  std::vector<int> full(50, 1);
  int odd = 0;
  PS_PRIMITIVES::POPPUSH(odd, full, 3, -0.4f);
  EXPECT_EQ(full.size(), 50u);
  const auto v = drawn();
  // The last F1 comes from the full stack: the push of F3 is refused, and the font still on top is
  // written without a shift.
  EXPECT_EQ(v, (std::vector<std::string>{"0.0 0.03 RM", "F3", "0.0 -0.03 RM", "F1", "F2", "F1"}));
}

}  // namespace

namespace {

// Every primitive, with the project's own psgl.ini, makes a document that
// Ghostscript runs without an error (skipped when gs is not installed).
TEST_F(PlotPrimitives, DocumentWithEveryPrimitiveRendersInGhostscript) {
  if (std::system("command -v gs >/dev/null 2>&1") != 0) GTEST_SKIP() << "gs not installed";
  // PSUNIT still holds draw.ps from SetUp and is released before the new document.
  velk::units::close(PS_ROUTINES::PSUNIT);
  PS_COMMON::PSINI = velk::fit(std::string(VELK_LIB_DIR) + "/grevo/psgl.ini", 60);
  PS_ROUTINES::INITPS();
  PS_ROUTINES::HEADPS("all.ps", "2026/01/02  03:04:05");
  PS_PRIMITIVES::GSAVE();
  PS_PRIMITIVES::TRANSLATE(100, 200);
  // After both steps the unit square covers 100 to 500 across and 200 to 600 up, inside a page of
  // 612 by 792.
  PS_PRIMITIVES::SCALE(400, 400);
  PS_PRIMITIVES::BOX(0, 0, 1, 0.75f, 1, 0.9f);
  PS_PRIMITIVES::PBOX(0.1f, 0, 0.2f, 0.5f, 2, 0.5f);
  PS_PRIMITIVES::BOX2(0.3f, 0, 0.4f, 0.1f, 0.4f, 0.3f, 0.3f, 0.2f, 3, 0.3f);
  const std::vector<float> x{0.0f, 0.5f, 1.0f}, y{0.0f, 0.7f, 0.2f};
  // The loops over pens, symbols and fonts run to the table counts, so an entry added to psgl.ini
  // is drawn here too.
  for (int pen = 1; pen <= PS_COMMON::NLTYPE; ++pen) PS_PRIMITIVES::PS_PLINE(x, y, 3, pen);
  PS_PRIMITIVES::PS_PGONE(x, y, 3, 1, 0.8f);
  PS_PRIMITIVES::PS_CIRCLE(0.5f, 0.5f, 0.05f, 1, 0.2f);
  PS_PRIMITIVES::LINE2(0, 0, 1, 1, 0.01f, 0.5f);
  PS_PRIMITIVES::ARROW(0.1f, 0.1f, 0.6f, 0.4f, 0.01f, 0.03f, 0.05f);
  for (int s = 1; s <= PS_COMMON::NSYMB; ++s) PS_PRIMITIVES::PS_SYMBOL(0.1f * static_cast<float>(s), 0.6f, 0.1f * static_cast<float>(s), s, 1, s);
  PS_PRIMITIVES::PS_SYMBOL(0.5f, 0.1f, -1.0f, -1, 1, 7);
  // The text holds a subscript, a superscript, parentheses, a font switch and a final backslash. f
  // % 3 + 1 runs through 1, 2 and 3 for the last two arguments.
  for (int f = 1; f <= PS_COMMON::NFONT; ++f)
    PS_PRIMITIVES::PS_TEXT("a_i^2^ (b) @a@ \\", 0.1f, 0.05f * static_cast<float>(f), f, 0.0f, f % 3 + 1, f % 3 + 1);
  PS_PRIMITIVES::PS_TEXT("rotated", 0.9f, 0.1f, 1, 90.0f, 2, 2);
  PS_PRIMITIVES::CLIP(0, 0, 1, 1);
  // Pairs with the GSAVE above, undoing the clip, shift and scale before the page is closed.
  PS_PRIMITIVES::GRESTORE();
  PS_ROUTINES::CLOSEPS(1, "all.ps", 0, 0, 0, 0);
  const int out = ::open("gs.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  // The nullpage device makes Ghostscript run the whole document without producing an image.
  const int rc = velk::process::run({"gs", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=nullpage", "all.ps"}, out);
  ::close(out);
  EXPECT_EQ(rc, 0);
  // With -q a good run prints nothing, so any text caught in gs.out fails the test even if the
  // exit status is 0.
  EXPECT_EQ(read_file("gs.out"), "");
}

}  // namespace

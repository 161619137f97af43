// Tests of the plotting program's PostScript layer: reading the settings
// file (entries, continuations, font numbers, derived sizes, full tables),
// the prolog lines, the header of both modes, the bounding-box rewrite and
// the closing of an EPS file; and the readers of its molecule libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "plot/mol_common.h"
#include "plot/mol_libraries.h"
#include "plot/ps_common.h"
#include "plot/ps_routines.h"
#include "support/fixed_text.h"

namespace {

using velk_test::lines_of;
using velk_test::read_file;
using velk_test::write_file;

class PlotPs : public velk_test::IoTest {
 protected:
  void TearDown() override {
    PS_COMMON::LOGA = false;
    PS_ROUTINES::INITBB();
    velk_test::IoTest::TearDown();
  }
  // Reads `text` as the settings file.
  void settings(const std::string& text) {
    write_file("psgl.ini", text);
    PS_COMMON::PSINI = velk::fit("psgl.ini", 60);
    PS_ROUTINES::INITPS();
  }
  // Writes a header of the mode to "out.ps" and closes the file, returning
  // its lines.
  std::vector<std::string> document(bool eps, float x0 = 9e9f, float y0 = 9e9f, float x1 = -9e9f, float y1 = -9e9f) {
    PS_COMMON::LOGA = eps;
    PS_ROUTINES::HEADPS("out.ps", "2026/01/02  03:04:05");
    PS_ROUTINES::CLOSEPS(1, "out.ps", x0, y0, x1, y1);
    return lines_of(read_file("out.ps"));
  }
  static bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  }
};

TEST_F(PlotPs, SettingsEntriesContinuationsAndFontNumbers) {
  settings(
      "# comment\n"
      "SIZE      =normal 0.03\n"
      "SIZE      =Thick 2.5\n"
      "FONT      =/F1 {/Helvetica findfont NORMAL scalefont setfont} def\n"
      "3 4 5\n"
      "LINE_TYPE =/P1 { thick setlinewidth;\n"
      "LINE_TYPE =   [] 0 setdash} def\n"
      "LINE_TYPE =/P2 { wide setlinewidth} def\n"
      "OTHER     =ignored\n"
      "DEFINITION=/NP {newpath} def\n");
  using namespace PS_COMMON;
  EXPECT_EQ(NSIZE, 2);
  ASSERT_EQ(NFONT, 1);
  EXPECT_EQ(std::string(velk::trimmed(FONTNAM(1))), "F1");
  EXPECT_EQ(IFSUB(1), 3);
  EXPECT_EQ(IFSUP(1), 4);
  EXPECT_EQ(IFSWITCH(1), 5);
  EXPECT_FLOAT_EQ(FONTSIZE(1), 0.03f);  // names match ignoring case
  // A value ending in ";" and its continuation make one entry.
  ASSERT_EQ(NLTYPE, 2);
  EXPECT_EQ(std::string(velk::trimmed(LINEDEF(1))), "/P1 { thick setlinewidth; [] 0 setdash} def");
  EXPECT_FLOAT_EQ(LINEWIDTH(1), 2.5f);
  // An unknown sizing word leaves 0 and is reported by name.
  EXPECT_FLOAT_EQ(LINEWIDTH(2), 0.0f);
  bool reported = false;
  for (const std::string& l : unit6()) reported |= l.find("Error[dosiz]: symbol not found: wide") != std::string::npos;
  EXPECT_TRUE(reported);
  EXPECT_EQ(NDEF, 1);
  EXPECT_EQ(IPEN, -1);
}

TEST_F(PlotPs, FullTablesIgnoreExtraEntries) {
  std::string text;
  for (int i = 1; i <= PS_COMMON::MLTYPE + 2; ++i)
    text += "LINE_TYPE =/P" + std::to_string(i) + " {1 setlinewidth} def\n";
  settings(text);
  EXPECT_EQ(PS_COMMON::NLTYPE, PS_COMMON::MLTYPE);
  EXPECT_EQ(std::string(velk::trimmed(PS_COMMON::LINENAM(PS_COMMON::MLTYPE))), "P" + std::to_string(PS_COMMON::MLTYPE));
}

TEST_F(PlotPs, PostScriptHeaderPageAndTrailer) {
  settings("LINE_TYPE =/P1 {1 setlinewidth;\nLINE_TYPE =0 setgray} def\n");
  const auto v = document(false);
  ASSERT_GE(v.size(), 10u);
  EXPECT_EQ(v[0], "%!PS-Adobe-3.0");
  EXPECT_EQ(v[1], "%%BoundingBox: 0 0 612 792");
  EXPECT_TRUE(has(v, "%%BeginProlog"));
  // The continued line type is written as two prolog lines without the ";".
  EXPECT_TRUE(has(v, "/P1 {1 setlinewidth"));
  EXPECT_TRUE(has(v, "0 setgray} def"));
  EXPECT_TRUE(has(v, "%%Page:    1   1"));
  const std::vector<std::string> tail(v.end() - 3, v.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"/#copies  1 def gsave showpage grestore", "%%Trailer", "%%EOF"}));
}

TEST_F(PlotPs, EpsBoxIsClampedAndRewritten) {
  struct Case {
    float x0, y0, x1, y1;
    const char* line;
  };
  const Case cases[] = {
      {10.4f, 20.5f, 100.0f, 200.0f, "%%BoundingBox:   10  21 100 200"},
      {-5.0f, -7.0f, 700.0f, 900.0f, "%%BoundingBox:    0   0 612 792"},
      // Nothing grew the box: the whole page, not an inverted box.
      {9e9f, 9e9f, -9e9f, -9e9f, "%%BoundingBox:    0   0 612 792"},
  };
  for (const Case& c : cases) {
    settings("");
    const auto v = document(true, c.x0, c.y0, c.x1, c.y1);
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0], "%!PS-Adobe-3.0 EPSF-3.0");
    EXPECT_EQ(v[1], c.line);
    EXPECT_FALSE(has(v, "%%BoundingBox: (atend)"));
    for (const std::string& l : v) EXPECT_NE(l.rfind("%%Page:", 0), 0u) << l;
    // The trailer gives the box too: the file holds it even when its
    // header cannot be rewritten.
    const std::vector<std::string> tail(v.end() - 3, v.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"%%Trailer", c.line, "%%EOF"}));
  }
}

TEST_F(PlotPs, BoxRewriteKeepsLongLinesAndLeavesNoTemporaryFile) {
  const std::string longline(5000, 'x');
  write_file("a.eps", "%!PS\n%%BoundingBox: (atend)   \n" + longline + "\nend  \n");
  // A file of the name a fixed temporary name would take (another run's
  // rewrite in progress, or the user's own) is left alone.
  write_file("grevo.tmp.out", "not grevo's\n");
  ASSERT_TRUE(PS_ROUTINES::FIXBBOX("a.eps", "%%BoundingBox:    1   2   3   4"));
  EXPECT_EQ(read_file("a.eps"), "%!PS\n%%BoundingBox:    1   2   3   4\n" + longline + "\nend\n");
  EXPECT_EQ(read_file("grevo.tmp.out"), "not grevo's\n");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) files += e.path().filename() != "unit6.out";
  EXPECT_EQ(files, 2);
  // A file that does not exist is not created.
  EXPECT_FALSE(PS_ROUTINES::FIXBBOX("missing.eps", "%%BoundingBox: 0 0 1 1"));
  EXPECT_FALSE(std::filesystem::exists("missing.eps"));
}

// A rewrite that cannot be written whole (here a file-size limit that
// takes the plot but not its copy with the longer box line, as a disk with
// room for one copy does) leaves the plot as it was and is no error of the
// run: FIXBBOX says why, no message is written, the error status stays 0,
// no temporary copy is left, and the write path reports the next failed
// output as an error again.
TEST_F(PlotPs, FailedBoxRewriteKeepsThePlotAndIsNoError) {
  const std::string plot =
      "%!PS\n%%BoundingBox: (atend)\n" + std::string(3000, 'x') + "\n%%Trailer\n%%BoundingBox: 1 2 3 4\n%%EOF\n";
  write_file("a.eps", plot);
  std::string why;
  {
    velk_test::FileSizeLimit limit(plot.size());
    EXPECT_FALSE(PS_ROUTINES::FIXBBOX("a.eps", "%%BoundingBox:    1   2   3   4", &why));
  }
  EXPECT_EQ(why, "File too large");
  EXPECT_EQ(read_file("a.eps"), plot);
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 0);
  EXPECT_TRUE(unit6().empty());
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    const std::string f = e.path().filename().string();
    EXPECT_TRUE(f == "unit6.out" || f == "a.eps") << f;
  }

  // The run's own reports are back: a failed output is an error again.
  IO_ROUTINES::set_control_value(7, 1, 99);
  {
    velk_test::FileSizeLimit limit(4096);
    ASSERT_TRUE(velk::units::open(21, "b.txt", velk::units::Access::Write));
    velk::units::write_line(21, std::string(5000, 'y'));
    EXPECT_FALSE(velk::units::close(21));
  }
  EXPECT_EQ(count_msg(876), 1);
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 1);
}

TEST_F(PlotPs, UnitConversions) {
  EXPECT_FLOAT_EQ(PS_ROUTINES::CMPS(2.54f), 72.0f);
  EXPECT_FLOAT_EQ(PS_ROUTINES::PSCM(72.0f), 2.54f);
}

// A size without its number, or with one that does not read, would draw
// every font or line of that size at 0: the settings are refused.
TEST_F(PlotPs, SizeWithoutANumberEndsTheRun) {
  for (const char* size : {"SIZE      =thick\n", "SIZE      =thick 2.x\n"}) {
    EXPECT_EXIT(settings(std::string(size) + "LINE_TYPE =/P1 { thick setlinewidth} def\n"),
                ::testing::ExitedWithCode(1), "Error\\[dosiz\\]: size without a number: thick")
        << size;
  }
}

TEST_F(PlotPs, MoleculeLibraries) {
  write_file("r.brk",
             "header line\nRESI ALA\nATOM CH1  CA  \nATOM N    N   \nEND\nRESI GLY\nATOM CH2   CA \n\n");
  write_file("r.vdw", "* radii\n    1 C      0.0000  1.6100 0.0000  0.0000\n    2 N      0.0000  1.6400 0.0000  0.0000\n");
  write_file("d.lib", "2\n1 1 0.3\n2 2 0.6\n1\n1 3 0.5\nnotes after the data\n");
  MOL_LIBRARIES::RDGRBRK(11, 6, "r.brk");
  MOL_LIBRARIES::READVDW(11, 6, "r.vdw");
  MOL_LIBRARIES::RDDRAW(11, 6, "d.lib");
  using namespace MOL_COMMON;
  ASSERT_EQ(NRESTYP, 2);
  EXPECT_EQ(NATRES(1), 2);
  EXPECT_EQ(GRONAM(1, 1), "CH1 ");
  EXPECT_EQ(PDBNAM(1, 2), "CA  ");  // left-justified
  ASSERT_EQ(NVDWTYP, 2);
  EXPECT_FLOAT_EQ(VDWRAD(2), 1.64f);
  EXPECT_EQ(ATMPEN(2), 2);
  EXPECT_FLOAT_EQ(BNDGREY(1), 0.5f);
}

TEST_F(PlotPs, MoleculeLibraryErrorsEndTheRun) {
  struct Case {
    const char* vdw;
    const char* draw;
    const char* message;
  };
  const Case cases[] = {
      {"    1 C      0.0000  1.6100\n    3 N      0.0000  1.6400\n", "", "format error"},
      {"    1 C      0.0000  1.6100\n", "2\n1 1 0.3\n", "incorrect numb of atm types"},
      {"    1 C      0.0000  1.6100\n", "1\n1 1 0.3\n21\n", "increase MBNDTYP"},
      {"    1 C      0.0000  1.6100\n", "1\n1 1\n", "end of file"},
      {"    1 C      0.0000\n", "1\n1 1 0.3\n", "readvdw__E> not a number in columns 21-27"},  // no radius
  };
  for (const Case& c : cases) {
    write_file("r.vdw", c.vdw);
    write_file("d.lib", c.draw);
    EXPECT_EXIT(
        {
          velk::units::open(6, "/dev/stderr", velk::units::Access::Write);
          MOL_LIBRARIES::READVDW(11, 6, "r.vdw");
          MOL_LIBRARIES::RDDRAW(11, 6, "d.lib");
        },
        ::testing::ExitedWithCode(1), c.message);
  }
}

}  // namespace

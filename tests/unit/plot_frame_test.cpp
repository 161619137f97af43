// Tests of the interpreter run with the plotting program's profile: its
// script capacity, its highest command code and its command echo.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <string_view>

#include "definitions/top_common.h"
#include "io_test_support.h"
#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "plot/page_routines.h"
#include "plot/molecule_module.h"
#include "support/fixed_text.h"

namespace {

using velk_test::write_file;

class PlotFrame : public velk_test::IoTest {
 protected:
  void SetUp() override {
    velk_test::IoTest::SetUp();
    TOP_ROUTINES::USE_PROFILE(GREVO::profile());
  }
  void TearDown() override {
    TOP_ROUTINES::USE_PROFILE(TOP_COMMON::Profile{});
    velk_test::IoTest::TearDown();
  }
  // A script of n command lines.
  void script(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "SET\n";
    write_file("many.top", s);
    velk::assign_field(TOP_COMMON::COMMFILE, "many.top");
  }
};

TEST_F(PlotFrame, ScriptCapacityIsTwelveThousandLines) {
  script(12000);
  TOP_ROUTINES::RDACTIONS();
  EXPECT_EQ(TOP_COMMON::NACTIONS, 12000);
  script(12001);
  EXPECT_EXIT(
      {
        velk::units::open(6, "/dev/stderr", velk::units::Access::Write);
        TOP_ROUTINES::RDACTIONS();
      },
      ::testing::ExitedWithCode(1), "MAXACT");
}

TEST_F(PlotFrame, CodesAboveOneHundredNeverReachAFrontEnd) {
  for (int code : {101, 122})
    EXPECT_EXIT(
        {
          velk::units::open(6, "/dev/stderr", velk::units::Access::Write);
          TOP_ROUTINES::CMDEXEC(code, std::string(512, ' '));
        },
        ::testing::ExitedWithCode(1), "cmdexec.*E> .*" + std::to_string(code));
}

TEST_F(PlotFrame, EchoHasTheShortPrefix) {
  TOP_ROUTINES::WRACT(6, 3, 7, "SET X = 1");
  const auto v = unit6();
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v[0], "TOP______>     3    7 SET X = 1 ");
}

// A quoted word that names a script variable stands for that variable, so
// no word that a command of grevo tests in a keyword's value may be the
// name of a variable of grevo's top.ini: LEGEND_TYPE = 'LINE' would get the
// text of a variable LINE, ACCESS = 'APPEND' the logical APPEND.  The one
// exception, the label item 'ATOM_TYPE' (also SELECT_ATOMS' keyword), is
// kept as written in LABEL_ATOMS' label items by grevo's profile.
TEST(PlotKeywords, NoValueWordNamesAVariable) {
  std::ifstream ini(std::string(VELK_LIB_DIR) + "/grevo/top.ini");
  ASSERT_TRUE(ini.good());
  const std::regex entry(R"(^ *[0-9]+(REAL|INTEGER|STRING|LOGICAL) +([A-Z0-9_]+) )");
  std::set<std::string> names;
  std::smatch m;
  for (std::string line; std::getline(ini, line);)
    if (std::regex_search(line, m, entry)) names.insert(m[2]);
  ASSERT_GT(names.size(), 150u);
  const char* words[] = {
      // The language's own: operators, open status, access and form words.
      "SUM", "MULTIPLY", "DIVIDE", "POWER", "MOD", "CONCATENATE", "EQ", "NE", "GT", "LT", "GE", "LE", "INDEX", "OLD",
      "NEW", "UNKNOWN", "REPLACE", "SEQUENTIAL", "DIRECT", "APPEND", "FORMATTED", "UNFORMATTED", "DEFAULT", "ON",
      "OFF",
      // Plots: legend samples, grey modes, cells, sides, coordinates, page
      // stamp, array order and operations, transforms, smoothing.
      "LINE", "LINES", "BAR", "POINT", "POINTS", "GRAY", "UPPER", "LOWER", "ALL", "RIGHT", "LEFT", "X", "Y", "PLOT",
      "WORLD", "NONE", "XY", "TRANSPOSE", "REVERT_Y", "REVERT_X", "UP", "DOWN", "NORMALIZE", "EXPONENTIAL",
      "LOGARITHMIC1", "LOGARITHMIC2", "LOGARITHMIC3", "LOGARITHMIC4", "CUMULATIVE", "LINEAR", "INVERSE", "AVERAGE",
      "SPLINE",
      // Molecules: format, selection, bonds and label items.
      "PDB", "SPHERE", "SEGMENT", "MNCH", "SDCH", "RESIDUE", "ATOM", "DISPLAYING", "BONDING", "LABELLING",
      "INITIALIZE", "REMOVE", "ADD", "COVALENT", "SEQUENTIAL"};
  for (const char* w : words) EXPECT_EQ(names.count(w), 0u) << w << " is a value word and the name of a variable";
  const TOP_COMMON::Profile grevo = GREVO::profile();
  ASSERT_NE(grevo.word_as_written, nullptr);
  for (std::string_view w : MOLECULE_MODULE::LABEL_WORDS) {
    EXPECT_TRUE(grevo.word_as_written(MOLECULE_MODULE::LABEL_ITEMS_VARIABLE, w)) << w;
    EXPECT_FALSE(grevo.word_as_written(MOLECULE_MODULE::LABEL_ITEMS_VARIABLE + 1, w)) << w;
  }
  EXPECT_EQ(names.count("ATOM_TYPE"), 1u);
  for (const char* old : {"LINE", "APPEND", "ATOM_TYPES"}) {
    EXPECT_EQ(names.count(old), 0u) << old;
    EXPECT_EQ(names.count(std::string(grevo.renamed_keyword(old))), 1u) << old << " names no keyword of grevo";
  }
}

// The page stamp names the script by directory and name, each trimmed; a
// "/./" anywhere in the path, repeated or where the two meet, becomes "/".
TEST(PlotStamp, DotSegmentsOfThePathCollapse) {
  struct Case {
    const char* cwd;
    const char* script;
    const char* file;
  };
  const Case cases[] = {
      {"/home/u/run", "job.top", "/home/u/run/job.top"},
      {"/home/u/./run  ", "job.top  ", "/home/u/run/job.top"},
      {"/w/././.", "./job.top", "/w/job.top"},
      {"/w", "sub/./job.top", "/w/sub/job.top"},
      {"/w/..", "../job.top", "/w/../../job.top"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PAGE_ROUTINES::STAMP_TEXT("13-Dec-26 21:53:32  ", c.cwd, c.script, 12),
              std::string("GREVO 1.3.1; 13-Dec-26 21:53:32; File: ") + c.file + ", Pg: 12   ")
        << c.cwd << " " << c.script;
}

}  // namespace

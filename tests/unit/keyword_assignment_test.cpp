// Keyword assignment: value classification and type conversion, variable
// references with a minus sign, numbers written into string keywords, quoted
// values, fixed sizes, the macros, and the error messages with message 525.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_unit6.h"
#include "varstore_test_support.h"

using velk_test::topini_data;
using velk_test::VarStoreTest;

class KeywordAssignment : public VarStoreTest {
 protected:
  void SetUp() override {
    VarStoreTest::SetUp();
    read_ini(topini_data("assign.ini"));
    base_ = static_cast<int>(messages().size());
  }
  // Stored assignment at run time (stop value 1); returns the error flag.
  int run(const std::string& action, int cmd = 1) {
    int ierr = -1;
    TOP_ROUTINES::ASSGN(cmd, action, 1, ierr, true, V, LIBDIR, JOB);
    return ierr;
  }
  // Messages written since the fixture's top.ini was read.
  std::vector<int> new_messages() {
    auto all = messages();
    return std::vector<int>(all.begin() + base_, all.end());
  }
  int base_ = 0;
};

TEST_F(KeywordAssignment, NumericValuesByKeywordType) {
  const struct {
    const char* action;
    const char* name;
    std::vector<int> want;
  } int_cases[] = {
      {"SET COUNTS = 2.5", "COUNTS", {3}},
      {"SET COUNTS = -2.5", "COUNTS", {-3}},
      {"SET COUNTS = 1E3 7", "COUNTS", {1000, 7}},
      {"SET COUNTS = -7", "COUNTS", {-7}},
      {"SET COUNTS = -PAIR ANSWER", "COUNTS", {-5, -7, 42}},
      {"SET COUNTS 5 6", "COUNTS", {5, 6}},
      {"SET COUNTS == 8", "COUNTS", {8}},
  };
  for (const auto& c : int_cases) {
    EXPECT_EQ(run(c.action), 0) << c.action;
    EXPECT_EQ(ints(c.name), c.want) << c.action;
  }
  EXPECT_EQ(run("SET X = 3"), 0);
  EXPECT_EQ(reals("X"), std::vector<float>{3.0f});
  EXPECT_EQ(run("SET NUMBERS = 0.5 -PAIR -PI"), 0);
  EXPECT_EQ(reals("NUMBERS"), (std::vector<float>{0.5f, -5.0f, -7.0f, -3.14159f}));
  EXPECT_EQ(run("SET FLAGS = on OFF FLAG"), 0);
  EXPECT_EQ(logs("FLAGS"), (std::vector<int>{1, 0, 0}));
  EXPECT_TRUE(new_messages().empty());
}

TEST_F(KeywordAssignment, StringValuesFromVariablesAndWords) {
  const struct {
    const char* action;
    std::vector<std::string> want;
  } cases[] = {
      // Integer variable 4 gives width 5 and 2 decimals.
      {"SET NAMES = ANSWER", {"   42"}},
      {"SET NAMES = PI", {"   3.14"}},
      {"SET NAMES = -ANSWER", {"  -42"}},
      {"SET NAMES = FLAGS", {"OFF"}},
      {"SET NAMES = S3", {"a", "b", "c"}},
      {"SET NAMES = 'a, b'", {"a, b"}},
      {"SET NAMES = x 'y z' -", {"x", "y z", "-"}},
      {"SET NAMES = 'it\\'s'", {"it's"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.action), 0) << c.action;
    EXPECT_EQ(strs("NAMES"), c.want) << c.action;
  }
  // A quoted comma does not end the value part; the next keyword follows.
  EXPECT_EQ(run("SET NAMES = 'a, b', COUNTS = 4"), 0);
  EXPECT_EQ(strs("NAMES"), std::vector<std::string>{"a, b"});
  EXPECT_EQ(ints("COUNTS"), std::vector<int>{4});
  EXPECT_TRUE(new_messages().empty());
}

TEST_F(KeywordAssignment, NameKeptForArithmeticResult) {
  EXPECT_EQ(run("OPERATE RESULT = COUNTS", 13), 0);
  EXPECT_EQ(strs("RESULT"), std::vector<std::string>{"COUNTS"});
  EXPECT_EQ(run("STRING_OPERATE RESULT = -NAMES", 14), 0);
  EXPECT_EQ(strs("RESULT"), std::vector<std::string>{"NAMES"});
  // Elsewhere the same word stands for the variable's values.
  EXPECT_EQ(run("SET RESULT = COUNTS"), 0);
  EXPECT_EQ(strs("RESULT"), std::vector<std::string>{"    0"});
  EXPECT_EQ(run("OPERATE RESULT = NO_SUCH", 13), 1);
  EXPECT_EQ(new_messages(), (std::vector<int>{548, 525}));
}

TEST_F(KeywordAssignment, FixedAndFreeSizes) {
  // A list shrinks to what is assigned.
  EXPECT_EQ(run("SET COUNTS = 1 2 3 4 5"), 0);
  EXPECT_EQ(run("SET COUNTS = 1 2"), 0);
  EXPECT_EQ(ints("COUNTS"), (std::vector<int>{1, 2}));
  EXPECT_TRUE(new_messages().empty());
  // A fixed-size integer keeps exactly what was given, with message 540.
  EXPECT_EQ(run("SET TRIPLE = 8 9"), 0);
  EXPECT_EQ(ints("TRIPLE"), (std::vector<int>{8, 9}));
  EXPECT_EQ(new_messages(), std::vector<int>{540});
  // A fixed-size string keeps its size with blank values, silently.
  EXPECT_EQ(run("SET S3 = q"), 0);
  EXPECT_EQ(strs("S3"), (std::vector<std::string>{"q", "", ""}));
  EXPECT_EQ(new_messages(), std::vector<int>{540});
}

TEST_F(KeywordAssignment, MacrosInStringValues) {
  EXPECT_EQ(run("SET NAMES = $(JOB)_x ${JOB}"), 0);
  EXPECT_EQ(strs("NAMES"), (std::vector<std::string>{"test_x", "test"}));
  // A blank directory removes the macro; one assigned earlier in the same
  // action is used.
  EXPECT_EQ(run("SET FILE = $(DIR)f.atm"), 0);
  EXPECT_EQ(strs("FILE"), std::vector<std::string>{"f.atm"});
  EXPECT_EQ(run("SET DIRECTORY = /d/, FILE = $(DIR)f.atm"), 0);
  EXPECT_EQ(strs("FILE"), std::vector<std::string>{"/d/f.atm"});
  EXPECT_EQ(run("SET FILE = $(LIB)x ${DEFAULT}"), 0);
  EXPECT_EQ(strs("FILE"), (std::vector<std::string>{"/opt/velk/lib/x", "rootX99990001.pdb"}));
}

TEST_F(KeywordAssignment, MacrosSurviveLongReplacements) {
  // A job name and library directory longer than a value: the result is cut
  // to 150 characters and the run goes on.
  std::string value = velk::fit("$(LIB)/$(JOB)", 150);
  const std::string lib(140, 'L'), job(200, 'J');
  TOP_ROUTINES::MACROS(value, "", lib, job, "r", 1, 2, "", "");
  EXPECT_EQ(value, velk::fit(lib + "/" + job, 150));
  // Inserted text is searched by later macros of the list, not by the same.
  value = velk::fit("$(LIB)", 150);
  TOP_ROUTINES::MACROS(value, "", "a$(LIB)$(JOB)", "j", "r", 1, 2, "", "");
  EXPECT_EQ(velk::trimmed(value), "a$(LIB)j");
}

TEST_F(KeywordAssignment, ErrorsWriteTheirMessageThen525) {
  const struct {
    const char* action;
    int message;
  } cases[] = {
      {"SET COUNTS = , X = 1", 545},
      {"SET X = 1, COUNTS", 545},
      {"SET NO_SUCH = 1", 544},
      {"SET COUNTS = abc", 547},
      {"SET FLAG = 1", 547},
      {"SET X = ON", 547},
  };
  for (const auto& c : cases) {
    base_ = static_cast<int>(messages().size());
    EXPECT_EQ(run(c.action), 1) << c.action;
    EXPECT_EQ(new_messages(), (std::vector<int>{c.message, 525})) << c.action;
  }
  // The keyword before the failing one keeps its value.
  EXPECT_EQ(reals("X"), std::vector<float>{1.0f});
}

TEST_F(KeywordAssignment, CheckOnlyAtCompileTime) {
  IO_ROUTINES::set_control_value(7, 1, 1);
  int ierr = 0;
  TOP_ROUTINES::ASSGN(1, "SET COUNTS = 77", 0, ierr, false, V, LIBDIR, JOB);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(ints("COUNTS"), std::vector<int>{0});
  // An unknown keyword is reported and counted for nothing.
  TOP_ROUTINES::ASSGN(1, "SET NO_SUCH = 1", 0, ierr, false, V, LIBDIR, JOB);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(new_messages(), (std::vector<int>{544, 525}));
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 0);
}

TEST_F(KeywordAssignment, RunTimeErrorEndsTheRun) {
  IO_ROUTINES::set_control_value(7, 1, 1);
  EXPECT_EXIT(run("SET NO_SUCH = 1"), ::testing::ExitedWithCode(1), "");
}

TEST_F(KeywordAssignment, CommandsWithoutAssignments) {
  // Only the command word, and the commands that assign nothing.
  EXPECT_EQ(run("SET"), 0);
  EXPECT_EQ(run("GO_TO COUNTS = 5", 5), 0);
  EXPECT_EQ(ints("COUNTS"), std::vector<int>{0});
  EXPECT_TRUE(new_messages().empty());
}

TEST_F(KeywordAssignment, ScriptDefinedVariables) {
  velk::FArray<int, 1> iaction;
  iaction.resize1(1, 3, false);
  velk::FArray<std::string, 1> action(700);
  action.resize1(1, 3, false);
  iaction(1) = 6;
  action(1) = velk::fit("DEFINE_INTEGER VARIABLES = I J", 700);
  iaction(2) = 1;
  action(2) = velk::fit("SET COUNTS = 3", 700);
  iaction(3) = 16;
  action(3) = velk::fit("DEFINE_LOGICAL VARIABLES = DONE", 700);
  const int nints = V.INTS.N, nlogs = V.LOGS.N;
  TOP_ROUTINES::DEFV(3, iaction, action, V, LIBDIR, JOB);
  EXPECT_EQ(find("I"), std::make_pair(TOP_ROUTINES::ITYP_INT, nints + 1));
  EXPECT_EQ(find("J"), std::make_pair(TOP_ROUTINES::ITYP_INT, nints + 2));
  EXPECT_EQ(find("DONE"), std::make_pair(TOP_ROUTINES::ITYP_LOG, nlogs + 1));
  EXPECT_FALSE(V.INTS.DAT(nints + 1).FIXSIZE);
  EXPECT_EQ(ints("COUNTS"), std::vector<int>{0});  // not a definition
  EXPECT_EQ(run("SET I = 4, J = I"), 0);
  EXPECT_EQ(ints("J"), std::vector<int>{4});
}

TEST_F(KeywordAssignment, WordsBeyondTheSizeFieldAreReported) {
  V.STRS.MVPRM = V.INTS.MVPRM = V.REALS.MVPRM = V.LOGS.MVPRM = 3;
  EXPECT_EQ(run("SET NAMES = a b c d e"), 0);
  EXPECT_EQ(strs("NAMES"), (std::vector<std::string>{"a", "b", "c"}));
  // The dropped words, then the count that reached the size field.
  EXPECT_EQ(new_messages(), (std::vector<int>{223, 223}));
  // A string table smaller than another table's size field: message 542.
  V.STRS.MVPRM = 2;
  base_ = static_cast<int>(messages().size());
  EXPECT_EQ(run("SET COUNTS = 1"), 0);
  EXPECT_EQ(new_messages(), std::vector<int>{542});
}

TEST_F(KeywordAssignment, FixedNameTableAppend) {
  std::vector<std::string> names(2, std::string(8, ' '));
  std::vector<int> a(2, 7), b(2, 7);
  int n = 0;
  TOP_ROUTINES::DEFVAR(names, "ONE", a, b, n, 2);
  TOP_ROUTINES::DEFVAR(names, "TWO", a, b, n, 2);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(names[1], "TWO     ");
  EXPECT_EQ(a, (std::vector<int>{0, 0}));
  // A third name does not fit: message 223, nothing stored.
  TOP_ROUTINES::DEFVAR(names, "THREE", a, b, n, 2);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(new_messages(), std::vector<int>{223});
}

TEST(PlottingCountCheck, FixedSizeKeepsItsSizeFreeSizeTakesTheCount) {
  velk_test::CaptureUnit6 log;
  EXPECT_EQ(TOP_ROUTINES::CHKNUM(3, true, 3, "SIZES", 40), 3);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(TOP_ROUTINES::CHKNUM(1, false, 5, "FREE", 40), 5);
  EXPECT_EQ(TOP_ROUTINES::CHKNUM(3, true, 2, "SIZES  ", 40), 3);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"chknum__E> # expected arguments <> # actual args:     3    2",
                                                   "           in line: SIZES"}));
  EXPECT_EXIT(TOP_ROUTINES::CHKNUM(1, false, 41, "MANY", 40), ::testing::ExitedWithCode(1),
              "chknum__E> too many elements; increase MVPRM:    41");
}

TEST_F(KeywordAssignment, ValueWordClassification) {
  using namespace TOP_ROUTINES;
  const struct {
    const char* word;
    int type, ivar, nvals;
  } cases[] = {
      {"7", ITYP_INT, 0, 1},     {"1E3", ITYP_INT, 0, 1},  {"-7", ITYP_INT, 0, 1},
      {"7.0", ITYP_REAL, 0, 1},  {"2.5", ITYP_REAL, 0, 1}, {"on", ITYP_LOG, 0, 1},
      {"OFF", ITYP_LOG, 0, 1},   {"abc", ITYP_STR, 0, 1},  {"-", ITYP_STR, 0, 1},
      {"", ITYP_STR, 0, 1},      {"PAIR", ITYP_INT, 12, 2}, {"-PI", ITYP_REAL, 3, 1},
      {"S3", ITYP_STR, 22, 3},   {"-FLAGS", ITYP_LOG, 2, 2},
  };
  velk::FArray<int, 1> iv;
  velk::FArray<float, 1> rv;
  velk::FArray<std::string, 1> sv;
  velk::FArray<bool, 1> lv;
  std::string ref;
  for (const auto& c : cases) {
    int type = 0, ivar = -1, n = 0;
    ETYPE(c.word, ref, type, ivar, iv, rv, sv, lv, n, V);
    EXPECT_EQ(type, c.type) << c.word;
    EXPECT_EQ(ivar, c.ivar) << c.word;
    EXPECT_EQ(n, c.nvals) << c.word;
  }
  // Values: numbers as read, references copied with numeric values negated.
  int type = 0, ivar = 0, n = 0;
  ETYPE("1E3", ref, type, ivar, iv, rv, sv, lv, n, V);
  EXPECT_EQ(iv(1), 1000);
  ETYPE("-PI", ref, type, ivar, iv, rv, sv, lv, n, V);
  EXPECT_FLOAT_EQ(rv(1), -3.14159f);
  EXPECT_EQ(velk::trimmed(ref), "PI");
  ETYPE("-FLAGS", ref, type, ivar, iv, rv, sv, lv, n, V);
  EXPECT_FALSE(lv(1));
  EXPECT_TRUE(lv(2));
}

// The top.ini reader: command words, keyword lines of every type, counts,
// fixed sizes, macros in defaults, repeated indices, the size column, and
// lines refused because they would write outside the tables.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "varstore_test_support.h"

using velk_test::topini_data;
using velk_test::VarStoreTest;
using TOP_ROUTINES::ITYP_INT;
using TOP_ROUTINES::ITYP_LOG;
using TOP_ROUTINES::ITYP_REAL;
using TOP_ROUTINES::ITYP_STR;

class TopIni : public VarStoreTest {};

TEST_F(TopIni, CommandsKeywordsAndCounts) {
  CALLED(5) = true;
  read_ini(topini_data("counts.ini"));

  EXPECT_EQ(NTYPCOM, 122);
  EXPECT_EQ(velk::trimmed(CMDLST(5)), "GO_TO");
  EXPECT_EQ(velk::trimmed(CMDLST(122)), "LAST_ONE");
  EXPECT_EQ(velk::trimmed(CMDLST(2)), "undefinedC");
  EXPECT_FALSE(CALLED(5));

  // Record counts: the highest index of each table (integer variables 6 to
  // 8 of start-up lie above the counts and keep their records).
  EXPECT_EQ(V.REALS.N, 2);
  EXPECT_EQ(V.INTS.N, 4);
  EXPECT_EQ(V.STRS.N, 2);
  EXPECT_EQ(V.LOGS.N, 4);
  ASSERT_EQ(count_of(541), 1);
  // Message 541 lists the command count and the four record counts in the
  // order real, integer, string, logical.
  const std::string l541 = line_of(541);
  std::vector<int> listed;
  std::istringstream tail(l541.substr(l541.rfind(':') + 1));
  for (int x; tail >> x;) listed.push_back(x);
  EXPECT_EQ(listed, (std::vector<int>{122, 2, 4, 2, 4})) << l541;
  EXPECT_EQ(ALLOC_ROUTINES::GET1INTVARS(V.INTS.DAT(6), 5), 1);
  EXPECT_EQ(ALLOC_ROUTINES::GET1INTVARS(V.INTS.DAT(7), 1), 1);
  EXPECT_EQ(velk::len_trim(V.INTS.DAT(7).NAME), 0);

  // An appended real of fixed size 3.
  EXPECT_EQ(find("APPENDED"), std::make_pair(ITYP_REAL, 2));
  EXPECT_TRUE(V.REALS.DAT(2).FIXSIZE);
  EXPECT_EQ(reals("APPENDED"), (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(ints("IFOUR"), std::vector<int>{4});
  // A quoted default keeps its blank; the next word is a second value.
  EXPECT_EQ(strs("SNAME"), (std::vector<std::string>{"a b", "word"}));
  // ON and OFF in any case; another word is false.
  EXPECT_EQ(logs("FLAGS"), (std::vector<int>{1, 0, 0}));
  // A free-size variable without defaults has one initial value.
  EXPECT_EQ(find("MORE"), std::make_pair(ITYP_LOG, 4));
  EXPECT_EQ(logs("MORE"), std::vector<int>{0});
  // Unknown type words, comment lines and what follows the end are skipped.
  EXPECT_EQ(find("IGNORED").first, 0);
  EXPECT_EQ(find("NOT_READ").first, 0);
  EXPECT_EQ(count_of(540), 0);
}

TEST_F(TopIni, FixedSizeWithTooFewDefaults) {
  read_ini(topini_data("fixed_short.ini"));
  ASSERT_EQ(count_of(540), 1);
  const std::string l = line_of(540);
  EXPECT_NE(l.find("3"), std::string::npos);
  EXPECT_NE(l.find("2"), std::string::npos);
  EXPECT_EQ(ints("TRIPLE"), (std::vector<int>{1, 2, 0}));
  EXPECT_TRUE(V.INTS.DAT(1).FIXSIZE);
}

TEST_F(TopIni, JobMacroOnlyAboveStringSeventeen) {
  read_ini(topini_data("macros.ini"));
  EXPECT_EQ(strs("STATUS"), std::vector<std::string>{"test.log"});
  EXPECT_EQ(strs("COMMAND"), std::vector<std::string>{"$(JOB).log"});
  EXPECT_EQ(strs("LIBFILE"), (std::vector<std::string>{"/opt/velk/lib/restyp.lib", "test and test"}));
}

TEST_F(TopIni, LaterLineWithSameIndexWins) {
  read_ini(topini_data("same_index.ini"));
  EXPECT_EQ(find("FIRST_NAME").first, 0);
  EXPECT_EQ(find("SECOND_NAME"), std::make_pair(ITYP_STR, 5));
  EXPECT_EQ(strs("SECOND_NAME"), std::vector<std::string>{"two"});
}

TEST_F(TopIni, LongNameLeavesNoSizeColumn) {
  read_ini(topini_data("long_name.ini"));
  // The word after the name is the size word all the same, not a default.
  EXPECT_FALSE(V.INTS.DAT(1).FIXSIZE);
  EXPECT_EQ(ints("ABCDEFGHIJKLMNOPQRSTUVWX"), (std::vector<int>{7, 8}));
  EXPECT_TRUE(V.INTS.DAT(2).FIXSIZE);
  EXPECT_EQ(ints("SHORT"), (std::vector<int>{7, 8}));
  EXPECT_EQ(count_of(540), 0);
}

TEST_F(TopIni, OutOfRangeLinesAreRefused) {
  V.INTS.MVPRM = 3;
  read_ini(topini_data("refused.ini"));
  // Command numbers 0, 151 and -2, the index -1 and five defaults for a
  // table of size field 3: each refused with message 543.
  EXPECT_EQ(count_of(543), 5);
  EXPECT_EQ(count_of(223), 1);
  EXPECT_EQ(NTYPCOM, 3);
  EXPECT_EQ(velk::trimmed(CMDLST(3)), "GOOD");
  EXPECT_EQ(find("NEGATIVE").first, 0);
  EXPECT_EQ(ints("MANY"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ints("AFTER"), std::vector<int>{9});
}

TEST_F(TopIni, UnreadableFileStopsTheRun) {
  EXPECT_EXIT(read_ini(topini_data("no_end.ini")), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(read_ini(topini_data("missing.ini")), ::testing::ExitedWithCode(1), "");
}

TEST_F(TopIni, ReadingAgainStartsTheCountsOver) {
  read_ini(topini_data("counts.ini"));
  int idx = 0;
  TOP_ROUTINES::NEW_INTVAR(V.INTS, idx, 0);
  V.INTS.DAT(idx).NAME = velk::fit("SCRIPT_VAR", 30);
  EXPECT_EQ(find("SCRIPT_VAR").first, ITYP_INT);
  read_ini(topini_data("counts.ini"));
  EXPECT_EQ(V.INTS.N, 4);
  EXPECT_EQ(find("SCRIPT_VAR").first, 0);
}

TEST_F(TopIni, ProjectTopIniReadsCleanly) {
  read_ini(std::string(VELK_LIB_DIR) + "/top.ini");
  for (const std::string& l : unit6()) {
    EXPECT_EQ(l.find("W>"), std::string::npos) << l;
    EXPECT_EQ(l.find("E>"), std::string::npos) << l;
  }
  // Every command 1 to 122 has its own word.
  EXPECT_EQ(NTYPCOM, 122);
  std::set<std::string> words;
  for (int n = 1; n <= 122; ++n) {
    std::string w(velk::trimmed(CMDLST(n)));
    EXPECT_NE(w, "undefinedC") << n;
    words.insert(w);
  }
  EXPECT_EQ(words.size(), 122u);
  EXPECT_NE(CMDLST(38), CMDLST(37));
  EXPECT_NE(CMDLST(41), CMDLST(34));

  // Names fixed at their indices, and the controls with working values.
  const struct { const char* name; int type, index; } fixed[] = {
      {"ID1", ITYP_INT, 2},           {"ID2", ITYP_INT, 3},
      {"STOP_ON_ERROR", ITYP_INT, 7}, {"ERROR_STATUS", ITYP_INT, 8},
      {"SCHEDULE_STEP", ITYP_INT, 31}, {"RAND_SEED", ITYP_INT, 37},
      {"N_SCHEDULE", ITYP_INT, 42},   {"RESIDUE_SPAN_RANGE", ITYP_INT, 45},
      {"LENNARD_JONES_SWITCH", ITYP_REAL, 48}, {"COULOMB_JONES_SWITCH", ITYP_REAL, 49},
      {"CONTACT_SHELL", ITYP_REAL, 62}, {"FIT", ITYP_LOG, 31},
  };
  for (const auto& f : fixed) EXPECT_EQ(find(f.name), std::make_pair(f.type, f.index)) << f.name;
  EXPECT_EQ(V.INTS.DAT(6).NVAL, 5);
  EXPECT_EQ(ALLOC_ROUTINES::GET1INTVARS(V.INTS.DAT(7), 1), 1);
  EXPECT_EQ(ALLOC_ROUTINES::GET1INTVARS(V.INTS.DAT(8), 1), 0);
  EXPECT_EQ(V.INTS.DAT(4).NVAL, 2);
  EXPECT_GE(ALLOC_ROUTINES::GET1INTVARS(V.INTS.DAT(4), 1), 1);
  EXPECT_EQ(strs("RESTYP_FILE"), std::vector<std::string>{"/opt/velk/lib/restyp.lib"});
}

// The message writer's controls are integer variables 6, 7 and 8 of the
// process's store once it exists; before that they hold their start values.
TEST_F(TopIni, MessageControlsLiveInTheStore) {
  TYPES::VARSTORE saved = TOP_COMMON::VARS;
  TOP_COMMON::VARS = TYPES::VARSTORE{};
  IO_ROUTINES::set_control_value(6, 2, 0);
  EXPECT_EQ(IO_ROUTINES::control_value(6, 2), 0);

  TOP_ROUTINES::init_store(TOP_COMMON::VARS);
  EXPECT_EQ(IO_ROUTINES::control_value(6, 2), 1);
  EXPECT_EQ(IO_ROUTINES::control_value(7, 1), 1);
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 0);
  // A script's assignment is what the writer sees.
  TOP_ROUTINES::RDITOP(11, CMDLST, std::string(VELK_LIB_DIR) + "/top.ini", NTYPCOM, TOP_COMMON::VARS, CALLED,
                       LIBDIR, JOB, 0);
  int ierr = 0;
  TOP_ROUTINES::ASSGN(1, "SET STOP_ON_ERROR = 3", 1, ierr, true, TOP_COMMON::VARS, LIBDIR, JOB);
  EXPECT_EQ(IO_ROUTINES::control_value(7, 1), 3);
  IO_ROUTINES::WRTMSG(544, "test", {.S1 = "X", .S2 = "SET X"});
  EXPECT_EQ(ALLOC_ROUTINES::GET1INTVARS(TOP_COMMON::VARS.INTS.DAT(8), 1), 1);
  IO_ROUTINES::set_control_value(6, 4, 0);
  EXPECT_EQ(ALLOC_ROUTINES::GET1INTVARS(TOP_COMMON::VARS.INTS.DAT(6), 4), 0);
  EXPECT_FALSE(IO_ROUTINES::WRT_LEVEL(4));

  TOP_COMMON::VARS = TYPES::VARSTORE{};
  IO_ROUTINES::set_control_value(6, 2, 1);
  TOP_COMMON::VARS = saved;
}

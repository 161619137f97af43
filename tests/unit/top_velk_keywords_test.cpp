// Tests of the keyword routines of the command front-ends: the per-entry
// keyword lists and residue ranges from identifiers or entry codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definitions/top_common.h"
#include "io_test_support.h"
#include "routines/alloc_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_routines_vars.h"
#include "routines/top_velk_keywords.h"
#include "support/fixed_text.h"

namespace {

// Checks how command keywords turn into per-entry lists, alignment sizes and residue ranges. Each
// test gets a freshly initialised global variable store, and the old one is put back afterwards.
// Range tests go through run(), which hands GETCHNRNG a fixed alignment of three entries and a
// model of four residues and collects the range, the chains and the companion text. Messages are
// looked up by number in the captured output.
class KeywordRoutines : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    saved_ = TOP_COMMON::VARS;
    TOP_ROUTINES::init_store(TOP_COMMON::VARS);
    // The tables must reach past the highest record the tests touch, which is string record 78.
    ALLOC_ROUTINES::SETDIM1STRLIST(TOP_COMMON::VARS.STRS, 80, "test");
    ALLOC_ROUTINES::SETDIM1INTLIST(TOP_COMMON::VARS.INTS, 80, "test");
  }
  void TearDown() override {
    // The store is global, so changes left in it would reach whichever test runs next.
    TOP_COMMON::VARS = saved_;
    IoTest::TearDown();
  }
  TYPES::VARSTORE saved_;

  // An alignment of three entries and a model of four residues.
  std::vector<std::string> codes = {velk::fit("1abc 1abcA", 150), velk::fit("2xyz", 150), velk::fit("3def", 150)};
  std::vector<std::string> texts = {velk::fit("first", 150), velk::fit("second", 150), velk::fit("third", 150)};
  // Two consecutive items belong to one entry, first and last residue: entry 2 owns "  12A" and "
  // 140". The chains below are paired the same way.
  std::vector<std::string> ranges = {"    5", "   90", "  12A", "  140", "    1", "   60"};
  std::vector<std::string> chains = {"A", "A", "B", "B", " ", " "};
  std::vector<std::string> resnum = {"    1", "    2", "   10", "   11"};
  std::vector<std::string> chain = {"A", "A", "A", "B"};

  struct Result {
    // These starting values show whether a call changed the range: an unresolved code must leave
    // FIRST and LAST as they are.
    std::vector<std::string> rng = {"FIRST", "LAST "}, chn = {"@", "@"};
    std::string companion = std::string(150, ' ');
  };
  Result run(const std::string& first, const std::string& last, bool noaln = false) {
    Result r;
    TOP_VELK_ROUTINES::GETCHNRNG(velk::fit(first, 150), velk::fit(last, 150), noaln, codes, texts, ranges, chains, 3,
                                 r.rng, r.chn, r.companion, resnum, chain, 4);
    return r;
  }
  bool reported(int number) {
    const std::string tag = std::to_string(number);
    for (const auto& l : unit6())
      if (l.find(tag) != std::string::npos) return true;
    return false;
  }
};

TEST_F(KeywordRoutines, UpdcodSizesThePerEntryLists) {
  auto& V = TOP_COMMON::VARS;
  ALLOC_ROUTINES::SETDIM1STRVARS(V.STRS.DAT(37), 3, "test");
  ALLOC_ROUTINES::SETDIM1STRVARS(V.STRS.DAT(36), 3, "test");
  // Both lists start with three values, so the zero counts below must come from this call.
  TOP_VELK_ROUTINES::UPDCOD(0, 1);
  EXPECT_EQ(V.STRS.DAT(37).NVAL, 0);
  EXPECT_EQ(V.STRS.DAT(36).NVAL, 0);
  EXPECT_EQ(V.INTS.DAT(49).VAL(1), 0);
  // With 2 as second argument the count of 5 goes to records 78, 60 and 77, while list 37 keeps
  // its 0 from the first call.
  TOP_VELK_ROUTINES::UPDCOD(5, 2);
  EXPECT_EQ(V.STRS.DAT(78).NVAL, 5);
  EXPECT_EQ(V.STRS.DAT(60).NVAL, 5);
  EXPECT_EQ(V.INTS.DAT(77).VAL(1), 5);
  EXPECT_EQ(V.STRS.DAT(37).NVAL, 0);
}

TEST_F(KeywordRoutines, GetNalnTakesTheLongestStructure) {
  // The atom filter tells water residues by the residue-type library.
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  velk_test::write_file("aaa.pdb",
                        "ATOM      1  CA  ALA A   1       0.000   0.000   0.000  1.00  0.00\n"
                        "ATOM      2  CA  GLY A   2       3.800   0.000   0.000  1.00  0.00\n");
  velk_test::write_file("bbb.pdb", "ATOM      1  CA  ALA A   7       0.000   0.000   0.000  1.00  0.00\n");
  // The longer structure stands second, so a result taken from the first file alone would give 1
  // instead of 2.
  std::vector<std::string> codes = {velk::fit("bbb", 150), velk::fit("aaa", 150)};
  std::vector<std::string> full(2, std::string(256, ' '));
  int maxres = -1;
  TOP_VELK_ROUTINES::GET_NALN(21, "", codes, 2, false, false, false, full, maxres);
  EXPECT_EQ(maxres, 2);
  EXPECT_EQ(velk::trimmed(full[1]), "aaa.pdb");
  // With no entries the result must fall back to 0 rather than keep the 2 of the call before.
  TOP_VELK_ROUTINES::GET_NALN(21, "", codes, 0, false, false, false, full, maxres);
  EXPECT_EQ(maxres, 0);
}

TEST_F(KeywordRoutines, EntryCodeTakesThatEntrysRange) {
  // A code found as a whole word of a longer code text; any last word.
  Result r = run("1abcA", "whatever:Z");
  EXPECT_EQ(r.rng, (std::vector<std::string>{"    5", "   90"}));
  EXPECT_EQ(r.chn, (std::vector<std::string>{"A", "A"}));
  // Entry 2 takes items 3 and 4 of the ranges and chains; an empty last word does no harm.
  r = run("2xyz", "");
  EXPECT_EQ(r.rng, (std::vector<std::string>{"  12A", "  140"}));
  EXPECT_EQ(r.chn, (std::vector<std::string>{"B", "B"}));
  // A last word that is an entry code names the companion text.
  r = run("1:A", "3def");
  EXPECT_EQ(velk::trimmed(r.companion), "third");
}

TEST_F(KeywordRoutines, UnknownOrMiscasedCodesLeaveTheRange) {
  Result r = run("2XYZ", "");
  EXPECT_EQ(r.rng, (std::vector<std::string>{"FIRST", "LAST "}));
  EXPECT_TRUE(reported(592));
  // "2xy" is only the beginning of "2xyz", and a partial word does not match.
  r = run("2xy", "");
  EXPECT_EQ(r.rng[0], "FIRST");
}

TEST_F(KeywordRoutines, ResidueIdentifiersGoToTheParser) {
  Result r = run("10:A", "11:B");
  EXPECT_EQ(r.rng, (std::vector<std::string>{"   10", "   11"}));
  EXPECT_EQ(r.chn, (std::vector<std::string>{"A", "B"}));
  // "!" words are parsed even without ":".
  r = run("!2", "!4");
  // A "!" word counts positions, not residue numbers: "!4" is the fourth residue, whose number is
  // 11 in chain B.
  EXPECT_EQ(r.rng, (std::vector<std::string>{"    2", "   11"}));
  EXPECT_EQ(r.chn, (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(reported(592));
}

}  // namespace

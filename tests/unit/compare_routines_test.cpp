// Tests of the alignment entry defaults and segments, the housekeeping of
// the alignment tables and the alignment summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "definitions/residues_common.h"
#include "io_test_support.h"
#include "routines/alloc_routines.h"
#include "routines/compare_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fixed_text.h"

namespace {

using namespace COMPARE_ROUTINES;

// A small alignment: entries given as aligned strings ("-" gap, "/" break),
// LD positions each; the position table numbers the residues.
struct Aln {
  // Both tables run entry by entry with stride ld: position i of entry j, both from 0, sits at j *
  // ld + i. naln is the length of the longest row, not ld.
  int ld = 0, n = 0, naln = 0;
  std::vector<int> ialn;
  std::vector<std::string> caln;
  // Rows shorter than LD are padded with gaps and residue number 0. No row may be longer than LD,
  // because its tail would be written into the next entry's part of the tables.
  Aln(std::vector<std::string> rows, int LD = 12) : ld(LD), n(static_cast<int>(rows.size())) {
    ialn.assign(static_cast<std::size_t>(ld * n), 0);
    caln.assign(static_cast<std::size_t>(ld * n), "-");
    for (int j = 0; j < n; ++j) {
      int r = 0;
      naln = std::max(naln, static_cast<int>(rows[j].size()));
      for (int i = 0; i < static_cast<int>(rows[j].size()); ++i) {
        const char c = rows[j][i];
        caln[j * ld + i] = std::string(1, c);
        // Anything but a gap or a break gets the next residue number, a blank included: "AC-D "
        // becomes 1, 2, 0, 3, 4. Tests that want an unnumbered blank must clear it themselves.
        if (c != '-' && c != '/') ialn[j * ld + i] = ++r;
      }
    }
  }
  // j counts from 1. The row is cut at the current naln, so it gets shorter once a routine has
  // lowered naln.
  std::string row(int j) const {
    std::string s;
    for (int i = 0; i < naln; ++i) s += caln[(j - 1) * ld + i];
    return s;
  }
  // The length is given by the caller rather than taken from naln, so that the cleared positions
  // behind the last kept one can be compared too.
  std::vector<int> irow(int j, int upto) const {
    return std::vector<int>(ialn.begin() + (j - 1) * ld, ialn.begin() + (j - 1) * ld + upto);
  }
};

class AlignmentTables : public velk_test::IoTest {
 protected:
  // The tests spell gaps and breaks literally as "-" and "/" in their rows, so both symbols are
  // asserted here before a test body relies on them.
  void SetUp() override {
    IoTest::SetUp();
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
    ASSERT_EQ(RESIDUES_COMMON::GAP1, "-");
    ASSERT_EQ(RESIDUES_COMMON::BRK1, "/");
  }
  // Searches the whole log of the test so far. A tag written by an earlier call still counts, so a
  // check that a message is absent must come before the call that writes it.
  bool reported(const std::string& tag) {
    for (const auto& l : unit6())
      if (l.find(tag) != std::string::npos) return true;
    return false;
  }
};

// Segments of one entry: count and first/last residue of each.
struct SegCase {
  // Residue numbers count from 1 through the entry and skip gaps and breaks: "AA-/-AA" has
  // residues 1-2 before the break and 3-4 after it.
  std::string row;
  int nseg;
  std::vector<int> first, last;
};

TEST_F(AlignmentTables, SegmentsAreCutAtBreaksAndNeverEmpty) {
  const std::vector<SegCase> cases = {
      {"AA-/-AA", 2, {1, 3}, {2, 4}},
      {"/AA//AA/", 2, {1, 3}, {2, 4}},  // breaks at the ends and in a row make no empty segment
      {"AAAA", 1, {1}, {4}},
      {"---", 0, {}, {}},
      {"", 0, {}, {}},
  };
  for (const auto& c : cases) {
    Aln a({c.row});
    std::vector<std::string> chn = {"B", " "}, segid(60, std::string(20, ' '));
    // -7 is no possible result, so an nseg of 0 for the gap-only and empty rows shows that DEFSEG
    // really stored the count.
    std::vector<int> s1(60, -7), s2(60, -7), nseg(1, -7);
    DEFSEG(a.caln, chn, s1, s2, 60, 1, nseg, segid, a.ld, a.ialn, a.naln);
    EXPECT_EQ(nseg[0], c.nseg) << c.row;
    for (int s = 0; s < c.nseg; ++s) {
      EXPECT_EQ(s1[s], c.first[s]) << c.row << " segment " << s + 1;
      EXPECT_EQ(s2[s], c.last[s]) << c.row << " segment " << s + 1;
    }
    EXPECT_EQ(segid[0], velk::fit("B", 20)) << "segment 1 is named after the first chain";
  }
}

TEST_F(AlignmentTables, SegmentLimitIsReportedAndNeverOverrun) {
  // Four residues between three breaks ask for four segments, while the arrays and the limit
  // passed below are exactly three long.
  Aln a({"A/A/A/A"});
  std::vector<std::string> chn = {"A", " "}, segid(3, std::string(20, ' '));
  std::vector<int> s1(3), s2(3), nseg(1);
  // Only three segments fit: the fourth residue stays in the third.
  DEFSEG(a.caln, chn, s1, s2, 3, 1, nseg, segid, a.ld, a.ialn, a.naln);
  EXPECT_TRUE(reported("defseg__223"));
  EXPECT_EQ(nseg[0], 3);
  EXPECT_EQ(s1, (std::vector<int>{1, 2, 3}));
  // The last segment is stretched instead of a fourth being opened: it begins at residue 3 and
  // ends at residue 4.
  EXPECT_EQ(s2, (std::vector<int>{1, 2, 4}));
}

TEST_F(AlignmentTables, DefaultsReplaceKindAndKeepGivenAtomFiles) {
  TYPES::STRVARS atm;
  // Only entry 1 has an atom file. DEFALN has to extend the list to two and fill the new element
  // with the entry's own code, "c2", leaving "given" alone.
  ALLOC_ROUTINES::SET1STRVARS(atm, 1, "given", "test");
  std::vector<std::string> codes = {velk::fit("c1", 150), velk::fit("c2", 150)};
  std::vector<std::string> kind = {velk::fit("sequence", 80), velk::fit("structureN", 80)};
  std::vector<std::string> name(2, std::string(80, ' ')), src = name, rng(4, "     "), chn(4, " ");
  std::vector<float> res(2, 2.0f), rf(2, 0.2f);
  DEFALN(true, "structureX", 2, codes, kind, atm, name, src, rng, chn, res, rf);
  EXPECT_EQ(velk::trimmed(kind[0]), "structureX");
  EXPECT_EQ(velk::trimmed(kind[1]), "structureX");
  EXPECT_EQ(ALLOC_ROUTINES::GETDIM1STRVARS(atm), 2);
  EXPECT_EQ(velk::trimmed(ALLOC_ROUTINES::GET1STRVARS(atm, 1)), "given");
  EXPECT_EQ(velk::trimmed(ALLOC_ROUTINES::GET1STRVARS(atm, 2)), "c2");
  EXPECT_EQ(velk::trimmed(name[1]), "undefined");
  EXPECT_EQ(res[0], -1.0f);
  EXPECT_EQ(rng, (std::vector<std::string>{"FIRST", "LAST ", "FIRST", "LAST "}));
  EXPECT_EQ(chn, (std::vector<std::string>{"@", " ", "@", " "}));

  // With the no-alignment flag false nothing changes.
  std::vector<int> s1(120, 9), s2(120, 9), nseg(2, 9);
  std::vector<std::string> segid(120, std::string(20, ' '));
  Aln a({"AA", "CC"});
  // The earlier DEFALN call already set this to structureX. Without the reset, the check after the
  // call with the false flag could not tell whether the kind was left alone.
  kind[0] = velk::fit("sequence", 80);
  DEFALI(false, 2, codes, kind, atm, name, src, rng, chn, res, rf, a.caln, s1, s2, nseg, segid, a.ialn, a.naln, a.ld,
         2);
  EXPECT_EQ(velk::trimmed(kind[0]), "sequence");
  EXPECT_EQ(nseg, (std::vector<int>{9, 9}));
  DEFALI(true, 2, codes, kind, atm, name, src, rng, chn, res, rf, a.caln, s1, s2, nseg, segid, a.ialn, a.naln, a.ld,
         2);
  EXPECT_EQ(velk::trimmed(kind[0]), "structureX");
  EXPECT_EQ(nseg, (std::vector<int>{1, 1}));
}

TEST_F(AlignmentTables, GapOnlyPositionsAreRemoved) {
  // Position 3 is a gap in both entries; position 5 holds a blank in one
  // entry and a gap in the other.
  Aln a({"AC-D ", "E--FG"});
  a.ialn[4] = 0;  // the blank has no residue number in this table
  // Copied before RM3EMPTY compacts a, so that RMEMPTY below starts from the same uncompacted
  // columns.
  Aln b = a;
  std::vector<int> map(a.ld, -1);
  RM3EMPTY(a.ialn, a.ld, a.n, a.naln, map);
  EXPECT_EQ(a.naln, 4);
  // The map is indexed by old position and holds the new one, 0 for a removed position: old 4
  // moves to 3 and old 5 to 4. Old 6 lies past the alignment and also reads 0, not the initial -1.
  EXPECT_EQ(std::vector<int>(map.begin(), map.begin() + 6), (std::vector<int>{1, 2, 0, 3, 4, 0}));
  EXPECT_EQ(a.irow(1, 6), (std::vector<int>{1, 2, 3, 0, 0, 0}));
  EXPECT_EQ(a.irow(2, 6), (std::vector<int>{1, 0, 2, 3, 0, 0}));

  // RMEMPTY also takes the blank for a gap: positions 3 and 5 go.
  b.caln[4] = " ";
  // Entry 2 loses its G in both tables, character and residue number, which leaves position 5 with
  // just a blank and a gap.
  b.caln[b.ld + 4] = "-";
  b.ialn[b.ld + 4] = 0;
  RMEMPTY(b.ialn, b.caln, b.ld, b.n, b.naln);
  EXPECT_EQ(b.naln, 3);
  EXPECT_EQ(b.row(1), "ACD");
  EXPECT_EQ(b.row(2), "E-F");
  EXPECT_EQ(b.caln[5], "-") << "positions after the last kept one hold gaps";

  // No entries at all: every position is empty.
  Aln c({"AC"});
  // The entry count is passed as 0 although the table holds a row, so no entry can keep a position
  // and the length drops to 0.
  RMEMPTY(c.ialn, c.caln, c.ld, 0, c.naln);
  EXPECT_EQ(c.naln, 0);
}

TEST_F(AlignmentTables, EachEntryIsMovedToTheFrontOnItsOwn) {
  Aln a({"-A-C ", "--G--"});
  // Each row is packed separately, so residues that shared a column may no longer do so: G moves
  // from position 3 to 1 while A moves from 2 to 1.
  RM2EMPTY(a.ialn, a.caln, a.ld, a.n, a.naln);
  EXPECT_EQ(a.naln, 5) << "the length stays";
  EXPECT_EQ(a.row(1), "AC --") << "a blank is a residue position here";
  EXPECT_EQ(a.row(2), "G----");
}

TEST_F(AlignmentTables, ChainBreakCleaning) {
  Aln a({"A///B", "/C--D"});
  Aln b = a;
  // RMBRKS keeps the first break of a run and turns the rest into gaps, so the columns do not
  // shift.
  RMBRKS(a.caln, a.ld, a.n, a.naln);
  EXPECT_EQ(a.row(1), "A/--B");
  EXPECT_EQ(a.row(2), "/C--D") << "a break at position 1 stays";
  // CLEAN_BREAKS turns every break here into a gap, the one at position 1 too, again without
  // changing the length.
  CLEAN_BREAKS(b.caln, b.ld, b.n, b.naln);
  EXPECT_EQ(b.row(1), "A---B");
  EXPECT_EQ(b.row(2), "-C--D");
}

TEST_F(AlignmentTables, ResidueTablesFollowThePositionTable) {
  Aln a({"-W-B", "----"});
  // 77 marks elements that were not written, which is how the checks tell rows left alone from
  // rows that were cleared.
  std::vector<int> inv(a.ld * 2, 77), typ(a.ld * 2, 77), nres(2, 77);
  std::vector<std::string> cc(a.ld * 2, "?");
  NINVTYP(a.ialn, a.caln, a.ld, inv, typ, cc, a.naln, 2, nres);
  EXPECT_EQ(nres, (std::vector<int>{2, 0}));
  // inv goes from residue to alignment position: in "-W-B" residue 1 stands at position 2 and
  // residue 2 at position 4.
  EXPECT_EQ(inv[0], 2);
  EXPECT_EQ(inv[1], 4);
  EXPECT_EQ(cc[0], "W");
  EXPECT_EQ(typ[0], 19);
  EXPECT_EQ(typ[1], 22) << "B is the first type with that code";
  EXPECT_EQ(inv[a.ld], 77) << "an entry without residues keeps its rows";

  NINVTYP2(a.ialn, a.ld, inv, a.naln, 2);
  EXPECT_EQ(inv[a.ld], 0) << "NINVTYP2 clears first";
  EXPECT_EQ(inv[1], 4);

  // RSTALN writes a gap wherever there is no residue, breaks included.
  Aln b({"A/C"});
  // One code per residue number, not per position: the table of "A/C" is 1, 0, 2, so K goes to
  // position 1 and L to position 3.
  std::vector<std::string> res = {"K", "L"};
  std::vector<int> inv2(b.ld, 0);
  RSTALN(b.ialn, b.ld, 1, b.naln, res, inv2, b.caln);
  EXPECT_EQ(b.row(1), "K-L");
  EXPECT_EQ(inv2[1], 3);
}

TEST_F(AlignmentTables, RangeAndChainSplitAtTheColon) {
  struct Case {
    std::string in, first, second;
    bool message;
  };
  // The text after the colon goes to the first result and the text before it to the second. The
  // case without a message has to stay first, since reported() sees all earlier log lines.
  for (const Case& c : std::vector<Case>{{"12:A", "A", "12", false}, {":A", "A", "", true}, {"12A", "12A", "", true}}) {
    std::string f(5, ' '), s(5, ' ');
    RNGCHN(f, s, c.in);
    EXPECT_EQ(velk::trimmed(f), c.first) << c.in;
    EXPECT_EQ(velk::trimmed(s), c.second) << c.in;
    EXPECT_EQ(f.size(), 5u);
    EXPECT_EQ(reported("rngchn__287"), c.message) << c.in;
  }
}

TEST_F(AlignmentTables, SummaryColumns) {
  std::vector<std::string> codes = {velk::fit("1abc", 150), velk::fit("a_very_long_code", 150)};
  std::vector<std::string> atm = {velk::fit("1abcA", 150)};  // the second entry has no atom-file code yet
  std::vector<std::string> name = {velk::fit("first protein", 80), velk::fit("second", 80)};
  DESCALN("  dir/x.ali", 300, 2, codes, std::vector<int>{123, 7}, std::vector<int>{2, 1}, atm, name);
  const auto all = unit6();
  // The summary begins with an empty line before its first text line.
  auto it = std::find(all.begin(), all.end(), "Read the alignment from file       : dir/x.ali");
  ASSERT_NE(it, all.end());
  // The checks read up to it[6], so seven lines must exist from the file line on.
  ASSERT_GE(all.end() - it, 7);
  EXPECT_EQ(*(it - 1), "");
  EXPECT_EQ(it[1], "Total number of alignment positions:   300");
  EXPECT_EQ(it[3], "  #  Code        #_Res #_Segm PDB_code    Name");
  EXPECT_EQ(it[5], "  1       1abc     123      2       1abcA first protein");
  // The code is cut to nine characters and right-justified, and the missing atom-file code leaves
  // its column blank, so the name still lines up with the row above.
  EXPECT_EQ(it[6], "  2  a_very_lo       7      1             second");
}

}  // namespace

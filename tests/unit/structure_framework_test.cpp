// The structural framework (building, repair of residues without atoms,
// listing), the ungapped starting alignments of align3d, and the names of
// the superposed coordinate files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "capture_unit6.h"
#include "commands/align3d_module.h"
#include "commands/malign3d_module.h"
#include "definitions/types.h"
#include "routines/algebra_routines.h"
#include "routines/compare_routines_framework.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace {

using COMPARE_ROUTINES::ALLHERE;
using COMPARE_ROUTINES::ONEHERE;

// Entries 1..m over NALN positions; entry j's residue r has atom r when
// its x is given (a NaN in the table means no atom), at (x, 10 j, 0).
struct Frame {
  // MAXSEQ leaves room for the framework, which is stored as one more entry after those it is
  // built from. Each residue has at most one atom, with the same number as the residue, so MAXATM
  // equals MAXRES.
  static constexpr int MAXRES = 20, MAXATM = 20, MAXSEQ = 4;
  velk::FArray<float, 2> X, Y, Z;
  // IALN gives the residue at an alignment position, 0 for a gap; INVALN gives the position of a
  // residue; IDSTA1 gives the atom of a residue, 0 if it has none. The first two must stay inverse
  // to each other.
  velk::FArray<int, 2> IALN, INVALN, IDSTA1;
  velk::FArray<int, 1> NRESN;
  velk::FArray<std::string, 2> CALN{1}, RESNUMN{5};
  int NALN = 0;
  Frame() {
    for (auto* a : {&X, &Y, &Z}) a->resize2(1, MAXATM, 1, MAXSEQ, false);
    for (auto* a : {&IALN, &INVALN, &IDSTA1}) a->resize2(1, MAXRES, 1, MAXSEQ, false);
    NRESN.resize1(1, MAXSEQ, false);
    CALN.resize2(1, MAXRES, 1, MAXSEQ, false);
    RESNUMN.resize2(1, MAXRES, 1, MAXSEQ, false);
  }
  // columns: one string per entry, a letter a residue, '-' a gap; xs: the
  // x of each residue's atom in order (NaN: no atom).
  void entry(int j, const std::string& column, const std::vector<float>& xs) {
    // The length only grows, so entries of one Frame should have columns of equal length; a
    // shorter one would leave its last positions unset.
    NALN = std::max(NALN, static_cast<int>(column.size()));
    int r = 0;
    for (int i = 1; i <= static_cast<int>(column.size()); ++i) {
      const char c = column[static_cast<std::size_t>(i - 1)];
      CALN(i, j) = std::string(1, c);
      if (c == '-') {
        IALN(i, j) = 0;
        continue;
      }
      ++r;
      IALN(i, j) = r;
      INVALN(r, j) = i;
      // Residue numbers start at 11, so that in a listing they can't be mistaken for positions or
      // framework numbers: residue 1 gives "  11 ".
      RESNUMN(r, j) = velk::fmt_I(r + 10, 4) + " ";
      // xs needs a value for every letter of the column, NaN included; gaps take none.
      const float x = xs[static_cast<std::size_t>(r - 1)];
      IDSTA1(r, j) = std::isnan(x) ? 0 : r;
      // The NaN is stored as a coordinate too. Code that reads it without looking at IDSTA1 first
      // gets NaN in its sums, and the comparisons fail.
      X(r, j) = x;
      Y(r, j) = 10.0f * j;
      Z(r, j) = 0.0f;
    }
    NRESN(j) = r;
  }
  // Builds the framework of entries 1..m as entry K, so K must be greater than m to keep the
  // entries intact. The test decides which positions become framework residues.
  void build(int K, int m, COMPARE_ROUTINES::PositionTest test) {
    COMPARE_ROUTINES::MKFRW(X, Y, Z, MAXATM, K, IALN, INVALN, NALN, MAXRES, NRESN, IDSTA1, m, test);
  }
  std::vector<float> xs(int K) {
    std::vector<float> v;
    for (int r = 1; r <= NRESN(K); ++r) v.push_back(X(r, K));
    return v;
  }
};

constexpr float NA = std::numeric_limits<float>::quiet_NaN();

TEST(StructureFramework, PositionTests) {
  Frame f;
  f.entry(1, "AA-A", {1, 2, 3});
  f.entry(2, "A--A", {1, 2});
  EXPECT_TRUE(ALLHERE(1, f.IALN, f.MAXRES, 2));
  EXPECT_FALSE(ALLHERE(2, f.IALN, f.MAXRES, 2));
  EXPECT_TRUE(ONEHERE(2, f.IALN, f.MAXRES, 2));
  EXPECT_FALSE(ONEHERE(3, f.IALN, f.MAXRES, 2));
  // With no entries to look at, "all" holds and "one" does not, so a position is neither refused
  // by ALLHERE nor accepted by ONEHERE.
  EXPECT_TRUE(ALLHERE(3, f.IALN, f.MAXRES, 0));
  EXPECT_FALSE(ONEHERE(1, f.IALN, f.MAXRES, 0));
}

TEST(StructureFramework, MeanOverEntriesAtCommonPositions) {
  Frame f;
  f.entry(1, "AAAA", {0, 2, 4, 6});
  f.entry(2, "A-AA", {2, 8, 10});
  f.build(3, 2, ALLHERE);
  EXPECT_EQ(f.NRESN(3), 3);
  // Position 2 is a gap in entry 2 and drops out. The others average to (0 + 2) / 2 = 1, (4 + 8) /
  // 2 = 6 and (6 + 10) / 2 = 8, and y to (10 + 20) / 2 = 15.
  EXPECT_EQ(f.xs(3), (std::vector<float>{1, 6, 8}));
  EXPECT_FLOAT_EQ(f.Y(1, 3), 15.0f);
  EXPECT_EQ(f.IALN(2, 3), 0);
  // Framework residue 2 sits at position 3, because position 2 was skipped; numbers run on without
  // a hole.
  EXPECT_EQ(f.INVALN(2, 3), 3);
  EXPECT_EQ(f.IDSTA1(3, 3), 3);
  // With ONEHERE every position is a framework residue; position 2 has
  // entry 1 only.
  f.build(3, 2, ONEHERE);
  // Position 2 takes the 2 of entry 1 alone and is not halved: the mean is over the entries
  // present, not over all m.
  EXPECT_EQ(f.xs(3), (std::vector<float>{1, 2, 6, 8}));
}

TEST(StructureFramework, ResiduesWithoutAtomsTakeTheirNeighbours) {
  struct Case {
    const char* what;
    std::vector<float> xs;
    std::vector<float> framework;
  };
  // Repair goes from left to right and uses residues already repaired. In the second case residue
  // 2 becomes (0 + 8) / 2 = 4 and residue 3 then (4 + 8) / 2 = 6, not the even steps 2.67 and
  // 5.33. At an end there is one neighbour only, and its value is taken as it is.
  const std::vector<Case> cases = {
      {"only the middle residue has an atom", {NA, 5, NA}, {5, 5, 5}},
      {"the first and last have atoms; a run between", {0, NA, NA, 8}, {0, 4, 6, 8}},
      {"no atom at all: the origin", {NA, NA}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    f.entry(1, std::string(c.xs.size(), 'A'), c.xs);
    velk_test::CaptureUnit6 log;
    f.build(2, 1, ALLHERE);
    // A NaN equals nothing, itself included, so a residue left without a repair fails here as
    // well.
    EXPECT_EQ(f.xs(2), c.framework);
    for (int r = 1; r <= f.NRESN(2); ++r) EXPECT_TRUE(ALGEBRA_ROUTINES::DEFINED_R(f.X(r, 2)));
  }
}

TEST(StructureFramework, EmptyFrameworkListsHeaderAndOneSeparator) {
  Frame f;
  // The two entries share no position, so ALLHERE accepts none and the framework has no residues.
  f.entry(1, "A-", {1});
  f.entry(2, "-A", {1});
  f.build(3, 2, ALLHERE);
  EXPECT_EQ(f.NRESN(3), 0);
  EXPECT_EQ(f.IALN(1, 3) + f.IALN(2, 3), 0);
  velk_test::CaptureUnit6 log;
  const std::vector<std::string> codes = {"first", "second"};
  COMPARE_ROUTINES::WRVERTALN(6, 2, f.MAXRES, f.NRESN, 3, f.INVALN, f.IALN, f.X, f.Y, f.Z, codes, f.CALN, f.RESNUMN,
                              f.IDSTA1, f.MAXATM);
  const auto lines = log.lines();
  // Five header lines and one separator. The separator is as wide as the table, 33 characters: 19
  // before the entries and 7 for each of the two.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5], "# " + std::string(31, '='));
}

TEST(StructureFramework, ListingRunsMarksAndDistances) {
  // Framework positions 1, 2, 3, 6, 7: separators before 1 and 6 and after 7;
  // position 2 differs in its letter; entry 2's residue at position 7 has no
  // atom, and entry 1 lies 12 A from the framework there (asterisks).
  Frame f;
  f.entry(1, "AAAGGAA", {0, 1, 2, 3, 4, 5, 30});
  f.entry(2, "ACA--AA", {0, 1, 2, 5, NA});
  f.build(3, 2, ALLHERE);
  // Has to follow build(), which sets this coordinate to 30, the mean over the one entry with an
  // atom. The distance becomes 30 - 18 = 12, and "12.000" is too long for its five characters.
  f.X(5, 3) = 18.0f;
  velk_test::CaptureUnit6 log;
  const std::vector<std::string> codes = {"entry_one", "e2"};
  COMPARE_ROUTINES::WRVERTALN(6, 2, f.MAXRES, f.NRESN, 3, f.INVALN, f.IALN, f.X, f.Y, f.Z, codes, f.CALN, f.RESNUMN,
                              f.IDSTA1, f.MAXATM);
  const auto lines = log.lines();
  const std::string sep = "# " + std::string(31, '=');
  ASSERT_EQ(lines.size(), 5u + 3u + 5u);
  // A code is cut to six characters, so "entry_one" appears as "entry_" and the columns stay
  // aligned.
  EXPECT_EQ(lines[4], "#  N av ds st dv   entry_ e2     ");
  EXPECT_EQ(lines[5], sep);
  // The entries lie at y = 10 and 20 and the framework at 15, so both are 5 away from it: mean
  // 5.000, deviation 0.000. The asterisk after the numbers marks equal letters and is missing in
  // the next row, A against C.
  EXPECT_EQ(lines[6], "   1 5.000 0.000 * A  11  A  11  ");
  EXPECT_EQ(lines[7], "   2 5.000 0.000   A  12  C  12  ");
  EXPECT_EQ(lines[9], sep);
  EXPECT_EQ(lines[10], "   4 5.000 0.000 * A  16  A  14  ");
  // Only entry 1 counts here, as entry 2 has no atom; a single distance has no deviation. The
  // residue of entry 2 is listed all the same.
  EXPECT_EQ(lines[11], "   5 ***** 0.000 * A  17  A  15  ");
  EXPECT_EQ(lines[12], sep);
}

TEST(Align3dStart, UngappedStartingAlignments) {
  struct Case {
    int n1, n2, s1, s2, naln, first1, first2;
  };
  // N termini, C termini and centres together for 100 and 120 residues.
  for (const Case& c : std::vector<Case>{{100, 120, 1, 1, 120, 1, 1},
                                         {100, 120, 21, 1, 120, 21, 1},
                                         {100, 120, 11, 1, 120, 11, 1}}) {
    velk::FArray<int, 1> nres;
    nres.resize1(1, 2, false);
    nres(1) = c.n1;
    nres(2) = c.n2;
    velk::FArray<int, 2> ialn;
    ialn.resize2(1, 200, 1, 3, false);
    int naln = 0;
    // The last two arguments are the positions at which residue 1 of each chain is placed. The
    // length is the farther of the two ends: for starts 11 and 1 these are 11 + 100 - 1 = 110 and
    // 120, so 120.
    ALIGN3D_MODULE::INITALN(200, naln, nres, ialn, c.s1, c.s2);
    EXPECT_EQ(naln, c.naln);
    EXPECT_EQ(ialn(c.first1, 1), 1);
    // Positions start at 1, so a chain that begins there has no gap before it to look at.
    if (c.first1 > 1) {
      EXPECT_EQ(ialn(c.first1 - 1, 1), 0);
    }
    EXPECT_EQ(ialn(c.first1 + c.n1 - 1, 1), c.n1);
    EXPECT_EQ(ialn(c.first2 + c.n2 - 1, 2), c.n2);
  }
}

TEST(Align3dStart, TooLongForTheTablesIsRefused) {
  velk::FArray<int, 1> nres;
  nres.resize1(1, 2, false);
  nres(1) = 8;
  nres(2) = 3;
  velk::FArray<int, 2> ialn;
  ialn.resize2(1, 8, 1, 3, false);
  int naln = 5;
  velk_test::CaptureUnit6 log;
  // These controls outlive the test, so both are saved here and put back after the call; otherwise
  // later tests would run with changed error handling.
  const int stop = IO_ROUTINES::control_value(7, 1), status = IO_ROUTINES::control_value(8, 1);
  IO_ROUTINES::set_control_value(7, 1, 2);  // the full table is an error: let it pass
  ALIGN3D_MODULE::INITALN(8, naln, nres, ialn, 4, 1);  // would need 11 positions
  IO_ROUTINES::set_control_value(7, 1, stop);
  IO_ROUTINES::set_control_value(8, 1, status);
  // The first chain would end at 4 + 8 - 1 = 11, beyond the 8 rows of the table. A refused
  // alignment must leave the old length as it was.
  EXPECT_EQ(naln, 5);
  bool reported = false;
  for (const auto& l : log.lines()) reported |= l.find("_223") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST(FitFileNames, SuffixReplacement) {
  struct Case {
    const char *name, *old_suffix, *new_suffix, *result;
  };
  // Only a suffix at the very end is replaced, and case matters; a name without it, or shorter
  // than it, gets the new one appended. Trailing blanks count neither in the name nor in the
  // suffixes, while leading blanks of the name are kept.
  for (const Case& c : std::vector<Case>{{"1abc.pdb", ".pdb", ".fit", "1abc.fit"},
                                         {"1abc", ".pdb", ".fit", "1abc.fit"},
                                         {".pdb", ".pdb", ".fit", ".fit"},
                                         {"db", ".pdb", ".fit", "db.fit"},
                                         {"1abc.PDB", ".pdb", ".fit", "1abc.PDB.fit"},
                                         {"  1abc.pdb   ", ".pdb  ", ".fit ", "  1abc.fit"},
                                         {"1abc.pdb", "", "", "1abc.pdb"}}) {
    // Starts with other text, so that a result appended to the old content, or not written at all,
    // is noticed.
    std::string out = "stale";
    COMPARE_ROUTINES::EDIT_FILE_EXTENSION(c.name, c.old_suffix, c.new_suffix, out);
    EXPECT_EQ(out, c.result) << c.name;
  }
}

TEST(FitFileNames, DirectoryOfTheAtomFileUnlessCurrent) {
  TYPES::STRVARS codes;
  // The first code already carries the suffix and the second does not; both must end in a single
  // ".fit".
  ALLOC_ROUTINES::SET1STRVARS(codes, 1, "1abc.pdb", "test");
  ALLOC_ROUTINES::SET1STRVARS(codes, 2, "2xyz", "test");
  const std::vector<std::string> full = {velk::fit("/data/pdb/1abc.pdb", 256), velk::fit("2xyz.pdb", 256)};
  MALIGN3D_MODULE::FitFiles f;
  f.old_suffix = ".pdb";
  f.new_suffix = ".fit";
  f.current_dir = false;
  // The second file has no directory, so its name comes out the same with either setting of
  // current_dir. The blanks that pad the full names to 256 characters must not reach the results.
  EXPECT_EQ(MALIGN3D_MODULE::fit_file_names(2, codes, full, f), (std::vector<std::string>{"/data/pdb/1abc.fit", "2xyz.fit"}));
  f.current_dir = true;
  EXPECT_EQ(MALIGN3D_MODULE::fit_file_names(2, codes, full, f), (std::vector<std::string>{"1abc.fit", "2xyz.fit"}));
}

}  // namespace

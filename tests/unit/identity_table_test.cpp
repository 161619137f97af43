// Tests of the identity counts, the identity table, the matrix printers and
// the id_table command routine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/id_table_module.h"
#include "io_test_support.h"
#include "routines/compare_routines_identity.h"
#include "routines/read_restyp_lib_module.h"

namespace {

class IdentityTable : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  }
};

// Rows of characters as a column-stored character alignment.
std::vector<std::string> caln(const std::vector<std::string>& rows, int ld) {
  std::vector<std::string> c(static_cast<std::size_t>(ld) * rows.size(), "-");
  for (std::size_t k = 0; k < rows.size(); ++k)
    for (std::size_t i = 0; i < rows[k].size(); ++i) c[k * ld + i] = std::string(1, rows[k][i]);
  return c;
}

TEST_F(IdentityTable, CountsAndTable) {
  struct Case {
    std::string a, b;
    int na, nb, id;
  };
  const std::vector<Case> cases = {
      {"ACD", "ACW", 3, 3, 2},
      {"A-/C", "A-/C", 2, 2, 2},  // gap against gap, break against break: nothing
      {"aC", "AC", 2, 2, 1},      // case matters
      {"A1", "A1", 2, 2, 2},      // a character of no residue type is a residue
      {"--", "--", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto t = caln({c.a, c.b}, 8);
    const int n = static_cast<int>(c.a.size());
    const std::span<const std::string> s(t);
    EXPECT_EQ(COMPARE_ROUTINES::NRESA(s.subspan(0, 8), n), c.na) << c.a;
    EXPECT_EQ(COMPARE_ROUTINES::NRESA(s.subspan(8, 8), n), c.nb) << c.b;
    EXPECT_EQ(COMPARE_ROUTINES::NIDC(s.subspan(0, 8), s.subspan(8, 8), n), c.id) << c.a << " " << c.b;
  }
  // Percent identity below the diagonal, rounded half away from zero; an
  // entry without residues has 0%.
  const auto t = caln({"ACDEFGHI", "A-------", "--------", "ACD-----"}, 8);
  std::vector<int> T(16, -1);
  COMPARE_ROUTINES::GETIDTABLE(t, 8, 8, 4, 4, T);
  EXPECT_EQ(T[0], 8);
  EXPECT_EQ(T[5], 1);
  EXPECT_EQ(T[4], 1);   // identical residues of 1 and 2
  EXPECT_EQ(T[1], 100); // 1 of min(8, 1)
  EXPECT_EQ(T[2], 0) << "entry 3 has no residues";
  EXPECT_EQ(T[3], 100);

  std::vector<float> F(16, -1.0f);
  std::vector<int> nres = {8, 1, 0, 3};
  COMPARE_ROUTINES::FIDBIN(t, 8, 8, 4, 4, nres, F);
  EXPECT_FLOAT_EQ(F[0], 1.0f);
  EXPECT_FLOAT_EQ(F[15], 1.0f);
  EXPECT_FLOAT_EQ(F[2 * 4 + 1], 0.0f) << "0 residues: the denominator is raised to 1";
  EXPECT_FLOAT_EQ(F[3 * 4 + 0], 1.0f);

  const std::vector<int> ia = {1, 0, 2, 3}, ib = {2, 1, 0, 1}, ta = {5, 6, 7}, tb = {7, 5};
  EXPECT_EQ(COMPARE_ROUTINES::NIDC2(ia, ib, ta, tb, 3, 2, 4), 2) << "positions 1 (types 5, 5) and 4 (7, 7)";
}

TEST_F(IdentityTable, PrintersAndCommandRoutine) {
  // Two entries of 3 residues, 2 identical: 3, 2 and 67 in the log; 33 in
  // the distance file.
  const auto t = caln({"ACD", "ACW"}, 5);
  const std::vector<std::string> labels = {"seqa  @1.0" + std::string(30, ' '), "seqb  @9.9" + std::string(30, ' ')};
  std::vector<int> T(4, 0);
  ID_TABLE_MODULE::ID_TABLE(14, 6, t, 3, labels, 5, 2, "id.mat", T, 2);
  const auto log = unit6();
  bool head = false, row1 = false, row2 = false;
  for (const auto& l : log) {
    head = head || l == "         seqa  @1seqb  @9";
    row1 = row1 || l == "seqa  @1        3       2";
    row2 = row2 || l == "seqb  @9       67       3";
  }
  EXPECT_TRUE(head && row1 && row2);
  EXPECT_EQ(velk_test::read_file("id.mat"), "   2\nseqa  @1.0   0  33\nseqb  @9.9  33   0\n");

  // No entries: the count 0 only.
  ID_TABLE_MODULE::ID_TABLE(14, 6, {}, 0, {}, 5, 0, "none.mat", T, 2);
  EXPECT_EQ(velk_test::read_file("none.mat"), "   0\n");

  // A label of 10 characters: its first 8 head the column and start the row;
  // WRIT5MAT makes the matrix symmetric from its upper triangle.
  std::vector<float> M = {1.0f, 0.7f, 0.5f, 1.0f};
  const std::vector<std::string> long_labels = {"abcdefghij", "  xy      "};
  COMPARE_ROUTINES::WRIT5MAT(14, "m5.mat", long_labels, 2, 2, M);
  EXPECT_FLOAT_EQ(M[1], 0.5f);
  EXPECT_EQ(velk_test::read_file("m5.mat"), "   2\nabcdefghij    1.0000    0.5000\n        xy    0.5000    1.0000\n");
  ID_TABLE_MODULE::ID_TABLE(14, 14, t, 3, long_labels, 5, 2, "w.mat", T, 2);
  const auto w = velk_test::lines_of(velk_test::read_file("w.mat"));
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[1], "abcdefghij   0  33");
  EXPECT_EQ(w[2], "xy          33   0") << "the label left-adjusted in 10 columns";
}

// WRIT4MAT: integers left of the diagonal (halves away from zero), F8.3 on
// and right of it; rows lose leading and trailing blanks.  WRITIMAT: the row
// sums off the diagonal, the summary over the defined classes, and the
// extra line of the last class only when undefined classes exist.
TEST_F(IdentityTable, CombinedAndClassTablePrinters) {
  ASSERT_TRUE(velk::units::open(14, "t.out", velk::units::Status::Replace, false, true, 0));
  const std::vector<std::string> labels = {"  aa", "bbbbbbbbbb"};
  const std::vector<float> M = {1.0f, -2.5f, 0.25f, 3.0f};  // M(2,1) = -2.5, M(1,2) = 0.25
  COMPARE_ROUTINES::WRIT4MAT(14, labels, 2, 2, M);
  std::vector<int> C = {0, 0, 0, 0}, S(2, -1);
  COMPARE_ROUTINES::WRITIMAT(14, labels, 2, 2, C, 0, S);
  const std::vector<int> D = {6, 1, 3, 10};  // M(1,1) 6, M(2,1) 1, M(1,2) 3, M(2,2) 10
  COMPARE_ROUTINES::WRITIMAT(14, labels, 2, 2, D, 1, S);
  velk::units::close(14);
  EXPECT_EQ(S, (std::vector<int>{3, 1}));
  const auto l = velk_test::lines_of(velk_test::read_file("t.out"));
  const std::vector<std::string> want = {
      // A label shorter than its field stands right-aligned in it.
      "            aa  bbbbbbbb",
      "aa     1.000   0.250",
      "bbbbbbbb      -3   3.000",
      // All counts 0: percentages 0.0 (the total raised to 1); K = 0, no
      // line after the second dashes.
      "           aa  bbbbbbb",
      "   aa         0      0",
      "bbbbbbb       0      0",
      "",
      "",
      "   Summary (% does not count undefined):",
      "",
      "   CODE   # ID # NID # TOT   % ID  % NID  % TOT",
      "   aa        0     0     0    0.0    0.0    0.0",
      "bbbbbbb      0     0     0    0.0    0.0    0.0",
      "   --------------------------------------------",
      "   SUMS      0     0     0    0.0    0.0    0.0",
      "   --------------------------------------------",
      // K = 1: class 1 only in the summary (total 9); class 2 over all 20.
      "           aa  bbbbbbb",
      "   aa         6      3",
      "bbbbbbb       1     10",
      "",
      "",
      "   Summary (% does not count undefined):",
      "",
      "   CODE   # ID # NID # TOT   % ID  % NID  % TOT",
      "   aa        6     3     9   66.7   33.3  100.0",
      "   --------------------------------------------",
      "   SUMS      6     3     9   66.7   33.3  100.0",
      "   --------------------------------------------",
      "bbbbbbb     10     1    11   50.0    5.0   55.0",
  };
  EXPECT_EQ(l, want);
}

}  // namespace

// Tests of the comparison commands: the text tree and the dendrogram command
// with its distance matrix file, sequence_comparison's pair scores,
// variability and B factors, and segment_matching's score table, placement
// odometer and output alignment.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "align_test_support.h"
#include "commands/dendrogram_module.h"
#include "commands/segment_matching_module.h"
#include "commands/sequence_comparison_module.h"
#include "definitions/residues_common.h"
#include "routines/compare_routines_identity.h"
#include "routines/rdlib_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace {

using velk_test::AlignmentTest;
using velk_test::read_file;
using velk_test::write_file;

std::string code10(const std::string& c) { return velk::fit(c, 10); }

// ---------------------------------------------------------------------------
// Text tree

class Tree : public AlignmentTest {
 protected:
  // The tree of the merges (i, j, level) of n entries named a, b, c, ...
  std::vector<std::string> draw(int n, const std::vector<std::tuple<int, int, float>>& merges) {
    std::vector<int> p;
    std::vector<float> l;
    for (const auto& [i, j, level] : merges) p.insert(p.end(), {i, j}), l.push_back(level);
    std::vector<std::string> codes;
    for (int k = 0; k < n; ++k) codes.push_back(code10(std::string(1, static_cast<char>('a' + k))));
    const auto before = unit6().size();
    DENDROGRAM_MODULE::PRNDND(6, p, l, n, codes);
    const auto all = unit6();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }
};

// Merges (1, 2) at 1.0 and (1, 3) at 2.0: entry 1 joins in column 58, entry 2
// in column 3, entry 3 ends the chain in column 1; the bars of open joins stay.
TEST_F(Tree, RowsConnectorsAndAxis) {
  const auto rows = draw(3, {{1, 2, 1.0f}, {1, 3, 2.0f}});
  ASSERT_GE(rows.size(), 5u);
  const std::string six(6, ' ');
  EXPECT_EQ(rows[0], six + std::string(57, ' ') + ".---" + " " + code10("a") + " " + "    1.0000");
  EXPECT_EQ(rows[1], six + std::string(57, ' ') + "|");
  EXPECT_EQ(rows[2], six + "  ." + std::string(58, '-') + " " + code10("b") + " " + "    2.0000");
  EXPECT_EQ(rows[3], six + "  |");
  EXPECT_EQ(rows[4], six + "." + std::string(60, '-') + " " + code10("c"));
  EXPECT_EQ(rows[5], "");
  std::string ticks = six + "+";
  for (int k = 0; k < 12; ++k) ticks += "----+";
  EXPECT_EQ(rows[6], ticks);
  // Axis values: column 1 is the highest level plus 1/25 of the range.
  EXPECT_EQ(rows[7].substr(0, 11), "     2.0400");
  EXPECT_EQ(rows.size(), 12u) << "three empty lines close the tree";
}

TEST_F(Tree, DisplayOrderAndRefusals) {
  // (2, 3) then (1, 2): the second merge heads the chain; entries 1, 2, 3.
  auto rows = draw(3, {{2, 3, 1.0f}, {1, 2, 3.0f}});
  ASSERT_GE(rows.size(), 5u);
  EXPECT_NE(rows[0].find(code10("a")), std::string::npos);
  EXPECT_NE(rows[2].find(code10("b")), std::string::npos);
  EXPECT_NE(rows[4].find(code10("c")), std::string::npos);
  // All levels equal: 353 for more than two entries, silence for two, 247
  // when nothing heads the tree (one entry).
  EXPECT_TRUE(draw(3, {{1, 2, 2.0f}, {1, 3, 2.0f}}).size() == 1u);
  EXPECT_EQ(count_msg(353), 1);
  EXPECT_TRUE(draw(2, {{1, 2, 2.0f}}).empty());
  EXPECT_EQ(draw(1, {}).size(), 2u);  // message 247, two lines
  EXPECT_EQ(count_msg(247), 1);
  // The shared message's text names this case too.
  int named = 0;
  for (const std::string& l : unit6()) named += l.find("fewer than two entries for a tree") != std::string::npos;
  EXPECT_EQ(named, 1);
}

// ---------------------------------------------------------------------------
// The dendrogram command and its distance matrix file

class Dendrogram : public AlignmentTest {
 protected:
  // The log lines written by one command on the file text.
  std::vector<std::string> run(const std::string& text, float cut) {
    write_file("d.mat", text);
    const auto before = unit6().size();
    DENDROGRAM_MODULE::DENDROGRAM(11, 6, "d.mat", cut);
    const auto all = unit6();
    EXPECT_FALSE(velk::units::is_open(11));
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }
  static bool has(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

// Two pairs, then their clusters: (1,2) at 1, (3,4) at 2, both at 10.
const std::string kFour =
    "   4\n"
    "one          0.00    1.00   10.00   10.00\n"
    "two          1.00    0.00   10.00   10.00\n"
    "  three     10.00   10.00    0.00    2.00\n"
    "four        10.00   10.00    2.00    0.00\n";

TEST_F(Dendrogram, TreeAndClustersAtTheCut) {
  auto log = run(kFour, 1.5f);
  EXPECT_TRUE(has(log, "Weighted pair-group average clustering based on a distance matrix:"));
  EXPECT_TRUE(has(log, code10("one") + "     1.0000"));
  EXPECT_TRUE(has(log, "CLUSTER_CUT             :     1.50"));
  EXPECT_TRUE(has(log, "Total number of clusters:      3"));
  // Largest first; a code is listed without its leading blanks.
  EXPECT_TRUE(has(log, "Codes of the members of cluster i, its size  :      1     2"));
  EXPECT_TRUE(has(log, "one        two"));
  EXPECT_TRUE(has(log, "three     "));
  EXPECT_TRUE(has(log, "    1    2"));
  // No cut, no cluster list; a cut equal to a level does not join it.
  EXPECT_FALSE(has(run(kFour, 0.0f), "CLUSTER_CUT"));
  EXPECT_TRUE(has(run(kFour, 2.0f), "Total number of clusters:      3"));
}

// Rows of any length: the distances of row 2 end 20,000 columns out.
TEST_F(Dendrogram, LongRowsRead) {
  const std::string text = "3\n"
                           "a          0.0 1.0 5.0\n"
                           "b          1.0 0.0" + std::string(20000, ' ') + "5.0\n"
                           "c          5.0 5.0 0.0\n";
  const auto log = run(text, 3.0f);
  EXPECT_TRUE(has(log, "Total number of clusters:      2"));
  EXPECT_TRUE(has(log, code10("a") + "     1.0000"));
}

TEST_F(Dendrogram, BadFilesStopTheCommandWithAMessage) {
  struct Case {
    const char* what;
    std::string text;
    int message;
  };
  const std::vector<Case> cases = {
      {"count not a number", "four\n", 923},
      {"count zero", "   0\n", 923},
      {"count negative", "  -2\n", 923},
      {"empty file", "", 923},
      {"too few rows", "   3\na         0 1 2\nb         1 0 2\n", 924},
      {"not symmetric: no pair mutually nearest", "3\na         0 1 6\nb         5 0 2\nc         4 3 0\n", 925},
      {"no distance below 1e35", "2\na         0 2e35\nb         2e35 0\n", 925},
  };
  for (const Case& c : cases) {
    IO_ROUTINES::set_control_value(8, 1, 0);
    const auto log = run(c.text, 5.0f);
    EXPECT_EQ(count_msg(c.message), 1) << c.what;
    EXPECT_FALSE(has(log, "CLUSTER_CUT")) << c.what;
    EXPECT_FALSE(has(log, "----+")) << c.what;
    EXPECT_GT(error_status(), 0) << c.what;
    // The next case counts its own message only.
    write_file("unit6.out", "");
    velk::units::open(6, dir_ + "/unit6.out", velk::units::Status::Replace, false, true, 0);
  }
  const auto before = unit6().size();
  DENDROGRAM_MODULE::DENDROGRAM(11, 6, "missing.mat", 5.0f);
  EXPECT_EQ(count_msg(225), 1);
  EXPECT_FALSE(velk::units::is_open(11));
  EXPECT_LE(unit6().size(), before + 2);
}

// A distance that is missing or does not read never becomes 0.0 (which
// would make two entries look identical): the command stops with the row
// and column of the first such cell, wherever it stands in its row, and
// draws no tree.
TEST_F(Dendrogram, UnreadableOrMissingDistancesAreRefused) {
  struct Case {
    const char* row3;  // the distances of entry c
    int column;
  };
  const Case cases[] = {
      {"2 1e999 0", 2}, {"2 -1e999 0", 2}, {"2 1e39 0", 2}, {"2 word 0", 2},
      {"2 -34O 0", 2},  {"x 2 0", 1},      {"2", 2},        {"", 1},
  };
  for (const Case& c : cases) {
    IO_ROUTINES::set_control_value(8, 1, 0);
    write_file("unit6.out", "");
    velk::units::open(6, dir_ + "/unit6.out", velk::units::Status::Replace, false, true, 0);
    const auto log = run(std::string("3\na         0 1 2\nb         1 0 2\nc         ") + c.row3 + "\n", 1.5f);
    EXPECT_EQ(count_msg(784), 1) << c.row3;
    EXPECT_TRUE(has(log, "      3" + velk::fmt_I(c.column, 8) + " ")) << c.row3;
    EXPECT_FALSE(has(log, "----+")) << c.row3;
    EXPECT_FALSE(has(log, "CLUSTER_CUT")) << c.row3;
    EXPECT_GT(error_status(), 0) << c.row3;
  }
  // The same table with the row whole is clustered.
  IO_ROUTINES::set_control_value(8, 1, 0);
  write_file("unit6.out", "");
  velk::units::open(6, dir_ + "/unit6.out", velk::units::Status::Replace, false, true, 0);
  const auto log = run("3\na         0 1 2\nb         1 0 2\nc         2 2 0\n", 1.5f);
  EXPECT_EQ(count_msg(784), 0);
  EXPECT_TRUE(has(log, "CLUSTER_CUT"));
  EXPECT_EQ(error_status(), 0);
}

// The diagonal is no distance and the clustering never reads it: a value
// there that is missing or does not read is taken as 0.0 without a word,
// and the tree and the clusters are those of the whole table.
TEST_F(Dendrogram, AnUnreadableDiagonalIsAccepted) {
  auto fresh_log = [&] {
    IO_ROUTINES::set_control_value(8, 1, 0);
    write_file("unit6.out", "");
    velk::units::open(6, dir_ + "/unit6.out", velk::units::Status::Replace, false, true, 0);
  };
  fresh_log();
  const auto want = run("3\na         0 1 2\nb         1 0 2\nc         2 2 0\n", 1.5f);
  ASSERT_TRUE(has(want, "Total number of clusters:      2"));
  for (const char* text : {"3\na         x 1 2\nb         1 0 2\nc         2 2 0\n",
                           "3\na         0 1 2\nb         1 1e999 2\nc         2 2 0\n",
                           "3\na         0 1 2\nb         1 0 2\nc         2 2\n",
                           "3\na         - 1 2\nb         1 word 2\nc         2 2 -34O\n"}) {
    fresh_log();
    const auto log = run(text, 1.5f);
    EXPECT_EQ(count_msg(784), 0) << text;
    EXPECT_EQ(log, want) << text;
    EXPECT_EQ(error_status(), 0) << text;
  }
}

// The writer of the matrix file: every value stays apart from its
// neighbours and reads back, however wide, and a row of more than 999
// values stays on one line.
TEST_F(Dendrogram, MatrixFileRowsReadBackAsWritten) {
  const std::vector<float> m = {0.5f, -1000.0f, 12345.67f, -99999.5f};  // (1,1) (2,1) (1,2) (2,2)
  ASSERT_TRUE(velk::units::open(14, "w.mat", velk::units::Status::Replace, false, true, 0));
  const std::vector<std::string> xy = {code10("x"), code10("y")};
  COMPARE_ROUTINES::WRIT3MAT(14, xy, 2, 2, m);
  const int n = 1200;
  std::vector<float> big(static_cast<std::size_t>(n) * n, 1.0f);
  std::vector<std::string> labels(static_cast<std::size_t>(n), code10("e"));
  COMPARE_ROUTINES::WRIT3MAT(14, labels, n, n, big);
  velk::units::close(14);
  const auto lines = velk_test::lines_of(read_file("w.mat"));
  ASSERT_EQ(lines.size(), 3u + 1u + static_cast<std::size_t>(n));
  EXPECT_EQ(lines[1], "x             0.50 12345.67");
  EXPECT_EQ(lines[2], "y          -1000.00 -99999.50");
  for (int r : {1, 2}) {
    std::istringstream in(lines[static_cast<std::size_t>(r)].substr(10));
    std::vector<float> v;
    for (float x; in >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0], m[static_cast<std::size_t>(r - 1)]);
    EXPECT_FLOAT_EQ(v[1], m[static_cast<std::size_t>(r + 1)]);
  }
  EXPECT_EQ(lines[4].size(), 10u + 8u * n);
}

// ---------------------------------------------------------------------------
// sequence_comparison

class SequenceComparison : public AlignmentTest {};

TEST_F(SequenceComparison, PairScoresByAllowedGaps) {
  // Identity matrix: 5 for equal types, -1 otherwise and against a gap, 5
  // for gap against gap.
  velk::FArray<float, 2> rr;
  rr.resize2(1, 150, 1, 150, false);
  float kind = 0.0f;
  RDLIB_ROUTINES::RDRRWGHT(11, "id.mat", rr, 150, kind);
  const std::span<const float> tab(rr.data(), rr.size());
  velk_test::Alignment a({"ACDA", "AC-W", "-CDW", "AC--", "--DE"});
  auto col = [&](velk::FArray<int, 2>& t, int i) {
    return std::span<const int>(t.column(i), static_cast<std::size_t>(a.maxres));
  };
  struct Case {
    int i, j, gaps;
    float score;
  };
  const std::vector<Case> cases = {
      {1, 2, 0, 3.0f},  // (5 + 5 - 1) / 3
      {1, 2, 1, 2.0f},  // a residue against a gap counts: -1
      {2, 3, 0, 5.0f},
      {2, 3, 2, 2.0f},  // (-1 + 5 - 1 + 5) / 4
      {2, 2, 2, 5.0f},  // the gap against itself counts 5
      {4, 5, 0, 0.0f},  // no shared position
  };
  for (const Case& c : cases) {
    const float s = SEQUENCE_COMPARISON_MODULE::PAIR_SCORE(col(a.IRESTYPN, c.i), 0, col(a.IRESTYPN, c.j), 0,
                                                           col(a.IALN, c.i), col(a.IALN, c.j), a.naln, tab, 150,
                                                           c.gaps);
    EXPECT_FLOAT_EQ(s, c.score) << c.i << "," << c.j << " gaps " << c.gaps;
  }
  const int gap = RESIDUES_COMMON::IGAPTYP;
  EXPECT_EQ(SEQUENCE_COMPARISON_MODULE::NGAP(gap, gap, gap), 2);
  EXPECT_EQ(SEQUENCE_COMPARISON_MODULE::NGAP(1, gap, gap), 1);
  EXPECT_EQ(SEQUENCE_COMPARISON_MODULE::NGAP(1, 2, gap), 0);
}

TEST_F(SequenceComparison, FilesLabelsVariabilityAndBFactors) {
  velk_test::Alignment a({"ACDA", "AC-W", "-CDW"});
  const std::vector<std::string> codes = {"seqA", "abcdefgh", "a b"};
  const std::vector<float> resol = {-1.0f, -999.0f, 2.5f};
  // A model of four residues: atoms 1-2, 3, 4, 5-6.
  std::vector<int> iatmr1 = {1, 3, 4, 5};
  std::vector<float> biso(6, 7.0f);
  auto run = [&](int nres, int natm) {
    SEQUENCE_COMPARISON_MODULE::SEQUENCE_COMPARISON(
        11, 14, 6, "id.mat", 3, codes, resol, std::span<const int>(a.IRESTYPN.data(), a.IRESTYPN.size()), a.NRESN,
        std::span<const int>(a.IALN.data(), a.IALN.size()), a.naln, biso, iatmr1, nres, natm, 150, "cmp.mat",
        "var.dat", 0, a.maxres);
  };
  run(4, 6);
  const auto mat = velk_test::lines_of(read_file("cmp.mat"));
  ASSERT_EQ(mat.size(), 4u);
  EXPECT_EQ(mat[0], "   3");
  EXPECT_EQ(mat[1], "seqA@1.0      5.00    3.00    3.00");
  EXPECT_EQ(mat[2].substr(0, 10), "abcdef@9.9");
  EXPECT_EQ(mat[3].substr(0, 10), "ab@2.5    ");
  // Position 4: A-W, A-W, W-W: mean 1, spread sqrt(8).
  EXPECT_EQ(read_file("var.dat"), "    1    0.00     1\n    2    0.00     3\n    3    0.00     1\n    4    2.83     3\n");
  EXPECT_EQ(biso, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 0.1f * std::sqrt(8.0f), 0.1f * std::sqrt(8.0f)}));
  EXPECT_TRUE(logged("SEQCOMP: Sequence comparison"));
  EXPECT_TRUE(logged("         Residue - gap score    :    -1.00"));
  EXPECT_TRUE(logged("         Gap - gap score        :     5.00"));
  // A model shorter than sequence 1: its last residue keeps its B factors.
  biso.assign(6, 7.0f);
  run(3, 4);
  EXPECT_EQ(count_msg(384), 1);
  EXPECT_EQ(biso[4], 7.0f);
  EXPECT_EQ(biso[0], 0.0f);
}

TEST_F(SequenceComparison, DistanceMatrixTurnedIntoSimilarities) {
  write_file("dist.mat", velk_test::identity_matrix_text("#DISTANCE"));
  velk_test::Alignment a({"AC", "AW"});
  std::vector<float> biso;
  const std::vector<std::string> codes = {"x", "y"};
  const std::vector<float> resol = {1.0f, 1.0f};
  SEQUENCE_COMPARISON_MODULE::SEQUENCE_COMPARISON(
      11, 14, 6, "dist.mat", 2, codes, resol, std::span<const int>(a.IRESTYPN.data(), a.IRESTYPN.size()), a.NRESN,
      std::span<const int>(a.IALN.data(), a.IALN.size()), a.naln, biso, {}, 0, 0, 150, "cmp.mat", "var.dat", 0,
      a.maxres);
  EXPECT_GE(count_msg(384), 1);
  // The largest distance becomes 0: equal residues score 0 against the
  // largest value, unequal ones their difference.
  const auto mat = velk_test::lines_of(read_file("cmp.mat"));
  ASSERT_EQ(mat.size(), 3u);
  std::istringstream in(mat[1].substr(10));
  float self = 0.0f, other = 0.0f;
  in >> self >> other;
  EXPECT_LT(self, other);
}

// ---------------------------------------------------------------------------
// segment_matching's working routines

TEST(SegmentPlacements, OdometerStaysWithinBounds) {
  struct Case {
    const char* what;
    std::vector<int> d, lo, hi;
    std::vector<std::vector<int>> placements;
  };
  const std::vector<Case> cases = {
      {"two segments", {0, 7}, {1, 1}, {3, 9}, {{1, 8}, {1, 9}, {2, 9}}},
      {"one segment", {0}, {4}, {6}, {{4}, {5}, {6}}},
      {"lower bound above the earliest start", {2}, {1}, {4}, {{3}, {4}}},
      {"first placement already beyond", {0, 5}, {1, 1}, {2, 4}, {}},
      {"a middle segment overrun ends its branch", {0, 2, 2}, {1, 1, 1}, {3, 4, 6}, {}},
  };
  for (const Case& c : cases) {
    const int k = static_cast<int>(c.d.size());
    std::vector<int> p(c.d.size());
    EXPECT_EQ(SEGMENT_MATCHING_MODULE::ROLL3_IND(p, c.d, c.hi, c.lo, k, true), -1) << c.what;
    std::vector<std::vector<int>> got;
    bool fits = true;
    for (int i = 0; i < k; ++i) fits = fits && p[static_cast<std::size_t>(i)] <= c.hi[static_cast<std::size_t>(i)];
    while (fits) {
      got.push_back(p);
      fits = SEGMENT_MATCHING_MODULE::ROLL3_IND(p, c.d, c.hi, c.lo, k, false) == 0;
    }
    if (std::string(c.what) == "a middle segment overrun ends its branch") {
      // Every placement keeps all three segments within their upper bounds.
      EXPECT_FALSE(got.empty());
      for (const auto& q : got)
        for (int i = 0; i < k; ++i) EXPECT_LE(q[static_cast<std::size_t>(i)], c.hi[static_cast<std::size_t>(i)]);
      continue;
    }
    EXPECT_EQ(got, c.placements) << c.what;
  }
}

class SegmentAlignment : public AlignmentTest {
 protected:
  // The character table of an alignment fixture (its CALN is not filled).
  static std::vector<std::string> characters(const velk_test::Alignment& a) {
    std::vector<std::string> c(static_cast<std::size_t>(a.maxres * a.maxseq), RESIDUES_COMMON::GAP1);
    for (int e = 1; e <= a.nseq; ++e)
      for (int p = 1; p <= a.naln; ++p)
        if (a.IALN(p, e) > 0) c[static_cast<std::size_t>(p - 1 + a.maxres * (e - 1))] = a.CCALN(a.IALN(p, e), e);
    return c;
  }
  static std::string row(const std::vector<std::string>& c, int maxres, int e, int len) {
    std::string s;
    for (int p = 1; p <= len; ++p) s += c[static_cast<std::size_t>(p - 1 + maxres * (e - 1))];
    return s;
  }
};

TEST_F(SegmentAlignment, ScoreTableOfSegmentStarts) {
  velk::FArray<float, 2> rr;
  rr.resize2(1, 150, 1, 150, false);
  float kind = 0.0f;
  RDLIB_ROUTINES::RDRRWGHT(11, "id.mat", rr, 150, kind);
  // Block 1 = entry 1, block 2 = entries 2 and 3; the segment is ACD.
  velk_test::Alignment a({"ACDW", "WACD", "-ACD"});
  std::vector<float> sc(static_cast<std::size_t>(a.maxres) * SEGMENT_MATCHING_MODULE::MBLK, -9.0f);
  float smax = 0.0f, smin = 0.0f;
  const std::vector<int> slen = {3}, sbeg = {1};
  SEGMENT_MATCHING_MODULE::PREPSCORE(sc, std::span<const int>(a.IRESTYPN.data(), a.IRESTYPN.size()),
                                     std::span<const int>(a.IALN.data(), a.IALN.size()), 4, a.maxres, slen, 1,
                                     std::span<const float>(rr.data(), rr.size()), 150, smax, smin, 1, 3, sbeg);
  // Start 1: (W,A)(A,C)(C,D) for entry 2 and (gap,A)(A,C)(C,D) for entry 3,
  // averaged over two pairs; start 2: ACD on ACD twice.
  EXPECT_FLOAT_EQ(sc[0], -3.0f);
  EXPECT_FLOAT_EQ(sc[1], 15.0f);
  EXPECT_EQ(sc[2], -9.0f) << "no start beyond the last that fits";
  EXPECT_FLOAT_EQ(smax, 15.0f);
  EXPECT_FLOAT_EQ(smin, -3.0f);
  const std::vector<int> p = {2};
  EXPECT_FLOAT_EQ(SEGMENT_MATCHING_MODULE::ALNSCORE(sc, a.maxres, 1, p), 15.0f);
}

TEST_F(SegmentAlignment, OutputAlignmentOfAPlacement) {
  // B = 1, NL = 2, the segment DE at its own position: length
  // (SBEG - 1) x 2 + SLEN + (NALN - SBEG - SLEN + 1) x 2.
  velk_test::Alignment a({"ACDEFGH", "ACDEFGH", "--XX---"});
  const auto in = characters(a);
  std::vector<std::string> out(in.size(), "?");
  int len = 0;
  const std::vector<int> p = {3}, sbeg = {3}, slen = {2};
  ASSERT_TRUE(SEGMENT_MATCHING_MODULE::ALNBLK(in, out, a.maxres, 1, 2, a.naln, len, p, sbeg, slen, 1));
  EXPECT_EQ(len, 2 * 2 + 2 + 3 * 2);
  const std::string g = RESIDUES_COMMON::GAP1;
  auto gaps = [&](int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += g;
    return s;
  };
  EXPECT_EQ(row(out, a.maxres, 1, len), "AC" + gaps(2) + "DEFGH" + gaps(3));
  EXPECT_EQ(row(out, a.maxres, 2, len), gaps(2) + "ACDE" + gaps(3) + "FGH");
  EXPECT_EQ(out[static_cast<std::size_t>(2 * a.maxres)], "?") << "the marker entry is not copied";
  // Placed two columns later on block 2.
  const std::vector<int> p2 = {5};
  ASSERT_TRUE(SEGMENT_MATCHING_MODULE::ALNBLK(in, out, a.maxres, 1, 2, a.naln, len, p2, sbeg, slen, 1));
  EXPECT_EQ(row(out, a.maxres, 1, len), "AC" + gaps(4) + "DEFGH" + gaps(1));
  EXPECT_EQ(row(out, a.maxres, 2, len), gaps(2) + "ACDEFG" + gaps(3) + "H");
  // No room: message 223 and nothing appended.
  len = a.maxres - 1;
  EXPECT_FALSE(SEGMENT_MATCHING_MODULE::CPALNBLK(in, out, a.maxres, 1, 2, 1, 1, len));
  EXPECT_EQ(len, a.maxres - 1);
  EXPECT_EQ(count_msg(223), 1);
}

}  // namespace

namespace {

// Two one-residue segments free to start anywhere on a 6000-position block
// 2: 5999 x 6000 / 2 = 17,997,000 placements, more than a 32-bit real can
// count one by one (it stalls at 16,777,216).
TEST_F(SegmentAlignment, PlacementCounterPassesSinglePrecision) {
  const int maxres = 6000;
  const std::string marks = "A-A" + std::string(maxres - 3, '-');
  velk_test::Alignment a({std::string(maxres, 'A'), std::string(maxres, 'C'), marks}, maxres, 3);
  const auto caln = characters(a);
  velk::FArray<float, 2> rr;
  rr.resize2(1, 150, 1, 150, false);
  const std::vector<int> loops = {0, 0, 0}, shifts = {-maxres, maxres, -maxres, maxres}, grow = {0, 0, 0, 0};
  const std::vector<std::string> codes = {"a", "b", "m"}, texts(3, std::string(80, ' ')), pairs(6, " ");
  const std::vector<float> reals(3, -1.0f);
  const std::vector<std::string> comments;
  SEGMENT_MATCHING_MODULE::SEGMENT_MATCHING(
      11, 14, 6, "id.mat", "big.dist", std::span<const int>(a.IRESTYPN.data(), a.IRESTYPN.size()), maxres, 3, 1, rr,
      150, std::span<const int>(a.INVALN.data(), a.INVALN.size()), a.NRESN,
      std::span<const int>(a.IALN.data(), a.IALN.size()), a.naln, loops, 3, shifts, 4, caln, codes, texts, codes,
      texts, texts, pairs, pairs, reals, reals, comments, 0, "", "big", "DEFAULT", "", 1.0e30f, 0, grow, 4, grow, 4);
  EXPECT_TRUE(logged("Total number of alignments evaluated  :    17997000."));
  EXPECT_TRUE(logged("Number of alignments written out      :            0"));
  const auto dist = velk_test::lines_of(read_file("big.dist"));
  ASSERT_EQ(dist.size(), 1000u);
  EXPECT_EQ(dist.back().substr(21), "   17997000");
}

}  // namespace

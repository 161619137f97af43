// Tests of the position-position scores, sequence weights and profiles, the
// spreading of a pairwise alignment over a block, and the block alignment
// driver (scoring modes, score matrix files, errors that leave the
// alignment unspread).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "align_test_support.h"
#include "definitions/residues_common.h"
#include "routines/compare_routines_blocks.h"
#include "routines/compare_routines_dp.h"
#include "routines/compare_routines_scores.h"
#include "routines/rdlib_routines.h"

using namespace COMPARE_ROUTINES;
using velk_test::Alignment;

namespace {

class AlignmentScores : public velk_test::AlignmentTest {
 protected:
  void SetUp() override {
    AlignmentTest::SetUp();
    RR.resize2(1, 21, 1, 21, false);
    float sense = 0.0f;
    RDLIB_ROUTINES::RDRRWGHT(11, "id.mat", RR, 21, sense);
    ASSERT_EQ(sense, -1.0f);
  }
  velk::FArray<float, 2> RR;
};

TEST_F(AlignmentScores, PairScoresUseTheGapRowAndWeights) {
  const int gap = RESIDUES_COMMON::IGAPTYP;
  Alignment a({"AC-", "ACW", "GCW"});
  const std::vector<float> ones(3, 1.0f);
  // One entry per block: the matrix entry of the two types, the gap row at a
  // gap.
  EXPECT_EQ(DISTSEQ2(a.IALN, a.maxres, 1, 1, 2, 2, 1, 1, a.IRESTYPN, RR, 21, ones, 3), 5.0f);
  EXPECT_EQ(DISTSEQ2(a.IALN, a.maxres, 1, 1, 2, 2, 3, 3, a.IRESTYPN, RR, 21, ones, 3), RR(gap, 19));
  // All pairs of block 1 = {1} and block 2 = {2, 3} at position 1: (5 - 1) / 2;
  // weights multiply each pair, the divisor stays the number of pairs.
  EXPECT_FLOAT_EQ(DISTSEQ2(a.IALN, a.maxres, 1, 1, 2, 3, 1, 1, a.IRESTYPN, RR, 21, ones, 3), 2.0f);
  const std::vector<float> w = {1.0f, 0.5f, 0.25f};
  EXPECT_FLOAT_EQ(DISTSEQ2(a.IALN, a.maxres, 1, 1, 2, 3, 1, 1, a.IRESTYPN, RR, 21, w, 3), (2.5f - 0.25f) / 2);
  // Paired entries: entry 1 with 2, entry 2 with 3 (blocks 1..2 and 2..3).
  EXPECT_FLOAT_EQ(DISTSEQ3(a.IALN, a.maxres, 1, 2, 2, 3, 1, 1, a.IRESTYPN, RR, 21), (5.0f - 1.0f) / 2);
  EXPECT_EQ(DISTSEQ4(a.IALN, a.maxres, 1, 3, 2, 2, a.IRESTYPN, RR, 21), 5.0f);
  // A character of no residue type (type 0, kept by the alignment reader
  // after its warning) scores as a gap, never outside the table.
  Alignment u({"A1", "AW"});
  ASSERT_EQ(u.IRESTYPN(2, 1), 0);
  EXPECT_EQ(DISTSEQ2(u.IALN, u.maxres, 1, 1, 2, 2, 2, 2, u.IRESTYPN, RR, 21, ones, 3), RR(gap, 19));
  EXPECT_EQ(DISTSEQ3(u.IALN, u.maxres, 1, 1, 2, 2, 2, 2, u.IRESTYPN, RR, 21), RR(gap, 19));
  EXPECT_EQ(DISTSEQ4(u.IALN, u.maxres, 1, 2, 2, 2, u.IRESTYPN, RR, 21), RR(gap, 19));
}

TEST_F(AlignmentScores, HenikoffWeights) {
  struct Case {
    std::vector<std::string> rows;
    std::vector<float> want;
  } cases[] = {
      {{"ACDE", "ACDE"}, {0.5f, 0.5f}},
      {{"ACDE", "ACDE", "WYFH"}, {0.25f, 0.25f, 0.5f}},
      // The position only entry 2 has counts for it alone: 1.5 / 3 and 2.5 / 4.
      {{"AC-E", "ACDE"}, {0.5f / 1.125f, 0.625f / 1.125f}},
  };
  for (const Case& c : cases) {
    Alignment a(c.rows);
    std::vector<float> w(a.nseq, -1.0f);
    SEQ_WEIGHT(a.IRESTYPN, a.IALN, a.maxres, a.nseq, 1, a.nseq, a.naln, w, 20);
    for (int s = 0; s < a.nseq; ++s) EXPECT_FLOAT_EQ(w[s], c.want[s]) << c.rows[0] << " entry " << s + 1;
  }
}

TEST_F(AlignmentScores, ProfilesNeverTakeTheLogOfZero) {
  Alignment a({"AC-X", "AC-X"});  // position 3 empty, position 4 of no standard type
  const std::vector<float> w = {0.5f, 0.5f};
  velk::FArray<float, 2> prof;
  prof.resize2(1, a.maxres, 1, 21, false);
  // No pseudocount weight: the a-priori frequencies, log-odds 0.
  SEQ_PROFILE(a.IRESTYPN, a.IALN, a.maxres, 2, 1, 2, a.naln, w, 0.0f, prof, false);
  for (int t = 1; t <= 20; ++t) EXPECT_FLOAT_EQ(prof(1, t), APRIORI_AA[t - 1]);
  SEQ_PROFILE(a.IRESTYPN, a.IALN, a.maxres, 2, 1, 2, a.naln, w, 0.0f, prof, true);
  for (int t = 1; t <= 20; ++t) EXPECT_FLOAT_EQ(prof(2, t), 0.0f);
  // A small pseudocount weight: observed types dominate, unobserved ones
  // stay finite; positions without standard residues fall back to the prior.
  SEQ_PROFILE(a.IRESTYPN, a.IALN, a.maxres, 2, 1, 2, a.naln, w, 0.01f, prof, true);
  for (int p = 1; p <= a.naln; ++p)
    for (int t = 1; t <= 20; ++t) ASSERT_TRUE(std::isfinite(prof(p, t))) << p << " " << t;
  EXPECT_GT(prof(1, 1), 0.5f);
  EXPECT_LT(prof(1, 2), 0.0f);
  EXPECT_FLOAT_EQ(prof(3, 5), 0.0f);
  EXPECT_FLOAT_EQ(prof(4, 5), 0.0f);
  float w1 = 0, w2 = 0;
  WEIGHTS(0.5f, 20, 10, w1, w2);
  EXPECT_FLOAT_EQ(w1, 0.5f);
  EXPECT_FLOAT_EQ(w2, 0.5f);
}

TEST_F(AlignmentScores, SquaredCosines) {
  std::vector<float> p(20), q(20, 0.0f), z(20, 0.0f), big(400, 0.0f);
  for (int k = 0; k < 20; ++k) p[k] = static_cast<float>(k % 7) - 3.0f;
  q[0] = 1.0f;
  EXPECT_FLOAT_EQ(DISTSEQ5(p, p), 1.0f);
  EXPECT_FLOAT_EQ(DISTSEQ5(p, q), 9.0f / 75.0f);  // p(1) = -3, |p|^2 = 75
  EXPECT_EQ(DISTSEQ5(z, z), 0.0f);
  EXPECT_EQ(DISTSEQ5(p, z), 0.0f);
  big[0] = 2.0f;
  big[399] = 1.0f;
  EXPECT_FLOAT_EQ(DISTSEQ6(big, big), 1.0f);
}

TEST_F(AlignmentScores, PairTableSummaries) {
  velk::FArray<int, 2> types;
  types.resize2(1, 5, 1, 3, false);
  types(1, 1) = 1;
  types(2, 2) = 2;
  velk::FArray<float, 2> P, Q;
  P.resize2(1, 21, 1, 21, false);
  Q.resize2(1, 21, 1, 21, false);
  P(1, 2) = 4.0f;
  Q(2, 1) = 2.0f;
  P(1, 21) = -1.0f;
  Q(21, 1) = -3.0f;
  const std::vector<int> r1 = {1, 0, 0}, r2 = {0, 2, 0};  // entry 3 has no residue: type 21
  struct Case {
    const char* word;
    float want;
  } cases[] = {{"sum", 2.0f}, {"ave", 0.5f}, {"max", 4.0f}, {"median", 0.0f}};
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(DISTSEQ7(c.word, types, r1, r2, 5, 1, 1, 2, 3, 0, P, Q, 21), c.want) << c.word;
}

// ---------------------------------------------------------------------------

TEST_F(AlignmentScores, DisperseInsertsGapRows) {
  IO_ROUTINES::set_control_value(7, 1, 2);  // a full table is an error: let it pass
  // Two columns of 3 used rows; the new alignment has gaps at 1 and 4.
  std::vector<int> tab = {1, 2, 3, 0, 0, 0, 7, 8, 9, 0, 0, 0};
  const std::vector<int> ia = {0, 1, 2, 0, 3};
  int len = 3;
  DISPERSE(ia, tab, 5, 6, 2, len);
  EXPECT_EQ(len, 5);
  EXPECT_EQ(tab, (std::vector<int>{0, 1, 2, 0, 3, 0, 0, 7, 8, 0, 9, 0}));
  std::vector<float> real = {1.5f, 2.5f, 0.0f};
  int rlen = 2;
  DISPERSE2(std::vector<int>{4, 0, 5}, real, 3, 3, 1, rlen);
  EXPECT_EQ(real, (std::vector<float>{1.5f, -1.0f, 2.5f}));
  // A pairwise alignment that does not cover the table is an error; one that
  // would outgrow the table is refused.
  int short_len = 3;
  std::vector<int> t2 = {1, 2, 3, 0, 0};
  DISPERSE(std::vector<int>{1, 0, 2}, t2, 3, 5, 1, short_len);
  EXPECT_TRUE(logged("_981E>"));
  int full = 3;
  std::vector<int> t3 = {1, 2, 3};
  DISPERSE(std::vector<int>{0, 1, 2, 3}, t3, 4, 3, 1, full);
  EXPECT_TRUE(logged("_223E>"));
  EXPECT_EQ(t3, (std::vector<int>{1, 2, 3}));
}

TEST_F(AlignmentScores, ComparisonModes) {
  struct Case {
    const char* words;
    int mode;
  } cases[] = {{"", MODE_ALL_PAIRS},          {"alignment", MODE_ALIGNMENT}, {"LAST ALIGNMENT", MODE_LAST},
               {"PROFILE ALIGNMENT", MODE_PROFILE}, {"ALIGNMENTS", MODE_ALL_PAIRS}};
  for (const Case& c : cases) EXPECT_EQ(comparison_mode(c.words), c.mode) << c.words;
}

// ---------------------------------------------------------------------------
// The driver.

struct DriverRun {
  float score = 0.0f;
  std::vector<int> ia, ib;
};

DriverRun run_driver(Alignment& a, int block, const std::string& comp, bool read = false, bool write = false,
                     const std::string& kind = "SIMILAR", bool weights = false, int overhang = 0, int diag = 99999,
                     const velk::FArray<float, 2>* gapdist = nullptr) {
  DriverRun r;
  r.ia.assign(a.maxres, 0);
  r.ib.assign(a.maxres, 0);
  ALNSEQ(6, 11, 14, "id.mat", block, -4.0f, -1.0f, 0.0f, diag, overhang, false, 0.0f, comp, r.ia, r.ib, r.score, 99,
         a.naln, a.IALN, a.nseq, a.IRESTYPN, a.CCALN, a.INVALN, a.CALN, a.noaln, a.maxres, a.maxseq, read, write,
         "in.mat", "out.mat", 1, 0.0f, weights, 1.0f, kind, gapdist);
  return r;
}

TEST_F(AlignmentScores, TwoSequencesGiveThePairwiseAlignment) {
  Alignment a({"ACDEFGHIK", "ACDWWEFGHIK"});
  a.noaln = true;
  const DriverRun r = run_driver(a, 1, "");
  EXPECT_EQ(a.row(1), "ACD--EFGHIK");
  EXPECT_EQ(a.row(2), "ACDWWEFGHIK");
  EXPECT_FLOAT_EQ(r.score, 45.0f - 4.0f - 2.0f);
  EXPECT_FALSE(a.noaln);
  // The character table and the inverse table follow the new alignment.
  EXPECT_EQ(a.CALN(4, 1), "-");
  EXPECT_EQ(a.INVALN(4, 1), 6);
}

TEST_F(AlignmentScores, BlocksKeepTheirOwnAlignment) {
  // Block 1 (two entries) has a position empty in both; it disappears before
  // scoring and comes back only where the new alignment needs a gap.
  Alignment a({"AC-DEFG", "AC-DQFG", "ACDEFG-"});
  for (const char* mode : {"", "LAST", "PROFILE"}) {
    Alignment b = a;
    run_driver(b, 2, mode, false, false, "SIMILAR", true);
    SCOPED_TRACE(mode);
    EXPECT_EQ(b.row(1), "ACDEFG");
    EXPECT_EQ(b.row(2), "ACDQFG");
    EXPECT_EQ(b.row(3), "ACDEFG");
    for (int s = 1; s <= 3; ++s) EXPECT_EQ(b.sequence(s), a.sequence(s));
  }
  EXPECT_TRUE(logged("alnseq_sw___> Sequence weights"));
}

TEST_F(AlignmentScores, AlignmentModeSpreadsToo) {
  Alignment a({"ACDEFGHIK", "ACDWWEFGHIK"});
  run_driver(a, 1, "ALIGNMENT");
  EXPECT_EQ(a.row(1), "ACD--EFGHIK");
  EXPECT_EQ(a.row(2), "ACDWWEFGHIK");
}

TEST_F(AlignmentScores, ScoreMatrixWrittenAndReadBack) {
  Alignment a({"ACDEFGHIK", "CDWEFGHI"});
  Alignment b = a;
  const DriverRun first = run_driver(a, 1, "", false, true);
  velk_test::write_file("in.mat", velk_test::read_file("out.mat"));
  const auto lines = velk_test::lines_of(velk_test::read_file("out.mat"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "     9     8");
  EXPECT_EQ(lines[1].size(), 64u);
  const DriverRun again = run_driver(b, 1, "", true);
  EXPECT_TRUE(logged("_655_>"));
  EXPECT_EQ(again.score, first.score);
  EXPECT_EQ(b.row(1), a.row(1));
  EXPECT_EQ(b.row(2), a.row(2));
}

TEST_F(AlignmentScores, BadScoreMatrixInputLeavesTheAlignmentUnspread) {
  struct Case {
    const char* name;
    std::string file;
    std::string kind;
    const char* message;
  } cases[] = {
      {"kind word", "2 2\n1 2\n3 4\n", "SIMILARITY", "_982E>"},
      {"wrong lengths", "3 2\n1 2\n3 4\n5 6\n", "SIMILAR", "_983E>"},
      {"short row", "2 2\n1 2\n3\n", "DISTANCE", "_983E>"},
      {"not a number", "2 2\n1 2\nx 4\n", "SIMILAR", "_983E>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velk_test::write_file("in.mat", c.file);
    Alignment a({"AC", "CA"});
    IO_ROUTINES::set_control_value(8, 1, 0);
    run_driver(a, 1, "", true, false, c.kind);
    EXPECT_TRUE(logged(c.message));
    EXPECT_EQ(error_status(), 1);
    EXPECT_EQ(a.row(1), "AC");
    EXPECT_EQ(a.row(2), "CA");
  }
}

TEST_F(AlignmentScores, EarlierErrorsDoNotStopTheDriver) {
  IO_ROUTINES::set_control_value(8, 1, 1);
  Alignment a({"ACDEFGHIK", "ACDWWEFGHIK"});
  run_driver(a, 1, "");
  EXPECT_EQ(a.row(1), "ACD--EFGHIK");
  EXPECT_EQ(error_status(), 1);
}

TEST_F(AlignmentScores, ResidueMatrixWithoutSenseIsAnError) {
  velk_test::write_file("id.mat", velk_test::identity_matrix_text("#SCORES"));
  Alignment a({"ACD", "AD"});
  run_driver(a, 1, "");
  EXPECT_TRUE(logged("_267W>"));
  EXPECT_TRUE(logged("_982E>"));
  EXPECT_EQ(a.row(2), "AD-");
}

TEST_F(AlignmentScores, DiagonalNotWiderThanOverhangWarns) {
  Alignment a({"ACD", "ACD"});
  run_driver(a, 1, "", false, false, "SIMILAR", false, 5, 5);
  EXPECT_TRUE(logged("_248W>"));
  EXPECT_EQ(a.row(1), "ACD");
}

TEST_F(AlignmentScores, GapDistanceMatrixSelectsThePositionDependentCore) {
  Alignment a({"ACDEFGHIK", "ACDWWEFGHIK"});
  velk::FArray<float, 2> G;
  G.resize2(0, a.maxres + 1, 0, a.maxres + 1, false);
  G.fill(1.0f);
  const DriverRun r = run_driver(a, 1, "", false, false, "SIMILAR", false, 0, 99999, &G);
  EXPECT_EQ(a.row(1), "ACD--EFGHIK");
  // One jump over two block-2 residues: weight x 1 + 2 x GE.
  EXPECT_FLOAT_EQ(r.score, 45.0f - 4.0f - 2.0f);
}

}  // namespace

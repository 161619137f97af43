// The multi-feature alignment driver: weight normalisation and its report,
// the matrix combination routines, gap-only removal and spreading of a pair
// alignment over a group, the distance transform and the external matrix
// reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "capture_unit6.h"
#include "commands/zalign_module.h"
#include "definitions/align_common.h"
#include "definitions/residues_common.h"
#include "definitions/types.h"
#include "routines/io_routines.h"
#include "scratch_dir.h"

namespace {

namespace AL = ALIGN_COMMON;
using ZALIGN_MODULE::Group;

bool has_line(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// Rows of the shared alignment table: one string per entry, a letter a
// residue (numbered in order), '-' a gap.
void set_rows(const std::vector<std::string>& rows) {
  AL::IALN.resize2(1, 12, 1, 4, false);
  for (std::size_t e = 0; e < rows.size(); ++e) {
    int r = 0;
    for (std::size_t p = 0; p < rows[e].size(); ++p)
      AL::IALN(static_cast<int>(p + 1), static_cast<int>(e + 1)) = rows[e][p] == '-' ? 0 : ++r;
  }
}

std::string row_of(int m, int L) {
  std::string s;
  for (int p = 1; p <= L; ++p) s += AL::IALN(p, m) > 0 ? std::to_string(AL::IALN(p, m)) : "-";
  return s;
}

TEST(ZalignWeights, ReportedAsGivenThenNormalisedWhenTheySumAboveOne) {
  struct Case {
    std::vector<float> given, normalised;
    const char* reported;
  };
  const Case cases[] = {
      {{2, 2, 0, 0, 0, 0}, {0.5f, 0.5f, 0, 0, 0, 0}, "    2.0000   2.0000   0.0000"},
      {{0.2f, 0.1f, 0, 0, 0, 0}, {0.2f, 0.1f, 0, 0, 0, 0}, "    0.2000   0.1000   0.0000"},
  };
  for (const Case& c : cases) {
    velk_test::CaptureUnit6 log;
    ZALIGN_MODULE::Options o;
    o.FEATURE_WEIGHTS = c.given;
    float score = 0.0f;
    TYPES::STRVARS files;
    // One entry: the run reports and normalises, then stops (327).
    ZALIGN_MODULE::ZALIGN(11, 14, 6, std::vector<std::string>{"only"}, files, o, score);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(o.FEATURE_WEIGHTS[k], c.normalised[k]);
    const auto lines = log.lines();
    EXPECT_TRUE(has_line(lines, std::string("Feature weights (FEATURE_WEIGHTS)             :") + c.reported));
    EXPECT_TRUE(has_line(lines, "327"));
  }
}

TEST(ZalignMatrices, RescaleTruncatesTheEndsAndLeavesEqualEnds) {
  // lo 0.5 and hi 3.7 are truncated toward zero to 0 and 3; -1.5 to -1.
  struct Case {
    std::vector<float> in, out;
  } cases[] = {
      {{0.5f, 3.7f, 2.1f, 0.5f}, {500.0f / 3.0f, 3700.0f / 3.0f, 700.0f, 500.0f / 3.0f}},
      {{-1.5f, 2.5f, 0.0f, 2.0f}, {-500.0f / 3.0f, 3500.0f / 3.0f, 1000.0f / 3.0f, 1000.0f}},
      // Equal truncated ends: a constant matrix, or one within (0, 1).
      {{4.0f, 4.0f, 4.0f, 4.0f}, {4.0f, 4.0f, 4.0f, 4.0f}},
      {{0.2f, 0.9f, 0.5f, 0.3f}, {0.2f, 0.9f, 0.5f, 0.3f}},
  };
  for (const Case& c : cases) {
    std::vector<float> m = c.in;
    ZALIGN_MODULE::RESCALE_RR(m, 2, 2);
    for (std::size_t k = 0; k < m.size(); ++k) EXPECT_NEAR(m[k], c.out[k], 1e-3f) << c.in[0] << " element " << k;
  }
}

TEST(ZalignMatrices, StandardisationAndWeightedSum) {
  std::vector<float> flat(4, 7.0f), D(4, 1.0f);
  ZALIGN_MODULE::UPDATE_RRDIST(3.0f, flat, D, 2, 2, true);
  for (float v : flat) EXPECT_EQ(v, 0.0f);  // constant: all zeros, no NaN
  for (float v : D) EXPECT_EQ(v, 1.0f);
  std::vector<float> m = {1, 2, 3, 6}, E(4, 0.0f);
  ZALIGN_MODULE::UPDATE_RRDIST(2.0f, m, E, 2, 2, true);
  double mean = 0, sq = 0;
  for (float v : m) mean += v / 4.0;
  for (float v : m) sq += (v - mean) * (v - mean) / 4.0;
  EXPECT_NEAR(mean, 0.0, 1e-6);
  EXPECT_NEAR(sq, 1.0, 1e-5);
  for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(E[static_cast<std::size_t>(k)], 2.0f * m[static_cast<std::size_t>(k)]);
  std::vector<float> raw = {1, 2}, F = {10, 10};
  ZALIGN_MODULE::UPDATE_RRDIST(0.5f, raw, F, 1, 2, false);
  EXPECT_FLOAT_EQ(F[0], 10.5f);
  EXPECT_FLOAT_EQ(F[1], 11.0f);
}

TEST(ZalignMatrices, AccessibilityClassesAndBoundedDistance) {
  EXPECT_EQ(ZALIGN_MODULE::ACCESS_CLASS(14.99f), 1);
  EXPECT_EQ(ZALIGN_MODULE::ACCESS_CLASS(15.0f), 2);
  EXPECT_EQ(ZALIGN_MODULE::ACCESS_CLASS(29.99f), 2);
  EXPECT_EQ(ZALIGN_MODULE::ACCESS_CLASS(30.0f), 3);
  // Point set 1 at the origin and one undefined point; set 2 at 0, 1, 3 A.
  const std::vector<float> x1 = {0, -999}, y1 = {0, 0}, z1 = {0, 0};
  const std::vector<float> x2 = {0, 1, 3}, y2 = {0, 0, 0}, z2 = {0, 0, 0};
  std::vector<float> M(6, -1.0f);
  ZALIGN_MODULE::DST_MATRIX(M, x1, y1, z1, 2, x2, y2, z2, 3, true);
  EXPECT_FLOAT_EQ(M[0], 0.0f);
  EXPECT_NEAR(M[2], 20.0f - 20.0f / 6.0f, 1e-4);
  EXPECT_NEAR(M[4], 20.0f - 20.0f / 46.0f, 1e-4);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(M[static_cast<std::size_t>(1 + 2 * j)], 0.0f);
  ZALIGN_MODULE::DST_MATRIX(M, x1, y1, z1, 2, x2, y2, z2, 3, false);
  EXPECT_FLOAT_EQ(M[4], 3.0f);
}

TEST(ZalignGroups, GapOnlyPositionsRemovedWhileOneMemberHasAResidue) {
  set_rows({"A--B-C", "D-E--F", "GGGGGG"});
  Group g{{1, 2}, 6};
  std::vector<int> map(6, -1);
  ZALIGN_MODULE::RM3EMPTY_AZ(g, map);
  EXPECT_EQ(g.L, 4);
  EXPECT_EQ(row_of(1, 4), "1-23");
  EXPECT_EQ(row_of(2, 4), "12-3");
  EXPECT_EQ(map, (std::vector<int>{1, 0, 2, 3, 0, 4}));
  EXPECT_EQ(row_of(3, 6), "123456");  // not a member: untouched
  std::vector<int> npos(4);
  ZALIGN_MODULE::GET_NPOS(g, npos, 4);
  EXPECT_EQ(npos, (std::vector<int>{2, 1, 1, 2}));
}

TEST(ZalignGroups, PairAlignmentSpreadOverTheMembers) {
  set_rows({"AB-C", "DEFG"});
  Group g{{1, 2}, 4};
  // The pair alignment puts the group's positions 1..4 at 1, 3, 4, 6.
  const std::vector<int> IA = {1, 0, 2, 3, 0, 4};
  velk_test::CaptureUnit6 log;
  ZALIGN_MODULE::DISPERSE3(IA, 6, g, nullptr, 0);
  EXPECT_EQ(g.L, 6);
  EXPECT_EQ(row_of(1, 6), "1-2--3");
  EXPECT_EQ(row_of(2, 6), "1-23-4");
  // A pair alignment that does not fit the group's length is reported.
  Group h{{1}, 6};
  ZALIGN_MODULE::DISPERSE3(std::vector<int>{1, 2, 3}, 3, h, nullptr, 0);
  EXPECT_TRUE(has_line(log.lines(), "247"));
  const std::vector<float> D = {1, 2, 3, 4};
  EXPECT_EQ(ZALIGN_MODULE::PAIR_RR_SCORE(false, 1, std::vector<int>{2}, std::vector<int>{2}, D, 2), 0.0f);
  EXPECT_EQ(ZALIGN_MODULE::PAIR_RR_SCORE(true, 1, std::vector<int>{2}, std::vector<int>{2}, D, 2), 4.0f);
  EXPECT_EQ(ZALIGN_MODULE::PAIR_RR_SCORE(true, 1, std::vector<int>{0}, std::vector<int>{2}, D, 2), 0.0f);
}

TEST(ZalignExternalMatrix, RowsOverRecordsAndSizesThatMustMatch) {
  const std::string good = velk_test::scratch_path("good.mat"), bad = velk_test::scratch_path("bad.mat");
  std::ofstream(good) << "2, 3\n1.0 2.0\n3.0\n4 5 6\n";
  std::ofstream(bad) << "3 3\n1 2 3\n4 5 6\n7 8 9\n";
  velk_test::CaptureUnit6 log;
  std::vector<float> M(6, -1.0f);
  ASSERT_TRUE(ZALIGN_MODULE::READ_EXTERNAL_MATRIX(31, M, 2, 3, good));
  EXPECT_EQ(M, (std::vector<float>{1, 4, 2, 5, 3, 6}));  // by columns
  std::vector<float> N(6, -1.0f);
  IO_ROUTINES::set_control_value(7, 1, 2);  // STOP_ON_ERROR above the refusal's error
  EXPECT_FALSE(ZALIGN_MODULE::READ_EXTERNAL_MATRIX(31, N, 2, 3, bad));
  EXPECT_EQ(N, std::vector<float>(6, -1.0f));
  IO_ROUTINES::set_control_value(7, 1, 1);
  EXPECT_TRUE(has_line(log.lines(), "915"));
}

// A matrix of the right sizes that is still unusable (a cell that single
// precision cannot hold, a word that is no number) is refused with what is
// wrong with it, not with sizes that match; sizes that are no integers are
// compared as read.
TEST(ZalignExternalMatrix, UnusableCellsAndSizesSayWhatIsWrong) {
  struct Case {
    const char* what;
    const char* text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a cell beyond single precision", "2 2\n1 1e39\n3 4\n", "row 1, column 2 is INF"},
      {"a cell below single precision", "2 2\n1 2\n-1e39 4\n", "row 2, column 1 is -INF"},
      {"a word that is not a number", "2 2\n1 2\nnan 4\n", "row 2 short or unreadable"},
      {"a short row at the end", "2 2\n1 2\n3\n", "row 2 short or unreadable"},
      {"sizes far beyond the integers", "1e30 2\n1 2\n3 4\n", "915"},
  };
  const std::string f = velk_test::scratch_path("cells.mat");
  IO_ROUTINES::set_control_value(7, 1, 2);  // STOP_ON_ERROR above the refusal's error
  for (const Case& c : cases) {
    std::ofstream(f) << c.text;
    velk_test::CaptureUnit6 log;
    std::vector<float> M(4, -1.0f);
    EXPECT_FALSE(ZALIGN_MODULE::READ_EXTERNAL_MATRIX(31, M, 2, 2, f)) << c.what;
    EXPECT_EQ(M, std::vector<float>(4, -1.0f)) << c.what;
    EXPECT_TRUE(has_line(log.lines(), c.message)) << c.what;
  }
  IO_ROUTINES::set_control_value(7, 1, 1);
}

// Residue types of the shared tables for rows set by set_rows: entry e's
// residue r has the type types[e][r - 1].
void set_types(const std::vector<std::vector<int>>& types) {
  AL::IRESTYPN.resize2(1, 12, 1, 4, false);
  for (std::size_t e = 0; e < types.size(); ++e)
    for (std::size_t r = 0; r < types[e].size(); ++r)
      AL::IRESTYPN(static_cast<int>(r + 1), static_cast<int>(e + 1)) = types[e][r];
}

// A 21 x 21 residue matrix (by columns) with R(a, b) = 100 a + b, so that
// every sum names the types it added.
std::vector<float> coded_matrix() {
  std::vector<float> R(21 * 21);
  for (int b = 1; b <= 21; ++b)
    for (int a = 1; a <= 21; ++a) R[static_cast<std::size_t>(a - 1 + 21 * (b - 1))] = 100.0f * a + b;
  return R;
}

TEST(ZalignResidueScores, MeansOverMemberPairsWithGapsAsTheGapType) {
  // Entries 1, 2 form group 1 and entries 3, 4 group 2; at position 1
  // entry 2 has a gap, entry 4 a residue of a type beyond the gap type.
  set_rows({"AB", "-C", "DE", "FG"});
  set_types({{1, 2}, {3}, {4, 5}, {30, 6}});
  const Group g1{{1, 2}, 2}, g2{{3, 4}, 2};
  const auto R = coded_matrix();
  struct Case {
    int i, j;
    std::vector<float> w;  // by entry; empty: DISTSEQ3_ZA
    float expected;
  };
  const Case cases[] = {
      // Pairs (1,4), (1,21), (21,4), (21,21): (104 + 121 + 2104 + 2121) / 4.
      {1, 1, {}, (104 + 121 + 2104 + 2121) / 4.0f},
      {1, 1, {1, 1, 1, 1}, (104 + 121 + 2104 + 2121) / 4.0f},
      // Weights w(a) w(b): entry 2 weighs 0 and entry 4 weighs 2.
      {1, 1, {1, 0, 1, 2}, (104 + 2 * 121) / 4.0f},
      // Position 2 against 2: types (2,5), (2,6), (3,5), (3,6).
      {2, 2, {}, (205 + 206 + 305 + 306) / 4.0f},
  };
  for (const Case& c : cases) {
    const float v = c.w.empty() ? ZALIGN_MODULE::DISTSEQ3_ZA(g1, g2, c.i, c.j, R, 21)
                                : ZALIGN_MODULE::DISTSEQ2Z(g1, g2, c.i, c.j, R, 21, c.w);
    EXPECT_FLOAT_EQ(v, c.expected) << c.i << "," << c.j << " weights " << c.w.size();
  }
}

TEST(ZalignResidueScores, TypeCountsGiveTheMemberPairMeans) {
  // Nine entries of random rows (gaps, types beyond the gap type) in two
  // groups of members out of entry order: every position pair of the fast
  // form equals the mean over the member pairs, exactly for a matrix of
  // whole numbers (as the library's matrices are) and within rounding for
  // fractions.
  constexpr int L = 15, N = 9;
  std::mt19937 rng(7);
  AL::IALN.resize2(1, L, 1, N, false);
  AL::IRESTYPN.resize2(1, L, 1, N, false);
  for (int e = 1; e <= N; ++e) {
    int r = 0;
    for (int p = 1; p <= L; ++p) {
      AL::IALN(p, e) = rng() % 4 == 0 ? 0 : ++r;
      if (AL::IALN(p, e) > 0) AL::IRESTYPN(r, e) = 1 + static_cast<int>(rng() % 24);
    }
  }
  const Group g1{{7, 1, 4, 3}, L}, g2{{2, 9, 5, 6, 8}, L};
  std::vector<float> whole(21 * 21), fraction(21 * 21);
  for (std::size_t k = 0; k < whole.size(); ++k) {
    whole[k] = 10.0f * (static_cast<int>(rng() % 301) - 150);
    fraction[k] = static_cast<float>(static_cast<int>(rng() % 2001) - 1000) / 7.0f;
  }
  const std::vector<float> ones(N, 1.0f);
  for (const auto* R : {&whole, &fraction}) {
    std::vector<float> M(L * L, -1.0f);
    ZALIGN_MODULE::MEMBER_PAIR_MEANS(g1, g2, *R, 21, M);
    for (int j = 1; j <= L; ++j)
      for (int i = 1; i <= L; ++i) {
        const float m = M[static_cast<std::size_t>(i - 1 + L * (j - 1))];
        const float plain = ZALIGN_MODULE::DISTSEQ3_ZA(g1, g2, i, j, *R, 21);
        if (R == &whole) {
          EXPECT_EQ(m, plain) << i << "," << j;
          EXPECT_EQ(m, ZALIGN_MODULE::DISTSEQ2Z(g1, g2, i, j, *R, 21, ones)) << i << "," << j;
        } else {
          EXPECT_FLOAT_EQ(m, plain) << i << "," << j;
        }
      }
  }
}

TEST(ZalignResidueScoresDeathTest, MatrixWithoutTheGapTypeStops) {
  set_rows({"A", "B"});
  set_types({{1}, {2}});
  const Group g1{{1}, 1}, g2{{2}, 1};
  const std::vector<float> R(20 * 20, 1.0f);
  RESIDUES_COMMON::IGAPTYP = 21;
  EXPECT_EXIT(ZALIGN_MODULE::DISTSEQ3_ZA(g1, g2, 1, 1, R, 20), testing::ExitedWithCode(1),
              "distseq3_za_E> internal. nrtyp2 < 21");
  EXPECT_EXIT(ZALIGN_MODULE::DISTSEQ2Z(g1, g2, 1, 1, R, 20, std::vector<float>{1, 1}), testing::ExitedWithCode(1),
              "distseq2z_E> internal. nrtyp2 < 21");
  RESIDUES_COMMON::IGAPTYP = 0;
}

TEST(ZalignResidueScores, TableComparisonWordIsComparedWhole) {
  set_rows({"A", "B", "C"});
  set_types({{1}, {2}, {3}});
  const Group g1{{1, 2}, 1}, g2{{3}, 1};
  // A(1,3) = 103, A(2,3) = 203; B(3,1) = 301, B(3,2) = 302 (B = A + 0).
  const auto A = coded_matrix();
  struct Case {
    const char* word;
    float expected;
  };
  const Case cases[] = {
      {"max", 302.0f},
      {"sum", 103 + 203 + 301 + 302.0f},
      {"ave   ", (103 + 203 + 301 + 302) / 4.0f},
      {"MAX", 0.0f},  // capitals are another word
      {"maximum", 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ZALIGN_MODULE::DISTSEQ7_ZA(c.word, g1, g2, 1, 1, A, A, 21), c.expected) << c.word;
}

TEST(ZalignGroups, SpreadWithoutAnnotationAndItsOwnMismatchTag) {
  set_rows({"AB-C", "DEFG", "HIJK"});
  Group g{{1, 2}, 4};
  EXPECT_TRUE(ZALIGN_MODULE::ONEHERE2(3, g));
  EXPECT_FALSE(ZALIGN_MODULE::ONEHERE2(3, Group{{1}, 4}));
  EXPECT_FALSE(ZALIGN_MODULE::ONEHERE2(5, g));
  velk_test::CaptureUnit6 log;
  ZALIGN_MODULE::DISPERSE4(std::vector<int>{0, 1, 2, 3, 4, 0}, 6, g);
  EXPECT_EQ(g.L, 6);
  EXPECT_EQ(row_of(1, 6), "-12-3-");
  EXPECT_EQ(row_of(2, 6), "-1234-");
  EXPECT_EQ(row_of(3, 4), "1234");  // not a member: untouched
  EXPECT_FALSE(has_line(log.lines(), "247"));
  Group h{{3}, 4};
  ZALIGN_MODULE::DISPERSE4(std::vector<int>{1, 2}, 2, h);
  EXPECT_TRUE(has_line(log.lines(), "247"));
}

TEST(ZalignSuperposition, IndexListAndPointFitKeptAsTheLastFit) {
  const std::vector<float> x = {1.0f, -999.0f, 3.5f};
  std::vector<int> idx(3, -1);
  ZALIGN_MODULE::GET_IDSTA(x, 3, idx);
  EXPECT_EQ(idx, (std::vector<int>{1, 0, 3}));
  // Set 2 is set 1 turned 90 degrees about z and moved by (5, -2, 1).
  const std::vector<float> x1 = {0, 1, 0, 0, 2}, y1 = {0, 0, 1, 0, 1}, z1 = {0, 0, 0, 1, 3};
  std::vector<float> x2(5), y2(5), z2(5);
  for (std::size_t k = 0; k < 5; ++k) {
    x2[k] = -y1[k] + 5.0f;
    y2[k] = x1[k] - 2.0f;
    z2[k] = z1[k] + 1.0f;
  }
  ZALIGN_MODULE::FIT2(x1, y1, z1, x2, y2, z2, 5);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(x2[k], x1[k], 1e-4);
    EXPECT_NEAR(y2[k], y1[k], 1e-4);
    EXPECT_NEAR(z2[k], z1[k], 1e-4);
  }
  const auto& f = ZALIGN_MODULE::LAST_FIT;
  EXPECT_NEAR(f.rms_after, 0.0f, 1e-4);
  EXPECT_GT(f.rms_before, 1.0f);
  // The kept motion takes a point of the moved set onto set 1.
  const float p[3] = {5.0f, -2.0f, 1.0f};  // image of the origin
  for (int r = 0; r < 3; ++r)
    EXPECT_NEAR(f.R[r] * p[0] + f.R[r + 3] * p[1] + f.R[r + 6] * p[2] + f.T[r], 0.0f, 1e-4);
}

TEST(ZalignLog, LabelledMatrixColumns) {
  velk_test::CaptureUnit6 log;
  const std::vector<std::string> labels = {"abc  ", "twelve_chars"};
  // Leading dimension 3: the third element of each column is not shown.
  const std::vector<float> M = {1.0f, 2.5f, 9.0f, -3.0f, 1.25f, 9.0f};
  ZALIGN_MODULE::WRIT6MAT(6, labels, 2, 3, M);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  // A short label ends in the tenth column of its field; a long one is cut
  // to its first ten characters.
  EXPECT_EQ(lines[0], std::string(11, ' ') + "       abc" + "twelve_cha");
  EXPECT_EQ(lines[1], "abc        " + std::string("     1.000    -3.000"));
  EXPECT_EQ(lines[2], "twelve_cha " + std::string("     2.500     1.250"));
}

}  // namespace

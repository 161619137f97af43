// The multi-feature alignment driver: weight normalisation and its report,
// the matrix combination routines, gap-only removal and spreading of a pair
// alignment over a group, the distance transform and the external matrix
// reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture_unit6.h"
#include "commands/zalign_module.h"
#include "definitions/align_common.h"
#include "definitions/types.h"
#include "routines/io_routines.h"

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

TEST(ZalignMatrices, RescaleUsesTheRealRangeAndLeavesAConstantMatrix) {
  std::vector<float> m = {0.5f, 3.7f, 2.1f, 0.5f};
  ZALIGN_MODULE::RESCALE_RR(m, 2, 2);
  EXPECT_FLOAT_EQ(m[0], 0.0f);
  EXPECT_FLOAT_EQ(m[1], 1000.0f);
  EXPECT_FLOAT_EQ(m[2], 500.0f);
  std::vector<float> flat(6, 4.0f);
  ZALIGN_MODULE::RESCALE_RR(flat, 2, 3);
  for (float v : flat) EXPECT_EQ(v, 4.0f);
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
  const auto dir = std::filesystem::temp_directory_path();
  const std::string good = (dir / "zalign_ext_good.mat").string(), bad = (dir / "zalign_ext_bad.mat").string();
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
  std::filesystem::remove(good);
  std::filesystem::remove(bad);
}

}  // namespace

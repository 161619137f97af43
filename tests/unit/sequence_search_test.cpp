// Tests of sequence_search: the ranking and identity helpers, the shuffle and
// window statistics, a search that must find a relative planted among random
// chains, and the related-group lookup in a group file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "commands/sequence_search_module.h"
#include "io_test_support.h"
#include "routines/alloc_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fixed_text.h"
#include "sequence_store_fixture.h"

namespace {

using namespace SEQUENCE_SEARCH_MODULE;

class SequenceSearch : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);  // stop on no error: the tests look at the messages
  }
  static std::vector<std::string> values_of(const TYPES::STRVARS& v) {
    std::vector<std::string> out;
    for (int k = 1; k <= ALLOC_ROUTINES::GETDIM1STRVARS(v); ++k)
      out.emplace_back(velk::trimmed(ALLOC_ROUTINES::GET1STRVARS(v, k)));
    return out;
  }
  int error_status() { return IO_ROUTINES::control_value(8, 1); }
};

// ---------------------------------------------------------------------------
// Ranking and identity

TEST_F(SequenceSearch, SortListOrdersTheFirstPlacesByTheChosenKey) {
  const std::vector<float> A{1.0f, 4.0f, 2.0f, 3.0f}, B{-999.0f, -999.0f, -999.0f, -999.0f}, C{10.0f, 30.0f, 20.0f, 40.0f},
      D{0.5f, -1.0f, 7.0f, 7.0f};
  const std::vector<int> E{5, 5, 7, 1};
  struct Case {
    int T, K;
    std::vector<int> P;
  };
  const Case cases[] = {
      {4, 1, {2, 4, 3, 1}},
      {1, 1, {2, 1, 3, 4}},  // only the first place is chosen; the rest keeps the swap's order
      {4, 2, {1, 2, 3, 4}},  // all keys equal: the order stays 1..N
      {2, 3, {4, 2, 3, 1}},
      {4, 4, {3, 4, 1, 2}},  // the tie 7, 7 keeps the earlier one first
      {4, 5, {3, 2, 1, 4}},  // lengths 5, 5, 7: the longest first, then the tied two from the back
      {0, 1, {1, 2, 3, 4}},
      {9, 1, {2, 4, 3, 1}},  // more places than entries
  };
  for (const Case& c : cases) {
    std::vector<int> P(4, 0);
    SORTLIST(c.T, 4, c.K, A, B, C, D, E, P);
    EXPECT_EQ(P, c.P) << "T " << c.T << " key " << c.K;
  }
  // The lengths 5, 5, 7 of three chains alone.
  std::vector<int> P(3, 0);
  SORTLIST(3, 3, 5, A, B, C, D, std::vector<int>{5, 5, 7}, P);
  EXPECT_EQ(P, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(count_msg(235), 0);
}

TEST_F(SequenceSearch, SortListRefusesAnUnknownKey) {
  const std::vector<float> A{1.0f, 3.0f, 2.0f};
  const std::vector<int> E{1, 2, 3};
  std::vector<int> P(3, 0);
  SORTLIST(3, 3, 6, A, A, A, A, E, P);
  EXPECT_EQ(P, (std::vector<int>{1, 2, 3}));
  EXPECT_GE(count_msg(235), 1);
  EXPECT_EQ(error_status(), 1);
}

TEST_F(SequenceSearch, SortScoreDividesByTheChosenLength) {
  struct Case {
    bool longer;
    int nid, n1, n2;
    float pid;
  };
  const Case cases[] = {
      {true, 50, 100, 200, 25.0f}, {false, 50, 100, 200, 50.0f}, {true, 50, 200, 100, 25.0f},
      {false, 3, 0, 10, 300.0f},  // a divisor below 1 counts as 1
      {true, 0, 0, 0, 0.0f},      {false, 7, 7, 7, 100.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(SORTSCORE(c.longer, c.nid, c.n1, c.n2), c.pid) << c.nid << " " << c.n1;
}

// ---------------------------------------------------------------------------
// Shuffles and window statistics

TEST_F(SequenceSearch, ShuffleKeepsTheCompositionAndRepeatsWithTheSeed) {
  std::vector<int> row(100);
  for (int i = 0; i < 100; ++i) row[static_cast<std::size_t>(i)] = i % 20 + 1;
  std::vector<int> a = row, b = row;
  int s1 = -1234, s2 = -1234;
  SEQSHUFFL(a, 100, s1);
  SEQSHUFFL(b, 100, s2);
  EXPECT_EQ(a, b);    // the same seed gives the same order
  EXPECT_EQ(s1, s2);  // and leaves the same state
  EXPECT_NE(s1, 1234);
  EXPECT_NE(a, row);
  int moved = 0;
  for (std::size_t i = 0; i < row.size(); ++i) moved += a[i] != row[i];
  EXPECT_GT(moved, 50);
  std::vector<int> sa = a, sr = row;
  std::sort(sa.begin(), sa.end());
  std::sort(sr.begin(), sr.end());
  EXPECT_EQ(sa, sr);
  // The next shuffle continues the generator: another order.
  SEQSHUFFL(b, 100, s2);
  EXPECT_NE(a, b);

  // Only the first len places move.
  std::vector<int> part = row;
  int s3 = 99;
  SEQSHUFFL(part, 30, s3);
  EXPECT_TRUE(std::equal(part.begin() + 30, part.end(), row.begin() + 30));

  // One residue: one exchange with itself, the generator advanced twice.
  std::vector<int> one{7};
  int s4 = 5;
  SEQSHUFFL(one, 1, s4);
  EXPECT_EQ(one, std::vector<int>{7});
  EXPECT_NE(s4, 5);
}

TEST_F(SequenceSearch, WindowMeanAndSpreadLeaveTheMiddleAndTheOutsideOut) {
  std::vector<float> x(21);
  for (int i = 1; i <= 21; ++i) x[static_cast<std::size_t>(i - 1)] = static_cast<float>(i);
  float avg = 0.0f, sd = 0.0f;
  // 1..21 without 11: mean 11, squared deviations 2 (1 + 4 + ... + 100) = 770.
  AVGSD(x, 21, 11, 20, 1, 21, avg, sd);
  EXPECT_FLOAT_EQ(avg, 11.0f);
  EXPECT_NEAR(sd, std::sqrt(770.0 / 19.0), 1e-5);
  // A window reaching past both ends: places -2..0 and 22..24 are not read.
  AVGSD(x, 21, 1, 20, -2, 24, avg, sd);
  EXPECT_FLOAT_EQ(avg, (231.0f - 1.0f) / 20.0f);
  // All values equal: no spread.
  const std::vector<float> flat(21, 3.5f);
  AVGSD(flat, 21, 5, 20, 1, 21, avg, sd);
  EXPECT_FLOAT_EQ(avg, 3.5f);
  EXPECT_FLOAT_EQ(sd, 0.0f);
}

// ---------------------------------------------------------------------------
// A relative planted among random chains

struct Database : SequenceStore {
  explicit Database(const std::vector<std::vector<int>>& seqs) : SequenceStore(seqs, {}, "r") {}
};

TEST_F(SequenceSearch, PlantedRelativeRanksFirstAndTheRestStayBelowTheCut) {
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  velk::FArray<float, 2> table;
  table.resize2(1, 21, 1, 21, false);
  float sign = 0.0f;
  RDLIB_ROUTINES::RDRRWGHT(11, std::string(VELK_LIB_DIR) + "/blosum62.mat", table, 21, sign);
  ASSERT_EQ(sign, -1.0f);

  // A target of 120 residues; its relative keeps 40 % of them in place
  // (the rest replaced at random) and loses a few to an insertion and a
  // deletion; 39 unrelated chains of 80 to 160 residues.
  std::mt19937 rng(41);
  std::uniform_int_distribution<int> res(1, 20), len(80, 160), keep(0, 99);
  auto chain = [&](int n) {
    std::vector<int> s(static_cast<std::size_t>(n));
    for (int& c : s) c = res(rng);
    return s;
  };
  const std::vector<int> target = chain(120);
  std::vector<int> relative;
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (i == 60) continue;                                     // a deletion
    if (i == 30) relative.insert(relative.end(), {6, 6, 6});  // an insertion
    relative.push_back(keep(rng) < 40 ? target[i] : res(rng));
  }
  std::vector<std::vector<int>> seqs;
  const int planted = 17;
  for (int j = 1; j <= 40; ++j) seqs.push_back(j == planted ? relative : chain(len(rng)));
  const Database db(seqs);

  Settings s;
  s.gap_open = -11.0f;
  s.gap_extend = -1.0f;
  s.local = true;
  s.randomizations = 20;
  s.listed = 40;
  s.work_length = 400;
  ReportNames names;
  Results r;
  int seed = -4141;
  ASSERT_TRUE(SEQUENCE_SEARCH(6, 14, target, "target", table, sign, s, seed, db.ISEQDB, db.NSEQDB, db.SEQDB,
                              db.codes, 40, names, r));
  EXPECT_EQ(r.K, 1);
  EXPECT_EQ(r.T, 40);
  EXPECT_EQ(r.P[0], planted);
  const float cut = 4.0f;
  EXPECT_GT(r.SIGNI[planted - 1], 3.0f * cut);
  for (int j = 1; j <= 40; ++j) {
    if (j != planted) {
      EXPECT_LT(r.SIGNI[static_cast<std::size_t>(j - 1)], cut) << "chain " << j;
    }
  }
  // Identity of the relative: about 40 % of the target in place.
  EXPECT_GT(r.PID[planted - 1], 30.0f);
  EXPECT_LT(r.PID[planted - 1], 60.0f);

  // The same seed repeats the estimates exactly.
  Results again;
  int seed2 = -4141;
  ASSERT_TRUE(SEQUENCE_SEARCH(6, 14, target, "target", table, sign, s, seed2, db.ISEQDB, db.NSEQDB, db.SEQDB,
                              db.codes, 40, names, again));
  EXPECT_EQ(again.SIGNI, r.SIGNI);
  EXPECT_EQ(seed2, seed);
}

TEST_F(SequenceSearch, AlignmentLongerThanTheWorkLengthIsNotRefused) {
  // Free gaps and a matrix that charges every pair of different types: the
  // best global alignment of 100 A against 100 C is all gaps, 200
  // positions, more than the work length 150 of a 100-residue database.
  velk::FArray<float, 2> table;
  table.resize2(1, 21, 1, 21, false);
  for (int b = 1; b <= 21; ++b)
    for (int a = 1; a <= 21; ++a) table(a, b) = a == b ? 1.0f : -1.0f;
  const std::vector<int> target(100, 1);
  const Database db({std::vector<int>(100, 2)});
  Settings s;
  s.listed = 1;
  s.work_length = 150;
  ReportNames names;
  Results r;
  int seed = 1;
  ASSERT_TRUE(SEQUENCE_SEARCH(6, 14, target, "t", table, -1.0f, s, seed, db.ISEQDB, db.NSEQDB, db.SEQDB, db.codes, 1,
                              names, r));
  EXPECT_EQ(count_msg(252), 0);
  EXPECT_EQ(error_status(), 0);
  EXPECT_FLOAT_EQ(r.SCORE[0], 0.0f);
  EXPECT_EQ(r.NID[0], 0);
}

// ---------------------------------------------------------------------------
// Related groups

class RelatedGroups : public SequenceSearch {
 protected:
  void SetUp() override {
    SequenceSearch::SetUp();
    velk_test::write_file("g.grp",
                          "no colon on this line 1abcA\n"
                          "1abcA : 1abcA 2xyzB\n"
                          "3defC   : 3defC 1abcA 4ghiD\n"
                          "1abcA : 9zzzZ\n");
  }
  TYPES::STRVARS codes;
};

TEST_F(RelatedGroups, TheFirstLineNamedByTheCodeAddsItsMembersOnce) {
  struct Case {
    std::vector<std::string> hits;
    std::vector<std::string> codes;
    int related_messages;
  };
  const Case cases[] = {
      {{"1abcA"}, {"1abcA", "2xyzB"}, 1},
      {{"1abcA     "}, {"1abcA", "2xyzB"}, 1},  // trailing blanks of the code do not count
      {{"1ABCA"}, {}, 0},                        // letter case does
      {{"2xyzB"}, {}, 0},                        // a member is not a group name
      {{"1abcA", "1abcA"}, {"1abcA", "2xyzB"}, 2},
      {{"1abcA", "3defC"}, {"1abcA", "2xyzB", "3defC", "4ghiD"}, 2},
  };
  for (const Case& c : cases) {
    ALLOC_ROUTINES::SETDIM1STRVARS(codes, 0, "test");
    const int before = count_msg(370);
    for (const std::string& h : c.hits) ADDGRP(12, h, codes, 80, "g.grp");
    EXPECT_EQ(values_of(codes), c.codes) << c.hits[0];
    EXPECT_EQ(count_msg(370) - before, c.related_messages) << c.hits[0];
  }
  EXPECT_EQ(error_status(), 0);
  EXPECT_FALSE(velk::units::is_open(12));
}

TEST_F(RelatedGroups, RoomForCodesAndLongLines) {
  // Room for MAXSEQ - 1 codes: the third is dropped with message 223, and
  // the run goes on.
  ALLOC_ROUTINES::SETDIM1STRVARS(codes, 0, "test");
  ADDGRP(12, "3defC", codes, 3, "g.grp");
  EXPECT_EQ(values_of(codes), (std::vector<std::string>{"3defC", "1abcA"}));
  EXPECT_EQ(count_msg(223), 1);
  EXPECT_EQ(error_status(), 0);

  // A group of 4,000 members (a line of 36,000 characters) is read whole.
  std::string line = "big :";
  for (int k = 1; k <= 4000; ++k) line += " m" + std::to_string(100000 + k);
  velk_test::write_file("big.grp", line + "\n");
  ALLOC_ROUTINES::SETDIM1STRVARS(codes, 0, "test");
  EXPECT_EQ(ADDGRP(12, "big", codes, 5000, "big.grp"), 4000);
  const auto v = values_of(codes);
  ASSERT_EQ(v.size(), 4000u);
  EXPECT_EQ(v.back(), "m104000");
}

TEST_F(RelatedGroups, MissingGroupFileIsReportedAndAddsNothing) {
  ALLOC_ROUTINES::SETDIM1STRVARS(codes, 0, "test");
  EXPECT_EQ(ADDGRP(12, "1abcA", codes, 80, "absent.grp"), 0);
  EXPECT_EQ(count_msg(225), 1);
  EXPECT_EQ(ALLOC_ROUTINES::GETDIM1STRVARS(codes), 0);
}

TEST_F(RelatedGroups, OnlySignificantHitsNearTheTopAreLookedUp) {
  // Four hits ranked 1abcA, 3defC, 2xyzB, 4ghiD.
  Results r;
  r.SIGNI = {20.0f, 3.0f, 17.0f, 14.0f};
  r.SIGNI2 = {-999.0f, -999.0f, -999.0f, -999.0f};
  r.P = {1, 3, 2, 4};
  const std::vector<std::string> db{"1abcA", "2xyzB", "3defC", "4ghiD"};
  struct Case {
    int K, T;
    float cut[2];
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {1, 4, {4.0f, 5.0f}, {"1abcA", "2xyzB", "3defC", "4ghiD"}},  // 3defC is 3 below the top
      {1, 4, {4.0f, 2.0f}, {"1abcA", "2xyzB"}},                     // only the top itself
      {1, 4, {17.0f, 100.0f}, {"1abcA", "2xyzB"}},                  // 17 is not above 17
      {1, 4, {4.0f, 0.0f}, {}},                                     // 0 < 0 is false: not even the top
      {1, 0, {4.0f, 5.0f}, {}},                                     // nothing listed
      {2, 4, {4.0f, 5.0f}, {}},                                     // no window estimate made
  };
  for (const Case& c : cases) {
    r.K = c.K;
    r.T = c.T;
    ALLOC_ROUTINES::SETDIM1STRVARS(codes, 1, "test");
    ALLOC_ROUTINES::SET1STRVARS(codes, 1, "target", "test");  // the list is emptied first
    EXPECT_EQ(collect_related(12, r, c.cut, db, codes, 80, "g.grp"), static_cast<int>(c.codes.size()));
    EXPECT_EQ(values_of(codes), c.codes) << c.K << " " << c.T << " " << c.cut[0] << " " << c.cut[1];
  }
}

}  // namespace

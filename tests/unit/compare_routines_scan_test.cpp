// Tests of the score-and-identity scan: its total and identity count held
// to ALIGN_LINGP over the full pair score matrix with its traceback (the
// reference form) on random blocks with many ties, global and local, with
// overhangs, offsets, both score senses, types outside the table, the
// 16-bit fill, its fall-back to the float fill when a total leaves its
// range, and real chains of the example database.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "routines/atom_residue_routines.h"
#include "routines/compare_routines_dp.h"
#include "routines/compare_routines_identity.h"
#include "routines/compare_routines_scan.h"
#include "routines/io_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "sequence_store_fixture.h"
#include "support/striped_fill.h"

using namespace COMPARE_ROUTINES;

namespace {

struct Params {
  float go, ge, sense, offset;
  int overhang;
  bool local;
};

// The reference: the pair score block, ALIGN_LINGP with its trace, NIDC2.
LingpScan reference(const velk::FArray<float, 2>& table, int ntypes, const std::vector<int>& a,
                    const std::vector<int>& b, const Params& p) {
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  std::vector<float> S(static_cast<std::size_t>(std::max(1, n * m)), 0.0f);
  for (int k = 1; k <= m; ++k)
    for (int i = 1; i <= n; ++i) {
      const int x = a[i - 1], y = b[k - 1];
      S[static_cast<std::size_t>((k - 1) * n + i - 1)] =
          (x < 1 || x > ntypes || y < 1 || y > ntypes) ? 0.0f : table(x, y);
    }
  const int room = n + m + 2;
  std::vector<int> ia(room), ib(room);
  int naln = 0, oh = p.overhang;
  LingpScan r;
  ALIGN_LINGP(S, n, m, p.go, p.ge, r.score, ia, ib, naln, room, 99999, p.sense, oh, p.local, p.offset, 1, 0.0f, true);
  r.nid = NIDC2(ia, ib, a, b, n, m, naln);
  return r;
}

velk::FArray<float, 2> random_table(std::mt19937& g, int ntypes, float lo, float hi, bool whole) {
  velk::FArray<float, 2> t;
  t.resize2(1, ntypes, 1, ntypes, false);
  std::uniform_real_distribution<float> d(lo, hi);
  for (int x = 1; x <= ntypes; ++x)
    for (int y = 1; y <= ntypes; ++y) t(x, y) = whole ? std::round(d(g)) : std::round(d(g) * 4.0f) / 4.0f + 0.1f;
  return t;
}

std::vector<int> random_chain(std::mt19937& g, int len, int lo, int hi) {
  std::uniform_int_distribution<int> d(lo, hi);
  std::vector<int> s(static_cast<std::size_t>(len));
  for (int& c : s) c = d(g);
  return s;
}

class LingpScanTest : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);  // messages are looked at, never a stop
  }
  // Both fills against the reference; returns whether the 16-bit fill held.
  bool check(const velk::FArray<float, 2>& table, int ntypes, const std::vector<int>& a, const std::vector<int>& b,
             const Params& p, const std::string& what) {
    const LingpScan want = reference(table, ntypes, a, b, p);
    const LingpQuery q(table, ntypes, a, p.go, p.ge, p.sense, p.overhang, p.local, p.offset);
    const LingpScan fast = lingp_scan(q, b), wide = lingp_scan(q, b, true, false);
    EXPECT_EQ(lingp_scan(q, b, false).score, want.score) << what << " (no count)";
    // The score-only fill in the lanes of every instruction set this
    // processor has (0: none, the plain 16-bit fill).
    for (int w : {0, 8, 16, 32}) {
      if (w > velk::striped::lanes()) continue;
      velk::striped::limit_lanes(w);
      const LingpQuery qw(table, ntypes, a, p.go, p.ge, p.sense, p.overhang, p.local, p.offset);
      velk::striped::limit_lanes(-1);
      const LingpScan s = lingp_scan(qw, b, false);
      EXPECT_EQ(s.score, want.score) << what << " (no count, " << w << " lanes)";
      const LingpQuery copied = qw;  // its profile storage moves, with whatever alignment
      EXPECT_EQ(lingp_scan(copied, b, false).score, want.score) << what << " (copy, " << w << " lanes)";
      EXPECT_EQ(std::signbit(s.score), std::signbit(want.score)) << what << " (no count, " << w << " lanes)";
    }
    EXPECT_EQ(lingp_scan(q, b, false, false).score, want.score) << what << " (no count, float fill)";
    EXPECT_EQ(fast.score, want.score) << what;
    EXPECT_EQ(fast.nid, want.nid) << what;
    EXPECT_EQ(wide.score, want.score) << what << " (float fill)";
    EXPECT_EQ(wide.nid, want.nid) << what << " (float fill)";
    EXPECT_EQ(std::signbit(fast.score), std::signbit(want.score)) << what;
    return fast.narrow;
  }
};

// Small integer scores give many equal totals, so the order of ties
// decides the path and its identity count.
TEST_F(LingpScanTest, RandomBlocksMatchTheFullAlignment) {
  std::mt19937 g(60);
  const Params modes[] = {
      {-3.0f, -1.0f, -1.0f, 0.0f, 0, true},   {-2.0f, -1.0f, -1.0f, -1.0f, 0, true},
      {-3.0f, -1.0f, -1.0f, 0.0f, 0, false},  {-3.0f, -1.0f, -1.0f, 0.0f, 4, false},
      {3.0f, 1.0f, 1.0f, 0.0f, 2, false},     {2.0f, 1.0f, 1.0f, 1.0f, 0, true},
      {-1.0f, 0.0f, -1.0f, 0.0f, 0, true},    {0.0f, -1.0f, -1.0f, 0.0f, 100, false},
      {0.0f, -1.0f, -1.0f, 0.0f, 0, true},    {0.0f, 0.0f, -1.0f, 0.0f, 0, true},
      {-3.0f, -1.0f, -1.0f, 0.0f, 3, true},   // local with an overhang: message 980, no effect
      // Opening cheaper than extending: no gap may open where one just ended.
      {1.0f, -2.0f, -1.0f, 0.0f, 0, true},    {-1.0f, 2.0f, 1.0f, 0.0f, 2, false},
      {1.0f, -2.0f, -1.0f, 0.0f, 0, false},
  };
  int narrow = 0, cases = 0;
  for (const Params& p : modes)
    for (int rep = 0; rep < 40; ++rep) {
      const int ntypes = 4 + rep % 3;
      const auto table = random_table(g, ntypes, -3.0f, 3.0f, true);
      const int n = 1 + static_cast<int>(g() % 70), m = 1 + static_cast<int>(g() % 70);
      // Types 0 and ntypes + 1 lie outside the table and score 0.
      const auto a = random_chain(g, n, 0, ntypes + 1), b = random_chain(g, m, 0, ntypes + 1);
      narrow += check(table, ntypes, a, b, p, "case " + std::to_string(cases)) ? 1 : 0;
      ++cases;
    }
  EXPECT_GT(narrow, cases / 2);  // the 16-bit fill did most of them
}

// Fractional scores leave only the float fill; large ones push the 16-bit
// fill out of its range, and the float fill takes over with the same
// results.
TEST_F(LingpScanTest, FractionalAndOverflowingScoresFallBackToTheFloatFill) {
  std::mt19937 g(61);
  for (int rep = 0; rep < 30; ++rep) {
    const auto table = random_table(g, 5, -3.0f, 3.0f, false);
    const auto a = random_chain(g, 1 + static_cast<int>(g() % 50), 1, 5), b = random_chain(g, 40, 1, 5);
    const Params p{-2.5f, -0.5f, -1.0f, 0.25f, 1, rep % 2 == 0};
    EXPECT_FALSE(check(table, 5, a, b, p, "fractional " + std::to_string(rep)));
  }
  // A chain aligned with itself under scores of 2000: a total of 600,000.
  velk::FArray<float, 2> big;
  big.resize2(1, 3, 1, 3, false);
  for (int x = 1; x <= 3; ++x)
    for (int y = 1; y <= 3; ++y) big(x, y) = x == y ? 2000.0f : -500.0f;
  const auto a = random_chain(g, 300, 1, 3);
  for (bool local : {true, false}) {
    const Params p{-900.0f, -50.0f, -1.0f, 0.0f, 0, local};
    EXPECT_FALSE(check(big, 3, a, a, p, local ? "overflow local" : "overflow global"));
    const auto b = random_chain(g, 6, 1, 3);  // a short chain stays in range
    EXPECT_TRUE(check(big, 3, a, b, p, local ? "in range local" : "in range global"));
  }
}

// Long gaps in either chain: a vertical gap crosses many lanes of the
// striped query, so the correction sweeps carry it through every lane.
TEST_F(LingpScanTest, LongGapsAcrossLanes) {
  std::mt19937 g(63);
  velk::FArray<float, 2> id;
  id.resize2(1, 20, 1, 20, false);
  for (int x = 1; x <= 20; ++x)
    for (int y = 1; y <= 20; ++y) id(x, y) = x == y ? 6.0f : -3.0f;
  const auto parent = random_chain(g, 400, 1, 20);
  for (int cut : {40, 150, 330}) {
    // The parent without residues 30..30 + cut, and the reverse roles.
    std::vector<int> part(parent.begin(), parent.begin() + 30);
    part.insert(part.end(), parent.begin() + 30 + cut, parent.end());
    for (const Params& p : {Params{-11.0f, -1.0f, -1.0f, 0.0f, 0, true}, Params{-4.0f, 0.0f, -1.0f, 0.0f, 0, true},
                            Params{-11.0f, -1.0f, -1.0f, 0.0f, 0, false}}) {
      check(id, 20, parent, part, p, "deletion of " + std::to_string(cut));
      check(id, 20, part, parent, p, "insertion of " + std::to_string(cut));
    }
  }
}

TEST_F(LingpScanTest, EmptyBlocksAndLocalMessages) {
  std::mt19937 g(62);
  const auto table = random_table(g, 4, -3.0f, 3.0f, true);
  const std::vector<int> none, some{1, 2, 3};
  for (bool local : {true, false}) {
    const Params p{-3.0f, -1.0f, -1.0f, 0.0f, 1, local};
    check(table, 4, none, some, p, "empty query");
    check(table, 4, some, none, p, "empty chain");
  }
  // Every pair negative: no local alignment, message 251 from both forms.
  velk::FArray<float, 2> neg;
  neg.resize2(1, 2, 1, 2, false);
  for (int x = 1; x <= 2; ++x)
    for (int y = 1; y <= 2; ++y) neg(x, y) = -1.0f;
  const int before = count_msg(251);
  const LingpQuery q(neg, 2, std::vector<int>{1, 2, 1}, -3.0f, -1.0f, -1.0f, 0, true, 0.0f);
  const LingpScan r = lingp_scan(q, std::vector<int>{2, 1});
  EXPECT_EQ(r.score, 0.0f);
  EXPECT_EQ(r.nid, 0);
  EXPECT_EQ(count_msg(251), before + 1);
}

// Real chains: the example database against some of its members, with the
// default matrix scale of the search (as1.sim.mat, gaps -450 -50: strong
// hits leave the 16-bit range) and with BLOSUM62 (-11 -1).
TEST_F(LingpScanTest, RealChainsMatchTheFullAlignment) {
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  const auto chains =
      example_chains([](char c) { return ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, c)); });
  ASSERT_GT(chains.size(), 100u);
  struct Matrix {
    const char* file;
    Params p;
  };
  const Matrix mats[] = {{"as1.sim.mat", {-450.0f, -50.0f, 0.0f, 0.0f, 0, true}},
                         {"blosum62.mat", {-11.0f, -1.0f, 0.0f, 0.0f, 0, true}},
                         {"blosum62.mat", {-11.0f, -1.0f, 0.0f, 0.0f, 10, false}}};
  for (const Matrix& mat : mats) {
    velk::FArray<float, 2> table;
    table.resize2(1, 21, 1, 21, false);
    Params p = mat.p;
    RDLIB_ROUTINES::RDRRWGHT(11, std::string(VELK_LIB_DIR) + "/" + mat.file, table, 21, p.sense);
    for (std::size_t t : {0u, 9u, 40u})
      for (std::size_t j = 0; j < chains.size(); j += 3)
        check(table, 21, chains[t], chains[j], p,
              std::string(mat.file) + " target " + std::to_string(t) + " chain " + std::to_string(j));
  }
}

}  // namespace

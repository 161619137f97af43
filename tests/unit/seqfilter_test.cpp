// Tests of seqfilter: the integer local alignment against an independent
// affine-gap recurrence, its traceback and identity count, and the groups,
// representatives and length test of the command routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "commands/seqfilter_module.h"
#include "io_test_support.h"
#include "routines/alloc_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "sequence_store_fixture.h"

namespace {

using namespace SEQFILTER_MODULE;

// BLOSUM62-like toy matrix: 5 on the diagonal, -2 elsewhere, 21 x 21.
velk::FArray<int, 2> toy_matrix(int same = 5, int other = -2) {
  velk::FArray<int, 2> S;
  S.resize2(1, 21, 1, 21, false);
  for (int b = 1; b <= 21; ++b)
    for (int a = 1; a <= 21; ++a) S(a, b) = a == b ? same : other;
  return S;
}

// Best local score by the textbook three-matrix recurrence (gap of length k
// costs g + k e), written independently of the routine under test.
int reference_score(const velk::FArray<int, 2>& S, int o, int g, int e, const std::vector<std::int8_t>& a,
                    const std::vector<std::int8_t>& b) {
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  const int NEG = -1000000;
  std::vector<std::vector<int>> H(n + 1, std::vector<int>(m + 1, 0)), E(H), F(H);
  for (auto* M : {&E, &F})
    for (auto& row : *M) std::fill(row.begin(), row.end(), NEG);
  int best = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= m; ++j) {
      E[i][j] = std::max(E[i - 1][j] + e, H[i - 1][j] + g + e);
      F[i][j] = std::max(F[i][j - 1] + e, H[i][j - 1] + g + e);
      H[i][j] = std::max({0, H[i - 1][j - 1] + S(a[i - 1], b[j - 1]) + o, E[i][j], F[i][j]});
      best = std::max(best, H[i][j]);
    }
  return best;
}

class SeqFilter : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);
    // The matrix file's letters are looked up in the residue-type library.
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  }
};

TEST_F(SeqFilter, LocalScoresEqualTheTextbookRecurrence) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> res(1, 20), len(1, 60);
  const auto S = toy_matrix();
  struct Gaps {
    int o, g, e;
  };
  for (const Gaps& gp : {Gaps{0, -8, -1}, Gaps{0, -3, -3}, Gaps{1, -10, -2}, Gaps{-1, 0, -1}}) {
    for (int t = 0; t < 40; ++t) {
      std::vector<std::int8_t> a(static_cast<std::size_t>(len(rng))), b(static_cast<std::size_t>(len(rng)));
      for (auto& x : a) x = static_cast<std::int8_t>(res(rng) % 6 + 1);  // few types: many matches
      for (auto& x : b) x = static_cast<std::int8_t>(res(rng) % 6 + 1);
      const int L1 = static_cast<int>(a.size()), L2 = static_cast<int>(b.size());
      std::vector<int> A1(a.size() + b.size()), A2(A1.size());
      int score = -1, n = -1;
      ALIGN_LINGP_SW(S, 21, gp.o, gp.g, gp.e, a, b, L1, L2, score, A1, A2, n, L1 + L2, true);
      ASSERT_EQ(score, reference_score(S, gp.o, gp.g, gp.e, a, b)) << "pair " << t << " gaps " << gp.g << gp.e;
      // The traced alignment scores what the routine reports.
      int s = 0, run1 = 0, run2 = 0;
      for (int k = 0; k < n; ++k) {
        if (A1[k] && A2[k]) {
          s += S(a[A1[k] - 1], b[A2[k] - 1]) + gp.o;
          run1 = run2 = 0;
        } else if (A1[k]) {
          s += (run1++ == 0 ? gp.g : 0) + gp.e;
          run2 = 0;
        } else {
          s += (run2++ == 0 ? gp.g : 0) + gp.e;
          run1 = 0;
        }
      }
      if (score > 0) {
        EXPECT_EQ(s, score) << "pair " << t;
      }
    }
  }
}

TEST_F(SeqFilter, SelfAlignmentAndNothingAboveZero) {
  const auto S = toy_matrix();
  const std::vector<std::int8_t> s = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<int> A1(20), A2(20);
  int score = 0, n = 0, nid = 0, neq = 0;
  float p = 0.0f;
  ALIGN_LINGP_SW(S, 21, 0, -8, -1, s, s, 10, 10, score, A1, A2, n, 20, true);
  ASSERT_EQ(n, 10);
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(A1[k] == k + 1 && A2[k] == k + 1);
  GET_ID_EQV(A1, A2, n, s, 10, s, 10, nid, neq, p);
  EXPECT_EQ(neq, 10);
  EXPECT_FLOAT_EQ(p, 100.0f);
  // Every pair score plus the offset at most 0: message 251, no alignment.
  const int before = count_msg(251);
  ALIGN_LINGP_SW(S, 21, -5, -8, -1, s, s, 10, 10, score, A1, A2, n, 20, true);
  EXPECT_EQ(score, 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(count_msg(251), before + 1);
}

// The vector fill against the cell-by-cell reference: equal scores and
// identical alignments (so equal best cells and equal choices on ties).
// Lengths cross the eight-residue strips on both sides; few residue types
// and flat scores make many ties; the gap values include a free opening,
// a positive opening and gaps so costly that running gap scores reach the
// floor; some pairs have only unrelated flanks, so the best alignment ends
// or starts with a gap region left out, and some share a block behind a
// long insertion.
TEST_F(SeqFilter, VectorFillEqualsTheCellByCellReference) {
  std::mt19937 rng(11);
  struct Case {
    int same, other, o, g, e, types;
  };
  const Case cases[] = {
      {5, -2, 0, -8, -1, 4},   {5, -2, 0, -3, -3, 2},        {1, 0, 0, 0, -1, 3}, {3, -1, 0, 2, -2, 5},
      {6, -4, 1, -10, 0, 20},  {9, -3, 0, -40000, -9000, 6}, {2, 0, 0, -1, -1, 1}, {4, -4, 0, -6, -2, 20},
  };
  int compared = 0, aligned = 0;
  for (const Case& c : cases) {
    const auto S = toy_matrix(c.same, c.other);
    std::uniform_int_distribution<int> res(1, c.types), len(0, 41);
    for (int t = 0; t < 60; ++t) {
      std::vector<std::int8_t> a(static_cast<std::size_t>(len(rng))), b(static_cast<std::size_t>(len(rng)));
      for (auto& x : a) x = static_cast<std::int8_t>(res(rng));
      for (auto& x : b) x = static_cast<std::int8_t>(res(rng));
      if (t % 5 == 0 && !a.empty()) {  // a shared block behind an insertion
        b.insert(b.begin(), a.begin(), a.begin() + static_cast<long>((a.size() + 1) / 2));
        b.insert(b.begin() + static_cast<long>(b.size() / 3), 9, static_cast<std::int8_t>(21));
      }
      const int L1 = static_cast<int>(a.size()), L2 = static_cast<int>(b.size());
      std::vector<int> A1(a.size() + b.size() + 1), A2(A1.size()), R1(A1.size()), R2(A1.size());
      int score = -1, n = -1, rscore = -2, rn = -2;
      const int before = count_msg(251);
      ALIGN_LINGP_SW(S, 21, c.o, c.g, c.e, a, b, L1, L2, score, A1, A2, n, L1 + L2 + 1, true);
      const int messages = count_msg(251) - before;
      align_lingp_sw_cells(S, 21, c.o, c.g, c.e, a, b, L1, L2, rscore, R1, R2, rn, L1 + L2 + 1, true);
      ASSERT_EQ(score, rscore) << "case g " << c.g << " pair " << t << " lengths " << L1 << " " << L2;
      ASSERT_EQ(n, rn) << "case g " << c.g << " pair " << t;
      for (int k = 0; k < n; ++k)
        ASSERT_TRUE(A1[k] == R1[k] && A2[k] == R2[k]) << "case g " << c.g << " pair " << t << " position " << k;
      EXPECT_EQ(messages, count_msg(251) - before - messages) << "message 251 on both or neither";
      ++compared;
      aligned += n > 0;
    }
  }
  EXPECT_GT(aligned, compared / 2);
}

TEST_F(SeqFilter, CodesOutsideTheMatrixScoreAsItsLastType) {
  auto S = toy_matrix();
  S(21, 21) = 7;
  const std::vector<std::int8_t> a = {0, 24, -3}, b = {21, 21, 21};
  std::vector<int> A1(6), A2(6);
  int score = 0, n = 0;
  ALIGN_LINGP_SW(S, 21, 0, -8, -1, a, b, 3, 3, score, A1, A2, n, 6, true);
  EXPECT_EQ(score, 21);
}

TEST_F(SeqFilter, IdentityAndLimits) {
  // 8 aligned pairs, 6 identical, with gaps around them; L1 10, L2 12.
  const std::vector<std::int8_t> s1 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, s2 = {1, 2, 3, 4, 5, 6, 9, 9, 1, 1, 1, 1};
  // Pairs (i, i) for i = 1..8 between a gap at each end; s1 and s2 agree
  // at residues 1..6.
  const std::vector<int> A1 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0}, B2 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11};
  int nid = 0, neq = 0;
  float p = 0.0f;
  GET_ID_EQV(A1, B2, 10, s1, 10, s2, 12, nid, neq, p);
  EXPECT_EQ(neq, 8);
  EXPECT_EQ(nid, 6);
  EXPECT_FLOAT_EQ(p, 60.0f);
  int f1 = -1, l1 = -1, f2 = -1, l2 = -1;
  GET_ALN_LIMITS(A1, B2, 10, f1, l1, f2, l2);
  EXPECT_EQ(f1, 1);
  EXPECT_EQ(f2, 1);
  EXPECT_EQ(l1, 8);
  EXPECT_EQ(l2, 8);
  int first = -1, last = -1;
  GET_RANGE(A1, 10, first, last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 9);
  const std::vector<int> zeros(4, 0);
  GET_RANGE(zeros, 4, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  GET_ID_EQV(A1, B2, 10, s1, 0, s2, 12, nid, neq, p);  // an empty chain
  EXPECT_FLOAT_EQ(p, 0.0f);
}

// A store of chains given as code vectors.
struct Chains : SequenceStore {
  Chains(const std::vector<std::vector<std::int8_t>>& seqs, const std::vector<float>& resol)
      : SequenceStore(seqs, resol, "c") {}
};

std::vector<std::int8_t> random_chain(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> res(1, 20);
  std::vector<std::int8_t> s(static_cast<std::size_t>(n));
  for (auto& x : s) x = static_cast<std::int8_t>(res(rng));
  return s;
}

class SeqFilterGroups : public SeqFilter {
 protected:
  std::vector<std::string> run(const Chains& c, int lcut, int idcut = 90, int ccut = 10, bool word_filter = true,
                               float offset = 0.0f) {
    SEQFILTER(11, 6, 14, 16, -8.0f, -1.0f, offset, std::string(VELK_LIB_DIR) + "/blosum62.mat", idcut, lcut, ccut,
              c.ISEQDB, c.NSEQDB, c.SEQDB, static_cast<int>(c.codes.size()), c.codes, c.RESOLDB, 0, 21, "g.grp",
              "g.rep", word_filter);
    return velk_test::lines_of(velk_test::read_file("g.grp"));
  }
};

TEST_F(SeqFilterGroups, RepresentativeIsTheBestPositiveResolution) {
  std::mt19937 rng(3);
  const auto a = random_chain(rng, 100), other = random_chain(rng, 100);
  struct Case {
    std::vector<float> resol;
    std::string group, rep;
  };
  const Case cases[] = {
      {{2.5f, 1.8f, 3.0f}, "c2 : c1 c2 ", "c2"},
      {{0.0f, 0.0f, 1.0f}, "c1 : c1 c2 ", "c1"},
      {{100.0f, 150.0f, 1.0f}, "c1 : c1 c2 ", "c1"},
      {{-1.0f, 2.0f, 1.0f}, "c2 : c1 c2 ", "c2"},
  };
  for (const Case& cs : cases) {
    const Chains c({a, a, other}, cs.resol);
    const auto lines = run(c, 10);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], cs.group);
    EXPECT_EQ(lines[1], "c3 : c3 ");  // a one-chain group names its chain twice
    EXPECT_EQ(velk_test::lines_of(velk_test::read_file("g.rep")), (std::vector<std::string>{cs.rep, "c3"}));
  }
}

TEST_F(SeqFilterGroups, ADistanceMatrixScoresByItsNegative) {
  // Distances 0 for a match and 6 otherwise, offset 3: read as distances a
  // match scores 3 and a mismatch -3, and two identical chains group.  Read
  // as similarities a mismatch would score 9 against a match's 3, and the
  // best local alignment would pair unlike residues.
  std::string text = "#DISTANCE\nACDEFGHIKLMNPQRSTVWY\n";
  for (int a = 0; a < 20; ++a) {
    for (int b = 0; b < 20; ++b) text += a == b ? " 0" : " 6";
    text += "\n";
  }
  velk_test::write_file("dist.mat", text);
  std::mt19937 rng(7);
  const auto a = random_chain(rng, 80);
  const Chains c({a, a}, {1.0f, 1.0f});
  SEQFILTER(11, 6, 14, 16, -8.0f, -1.0f, 3.0f, "dist.mat", 90, 10, 10, c.ISEQDB, c.NSEQDB, c.SEQDB, 2, c.codes,
            c.RESOLDB, 0, 21, "g.grp", "g.rep");
  EXPECT_EQ(velk_test::lines_of(velk_test::read_file("g.grp")), (std::vector<std::string>{"c1 : c1 c2 "}));
}

TEST_F(SeqFilterGroups, LengthTestComesBeforeTheAlignment) {
  std::mt19937 rng(5);
  const auto a = random_chain(rng, 120);
  const std::vector<std::int8_t> b(a.begin(), a.begin() + 100);  // the first 100 residues of a
  const Chains c({a, b}, {1.0f, 1.0f});
  struct Case {
    int lcut, ccut;
    std::size_t groups;
  };
  // d = 20, r = 0.2: never compared at 10; compared at 25, where the
  // shorter chain aligns whole and joins.
  for (const Case& cs : {Case{10, 30, 2}, Case{25, 30, 1}}) {
    EXPECT_EQ(run(c, cs.lcut, 90, cs.ccut).size(), cs.groups) << cs.lcut;
  }
}

TEST_F(SeqFilterGroups, ProgressEveryHundredGroupsAndNoChainTwice) {
  std::mt19937 rng(11);
  std::vector<std::vector<std::int8_t>> seqs;
  for (int i = 0; i < 250; ++i) seqs.push_back(random_chain(rng, 30));
  const Chains c(seqs, std::vector<float>(250, 2.0f));
  const auto lines = run(c, 10);
  EXPECT_EQ(lines.size(), 250u);
  int progress = 0;
  for (const auto& l : unit6())
    if (l.rfind("PROGRESS:", 0) == 0) ++progress;
  EXPECT_EQ(progress, 3);
  // Seed failing its own tests (identity cut above 100) makes no group.
  EXPECT_TRUE(run(c, 10, 101).empty());
}


// The short-word bound: the least identity count that passes the cut, less
// the words that the runs' ends can lose.
TEST(SeqFilterWords, LeastSharedWords) {
  struct Case {
    int l1, l2, idcut;
    long long need;
  };
  const Case cases[] = {
      {100, 100, 95, 95 - 2 * (1 + 200 - 190)},  // 95 identities, at most 11 runs
      {100, 120, 95, 95 - 2 * (1 + 220 - 190)},
      {100, 100, 30, 30 - 2 * (1 + 200 - 60)},   // a low cut filters nothing
      {100, 100, 101, 101 - 2 * (1 + 200 - 202)}, // no count passes: more than any pair shares
      {3, 3, 100, 3 - 2 * 1},                     // one word
      {0, 5, 1, 1 - 2 * (1 + 5 - 2)},
      {0, 5, 0, 0 - 2 * (1 + 5)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SEQFILTER_MODULE::least_shared_words(c.l1, c.l2, c.idcut), c.need) << c.l1 << " " << c.l2 << " " << c.idcut;
  // 2 of 3 identities is 66.666..., stored as a 32-bit real: 66 passes, 67 not.
  EXPECT_EQ(SEQFILTER_MODULE::least_shared_words(3, 3, 66), 2 - 2 * (1 + 6 - 4));
  EXPECT_EQ(SEQFILTER_MODULE::least_shared_words(3, 3, 67), 3 - 2 * 1);
}

// Groups, representatives and messages with the word filter equal those
// without it: families whose members sit around the identity cut (point
// changes and short insertions and deletions), several cuts, an offset
// that leaves no positive pair score (message 251 on every pair), and the
// real chains of the example database.
TEST_F(SeqFilterGroups, WordFilterKeepsTheGroups) {
  std::mt19937 rng(60);
  std::uniform_int_distribution<int> res(1, 20), pct(0, 999);
  std::vector<std::vector<std::int8_t>> seqs;
  std::vector<float> resol;
  for (int fam = 0; fam < 12; ++fam) {
    const auto parent = random_chain(rng, 40 + 13 * fam);
    const int change = 5 + 12 * (fam % 4);  // per mille
    for (int m = 0; m < 6; ++m) {
      std::vector<std::int8_t> s;
      for (std::size_t i = 0; i < parent.size(); ++i) {
        const int u = pct(rng);
        if (u < change / 4) continue;                                              // deletion
        if (u >= 990) s.push_back(static_cast<std::int8_t>(res(rng)));            // insertion
        s.push_back(u < change ? static_cast<std::int8_t>(res(rng)) : parent[i]);  // change or keep
      }
      seqs.push_back(s);
      resol.push_back(static_cast<float>(pct(rng)) / 100.0f);
    }
  }
  seqs.push_back({});  // an empty chain
  seqs.push_back({1, 2});
  seqs.push_back({1, 2});
  const Chains c(seqs, resol);
  struct Case {
    int idcut, lcut, ccut;
    float offset;
  };
  const Case cases[] = {{95, 10, 10, 0.0f}, {90, 10, 10, 0.0f}, {80, 20, 20, 0.0f},
                        {98, 5, 5, 0.0f},   {100, 10, 10, 0.0f}, {95, 10, 10, -20.0f}};
  for (const Case& k : cases) {
    const int before = count_msg(251);
    const auto plain = run(c, k.lcut, k.idcut, k.ccut, false, k.offset);
    const auto plain_rep = velk_test::lines_of(velk_test::read_file("g.rep"));
    const int plain_msgs = count_msg(251) - before;
    const auto fast = run(c, k.lcut, k.idcut, k.ccut, true, k.offset);
    EXPECT_EQ(fast, plain) << "cut " << k.idcut;
    EXPECT_EQ(velk_test::lines_of(velk_test::read_file("g.rep")), plain_rep) << "cut " << k.idcut;
    EXPECT_EQ(count_msg(251) - before - plain_msgs, plain_msgs) << "cut " << k.idcut;
    EXPECT_LT(plain.size(), seqs.size()) << "cut " << k.idcut;  // some groups were formed
  }
}

TEST_F(SeqFilterGroups, WordFilterKeepsTheGroupsOfRealChains) {
  // The example database's chains as residue types of the matrix order.
  const std::string letters = "ACDEFGHIKLMNPQRSTVWY";
  std::vector<std::vector<std::int8_t>> seqs;
  for (const auto& c : example_chains([&](char ch) {
         const auto at = letters.find(ch);
         return at == std::string::npos ? 21 : static_cast<int>(at) + 1;
       }))
    seqs.emplace_back(c.begin(), c.end());
  ASSERT_GT(seqs.size(), 100u);
  // Real relatives differ more than the test families: low cuts as well.
  const Chains c(seqs, {});
  for (int idcut : {25, 40, 60, 90}) {
    const auto plain = run(c, 30, idcut, 60, false);
    const auto fast = run(c, 30, idcut, 60, true);
    EXPECT_EQ(fast, plain) << "cut " << idcut;
  }
}

}  // namespace

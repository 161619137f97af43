// Tests of the pairwise dynamic-programming cores: the vectorised affine-gap
// core against a plain row-by-row version of the same recurrence (ties
// included) and against enumeration of every alignment of short blocks;
// recomputed scores; overhangs, leading gaps, ties, local searches without
// a positive cell, empty blocks, list overflow and suboptimal series; the
// position-dependent core against enumeration and its jump costs; the
// integer-score local variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "routines/compare_routines_dp.h"
#include "routines/io_routines.h"

using namespace COMPARE_ROUTINES;

namespace {

struct Result {
  float score = 0.0f;
  int naln = 0;
  std::vector<int> ia, ib;
};

// Scores by columns.
struct Mat {
  int n1, n2;
  std::vector<float> v;
  float operator()(int i, int j) const { return v[(j - 1) * n1 + (i - 1)]; }
};

Mat random_mat(std::mt19937& g, int n1, int n2, int lo, int hi) {
  std::uniform_int_distribution<int> d(lo, hi);
  Mat m{n1, n2, std::vector<float>(static_cast<size_t>(n1) * n2)};
  for (float& x : m.v) x = static_cast<float>(d(g));
  return m;
}

Result lingp(const Mat& m, float go, float ge, float s, int oh, bool local, float off = 0.0f) {
  Result r;
  const int cap = m.n1 + m.n2 + 2;
  r.ia.assign(cap, -1);
  r.ib.assign(cap, -1);
  ALIGN_LINGP(m.v, m.n1, m.n2, go, ge, r.score, r.ia, r.ib, r.naln, cap, 99999, s, oh, local, off, 1, 0.0f, true);
  r.ia.resize(r.naln);
  r.ib.resize(r.naln);
  return r;
}

// The recurrence written cell by cell over full matrices; its trace goes
// through the library's PNTDP.
Result reference(const Mat& m, float go, float ge, float s, int oh, bool local, float off = 0.0f) {
  const int n1 = m.n1, n2 = m.n2;
  const float big = s * 1.0e7f;
  std::vector<float> D((n1 + 1) * (n2 + 1)), V(n2 + 1, big);
  std::vector<int> T(std::max(n1 * n2, 1), 0), VS(n2 + 1, 0);
  auto d = [&](int i, int j) -> float& { return D[j * (n1 + 1) + i]; };
  auto t = [&](int i, int j) -> int& { return T[(j - 1) * n1 + (i - 1)]; };
  if (local) oh = 0;
  for (int i = 1; i <= n1; ++i) d(i, 0) = local || i <= oh ? 0.0f : go + (i - oh) * ge;
  for (int j = 1; j <= n2; ++j) d(0, j) = local || j <= oh ? 0.0f : go + (j - oh) * ge;
  for (int i = 1; i <= n1; ++i) {
    float h = big;
    int hs = 0;
    for (int j = 1; j <= n2; ++j) {
      int lv, lh;
      float tv = go + ge + d(i - 1, j);
      if (i > 1 && t(i - 1, j) > 0) tv = big;
      const float uv = V[j] + ge;
      if (s * tv < s * uv) {
        V[j] = tv;
        VS[j] = i - 1;
        lv = 1;
      } else {
        V[j] = uv;
        lv = i - VS[j];
      }
      float th = go + ge + d(i, j - 1);
      if (j > 1 && t(i, j - 1) < 0 && t(i, j - 1) != LOCAL_START) th = big;
      const float uh = h + ge;
      if (s * th < s * uh) {
        h = th;
        hs = j - 1;
        lh = 1;
      } else {
        h = uh;
        lh = j - hs;
      }
      const float dd = d(i - 1, j - 1) + (m(i, j) + off);
      const float g = s * V[j] <= s * h ? V[j] : h;
      if (s * dd < s * g) {
        d(i, j) = dd;
        t(i, j) = 0;
      } else if (s * V[j] <= s * h) {
        d(i, j) = V[j];
        t(i, j) = lv;
      } else {
        d(i, j) = h;
        t(i, j) = -lh;
      }
      if (local && s * d(i, j) >= 0) {
        d(i, j) = 0;
        t(i, j) = LOCAL_START;
      }
    }
  }
  Result r;
  int bi = n1, bj = n2;
  r.score = d(n1, n2);
  if (!local) {
    for (int i = n1 - 1; i >= std::max(n1 - oh, 1); --i)
      if (s * d(i, n2) < s * r.score) r.score = d(bi = i, bj = n2);
    for (int j = n2 - 1; j >= std::max(n2 - oh, 1); --j)
      if (s * d(n1, j) < s * r.score) r.score = d(bi = n1, bj = j);
  } else {
    bi = bj = 0;
    bool taken = false;
    for (int i = n1; i >= 1; --i)
      for (int j = n2; j >= 1; --j)
        if (t(i, j) != LOCAL_START && (!taken || s * d(i, j) < s * r.score)) {
          taken = true;
          r.score = d(bi = i, bj = j);
        }
  }
  const int cap = n1 + n2 + 2;
  r.ia.assign(cap, -1);
  r.ib.assign(cap, -1);
  PNTDP(n1, n2, r.ia, r.ib, r.naln, T, bi, bj, cap);
  r.ia.resize(r.naln);
  r.ib.resize(r.naln);
  return r;
}

// Every residue of both blocks exactly once, in increasing order.
void expect_complete(const Result& r, int n1, int n2) {
  std::vector<int> a, b;
  for (int p = 0; p < r.naln; ++p) {
    if (r.ia[p] > 0) a.push_back(r.ia[p]);
    if (r.ib[p] > 0) b.push_back(r.ib[p]);
    EXPECT_TRUE(r.ia[p] > 0 || r.ib[p] > 0) << "empty position " << p + 1;
  }
  std::vector<int> want_a(n1), want_b(n2);
  for (int i = 0; i < n1; ++i) want_a[i] = i + 1;
  for (int j = 0; j < n2; ++j) want_b[j] = j + 1;
  EXPECT_EQ(a, want_a);
  EXPECT_EQ(b, want_b);
}

// Total of an alignment: pairs plus GO + L GE per run of residues of one
// block opposite gaps; a local alignment counts from its first to its last
// pair.
float recompute(const Mat& m, const Result& r, float go, float ge, bool local) {
  int first = 0, last = r.naln - 1;
  if (local) {
    while (first < r.naln && !(r.ia[first] > 0 && r.ib[first] > 0)) ++first;
    while (last >= 0 && !(r.ia[last] > 0 && r.ib[last] > 0)) --last;
  }
  float total = 0.0f;
  int run = 0, kind = 0;  // 1: block-1 residue opposite a gap, 2: block-2
  auto close_run = [&] {
    if (run > 0) total += go + run * ge;
    run = 0;
    kind = 0;
  };
  for (int p = first; p <= last; ++p) {
    const int k = r.ia[p] > 0 && r.ib[p] > 0 ? 0 : (r.ia[p] > 0 ? 1 : 2);
    if (k == 0) {
      close_run();
      total += m(r.ia[p], r.ib[p]);
    } else {
      if (k != kind) close_run();
      kind = k;
      ++run;
    }
  }
  close_run();
  return total;
}

// Best total over every alignment (strings of pair, block-1 gap and block-2
// gap steps); the local best is over every stretch from a pair to a pair.
float enumerate_best(const Mat& m, float go, float ge, float s, bool local) {
  float best = local ? 0.0f : s * std::numeric_limits<float>::infinity();
  std::vector<int> ops;
  auto cost = [&](size_t from, size_t to) {
    float total = 0.0f;
    int i = 0, j = 0, run = 0, kind = 0;
    for (size_t k = 0; k < from; ++k) {
      i += ops[k] != 2;
      j += ops[k] != 1;
    }
    for (size_t k = from; k < to; ++k) {
      const int o = ops[k];
      if (o != kind && run > 0) {
        total += go + run * ge;
        run = 0;
      }
      kind = o;
      if (o == 0) total += m(++i, ++j);
      if (o == 1) ++i, ++run;
      if (o == 2) ++j, ++run;
    }
    if (run > 0) total += go + run * ge;
    return total;
  };
  std::function<void(int, int)> walk = [&](int i, int j) {
    if (i == m.n1 && j == m.n2) {
      if (!local) {
        const float c = cost(0, ops.size());
        if (s * c < s * best) best = c;
        return;
      }
      for (size_t a = 0; a < ops.size(); ++a)
        for (size_t b = a + 1; b <= ops.size(); ++b)
          if (ops[a] == 0 && ops[b - 1] == 0) {
            const float c = cost(a, b);
            if (s * c < s * best) best = c;
          }
      return;
    }
    if (i < m.n1 && j < m.n2) {
      ops.push_back(0);
      walk(i + 1, j + 1);
      ops.pop_back();
    }
    if (i < m.n1) {
      ops.push_back(1);
      walk(i + 1, j);
      ops.pop_back();
    }
    if (j < m.n2) {
      ops.push_back(2);
      walk(i, j + 1);
      ops.pop_back();
    }
  };
  walk(0, 0);
  return best;
}

class AlignCoreTest : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 100);  // errors are checked, not fatal
  }
  int error_status() { return IO_ROUTINES::control_value(8, 1); }
  bool logged(const std::string& part) {
    for (const auto& l : unit6())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

// ---------------------------------------------------------------------------

TEST_F(AlignCoreTest, EqualsRowByRowRecurrenceWithTies) {
  // Small integer scores make ties frequent, so every tie rule is exercised;
  // sizes around the eight-row strips and both senses.
  std::mt19937 g(20261212);
  const int sizes[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 40};
  struct Penalty {
    float go, ge;
  };
  for (float s : {-1.0f, 1.0f})
    for (bool local : {false, true})
      for (int oh : {0, 2})
        for (Penalty pen : {Penalty{-3, -1}, Penalty{0, -1}, Penalty{-2, 0}, Penalty{1, -1}})
          for (int n1 : sizes)
            for (int n2 : {1, 5, 8, 13}) {
              Mat m = random_mat(g, n1, n2, -2, 3);
              if (s > 0)
                for (float& x : m.v) x = -x;
              const float go = s < 0 ? pen.go : -pen.go, ge = s < 0 ? pen.ge : -pen.ge;
              const Result a = lingp(m, go, ge, s, oh, local, local ? -0.5f : 0.0f);
              const Result b = reference(m, go, ge, s, oh, local, local ? -0.5f : 0.0f);
              SCOPED_TRACE(testing::Message() << "s " << s << " local " << local << " oh " << oh << " go " << go
                                              << " ge " << ge << " " << n1 << "x" << n2);
              ASSERT_EQ(a.score, b.score);
              ASSERT_EQ(a.ia, b.ia);
              ASSERT_EQ(a.ib, b.ib);
              expect_complete(a, n1, n2);
            }
}

TEST_F(AlignCoreTest, BestOfAllAlignmentsAndScoreRecomputed) {
  std::mt19937 g(7);
  for (bool local : {false, true})
    for (int n1 = 1; n1 <= (local ? 6 : 7); ++n1)
      for (int n2 = 1; n2 <= (local ? 6 : 7); n2 += 2) {
        const Mat m = random_mat(g, n1, n2, -4, 6);
        for (auto [go, ge] : {std::pair{-4.0f, -1.0f}, std::pair{-1.0f, -2.0f}}) {
          const Result r = lingp(m, go, ge, -1.0f, 0, local);
          SCOPED_TRACE(testing::Message() << (local ? "local " : "global ") << n1 << "x" << n2);
          EXPECT_EQ(r.score, enumerate_best(m, go, ge, -1.0f, local));
          EXPECT_EQ(recompute(m, r, go, ge, local), r.score);
          expect_complete(r, n1, n2);
        }
      }
}

TEST_F(AlignCoreTest, DistanceSenseMinimises) {
  std::mt19937 g(11);
  const Mat m = random_mat(g, 6, 5, 0, 9);
  const Result r = lingp(m, 3.0f, 1.0f, 1.0f, 0, false);
  EXPECT_EQ(r.score, enumerate_best(m, 3.0f, 1.0f, 1.0f, false));
  EXPECT_EQ(recompute(m, r, 3.0f, 1.0f, false), r.score);
}

TEST_F(AlignCoreTest, IdenticalSequencesGiveIdentityWithOffset) {
  const int n = 12;
  Mat m{n, n, std::vector<float>(n * n, -1.0f)};
  float diag = 0.0f;
  for (int i = 1; i <= n; ++i) diag += (m.v[(i - 1) * n + (i - 1)] = static_cast<float>(i % 5 + 2));
  const Result r = lingp(m, -5.0f, -1.0f, -1.0f, 0, false, 0.25f);
  ASSERT_EQ(r.naln, n);
  for (int p = 0; p < n; ++p) {
    EXPECT_EQ(r.ia[p], p + 1);
    EXPECT_EQ(r.ib[p], p + 1);
  }
  EXPECT_FLOAT_EQ(r.score, diag + n * 0.25f);
}

TEST_F(AlignCoreTest, EndGapsAndOverhang) {
  // Block 2 is block 1 with three more residues at its end (identity 5,
  // mismatch -5): overhang 3 leaves them free, overhang 2 charges one.
  const int n1 = 6, n2 = 9;
  Mat m{n1, n2, std::vector<float>(n1 * n2, -5.0f)};
  for (int i = 1; i <= n1; ++i) m.v[(i - 1) * n1 + (i - 1)] = 5.0f;
  struct Case {
    int oh;
    float score;
    int bj_last;
  } cases[] = {{3, 30.0f, 9}, {2, 30.0f - 10.0f - 1.0f, 9}, {0, 30.0f - 10.0f - 3.0f, 9}};
  for (const Case& c : cases) {
    const Result r = lingp(m, -10.0f, -1.0f, -1.0f, c.oh, false);
    EXPECT_FLOAT_EQ(r.score, c.score) << "overhang " << c.oh;
    EXPECT_EQ(r.ib.back(), c.bj_last);
    expect_complete(r, n1, n2);
  }
  // A leading gap of m residues beyond the overhang costs GO + m GE.
  Mat lead{4, 7, std::vector<float>(28, -5.0f)};
  for (int i = 1; i <= 4; ++i) lead.v[(i + 2) * 4 + (i - 1)] = 5.0f;  // block-1 i with block-2 i+3
  EXPECT_FLOAT_EQ(lingp(lead, -10.0f, -1.0f, -1.0f, 1, false).score, 20.0f - 10.0f - 2.0f);
  EXPECT_FLOAT_EQ(lingp(lead, -10.0f, -1.0f, -1.0f, 3, false).score, 20.0f);
  // A negative overhang is written back as 0.
  int oh = -3, naln = 0;
  float score = 0.0f;
  std::vector<int> ia(20), ib(20);
  ALIGN_LINGP(lead.v, 4, 7, -10.0f, -1.0f, score, ia, ib, naln, 20, 99999, -1.0f, oh, false, 0.0f, 1, 0.0f, true);
  EXPECT_EQ(oh, 0);
}

TEST_F(AlignCoreTest, GapOfTwoOpensOnce) {
  // Block 1 has two residues more in its middle: one gap of length 2.
  Mat m{6, 4, std::vector<float>(24, -9.0f)};
  const int pairs[][2] = {{1, 1}, {2, 2}, {5, 3}, {6, 4}};
  for (auto [i, j] : pairs) m.v[(j - 1) * 6 + (i - 1)] = 4.0f;
  const Result r = lingp(m, -3.0f, -1.0f, -1.0f, 0, false);
  EXPECT_FLOAT_EQ(r.score, 16.0f - 3.0f - 2.0f);
  EXPECT_EQ(r.ia, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(r.ib, (std::vector<int>{1, 2, 0, 0, 3, 4}));
  // With a bonus for opening (a positive GO with similarities) a second
  // opening right after a gap is still refused.
  const Result b = lingp(m, 2.0f, -1.0f, -1.0f, 0, false);
  EXPECT_EQ(b.score, reference(m, 2.0f, -1.0f, -1.0f, 0, false).score);
}

TEST_F(AlignCoreTest, TiesPreferVerticalThenHorizontalThenPair) {
  // All scores zero and no gap cost: every path ties.  The last cell is
  // reached by the vertical gap, so block-1 residues close the alignment.
  Mat m{2, 2, std::vector<float>(4, 0.0f)};
  const Result r = lingp(m, 0.0f, 0.0f, -1.0f, 0, false);
  EXPECT_EQ(r.score, 0.0f);
  EXPECT_EQ(r.ia, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(r.ib, (std::vector<int>{1, 2, 0, 0}));
}

TEST_F(AlignCoreTest, LocalWithoutPositiveCell) {
  Mat m{3, 2, std::vector<float>(6, -1.0f)};
  const Result r = lingp(m, -1.0f, -1.0f, -1.0f, 0, true);
  EXPECT_TRUE(logged("_251W>"));
  EXPECT_EQ(r.score, 0.0f);
  EXPECT_EQ(r.ia, (std::vector<int>{0, 0, 1, 2, 3}));
  EXPECT_EQ(r.ib, (std::vector<int>{1, 2, 0, 0, 0}));
}

TEST_F(AlignCoreTest, LocalFindsBestSegmentAndWarnsAboutOverhang) {
  // A strong diagonal stretch inside noise.
  std::mt19937 g(3);
  Mat m = random_mat(g, 20, 25, -3, 0);
  for (int k = 0; k < 6; ++k) m.v[(8 + k) * 20 + (4 + k)] = 6.0f;  // pairs (5..10, 9..14)
  int oh = 2, naln = 0;
  float score = 0.0f;
  std::vector<int> ia(50), ib(50);
  ALIGN_LINGP(m.v, 20, 25, -5.0f, -1.0f, score, ia, ib, naln, 50, 99999, -1.0f, oh, true, 0.0f, 1, 0.0f, true);
  EXPECT_TRUE(logged("_980W>"));
  EXPECT_FALSE(logged("_251W>"));
  EXPECT_FLOAT_EQ(score, 36.0f);
  int first = -1;
  for (int p = 0; p < naln; ++p)
    if (ia[p] > 0 && ib[p] > 0) {
      if (first < 0) first = p;
    }
  ASSERT_GE(first, 0);
  EXPECT_EQ(ia[first], 5);
  EXPECT_EQ(ib[first], 9);
}

TEST_F(AlignCoreTest, EmptyBlock) {
  for (auto [n1, n2] : {std::pair{0, 4}, std::pair{3, 0}}) {
    Mat m{n1, n2, {}};
    const Result r = lingp(m, -10.0f, -1.0f, -1.0f, 0, false);
    EXPECT_FLOAT_EQ(r.score, -10.0f - std::max(n1, n2));
    expect_complete(r, n1, n2);
  }
}

TEST_F(AlignCoreTest, ListOverflowIsAnError) {
  Mat m{5, 5, std::vector<float>(25, -1.0f)};
  int oh = 0, naln = 0;
  float score = 0.0f;
  std::vector<int> ia(5, -7), ib(5, -7);
  ALIGN_LINGP(m.v, 5, 5, -1.0f, -1.0f, score, ia, ib, naln, 5, 99999, -1.0f, oh, false, 0.0f, 1, 0.0f, true);
  EXPECT_TRUE(logged("pntdp___252E>"));
  EXPECT_GE(error_status(), 1);
  EXPECT_LT(naln, 6);
}

TEST_F(AlignCoreTest, SuboptimalSeriesAvoidsEarlierPairs) {
  // Two equally strong diagonals: the second alignment takes the other one.
  const int n = 10;
  Mat m{n, n, std::vector<float>(n * n, -2.0f)};
  for (int i = 1; i <= n; ++i) m.v[(i - 1) * n + (i - 1)] = 3.0f;
  for (int i = 1; i <= n - 2; ++i) m.v[(i + 1) * n + (i - 1)] = 3.0f;  // (i, i+2)
  int oh = 0, naln = 0;
  float score = 0.0f;
  std::vector<int> ia(30), ib(30);
  ALIGN_LINGP(m.v, n, n, -4.0f, -1.0f, score, ia, ib, naln, 30, 99999, -1.0f, oh, false, 0.0f, 3, -100.0f, true);
  EXPECT_TRUE(logged("   i   i1   i2 naln neqv      oscore      score       sneqvN sneqv1"));
  const auto file = velk_test::lines_of(velk_test::read_file("suboptimal_alignments.out"));
  ASSERT_EQ(file.size(), 9u);
  EXPECT_EQ(file[0].rfind("ALIGNMENT: ", 0), 0u);
  EXPECT_EQ(file[1].rfind("SEQ1: ", 0), 0u);
  EXPECT_EQ(file[2].rfind("SEQ2: ", 0), 0u);
  // The first alignment is the main diagonal; the second uses the shifted
  // one and so reuses no pair (sneqv1 = 0 in its row).
  EXPECT_NE(file[1], file[4]);
  EXPECT_EQ(file[3].substr(file[3].size() - 6), "     0");
  EXPECT_FALSE(velk::units::is_open(14));
}

TEST_F(AlignCoreTest, NumberOfAlignmentsOutOfRange) {
  Mat m{2, 2, std::vector<float>(4, 1.0f)};
  int oh = 0, naln = -5;
  float score = 123.0f;
  std::vector<int> ia(5), ib(5);
  ALIGN_LINGP(m.v, 2, 2, -1.0f, -1.0f, score, ia, ib, naln, 5, 99999, -1.0f, oh, false, 0.0f, 0, 0.0f, true);
  EXPECT_TRUE(logged("_218W>"));
  EXPECT_EQ(naln, -5);
  EXPECT_EQ(score, 123.0f);
}

// ---------------------------------------------------------------------------
// Integer-score local variant.

TEST_F(AlignCoreTest, IntegerLocalVariantMatchesRealCore) {
  std::mt19937 g(5);
  for (int trial = 0; trial < 20; ++trial) {
    const int n1 = 3 + trial % 9, n2 = 2 + trial % 7;
    const Mat m = random_mat(g, n1, n2, -4, 5);
    std::vector<std::int16_t> mi(m.v.begin(), m.v.end());
    std::vector<int> ia(n1 + n2 + 2), ib(n1 + n2 + 2);
    int score = 0, naln = 0;
    ALIGN_LINGP_PROF2(mi, n1, 0, n1, n2, -3, -1, score, ia, ib, naln, n1 + n2 + 2, 0, true);
    const Result r = lingp(m, -3.0f, -1.0f, -1.0f, 0, true);
    EXPECT_EQ(static_cast<float>(score), r.score) << "trial " << trial;
    Result ri{static_cast<float>(score), naln, {ia.begin(), ia.begin() + naln}, {ib.begin(), ib.begin() + naln}};
    if (score > 0) {
      EXPECT_EQ(recompute(m, ri, -3.0f, -1.0f, true), r.score);
    }
    expect_complete(ri, n1, n2);
  }
}

// ---------------------------------------------------------------------------
// Position-dependent gaps.

struct VargpResult {
  float score;
  std::vector<int> ia, ib;
};

VargpResult vargp(const Mat& m, float wg, float ge, float c, const std::vector<float>& gd, bool local, int maxgap,
                  int oh = 0) {
  const int cap = m.n1 + m.n2 + 2;
  std::vector<int> ia(cap), ib(cap);
  int naln = 0;
  float score = 0.0f;
  ALIGN_VARGP(m.v, m.n1, m.n2, wg, ge, c, score, ia, ib, naln, cap, 99999, -1.0f, oh, local, 0.0f, gd, maxgap, 1, 0.0f,
              true);
  return {score, {ia.begin(), ia.begin() + naln}, {ib.begin(), ib.begin() + naln}};
}

// Best over every set of pairs, jumps between consecutive pairs (and from
// (0, 0) and to the virtual end pair in global mode) charged by GAPPEN.
float enumerate_jumps(const Mat& m, float wg, float ge, float c, const std::vector<float>& gd, bool local) {
  float best = local ? 0.0f : -std::numeric_limits<float>::infinity();
  std::vector<std::pair<int, int>> path;
  auto total = [&] {
    float t = 0.0f;
    auto pen = [&](int i, int j, int i0, int j0) { return GAPPEN(i, j, i0, j0, m.n1, m.n2, 0, wg, ge, c, gd); };
    int pi = 0, pj = 0;
    for (size_t k = 0; k < path.size(); ++k) {
      auto [i, j] = path[k];
      if (!local || k > 0) t += pen(i, j, pi, pj);
      t += m(i, j);
      pi = i;
      pj = j;
    }
    if (!local) t += pen(m.n1 + 1, m.n2 + 1, pi, pj);
    return t;
  };
  std::function<void(int, int)> walk = [&](int i0, int j0) {
    if (!local || !path.empty()) best = std::max(best, total());
    for (int i = i0 + 1; i <= m.n1; ++i)
      for (int j = j0 + 1; j <= m.n2; ++j) {
        path.push_back({i, j});
        walk(i, j);
        path.pop_back();
      }
  };
  walk(0, 0);
  return best;
}

TEST_F(AlignCoreTest, PositionDependentCoreIsBestOverPairSets) {
  std::mt19937 g(13);
  for (bool local : {false, true})
    for (int n1 = 1; n1 <= 5; ++n1)
      for (int n2 = 1; n2 <= 5; n2 += 2) {
        const Mat m = random_mat(g, n1, n2, -4, 6);
        std::vector<float> gd((n1 + 2) * (n1 + 2));
        std::uniform_int_distribution<int> u(1, 3);
        for (float& x : gd) x = static_cast<float>(u(g));
        // Leading gaps all cost the same, so paths through the border
        // cells equal the direct jumps from (0, 0).
        for (int i = 0; i <= n1 + 1; ++i) gd[i * (n1 + 2)] = 2.0f;
        SCOPED_TRACE(testing::Message() << (local ? "local " : "global ") << n1 << "x" << n2);
        const VargpResult r = vargp(m, -2.0f, -1.0f, 0.0f, gd, local, 99);
        EXPECT_EQ(r.score, enumerate_jumps(m, -2.0f, -1.0f, 0.0f, gd, local));
        Result all{r.score, static_cast<int>(r.ia.size()), r.ia, r.ib};
        expect_complete(all, n1, n2);
      }
}

TEST_F(AlignCoreTest, ConstantGapFunctionEqualsAffineCore) {
  // Related sequences whose best alignments have single gaps only: with a
  // constant gap-distance matrix (weight x value = GO) and no reduction for
  // two-sided gaps both cores agree.
  const int n1 = 9, n2 = 7;
  Mat m{n1, n2, std::vector<float>(n1 * n2, -6.0f)};
  const int pairs[][2] = {{1, 1}, {2, 2}, {3, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 7}};
  for (auto [i, j] : pairs) m.v[(j - 1) * n1 + (i - 1)] = 5.0f;
  std::vector<float> gd((n1 + 2) * (n1 + 2), 2.0f);
  const VargpResult v = vargp(m, -4.0f, -1.0f, 0.0f, gd, false, 99);
  const Result a = lingp(m, -8.0f, -1.0f, -1.0f, 0, false);
  EXPECT_EQ(v.score, a.score);
  EXPECT_EQ(v.ia, a.ia);
  EXPECT_EQ(v.ib, a.ib);
}

TEST_F(AlignCoreTest, JumpCosts) {
  // G(i0, i) = 10 i0 + i over positions 0..N1+1 (N1 = 6, N2 = 8).
  const int n1 = 6, n2 = 8;
  std::vector<float> gd((n1 + 2) * (n1 + 2));
  for (int i = 0; i <= n1 + 1; ++i)
    for (int i0 = 0; i0 <= n1 + 1; ++i0) gd[i * (n1 + 2) + i0] = static_cast<float>(10 * i0 + i);
  struct Case {
    int i, j, i0, j0, oh;
    float want;
  } cases[] = {
      {3, 4, 2, 3, 0, 0.0f},                               // adjacent pairs
      {5, 6, 2, 2, 0, 25.0f * 2 + 5 * 1.0f - 2 * 0.5f},    // li 2, lj 3
      {4, 1, 0, 0, 0, 4.0f * 2 + 3 * 1.0f},                // leading gap from (0, 0) uses G(0, I)
      {4, 5, 0, 2, 0, 5 * 1.0f - 2 * 0.5f},                // from a border cell: no G term
      {7, 9, 4, 5, 0, 47.0f * 2 + 5 * 1.0f - 2 * 0.5f},    // to the virtual end pair
      {7, 9, 4, 5, 2, 47.0f * 2 + 1 * 1.0f},               // end gaps shortened by the overhang
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GAPPEN(c.i, c.j, c.i0, c.j0, n1, n2, c.oh, 2.0f, 1.0f, 0.5f, gd), c.want)
        << c.i << "," << c.j << " from " << c.i0 << "," << c.j0;
}

TEST_F(AlignCoreTest, PositionDependentCoreChecksCapacity) {
  IO_ROUTINES::set_control_value(7, 1, 2);  // a full table is an error: let it pass
  Mat m{4, 4, std::vector<float>(16, 1.0f)};
  std::vector<float> gd(36, 1.0f);
  std::vector<int> ia(4), ib(4);
  int naln = 0, oh = 0;
  float score = 0.0f;
  ALIGN_VARGP(m.v, 4, 4, -1.0f, -1.0f, 0.0f, score, ia, ib, naln, 4, 99999, -1.0f, oh, false, 0.0f, gd, 9, 1, 0.0f,
              true);
  EXPECT_TRUE(logged("_223E>"));
  EXPECT_TRUE(logged("_252E>"));
}

}  // namespace

namespace {

TEST_F(AlignCoreTest, PositionDependentBandAndSeries) {
  // A pair whose best path stays near the diagonal: a band of 3 finds it.
  const int n1 = 12, n2 = 13;
  Mat m{n1, n2, std::vector<float>(n1 * n2, -3.0f)};
  for (int i = 1; i <= n1; ++i) m.v[(i - (i > 6 ? 0 : 1)) * n1 + (i - 1)] = 4.0f;  // one residue inserted after 6
  std::vector<float> gd((n1 + 2) * (n1 + 2), 1.0f);
  auto run = [&](int diag, int nsubopt, float& score) {
    std::vector<int> ia(40), ib(40);
    int naln = 0, oh = 0;
    ALIGN_VARGP(m.v, n1, n2, -4.0f, -1.0f, 0.0f, score, ia, ib, naln, 40, diag, -1.0f, oh, false, 0.0f, gd, 5,
                nsubopt, -50.0f, true);
    return std::pair{std::vector<int>(ia.begin(), ia.begin() + naln), std::vector<int>(ib.begin(), ib.begin() + naln)};
  };
  float wide = 0.0f, narrow = 0.0f, series = 0.0f;
  const auto a = run(99999, 1, wide);
  const auto b = run(3, 1, narrow);
  EXPECT_EQ(a, b);
  EXPECT_FLOAT_EQ(wide, 48.0f - 4.0f - 1.0f);
  EXPECT_FLOAT_EQ(narrow, wide);
  // A series of two writes its own file, three lines per alignment.
  run(99999, 2, series);
  const auto file = velk_test::lines_of(velk_test::read_file("suboptimal_alignments2d.out"));
  ASSERT_EQ(file.size(), 6u);
  EXPECT_EQ(file[3].rfind("ALIGNMENT:    2", 0), 0u);
  EXPECT_LT(series, wide);
}

// The gap cap: below 1 it admits no pair and is refused (928) with nothing
// written; the cap that cuts a better path is named with the gap that
// scores better (969), and only then.
TEST_F(AlignCoreTest, GapCapRefusedUnreachableOrNamedWhereItCuts) {
  std::mt19937 g(5);
  const Mat m = random_mat(g, 6, 8, -4, 6);
  std::vector<float> gd(8 * 8, 1.0f);
  for (int cap : {0, -5}) {
    IO_ROUTINES::set_control_value(8, 1, 0);
    const int before = count_msg(928);
    const VargpResult r = vargp(m, -2.0f, -1.0f, 0.0f, gd, false, cap);
    EXPECT_EQ(count_msg(928), before + 1) << cap;
    EXPECT_TRUE(r.ia.empty()) << cap;
    EXPECT_EQ(error_status(), 1) << cap;
  }
  // Five residues inserted into block 2 after position 3 of block 1: a cap
  // of 4 cuts that gap (named with its 5 residues after position 3), a cap
  // of 6 does not.
  const int n1 = 8, n2 = 13;
  Mat ins{n1, n2, std::vector<float>(n1 * n2, -3.0f)};
  for (int i = 1; i <= n1; ++i) ins.v[(i - 1 + (i > 3 ? 5 : 0)) * n1 + (i - 1)] = 6.0f;
  std::vector<float> flat((n1 + 2) * (n1 + 2), 1.0f);
  vargp(ins, -2.0f, -1.0f, 0.0f, flat, false, 6);
  EXPECT_EQ(count_msg(969), 0);
  vargp(ins, -2.0f, -1.0f, 0.0f, flat, false, 4);
  ASSERT_EQ(count_msg(969), 1);
  std::vector<int> values;
  const std::string head = "block-1 position before that gap):";
  for (const std::string& l : unit6())
    if (const auto at = l.find(head); at != std::string::npos) {
      std::istringstream in(l.substr(at + head.size()));
      for (int v; in >> v;) values.push_back(v);
    }
  EXPECT_EQ(values, (std::vector<int>{4, 5, 3}));

  // Whenever the cap is named, the alignment without it scores better.
  int named = 0;
  for (int trial = 0; trial < 300; ++trial) {
    std::uniform_int_distribution<int> len(3, 9), capd(2, 4);
    const Mat r = random_mat(g, len(g), len(g), -4, 6);
    std::vector<float> gr((r.n1 + 2) * (r.n1 + 2));
    std::uniform_real_distribution<float> u(0.2f, 3.0f);
    for (float& x : gr) x = u(g);
    const bool local = trial % 3 == 0;
    const int cap = capd(g);
    IO_ROUTINES::set_control_value(8, 1, 0);
    const int before = count_msg(969);
    const float capped = vargp(r, -2.0f, -0.5f, 0.0f, gr, local, cap).score;
    if (count_msg(969) == before || error_status() != 0) continue;
    ++named;
    EXPECT_GT(vargp(r, -2.0f, -0.5f, 0.0f, gr, local, 99).score, capped) << "trial " << trial;
  }
  EXPECT_GT(named, 10);
}

// The room of one dynamic-programming matrix is checked before anything
// is allocated: two 32,768-residue blocks fit, two of 200,000 residues give
// message 828 with both lengths and the limit.
TEST_F(AlignCoreTest, MatrixRoomIsCheckedBeforeAllocating) {
  IO_ROUTINES::set_control_value(7, 1, 99);
  EXPECT_TRUE(DP_ROOM(32768, 32768, "align"));
  EXPECT_TRUE(DP_ROOM(0, 200000, "align"));
  EXPECT_TRUE(unit6().empty());
  EXPECT_FALSE(DP_ROOM(200000, 200000, "align"));
  EXPECT_FALSE(DP_ROOM(32769, 32768, "align"));
  const auto out = unit6();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].substr(0, 14), "align___828E> ");
  EXPECT_NE(out[0].find("200000"), std::string::npos) << out[0];
  EXPECT_NE(out[0].find("1073741824"), std::string::npos) << out[0];
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 1);
}

// An allocation failure that reaches the top of a program ends the run
// with message 829 and status 1.
TEST_F(AlignCoreTest, OutOfMemoryEndsTheRunWithItsMessage) {
  EXPECT_EXIT(IO_ROUTINES::OUT_OF_MEMORY("velk"), ::testing::ExitedWithCode(1), "");
}

}  // namespace

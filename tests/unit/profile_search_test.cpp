// Profile search routines: weights and the scoring matrix, the local
// aligners and their traceback, writing hits into a growing profile, and
// the score statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "align_test_support.h"
#include "commands/build_profile_module.h"
#include "definitions/residues_common.h"
#include "routines/atom_residue_routines.h"
#include "sequence_store_fixture.h"
#include "support/striped_fill.h"

namespace {

namespace BP = BUILD_PROFILE_MODULE;
constexpr int NRR = 21;

class ProfileSearch : public velk_test::AlignmentTest {
 protected:
  // Rows of one-letter codes ("-" gap) as profile cells.
  static velk::FArray<int, 2> cells(const std::vector<std::string>& rows, int extra_positions = 0,
                                    int extra_rows = 0) {
    velk::FArray<int, 2> p;
    const int npos = static_cast<int>(rows[0].size());
    p.resize2(1, npos + extra_positions, 1, static_cast<int>(rows.size()) + extra_rows, false);
    for (int j = 1; j <= static_cast<int>(rows.size()); ++j)
      for (int i = 1; i <= npos; ++i)
        p(i, j) = ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, rows[j - 1][i - 1]));
    return p;
  }
  static std::vector<int> seq(const std::string& s) {
    std::vector<int> v;
    for (char c : s) v.push_back(ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, c)));
    return v;
  }
  static std::string row(const velk::FArray<int, 2>& p, int j, int npos) {
    std::string s;
    for (int i = 1; i <= npos; ++i) s += p(i, j) == -1 ? "?" : ATOM_RESIDUE_ROUTINES::INT2CHR(p(i, j));
    return s;
  }
  // A scoring matrix with `match` for type seq[i-1] at position i and
  // `other` elsewhere; the gap column 0.
  static velk::FArray<std::int16_t, 2> diagonal_pssm(const std::vector<int>& s, int match, int other) {
    velk::FArray<std::int16_t, 2> m;
    m.resize2(1, static_cast<int>(s.size()), 1, NRR, false);
    for (int i = 1; i <= static_cast<int>(s.size()); ++i)
      for (int r = 1; r < NRR; ++r) m(i, r) = static_cast<std::int16_t>(r == s[static_cast<std::size_t>(i - 1)] ? match : other);
    return m;
  }
  // The score in the lanes of every instruction set this processor has
  // (0: none, the plain 16-bit scan), against the expected one.
  static void expect_every_lane_width(const velk::FArray<std::int16_t, 2>& m, int npos, int offset, int g1, int g2,
                                      const std::vector<int>& s, int want, const std::string& what) {
    for (int w : {0, 8, 16, 32}) {
      if (w > velk::striped::lanes()) continue;
      velk::striped::limit_lanes(w);
      const BP::FastldpProfile fast(m, npos, NRR, offset, g1, g2);
      velk::striped::limit_lanes(-1);
      EXPECT_EQ(fast.score(s), want) << what << " (" << w << " lanes)";
    }
  }
};

// ---------------------------------------------------------------------------
// Weights and scoring matrix.
// ---------------------------------------------------------------------------

// Identical sequences share the weight so the frequencies are those of one
// of them; at a position with gaps the frequencies sum to the share of the
// sequences with a residue there; the gap type has no frequency.
TEST_F(ProfileSearch, WeightedFrequencies) {
  struct Case {
    std::vector<std::string> rows;
    int pos;
    char type;
    float f;
  };
  const std::vector<Case> cases = {
      {{"ACD"}, 2, 'C', 1.0f},
      {{"ACD", "ACD"}, 2, 'C', 1.0f},
      {{"ACD", "AC-"}, 3, 'D', 2.0f / 3.0f},  // weights 2 and 1: the gapped row holds a third
      {{"ACD", "AWD", "AWD"}, 2, 'C', 3.5f / 9.0f},  // weights 7/6, 11/12, 11/12 of 3
      {{"ACD", "AWD", "AWD"}, 2, 'W', 5.5f / 9.0f},
  };
  for (const Case& c : cases) {
    velk::FArray<int, 2> p = cells(c.rows);
    velk::FArray<float, 1> W, A, B;
    velk::FArray<float, 2> F;
    BP::GET_SEQ_WGHT(p, static_cast<int>(c.rows.size()), static_cast<int>(c.rows[0].size()), W, A, B, NRR, F, false);
    const int t = ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, c.type));
    EXPECT_NEAR(F(c.pos, t), c.f, 1e-6) << c.rows.size() << " rows, position " << c.pos;
    EXPECT_EQ(F(c.pos, RESIDUES_COMMON::IGAPTYP), 0.0f);
  }
}

// The scoring matrix: the observed residue scores best at its position, the
// gap column is 0, a position without amino acids has the lowest score and
// never an undefined value, and huge pseudo-count terms saturate.
TEST_F(ProfileSearch, ScoringMatrix) {
  velk::FArray<int, 2> irr;
  irr.resize2(1, NRR, 1, NRR, false);
  for (int k = 1; k <= NRR; ++k)
    for (int j = 1; j <= NRR; ++j) irr(k, j) = k == j ? 1000 : 300;
  velk::FArray<int, 2> p = cells({"AC-", "AW-"});
  velk::FArray<std::int16_t, 2> m;
  BP::GET_PSSM_PC1(m, 3, 2, irr, NRR, p, -500, 0.005f);
  const int A = ATOM_RESIDUE_ROUTINES::ICHR2INT("A"), C = ATOM_RESIDUE_ROUTINES::ICHR2INT("C");
  for (int r = 1; r < NRR; ++r) {
    if (r == A) continue;
    EXPECT_GT(m(1, A), m(1, r));
  }
  EXPECT_GT(m(2, C), m(2, A));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(m(i, NRR), 0);
  for (int r = 1; r < NRR; ++r) EXPECT_EQ(m(3, r), -32768);
  // exp() of the pseudo-count terms overflows: the scores saturate.
  BP::GET_PSSM_PC1(m, 3, 2, irr, NRR, p, 0, 5.0f);
  EXPECT_EQ(m(1, A), 32767);
}

// ---------------------------------------------------------------------------
// Local aligners.
// ---------------------------------------------------------------------------

// A sequence that matches the profile position by position is aligned as
// the diagonal, and the score-only scan gives the same score.
TEST_F(ProfileSearch, DiagonalAlignment) {
  const auto s = seq("ACDEFG");
  const auto m = diagonal_pssm(s, 10, -10);
  velk::FArray<int, 1> a1, a2;
  a1.resize1(1, 12, false);
  a2.resize1(1, 12, false);
  int score = 0, naln = 0, fast = 0;
  BP::ALIGN_LINGP_PROF5(m, s, 6, 6, -5, -1, score, a1, a2, naln, 12, 0, NRR, true);
  BP::FASTLDP_SCOREONLY(m, s, 6, 6, -5, -1, NRR, 0, fast);
  EXPECT_EQ(score, 60);
  EXPECT_EQ(fast, 60);
  ASSERT_EQ(naln, 6);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(a1(k), k);
    EXPECT_EQ(a2(k), k);
  }
}

// One profile position whose only positive score is that of the fifth
// residue: the full aligner takes it alone, the score-only scan charges the
// four residues before it on its border.
TEST_F(ProfileSearch, ScoreOnlyBorderCharges) {
  const auto s = seq("WWWWC");
  velk::FArray<std::int16_t, 2> m;
  m.resize2(1, 1, 1, NRR, false);
  m.fill(-20);
  m(1, s[4]) = 30;
  m(1, NRR) = 0;
  velk::FArray<int, 1> a1, a2;
  a1.resize1(1, 6, false);
  a2.resize1(1, 6, false);
  int score = 0, naln = 0, fast = 0;
  BP::ALIGN_LINGP_PROF5(m, s, 1, 5, -3, -2, score, a1, a2, naln, 6, 0, NRR, true);
  BP::FASTLDP_SCOREONLY(m, s, 1, 5, -3, -2, NRR, 0, fast);
  EXPECT_EQ(score, 30);
  ASSERT_EQ(naln, 1);
  EXPECT_EQ(a2(1), 5);
  EXPECT_EQ(fast, std::max(0, 30 - 3 + 4 * -2));
}

// The lane scan of the database against FASTLDP_SCOREONLY itself: random
// matrices and sequences (types outside 1..NRR included), profiles shorter
// and longer than the lanes, 16-bit and 32-bit lanes, scores that leave the
// 16-bit range, gap values the lanes leave to the plain routine, and a
// family of real-looking chains built from one parent.
TEST_F(ProfileSearch, LaneScanEqualsScoreOnlyRoutine) {
  std::mt19937 g(60);
  struct Mode {
    int lo, hi, offset, g1, g2;
  };
  const Mode modes[] = {{-4, 4, 0, -5, -1},     {-30, 20, 3, -11, -1},   {-400, 300, 0, -450, -50},
                        {-3, 3, 0, 0, 0},       {-3, 3, 1, -1, 0},       {500, 1500, 0, -10, -10},
                        {-2000, 1800, 0, -900, -100}, {-3, 3, 0, 2, -1}};
  int cases = 0;
  for (const Mode& md : modes)
    for (int rep = 0; rep < 25; ++rep) {
      const int npos = 1 + static_cast<int>(g() % 90), len = static_cast<int>(g() % 120);
      velk::FArray<std::int16_t, 2> m;
      m.resize2(1, npos, 1, NRR, false);
      std::uniform_int_distribution<int> v(md.lo, md.hi), t(0, NRR + 1);
      for (int i = 1; i <= npos; ++i)
        for (int r = 1; r <= NRR; ++r) m(i, r) = static_cast<std::int16_t>(r == NRR ? 0 : v(g));
      std::vector<int> s(static_cast<std::size_t>(len));
      for (int& c : s) c = t(g);
      int want = 0;
      BP::FASTLDP_SCOREONLY(m, s, npos, len, md.g1, md.g2, NRR, md.offset, want);
      const BP::FastldpProfile fast(m, npos, NRR, md.offset, md.g1, md.g2);
      EXPECT_EQ(fast.score(s), want) << "case " << cases;
      EXPECT_EQ(fast.score(s, false), want) << "case " << cases << " (32-bit lanes)";
      expect_every_lane_width(m, npos, md.offset, md.g1, md.g2, s, want, "case " + std::to_string(cases));
      ++cases;
    }
  // A parent against members that keep most of it: high scores, long
  // diagonals, gaps in both directions.
  velk::FArray<std::int16_t, 2> m;
  const int npos = 300;
  m.resize2(1, npos, 1, NRR, false);
  std::uniform_int_distribution<int> res(1, 20), keep(0, 9);
  std::vector<int> parent(npos);
  for (int& c : parent) c = res(g);
  for (int i = 1; i <= npos; ++i)
    for (int r = 1; r <= NRR; ++r) m(i, r) = static_cast<std::int16_t>(r == parent[i - 1] ? 90 : (r == NRR ? 0 : -25));
  for (int rep = 0; rep < 10; ++rep) {
    std::vector<int> s;
    for (int i = 0; i < npos; ++i) {
      if (keep(g) == 0) continue;
      s.push_back(keep(g) < 7 ? parent[static_cast<std::size_t>(i)] : res(g));
      if (keep(g) == 0) s.push_back(res(g));
    }
    int want = 0;
    BP::FASTLDP_SCOREONLY(m, s, npos, static_cast<int>(s.size()), -450, -50, NRR, 0, want);
    const BP::FastldpProfile fast(m, npos, NRR, 0, -450, -50);
    EXPECT_EQ(fast.score(s), want) << "member " << rep;
    expect_every_lane_width(m, npos, 0, -450, -50, s, want, "member " + std::to_string(rep));
  }
}

// Many sequences scanned at once (each lane of the widest lanes filling a
// sequence of its own) against FASTLDP_SCOREONLY of each, in every lane
// width: batches shorter and longer than the lanes so that lanes finish and
// take new sequences at different steps, empty sequences among them, types
// outside 1..NRR (negative ones included), scores that leave the 16-bit
// range, and gap values the lanes leave to the plain routine.  Then the
// example database against profiles of its own chains on BLOSUM62 as the
// command rescales it (close relatives leave the 16-bit range).
TEST_F(ProfileSearch, ManySequencesAtOnceEqualScoreOnlyRoutine) {
  auto check = [](const velk::FArray<std::int16_t, 2>& m, int npos, int offset, int g1, int g2,
                  const std::vector<std::vector<int>>& seqs, const std::string& what) {
    const SequenceStore db(seqs, {}, "s");
    std::vector<std::size_t> start;
    std::vector<int> length, want;
    for (int i = 1; i <= static_cast<int>(seqs.size()); ++i) {
      start.push_back(static_cast<std::size_t>(db.ISEQDB(i) - 1));
      length.push_back(db.NSEQDB(i));
      int v = 0;
      BP::FASTLDP_SCOREONLY(m, seqs[static_cast<std::size_t>(i - 1)], npos, db.NSEQDB(i), g1, g2, NRR, offset, v);
      want.push_back(v);
    }
    const std::span<const std::int8_t> res(db.SEQDB.data(), db.SEQDB.size());
    for (int w : {0, 8, 16, 32}) {
      if (w > velk::striped::lanes()) continue;
      velk::striped::limit_lanes(w);
      const BP::FastldpProfile fast(m, npos, NRR, offset, g1, g2);
      std::vector<int> got(seqs.size(), -7);
      fast.score_many(res, start, length, got);
      velk::striped::limit_lanes(-1);
      for (std::size_t k = 0; k < seqs.size(); ++k)
        EXPECT_EQ(got[k], want[k]) << what << ", sequence " << k << " (" << w << " lanes)";
    }
  };
  std::mt19937 g(61);
  struct Mode {
    int lo, hi, offset, g1, g2;
  };
  const Mode modes[] = {{-4, 4, 0, -5, -1},     {-1, 1, 0, -1, -1},          {-30, 20, 3, -11, -1},
                        {-400, 300, 0, -450, -50}, {500, 1500, 0, -10, -10}, {-2000, 1800, 0, -900, -100},
                        {-3, 3, 0, 0, 0},       {-3, 3, 0, 2, -1}};
  int cases = 0;
  for (const Mode& md : modes)
    for (int rep = 0; rep < 6; ++rep, ++cases) {
      const int npos = 1 + static_cast<int>(g() % 80);
      velk::FArray<std::int16_t, 2> m;
      m.resize2(1, npos, 1, NRR, false);
      std::uniform_int_distribution<int> v(md.lo, md.hi), t(-2, NRR + 1);
      for (int i = 1; i <= npos; ++i)
        for (int r = 1; r <= NRR; ++r) m(i, r) = static_cast<std::int16_t>(r == NRR ? 0 : v(g));
      std::vector<std::vector<int>> seqs(rep % 2 ? 5 + g() % 20 : 40 + g() % 60);
      for (auto& s : seqs) {
        s.resize(g() % 4 == 0 ? g() % 3 : g() % 150);
        for (int& c : s) c = t(g);
      }
      check(m, npos, md.offset, md.g1, md.g2, seqs, "case " + std::to_string(cases));
    }
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  const auto chains = example_chains([](char c) { return ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, c)); });
  ASSERT_GT(chains.size(), 100u);
  BP::ScoreWorld w;
  ASSERT_TRUE(BP::rescale(std::string(VELK_LIB_DIR) + "/blosum62.mat", NRR, -11.0f, -1.0f, 0.0f, 0.34657f, w));
  for (std::size_t t : {0u, 9u, 40u}) {
    const auto& q = chains[t];
    const int npos = static_cast<int>(q.size());
    velk::FArray<int, 2> prof;
    prof.resize2(1, npos, 1, 1, false);
    for (int i = 1; i <= npos; ++i) prof(i, 1) = q[static_cast<std::size_t>(i - 1)];
    velk::FArray<std::int16_t, 2> m;
    BP::GET_PSSM_PC1(m, npos, 1, w.IRR, NRR, prof, w.ioffset, w.x);
    check(m, npos, w.ioffset, w.igap1, w.igap2, chains, "example chains against chain " + std::to_string(t));
  }
}

// The 16-bit lanes by themselves: many sequences at once against each one
// alone, with free and charged borders, scores of the catch-all type 0
// above 0 (a step past a sequence's end must still raise nothing), odd and
// even lengths, and sums that leave the 16-bit range (-1 either way).
TEST_F(ProfileSearch, StripedLanesManyAtOnceEqualOneAtATime) {
  std::mt19937 g(62);
  int cases = 0;
  for (const bool charged : {false, true})
    for (const auto& [lo, hi, open, ext] : {std::tuple{-5, 6, -4, -1}, {-300, 400, -700, -70}, {-20, 7900, -10, -3}})
      for (int rep = 0; rep < 4; ++rep, ++cases) {
        // More types than the lanes pick from by type, once per setting.
        const int n = 1 + static_cast<int>(g() % 70), ntypes = rep == 3 ? 40 : 20;
        std::uniform_int_distribution<int> v(lo, hi), t(-1, ntypes + 2);
        std::vector<std::int16_t> rows(static_cast<std::size_t>((ntypes + 1) * n));
        for (auto& x : rows) x = static_cast<std::int16_t>(std::abs(v(g)));
        for (int i = 0; i < n; ++i)
          for (int k = 1; k <= ntypes; ++k) rows[static_cast<std::size_t>(k * n + i)] = static_cast<std::int16_t>(v(g));
        std::vector<std::int8_t> res;
        std::vector<std::size_t> start;
        std::vector<int> length;
        for (int k = 0; k < 70; ++k) {
          start.push_back(res.size());
          length.push_back(static_cast<int>(g() % 5 == 0 ? g() % 3 : g() % 120));
          for (int r = 0; r < length.back(); ++r) res.push_back(static_cast<std::int8_t>(t(g)));
        }
        for (int w : {8, 16, 32}) {
          if (w > velk::striped::lanes()) continue;
          velk::striped::limit_lanes(w);
          const velk::striped::Profile16 p(n, ntypes, rows, open, ext, charged);
          velk::striped::limit_lanes(-1);
          ASSERT_TRUE(p.usable());
          std::vector<int> got(length.size(), -7);
          p.best_many(res, start, length, got);
          for (std::size_t k = 0; k < length.size(); ++k) {
            std::vector<int> one(res.begin() + static_cast<std::ptrdiff_t>(start[k]),
                                 res.begin() + static_cast<std::ptrdiff_t>(start[k]) + length[k]);
            EXPECT_EQ(got[k], p.best(one)) << "case " << cases << ", sequence " << k << " (" << w << " lanes)";
          }
        }
      }
}

// The hit aligners against ALIGN_LINGP_PROF5 itself: score, pairs and
// messages, one hit at a time and several hits at a time (batches of hits
// of different lengths, so that lanes run past their hit's end), on random
// matrices (narrow score ranges and free gaps make many equal cells and
// ties among the three moves), types outside 1..NRR, empty hits, short
// pair lists (message 252), no positive cell (message 251), a hit too long
// for the lanes' trace codes, and the example chains against profiles of
// some of them on BLOSUM62 as the command rescales it.
TEST_F(ProfileSearch, HitAlignersEqualFullAligner) {
  struct Hit {
    std::vector<int> s;
    int room;
  };
  int turn = 0;  // fills so far, for the instruction set of the next
  auto check = [this, &turn](const velk::FArray<std::int16_t, 2>& m, int npos, const std::vector<Hit>& hits, int g1,
                             int g2, int offset, const std::string& what) {
    // One alignment: score, pairs and the messages it gave.
    auto run = [&](const Hit& h, auto align) {
      const int len = static_cast<int>(h.s.size());
      velk::FArray<int, 1> a1, a2;
      a1.resize1(1, npos + len + 1, false);
      a2.resize1(1, npos + len + 1, false);
      a1.fill(0);
      a2.fill(0);
      int score = -1, naln = -1;
      const int m251 = count_msg(251), m252 = count_msg(252);
      align(a1, a2, score, naln);
      std::vector<int> out{score, naln, count_msg(251) - m251, count_msg(252) - m252};
      for (int q = 1; q <= naln; ++q) out.insert(out.end(), {a1(q), a2(q)});
      return out;
    };
    const int nrr = m.extent(2);
    BP::HitLanes lanes(m, npos, nrr, offset, g1, g2);
    std::vector<std::span<const int>> batch;
    // Each batch in the lanes of another instruction set, in turn.
    std::vector<int> widths;
    for (int w : {32, 16, 8})
      if (w <= velk::striped::lanes()) widths.push_back(w);
    int width = 0;
    for (std::size_t k = 0; k < hits.size(); ++k) {
      const Hit& h = hits[k];
      const int len = static_cast<int>(h.s.size());
      const auto want = run(h, [&](auto& a1, auto& a2, int& score, int& naln) {
        BP::ALIGN_LINGP_PROF5(m, h.s, npos, len, g1, g2, score, a1, a2, naln, h.room, offset, nrr, true);
      });
      EXPECT_EQ(run(h, [&](auto& a1, auto& a2, int& score, int& naln) {
                  BP::align_hit(m, h.s, npos, len, g1, g2, score, a1, a2, naln, h.room, offset, nrr);
                }),
                want)
          << what << ", hit " << k << " alone";
      const auto lane = static_cast<int>(k % BP::HitLanes::WIDTH);
      if (lane == 0) {
        batch.clear();
        for (std::size_t q = k; q < std::min(hits.size(), k + BP::HitLanes::WIDTH); ++q) batch.emplace_back(hits[q].s);
        width = widths[static_cast<std::size_t>(turn++) % widths.size()];
        velk::striped::limit_lanes(width);
        lanes.fill(batch);
        velk::striped::limit_lanes(-1);
      }
      EXPECT_EQ(run(h, [&](auto& a1, auto& a2, int& score, int& naln) {
                  lanes.result(lane, score, a1, a2, naln, h.room);
                }),
                want)
          << what << ", hit " << k << " in lane " << lane << " (" << width << "-lane instruction set)";
    }
  };
  std::mt19937 g(63);
  struct Mode {
    int lo, hi, offset, g1, g2;
  };
  const Mode modes[] = {{-1, 1, 0, -1, -1},  {-1, 1, 0, 0, 0},     {0, 2, -1, -1, 0},   {-4, 4, 0, -5, -1},
                        {-3, 3, 0, 2, -1},   {-12, 9, 2, -4, -1},  {-400, 300, 0, -450, -50}, {-9, -1, 0, -3, -1}};
  int cases = 0;
  for (const Mode& md : modes)
    for (int rep = 0; rep < 3; ++rep, ++cases) {
      // More types than the lanes pick from by type, once per mode.
      const int npos = 1 + static_cast<int>(g() % 60), nrr = rep == 2 ? 40 : NRR;
      velk::FArray<std::int16_t, 2> m;
      m.resize2(1, npos, 1, nrr, false);
      std::uniform_int_distribution<int> v(md.lo, md.hi), t(0, nrr + 1);
      for (int i = 1; i <= npos; ++i)
        for (int r = 1; r <= nrr; ++r) m(i, r) = static_cast<std::int16_t>(r == nrr ? 0 : v(g));
      std::vector<Hit> hits(11 + g() % 8);
      for (std::size_t k = 0; k < hits.size(); ++k) {
        hits[k].s.resize(k == 3 ? 0 : 1 + g() % 70);
        for (int& c : hits[k].s) c = t(g);
        const int len = static_cast<int>(hits[k].s.size());
        hits[k].room = k % 4 == 1 ? 1 + static_cast<int>(g() % 6) : npos + len;
      }
      check(m, npos, hits, md.g1, md.g2, md.offset, "case " + std::to_string(cases));
    }
  // A hit whose trace codes would take too much room for the lanes, among
  // short ones.
  {
    const int npos = 300;
    velk::FArray<std::int16_t, 2> m;
    m.resize2(1, npos, 1, NRR, false);
    std::uniform_int_distribution<int> v(-5, 4), t(1, 20);
    for (int i = 1; i <= npos; ++i)
      for (int r = 1; r <= NRR; ++r) m(i, r) = static_cast<std::int16_t>(r == NRR ? 0 : v(g));
    std::vector<Hit> hits(3);
    for (std::size_t k = 0; k < hits.size(); ++k) {
      hits[k].s.resize(k == 1 ? 3600 : 40);
      for (int& c : hits[k].s) c = t(g);
      hits[k].room = npos + static_cast<int>(hits[k].s.size());
    }
    check(m, npos, hits, -5, -1, 0, "long hit");
  }
  reset_controls();  // the messages above leave an error status behind
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  const auto chains = example_chains([](char c) { return ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, c)); });
  ASSERT_GT(chains.size(), 100u);
  BP::ScoreWorld w;
  ASSERT_TRUE(BP::rescale(std::string(VELK_LIB_DIR) + "/blosum62.mat", NRR, -11.0f, -1.0f, 0.0f, 0.34657f, w));
  for (std::size_t t : {40u}) {
    const auto& q = chains[t];
    const int npos = static_cast<int>(q.size());
    velk::FArray<int, 2> prof;
    prof.resize2(1, npos, 1, 1, false);
    for (int i = 1; i <= npos; ++i) prof(i, 1) = q[static_cast<std::size_t>(i - 1)];
    velk::FArray<std::int16_t, 2> m;
    BP::GET_PSSM_PC1(m, npos, 1, w.IRR, NRR, prof, w.ioffset, w.x);
    std::vector<Hit> hits;
    for (std::size_t j = 0; j < chains.size(); j += 6)
      hits.push_back({chains[j], npos + static_cast<int>(chains[j].size())});
    check(m, npos, hits, w.igap1, w.igap2, w.ioffset, "against chain " + std::to_string(t));
  }
}

// An insertion of 40000 residues between two matched positions: gap
// lengths beyond 16 bits are traced back whole.
TEST_F(ProfileSearch, LongInsertionTracedBack) {
  const int len = 40002;
  std::vector<int> s(static_cast<std::size_t>(len), ATOM_RESIDUE_ROUTINES::ICHR2INT("W"));
  s.front() = s.back() = ATOM_RESIDUE_ROUTINES::ICHR2INT("A");
  velk::FArray<std::int16_t, 2> m;
  m.resize2(1, 2, 1, NRR, false);
  m.fill(-32768);
  m(1, s.front()) = m(2, s.front()) = 32767;
  m(1, NRR) = m(2, NRR) = 0;
  velk::FArray<int, 1> a1, a2;
  a1.resize1(1, len + 2, false);
  a2.resize1(1, len + 2, false);
  int score = 0, naln = 0;
  BP::ALIGN_LINGP_PROF5(m, s, 2, len, -1, -1, score, a1, a2, naln, len + 2, 32000, NRR, true);
  EXPECT_EQ(score, 2 * (32767 + 32000) - 1 - 40000);
  ASSERT_EQ(naln, len);
  EXPECT_EQ(a1(1), 1);
  EXPECT_EQ(a1(2), 0);
  EXPECT_EQ(a2(len - 1), len - 1);
  EXPECT_EQ(a1(len), 2);
}

// The aligner keeps its tables between calls: a run of calls of changing
// sizes (profiles longer and shorter, sequences longer and shorter) gives
// each call the result it gives in the reverse order.
TEST_F(ProfileSearch, AlignerResultsDoNotDependOnEarlierCalls) {
  std::mt19937 g(64);
  struct Call {
    velk::FArray<std::int16_t, 2> m;
    std::vector<int> s;
    int npos;
  };
  std::vector<Call> calls;
  for (const auto& [npos, len] : {std::pair{40, 90}, {40, 20}, {70, 10}, {12, 120}, {40, 95}, {1, 3}, {70, 60}}) {
    Call c{{}, std::vector<int>(static_cast<std::size_t>(len)), npos};
    c.m.resize2(1, npos, 1, NRR, false);
    std::uniform_int_distribution<int> v(-12, 9), t(1, 20);
    for (int i = 1; i <= npos; ++i)
      for (int r = 1; r <= NRR; ++r) c.m(i, r) = static_cast<std::int16_t>(r == NRR ? 0 : v(g));
    for (int& x : c.s) x = t(g);
    calls.push_back(std::move(c));
  }
  auto run = [](const Call& c) {
    const int len = static_cast<int>(c.s.size()), room = c.npos + len;
    velk::FArray<int, 1> a1, a2;
    a1.resize1(1, room, false);
    a2.resize1(1, room, false);
    int score = 0, naln = 0;
    BP::ALIGN_LINGP_PROF5(c.m, c.s, c.npos, len, -4, -1, score, a1, a2, naln, room, 2, NRR, true);
    std::vector<int> out{score, naln};
    for (int k = 1; k <= naln; ++k) out.insert(out.end(), {a1(k), a2(k)});
    return out;
  };
  std::vector<std::vector<int>> forward, backward(calls.size());
  for (const Call& c : calls) forward.push_back(run(c));
  for (std::size_t k = calls.size(); k-- > 0;) backward[k] = run(calls[k]);
  for (std::size_t k = 0; k < calls.size(); ++k) {
    EXPECT_EQ(forward[k], backward[k]) << "call " << k;
    EXPECT_GT(forward[k][0], 0) << "call " << k;
  }
}

// Lists too short for the alignment: message 252, the pairs stored so far.
TEST_F(ProfileSearch, TracebackCapacity) {
  const auto s = seq("ACDEFG");
  const auto m = diagonal_pssm(s, 10, -10);
  velk::FArray<int, 1> a1, a2;
  a1.resize1(1, 12, false);
  a2.resize1(1, 12, false);
  int score = 0, naln = 0;
  BP::ALIGN_LINGP_PROF5(m, s, 6, 6, -5, -1, score, a1, a2, naln, 4, 0, NRR, true);
  EXPECT_EQ(count_msg(252), 1);
  EXPECT_EQ(naln, 3);
  EXPECT_EQ(a1(1), 6);  // in the order found, from the alignment's end
}

// No positive cell: message 251 and no pairs.
TEST_F(ProfileSearch, NoPositiveCell) {
  const auto s = seq("ACD");
  const auto m = diagonal_pssm(s, -1, -10);
  velk::FArray<int, 1> a1, a2;
  a1.resize1(1, 6, false);
  a2.resize1(1, 6, false);
  int score = 0, naln = 0;
  BP::ALIGN_LINGP_PROF5(m, s, 3, 3, -5, -1, score, a1, a2, naln, 6, 0, NRR, true);
  EXPECT_EQ(count_msg(251), 1);
  EXPECT_EQ(score, 0);
  EXPECT_EQ(naln, 0);
}

// ---------------------------------------------------------------------------
// Writing hits into the profile.
// ---------------------------------------------------------------------------

// Hits aligned to the same 5-column profile: the first with two inserted
// residues opens two columns; the second with the same insertion uses
// them; the third without it gets gaps there; without growth the
// insertion is dropped.
TEST_F(ProfileSearch, HitsGrowTheProfile) {
  velk::FArray<int, 2> p = cells({"ACDEF", "ACDEF"}, 10, 4);
  int npos = 5;
  const auto hit = seq("CDWWE");
  // Pairs: (2,1) (3,2) (0,3) (0,4) (4,5).
  auto lists = [](std::vector<int> x, std::vector<int> y, velk::FArray<int, 1>& a1, velk::FArray<int, 1>& a2) {
    a1.resize1(1, static_cast<int>(x.size()) + 1, false);
    a2.resize1(1, static_cast<int>(x.size()) + 1, false);
    for (std::size_t k = 0; k < x.size(); ++k) {
      a1(static_cast<int>(k) + 1) = x[k];
      a2(static_cast<int>(k) + 1) = y[k];
    }
  };
  velk::FArray<int, 1> a1, a2;
  lists({2, 3, 0, 0, 4}, {1, 2, 3, 4, 5}, a1, a2);
  int ng = 0, k = 0;
  BP::COUNT_GAPS(a1, 5, ng);
  EXPECT_EQ(ng, 2);
  ASSERT_TRUE(BP::DISPERSE_PROFILE(p, npos, 3, hit, 5, a1, a2, 5, k));
  EXPECT_EQ(npos, 7);
  EXPECT_EQ(k, 5);
  EXPECT_EQ(row(p, 1, 7), "ACD??EF");
  EXPECT_EQ(row(p, 3, 7), "-CDWWE-");
  int nid = 0, neq = 0;
  float fid = 0;
  BP::GET_ID_EQV(p, 3, 7, a2, k, NRR, nid, neq, fid);
  EXPECT_EQ(nid, 3);
  EXPECT_FLOAT_EQ(fid, 60.0f);  // 3 of the 5 residues covered
  // Same insertion again: no new columns.
  lists({2, 3, 0, 0, 4}, {1, 2, 3, 4, 5}, a1, a2);
  ASSERT_TRUE(BP::DISPERSE_PROFILE(p, npos, 4, hit, 5, a1, a2, 5, k));
  EXPECT_EQ(npos, 7);
  EXPECT_EQ(row(p, 4, 7), "-CDWWE-");
  // No insertion: pairs (0, 0) give gaps in the inserted columns.
  const auto plain = seq("CDEF");
  lists({2, 3, 4, 5}, {1, 2, 3, 4}, a1, a2);
  ASSERT_TRUE(BP::DISPERSE_PROFILE(p, npos, 5, plain, 4, a1, a2, 4, k));
  EXPECT_EQ(k, 6);
  EXPECT_EQ(row(p, 5, 7), "-CD--EF");
  // Insertions in two places, the first longer than the columns an earlier
  // hit opened there: those are taken, then new ones opened.
  const auto two = seq("DWWWEYF");
  lists({3, 0, 0, 0, 4, 0, 5}, {1, 2, 3, 4, 5, 6, 7}, a1, a2);
  ASSERT_TRUE(BP::DISPERSE_PROFILE(p, npos, 6, two, 7, a1, a2, 7, k));
  EXPECT_EQ(npos, 9);
  EXPECT_EQ(k, 7);
  EXPECT_EQ(row(p, 1, 9), "ACD???E?F");
  EXPECT_EQ(row(p, 3, 9), "-CDWW?E?-");
  EXPECT_EQ(row(p, 5, 9), "-CD--?E?F");
  EXPECT_EQ(row(p, 6, 9), "--DWWWEYF");
  BP::PROFILE_CONVERT(p, 6, 9);
  EXPECT_EQ(row(p, 1, 9), "ACD---E-F");
  // Growth off: the insertion is dropped.
  velk::FArray<int, 2> q = cells({"ACDEF"}, 0, 1);
  lists({2, 3, 0, 0, 4}, {1, 2, 3, 4, 5}, a1, a2);
  int nout = 0;
  BP::DISPERSE6_EN(q, 2, 5, hit, 5, a1, a2, 5, nout, k);
  EXPECT_EQ(nout, 5);
  EXPECT_EQ(row(q, 2, 5), "-CDE-");
}

TEST_F(ProfileSearch, SequenceInProfile) {
  velk::FArray<int, 1> ip;
  ip.resize1(1, 3, false);
  ip(1) = 0;
  ip(2) = 7;
  ip(3) = 9;
  EXPECT_FALSE(BP::IS_SEQ_IN_PROFILE(ip, 0, 7));
  EXPECT_TRUE(BP::IS_SEQ_IN_PROFILE(ip, 2, 7));
  EXPECT_FALSE(BP::IS_SEQ_IN_PROFILE(ip, 2, 9));
}

// ---------------------------------------------------------------------------
// Score statistics.
// ---------------------------------------------------------------------------

TEST_F(ProfileSearch, ExtremeValueConstants) {
  struct Case {
    double z, e_over_n;
  };
  for (const Case c : {Case{0.0, 0.42962}, Case{3.0, 0.011904}, Case{5.0, 0.00092065}}) {
    std::vector<double> z(1000, c.z), e(1000);
    BP::GET_EVALUE(z, 1000, e);
    EXPECT_NEAR(e[0] / 1000.0, c.e_over_n, c.e_over_n * 2e-4) << "z = " << c.z;
  }
  struct Ks {
    float lambda, p, tol;
  };
  for (const Ks c : {Ks{0.0f, 1.0f, 0.0f}, Ks{1.0f, 0.27f, 0.005f}, Ks{2.0f, 0.00067f, 0.00001f}})
    EXPECT_NEAR(BP::PROBKS(c.lambda), c.p, c.tol) << "lambda = " << c.lambda;
}

// A z-score on a bin's lower edge counts in that bin; one on the upper end
// of the last bin counts in none but in N.
TEST_F(ProfileSearch, HistogramEdges) {
  // The upper end of the last bin as the bins compute it (single precision).
  const double top = -4.0f + 121 * 0.1f;
  std::vector<double> z = {-4.0, -3.9f, top, 0.05};
  velk::FArray<float, 1> x, y, g;
  BP::GET_ZHIST(z, 4, -4.0f, 0.1f, 121, x, y);
  EXPECT_FLOAT_EQ(x(1), -3.95f);
  EXPECT_FLOAT_EQ(y(1), 1.0f / (0.1f * 4));
  EXPECT_FLOAT_EQ(y(2), 1.0f / (0.1f * 4));
  float total = 0;
  for (int j = 1; j <= 121; ++j) total += y(j) * 0.1f * 4;
  EXPECT_NEAR(total, 3.0f, 1e-5);
  BP::GET_ZDISTR(x, 121, g);
  float chi = -1;
  BP::GET_CHISQ(121, y, g, chi);
  EXPECT_GT(chi, 0.0f);
}

// Scores drawn from a + b ln L plus extreme-value noise: the regression
// recovers the line and the spread, the z-scores fit the extreme-value
// shape (small KS statistic), the sort leaves them ascending; degenerate
// inputs end with message 995 instead of undefined values.
TEST_F(ProfileSearch, LengthRegressionAndFit) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> len(40, 800);
  std::extreme_value_distribution<double> gumbel(0.0, 1.0);
  const int n = 20000;
  std::vector<float> sc(n);
  std::vector<int> ln(n);
  for (int i = 0; i < n; ++i) {
    ln[static_cast<std::size_t>(i)] = len(rng);
    sc[static_cast<std::size_t>(i)] =
        static_cast<float>(20.0 + 8.0 * std::log(ln[static_cast<std::size_t>(i)]) + 4.0 * gumbel(rng));
  }
  const std::vector<int> sw = {1, 1, 1, 1, 0};
  float a = 0, b = 0, s = 0;
  ASSERT_TRUE(BP::REGRESS_PARAM(sw, sc, ln, n, a, b, s));
  // The extreme-value noise has mean 0.5772 * 4 and deviation 4 pi / sqrt 6.
  EXPECT_NEAR(b, 8.0f, 0.5f);
  EXPECT_NEAR(a + b * std::log(200.0f), 20.0f + 8.0f * std::log(200.0f) + 2.31f, 0.5f);
  EXPECT_NEAR(s, 5.13f, 0.5f);
  std::vector<double> z(n);
  BP::GET_ZSCORE(sc, ln, n, a, b, s, z);
  float d = 0, p = 0;
  BP::KSSTAT(z, n, d, p);
  EXPECT_LT(d, 0.05f);
  EXPECT_TRUE(std::is_sorted(z.begin(), z.end()));

  struct Bad {
    const char* what;
    std::vector<float> sc;
    std::vector<int> ln;
  };
  const std::vector<Bad> bad = {{"one score", {1.0f}, {100}},
                                {"one length", {1.0f, 2.0f, 3.0f, 4.0f}, {100, 100, 100, 100}},
                                {"no scores", {}, {}}};
  for (const Bad& c : bad) {
    SCOPED_TRACE(c.what);
    const int before = count_msg(995);
    EXPECT_FALSE(BP::REGRESS_PARAM(sw, c.sc, c.ln, static_cast<int>(c.sc.size()), a, b, s));
    EXPECT_EQ(count_msg(995), before + 1);
    EXPECT_EQ(s, 0.0f);
  }
  float d1 = 0, p1 = 0;
  std::vector<double> one = {1.0};
  BP::KSSTAT(one, 1, d1, p1);
  EXPECT_EQ(d1, 0.0f);
}

}  // namespace

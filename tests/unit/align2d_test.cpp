// Tests of align2d: the structural profile, the gap function against its
// definition span by span, the position-weight and gap-matrix files, the
// fixed-position classes and offsets, and the command on the shared
// alignment state (equal to the position-dependent core with a constant gap
// function when every structural weight is 0; the alignment given back after
// a failure; the profile-only run).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "align_test_support.h"
#include "commands/align2d_module.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/compare_routines_dp.h"
#include "routines/getdata_routines.h"
#include "routines/top_routines_vars.h"
#include "support/fixed_text.h"

namespace TOP_ACT2_ROUTINES {
void ACT96();
}

namespace {

using namespace ALIGN2D_MODULE;

// ---------------------------------------------------------------------------
// Pieces on explicit arrays.

TEST(Align2dPieces, FixedPositionClasses) {
  const struct {
    const char* c;
    int cls;
  } cases[] = {{" ", 1}, {"-", 1}, {"x", 1}, {"0", 1}, {"1", 2}, {"2", 3}, {"3", 4}, {"4", 5}, {"7", 5}, {"9", 5}};
  for (const auto& t : cases) EXPECT_EQ(fix_position_class(t.c), t.cls) << "'" << t.c << "'";
}

// Block 1 of three entries over four positions; entry 3 has no structure.
struct Block {
  static constexpr int kRes = 6, kSeq = 3;
  velk::FArray<int, 2> IALN, ISS, IDSTA1;
  velk::FArray<float, 2> ACC, CURV, PROF, X, Y, Z;
  std::vector<int> nres = {4, 3, 4};
  bool accepts[kSeq] = {true, true, false};
  Block() {
    for (auto* a : {&IALN, &ISS, &IDSTA1}) a->resize2(1, kRes, 1, kSeq, false);
    for (auto* a : {&ACC, &CURV, &X, &Y, &Z}) a->resize2(1, kRes, 1, kSeq, false);
    PROF.resize2(1, kRes, 1, 4, false);
    // entry 1: residues 1-4 at positions 1-4; entry 2: residues at 1, 2, 4.
    const int rows[2][4] = {{1, 2, 3, 4}, {1, 2, 0, 3}};
    for (int e = 1; e <= 2; ++e)
      for (int p = 1; p <= 4; ++p) IALN(p, e) = rows[e - 1][p - 1];
    for (int p = 1; p <= 4; ++p) IALN(p, 3) = p;
    // entry 1: helix 1-3; entry 2: strand at 2.
    ISS(1, 1) = ISS(2, 1) = ISS(3, 1) = 2;
    ISS(2, 2) = 1;
    const float acc1[4] = {-5.0f, 50.0f, 100.0f, 130.0f}, acc2[3] = {0.0f, 20.0f, 60.0f};
    const float cur1[4] = {0.0f, 90.0f, 200.0f, 45.0f}, cur2[3] = {180.0f, 0.0f, 90.0f};
    for (int r = 1; r <= 4; ++r) ACC(r, 1) = acc1[r - 1], CURV(r, 1) = cur1[r - 1];
    for (int r = 1; r <= 3; ++r) ACC(r, 2) = acc2[r - 1], CURV(r, 2) = cur2[r - 1];
    ACC(1, 3) = ACC(2, 3) = 0.0f;  // never read: no structure
  }
};

TEST(Align2dPieces, ProfileAveragesTheTemplatesWithAResidue) {
  Block b;
  STRUCTURE_PROFILE(4, 3, b.IALN, b.accepts, b.ISS, b.nres, b.ACC, b.CURV, b.PROF);
  // helix, strand, buriedness (accessibility clamped to 0..100), straightness
  // (curvature clamped to 0..180); position 3 has entry 1 only.
  const float want[4][4] = {{0.5f, 0.0f, (1.0f + 1.0f) / 2, (1.0f + 0.0f) / 2},
                            {0.5f, 0.5f, (0.5f + 0.8f) / 2, (0.5f + 1.0f) / 2},
                            {1.0f, 0.0f, 0.0f, 0.0f},
                            {0.0f, 0.0f, (0.0f + 0.4f) / 2, (0.75f + 0.5f) / 2}};
  for (int p = 1; p <= 4; ++p)
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(b.PROF(p, k), want[p - 1][k - 1], 1e-6f) << p << "," << k;

  // A position without any structure keeps a row of zeros.
  b.accepts[0] = b.accepts[1] = false;
  STRUCTURE_PROFILE(4, 3, b.IALN, b.accepts, b.ISS, b.nres, b.ACC, b.CURV, b.PROF);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(b.PROF(2, k), 0.0f);
}

// The gap function as defined: every span's minima and means rebuilt from
// its positions, the distance term from the templates' CA atoms.
float definition(const Block& b, int p, int q, const GapParameters& r, const std::vector<float>& W) {
  float s = 0.0f;
  int c = 0;
  for (int e = 1; e <= Block::kSeq; ++e) {
    const int rp = b.IALN(p, e), rq = b.IALN(q, e);
    if (!b.accepts[e - 1] || rp <= 0 || rq <= 0) continue;
    const int ap = b.IDSTA1(rp, e), aq = b.IDSTA1(rq, e);
    if (ap <= 0 || aq <= 0) continue;
    ++c;
    s += std::sqrt((b.X(ap, e) - b.X(aq, e)) * (b.X(ap, e) - b.X(aq, e)) +
                   (b.Y(ap, e) - b.Y(aq, e)) * (b.Y(ap, e) - b.Y(aq, e)) +
                   (b.Z(ap, e) - b.Z(aq, e)) * (b.Z(ap, e) - b.Z(aq, e)));
  }
  const float d = c > 0 ? s / c : 15.0f;
  const float D = std::pow(std::max(d - r[5], 0.0f), r[6]);
  float h = 1e9f, e = 1e9f, bs = 0.0f, ss = 0.0f, ws = 0.0f;
  for (int t = p; t <= q; ++t) {
    h = std::min(h, b.PROF(t, 1));
    e = std::min(e, b.PROF(t, 2));
    bs += b.PROF(t, 3);
    ss += b.PROF(t, 4);
    ws += W[t - 1];
  }
  const float m = static_cast<float>(q - p + 1);
  return 1.0f + r[0] * h + r[1] * e + r[2] * (bs / m) + r[3] * (ss / m) + r[4] * D + r[8] * (ws / m);
}

TEST(Align2dPieces, GapFunctionEqualsItsDefinitionWithEndRows) {
  Block b;
  STRUCTURE_PROFILE(4, 3, b.IALN, b.accepts, b.ISS, b.nres, b.ACC, b.CURV, b.PROF);
  // CA atoms of entry 1 on a line 3.8 A apart; entry 2 lacks the CA of its
  // residue 2, so position 2 pairs with entry 1's distance only.
  for (int r = 1; r <= 4; ++r) {
    b.IDSTA1(r, 1) = r;
    b.X(r, 1) = 3.8f * (r - 1);
  }
  b.IDSTA1(1, 2) = 1, b.IDSTA1(3, 2) = 2;
  b.X(1, 2) = 0.0f, b.Y(2, 2) = 12.0f;
  const std::vector<float> W = {0.5f, 0.0f, 2.0f, 1.0f, 0.0f, 0.0f};
  const GapParameters r = {0.35f, 1.2f, 0.9f, 1.2f, 0.6f, 4.0f, 1.2f, 0.0f, 0.7f};
  velk::FArray<float, 2> G;
  G.resize2(0, 5, 0, 5, false);
  G.fill(-7.0f);
  GAP_FUNCTION(4, 3, b.IALN, b.accepts, b.IDSTA1, b.X, b.Y, b.Z, b.PROF, W, r, G);
  for (int p = 1; p <= 4; ++p)
    for (int q = p; q <= 4; ++q) EXPECT_FLOAT_EQ(G(p, q), definition(b, p, q, r, W)) << p << "," << q;
  // Position 3 has no residue of entry 2: d(1,3) from entry 1 alone.
  EXPECT_FLOAT_EQ(G(1, 3) - definition(b, 1, 3, r, W), 0.0f);
  const float F1 = 1.0f + r[2] * b.PROF(1, 3) + r[3] * b.PROF(1, 4);
  const float F2 = 1.0f + r[2] * b.PROF(4, 3) + r[3] * b.PROF(4, 4);
  EXPECT_EQ(G(0, 0), 0.0f);
  for (int t = 1; t <= 5; ++t) {
    EXPECT_FLOAT_EQ(G(0, t), F1) << t;
    if (t >= 1) {
      EXPECT_FLOAT_EQ(G(t, 5), F2) << t;
    }
  }
  // Below the diagonal nothing is set.
  for (int p = 1; p <= 4; ++p)
    for (int q = 0; q < p; ++q) EXPECT_EQ(G(p, q), 0.0f) << p << "," << q;
}

TEST(Align2dPieces, GapFunctionOfManyPositionsEqualsItsDefinition) {
  // A longer block with random profiles: the running minima and sums give
  // the values rebuilt span by span, exactly.  The CA atoms make an
  // unbroken chain, a random walk of 3.8 A steps.
  constexpr int L = 60;
  velk::FArray<int, 2> IALN, ISS, IDSTA1;
  velk::FArray<float, 2> PROF, X, Y, Z;
  IALN.resize2(1, L, 1, 1, false);
  IDSTA1.resize2(1, L, 1, 1, false);
  for (auto* a : {&X, &Y, &Z}) a->resize2(1, L, 1, 1, false);
  PROF.resize2(1, L, 1, 4, false);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> W(L);
  for (int p = 1; p <= L; ++p) {
    IALN(p, 1) = p;
    IDSTA1(p, 1) = p % 7 == 0 ? 0 : p;
    const float th = 3.14159265f * u(rng), ph = 6.2831853f * u(rng);
    X(p, 1) = (p > 1 ? X(p - 1, 1) : 0.0f) + 3.8f * std::sin(th) * std::cos(ph);
    Y(p, 1) = (p > 1 ? Y(p - 1, 1) : 0.0f) + 3.8f * std::sin(th) * std::sin(ph);
    Z(p, 1) = (p > 1 ? Z(p - 1, 1) : 0.0f) + 3.8f * std::cos(th);
    for (int k = 1; k <= 4; ++k) PROF(p, k) = u(rng);
    W[p - 1] = u(rng);
  }
  const bool acc[1] = {true};
  const GapParameters r = {0.35f, 1.2f, 0.9f, 1.2f, 0.6f, 8.6f, 1.2f, 0.0f, 0.3f};
  velk::FArray<float, 2> G;
  G.resize2(0, L + 1, 0, L + 1, false);
  GAP_FUNCTION(L, 1, IALN, acc, IDSTA1, X, Y, Z, PROF, W, r, G);
  for (int p = 1; p <= L; ++p) {
    float h = 2, e = 2, bs = 0, ss = 0, ws = 0;
    for (int q = p; q <= L; ++q) {
      h = std::min(h, PROF(q, 1)), e = std::min(e, PROF(q, 2));
      bs += PROF(q, 3), ss += PROF(q, 4), ws += W[q - 1];
      const int a = IDSTA1(p, 1), b = IDSTA1(q, 1);
      const float d = a > 0 && b > 0 ? std::sqrt((X(a, 1) - X(b, 1)) * (X(a, 1) - X(b, 1)) +
                                                 (Y(a, 1) - Y(b, 1)) * (Y(a, 1) - Y(b, 1)) +
                                                 (Z(a, 1) - Z(b, 1)) * (Z(a, 1) - Z(b, 1)))
                                     : 15.0f;
      const float m = static_cast<float>(q - p + 1);
      const float want = 1.0f + r[0] * h + r[1] * e + r[2] * (bs / m) + r[3] * (ss / m) +
                         r[4] * std::pow(std::max(d - r[5], 0.0f), r[6]) + r[8] * (ws / m);
      ASSERT_EQ(G(p, q), want) << p << "," << q;
    }
  }
}

TEST(Align2dPieces, GapBetweenTheFlanksOfAChainBreakPaysItsLengthAlone) {
  // Two templates over six positions, their CA atoms on a line 3.8 A apart;
  // template 1 has lost residues between positions 3 and 4 (CA atoms 11 A
  // apart).  When every template with both flanks is broken there, the
  // span of the break's two flanks has factor 0 and a longer span across it
  // its whole factor, the distance term over the flanks' CA atoms included;
  // the factor of its definition when one template is not broken; spans on
  // one side keep theirs.
  constexpr int L = 6;
  const GapParameters r = {0.35f, 1.2f, 0.9f, 1.2f, 0.6f, 8.6f, 1.2f, 0.0f, 0.0f};
  const struct {
    const char* name;
    int n;        // templates in the block
    bool second;  // template 2 has a residue at position 1 (else its chain starts at 2)
  } cases[] = {{"one broken template", 1, true},
               {"a second template unbroken there", 2, true},
               {"the second template without the first flank", 2, false}};
  for (const auto& t : cases) {
    velk::FArray<int, 2> IALN, IDSTA1;
    velk::FArray<float, 2> PROF, X, Y, Z;
    for (auto* a : {&IALN, &IDSTA1}) a->resize2(1, L, 1, 2, false);
    for (auto* a : {&X, &Y, &Z}) a->resize2(1, L, 1, 2, false);
    PROF.resize2(1, L, 1, 4, false);
    for (int p = 1; p <= L; ++p) {
      for (int k = 1; k <= 4; ++k) PROF(p, k) = 0.1f * static_cast<float>(k + p % 3);
      IALN(p, 1) = IDSTA1(p, 1) = p;
      X(p, 1) = 3.8f * static_cast<float>(p - 1) + (p >= 4 ? 11.0f - 3.8f : 0.0f);
      // Template 2 holds the same positions unbroken, from position 1 or 2.
      const int r2 = t.second ? p : p - 1;
      IALN(p, 2) = std::max(r2, 0);
      if (r2 >= 1) IDSTA1(r2, 2) = r2, X(r2, 2) = 3.8f * static_cast<float>(p - 1);
    }
    const bool acc[2] = {true, true};
    const std::vector<float> W(L, 0.0f);
    velk::FArray<float, 2> G;
    G.resize2(0, L + 1, 0, L + 1, false);
    GAP_FUNCTION(L, t.n, IALN, acc, IDSTA1, X, Y, Z, PROF, W, r, G);
    for (int p = 1; p <= L; ++p)
      for (int q = p; q <= L; ++q) {
        // Template 2 has both flanks of the span unless it starts after p.
        const bool across = p <= 3 && q >= 4, unbroken = t.n == 2 && (t.second || p >= 2);
        if (across && !unbroken && q == p + 1) {
          EXPECT_EQ(G(p, q), 0.0f) << t.name << " " << p << "," << q;
        } else if (across && !unbroken) {
          // Template residues left unpaired across the break: the whole
          // factor, its distance term from template 1, the one template
          // with both flanks (at least 14.8 A apart, past the 8.6 A offset).
          float h = 1.0f, e = 1.0f, b = 0.0f, s = 0.0f;
          for (int k = p; k <= q; ++k)
            h = std::min(h, PROF(k, 1)), e = std::min(e, PROF(k, 2)), b += PROF(k, 3), s += PROF(k, 4);
          const float m = static_cast<float>(q - p + 1);
          const float D = std::pow(std::max(X(q, 1) - X(p, 1) - r[5], 0.0f), r[6]);
          EXPECT_FLOAT_EQ(G(p, q), 1.0f + r[0] * h + r[1] * e + r[2] * (b / m) + r[3] * (s / m) + r[4] * D)
              << t.name << " " << p << "," << q;
        } else {
          EXPECT_GT(G(p, q), 1.0f) << t.name << " " << p << "," << q;
        }
      }
  }
}

TEST(Align2dPieces, StraightAccessibleTemplateGivesFactorTwo) {
  // One template without secondary structure, fully accessible, curvature
  // 0; only the straightness weight: every factor is 2 but G(0, 0).
  constexpr int L = 3;
  velk::FArray<int, 2> IALN, ISS, IDSTA1;
  velk::FArray<float, 2> ACC, CURV, PROF, X, Y, Z;
  for (auto* a : {&IALN, &ISS, &IDSTA1}) a->resize2(1, L, 1, 1, false);
  for (auto* a : {&ACC, &CURV, &X, &Y, &Z}) a->resize2(1, L, 1, 1, false);
  PROF.resize2(1, L, 1, 4, false);
  for (int p = 1; p <= L; ++p) IALN(p, 1) = p, ACC(p, 1) = 100.0f;
  const bool acc[1] = {true};
  const int nres[1] = {L};
  STRUCTURE_PROFILE(L, 1, IALN, acc, ISS, nres, ACC, CURV, PROF);
  for (int p = 1; p <= L; ++p) EXPECT_EQ(PROF(p, 4), 1.0f);
  const GapParameters r = {0, 0, 0, 1.0f, 0, 0, 0, 0, 0};
  const std::vector<float> W(L, 0.0f);
  velk::FArray<float, 2> G;
  G.resize2(0, L + 1, 0, L + 1, false);
  GAP_FUNCTION(L, 1, IALN, acc, IDSTA1, X, Y, Z, PROF, W, r, G);
  for (int p = 0; p <= L + 1; ++p)
    for (int q = p; q <= L + 1; ++q) EXPECT_EQ(G(p, q), p == 0 && q == 0 ? 0.0f : 2.0f) << p << "," << q;
}

class Align2dFiles : public velk_test::AlignmentTest {};

TEST_F(Align2dFiles, GapMatrixFileHasOneLinePerPair) {
  velk::FArray<float, 2> G;
  G.resize2(0, 4, 0, 4, false);
  G(1, 2) = 1.5f;
  WRITE_GAP_MATRIX(14, "gap.mat", 3, G, 0.25f, 2.0f);
  const auto lines = velk_test::lines_of(velk_test::read_file("gap.mat"));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "GAPDST(I,J)2 :     0    0   0.000    -->   0.2500       2.000    ");
  EXPECT_EQ(lines[7], "GAPDST(I,J)2 :     1    2   1.500    -->   0.2500       2.000    ");
  EXPECT_EQ(lines[24].substr(0, 25), "GAPDST(I,J)2 :     4    4");
}

TEST_F(Align2dFiles, PositionWeightsAreReadEchoedAndCheckedAgainstTheirRoom) {
  velk_test::write_file("w.dat", "3\n2 0.5\n9 1.0\n3, 1.25\n");
  std::vector<float> W(5, 0.0f);
  EXPECT_TRUE(READ_POSITION_WEIGHTS(11, 6, "w.dat", W));
  EXPECT_EQ(W, (std::vector<float>{0.0f, 0.5f, 1.25f, 0.0f, 0.0f}));
  EXPECT_TRUE(logged("profile_wgt>     2     0.5000"));
  EXPECT_TRUE(logged("profile_wgt>     3     1.2500"));
  EXPECT_TRUE(logged("align2d_963W>"));  // position 9 has no place
  EXPECT_EQ(error_status(), 0);

  // A file shorter than its count: an error, the weights read stay.
  velk_test::write_file("short.dat", "2\n1 4.0\n");
  EXPECT_FALSE(READ_POSITION_WEIGHTS(11, 6, "short.dat", W));
  EXPECT_EQ(W[0], 4.0f);
  EXPECT_TRUE(logged("align2d_964E>"));
  EXPECT_GT(error_status(), 0);
}

// ---------------------------------------------------------------------------
// The command on the shared alignment state.

class Align2dCommand : public velk_test::AlignmentStateTest {
 protected:
  void SetUp() override {
    AlignmentStateTest::SetUp();
    set_string(67, std::string(VELK_TEST_DATA) + "/structdata");
    set_real(73, -3.0f, 1);
    set_real(73, -1.0f, 2);
  }
  void set_real(int k, float v, int i = 1) { ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(k), i, v, "test"); }
  void set_logical(int k, bool v) { ALLOC_ROUTINES::SET1LOGVARS(TOP_COMMON::VARS.LOGS.DAT(k), 1, v, "test"); }

  // Rows into ALIGN_COMMON with their codes in string 36; entries named in
  // `structures` are structure entries read from tests/data/structdata.
  void load(const std::vector<std::string>& rows, const std::vector<std::string>& codes,
            const std::vector<std::string>& structures = {}) {
    velk_test::Alignment a(rows, 300, 8);
    ALLOC_ROUTINES::UPDATE_MAXSEQ(0, static_cast<int>(rows.size()) + 2);
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 2 * a.naln + 60, 0, 2.0f);
    using namespace ALIGN_COMMON;
    IALN.fill(0);
    TOP_COMMON::VARS.STRS.DAT(36).NVAL = 0;
    TOP_COMMON::VARS.STRS.DAT(37).NVAL = 0;
    std::vector<std::string> full(8, std::string(256, ' ')), range(16, "     "), chains(16, " ");
    for (int s = 1; s <= a.nseq; ++s) {
      set_string(36, codes[s - 1], s);
      const bool st = s <= static_cast<int>(structures.size()) && !structures[s - 1].empty();
      set_string(37, st ? structures[s - 1] : codes[s - 1], s);
      PROTTYP(s) = velk::fit(st ? "structureX" : "sequence", 80);
      RANGE(1, s) = velk::fit("FIRST", 5), RANGE(2, s) = velk::fit("LAST", 5);
      ALNCHN(1, s) = "@", ALNCHN(2, s) = "@";
      for (int k = 1; k <= 6; ++k) GETDATA_ROUTINES::SETMEM(k, s, 0, full, range, chains);
      NRESN(s) = a.NRESN[s - 1];
      for (int p = 1; p <= a.naln; ++p) {
        IALN(p, s) = a.IALN(p, s);
        CALN(p, s) = std::string(1, rows[s - 1][p - 1]);
      }
      for (int r = 1; r <= a.NRESN[s - 1]; ++r) {
        CCALN(r, s) = a.CCALN(r, s);
        IRESTYPN(r, s) = a.IRESTYPN(r, s);
      }
    }
    NALN = a.naln;
    NOALN = false;
  }
};

TEST_F(Align2dCommand, ZeroStructuralWeightsEqualTheCoreWithAConstantGapFunction) {
  // Yeast cytochrome c (structure) and the horse sequence.
  const std::string yeast =
      "TEFKAGSAKKGATLFKTRCLQCHTVEKGGPHKVGPNLHGIFGRHSGQAEGYSYTDAIIKKNVLWDENNMSEFLTNPKKYIPGTKMAFGGLKKEKDRNDLITYLKKATE";
  const std::string horse =
      "GDVEKGKKIFVQKCAQCHTVEKGGKHKTGPNLHGLFGRKTGQAPGFTYTDANKNKGITWKEETLMEYLENPKKYIPGTKMIFAGIKKKTEREDLIAYLKKATNE";
  load({yeast, horse + std::string(yeast.size() - horse.size(), '-')}, {"yeast", "horse"}, {"d1crj_cut"});
  for (int k = 1; k <= 9; ++k) set_real(70, 0.0f, k);
  TOP_ACT2_ROUTINES::ACT96();
  ASSERT_EQ(error_status(), 0);
  ASSERT_TRUE(MDT_DAT_COMMON::ACCEPTS(1));

  // The core on the identity scores with G = 1 everywhere.
  const int L1 = static_cast<int>(yeast.size()), L2 = static_cast<int>(horse.size());
  std::vector<float> M(static_cast<std::size_t>(L1) * L2), G(static_cast<std::size_t>(L1 + 2) * (L1 + 2), 1.0f);
  for (int j = 1; j <= L2; ++j)
    for (int i = 1; i <= L1; ++i) M[(j - 1) * L1 + i - 1] = yeast[i - 1] == horse[j - 1] ? 5.0f : -1.0f;
  std::vector<int> IA(400), IB(400);
  int naln = 0, overhang = 0;
  float score = 0.0f;
  COMPARE_ROUTINES::ALIGN_VARGP(M, L1, L2, -3.0f, -1.0f, 0.0f, score, IA, IB, naln, 400, 100, -1.0f, overhang, false,
                                0.0f, G, 20, 1, 0.0f, true);
  std::string want1, want2;
  for (int p = 0; p < naln; ++p) {
    want1 += IA[p] > 0 ? yeast[IA[p] - 1] : '-';
    want2 += IB[p] > 0 ? horse[IB[p] - 1] : '-';
  }
  EXPECT_EQ(row(1), want1);
  EXPECT_EQ(row(2), want2);
  EXPECT_FLOAT_EQ(last_score(), score);
  // The profile follows the new alignment: -1 where the template has a gap,
  // buriedness and straightness from the structure elsewhere.
  float buried = 0.0f;
  for (int p = 1; p <= ALIGN_COMMON::NALN; ++p) {
    if (ALIGN_COMMON::IALN(p, 1) == 0) {
      for (int k = 1; k <= 4; ++k) EXPECT_EQ(ALIGN_COMMON::PROF(p, k), -1.0f) << p;
    } else {
      buried += ALIGN_COMMON::PROF(p, 3);
      EXPECT_GE(ALIGN_COMMON::PROF(p, 4), 0.0f);
    }
  }
  EXPECT_GT(buried, 10.0f);
  EXPECT_TRUE(logged("Pairwise dynamic programming alignment (ALIGN2D):"));
  EXPECT_TRUE(logged("  Structure gap penalties  :    0.000   0.000   0.000   0.000   0.000   0.000   0.000   0.000"));
}

TEST_F(Align2dCommand, FixedPositionEntryPinsThePairsItMarks) {
  // Without offsets the template's ACDW pairs with the sequence's ACDW; the
  // "_fix_pos" entry marks position 4 (W against D) with class 2, whose
  // offset outweighs every identity.  Its code in upper case is an entry.
  const struct {
    const char* last_code;
    int entries;
    bool pinned;
  } cases[] = {{"_fix_pos", 2, true}, {"_FIX_POS", 3, false}};
  for (const auto& c : cases) {
    load({"ACDWY", "YACDW", "---1-"}, {"t", "s", c.last_code});
    set_real(78, 100.0f, 2);
    TOP_ACT2_ROUTINES::ACT96();
    EXPECT_EQ(TOP_COMMON::VARS.STRS.DAT(36).NVAL, c.entries) << c.last_code;
    int p4 = 0;
    for (int p = 1; p <= ALIGN_COMMON::NALN; ++p)
      if (ALIGN_COMMON::IALN(p, 1) == 4) p4 = p;
    ASSERT_GT(p4, 0);
    EXPECT_EQ(ALIGN_COMMON::IALN(p4, 2) == 4, c.pinned) << c.last_code << " " << row(1) << "/" << row(2);
    if (!c.pinned) {
      EXPECT_EQ(ALIGN_COMMON::IALN(p4, 2), 5) << row(1) << "/" << row(2);
    }
  }
}

TEST_F(Align2dCommand, FailedRunGivesTheAlignmentBackWithItsProfile) {
  // The external score matrix has an unknown kind word: the alignment is
  // the one the command started from, the profile follows it, the block
  // size is corrected (message 276).
  load({"AC-DE", "ACWDE"}, {"t", "s"});
  set_logical(72, true);
  set_string(95, "SIMILARITY");
  ALLOC_ROUTINES::SET1INTVARS(TOP_COMMON::VARS.INTS.DAT(54), 1, 2, "test");
  TOP_ACT2_ROUTINES::ACT96();
  EXPECT_TRUE(logged("_982E>"));
  EXPECT_TRUE(logged("align2d_276W>"));
  EXPECT_EQ(velk::frame::ivar(54), 1);
  EXPECT_EQ(ALIGN_COMMON::NALN, 5);
  EXPECT_EQ(row(1), "AC-DE");
  EXPECT_EQ(row(2), "ACWDE");
  EXPECT_EQ(ALIGN_COMMON::CALN(3, 1), "-");
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(ALIGN_COMMON::PROF(3, k), -1.0f);
    EXPECT_EQ(ALIGN_COMMON::PROF(4, k), 0.0f);  // a sequence: no structure data
  }
}

TEST_F(Align2dCommand, ProfileOnlyRunLeavesBothBlocksCompacted) {
  load({"AC-DE", "A-WDE"}, {"t", "s"});
  set_logical(31, false);
  TOP_ACT2_ROUTINES::ACT96();
  EXPECT_EQ(error_status(), 0);
  EXPECT_EQ(ALIGN_COMMON::NALN, 4);
  EXPECT_EQ(row(1), "ACDE");
  EXPECT_EQ(row(2), "AWDE");
  // The character and inverse tables match the compacted blocks.
  EXPECT_EQ(ALIGN_COMMON::CALN(2, 2), "W");
  EXPECT_EQ(ALIGN_COMMON::INVALN(3, 1), 3);
  EXPECT_FALSE(logged("Pairwise dynamic programming alignment (ALIGN2D):"));
}

}  // namespace

// Tests of the secondary-structure assignment and the .ssm file, the
// main-chain curvature, the residue neighbours and the .ngh file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "routines/getdata_routines.h"
#include "structdata_test_support.h"

namespace {

using namespace GETDATA_ROUTINES;

// The library's two segment types: helix (type 1, code 2, 5 residues) and
// strand (type 2, code 1, 4 residues) with their ideal CA-CA distances.
struct SsLib {
  int nsstyp = 2;
  std::vector<int> itypss = {2, 1}, nresss = {5, 4};
  std::vector<float> sscut = {0.80f, 1.50f, 1.20f, 2.00f, 99.0f, 4.0f, 0.60f, 1.00f, 1.00f, 1.50f, 5.50f, 3.0f};
  std::vector<float> dstss = std::vector<float>(11 * 11 * 2, 0.0f);
  SsLib() {
    const float helix[5] = {0.0f, 3.830f, 5.433f, 5.054f, 6.203f};
    const float strand[4] = {0.0f, 3.825f, 6.640f, 10.140f};
    for (int i = 1; i <= 5; ++i)
      for (int j = 1; j <= 5; ++j) dstss[(i - 1) + 11 * (j - 1)] = helix[std::abs(i - j)];
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) dstss[(i - 1) + 11 * ((j - 1) + 11)] = strand[std::abs(i - j)];
  }
};

// A structure of CA atoms only, one per residue.
struct CaChain {
  std::vector<float> x, y, z;
  std::vector<int> iresatm, iatmr1;
  std::vector<std::string> atm, resnam, resnum;
  void add(double px, double py, double pz) {
    x.push_back(static_cast<float>(px));
    y.push_back(static_cast<float>(py));
    z.push_back(static_cast<float>(pz));
    iresatm.push_back(static_cast<int>(x.size()));
    iatmr1.push_back(static_cast<int>(x.size()));
    atm.push_back("CA  ");
    resnam.push_back("ALA ");
    resnum.push_back(velk::fit(std::to_string(x.size()), 5));
  }
  int n() const { return static_cast<int>(x.size()); }
};

CaChain ideal_helix(int n) {
  CaChain c;
  for (int k = 0; k < n; ++k) c.add(2.3 * std::cos(k * 100.0 * structdata_test::kDeg),
                                    2.3 * std::sin(k * 100.0 * structdata_test::kDeg), 1.5 * k);
  return c;
}

void strand(CaChain& c, int n, double y0, double x0 = 0.0) {
  for (int k = 0; k < n; ++k) c.add(x0 + 3.32 * k, y0 + (k % 2 ? 0.95 : -0.95), 0.0);
}

std::vector<int> assign(const CaChain& c, std::vector<float>* p = nullptr, std::vector<int>* ica = nullptr) {
  static const SsLib lib;
  std::vector<int> codes(c.n(), 99), icares(c.n());
  std::vector<float> pp(3 * c.n() * 2, -1.0f);
  DEFSS(codes, c.n(), lib.dstss, lib.sscut, lib.itypss, lib.nsstyp, lib.nresss, c.x, c.y, c.z, c.iresatm, c.atm, 4,
        c.n(), pp, c.n(), 11, 1, icares);
  if (p) *p = pp;
  if (ica) *ica = icares;
  return codes;
}

TEST(SecondaryStructure, IdealHelixIsAllHelixAndShortChainsNothing) {
  const auto codes = assign(ideal_helix(20));
  for (int c : codes) EXPECT_EQ(c, SS_HELIX);
  for (int c : assign(ideal_helix(4))) EXPECT_EQ(c, SS_NONE);
}

TEST(SecondaryStructure, BentHelixGetsOneKinkInTheMiddle) {
  CaChain c = ideal_helix(20);
  // Rotate residues 11..20 by 70 degrees about the x axis through CA 10.
  const double a = 70.0 * structdata_test::kDeg;
  for (int k = 10; k < 20; ++k) {
    const double y = c.y[k] - c.y[9], z = c.z[k] - c.z[9];
    c.y[k] = static_cast<float>(c.y[9] + y * std::cos(a) - z * std::sin(a));
    c.z[k] = static_cast<float>(c.z[9] + y * std::sin(a) + z * std::cos(a));
  }
  const auto codes = assign(c);
  int kinks = 0;
  for (int i = 1; i <= 20; ++i) {
    if (codes[i - 1] == SS_KINK) {
      ++kinks;
      EXPECT_GE(i, 8);
      EXPECT_LE(i, 14);
    }
  }
  EXPECT_EQ(kinks, 1);
}

TEST(SecondaryStructure, StrandsNeedAPartner) {
  CaChain pair;
  strand(pair, 6, 0.0);
  strand(pair, 6, 4.8);
  // The jump from one strand to the other, both in one CA list, may show
  // as a kink; every residue stays in a strand.
  const auto codes = assign(pair);
  int strand_codes = 0;
  for (int c : codes) {
    EXPECT_TRUE(c == SS_STRAND || c == SS_KINK) << c;
    strand_codes += c == SS_STRAND;
  }
  EXPECT_GE(strand_codes, 10);

  CaChain lone;
  strand(lone, 8, 0.0);
  for (int c : assign(lone)) EXPECT_EQ(c, SS_NONE);
}

TEST(SecondaryStructure, MembershipAndElementEnds) {
  const std::vector<int> codes = {0, 2, 2, -2, 2, 2, 0, -1};
  // residue 4 (kink) belongs to the helix on both sides
  EXPECT_TRUE(SSTYP(codes, 4, 8, 2));
  EXPECT_FALSE(SSTYP(codes, 7, 8, 2));
  EXPECT_FALSE(SSTYP(codes, 8, 8, 2));  // terminus after a 0
  EXPECT_FALSE(ENDSEG(codes, 3, 8, 2));  // the next one is a kink
  EXPECT_TRUE(ENDSEG(codes, 4, 8, 2));   // a negative code ends
  EXPECT_TRUE(ENDSEG(codes, 6, 8, 2));
  EXPECT_TRUE(ENDSEG(codes, 8, 8, 2));
}

class GetdataFiles : public velk_test::IoTest {};

TEST_F(GetdataFiles, SsmFileLayout) {
  CaChain c = ideal_helix(8);
  std::vector<float> p;
  std::vector<int> icares;
  const auto codes = assign(c, &p, &icares);
  WRSS(21, "x.ssm", codes, c.n(), c.resnum, c.resnam, p, 2, icares, 2, 1, c.n());
  const auto lines = velk_test::lines_of(velk_test::read_file("x.ssm"));
  ASSERT_EQ(lines.size(), 11u + 2u + 8u);
  EXPECT_EQ(lines[0], "#       ... integer index");
  EXPECT_EQ(lines[9], "            1 = strand; 2 = helix; -1 = terminus; -2 = kink");
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], "   #  RES#  RES     P1b   P2b   P3b     P1a   P2a   SS");
  EXPECT_EQ(lines[12], std::string(54, '-'));
  for (std::size_t k = 11; k < lines.size(); ++k) EXPECT_EQ(lines[k].size(), 54u) << lines[k];
  EXPECT_EQ(lines[13].substr(0, 16), "   1 1     ALA  ");
  EXPECT_EQ(lines[13].substr(49), "    2");
  EXPECT_EQ(lines[13].substr(37, 12), "  0.00  0.00");  // ideal helix
}

TEST(Curvature, ShortStraightAndHairpin) {
  CaChain shortc;
  for (int k = 0; k < 6; ++k) shortc.add(3.8 * k, 0, 0);
  std::vector<float> curv(6);
  DEFMCC(curv, 6, shortc.x, shortc.y, shortc.z, shortc.iatmr1, shortc.atm, 4, 6);
  for (float v : curv) EXPECT_EQ(v, 40.0f);

  CaChain line;
  for (int k = 0; k < 10; ++k) line.add(3.8 * k, 0.3 * (k % 2), 0);
  curv.assign(10, 0.0f);
  DEFMCC(curv, 10, line.x, line.y, line.z, line.iatmr1, line.atm, 4, 10);
  for (int i = 1; i <= 10; ++i) {
    if (i <= 3 || i >= 8) {
      EXPECT_EQ(curv[i - 1], 40.0f) << i;
    } else {
      EXPECT_LT(curv[i - 1], 5.0f) << i;
    }
  }

  CaChain hairpin;
  for (int k = 0; k < 4; ++k) hairpin.add(3.8 * k, 0, 0);
  for (int k = 1; k <= 3; ++k) hairpin.add(11.4 - 3.8 * k, 0.5 * k, 0);
  curv.assign(7, 0.0f);
  DEFMCC(curv, 7, hairpin.x, hairpin.y, hairpin.z, hairpin.iatmr1, hairpin.atm, 4, 7);
  EXPECT_GT(curv[3], 170.0f);
}

// The alternative curvature puts the angle at each CA between the CAs two
// before and two after it on that CA's residue, then smooths with half
// weights on the neighbours (the ends divided by 1.5).
TEST(Curvature, AlternativeAnglesGoToTheResidueOfTheirCaAndAreSmoothed) {
  struct Case {
    const char* what;
    std::vector<std::array<float, 3>> ca;  // one residue per CA
    std::vector<float> want;
  };
  const std::vector<Case> cases = {
      // Straight: 0 at CAs 3 to 5, 40 elsewhere before smoothing.
      {"straight line", {{0, 0, 0}, {3.8f, 0, 0}, {7.6f, 0, 0}, {11.4f, 0, 0}, {15.2f, 0, 0}, {19, 0, 0}, {22.8f, 0, 0}},
       {40.0f, 30.0f, 10.0f, 0.0f, 10.0f, 30.0f, 40.0f}},
      // A right-angle turn at CA 3: 90 there, 40 at the others.
      {"right angle", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}}, {40.0f, 52.5f, 65.0f, 52.5f, 40.0f}},
      // Too few CAs for any angle: 40 everywhere, also after smoothing.
      {"four CAs", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {40.0f, 40.0f, 40.0f, 40.0f}},
      {"one residue", {{0, 0, 0}}, {40.0f}},
  };
  for (const Case& c : cases) {
    CaChain chain;
    for (const auto& p : c.ca) chain.add(p[0], p[1], p[2]);
    std::vector<float> curv(c.want.size(), -1.0f);
    DEFMCC2(curv, chain.n(), chain.x, chain.y, chain.z, chain.iresatm, chain.atm, chain.n());
    for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_NEAR(curv[i], c.want[i], 1e-3f) << c.what << " residue " << i + 1;
  }
}

TEST(Curvature, AlternativeCaListSkipsResiduesWithoutCa) {
  // Residues 1 to 6, each an N then a CA, except residue 2 with N only; the
  // CAs are those of residues 1, 3, 4, 5, 6 on a right-angle turn at the
  // third CA (residue 4), so residue 4 gets 90 and all others 40.
  std::vector<float> x, y, z;
  std::vector<int> iresatm;
  std::vector<std::string> atm;
  const float cax[5] = {0, 1, 2, 2, 2}, cay[5] = {0, 0, 0, 1, 2};
  int k = 0;
  for (int r = 1; r <= 6; ++r) {
    x.push_back(50.0f);  // N atoms far away: never part of the list
    y.push_back(50.0f);
    z.push_back(50.0f);
    iresatm.push_back(r);
    atm.push_back("N   ");
    if (r == 2) continue;
    x.push_back(cax[k]);
    y.push_back(cay[k]);
    z.push_back(0.0f);
    ++k;
    iresatm.push_back(r);
    atm.push_back(" CA ");
  }
  std::vector<float> curv(6);
  DEFMCC2(curv, 6, x, y, z, iresatm, atm, static_cast<int>(x.size()));
  const float want[6] = {40.0f, 40.0f, (20.0f + 40.0f + 45.0f) / 2.0f, (20.0f + 90.0f + 20.0f) / 2.0f,
                         (45.0f + 40.0f + 20.0f) / 2.0f, 40.0f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(curv[i], want[i], 1e-3f) << "residue " << i + 1;
}

TEST(Curvature, PointsOfAnIndexRangeAndDifferenceVectors) {
  // MKPNTS: indices 2..4 of {0, 3, 0, 1}: atoms 3 and 1, the 0 skipped.
  const std::vector<float> X = {1, 2, 3}, Y = {10, 20, 30}, Z = {100, 200, 300};
  const std::vector<int> ind = {0, 3, 0, 1};
  std::vector<float> xp(4, -1), yp(4, -1), zp(4, -1);
  EXPECT_EQ(MKPNTS(ind, 2, 4, X, Y, Z, xp, yp, zp), 2);
  EXPECT_EQ(xp[0], 3.0f);
  EXPECT_EQ(yp[0], 30.0f);
  EXPECT_EQ(zp[1], 100.0f);
  EXPECT_EQ(xp[2], -1.0f);  // nothing written beyond the count
  EXPECT_EQ(MKPNTS(ind, 3, 2, X, Y, Z, xp, yp, zp), 0);

  // VECIJ: CA(j) - CA(i) inside 1..NCA, the zero vector outside.
  struct Case {
    int i, j;
    std::array<float, 3> want;
  };
  for (const Case& c : std::vector<Case>{{1, 3, {2, 20, 200}},
                                          {3, 1, {-2, -20, -200}},
                                          {0, 2, {0, 0, 0}},
                                          {2, 4, {0, 0, 0}}}) {
    float v[3] = {9, 9, 9};
    VECIJ(c.i, c.j, X, Y, Z, 3, v);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(v[d], c.want[d]) << c.i << "," << c.j;
  }
}

// Residues of five atoms (N CA C O CB) with a glycine of four.
struct Residues {
  std::vector<float> x, y, z;
  std::vector<int> iatmr1;
  std::vector<std::string> resnam, resnum;
  void add(const std::string& name, float px, int natoms = 5) {
    iatmr1.push_back(static_cast<int>(x.size()) + 1);
    resnam.push_back(velk::fit(name, 4));
    resnum.push_back(velk::fit(std::to_string(resnam.size()), 5));
    for (int k = 0; k < natoms; ++k) {
      x.push_back(px);
      y.push_back(0.0f);
      z.push_back(0.0f);
    }
  }
  int nres() const { return static_cast<int>(resnam.size()); }
  int natm() const { return static_cast<int>(x.size()); }
};

TEST_F(GetdataFiles, NeighboursAtTheContactDistanceSideChainsAndFullLists) {
  Residues r;
  r.add("ALA", 0.0f);
  r.add("GLY", 6.0f, 4);
  r.add("ALA", 12.01f);
  std::vector<int> ngh(3), lst(50 * 3);
  NEIGHS(r.x, r.y, r.z, 3, r.natm(), r.iatmr1, 6.0f, ngh, lst, 50, false);
  // 6.0 apart is a contact, 6.01 is not.
  EXPECT_EQ(ngh, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(lst[0], 2);
  EXPECT_EQ(lst[50], 1);

  // Side chains only: the glycine has no atoms left and is in no list.
  NEIGHS(r.x, r.y, r.z, 3, r.natm(), r.iatmr1, 12.5f, ngh, lst, 50, true);
  EXPECT_EQ(ngh, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(lst[0], 3);

  // A full list keeps the maximum and its last entry is the newest.
  Residues many;
  for (int k = 0; k < 4; ++k) many.add("ALA", 1.0f * k);
  std::vector<int> n4(4), l4(2 * 4);
  NEIGHS(many.x, many.y, many.z, 4, many.natm(), many.iatmr1, 6.0f, n4, l4, 2, false);
  EXPECT_EQ(n4[0], 2);
  EXPECT_EQ(l4[0], 2);
  EXPECT_EQ(l4[1], 4);
  bool reported = false;
  for (const auto& l : unit6()) reported |= l.find("292W>") != std::string::npos;
  EXPECT_TRUE(reported);

  // The file.
  NEIGHS(r.x, r.y, r.z, 3, r.natm(), r.iatmr1, 6.0f, ngh, lst, 50, false);
  WRNGH(21, "x.ngh", ngh, lst, r.resnum, r.resnam, 3, 50, false, 6.0f);
  const auto lines = velk_test::lines_of(velk_test::read_file("x.ngh"));
  const std::vector<std::string> expect = {"NEAREST NEIGHBOURS",
                                           "FORMAT   : RES INDEX (I4,1X), RES NUMBER (A5,1X), ",
                                           "           RES TYPE (A1,1X), NUMBER OF NEIGHBOURS (I3)",
                                           "           (FOLLOWED BY THAT MANY NEIGHBOURS INDICES)",
                                           "ONLY SDCH: NO ",
                                           "CONT DIST:   6.00",
                                           "TOTAL RES:      3",
                                           "START --------------------------------------------",
                                           "   1 1     ALA   1",
                                           "    2",
                                           "   2 2     GLY   1",
                                           "    1",
                                           "   3 3     ALA   0"};
  EXPECT_EQ(lines, expect);
}

}  // namespace

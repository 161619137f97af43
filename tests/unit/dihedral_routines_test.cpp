// Tests of the residue dihedral angles, the naming check, unique range,
// disulfide angles, the atom index table, the .dih file, dihedral classes
// and main-chain regions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "routines/counted_messages.h"
#include "routines/dihedral_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "structdata_test_support.h"

namespace {

using namespace DIHEDRAL_ROUTINES;
using structdata_test::build_chain;
using structdata_test::Mol;
using structdata_test::ResidueSpec;

class DihedralTest : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  }
  structdata_test::DihLib lib = structdata_test::standard_dihlib();

  // Angles (degrees, naming check as given) of a molecule, 9 columns.
  std::vector<float> angles(const Mol& m, bool check = true, int uniq = 0) {
    std::vector<float> dih(static_cast<std::size_t>(m.nres()) * 9, 0.0f);
    DIHEDS(m.x, m.y, m.z, m.iresatm, m.iatmr1, m.atm, m.resnam, m.nres(), m.natm(), uniq, true, check, 9, m.nres(),
           dih, lib.ndihlib, lib.dihlib, 9, 150);
    return dih;
  }
  static float at(const std::vector<float>& dih, int nres, int i, int d) { return dih[(i - 1) + nres * (d - 1)]; }

  bool log_has(const std::string& text) {
    for (const std::string& l : unit6())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(DihedralTest, FourPointAnglesTableAndDegenerateCases) {
  struct Case {
    std::vector<float> x, y, z;
    float expect;  // degrees, or -999
    int status;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {{1, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}, -90.0f, 0},     // quarter turns (IUPAC sign)
      {{1, 0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, -1}, 90.0f, 0},
      {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 0}, 0.0f, 0},       // cis
      {{1, 0, 0, -1}, {0, 0, 1, 1}, {0, 0, 0, 0}, 180.0f, 0},    // trans
      {{0, 1, 2, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}, -999.0f, 1},    // collinear
      {{1, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}, -999.0f, 1},    // coinciding points
      {{1, 0, 0, nan}, {0, 0, 1, 1}, {0, 0, 0, 1}, -999.0f, 1},  // never a NaN
  };
  for (const Case& c : cases) {
    int status = -1;
    const float v = DIHEDRAL2(c.x, c.y, c.z, status);
    EXPECT_EQ(status, c.status);
    ASSERT_FALSE(std::isnan(v));
    if (c.status == 0) {
      EXPECT_NEAR(std::fabs(structdata_test::angle_diff(v * 180.0 / M_PI, c.expect)), 0.0, 1e-3);
    } else {
      EXPECT_EQ(v, -999.0f);
    }
  }
  // The bond checks of the checked variant.
  int status = 0;
  const std::vector<float> x = {1, 0, 0, 0}, y = {0, 0, 3, 3}, z = {0, 0, 0, 1};
  EXPECT_EQ(DIHEDRAL4(x, y, z, status), -999.0f);
  EXPECT_EQ(status, 4);
  const std::vector<float> xu = {-999, 0, 0, 0}, yu = {0, 0, 1, 1}, zu = {0, 0, 0, 1};
  EXPECT_EQ(DIHEDRAL4(xu, yu, zu, status), -999.0f);
  EXPECT_EQ(status, 2);
}

TEST_F(DihedralTest, BackboneAnglesAndChainEndsWithoutMessages) {
  std::vector<ResidueSpec> spec;
  const double phis[5] = {-60, -120, 75, -90, -65}, psis[5] = {-45, 130, 20, 0, -40};
  for (int i = 0; i < 5; ++i) spec.push_back({"ALA", phis[i], psis[i], i == 2 ? 5.0 : 180.0, {}});
  const Mol m = build_chain(spec);
  const auto dih = angles(m);
  const int n = m.nres();
  for (int i = 2; i <= 5; ++i) EXPECT_NEAR(structdata_test::angle_diff(at(dih, n, i, 2), phis[i - 1]), 0, 0.05) << i;
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(structdata_test::angle_diff(at(dih, n, i, 3), psis[i - 1]), 0, 0.05) << i;
    EXPECT_NEAR(structdata_test::angle_diff(at(dih, n, i, 4), i == 3 ? 5.0 : 180.0), 0, 0.05) << i;
  }
  // Chain ends and a residue type without side-chain dihedrals: undefined,
  // and nothing reported.
  EXPECT_EQ(at(dih, n, 1, 2), -999.0f);
  EXPECT_EQ(at(dih, n, 5, 3), -999.0f);
  EXPECT_EQ(at(dih, n, 5, 4), -999.0f);
  for (int i : {1, 4, 5}) EXPECT_EQ(at(dih, n, i, 1), -999.0f);
  for (int i : {2, 3}) EXPECT_NE(at(dih, n, i, 1), -999.0f);
  for (int d = 5; d <= 9; ++d) EXPECT_EQ(at(dih, n, 3, d), -999.0f);
  EXPECT_FALSE(log_has("E>"));
  EXPECT_FALSE(log_has("W>"));
}

TEST_F(DihedralTest, CollinearUnknownAndUndefinedAtomsAreReported) {
  Mol m = build_chain({{"ALA"}, {"ALA"}, {"ALA"}});
  // Residue 2's N, CA and C on one line: its phi and psi are degenerate.
  const int n2 = m.iatmr1[1];
  for (int k = 0; k < 3; ++k) {
    m.x[n2 - 1 + k] = 10.0f + 1.5f * k;
    m.y[n2 - 1 + k] = 0.0f;
    m.z[n2 - 1 + k] = 0.0f;
  }
  auto dih = angles(m);
  EXPECT_EQ(at(dih, 3, 2, 2), -999.0f);
  EXPECT_TRUE(log_has("642W>"));
  for (float v : dih) EXPECT_FALSE(std::isnan(v));

  // An atom that could not be placed (-999 coordinates): undefined, message 641.
  Mol u = build_chain({{"ALA"}, {"ALA"}, {"ALA"}});
  u.x[u.iatmr1[2] - 1] = -999.0f;  // N of residue 3
  dih = angles(u);
  EXPECT_EQ(at(dih, 3, 2, 3), -999.0f);
  EXPECT_EQ(at(dih, 3, 3, 2), -999.0f);
  EXPECT_TRUE(log_has("641W>"));

  // A residue name outside the library: every type undefined, message 638.
  Mol x = build_chain({{"ALA"}, {"XYZ"}, {"ALA"}});
  dih = angles(x);
  for (int d = 1; d <= 9; ++d) EXPECT_EQ(at(dih, 3, 2, d), -999.0f);
  EXPECT_TRUE(log_has("638W>"));
}

TEST_F(DihedralTest, NamingCheckOfValineAndThreonine) {
  // CG1 (or OG1) at chi1 -60 and CG2 at 180: valine takes the CG2 angle,
  // threonine keeps its own.
  auto branched = [](const std::string& res, const std::string& first) {
    Mol m = build_chain({{"ALA"}, {res, -60, -45, 180, {{first, -60.0}}}});
    const int n = m.iatmr1[1], ca = n + 1, cb = n + 4;
    m.place("CG2", n, ca, cb, 1.52, 110.0, 180.0);
    return m;
  };
  const Mol val = branched("VAL", "CG1");
  auto dih = angles(val);
  EXPECT_NEAR(std::fabs(at(dih, 2, 2, 5)), 180.0, 0.05);
  EXPECT_TRUE(log_has("639_>"));
  dih = angles(val, false);
  EXPECT_NEAR(at(dih, 2, 2, 5), -60.0, 0.05);

  const Mol thr = branched("THR", "OG1");
  dih = angles(thr);
  EXPECT_NEAR(at(dih, 2, 2, 5), -60.0, 0.05);
}

TEST_F(DihedralTest, NamingCheckOnARealChainWithCorrectAndSwappedBranchAtoms) {
  // A whole chain named by convention: the check changes nothing and
  // reports nothing.  With CG1/CG2 of every valine and CD1/CD2 of every
  // leucine swapped, the check gives back the same angles and reports each
  // swapped residue once (message 639).
  Mol m;
  ASSERT_TRUE(structdata_test::read_pdb(std::string(VELK_TEST_DATA) + "/structdata/4cup_A.pdb", m));
  const int n = m.nres();
  const auto plain = angles(m, false), checked = angles(m, true);
  EXPECT_EQ(plain, checked);
  EXPECT_FALSE(log_has("639_>"));
  EXPECT_FALSE(log_has("247W>"));

  int swapped = 0;
  for (int i = 1; i <= n; ++i) {
    const std::string r = velk::fit(m.resnam[i - 1], 3);
    if (r != "VAL" && r != "LEU") continue;
    const std::string a = r == "VAL" ? "CG1 " : "CD1 ", b = r == "VAL" ? "CG2 " : "CD2 ";
    for (int k = m.iatmr1[i - 1]; k <= m.natm() && m.iresatm[k - 1] == i; ++k) {
      if (m.atm[k - 1] == a) {
        m.atm[k - 1] = b;
      } else if (m.atm[k - 1] == b) {
        m.atm[k - 1] = a;
      }
    }
    ++swapped;
  }
  ASSERT_GE(swapped, 10);
  const std::size_t before = unit6().size();
  const auto renamed = angles(m, true);
  for (int i = 1; i <= n; ++i)
    for (int d = 1; d <= 9; ++d) EXPECT_NEAR(at(renamed, n, i, d), at(plain, n, i, d), 1e-3) << i << " " << d;
  int reports = 0;
  const auto log = unit6();
  for (std::size_t k = before; k < log.size(); ++k) reports += log[k].find("639_>") != std::string::npos;
  EXPECT_EQ(reports, swapped);
  // Without the check the swapped names give other angles.
  EXPECT_NE(angles(m, false), plain);
}

TEST_F(DihedralTest, MainChainAnglesAcrossAChainBreakAreUndefined) {
  // Residues 4-6 moved 3 A away: the peptide bond 3-4 is missing.  Psi and
  // omega of residue 3 and phi of residue 4 are undefined (message 640 for
  // the long bond); every other angle is the same as in the whole chain.
  std::vector<ResidueSpec> spec(6, ResidueSpec{"ALA", -65, -40, 180, {}});
  const Mol whole = build_chain(spec);
  Mol gap = whole;
  for (int k = gap.iatmr1[3]; k <= gap.natm(); ++k) gap.x[k - 1] += 3.0f;
  const auto a = angles(whole), b = angles(gap);
  struct Case {
    int res, type;
    bool undefined;
  };
  const std::vector<Case> cases = {{3, 2, false}, {3, 3, true}, {3, 4, true}, {4, 2, true},
                                   {4, 3, false}, {4, 4, false}, {2, 3, false}, {5, 2, false}};
  for (const Case& c : cases) {
    if (c.undefined) {
      EXPECT_EQ(at(b, 6, c.res, c.type), -999.0f) << c.res << " " << c.type;
      EXPECT_NE(at(a, 6, c.res, c.type), -999.0f);
    } else {
      EXPECT_NEAR(at(b, 6, c.res, c.type), at(a, 6, c.res, c.type), 1e-3) << c.res << " " << c.type;
    }
  }
  EXPECT_TRUE(log_has("640W>"));
}

TEST_F(DihedralTest, LongBondWarningNamesTheResidue) {
  // The same break between residues 3 and 4: psi and omega of residue 3 and
  // phi of residue 4 are reported, each naming its residue by the number
  // and chain the structure gives, or by its index without them, and the
  // structure by the name the caller gives.
  std::vector<ResidueSpec> spec(6, ResidueSpec{"ALA", -65, -40, 180, {}});
  Mol gap = build_chain(spec);
  for (int k = gap.iatmr1[3]; k <= gap.natm(); ++k) gap.x[k - 1] += 3.0f;
  struct Case {
    std::vector<std::string> resnum, chain;
    std::string third, fourth;  // how residues 3 and 4 are named
  };
  const std::vector<Case> cases = {
      {{}, {}, "3", "4"},
      // Numbers right-adjusted in their field, as a structure file has them.
      {{"   11", "   12", "   13", "   14", "   15", "   16"}, {"B", "B", "B", "B", "B", "B"}, "13:B", "14:B"},
      {{"   11", "   12", "   13", "  13A", "   15", "   16"}, {" ", " ", " ", " ", " ", " "}, "13", "13A"},
  };
  for (const Case& c : cases) {
    const std::size_t before = unit6().size();
    std::vector<float> dih(static_cast<std::size_t>(gap.nres()) * 9, 0.0f);
    DIHEDS(gap.x, gap.y, gap.z, gap.iresatm, gap.iatmr1, gap.atm, gap.resnam, gap.nres(), gap.natm(), 0, true, true,
           9, gap.nres(), dih, lib.ndihlib, lib.dihlib, 9, 150, c.resnum, c.chain, "tpl.pdb");
    const auto log = unit6();
    int third = 0, fourth = 0, other = 0;
    for (std::size_t k = before; k < log.size(); ++k) {
      if (log[k].find("640W>") == std::string::npos) continue;
      if (log[k].ends_with(" " + c.third + " ALA tpl.pdb")) ++third;
      else if (log[k].ends_with(" " + c.fourth + " ALA tpl.pdb")) ++fourth;
      else ++other;
    }
    EXPECT_EQ(third, 2) << c.third;
    EXPECT_EQ(fourth, 1) << c.fourth;
    EXPECT_EQ(other, 0);
  }
}

TEST_F(DihedralTest, MissingSideChainAtomsAreNamedOnceAndCounted) {
  // Two arginines cut back to CB (a template with truncated side chains):
  // each lacks chi1..chi5 of the dihedral library, ten undefined angles.  Message 638 is written
  // once, naming the first of them by the number and chain the file gives
  // (not by its place in the chain) and the structure; the rest are
  // counted, and the count comes with message 815 when the command ends.
  const Mol m = build_chain({{"ALA"}, {"ARG"}, {"ALA"}, {"ARG"}, {"ALA"}});
  struct Case {
    std::vector<std::string> resnum, chain;
    std::string structure, named;  // the end of the 638 line
  };
  const std::vector<Case> cases = {
      {{"  234", "  236", "  237", "  240", "  241"}, {"A", "A", "A", "A", "A"}, "tpl.pdb", " 236:A ARG tpl.pdb"},
      {{"  234", " 236B", "  237", "  240", "  241"}, {" ", " ", " ", " ", " "}, "model", " 236B ARG model"},
      {{}, {}, "", " 2 ARG ?"},
  };
  for (const Case& c : cases) {
    IO_ROUTINES::FLUSH_COUNTED();
    const std::size_t before = unit6().size();
    std::vector<float> dih(static_cast<std::size_t>(m.nres()) * 9, 0.0f);
    DIHEDS(m.x, m.y, m.z, m.iresatm, m.iatmr1, m.atm, m.resnam, m.nres(), m.natm(), 0, true, true, 9, m.nres(), dih,
           lib.ndihlib, lib.dihlib, 9, 150, c.resnum, c.chain, c.structure);
    for (int d = 5; d <= 9; ++d) {
      EXPECT_EQ(at(dih, 5, 2, d), -999.0f);
      EXPECT_EQ(at(dih, 5, 4, d), -999.0f);
    }
    IO_ROUTINES::FLUSH_COUNTED();
    const auto log = unit6();
    std::vector<std::string> said;
    int counts = 0;
    for (std::size_t k = before; k < log.size(); ++k) {
      if (log[k].find("638W>") != std::string::npos) said.push_back(log[k]);
      counts += log[k].find("_815W>") != std::string::npos;
    }
    ASSERT_EQ(said.size(), 1u) << c.named;
    EXPECT_TRUE(said[0].ends_with(c.named)) << said[0];
    // One count after the command; its values end its last line: message
    // 638, 10 times.
    EXPECT_EQ(counts, 1);
    EXPECT_TRUE(log.back().ends_with(" 638      10")) << log.back();
  }
}

TEST_F(DihedralTest, UniqueRangeOfSymmetricSideChainEnds) {
  const Mol asp = build_chain({{"ALA"}, {"ASP", -60, -45, 180, {{"CG", -60.0}, {"OD1", -30.0}}}});
  EXPECT_NEAR(at(angles(asp, true, 1), 2, 2, 6), 150.0, 0.05);
  EXPECT_NEAR(at(angles(asp, true, 0), 2, 2, 6), -30.0, 0.05);
  const Mol glu = build_chain({{"ALA"}, {"GLU", -60, -45, 180, {{"CG", -60.0}, {"CD", -30.0}, {"OE1", 60.0}}}});
  EXPECT_NEAR(at(angles(glu, true, 1), 2, 2, 6), -30.0, 0.05);
  // radians in, radians out
  EXPECT_NEAR(DIHUNQ(-0.5f, "TYR ", 6), 3.14159265f - 0.5f, 1e-5);
  EXPECT_EQ(DIHUNQ(-0.5f, "TYR ", 5), -0.5f);
}

TEST_F(DihedralTest, DisulfideAnglesFromBridgedCysteines) {
  for (const float sep : {2.0f, 2.4f}) {
    Mol m = build_chain({{"CYS", -60, -45, 180, {{"SG", -60.0}}}});
    // A second cysteine: the first one moved so that the SG atoms are sep apart.
    m.begin_residue("CYS");
    const int n1 = m.natm();
    for (int a = 1; a <= n1; ++a) m.add(m.atm[a - 1], m.x[a - 1] + sep * 0.6, m.y[a - 1] + sep * 0.8, m.z[a - 1]);
    const auto dih = angles(m);
    if (sep < 2.4f) {
      for (int d = 6; d <= 9; ++d) {
        EXPECT_NE(at(dih, 2, 1, d), -999.0f) << d;
        EXPECT_NE(at(dih, 2, 2, d), -999.0f) << d;
      }
      EXPECT_EQ(at(dih, 2, 2, 6), at(dih, 2, 1, 8));
      EXPECT_EQ(at(dih, 2, 2, 7), at(dih, 2, 1, 7));
      EXPECT_EQ(at(dih, 2, 2, 8), at(dih, 2, 1, 6));
      EXPECT_EQ(at(dih, 2, 1, 9), at(dih, 2, 2, 5));
      EXPECT_EQ(at(dih, 2, 2, 9), at(dih, 2, 1, 5));
    } else {
      for (int d = 6; d <= 9; ++d) EXPECT_EQ(at(dih, 2, 1, d), -999.0f);
    }
  }
}

TEST_F(DihedralTest, AtomIndexTableOfTheModel) {
  const Mol m = build_chain({{"ALA"}, {"SER", -60, -45, 180, {{"OG", 60.0}}}, {"GLY"}});
  std::vector<int> idih(4 * 9 * 3, 0), restyp = {1, 16, 6};
  INDDIHS(3, idih, restyp, lib.ndihlib, m.atm, m.iresatm, m.iatmr1, m.natm(), lib.dihlib, 0, {}, 9, 150);
  auto e = [&](int a, int d, int i) { return idih[(a - 1) + 4 * ((d - 1) + 9 * (i - 1))]; };
  EXPECT_EQ(e(1, 2, 1), -999);  // no phi at the first residue
  const int c1 = m.iatmr1[0] + 2, n2 = m.iatmr1[1];
  EXPECT_EQ(e(1, 2, 2), c1);
  EXPECT_EQ(e(2, 2, 2), n2);
  EXPECT_EQ(e(3, 2, 2), n2 + 1);
  EXPECT_EQ(e(4, 2, 2), n2 + 2);
  EXPECT_EQ(e(4, 5, 2), n2 + 5);  // OG of the serine
  EXPECT_EQ(e(1, 5, 3), -999);   // glycine has no chi1

  // An atom is found by a word of its name: blanks around the name do not
  // count, a name of several words holds each of them.
  struct Case {
    const char* name;
    bool found;
  };
  for (const Case c : {Case{"OG", true}, Case{" OG ", true}, Case{"X OG", true}, Case{"OG X", true},
                       Case{"OGX ", false}, Case{"O G ", false}, Case{"    ", false}}) {
    SCOPED_TRACE(c.name);
    Mol v = m;
    v.atm[static_cast<std::size_t>(n2 + 5 - 1)] = c.name;
    std::fill(idih.begin(), idih.end(), 0);
    INDDIHS(3, idih, restyp, lib.ndihlib, v.atm, v.iresatm, v.iatmr1, v.natm(), lib.dihlib, 0, {}, 9, 150);
    EXPECT_EQ(e(4, 5, 2), c.found ? n2 + 5 : 0);
    EXPECT_EQ(e(1, 5, 2), c.found ? n2 : -999);
    EXPECT_EQ(e(1, 2, 2), c1);
  }
}

TEST_F(DihedralTest, DihFileLayout) {
  const std::vector<std::string> names = {"ALA ", "GLY "};
  std::vector<float> dih(2 * 9, -999.0f);
  dih[1 + 2 * 1] = -63.25f;  // phi of residue 2
  dih[0 + 2 * 2] = 141.0f;   // psi of residue 1
  WRDIH(21, "x.dih", dih, names, 2, 2, 9);
  const auto lines = velk_test::lines_of(velk_test::read_file("x.dih"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "TOTAL RES:    2");
  EXPECT_EQ(lines[1], "   #   RES   ALPHA    PHI    PSI  OMEGA  CHI_1  CHI_2  CHI_3  CHI_4  CHI_5");
  EXPECT_EQ(lines[2], "   1   ALA  -999.0 -999.0  141.0 -999.0 -999.0 -999.0 -999.0 -999.0 -999.0");
  EXPECT_EQ(lines[3], "   2   GLY  -999.0  -63.2 -999.0 -999.0 -999.0 -999.0 -999.0 -999.0 -999.0");
  EXPECT_EQ(lines[2].size(), 11u + 9u * 7u);

  // Four digits of residue count; more overflow into asterisks.
  std::vector<std::string> many(10000, "ALA ");
  std::vector<float> big(10000 * 9, 0.0f);
  WRDIH(21, "big.dih", big, many, 10000, 10000, 9);
  EXPECT_EQ(velk_test::lines_of(velk_test::read_file("big.dih"))[0], "TOTAL RES: ****");
}

// Class tables: residue type 1, dihedral type 5 with classes
// [-200, -170], [-180, 0], [0, 180] (degrees).
TEST(DihedralClasses, ClassesOnATableOfAngles) {
  const int MOPT = 4, MDIH = 9, MRES = 150;
  std::vector<int> ndihopt(MDIH * MRES, 0);
  std::vector<float> cls(2 * MOPT * MDIH * MRES, 0.0f);
  ndihopt[(5 - 1) + MDIH * 0] = 3;
  const float bounds[3][2] = {{-200, -170}, {-180, 0}, {0, 180}};
  for (int k = 0; k < 3; ++k)
    for (int b = 0; b < 2; ++b) cls[b + 2 * (k + MOPT * (4 + MDIH * 0))] = bounds[k][b];
  struct Case {
    float angle;
    bool indeg;
    int restyp;
    int expect;
  };
  const int none = 5;  // NDIHC + 1 with NDIHC = 4
  const std::vector<Case> cases = {
      {179.0f, true, 1, 1},                 // through v - 360
      {-175.0f, true, 1, 1},                // two classes take it: the lower wins
      {-90.0f, true, 1, 2},
      {90.0f, true, 1, 3},
      {90.0f * 0.017453292f, false, 1, 3},  // radians in, degree bounds
      {90.0f, true, 0, none},               // no residue type
      {-999.0f, true, 1, none},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IDIHCLS(c.angle, c.restyp, 5, c.indeg, true, ndihopt, cls, 4, MOPT, MDIH, MRES), c.expect) << c.angle;

  // Bounds in radians, angles in degrees.
  for (float& v : cls) v *= 0.017453292f;
  EXPECT_EQ(IDIHCLS(-90.0f, 1, 5, true, false, ndihopt, cls, 4, MOPT, MDIH, MRES), 2);
  std::vector<float> chi1 = {-90.0f, 90.0f}, chi2 = {-90.0f, -999.0f};
  std::vector<int> rt = {1, 1}, bins(2);
  ndihopt[(6 - 1)] = 3;
  for (int k = 0; k < 3; ++k)
    for (int b = 0; b < 2; ++b) cls[b + 2 * (k + MOPT * (5 + MDIH * 0))] = bounds[k][b] * 0.017453292f;
  SC12DIHBIN(2, chi1, chi2, rt, bins, true, false, ndihopt, cls, 4, MOPT, MDIH, MRES, 5, 6);
  EXPECT_EQ(bins[0], 4 * 2 + 2 - 4);
  EXPECT_EQ(bins[1], 4 * 4 + 3 - 4);
}

TEST(DihedralClasses, MainChainRegionsAndCoarseClasses) {
  // Map of group 1 whose region encodes the bins: 100 * psi row + phi bin.
  const int MGRP = 21;
  std::vector<int> map(MGRP * 36 * 36, 0);
  for (int p = 1; p <= 36; ++p)
    for (int q = 1; q <= 36; ++q) map[0 + MGRP * ((p - 1) + 36 * (q - 1))] = 100 * q + p;
  const std::vector<float> phi = {-5.0f, 5.0f, 180.0f, 175.0f, -180.0f, -999.0f, -60.0f};
  const std::vector<float> psi = {0.0f, 0.0f, 0.0f, 0.0f, -175.0f, 10.0f, -999.0f};
  std::vector<int> group(phi.size(), 1), reg(phi.size());
  MCCNFWBIN(static_cast<int>(phi.size()), phi, psi, reg, group, map, MGRP, 7);
  EXPECT_EQ(reg[0] % 100, 19);
  EXPECT_EQ(reg[1] % 100, 19);
  EXPECT_EQ(reg[2] % 100, 36);
  EXPECT_EQ(reg[3] % 100, 36);
  EXPECT_EQ(reg[0] / 100, 19);
  EXPECT_EQ(reg[4], 100 * 36 + 1);
  EXPECT_EQ(reg[5], 8);
  EXPECT_EQ(reg[6], 8);

  struct Case {
    float phi;
    const char* ss;
    int expect;
  };
  for (const Case& c : std::vector<Case>{{60.0f, "H", 4}, {-60.0f, " ", 2}, {-60.0f, "E", 2}, {-60.0f, "B", 2},
                                         {-60.0f, "T", 3}, {-60.0f, "S", 3}, {-60.0f, "H", 1}, {-999.0f, "G", 1}})
    EXPECT_EQ(ICLSMCBIN(c.phi, c.ss), c.expect) << c.phi << c.ss;
}

}  // namespace

// The molecule of the plotting program: readers and typing, atom sets,
// bonds, stick geometry, labels and the orthogonalisation of a rotation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plot/mol_common.h"
#include "plot/mol_libraries.h"
#include "plot/molecule_module.h"
#include "scratch_dir.h"
#include "support/fixed_text.h"

namespace {

using namespace MOL_COMMON;
namespace M = MOLECULE_MODULE;

// Feeds small coordinate files and library tables to the plotting program's molecule code and
// compares the results, most of which land in the global MOL_COMMON arrays. Those arrays outlive a
// test, so each test that uses them reads its own molecule first, and tests that need contact
// radii or types load the libraries before that. Atom sets are filled through SELATM or, for bonds
// and labels, written straight into NSEL and ISEL. Input that must end the run is tried inside
// EXPECT_EXIT, whose child process leaves the test's own arrays as they were.
std::string write_file(const std::string& name, const std::string& text) {
  const std::string path = velk_test::scratch_path(name);
  // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
  // closed before a reader opens the path.
  std::ofstream(path) << text;
  return path;
}

// A PDB ATOM record with the given name, residue, residue number field and
// coordinates.
std::string atom(const char* name, const char* res, const char* num, float x, float y, float z, char chain = 'A') {
  char buf[100];
  // The widths put each field in its PDB column. The number field is right-justified over five
  // columns, so "52A" becomes "  52A" with its letter in column 27. A coordinate needing more than
  // eight characters would push the later ones out of place.
  std::snprintf(buf, sizeof buf, "ATOM      1 %-4s %3s %c%5s   %8.3f%8.3f%8.3f  1.00  0.00\n", name, res, chain, num, x,
                y, z);
  return buf;
}

void load_libraries() {
  // The order matters for the last two: RDDRAW compares its number of atom types with the one
  // READVDW has stored.
  MOL_LIBRARIES::RDGRBRK(11, 6, std::string(VELK_LIB_DIR) + "/grevo/egromos.brk");
  MOL_LIBRARIES::READVDW(11, 6, std::string(VELK_LIB_DIR) + "/grevo/egromos.vdw");
  MOL_LIBRARIES::RDDRAW(11, 6, std::string(VELK_LIB_DIR) + "/grevo/3d.lib");
}

TEST(PlotMoleculeRead, ResiduesFollowTheNumberFieldOnly) {
  struct Case {
    const char* what;
    std::string text;
    int natm, nres;
  };
  // Three atoms numbered 1, 1, 2 give two residues although chain and residue name change each
  // time, while 52 and 52A count as two. HETATM records are not read, and a file without atoms
  // leaves zero counts and does not end the run.
  const std::vector<Case> cases = {
      {"1, 1, 2 in three chains", atom(" N  ", "ALA", "1", 0, 0, 0, 'A') + atom(" N  ", "GLY", "1", 1, 0, 0, 'B') +
                                      atom(" N  ", "SER", "2", 2, 0, 0, 'C'),
       3, 2},
      {"insertion code", atom(" CA ", "ALA", "52", 0, 0, 0) + atom(" CA ", "ALA", "52A", 1, 0, 0), 2, 2},
      {"only HETATM", "HETATM    1  O   HOH A   1       1.000   2.000   3.000\n", 0, 0},
  };
  for (const Case& c : cases) {
    M::READBRK(11, 6, write_file("mol_read.pdb", c.text));
    EXPECT_EQ(NATM, c.natm) << c.what;
    EXPECT_EQ(NRES, c.nres) << c.what;
  }
  // The last case read left the molecule of the second: 52 and 52A.
  M::READBRK(11, 6, write_file("mol_read.pdb", cases[1].text));
  EXPECT_EQ(MRESNUM(2), "  52A");
  // With one atom per residue, the atom range of residue 2 both starts and ends at atom 2.
  EXPECT_EQ(IATMR1(2), 2);
  EXPECT_EQ(IATMR2(1), 1);
  EXPECT_EQ(IATMR2(2), 2);
  EXPECT_FLOAT_EQ(X(2), 1.0f);
}

TEST(PlotMoleculeRead, BareCoordinatesAreOneGlycineEach) {
  M::RDXYZ(11, 6, write_file("mol.xyz", "1 2 3\n4 5 6\n7 8 9\n"));
  ASSERT_EQ(NATM, 3);
  ASSERT_EQ(NRES, 3);
  // The line count stands in for the residue number, right-justified in four columns with the
  // fifth, the insertion code, left blank.
  EXPECT_EQ(MRESNUM(3), "   3 ");
  EXPECT_EQ(MRESNAM(2), "GLY");
  EXPECT_EQ(ATMNAM(1), "CA  ");
  EXPECT_FLOAT_EQ(Z(3), 9.0f);
  EXPECT_EQ(IRESATM(2), 2);
}

TEST(PlotMoleculeRead, BadInputEndsTheRunCleanly) {
  // The second coordinate, "x.000", is not a number. The empty pattern below accepts whatever
  // message is printed, so only the exit status is tested.
  const std::string bad = write_file("mol_bad.pdb", "ATOM      1  N   ALA A   1       1.000   x.000   3.000\n");
  EXPECT_EXIT(M::READBRK(11, 6, bad), ::testing::ExitedWithCode(1), "");
  std::string many;
  // Each atom has a new number and so opens a new residue, one more than the MAXRES the tables
  // hold.
  for (int r = 1; r <= MAXRES + 1; ++r) many += atom(" CA ", "GLY", std::to_string(r).c_str(), 0, 0, 0);
  const std::string big = write_file("mol_big.pdb", many);
  EXPECT_EXIT(M::READBRK(11, 6, big), ::testing::ExitedWithCode(1), "");
}

TEST(PlotMoleculeRead, HydrogenNamesAndResidueTable) {
  // A leading blank or digit is skipped and the first letter decides: "1HB " is a hydrogen, "1CB "
  // is not, and the H inside " NH1" does not count.
  const std::vector<std::pair<const char*, bool>> names = {
      {"HB2 ", true}, {" HB2", true}, {"1HB ", true}, {"2HG1", true}, {" CB ", false}, {"1CB ", false}, {" NH1", false}};
  for (const auto& [n, h] : names) EXPECT_EQ(M::ISHYDROGEN(n), h) << n;
  EXPECT_EQ(M::residue_type("ASX"), 12);
  EXPECT_EQ(M::residue_type("UNK"), 6);
  // A name outside the table gives type 0, and its one-letter code is "#".
  EXPECT_EQ(M::residue_type("PCA"), 0);
  EXPECT_EQ(M::residue_code("TRP"), "W");
  EXPECT_EQ(M::residue_code("HOH"), "#");
}

TEST(PlotMoleculeRead, TypingUsesTheLibrariesWithFallbacks) {
  load_libraries();
  M::READBRK(11, 6,
             write_file("mol_type.pdb", atom(" CA ", "ALA", "1", 0, 0, 0) + atom(" HB2", "ALA", "1", 0, 0, 0) +
                                            atom(" XX ", "ALA", "1", 0, 0, 0) + atom(" CA ", "PCA", "2", 0, 0, 0)));
  M::ATMTYPE();
  auto type_name = [](int i) { return std::string(velk::trimmed(VDWNAM(IATTYP(i)))); };
  EXPECT_EQ(type_name(1), "C4H1");
  EXPECT_EQ(type_name(2), "H");
  EXPECT_EQ(IATTYP(3), 1);      // neither in the library nor a hydrogen
  EXPECT_EQ(type_name(4), "C4H1");  // an unknown residue is typed as ALA
}

// A small molecule: atoms along x, one residue per atom.
void line_molecule(int n, float spacing) {
  std::string text;
  for (int i = 1; i <= n; ++i)
    text += atom(i % 2 ? " CA " : " CB ", "ALA", std::to_string(i).c_str(), spacing * static_cast<float>(i - 1), 0,
                 0.1f * static_cast<float>(i));
  M::READBRK(11, 6, write_file("mol_line.pdb", text));
  // Every atom is given type 1 directly, without ATMTYPE, so VDWRAD(1) is the contact radius of
  // them all.
  for (int i = 1; i <= n; ++i) IATTYP(i) = 1;
  NSEL[0] = NSEL[1] = NSEL[2] = 0;
}

// A selection that passes every atom; tests then narrow it. for_sets may name several sets in one
// string, and DISPLAYING is set 1, LABELLING set 3.
M::Selection segment(const std::string& for_sets) {
  M::Selection s;
  s.search = "SEGMENT";
  s.res_type = "ALL", s.atom_type = "ALL", s.mode = "ATOM";
  s.for_sets = for_sets, s.from_sets = "ALL", s.status = "";
  s.pen = 2, s.grey = 0.5f, s.radius = 1.0f, s.scale = 1.0f;
  return s;
}

TEST(PlotMoleculeSelect, SegmentStepRepeatRemoveAndInitialize) {
  load_libraries();
  line_molecule(20, 1.0f);
  M::Selection s = segment("DISPLAYING");
  s.segment_first = "5", s.segment_last = "20", s.step = 5;
  M::SELATM(s);
  // NSEL counts sets from 0 but ISEL(member, set) from 1, so NSEL[0] belongs to column 1. Residues
  // 5 to 20 in steps of 5 are 5, 10, 15 and 20.
  ASSERT_EQ(NSEL[0], 4);
  EXPECT_EQ(ISEL(2, 1), 10);
  EXPECT_FLOAT_EQ(RADIUS(10), 1.0f);
  M::SELATM(s);  // the same tests add nothing twice
  EXPECT_EQ(NSEL[0], 4);
  // Removing residue 10 keeps the order of the others.
  s.segment_first = s.segment_last = "10", s.status = "REMOVE";
  M::SELATM(s);
  ASSERT_EQ(NSEL[0], 3);
  EXPECT_EQ(ISEL(2, 1), 15);
  // Refill from its own old members, keeping those that pass: CB atoms.
  s.segment_first = s.segment_last = "", s.step = 1, s.status = "INITIALIZE", s.from_sets = "DISPLAYING";
  s.atom_type = "CB";
  M::SELATM(s);
  // The set held 5, 15 and 20, and line_molecule names only even atoms CB, so 20 is left. The old
  // members must still be readable while the set is refilled.
  ASSERT_EQ(NSEL[0], 1);
  EXPECT_EQ(ISEL(1, 1), 20);
  // Radius -999 with scale 0.5: half the contact radius.
  s = segment("LABELLING DISPLAYING");
  s.radius = -999.0f, s.scale = 0.5f, s.status = "INITIALIZE";
  M::SELATM(s);
  EXPECT_EQ(NSEL[0], 20);
  EXPECT_EQ(NSEL[2], 20);
  EXPECT_FLOAT_EQ(RADIUS(3), 0.5f * VDWRAD(1));
  // A step below 1 is refused.
  s.step = 0;
  EXPECT_EXIT(M::SELATM(s), ::testing::ExitedWithCode(1), "");
}

TEST(PlotMoleculeSelect, SphereRadiusIsStrictAndIndexCentres) {
  load_libraries();
  line_molecule(5, 2.0f);
  M::Selection s = segment("DISPLAYING");
  s.search = "sphere";
  // With INDEX as the residue, centre_atom is an atom number and not a name.
  s.centre_residue = "INDEX", s.centre_atom = "5";
  s.sphere_radius = 4.0f;
  s.slab[0] = -100.0f, s.slab[1] = 100.0f;
  M::SELATM(s);
  EXPECT_EQ(NSEL[0], 2);  // atoms 4 and 5; atom 3 lies exactly at 4
  // The molecule has five atoms, so number 6 names no centre.
  s.centre_atom = "6";
  EXPECT_EXIT(M::SELATM(s), ::testing::ExitedWithCode(1), "");
}

TEST(PlotMoleculeBonds, CovalentLengthRangeFromContactRadii) {
  load_libraries();
  // Two atoms of contact radius r are bonded from 0.5 L to L, with
  // L = 0.55 (r + r).
  const float r = VDWRAD(1), L = 0.55f * 2.0f * r;
  const std::vector<std::pair<float, bool>> cases = {
      {0.49f * L, false}, {0.51f * L, true}, {0.99f * L, true}, {1.01f * L, false}};
  for (const auto& [d, bond] : cases) {
    line_molecule(2, d);
    // CALC_CONN takes its atoms from set 2, filled here by hand.
    NSEL[1] = 2, ISEL(1, 2) = 1, ISEL(2, 2) = 2;
    // A limit of -999 asks for the range derived from the radii; false starts a new bond list.
    M::CALC_CONN(false, "COVALENT", -999.0f, -999.0f);
    EXPECT_EQ(NBND, bond ? 1 : 0) << d;
  }
  // Both kinds: the sequential search adds the covalent bond again; the
  // atom of smaller z comes first.
  line_molecule(2, 0.8f * L);
  // The atoms are listed in reverse, yet z is 0.1 for atom 1 and 0.2 for atom 2, so the bond must
  // still begin with atom 1.
  NSEL[1] = 2, ISEL(1, 2) = 2, ISEL(2, 2) = 1;
  M::CALC_CONN(false, "COVALENT SEQUENTIAL", -999.0f, -999.0f);
  ASSERT_EQ(NBND, 2);
  EXPECT_EQ(IBND(1, 1), 1);
  // Appending keeps the old bonds; explicit limits replace the radii.
  EXPECT_EQ(M::CALC_CONN(true, "COVALENT", 0.0f, 0.1f), 3);
  // The call returned 3, the place after the two old bonds, and added none because the atoms lie
  // farther apart than 0.1.
  EXPECT_EQ(NBND, 2);
}

TEST(PlotMoleculeDraw, StickWidthEndsAndCap) {
  const M::Perspective flat;
  const float p1[3] = {0, 0, 0}, p2[3] = {4, 0, 0};
  float ox[20], oy[20];
  // Equal z: 4 points, half-width 0.3 at both ends, ends on the ball outlines.
  ASSERT_EQ(M::CALC_BOND(flat, p1, p2, 1.0f, 0.0f, 0.3f, 1.0f, 0.0f, ox, oy), 4);
  EXPECT_NEAR(oy[0], 0.3f, 1e-5f);
  EXPECT_NEAR(oy[2], -0.3f, 1e-5f);
  // A ball of radius 1 is cut by a stick of half-width 0.3 at sqrt(1 - 0.09), about 0.954. The far
  // ball has radius 0, so that end stays at x = 4.
  EXPECT_NEAR(ox[0], std::sqrt(1.0f - 0.09f), 1e-5f);
  EXPECT_NEAR(ox[1], 4.0f, 1e-5f);
  // Different z: 13 points with the cap.
  const float q2[3] = {4, 0, 1};
  EXPECT_EQ(M::CALC_BOND(flat, p1, q2, 1.0f, 1.0f, 0.3f, 1.0f, 0.0f, ox, oy), 13);
  for (int k = 0; k < 13; ++k) EXPECT_TRUE(std::isfinite(ox[k]) && std::isfinite(oy[k])) << k;
  // A stick along the line of sight has a finite outline too.
  const float r2[3] = {0, 0, 3};
  // Both ends project to the same point, so the stick has no direction in the plane and a plain
  // division by its length would give no finite outline.
  EXPECT_EQ(M::CALC_BOND(flat, p1, r2, 0.5f, 0.5f, 0.3f, 1.0f, 0.0f, ox, oy), 13);
  for (int k = 0; k < 13; ++k) EXPECT_TRUE(std::isfinite(ox[k]) && std::isfinite(oy[k])) << k;
}

TEST(PlotMoleculeDraw, PerspectiveShrinksAndRefusesTheEye) {
  M::Perspective p;
  p.on = true, p.d = 30.0f, p.e = 20.0f, p.zmax = 5.0f;
  // The values fit d / (d + e + zmax - z): 30/50 at z = 5 and 30/55 at z = 0. At z = 55 the
  // divisor is 0, which is the eye itself.
  EXPECT_FLOAT_EQ(p.factor(5.0f), 30.0f / 50.0f);
  EXPECT_LT(p.factor(0.0f), p.factor(5.0f));
  EXPECT_EXIT(p.factor(55.0f), ::testing::ExitedWithCode(1), "");
}

TEST(PlotMoleculeDraw, Rot3dAndDepthOrder) {
  float pt[3] = {1, 0, 0};
  M::ROT_3D(pt, 1, 0.0f, 0.0f, 90.0f);
  EXPECT_NEAR(pt[0], 0.0f, 1e-6f);
  EXPECT_NEAR(pt[1], 1.0f, 1e-6f);
  line_molecule(4, 1.0f);
  // Larger z comes first, and the tie between atoms 1 and 3 keeps their order in the list.
  Z(1) = 3, Z(2) = -1, Z(3) = 3, Z(4) = 0;
  const std::vector<int> display = {1, 2, 3, 4};
  const std::vector<int> order = M::RANK_SEQ(display);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], 1);
  EXPECT_EQ(order[1], 3);
}

TEST(PlotMoleculeDraw, LabelsJoinItems) {
  line_molecule(3, 1.0f);
  NSEL[2] = 1, ISEL(1, 3) = 2;
  // An unknown item adds neither text nor a blank. The last string holds two keywords but yields
  // only the "A" of RESIDUE_TYPE1.
  const std::vector<std::string> items = {"RESIDUE_TYPE3", "RESIDUE_NUMBER", "NOTHING", "RESIDUE_NUMBER RESIDUE_TYPE1"};
  M::LABATM(items);
  // LABEL is indexed by place in the label set, here 1, not by atom number, here 2.
  EXPECT_EQ(LABEL(1), velk::fit("ALA 2 A", 20));
  // Six times "ALA" with five blanks makes 23 characters, more than the 20 of a label.
  const std::vector<std::string> too_long(6, "RESIDUE_TYPE3");
  EXPECT_EXIT(M::LABATM(too_long), ::testing::ExitedWithCode(1), "");
}

TEST(PlotMoleculeMove, Orthogonalisation) {
  struct Case {
    const char* what;
    std::array<float, 9> in;  // column-major
    std::array<float, 9> out;
  };
  const std::vector<Case> cases = {
      {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"scaled rotation", {0, 2, 0, -2, 0, 0, 0, 0, 2}, {0, 1, 0, -1, 0, 0, 0, 0, 1}},
      {"reflection", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1, 0, 0, 0, 1, 0, 0, 0, 1}},
  };
  // Each case is copied because ORTHOG overwrites its argument. The reflection must come back
  // unchanged: it is not turned into a proper rotation.
  for (Case c : cases) {
    M::ORTHOG(c.in);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(c.in[k], c.out[k], 1e-5f) << c.what << " " << k;
  }
  // The third column has length 0 and cannot be scaled to 1.
  std::array<float, 9> singular = {1, 0, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_EXIT(M::ORTHOG(singular), ::testing::ExitedWithCode(1), "");
  float x = 1.5f;
  // The argument is a reference: 1.5 is cut back to 1 in the caller's variable and the result is
  // acos(1) = 0.
  EXPECT_FLOAT_EQ(M::ACOSFIX(x), 0.0f);
  EXPECT_FLOAT_EQ(x, 1.0f);
}

}  // namespace

// Tests of topology generation and residue patching: automatic angles and
// dihedrals, the neighbour table limit, internal-coordinate acceptance,
// atom renumbering by a patch (with the per-atom arrays following their
// atoms), disulfide bookkeeping and the disulfide finder.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/describe_module.h"
#include "commands/generate_topology_module.h"
#include "commands/read_topology_module.h"
#include "definitions/charmm_constants.h"
#include "definitions/intcr_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/topol_common.h"
#include "il2_fixture.h"
#include "io_test_support.h"
#include "structdata_test_support.h"
#include "routines/alloc_routines.h"
#include "routines/counted_messages.h"
#include "routines/io_routines.h"
#include "routines/patch_module.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fixed_text.h"

namespace {

namespace M = MODEL_COMMON;
namespace K = MKILST_COMMON;
namespace I = INTCR_COMMON;
using velk_test::write_file;

const std::string kLib = VELK_LIB_DIR;

// The library tables, the model and its bond, angle and dihedral lists are globals that outlive a
// test, so each test starts by loading the residue type and radius libraries and zeroing the
// counts. The usual path is read_library, then generate, then a patch call, after which the test
// reads the global arrays directly. All of these arrays count from 1, and an atom index of 0 means
// "no such atom".
class Generation : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::FLUSH_COUNTED();  // counts of earlier tests of this process
    IO_ROUTINES::set_control_value(7, 1, 99);  // errors are counted, the run goes on
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, kLib + "/restyp.lib");
    using namespace RADII_COMMON;
    RDLIB_ROUTINES::RDVDW(11, kLib + "/radii.lib", VDWATM, VDWCNT, NVDWTYP, CHARMM_CONSTANTS::MATTYP,
                          CHARMM_CONSTANTS::MAXMOD, NVDWMOD);
    // Sizes the arrays before anything is generated. The interleukin test needs more room and
    // calls this again with 200 and 3000 before its own generate.
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 0, 0, 1.0f, 1, ALLOC_ROUTINES::PairShellKeywords{});
    // Only the counts are cleared. Old array contents stay behind them, so a test must not read
    // past NATM, NBND and the other counts.
    M::NATM = M::NRES = M::NSEGM = M::NSS = 0;
    K::NBND = K::NANG = K::NDIH = K::NIMP = 0;
    I::LENIC = 0;
  }
  void TearDown() override {
    // Undoes what a topology library may have switched on, so a later test in this process does
    // not inherit its residues or its automatic angles and dihedrals.
    TOPOL_COMMON::NRTL = TOPOL_COMMON::NRESRT = 0;
    TOPOL_COMMON::AUTANG = TOPOL_COMMON::AUTDIH = false;
    for (int t = 1; t <= TOPOL_COMMON::INRT.ubound(); ++t) TOPOL_COMMON::INRT(t) = false;
    M::NATM = M::NRES = M::NSEGM = M::NSS = 0;
    IoTest::TearDown();
  }
  // Zeroing the two counts first makes the file just read the only source of residues, whatever
  // was read before.
  static void read_library(const std::string& fname) {
    TOPOL_COMMON::NRTL = TOPOL_COMMON::NRESRT = 0;
    READ_TOPOLOGY_MODULE::READ_TOPOLOGY(11, fname, false, TOPOL_COMMON::NRTL, TOPOL_COMMON::NRESRT,
                                        RESIDUES_COMMON::NRESTYP);
  }
  // With append the residues become a further segment of the model. With ends the first and last
  // residue of the segment are given their end patches, which add atoms, so tests that count atoms
  // exactly leave it off.
  static void generate(const std::vector<std::string>& names, bool append = false, bool ends = false) {
    PATCH_MODULE::GENSEG(6, append, ends, {}, 0, static_cast<int>(names.size()), names, 1);
  }
  // "residue:name" of atom i.
  static std::string label(int i) { return std::to_string(M::IRESATM(i)) + ":" + std::string(velk::trimmed(M::ATMNAM(i))); }
  // The two labels of a bond are put in string order, so a bond stored as HT1 N or as N HT1 gives
  // the same "1:HT1-1:N". A set also swallows a bond stored twice; tests that care about
  // duplicates compare NBND as well.
  static std::set<std::string> bonds_by_name() {
    std::set<std::string> out;
    for (int b = 1; b <= K::NBND; ++b) {
      std::string a = label(K::IATB(1, b)), c = label(K::IATB(2, b));
      out.insert(a < c ? a + "-" + c : c + "-" + a);
    }
    return out;
  }
  // Writes the bond list directly, without a library or residues. The atoms get no names, so label
  // and bonds_by_name mean nothing after it.
  static void set_bonds(int natm, const std::vector<std::pair<int, int>>& bonds) {
    M::NATM = natm;
    K::NBND = 0;
    for (auto [i, j] : bonds) {
      ++K::NBND;
      K::IATB(1, K::NBND) = i;
      K::IATB(2, K::NBND) = j;
    }
  }
};

// A two-atom-type residue and a patch that swaps its HN for two new atoms.
const char* kSmallLibrary =
    "MASS     1 H      1.00800\n"
    "MASS     2 HC     1.00800\n"
    "MASS     3 C     12.01100\n"
    "MASS     4 CT1   12.01100\n"
    "MASS     5 NH1   14.00700\n"
    "MASS     6 NH3   14.00700\n"
    "DECL +N\n"
    "DEFA FIRS NONE LAST NONE\n"
    "AUTO ANGL DIHE\n"
    "\n"
    "RESI ALA    0.00000\n"
    "ATOM N    NH1    -0.47000\n"
    "ATOM HN   H       0.31000\n"
    "ATOM CA   CT1     0.07000\n"
    "ATOM C    C       0.51000\n"
    "BOND N HN N CA CA C C +N\n"
    "IC -C    CA    *N    HN       1.0000    2.0000    3.0000    4.0000    5.0000\n"
    "\n"
    "PRES NTER   1.00000\n"
    "ATOM N    NH3    -0.30000\n"
    "ATOM HT1  HC      0.33000\n"
    "ATOM HT2  HC      0.33000\n"
    "DELE ATOM HN\n"
    "BOND HT1 N HT2 N\n"
    "\n"
    "END\n";

// ---------------------------------------------------------------------------
// Automatic angles and dihedrals, neighbour table

TEST_F(Generation, AutomaticAnglesAndDihedralsFollowTheBondOrder) {
  // Bonds are given in stored order and direction, because the direction of the middle bond
  // decides which way round a dihedral is written: 3-2 in the middle gives 4 3 2 1, while 2-3
  // gives 1 2 3 4. The ring has no dihedral, since both of its ends would be the same atom.
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> bonds;
    std::vector<std::vector<int>> angles, dihedrals;
  };
  const std::vector<Case> cases = {
      {"three atoms", {{1, 2}, {2, 3}}, {{1, 2, 3}}, {}},
      {"three atoms, bonds reversed", {{2, 1}, {3, 2}}, {{1, 2, 3}}, {}},
      {"four-atom chain", {{1, 2}, {2, 3}, {3, 4}}, {{1, 2, 3}, {2, 3, 4}}, {{1, 2, 3, 4}}},
      {"middle bond reversed", {{1, 2}, {3, 2}, {3, 4}}, {{1, 2, 3}, {2, 3, 4}}, {{4, 3, 2, 1}}},
      {"three-membered ring", {{1, 2}, {2, 3}, {3, 1}}, {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Four atoms are declared even for the three-atom cases, so an atom without bonds must add
    // nothing. NANG and NDIH are not cleared between cases, so the expected sizes also require
    // each list to be built anew.
    set_bonds(4, c.bonds);
    PATCH_MODULE::MKBNDS();
    PATCH_MODULE::MKANGS();
    PATCH_MODULE::MKDIHS();
    std::vector<std::vector<int>> angles, dihedrals;
    for (int a = 1; a <= K::NANG; ++a) angles.push_back({K::IATA(1, a), K::IATA(2, a), K::IATA(3, a)});
    for (int d = 1; d <= K::NDIH; ++d)
      dihedrals.push_back({K::IATD(1, d), K::IATD(2, d), K::IATD(3, d), K::IATD(4, d)});
    // Angles may come in any order, so they are compared as sets; the size check after it catches
    // an angle listed twice, which the set would hide. Dihedrals are compared in exact order.
    EXPECT_EQ(std::set(angles.begin(), angles.end()), std::set(c.angles.begin(), c.angles.end()));
    EXPECT_EQ(angles.size(), c.angles.size());
    EXPECT_EQ(dihedrals, c.dihedrals);
  }
}

TEST_F(Generation, SixthNeighbourIsReportedAndNotStored) {
  // Atom 1 gets six bonds but the table holds five neighbours per atom. The bond 1-7 is dropped on
  // both sides: atom 1 stays at 5 and atom 7 has none.
  set_bonds(7, {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}});
  PATCH_MODULE::MKBNDS();
  EXPECT_EQ(count_msg(471), 1);
  EXPECT_EQ(K::NATC(1), 5);
  EXPECT_EQ(K::NATC(7), 0);
}

TEST_F(Generation, InternalCoordinateNeedsOneDistancePair) {
  struct Case {
    bool improper;
    int i, j, k, l;
    bool stored;
  };
  // An ordinary entry is accepted when i and j are both known, an improper one when i and k are.
  // The same atoms 1 0 3 0 are therefore refused as ordinary and stored as improper, and 1 2 0 0
  // the other way round.
  const Case cases[] = {
      {false, 1, 2, 0, 0, true},  {false, 0, 2, 3, 4, true}, {false, 1, 0, 3, 0, false},
      {true, 1, 0, 3, 0, true},   {true, 1, 2, 0, 0, false}, {false, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PATCH_MODULE::ACCIC(c.improper, c.i, c.j, c.k, c.l), c.stored)
        << c.improper << " " << c.i << c.j << c.k << c.l;
}

// ---------------------------------------------------------------------------
// Patching

TEST_F(Generation, PatchPutsNewAtomsInPlaceOfTheDeletedOneAndCarriesCoordinates) {
  write_file("small.rtf", kSmallLibrary);
  read_library("small.rtf");
  generate({"ALA", "ALA"});
  // Two residues of four atoms. Each also brings one internal coordinate, and the first is stored
  // although its "-C" does not exist.
  ASSERT_EQ(M::NATM, 8);
  ASSERT_EQ(I::LENIC, 2);
  EXPECT_EQ(I::IAR(1), 0);  // "-C" of the first residue: not in the model
  EXPECT_EQ(I::IAR(2), 4);  // of the second residue: C of the first
  EXPECT_TRUE(I::TAR(1));
  // Every atom gets its own value, and BISO is ten times X, so an array that did not follow the
  // renumbering shows up at once.
  for (int i = 1; i <= M::NATM; ++i) {
    M::X(i) = static_cast<float>(i);
    M::BISO(i) = 10.0f * static_cast<float>(i);
  }
  // Keyed by residue and name, since these survive a patch while atom numbers do not.
  std::map<std::string, float> x_before;
  for (int i = 1; i <= M::NATM; ++i) x_before[label(i)] = M::X(i);

  const int list[1] = {1};
  PATCH_MODULE::PATCH(6, list, "NTER", 1);

  std::vector<std::string> names;
  for (int i = 1; i <= M::NATM; ++i) names.push_back(label(i));
  EXPECT_EQ(names, (std::vector<std::string>{"1:N", "1:HT1", "1:HT2", "1:CA", "1:C", "2:N", "2:HN", "2:CA", "2:C"}));
  // Residue 2 began at atom 5; one atom deleted and two added in residue 1 move it to 6.
  EXPECT_EQ(M::IATMR1(2), 6);
  for (int i = 1; i <= M::NATM; ++i) {
    if (names[static_cast<std::size_t>(i - 1)].find("HT") != std::string::npos) {
      // -999 marks an undefined coordinate: the patch creates atoms but does not place them.
      EXPECT_EQ(M::X(i), -999.0f) << names[static_cast<std::size_t>(i - 1)];
    } else {
      EXPECT_EQ(M::X(i), x_before[label(i)]) << label(i);
      EXPECT_EQ(M::BISO(i), 10.0f * x_before[label(i)]) << label(i);
    }
  }
  EXPECT_EQ(bonds_by_name(), (std::set<std::string>{"1:C-1:CA", "1:C-2:N", "1:CA-1:N", "1:HT1-1:N", "1:HT2-1:N",
                                                    "2:HN-2:N", "2:CA-2:N", "2:C-2:CA"}));
  // The internal coordinate that named the deleted HN keeps 0 in its place.
  EXPECT_EQ(I::LAR(1), 0);
  EXPECT_EQ(label(I::KAR(1)), "1:N");
  // Automatic angles follow the new bonds: the first N has 3 neighbours now.
  EXPECT_EQ(K::NANG, 3 + 1 + 1 + 3 + 1);
}

TEST_F(Generation, RefusedPatchesLeaveTheModelAlone) {
  write_file("small.rtf", kSmallLibrary);
  read_library("small.rtf");
  generate({"ALA", "ALA"});
  const int natm = M::NATM, nbnd = K::NBND;
  // In turn: no residue, residue 0, residue 3 of a model that has two, and a DISU patch given one
  // residue from a library that does not define it.
  const std::vector<std::vector<int>> lists = {{}, {0}, {3}, {1}};
  const char* names[] = {"NTER", "NTER", "NTER", "DISU"};
  for (std::size_t k = 0; k < lists.size(); ++k) {
    SCOPED_TRACE(k);
    PATCH_MODULE::PATCH(6, lists[k], names[k], 1);
    EXPECT_EQ(M::NATM, natm);
    EXPECT_EQ(K::NBND, nbnd);
    EXPECT_EQ(M::NSS, 0);
  }
}

TEST_F(Generation, DisulfideOnRealLibraryKeepsAtomsAndIsRecordedOnce) {
  read_library(kLib + "/top.lib");
  generate({"CYS", "GLY", "CYS", "ALA", "GLY", "SER", "CYS"}, false, true);
  for (int i = 1; i <= M::NATM; ++i) {
    M::X(i) = static_cast<float>(i);
    M::Y(i) = static_cast<float>(2 * i);
  }
  std::map<std::string, float> y_before;
  for (int i = 1; i <= M::NATM; ++i) y_before[label(i)] = M::Y(i);
  const int natm = M::NATM;

  // Given in descending order on purpose: the pair must be recorded with the lower residue first.
  const int pair[2] = {7, 3};
  PATCH_MODULE::PATCH(6, pair, "DISU", 1);
  ASSERT_EQ(M::NSS, 1);
  EXPECT_EQ(M::ISS(1, 1), 3);
  EXPECT_EQ(M::ISS(2, 1), 7);
  EXPECT_EQ(M::NATM, natm - 2);  // both HG deleted
  // Atoms behind the first deleted HG move down by one and those behind the second by two, so
  // equal Y under the same label shows that the values moved along.
  for (int i = 1; i <= M::NATM; ++i) EXPECT_EQ(M::Y(i), y_before[label(i)]) << label(i);
  EXPECT_TRUE(bonds_by_name().count("3:SG-7:SG"));
  for (int r = 1; r <= M::NRES; ++r)
    for (int i = M::IATMR1(r); i < (r < M::NRES ? M::IATMR1(r + 1) : M::NATM + 1); ++i) EXPECT_EQ(M::IRESATM(i), r);

  // The same bridge with its residues swapped must be recognised as already present, so the counts
  // are saved to show that nothing is added.
  const int again[2] = {3, 7};
  const int nbnd = K::NBND, nang = K::NANG, ndih = K::NDIH;
  PATCH_MODULE::PATCH(6, again, "DISU", 1);
  EXPECT_EQ(count_msg(481), 1);
  // The message names the pair by its residue numbers.
  const auto said = [&](const std::string& pattern) {
    const std::regex re(pattern);
    for (const std::string& l : unit6())
      if (std::regex_search(l, re)) return true;
    return false;
  };
  EXPECT_TRUE(said("^patch___481W> This disulfide is in the model already; .*\\(residues\\): +3 +7$"));
  EXPECT_EQ(M::NSS, 1);
  EXPECT_EQ(K::NBND, nbnd);
  // Within one command the message is written once and the repeats are
  // counted; the count is said after the command.
  PATCH_MODULE::PATCH(6, again, "DISU", 1);
  EXPECT_EQ(count_msg(481), 1);
  IO_ROUTINES::FLUSH_COUNTED();
  EXPECT_EQ(count_msg(815), 1);
  EXPECT_TRUE(said("^ +written once \\(message, times in all\\): +481 +2$"));
  EXPECT_EQ(M::NSS, 1);

  // A model read again has an empty disulfide list but keeps its bonds:
  // the bridge is found in the bond list, listed again, and the topology
  // gains no second SG-SG bond, angle or dihedral.
  M::NSS = 0;
  PATCH_MODULE::PATCH(6, again, "DISU", 1);
  // The flush above ended the earlier counting, so this repeat is written out again and brings the
  // lines to two.
  EXPECT_EQ(count_msg(481), 2);
  ASSERT_EQ(M::NSS, 1);
  EXPECT_EQ(M::ISS(1, 1), 3);
  EXPECT_EQ(M::ISS(2, 1), 7);
  EXPECT_EQ(K::NBND, nbnd);
  EXPECT_EQ(K::NANG, nang);
  EXPECT_EQ(K::NDIH, ndih);
}

TEST_F(Generation, EndPatchesOnEverySegmentAndBackReferenceAcrossSegments) {
  read_library(kLib + "/top.lib");
  generate({"ALA", "GLY", "SER"}, false, true);
  generate({"GLY", "ALA"}, true, true);
  EXPECT_EQ(M::NSEGM, 2);
  // Residue numbers run on through the segments: the second segment starts at residue 4, and its
  // last residue is numbered 5, not 2.
  EXPECT_EQ(M::IRESS1(2), 4);
  EXPECT_EQ(M::RESNUM(5), "   5 ");
  // Every segment starts charged (HT1..HT3) and ends with OXT.
  std::set<std::string> names;
  for (int i = 1; i <= M::NATM; ++i) names.insert(label(i));
  for (const char* a : {"1:HT3", "3:OXT", "4:HT3", "5:OXT"}) EXPECT_TRUE(names.count(a)) << a;
  EXPECT_FALSE(names.count("3:HN") && names.count("1:HN"));
  // The library's bond to the next residue's N must stop at a segment end.
  EXPECT_FALSE(bonds_by_name().count("3:C-4:N"));
}

TEST_F(Generation, ModelDisulfidesFromCoordinatesSkipUndefinedSulfurs) {
  read_library(kLib + "/top.lib");
  generate({"CYS", "GLY", "CYS", "CYS", "CYS"}, false, true);
  for (int i = 1; i <= M::NATM; ++i) M::X(i) = M::Y(i) = M::Z(i) = -999.0f;
  // Looks the atom up afresh at each call, because a patch deletes atoms and an index kept from
  // before would point elsewhere.
  auto sg = [](int r) {
    for (int i = M::IATMR1(r); i <= M::NATM && M::IRESATM(i) == r; ++i)
      if (velk::trimmed(M::ATMNAM(i)) == "SG") return i;
    return 0;
  };
  M::X(sg(1)) = M::Y(sg(1)) = M::Z(sg(1)) = 0.0f;
  M::Y(sg(3)) = M::Z(sg(3)) = 0.0f;
  M::X(sg(3)) = 2.0f;
  // Residues 4 and 5 keep undefined sulfurs: 0 apart, yet no bridge.
  PATCH_SS_MODEL_MODULE::PATCH_SS_MODEL(6, 1);
  ASSERT_EQ(M::NSS, 1);
  EXPECT_EQ(M::ISS(1, 1), 1);
  EXPECT_EQ(M::ISS(2, 1), 3);
  EXPECT_EQ(M::X(sg(3)), 2.0f);
  // The second run finds the same bridge and reports it as present instead of patching again.
  PATCH_SS_MODEL_MODULE::PATCH_SS_MODEL(6, 1);
  EXPECT_EQ(M::NSS, 1);
  EXPECT_EQ(count_msg(481), 1);
  EXPECT_EQ(count_msg(522), 2);
}

// Interleukin-2 heavy atoms (tests/data/structdata/il2_heavy.pdb) placed on
// a model generated from the fixture's own residues: of its three cysteines
// only Cys58 and Cys105 (model residues 55 and 98) are bridged.
TEST_F(Generation, ModelDisulfideOfInterleukinFromItsCoordinates) {
  using Atom = structdata_test::PdbAtom;
  std::vector<std::string> names;
  std::vector<Atom> atoms;
  structdata_test::read_pdb_atoms(std::string(VELK_TEST_DATA) + "/structdata/il2_heavy.pdb", names, atoms);
  ASSERT_EQ(names.size(), 126u);
  // 126 residues with hydrogens make over 2000 atoms, so the arrays are enlarged before
  // generating.
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 200, 3000, 1.0f, 1, ALLOC_ROUTINES::PairShellKeywords{});
  read_library(kLib + "/top.lib");
  generate(names, false, true);
  ASSERT_EQ(M::NRES, 126);
  ASSERT_GT(M::NATM, 2000) << M::NRES;
  auto find = [](int r, const std::string& name) {
    for (int i = 1; i <= M::NATM; ++i)
      if (M::IRESATM(i) == r && velk::trimmed(M::ATMNAM(i)) == name) return i;
    return 0;
  };
  // The fixture has heavy atoms only, so the hydrogens keep the undefined value.
  for (int i = 1; i <= M::NATM; ++i) M::X(i) = M::Y(i) = M::Z(i) = -999.0f;
  for (const Atom& a : atoms) {
    const int i = find(a.residue, a.name);
    // Stops the test before a missing atom could lead to a write at index 0.
    ASSERT_GT(i, 0) << a.residue << ":" << a.name;
    M::X(i) = a.x;
    M::Y(i) = a.y;
    M::Z(i) = a.z;
  }
  PATCH_SS_MODEL_MODULE::PATCH_SS_MODEL(6, 1);
  ASSERT_EQ(M::NSS, 1);
  // ISS holds model residue numbers, counted through the residues present. The offset from the
  // file's numbers is not constant: 58 becomes 55, but 105 becomes 98.
  EXPECT_EQ(M::ISS(1, 1), 55);
  EXPECT_EQ(M::ISS(2, 1), 98);
  EXPECT_EQ(count_msg(522), 1);
  // The patch renumbers the atoms; every fixture coordinate stays on its atom.
  for (const Atom& a : atoms) {
    const int i = find(a.residue, a.name);
    ASSERT_GT(i, 0) << a.residue << ":" << a.name;
    EXPECT_EQ(M::X(i), a.x) << a.residue << ":" << a.name;
    EXPECT_EQ(M::Z(i), a.z) << a.residue << ":" << a.name;
  }
  const int natm = M::NATM;
  PATCH_SS_MODEL_MODULE::PATCH_SS_MODEL(6, 1);
  EXPECT_EQ(M::NSS, 1);
  EXPECT_EQ(M::NATM, natm);
  EXPECT_EQ(count_msg(481), 1);
  EXPECT_EQ(count_msg(522), 2);
}

// ---------------------------------------------------------------------------
// Disulfide finder

TEST(Disulfides, PairsCloserThanTheCutOff) {
  // sulfur holds, for each residue, the number of its sulfur atom or 0, while pairs holds residue
  // numbers. So {1, 0, 2} gives the pair 1-3, although the atoms are 1 and 2. The cut-off itself
  // is excluded, and a sulfur may appear in several pairs.
  struct Case {
    const char* what;
    std::vector<int> sulfur;
    std::vector<float> x;  // y and z are 0
    std::vector<std::pair<int, int>> pairs;
  };
  const std::vector<Case> cases = {
      {"no residue", {}, {0.0f}, {}},
      {"exactly at the cut-off", {1, 2}, {0.0f, 2.5f}, {}},
      {"just inside", {1, 2}, {0.0f, 2.49f}, {{1, 2}}},
      {"three mutual", {1, 2, 3}, {0.0f, 1.0f, 2.0f}, {{1, 2}, {1, 3}, {2, 3}}},
      {"residue without sulfur", {1, 0, 2}, {0.0f, 1.0f}, {{1, 3}}},
      {"undefined coordinates", {1, 2, 3}, {-999.0f, -999.0f, 50.0f}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> y(c.x.size(), 0.0f), z(c.x.size(), 0.0f);
    // Makes the undefined atoms undefined in all three coordinates. The first two then lie 0
    // apart, which must still not count as a bridge.
    if (c.x[0] == -999.0f) y = z = c.x;
    std::vector<int> iss(100, 0);
    int nss = -1;
    DESCRIBE_MODULE::FNDSS(iss, 50, nss, static_cast<int>(c.sulfur.size()), static_cast<int>(c.x.size()), c.sulfur,
                           c.x, y, z, 2.5f);
    std::vector<std::pair<int, int>> got;
    // Pairs lie flat in iss, two entries each: the second pair is iss[2] and iss[3]. The capacity
    // of 50 passed above matches the 100 entries.
    for (int k = 0; k < nss; ++k) got.emplace_back(iss[2 * k], iss[2 * k + 1]);
    EXPECT_EQ(got, c.pairs);
  }
}

TEST_F(Generation, DisulfideFinderStopsAtCapacityAndAtomCount) {
  // Three sulfurs within 1.0 of each other would make three pairs, but iss has room for two. The
  // fourth residue names atom 9 of only 3, an index that must not be used to read the coordinates.
  std::vector<int> sulfur = {1, 2, 3, 9};
  std::vector<float> x = {0.0f, 0.5f, 1.0f}, y(3, 0.0f), z(3, 0.0f);
  std::vector<int> iss(4, 0);
  int nss = 0;
  DESCRIBE_MODULE::FNDSS(iss, 2, nss, 4, 3, sulfur, x, y, z, 2.5f);
  EXPECT_EQ(nss, 2);
  EXPECT_EQ(count_msg(223), 1);
  EXPECT_GE(count_msg(299), 1);
}

}  // namespace

// Tests of the residue topology library reader, the topology model library
// reader, the reduction to a topology model and the topology writer, on
// small hand-made files and on the project's own libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/make_topology_model_module.h"
#include "commands/read_topology_module.h"
#include "commands/write_topology_model_module.h"
#include "definitions/charmm_constants.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/topol_common.h"
#include "io_test_support.h"
#include "routines/atom_residue_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace {

using velk_test::lines_of;
using velk_test::read_file;
using velk_test::write_file;

// Checks the residue topology library from text file to global tables and back to text. The reader
// fills the TOPOL_COMMON tables, the model reader adds the atom types of each topology model, the
// reduction cuts the tables down to one model, and the writer prints what is left. The tables are
// indexed by residue type and refer to atom types by name, so the residue-type and radii libraries
// have to be loaded first. As all this state is global, it is reset before and after each test.
const std::string kLib = VELK_LIB_DIR;

// Base fixture: it loads the name libraries, clears the topology tables and offers short ways to
// read a topology from text. The derived fixtures build on its SetUp and add their own data.
class Topology : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    // Residue names become table indices through this library, so it must be in place before
    // type() or a topology read is used.
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, kLib + "/restyp.lib");
    using namespace RADII_COMMON;
    RDLIB_ROUTINES::RDVDW(11, kLib + "/radii.lib", VDWATM, VDWCNT, NVDWTYP, CHARMM_CONSTANTS::MATTYP,
                          CHARMM_CONSTANTS::MAXMOD, NVDWMOD);
    reset_library();
  }
  void TearDown() override {
    reset_library();
    IoTest::TearDown();
  }
  // The library as at program start.
  static void reset_library() {
    using namespace TOPOL_COMMON;
    NRTL = 0;
    NRESRT = 0;
    NTOPMOD = 0;
    AUTANG = AUTDIH = false;
    // Masses and the AUTO switches outlive a fresh, non-appending read, so they have to be cleared
    // by hand or they would leak between tests.
    for (int k = 1; k <= AMRT.ubound(); ++k) AMRT(k) = 0.0f;
    for (int t = 1; t <= INRT.ubound(); ++t) INRT(t) = false;
  }
  void read(const std::string& fname, bool append = false) {
    READ_TOPOLOGY_MODULE::READ_TOPOLOGY(11, fname, append, TOPOL_COMMON::NRTL, TOPOL_COMMON::NRESRT,
                                        RESIDUES_COMMON::NRESTYP);
  }
  void read_text(const std::string& text, bool append = false) {
    write_file("t.rtf", text);
    read("t.rtf", append);
  }
  // Residues and patches share one index space: NTER gets its number the same way as ALA. The
  // lookup takes a name padded to four characters.
  static int type(const char* name) { return ATOM_RESIDUE_ROUTINES::ICRM2INT(velk::fit(name, 4)); }
  static std::string trim(const std::string& s) { return std::string(velk::trimmed(s)); }
};

// ---------------------------------------------------------------------------
// Records of the residue topology file

TEST_F(Topology, RecordsOfOneResidue) {
  read_text(
      "* title line\n"
      "! a comment line\n"
      "\n"
      "MASS 99 CT1 12.011 C\n"
      "RESI ALA 0.00\n"
      "ATOM N NH1 -0.47 ! amide N\n"
      "ATOM CA CT1 0.07\n"
      "BOND N CA CA C C +N\n"
      "BOND N HN CA\n"
      "IMPH N -C CA HN\n"
      "BILD -C CA *N HN 1.35 126.49 180.0 115.42 0.9996\n"
      "BUILD N CA C O 1 2 3 4 5\n"
      "resi GLY 0.0\n"
      "END\n"
      "RESI CYS 0.0\n");
  using namespace TOPOL_COMMON;
  const int ala = type("ALA");
  EXPECT_EQ(NRTL, 1);
  // NRTL counts the definitions read, here 1, while NRESRT is the upper bound of the type index.
  // Loops over the library therefore run to NRESRT and test INRT.
  EXPECT_EQ(NRESRT, RESIDUES_COMMON::NRESTYP);
  ASSERT_TRUE(INRT(ala));
  EXPECT_FALSE(PATCHR(ala));
  ASSERT_EQ(NATMRT(ala), 2);
  EXPECT_EQ(ATIUPRT(1, ala), "N   ");
  EXPECT_EQ(ATRESRT(1, ala), "NH1 ");
  EXPECT_FLOAT_EQ(ACRESRT(1, ala), -0.47f);
  // Six names make three bonds; three names one bond and message 244 with 4.
  ASSERT_EQ(NBNDRT(ala), 4);
  EXPECT_EQ(BNDRT(1, 3, ala), "C      ");
  EXPECT_EQ(BNDRT(2, 3, ala), "+N     ");
  // BOND N HN CA gives the pair N-HN as bond 4; the unpaired CA is dropped.
  EXPECT_EQ(BNDRT(2, 4, ala), "HN     ");
  EXPECT_EQ(NIMPRT(ala), 1);
  // The one entry comes from the BILD record, which is stored like an IC record; its third name
  // keeps the star.
  ASSERT_EQ(NICRT(ala), 1);
  EXPECT_EQ(ICART(3, 1, ala), "*N     ");
  EXPECT_FLOAT_EQ(RICRT(5, 1, ala), 0.9996f);
  // The mass goes to the index of its type (word 3); word 2 plays no part.
  EXPECT_FLOAT_EQ(AMRT(ATOM_RESIDUE_ROUTINES::IACRMTYP("CT1")), 12.011f);
  // BUILD and the lower-case resi are unknown keywords; END stops the read.
  EXPECT_EQ(count_msg(238), 2);
  EXPECT_EQ(count_msg(244), 1);
  EXPECT_FALSE(INRT(type("GLY")));
  EXPECT_FALSE(INRT(type("CYS")));
}

TEST_F(Topology, DeletionRecordsOfAPatch) {
  read_text(
      "PRES NTER 1.0\n"
      "ATOM N NH3 -0.30\n"
      "DELE ATOM HN\n"
      "DELE BOND N HN CA HA\n"
      "DELE ANGL N CA C\n"
      "DELE IMPH N -C CA HN\n"
      "DELE DONO HN\n"
      "DELE\n");
  using namespace TOPOL_COMMON;
  const int t = type("NTER");
  ASSERT_TRUE(PATCHR(t));
  EXPECT_EQ(NDELART(t), 1);
  EXPECT_EQ(DELART(1, t), "HN  ");
  // Names after DELE BOND are taken in pairs: N-HN is deletion 1 and CA-HA deletion 2, so the
  // first name of the second is CA.
  EXPECT_EQ(NDELBRT(t), 2);
  EXPECT_EQ(DELBRT(1, 2, t), "CA     ");
  EXPECT_EQ(NDELGRT(t), 1);
  EXPECT_EQ(NDELIRT(t), 0);
  // DELE DONO is passed over quietly: it adds nothing to this count.
  EXPECT_EQ(count_msg(243), 2);  // IMPH after DELE, and DELE alone
  EXPECT_EQ(count_msg(244), 1);  // DELE alone: too few words
}

TEST_F(Topology, SecondDefinitionReplacesTheFirst) {
  read_text(
      "PRES CTER -1.0\n"
      "ATOM C CC 0.34\n"
      "ATOM OXT OC -0.67\n"
      "DELE BOND C O\n"
      "DEFA FIRS NTER LAST CTER\n"
      "RESI CTER -1.0\n"
      "ATOM C C 0.51\n"
      "BOND C O\n");
  using namespace TOPOL_COMMON;
  const int t = type("CTER");
  EXPECT_EQ(count_msg(241), 1);
  // The second CTER is a RESI record, so the patch mark set by PRES must go along with the old
  // atoms.
  EXPECT_FALSE(PATCHR(t));
  ASSERT_EQ(NATMRT(t), 1);
  EXPECT_EQ(ATRESRT(1, t), "C   ");
  EXPECT_EQ(NBNDRT(t), 1);
  EXPECT_EQ(NDELBRT(t), 0);  // the deletions of the first definition go too
  // The DEFA record stands before the second definition, which therefore starts with those default
  // patches.
  EXPECT_EQ(PTCHRT(1, t), "NTER");
  EXPECT_EQ(PTCHRT(2, t), "CTER");
}

TEST_F(Topology, DefaultAndOwnPatches) {
  read_text(
      "RESI ALA 0.0\n"
      "DEFA FIRST NTER LAST CTER\n"
      "RESI GLY 0.0\n"
      "PATC FIRS GLYP\n"
      "RESI CYS 0.0\n"
      "PATC FIRS NONE\n"
      "RESI SER 0.0\n"
      "PATC FIRS\n");
  using namespace TOPOL_COMMON;
  // DEFA acts only on residues that begin after it, so ALA keeps NONE although the record stands
  // inside its block. PATC replaces just the end it names: GLY gets GLYP first but the default
  // CTER last. A PATC FIRS without a patch name, as in SER, leaves the default NTER.
  struct Case {
    const char* res;
    const char* first;
    const char* last;
  } cases[] = {{"ALA", "NONE", "NONE"}, {"GLY", "GLYP", "CTER"}, {"CYS", "NONE", "CTER"}, {"SER", "NTER", "CTER"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.res);
    EXPECT_EQ(PTCHRT(1, type(c.res)), c.first);
    EXPECT_EQ(PTCHRT(2, type(c.res)), c.last);
  }
}

TEST_F(Topology, AutoRecordSetsBothSwitches) {
  // A switch whose word is missing or unknown is turned off, not left alone: "AUTO ANGL" gives
  // angles on and dihedrals off.
  struct Case {
    const char* record;
    bool ang, dih;
  } cases[] = {{"AUTO ANGLES DIHEDRALS", true, true}, {"AUTO ANGL NOTHING", true, false},
               {"AUTO PHI THETA", true, true},        {"AUTO DIHE", false, true},
               {"AUTO NONE NONE", false, false},      {"AUTO ANGL", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    // Both switches start at the opposite of the expected value, so a record that failed to set
    // one of them would show.
    TOPOL_COMMON::AUTANG = !c.ang;
    TOPOL_COMMON::AUTDIH = !c.dih;
    read_text(std::string(c.record) + "\n");
    EXPECT_EQ(TOPOL_COMMON::AUTANG, c.ang);
    EXPECT_EQ(TOPOL_COMMON::AUTDIH, c.dih);
  }
}

// Records that have no residue to go to are never stored in another one.
TEST_F(Topology, RecordsWithoutAResidueAreSkipped) {
  read_text(
      "ATOM X CT1 0.0\n"
      "RESI ALA 0.0\n"
      "ATOM CA CT1 0.07\n"
      "RESI XYZ 0.0\n"
      "ATOM N NH1 -0.47\n"
      "BOND N CA\n"
      "RESI GLY 0.0\n"
      "ATOM CA CT2 -0.02\n"
      "MASS 1 NOSUCH 1.0\n");
  using namespace TOPOL_COMMON;
  EXPECT_EQ(count_msg(900), 1);
  EXPECT_EQ(count_msg(240), 1);
  EXPECT_EQ(count_msg(231), 1);
  // The ATOM and BOND lines under the unknown XYZ must not fall to ALA, the last residue accepted
  // before them. ALA keeps its single atom and has no bond.
  EXPECT_EQ(NATMRT(type("ALA")), 1);
  EXPECT_EQ(NBNDRT(type("ALA")), 0);
  EXPECT_EQ(NATMRT(type("GLY")), 1);
}

TEST_F(Topology, NumbersThatDoNotReadRefuseTheirRecord) {
  read_text(
      "MASS 1 CT1 12.0\n"
      "MASS 1 CT1 heavy\n"
      "RESI ALA 0.0\n"
      "ATOM N NH1 -0.47\n"
      "ATOM CA CT1 x\n"
      "ATOM CB CT3\n"
      "IC N CA C O 1.0 2.0 3.0 4.0 five\n"
      "IC N CA C O 1.0 2.0 3.0 4.0\n"
      "RESI GLY zero\n"
      "ATOM N NH1 -0.47\n");
  using namespace TOPOL_COMMON;
  // The six are: mass "heavy", charge "x", the missing charge of CB, "five", the IC entry with
  // four numbers instead of five, and the charge "zero" of GLY.
  EXPECT_EQ(count_msg(901), 6);
  // The refused second MASS leaves the value of the first in place.
  EXPECT_FLOAT_EQ(AMRT(ATOM_RESIDUE_ROUTINES::IACRMTYP("CT1")), 12.0f);
  EXPECT_EQ(NATMRT(type("ALA")), 1);
  EXPECT_EQ(NICRT(type("ALA")), 0);
  // A residue whose total charge cannot be read is not defined at all, so its ATOM line has
  // nowhere to go.
  EXPECT_FALSE(INRT(type("GLY")));
}

TEST_F(Topology, AppendingAddsAndAFreshReadStartsOver) {
  read_text("MASS 1 CT1 12.0\nAUTO ANGL DIHE\nRESI ALA 0.0\nATOM CA CT1 0.0\n");
  // With append set, the count goes on from 1 to 2 and the earlier residue keeps its atoms.
  read_text("RESI GLY 0.0\nATOM CA CT2 0.0\n", true);
  using namespace TOPOL_COMMON;
  EXPECT_EQ(NRTL, 2);
  EXPECT_TRUE(INRT(type("ALA")));
  EXPECT_TRUE(INRT(type("GLY")));
  EXPECT_EQ(NATMRT(type("ALA")), 1);

  read_text("RESI CYS 0.0\n");
  EXPECT_EQ(NRTL, 1);
  EXPECT_FALSE(INRT(type("ALA")));
  EXPECT_FALSE(INRT(type("GLY")));
  EXPECT_TRUE(INRT(type("CYS")));
  // A fresh read drops the residues but not the masses or the AUTO switches, as this file gives
  // neither.
  EXPECT_FLOAT_EQ(AMRT(ATOM_RESIDUE_ROUTINES::IACRMTYP("CT1")), 12.0f);
  EXPECT_TRUE(AUTANG);
  EXPECT_TRUE(AUTDIH);
}

TEST_F(Topology, FileThatDoesNotOpenLeavesTheLibrary) {
  read_text("RESI ALA 0.0\nATOM CA CT1 0.0\n");
  IO_ROUTINES::set_control_value(7, 1, 2);  // STOP_ON_ERROR above the open error's stop value
  read("missing.rtf");
  // The read was not an appending one, yet ALA survives: the old library may be cleared only once
  // the new file is open.
  EXPECT_EQ(TOPOL_COMMON::NRTL, 1);
  EXPECT_TRUE(TOPOL_COMMON::INRT(type("ALA")));
}

TEST_F(Topology, ListBeyondTheLimitKeepsWhatFits) {
  IO_ROUTINES::set_control_value(7, 1, 2);  // a full table is an error: let it pass
  std::string text = "RESI ALA 0.0\n";
  for (int i = 0; i < 33; ++i) text += "BOND A B A B A B A B A B A B\n";  // 198 bonds
  // Three more bonds make 201 against a limit of 200: two are stored, the last is left out, and
  // the message comes once.
  text += "BOND C D C D C D\n";
  read_text(text);
  EXPECT_EQ(TOPOL_COMMON::NBNDRT(type("ALA")), 200);
  EXPECT_EQ(count_msg(223), 1);
}

// ---------------------------------------------------------------------------
// Topology model library

class TopologyModels : public Topology {
 protected:
  void SetUp() override {
    // The base SetUp must run first, since it clears the tables. Model lines are matched to atoms
    // by position, so the order N, CA, CB here decides which line describes which atom.
    Topology::SetUp();
    read_text("RESI ALA 0.0\nATOM N NH1 -0.5\nATOM CA CT1 0.1\nATOM CB CT3 0.4\n"
              "RESI GLY 0.0\nATOM N NH1 -0.5\nATOM CA CT2 0.5\n");
  }
  void models(const std::string& text) {
    write_file("m.lib", text);
    READ_TOPOLOGY_MODULE::RDMODTOP(11, "m.lib");
  }
};

TEST_F(TopologyModels, EntriesPerModel) {
  models("# comment\nRESI ALA\nATOM N\nATOM ####\nATOM CB   CB   ####\n"
         "PRES GLY\nATOM N\nATOM CA\n");
  using namespace TOPOL_COMMON;
  const int ala = type("ALA");
  // The words after ATOM are the entries for models 1, 2, 3 and so on. The longest line, that of
  // CB, has three, and this sets the number of models.
  EXPECT_EQ(NTOPMOD, 3);
  // "####" drops an atom in its own model only.
  EXPECT_EQ(ATMMOD(2, ala, 1), "####");
  EXPECT_EQ(ATMMOD(2, ala, 2), "CT1 ");
  EXPECT_EQ(ATMMOD(3, ala, 2), "CB  ");
  EXPECT_EQ(ATMMOD(3, ala, 3), "####");
  // Entries that no line gives keep the atom's type name.
  EXPECT_EQ(ATMMOD(1, ala, 2), "NH1 ");
  EXPECT_EQ(ATMMOD(3, ala, 4), "CT3 ");
  // PRES heads a block just as RESI does, even for a residue that is no patch; two lines for the
  // two atoms of GLY raise no message.
  EXPECT_EQ(count_msg(503), 0);
}

TEST_F(TopologyModels, LinesThatDoNotMatchTheLibrary) {
  models("ATOM N\nRESI ALA\nATOM N\nRESI XYZ\nATOM Q\nRESI GLY\nATOM N\nATOM CA\nATOM CB\n");
  EXPECT_EQ(count_msg(502), 1);
  EXPECT_EQ(count_msg(503), 1);  // ALA: one line for three atoms
  EXPECT_EQ(count_msg(260), 1);
  EXPECT_EQ(count_msg(903), 1);  // GLY: three lines for two atoms
  // No line has more than one entry, so there is one model, whatever became of the lines that
  // matched nothing.
  EXPECT_EQ(TOPOL_COMMON::NTOPMOD, 1);
}

// ---------------------------------------------------------------------------
// Reduction to a topology model

TEST_F(TopologyModels, ReductionDropsAtomsListsAndRescalesCharges) {
  // This read does not append, so it replaces the small ALA and GLY of the fixture.
  read_text(
      "RESI ALA 0.0\n"
      "ATOM N NH1 -0.47\nATOM HN H 0.31\nATOM CA CT1 0.07\nATOM HA HB 0.09\nATOM C C 0.51\nATOM O O -0.51\n"
      "BOND -C N N HN N CA CA C C O HA CA\n"
      "IMPR N -C CA HN C CA +N O\n"
      "IC -C CA *N HN 1 2 3 4 5\n"
      "IC N C *CA HA 6 7 8 9 10\n"
      "IC +N CA *C O 11 12 13 14 15\n"
      "PRES NTER 1.0\n"
      "ATOM N NH3 -0.30\nATOM HT1 HC 0.33\nATOM HT2 HC 0.33\nATOM HT3 HC 0.34\nATOM XX CT1 0.0\n"
      "DELE ATOM HN\n"
      "BOND HT1 N N XX HA XX CB XX\n");
  models("RESI ALA\nATOM N\nATOM ####\nATOM CA\nATOM ####\nATOM C\nATOM O\n"
         "PRES NTER\nATOM N\nATOM ####\nATOM ####\nATOM ####\nATOM XX\n");
  MAKE_TOPOLOGY_MODEL_MODULE::MAKE_TOPOLOGY_MODEL(1, TOPOL_COMMON::NRESRT);
  using namespace TOPOL_COMMON;
  const int ala = type("ALA"), nter = type("NTER");
  ASSERT_EQ(NATMRT(ala), 4);
  // The atoms that stay close up: CA was the third atom and becomes the second once HN is gone.
  EXPECT_EQ(ATIUPRT(2, ala), "CA  ");
  // Sum -0.40 over |q| 1.56: each charge moves by |q| 0.40/1.56.
  float sum = 0.0f;
  for (int i = 1; i <= 4; ++i) sum += ACRESRT(i, ala);
  EXPECT_NEAR(sum, 0.0f, 1e-5f);
  // N thus goes from -0.47 to about -0.3495. Sharing by size of charge moves the larger charges
  // more and brings the sum to the residue's total of 0.
  EXPECT_NEAR(ACRESRT(1, ala), -0.47f + 0.47f * 0.40f / 1.56f, 1e-6f);
  // The bond from the previous residue's C stays: the residue keeps C and N.
  ASSERT_EQ(NBNDRT(ala), 4);
  EXPECT_EQ(trim(BNDRT(1, 1, ala)), "-C");
  // The improper ending in HN is dropped. The other one stays, since +N counts as present when the
  // residue itself keeps N.
  EXPECT_EQ(NIMPRT(ala), 1);
  // The IC entry of O (third name starred) stays with its own values.
  ASSERT_EQ(NICRT(ala), 1);
  EXPECT_EQ(trim(ICART(3, 1, ala)), "*C");
  // The surviving entry was the third and moves to the first place, so its five numbers have to
  // move with its names.
  EXPECT_FLOAT_EQ(RICRT(1, 1, ala), 11.0f);
  EXPECT_FLOAT_EQ(RICRT(5, 1, ala), 15.0f);
  // The patch keeps N-XX (N of residue type 1) but not HT1-N, HA-XX (ALA
  // drops HA) nor CB-XX (no CB in type 1 after the reduction).
  ASSERT_EQ(NBNDRT(nter), 1);
  EXPECT_EQ(trim(BNDRT(1, 1, nter)), "N");
  EXPECT_EQ(trim(BNDRT(2, 1, nter)), "XX");
  // A deletion record of a patch stays even though the reduction has already taken HN out of ALA.
  EXPECT_EQ(NDELART(nter), 1);
  // The kept charges are -0.30 and 0 against a total of 1.00. The whole difference of 1.30 falls
  // on N, which ends at 1.00, because a share is in proportion to the size of the charge.
  EXPECT_NEAR(ACRESRT(1, nter) + ACRESRT(2, nter), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(ACRESRT(2, nter), 0.0f) << "a zero charge stays zero";
}

TEST_F(TopologyModels, ModelWithoutEntriesKeepsEveryAtom) {
  models("RESI ALA\nATOM N\nATOM ####\nATOM CB\n");
  // The model file has one entry per line, so it defines model 1 only. Asking for model 2 finds
  // plain type names, and even the atom marked "####" for model 1 stays.
  MAKE_TOPOLOGY_MODEL_MODULE::MAKE_TOPOLOGY_MODEL(2, TOPOL_COMMON::NRESRT);
  using namespace TOPOL_COMMON;
  EXPECT_EQ(NATMRT(type("ALA")), 3);
  EXPECT_FLOAT_EQ(ACRESRT(1, type("ALA")), -0.5f);  // the charges already add up to 0
  EXPECT_EQ(count_msg(520), 0);
  EXPECT_EQ(count_msg(521), 1);
}

// ---------------------------------------------------------------------------
// The writer

TEST_F(Topology, WriterBeforeAnyLibrary) {
  WRITE_TOPOLOGY_MODEL_MODULE::WRITE_TOPOLOGY_MODEL(14, "w.toplib", "BANNER");
  // With an empty library there are no MASS or RESI lines, but the DECL, DEFA and AUTO lines are
  // still written, though both AUTO switches are off.
  const std::vector<std::string> want = {
      "* CHARMM 22 residue topology file created by BANNER",
      "* Atom type index does not correspond to original CHARMM atom type index.",
      "* Other features might also differ from the original CHARMM.",
      "DECL -CA", "DECL -C", "DECL -O", "DECL +N", "DECL +HN", "DECL +CA",
      "DEFA FIRS NTER LAST CTER", "AUTO ANGLES DIHE", ""};
  EXPECT_EQ(lines_of(read_file("w.toplib")), want);
}

TEST_F(Topology, WriterLayout) {
  read_text(
      "MASS 1 CT1 12.011\n"
      "RESI ALA 0.0\n"
      "ATOM CA CT1 0.07\n"
      "BOND A B C D E F G H I J K L M N\n"
      "ANGL A B C D E F G H I J K L\n"
      "DIHE A B C D E F G H I J K L M N O P\n"
      "IC -C 2:HD21 *CA HA 1.3551 126.49 -120.45 106.39 1.084\n"
      "DELE ATOM HN\n"
      "PRES NTER 1.0\n"
      "ATOM N NH3 -0.3\n"
      "DELE ATOM HN\n"
      "DELE BOND N HN\n");
  WRITE_TOPOLOGY_MODEL_MODULE::WRITE_TOPOLOGY_MODEL(14, "w.toplib", "BANNER");
  const std::vector<std::string> got = lines_of(read_file("w.toplib"));
  // A list line holds at most twelve names: six bonds, four angles or three dihedrals. The 14 bond
  // names thus take two lines, 12 and 2, and the 16 dihedral names 12 and 4. ALA gets an explicit
  // PATC line with NONE, since the DEFA line above would otherwise give it NTER and CTER when read
  // back. The DELE record under ALA leaves no line; those of the patch do.
  const std::vector<std::string> want = {
      "MASS  " + velk::fmt_I(ATOM_RESIDUE_ROUTINES::IACRMTYP("CT1"), 4) + " CT1     12.011",
      "DECL -CA", "DECL -C", "DECL -O", "DECL +N", "DECL +HN", "DECL +CA",
      "DEFA FIRS NTER LAST CTER", "AUTO ANGLES DIHE", "",
      "RESI ALA      0.00000",
      "ATOM CA   CT1     0.07000",
      "BOND A B C D E F G H I J K L ",
      "BOND M N ",
      "ANGL A B C D E F G H I J K L ",
      "DIHE A B C D E F G H I J K L ",
      "DIHE M N O P ",
      "IC -C    2:HD21 *CA   HA        1.3551  126.4900 -120.4500  106.3900    1.0840",
      "PATC FIRS NONE LAST NONE",
      " ",
      "PRES NTER     1.00000",
      "ATOM N    NH3    -0.30000",
      "DELE ATOM HN  ",
      "DELE BOND N HN ",
      " "};
  // The three title lines are left out of the comparison. The size has to be asserted first,
  // because the next line steps three places past the beginning.
  ASSERT_EQ(got.size(), want.size() + 3);
  EXPECT_EQ(std::vector<std::string>(got.begin() + 3, got.end()), want);
}

// ---------------------------------------------------------------------------
// The project's own libraries

class ProjectLibrary : public Topology {
 protected:
  void SetUp() override {
    Topology::SetUp();
    read(kLib + "/top.lib");
    // The model library comes second, as its lines are matched against the atoms that the topology
    // read has stored.
    READ_TOPOLOGY_MODULE::RDMODTOP(11, kLib + "/models.lib");
  }
  // Element of an atom type, from the radii library's names: hydrogen types
  // of the library all begin with "H".
  static bool hydrogen_type(const std::string& t) { return !t.empty() && t[0] == 'H'; }
};

TEST_F(ProjectLibrary, ReadsWithoutAMessageAndDescribesEveryAtom) {
  for (const std::string& l : unit6()) EXPECT_EQ(l.find("W>"), std::string::npos) << l;
  using namespace TOPOL_COMMON;
  // A model number selects a column in both libraries, so they have to define equally many models.
  EXPECT_EQ(NTOPMOD, RADII_COMMON::NVDWMOD);
  EXPECT_TRUE(AUTANG);
  EXPECT_TRUE(AUTDIH);
  for (const char* r : {"ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HSD", "ILE", "LYS", "LEU", "MET", "ASN", "PRO",
                        "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR", "HSE", "HSP", "TIP3", "NTER", "CTER",
                        "GLYP", "PROP", "DISU"}) {
    SCOPED_TRACE(r);
    const int t = type(r);
    ASSERT_TRUE(INRT(t));
    // An atom type unknown to the radii library would give no positive index and leave the atom
    // without usable parameters.
    for (int i = 1; i <= NATMRT(t); ++i) EXPECT_GT(ATOM_RESIDUE_ROUTINES::IACRMTYP(ATRESRT(i, t)), 0);
  }
  const int ile = type("ILE");
  bool has_cd1 = false;
  // Atom names are stored with four characters, so the comparison needs the trailing blank.
  for (int i = 1; i <= NATMRT(ile); ++i) has_cd1 |= ATIUPRT(i, ile) == "CD1 ";
  EXPECT_TRUE(has_cd1);
  EXPECT_EQ(PTCHRT(1, type("GLY")), "GLYP");
  EXPECT_EQ(PTCHRT(1, type("PRO")), "PROP");
  // PRO names its own first patch only; the last one falls back to the default.
  EXPECT_EQ(PTCHRT(2, type("PRO")), "CTER");
  EXPECT_EQ(PTCHRT(1, type("ALA")), "NTER");
  // The number before the colon tells which of the residues joined by the patch owns the atom.
  EXPECT_EQ(trim(BNDRT(1, 1, type("DISU"))), "1:SG");
}

TEST_F(ProjectLibrary, HeavyAtomModelKeepsNoHydrogenAndTheTotalCharge) {
  MAKE_TOPOLOGY_MODEL_MODULE::MAKE_TOPOLOGY_MODEL(3, TOPOL_COMMON::NRESRT);
  EXPECT_EQ(count_msg(520), 0);
  using namespace TOPOL_COMMON;
  for (int t = 1; t <= NRESRT; ++t) {
    // The index runs over all residue types, and not each of them has a definition in the library.
    if (!INRT(t)) continue;
    SCOPED_TRACE(RESRT(t));
    float sum = 0.0f, abs_sum = 0.0f;
    for (int i = 1; i <= NATMRT(t); ++i) {
      EXPECT_FALSE(hydrogen_type(ATRESRT(i, t))) << ATIUPRT(i, t);
      sum += ACRESRT(i, t);
      abs_sum += std::fabs(ACRESRT(i, t));
    }
    // Rescaling shares the difference by size of charge, so a residue whose charges are all zero
    // cannot be brought to its total and is left out of this check.
    if (abs_sum > 1e-6f) {
      EXPECT_NEAR(sum, TCHGRT(t), 1e-4f);
    }
    // Only an H in the first position fails. A name without any H gives npos, which also differs
    // from 0.
    for (int e = 1; e <= NBNDRT(t); ++e)
      for (int j = 1; j <= 2; ++j) EXPECT_NE(BNDRT(j, e, t).find_first_of("H"), 0u) << BNDRT(j, e, t);
  }
  // Every heavy atom of an amino acid keeps an internal coordinate that
  // places it (as the fourth atom, or the first of an entry).
  for (int t = 1; t <= 20; ++t) {
    SCOPED_TRACE(RESRT(t));
    for (int i = 1; i <= NATMRT(t); ++i) {
      const std::string a = trim(ATIUPRT(i, t));
      // The three backbone atoms N, CA and C are exempt from the search; the other atoms must be
      // found in an entry.
      bool placed = a == "N" || a == "CA" || a == "C";
      for (int e = 1; e <= NICRT(t); ++e)
        placed |= trim(ICART(4, e, t)) == a || trim(ICART(1, e, t)) == a;
      EXPECT_TRUE(placed) << a;
    }
  }
}

TEST_F(ProjectLibrary, ModelsMatchTheAtomsPerResidueRule) {
  // Atoms of alanine and tryptophan kept by each model.
  struct Case {
    // Model 1 keeps all atoms, 10 in alanine and 24 in tryptophan. Model 3 keeps the 5 and 14
    // heavy atoms, and model 6 a single atom for either residue.
    int model;
    int ala, trp;
  } cases[] = {{1, 10, 24}, {2, 6, 16}, {3, 5, 14}, {4, 5, 5}, {5, 4, 4}, {6, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    for (auto [res, want] : {std::pair{"ALA", c.ala}, std::pair{"TRP", c.trp}}) {
      const int t = type(res);
      int kept = 0;
      // The kept atoms are counted from the model table alone; no reduction is run, so one loaded
      // library serves all six models.
      for (int i = 1; i <= TOPOL_COMMON::NATMRT(t); ++i) kept += TOPOL_COMMON::ATMMOD(i, t, c.model) != "####";
      EXPECT_EQ(kept, want) << res;
    }
  }
}

// Written and read back, the library writes the same file again, and keeps
// its residues, atoms, lists and internal coordinates.
TEST_F(ProjectLibrary, WriteReadWriteIsAFixedPoint) {
  using namespace TOPOL_COMMON;
  const int his = type("HSP");
  const int natm = NATMRT(his), nbnd = NBNDRT(his), nic = NICRT(his);
  // The last entry is the one that would be lost or shifted if writing or reading dropped any
  // before it.
  const std::string ic_name = ICART(4, nic, his);
  WRITE_TOPOLOGY_MODEL_MODULE::WRITE_TOPOLOGY_MODEL(14, "a.toplib", "BANNER");
  // This read starts the library over, so everything compared below comes from the written file
  // and not from the project's library.
  read("a.toplib");
  WRITE_TOPOLOGY_MODEL_MODULE::WRITE_TOPOLOGY_MODEL(14, "b.toplib", "BANNER");
  // Comparing two written files leaves aside the layout of the source library, which the writer
  // does not reproduce.
  EXPECT_EQ(read_file("a.toplib"), read_file("b.toplib"));
  EXPECT_EQ(NATMRT(his), natm);
  EXPECT_EQ(NBNDRT(his), nbnd);
  EXPECT_EQ(NICRT(his), nic);
  EXPECT_EQ(ICART(4, nic, his), ic_name);
  // No unknown keyword may turn up: each kind of record the writer prints here has to be one the
  // reader accepts.
  EXPECT_EQ(count_msg(238), 0);
}

}  // namespace

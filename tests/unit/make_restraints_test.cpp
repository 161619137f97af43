// Tests of restraint derivation without templates: the kind words and the
// store bookkeeping of make_restraints, stereochemistry from the shipped
// topology and parameter libraries (library matching, missing rows,
// disulfides), static non-bonded pairs on interleukin-2's coordinates,
// helix, strand and sheet restraints, and user and one-atom restraints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "commands/delete_restraint_module.h"
#include "commands/make_restraints_module.h"
#include "commands/read_parameters_module.h"
#include "commands/read_topology_module.h"
#include "commands/restraint_generators.h"
#include "commands/template_restraints_module.h"
#include "definitions/align_common.h"
#include "definitions/atmcls_common.h"
#include "definitions/charmm_constants.h"
#include "definitions/cmpcsr_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/hash_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/most_constants.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/param_common.h"
#include "definitions/radii_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/residues_common.h"
#include "definitions/residues_constants.h"
#include "definitions/restr_common.h"
#include "definitions/sched_common.h"
#include "definitions/sigma_common.h"
#include "definitions/special_common.h"
#include "definitions/symmetry_common.h"
#include "definitions/topol_common.h"
#include "il2_fixture.h"
#include "io_test_support.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/cg_routines.h"
#include "routines/io_routines.h"
#include "routines/objective_function_routines.h"
#include "routines/patch_module.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/restraint_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace {

namespace M = MODEL_COMMON;
namespace K = MKILST_COMMON;
namespace P = PARAM_COMMON;
namespace R = RESTR_COMMON;
namespace DA = DYNAMIC_ALLOCATION_COMMON;
namespace OF = OBJECTIVE_FUNCTION_ROUTINES;
using MAKE_RESTRAINTS_MODULE::Settings;

const std::string kLib = VELK_LIB_DIR;
// Tests rely on positions in these 46 residues: residue 20 is the glycine that starts the longer
// helix, and the prolines at 5, 19, 22, 36 and 41 are the five taken off the count of impropers.
constexpr const char* kCrambin = "TTCCPSIVARSNFNVCRLPGTPEAICATYTGCIIIPGATCPGDYAN";

// One restraint as stored.
struct Rsr {
  // The first four descriptor rows of ITCSR, in this order. For form 3 the parameters are a mean
  // and a deviation; for form 4 with nmod components they are nmod weights, then the means, then
  // the deviations.
  int form, nmod, feat, group;
  std::vector<int> atoms;
  std::vector<float> prm;
};

// Copies restraint i, counted from 1, out of the packed store. ITCSR(5, i) and ITCSR(6, i) give
// the numbers of atoms and parameters, and IATM(i) and IPCSR(i) their first places in the shared
// lists INDATM and PCSR. The index is not checked, so it must lie in 1 to NCSR. The copy stays
// valid when the store is emptied or refilled.
Rsr restraint(int i) {
  Rsr r{R::ITCSR(1, i), R::ITCSR(2, i), R::ITCSR(3, i), R::ITCSR(4, i), {}, {}};
  for (int a = 0; a < R::ITCSR(5, i); ++a) r.atoms.push_back(R::INDATM(R::IATM(i) + a));
  for (int p = 0; p < R::ITCSR(6, i); ++p) r.prm.push_back(R::PCSR(R::IPCSR(i) + p));
  return r;
}

class Derivation : public velk_test::IoTest {
 protected:
  // Reads the shipped libraries into the global modules, then leaves an empty model and an empty
  // store, so a test only has to generate its own model. Library counts that are passed in and
  // out, such as NRTL and NRESRT, are zeroed before their reader runs because the modules outlive
  // a single test.
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);  // errors are counted, the run goes on
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, kLib + "/restyp.lib");
    {
      using namespace DIHLIB_COMMON;
      RDLIB_ROUTINES::RDRDIH(11, kLib + "/resdih.lib", false, DIHNAM, NDIHT, NDIHC, NDIHLIB, DIHLIB, NDIHOPT, WDIHLIB,
                             ADIHLIB, SDIHLIB, DIHCLS, RESIDUES_CONSTANTS::MRESTYP, RESIDUES_CONSTANTS::MDIHTYP,
                             RESIDUES_CONSTANTS::MDIHOPT);
    }
    using namespace RADII_COMMON;
    RDLIB_ROUTINES::RDVDW(11, kLib + "/radii.lib", VDWATM, VDWCNT, NVDWTYP, CHARMM_CONSTANTS::MATTYP,
                          CHARMM_CONSTANTS::MAXMOD, NVDWMOD);
    RDLIB_ROUTINES::RDWILMOT(11, kLib + "/mnchdef.lib", MDT_MDT_COMMON::IWILMOT, MDT_MDT_COMMON::NMNCH2,
                             MDT_MDT_COMMON::MNCHCLS, RESIDUES_CONSTANTS::MWRESTYP);
    RDLIB_ROUTINES::RDCLASS(11, kLib + "/mnch.lib", CMPCSR_COMMON::AMNCH, CMPCSR_COMMON::SMNCH,
                            CMPCSR_COMMON::RMNCH, CMPCSR_COMMON::NMNCH, RESIDUES_CONSTANTS::MAXMNCH,
                            RESIDUES_CONSTANTS::MRESTYP, false);
    TOPOL_COMMON::NRTL = TOPOL_COMMON::NRESRT = 0;
    READ_TOPOLOGY_MODULE::READ_TOPOLOGY(11, kLib + "/top.lib", false, TOPOL_COMMON::NRTL, TOPOL_COMMON::NRESRT,
                                        RESIDUES_COMMON::NRESTYP);
    read_parameters(kLib + "/par.lib");
    R::NPHYCNS = RESTRAINT_CONSTANTS::MPHYCNS;
    // The widest residue span, so pairs inside one residue pass as well. Tests that need a minimum
    // span raise NRANG1 themselves.
    R::NRANG1 = 0;
    R::NRANG2 = 99999;
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 0, 0, 1.0f, 1, ALLOC_ROUTINES::PairShellKeywords{});
    M::NATM = M::NATMP = M::NRES = M::NSEGM = M::NSS = 0;
    K::NBND = K::NANG = K::NDIH = K::NIMP = 0;
    empty_store();
  }
  // The modules are shared by the tests of this process, so what a test may have set goes back to
  // empty here. Clearing the counts and flags is enough: the arrays keep their old contents, but a
  // count of 0 puts them out of use. The base class goes last.
  void TearDown() override {
    TOPOL_COMMON::NRTL = TOPOL_COMMON::NRESRT = 0;
    TOPOL_COMMON::AUTANG = TOPOL_COMMON::AUTDIH = false;
    for (int t = 1; t <= TOPOL_COMMON::INRT.ubound(); ++t) TOPOL_COMMON::INRT(t) = false;
    M::NATM = M::NATMP = M::NRES = M::NSEGM = M::NSS = 0;
    for (int s = 1; s <= 3; ++s) M::NATMS(s) = 0;
    K::NBND = K::NANG = K::NDIH = K::NIMP = 0;
    P::NBNDPF = P::NANGPF = P::NDIHPF = P::NIMPPF = 0;
    R::NEXCL = 0;
    empty_store();
    IoTest::TearDown();
  }

  // Resets the four counts together: stored restraints, selected restraints, and the atoms and
  // parameters in use. The arrays keep their size and contents, and the next restraint is written
  // from the start again. Clearing only some of the counts would leave descriptors and lists out
  // of step.
  static void empty_store() { R::NCSR = R::NICSR = R::NATMCNS = R::NPRMCNS = 0; }

  static void read_parameters(const std::string& fname) {
    using namespace PARAM_COMMON;
    using namespace RESTR_COMMON;
    // Two passes over the same library. The first only counts, UPDATE_MAXACNS then makes the
    // one-atom restraint arrays large enough for those counts, and the second pass stores the
    // rows. The order of the two flags therefore matters.
    for (bool counting : {true, false}) {
      READ_PARAMETERS_MODULE::READ_PARAMETERS(
          11, fname, false, NBNDPF, BNDPF, FBNDPF, ABNDPF, NANGPF, ANGPF, FANGPF, AANGPF, NDIHPF, DIHPF, FDIHPF,
          IDIHPF, ADIHPF, NIMPPF, IMPPF, FIMPPF, IIMPPF, AIMPPF, EMINAT, RMINAT, EMINAT2, RMINAT2, NMODPF, ITMFP,
          IAMFP, NAMFP, AMFP, IPMFP, NPMFP, PMFP, NACSR, ITACSR, IATT, NATTACNS, INDATT, IPACSR, NPRMACNS, PACSR,
          IARSR, IARSR2, DA::MAXACNS, DA::MATTACNS, DA::MPRMACNS, ATMCLS_COMMON::GRPATM, ATMCLS_COMMON::NGRPATM,
          counting);
      if (counting) ALLOC_ROUTINES::UPDATE_MAXACNS(0, 0, 0, 0);
    }
  }

  // A model of the sequence (one-letter codes) with its end patches, every
  // atom in selection set 1, no coordinates.
  static void generate(const std::string& sequence) {
    std::vector<std::string> names;
    // CHR2CRM turns a one-letter code into the residue name that GENSEG takes, so "GAG" ends up as
    // a list of three names for the overload below.
    for (char c : sequence) names.push_back(ATOM_RESIDUE_ROUTINES::CHR2CRM(std::string(1, c)));
    generate(names);
  }
  // The order of the steps matters. Room for the residues, with ten to spare, is made before
  // GENSEG fills the model; the dihedral index and the selection need the generated atoms; and the
  // restraint store is sized last, when the number of atoms is known.
  static void generate(const std::vector<std::string>& names) {
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, static_cast<int>(names.size()) + 10, 0, 1.0f, 1,
                                         ALLOC_ROUTINES::PairShellKeywords{});
    PATCH_MODULE::GENSEG(6, false, true, {}, 0, static_cast<int>(names.size()), names, 1);
    PATCH_MODULE::index_dihedrals();
    M::NATMP = M::NATM;
    select_all();
    ALLOC_ROUTINES::UPDATE_MAXCNS(0, 0);
  }
  // Selection set 1 is held twice, as the list INDATS with its length NATMS and as the flag PICATM
  // per atom. Both must agree, so a test that changes the selection by hand has to change both.
  static void select_all() {
    M::NATMS(1) = M::NATM;
    for (int i = 1; i <= M::NATM; ++i) {
      M::INDATS(i, 1) = i;
      M::PICATM(i, 1) = true;
    }
  }
  // Searches by residue index, not residue number, and by the name without its padding blanks.
  // Gives 0 when there is no such atom, which is outside the one-based atom arrays, so a caller
  // that is not sure of the atom must test for it.
  static int atom(int residue, const std::string& name) {
    for (int i = 1; i <= M::NATM; ++i)
      if (M::IRESATM(i) == residue && velk::trimmed(M::ATMNAM(i)) == name) return i;
    return 0;
  }

  // Settings for one kind word, with the three preparatory commands marked as already called so
  // that messages 419, 420 and 421 stay away. Without the add switch a call replaces the
  // restraints in the store.
  static Settings kind(const std::string& word, bool add = false) {
    Settings s;
    s.called54 = s.called56 = s.called57 = true;
    s.kind = word;
    s.add = add;
    return s;
  }
  // The restraints made by the last call, in store order.
  static std::vector<Rsr> all() {
    std::vector<Rsr> out;
    for (int i = 1; i <= R::NCSR; ++i) out.push_back(restraint(i));
    return out;
  }
};

// ---------------------------------------------------------------------------
// The driver

TEST_F(Derivation, KindWordsAndTheStoreBookkeeping) {
  generate("GAG");
  struct Case {
    const char* word;
    bool add;
    int msg235;      // lines of message 235
    bool restraints;  // some restraints made
  };
  // Case and surrounding blanks do not matter, but the whole text must be one kind word: "BOND
  // ANGLE" is refused although BOND alone is accepted. Refused words give two lines of message
  // 235, while MRFP_STEREO makes nothing and stays silent.
  const Case cases[] = {
      {"STEREO", false, 0, true},        {"  stereo  ", false, 0, true}, {"Bond", false, 0, true},
      {"BOND ANGLE", false, 2, false},   {"HELIX", false, 2, false},     {"MRFP_STEREO", false, 0, false},
      {"", false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    R::NCSR = R::NICSR = 7;  // restraints of an earlier call, dropped without the add switch
    const int before = count_msg(235);
    MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(kind(c.word, c.add));
    EXPECT_EQ(count_msg(235) - before, c.msg235);
    EXPECT_EQ(R::NCSR > 0, c.restraints);
    // After a call without the add switch the selection is the identity: as many entries as stored
    // restraints, with entry k naming restraint k.
    EXPECT_EQ(R::NICSR, R::NCSR);
    for (int k = 1; k <= R::NICSR; ++k) ASSERT_EQ(R::INDCSR(k), k);
  }
}

TEST_F(Derivation, AddedKindsFollowTheSelectedRestraints) {
  generate("GAG");
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(kind("BOND"));
  const int bonds = R::NCSR;
  ASSERT_EQ(bonds, K::NBND);
  // Unselect the first bond; the angles follow the rest in the order made.
  R::INDCSR(1) = 0;
  // RMRSRS closes the gap that the zero entry leaves in the selection and lowers NICSR. The
  // restraint itself stays in the store, so NCSR is unchanged.
  RESTRAINT_ROUTINES::RMRSRS({R::INDCSR.data(), R::INDCSR.size()}, R::NICSR);
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(kind("ANGLE", true));
  EXPECT_EQ(R::NCSR, bonds + K::NANG);
  ASSERT_EQ(R::NICSR, bonds - 1 + K::NANG);
  // With three bonds, removing the first leaves the selection 2, 3. The angles are stored from 4
  // on and follow in that order, so entry k holds k + 1 throughout.
  for (int k = 1; k <= R::NICSR; ++k) EXPECT_EQ(R::INDCSR(k), k + 1);
  const auto lines = unit6();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [&](const std::string& l) {
                           return l.find("423") != std::string::npos &&
                                  l.find(std::to_string(bonds - 1 + K::NANG)) != std::string::npos;
                         }),
            lines.end());
}

TEST_F(Derivation, TemplateKindsWithoutAlignmentCodesMakeNothing) {
  generate("GAG");
  // The dihedral and phi/psi kinds need the alignment codes for their
  // statistics; the distance kind warns that it has no template and makes
  // nothing from empty atom selections.
  for (const char* word : {"PHI_DIHEDRAL", "OMEGA_DIHEDRAL", "CHI5_DIHEDRAL", "PHI-PSI_BINORMAL", "DISTANCE"}) {
    MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(kind(word));
    EXPECT_EQ(R::NCSR, 0) << word;
  }
  // Totals over the five calls: four lines of 584, matching the four kinds that need the alignment
  // codes, and a single line each of 425 and 477.
  EXPECT_EQ(count_msg(584), 4);
  EXPECT_EQ(count_msg(425), 1);
  EXPECT_EQ(count_msg(477), 1);
}

TEST_F(Derivation, OmegaDeletionTakesOnlyThePeptideFourAtomRestraints) {
  generate("GAG");
  // The set looked for is O and C of one residue with N and CA of the next. The first two residues
  // supply one such set and residues 2 and 3 another; CA of residue 1 serves for a near miss.
  const int o1 = atom(1, "O"), c1 = atom(1, "C"), n2 = atom(2, "N"), ca2 = atom(2, "CA"), ca1 = atom(1, "CA");
  const int o2 = atom(2, "O"), c2 = atom(2, "C"), n3 = atom(3, "N"), ca3 = atom(3, "CA");
  using MAKE_RESTRAINTS_MODULE::append_restraint;
  const std::vector<float> prm = {3.14159f, 0.1f};
  ASSERT_TRUE(append_restraint(std::vector<int>{ca2, n2, o1, c1}, prm, 3, 1, 3, 13));  // any order: removed
  ASSERT_TRUE(append_restraint(std::vector<int>{o1, c1, n2}, prm, 3, 1, 2, 2));         // three of them: kept
  ASSERT_TRUE(append_restraint(std::vector<int>{ca1, c1, n2, ca2}, prm, 3, 1, 3, 13));  // another set: kept
  ASSERT_TRUE(append_restraint(std::vector<int>{o2, c2, n3, ca3}, prm, 3, 1, 3, 13));   // second pair: removed
  ASSERT_EQ(R::NICSR, 4);
  MAKE_RESTRAINTS_MODULE::OMGDEL();
  // Of the four restraints, numbers 1 and 4 go, and the selection closes up to 2, 3. Number 2 has
  // too few atoms, and number 3 has CA of residue 1 in place of its O.
  EXPECT_EQ(R::NICSR, 2);
  EXPECT_EQ(R::INDCSR(1), 2);
  EXPECT_EQ(R::INDCSR(2), 3);
  EXPECT_EQ(R::NCSR, 4);  // the store keeps them
  EXPECT_EQ(count_msg(425), 1);
}

TEST_F(Derivation, OmegaCheckReportsNewCisRestraints) {
  generate("GPG");
  const std::vector<int> omega = {atom(1, "CA"), atom(1, "C"), atom(2, "N"), atom(2, "CA")};
  using MAKE_RESTRAINTS_MODULE::append_restraint;
  const float pi = 3.14159265f;
  ASSERT_TRUE(append_restraint(omega, std::vector<float>{0.0f, 0.1f}, 3, 1, 3, 13));  // before the base
  const int base = R::NCSR;
  // A restraint counts as cis when its heaviest component has its mean at 0. In the first row the
  // weights 0.7 and 0.3 go with means 0 and pi, so cis wins; in the fourth the heavier 0.7 belongs
  // to the second mean, again 0. Equal weights are not reported. A single Gaussian of form 3 is
  // judged by its one mean.
  struct Case {
    std::vector<float> prm;
    int form, nmod;
    bool reported;
  } cases[] = {
      {{0.7f, 0.3f, 0.0f, pi, 0.1f, 0.1f}, 4, 2, true},
      {{0.3f, 0.7f, 0.0f, pi, 0.1f, 0.1f}, 4, 2, false},
      {{0.5f, 0.5f, 0.0f, pi, 0.1f, 0.1f}, 4, 2, false},
      {{0.3f, 0.7f, pi, 0.0f, 0.1f, 0.1f}, 4, 2, true},
      {{0.0f, 0.1f}, 3, 1, true},
      {{pi, 0.1f}, 3, 1, false},
  };
  int expected = 0;
  for (const auto& c : cases) {
    ASSERT_TRUE(append_restraint(omega, c.prm, c.form, c.nmod, 3, 13));
    expected += c.reported;
  }
  // The restraint added before base is also cis, so one message too many here would mean that the
  // check had started too early. Three of the six rows are expected to be reported.
  MAKE_RESTRAINTS_MODULE::OMGCHK(base);
  EXPECT_EQ(count_msg(424), expected);
  bool names_proline = false;
  for (const std::string& l : unit6()) names_proline = names_proline || l.find("PRO") != std::string::npos;
  EXPECT_TRUE(names_proline);
}

TEST_F(Derivation, MissingCommandsAreReportedAndStereoStillRuns) {
  generate("GAG");
  Settings s = kind("STEREO");
  // Each missing command has its own message, and none of them stops the stereo kind, which still
  // has to fill the store.
  s.called54 = s.called56 = s.called57 = false;
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  EXPECT_EQ(count_msg(419), 1);
  EXPECT_EQ(count_msg(420), 1);
  EXPECT_EQ(count_msg(421), 1);
  EXPECT_GT(R::NCSR, 0);
}

// A store far too small for the restraints grows; nothing is refused.
TEST_F(Derivation, TheStoreGrowsInsteadOfOverflowing) {
  generate(kCrambin);
  // The limits and the arrays are shrunk together: each new limit is passed to the routine that
  // reallocates the arrays it describes. Changing a limit alone would leave the bookkeeping at
  // odds with the memory behind it.
  DA::MAXCNS = 5;
  DA::MATMCNS = 4;
  DA::MPRMCNS = 3;
  ALLOC_ROUTINES::AMAXCNS(0, DA::MAXCNS, RESTRAINT_CONSTANTS::NCSRDESC, R::ITCSR, R::IATM, R::IPCSR, R::INDCSR);
  ALLOC_ROUTINES::AMATMCNS(0, DA::MATMCNS, R::INDATM);
  ALLOC_ROUTINES::AMPRMCNS(0, DA::MPRMCNS, R::PCSR);
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(kind("STEREO"));
  EXPECT_EQ(count_msg(223), 0);
  // The dihedral terms come on top of the bonds, angles and impropers, so the total must exceed
  // the sum of these three lists.
  EXPECT_GT(R::NCSR, K::NBND + K::NANG + K::NIMP);
  EXPECT_LT(R::NCSR, DA::MAXCNS);
  // The last restraint made is an improper. Reading its four atoms back shows that the far end of
  // the grown lists is in step with the descriptors.
  EXPECT_EQ(restraint(R::NCSR).atoms.size(), 4u);
  // The atom and parameter lists grow by their own use (each at most
  // doubling past it), not by a fixed allowance per restraint slot.
  EXPECT_LE(DA::MATMCNS, 2 * R::NATMCNS);
  EXPECT_LE(DA::MPRMCNS, 2 * R::NPRMCNS);
}

// Resizing the store for a model never cuts the atom and parameter lists
// below what they hold (restraints of many parameters fill more than the
// per-restraint allowance).
TEST_F(Derivation, StoreResizeKeepsEveryParameterInUse) {
  // A one-atom model asks for very little room, so a size taken from the model alone would fall
  // short of the 1000 parameters and 200 atoms said to be in use.
  DA::MAXATM = 1;
  R::NCSR = 2;
  R::NPRMCNS = 1000;
  R::NATMCNS = 200;
  DA::MPRMCNS = 1000;
  DA::MATMCNS = 200;
  ALLOC_ROUTINES::AMPRMCNS(0, DA::MPRMCNS, R::PCSR);
  ALLOC_ROUTINES::AMATMCNS(0, DA::MATMCNS, R::INDATM);
  // Marks in the last used places. They can be read back below only if the resize keeps the
  // contents as well as the length.
  R::PCSR(1000) = 4.5f;
  R::INDATM(200) = 17;
  ALLOC_ROUTINES::UPDATE_MAXCNS(0, 0);
  EXPECT_GE(DA::MPRMCNS, 1000);
  EXPECT_GE(DA::MATMCNS, 200);
  EXPECT_EQ(R::PCSR(1000), 4.5f);
  EXPECT_EQ(R::INDATM(200), 17);
}

// ---------------------------------------------------------------------------
// Stereochemistry from the shipped libraries

TEST_F(Derivation, StereoMakesOneRestraintPerBondAngleAndImproperInListOrder) {
  generate(kCrambin);
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(kind("STEREO"));
  EXPECT_EQ(count_msg(607), 0) << "every type tuple of the topology has a library row";
  const auto r = all();
  // k runs once through the whole store, and each loop below starts where the one before stopped.
  // This checks the order bonds, angles, dihedrals, impropers along with the contents.
  int k = 0;
  for (int b = 1; b <= K::NBND; ++b, ++k) {
    ASSERT_EQ(r[k].form, 3);
    ASSERT_EQ(r[k].atoms, (std::vector<int>{K::IATB(1, b), K::IATB(2, b)}));
  }
  for (int a = 1; a <= K::NANG; ++a, ++k) ASSERT_EQ(r[k].atoms, (std::vector<int>{K::IATA(1, a), K::IATA(2, a), K::IATA(3, a)}));
  // Dihedrals: one or more cosine terms per dihedral, in list order.
  int d = 1;
  // d only moves forward. It stays on a dihedral while further cosine terms with the same four
  // atoms follow, and steps over dihedrals that got no restraint. A term out of list order would
  // push d past NDIH and fail the assertion.
  for (; k < static_cast<int>(r.size()) && r[k].form == 7; ++k) {
    while (d <= K::NDIH && r[k].atoms != std::vector<int>{K::IATD(1, d), K::IATD(2, d), K::IATD(3, d), K::IATD(4, d)}) ++d;
    ASSERT_LE(d, K::NDIH) << "restraint " << k + 1 << " is no topology dihedral in order";
    // For form 7, nmod holds the periodicity of the cosine term rather than a number of
    // components.
    ASSERT_GE(r[k].nmod, 1);
    ASSERT_LE(r[k].nmod, 6);
  }
  // The library's proline N improper has force constant 0: none for the 5 prolines.
  ASSERT_EQ(static_cast<int>(r.size()) - k, K::NIMP - 5);
  for (; k < static_cast<int>(r.size()); ++k) {
    ASSERT_EQ(r[k].form, 3);
    ASSERT_EQ(r[k].group, 4);
  }
}

TEST_F(Derivation, BondMeansAndDeviationsComeFromTheirParameterRows) {
  generate(kCrambin);
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(kind("BOND"));
  ASSERT_EQ(R::NCSR, K::NBND);
  for (int b = 1; b <= K::NBND; ++b) {
    const Rsr r = restraint(b);
    const std::string t1 = ATOM_RESIDUE_ROUTINES::ATMCHM(r.atoms[0], M::NATM, {M::IATTYP.data(), M::IATTYP.size()});
    const std::string t2 = ATOM_RESIDUE_ROUTINES::ATMCHM(r.atoms[1], M::NATM, {M::IATTYP.data(), M::IATTYP.size()});
    int row = 0;
    // Takes the first row whose two types match in either direction, since a bond has none; the
    // test row == 0 ends the search there.
    for (int j = 1; j <= P::NBNDPF && row == 0; ++j)
      if ((velk::eq_trim(P::BNDPF(1, j), t1) && velk::eq_trim(P::BNDPF(2, j), t2)) ||
          (velk::eq_trim(P::BNDPF(1, j), t2) && velk::eq_trim(P::BNDPF(2, j), t1)))
        row = j;
    ASSERT_GT(row, 0) << t1 << "-" << t2;
    EXPECT_EQ(r.prm[0], P::ABNDPF(row));
    // The deviation falls with the square root of the force constant: 250 gives 0.5431846 / 15.81
    // = 0.0344, and a constant four times as large gives half of that.
    EXPECT_NEAR(r.prm[1], 0.5431846 / std::sqrt(P::FBNDPF(row)), 1e-6);
    EXPECT_EQ(r.group, 1);
  }
}

// Library matching on a four-atom model with hand-made parameter rows.
TEST_F(Derivation, DihedralAndImproperRowsMatchExactlyBeforeByWildcard) {
  // Builds the smallest model that ADDCR needs, with four typed atoms in one residue, and replaces
  // the parameter rows by hand for each case. Which rows were used is read off the nmod of the
  // restraints made.
  M::NATM = M::NATMP = 4;
  M::NRES = 1;
  M::IATMR1(1) = 1;
  M::IRESTYP(1) = 1;
  const float xyz[4][3] = {{0, 1, 0}, {0, 0, 0}, {1.5f, 0, 0}, {1.5f, 0, 1}};
  const char* types[4] = {"CT1", "C", "NH1", "O"};
  int index[4] = {0, 0, 0, 0};
  // The type index is found by name in the radii library, because the position of a type depends
  // on that library. A name that is not found keeps index 0 and fails the assertion below.
  for (int t = 1; t <= RADII_COMMON::NVDWTYP; ++t)
    for (int a = 0; a < 4; ++a)
      if (velk::eq_trim(RADII_COMMON::VDWATM(t), types[a])) index[a] = t;
  for (int a = 1; a <= 4; ++a) {
    ASSERT_GT(index[a - 1], 0) << types[a - 1];
    M::IATTYP(a) = index[a - 1];
    M::IRESATM(a) = 1;
    M::X(a) = xyz[a - 1][0];
    M::Y(a) = xyz[a - 1][1];
    M::Z(a) = xyz[a - 1][2];
  }
  select_all();
  ALLOC_ROUTINES::UPDATE_MAXCNS(0, 0);
  struct Row {
    const char* t[4];
    float force;
    int period;
  };
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<int> periods;  // of the restraints made, in order
    int msg223;
  };
  // The six kinds of row have different periods, 1 to 6, so the periods made name the rows taken.
  // exact2 is the type order of exact1 reversed and has to match too, while other differs in its
  // last type and must not. X stands for any type at the ends.
  const Row exact1{{"CT1", "C", "NH1", "O"}, 1.0f, 2}, exact2{{"O", "NH1", "C", "CT1"}, 2.0f, 3},
      wild1{{"X", "C", "NH1", "X"}, 1.5f, 1}, wild2{{"X", "NH1", "C", "X"}, 0.5f, 4},
      zero{{"CT1", "C", "NH1", "O"}, 0.0f, 5}, other{{"CT1", "C", "NH1", "CT1"}, 1.0f, 6};
  std::vector<Row> eleven(11, exact1);
  const Case cases[] = {
      {"three exact rows in library order", {exact1, other, exact2, exact1}, {2, 3, 2}, 0},
      {"two wildcard rows", {wild1, other, wild2}, {1, 4}, 0},
      {"exact rows win over wildcards", {wild1, exact2, wild2}, {3}, 0},
      {"a zero force constant makes nothing", {zero, exact2}, {3}, 0},
      {"eleven rows keep ten", eleven, std::vector<int>(10, 2), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    P::NDIHPF = 0;
    for (const Row& r : c.rows) {
      ++P::NDIHPF;
      for (int a = 1; a <= 4; ++a) P::DIHPF(a, P::NDIHPF) = velk::fit(r.t[a - 1], 4);
      P::FDIHPF(P::NDIHPF) = r.force;
      P::IDIHPF(P::NDIHPF) = r.period;
      P::ADIHPF(P::NDIHPF) = 0.0f;
    }
    empty_store();
    const int before223 = count_msg(223);
    const int atoms[4] = {1, 2, 3, 4};
    // The rows have just been replaced and the store emptied, so what ADDCR adds comes from this
    // case alone. With eleven matching rows it stops at ten and writes message 223 once.
    R_STEREO_MODULE::ADDCR(atoms, 4, 3, R_STEREO_MODULE::KIND_DIHEDRAL);
    std::vector<int> got;
    for (const Rsr& r : all()) {
      got.push_back(r.nmod);
      EXPECT_EQ(r.form, 7);
      EXPECT_NEAR(r.prm[0], 3.1415927f, 1e-6f);  // phase 0 + 180 degrees
    }
    EXPECT_EQ(got, c.periods);
    EXPECT_EQ(count_msg(223) - before223, c.msg223);
  }
  // An improper takes the first exact row, else the first wildcard row.
  P::NIMPPF = 2;
  // The wildcard row stands first with force constant 10 and the exact row second with 20. The
  // deviation tells them apart: 0.5431846 / sqrt(20) is 0.121, while the wildcard row would give
  // 0.172.
  const Row imp[2] = {wild1, exact2};
  for (int j = 1; j <= 2; ++j) {
    for (int a = 1; a <= 4; ++a) P::IMPPF(a, j) = velk::fit(imp[j - 1].t[a - 1], 4);
    P::FIMPPF(j) = 10.0f * j;
    P::IIMPPF(j) = 0;
    P::AIMPPF(j) = 0.0f;
  }
  empty_store();
  const int atoms[4] = {1, 2, 3, 4};
  R_STEREO_MODULE::ADDCR(atoms, 4, 3, R_STEREO_MODULE::KIND_IMPROPER);
  ASSERT_EQ(R::NCSR, 1);
  EXPECT_NEAR(restraint(1).prm[1], 0.5431846 / std::sqrt(20.0), 1e-6);
  // A bond row written in reverse type order matches.
  P::NBNDPF = 1;
  // The row says C, CT1 while atoms 1 and 2 have the types CT1, C, so a search in one direction
  // alone would find nothing and write message 607.
  P::BNDPF(1, 1) = velk::fit("C", 4);
  P::BNDPF(2, 1) = velk::fit("CT1", 4);
  P::ABNDPF(1) = 1.52f;
  P::FBNDPF(1) = 250.0f;
  empty_store();
  R_STEREO_MODULE::ADDCR(atoms, 2, 1, R_STEREO_MODULE::KIND_BOND);
  ASSERT_EQ(R::NCSR, 1);
  EXPECT_EQ(restraint(1).prm[0], 1.52f);
  EXPECT_EQ(count_msg(607), 0);
}

// Rows the library lacks are measured on the model and kept for later use.
TEST_F(Derivation, MissingRowsAreMadeFromTheCurrentGeometry) {
  generate("GAG");
  P::NBNDPF = P::NDIHPF = 0;  // no bond and no dihedral rows
  const int n = atom(2, "N"), ca = atom(2, "CA"), c = atom(2, "C"), o = atom(2, "O");
  // -999 is the mark for an atom without coordinates. Everything is unset first, so that just the
  // four atoms placed below can be measured.
  for (int i = 1; i <= M::NATM; ++i) M::X(i) = M::Y(i) = M::Z(i) = -999.0f;
  // N lies 1.2 from CA, which becomes the mean of the new bond row. N and O stand at right angles
  // when seen along the CA-C axis, which gives a dihedral of 90 degrees in size.
  const float xyz[4][3] = {{0, 1.2f, 0}, {0, 0, 0}, {1.5f, 0, 0}, {1.5f, 0, 1.2f}};
  const int quad[4] = {n, ca, c, o};
  for (int a = 0; a < 4; ++a) {
    M::X(quad[a]) = xyz[a][0];
    M::Y(quad[a]) = xyz[a][1];
    M::Z(quad[a]) = xyz[a][2];
  }
  // Bonds N-CA twice over: one message 607, one new row, two restraints.
  const int pair[2] = {n, ca};
  R_STEREO_MODULE::ADDCR(pair, 2, 1, R_STEREO_MODULE::KIND_BOND);
  // The second call finds the row that the first one added, so it measures nothing anew and
  // message 607 is not repeated.
  R_STEREO_MODULE::ADDCR(pair, 2, 1, R_STEREO_MODULE::KIND_BOND);
  EXPECT_EQ(count_msg(607), 1);
  EXPECT_EQ(count_msg(440), 1);
  ASSERT_EQ(P::NBNDPF, 1);
  EXPECT_EQ(P::FBNDPF(1), 300.0f);
  EXPECT_NEAR(P::ABNDPF(1), 1.2f, 1e-6f);
  ASSERT_EQ(R::NCSR, 2);
  EXPECT_NEAR(restraint(2).prm[0], 1.2f, 1e-6f);
  // A dihedral: periodicity 3, force constant 10, phase = the dihedral + 180.
  R_STEREO_MODULE::ADDCR(quad, 4, 3, R_STEREO_MODULE::KIND_DIHEDRAL);
  ASSERT_EQ(P::NDIHPF, 1);
  EXPECT_EQ(P::IDIHPF(1), 3);
  EXPECT_EQ(P::FDIHPF(1), 10.0f);
  // Only the size is checked here; the next lines use the sign that was stored. A phase of 90
  // leads to a parameter of 270 degrees and a phase of -90 to one of 90, both in radians.
  EXPECT_NEAR(std::fabs(P::ADIHPF(1)), 90.0f, 1e-3f);
  const Rsr d = restraint(3);
  EXPECT_EQ(d.nmod, 3);
  EXPECT_NEAR(d.prm[0], ALGEBRA_ROUTINES::RADIANS(P::ADIHPF(1) + 180.0f), 1e-6f);
  // An atom without coordinates gives no row and no restraint.
  const int loose[2] = {c, atom(3, "N")};
  // C has been placed, but N of residue 3 still has the undefined mark, so the distance cannot be
  // measured. The row count stays at 1 and the store at three restraints.
  R_STEREO_MODULE::ADDCR(loose, 2, 1, R_STEREO_MODULE::KIND_BOND);
  EXPECT_EQ(count_msg(950), 1);
  EXPECT_EQ(P::NBNDPF, 1);
  EXPECT_EQ(R::NCSR, 3);
}

TEST_F(Derivation, AFullParameterTableTakesNoNewRow) {
  generate("GAG");
  P::NBNDPF = P::MBNDPF;  // full, and none of its rows match
  for (int j = 1; j <= P::NBNDPF; ++j) P::BNDPF(1, j) = P::BNDPF(2, j) = velk::fit("ZZ", 4);
  // Coordinates are given to every atom so that a missing position cannot be the reason for the
  // refusal; the full table is the only one left.
  for (int i = 1; i <= M::NATM; ++i) M::X(i) = M::Y(i) = M::Z(i) = static_cast<float>(i);
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(kind("BOND"));
  EXPECT_EQ(P::NBNDPF, P::MBNDPF);
  EXPECT_EQ(R::NCSR, 0);
  // The table stays full, so the refusal is repeated for each bond of the topology.
  EXPECT_EQ(count_msg(223), K::NBND);
}

TEST_F(Derivation, CystineBridgeGetsTheDisulfideGroups) {
  generate("ACGGCA");
  // Residues 2 and 5 are the two cysteines of ACGGCA.
  const int pair[2] = {2, 5};
  PATCH_MODULE::PATCH(6, pair, "DISU", 1);
  // The patch works on the finished model, so the dihedral index, the atom count and the selection
  // are brought up to date again before restraints are made from them.
  PATCH_MODULE::index_dihedrals();
  M::NATMP = M::NATM;
  select_all();
  ASSERT_EQ(M::NSS, 1);
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(kind("STEREO"));
  const int sg2 = atom(2, "SG"), sg5 = atom(5, "SG"), cb2 = atom(2, "CB"), cb5 = atom(5, "CB");
  // A multiset, because several cosine terms may share the same group, form and atoms.
  std::multiset<std::tuple<int, int, std::vector<int>>> got;  // group, form, atoms
  for (const Rsr& r : all())
    if (r.group >= 18 && r.group <= 20) got.insert({r.group, r.form, r.atoms});
  // A bond, angle or dihedral is the same read from either end, so the atoms are compared forwards
  // and backwards.
  auto has = [&](int group, std::vector<int> atoms) {
    for (const auto& [g, f, a] : got) {
      std::vector<int> rev(a.rbegin(), a.rend());
      if (g == group && (a == atoms || rev == atoms)) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(18, {sg2, sg5}));
  EXPECT_TRUE(has(19, {cb2, sg2, sg5}));
  EXPECT_TRUE(has(19, {sg2, sg5, cb5}));
  EXPECT_TRUE(has(20, {cb2, sg2, sg5, cb5}));
  std::set<int> groups;
  for (const auto& [g, f, a] : got) groups.insert(g);
  // Group 18 holds the bridge's bond, 19 its angles and 20 its dihedral. The set must contain
  // exactly these, so none of the three may be missing.
  EXPECT_EQ(groups, (std::set<int>{18, 19, 20}));
  // The same atom names outside cysteines keep the ordinary groups.
  const int names[2] = {cb2, atom(3, "CA")};
  EXPECT_EQ(R_STEREO_MODULE::IDISULFIDE(names, 2), 1);
}

// ---------------------------------------------------------------------------
// Static non-bonded pairs

// Interleukin-2's heavy atoms (tests/data/structdata/il2_heavy.pdb) placed
// on a model generated from its own residues; the hydrogens keep no
// coordinates and take no part.
class NonBonded : public Derivation {
 protected:
  void SetUp() override {
    Derivation::SetUp();
    std::vector<std::string> names;
    std::vector<velk_test::Il2Atom> atoms;
    ASSERT_TRUE(velk_test::read_il2(names, atoms)) << "fixture il2_heavy.pdb";
    generate(names);
    // Unset first: atoms that the fixture does not name, the hydrogens, keep the mark -999 and are
    // passed over by the reference loop below.
    for (int i = 1; i <= M::NATM; ++i) M::X(i) = M::Y(i) = M::Z(i) = -999.0f;
    for (const velk_test::Il2Atom& a : atoms) {
      const int i = atom(a.residue, a.name);
      ASSERT_GT(i, 0) << a.residue << ":" << a.name;
      M::X(i) = a.x;
      M::Y(i) = a.y;
      M::Z(i) = a.z;
    }
  }
  // The pairs (i, j) of a plain double loop over the first selection and
  // the later atoms, in that order.
  static std::vector<std::vector<int>> double_loop(float shell, const std::function<bool(int, int)>& extra) {
    std::vector<std::vector<int>> out;
    for (int k = 1; k <= M::NATMS(1); ++k) {
      const int i = M::INDATS(k, 1);
      for (int j = i + 1; j <= M::NATM; ++j) {
        if (M::X(i) == -999.0f || M::X(j) == -999.0f) continue;
        const float d = ALGEBRA_ROUTINES::DIST1(M::X(i), M::Y(i), M::Z(i), M::X(j), M::Y(j), M::Z(j));
        if (d < shell && extra(i, j)) out.push_back({i, j});
      }
    }
    return out;
  }
  // GETHASH is true for a pair that may interact, hence the negation. It looks the pair up in the
  // tables of HASH_COMMON, so the answer fits the exclusions built there last; the tests call it
  // after MAKE_RESTRAINTS for that reason.
  static bool excluded(int i, int j) {
    return !RESTRAINT_ROUTINES::GETHASH(i, j, {M::IATTYP.data(), M::IATTYP.size()},
                                        {M::IRESATM.data(), M::IRESATM.size()}, M::NATM,
                                        {HASH_COMMON::NENTRIES.data(), HASH_COMMON::NENTRIES.size()},
                                        {HASH_COMMON::IENTRY.data(), HASH_COMMON::IENTRY.size()},
                                        {HASH_COMMON::JENTRY.data(), HASH_COMMON::JENTRY.size()}, 0, DA::NBUCKETS, 4,
                                        DA::MAXATM);
  }
  static std::vector<std::vector<int>> made_pairs() {
    std::vector<std::vector<int>> out;
    for (const Rsr& r : all()) out.push_back(r.atoms);
    return out;
  }
};

TEST_F(NonBonded, CellSearchGivesTheDoubleLoopsPairsInItsOrder) {
  Settings s = kind("SPHERE");
  s.contact_shell = 4.0f;
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  const auto expected = double_loop(4.0f, [](int i, int j) { return !excluded(i, j); });
  ASSERT_GT(expected.size(), 1000u);
  // Compares whole lists, so the order of the pairs counts as well as their number. The floor of
  // 1000 above keeps an empty result on both sides from passing.
  EXPECT_EQ(made_pairs(), expected);
  for (const Rsr& r : all()) {
    ASSERT_EQ(r.form, 1);
    ASSERT_EQ(r.group, 5);
    const int ti = M::IATTYP(r.atoms[0]), tj = M::IATTYP(r.atoms[1]);
    // The contact distance is the sum of the two radii times the default factor 0.82, so radii of
    // 1.5 and 1.7 would give 2.624.
    ASSERT_FLOAT_EQ(r.prm[0], (RADII_COMMON::VDWCNT(ti, 1) + RADII_COMMON::VDWCNT(tj, 1)) * 0.82f);
    ASSERT_EQ(r.prm[1], 1.0f);
  }
  // Only the 1-4 pairs of the dihedrals for SPHERE14.
  std::set<std::pair<int, int>> ends;
  // The end atoms are stored with the smaller index first, because that is how the reference loop
  // hands over its pairs. A dihedral listed as 9, 7, 5, 2 is thus found as (2, 9). Being a set, it
  // also folds together dihedrals that share both ends.
  for (int d = 1; d <= K::NDIH; ++d)
    ends.insert({std::min(K::IATD(1, d), K::IATD(4, d)), std::max(K::IATD(1, d), K::IATD(4, d))});
  s.kind = "SPHERE14";
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  EXPECT_EQ(made_pairs(), double_loop(4.0f, [&](int i, int j) { return ends.count({i, j}) > 0; }));
  EXPECT_GT(R::NCSR, 100);
}

TEST_F(NonBonded, CoulombAndLennardJonesPairsAndTheReport) {
  Settings s = kind("COULOMB");
  s.contact_shell = 6.0f;
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  // On top of the exclusions, a pair needs a charge on both atoms; one neutral partner is enough
  // to drop it.
  const auto charged = double_loop(
      6.0f, [](int i, int j) { return !excluded(i, j) && M::CHARGE(i) != 0.0f && M::CHARGE(j) != 0.0f; });
  EXPECT_EQ(made_pairs(), charged);
  for (const Rsr& r : all()) ASSERT_EQ(r.prm, (std::vector<float>{M::CHARGE(r.atoms[0]), M::CHARGE(r.atoms[1])}));
  // Kept now, because the next call runs without the add switch and replaces the store.
  const int ncoulomb = R::NCSR;

  s.kind = "LJ";
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  EXPECT_EQ(made_pairs(), double_loop(6.0f, [](int i, int j) { return !excluded(i, j); }));
  for (const Rsr& r : all()) ASSERT_EQ(r.form, 5);

  // The last report: nine lines and an empty one.
  const auto lines = unit6();
  // Two reports have been written by now, so the search runs from the end to find the one of the
  // LJ call.
  auto last = std::find_if(lines.rbegin(), lines.rend(),
                           [](const std::string& l) { return l.rfind("r_nonb_pair____> All atoms", 0) == 0; });
  ASSERT_NE(last, lines.rend());
  // base() of a reverse iterator points one past the element it stands for, so base() - 1 is the
  // first line of the report. From there to base() + 9 makes ten lines: the nine of the report and
  // the empty one.
  const std::vector<std::string> report(last.base() - 1, last.base() + 9);
  const std::string natm = std::to_string(M::NATM);
  const std::vector<std::string> expected = {
      "r_nonb_pair____> All atoms, selected atoms    : " + std::string(10 - natm.size(), ' ') + natm +
          std::string(10 - natm.size(), ' ') + natm,
      "r_nonb_pair____> 1--4 pairs only              :          F",
      "r_nonb_pair____> Intersegment restraints      :          T",
      "r_nonb_pair____> NONBONDED_SEL_ATOMS          :          1",
      "r_nonb_pair____> CONTACT_SHELL                :       6.00",
      "r_nonb_pair____> RADII_FACTOR                 :         0.82000",
      "r_nonb_pair____> New soft sphere   restraints :          0",
      "r_nonb_pair____> New Lennard-Jones restraints : " + velk::fmt_I(R::NCSR, 10),
      "r_nonb_pair____> New Coulomb       restraints :          0",
      "",
  };
  EXPECT_EQ(report, expected);
  EXPECT_GT(ncoulomb, 100);
}

// The restraints of the heavy atoms (every entry fully selected) and their
// contacts bring a perturbed interleukin-2 back below the energy of the
// crystal structure.
TEST_F(NonBonded, StereoAndContactRestraintsAreMinimised) {
  // Narrows selection 1 to the atoms with coordinates. The flags of the hydrogens are cleared and
  // the list is rebuilt from the front, so the flags, the list and the two counts agree again.
  int n = 0;
  for (int i = 1; i <= M::NATM; ++i) {
    M::PICATM(i, 1) = M::X(i) != -999.0f;
    if (M::PICATM(i, 1)) M::INDATS(++n, 1) = i;
  }
  M::NATMS(1) = M::NATMSP = n;
  Settings s = kind("STEREO");
  // No restraint has as many as 99 atoms, so this threshold asks for every atom of a restraint to
  // be selected. A restraint with a hydrogen in it would have no position to work on.
  s.min_selected = 99;
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  const int stereo = R::NCSR;
  // Added to the stereo restraints instead of replacing them. With nonbonded_sel_atoms at 0 both
  // atoms of a contact must be selected, which keeps the hydrogens out here too.
  s = kind("SPHERE", true);
  s.nonbonded_sel_atoms = 0;
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  ASSERT_GT(stereo, 4000);
  ASSERT_GT(R::NCSR, stereo);
  for (int k = 1; k <= R::NCSR; ++k)
    for (int atom : restraint(k).atoms) ASSERT_TRUE(M::PICATM(atom, 1)) << "restraint " << k;

  // Leaves the energy to the restraints alone: no pseudo atoms, no symmetry terms, and a scale of
  // 1 for each physical group. PREPPDF then runs once before the first evaluation, and the same
  // run settings go to the later calls.
  PSEUDO_COMMON::NPSEUDO = 0;
  SYMMETRY_COMMON::NSEGSYM = 0;
  for (int g = 1; g <= R::NPHYCNS; ++g) SCHED_COMMON::SCALN(g, 1) = 1.0f;
  SCHED_COMMON::IMETHN(1) = 1;
  OF::RunSettings run;
  OF::PREPPDF(run);
  const float crystal = OF::OBJFUNC(false, false, run);
  // The fixed seed gives the same shifts from run to run with a given standard library. They have
  // mean 0 and a standard deviation of 0.2 per coordinate.
  std::mt19937 rng(11);
  std::normal_distribution<float> shift(0.0f, 0.2f);
  for (int k = 1; k <= n; ++k) {
    const int i = M::INDATS(k, 1);
    M::X(i) += shift(rng);
    M::Y(i) += shift(rng);
    M::Z(i) += shift(rng);
  }
  const float perturbed = OF::OBJFUNC(false, false, run);
  // Makes sure the shifts have really spoilt the structure; otherwise the comparison after the
  // minimisation would prove little.
  ASSERT_GT(perturbed, 2.0f * crystal);
  int status = -1;
  CG_ROUTINES::CONMIN(status, 1000, 1e-4f, run);
  const float minimised = OF::OBJFUNC(false, false, run);
  EXPECT_NE(status, 3);
  EXPECT_LT(minimised, crystal);
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 0) << "no error on the way";
}

// Small hand-made models for the selection, cutoff and atom-type rules.
TEST_F(Derivation, NonBondedCandidateRules) {
  struct Case {
    const char* what;
    std::vector<int> selected;  // the first selection, all others unselected
    int sel_atoms;              // NONBONDED_SEL_ATOMS
    std::vector<std::vector<float>> xyz;
    std::vector<int> residue, type;
    std::vector<std::vector<int>> pairs;
    int msg597 = 0;
  };
  const std::vector<float> far = {50, 50, 50};
  // Puts n atoms 100 apart along the x axis, far beyond any contact, and then moves the named ones
  // into place. In a model of 20 atoms just the placed ones can therefore form pairs.
  auto model = [&](std::vector<std::pair<int, std::vector<float>>> placed, int n) {
    std::vector<std::vector<float>> xyz;
    for (int i = 1; i <= n; ++i) xyz.push_back({100.0f * i, 0, 0});
    for (auto& [i, p] : placed) xyz[i - 1] = p;
    return xyz;
  };
  const int t = 1;                           // a defined type
  const int saved_undefined = SPECIAL_COMMON::IATUND;
  const int u = SPECIAL_COMMON::IATUND = 3;  // the undefined type, a type index like any other
  // In the first case atoms 5, 10 and 20 are all in contact and 10 alone is selected. Atom 10
  // pairs with the later atom 20, but 5 does not pair with 10, since the first atom of a pair must
  // be a selected one. With NONBONDED_SEL_ATOMS at 0 the pair 10, 20 goes as well.
  const Case cases[] = {
      {"a later unselected atom pairs with a selected one", {10}, 1,
       model({{5, {0, 0, 0}}, {10, {1, 0, 0}}, {20, {0, 1, 0}}}, 20), std::vector<int>(20, 1),
       std::vector<int>(20, t), {{10, 20}}},
      {"both selected when NONBONDED_SEL_ATOMS is 0", {10}, 0,
       model({{5, {0, 0, 0}}, {10, {1, 0, 0}}, {20, {0, 1, 0}}}, 20), std::vector<int>(20, 1),
       std::vector<int>(20, t), {}},
      {"exactly at the contact shell is out", {1, 2}, 1, model({{1, {0, 0, 0}}, {2, {4, 0, 0}}}, 2), {1, 2},
       {t, t}, {}},
      {"undefined types in one residue never pair", {1, 2, 3}, 1,
       model({{1, {0, 0, 0}}, {2, {1, 0, 0}}, {3, {0, 1, 0}}}, 3), {1, 1, 2}, {u, u, u}, {{1, 3}, {2, 3}}},
      {"a type index of 0 is reported and makes nothing", {1, 2}, 1, model({{1, {0, 0, 0}}, {2, {1, 0, 0}}}, 2),
       {1, 2}, {0, t}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.xyz.size());
    M::NATM = M::NATMP = n;
    M::NRES = 2;
    M::NSEGM = 1;
    // The single segment ends at atom n. The cases differ in size, so this has to follow the model
    // like the other counts.
    M::IATMS2(1) = n;
    for (int i = 1; i <= n; ++i) {
      M::X(i) = c.xyz[i - 1][0];
      M::Y(i) = c.xyz[i - 1][1];
      M::Z(i) = c.xyz[i - 1][2];
      M::IRESATM(i) = c.residue[i - 1];
      M::IATTYP(i) = c.type[i - 1];
      // Cleared for each atom of the model before the selected ones are flagged below, since the
      // flags of the case before are still there.
      M::PICATM(i, 1) = false;
    }
    M::NATMS(1) = static_cast<int>(c.selected.size());
    for (std::size_t k = 0; k < c.selected.size(); ++k) {
      M::INDATS(static_cast<int>(k) + 1, 1) = c.selected[k];
      M::PICATM(c.selected[k], 1) = true;
    }
    Settings s = kind("SPHERE");
    s.nonbonded_sel_atoms = c.sel_atoms;
    const int before = count_msg(597);
    MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
    std::vector<std::vector<int>> got;
    for (const Rsr& r : all()) got.push_back(r.atoms);
    EXPECT_EQ(got, c.pairs);
    EXPECT_EQ(count_msg(597) - before, c.msg597);
  }
  // IATUND is global and is put back before the radii check, which uses types 1 and 2 as ordinary
  // ones.
  SPECIAL_COMMON::IATUND = saved_undefined;
  // Radii 1.5 and 1.7 with RADII_FACTOR 0.8.
  RADII_COMMON::VDWCNT(1, 1) = 1.5f;
  // Works on the two-atom model of the last case, whose atom 1 had type index 0 and gets a proper
  // type here. The expected distance is (1.5 + 1.7) * 0.8 = 2.56.
  RADII_COMMON::VDWCNT(2, 1) = 1.7f;
  M::IATTYP(1) = 1;
  M::IATTYP(2) = 2;
  M::X(2) = 1.0f;
  M::NATMS(1) = 1;
  M::INDATS(1, 1) = 1;
  Settings s = kind("SPHERE");
  s.radii_factor = 0.8f;
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  ASSERT_GE(R::NCSR, 1);
  EXPECT_FLOAT_EQ(restraint(1).prm[0], 2.56f);
}

// ---------------------------------------------------------------------------
// Secondary structure

TEST_F(Derivation, HelixOfFourResiduesAndItsCounts) {
  generate(kCrambin);
  struct Case {
    const char* first;
    const char* last;
    int mainchain, hbonds, helix;
  };
  // Four residues: CA and O at d = 2 (2 each) and 3 (1 each), O-CA at d = 2, 3.
  // Twelve: 12 phi/psi, 8 hydrogen bonds; CA and O 10+9+...+3 = 52 each, O-CA 10+9+8+7+6 = 40.
  const Case cases[] = {{"10", "13", 4, 0, 9}, {"20", "31", 12, 8, 144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    Settings s = kind("ALPHA");
    const std::string ids[2] = {c.first, c.last};
    s.range_ids = ids;
    MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
    int mainchain = 0, hbonds = 0, helix = 0;
    for (const Rsr& r : all()) {
      // Each comparison adds 1 or 0. A main-chain restraint ties phi and psi together, so it has
      // two times four atoms; the group, the form and the size must fit at once.
      mainchain += r.group == 25 && r.form == 9 && r.atoms.size() == 8;
      hbonds += r.group == 8;
      helix += r.group == 27;
    }
    EXPECT_EQ(mainchain, c.mainchain);
    EXPECT_EQ(hbonds, c.hbonds);
    EXPECT_EQ(helix, c.helix);
  }
  // Glycine 20 takes the helix class of its own type.
  const int a = static_cast<int>(MDT_MDT_COMMON::MNCHCLS.find('A')) + 1, gly = M::IRESTYP(20);
  // The store still holds the last case, the range from 20 to 31, so its first restraint belongs
  // to residue 20.
  const Rsr g = restraint(1);
  EXPECT_EQ(g.atoms[1], M::IDIHRES(2, 2, 20));
  EXPECT_EQ(g.prm[1], CMPCSR_COMMON::AMNCH(1, a, gly));
  EXPECT_EQ(g.prm[5], CMPCSR_COMMON::RMNCH(a, gly));
}

TEST(DerivationOptions, LocalModeIsTheWordLocalInAnyCaseAmongAnyOfTheValues) {
  using V = std::vector<std::string>;
  // A value must be the whole word once blanks and case are set aside, so "LOCALS" and "LOCAL
  // GLOBAL" in one string do not count. The word may stand at any place in the list, and an empty
  // list means no.
  const std::pair<V, bool> cases[] = {{{"LOCAL"}, true},
                                      {{"local"}, true},
                                      {{"  Local "}, true},
                                      {{"MERGE_AGREEING", "LOCAL"}, true},
                                      {{"LOCAL", "MERGE_AGREEING"}, true},
                                      {{"GLOBAL"}, false},
                                      {{"LOCAL GLOBAL"}, false},
                                      {{""}, false},
                                      {{}, false},
                                      {{"LOCALS"}, false}};
  // back() must not be called on an empty vector, so the failure text is chosen by a test for that
  // case.
  for (const auto& [words, local] : cases)
    EXPECT_EQ(MAKE_RESTRAINTS_MODULE::local_mode(words), local) << (words.empty() ? "" : words.back());
}

TEST(DerivationOptions, MergingIsTheWordMergeAgreeingAmongAnyOfTheValues) {
  using V = std::vector<std::string>;
  // The same matching as for the local mode: neither the shortened "MERGE" nor the longer
  // "MERGE_AGREEING_NOT" is taken for the word.
  const std::pair<V, bool> cases[] = {{{"MERGE_AGREEING"}, true},          {{"LOCAL", "merge_agreeing"}, true},
                                      {{" Merge_Agreeing "}, true},        {{"LOCAL"}, false},
                                      {{"MERGE"}, false},                  {{}, false},
                                      {{"MERGE_AGREEING_NOT"}, false}};
  for (const auto& [words, merge] : cases)
    EXPECT_EQ(MAKE_RESTRAINTS_MODULE::merge_mode(words), merge) << (words.empty() ? "" : words.back());
}

TEST_F(Derivation, RangeIdentifiersThatNameNoResidue) {
  // An identifier that names no residue is reported (277) and stands for
  // index 0, outside the model: "99" to "3" makes the helix of residues 1
  // to 3, "2" to "99" none (the range runs backwards), and the strand from
  // "2" down to index 0 takes residue 2 (residue 1 has no phi).  Fewer than
  // two identifiers end the kind (945).
  generate("GAGAGA");
  struct Case {
    std::vector<std::string> ids;
    const char* word;
    int not_found, ended;
    bool restraints;
  };
  // The identifiers "2" and "99" appear twice on purpose. With the second one standing for index
  // 0, the helix sees a backward range and makes nothing, while the strand walks down from 2 and
  // makes a restraint.
  const Case cases[] = {
      {{"99", "3"}, "ALPHA", 1, 0, true},  {{"2", "99"}, "ALPHA", 1, 0, false},
      {{"2", "99"}, "STRAND", 1, 0, true}, {{"3"}, "ALPHA", 0, 1, false},
      {{}, "STRAND", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.ids.size()));
    R::NCSR = R::NICSR = R::NATMCNS = R::NPRMCNS = 0;
    Settings s = kind(c.word);
    s.range_ids = c.ids;
    // The log is cumulative, so the counts before the call are taken off to leave the messages of
    // this case.
    const int before277 = count_msg(277), before945 = count_msg(945);
    MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
    EXPECT_EQ(count_msg(277) - before277, c.not_found);
    EXPECT_EQ(count_msg(945) - before945, c.ended);
    EXPECT_EQ(R::NCSR > 0, c.restraints);
  }
}

TEST_F(Derivation, StrandWalksEitherWayAndProlineTakesItsClass) {
  generate("AAAAAAAAAAAAAAAAAAPAAAAAAA");
  Settings s = kind("STRAND");
  // Given from high to low: 20 down to 15 is six residues with one restraint each, and residue 19,
  // the proline, lies inside the range.
  const std::string ids[2] = {"20", "15"};
  s.range_ids = ids;
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  ASSERT_EQ(R::NCSR, 6);
  const int b = static_cast<int>(MDT_MDT_COMMON::MNCHCLS.find('B')) + 1;
  const int p = static_cast<int>(MDT_MDT_COMMON::MNCHCLS.find('P')) + 1;
  for (int k = 1; k <= 6; ++k) {
    // The restraints follow the walk, so k = 1 is residue 20 and k = 6 is residue 15.
    const int residue = 21 - k;
    const Rsr r = restraint(k);
    EXPECT_EQ(r.atoms[0], M::IDIHRES(1, 2, residue));
    const int cls = residue == 19 ? p : b;
    EXPECT_EQ(r.prm[1], CMPCSR_COMMON::AMNCH(1, cls, M::IRESTYP(residue))) << residue;
  }
}

TEST_F(Derivation, SheetLaddersPairTheStrands) {
  generate(std::string(40, 'A'));
  struct Case {
    const char* a;
    const char* b;
    int n;
    float mean;
    std::vector<std::pair<std::string, std::string>> bonds;  // "N:10" style names of each pair
  };
  // A negative count makes an antiparallel ladder: the first strand goes up by two residues and
  // the second down, from 10 and 30 to 12 and 28, with mean 2.91. A positive count is parallel
  // with mean 2.92, both strands going up in turn. A count of 0 gives the single named bond. The
  // fifth case stops after three bonds because the next one would need residue 42 of 40.
  const Case cases[] = {
      {"N:10", "O:30", -4, 2.91f, {{"N:10", "O:30"}, {"O:10", "N:30"}, {"N:12", "O:28"}, {"O:12", "N:28"}}},
      {"N:10", "O:30", 3, 2.92f, {{"N:10", "O:30"}, {"O:10", "N:32"}, {"N:12", "O:32"}}},
      {"N:10", "O:30", 1, 2.92f, {{"N:10", "O:30"}}},
      {"N:10", "O:30", 0, 2.91f, {{"N:10", "O:30"}}},
      {"N:36", "O:38", 5, 2.92f, {{"N:36", "O:38"}, {"O:36", "N:40"}, {"N:38", "O:40"}}},  // then leaves the chain
      {"O:10", "O:30", 2, 0.0f, {}},
      {"N:10", "Q:30", 2, 0.0f, {}},
  };
  // Splits "N:10" at the colon into the atom name before it and the residue index after it, then
  // looks the atom up in the model.
  auto id = [](const std::string& s) {
    const auto colon = s.find(':');
    return atom(std::stoi(s.substr(colon + 1)), s.substr(0, colon));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b + " " + std::to_string(c.n));
    Settings s = kind("SHEET");
    const std::string ids[2] = {c.a, c.b};
    s.sheet_atoms = ids;
    s.sheet_hbonds = c.n;
    MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
    ASSERT_EQ(R::NCSR, static_cast<int>(c.bonds.size()));
    for (int k = 1; k <= R::NCSR; ++k) {
      const Rsr r = restraint(k);
      EXPECT_EQ(r.atoms, (std::vector<int>{id(c.bonds[k - 1].first), id(c.bonds[k - 1].second)})) << k;
      EXPECT_EQ(r.prm[0], c.mean);
      EXPECT_EQ(r.prm[1], 0.14f);
      EXPECT_EQ(r.group, 8);
    }
  }
  // One message for each of the two cases that make nothing: the pair of two oxygens and the atom
  // name Q, which the model does not have.
  EXPECT_EQ(count_msg(433), 1);
  EXPECT_EQ(count_msg(432), 1);
  // Three identifiers: message 426 and the first two are used.
  Settings s = kind("SHEET");
  const std::string three[3] = {"N:10", "O:30", "N:5"};
  s.sheet_atoms = three;
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  EXPECT_EQ(count_msg(426), 1);
  EXPECT_EQ(R::NCSR, 1);
}

// ---------------------------------------------------------------------------
// User and one-atom restraints

TEST_F(Derivation, UserDistancesPairTheSecondAndThirdSelections) {
  generate("GAGAG");
  // Selection 2 holds atoms 5 and 6, selection 3 holds 6 and 9. Of the four combinations 6 with 6
  // is an atom with itself and is dropped, which leaves the three pairs expected below.
  M::NATMS(2) = 2;
  M::INDATS(1, 2) = 5;
  M::INDATS(2, 2) = 6;
  M::NATMS(3) = 2;
  M::INDATS(1, 3) = 6;
  M::INDATS(2, 3) = 9;
  struct Case {
    std::vector<float> definition;
    int made;  // restraints
    int refused;  // message 946
  };
  // In a definition the first number is the form, the fifth the number of atoms and the sixth the
  // number of parameters, which start at the eighth. Numbers are rounded, so 2.6 and 2.5 both mean
  // form 3. A refused definition makes no restraint and writes message 946 once.
  const Case cases[] = {
      {{2.6f, 1, 1, 3, 2, 2, 0, 3.5f, 0.2f}, 3, 0},
      {{2.5f, 1, 1, 3, 2, 2, 0, 3.5f, 0.2f}, 3, 0},
      {{3, 1, 1, 3, 3, 2, 0, 3.5f, 0.2f}, 0, 1},     // three atoms
      {{11, 1, 1, 3, 2, 2, 0, 3.5f, 0.2f}, 0, 1},    // no such form
      {{3, 1, 1, 3, 2, 4, 0, 3.5f, 0.2f}, 0, 1},     // more parameters than given
      {{3, 1, 1, 3, 2}, 0, 1},                        // no parameter count
  };
  for (const Case& c : cases) {
    Settings s = kind("USER_DISTANCE");
    s.user_definition = c.definition;
    const int before = count_msg(946);
    MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
    EXPECT_EQ(count_msg(946) - before, c.refused);
    ASSERT_EQ(R::NCSR, c.made);
    if (c.made == 0) continue;
    const std::vector<std::vector<int>> pairs = {{5, 6}, {5, 9}, {6, 9}};
    for (int k = 1; k <= 3; ++k) {
      const Rsr r = restraint(k);
      EXPECT_EQ(r.atoms, pairs[k - 1]);
      EXPECT_EQ(r.form, 3);
      EXPECT_EQ(r.prm, (std::vector<float>{3.5f, 0.2f}));
    }
  }
  // Message 436 is expected from each of the six calls, the refused ones included.
  EXPECT_EQ(count_msg(436), 6);
  // A span of 1 and more, by magnitude, drops the pairs within one residue.
  R::NRANG1 = 1;
  Settings s = kind("USER_DISTANCE");
  const std::vector<float> def = {3, 1, 1, 3, 2, 2, 0, 3.5f, 0.2f};
  s.user_definition = def;
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
  for (const Rsr& r : all()) EXPECT_NE(M::IRESATM(r.atoms[0]), M::IRESATM(r.atoms[1]));
}

TEST_F(Derivation, OneAtomRestraintsCopyTheClassRestraint) {
  generate("GAG");
  ALLOC_ROUTINES::UPDATE_MAXACNS(0, 5, 20, 5);
  ALLOC_ROUTINES::UPDATE_MATTMOD_MGRPATM(0, 5, 5);
  R::NACSR = 2;
  R::NPRMACNS = 3;
  // The last two numbers of a row are the counts of atoms and parameters. Class restraint 1 has
  // one atom and two parameters, restraint 2 has two atoms and one parameter.
  const int desc[2][6] = {{3, 1, 7, 3, 1, 2}, {3, 1, 7, 3, 2, 1}};  // feature 7: one atom
  for (int r = 1; r <= 2; ++r)
    for (int f = 1; f <= 6; ++f) R::ITACSR(f, r) = desc[r - 1][f - 1];
  // Restraint 1 takes its two parameters from place 1 of PACSR and restraint 2 its single one from
  // place 3, which adds up to the three parameters counted above.
  R::IPACSR(1) = 1;
  R::IPACSR(2) = 3;
  R::PACSR(1) = 0.0f;
  R::PACSR(2) = 1.0f;
  R::PACSR(3) = 5.0f;
  R::IARSR(1) = 1;  // class 1: a one-atom restraint
  R::IARSR(2) = 2;  // class 2: a two-atom restraint, refused
  R::IARSR(3) = 0;  // class 3: none
  M::NATMS(1) = 4;
  // One atom for each outcome: atom 3 has class 1 and gets its restraint, atom 4 has no class,
  // atom 5 has the class whose restraint is refused, and atom 6 has a class without one.
  const int atoms[4] = {3, 4, 5, 6}, classes[4] = {1, 0, 2, 3};
  for (int k = 0; k < 4; ++k) {
    M::INDATS(k + 1, 1) = atoms[k];
    M::IATTA(atoms[k]) = classes[k];
  }
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(kind("ONE_ATOM"));
  ASSERT_EQ(R::NCSR, 1);
  const Rsr r = restraint(1);
  EXPECT_EQ(r.atoms, std::vector<int>{3});
  EXPECT_EQ(r.form, 3);
  EXPECT_EQ(r.prm, (std::vector<float>{0.0f, 1.0f}));
  EXPECT_EQ(count_msg(599), 1);
  EXPECT_EQ(count_msg(601), 1);
  EXPECT_EQ(count_msg(600), 1);
  EXPECT_EQ(count_msg(598), 1);

  // With no atom-class restraints at all (the project's own parameter
  // library) one message says so, not one per atom.
  R::NACSR = 0;
  R::NCSR = R::NICSR = 0;
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(kind("ONE_ATOM"));
  EXPECT_EQ(R::NCSR, 0);
  EXPECT_EQ(count_msg(763), 1);
  EXPECT_EQ(count_msg(599), 1);
  EXPECT_EQ(count_msg(600), 1);
  EXPECT_EQ(count_msg(598), 2);
}

}  // namespace

// ---------------------------------------------------------------------------
// Distances from templates

namespace {

namespace AL = ALIGN_COMMON;
namespace MD = MDT_DAT_COMMON;

// The model GAGA with two templates of the same sequence whose atoms lie
// where the case puts them; selections 2 and 3 are the C-alpha atoms.
class TemplateDistances : public Derivation {
 protected:
  void SetUp() override {
    Derivation::SetUp();
    {
      using namespace SIGMA_COMMON;
      RDLIB_ROUTINES::RDAMOD(11, kLib + "/modprm.lib", NX, NA, A, NMOD, MOST_CONSTANTS::MAXNA, MOST_CONSTANTS::MAXNX,
                             MOST_CONSTANTS::MAXAMOD);
    }
    generate("GAGA");
    // Three alignment entries are needed: two templates and, as the third, the model. The arrays
    // must be large enough before the loops below write to them.
    ALLOC_ROUTINES::AMAXSEQ(0, 3, DA::MAXRES, DA::MAXATM);
    ALLOC_ROUTINES::AMAXRES(0, DA::MAXRES, 3, 9, 4, 50);
    ALLOC_ROUTINES::AMAXATM(0, DA::MAXATM, 3, 5);
    AL::NALN = 4;
    for (int e = 1; e <= 3; ++e) {
      AL::NRESN(e) = 4;
      for (int p = 1; p <= 4; ++p) {
        // Position p of the alignment is residue p in each entry, so there are no gaps until a
        // test puts a 0 into IALN. The letters follow the sequence GAGA, with G at odd positions.
        AL::IALN(p, e) = AL::INVALN(p, e) = p;
        AL::IRESTYPN(p, e) = M::IRESTYP(p);
        AL::CALN(p, e) = p % 2 ? "G" : "A";
      }
    }
    for (int t = 1; t <= 2; ++t) {
      MD::ACCEPTS(t) = true;
      // The templates take the atom names and numbering of the model, so an atom number found in
      // the model can be used for a template as well. Coordinates stay undefined until place sets
      // them.
      MD::NATMN(t) = M::NATM;
      for (int r = 1; r <= 4; ++r) {
        MD::IATMR1N(r, t) = M::IATMR1(r);
        MD::ACC(r, t) = 0.0f;
        MD::NEIGH(r, t) = 0;
      }
      for (int a = 1; a <= M::NATM; ++a) {
        MD::ATMNAMN(a, t) = M::ATMNAM(a);
        MD::XN(a, t) = MD::YN(a, t) = MD::ZN(a, t) = ALGEBRA_ROUTINES::UNDEF_R;
      }
    }
    for (int s = 2; s <= 3; ++s) {
      M::NATMS(s) = 4;
      for (int r = 1; r <= 4; ++r) M::INDATS(r, s) = atom(r, "CA");
    }
    // The explicit exclusion of the first two C-alpha atoms is the only
    // entry of the excluded-pair hash.
    R::NEXCL = 1;
    R::IEXCL(1, 1) = atom(1, "CA");
    R::IEXCL(2, 1) = atom(2, "CA");
    RESTRAINT_ROUTINES::MKEXCL(R::NEXCL, MAKE_RESTRAINTS_MODULE::csp(R::IEXCL), {}, 0, {}, 0, {}, 0, false, false,
                               false, true, MAKE_RESTRAINTS_MODULE::sp(HASH_COMMON::NENTRIES),
                               MAKE_RESTRAINTS_MODULE::sp(HASH_COMMON::IENTRY),
                               MAKE_RESTRAINTS_MODULE::sp(HASH_COMMON::JENTRY), MAKE_RESTRAINTS_MODULE::csp(M::IATTYP),
                               MAKE_RESTRAINTS_MODULE::csp(M::IRESATM), M::NATM, 0, DA::NBUCKETS, 4, DA::MAXATM);
    // From now on two atoms must be at least one residue apart.
    R::NRANG1 = 1;
    R::NRANG2 = 9999;
  }
  void TearDown() override {
    for (int t = 1; t <= 2; ++t) MD::ACCEPTS(t) = false;
    Derivation::TearDown();
  }
  // The C-alpha atom of residue r of template t on the x axis at x.
  void place(int t, int r, float x) {
    // The number comes from the model, whose numbering the templates share.
    const int a = atom(r, "CA");
    MD::XN(a, t) = x;
    MD::YN(a, t) = MD::ZN(a, t) = 0.0f;
  }
  // (first residue, second residue, form, components, mean of the first
  // component) of every restraint made.
  static std::vector<std::tuple<int, int, int, int, float>> made() {
    std::vector<std::tuple<int, int, int, int, float>> out;
    for (const Rsr& r : all()) {
      // Form 3 starts with its mean. With several components the weights come first, so the first
      // mean follows them: for nmod = 2 the weights are prm[0] and prm[1], and the mean is prm[2].
      const float mean = r.form == 3 ? r.prm[0] : r.prm[static_cast<std::size_t>(r.nmod)];
      out.emplace_back(M::IRESATM(r.atoms[0]), M::IRESATM(r.atoms[1]), r.form, r.nmod, mean);
    }
    // Sorted, because the test is about which restraints are made and not about their order.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(TemplateDistances, PairsWithinTheLimitOfSomeTemplate) {
  using Made = std::vector<std::tuple<int, int, int, int, float>>;
  struct Case {
    const char* what;
    bool signed_span;
    bool second;          // template 2 is aligned (else all gaps)
    bool fourth_defined;  // template 1's residue 4 has coordinates
    Made expect;
  };
  // Template 1: C-alpha atoms at x = 0, 3, 6, 9.5; template 2 at 0, 3.5,
  // 7, 9.5.  Limit 6: (1, 3) lies on it in template 1; (2, 4) at 6.5 and
  // 6.0 is restrained by template 2 alone; (1, 2) is excluded.
  const Case cases[] = {
      {"one template, signed", true, false, true, Made{{2, 3, 3, 1, 3.0f}, {1, 3, 3, 1, 6.0f}, {3, 4, 3, 1, 3.5f}}},
      {"one template, both orders", false, false, true,
       Made{{1, 3, 3, 1, 6.0f}, {2, 3, 3, 1, 3.0f}, {3, 1, 3, 1, 6.0f}, {3, 2, 3, 1, 3.0f}, {3, 4, 3, 1, 3.5f},
            {4, 3, 3, 1, 3.5f}}},
      {"no coordinates for residue 4", true, false, false, Made{{1, 3, 3, 1, 6.0f}, {2, 3, 3, 1, 3.0f}}},
      {"two templates, one Gaussian each", true, true, true,
       Made{{1, 3, 4, 2, 6.0f}, {2, 3, 4, 2, 3.0f}, {2, 4, 4, 2, 6.5f}, {3, 4, 4, 2, 3.5f}}},
  };
  for (const Case& c : cases) {
    const float x1[4] = {0.0f, 3.0f, 6.0f, 9.5f}, x2[4] = {0.0f, 3.5f, 7.0f, 9.5f};
    for (int r = 1; r <= 4; ++r) {
      place(1, r, x1[r - 1]);
      place(2, r, x2[r - 1]);
      // A 0 puts a gap at this position of template 2, so that it has no equivalent residue there
      // and takes no part.
      AL::IALN(r, 2) = c.second ? r : 0;
    }
    // Unsetting x alone is enough to make the atom count as undefined. place sets it again at the
    // start of the next case.
    if (!c.fourth_defined) MD::XN(atom(4, "CA"), 1) = ALGEBRA_ROUTINES::UNDEF_R;
    empty_store();
    R_DISTANCE_MODULE::Settings s;
    s.limit = 6.0f;
    s.spline = false;
    s.signed_span = c.signed_span;
    s.cutoff = 0.0f;
    R_DISTANCE_MODULE::R_DISTANCE(s, 3);
    Made expect = c.expect;
    std::sort(expect.begin(), expect.end());
    const Made got = made();
    ASSERT_EQ(got.size(), expect.size()) << c.what;
    // Compared field by field, because the means need a tolerance while the residues, the form and
    // the number of components must be equal.
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(std::get<0>(got[k]), std::get<0>(expect[k])) << c.what;
      EXPECT_EQ(std::get<1>(got[k]), std::get<1>(expect[k])) << c.what;
      EXPECT_EQ(std::get<2>(got[k]), std::get<2>(expect[k])) << c.what;
      EXPECT_EQ(std::get<3>(got[k]), std::get<3>(expect[k])) << c.what;
      EXPECT_NEAR(std::get<4>(got[k]), std::get<4>(expect[k]), 1e-5) << c.what;
    }
  }
  // The model became the last entry; the equivalent atoms are the
  // templates' own C-alpha atoms.
  EXPECT_EQ(MD::NATMN(3), M::NATM);
  EXPECT_EQ(MD::INDATS2N(1, 4, 1), atom(4, "CA"));
  EXPECT_EQ(MD::INDATS2N(2, 1, 2), atom(1, "CA"));
}

TEST_F(TemplateDistances, EmptySelectionLeavesTheTemplateDataAlone) {
  // A value that a real run would replace by the number of atoms, as the test above checks. If it
  // is still there, the routine returned before it touched the template data.
  MD::NATMN(3) = -1;
  for (int s : {2, 3}) {
    const int saved = M::NATMS(s);
    M::NATMS(s) = 0;
    // Each selection is emptied in turn while the other keeps its four atoms, so either one alone
    // must be enough to stop the routine.
    R_DISTANCE_MODULE::R_DISTANCE(R_DISTANCE_MODULE::Settings{}, 3);
    EXPECT_EQ(R::NCSR, 0);
    EXPECT_EQ(MD::NATMN(3), -1);
    M::NATMS(s) = saved;
  }
}

// ---------------------------------------------------------------------------
// Interleukin-2 as model and, twice, as template: the cell searches of the
// distance restraints and the one-pass omega deletion against the plain
// algorithms they replace.

class Il2Templates : public NonBonded {
 protected:
  void SetUp() override {
    NonBonded::SetUp();
    {
      using namespace SIGMA_COMMON;
      RDLIB_ROUTINES::RDAMOD(11, kLib + "/modprm.lib", NX, NA, A, NMOD, MOST_CONSTANTS::MAXNA, MOST_CONSTANTS::MAXNX,
                             MOST_CONSTANTS::MAXAMOD);
    }
    ALLOC_ROUTINES::AMAXSEQ(0, 3, DA::MAXRES, DA::MAXATM);
    ALLOC_ROUTINES::AMAXRES(0, DA::MAXRES, 3, 9, 4, 50);
    ALLOC_ROUTINES::AMAXATM(0, DA::MAXATM, 3, 5);
    AL::NALN = M::NRES;
    for (int e = 1; e <= 3; ++e) {
      AL::NRESN(e) = M::NRES;
      for (int p = 1; p <= M::NRES; ++p) {
        AL::IALN(p, e) = AL::INVALN(p, e) = p;
        AL::IRESTYPN(p, e) = M::IRESTYP(p);
        AL::CALN(p, e) = "A";
      }
    }
    // Template 1 is the structure itself; template 2 is it moved by up to
    // 0.6 A per atom, so that the two disagree near the limit.
    for (int t = 1; t <= 2; ++t) {
      MD::ACCEPTS(t) = true;
      MD::NATMN(t) = M::NATM;
      for (int r = 1; r <= M::NRES; ++r) {
        MD::IATMR1N(r, t) = M::IATMR1(r);
        // Gives the residues values from 0 to 60 in steps of 10, so that restraints whose
        // parameters depend on them are not alike.
        MD::ACC(r, t) = 10.0f * static_cast<float>(r % 7);
        MD::NEIGH(r, t) = 0;
      }
      for (int a = 1; a <= M::NATM; ++a) {
        MD::ATMNAMN(a, t) = M::ATMNAM(a);
        // An undefined atom must keep exactly the value UNDEF_R; any shift would turn it into a
        // coordinate. Its shift is therefore 0, as it is for the whole of template 1.
        const bool placed = M::X(a) != ALGEBRA_ROUTINES::UNDEF_R;
        const float shift = t == 1 || !placed ? 0.0f : 0.6f * std::sin(static_cast<float>(a));
        MD::XN(a, t) = M::X(a) + shift;
        MD::YN(a, t) = M::Y(a) - shift;
        MD::ZN(a, t) = M::Z(a) + 0.5f * shift;
      }
    }
    // The tests below may call R_DISTANCE directly, so the table of excluded pairs is built here,
    // from the bonds, angles and dihedrals of the model.
    RESTRAINT_ROUTINES::MKEXCL(R::NEXCL, MAKE_RESTRAINTS_MODULE::csp(R::IEXCL), MAKE_RESTRAINTS_MODULE::csp(K::IATB),
                               K::NBND, MAKE_RESTRAINTS_MODULE::csp(K::IATA), K::NANG,
                               MAKE_RESTRAINTS_MODULE::csp(K::IATD), K::NDIH, true, true, false, false,
                               MAKE_RESTRAINTS_MODULE::sp(HASH_COMMON::NENTRIES),
                               MAKE_RESTRAINTS_MODULE::sp(HASH_COMMON::IENTRY),
                               MAKE_RESTRAINTS_MODULE::sp(HASH_COMMON::JENTRY), MAKE_RESTRAINTS_MODULE::csp(M::IATTYP),
                               MAKE_RESTRAINTS_MODULE::csp(M::IRESATM), M::NATM, 0, DA::NBUCKETS, 4, DA::MAXATM);
  }
  void TearDown() override {
    for (int t = 1; t <= 2; ++t) MD::ACCEPTS(t) = false;
    NonBonded::TearDown();
  }
  // Demands the same restraints in the same order with identical parameters. No tolerance is used,
  // so the two searches must also feed their numbers to the arithmetic in the same way.
  static bool same(const std::vector<Rsr>& a, const std::vector<Rsr>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
      if (a[k].form != b[k].form || a[k].nmod != b[k].nmod || a[k].feat != b[k].feat || a[k].group != b[k].group ||
          a[k].atoms != b[k].atoms || a[k].prm != b[k].prm)
        return false;
    return true;
  }
};

TEST_F(Il2Templates, DistanceRestraintsOfTheCellSearchAreThoseOfEveryPair) {
  // Selection 2: the first 60 residues; selection 3: every atom (the
  // hydrogens have no template coordinates and pair with nothing).
  M::NATMS(2) = M::NATMS(3) = 0;
  for (int i = 1; i <= M::NATM; ++i) {
    // The count is raised first and then used as the index, so the lists fill from place 1 and the
    // count ends as their length.
    if (M::IRESATM(i) <= 60) M::INDATS(++M::NATMS(2), 2) = i;
    M::INDATS(++M::NATMS(3), 3) = i;
  }
  struct Case {
    bool signed_span;
    float limit;
  } cases[] = {{false, 6.0f}, {true, 8.0f}, {false, 0.0f}};
  for (const Case& c : cases) {
    R_DISTANCE_MODULE::Settings s;
    s.limit = c.limit;
    s.spline = false;
    s.signed_span = c.signed_span;
    // The run over every pair is the reference. It is copied out of the store before the store is
    // emptied for the cell search, and nothing but this switch differs between the two runs.
    s.every_pair = true;
    empty_store();
    R_DISTANCE_MODULE::R_DISTANCE(s, 3);
    const std::vector<Rsr> reference = all();
    s.every_pair = false;
    empty_store();
    R_DISTANCE_MODULE::R_DISTANCE(s, 3);
    // With a limit of 0 no minimum number is asked for; the two runs still have to agree.
    if (c.limit > 0.0f) {
      EXPECT_GT(reference.size(), 1000u) << c.limit;
    }
    EXPECT_TRUE(same(all(), reference)) << "limit " << c.limit << ": " << R::NCSR << " made, "
                                        << reference.size() << " by every pair";
  }
}

TEST_F(Il2Templates, OmegaDeletionInOnePassTakesWhatTheDeletionPerResidueTakes) {
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(kind("STEREO"));
  // Peptide restraints in several atom orders, one on a repeated atom, and
  // residues that share a number or carry a number the table cannot hold,
  // and a residue without its O (message 442).
  using MAKE_RESTRAINTS_MODULE::append_restraint;
  const std::vector<float> prm = {3.14159f, 0.1f};
  for (int r = 1; r + 1 <= M::NRES; r += 3) {
    const int o = atom(r, "O"), c = atom(r, "C"), n = atom(r + 1, "N"), ca = atom(r + 1, "CA");
    // Odd residues get the atoms from CA back to O and even ones from O to CA, since the deletion
    // has to work for either order.
    const std::vector<int> order = r % 2 ? std::vector<int>{ca, n, c, o} : std::vector<int>{o, c, n, ca};
    ASSERT_TRUE(append_restraint(order, prm, 3, 1, 3, 13));
  }
  // Four entries but three different atoms: O stands twice and C is missing. Both ways of deleting
  // must treat this one alike.
  ASSERT_TRUE(append_restraint(std::vector<int>{atom(5, "O"), atom(5, "O"), atom(6, "N"), atom(6, "CA")}, prm, 3, 1,
                               3, 13));
  M::RESNUM(41) = M::RESNUM(40);
  M::RESNUM(71) = " 71$1";
  M::ATMNAM(atom(90, "O")) = "OX  ";
  // The selection is saved as it stands, so that the second deletion can start from the same state
  // as the first.
  const std::vector<int> before(&R::INDCSR(1), &R::INDCSR(1) + R::NICSR);
  const int selected = R::NICSR, reports = count_msg(442);
  // The deletion as first written: one store scan per residue pair.
  for (int i = 1; i + 1 <= M::NRES; ++i) {
    const std::string ids[4] = {ATOM_RESIDUE_ROUTINES::ATMRESCHN("O", M::RESNUM(i), M::CHAIN(i)),
                                ATOM_RESIDUE_ROUTINES::ATMRESCHN("C", M::RESNUM(i), M::CHAIN(i)),
                                ATOM_RESIDUE_ROUTINES::ATMRESCHN("N", M::RESNUM(i + 1), M::CHAIN(i + 1)),
                                ATOM_RESIDUE_ROUTINES::ATMRESCHN("CA", M::RESNUM(i + 1), M::CHAIN(i + 1))};
    DELETE_RESTRAINT_MODULE::DELETE_RESTRAINT(
        R::NCSR, MAKE_RESTRAINTS_MODULE::csp(R::ITCSR), 7, MAKE_RESTRAINTS_MODULE::sp(R::INDCSR), R::NICSR,
        MAKE_RESTRAINTS_MODULE::csp(R::INDATM), MAKE_RESTRAINTS_MODULE::csp(R::IATM), R::NATMCNS, ids, 4, 0, false,
        MAKE_RESTRAINTS_MODULE::csp(M::RESNUM), MAKE_RESTRAINTS_MODULE::csp(M::CHAIN), M::NRES,
        MAKE_RESTRAINTS_MODULE::csp(M::ATMNAM), MAKE_RESTRAINTS_MODULE::csp(M::IATMR1), M::NATM);
  }
  // Takes the deleted entries out of the selection and lowers NICSR, so that the reference is a
  // closed list like the one OMGDEL leaves.
  RESTRAINT_ROUTINES::RMRSRS(MAKE_RESTRAINTS_MODULE::sp(R::INDCSR), R::NICSR);
  const std::vector<int> reference(&R::INDCSR(1), &R::INDCSR(1) + R::NICSR);
  const int reference_reports = count_msg(442) - reports;
  // Puts the selection and its count back for the second deletion. The descriptors and atom lists
  // need no restoring, as the first deletion changes the selection alone.
  std::copy(before.begin(), before.end(), &R::INDCSR(1));
  R::NICSR = selected;
  MAKE_RESTRAINTS_MODULE::OMGDEL();
  const std::vector<int> got(&R::INDCSR(1), &R::INDCSR(1) + R::NICSR);
  // At least 41 restraints must have gone; otherwise two deletions that did nothing would agree as
  // well.
  EXPECT_LT(reference.size(), before.size() - 40);
  EXPECT_GT(reference_reports, 0);
  EXPECT_EQ(got, reference);
  // The total now holds the messages from before, those of the reference and those of OMGDEL.
  // Taking off the first two leaves the last, which must equal the reference's number.
  EXPECT_EQ(count_msg(442) - reports - reference_reports, reference_reports);
}

}  // namespace

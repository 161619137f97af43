// Array limits and growth rules: start values, margins, MAXATM never
// lowered, the fill rules of new alignment positions and new entries, and
// the resizes that follow each limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "definitions/align2_common.h"
#include "definitions/align_common.h"
#include "definitions/atmcls_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/hash_common.h"
#include "definitions/intcr_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mem_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model2_common.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "definitions/pdbnam_common.h"
#include "definitions/profile_common.h"
#include "definitions/restr_common.h"
#include "definitions/seqsearch_common.h"
#include "definitions/symmetry_common.h"
#include "definitions/top_common.h"
#include "capture_unit6.h"
#include "routines/alloc_routines.h"
#include "routines/top_routines_vars.h"
#include "scratch_dir.h"
#include "support/fixed_text.h"
#include "support/units.h"

using namespace ALLOC_ROUTINES;
namespace DA = DYNAMIC_ALLOCATION_COMMON;

namespace {

using velk_test::CaptureUnit6;

// An empty job: no model, no alignment, no restraints, every array at its
// first allocation.
class GrowthRules : public ::testing::Test {
 protected:
  // The counts are globals that outlive a test, and the update rules size the limits from them, so
  // they are cleared first. NULALLOC then puts the limits back to 1 and INIALLOC allocates at
  // those limits; in the other order the arrays would be released again.
  void SetUp() override {
    MODEL_COMMON::NATM = MODEL_COMMON::NRES = 0;
    MODEL2_COMMON::NATM2 = MODEL2_COMMON::NRES2 = 0;
    ALIGN_COMMON::NALN = 0;
    ALIGN2_COMMON::NALN2 = 0;
    RESTR_COMMON::NCSR = RESTR_COMMON::NACSR = RESTR_COMMON::NPRMACNS = RESTR_COMMON::NATTACNS = 0;
    ATMCLS_COMMON::NGRPATM = ATMCLS_COMMON::NATTMOD = 0;
    OPT_COMMON::STATPOTMAX = 0.0f;
    NULALLOC();
    INIALLOC(0);
  }
  PairShellKeywords shell_;  // CONTACT_SHELL undefined, no dynamic term
};

}  // namespace

TEST(AllocStartUp, NulallocResetsLimitsAndReleasesArrays) {
  NULALLOC();
  INIALLOC(0);
  // Two limits are moved off their start value, so that the second NULALLOC has something to
  // reset.
  DA::MAXATM = 77;
  DA::MPAIRS = 5;
  NULALLOC();
  for (int limit : {DA::MAXRES, DA::MAXATM, DA::MAXSEQ, DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, DA::MAXACNS,
                    DA::MATTACNS, DA::MPRMACNS, DA::MAXBND, DA::MAXANG, DA::MAXDIH, DA::MAXIMP, DA::MAXLIC,
                    DA::MAXCHN, DA::MRESDB, DA::MPAIRS, DA::NBUCKETS, DA::MATTMOD, DA::MGRPATM,
                    PDBNAM_COMMON::NPDBFIL})
    EXPECT_EQ(limit, 1);
  EXPECT_FALSE(MODEL_COMMON::X.allocated());
  EXPECT_FALSE(ALIGN_COMMON::CALN.allocated());
  EXPECT_FALSE(MEM_COMMON::MEMRANGE.allocated());
  EXPECT_FALSE(RESTR_COMMON::IAPAIRS.allocated());
  EXPECT_FALSE(SEQSEARCH_COMMON::SEQDB.allocated());
  EXPECT_FALSE(PROFILE_COMMON::PROFILE.allocated());
}

TEST(AllocStartUp, DeallocReleasesAllButTheDatabaseChainListsAndKeepsLimits) {
  NULALLOC();
  // Set between the two calls, so the arrays are allocated at 40. DEALLOC has to leave that number
  // alone, unlike NULALLOC, which would return it to 1.
  DA::MAXATM = 40;
  INIALLOC(0);
  // Checked before DEALLOC, since finding the list allocated afterwards proves that it was kept
  // only if it existed before.
  ASSERT_TRUE(SEQSEARCH_COMMON::RESOLDB.allocated());
  DEALLOC();
  EXPECT_EQ(DA::MAXATM, 40);
  EXPECT_FALSE(MODEL_COMMON::X.allocated());
  EXPECT_FALSE(ALIGN_COMMON::IALN.allocated());
  EXPECT_FALSE(RESTR_COMMON::ITCSR.allocated());
  EXPECT_FALSE(SEQSEARCH_COMMON::SEQDB.allocated());
  EXPECT_TRUE(SEQSEARCH_COMMON::RESOLDB.allocated());
  EXPECT_TRUE(SEQSEARCH_COMMON::PROTTYPDB.allocated());
  // The arrays can be allocated again afterwards.
  NULALLOC();
  // NULALLOC comes first because DEALLOC left the chain lists allocated and MAXATM at 40; this
  // allocation starts again from limits of 1.
  INIALLOC(0);
  EXPECT_TRUE(MODEL_COMMON::X.allocated());
}

TEST_F(GrowthRules, FirstAllocationGivesEveryGroupItsStartSize) {
  EXPECT_EQ(MODEL_COMMON::X.ubound(), 1);
  // With every limit at 1, a bound other than 1 here is a fixed dimension or one derived from a
  // limit. The 5 of IATC is fixed, while MIJENTRY is four times NBUCKETS, here 4 x 1.
  EXPECT_EQ(MKILST_COMMON::IATC.ubound(1), 5);
  EXPECT_EQ(MKILST_COMMON::IATC.ubound(2), 1);
  EXPECT_EQ(MDT_DAT_COMMON::INEIGH.ubound(1), 50);
  EXPECT_EQ(MDT_DAT_COMMON::DIH.ubound(2), 9);
  EXPECT_EQ(ALIGN_COMMON::PROF.ubound(2), 4);
  // GAPDST starts at index 0, so code that walks it must not assume a lower bound of 1.
  EXPECT_EQ(ALIGN_COMMON::GAPDST.lbound(1), 0);
  EXPECT_EQ(ALIGN_COMMON::GAPDST.ubound(1), 2);
  EXPECT_EQ(ALIGN_COMMON::GAPDST.ubound(2), 2);
  EXPECT_EQ(ALIGN_COMMON::SEGIDN.ubound(1), 60);
  EXPECT_EQ(HASH_COMMON::MIJENTRY, 4);
  EXPECT_EQ(HASH_COMMON::IENTRY.ubound(), 4);
  EXPECT_EQ(RESTR_COMMON::ITCSR.ubound(1), 7);
  // Text elements are padded to a fixed width, so size() gives the width of the element and not
  // the length of a name.
  EXPECT_EQ(PDBNAM_COMMON::PDBFIL(1).size(), 128u);
  EXPECT_EQ(ALIGN_COMMON::ATMFULL(1).size(), 256u);
  EXPECT_EQ(ATMCLS_COMMON::ATTMOD(1).size(), 9u);
  // The fill rules hold at the first allocation too.
  EXPECT_EQ(ALIGN_COMMON::CALN(1, 1), "-");
  EXPECT_EQ(ALIGN2_COMMON::CALN2(1, 1), " ");
  EXPECT_EQ(MEM_COMMON::MEMRANGE(2, 6, 1), "12@  ");
  EXPECT_EQ(MEM_COMMON::MEMALNCHN(1, 1, 1), "#");
  EXPECT_EQ(MEM_COMMON::MEMATMFULL(3, 1), velk::fit("56@", 256));
  // The profile arrays are not part of the first allocation; AMAXPROFILE sizes them when a caller
  // needs them.
  EXPECT_FALSE(PROFILE_COMMON::IPROFILE.allocated());
}

TEST_F(GrowthRules, EmptyJobGivesSixtyResiduesAndTwelveHundredAtoms) {
  // MAXRES is the residue count times the factor plus 60, here 0 x 1.0 + 60. Atom model 1 allows
  // 20 atoms per residue, so 60 residues give 1200 atoms.
  UPDATE_MAXRES_MAXATM(0, 0, 0, 1.0f, 1, shell_);
  EXPECT_EQ(DA::MAXRES, 60);
  EXPECT_EQ(DA::MAXATM, 1200);
  // Impropers follow residues, five for each. Bonds, angles, dihedrals and internal coordinates
  // follow atoms at one, two, three and four for each, so 1200 atoms give 1200, 2400, 3600 and
  // 4800.
  EXPECT_EQ(DA::MAXIMP, 300);
  EXPECT_EQ(DA::MAXBND, 1200);
  EXPECT_EQ(DA::MAXANG, 2400);
  EXPECT_EQ(DA::MAXDIH, 3600);
  EXPECT_EQ(DA::MAXLIC, 4800);
  // Eight buckets per atom give 8 x 1200 = 9600, and four entries per bucket give 38400.
  EXPECT_EQ(DA::NBUCKETS, 9600);
  EXPECT_EQ(HASH_COMMON::MIJENTRY, 38400);
  // Without a contact shell or a dynamic term no pairs are estimated, and the limit stays at its
  // floor of 1.
  EXPECT_EQ(DA::MPAIRS, 1);
  // The arrays follow their limits.
  EXPECT_EQ(MODEL_COMMON::X.ubound(), 1200);
  EXPECT_EQ(SYMMETRY_COMMON::IATSYM1.ubound(), 2400);
  EXPECT_EQ(MDT_DAT_COMMON::XN.ubound(1), 1200);
  EXPECT_EQ(ALIGN_COMMON::CALN.ubound(1), 60);
  // The unused square table does not follow MAXRES.
  EXPECT_EQ(ALIGN_COMMON::GAPDST.ubound(1), 2);
  EXPECT_EQ(MKILST_COMMON::IATI.ubound(2), 300);
  EXPECT_EQ(MKILST_COMMON::IATD.ubound(2), 3600);
  EXPECT_EQ(INTCR_COMMON::TAR.ubound(), 4800);
  EXPECT_EQ(HASH_COMMON::NENTRIES.ubound(), 9600);
  EXPECT_EQ(ALIGN_COMMON::CALN(60, 1), "-");
}

TEST_F(GrowthRules, ResiduesFollowTheDataBothWaysAtomsNeverShrink) {
  ALIGN_COMMON::NALN = 100;
  // 100 positions x 2.0 + 60 = 260 residues, and 20 x 260 = 5200 atoms.
  UPDATE_MAXRES_MAXATM(0, 0, 0, 2.0f, 1, shell_);
  EXPECT_EQ(DA::MAXRES, 260);
  EXPECT_EQ(DA::MAXATM, 5200);
  ALIGN_COMMON::IALN(5, 1) = 42;
  // Element 4000 lies beyond the 3200 atoms that the next call estimates, so it survives only if
  // MAXATM really is held.
  MODEL_COMMON::X(4000) = 1.5f;

  // The factor 1.0 brings MAXRES down to 100 + 60 = 160. The atom estimate falls to 20 x 160 =
  // 3200, but MAXATM stays at 5200.
  UPDATE_MAXRES_MAXATM(0, 0, 0, 1.0f, 1, shell_);
  EXPECT_EQ(DA::MAXRES, 160);
  EXPECT_EQ(ALIGN_COMMON::IALN.ubound(1), 160);
  EXPECT_EQ(ALIGN_COMMON::IALN(5, 1), 42);  // leading rows kept
  EXPECT_EQ(DA::MAXATM, 5200);
  EXPECT_EQ(MODEL_COMMON::X(4000), 1.5f);

  // Needs and atom counts win over the estimate.
  UPDATE_MAXRES_MAXATM(0, 500, 0, 1.0f, 7, shell_);
  EXPECT_EQ(DA::MAXRES, 500);
  EXPECT_EQ(DA::MAXATM, 5200);
  // The atoms present count with a margin of 200, so 9000 gives 9200; the explicit need of 12345
  // in the last call beats that and gets no margin.
  MODEL_COMMON::NATM = 9000;
  UPDATE_MAXRES_MAXATM(0, 0, 0, 1.0f, 7, shell_);
  EXPECT_EQ(DA::MAXATM, 9200);
  UPDATE_MAXRES_MAXATM(0, 0, 12345, 1.0f, 7, shell_);
  EXPECT_EQ(DA::MAXATM, 12345);
}

TEST(AllocDerivedLimits, AtomsPerResidueModels) {
  struct Case { int model, n, atoms; };
  // The cases with n = 0 test the floor. Model 1 gives 1 and model 7 gives 51, so the count is
  // raised to 1 before the 50 of model 7 is added.
  const Case cases[] = {
      {1, 60, 1200}, {2, 100, 1600}, {3, 100, 1200}, {4, 100, 550}, {5, 100, 600}, {6, 100, 350},
      {7, 100, 150}, {8, 100, 600}, {9, 100, 400}, {1, 0, 1},     {7, 0, 51},
  };
  for (const auto& c : cases) EXPECT_EQ(MAXRES2MAXATM(c.n, c.model), c.atoms) << "model " << c.model << " n " << c.n;
}

TEST(AllocDerivedLimits, FormulasAreFlooredAtOneAndHeldInRange) {
  EXPECT_EQ(MAXRES2MAXIMP(0), 1);
  EXPECT_EQ(MAXRES2MAXIMP(7), 35);
  EXPECT_EQ(MAXATM2NBUCKETS(100, 4), 800);
  // Twenty restraints per atom, then three atoms and twenty parameters per restraint: 1200 gives
  // 24000, 72000 and 480000.
  EXPECT_EQ(MAXATM2MAXCNS(1200), 24000);
  EXPECT_EQ(MAXCNS2MATMCNS(24000), 72000);
  EXPECT_EQ(MAXCNS2MPRMCNS(24000), 480000);
  EXPECT_EQ(MATTMOD2MGRPATM(0), 1);
  // Ten types form 10 x 11 / 2 = 55 unordered pairs, each type paired with itself included.
  EXPECT_EQ(MATTMOD2MAXACNS(10), 55);
  // A shell of 6.0 gives 64 pairs per atom, so 1000 atoms need 64000. For 100 atoms that would be
  // 6400, more than half the square of the atom count, and the result is held at 100 x 100 / 2 =
  // 5000. A shell of zero falls to the floor of 1.
  EXPECT_EQ(NATM2MPAIRS(1000, 6.0f), 64000);
  EXPECT_EQ(NATM2MPAIRS(100, 6.0f), 5000);
  EXPECT_EQ(NATM2MPAIRS(1000, 0.0f), 1);
  // Beyond 32 bits the estimate is held at the largest size, never wraps.
  EXPECT_EQ(NATM2MPAIRS(200000, 100.0f), INT32_MAX);
  EXPECT_EQ(MAXATM2MAXCNS(INT32_MAX / 2), INT32_MAX);
}

TEST(AllocDerivedLimitsDeathTest, UnknownAtomModelWritesMessage235) {
  // The statement of a death test runs in a child process, whose memory is lost when it ends. Unit
  // 6 is therefore sent to a file that the parent can read afterwards. If the call returned, the
  // child would exit with 0 and the expected code 1 would not be met.
  const auto path = velk_test::scratch_dir() / "msg235.log";
  EXPECT_EXIT(
      {
        velk::units::open(6, path.string(), velk::units::Access::Write);
        MAXRES2MAXATM(100, 0);
        velk::units::close_all();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  std::ifstream in(path);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("235"), std::string::npos) << all;
}

TEST_F(GrowthRules, PairListFollowsTheShellAndTheAtomCount) {
  PairShellKeywords kw;
  // The defined shell alone drives the estimate here, as no dynamic term is switched on. The two
  // atom counts give the 64000 and the capped 5000 of the formula test.
  kw.contact_shell = 6.0f;
  MODEL_COMMON::NATM = 1000;
  UPDATE_MPAIRS(0, 0, kw);
  EXPECT_EQ(DA::MPAIRS, 64000);
  EXPECT_EQ(RESTR_COMMON::IAPAIRS.ubound(1), 2);
  EXPECT_EQ(RESTR_COMMON::IAPAIRS.ubound(2), 64000);
  MODEL_COMMON::NATM = 100;
  UPDATE_MPAIRS(0, 0, kw);
  EXPECT_EQ(DA::MPAIRS, 5000);  // may shrink
  // No shell and no dynamic term: only the pairs needed count.
  UPDATE_MPAIRS(0, 7, shell_);
  EXPECT_EQ(DA::MPAIRS, 7);
  UPDATE_MPAIRS(0, 0, shell_);
  EXPECT_EQ(DA::MPAIRS, 1);
}

TEST(AllocPairShell, ContactShellOrTheLargestRadiusSwitchedOn) {
  PairShellKeywords kw;
  // The radii are set before any term is switched on, and the first result of 0 shows that they
  // count only with their term. The switches then stay on, so each later result is the largest
  // radius so far.
  kw.lennard_jones_switch2 = 8.0f;
  kw.coulomb_jones_switch2 = 9.0f;
  EXPECT_EQ(PAIR_SHELL(kw, 10.0f), 0.0f);
  kw.dynamic_sphere = true;
  EXPECT_EQ(PAIR_SHELL(kw, 10.0f), 2.0f);
  kw.dynamic_lennard = true;
  EXPECT_EQ(PAIR_SHELL(kw, 10.0f), 8.0f);
  kw.dynamic_coulomb = true;
  EXPECT_EQ(PAIR_SHELL(kw, 10.0f), 9.0f);
  kw.dynamic_statistical = true;
  // The statistical term takes its radius from the second argument, which is why the result now
  // reaches 10.
  EXPECT_EQ(PAIR_SHELL(kw, 10.0f), 10.0f);
  kw.contact_shell = 4.0f;
  // A defined contact shell wins outright: 4 is returned although the terms switched on reach 10.
  EXPECT_EQ(PAIR_SHELL(kw, 10.0f), 4.0f);
  // These values all count as an undefined shell, so the result falls back to the largest radius
  // of the active terms.
  for (float undefined : {-999.0f, 9999.0f, 9999.9f}) {
    kw.contact_shell = undefined;
    EXPECT_EQ(PAIR_SHELL(kw, 10.0f), 10.0f) << undefined;
  }
}

TEST_F(GrowthRules, RestraintLimitsFollowAtomsAndStoredRestraints) {
  // Has to come first, because the restraint limits are derived from MAXATM; 1200 atoms give the
  // 24000 restraints expected below.
  UPDATE_MAXRES_MAXATM(0, 0, 0, 1.0f, 1, shell_);
  UPDATE_MAXCNS(0, 0);
  EXPECT_EQ(DA::MAXCNS, 24000);
  EXPECT_EQ(DA::MATMCNS, 72000);
  EXPECT_EQ(DA::MPRMCNS, 480000);
  EXPECT_EQ(RESTR_COMMON::ITCSR.ubound(1), 7);
  EXPECT_EQ(RESTR_COMMON::ITCSR.ubound(2), 24000);
  EXPECT_EQ(RESTR_COMMON::INDCSR.ubound(), 24000);
  EXPECT_EQ(RESTR_COMMON::INDATM.ubound(), 72000);
  EXPECT_EQ(RESTR_COMMON::PCSR.ubound(), 480000);

  RESTR_COMMON::ITCSR(3, 20) = 4;
  RESTR_COMMON::PCSR(400000) = 2.5f;
  // The restraints held count with a margin of 10, so 30000 gives 30010 and beats the 24000 that
  // the atoms ask for. The two marked elements must outlive the resize.
  RESTR_COMMON::NCSR = 30000;
  UPDATE_MAXCNS(0, 0);
  EXPECT_EQ(DA::MAXCNS, 30010);
  EXPECT_EQ(RESTR_COMMON::ITCSR(3, 20), 4);
  EXPECT_EQ(RESTR_COMMON::PCSR(400000), 2.5f);
  // A stated need is met exactly, and the parameter list follows at 20 x 50000 = 1000000.
  UPDATE_MAXCNS(0, 50000);
  EXPECT_EQ(DA::MAXCNS, 50000);
  EXPECT_EQ(DA::MPRMCNS, 1000000);

  // The store never shrinks here: fewer restraints held, or none, keep the
  // limits, the tables and what they hold (a job that makes its
  // restraints again would otherwise copy the whole store down and up).
  RESTR_COMMON::NATMCNS = RESTR_COMMON::NPRMCNS = 0;
  RESTR_COMMON::PCSR(900000) = 1.5f;
  // Comparing the address as well as the contents shows that the list was not reallocated, which a
  // copy down and up would hide.
  const float* kept = RESTR_COMMON::PCSR.data();
  for (int held : {30000, 0}) {
    RESTR_COMMON::NCSR = held;
    UPDATE_MAXCNS(0, 0);
    EXPECT_EQ(DA::MAXCNS, 50000) << held;
    EXPECT_EQ(DA::MATMCNS, 150000) << held;
    EXPECT_EQ(DA::MPRMCNS, 1000000) << held;
    EXPECT_EQ(RESTR_COMMON::ITCSR.ubound(2), 50000) << held;
    EXPECT_EQ(RESTR_COMMON::PCSR.data(), kept) << held;
    EXPECT_EQ(RESTR_COMMON::PCSR(900000), 1.5f) << held;
    EXPECT_EQ(RESTR_COMMON::ITCSR(3, 20), 4) << held;
  }
  // Parameters or atoms beyond the allowance of the restraints held (long
  // splines) grow their own list alone.
  RESTR_COMMON::NPRMCNS = 1200000;
  UPDATE_MAXCNS(0, 0);
  EXPECT_EQ(DA::MAXCNS, 50000);
  EXPECT_EQ(DA::MPRMCNS, 1200000);
  EXPECT_EQ(RESTR_COMMON::PCSR(900000), 1.5f);
  // SetUp does not clear this count, so leaving it set would enlarge the parameter list of a later
  // test.
  RESTR_COMMON::NPRMCNS = 0;
}

TEST_F(GrowthRules, AtomTypeRestraintAndAtomClassLimits) {
  RESTR_COMMON::NACSR = 5;
  RESTR_COMMON::NPRMACNS = 100;
  RESTR_COMMON::NATTACNS = 20;
  // Each count gets a margin of 10: 5, 100 and 20 become 15, 110 and 30.
  UPDATE_MAXACNS(0, 0, 0, 0);
  EXPECT_EQ(DA::MAXACNS, 15);
  EXPECT_EQ(DA::MPRMACNS, 110);
  EXPECT_EQ(DA::MATTACNS, 30);
  EXPECT_EQ(RESTR_COMMON::ITACSR.ubound(2), 15);
  // The needs are passed in the order restraints, parameters, atom types; each beats its count
  // plus 10 and is taken as it stands.
  UPDATE_MAXACNS(0, 40, 500, 60);
  EXPECT_EQ(DA::MAXACNS, 40);
  EXPECT_EQ(DA::MPRMACNS, 500);
  EXPECT_EQ(DA::MATTACNS, 60);

  ATMCLS_COMMON::NGRPATM = 30;
  ATMCLS_COMMON::NATTMOD = 120;
  UPDATE_MATTMOD_MGRPATM(0, 0, 0);
  EXPECT_EQ(DA::MGRPATM, 40);
  EXPECT_EQ(DA::MATTMOD, 130);
  // Both dimensions of this table follow the group limit, so it grows with the square of the
  // number of groups.
  EXPECT_EQ(RESTR_COMMON::IARSR2.ubound(1), 40);
  EXPECT_EQ(RESTR_COMMON::IARSR2.ubound(2), 40);
  EXPECT_EQ(ATMCLS_COMMON::GRPATM(40), "     ");
  EXPECT_EQ(ATMCLS_COMMON::ATTMOD.ubound(), 130);
}

TEST_F(GrowthRules, EntryLimitAndTheStringTableSize) {
  int string_size = 120;
  // The limit is the entry count plus 2, and the string table size is the larger of 120 and that
  // limit. No entries give 2 and 120, while 200 entries give 202 for both.
  UPDATE_MAXSEQ(0, 0, 0, string_size);
  EXPECT_EQ(DA::MAXSEQ, 2);
  EXPECT_EQ(string_size, 120);
  UPDATE_MAXSEQ(0, 0, 200, string_size);
  EXPECT_EQ(DA::MAXSEQ, 202);
  EXPECT_EQ(string_size, 202);
  EXPECT_EQ(ALIGN_COMMON::NAME.ubound(), 202);
  EXPECT_EQ(MDT_DAT_COMMON::IGLBSIM.ubound(2), 202);
  EXPECT_EQ(MEM_COMMON::MEMATMFULL.ubound(2), 202);
  // Unchanged limit: nothing happens.
  string_size = -5;
  UPDATE_MAXSEQ(0, 0, 200, string_size);
  EXPECT_EQ(string_size, -5);
  // The limit may decrease; needs win over counts.
  UPDATE_MAXSEQ(0, 10, 3, string_size);
  EXPECT_EQ(DA::MAXSEQ, 10);
  EXPECT_EQ(string_size, 120);
}

TEST_F(GrowthRules, NewAlignmentPositionsAreGaps) {
  const int seqs = 3;
  // The entries are enlarged before the positions, since AMAXRES is given the number of entries as
  // the other dimension.
  AMAXSEQ(0, seqs, DA::MAXRES, DA::MAXATM);
  AMAXRES(0, 10, seqs, 9, 4, 50);
  for (int j = 1; j <= seqs; ++j)
    for (int i = 1; i <= 10; ++i) {
      ALIGN_COMMON::CALN(i, j) = "A";
      ALIGN_COMMON::CCALN(i, j) = "B";
    }
  // Positions 11 to 70 are new for every entry, while 1 to 10 hold the letters just written.
  AMAXRES(0, 70, seqs, 9, 4, 50);
  for (int j = 1; j <= seqs; ++j) {
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(ALIGN_COMMON::CALN(i, j), "A");
    for (int i = 11; i <= 70; ++i) EXPECT_EQ(ALIGN_COMMON::CALN(i, j), "-") << i << "," << j;
    EXPECT_EQ(ALIGN_COMMON::CCALN(11, j), " ");  // no fill for the second table
    EXPECT_EQ(ALIGN2_COMMON::CALN2(11, j), " ");
  }
}

TEST_F(GrowthRules, NewEntriesGetMarkerKeys) {
  AMAXSEQ(0, 3, DA::MAXRES, DA::MAXATM);
  for (int j = 1; j <= 3; ++j) {
    // One element of each table is marked per entry; the rest of these three entries is not
    // checked after the growth.
    MEM_COMMON::MEMRANGE(1, 2, j) = "10A  ";
    MEM_COMMON::MEMALNCHN(2, 6, j) = "B";
    MEM_COMMON::MEMATMFULL(4, j) = velk::fit("pdb1abc.ent", 256);
  }
  AMAXSEQ(0, 5, DA::MAXRES, DA::MAXATM);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(MEM_COMMON::MEMRANGE(1, 2, j), "10A  ");
    EXPECT_EQ(MEM_COMMON::MEMALNCHN(2, 6, j), "B");
    // The stored name is padded to 256 characters, so it is trimmed before the comparison.
    EXPECT_EQ(velk::trimmed(MEM_COMMON::MEMATMFULL(4, j)), "pdb1abc.ent");
  }
  for (int j = 4; j <= 5; ++j)
    for (int k = 1; k <= 6; ++k) {
      EXPECT_EQ(MEM_COMMON::MEMRANGE(1, k, j), "12@  ");
      EXPECT_EQ(MEM_COMMON::MEMRANGE(2, k, j), "12@  ");
      EXPECT_EQ(MEM_COMMON::MEMALNCHN(1, k, j), "#");
      EXPECT_EQ(MEM_COMMON::MEMATMFULL(k, j), velk::fit("56@", 256));
    }
}

TEST_F(GrowthRules, SequenceDatabaseAndAtomFileLists) {
  UPDATE_MRESDB(0, 0, DA::MRESDB, 5000, SEQSEARCH_COMMON::SEQDB);
  EXPECT_EQ(DA::MRESDB, 5000);
  EXPECT_EQ(SEQSEARCH_COMMON::SEQDB.ubound(), 5000);
  // The 100 is a floor for the limit and the 20 is the size of the data, so the list shrinks from
  // 5000 only as far as 100.
  UPDATE_MRESDB(0, 100, DA::MRESDB, 20, SEQSEARCH_COMMON::SEQDB);
  EXPECT_EQ(DA::MRESDB, 100);  // follows the data down to the floor

  UPDATE_MAXCHN(0, DA::MAXCHN, 30, SEQSEARCH_COMMON::ISEQDB, SEQSEARCH_COMMON::NSEQDB, SEQSEARCH_COMMON::RESOLDB,
                SEQSEARCH_COMMON::PROTTYPDB);
  EXPECT_EQ(DA::MAXCHN, 30);
  UPDATE_MAXCHN(0, DA::MAXCHN, 10, SEQSEARCH_COMMON::ISEQDB, SEQSEARCH_COMMON::NSEQDB, SEQSEARCH_COMMON::RESOLDB,
                SEQSEARCH_COMMON::PROTTYPDB);
  EXPECT_EQ(DA::MAXCHN, 30);  // never below the current limit
  EXPECT_EQ(SEQSEARCH_COMMON::PROTTYPDB(30), " ");

  UPDATE_NPDBFIL(0, 12, PDBNAM_COMMON::PDBFIL, PDBNAM_COMMON::PDBLST);
  EXPECT_EQ(PDBNAM_COMMON::PDBFIL.ubound(), 12);
  EXPECT_EQ(PDBNAM_COMMON::PDBLST(12), "     ");
}

TEST_F(GrowthRules, EmptyDatabaseAndEntryListKeepOneElement) {
  // Nothing needed and no floor: the smallest array a resize can give,
  // instead of refused bounds that would end the run.
  UPDATE_MRESDB(0, 0, DA::MRESDB, 0, SEQSEARCH_COMMON::SEQDB);
  EXPECT_EQ(DA::MRESDB, 1);
  EXPECT_EQ(SEQSEARCH_COMMON::SEQDB.ubound(), 1);
  UPDATE_NPDBFIL(0, 0, PDBNAM_COMMON::PDBFIL, PDBNAM_COMMON::PDBLST);
  EXPECT_EQ(PDBNAM_COMMON::PDBFIL.ubound(), 1);
}

TEST_F(GrowthRules, ProfileArraysFollowTheirCaller) {
  using namespace PROFILE_COMMON;
  // The text lengths are set before the arrays are sized, because the caller and not AMAXPROFILE
  // decides how wide an element is; CODE_PROFILE(20) then has 40 characters.
  CODE_PROFILE.set_text_length(40);
  PROTTYP_PROFILE.set_text_length(1);
  AMAXPROFILE(0, 300, 20, IPROFILE, PROFILE, CODE_PROFILE, PROTTYP_PROFILE, ITER_PROFILE, I1RES_PROFILE,
              I2RES_PROFILE, J1RES_PROFILE, J2RES_PROFILE, NEQV_PROFILE, NRES_PROFILE, FID_PROFILE,
              EVALUE_PROFILE);
  EXPECT_EQ(PROFILE.ubound(1), 300);
  EXPECT_EQ(PROFILE.ubound(2), 20);
  EXPECT_EQ(EVALUE_PROFILE.ubound(), 20);
  EXPECT_EQ(CODE_PROFILE(20).size(), 40u);
}

TEST_F(GrowthRules, GrowthRuleWritesOneReportOnlyWhenAtomsChange) {
  CaptureUnit6 log;
  UPDATE_MAXRES_MAXATM(1, 0, 0, 1.0f, 1, shell_);
  auto lines = log.lines();
  // One report is a blank line and a line of text, although several groups of arrays were resized.
  // Only the first 47 characters are compared, which leaves out the rest of the line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1].substr(0, 47), "Dynamically allocated memory at         amaxbnd");

  // MAXRES changes, MAXATM stays: no report.
  ALIGN_COMMON::NALN = 10;
  // 10 + 60 gives 70 residues, and model 7 asks for 120 atoms, below the 1200 held. The capture
  // accumulates, so an unchanged count of 2 means that nothing was written.
  UPDATE_MAXRES_MAXATM(1, 0, 0, 1.0f, 7, shell_);
  EXPECT_EQ(DA::MAXRES, 70);
  EXPECT_EQ(log.lines().size(), 2u);

  int string_size = 120;
  UPDATE_MAXSEQ(1, 5, 0, string_size);
  lines = log.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[3].find("amaxseq"), std::string::npos);
}

// Each kind of element keeps its overlap and fills the rest with its
// initial value.
template <typename T>
class ResizeKinds : public ::testing::Test {};
using ElementKinds = ::testing::Types<int, std::int8_t, std::int16_t, float, double, bool, std::string>;
TYPED_TEST_SUITE(ResizeKinds, ElementKinds);

TYPED_TEST(ResizeKinds, KeepsOverlapIndexByIndexAtEveryRank) {
  using T = TypeParam;
  // Kept values must differ from the fill of their type. Numbers run from 1 to 100, never 0 and
  // small enough for int8; booleans are true against false; strings are three characters starting
  // with a letter, against three blanks.
  auto value = [](int i) -> T {
    if constexpr (std::is_same_v<T, std::string>) return std::string(1, static_cast<char>('a' + i % 26)) + "xy";
    else if constexpr (std::is_same_v<T, bool>) return true;
    else return static_cast<T>(i % 100 + 1);
  };
  const T fill = [] {
    if constexpr (std::is_same_v<T, std::string>) return std::string(3, ' ');
    else return T{};
  }();

  velk::FArray<T, 1> a1(3);
  ASSERT_TRUE(a1.resize1(1, 5, false));
  for (int i = 1; i <= 5; ++i) a1(i) = value(i);
  // Moving the bounds from 1..5 to 3..8 shows that elements are kept by index and not by position:
  // a1(3) still holds value(3), and 6 to 8 are new.
  ALLOC_ROUTINES::resize_array(a1, {3}, {8}, true, "test", "a1");
  for (int i = 3; i <= 5; ++i) EXPECT_EQ(a1(i), value(i));
  for (int i = 6; i <= 8; ++i) EXPECT_EQ(a1(i), fill);

  velk::FArray<T, 2> a2(3);
  ASSERT_TRUE(a2.resize2(1, 4, 1, 3, false));
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 4; ++i) a2(i, j) = value(10 * i + j);
  // The old bounds 1..4 by 1..3 and the new 0..6 by 2..5 share only 1..4 by 2..3. A new lower
  // bound under the old one also yields filled elements, here row 0.
  ALLOC_ROUTINES::resize_array(a2, {0, 2}, {6, 5}, true, "test", "a2");
  for (int j = 2; j <= 5; ++j)
    for (int i = 0; i <= 6; ++i)
      EXPECT_EQ(a2(i, j), (i >= 1 && i <= 4 && j <= 3) ? value(10 * i + j) : fill) << i << "," << j;

  velk::FArray<T, 3> a3(3);
  ASSERT_TRUE(a3.resize3(1, 2, 1, 3, 1, 4, false));
  for (int k = 1; k <= 4; ++k)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 2; ++i) a3(i, j, k) = value(i + 3 * j + 7 * k);
  // The first dimension grows while the other two shrink, so the offset of an element in storage
  // changes, and only i = 3 is filled.
  ALLOC_ROUTINES::resize_array(a3, {1, 1, 1}, {3, 2, 2}, true, "test", "a3");
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(a3(i, j, k), i <= 2 ? value(i + 3 * j + 7 * k) : fill) << i << "," << j << "," << k;
}

// The script forms read their keyword values from the variable store.
class GrowthRulesFromStore : public GrowthRules {
 protected:
  // The store is emptied and set up after the base fixture, so each test starts without keyword
  // values from another. TearDown empties it again for tests that do not use this fixture.
  void SetUp() override {
    GrowthRules::SetUp();
    TOP_COMMON::VARS = TYPES::VARSTORE{};
    TOP_ROUTINES::init_store(TOP_COMMON::VARS);
  }
  void TearDown() override { TOP_COMMON::VARS = TYPES::VARSTORE{}; }
  // The variable is made before its element k is set. A local copy of the number goes to
  // NEW_INTVAR, while DAT is indexed with the number asked for.
  static void set_int(int ivar, int k, int v) {
    int index = ivar;
    TOP_ROUTINES::NEW_INTVAR(TOP_COMMON::VARS.INTS, index, 0);
    SET1INTVARS(TOP_COMMON::VARS.INTS.DAT(ivar), k, v, "test");
  }
  static void set_real(int ivar, int k, float v) {
    int index = ivar;
    TOP_ROUTINES::NEW_REALVAR(TOP_COMMON::VARS.REALS, index, 0);
    SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(ivar), k, v, "test");
  }
  // Only the number of elements is set and no texts, which is enough for rules that count entries.
  static void set_strings(int ivar, int n) {
    int index = ivar;
    TOP_ROUTINES::NEW_STRVAR(TOP_COMMON::VARS.STRS, index, 0);
    SETDIM1STRVARS(TOP_COMMON::VARS.STRS.DAT(ivar), n, "test");
  }
};

TEST_F(GrowthRulesFromStore, AtomModelEntryCountsAndShellComeFromTheStore) {
  // Integer variable 40 selects the atom model when the call names none: model 7 gives 100 + 50 =
  // 150.
  set_int(40, 1, 7);
  EXPECT_EQ(MAXRES2MAXATM(100), 150);
  UPDATE_MAXRES_MAXATM(0, 0, 0, 1.0f);
  EXPECT_EQ(DA::MAXRES, 60);
  EXPECT_EQ(DA::MAXATM, 200);  // NATM + 200 beats 60 + 50

  // The largest of the entry counts decides: 10 strings beat the 4 of variable 77 and give 12, and
  // the 300 of variable 49 then gives 302.
  set_strings(36, 10);
  set_int(77, 1, 4);
  // Cleared so that the 120 seen below must have been written by the update, which stores the
  // string table size here.
  TOP_COMMON::VARS.STRS.MVPRM = 0;
  UPDATE_MAXSEQ(0, 0);
  EXPECT_EQ(DA::MAXSEQ, 12);
  EXPECT_EQ(TOP_COMMON::VARS.STRS.MVPRM, 120);
  set_int(49, 1, 300);
  UPDATE_MAXSEQ(0, 0);
  EXPECT_EQ(DA::MAXSEQ, 302);
  EXPECT_EQ(TOP_COMMON::VARS.STRS.MVPRM, 302);

  // Real variable 62 is read as the contact shell, so 1000 atoms again give 64 x 1000 pairs.
  set_real(62, 1, 6.0f);
  MODEL_COMMON::NATM = 1000;
  UPDATE_MPAIRS(0, 0);
  EXPECT_EQ(DA::MPAIRS, 64000);
}

TEST_F(GrowthRulesFromStore, VariablesTheStoreLacksReadAsZero) {
  // Undoes the store set up by the fixture, leaving one without variables. The readers must then
  // give zeros, and MAXSEQ becomes 0 + 2.
  TOP_COMMON::VARS = TYPES::VARSTORE{};
  const auto kw = pair_shell_keywords();
  EXPECT_EQ(kw.contact_shell, 0.0f);
  EXPECT_FALSE(kw.dynamic_sphere);
  UPDATE_MAXSEQ(0, 0);
  EXPECT_EQ(DA::MAXSEQ, 2);
}

TEST_F(GrowthRules, FirstAllocationReportsAfterTheSequenceDatabaseGroups) {
  CaptureUnit6 log;
  // The fixture has already allocated everything silently, so the arrays are released and
  // allocated again with reporting on while the log is captured.
  NULALLOC();
  INIALLOC(1);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1].substr(0, 47), "Dynamically allocated memory at         amresdb");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3].substr(0, 47), "Dynamically allocated memory at         amaxchn");
}

// A model that grows while a command runs: each limit at least doubles and
// keeps what it holds, and a later MAXATM growth never cuts a list that has
// grown past its share of MAXATM.
TEST_F(GrowthRulesFromStore, RoomGrowsListsAndAtomsWithoutLosingEntries) {
  // Model 3 allows 12 atoms per residue, so 60 residues give 720 atoms.
  set_int(40, 1, 3);
  UPDATE_MAXRES_MAXATM(0, 0, 0, 1.0f);
  ASSERT_EQ(DA::MAXATM, 720);
  // One more than the limit is enough to double it, from 720 to 1440, whereas ten times the
  // dihedral limit exceeds twice 2160 and is met exactly at 21600.
  ROOM_FOR_TOPOLOGY(0, TOPOLOGY_LIST::BONDS, DA::MAXBND + 1);
  EXPECT_EQ(DA::MAXBND, 2 * 720);
  EXPECT_EQ(MKILST_COMMON::IATB.ubound(2), 2 * 720);
  ROOM_FOR_TOPOLOGY(0, TOPOLOGY_LIST::DIHEDRALS, 10 * DA::MAXDIH);
  EXPECT_EQ(DA::MAXDIH, 10 * 3 * 720);
  MKILST_COMMON::NBND = 1400;
  // Element 1400 lies beyond the original 720 bonds, in the part gained by growth, so a resize
  // back to the old share would lose it.
  MKILST_COMMON::IATB(1, 1400) = 7;
  MKILST_COMMON::IATB(2, 1400) = 8;
  // Atoms grow to twice the limit; the bond list, already larger than
  // the new MAXATM, keeps its size and contents.
  ROOM_FOR_ATOMS(0, DA::MAXATM + 1);
  EXPECT_EQ(DA::MAXATM, 1440);
  EXPECT_EQ(MODEL_COMMON::ATMNAM.ubound(), 1440);
  EXPECT_EQ(DA::MAXBND, 1440);
  // The dihedral list stays at 21600, above its share of 3 x 1440 = 4320, while the angle list,
  // which had not grown by itself, moves to 2 x 1440.
  EXPECT_EQ(DA::MAXDIH, 21600);
  EXPECT_EQ(DA::MAXANG, 2880);
  EXPECT_EQ(MKILST_COMMON::IATB(2, 1400), 8);
  // A need beyond twice the limit is met exactly; residues too.
  ROOM_FOR_ATOMS(0, 10000);
  EXPECT_EQ(DA::MAXATM, 10000);
  // Saved first, because the call changes the limit that the expected value is computed from.
  const int maxres = DA::MAXRES;
  ROOM_FOR_RESIDUES(0, maxres + 1);
  EXPECT_EQ(DA::MAXRES, 2 * maxres);
  EXPECT_EQ(MODEL_COMMON::RESNAM.ubound(), 2 * maxres);
  // A limit that holds the need is left alone.
  ROOM_FOR_TOPOLOGY(0, TOPOLOGY_LIST::INTERNAL_COORDINATES, 5);
  EXPECT_EQ(DA::MAXLIC, 4 * 10000);
  // SetUp does not clear this count, so it is put back by hand for the tests that follow.
  MKILST_COMMON::NBND = 0;
}

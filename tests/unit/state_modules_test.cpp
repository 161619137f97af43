// Start values and fixed table shapes of the shared state modules that
// start-up and the library readers rely on.
#include <gtest/gtest.h>

#include "definitions/align_common.h"
#include "definitions/alignment_constants.h"
#include "definitions/atmcls_common.h"
#include "definitions/charmm_constants.h"
#include "definitions/cmpcsr_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/hash_common.h"
#include "definitions/intcr_common.h"
#include "definitions/lib_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/mem_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model2_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/opt_common.h"
#include "definitions/param_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/residues_constants.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "definitions/sched_common.h"
#include "definitions/special_common.h"
#include "definitions/sstruc_common.h"
#include "definitions/symmetry_common.h"
#include "definitions/topol_common.h"

// Checks shared global state in three ways: the values some scalars hold at the start, the upper
// bounds of fixed tables, and the storage order of tables folded down to three indexes. The first
// test reads the globals directly, so it holds only while nothing run earlier in the same process
// has changed them. The other two read bounds, text lengths and element addresses, so the contents
// of the tables do not matter to them.
TEST(StateModules, StartValuesOfTheScalarsStartUpRelies) {
  EXPECT_TRUE(ALIGN_COMMON::NOALN);
  EXPECT_EQ(ALIGN_COMMON::ALNRDWHAT, velk::fit("@", 80));
  EXPECT_EQ(MDT_DAT_COMMON::DISTNGH, 6.0f);
  EXPECT_FALSE(MDT_DAT_COMMON::SDCHNGH);
  EXPECT_EQ(MDT_DAT_COMMON::IUSRSYM, 1);
  EXPECT_EQ(MDT_MDT_COMMON::PDELTA, 0.0f);
  EXPECT_EQ(MDT_MDT_COMMON::IDELTA, 1);
  EXPECT_EQ(TOPOL_COMMON::NRESRT, 0);
  EXPECT_EQ(RESIDUES_COMMON::ICYCTYP, 0);
  EXPECT_EQ(RESIDUES_COMMON::CYC1, " ");
  EXPECT_EQ(LIB_COMMON::PDBENT.size(), 256u);
}

// Comparing a bound with its named constant catches a table and its limit drifting apart. The bare
// numbers, such as 70000 for RMDT, pin the shape itself.
TEST(StateModules, FixedTablesHaveTheirNamedSizes) {
  // A reader that finds a table full names these limits.
  EXPECT_EQ(MODEL_COMMON::SEGID.ubound(), MOST_CONSTANTS::MAXSEG);
  EXPECT_EQ(MODEL_COMMON::ISS.ubound(2), MOST_CONSTANTS::MAXSS);
  EXPECT_EQ(PSEUDO_COMMON::INDPSD.ubound(), MOST_CONSTANTS::MAXPSDATM);
  EXPECT_EQ(PSEUDO_COMMON::PSDSV.ubound(), MOST_CONSTANTS::MPSDSV);
  EXPECT_EQ(RESTR_COMMON::IEXCL.ubound(2), RESTRAINT_CONSTANTS::MAXEXCL);
  EXPECT_EQ(RESTR_COMMON::CSRNAM(35).size(), 40u);
  EXPECT_EQ(SCHED_COMMON::SCALN.ubound(1), RESTRAINT_CONSTANTS::MPHYCNS);
  EXPECT_EQ(SCHED_COMMON::SCALN.ubound(2), MOST_CONSTANTS::MAXSCH);
  EXPECT_EQ(ALIGN_COMMON::COMMENT.ubound(), ALIGNMENT_CONSTANTS::MCOMMENT);
  EXPECT_EQ(TOPOL_COMMON::DIHRT.ubound(1), 4);
  EXPECT_EQ(TOPOL_COMMON::DIHRT.ubound(2), RESIDUES_CONSTANTS::MCNSRES);
  EXPECT_EQ(TOPOL_COMMON::DIHRT.ubound(3), RESIDUES_CONSTANTS::MRESTYP);
  // size() here is the length of one text element, 7 characters, while ubound() gives the highest
  // index of a dimension.
  EXPECT_EQ(TOPOL_COMMON::DIHRT(4, 200, 150).size(), 7u);
  EXPECT_EQ(TOPOL_COMMON::ATMMOD.ubound(3), CHARMM_CONSTANTS::MAXMOD);
  EXPECT_EQ(PARAM_COMMON::PMFP.ubound(), CHARMM_CONSTANTS::MPRMMPF);
  EXPECT_EQ(PARAM_COMMON::IMPPF.ubound(2), 200);
  EXPECT_EQ(RADII_COMMON::VDWCNT.ubound(2), CHARMM_CONSTANTS::MAXMOD);
  EXPECT_EQ(RESIDUES_COMMON::BRKRES(1).size(), 25u);
  EXPECT_EQ(DIHLIB_COMMON::DIHLIB.ubound(2), RESIDUES_CONSTANTS::MDIHTYP);
  EXPECT_EQ(MDT_MDT_COMMON::RMDT.ubound(), 70000);
  EXPECT_EQ(MDT_MDT_COMMON::IWILMOT.ubound(3), 36);
  EXPECT_EQ(SSTRUC_COMMON::DSTSS.ubound(1), 11);
}

TEST(StateModules, FoldedFourDimensionalTablesKeepColumnOrder) {
  // (6, 21, 21, 21) held as (6, 21, 441): element (c, i, k, l) sits at
  // (c, i, k + 21 (l - 1)), the same storage offset as the 4-index form.
  auto& w = CMPCSR_COMMON::WMNCH4;
  // Subtracting data() from an element's address counts elements, not bytes. With indexes from 1
  // and the first running fastest, the offset is (c - 1) + 6 (i - 1) + 126 (k - 1) + 2646 (l - 1).
  const auto offset = [&](int c, int i, int k, int l) { return &w(c, i, k + 21 * (l - 1)) - w.data(); };
  EXPECT_EQ(offset(1, 1, 1, 1), 0);
  EXPECT_EQ(offset(2, 1, 1, 1), 1);
  EXPECT_EQ(offset(1, 2, 1, 1), 6);
  EXPECT_EQ(offset(1, 1, 2, 1), 6 * 21);
  // Raising l from 1 to 2 moves the folded index from 1 to 22, which is 21 steps of 126 elements.
  EXPECT_EQ(offset(1, 1, 1, 2), 6 * 21 * 21);
  EXPECT_EQ(offset(6, 21, 21, 21), 6 * 21 * 21 * 21 - 1);
  auto& d = DIHLIB_COMMON::DIHCLS;  // (2, 4, 9, 150) as (2, 4, 9 * 150)
  // Indexes 9 and 150 fold to 9 + 9 * 149 = 1350, the highest third index, so this is the last of
  // 10800 elements.
  EXPECT_EQ(&d(2, 4, 9 + 9 * 149) - d.data(), 2 * 4 * 9 * 150 - 1);
  EXPECT_EQ(&d(1, 1, 1 + 9 * 1) - d.data(), 2 * 4 * 9);
}

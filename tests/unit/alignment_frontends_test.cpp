// The front-ends of align, malign and align_consensus on the shared
// alignment state: the keywords of the project's top.ini, an alignment
// filled into ALIGN_COMMON directly, the corrected block size written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "align_test_support.h"
#include "varstore_test_support.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/top_routines_vars.h"
#include "support/fixed_text.h"

namespace TOP_ACT1_ROUTINES {
// Declared here by hand, so a change to the parameters of the definition shows up as a link error.
void ACT73();
}
namespace TOP_ACT2_ROUTINES {
void ACT80();
void ACT89();
}

namespace {

class AlignmentFrontEnds : public velk_test::AlignmentStateTest {
 protected:
  // The alignment of the rows into ALIGN_COMMON, its codes into string 36.
  void load(const std::vector<std::string>& rows) {
    velk_test::Alignment a(rows);
    // The limits are raised before any element is written, because the tables below are indexed up
    // to nseq and naln. Twice the length plus 60 leaves room for the gaps a realignment adds; 11
    // positions ask for 82.
    ALLOC_ROUTINES::UPDATE_MAXSEQ(0, static_cast<int>(rows.size()) + 2);
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 2 * a.naln + 60, 0, 2.0f);
    using namespace ALIGN_COMMON;
    // A test may load twice. Clearing the table and the count of string 36 keeps the third entry
    // of a three-row load out of a later two-row one.
    IALN.fill(0);
    TOP_COMMON::VARS.STRS.DAT(36).NVAL = 0;
    for (int s = 1; s <= a.nseq; ++s) {
      set_string(36, "entry" + std::to_string(s), s);
      NRESN(s) = a.NRESN[s - 1];
      for (int p = 1; p <= a.naln; ++p) IALN(p, s) = a.IALN(p, s);
      // CCALN and IRESTYPN are indexed by residue number within the entry, whereas IALN runs over
      // alignment positions, gaps included.
      for (int r = 1; r <= a.NRESN[s - 1]; ++r) {
        CCALN(r, s) = a.CCALN(r, s);
        IRESTYPN(r, s) = a.IRESTYPN(r, s);
      }
    }
    NALN = a.naln;
    NOALN = false;
  }
};

TEST_F(AlignmentFrontEnds, AlignRealignsTheSharedAlignment) {
  load({"ACDEFGHIK", "ACDWWEFGHIK"});
  ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(73), 1, -4.0f, "test");
  ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(73), 2, -1.0f, "test");
  ALLOC_ROUTINES::SET1INTVARS(TOP_COMMON::VARS.INTS.DAT(54), 1, 2, "test");
  TOP_ACT1_ROUTINES::ACT73();
  // Nine residues and one gap of two face the eleven of row 2, whose WW has no partner.
  EXPECT_EQ(row(1), "ACD--EFGHIK");
  EXPECT_EQ(row(2), "ACDWWEFGHIK");
  // The 2 stored above comes back as 1 for this pair of entries.
  EXPECT_EQ(velk::frame::ivar(54), 1);
  EXPECT_EQ(ALIGN_COMMON::CALN(4, 1), "-");
  EXPECT_TRUE(logged("Pairwise dynamic programming alignment (ALIGN):"));
}

TEST_F(AlignmentFrontEnds, MalignAndConsensusOnTheSharedAlignment) {
  load({"ACDEFGHIKLMN", "ACDFGHIKLMN", "CDEFGWWHIKLMN"});
  ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(73), 1, -4.0f, "test");
  ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(73), 2, -1.0f, "test");
  TOP_ACT2_ROUTINES::ACT80();
  // Twelve residues plus two gaps, and thirteen plus one in row 3, both give 14 positions.
  EXPECT_EQ(row(1), "ACDEFG--HIKLMN");
  EXPECT_EQ(row(3), "-CDEFGWWHIKLMN");
  // Two entries: the consensus of 32 runs over the library's matrices.
  load({"MKTAYIAKQRQISFVKSHFSRQ", "MKTAYLAKQRQWSFVKSHFSRQLEE"});
  // Replaces the -4 and -1 left in the same two elements by the first half.
  ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(73), 1, 0.0f, "test");
  ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(73), 2, 0.0f, "test");
  TOP_ACT2_ROUTINES::ACT89();
  EXPECT_EQ(row(1), "MKTAYIAKQRQISFVKSHFSRQ---");
  EXPECT_FLOAT_EQ(ALIGN_COMMON::ALNACC(1), 1.0f);
  // Position 25 is the last E of row 2, which faces a gap.
  EXPECT_FLOAT_EQ(ALIGN_COMMON::ALNACC(25), 0.0f);
  for (const auto& l : unit6()) EXPECT_EQ(l.find("E>"), std::string::npos) << l;
}

}  // namespace

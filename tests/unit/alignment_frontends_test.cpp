// The front-ends of align, malign and align_consensus on the shared
// alignment state: the keywords of the project's top.ini, an alignment
// filled into ALIGN_COMMON directly, the corrected block size written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "align_test_support.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/top_routines_vars.h"
#include "support/fixed_text.h"

namespace TOP_ACT1_ROUTINES {
void ACT73();
}
namespace TOP_ACT2_ROUTINES {
void ACT80();
void ACT89();
}

namespace {

class AlignmentFrontEnds : public velk_test::AlignmentTest {
 protected:
  void SetUp() override {
    AlignmentTest::SetUp();
    saved_vars_ = TOP_COMMON::VARS;
    saved_libdir_ = TOP_COMMON::LIBDIR;
    TOP_ROUTINES::init_store(TOP_COMMON::VARS);
    int ntypcom = 0;
    velk::FArray<std::string, 1> cmdlst(TOP_COMMON::LENCMD);
    cmdlst.resize1(1, TOP_COMMON::MTYPCOM, false);
    velk::FArray<bool, 1> called;
    called.resize1(1, TOP_COMMON::MTYPCOM, false);
    TOP_ROUTINES::RDITOP(11, cmdlst, std::string(VELK_LIB_DIR) + "/top.ini", ntypcom, TOP_COMMON::VARS, called,
                         velk::fit(std::string(VELK_LIB_DIR) + "/", 256), "job", 0);
    IO_ROUTINES::set_control_value(7, 1, 100);
    TOP_COMMON::LIBDIR = velk::fit(std::string(VELK_LIB_DIR) + "/", 256);
    set_string(63, dir_ + "/id.mat");
  }
  void TearDown() override {
    TOP_COMMON::VARS = saved_vars_;
    TOP_COMMON::LIBDIR = saved_libdir_;
    ALIGN_COMMON::NALN = 0;
    ALIGN_COMMON::NOALN = true;
    AlignmentTest::TearDown();
  }

  void set_string(int k, const std::string& v, int i = 1) {
    ALLOC_ROUTINES::SET1STRVARS(TOP_COMMON::VARS.STRS.DAT(k), i, velk::fit(v, 150), "test");
  }

  // The alignment of the rows into ALIGN_COMMON, its codes into string 36.
  void load(const std::vector<std::string>& rows) {
    velk_test::Alignment a(rows);
    ALLOC_ROUTINES::UPDATE_MAXSEQ(0, static_cast<int>(rows.size()) + 2);
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 2 * a.naln + 60, 0, 2.0f);
    using namespace ALIGN_COMMON;
    IALN.fill(0);
    TOP_COMMON::VARS.STRS.DAT(36).NVAL = 0;
    for (int s = 1; s <= a.nseq; ++s) {
      set_string(36, "entry" + std::to_string(s), s);
      NRESN(s) = a.NRESN[s - 1];
      for (int p = 1; p <= a.naln; ++p) IALN(p, s) = a.IALN(p, s);
      for (int r = 1; r <= a.NRESN[s - 1]; ++r) {
        CCALN(r, s) = a.CCALN(r, s);
        IRESTYPN(r, s) = a.IRESTYPN(r, s);
      }
    }
    NALN = a.naln;
    NOALN = false;
  }
  std::string row(int s) {
    using namespace ALIGN_COMMON;
    std::string out;
    for (int p = 1; p <= NALN; ++p) out += IALN(p, s) > 0 ? CCALN(IALN(p, s), s) : "-";
    return out;
  }

  TYPES::VARSTORE saved_vars_;
  std::string saved_libdir_;
};

TEST_F(AlignmentFrontEnds, AlignRealignsTheSharedAlignment) {
  load({"ACDEFGHIK", "ACDWWEFGHIK"});
  ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(73), 1, -4.0f, "test");
  ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(73), 2, -1.0f, "test");
  ALLOC_ROUTINES::SET1INTVARS(TOP_COMMON::VARS.INTS.DAT(54), 1, 2, "test");
  TOP_ACT1_ROUTINES::ACT73();
  EXPECT_EQ(row(1), "ACD--EFGHIK");
  EXPECT_EQ(row(2), "ACDWWEFGHIK");
  EXPECT_EQ(velk::frame::ivar(54), 1);
  EXPECT_EQ(ALIGN_COMMON::CALN(4, 1), "-");
  EXPECT_TRUE(logged("Pairwise dynamic programming alignment (ALIGN):"));
}

TEST_F(AlignmentFrontEnds, MalignAndConsensusOnTheSharedAlignment) {
  load({"ACDEFGHIKLMN", "ACDFGHIKLMN", "CDEFGWWHIKLMN"});
  ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(73), 1, -4.0f, "test");
  ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(73), 2, -1.0f, "test");
  TOP_ACT2_ROUTINES::ACT80();
  EXPECT_EQ(row(1), "ACDEFG--HIKLMN");
  EXPECT_EQ(row(3), "-CDEFGWWHIKLMN");
  // Two entries: the consensus of 32 runs over the library's matrices.
  load({"MKTAYIAKQRQISFVKSHFSRQ", "MKTAYLAKQRQWSFVKSHFSRQLEE"});
  ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(73), 1, 0.0f, "test");
  ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(73), 2, 0.0f, "test");
  TOP_ACT2_ROUTINES::ACT89();
  EXPECT_EQ(row(1), "MKTAYIAKQRQISFVKSHFSRQ---");
  EXPECT_FLOAT_EQ(ALIGN_COMMON::ALNACC(1), 1.0f);
  EXPECT_FLOAT_EQ(ALIGN_COMMON::ALNACC(25), 0.0f);
  for (const auto& l : unit6()) EXPECT_EQ(l.find("E>"), std::string::npos) << l;
}

}  // namespace

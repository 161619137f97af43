// Consistency checks: what each check reports and the two repairs (the
// schedule step, the widened Gaussian standard deviations).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definitions/residues_common.h"
#include "numerics_test_support.h"
#include "routines/atom_residue_routines.h"
#include "routines/check_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fortran_format.h"

using namespace CHECK_ROUTINES;

namespace {

class Checks : public velk_test::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);  // errors are counted, the run goes on
  }
  // Message numbers written so far under the tag, in order.
  std::vector<int> numbers(const std::string& tag) {
    std::vector<int> out;
    for (const std::string& l : unit6())
      if (l.rfind(tag.substr(0, 7), 0) == 0 && l.size() >= 13) out.push_back(std::stoi(l.substr(8, 3)));
    return out;
  }
};

TEST_F(Checks, ScheduleModelRestraintsAndCombinations) {
  struct Case {
    const char* what;
    void (*run)();
    std::vector<int> expected;
  };
  const std::vector<Case> cases = {
      {"step 0 of 3", [] { int s = 0; CHK_SCHEDULE(s, 3, "chk"); EXPECT_EQ(s, 3); }, {451}},
      {"empty schedule", [] { int s = 0; CHK_SCHEDULE(s, 0, "chk"); EXPECT_EQ(s, 0); }, {451, 452}},
      {"step in range", [] { int s = 2; CHK_SCHEDULE(s, 3, "chk"); EXPECT_EQ(s, 2); }, {}},
      {"selected atoms, no atoms", [] { CHK_MODEL(5, 0, "chk"); }, {}},
      {"no selection, no atoms", [] { CHK_MODEL(0, 0, "chk"); }, {449, 450}},
      {"no selection", [] { CHK_MODEL(0, 10, "chk"); }, {449}},
      {"no restraints at all", [] { CHK_RSR(0, 0, "chk"); }, {453, 454}},
      {"none selected", [] { CHK_RSR(4, 0, "chk"); }, {453}},
      {"selected", [] { CHK_RSR(4, 2, "chk"); }, {}},
      {"no pair term", [] { CHK_RSR_COMBINATION(false, false, false, "chk"); }, {455}},
      {"all three", [] { CHK_RSR_COMBINATION(true, true, true, "chk"); }, {456, 457, 458}},
      {"one term", [] { CHK_RSR_COMBINATION(false, true, false, "chk"); }, {}},
      {"form 0, feature 0, group 0", [] { CHK_RSR_TYPE(0, 0, 0, 10, 12, 35, 7, "chk"); }, {309, 310}},
      {"group 36", [] { CHK_RSR_TYPE(10, 12, 36, 10, 12, 35, 7, "chk"); }, {311}},
      {"dihedral table too big", [] { CHK_RSR_MDT(3, 2, 1, 9, 7, 0, "chk", 0); }, {386, 223}},
      {"binormal table", [] { CHK_RSR_MDT(9, 1, 2, 30, 0, 20, "chk", 25); }, {446, 447, 223}},
      {"kind 12", [] { CHK_RSR_MDT(12, 1, 1, 99, 0, 0, "chk", 0); }, {}},
      {"kind 25", [] { CHK_RSR_MDT(25, 1, 1, 0, 0, 0, "chk", 0); }, {235}},
  };
  for (const Case& c : cases) {
    const std::size_t before = numbers("chk").size();
    c.run();
    const std::vector<int> all = numbers("chk");
    EXPECT_EQ(std::vector<int>(all.begin() + static_cast<long>(before), all.end()), c.expected) << c.what;
  }
}

TEST_F(Checks, SpaceKeepsOneDescriptorFree) {
  EXPECT_FALSE(CHK_RSR_SPACE(9, 1, 10, 0, 0, 20, 0, 0, 30, "chk"));
  EXPECT_EQ(lines_with("MAXCNS"), 1);
  // Parameters and atoms may fill their arrays exactly.
  EXPECT_TRUE(CHK_RSR_SPACE(8, 1, 10, 15, 5, 20, 25, 5, 30, "chk"));
  EXPECT_FALSE(CHK_RSR_SPACE(0, 1, 10, 15, 6, 20, 25, 6, 30, "chk"));
  EXPECT_EQ(lines_with("MPRMCNS"), 1);
  EXPECT_EQ(lines_with("MATMCNS"), 1);
}

TEST_F(Checks, RestraintConsistency) {
  // Restraint 1: two Gaussians, weight 2 and sd 1 negative, atoms 1, 0;
  // restraint 2: harmonic with a negative sd, atoms 3, 11 of 10.
  const std::vector<int> itcsr = {4, 2, 1, 1, 2, 6, 0, 3, 1, 1, 1, 2, 2, 0};
  const std::vector<int> iatm = {1, 3}, indatm = {1, 0, 3, 11}, ipcsr = {1, 7};
  const std::vector<float> pcsr = {0.5f, -0.5f, 1, 2, -0.1f, 0.2f, 1.0f, -0.3f};
  CHK_RSR_CONSISTENCY(indatm, 10, 0, itcsr, 1, iatm, pcsr, 0, ipcsr, 7, "chk");
  EXPECT_EQ(numbers("chk"), (std::vector<int>{448, 448, 299}));
  const std::string log = log_text();
  // Order: weight 1, sd 1, weight 2, sd 2.
  EXPECT_LT(log.find("-0.1000"), log.find("-0.5000"));
  CHK_RSR_CONSISTENCY(indatm, 10, 0, itcsr, 2, iatm, pcsr, 0, ipcsr, 7, "chk");
  EXPECT_EQ(numbers("chk"), (std::vector<int>{448, 448, 299, 962, 299}));
}

TEST_F(Checks, OverlappingGaussiansWidened) {
  struct Case {
    const char* what;
    int feature;
    std::vector<float> means, sds;
    float cutoff;
    std::vector<float> widened;
  };
  const float deg = 0.017453292f;
  const std::vector<Case> cases = {
      // t = max(6/1, 6/2) = 6 > 2: both times 3.
      {"distance", 1, {0, 6}, {1, 2}, 2.0f, {3, 6}},
      {"exactly at the cut-off", 1, {0, 4}, {2, 2}, 2.0f, {2, 2}},
      // -179 and 179 degrees are 2 degrees apart: t = 2 deg / 0.5 deg = 4.
      {"periodic dihedral", 3, {-179 * deg, 179 * deg}, {0.5f * deg, 1 * deg}, 2.0f, {1 * deg, 2 * deg}},
      {"plain difference of a non-angle", 1, {-179 * deg, 179 * deg}, {0.5f * deg, 1 * deg}, 2.0f,
       {358 * deg / 2, 358 * deg}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.means.size());
    std::vector<int> itcsr = {4, n, c.feature, 1, 2, 3 * n, 0};
    std::vector<float> pcsr(static_cast<std::size_t>(n), 0.5f);
    pcsr.insert(pcsr.end(), c.means.begin(), c.means.end());
    pcsr.insert(pcsr.end(), c.sds.begin(), c.sds.end());
    CHK_RSR_MEAN(itcsr, pcsr, 1, 0, std::vector<int>{1}, c.cutoff, 7, "chk");
    for (int k = 0; k < n; ++k) EXPECT_NEAR(pcsr[2 * n + k], c.widened[k], 1e-5f) << c.what << " " << k;
  }
  EXPECT_EQ(lines_with("chk_____644"), 3);
  // The widened deviation of a component is used for its later pairs:
  // means 0, 3, 10 and sds 1, 1.5, 1: pair (1,2) makes sd 1 1.5; pair
  // (1,3) has t = 10 / 1 and multiplies that 1.5 by 5; pair (2,3) then
  // sees sd 2 = 2.25 and sd 3 = 5.
  std::vector<int> itcsr = {4, 3, 1, 1, 2, 9, 0};
  std::vector<float> pcsr = {1, 1, 1, 0, 3, 10, 1, 1.5f, 1};
  CHK_RSR_MEAN(itcsr, pcsr, 1, 0, std::vector<int>{1}, 2.0f, 7, "chk");
  EXPECT_FLOAT_EQ(pcsr[6], 7.5f);
  EXPECT_NEAR(pcsr[7], 3.5f, 1e-5f);
  EXPECT_NEAR(pcsr[8], 5.0f * 7.0f / 2.25f / 2.0f, 1e-4f);
  // Other forms are left alone.
  itcsr[0] = 3;
  std::vector<float> harmonic = {0, 0.001f};
  CHK_RSR_MEAN(itcsr, harmonic, 1, 0, std::vector<int>{1}, 2.0f, 7, "chk");
  EXPECT_FLOAT_EQ(harmonic[1], 0.001f);
}

TEST_F(Checks, AlignmentAgainstModelAndTemplateSequence) {
  // The residue-type library gives the codes, names and the block type.
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  const int ala = ATOM_RESIDUE_ROUTINES::ICRM2INT("ALA"), gly = ATOM_RESIDUE_ROUTINES::ICRM2INT("GLY");
  const int blk = RESIDUES_COMMON::IBLKTYP;
  ASSERT_GT(ala, 0);
  ASSERT_GT(blk, 0);
  const std::string row = "           2       1  " + velk::fmt_I(ala, 8) + "     ALA " + velk::fmt_I(gly, 8) +
                          "   GLY        A.G   ";

  const std::vector<int> ires = {1, 0, 2, 5}, restyp = {ala, gly};
  const std::vector<std::string> aln = {"A", "-", "A", "G"};
  CHK_ALN_MODEL(ires, 4, aln, restyp, 2, "chk");
  EXPECT_EQ(numbers("chk"), (std::vector<int>{339, 340}));

  // Entry 2 of two, residues declared 4 per entry.
  const std::vector<int> nresn = {4, 3};
  const std::vector<int> types = {0, 0, 0, 0, ala, blk, gly, 0};
  const std::vector<std::string> codes = {"", "", "", "", "A", ".", "G", ""};
  int ierr = -1;
  CHK_SEQUENCE("pdb", 2, 3, std::vector<std::string>{"ALA ", "GLY ", "GLY "}, ierr, nresn, types, 0, codes, 4, 0,
               "chk");
  EXPECT_EQ(ierr, 0);  // the block residue matches anything
  // The message names the first difference: the entry's residue, both
  // types and the residue as its file numbers it.
  CHK_SEQUENCE("pdb", 2, 3, std::vector<std::string>{"GLY ", "GLY ", "ALA "}, ierr, nresn, types, 0, codes, 4, 0,
               "chk", std::vector<std::string>{" 12A ", "  13 ", "  14 "}, std::vector<std::string>{"B", "B", "B"});
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(lines_with("chk_____291"), 1);
  EXPECT_EQ(lines_with("       2       1  ALA  GLY  residue 12A chain B  pdb"), 1) << log_text();
  EXPECT_EQ(lines_with("STRUCTURE RES_IND"), 1);
  EXPECT_EQ(lines_with(row), 1) << log_text();
  // Counts that differ: an error, and no residue comparison.
  CHK_SEQUENCE("pdb", 2, 2, std::vector<std::string>{"GLY ", "GLY "}, ierr, nresn, types, 0, codes, 4, 0, "chk");
  EXPECT_EQ(ierr, 2);
  EXPECT_EQ(lines_with("chk_____290"), 1);
  EXPECT_EQ(lines_with("chk_____291"), 1);
  EXPECT_TRUE(ISANGLE(2) && ISANGLE(3) && ISANGLE(4));
  EXPECT_FALSE(ISANGLE(1) || ISANGLE(12));
}

}  // namespace

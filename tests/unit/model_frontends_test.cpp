// The front-ends of read_model and build_model on the shared model: the
// keywords of the project's top.ini, a small PDB file, the pseudo atoms
// appended after the read, the building method chosen by its word and the
// whole model selected afterwards.
#include <gtest/gtest.h>

#include <string>

#include "definitions/model_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/top_common.h"
#include "io_test_support.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_routines_vars.h"
#include "support/fixed_text.h"

namespace {

namespace M = MODEL_COMMON;
namespace P = PSEUDO_COMMON;

// Two residues, ten heavy atoms.
const char* const kPdb =
    "ATOM      1  N   ALA A   1      11.104   6.134  -6.504  1.00 10.00           N\n"
    "ATOM      2  CA  ALA A   1      11.639   6.071  -5.147  1.00 10.00           C\n"
    "ATOM      3  C   ALA A   1      13.149   6.148  -5.213  1.00 10.00           C\n"
    "ATOM      4  O   ALA A   1      13.758   5.975  -6.268  1.00 10.00           O\n"
    "ATOM      5  CB  ALA A   1      11.068   7.203  -4.311  1.00 10.00           C\n"
    "ATOM      6  N   SER A   2      13.749   6.411  -4.061  1.00 10.00           N\n"
    "ATOM      7  CA  SER A   2      15.199   6.524  -3.960  1.00 10.00           C\n"
    "ATOM      8  C   SER A   2      15.746   5.323  -3.215  1.00 10.00           C\n"
    "ATOM      9  O   SER A   2      15.148   4.884  -2.236  1.00 10.00           O\n"
    "ATOM     10  CB  SER A   2      15.638   7.801  -3.260  1.00 10.00           C\n"
    "END\n";

class ModelFrontEnds : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    saved_vars_ = TOP_COMMON::VARS;
    TOP_ROUTINES::init_store(TOP_COMMON::VARS);
    int ntypcom = 0;
    velk::FArray<std::string, 1> cmdlst(TOP_COMMON::LENCMD);
    cmdlst.resize1(1, TOP_COMMON::MTYPCOM, false);
    saved_called_ = TOP_COMMON::CALLED;
    for (int k = 1; k <= TOP_COMMON::CALLED.ubound(); ++k) TOP_COMMON::CALLED(k) = false;
    TOP_ROUTINES::RDITOP(11, cmdlst, std::string(VELK_LIB_DIR) + "/top.ini", ntypcom, TOP_COMMON::VARS,
                         TOP_COMMON::CALLED, velk::fit(std::string(VELK_LIB_DIR) + "/", 256), "job", 0);
    IO_ROUTINES::set_control_value(7, 1, 100);  // errors are counted, the run goes on
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
    velk_test::write_file("two.pdb", kPdb);
    set_string(12, "two.pdb");
  }
  void TearDown() override {
    TOP_COMMON::VARS = saved_vars_;
    TOP_COMMON::CALLED = saved_called_;
    P::NPSEUDO = P::NPSDATM = 0;
    M::NATM = M::NRES = M::NATMP = M::NSS = 0;
    IoTest::TearDown();
  }
  void set_string(int k, const std::string& v) {
    ALLOC_ROUTINES::SET1STRVARS(TOP_COMMON::VARS.STRS.DAT(k), 1, velk::fit(v, 150), "test");
  }

  TYPES::VARSTORE saved_vars_;
  velk::FArray<bool, 1> saved_called_;
};

TEST_F(ModelFrontEnds, ReadModelAppendsThePseudoAtomsAndSelectsEverything) {
  // Two pseudo atoms defined on an earlier model: one on atom 7, one on
  // atom 150, which the new model lacks.
  P::NPSEUDO = 2;
  P::NPSDATM = 2;
  P::IPSD(1) = 1, P::IPSD(2) = 2;
  P::INDPSD(1) = 7, P::INDPSD(2) = 150;
  M::NSS = 1;
  TOP_ACT1_ROUTINES::ACT34();
  ASSERT_EQ(M::NATM, 10);
  EXPECT_EQ(M::NRES, 2);
  EXPECT_EQ(M::NATMP, 12);
  EXPECT_EQ(M::ATMNAM(11), "PSD ");
  EXPECT_EQ(M::IRESATM(11), 2);
  EXPECT_EQ(count_msg(581), 1);
  EXPECT_EQ(M::NSS, 0);
  EXPECT_EQ(M::NATMS(1), 10);
  EXPECT_EQ(M::NATMSP, 12);
  for (int i = 1; i <= 12; ++i) EXPECT_TRUE(M::INDATS(i, 1) == i && M::PICATM(i, 1)) << i;
  EXPECT_TRUE(M::PICRES(1, 1) && M::PICRES(2, 1));
  // String keyword 12 holds the name read.
  EXPECT_EQ(velk::trimmed(velk::frame::svar(12)), "two.pdb");
}

TEST_F(ModelFrontEnds, BuildModelMethodWordsAndSelection) {
  // The method word picks the routine, in any case; the model's last
  // three atoms are missing before each run.  Without an internal
  // coordinate table the internal-coordinate route places them at random
  // (message 464); the stick methods never do.
  struct Case {
    const char* word;
    int random_placements;
  };
  const Case cases[] = {{"internal_coordinates", 1}, {"ONE_STICK", 0}, {"two_sticks", 0}, {"any word", 0}};
  TOP_ACT1_ROUTINES::ACT34();
  ASSERT_EQ(M::NATM, 10);
  int expected = 0;
  for (const Case& c : cases) {
    for (int a = 8; a <= 10; ++a) M::X(a) = M::Y(a) = M::Z(a) = -999.0f;
    M::NATMS(1) = 0;
    set_string(31, c.word);
    TOP_ACT1_ROUTINES::ACT53();
    expected += c.random_placements;
    EXPECT_EQ(count_msg(464), expected) << c.word;
    for (int a = 1; a <= 10; ++a) EXPECT_NE(M::X(a), -999.0f) << c.word << " atom " << a;
    EXPECT_EQ(M::NATMS(1), 10) << c.word;
    // The generator restarted from the negative default seed sets it to 1.
    EXPECT_EQ(velk::frame::ivar(37), 1) << c.word;
  }
  // Neither topology generation nor the parameters ran.
  EXPECT_EQ(count_msg(588), 4);
}

TEST_F(ModelFrontEnds, WriteModelWritesTheSelectedAtomsInTheirOrder) {
  TOP_ACT1_ROUTINES::ACT34();
  ASSERT_EQ(M::NATM, 10);
  M::NATMS(1) = 3;
  M::INDATS(1, 1) = 9, M::INDATS(2, 1) = 2, M::INDATS(3, 1) = 5;
  // The dispatcher has not marked read_model as run: the guard speaks, the
  // model is written all the same.
  ALLOC_ROUTINES::SET1LOGVARS(TOP_COMMON::VARS.LOGS.DAT(61), 1, false, "test");
  set_string(12, "selected.pdb");
  TOP_ACT1_ROUTINES::ACT37();
  EXPECT_EQ(count_msg(582), 1);
  TOP_COMMON::CALLED(34) = true;
  ALLOC_ROUTINES::SET1LOGVARS(TOP_COMMON::VARS.LOGS.DAT(61), 1, true, "test");
  set_string(12, "all.pdb");
  TOP_ACT1_ROUTINES::ACT37();
  // The atom names of a PDB file's ATOM records, blank-separated.
  auto atom_names = [](const std::string& file) {
    std::string out;
    for (const std::string& l : velk_test::lines_of(velk_test::read_file(file))) {
      if (l.rfind("ATOM", 0) != 0) continue;
      for (char ch : l.substr(12, 4))
        if (ch != ' ') out += ch;
      out += ' ';
    }
    return out;
  };
  EXPECT_EQ(atom_names("selected.pdb"), "O CA CB ");
  EXPECT_EQ(atom_names("all.pdb"), "N CA C O CB N CA C O CB ");
  EXPECT_EQ(count_msg(582), 1);
}

}  // namespace

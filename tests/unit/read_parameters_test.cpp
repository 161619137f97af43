// Tests of the parameter-library reader: sections and their keywords, the
// bonded and non-bonded rows, the restraint rows (MRFP, MODE, VEL5) with
// their class maps and spline completion, appending and replacing, and the
// rows refused for bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/read_parameters_module.h"
#include "commands/read_restraints_module.h"
#include "routines/e_spline_module.h"
#include "definitions/atmcls_common.h"
#include "definitions/charmm_constants.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/param_common.h"
#include "definitions/radii_common.h"
#include "definitions/restr_common.h"
#include "io_test_support.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace {

using velk_test::write_file;
namespace DA = DYNAMIC_ALLOCATION_COMMON;

class Params : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    saved_nvdw_ = RADII_COMMON::NVDWTYP;
    saved_vdw_ = RADII_COMMON::VDWATM;
    saved_ngrp_ = ATMCLS_COMMON::NGRPATM;
    saved_grp_ = ATMCLS_COMMON::GRPATM;
    RADII_COMMON::NVDWTYP = 4;
    RADII_COMMON::VDWATM(1) = "CT1 ";
    RADII_COMMON::VDWATM(2) = "CT2 ";
    RADII_COMMON::VDWATM(3) = "O   ";
    RADII_COMMON::VDWATM(4) = "HA  ";
    // Four atom classes; the class maps are sized by the class capacity.
    ATMCLS_COMMON::NGRPATM = 4;
    ALLOC_ROUTINES::UPDATE_MATTMOD_MGRPATM(0, 0, 0);
    const char* classes[] = {"CA", "OC", "NH", "CB"};
    for (int c = 1; c <= 4; ++c) ATMCLS_COMMON::GRPATM(c) = velk::fit(classes[c - 1], 5);
    clear_counts();
    read_text("p0.lib", "END\n", false);  // empties every table
  }
  void TearDown() override {
    read_text("p0.lib", "END\n", false);
    clear_counts();
    RADII_COMMON::NVDWTYP = saved_nvdw_;
    RADII_COMMON::VDWATM = saved_vdw_;
    ATMCLS_COMMON::NGRPATM = saved_ngrp_;
    ATMCLS_COMMON::GRPATM = saved_grp_;
    IoTest::TearDown();
  }
  static void clear_counts() {
    using namespace PARAM_COMMON;
    NBNDPF = NANGPF = NDIHPF = NIMPPF = NMODPF = NAMFP = NPMFP = 0;
    RESTR_COMMON::NACSR = RESTR_COMMON::NATTACNS = RESTR_COMMON::NPRMACNS = 0;
  }

  // One pass of the reader on `fname`.
  static void pass(const std::string& fname, bool append, bool counting) {
    using namespace PARAM_COMMON;
    using namespace RESTR_COMMON;
    READ_PARAMETERS_MODULE::READ_PARAMETERS(
        11, fname, append, NBNDPF, BNDPF, FBNDPF, ABNDPF, NANGPF, ANGPF, FANGPF, AANGPF, NDIHPF, DIHPF, FDIHPF,
        IDIHPF, ADIHPF, NIMPPF, IMPPF, FIMPPF, IIMPPF, AIMPPF, EMINAT, RMINAT, EMINAT2, RMINAT2, NMODPF, ITMFP, IAMFP,
        NAMFP, AMFP, IPMFP, NPMFP, PMFP, NACSR, ITACSR, IATT, NATTACNS, INDATT, IPACSR, NPRMACNS, PACSR, IARSR,
        IARSR2, DA::MAXACNS, DA::MATTACNS, DA::MPRMACNS, ATMCLS_COMMON::GRPATM, ATMCLS_COMMON::NGRPATM, counting);
  }

  // The two passes of the command: count, size the class-restraint tables
  // to the counts, restore the counts, fill.
  static void read(const std::string& fname, bool append) {
    using namespace RESTR_COMMON;
    const int n1 = NACSR, n2 = NATTACNS, n3 = NPRMACNS;
    pass(fname, append, true);
    ALLOC_ROUTINES::UPDATE_MAXACNS(0, 0, 0, 0);
    NACSR = n1;
    NATTACNS = n2;
    NPRMACNS = n3;
    pass(fname, append, false);
  }
  static void read_text(const std::string& fname, const std::string& text, bool append) {
    write_file(fname, text);
    read(fname, append);
  }

  // Lines of unit 6 that carry message `number` of the reader.
  int count(int number) {
    const std::string prefix = "rdparf__" + std::to_string(number);
    int n = 0;
    for (const std::string& l : unit6()) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  std::string last_count_line() {
    std::string last;
    for (const std::string& l : unit6())
      if (l.rfind("rdparf__232", 0) == 0) last = l;
    return last;
  }
  static std::vector<int> counts() {
    using namespace PARAM_COMMON;
    return {NBNDPF, NANGPF, NDIHPF, NIMPPF, NMODPF, RESTR_COMMON::NACSR};
  }
  // Lets messages whose library entry stops the run (235) be counted.
  static void no_stop() { IO_ROUTINES::set_control_value(7, 1, 1000); }

  int saved_nvdw_ = 0, saved_ngrp_ = 0;
  velk::FArray<std::string, 1> saved_vdw_, saved_grp_;
};

const char* kSmall =
    "* title line\n"
    "*\n"
    "! a comment line\n"
    "BONDS\n"
    "CT1  CT2   222.5  1.538   ! force constant, length\n"
    "CT2  O     450.0  1.43\n"
    "THETAS\n"
    "CT1  CT2  O   75.7  110.1  ! Urey-Bradley values would follow\n"
    "PHI\n"
    "X    CT1  CT2  X     0.20  3   0.0\n"
    "X    CT1  CT2  X     0.10  1 180.0\n"
    "IMPH\n"
    "O    X    X    CT1  120.0  0  0.0\n"
    "NONBONDED  nbxmod 5 -\n"
    "cutnb 14.0 ctofnb 12.0\n"
    "CT1   0.0  -0.020  2.275   0.0  -0.010  1.900\n"
    "CT2   0.0  -0.055  2.175\n"
    "HBOND CUTHB 0.5\n"
    "O  anything here is ignored\n"
    "END\n"
    "CT1 CT2 999.0 9.9\n";

TEST_F(Params, SectionsRowsAndTheCountReport) {
  read_text("small.lib", kSmall, false);
  using namespace PARAM_COMMON;
  EXPECT_EQ(counts(), (std::vector<int>{2, 1, 2, 1, 0, 0}));
  EXPECT_EQ(BNDPF(1, 1), "CT1 ");
  EXPECT_EQ(BNDPF(2, 1), "CT2 ");
  EXPECT_FLOAT_EQ(FBNDPF(1), 222.5f);
  EXPECT_FLOAT_EQ(ABNDPF(2), 1.43f);
  EXPECT_EQ(ANGPF(3, 1), "O   ");
  EXPECT_FLOAT_EQ(AANGPF(1), 110.1f);
  // One row per dihedral term; the wildcard is stored as written.
  EXPECT_EQ(DIHPF(1, 2), "X   ");
  EXPECT_EQ(IDIHPF(1), 3);
  EXPECT_EQ(IDIHPF(2), 1);
  EXPECT_FLOAT_EQ(ADIHPF(2), 180.0f);
  EXPECT_EQ(IMPPF(4, 1), "CT1 ");
  EXPECT_EQ(IIMPPF(1), 0);
  EXPECT_FLOAT_EQ(FIMPPF(1), 120.0f);
  // Non-bonded: 7 words give the 1-4 values, 4 words copy the standard ones.
  EXPECT_FLOAT_EQ(EMINAT(1), -0.020f);
  EXPECT_FLOAT_EQ(RMINAT(1), 2.275f);
  EXPECT_FLOAT_EQ(EMINAT2(1), -0.010f);
  EXPECT_FLOAT_EQ(RMINAT2(1), 1.900f);
  EXPECT_FLOAT_EQ(EMINAT2(2), -0.055f);
  EXPECT_FLOAT_EQ(RMINAT2(2), 2.175f);
  // The placeholder: 10 blanks, then six counts of 8 columns.
  EXPECT_EQ(last_count_line(), "rdparf__232_> Parameter rows (bonds, angles, dihedrals, impropers, MRFP, MODE): " +
                                   std::string(10, ' ') + "       2       1       2       1       0       0");
  EXPECT_EQ(count(233) + count(234) + count(235) + count(231), 0);
}

TEST_F(Params, AppendAddsAfterTheRowsAndReplaceEmptiesTheTables) {
  read_text("small.lib", kSmall, false);
  read("small.lib", true);
  EXPECT_EQ(counts(), (std::vector<int>{4, 2, 4, 2, 0, 0}));
  EXPECT_EQ(PARAM_COMMON::BNDPF(1, 3), "CT1 ");
  EXPECT_FLOAT_EQ(PARAM_COMMON::ABNDPF(4), 1.43f);
  read("small.lib", false);
  EXPECT_EQ(counts(), (std::vector<int>{2, 1, 2, 1, 0, 0}));
  EXPECT_FLOAT_EQ(PARAM_COMMON::ABNDPF(3), 0.0f);
  EXPECT_EQ(PARAM_COMMON::BNDPF(1, 3), "    ");
  // Replacing also empties the 1-4 minima a later file does not set.
  read_text("nb.lib", "NONB\nCT2 0.0 -0.1 2.0\n", false);
  EXPECT_FLOAT_EQ(PARAM_COMMON::EMINAT2(1), 0.0f);
  EXPECT_FLOAT_EQ(PARAM_COMMON::RMINAT2(2), 2.0f);
}

TEST_F(Params, SectionKeywords) {
  no_stop();
  struct Case {
    const char* keyword;
    std::vector<int> counts;  // bonds, angles, dihedrals, impropers after one row
    int before_section;        // messages 233: both lines, in both passes
  } cases[] = {
      {"BOND", {1, 0, 0, 0}, 0},      {"BONDS", {1, 0, 0, 0}, 0},     {"ANGLE", {0, 1, 0, 0}, 0},
      {"THETA", {0, 1, 0, 0}, 0},     {"DIHEDRALS", {0, 0, 1, 0}, 0}, {"PHI", {0, 0, 1, 0}, 0},
      {"IMPROPER", {0, 0, 0, 1}, 0},  {"IMPHI", {0, 0, 0, 1}, 0},     {"NBFIX", {0, 0, 0, 0}, 0},
      {"HBONDS", {0, 0, 0, 0}, 0},    {"bond", {0, 0, 0, 0}, 4},      {"BON", {0, 0, 0, 0}, 4},
  };
  for (const Case& c : cases) {
    const int before = count(233);
    // Seven numeric words make a valid row of every bonded section.
    read_text("k.lib", std::string(c.keyword) + "\n1 2 3 4 5 6 7\n", false);
    EXPECT_EQ(counts(), (std::vector<int>{c.counts[0], c.counts[1], c.counts[2], c.counts[3], 0, 0})) << c.keyword;
    EXPECT_EQ(count(233) - before, c.before_section) << c.keyword;
  }
}

TEST_F(Params, ContinuationLinesOfAKeywordLine) {
  // A keyword line ending in "-" skips the next line; at most three lines
  // are skipped, the fourth is data.
  read_text("c1.lib", "BOND -\nCT1 CT2 1.0 1.5\nCT1 O 1.0 1.4\n", false);
  EXPECT_EQ(PARAM_COMMON::NBNDPF, 1);
  EXPECT_EQ(PARAM_COMMON::BNDPF(2, 1), "O   ");
  read_text("c2.lib", "BOND ! -\nCT1 CT2 1.0 1.5 -\n", false);  // the comment's "-" counts
  EXPECT_EQ(PARAM_COMMON::NBNDPF, 0);
  read_text("c3.lib", "BOND -\nCT1 CT2 1 1 -\nCT1 O 1 1 -\nCT2 O 1 1 -\nO O 1.0 1.2 -\n", false);
  EXPECT_EQ(PARAM_COMMON::NBNDPF, 1);
  EXPECT_EQ(PARAM_COMMON::BNDPF(1, 1), "O   ");
}

TEST_F(Params, DataBeforeAnySectionIsReportedAndSkipped) {
  no_stop();
  read_text("d.lib", "CT1 CT2 1.0 1.5\nBOND\nCT1 CT2 1.0 1.5\n", false);
  EXPECT_EQ(count(233), 2);  // once in each pass
  EXPECT_EQ(count(235), 2);
  EXPECT_EQ(PARAM_COMMON::NBNDPF, 1);
}

TEST_F(Params, ShortAndUnreadableRows) {
  // Too few words, or a word that does not read: reported and the row left
  // out.  Stored, a missing number would stand as 0.0 (a bond of 0 A in
  // every restraint made from it).  A dihedral row without its phase is
  // reported and stored.
  read_text("s.lib",
            "DIHE\nCT1 CT2 CT2 CT1 0.5 3\nCT1 CT2 CT2 O 0.5 x 0.0\nCT1 CT2 CT2 HA 0.5 2 1.0e\n"
            "BOND\nCT1 CT2 abc 1.5\nCT1 O 300 1.4\nCT2 O 250.000\n"
            "NONB\nCT1 0.0 -0.1 2.x\nCT2 0.0 -0.1\nO 0.0 -0.2 1.7\n",
            false);
  using namespace PARAM_COMMON;
  EXPECT_EQ(NDIHPF, 1);
  EXPECT_EQ(DIHPF(4, 1), "CT1 ");
  EXPECT_EQ(NBNDPF, 1);
  EXPECT_EQ(BNDPF(2, 1), "O   ");
  EXPECT_FLOAT_EQ(ABNDPF(1), 1.4f);
  EXPECT_FLOAT_EQ(EMINAT(1), 0.0f);  // the CT1 line was refused
  EXPECT_FLOAT_EQ(EMINAT(2), 0.0f);  // the CT2 line has no radius
  EXPECT_FLOAT_EQ(RMINAT(2), 0.0f);
  EXPECT_FLOAT_EQ(RMINAT(3), 1.7f);  // O, whole
  EXPECT_EQ(count(234), 3);  // the 6-word dihedral, the 3-word bond and the 3-word non-bonded line
  EXPECT_EQ(count(920), 4);
  // The line follows the message's text on its second line.
  const auto lines = unit6();
  for (const char* row : {"DIHEDRALCT1 CT2 CT2 CT1 0.5 3", "BOND:CT2 O 250.000", "NONBONDCT2 0.0 -0.1"}) {
    bool found = false;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      found = found || (lines[i].rfind("rdparf__234W> Too few words on the line; ", 0) == 0 &&
                        lines[i + 1].find(std::string(": ") + row) != std::string::npos);
    EXPECT_TRUE(found) << row;
  }
}

// A dihedral or improper row of six words is reported and stored, its
// last value (the phase, the equilibrium angle) as the slot held it; a
// shorter row is reported and left out.
TEST_F(Params, ADihedralOrImproperRowWithoutItsLastValueIsStored) {
  struct Case {
    const char* text;
    int dihedrals, impropers, reported;
    float last;
  };
  const Case cases[] = {
      {"DIHE\nCT1 CT2 CT2 CT1 0.5 3\n", 1, 0, 1, 45.0f},
      {"DIHE\nCT1 CT2 CT2 CT1 0.5 3 180.0\n", 1, 0, 0, 180.0f},  // whole
      {"DIHE\nCT1 CT2 CT2 CT1 0.5\n", 0, 0, 1, 0.0f},
      {"IMPR\nCT1 X X CT1 0.5 3\n", 0, 1, 1, 45.0f},
      {"IMPR\nCT1 X X CT1 0.5 3 180.0\n", 0, 1, 0, 180.0f},  // whole
      {"IMPR\nCT1 X X CT1 0.5\n", 0, 0, 1, 0.0f},
  };
  using namespace PARAM_COMMON;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    read_text("p0.lib", "END\n", false);
    ADIHPF(1) = AIMPPF(1) = 45.0f;  // what the slot of the next row holds
    const int before = count(234);
    read_text("d.lib", c.text, true);
    EXPECT_EQ(count(234) - before, c.reported);
    EXPECT_EQ(NDIHPF, c.dihedrals);
    EXPECT_EQ(NIMPPF, c.impropers);
    if (c.dihedrals + c.impropers == 0) continue;
    const bool dih = c.dihedrals == 1;
    EXPECT_EQ(dih ? DIHPF(4, 1) : IMPPF(4, 1), "CT1 ");
    EXPECT_FLOAT_EQ(dih ? FDIHPF(1) : FIMPPF(1), 0.5f);
    EXPECT_EQ(dih ? IDIHPF(1) : IIMPPF(1), 3);
    EXPECT_FLOAT_EQ(dih ? ADIHPF(1) : AIMPPF(1), c.last);
  }
}

TEST_F(Params, UnknownNonBondedTypeIsRefused) {
  read_text("n.lib", "NONB\nZZ 0.0 -0.3 1.8\nCT1 0.0 -0.2 2.0\nCT1 0.0 -0.1 2.1 0.0\n", false);
  EXPECT_EQ(count(231), 1);
  EXPECT_FLOAT_EQ(PARAM_COMMON::EMINAT(1), -0.1f);  // the last line of a type wins
  EXPECT_FLOAT_EQ(PARAM_COMMON::RMINAT2(1), 2.1f);
}

TEST_F(Params, RowsPastATableAreRefused) {
  IO_ROUTINES::set_control_value(7, 1, 2);  // a full table is an error: let it pass
  std::string text = "BOND\n";
  for (int k = 1; k <= CHARMM_CONSTANTS::MBNDPF + 2; ++k) text += "CT1 CT2 " + std::to_string(k) + ".0 1.5\n";
  read_text("full.lib", text, false);
  EXPECT_EQ(PARAM_COMMON::NBNDPF, CHARMM_CONSTANTS::MBNDPF);
  EXPECT_FLOAT_EQ(PARAM_COMMON::FBNDPF(CHARMM_CONSTANTS::MBNDPF), 250.0f);
  EXPECT_EQ(count(223), 2);
}

TEST_F(Params, EndStopsReading) {
  read_text("e.lib", "BOND\nCT1 CT2 1 1\nEND\nCT1 O 1 1\nBOND\nO O 1 1\n", false);
  EXPECT_EQ(PARAM_COMMON::NBNDPF, 1);
}

TEST_F(Params, OnlyTitlesAndCommentsReportTheTotals) {
  read_text("small.lib", kSmall, false);
  read_text("t.lib", "* nothing\n! at all\n\n", true);
  EXPECT_EQ(counts(), (std::vector<int>{2, 1, 2, 1, 0, 0}));
  read_text("t.lib", "* nothing\n", false);
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
}

TEST_F(Params, MrfpRows) {
  read_text("m.lib",
            "MRFP\n"
            "r1 3 1 1 1 2 2 0 CT1 CT2 1.5 0.1\n"
            "r2 3 1 1 1 0 0 0\n"
            "r3 3 1 1 1 1 2 0 O 1.0 bad\n"
            "r4 3 1 1 1 -1 2 0 O 1.0 2.0\n"
            "r5 3 1 1 1 1 2 0 O 1.0\n"   // a parameter short
            "r6 3 1 1\n",                // a descriptor short

            false);
  using namespace PARAM_COMMON;
  EXPECT_EQ(NMODPF, 2);
  EXPECT_EQ(ITMFP(5, 1), 2);
  EXPECT_EQ(AMFP(2), "CT2 ");
  EXPECT_FLOAT_EQ(PMFP(2), 0.1f);
  EXPECT_EQ(IAMFP(2), 3);
  EXPECT_EQ(IPMFP(2), 3);
  EXPECT_EQ(NAMFP, 2);
  EXPECT_EQ(NPMFP, 2);
  EXPECT_EQ(count(234), 3);  // the rows cut short and the whole 8-word row
  EXPECT_EQ(count(920), 1);
  EXPECT_EQ(count(921), 1);
  EXPECT_EQ(last_count_line().substr(last_count_line().size() - 16), "       2       0");
}

// A restraint row line of fewer than 10 words is reported; when it holds
// the keys and parameters its descriptor announces it is stored all the
// same, and when it does not it is left out.
TEST_F(Params, RestraintRowsOfEightOrNineWords) {
  struct Case {
    const char* text;
    int mrfp, mode, reported;
  };
  const Case cases[] = {
      {"MRFP\nr 3 1 1 1 0 0 0\n", 1, 0, 1},             // the descriptor alone
      {"MRFP\nr 3 1 1 1 1 0 0 CT1\n", 1, 0, 1},         // one key
      {"MRFP\nr 3 1 1 1 0 1 0 2.5\n", 1, 0, 1},         // one parameter
      {"MRFP\nr 3 1 1 1 1 1 0 CT1 2.5\n", 1, 0, 0},     // ten words
      {"MRFP\nr 3 1 1 1 1 1 0 CT1\n", 0, 0, 1},         // a parameter short
      {"MODE\nm 8 1 1 1 1 0 0 CA\n", 0, 1, 1},          // one class key, a form without parameters
      {"MODE\nm 3 1 1 1 1 0 0 CA\n", 0, 0, 1},          // a Gaussian without its mean and deviation
      {"MODE\nm 3 1 1 1 1 2 0 CA 2.5 0.1\n", 0, 1, 0},  // eleven words
  };
  using namespace PARAM_COMMON;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int before = count(234);
    read_text("r.lib", c.text, false);
    EXPECT_EQ(count(234) - before, c.reported);
    EXPECT_EQ(NMODPF, c.mrfp);
    EXPECT_EQ(RESTR_COMMON::NACSR, c.mode);
    if (c.mrfp == 1) {
      EXPECT_EQ(ITMFP(1, 1), 3);
      EXPECT_EQ(NAMFP, ITMFP(5, 1));
      EXPECT_EQ(NPMFP, ITMFP(6, 1));
      if (NAMFP == 1) {
        EXPECT_EQ(AMFP(1), "CT1 ");
      }
      if (NPMFP == 1) {
        EXPECT_FLOAT_EQ(PMFP(1), 2.5f);
      }
    }
    if (c.mode == 1) {
      EXPECT_EQ(RESTR_COMMON::IARSR(1), 1);  // class CA
    }
  }
}

TEST_F(Params, ModeRowsAndTheClassMaps) {
  read_text("mode.lib",
            "MODE\n"
            "a 3 1 1 1 2 2 0 OC CA 1.0 0.1\n"    // row 1: pair (OC, CA)
            "b 3 1 1 1 1 2 0 NH 2.0 0.2\n"       // row 2: class NH
            "c 3 1 1 1 3 2 0 CA OC CB 3.0 0.3\n" // row 3: class of the third key
            "d 3 1 1 1 2 2 0 CA OC 4.0 0.4\n"    // row 4 takes the pair over
            "e 3 1 1 1 1 2 0 XX 5.0 0.5\n",      // not a class: refused
            false);
  using namespace RESTR_COMMON;
  EXPECT_EQ(NACSR, 4);
  EXPECT_EQ(IARSR2(1, 2), 4);
  EXPECT_EQ(IARSR2(2, 1), 4);
  EXPECT_EQ(IARSR(3), 2);
  EXPECT_EQ(IARSR(4), 3);
  EXPECT_EQ(IARSR(1), 0);
  EXPECT_EQ(count(236), 1);
  EXPECT_EQ(NATTACNS, 8);
  EXPECT_EQ(INDATT(6), 4);
  EXPECT_EQ(IPACSR(4), 7);
  EXPECT_FLOAT_EQ(PACSR(8), 0.4f);
  // The counting pass sized the tables for every counted row.
  EXPECT_GE(DA::MAXACNS, 5);
  EXPECT_GE(DA::MPRMACNS, 10);
  // Appending the same file: the maps point to the second copies.
  read("mode.lib", true);
  EXPECT_EQ(NACSR, 8);
  EXPECT_EQ(IARSR2(2, 1), 8);
  EXPECT_EQ(IARSR(3), 6);
}

// A form-10 row of 5 spline values: scale, range 0..4, spacing 1, two slope
// placeholders, the values.
const char* kSplineRow = "s 10 5 1 1 1 11 0 CA 1.0 0.0 4.0 1.0 9.0 9.0 0.0 1.0 4.0 9.0 16.0\n";

TEST_F(Params, Vel5CompletesSplineRows) {
  read_text("v.lib", std::string("VEL5\n") + kSplineRow + "MODE\n" + kSplineRow, false);
  using namespace RESTR_COMMON;
  ASSERT_EQ(NACSR, 2);
  EXPECT_EQ(ITACSR(6, 1), 16);
  EXPECT_EQ(NPRMACNS, 32);
  EXPECT_EQ(IPACSR(2), 17);
  const float y[] = {0.0f, 1.0f, 4.0f, 9.0f, 16.0f};
  float y2[5];
  SPLINE_RESTRAINTS_MODULE::MKSPLINE(1.0f, y, 5, y2);
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(PACSR(12 + k), y2[k]) << k;
  EXPECT_FLOAT_EQ(PACSR(5), E_SPLINE_MODULE::DSPLINT<float>(y, y2, 5, 0.0f, 0.0f, 4.0f, 1.0f, 0.0f, 0.0f));
  EXPECT_FLOAT_EQ(PACSR(6), E_SPLINE_MODULE::DSPLINT<float>(y, y2, 5, 4.0f, 0.0f, 4.0f, 1.0f, 0.0f, 0.0f));
  EXPECT_NE(PACSR(5), 9.0f);
  // A MODE section after VEL5 is completed too.
  EXPECT_EQ(ITACSR(6, 2), 16);
  // Under MODE alone a row that gives its second derivatives stays as read
  // (one without them is refused: ModeRowsShortOfTheirFormsParametersAreRefused).
  read_text("m.lib", "MODE\ns 10 5 1 1 1 16 0 CA 1.0 0.0 4.0 1.0 9.0 9.0 0.0 1.0 4.0 9.0 16.0 0 0 0 0 0\n", false);
  EXPECT_EQ(ITACSR(6, 1), 16);
  EXPECT_EQ(NPRMACNS, 16);
  EXPECT_FLOAT_EQ(PACSR(5), 9.0f);
}

TEST_F(Params, IncompleteSplineRowsAreRefused) {
  struct Case {
    const char* row;
  } cases[] = {
      {"s 10 5 1 1 1 10 0 CA 1.0 0.0 4.0 1.0 9.0 9.0 0.0 1.0 4.0 9.0\n"},  // one value short
      {"s 10 1 1 1 1 7 0 CA 1.0 0.0 0.0 1.0 0.0 0.0 3.0\n"},               // one value
      {"s 10 2 1 1 1 8 0 CA 1.0 0.0 0.0 0.0 0.0 0.0 3.0 4.0\n"},           // spacing 0
      // a modality no line can hold, whose room would overflow the count
      {"s 10 2000000000 1 1 1 11 0 CA 1.0 0.0 4.0 1.0 9.0 9.0 0.0 1.0 4.0 9.0 16.0\n"},
  };
  for (const Case& c : cases) {
    const int before = count(922);
    read_text("v.lib", std::string("VEL5\n") + c.row + kSplineRow, false);
    EXPECT_EQ(count(922) - before, 1) << c.row;
    EXPECT_EQ(RESTR_COMMON::NACSR, 1) << c.row;
    EXPECT_EQ(RESTR_COMMON::NPRMACNS, 16) << c.row;
  }
}

// A spline row given whole (no VEL5) has its grid checked all the same: one
// point or a spacing of 0 would take the energy outside its values.
TEST_F(Params, SplineRowsGivenWholeWithABadGridAreRefused) {
  const char* whole = "s 10 5 1 1 1 16 0 CA 1.0 0.0 4.0 1.0 9.0 9.0 0.0 1.0 4.0 9.0 16.0 0 0 0 0 0\n";
  for (const char* row : {"s 10 1 1 1 1 8 0 CA 1.0 0.0 0.0 1.0 0.0 0.0 3.0 0.0\n",               // one point
                          "s 10 2 1 1 1 10 0 CA 1.0 0.0 0.0 0.0 0.0 0.0 3.0 4.0 0.0 0.0\n"}) {  // spacing 0
    const int before = count(922);
    read_text("m.lib", std::string("MODE\n") + row + whole, false);
    EXPECT_EQ(count(922) - before, 1) << row;
    EXPECT_EQ(RESTR_COMMON::NACSR, 1) << row;
    EXPECT_EQ(RESTR_COMMON::NPRMACNS, 16) << row;
  }
}

// A MODE row short of the parameters its form reads for its modality is
// refused; the good row after it is stored where the short one would have
// been.
TEST_F(Params, ModeRowsShortOfTheirFormsParametersAreRefused) {
  struct Case {
    const char* text;
  } cases[] = {
      {"MODE\nm 3 1 1 1 1 1 0 CA 2.5\n"},                                 // Gaussian, no deviation
      {"MODE\nm 4 2 1 1 1 5 0 CA 0.5 0.5 1.0 2.0 0.1\n"},                 // two Gaussians, 5 of 6
      {"MODE\nm 4 0 1 1 1 2 0 CA 1.0 0.1\n"},                             // no component
      {"MODE\nm 9 1 1 1 1 5 0 CA 1.0 60.0 0.2 1.0 0.1\n"},                // 5 of 6
      {"MODE\nm 9 2000000000 1 1 1 6 0 CA 1.0 60.0 0.2 1.0 0.1 0.1\n"},   // a modality no row holds
      {"MODE\nm 10 5 1 1 1 11 0 CA 1.0 0.0 4.0 1.0 9.0 9.0 0.0 1.0 4.0 9.0 16.0\n"},  // no second derivatives
  };
  const char* good = "g 3 1 1 1 1 2 0 OC 1.5 0.1\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int before = count(921);
    read_text("short.lib", std::string(c.text) + good, false);
    EXPECT_EQ(count(921) - before, 1);
    using namespace RESTR_COMMON;
    ASSERT_EQ(NACSR, 1);
    EXPECT_EQ(ITACSR(1, 1), 3);
    EXPECT_EQ(IPACSR(1), 1);
    EXPECT_EQ(NPRMACNS, 2);
    EXPECT_FLOAT_EQ(PACSR(2), 0.1f);
    EXPECT_EQ(IARSR(2), 1);  // class OC
  }
}

TEST(Spline, SecondDerivativesSolveTheNaturalSplineSystem) {
  // y2(i-1) + 4 y2(i) + y2(i+1) = 6/h^2 (y(i+1) - 2 y(i) + y(i-1)), ends 0.
  const float h = 0.5f;
  const std::vector<float> y = {1.0f, -2.0f, 0.5f, 3.0f, 3.0f, -1.0f, 0.25f};
  const int n = static_cast<int>(y.size());
  std::vector<float> y2(y.size());
  SPLINE_RESTRAINTS_MODULE::MKSPLINE(h, y, n, y2);
  EXPECT_EQ(y2.front(), 0.0f);
  EXPECT_EQ(y2.back(), 0.0f);
  for (int i = 1; i < n - 1; ++i)
    EXPECT_NEAR(y2[i - 1] + 4 * y2[i] + y2[i + 1], 6 / (h * h) * (y[i + 1] - 2 * y[i] + y[i - 1]), 1e-3) << i;
  // Two values: the straight line, with the line's slope everywhere.
  const float two[] = {1.0f, 3.0f};
  float d2[] = {7.0f, 7.0f};
  SPLINE_RESTRAINTS_MODULE::MKSPLINE(2.0f, two, 2, d2);
  EXPECT_EQ(d2[0], 0.0f);
  EXPECT_EQ(d2[1], 0.0f);
  for (float x : {-1.0f, 0.0f, 1.3f, 2.0f, 5.0f}) {
    const float slope = E_SPLINE_MODULE::DSPLINT<float>(two, d2, 2, x, 0.0f, 2.0f, 2.0f, -5.0f, 5.0f);
    EXPECT_FLOAT_EQ(slope, x < 0.0f ? -5.0f : x > 2.0f ? 5.0f : 1.0f) << x;
  }
}

TEST(Spline, CompletionTouchesOnlyCubicSplines) {
  std::vector<float> p = {1, 0, 3, 1, 9, 9, 0, 1, 8, 27, -1, -1, -1, -1};
  int nprm = 10, npar = 10;
  READ_RESTRAINTS_MODULE::TOSPL(p, 14, 3, nprm, 4, npar);  // harmonic: nothing
  EXPECT_EQ(nprm, 10);
  EXPECT_EQ(p[10], -1.0f);
  READ_RESTRAINTS_MODULE::TOSPL(p, 14, 10, nprm, 4, npar);
  EXPECT_EQ(nprm, 14);
  EXPECT_EQ(npar, 14);
  EXPECT_EQ(p[10], 0.0f);
  EXPECT_EQ(p[13], 0.0f);
  // The end slopes are the spline's: its curvature is 0 at the ends, so the
  // slope there is the chord's slope corrected by the next second derivative.
  EXPECT_FLOAT_EQ(p[4], 1.0f - p[11] / 6.0f);
  EXPECT_FLOAT_EQ(p[5], 19.0f + p[12] / 6.0f);
}

// A dihedral spline over a whole turn as a restraint file carries it: the
// bounds and spacing to four decimals.  Read back, its grid is the one it
// was made on (-pi to pi in 13 equal steps), so its two end slopes agree
// as a periodic spline's do; with the written spacing the grid's last
// point fell short of pi and the upper end's slope was another.
TEST(Spline, WholeTurnReadBackOnItsOwnGrid) {
  const int n = 14;
  std::vector<float> p = {1.0f, -3.1416f, 3.1416f, 0.4833f, 0.0f, 0.0f};
  for (int j = 0; j < n; ++j) {
    const double x = -M_PI + 2.0 * M_PI * j / (n - 1);
    p.push_back(static_cast<float>(std::round(1e4 * (std::cos(x) + 0.3 * std::sin(2.0 * x))) / 1e4));
  }
  p.resize(6 + 2 * n, 0.0f);
  int nprm = 6 + n, npar = 6 + n;
  READ_RESTRAINTS_MODULE::TOSPL(p, 6 + 2 * n, 10, nprm, n, npar, 3);
  EXPECT_EQ(p[1], -ALGEBRA_ROUTINES::PI_R);
  EXPECT_EQ(p[2], ALGEBRA_ROUTINES::PI_R);
  EXPECT_EQ(p[3], 2.0f * ALGEBRA_ROUTINES::PI_R / 13.0f);
  EXPECT_NEAR(p[4], p[5], 1e-5f);
  // The slope of cos x + 0.3 sin 2x at -pi is 0.6.
  EXPECT_NEAR(p[4], 0.6f, 0.02f);
  // A grid on another feature keeps its bounds; its spacing is made from
  // them when the written one agrees to its digits, and kept when not.
  for (const float written : {0.1667f, 0.1690f}) {
    std::vector<float> q = {1.0f, 0.5f, 1.0f, written, 0.0f, 0.0f, 1, 2, 4, 3, 0, 0, 0, 0};
    int nq = 10, mq = 10;
    READ_RESTRAINTS_MODULE::TOSPL(q, 14, 10, nq, 4, mq, 1);
    EXPECT_EQ(q[1], 0.5f);
    EXPECT_EQ(q[2], 1.0f);
    EXPECT_EQ(q[3], written == 0.1667f ? 0.5f / 3.0f : written);
  }
}

}  // namespace

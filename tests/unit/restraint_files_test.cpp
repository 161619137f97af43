// Native restraint files: reading (records, spline completion, refused
// records, stops), writing (number forms) and the read/write fixed point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/condense_restraints_module.h"
#include "commands/delete_restraint_module.h"
#include "commands/pick_atoms_module.h"
#include "commands/read_restraints_module.h"
#include "commands/write_restraints_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/restr_common.h"
#include "io_test_support.h"
#include "restraint_model.h"
#include "routines/alloc_routines.h"
#include "support/fixed_text.h"

namespace {

namespace DA = DYNAMIC_ALLOCATION_COMMON;
using velk_test::read_file;
using velk_test::write_file;

// Restraint 2 is a cubic spline of modality 5 over 2..6 with spacing 1, its
// file slopes (0, 0) to be replaced; restraint 3 carries the 100000.0 bound.
const char* const kNative =
    "VELKORAN5 VERSION: VELKORAN FORMAT\n"
    "R    3   1   1   1   2   2   0    1     2     1.5000    0.1000\n"
    "R   10   5   1   1   2  11   0    1     2     1.0000    2.0000    6.0000    1.0000    0.0000    0.0000"
    "    1.0000    2.0000    1.5000    3.0000    2.5000\n"
    "R    3   1   1   1   2   2   0    3    11  100000.0 -9999.0\n"
    "E     11     5\n"
    "P     11     1     3     1     2     3\n";

class RestraintFiles : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);  // errors are counted, not fatal
    MODEL_COMMON::NATM = 10;
    RESTR_COMMON::NCSR = RESTR_COMMON::NICSR = RESTR_COMMON::NATMCNS = RESTR_COMMON::NPRMCNS = 0;
    RESTR_COMMON::NEXCL = PSEUDO_COMMON::NPSEUDO = PSEUDO_COMMON::NPSDATM = 0;
    RESTR_COMMON::NMTHCNS = 10;
    RESTR_COMMON::NFEATS = 12;
    RESTR_COMMON::NPHYCNS = 30;
    DA::MAXATM = 10;
    ALLOC_ROUTINES::UPDATE_MAXCNS(0, 0);
  }
  void TearDown() override {
    MODEL_COMMON::NATM = 0;
    RESTR_COMMON::NCSR = RESTR_COMMON::NICSR = RESTR_COMMON::NATMCNS = RESTR_COMMON::NPRMCNS = 0;
    RESTR_COMMON::NEXCL = PSEUDO_COMMON::NPSEUDO = PSEUDO_COMMON::NPSDATM = 0;
    IoTest::TearDown();
  }
  static void read(const std::string& name, bool add = false) {
    READ_RESTRAINTS_MODULE::READ_RESTRAINTS(11, name, add, false);
  }
  static void write(const std::string& name, const std::string& layout = "") {
    WRITE_RESTRAINTS_MODULE::WRITE_RESTRAINTS(14, name, layout);
  }
  bool logged(const std::string& text) {
    for (const auto& l : unit6())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(RestraintFiles, ReadsRecordsAndCompletesTheSpline) {
  using namespace RESTR_COMMON;
  write_file("in.rsr", kNative);
  read("in.rsr");
  ASSERT_EQ(NCSR, 3);
  EXPECT_EQ(NICSR, 3);
  EXPECT_EQ(ITCSR(6, 2), 16);  // 6 + 2n once the second derivatives are back
  EXPECT_EQ(NPRMCNS, 2 + 16 + 2);
  EXPECT_EQ(NATMCNS, 6);
  EXPECT_EQ(INDATM(IATM(3) + 1), 11);  // the pseudo atom
  EXPECT_FLOAT_EQ(PCSR(IPCSR(3)), 100000.0f);
  // The natural spline's second derivatives vanish at both ends and its end
  // slopes replace the file's zeros.
  const int p = IPCSR(2);
  EXPECT_FLOAT_EQ(PCSR(p + 11), 0.0f);
  EXPECT_FLOAT_EQ(PCSR(p + 15), 0.0f);
  EXPECT_NE(PCSR(p + 13), 0.0f);
  EXPECT_GT(PCSR(p + 4), 0.0f);
  EXPECT_EQ(NEXCL, 1);
  EXPECT_EQ(IEXCL(1, 1), 5);  // stored smaller index first
  EXPECT_EQ(IEXCL(2, 1), 11);
  ASSERT_EQ(PSEUDO_COMMON::NPSEUDO, 1);
  EXPECT_EQ(PSEUDO_COMMON::IATPSD(1), 11);
  EXPECT_EQ(PSEUDO_COMMON::NPSDEF(1), 3);
  EXPECT_EQ(PSEUDO_COMMON::INDPSD(3), 3);
}

TEST_F(RestraintFiles, WriteReadWriteIsAFixedPoint) {
  write_file("in.rsr", kNative);
  read("in.rsr");
  write("a.rsr");
  const int nprm = RESTR_COMMON::NPRMCNS;
  EXPECT_EQ(RESTR_COMMON::ITCSR(6, 2), 16);  // restored after writing
  read("a.rsr");
  EXPECT_EQ(RESTR_COMMON::NPRMCNS, nprm);
  write("b.rsr");
  const std::string a = read_file("a.rsr");
  EXPECT_EQ(a, read_file("b.rsr"));
  const auto lines = velk_test::lines_of(a);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "VELKORAN5 VERSION: VELKORAN FORMAT");
  // The spline goes out with 6 + n parameters; its line length follows.
  EXPECT_EQ(lines[2].substr(0, 30), "R   10   5   1   1   2  11   0");
  EXPECT_EQ(lines[2].size(), 33u + 6 * 2 + 10 * 11);
  // 100000.0 puts the whole line into the exponent form.
  EXPECT_EQ(lines[3].substr(0, 46), "R    3   1   1   1   2   2   0     3    11    ");
  EXPECT_EQ(lines[3].substr(46, 14), "    0.1000E+06");
  EXPECT_EQ(lines[3].size(), 33u + 6 * 2 + 15 * 2);
  EXPECT_EQ(lines[4], "E      5    11");
  EXPECT_EQ(lines[5], "P     11     1     3     1     2     3");
}

TEST_F(RestraintFiles, NumberFormBoundaries) {
  struct Case {
    std::vector<float> x;
    bool big;
  } cases[] = {{{100000.0f}, true}, {{-10000.0f}, true}, {{99999.0f}, false},
               {{-9999.0f}, false}, {{}, false},         {{1.0f, 2.0e6f}, true}};
  for (const auto& c : cases)
    EXPECT_EQ(WRITE_RESTRAINTS_MODULE::BIGNUMB(c.x, static_cast<int>(c.x.size())), c.big) << c.x.size();
}

TEST_F(RestraintFiles, SplineKeptAsReadWithoutTheHeaderWord) {
  // No VELKORAN5: the line must carry all 6 + 2n values, taken as they stand.
  write_file("in.rsr",
             "R   10   2   1   1   2  10   0    1     2   1 2 3 1 7 8 1 2 0.5 0.25\n");
  read("in.rsr");
  ASSERT_EQ(RESTR_COMMON::NCSR, 1);
  EXPECT_EQ(RESTR_COMMON::ITCSR(6, 1), 10);
  EXPECT_FLOAT_EQ(RESTR_COMMON::PCSR(5), 7.0f);
  EXPECT_FLOAT_EQ(RESTR_COMMON::PCSR(10), 0.25f);
}

TEST_F(RestraintFiles, CountingPassSizesFromTheFilesOwnCounts) {
  write_file("in.rsr", kNative);
  READ_RESTRAINTS_MODULE::RsrCounts need;
  READ_RESTRAINTS_MODULE::READ_RESTRAINTS(11, "in.rsr", false, true, &need);
  EXPECT_EQ(RESTR_COMMON::NCSR, 3);
  EXPECT_EQ(RESTR_COMMON::NEXCL, 0);
  EXPECT_EQ(need.atoms, 6);
  EXPECT_EQ(need.parameters, 20);
}

TEST_F(RestraintFiles, AddingAppendsToTheSelection) {
  write_file("in.rsr", kNative);
  read("in.rsr");
  RESTR_COMMON::NICSR = 2;  // restraint 3 dropped from the selection
  read("in.rsr", true);
  EXPECT_EQ(RESTR_COMMON::NCSR, 6);
  ASSERT_EQ(RESTR_COMMON::NICSR, 5);
  for (int j = 3; j <= 5; ++j) EXPECT_EQ(RESTR_COMMON::INDCSR(j), j + 1);
  EXPECT_EQ(RESTR_COMMON::NEXCL, 2);
  EXPECT_EQ(PSEUDO_COMMON::NPSEUDO, 2);
}

TEST_F(RestraintFiles, BadRecordsAreReportedAndNotStored) {
  struct Case {
    const char* body;
    const char* message;
    int stored;   // restraints kept
    bool summary; // message 307 written
  } cases[] = {
      {"R 3 1 1 1 2 2 0 1 2 1.5 0.1\nX what\nR 3 1 1 1 2 2 0 1 2 1.5 0.1\n", "unknown kind", 1, false},
      {"R 3 1 1 1 2 2 0 1 2 1.5\n", "ends before", 0, false},
      {"R 3 1 1 1 2 2 0 1 two 1.5 0.1\n", "ends before", 0, false},
      {"R 3 1 1 1 2 2 0 0 2 1.5 0.1\nR 3 1 1 1 2 2 0 1 2 1.5 0.1\n", "refused", 1, true},
      {"R 3 1 1 1 2 2 0 1 211 1.5 0.1\n", "refused", 0, true},
      {"R 3 1 1 1 -2 2 0 1 2 1.5 0.1\n", "refused", 0, true},
      {"R 3 1 1 1 40 2 0\n", "refused", 0, true},
      {"\n# comment\nR 3 1 1 1 2 2 0 1 2 1.5 0.1\n", "End of restraint file", 1, true},
      // Atoms beyond the 10 of the model and the pseudo atoms that the
      // file defines (its "P" lines follow the restraints that use them).
      {"R 3 1 1 1 2 2 0 1 11 1.5 0.1\n", "refused", 0, true},
      {"R 3 1 1 1 2 2 0 1 12 1.5 0.1\nP 11 1 2 1 2\n", "refused", 0, true},
      {"R 3 1 1 1 2 2 0 1 12 1.5 0.1\nP 11 1 2 1 2\nP 12 1 2 3 4\n", "End of restraint file", 1, true},
      {"R 3 1 1 1 2 2 0 1 2 1.5 0.1\nE 3 11\n", "refused", 1, true},
      {"R 3 1 1 1 2 2 0 1 2 1.5 0.1\nP 11 1 2 1 12\n", "refused", 1, true},
      // Splines whose minimum, maximum, step and count disagree, or whose
      // step is not positive and finite, are refused when read.
      {"VELKORAN5\nR 10 5 1 1 2 11 0 1 2 1 2 600 1 0 0 1 2 1.5 3 2.5\n", "cubic spline", 0, true},
      {"VELKORAN5\nR 10 5 1 1 2 11 0 1 2 1 2 6 0 0 0 1 2 1.5 3 2.5\n", "cubic spline", 0, true},
      {"VELKORAN5\nR 10 5 1 1 2 11 0 1 2 1 6 2 -1 0 0 1 2 1.5 3 2.5\n", "cubic spline", 0, true},
      {"VELKORAN5\nR 10 5 1 1 2 11 0 1 2 1 2 6.0001 1 0 0 1 2 1.5 3 2.5\n", "End of restraint file", 1, true},
      // Records whose energy would read past their own atoms or parameters:
      // a distance on one atom, a harmonic without its deviation, Gaussians
      // and a binormal short of their components' values, Gaussians without
      // a component or with more than any record holds, and splines short of
      // their points' values, completed or not (a spline of one point is the
      // spline check's).  The record after each is kept.
      {"R 3 1 1 1 1 2 0 1 1.5 0.1\nR 3 1 1 1 2 2 0 1 2 1.5 0.1\n", "parameter count out of range", 1, true},
      {"R 3 1 1 1 2 1 0 1 2 1.5\nR 3 1 1 1 2 2 0 1 2 1.5 0.1\n", "parameter count out of range", 1, true},
      {"R 4 3 1 9 2 6 0 1 2 0.3 0.7 3 5 0.2 0.3\nR 3 1 1 1 2 2 0 1 2 1.5 0.1\n", "parameter count out of range", 1,
       true},
      {"R 4 2000000000 1 9 2 6 0 1 2 0.3 0.7 3 5 0.2 0.3\nR 3 1 1 1 2 2 0 1 2 1.5 0.1\n",
       "parameter count out of range", 1, true},
      {"R 4 0 1 9 2 0 0 1 2\nR 3 1 1 1 2 2 0 1 2 1.5 0.1\n", "parameter count out of range", 1, true},
      {"R 9 1 4 25 8 5 0 1 2 3 4 5 6 7 8 1 2 3 4 5\nR 3 1 1 1 2 2 0 1 2 1.5 0.1\n", "parameter count out of range", 1,
       true},
      {"VELKORAN5\nR 10 5 1 1 2 8 0 1 2 1 2 6 1 0 0 1 2\nR 3 1 1 1 2 2 0 1 2 1.5 0.1\n",
       "parameter count out of range", 1, true},
      {"VELKORAN5\nR 10 1 1 1 2 7 0 1 2 1 2 2 1 0 0 1\nR 3 1 1 1 2 2 0 1 2 1.5 0.1\n", "fewer than 2 points", 1, true},
      {"R 10 2 1 1 2 9 0 1 2 1 2 3 1 7 8 1 2 0.5\nR 3 1 1 1 2 2 0 1 2 1.5 0.1\n", "parameter count out of range", 1,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    write_file("in.rsr", c.body);
    write_file("unit6.out", "");
    velk::units::open(6, dir_ + "/unit6.out", velk::units::Status::Replace, false, true, 0);
    read("in.rsr");
    EXPECT_EQ(RESTR_COMMON::NCSR, c.stored);
    EXPECT_TRUE(logged(c.message));
    EXPECT_EQ(logged("End of restraint file"), c.summary);
  }
}

TEST_F(RestraintFiles, PseudoAtomsFollowTheSelection) {
  std::vector<int> indats = {2, 7, 0, 0};
  const std::vector<int> npsdef = {2, 1}, ipsd = {1, 3}, indpsd = {1, 3, 7};
  int natmsp = 0;
  PICK_ATOMS_MODULE::ADDPSD(indats, 2, natmsp, 10, 2, npsdef, ipsd, indpsd, 4);
  EXPECT_EQ(natmsp, 3);
  EXPECT_EQ(indats[2], 12);  // only pseudo atom 2 has a selected defining atom
}

}  // namespace

namespace {

// Two residues of chain A: 1 (N CA HB1 HB2 HB3) and 2 (N CA).
class UserRestraintFiles : public RestraintFiles {
 protected:
  void SetUp() override {
    RestraintFiles::SetUp();
    velk_test::two_residue_model();
  }
  void TearDown() override {
    MODEL_COMMON::NRES = 0;
    RestraintFiles::TearDown();
  }
};

TEST_F(UserRestraintFiles, RoundTripThroughIdentifiers) {
  write_file("in.rsr", std::string(kNative).substr(0, std::string(kNative).find("R    3   1   1   1   2   2   0    3")));
  read("in.rsr");
  ASSERT_EQ(RESTR_COMMON::NCSR, 2);
  write("u1.rsr", "user");
  const auto lines = velk_test::lines_of(read_file("u1.rsr"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "VELKORAN5 VERSION: USER FORMAT");
  EXPECT_EQ(lines[1], "R    3   1   1   1   2   2   0       1.5000    0.1000 N:1:A        CA:1:A      ");
  EXPECT_EQ(lines[2].size(), 33u + 10 * 11 + 13 * 2);
  const std::vector<int> atoms = {RESTR_COMMON::INDATM(1), RESTR_COMMON::INDATM(2)};
  read("u1.rsr");
  ASSERT_EQ(RESTR_COMMON::NCSR, 2);
  EXPECT_EQ(RESTR_COMMON::INDATM(1), atoms[0]);
  EXPECT_EQ(RESTR_COMMON::INDATM(2), atoms[1]);
  EXPECT_EQ(RESTR_COMMON::ITCSR(6, 2), 16);
  write("u2.rsr", "USER FORMAT");
  EXPECT_EQ(read_file("u1.rsr"), read_file("u2.rsr"));
}

TEST_F(UserRestraintFiles, RightJustifiedResidueNumbersReadBack) {
  // Residue numbers as the PDB reader keeps them ("   1 ", "  12A"): the
  // identifiers go out without blanks and every restraint comes back.
  MODEL_COMMON::RESNUM(1) = "   1 ";
  MODEL_COMMON::RESNUM(2) = "  12A";
  write_file("in.rsr", std::string(kNative).substr(0, std::string(kNative).find("R    3   1   1   1   2   2   0    3")));
  read("in.rsr");
  ASSERT_EQ(RESTR_COMMON::NCSR, 2);
  const std::vector<int> atoms(RESTR_COMMON::INDATM.data(), RESTR_COMMON::INDATM.data() + RESTR_COMMON::NATMCNS);
  write("u1.rsr", "user");
  const auto lines = velk_test::lines_of(read_file("u1.rsr"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find(" N:1:A        CA:1:A"), std::string::npos) << lines[1];
  read("u1.rsr");
  EXPECT_FALSE(logged("names no atom"));
  ASSERT_EQ(RESTR_COMMON::NCSR, 2);
  EXPECT_EQ(std::vector<int>(RESTR_COMMON::INDATM.data(), RESTR_COMMON::INDATM.data() + RESTR_COMMON::NATMCNS),
            atoms);
}

TEST_F(UserRestraintFiles, PatternMakesOnePseudoAtomAndUnknownAtomsDropTheRestraint) {
  write_file("in.rsr",
             "VELKORAN5 VERSION: USER FORMAT\n"
             "R    3   1   1   1   2   2   0   1.5 0.1 HB#:1:A N:2:A\n"
             "R    3   1   1   1   2   2   0   1.5 0.1 CA:2:A HB#:1:A\n"
             "R    3   1   1   1   2   2   0   1.5 0.1 CB:1:A N:2:A\n"
             "E 1 2\n");
  read("in.rsr");
  ASSERT_EQ(RESTR_COMMON::NCSR, 2);  // the CB restraint is not stored
  EXPECT_TRUE(logged("names no atom"));
  ASSERT_EQ(PSEUDO_COMMON::NPSEUDO, 1);
  EXPECT_EQ(PSEUDO_COMMON::IATPSD(1), 8);
  EXPECT_EQ(PSEUDO_COMMON::NPSDEF(1), 3);
  EXPECT_EQ(PSEUDO_COMMON::INDPSD(1), 3);
  EXPECT_EQ(RESTR_COMMON::INDATM(1), 8);
  EXPECT_EQ(RESTR_COMMON::INDATM(4), 8);  // reused
  EXPECT_EQ(RESTR_COMMON::NEXCL, 0);     // "E" lines are not read here
  // Written back, the pseudo atom carries the name PSD in residue 1.
  write("u.rsr", "user");
  EXPECT_NE(read_file("u.rsr").find("PSD:1:A"), std::string::npos);
}

}  // namespace

namespace {

void condense() {
  using namespace RESTR_COMMON;
  CONDENSE_RESTRAINTS_MODULE::CONDENSE_RESTRAINTS(NCSR, NICSR, {INDCSR.data(), INDCSR.size()},
                                                  {ITCSR.data(), ITCSR.size()}, 7, {INDATM.data(), INDATM.size()},
                                                  {IATM.data(), IATM.size()}, {PCSR.data(), PCSR.size()},
                                                  {IPCSR.data(), IPCSR.size()}, NATMCNS, NPRMCNS);
}

TEST_F(RestraintFiles, PickThenCondenseWritesWhatPickWrites) {
  write_file("in.rsr", kNative);
  read("in.rsr");
  RESTR_COMMON::NICSR = 2;
  RESTR_COMMON::INDCSR(1) = 2;  // the spline and the exponent-form restraint
  RESTR_COMMON::INDCSR(2) = 3;
  write("picked.rsr");
  condense();
  EXPECT_EQ(RESTR_COMMON::NCSR, 2);
  EXPECT_EQ(RESTR_COMMON::NPRMCNS, 18);
  EXPECT_EQ(RESTR_COMMON::IATM(1), 1);
  write("condensed.rsr");
  EXPECT_EQ(read_file("picked.rsr"), read_file("condensed.rsr"));
  EXPECT_TRUE(logged("before, after:       3       2"));
}

TEST_F(RestraintFiles, CondenseDropsRedundantCosineDihedrals) {
  struct Case {
    const char* second;  // a later restraint against cosine dihedral (1, 2, 3, 4)
    int kept;
  } cases[] = {
      {"R 7 1 3 1 4 2 0 4 3 2 1 1 2", 1},       // reversed: the first is dropped
      {"R 7 1 3 1 4 2 0 1 2 4 3 1 2", 2},           // not the same dihedral
      {"R 7 1 3 4 4 2 0 1 2 3 4 1 2", 2},           // group 4 never drops
      {"R 7 1 4 1 8 2 0 5 6 7 8 1 2 3 4 1 2", 1},   // second dihedral of a pair
      {"R 3 1 1 1 2 2 0 1 2 1 2", 2},               // not a dihedral
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    write_file("in.rsr", std::string("R 7 1 3 1 4 2 0 1 2 3 4 1 2\n") + c.second + "\n");
    read("in.rsr");
    condense();
    EXPECT_EQ(RESTR_COMMON::NCSR, c.kept);
    // The later restraint always survives, packed to the last position.
    EXPECT_EQ(RESTR_COMMON::NICSR, c.kept);
    EXPECT_EQ(RESTR_COMMON::NATMCNS, 4 * (c.kept - 1) + RESTR_COMMON::ITCSR(5, c.kept));
  }
}

TEST_F(UserRestraintFiles, DeleteMatchesTheAtomMultisetExactly) {
  write_file("in.rsr",
             "VELKORAN5 VERSION: USER FORMAT\n"
             "R 3 1 1 1 2 2 0 1.5 0.1 N:1:A CA:1:A\n"
             "R 3 1 1 1 2 2 0 1.5 0.1 CA:1:A N:1:A\n"
             "R 3 1 1 1 3 2 0 1.5 0.1 N:1:A CA:1:A HB1:1:A\n"
             "R 3 1 1 1 1 2 0 1.5 0.1 N:1:A\n"
             "R 3 1 1 1 2 2 0 1.5 0.1 N:1:A N:2:A\n");
  struct Case {
    std::vector<std::string> ids;
    std::vector<int> left;
    const char* message;
  } cases[] = {
      {{"N:1:A", "CA:1:A"}, {3, 4, 5}, "removed from the selection:       2"},
      {{"N:1:A", "N:1:A"}, {1, 2, 3, 4, 5}, "removed from the selection:       0"},
      {{"N:1:A", "CB:1:A"}, {1, 2, 3, 4, 5}, "identifier names no atom; nothing is added or deleted"},
  };
  using namespace MODEL_COMMON;
  for (const auto& c : cases) {
    read("in.rsr");
    ASSERT_EQ(RESTR_COMMON::NCSR, 5);
    DELETE_RESTRAINT_MODULE::DELETE_RESTRAINT(
        RESTR_COMMON::NCSR, {RESTR_COMMON::ITCSR.data(), RESTR_COMMON::ITCSR.size()}, 7,
        {RESTR_COMMON::INDCSR.data(), RESTR_COMMON::INDCSR.size()}, RESTR_COMMON::NICSR,
        {RESTR_COMMON::INDATM.data(), RESTR_COMMON::INDATM.size()},
        {RESTR_COMMON::IATM.data(), RESTR_COMMON::IATM.size()}, RESTR_COMMON::NATMCNS, c.ids,
        static_cast<int>(c.ids.size()), 1, true, {RESNUM.data(), RESNUM.size()}, {CHAIN.data(), CHAIN.size()}, NRES,
        {ATMNAM.data(), ATMNAM.size()}, {IATMR1.data(), IATMR1.size()}, NATM);
    std::vector<int> left(RESTR_COMMON::INDCSR.data(), RESTR_COMMON::INDCSR.data() + RESTR_COMMON::NICSR);
    EXPECT_EQ(left, c.left) << c.ids[1];
    EXPECT_TRUE(logged(c.message)) << c.ids[1];
    EXPECT_EQ(RESTR_COMMON::NCSR, 5);
  }
}

}  // namespace

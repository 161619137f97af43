// The plotting program's older library readers, each through its routine on
// a small hand-made file: what it stores, its messages, its stops on a limit
// or a record that does not fit, and a missing file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plot/mol_common.h"
#include "plot/mol_libraries.h"
#include "plot/readlib.h"
#include "scratch_dir.h"
#include "support/fixed_array.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace {

using velk::FArray;
using velk::fixed1;
using velk::fixed2;
using velk::fixed3;
namespace R = READLIB;

// The readers take the unit number as an argument and close it before returning, so one number
// serves every library file here, including two reads in a row within one test.
constexpr int IU = 11;
constexpr int LOG = 6;

std::string path_of(const std::string& name) { return velk_test::scratch_path(name); }

// Returning the path lets a test write the file inside the reader's argument list. The stream is a
// temporary, destroyed at the end of its statement, so the text is flushed and the file closed
// before the path goes back. Writing to a name again replaces the earlier contents.
std::string write_file(const std::string& name, const std::string& text) {
  const std::string p = path_of(name);
  std::ofstream(p) << text;
  return p;
}

// A file that cannot be opened gives an empty string, just as an empty file does, so a search in
// the result then fails in the test that made it.
std::string read_file(const std::string& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Unit 6, the log, goes to a file of the test, so that messages (also
// those of a run that stops) can be read back.
class PlotReadlib : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is named after the running test, so no two tests of this fixture share one. If the
    // unit does not open, the fatal assertion keeps the test body from running.
    log_ = path_of(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".log");
    ASSERT_TRUE(velk::units::open(LOG, log_, velk::units::Status::Replace, false, true, 0));
  }
  void TearDown() override { velk::units::close(LOG); }
  // The log is read back through a separate stream, so text still held in the unit's buffer would
  // be missed without the flush.
  std::string log() {
    velk::units::flush(LOG);
    return read_file(log_);
  }
  // Runs body, which must end the run with status 1, and returns the lines
  // it wrote to the log.
  template <typename F>
  std::string stop_log(F body) {
    // The length taken here marks where the body's own text begins, and taking it also flushes
    // what earlier calls wrote. EXPECT_EXIT runs the body in a child process: whatever the body
    // stores in captured variables or globals is lost to the test, and only the exit status and
    // the text in the log file come back. The empty pattern accepts any output on the error
    // stream.
    const std::size_t before = log().size();
    EXPECT_EXIT(body(), ::testing::ExitedWithCode(1), "");
    return log().substr(before);
  }
  std::string log_;
};

// The reals of a list in radians.
float rad(float deg) { return deg * 0.017453292f; }

// ---------------------------------------------------------------------------

struct Topology {
  // Room for four residues of six restraints with four atoms each. In the three-dimensional tables
  // the first index is the atom or descriptor place, the second the restraint and the third the
  // residue. Residue names are three characters long and atom names four, padded with blanks.
  FArray<std::string, 1> res = fixed1<std::string>(4, 3);
  FArray<int, 1> ncns = fixed1<int>(4);
  FArray<int, 3> icns = fixed3<int>(4, 6, 4);
  FArray<std::string, 3> atm = fixed3<std::string>(4, 6, 4, 4);
  int n = 0;
  // The limits are passed apart from the arrays, so a test can lower them and reach a stop without
  // building smaller tables. The defaults equal the extents above.
  void read(const std::string& file, int mres = 4, int mcnsres = 6) {
    R::RDRT(IU, LOG, file, res, n, ncns, icns, atm, mres, mcnsres);
  }
};

TEST_F(PlotReadlib, RestraintTopologyGroupsAndResidueBlocks) {
  // The record that ends ALA's restraints is consumed unread, so the "RESI"
  // of SER right after it is not seen; GLY after a blank line is.
  const std::string f = write_file("top.rtf",
                                   "* restraint topology\n"
                                   "RESI ALA\n"
                                   "BOND N CA CA C\n"
                                   "THET N CA C\n"
                                   "IMPH CA N C CB\n"
                                   "RESI SER\n"
                                   "BOND OG CB\n"
                                   "\n"
                                   "RESI GLY\n"
                                   "BOND N CA\n");
  Topology t;
  t.read(f);
  // Only ALA and GLY count. SER's header is used up in ending ALA, and its BOND record then
  // belongs to no residue and adds nothing.
  ASSERT_EQ(t.n, 2);
  EXPECT_EQ(t.res(1), "ALA");
  EXPECT_EQ(t.res(2), "GLY");
  // ALA's four restraints come from three records: the BOND record holds two pairs, THET one
  // triple and IMPH one group of four. Restraints are numbered in file order, so the angle is the
  // third.
  ASSERT_EQ(t.ncns(1), 4);
  EXPECT_EQ(t.ncns(2), 1);
  // Descriptors and names of the bond pairs, the angle and the improper.
  const std::array<std::array<int, 4>, 4> desc = {{{3, 1, 1, 1}, {3, 1, 1, 1}, {3, 1, 2, 2}, {3, 1, 3, 3}}};
  // Places past a restraint's last atom are expected to be four blanks: a pair leaves two of them
  // and an angle one.
  const std::array<std::array<const char*, 4>, 4> names = {
      {{"N   ", "CA  ", "    ", "    "}, {"CA  ", "C   ", "    ", "    "}, {"N   ", "CA  ", "C   ", "    "},
       {"CA  ", "N   ", "C   ", "CB  "}}};
  // The tables count from 1 and the expected arrays from 0, hence the subtractions.
  for (int c = 1; c <= 4; ++c)
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(t.icns(k, c, 1), desc[c - 1][k - 1]) << c << "," << k;
      EXPECT_EQ(t.atm(k, c, 1), names[c - 1][k - 1]) << c << "," << k;
    }
  EXPECT_NE(log().find("A priori distance constraints library read in;nres:  2"), std::string::npos);
}

TEST_F(PlotReadlib, RestraintTopologyStops) {
  struct Case {
    const char* what;
    std::string text;
    int mres, mcnsres;
    const char* message;
  };
  std::string sixteen_pairs;
  // Sixteen pairs make 32 names, two more than a record may carry.
  for (int k = 0; k < 16; ++k) sixteen_pairs += " A B";
  // Each text breaks one rule. Four names after THET do not divide into triples. With room for two
  // restraints, the first BOND record fills both places and the pair C O has none. With room for
  // one residue, GLY is one too many; the blank line before it is needed for its header to be
  // seen. The limit of 60 in the last case keeps the restraint count from stopping the run before
  // the name count does.
  const std::vector<Case> cases = {
      {"angle of two atoms", "RESI ALA\nTHET N CA C CB\n", 4, 6, "Error[rdrtlin]; format error 1."},
      {"more restraints than a residue holds", "RESI ALA\nBOND N CA CA C\nBOND C O\n", 4, 2,
       "Error[rdrtlin];increase mcnsres; ibnd,nbuffr,natmcns,mcnsres:  2 2 2 2"},
      {"more residues than the table holds", "RESI ALA\n\nRESI GLY\n", 1, 6, "Error[rdrt]; increase mres."},
      {"more than 30 names on a record", "RESI ALA\nBOND" + sixteen_pairs + "\n",
       4, 60, "Error[rdrtlin]; more than 30 atom names"},
  };
  for (const Case& c : cases) {
    const std::string f = write_file("bad.rtf", c.text);
    // The tables are built inside the body, so each case starts from empty ones in its own child
    // process.
    const std::string out = stop_log([&] {
      Topology t;
      t.read(f, c.mres, c.mcnsres);
    });
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
  }
}

// The drawing library's counts and pens are numbers of the file tested as
// read: a count far outside the integers, a fraction or a huge pen stops
// with the library's message and the value as it stood, never through a
// conversion the number does not fit.
TEST_F(PlotReadlib, DrawingLibraryNumbersTestedAsRead) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // The texts follow the library's order: atom type count, one record of number, pen and width for
  // each type, bond type count, then its records in the same form. The two counts fail
  // differently. Both bad atom type counts give the same message, while a bond type count of 1e30
  // meets the table limit and 1.5, which is within it, is refused as no integer.
  const std::vector<Case> cases = {
      {"huge type count", "1e30\n", "Error[rdraw]; incorrect numb of atm types in DRAW.LIB (read: 1e30)"},
      {"fractional type count", "2.5\n", "Error[rdraw]; incorrect numb of atm types in DRAW.LIB (read: 2.5)"},
      {"huge pen", "2\n1 3e9 0.5\n2 1 0.5\n0\n", "rddraw___E> not an integer in"},
      {"huge bond-type count", "2\n1 1 0.5\n2 1 0.5\n1e30\n", "Error[rdraw]; increase MBNDTYP. (read: 1e30)"},
      {"fractional bond-type count", "2\n1 1 0.5\n2 1 0.5\n1.5\n", "rddraw___E> not an integer in"},
      {"bond pen not finite", "2\n1 1 0.5\n2 1 0.5\n1\n1 inf 0.5\n", "rddraw___E> not"},
      {"empty pen width", "2\n1 1,,\n2 1 0.5\n0\n", "rddraw___E> empty value in"},
  };
  // This matches the type count of 2 at the head of every text here that is meant to get past its
  // first line.
  MOL_COMMON::NVDWTYP = 2;
  for (const Case& c : cases) {
    const std::string f = write_file("bad.draw", c.text);
    const std::string out = stop_log([&] { MOL_LIBRARIES::RDDRAW(IU, LOG, f); });
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
  }
  // A library within its limits is read.
  MOL_LIBRARIES::RDDRAW(IU, LOG, write_file("good.draw", "2\n1 3 0.5\n2 4 0.25\n1\n1 7 0.75\n"));
  // The first number of a record is the index and the second the pen, so the record "2 4 0.25"
  // puts 4 in place 2.
  EXPECT_EQ(MOL_COMMON::ATMPEN(2), 4);
  EXPECT_EQ(MOL_COMMON::NBNDTYP, 1);
  EXPECT_EQ(MOL_COMMON::BNDPEN(1), 7);
}

// ---------------------------------------------------------------------------

// A standard residue atom line: name in columns 13-16, x, y, z in 31-54,
// the further value in 61-68.
std::string std_atom(const char* name, float x, float y, float z, float q) {
  // The text before the name fills columns 1-12, and the fixed part after it ends at column 30,
  // which puts the three coordinates in 31-38, 39-46 and 47-54. A value needing more than eight
  // characters, such as -1000, would push all later fields out of their columns. A full line has
  // 68 characters and a newline, well within the buffer.
  char buf[100];
  std::snprintf(buf, sizeof buf, "ATOM      1 %-4s ALA     1    %8.3f%8.3f%8.3f      %8.3f\n", name, x, y, z, q);
  return buf;
}

// Room for three residues of three atoms, the same two limits the tests pass to the readers.
// Coordinates are indexed by axis, atom and residue, and the further values by atom and residue.
struct Standard {
  FArray<std::string, 1> res = fixed1<std::string>(3, 3);
  FArray<int, 1> nat = fixed1<int>(3);
  FArray<std::string, 2> atm = fixed2<std::string>(3, 3, 4);
  FArray<float, 3> xyz = fixed3<float>(3, 3, 3);
  FArray<float, 2> q = fixed2<float>(3, 3);
  int n = 0;
};

TEST_F(PlotReadlib, StandardResiduesCoordinatesAndCharges) {
  // Lines beginning with an asterisk stand before the first residue and between the two, and
  // neither may be counted as a residue. The atom count of a header ends in column 8.
  const std::string f = write_file("std.lib", "* standard residues\nGLY    2\n" + std_atom("N", 1.5f, -2.25f, 3, -0.28f) +
                                                  std_atom("CA", 0, 0, 0, 0.1f) + "*\nHOH    1\n" +
                                                  std_atom("O", 7, 8, 9, -0.82f));
  Standard s;
  R::READXYZ(IU, LOG, f, s.res, s.nat, s.atm, s.xyz, s.n, 3, 3);
  ASSERT_EQ(s.n, 2);
  EXPECT_EQ(s.res(2), "HOH");
  EXPECT_EQ(s.nat(1), 2);
  EXPECT_EQ(s.atm(2, 1), "CA  ");
  EXPECT_FLOAT_EQ(s.xyz(1, 1, 1), 1.5f);
  EXPECT_FLOAT_EQ(s.xyz(2, 1, 1), -2.25f);
  EXPECT_FLOAT_EQ(s.xyz(3, 1, 2), 9.0f);
  // The same file is read a second time, now for columns 61-68, with the names and counts that
  // READXYZ has just filled in passed along.
  R::RDCHRG(IU, LOG, f, s.res, s.nat, s.atm, s.q, s.n, 3, 3);
  EXPECT_FLOAT_EQ(s.q(1, 1), -0.28f);
  EXPECT_FLOAT_EQ(s.q(1, 2), -0.82f);
  EXPECT_NE(log().find("Standard residues library read in; nres:  2"), std::string::npos);
  EXPECT_NE(log().find("Standard charges library read in; nres:  2"), std::string::npos);
  // The unit must be free again after a normal return, or the next reader given the same number
  // would find it in use.
  EXPECT_FALSE(velk::units::is_open(IU));
}

TEST_F(PlotReadlib, StandardResiduesStops) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a coordinate that is not a number",
       "GLY    1\nATOM      1 N    ALA     1       1.000   x.000   3.000         0.000\n",
       "readxyz_E> not a number in columns 39-46"},
      {"the file ends inside a residue", "GLY    2\n" + std_atom("N", 0, 0, 0, 0), "readxyz_E> file ends after line 2"},
      {"an atom count that is not a number", "GLY   two\n", "readxyz_E> not an integer in columns 6-8"},
      {"more atoms than a residue holds", "GLY    4\n", "Error[readxyz]; increase matres."},
      {"more residues than the table holds", "GLY    0\nALA    0\nSER    0\nCYS    0\n",
       "Error[readxyz]; increase mres."},
  };
  for (const Case& c : cases) {
    const std::string f = write_file("bad.lib", c.text);
    const std::string out = stop_log([&] {
      Standard s;
      R::READXYZ(IU, LOG, f, s.res, s.nat, s.atm, s.xyz, s.n, 3, 3);
    });
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
  }
}

TEST_F(PlotReadlib, MissingFileStopsInTheOpening) {
  // Nothing writes this name in the scratch directory. Only the file name is looked for in the
  // log, so the wording of the message for a failed opening stays free.
  const std::string missing = path_of("no_such.lib");
  const std::string out = stop_log([&] {
    int n = 0;
    FArray<std::string, 1> names = fixed1<std::string>(2, 4);
    R::RDPSDLIB(IU, LOG, missing, names, n, 2);
  });
  EXPECT_NE(out.find("no_such.lib"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------

TEST_F(PlotReadlib, FeatureDefinitionsAndTheirLimits) {
  // Three counts come first, for forms, features and groups, followed by one titled block for each
  // in that order. The leading number of a row is its index and is not stored as a value: the row
  // "2 7 8" gives 7 and 8 in the second column of the form table.
  const std::string text =
      "2\n3\n2\n"
      "forms\n 1 5 6\n 2 7 8\n"
      "features\n 1 1\n 2 2\n 3 1\n"
      "groups\n 1   Bond lengths\n 2   Dihedral angles, side chain\n";
  int nm = 0, nf = 0, np = 0;
  FArray<int, 2> imth = fixed2<int>(2, 2);
  FArray<int, 1> ifeat = fixed1<int>(3);
  FArray<std::string, 1> phy = fixed1<std::string>(2, 30);
  R::RDFEATS(IU, LOG, write_file("feats.lib", text), nm, nf, np, imth, ifeat, phy, 2, 3, 2);
  EXPECT_EQ(nm, 2);
  EXPECT_EQ(nf, 3);
  EXPECT_EQ(np, 2);
  EXPECT_EQ(imth(1, 2), 7);
  EXPECT_EQ(imth(2, 2), 8);
  EXPECT_EQ(ifeat(2), 2);
  EXPECT_EQ(ifeat(3), 1);
  // Group names are stored in 30 characters and this one has 27, so the trailing blanks are
  // trimmed before comparing. The comma and the single blanks within the name must survive.
  EXPECT_EQ(velk::trimmed(phy(2)), "Dihedral angles, side chain");

  // The same text is read with room for only two features. The message gives the count found, 3,
  // and then the limit, 2.
  const std::string out = stop_log([&] {
    R::RDFEATS(IU, LOG, write_file("feats.lib", text), nm, nf, np, imth, ifeat, phy, 2, 2, 2);
  });
  EXPECT_NE(out.find("Error[rdfeats]; nfeats > mfeats (increase mfeats):  3 2"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------

TEST_F(PlotReadlib, MainChainClassesNormaliseWeights) {
  // Two residue types (warned: not 20), three classes; type 1's weights sum
  // to 2 (warned), type 2's to 1, type 3 does not exist.
  const std::string text =
      "main-chain classes\n2 3\nclasses\n----\n"
      "-60 -40 10 10\n-120 130 20 20\n60 40 15 15\n"
      "weights\n----\n"
      "1.0 0.6 0.4\n0.5 0.25 0.25\n";
  int nt = 0, nc = 0;
  // Both tables have the class in the last or first place respectively: the four values of a class
  // are indexed by value and class, the weights by class and residue type.
  FArray<float, 2> a = fixed2<float>(4, 3);
  FArray<float, 2> w = fixed2<float>(3, 2);
  R::RDMNCH(IU, LOG, write_file("mnch.lib", text), nt, nc, a, w, 2, 3);
  EXPECT_EQ(nt, 2);
  EXPECT_EQ(nc, 3);
  EXPECT_FLOAT_EQ(a(2, 2), 130.0f);
  // Each weight is divided by the sum of its row. For type 1 that is 1.0 / 2 = 0.5 and 0.4 / 2 =
  // 0.2, while type 2 already sums to 1 and keeps its 0.5.
  EXPECT_FLOAT_EQ(w(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(w(3, 1), 0.2f);
  EXPECT_FLOAT_EQ(w(1, 2), 0.5f);
  const std::string l = log();
  EXPECT_NE(l.find("Warning[rdmnch]: are you sure NRESTYP <> 20 is ok?"), std::string::npos);
  EXPECT_NE(l.find("Warning[rdmnch]; sum <> 1; irest:  2.000000 1"), std::string::npos) << l;
  // The warning line ends with the sum and the residue type, so this text would appear if type 2
  // had been warned about as well.
  EXPECT_EQ(l.find(" 1.000000 2"), std::string::npos) << l;

  const std::string out = stop_log([&] { R::RDMNCH(IU, LOG, write_file("mnch.lib", text), nt, nc, a, w, 2, 2); });
  EXPECT_NE(out.find("Error[rdmnch]; increase mmnch."), std::string::npos) << out;
}

TEST_F(PlotReadlib, SideChainClassesFollowTheResidueTable) {
  // Residue types 1 (A) and 2 (C), two classes; C's weights are all zero
  // and stay so instead of becoming NaN.
  const std::string body =
      "1 2\n3 4\n5 6\n7 8\n"
      "C\n11 12\n13 14\n15 16\n17 18\n"
      "weights\n----\n3 1\n0 0\n";
  int nt = 0, nc = 0;
  FArray<float, 3> v = fixed3<float>(2, 4, 2);
  FArray<float, 2> w = fixed2<float>(2, 2);
  R::RDSDCH(IU, LOG, write_file("sdch.lib", "side chains\n2 2\nlists\n----\nA\n" + body), nt, nc, v, w, 2, 2);
  EXPECT_EQ(nt, 2);
  // The first index is the place within a line, the second the line within a type's block and the
  // third the type, so 8 is the second number of A's fourth line. A's weights 3 and 1 become 0.75
  // and 0.25.
  EXPECT_FLOAT_EQ(v(2, 4, 1), 8.0f);
  EXPECT_FLOAT_EQ(v(1, 1, 2), 11.0f);
  EXPECT_FLOAT_EQ(w(1, 1), 0.75f);
  EXPECT_FLOAT_EQ(w(2, 2), 0.0f);

  // D in place of A breaks the expected order at the first block, and the message repeats the
  // letter that was read.
  const std::string out = stop_log(
      [&] { R::RDSDCH(IU, LOG, write_file("sdch.lib", "side chains\n2 2\nlists\n----\nD\n" + body), nt, nc, v, w, 2, 2); });
  EXPECT_NE(out.find("Error[rdsdch]; SDCH LIB format error; wrong residue order: D"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------

TEST_F(PlotReadlib, InteractionParametersInThreeBlocks) {
  // Two types; one record in each block, the second block's with three
  // integers; the reals of each record are stored in reverse order, and a
  // real without a point has 5 decimals.
  const std::string text =
      "interaction parameters\n"
      "2\n"
      "    1    C 12.0110\nskipped\n"
      "    2  N   14.0067\nskipped\n"
      "1 1 1\n"
      "    1    1    2   1.50000   2.50000\n"
      "    2    1    2    2   3.00000    150000\n"
      "    3    2    1   4.00000   5.00000\n";
  int nt = 0;
  FArray<std::string, 1> names = fixed1<std::string>(2, 4);
  std::array<int, 3> nblk{}, iblk{};
  FArray<int, 2> ip = fixed2<int>(3, 3);
  FArray<float, 2> rp = fixed2<float>(2, 3);
  R::RDIFP(IU, LOG, write_file("ifp.lib", text), nt, names, nblk, iblk, ip, rp, 2, 3);
  EXPECT_EQ(nt, 2);
  EXPECT_EQ(names(1), "C   ");
  EXPECT_EQ(names(2), "N   ");
  EXPECT_EQ(nblk, (std::array<int, 3>{1, 1, 1}));
  EXPECT_EQ(iblk, (std::array<int, 3>{1, 2, 3}));
  // The leading record number is not stored. The middle record has three integers after it and the
  // other two have two, so their third place is expected to be 0.
  const int ints[3][3] = {{1, 2, 0}, {1, 2, 2}, {2, 1, 0}};
  // The first record has 1.50000 before 2.50000 and is stored as 2.5, 1.5. In the second, 150000
  // without a point is read as 1.5 and, being last in the record, comes first in the table.
  const float reals[3][2] = {{2.5f, 1.5f}, {1.5f, 3.0f}, {5.0f, 4.0f}};
  for (int p = 1; p <= 3; ++p) {
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(ip(k, p), ints[p - 1][k - 1]) << p << "," << k;
    for (int k = 1; k <= 2; ++k) EXPECT_FLOAT_EQ(rp(k, p), reals[p - 1][k - 1]) << p << "," << k;
  }

  struct Case {
    const char* what;
    int mattyp, mcnslib;
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"more types than the table holds", 1, 3, text, "Error[rdifp]; increase mattyp."},
      {"more records than the table holds", 2, 2, text, "Error[rdifp]; increase mcnslib."},
      {"a negative block count", 2, 3, "h\n0\n2 -1 0\n", "rdifp___E> a negative count (-1) in line 3"},
  };
  for (const Case& c : cases) {
    const std::string out = stop_log(
        [&] { R::RDIFP(IU, LOG, write_file("ifp.lib", c.text), nt, names, nblk, iblk, ip, rp, c.mattyp, c.mcnslib); });
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
  }
}

TEST_F(PlotReadlib, LennardJonesParameters) {
  const std::string text =
      "Lennard-Jones\n2\na\nb\nc\nd\n1 0 1 0\nx\ny\n"
      "C           1.70   1234.5\nskipped\n"
      "N           1.55    567.8\nskipped\n";
  int nt = 0;
  // The second index is the atom type and the first picks one of the two numbers on its record.
  // The line after each record is passed over.
  FArray<float, 2> p = fixed2<float>(2, 2);
  R::RDLNRD(IU, LOG, write_file("lnrd.lib", text), nt, p, 2);
  EXPECT_EQ(nt, 2);
  EXPECT_FLOAT_EQ(p(1, 1), 1.70f);
  EXPECT_FLOAT_EQ(p(2, 1), 1234.5f);
  EXPECT_FLOAT_EQ(p(1, 2), 1.55f);
  EXPECT_FLOAT_EQ(p(2, 2), 567.8f);
  // Two types against a limit of one; the array itself still has room for both.
  const std::string out = stop_log([&] { R::RDLNRD(IU, LOG, write_file("lnrd.lib", text), nt, p, 1); });
  EXPECT_NE(out.find("Error[rdlnrd]; increase mattyp."), std::string::npos) << out;
}

// ---------------------------------------------------------------------------

struct Dihedrals {
  // Two residue types of two dihedrals each, with three class slots. The class lists are indexed
  // by slot, dihedral and type, and the atom numbers by place, dihedral and type.
  FArray<int, 1> ndih = fixed1<int>(2);
  FArray<int, 3> idih = fixed3<int>(4, 2, 2);
  FArray<int, 2> ncls = fixed2<int>(2, 2);
  FArray<float, 3> v1 = fixed3<float>(3, 2, 2), v2 = fixed3<float>(3, 2, 2), v3 = fixed3<float>(3, 2, 2);
  int n = 0;
};

TEST_F(PlotReadlib, ResidueDihedralClasses) {
  // Type 1: one dihedral of two classes whose weights sum to 0.9 (warned);
  // type 2: no dihedral.  Angles go to radians; the third class slot is
  // filled.
  const std::string text =
      "residue dihedrals\nN CA CB CG ...\n----\n"
      "2\n1\n1 2 3 4 2\n0.5 0.4\n-60 180\n-70 170\n0\n";
  Dihedrals d;
  // The false argument has the angles taken as degrees. Lines are skipped up to the first that
  // begins with a dash, and the type count follows it. A dihedral's record holds four atom numbers
  // and the class count, and its next three lines fill the three lists in turn.
  R::RDRDIH(IU, LOG, write_file("rdih.lib", text), false, d.n, d.ndih, d.idih, d.ncls, d.v1, d.v2, d.v3, 2, 2, 3);
  EXPECT_EQ(d.n, 2);
  EXPECT_EQ(d.ndih(1), 1);
  EXPECT_EQ(d.ndih(2), 0);
  EXPECT_EQ(d.idih(4, 1, 1), 4);
  EXPECT_EQ(d.ncls(1, 1), 2);
  EXPECT_FLOAT_EQ(d.v1(2, 1, 1), 0.4f);
  EXPECT_NEAR(d.v2(1, 1, 1), rad(-60), 1e-6);
  // The sign is dropped because 180 and -180 degrees are the same angle, and either form is
  // accepted.
  EXPECT_NEAR(std::fabs(d.v2(2, 1, 1)), rad(180), 1e-6);
  EXPECT_NEAR(d.v3(2, 1, 1), rad(170), 1e-6);
  // The unused slot holds 0 in the list of weights but 999 in the two lists of angles.
  EXPECT_FLOAT_EQ(d.v1(3, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(d.v2(3, 1, 1), 999.0f);
  EXPECT_FLOAT_EQ(d.v3(3, 1, 1), 999.0f);
  const std::string l = log();
  EXPECT_NE(l.find("Warning[rdrdih]; weights do nut sum to 1:  0.9000000"), std::string::npos) << l;
  EXPECT_NE(l.find("      idih,ires,wgh1:  1 1 0.5000000"), std::string::npos) << l;

  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"as many classes as slots", "-\n1\n1\n1 2 3 4 3\n.3 .3 .4\n1 2 3\n1 2 3\n", "Error[rdrdih]; increase maxdopt"},
      {"more dihedrals than slots", "-\n1\n3\n", "Error[rdrdih]; increase maxrdih"},
      {"more residue types than slots", "-\n3\n", "Error[rdrdih]; increase mrestyp"},
      {"a class weight that is not a number", "-\n1\n1\n1 2 3 4 1\nabc\n", "rdrdih__E> not a number: abc in line 5"},
      {"no line beginning with -", "residue dihedrals\n", "rdrdih__E> file ends after line 1"},
  };
  for (const Case& c : cases) {
    const std::string out = stop_log([&] {
      R::RDRDIH(IU, LOG, write_file("rdih.lib", c.text), false, d.n, d.ndih, d.idih, d.ncls, d.v1, d.v2, d.v3, 2, 2,
                3);
    });
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
  }
}

TEST_F(PlotReadlib, SideChainDihedralClasses) {
  // Two header lines around the type count; angles already in radians stay
  // as read; every unused slot of the three lists is 999.
  const std::string text = "side-chain dihedrals\n1\nheader\n1\n5 6 7 8 1\n2.5\n1.0\n-1.0\n";
  // This reader finds its place by counting header lines, not by looking for a dash. Its first
  // list is not checked as weights either: the single value 2.5 is kept and no warning is
  // expected.
  Dihedrals d;
  R::RD2SDCH(IU, LOG, write_file("sd.lib", text), true, d.n, d.ndih, d.idih, d.ncls, d.v1, d.v2, d.v3, 2, 2, 3);
  EXPECT_EQ(d.n, 1);
  EXPECT_EQ(d.idih(1, 1, 1), 5);
  EXPECT_FLOAT_EQ(d.v1(1, 1, 1), 2.5f);
  EXPECT_FLOAT_EQ(d.v2(1, 1, 1), 1.0f);
  EXPECT_FLOAT_EQ(d.v3(1, 1, 1), -1.0f);
  for (int c = 2; c <= 3; ++c) {
    EXPECT_FLOAT_EQ(d.v1(c, 1, 1), 999.0f);
    EXPECT_FLOAT_EQ(d.v2(c, 1, 1), 999.0f);
    EXPECT_FLOAT_EQ(d.v3(c, 1, 1), 999.0f);
  }
  EXPECT_EQ(log().find("Warning"), std::string::npos);
  const std::string out = stop_log([&] {
    R::RD2SDCH(IU, LOG, write_file("sd.lib", "h\n1\nh\n1\n1 2 3 4 -2\n"), true, d.n, d.ndih, d.idih, d.ncls, d.v1,
               d.v2, d.v3, 2, 2, 3);
  });
  EXPECT_NE(out.find("rd2sdch_E> a negative class count (-2) in line 5"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------

// A region map of 36 lines: B in the first cell, E in the last, the given
// letter in the second cell of line 2, blanks elsewhere.
std::string wilmot_map(char first, char last, char second) {
  std::string text = "phi/psi regions\n";
  for (int i = 1; i <= 36; ++i) {
    std::string row(36, 'A');
    if (i == 1) row[0] = first;
    if (i == 2) row.replace(0, 6, std::string("P") + second + "LG  ");
    if (i == 36) row[35] = last;
    text += "  " + row + "\n";
  }
  return text;
}

TEST_F(PlotReadlib, PhiPsiRegionMap) {
  FArray<std::string, 1> map = fixed1<std::string>(36, 36);
  FArray<int, 2> cls = fixed2<int>(36, 36);
  cls(2, 2) = -5;  // a letter without a class keeps the cell's number
  R::RDWILMOT(IU, LOG, write_file("wilmot.lib", wilmot_map('B', 'E', '?')), map, cls);
  EXPECT_EQ(map(2).substr(0, 6), "P?LG  ");
  // The first index of the class table is the cell within a line and the second the line. The
  // letters give A 1, B 2, P 3, L 4, G 5 and E 6, and a blank gives 7.
  EXPECT_EQ(cls(1, 1), 2);
  EXPECT_EQ(cls(2, 1), 1);
  EXPECT_EQ(cls(1, 2), 3);
  EXPECT_EQ(cls(2, 2), -5);
  EXPECT_EQ(cls(3, 2), 4);
  EXPECT_EQ(cls(4, 2), 5);
  EXPECT_EQ(cls(5, 2), 7);
  EXPECT_EQ(cls(36, 36), 6);

  struct Case {
    std::string text;
    const char* message;
  };
  // The reader demands B in the first cell and E in the last. Each of the first two maps has an A
  // in one of these corners and is otherwise complete, and the third ends after a single row.
  const std::vector<Case> cases = {
      {wilmot_map('A', 'E', 'A'), "wilmot(1,1) <> B"},
      {wilmot_map('B', 'A', 'A'), "wilmot(36,36) <> E"},
      {"header\n  B\n", "rdwilmot_E> file ends after line 2"},
  };
  for (const Case& c : cases) {
    const std::string out = stop_log([&] { R::RDWILMOT(IU, LOG, write_file("wilmot.lib", c.text), map, cls); });
    EXPECT_NE(out.find(c.message), std::string::npos) << c.message << ": " << out;
  }
}

TEST_F(PlotReadlib, PseudoAtomNames) {
  FArray<std::string, 1> names = fixed1<std::string>(3, 4);
  int n = 0;
  // A name is the first four characters of its line: the rest of "CEN1 centre" is ignored, and X
  // is filled up with blanks.
  R::RDPSDLIB(IU, LOG, write_file("psd.lib", "2\nCEN1 centre\nX\n"), names, n, 3);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(names(1), "CEN1");
  EXPECT_EQ(names(2), "X   ");
  // The count is tested against the limit before any name is read, as this file holds nothing but
  // the count.
  const std::string out = stop_log([&] { R::RDPSDLIB(IU, LOG, write_file("psd.lib", "4\n"), names, n, 3); });
  EXPECT_NE(out.find("Error[rpsdlib]; increase mpsdalib."), std::string::npos) << out;
}

// ---------------------------------------------------------------------------

TEST(PlotReadlibRadii, ScaledRadiiAndLargestDiameter) {
  const std::vector<float> r = {1.5f, 2.0f, 1.0f};
  std::vector<float> s(3);
  float big = 0.0f;
  R::SCALVDW(r, 3, 0.5f, s, big);
  EXPECT_EQ(s, (std::vector<float>{0.75f, 1.0f, 0.5f}));
  // The diameter is twice the largest scaled radius, 2 * (2.0 * 0.5) = 2. With a count of zero the
  // result is -2, which a caller must not take for a size.
  EXPECT_FLOAT_EQ(big, 2.0f);
  R::SCALVDW(r, 0, 0.5f, s, big);
  EXPECT_FLOAT_EQ(big, -2.0f);
}

TEST(PlotReadlibRadii, LennardJonesMinimumAtTheRadiusSum) {
  const std::vector<float> R0 = {1.7f, 1.55f}, P = {1.75f, 1.1f}, E = {5.0f, 6.0f};
  FArray<float, 2> A = fixed2<float>(2, 2), B = fixed2<float>(2, 2);
  R::GETLNRD(2.0f, R0, P, E, 2, 2, A, B);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) {
      // The expected coefficient is worked out again in double precision from both atoms' values.
      // B is this number divided by the first argument, 2.0, and the tolerance grows with its
      // size.
      const double c = static_cast<double>(P[i - 1]) * P[j - 1] * 0.079608746 * 6.022045 * 3162.2776 /
                       (std::sqrt(P[i - 1] / static_cast<double>(E[i - 1])) + std::sqrt(P[j - 1] / static_cast<double>(E[j - 1])));
      EXPECT_NEAR(B(i, j), c / 2.0, 1e-5 * c) << i << j;
      // A / r^12 - B / r^6 is lowest where r^6 = 2A / B.
      const double rmin = std::pow(2.0 * A(i, j) / B(i, j), 1.0 / 6.0);
      // The minimum must lie at the sum of the two radii: 3.4 for the first type with itself and
      // 3.25 for the mixed pair.
      EXPECT_NEAR(rmin, R0[i - 1] + R0[j - 1], 1e-5) << i << j;
    }
  EXPECT_FLOAT_EQ(A(1, 2), A(2, 1));
  // A dielectric value of 1e-6 or less leaves the tables as they were.
  FArray<float, 2> A2 = fixed2<float>(2, 2), B2 = fixed2<float>(2, 2);
  // The 7 is a mark that any write to the tables would remove, and the untouched B2 still holds
  // the zeros it was created with. The value passed is exactly the limit, so the test also fixes
  // that the limit itself counts as too small.
  A2(1, 1) = 7.0f;
  R::GETLNRD(1.0e-6f, R0, P, E, 2, 2, A2, B2);
  EXPECT_FLOAT_EQ(A2(1, 1), 7.0f);
  EXPECT_FLOAT_EQ(B2(2, 2), 0.0f);
}

}  // namespace

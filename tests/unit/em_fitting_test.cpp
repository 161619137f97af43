// Density-map fitting: map files, model reading and density, scores and the
// kept solutions, rigid-body moves, and the whole procedure recovering a
// known pose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "commands/em_grid_search_module.h"
#include "definitions/em_common.h"
#include "io_test_support.h"
#include "routines/em_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace {

using namespace EM_COMMON;
using velk_test::lines_of;
using velk_test::read_file;
using velk_test::write_file;

// Runs the density-map fitting on small grids and models whose answers can be worked out by hand.
// The routines keep their state in the global arrays of EM_COMMON, so a test sizes the grids,
// loads a model from a file it has just written, calls EM_ROUTINES and then reads the result from
// those globals, from output files or from the log. Grid indices start at 1 and run (z, y, x),
// while atom coordinates run x, y, z. Calls that end the run go through EXPECT_EXIT, which makes
// them in a child process: the globals of the test stay as they were, but files the child writes
// remain. The last tests drive EM_GRID_SEARCH from input files to output files.
constexpr double kPi = 3.14159265358979;

// One atom line with the fields the fitting reader takes by column.
std::string atom_line(int serial, const std::string& name, double x, double y, double z,
                      const std::string& element = "  ") {
  // Holds the 78 columns of the line and the closing null. A coordinate wider than 8 characters,
  // such as 10000.000, pushes all later fields to the right.
  char buf[100];
  // Name in columns 13-16, x, y, z in 31-38, 39-46 and 47-54, element in 77-78. The name is padded
  // on the right only, so callers pass its leading blank themselves, as in " CA ".
  std::snprintf(buf, sizeof buf, "ATOM  %5d %-4s ALA A   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s", serial,
                name.c_str(), x, y, z, element.c_str());
  return buf;
}

// Fixture for code that works on globals: SetUp clears what an earlier test left, grid() sizes the
// maps and one_protein() fills PDB(1) and PROT(1, ...).
class EmTest : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    EM_ROUTINES::RESET_RUN();
    // With filter 0 the quick score is the plain sum of mass times map value; tests of the other
    // filters set their own.
    FILTER_TYPE = 0;
  }
  // Gives the four maps bounds 1..n on each axis. A failed ASSERT_TRUE leaves only this helper, so
  // the calling test still runs on.
  void grid(int n) {
    NX = NY = NZ = n;
    ASSERT_TRUE(GRID.resize3(1, n, 1, n, 1, n, false));
    ASSERT_TRUE(GRIDPROT.resize3(1, n, 1, n, 1, n, false));
    ASSERT_TRUE(NEWGRIDPROT.resize3(1, n, 1, n, 1, n, false));
    ASSERT_TRUE(GRIDFLAG.resize3(1, n, 1, n, 1, n, false));
  }
  // Reads one protein from the given atom lines.
  void one_protein(const std::vector<std::string>& lines) {
    std::string text = "HEADER    TEST\n";
    for (const auto& l : lines) text += l + "\n";
    write_file("model.pdb", text);
    PROTS_NUM = 1;
    int maxatm = 0;
    EM_ROUTINES::READ_PDB(maxatm, 1, {"model.pdb"});
    // The reader's coordinates are in ref, while moves write to work and kept solutions are copied
    // from it. Starting work at ref lets a test score or map the model without moving it first.
    for (int a = 1; a <= PDB(1).natm; ++a) PROT(1, a).work = PROT(1, a).ref;
  }
};

// ---------------------------------------------------------------------------
// Map files

TEST_F(EmTest, MapWrittenAndReadBackWithTwoTitleLines) {
  struct Case {
    int n;
    int lines_per_section;  // the section number and ceil(N*N / 6) value lines
  };
  // 49 values fill 8 lines of six and leave one value for a ninth; 144 values fill 24 lines
  // exactly. The pair covers a section with a partial last line and one without.
  for (const Case c : {Case{7, 1 + 9}, Case{12, 1 + 24}}) {
    SCOPED_TRACE(c.n);
    grid(c.n);
    PROTS_NUM = 1;
    PDB.resize1(1, 1, false);
    // The value tells the place: z 2, y 3, x 4 gives 2034.123456. Swapping y and x there changes
    // it by 9, far more than the relative tolerance of 5e-5 (about 0.1) used after reading back.
    for (int z = 1; z <= c.n; ++z)
      for (int y = 1; y <= c.n; ++y)
        for (int x = 1; x <= c.n; ++x) NEWGRIDPROT(z, y, x) = 1000.0 * z + 10.0 * y + x + 0.123456;
    EM_ROUTINES::WRITE_GRID(1, "xplor", "first");
    auto lines = lines_of(read_file("first.xplor"));
    // Six header lines, then the sections, and nothing after them: 6 + 7 * 10 = 76 lines for n = 7
    // and 6 + 12 * 25 = 306 for n = 12.
    ASSERT_EQ(static_cast<int>(lines.size()), 6 + c.n * c.lines_per_section);
    EXPECT_EQ(lines[1], "       1");
    EXPECT_EQ(lines[3].substr(0, 8), velk::fmt_I(c.n, 8));
    EXPECT_EQ(lines[5], "ZYX");
    // Sections are numbered from 0, so the second one carries 1.
    EXPECT_EQ(lines[6 + c.lines_per_section], "       1");  // second section's number

    // A map with two title lines reads the same.
    lines[1] = "       2";
    // Goes in after the first title and before the grid sizes. The title count on the second line
    // was raised with it, since the two must agree for the reader to find the sizes.
    lines.insert(lines.begin() + 3, " second title line");
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    write_file("two_titles.xplor", text);
    // WRITE_GRID takes NEWGRIDPROT and READ_GRID fills GRID; clearing GRID makes sure the compared
    // values come from the file.
    GRID.fill(0.0);
    EM_ROUTINES::READ_GRID("xplor", "two_titles.xplor", 1);
    for (int z = 1; z <= c.n; ++z)
      for (int y = 1; y <= c.n; ++y)
        for (int x = 1; x <= c.n; ++x)
          ASSERT_NEAR(GRID(z, y, x), NEWGRIDPROT(z, y, x), 5e-5 * std::fabs(NEWGRIDPROT(z, y, x))) << z << y << x;
    EXPECT_EQ(unit6().back(), std::to_string(c.n));  // the last section number plus one
  }
}

TEST_F(EmTest, MapFormatWordIsExactAndUnknownMapNumberIsRefused) {
  grid(6);
  PDB.resize1(1, 1, false);
  EM_ROUTINES::WRITE_GRID(1, "XPLOR", "first");
  EXPECT_FALSE(std::filesystem::exists("first.XPLOR"));
  EXPECT_FALSE(std::filesystem::exists("first.xplor"));
  EM_ROUTINES::WRITE_GRID(1, "xplor", "first");
  // A marker value: still finding 7.0 afterwards shows that the call with the wrong format word
  // read nothing into the map.
  GRID.fill(7.0);
  EM_ROUTINES::READ_GRID("XPLOR", "first.xplor", 1);
  EXPECT_EQ(GRID(1, 1, 1), 7.0);
  EM_ROUTINES::READ_GRID("xplor", "first.xplor", 3);  // no grid made for map 3
  EXPECT_EQ(unit6().back(), "read_data> Error: no grid was created for map no. 3");
  // A map file that cannot be opened is logged and the call returns, unlike a damaged or wrongly
  // sized one, which ends the run.
  EM_ROUTINES::READ_GRID("xplor", "missing.xplor", 1);
  EXPECT_EQ(unit6().back(), "read_data> Error opening file:missing.xplor");
}

TEST_F(EmTest, MapOfAnotherSizeOrDamagedEndsTheRun) {
  grid(6);
  PDB.resize1(1, 1, false);
  EM_ROUTINES::WRITE_GRID(1, "xplor", "first");
  const std::string good = read_file("first.xplor");
  grid(7);
  EXPECT_EXIT(EM_ROUTINES::READ_GRID("xplor", "first.xplor", 1), ::testing::ExitedWithCode(1),
              "the data in map no. 1 does not match the size of the grid you specified");
  // The grid must fit the file again, or the size check would end the run before the early end of
  // the file is reached.
  grid(6);
  // Cuts at the last line break in the first half and keeps that break, so the file stops after a
  // whole line: what is tested is absent lines, not a torn number.
  write_file("short.xplor", good.substr(0, good.rfind('\n', good.size() / 2) + 1));
  EXPECT_EXIT(EM_ROUTINES::READ_GRID("xplor", "short.xplor", 1), ::testing::ExitedWithCode(1),
              "the file ends too early: short.xplor");
}

// ---------------------------------------------------------------------------
// Models and model density

TEST_F(EmTest, ReaderTakesTheFirstRunOfAtomsAndTheElementTable) {
  // The element field decides when it is filled, otherwise the name does: " NE2" with a blank
  // element is nitrogen, " NE " with element NE is neon. The HETATM line ends the run of atoms, so
  // the CB after it is not read and four atoms remain.
  one_protein({atom_line(1, " CA ", 1, 2, 3), atom_line(2, " NE2", 4, 5, 6), atom_line(3, " OG1", 7, 8, 9),
               atom_line(4, " NE ", 1, 1, 1, "NE"), "HETATM    5  O   HOH A   2       0.000   0.000   0.000",
               atom_line(6, " CB ", 0, 0, 0)});
  ASSERT_EQ(PDB(1).natm, 4);
  struct Want {
    int atom, z;
    float mass, radius;
  };
  for (const Want w : {Want{1, 6, 12.011f, 2.0f}, Want{2, 7, 14.007f, 1.85f}, Want{3, 8, 15.999f, 1.77f},
                       Want{4, 10, 20.1797f, 1.53f}}) {
    SCOPED_TRACE(w.atom);
    EXPECT_EQ(PROT(1, w.atom).z, w.z);
    // The table values are single precision widened to double, and 12.011f widened is not the
    // double 12.011; an exact comparison needs the same cast.
    EXPECT_EQ(PROT(1, w.atom).mass, static_cast<double>(w.mass));
    EXPECT_EQ(PROT(1, w.atom).radius, static_cast<double>(w.radius));
  }
  EXPECT_EQ(PROT(1, 3).ref[2], 9.0);
  EXPECT_EQ(PROT(1, 3).input, PROT(1, 3).ref);
  // The extent is the largest of the three spans: x covers 6, y 7 and z 8.
  EXPECT_EQ(PDB(1).extent, 8.0);  // z runs from 1 to 9
}

TEST_F(EmTest, SizeOrderFitsTheLargestFirst) {
  std::vector<std::string> names;
  for (int count : {1, 3, 2}) {
    std::string text;
    for (int a = 1; a <= count; ++a) text += atom_line(a, " CA ", a, 0, 0) + "\n";
    names.push_back("p" + std::to_string(count) + ".pdb");
    write_file(names.back(), text);
  }
  PROTS_NUM = 3;
  int maxatm = 0;
  // The second argument 2 asks for the order by size. Files given with 1, 3 and 2 atoms land in
  // slots 3, 1 and 2, and maxatm returns the largest count.
  EM_ROUTINES::READ_PDB(maxatm, 2, names);
  EXPECT_EQ(maxatm, 3);
  EXPECT_EQ(PDB(1).natm, 3);
  EXPECT_EQ(PDB(2).natm, 2);
  EXPECT_EQ(PDB(3).natm, 1);
  EXPECT_EQ(velk::trimmed(PDB(1).file), "p3.pdb");
  EXPECT_EQ(PROT(3, 1).ref[0], 1.0);
}

TEST_F(EmTest, ModelFileWithoutAtomsOrUnreadableEndsTheRun) {
  write_file("empty.pdb", "HEADER    NOTHING\nEND\n");
  // The first atom is sound, so the run ends on the second line's x field and not for want of
  // atoms.
  write_file("bad.pdb", atom_line(1, " CA ", 1, 2, 3) + "\nATOM      2  CB  ALA A   1       x.xxx   0.000   0.000\n");
  PROTS_NUM = 1;
  int maxatm = 0;
  EXPECT_EXIT(EM_ROUTINES::READ_PDB(maxatm, 1, {"empty.pdb"}), ::testing::ExitedWithCode(1),
              "no ATOM records in file:empty.pdb");
  EXPECT_EXIT(EM_ROUTINES::READ_PDB(maxatm, 1, {"bad.pdb"}), ::testing::ExitedWithCode(1),
              "unreadable number 'x.xxx' in file: bad.pdb");
  EXPECT_EXIT(EM_ROUTINES::READ_PDB(maxatm, 1, {"absent.pdb"}), ::testing::ExitedWithCode(1),
              "Error opening file:absent.pdb");
}

TEST_F(EmTest, TraceDensityAndNormalisedMap) {
  grid(8);
  one_protein({atom_line(1, " CA ", 4, 4, 4), atom_line(2, " OG1", 6, 2, 2), atom_line(3, " CB ", 40, 4, 4)});
  // The last argument selects the density kind; 5 is TRACE, which puts an atom's whole mass on one
  // grid point. With a unit of 1.0 the atom at x 6, y 2, z 2 goes to GRIDPROT(2, 2, 6).
  EM_ROUTINES::ATOM2DENS(1, 1.0f, 2.0f, 5);
  const double sum = std::accumulate(GRIDPROT.begin(), GRIDPROT.end(), 0.0);
  EXPECT_DOUBLE_EQ(sum, PROT(1, 1).mass + PROT(1, 2).mass);  // the third atom lies outside
  EXPECT_EQ(GRIDPROT(4, 4, 4), PROT(1, 1).mass);
  EXPECT_EQ(GRIDPROT(2, 2, 6), PROT(1, 2).mass);

  // SPHERE on a unit grid reaches two points each way (5 x 5 x 5 box).
  GRIDPROT.fill(0.0);
  EM_ROUTINES::ATOM2DENS(1, 1.0f, 2.0f, 1);
  // The atom at x 4 reaches down to x 2 and not to x 1. The other atom inside the grid, at x 6,
  // reaches down to x 4 only, so it affects neither point checked here.
  EXPECT_GT(GRIDPROT(4, 4, 2), 0.0);
  EXPECT_EQ(GRIDPROT(4, 4, 1), 0.0);

  // The finished map is shifted and scaled to mean 0 and standard deviation 1, the deviation taken
  // with the divisor 512 - 1 = 511.
  EM_ROUTINES::CONVERT2MAP(1, 1.0f, 3.0f, "xplor", 2);
  const double n3 = 512.0;
  const double mean = std::accumulate(GRIDPROT.begin(), GRIDPROT.end(), 0.0) / n3;
  double ss = 0.0;
  for (double v : GRIDPROT) ss += (v - mean) * (v - mean);
  EXPECT_NEAR(mean, 0.0, 1e-6);
  EXPECT_NEAR(std::sqrt(ss / (n3 - 1.0)), 1.0, 1e-6);
}

TEST_F(EmTest, FlatProteinMapStaysZeroWithAWarning) {
  grid(6);
  // The atom lies far outside the 6-point grid, so the map has no density and a deviation of zero.
  // Dividing by that would fill the map with NaN, hence the check of every point for 0.
  one_protein({atom_line(1, " CA ", 100, 100, 100)});
  EM_ROUTINES::CONVERT2MAP(1, 1.0f, 2.0f, "xplor", 2);
  for (double v : GRIDPROT) ASSERT_EQ(v, 0.0);
  EXPECT_NE(unit6().back().find("Warning: the density map of protein no.  1 is flat"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Scores and the kept solutions

TEST_F(EmTest, MapFiltersOnTheQuickScore) {
  grid(4);
  one_protein({atom_line(1, " HA ", 1, 1, 1), atom_line(2, " HB ", 2, 1, 1), atom_line(3, " HC ", 3, 1, 1)});
  // Hydrogen masses 1.008 at map values 0.4, 0.5, 0.7.
  GRID(1, 1, 1) = 0.4;
  GRID(1, 1, 2) = 0.5;
  GRID(1, 1, 3) = 0.7;
  VAL1 = 0.5;
  const double h = static_cast<double>(1.008f);
  struct Case {
    int filter;
    double sum;
  };
  // Filter 1 keeps values from VAL1 upwards, the bound included: 0.5 + 0.7 = 1.2. Filter 3 sums
  // the squares, 0.16 + 0.25 + 0.49 = 0.90, and -1 gives 0.
  for (const Case c : {Case{0, 1.6}, Case{1, 1.2}, Case{2, 1.5}, Case{3, 0.16 + 0.25 + 0.49}, Case{-1, 0.0}}) {
    SCOPED_TRACE(c.filter);
    FILTER_TYPE = c.filter;
    // Starts at a value no case expects, so a score that is never written shows, even where 0 is
    // right.
    double score = -1.0;
    EM_ROUTINES::CCF_PDB2MAP(1, score, 1.0f, 2.0f, 1, 5);
    EXPECT_NEAR(score, h * c.sum, 1e-12);
    // With TRACE the density score is the quick score.
    if (c.filter != 3) {
      double dens = -1.0;
      EM_ROUTINES::CCF_PDB2MAP(1, dens, 1.0f, 2.0f, 2, 5);
      EXPECT_NEAR(dens, score, 1e-12);
    }
  }
  // Mode 3 marks the atoms' points; atoms outside the grid mark nothing.
  double unused = 0.0;
  EM_ROUTINES::CCF_PDB2MAP(1, unused, 1.0f, 2.0f, 3, 5);
  EXPECT_EQ(std::accumulate(GRIDFLAG.begin(), GRIDFLAG.end(), 0), 3);
  EXPECT_EQ(GRIDFLAG(1, 1, 3), 1);
}

// BEST_CCF is sorted by place, but coordinates stay in the slot they were first stored in, and
// RANK(1, slot) gives the place of that slot's solution, 0 for an empty one. A new solution takes
// a free slot or, when all are full, the slot of the one that drops out, so no coordinates need to
// be moved.
TEST_F(EmTest, KeptSolutionsKeepTheirSlotsAndRanks) {
  grid(4);
  one_protein({atom_line(1, " CA ", 1, 1, 1)});
  MODELS_NUM = 3;
  ASSERT_TRUE(BEST_CCF.resize2(1, 1, 1, 3, false));
  ASSERT_TRUE(RANK.resize2(1, 1, 1, 3, false));
  ASSERT_TRUE(BEST_MODEL_X.resize3(1, 1, 1, 3, 1, 1, false));
  ASSERT_TRUE(BEST_MODEL_Y.resize3(1, 1, 1, 3, 1, 1, false));
  ASSERT_TRUE(BEST_MODEL_Z.resize3(1, 1, 1, 3, 1, 1, false));
  // The first solution is entered by hand: score 4 at place 1, its coordinates taken to be in slot
  // 1.
  BEST_CCF(1, 1) = 4.0;
  RANK(1, 1) = 1;
  int restart = 1;
  struct Step {
    double score;
    int pos;
    std::vector<double> ccf;
    std::vector<int> rank;
    int slot;  // where the new solution's coordinates went
  };
  // In the last step 7 enters at place 2 and pushes out 4, whose slot 1 it takes over. Slot 2
  // (score 5) falls to place 3 and slot 3 (score 9) stays at place 1, which gives the ranks 2, 3,
  // 1.
  const std::vector<Step> steps = {{5, 1, {5, 4, 0}, {2, 1, 0}, 2}, {9, 1, {9, 5, 4}, {3, 2, 1}, 3},
                                   {7, 2, {9, 7, 5}, {2, 3, 1}, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.score);
    // Tags the coordinates with the score, so the check on BEST_MODEL_X can tell which solution a
    // slot holds.
    PROT(1, 1).work[0] = s.score;
    EM_ROUTINES::KEEP_BESTCCF(1, s.score, s.pos, restart);
    EXPECT_EQ(restart, 0);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(BEST_CCF(1, i), s.ccf[i - 1]) << i;
      EXPECT_EQ(RANK(1, i), s.rank[i - 1]) << i;
    }
    EXPECT_EQ(BEST_MODEL_X(1, s.slot, 1), static_cast<float>(s.score));
  }
}

// ---------------------------------------------------------------------------
// Rigid-body moves

TEST_F(EmTest, ProteinTurnsAboutItsCentreOfMass) {
  grid(10);
  // Four equal masses in pairs about (5, 5, 5), which is therefore the centre of mass.
  one_protein({atom_line(1, " CA ", 6, 5, 5), atom_line(2, " CA ", 4, 5, 5), atom_line(3, " CA ", 5, 5, 7),
               atom_line(4, " CA ", 5, 5, 3)});
  double dx, dy, dz;
  EM_ROUTINES::ROTATEANDTRANSLATEPDB(1, 0, 0, 0, dx, dy, dz);
  EXPECT_EQ(PROT(1, 1).work, PROT(1, 1).ref);
  EXPECT_NEAR(std::hypot(dx, dy, dz), 0.0, 1e-12);
  EM_ROUTINES::ROTATEANDTRANSLATEPDB(1, kPi / 2, 0, 0, dx, dy, dz);
  // (1, 0, 0) from the centre turns into (0, -1, 0).
  EXPECT_NEAR(PROT(1, 1).work[0], 5.0, 1e-9);
  EXPECT_NEAR(PROT(1, 1).work[1], 4.0, 1e-9);
  EXPECT_NEAR(PROT(1, 1).work[2], 5.0, 1e-9);
  // This atom sits on the z axis through the centre, so it must not move: with the other two
  // angles at zero, the first one turns about z alone.
  EXPECT_NEAR(PROT(1, 3).work[2], 7.0, 1e-9);
}

TEST_F(EmTest, GridShiftAndMapRotation) {
  // A protein spanning x 10..120 on a 50-point grid of 2 A: the upper test wins.
  NX = NY = NZ = 50;
  PDB.resize1(1, 1, false);
  PDB(1).min = {10, 10, 10};
  PDB(1).max = {120, 20, 20};
  // The grid ends at 50 * 2 = 100, and 120 - 100 = 20 replaces the given shift of 15. In y the
  // model spans 10..20, inside the grid, and the shift stays 0.
  double dx = 15, dy = 0, dz = 0;
  EM_ROUTINES::BACKTOGRID(1, dx, dy, dz, 2.0f);
  EXPECT_EQ(dx, 20.0);
  EXPECT_EQ(dy, 0.0);

  // A quarter turn of a cubic map moves (x, y, z) to (y, L + 1 - x, z).
  const int L = 5;
  NX = NY = NZ = L;
  // Each element of the outer array is itself a 3-D map, so the outer array is sized first and
  // then map 2 gets its own bounds.
  GRIDDOCK.set_fill_value(velk::FArray<double, 3>{});
  NEWGRIDDOCK.set_fill_value(velk::FArray<double, 3>{});
  ASSERT_TRUE(GRIDDOCK.resize1(1, 2, false));
  ASSERT_TRUE(NEWGRIDDOCK.resize1(1, 2, false));
  ASSERT_TRUE(GRIDDOCK(2).resize3(1, L, 1, L, 1, L, false));
  ASSERT_TRUE(NEWGRIDDOCK(2).resize3(1, L, 1, L, 1, L, false));
  for (int z = 1; z <= L; ++z)
    for (int y = 1; y <= L; ++y)
      for (int x = 1; x <= L; ++x) GRIDDOCK(2)(z, y, x) = 100 * z + 10 * y + x;
  double sx, sy, sz;
  EM_ROUTINES::ROTATEANDTRANSLATE(2, L, L, L, kPi / 2, 0, 0, sx, sy, sz);
  EXPECT_NEAR(sx, 0.0, 1e-9);
  // The turn about the origin takes (x, y) to (y, -x), and subtracting the shift of -6 brings this
  // back onto the grid as (y, 6 - x). For example x 2, y 4 goes to (4, -2) and ends at (4, 4).
  EXPECT_NEAR(sy, -(L + 1), 1e-9);
  EXPECT_NEAR(sz, 0.0, 1e-9);
  for (int z = 1; z <= L; ++z)
    for (int y = 1; y <= L; ++y)
      for (int x = 1; x <= L; ++x) ASSERT_EQ(NEWGRIDDOCK(2)(z, L + 1 - x, y), GRIDDOCK(2)(z, y, x));
}

// ---------------------------------------------------------------------------
// The whole procedure

class EmSearchTest : public EmTest {
 protected:
  // A real chain fragment (the first 150 atoms of 4CUP chain A) as the model.
  std::vector<std::string> fragment() {
    std::ifstream in(std::string(VELK_TEST_DATA) + "/structdata/4cup_A.pdb");
    std::vector<std::string> lines;
    // Counts ATOM lines only, so other records do not use up the 150. A file that does not open
    // gives an empty list, which the caller's check of the atom count catches.
    for (std::string l; std::getline(in, l) && lines.size() < 150;)
      if (l.compare(0, 4, "ATOM") == 0) lines.push_back(l);
    return lines;
  }
};

TEST_F(EmSearchTest, TurnedAndShiftedModelIsFoundAgain) {
  const int n = 24;
  const float u = 2.0f, res = 4.0f;
  grid(n);
  one_protein(fragment());
  const int natm = PDB(1).natm;
  ASSERT_EQ(natm, 150);
  // The true pose: the model centred on the grid; its map is the target.
  const double centre = (n + 1) * u * 0.5;
  const Vec3 com = PDB(1).com;
  std::vector<Vec3> truth(static_cast<std::size_t>(natm));
  for (int a = 1; a <= natm; ++a) {
    for (int i = 0; i < 3; ++i) PROT(1, a).work[i] = PROT(1, a).ref[i] - com[i] + centre;
    truth[static_cast<std::size_t>(a - 1)] = PROT(1, a).work;
  }
  EM_ROUTINES::CONVERT2MAP(1, u, res, "xplor", 2);
  // WRITE_GRID writes NEWGRIDPROT, while CONVERT2MAP leaves its map in GRIDPROT; without the copy
  // the target file would not hold this density.
  NEWGRIDPROT = GRIDPROT;
  EM_ROUTINES::WRITE_GRID(1, "xplor", "first");
  std::filesystem::rename("first.xplor", "target.xplor");

  // The same model turned 30 degrees about z and shifted one grid unit along x.
  const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  std::string moved;
  double start_ss = 0.0;
  for (int a = 1; a <= natm; ++a) {
    const Vec3& t = truth[static_cast<std::size_t>(a - 1)];
    const double x = t[0] - centre, y = t[1] - centre;
    // The 30 degrees equal the angular step of the search and the shift equals one grid unit, so
    // undoing both is within reach of the search's steps.
    const Vec3 m{c * x - s * y + centre + u, s * x + c * y + centre, t[2]};
    for (int i = 0; i < 3; ++i) start_ss += (m[i] - t[i]) * (m[i] - t[i]);
    moved += atom_line(a, PROT(1, a).name, m[0], m[1], m[2]) + "\n";
  }
  // Guards the final check: a search that merely returned its start would be off by more than 4 A
  // and could not pass the limit of 2 A.
  ASSERT_GT(std::sqrt(start_ss / natm), 2.0 * u);  // the start is well away from the answer
  write_file("moved.pdb", moved);

  // A fixed seed makes the run repeatable.
  RANDOM_SEED = 12345;
  float step = 30.0f;
  EM_GRID_SEARCH_MODULE::EM_GRID_SEARCH("target.xplor", "xplor", n, 1, "INPUT", "SPECIFIC", "EXHAUSTIVE", "NONE",
                                        {0.0, 0.0}, 1, u, res, step, 1.0, 3, "fit.log", {"moved.pdb"}, "GAUSS");
  // The step is passed by reference, goes in as degrees and comes back in radians; a caller must
  // set it again before another search.
  EXPECT_NEAR(step, 30.0 * kPi / 180.0, 1e-6);

  // The best solution lies on the true pose to better than one grid unit.
  const auto best = lines_of(read_file("best_prot1_1_1.pdb"));
  ASSERT_EQ(static_cast<int>(best.size()), natm);
  double ss = 0.0;
  for (int a = 0; a < natm; ++a) {
    const std::string& l = best[static_cast<std::size_t>(a)];
    // Reads the three 8-column fields from column 31 on and compares atom by atom with the true
    // pose. Nothing is superposed first, so an error in position or orientation counts in full.
    for (int i = 0; i < 3; ++i) {
      const double d = std::stod(l.substr(30 + 8 * i, 8)) - truth[static_cast<std::size_t>(a)][i];
      ss += d * d;
    }
  }
  const double rmsd = std::sqrt(ss / natm);
  std::printf("recovered pose: RMSD %.2f A (grid unit %.1f A)\n", rmsd, u);
  EXPECT_LT(rmsd, u);
  // The start is solution 1 of the search; the score file lists every kept score.
  const auto scores = lines_of(read_file("bestCC_prot1"));
  ASSERT_EQ(scores.size(), 5u);
  EXPECT_EQ(scores[0], "Grid unit  1");
  EXPECT_TRUE(std::filesystem::exists("first_1.pdb"));
  EXPECT_TRUE(std::filesystem::exists("final.xplor"));
  EXPECT_FALSE(read_file("fit.log").empty());
}

TEST_F(EmSearchTest, UnknownWordsEndTheRunBeforeAnyFile) {
  grid(8);
  write_file("m.pdb", atom_line(1, " CA ", 8, 8, 8) + "\n");
  struct Case {
    std::string filter, density, message;
  };
  // Filter words are matched with their case, so "threshold" is refused. The map none.xplor is
  // never written, yet the message is about the word: the words are checked before the map is
  // opened.
  for (const Case& c : {Case{"threshold", "GAUSS", "unknown map filter: threshold"},
                        Case{"NONE", "BLOB", "unknown density kind: BLOB"}}) {
    SCOPED_TRACE(c.message);
    float step = 30.0f;
    EXPECT_EXIT(EM_GRID_SEARCH_MODULE::EM_GRID_SEARCH("none.xplor", "xplor", 8, 1, "INPUT", "CENTER", "NONE", c.filter,
                                                      {0.0, 0.0}, 0, 2.0f, 4.0f, step, 1.0, 1, "fit.log", {"m.pdb"},
                                                      c.density),
                ::testing::ExitedWithCode(1), c.message);
    // The search ran in a child process, but it shares the working directory, so any file it made
    // would be seen here.
    EXPECT_FALSE(std::filesystem::exists("best_prot1_1_1.pdb"));
    EXPECT_FALSE(std::filesystem::exists("fit.log"));
  }
}

}  // namespace

// The model files of a search keep their coordinate columns (31-38, 39-46,
// 47-54): a model that no form of them holds (x of 2.0E+07, read from a
// field in exponent form) is refused with 830 before the start model's
// file is opened, and the run ends under the default STOP_ON_ERROR with no
// file of that name.
TEST_F(EmSearchTest, ModelBeyondItsColumnsIsRefusedBeforeItsFileIsOpened) {
  const int n = 8;
  const float u = 2.0f, res = 4.0f;
  grid(n);
  // The model for the target map sits at the middle of the grid, (8 + 1) * 2 / 2 = 9 A; only the
  // start model read later is out of range.
  one_protein({atom_line(1, " CA ", 9, 9, 9, " C")});
  EM_ROUTINES::CONVERT2MAP(1, u, res, "xplor", 2);
  NEWGRIDPROT = GRIDPROT;
  EM_ROUTINES::WRITE_GRID(1, "xplor", "target");
  write_file("far.pdb", "ATOM      1  CA  ALA A   1     2.0E+07   9.000   9.000  1.00  0.00           C\n");
  float step = 30.0f;
  // The empty pattern accepts any error output, so only the exit code is tested here; the message
  // itself is looked for in the log below.
  EXPECT_EXIT(EM_GRID_SEARCH_MODULE::EM_GRID_SEARCH("target.xplor", "xplor", n, 1, "INPUT", "SPECIFIC", "NONE",
                                                    "NONE", {0.0, 0.0}, 1, u, res, step, 1.0, 1, "fit.log",
                                                    {"far.pdb"}, "GAUSS"),
              ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(count_msg(830), 1);
  bool named = false;
  // The message must carry both the value that does not fit and the name of the file that was
  // about to be written.
  for (const std::string& l : unit6()) named = named || l.find("2E+07 first_1.pdb") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_FALSE(std::filesystem::exists("first_1.pdb"));
}

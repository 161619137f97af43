// Tests of the structure-analysis files and commands: the accessibility
// files' layout, principal coordinates of small distance matrices, the
// brick grid's flood fill and the volume of spheres and hollow shells.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "commands/principal_components_module.h"
#include "commands/volume_module.h"
#include "io_test_support.h"
#include "routines/algebra_routines.h"
#include "routines/psa_routines.h"
#include "support/units.h"

namespace {

using velk_test::lines_of;
using velk_test::read_file;
using velk_test::write_file;

// Checks the analysis code through what it leaves behind: files read back line by line, text on
// unit 6, exit codes and filled grids. The tests on this fixture write a small input or pass plain
// arrays, run a routine or command and parse its fixed-column output, while the eigenvalue and
// grid tests need no files and call the routines directly. Expected values come from geometry that
// can be worked out by hand, such as a 3-4-5 triangle or two overlapping spheres. Unit 6 is shared
// within a test, so a case that must see just its own log closes and reopens the unit first.
class StructureFiles : public velk_test::IoTest {};

// ---------------------------------------------------------------------------
// Accessibility files.

TEST_F(StructureFiles, AccessibilityFilesHaveTheirHeadersAndColumns) {
  // One residue of two atoms; the second residue record value is too wide
  // for its field.
  std::vector<float> rec = {12.345f, 56.78f, 1, 2, 3, 4, 5, 6, 123456.0f, 7};
  const std::vector<std::string> resnum = {"  12A"}, resnam = {"ALA "}, chain = {" "};
  PSA_ROUTINES::WRPSA(14, "one.psa", rec, 1, resnum, resnam, 1.4f, 0.05f, 2, chain);
  const auto psa = lines_of(read_file("one.psa"));
  ASSERT_EQ(psa.size(), 14u);  // 13 header lines, one residue
  EXPECT_EQ(psa[0], "#COLUMNS S S S N N N N N N N N N N");
  EXPECT_EQ(psa[4], "# probe radius       :   1.400");
  EXPECT_EQ(psa[5], "# integration step   :   0.050");
  EXPECT_EQ(psa[8], "# accessibility type : SURFACE");
  EXPECT_EQ(psa[9], "# number of residues :       1");
  // The names take 18 characters and the ten values form five pairs of 14 characters each, so a
  // full line has 18 + 5 * 14 = 88.
  EXPECT_EQ(psa[13].size(), 88u);
  EXPECT_EQ(psa[13].substr(0, 32), "ACCESS   12A  ALA    12.35  56.8");
  // The last pair starts at 18 + 4 * 14 = 74. 123456.00 needs nine characters where seven are
  // available, so the field turns into asterisks and the 7.0 after it keeps its place.
  EXPECT_EQ(psa[13].substr(74), " *******   7.0");
  // Read as a plot table, a residue line has the 13 words of the 13
  // declared columns, three of them texts.
  auto words = [](const std::string& line) {
    // A word starts at a non-blank character that is first on the line or follows a blank, so a
    // run of blanks counts once and "ALA:A" is one word.
    int n = 0;
    for (std::size_t k = 0; k < line.size(); ++k) n += line[k] != ' ' && (k == 0 || line[k - 1] == ' ');
    return n;
  };
  EXPECT_EQ(words(psa[13]), 13);

  // A chain identifier joins the residue name (name:chain in columns
  // 15-19), so the line keeps its three text words; a name shorter than
  // three letters is joined all the same.
  const std::vector<std::string> chain_a = {"A"};
  // The 7 before the chain list selects the CONTACT heading, where 2 gave SURFACE. The joined ":A"
  // uses up blanks that were there before, so the numbers stay in their columns.
  PSA_ROUTINES::WRPSA(14, "a.psa", rec, 1, resnum, resnam, 1.4f, 0.05f, 7, chain_a);
  const auto a = lines_of(read_file("a.psa"));
  EXPECT_EQ(a[0], "#COLUMNS S S S N N N N N N N N N N");
  EXPECT_EQ(a[8], "# accessibility type : CONTACT");
  EXPECT_EQ(a[13].substr(0, 32), "ACCESS   12A  ALA:A  12.35  56.8");
  EXPECT_EQ(a[13].size(), 88u);
  EXPECT_EQ(words(a[13]), 13);
  const std::vector<std::string> zinc = {"ZN  "};
  PSA_ROUTINES::WRPSA(14, "zn.psa", rec, 1, resnum, zinc, 1.4f, 0.05f, 2, chain_a);
  const auto zn = lines_of(read_file("zn.psa"));
  EXPECT_EQ(zn[13].substr(0, 20), "ACCESS   12A  ZN:A  ");
  EXPECT_EQ(words(zn[13]), 13);

  // Atom lines: model index, PDB columns to 54, radius and area after them.
  const std::vector<std::string> atoms = {"N   ", "CA  "};
  // Both atoms point to residue 1, from which their lines take the number 12A, the name ALA and
  // the chain A.
  const std::vector<int> iresatm = {1, 1};
  const std::vector<float> area = {10.5f, 0.0f}, radii = {1.65f, 1.87f}, x = {1, -2}, y = {2, 3}, z = {-3.25f, 4};
  PSA_ROUTINES::WRSOL(14, "one.sol", resnum, resnam, 1, atoms, 2, iresatm, chain_a, area, radii, x, y, z, 1.4f, 0.05f,
                      1);
  const auto sol = lines_of(read_file("one.sol"));
  ASSERT_EQ(sol.size(), 11u);  // 9 header lines, two atoms
  EXPECT_EQ(sol[0], "# produced by VELKORAN");
  EXPECT_EQ(sol[9], "ATOM      1 N    ALA A  12A      1.000   2.000  -3.250     1.650  10.500");
  EXPECT_EQ(sol[10].substr(6, 5), "    2");
  // The second atom has zero area and still gets a line of full width: 54 characters up to z, 10
  // for the radius and 8 for the area.
  EXPECT_EQ(sol[10].size(), 72u);
}

// ---------------------------------------------------------------------------
// Principal coordinates.

struct Embedded {
  std::vector<float> eval;
  std::vector<std::vector<float>> dist, recreated;
};

// Runs the routines in the order in which each needs the last one's result: distances to metric
// matrix, its eigenvalues and eigenvectors, coordinates from the leading two, and distances
// between those coordinates. Comparing the last matrix with the first shows how much two
// dimensions can hold. d must be square, as its row count sets both dimensions.
Embedded embed(const std::vector<std::vector<float>>& d) {
  const int n = static_cast<int>(d.size());
  velk::FArray<float, 2> dist, g, evec, cartes, dcomp;
  velk::FArray<float, 1> w, eval;
  dist.resize2(1, n, 1, n, false);
  g.resize2(1, n, 1, n, false);
  evec.resize2(1, n, 1, n, false);
  // Indexed (dimension, object), with two rows only. What a configuration has outside its best
  // plane is lost at this step and shows up as an error in dcomp.
  cartes.resize2(1, 2, 1, n, false);
  dcomp.resize2(1, n, 1, n, false);
  w.resize1(1, n, false);
  eval.resize1(1, n, false);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) dist(i, j) = d[i - 1][j - 1];
  PRINCIPAL_COMPONENTS_MODULE::GET_METRIC(dist, n, n, w, g);
  ALGEBRA_ROUTINES::MEIGNS({g.data(), g.size()}, {eval.data(), eval.size()}, {evec.data(), evec.size()}, n, n);
  PRINCIPAL_COMPONENTS_MODULE::GET_CARTES(eval, evec, n, n, cartes, 2);
  PRINCIPAL_COMPONENTS_MODULE::GET_DIST(cartes, dcomp, n, 2, n);
  Embedded e;
  e.dist = d;
  // The arrays count from 1 and the vectors from 0, so eval(1), the leading eigenvalue, becomes
  // e.eval[0].
  for (int k = 1; k <= n; ++k) e.eval.push_back(eval(k));
  e.recreated.assign(n, std::vector<float>(n));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) e.recreated[i - 1][j - 1] = dcomp(i, j);
  return e;
}

TEST(PrincipalCoordinates, PlanarConfigurationsAreRecreatedAndOthersAreNot) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> d;
    bool planar;
    std::vector<float> leading;  // expected leading eigenvalues
  };
  const float s2 = std::sqrt(2.0f);
  // The eigenvalues add up to the sum of the squared pair distances divided by n. For the square
  // that is (4 * 1 + 2 * 2) / 4 = 2, shared by two equal axes as 1 and 1; for the tetrahedron it
  // is 6 / 4 = 1.5, shared by three axes as 0.5 each.
  const std::vector<Case> cases = {
      {"right triangle", {{0, 3, 4}, {3, 0, 5}, {4, 5, 0}}, true, {}},
      {"unit square", {{0, 1, s2, 1}, {1, 0, 1, s2}, {s2, 1, 0, 1}, {1, s2, 1, 0}}, true, {1.0f, 1.0f}},
      {"regular tetrahedron", {{0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 0}}, false, {0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    const Embedded e = embed(c.d);
    const int n = static_cast<int>(c.d.size());
    for (std::size_t k = 0; k < c.leading.size(); ++k) EXPECT_NEAR(e.eval[k], c.leading[k], 1e-4) << c.name;
    // Three points always lie in a plane, so a triangle has nothing left for a third eigenvalue.
    if (n == 3) {
      EXPECT_NEAR(e.eval[2], 0.0f, 1e-4) << c.name;
    }
    float worst = 0.0f;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) worst = std::max(worst, std::abs(e.recreated[i][j] - c.d[i][j]));
    // Two of the tetrahedron's three axes keep a squared-distance sum of 4 * (0.5 + 0.5) = 4 over
    // six pairs, a mean of 0.667. At least one distance is then no longer than 0.816 instead of 1,
    // so the worst error is at least 0.18, well above the limit of 0.1.
    if (c.planar)
      EXPECT_LT(worst, 1e-3f) << c.name;
    else
      EXPECT_GT(worst, 0.1f) << c.name;
  }
}

TEST_F(StructureFiles, PrincipalCoordinatesFileAndLog) {
  // Labels shorter than 10 characters; the first number starts in column 11.
  write_file("tri.G", "3\nalpha     0.0, 3.0 4.0\nb         3.0 0.0 5.0\nc         4 5 0\n");
  PRINCIPAL_COMPONENTS_MODULE::PRINCIPAL_COMPONENTS(11, 6, 14, "tri.G", "tri.dat", 2);
  const auto out = lines_of(read_file("tri.dat"));
  // Two heading lines, then one line for each of the three objects; the loop below therefore
  // starts at 2.
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], "#COLUMNS N S N N");
  EXPECT_EQ(out[2].substr(0, 18), "   1 'alpha     ' ");
  // Four characters of index, a blank, the 10-character label in quotes and a blank make 18; two
  // coordinates of 10 characters each bring the line to 38.
  EXPECT_EQ(out[2].size(), 38u);
  // The coordinates reproduce the side lengths.
  std::vector<std::array<float, 2>> p;
  for (int i = 2; i < 5; ++i) p.push_back({std::stof(out[i].substr(18, 10)), std::stof(out[i].substr(28, 10))});
  // Distances are compared, not coordinates, because the sign of an eigenvector is arbitrary and
  // the triangle may come out mirrored.
  EXPECT_NEAR(std::hypot(p[0][0] - p[1][0], p[0][1] - p[1][1]), 3.0f, 1e-3);
  EXPECT_NEAR(std::hypot(p[1][0] - p[2][0], p[1][1] - p[2][1]), 5.0f, 1e-3);
  const auto log = unit6();
  bool heading = false, difference = false;
  for (std::size_t k = 0; k < log.size(); ++k) {
    heading |= log[k] == "princ___> Principal components clustering";
    // The first matrix row stands two lines below the heading. The optional minus lets a tiny
    // negative difference, printed as -0.000, count as zero.
    if (log[k] == "Difference between the two matrices:" && k + 4 < log.size())
      difference = std::regex_match(log[k + 2], std::regex("   1( +-?0\\.000){3}"));
  }
  EXPECT_TRUE(heading);
  EXPECT_TRUE(difference);
}

TEST_F(StructureFiles, UnusableDistanceMatricesEndWithAMessage) {
  // The first text of each pair is both the label of the case and the pattern that the message
  // must match, so changing a message in the command means changing it here.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"no objects", "0\n"},
      {"fewer objects than dimensions", "1\nx         0\n"},
      {"short record", "2\na         0 1\nb         1\n"},
      {"missing record", "3\na         0 1 1\n"},
      {"eigenvalues sum to zero", "2\na         0 0\nb         0 0\n"},
      {"no object count", "two\n"},
  };
  for (const auto& [why, text] : cases) {
    write_file("bad.G", text);
    // The statement runs in a child process whose stderr is matched, which is why unit 6 is
    // attached to stderr first. The exit(0) makes a command that returns normally fail the
    // expected code of 1.
    EXPECT_EXIT(
        {
          velk::units::attach(6, stderr, "stderr", false);
          PRINCIPAL_COMPONENTS_MODULE::PRINCIPAL_COMPONENTS(11, 6, 14, "bad.G", "bad.dat", 2);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), why)
        << why;
    // A refused matrix must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists("bad.dat")) << why;
  }
}

// ---------------------------------------------------------------------------
// Brick grid and flood fill.

struct Fill {
  VOLUME_MODULE::Grid brick;
  VOLUME_MODULE::Stack sx, sy, sz;
  int n;
  // Bricks run from 1 to size along each axis and all start as UNREACHED. Walls go in with box()
  // before run(), since the fill only sees the grid as it stands when called.
  explicit Fill(int size) : n(size) {
    brick.resize3(1, n, 1, n, 1, n, false);
    std::fill(brick.data(), brick.data() + brick.size(), VOLUME_MODULE::UNREACHED);
    // Each stack has room for every brick of the grid once, n * n * n entries.
    sx.resize1(1, n * n * n, false);
    sy.resize1(1, n * n * n, false);
    sz.resize1(1, n * n * n, false);
  }
  // Walls around the cube [lo, hi]^3 (inclusive), interior left empty.
  void box(int lo, int hi) {
    for (int i = lo; i <= hi; ++i)
      for (int j = lo; j <= hi; ++j)
        for (int k = lo; k <= hi; ++k)
          if (i == lo || i == hi || j == lo || j == hi || k == lo || k == hi) VOLUME_MODULE::OCCUPY(brick(i, j, k));
  }
  void run() { VOLUME_MODULE::FLOOD_FILL(brick, n, n, n, sx, sy, sz); }
  // Counts the bricks in state s over the whole grid: -1 is a wall, 0 is reached from outside, and
  // UNREACHED after run() is cavity.
  int count(int s) const { return static_cast<int>(std::count(brick.data(), brick.data() + brick.size(), s)); }
};

TEST(BrickGrid, FloodFillReachesExactlyTheFaceConnectedOutside) {
  {
    Fill f(5);
    f.run();
    // With no walls, the outside takes the whole grid: 5 * 5 * 5 = 125 bricks.
    EXPECT_EQ(f.count(0), 125);
  }
  {
    // One enclosed brick; its empty diagonal neighbour outside the wall
    // touches it only along an edge.
    Fill f(7);
    // Walls from 2 to 4 leave layer 1 and layers 5 to 7 free, so the fill can pass round the box
    // on all sides.
    f.box(2, 4);
    f.run();
    EXPECT_EQ(f.brick(3, 3, 3), VOLUME_MODULE::UNREACHED);
    EXPECT_EQ(f.count(VOLUME_MODULE::UNREACHED), 1);
    // The box covers 3 * 3 * 3 = 27 bricks, of which 26 are wall and one is the interior. The
    // remaining 343 - 27 = 316 must be reached.
    EXPECT_EQ(f.count(-1), 26);
    EXPECT_EQ(f.count(0), 343 - 27);
  }
  {
    // An enclosed region of 27 bricks stays cavity; one open face brick
    // joins it to the outside.
    Fill f(9);
    f.box(2, 6);
    // The copy has to be taken before f.run(), so that g starts with the same walls but no filled
    // bricks.
    Fill g = f;
    f.run();
    EXPECT_EQ(f.count(VOLUME_MODULE::UNREACHED), 27);
    // Brick (6, 4, 4) is the middle of the face at i = 6. Opening it gives the interior a path
    // through faces to the outside.
    g.brick(6, 4, 4) = VOLUME_MODULE::UNREACHED;
    g.run();
    EXPECT_EQ(g.count(VOLUME_MODULE::UNREACHED), 0);
    for (int s = 1; s <= 5; ++s) EXPECT_EQ(g.count(s), 0);
  }
}

TEST(BrickGrid, PointsOnAFaceBelongToTheBrickAbove) {
  int i, j, k;
  // Brick i covers (i - 1) * 0.5 up to, but not including, i * 0.5. So 1.0 lies on the lower face
  // of brick 3, 0.0 on that of brick 1, and 0.49 is still inside brick 1.
  VOLUME_MODULE::BRICK_INDS(1.0f, 0.0f, 0.49f, 0.5f, i, j, k);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(j, 1);
  EXPECT_EQ(k, 1);
  float x, y, z;
  VOLUME_MODULE::BRICK_POSITION(i, j, k, 0.5f, x, y, z);
  // The position returned is the middle of the brick: brick 3 spans 1.0 to 1.5, which gives 1.25.
  EXPECT_FLOAT_EQ(x, 1.25f);
}

// ---------------------------------------------------------------------------
// Volume command.

struct Volume {
  // The errors start at -1, a value that no spread can have, so a check for a spread of zero
  // passes only if the log line was really found.
  float cavity = 0, protein = 0, protein_err = -1, cavity_err = -1;
};

// Reads both results by column: the volume from offset 45 and its spread from offset 55, 10
// characters each. If a log holds several runs, the last one wins, so each run needs a log of its
// own.
Volume parse_volume(const std::vector<std::string>& log) {
  Volume v;
  for (const std::string& l : log) {
    if (l.rfind("volume____> Cavity volume", 0) == 0) {
      v.cavity = std::stof(l.substr(45, 10));
      v.cavity_err = std::stof(l.substr(55, 10));
    }
    if (l.rfind("volume____> Protein volume", 0) == 0) {
      v.protein = std::stof(l.substr(45, 10));
      v.protein_err = std::stof(l.substr(55, 10));
    }
  }
  return v;
}

TEST_F(StructureFiles, VolumeOfSpheresAndAHollowShell) {
  const float pi = 3.14159265f;
  // A single atom of radius 2: 33.51 A^3, no cavity; one trial has no spread.
  {
    std::vector<float> x = {3.3f}, y = {-1.0f}, z = {7.0f};
    const std::vector<int> type = {1};
    const std::vector<float> radius = {2.0f};
    VOLUME_MODULE::VOLUME(6, 14, "one.cav", "", 0.2f, 1, 1.0f, x, y, z, 1, type, radius, 1, false);
    const Volume v = parse_volume(unit6());
    // About 4189 bricks of 0.2 * 0.2 * 0.2 = 0.008 A^3 make up the 33.51 A^3. The 3 percent allows
    // for the stepped surface of a volume counted in bricks.
    EXPECT_NEAR(v.protein, 4.0f / 3.0f * pi * 8.0f, 0.03f * 33.51f);
    EXPECT_EQ(v.cavity, 0.0f);
    EXPECT_EQ(v.protein_err, 0.0f);
    // The caller's coordinates must come back exactly as they were passed.
    EXPECT_EQ(x[0], 3.3f);
  }
  // Two overlapping spheres of radius 2 at distance 2: the union.
  {
    std::vector<float> x = {0, 2}, y = {0, 0}, z = {0, 0};
    const std::vector<int> type = {1, 1};
    const std::vector<float> radius = {2.0f};
    // Gives unit 6 a new file, so that the results of the single atom above are not parsed again.
    velk::units::close(6);
    velk::units::open(6, dir_ + "/two.out", velk::units::Status::Replace, false, true, 0);
    VOLUME_MODULE::VOLUME(6, 14, "two.cav", "", 0.2f, 2, 1.0f, x, y, z, 2, type, radius, 1, false);
    // The unit stays open, so its text has to be flushed before the file is read back.
    velk::units::flush(6);
    const Volume v = parse_volume(lines_of(read_file(dir_ + "/two.out")));
    // The mid-plane is 1 from each centre, which leaves a cap of height 2 - 1 = 1. The lens is two
    // such caps, 10.47 A^3, and the union is 67.02 - 10.47 = 56.55 A^3.
    const float h = 1.0f;  // cap height of each sphere beyond the mid-plane
    const float lens = 2.0f * pi * h * h * (3 * 2.0f - h) / 3.0f;
    const float expected = 2 * (4.0f / 3.0f * pi * 8.0f) - lens;
    EXPECT_NEAR(v.protein, expected, 0.03f * expected);
    EXPECT_GT(v.protein_err, 0.0f);
  }
  // A hollow shell of atoms: the inside is cavity and is drawn "o".
  {
    std::vector<float> x, y, z;
    const float R = 8.0f;
    for (int a = 0; a < 400; ++a) {  // Fibonacci sphere: even spacing
      // Equal steps in cos(t) give every atom the same share of the surface, 4 * pi * 64 / 400 =
      // 2.0 A^2. Neighbours are thus about 1.4 A apart, less than the atom radius of 1.5, and the
      // shell has no hole through which the outside could get in.
      const float t = std::acos(1.0f - 2.0f * (a + 0.5f) / 400.0f), p = pi * (1.0f + std::sqrt(5.0f)) * a;
      x.push_back(R * std::sin(t) * std::cos(p));
      y.push_back(R * std::sin(t) * std::sin(p));
      z.push_back(R * std::cos(t));
    }
    const std::vector<int> type(x.size(), 1);
    const std::vector<float> radius = {1.5f};
    velk::units::close(6);
    velk::units::open(6, dir_ + "/shell.out", velk::units::Status::Replace, false, true, 0);
    VOLUME_MODULE::VOLUME(6, 14, "shell.cav", "cross-sections", 0.5f, 1, 1.0f, x, y, z, 400, type, radius, 1, false);
    velk::units::flush(6);
    const Volume v = parse_volume(lines_of(read_file(dir_ + "/shell.out")));
    // The atoms reach inwards to 8 - 1.5 = 6.5, a sphere of about 1150 A^3. The wall is bumpy and
    // the bricks are coarse, so 10 percent is allowed.
    const float inner = 4.0f / 3.0f * pi * std::pow(R - 1.5f, 3.0f);
    EXPECT_NEAR(v.cavity, inner, 0.10f * inner);
    const std::string pictures = read_file("shell.cav");
    EXPECT_EQ(pictures.rfind("New cross-section:     1    1    1\n", 0), 0u);
    EXPECT_NE(pictures.find('o'), std::string::npos);
    EXPECT_NE(pictures.find('*'), std::string::npos);
  }
}

TEST_F(StructureFiles, VolumeRefusesWhatItCannotCount) {
  std::vector<float> x = {0}, y = {0}, z = {0};
  const std::vector<int> type = {1};
  const std::vector<float> radius = {2.0f};
  // Each case spoils one value and keeps the others usable: a brick size of zero, no trials, no
  // atoms. Either alternative of the pattern is accepted as the message.
  for (const auto& [unit, steps, natm] : std::vector<std::tuple<float, int, int>>{{0.0f, 1, 1}, {0.5f, 0, 1}, {0.5f, 1, 0}})
    EXPECT_EXIT(
        {
          velk::units::attach(6, stderr, "stderr", false);
          VOLUME_MODULE::VOLUME(6, 14, "x.cav", "", unit, steps, 1.0f, x, y, z, natm, type, radius, 1, false);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), "967|Nothing to count");
}

}  // namespace

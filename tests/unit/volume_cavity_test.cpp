// Tests of the cavity volume command: gap closure between facing atoms,
// cavity clusters and water positions, the ".cav" listing, and the cavity
// of a hollow shell of atoms against its analytic volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "commands/volume_cavity_module.h"
#include "io_test_support.h"
#include "support/units.h"

namespace {

using velk_test::lines_of;
using velk_test::read_file;
namespace VC = VOLUME_CAVITY_MODULE;

class CavityVolume : public velk_test::IoTest {
 protected:
  // The last value (column 53 on) of the last log line starting with label.
  float report(const std::string& label, int field = 0) {
    float v = -1;
    for (const std::string& l : unit6())
      if (l.rfind("volume_c__> " + label, 0) == 0) v = std::stof(l.substr(53 + 10 * field, 10));
    return v;
  }
  void run(std::vector<float> x, std::vector<float> y, std::vector<float> z, float radius, const VC::Settings& s,
           std::string_view words = "") {
    const std::vector<int> type(x.size(), 1);
    const std::vector<float> table = {radius};
    const std::vector<std::string_view> names(x.size(), "CA"), resnam(x.size(), "GLY"), resnum(x.size(), "1");
    xs = x;
    VC::VOLUME_CAVITY(6, 14, "cav.cav", words, s, x, y, z, static_cast<int>(x.size()), type, table,
                      {names, resnam, resnum});
    after = x;
  }
  std::vector<float> xs, after;
};

constexpr float kPi = 3.14159265f;

// Atoms evenly spread over a sphere of radius R.
void shell(float R, int n, std::vector<float>& x, std::vector<float>& y, std::vector<float>& z) {
  for (int a = 0; a < n; ++a) {
    const float t = std::acos(1.0f - 2.0f * (a + 0.5f) / n), p = kPi * (1.0f + std::sqrt(5.0f)) * a;
    x.push_back(R * std::sin(t) * std::cos(p));
    y.push_back(R * std::sin(t) * std::sin(p));
    z.push_back(R * std::cos(t));
  }
}

TEST_F(CavityVolume, HollowShellHoldsItsInnerVolumeAndASolidBallNone) {
  VC::Settings s;
  s.GRID_UNIT = 0.5f;
  s.NUMBER_OF_STEPS = 1;  // one grid: the shell's volume needs no averaging
  {
    std::vector<float> x, y, z;
    shell(8.0f, 400, x, y, z);
    run(x, y, z, 1.5f, s);
    const float inner = 4.0f / 3.0f * kPi * std::pow(8.0f - 1.5f, 3.0f);
    EXPECT_NEAR(report("Cavity volume"), inner, 0.10f * inner);
    EXPECT_GE(report("Excluded volume"), report("Cavity volume"));
    EXPECT_EQ(after, xs);  // the caller's coordinates stay
  }
  {
    std::vector<float> x, y, z;  // a ball of atoms on a lattice tighter than their radius
    for (float i = -6; i <= 6; i += 1.5f)
      for (float j = -6; j <= 6; j += 1.5f)
        for (float k = -6; k <= 6; k += 1.5f)
          if (i * i + j * j + k * k <= 36) x.push_back(i), y.push_back(j), z.push_back(k);
    run(x, y, z, 1.5f, s);
    // At most a stray pocket sealed by gap closure at the surface.
    EXPECT_LT(report("Cavity volume"), 0.5f);
    EXPECT_GT(report("Protein volume"), 4.0f / 3.0f * kPi * 216.0f);
    EXPECT_EQ(report("Number of trials"), 1.0f);
  }
}

TEST_F(CavityVolume, ClosureCountsAsExcludedVolumeOnly) {
  // Two atoms of radius 1.5 along x with a gap of 2 A between their spheres.
  struct Case {
    float probe;
  };
  for (const Case c : {Case{1.4f}, Case{0.4f}}) {
    VC::Settings s;
    s.GRID_UNIT = 0.5f;
    s.PROBE_RADIUS = c.probe;
    run({0.0f, 5.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, 1.5f, s);
    const float excluded = report("Average of excluded-surface bricks");
    EXPECT_EQ(report("Cavity volume"), 0.0f);
    // Closure bricks add to the excluded volume, never to the cavity.
    EXPECT_NEAR(report("Excluded volume"), excluded * 0.125f, 1e-3f);
  }
  // A single atom: no cavity and nothing closed.
  VC::Settings s;
  run({1.0f}, {2.0f}, {3.0f}, 2.0f, s);
  EXPECT_EQ(report("Average of excluded-surface bricks"), 0.0f);
  EXPECT_EQ(report("Relative excluded volume"), 0.0f);
}

TEST(CavityClusters, GroupsAndWaterPositions) {
  // Two blocks of cavity bricks in a 12 x 6 x 6 grid: 2 x 2 x 2 and 1 x 1 x 3.
  VOLUME_MODULE::Grid g;
  g.resize3(1, 12, 1, 6, 1, 6, false);
  std::fill(g.data(), g.data() + g.size(), std::int8_t{0});
  for (int i = 2; i <= 3; ++i)
    for (int j = 2; j <= 3; ++j)
      for (int k = 2; k <= 3; ++k) g(i, j, k) = VOLUME_MODULE::UNREACHED;
  for (int k = 2; k <= 4; ++k) g(9, 3, k) = VOLUME_MODULE::UNREACHED;
  struct Case {
    float W;
    int NMIN;
    std::size_t clusters;
    long long clustered, waters;
  };
  // u = 1: W 1 links face neighbours; W 0.4 links nothing but each brick to
  // itself (and 0.5 + W < 1 makes every member a water position); NMIN 0
  // never keeps an empty cluster.
  for (const Case c : {Case{1.0f, 0, 2, 11, 0}, Case{1.0f, 4, 1, 8, 0}, Case{0.4f, 0, 11, 11, 11},
                       Case{0.4f, 2, 0, 0, 0}, Case{2.0f, 0, 2, 11, 0}}) {
    const VC::Clusters cl = VC::CLUSTER_CAVITIES(g, 12, 6, 6, 1.0f, c.W, c.NMIN);
    EXPECT_EQ(cl.cavity.size(), 11u);
    EXPECT_EQ(cl.ball.size(), c.clusters) << c.W << " " << c.NMIN;
    EXPECT_EQ(cl.clustered, c.clustered) << c.W << " " << c.NMIN;
    EXPECT_EQ(cl.waters, c.waters) << c.W << " " << c.NMIN;
  }
  // Depth-first order from the lowest-numbered brick: (2,2,2), (2,2,3),
  // (2,3,2) is reached from (2,2,2) only after (2,2,3)'s walk.
  const VC::Clusters cl = VC::CLUSTER_CAVITIES(g, 12, 6, 6, 1.0f, 1.0f, 0);
  ASSERT_EQ(cl.ball.size(), 2u);
  std::vector<VC::Brick> order;
  for (int m : cl.ball[0]) order.push_back(cl.cavity[static_cast<std::size_t>(m)]);
  EXPECT_EQ(order.front(), (VC::Brick{2, 2, 2}));
  EXPECT_EQ(order[1], (VC::Brick{2, 2, 3}));
  EXPECT_EQ(order[2], (VC::Brick{2, 3, 3}));
  EXPECT_EQ(cl.ball[1].size(), 3u);
}

TEST(CavityClusters, LinkWalkAndWaterSpaceOfOneCluster) {
  // Links of five bricks: 0-1-3 a chain, 2 alone, 4 linked to 1 only.
  const std::vector<std::vector<int>> links = {{0, 1}, {0, 1, 3, 4}, {2}, {1, 3}, {1, 4}};
  std::vector<std::vector<int>> ball;
  VC::CHAINLINKAGE(links, 5, 2, ball);
  ASSERT_EQ(ball.size(), 1u);  // brick 2 alone is below NMIN
  EXPECT_EQ(ball[0], (std::vector<int>{0, 1, 3, 4}));
  std::vector<char> visited(5, 0);
  std::vector<int> members;
  VC::LINKER(links, 3, members, visited);
  EXPECT_EQ(members, (std::vector<int>{1, 0, 3, 4}));

  // A 3 x 3 x 3 block: with u = 1 and W = 1 the test looks one brick away.
  std::vector<VC::Brick> bricks;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      for (int k = 1; k <= 3; ++k) bricks.push_back({i, j, k});
  std::vector<VC::Brick> sorted = bricks;
  std::sort(sorted.begin(), sorted.end());
  auto water = [&](const VC::Brick& b, float W) {
    const auto q = std::find(bricks.begin(), bricks.end(), b) - bricks.begin();
    return VC::WATER_SPACE(bricks, sorted, static_cast<int>(q), 1.0f, W);
  };
  EXPECT_TRUE(water({2, 2, 2}, 1.0f));   // six neighbours
  EXPECT_TRUE(water({1, 2, 2}, 1.0f));   // five
  EXPECT_FALSE(water({1, 1, 2}, 1.0f));  // four
  EXPECT_FALSE(water({1, 1, 1}, 1.0f));  // three
  EXPECT_TRUE(water({1, 1, 1}, 0.4f));   // r < 1: always
  EXPECT_FALSE(water({2, 2, 2}, 2.0f));  // r = 2 leaves the block
}

TEST(CavityBorders, ListsSkipBricksListedNearbyAndCompact) {
  VC::Trial t;
  t.NX = t.NY = t.NZ = 6;
  t.border.resize(3);
  // Atoms 0 and 1 are short-range neighbours; atom 2 is alone.
  const std::vector<std::vector<int>> shortn = {{0, 1}, {0, 1}, {2}};
  t.shortn = &shortn;
  VC::BorderLists bl{t, {}};
  bl.PUSH_BORDER(0, {2, 2, 2});
  bl.PUSH_BORDER(1, {2, 2, 2});  // listed by a neighbour: skipped
  bl.PUSH_BORDER(2, {2, 2, 2});  // not a neighbour of atom 0: stored
  bl.PUSH_BORDER_NOCHECK(1, {2, 2, 2});
  bl.PUSH_BORDER(1, {3, 2, 2});
  EXPECT_EQ(t.border[0].size(), 1u);
  EXPECT_EQ(t.border[1], (std::vector<VC::Brick>{{2, 2, 2}, {3, 2, 2}}));
  EXPECT_EQ(t.border[2].size(), 1u);
  // Removed from atom 0, the brick is free for atom 0 again only once no
  // neighbour lists it: atom 1 still does.
  bl.POP_BORDER_NOCHECK(0, 0);
  EXPECT_EQ(t.border[0][0], (VC::Brick{0, 0, 0}));
  bl.PUSH_BORDER(0, {2, 2, 2});
  EXPECT_EQ(t.border[0].size(), 1u);
  std::int8_t state = 5;
  bl.POP_BORDER_ENGULFED(1, 0, state);
  EXPECT_EQ(state, -1);
  bl.POP_BORDER_REDUCTION(1);
  EXPECT_EQ(t.border[1], (std::vector<VC::Brick>{{3, 2, 2}}));
  bl.POP_BORDER_REDUCTION(0);
  EXPECT_TRUE(t.border[0].empty());
  bl.PUSH_BORDER(0, {2, 2, 2});  // no neighbour lists it any more
  EXPECT_EQ(t.border[0], (std::vector<VC::Brick>{{2, 2, 2}}));
}

TEST_F(CavityVolume, CavityFileListsEveryTrial) {
  std::vector<float> x, y, z;
  shell(5.0f, 200, x, y, z);
  VC::Settings s;
  s.GRID_UNIT = 0.8f;
  s.NUMBER_OF_STEPS = 2;
  s.LINK = 0.6f;
  run(x, y, z, 1.5f, s, "surf inner-cavity");
  const auto lines = lines_of(read_file("cav.cav"));
  int models = 0, protein = 0, cavity = 0, surface = 0, members = 0;
  std::string first_atom;
  for (const std::string& l : lines) {
    if (l.rfind("MODEL    ", 0) == 0) {
      ++models;
      EXPECT_EQ(l, "MODEL             8");
    }
    if (l.rfind("ATOM  ", 0) != 0) continue;
    EXPECT_EQ(l.size(), 54u) << l;
    const char chain = l[21];
    protein += chain == 'P';
    cavity += chain == 'I';
    surface += chain == 'S' || chain == 'B';
    members += chain == 'J';
    if (chain == 'P' && l.substr(6, 5) == "    1") {
      if (first_atom.empty()) first_atom = l;
      EXPECT_EQ(l, first_atom);  // the same coordinates in every trial
    }
  }
  EXPECT_EQ(models, 8);
  EXPECT_EQ(protein, 8 * 200);
  EXPECT_GT(cavity, 0);
  EXPECT_EQ(members, cavity);  // every cavity brick is clustered (no minimum)
  EXPECT_GT(surface, 0);
  EXPECT_EQ(first_atom.substr(12, 15), "  CA GLY P    1");
  // Pictures only: no model blocks.
  run(x, y, z, 1.5f, VC::Settings{}, "CROSS-SECTIONS");
  const std::string pictures = read_file("cav.cav");
  EXPECT_EQ(pictures.find("MODEL"), std::string::npos);
  EXPECT_NE(pictures.find('o'), std::string::npos);
}

TEST_F(CavityVolume, RefusesWhatItCannotCount) {
  struct Case {
    float unit, probe;
    int steps;
    const char* message;
  };
  for (const Case c : {Case{0.0f, 1.4f, 1, "967"}, Case{0.5f, 1.4f, 0, "967"}, Case{0.5f, -1.0f, 1, "968"}})
    EXPECT_EXIT(
        {
          velk::units::attach(6, stderr, "stderr", false);
          VC::Settings s;
          s.GRID_UNIT = c.unit;
          s.PROBE_RADIUS = c.probe;
          s.NUMBER_OF_STEPS = c.steps;
          run({0.0f}, {0.0f}, {0.0f}, 2.0f, s);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), c.message);
}

}  // namespace

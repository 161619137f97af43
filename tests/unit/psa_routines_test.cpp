// Tests of the solvent accessibility: analytic areas of single and paired
// spheres, buried atoms, defaults, the slice count, widely spread atoms,
// residue records and the limits that end the run.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "routines/psa_routines.h"
#include "structdata_test_support.h"
#include "support/units.h"

namespace {

using namespace PSA_ROUTINES;
constexpr float kPi = 3.14159265f;

struct Atoms {
  std::vector<float> x, y, z, r;
  std::vector<std::string> names;
  void add(float px, float py, float pz, float rad, const std::string& name = "C   ") {
    x.push_back(px);
    y.push_back(py);
    z.push_back(pz);
    r.push_back(rad);
    names.push_back(name);
  }
  int n() const { return static_cast<int>(x.size()); }
};

std::vector<float> areas(const Atoms& a, float probe, float step, int type = 1) {
  std::vector<float> area(a.x.size(), -1.0f);
  float p = probe, s = step;
  CNCTAREA(s, p, a.x, a.y, a.z, a.r, a.n(), area);
  if (type == 2) CNTACC(area, a.n(), a.r, p);
  return area;
}

TEST(PsaAreas, SingleAtomIsAFullSphereForEveryStep) {
  Atoms a;
  a.add(1.0f, 2.0f, 3.0f, 1.8f);
  for (float step : {0.05f, 0.1f, 0.3f}) {
    EXPECT_NEAR(areas(a, 1.4f, step, 1)[0], 4 * kPi * 1.8f * 1.8f, 1e-3);
    EXPECT_NEAR(areas(a, 1.4f, step, 2)[0], 4 * kPi * 3.2f * 3.2f, 1e-2);
  }
}

TEST(PsaAreas, SeparateOverlappingAndBuriedSpheres) {
  // Enlarged spheres that do not meet: full spheres.
  Atoms far;
  far.add(0, 0, 0, 1.5f);
  far.add(6.0f, 0.5f, 0.2f, 1.5f);
  for (float v : areas(far, 1.4f, 0.05f)) EXPECT_NEAR(v, 4 * kPi * 1.5f * 1.5f, 1e-3);

  // Two equal overlapping spheres at distance d: each exposes a sphere less
  // a cap, 2 pi R (R + d/2) on the enlarged sphere.
  Atoms pair;
  pair.add(0, 0, 0, 1.6f);
  pair.add(2.1f, 1.3f, 0.7f, 1.6f);
  const float d = std::sqrt(2.1f * 2.1f + 1.3f * 1.3f + 0.7f * 0.7f), R = 3.0f;
  const float expect = 2 * kPi * R * (R + d / 2);
  for (float v : areas(pair, 1.4f, 0.05f, 2)) EXPECT_NEAR(v, expect, 0.01f * expect);

  // An enlarged sphere inside a neighbour's: every slice buried.
  Atoms inside;
  inside.add(0, 0, 0, 1.0f);
  inside.add(0.5f, 0, 0, 3.0f);
  EXPECT_EQ(areas(inside, 1.4f, 0.05f)[0], 0.0f);
  EXPECT_GT(areas(inside, 1.4f, 0.05f)[1], 0.0f);
}

TEST(PsaAreas, ZeroProbeAndStepTakeTheDefaults) {
  Atoms a;
  a.add(0, 0, 0, 1.7f);
  a.add(2.5f, 0, 0, 1.7f);
  std::vector<float> area(2), radii(2);
  float probe = 0.0f, step = 0.0f;
  const std::vector<int> iatmr1 = {1}, radtyp = {1, 1}, restyp = {1};
  const std::vector<float> table = {1.7f};
  std::vector<float> rec(10);
  PSA(2, probe, step, a.x, a.y, a.z, 2, 1, iatmr1, radtyp, restyp, a.names, 4, table, 1, radii, area, rec);
  EXPECT_EQ(probe, 1.4f);
  EXPECT_EQ(step, 0.05f);
  EXPECT_EQ(radii[0], 1.7f);
  const auto expect = areas(a, 1.4f, 0.05f, 2);
  EXPECT_EQ(area[0], expect[0]);
  // Fewer slices give a slightly different (coarser) result.
  EXPECT_NE(areas(a, 1.4f, 0.3f, 2)[0], expect[0]);
}

TEST(PsaAreas, SliceCountOfTheStep) {
  // An atom (r 1.6, probe 1.4: R 3) under a large neighbour centred on its
  // z axis whose sphere ends midway between the atom's top two slice planes
  // of n slices: only the top slice is buried, so the area is (n-1)/n of
  // the full sphere, and n is read back from the area.
  const struct {
    float step;
    int n;
  } cases[] = {{0.05f, 20}, {0.1f, 10}, {0.3f, 4}};
  for (const auto& c : cases) {
    const float R = 3.0f, h = 2.0f * R / c.n, big = 10.0f;
    Atoms a;
    a.add(0, 0, 0, 1.6f);
    a.add(0, 0, R - h + big, big - 1.4f);
    const float full = 4 * kPi * 1.6f * 1.6f;
    const float ratio = areas(a, 1.4f, c.step)[0] / full;
    EXPECT_NEAR(1.0f / (1.0f - ratio), static_cast<float>(c.n), 0.01f) << c.step;
  }
}

TEST(PsaAreas, SortagKeepsTheOriginalPositions) {
  std::vector<float> v = {3.0f, 1.0f, 2.0f, 0.5f};
  std::vector<int> tags(4);
  SORTAG(v, 4, tags);
  EXPECT_EQ(v, (std::vector<float>{0.5f, 1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(tags, (std::vector<int>{4, 2, 3, 1}));
}

TEST(PsaResidues, RecordsByAtomClassWithPercentages) {
  // Residue 1 glycine (type 6) N CA C O OXT; residue 2 serine (type 16)
  // N CA C O CB OG; residue 3 of type 0 (a ligand).
  const std::vector<std::string> names = {"N   ", "CA  ", "C   ", "O   ", "OXT ", "N   ", "CA  ",
                                          "C   ", "O   ", "CB  ", "OG  ", "C1  "};
  std::vector<float> area(names.size());
  for (std::size_t k = 0; k < area.size(); ++k) area[k] = static_cast<float>(k + 1);
  const std::vector<int> iatmr1 = {1, 6, 12}, restyp = {6, 16, 0};
  std::vector<float> rec(30, -1.0f);
  RESAREA(1, iatmr1, names, 4, 3, static_cast<int>(names.size()), area, restyp, rec);
  // glycine: main chain N C O = 1+3+4, non-polar CA + OXT = 2+5, polar 0
  EXPECT_FLOAT_EQ(rec[0], 15.0f);
  EXPECT_FLOAT_EQ(rec[2], 7.0f);
  EXPECT_FLOAT_EQ(rec[4], 0.0f);
  EXPECT_FLOAT_EQ(rec[5], 0.0f);  // no polar reference: 0 percent
  EXPECT_FLOAT_EQ(rec[6], 7.0f);
  EXPECT_FLOAT_EQ(rec[8], 8.0f);
  EXPECT_FLOAT_EQ(rec[1], 100.0f * 15.0f / 23.75f);
  EXPECT_FLOAT_EQ(rec[3], 100.0f * 7.0f / 10.84f);  // above 100 is not capped in general
  EXPECT_FLOAT_EQ(rec[9], 100.0f * 8.0f / 12.91f);
  // serine: polar OG = 11, non-polar CA + CB = 7 + 10
  EXPECT_FLOAT_EQ(rec[10 + 4], 11.0f);
  EXPECT_FLOAT_EQ(rec[10 + 2], 17.0f);
  EXPECT_FLOAT_EQ(rec[10 + 6], 28.0f);
  EXPECT_FLOAT_EQ(rec[10 + 5], 100.0f * 11.0f / 7.86f);
  // type 0: ten zeros
  for (int p = 0; p < 10; ++p) EXPECT_EQ(rec[20 + p], 0.0f);
  // accessible-surface references
  RESAREA(2, iatmr1, names, 4, 3, static_cast<int>(names.size()), area, restyp, rec);
  EXPECT_FLOAT_EQ(rec[1], 100.0f * 15.0f / 81.20f);

  EXPECT_EQ(IMNCHF("O   ", 4), 3);
  EXPECT_EQ(IMNCHF("OXT ", 4), 0);
  EXPECT_EQ(IPOLSDCH("OH  ", 4), 19);
  EXPECT_EQ(PERCENTAGE(5.0f, 0.0000005f), 0.0f);
}

TEST(PsaResidues, NoAtomsGiveNoAreasAndZeroRecords) {
  std::vector<float> none, rec(10, -1.0f), radii, area;
  std::vector<int> iatmr1 = {1}, restyp = {1}, radtyp;
  std::vector<std::string> names;
  float probe = 1.4f, step = 0.05f;
  PSA(1, probe, step, none, none, none, 0, 1, iatmr1, radtyp, restyp, names, 4, std::vector<float>{1.5f}, 1, radii,
      area, rec);
  for (float v : rec) EXPECT_EQ(v, 0.0f);
}

// The limits end the run with status 1 and a message naming the limit.
class PsaLimits : public velk_test::IoTest {
 protected:
  static void run(const Atoms& a) {
    velk::units::attach(6, stderr, "stderr", false);
    areas(a, 1.4f, 0.05f);
  }
};

TEST(PsaAreas, WidelySpreadStructuresHaveTheAreasOfTheirParts) {
  // A real chain and a copy of it 250 A away along each axis (far more
  // cubes than the chain alone spans): every atom keeps its area.
  structdata_test::Mol m;
  ASSERT_TRUE(structdata_test::read_pdb(std::string(VELK_TEST_DATA) + "/structdata/4cup_A.pdb", m));
  Atoms one, two;
  for (int k = 0; k < m.natm(); ++k) {
    const float r = m.atm[k][0] == 'N' ? 1.55f : m.atm[k][0] == 'O' ? 1.52f : m.atm[k][0] == 'S' ? 1.8f : 1.7f;
    one.add(m.x[k], m.y[k], m.z[k], r);
    two.add(m.x[k], m.y[k], m.z[k], r);
  }
  for (int k = 0; k < m.natm(); ++k) two.add(m.x[k] + 250.0f, m.y[k] + 250.0f, m.z[k] + 250.0f, one.r[k]);
  const auto a1 = areas(one, 1.4f, 0.05f, 2), a2 = areas(two, 1.4f, 0.05f, 2);
  for (int k = 0; k < m.natm(); ++k) {
    EXPECT_EQ(a2[k], a1[k]) << k;
    EXPECT_NEAR(a2[k + m.natm()], a1[k], 1e-3f * std::max(1.0f, a1[k])) << k;
  }

  // Atoms at the ends of the number range: full spheres.
  Atoms far;
  far.add(-3e30f, -3e30f, -3e30f, 1.0f);
  far.add(3e30f, 3e30f, 3e30f, 1.0f);
  far.add(0, 0, 0, 1.0f);
  for (float v : areas(far, 1.4f, 0.05f)) EXPECT_NEAR(v, 4 * kPi, 1e-3);
}

TEST_F(PsaLimits, TooManyAtomsPerCubeAndIntersections) {
  Atoms crowd;
  for (int k = 0; k < 101; ++k) crowd.add(0.001f * k, 0, 0, 1.0f);
  crowd.add(20.0f, 20.0f, 20.0f, 1.0f);
  EXPECT_EXIT(run(crowd), ::testing::ExitedWithCode(1), "MAXATOMSCUBE");

  // 80 atoms in each of 3 x 3 x 3 cubes: an atom of the middle cube has
  // 2159 candidates.
  Atoms dense;
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(0.05f, 0.95f);
  const float edge = 2.0f * (1.0f + 1.4f);
  for (int c = 0; c < 27; ++c)
    for (int k = 0; k < 80; ++k)
      dense.add((c % 3 + u(gen)) * edge, (c / 3 % 3 + u(gen)) * edge, (c / 9 + u(gen)) * edge, 1.0f);
  EXPECT_EXIT(run(dense), ::testing::ExitedWithCode(1), "MAXINTERSECT");
}

}  // namespace

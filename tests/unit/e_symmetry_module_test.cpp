// Symmetry term: zero for two copies related by a rigid motion, its
// gradient against central differences, and the pairs that contribute
// nothing (one-entry segments, zero weights, entries of different
// segments, coincident atoms of one copy).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "routines/e_symmetry_module.h"

using E_SYMMETRY_MODULE::E_SYMMETRY;

namespace {

// Eight atoms: copy one is atoms 1-4, copy two atoms 5-8.
struct SymModel {
  std::vector<float> x = {0.0f, 1.5f, 2.1f, 3.0f, 0, 0, 0, 0};
  std::vector<float> y = {0.0f, 0.2f, 1.4f, 1.1f, 0, 0, 0, 0};
  std::vector<float> z = {0.0f, -0.3f, 0.5f, 2.0f, 0, 0, 0, 0};
  std::vector<int> seg = {1};
  std::vector<int> a1 = {1, 2, 3, 4}, a2 = {5, 6, 7, 8};
  std::vector<float> w = {1.0f, 0.5f, 2.0f, 1.5f};
  std::vector<float> dvx = std::vector<float>(8, 0.0f), dvy = dvx, dvz = dvx;

  float energy(bool d = false) {
    return E_SYMMETRY(d, static_cast<int>(seg.size()), seg, static_cast<int>(a1.size()), a1, x, y, z, a2, w, dvx,
                      dvy, dvz, 8);
  }
  // Copy two := copy one rotated by 40 degrees about z and shifted.
  void rigid_copy() {
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    for (int k = 0; k < 4; ++k) {
      x[k + 4] = c * x[k] - s * y[k] + 5.0f;
      y[k + 4] = s * x[k] + c * y[k] - 2.0f;
      z[k + 4] = z[k] + 1.0f;
    }
  }
  float& coord(int a, int c) { return c == 0 ? x[a - 1] : c == 1 ? y[a - 1] : z[a - 1]; }
};

TEST(SymmetryTerm, RigidCopiesGiveNothing) {
  SymModel m;
  m.rigid_copy();
  EXPECT_NEAR(m.energy(true), 0.0f, 1e-4f);
  for (int a = 0; a < 8; ++a) EXPECT_NEAR(std::fabs(m.dvx[a]) + std::fabs(m.dvy[a]) + std::fabs(m.dvz[a]), 0.0f, 1e-3f);
}

TEST(SymmetryTerm, GradientMatchesCentralDifferences) {
  SymModel m;
  m.rigid_copy();
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  for (int a = 4; a < 8; ++a) m.x[a] += u(rng), m.y[a] += u(rng), m.z[a] += u(rng);
  m.seg = {1, 3};  // two segments: entries 1-2 and 3-4
  const float e = m.energy(true);
  EXPECT_GT(e, 0.0f);
  for (int a = 1; a <= 8; ++a)
    for (int c = 0; c < 3; ++c) {
      const float h = 1e-2f;
      SymModel p = m, q = m;
      p.coord(a, c) += h;
      q.coord(a, c) -= h;
      const double fd = (double(p.energy()) - q.energy()) / (2.0 * h);
      const float an = c == 0 ? m.dvx[a - 1] : c == 1 ? m.dvy[a - 1] : m.dvz[a - 1];
      EXPECT_NEAR(an, fd, 2e-3 * (1.0 + std::fabs(fd))) << "atom " << a << " axis " << c;
    }
}

TEST(SymmetryTerm, PairsThatContributeNothing) {
  SymModel m;
  m.rigid_copy();
  m.x[4] += 3.0f;  // atom 5 (entry 1 of copy two) far off
  const float all = m.energy();
  ASSERT_GT(all, 0.0f);
  // Entry 1 alone in its segment: its pairs are gone.
  m.seg = {1, 2};
  EXPECT_NEAR(m.energy(), 0.0f, 1e-4f);
  // Weight 0 on entry 1 in one segment: likewise.
  m.seg = {1};
  m.w[0] = 0.0f;
  EXPECT_NEAR(m.energy(), 0.0f, 1e-4f);
  // No segments at all.
  m.w[0] = 1.0f;
  EXPECT_EQ(E_SYMMETRY(false, 0, m.seg, 4, m.a1, m.x, m.y, m.z, m.a2, m.w, m.dvx, m.dvy, m.dvz, 8), 0.0f);
}

TEST(SymmetryTerm, CoincidentAtomsOfOneCopyGetNoGradientThroughThatDistance) {
  SymModel m;
  m.a1 = {1, 2};
  m.a2 = {5, 6};
  m.w = {1.0f, 1.0f};
  m.x[1] = m.x[0], m.y[1] = m.y[0], m.z[1] = m.z[0];  // d1 = 0
  m.x[4] = 0, m.x[5] = 2.0f;                          // d2 = 2
  EXPECT_FLOAT_EQ(m.energy(true), 4.0f);
  EXPECT_EQ(m.dvx[0], 0.0f);
  EXPECT_EQ(m.dvx[1], 0.0f);
  EXPECT_FALSE(std::isnan(m.dvx[0]));
  // d(E)/d(x6) = 2 (d1 - d2) (-1) = 4 and the opposite for atom 5.
  EXPECT_FLOAT_EQ(m.dvx[5], 4.0f);
  EXPECT_FLOAT_EQ(m.dvx[4], -4.0f);
}

}  // namespace

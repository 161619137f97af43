// Pseudo atoms: their place in the atom arrays, the positions of every kind
// against the geometry they stand for, the gradient spread of every kind
// against central differences of the positions, the refusal of a definition
// with the wrong number of atoms, and the saved-value capacity.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "numerics_test_support.h"
#include "routines/pseudo_atoms_routines.h"

using namespace PSEUDO_ATOMS_ROUTINES;

namespace {

// Five real atoms (a tetrahedral carbon 1 with neighbours 2, 3, 4 and a
// fifth atom) and room for the pseudo atoms after them.
struct PseudoModel {
  static constexpr int kReal = 5;
  std::vector<float> x = {0.1f, 1.2f, -0.5f, -0.4f, 0.7f};
  std::vector<float> y = {0.2f, 0.1f, 1.1f, -0.6f, 0.9f};
  std::vector<float> z = {-0.1f, 0.3f, 0.4f, 0.8f, -1.3f};
  std::vector<int> ipstyp, npsdef, ipsd, indpsd;
  std::vector<int> ipsdsv;
  std::vector<float> psdsv = std::vector<float>(800, 0.0f);
  int npsdsv = 0;
  int npseudo = 0;

  int define(int kind, std::vector<int> atoms) {
    ipstyp.push_back(kind);
    npsdef.push_back(static_cast<int>(atoms.size()));
    ipsd.push_back(static_cast<int>(indpsd.size()) + 1);
    indpsd.insert(indpsd.end(), atoms.begin(), atoms.end());
    ipsdsv.push_back(0);
    x.push_back(99.0f);
    y.push_back(99.0f);
    z.push_back(99.0f);
    return kReal + ++npseudo;
  }
  // Places the pseudo atoms; `selected` lists the selected ones.
  void place(const std::vector<int>& selected, int mpsdsv = 800) {
    std::vector<int> indats;
    for (int i = 1; i <= kReal; ++i) indats.push_back(i);
    indats.insert(indats.end(), selected.begin(), selected.end());
    PSEUDO(x, y, z, kReal, kReal + npseudo, kReal, static_cast<int>(indats.size()), indats, npsdsv, ipstyp, npsdef,
           ipsd, indpsd, psdsv, ipsdsv, npseudo, 0, mpsdsv);
  }
  double pos(int u, int c) const { return c == 0 ? x[u - 1] : c == 1 ? y[u - 1] : z[u - 1]; }
  float& coord(int a, int c) { return c == 0 ? x[a - 1] : c == 1 ? y[a - 1] : z[a - 1]; }
};

double dist(const PseudoModel& m, int a, int b) {
  double s = 0;
  for (int c = 0; c < 3; ++c) s += (m.pos(a, c) - m.pos(b, c)) * (m.pos(a, c) - m.pos(b, c));
  return std::sqrt(s);
}

class PseudoAtoms : public velk_test::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 2);
  }
};

TEST_F(PseudoAtoms, PlacedInTheAtomArrays) {
  std::vector<int> ires = {1, 1, 2, 2, 3, 0, 0};
  std::vector<std::string> names(7, "X   ");
  std::vector<int> types(7, 5);
  const std::vector<int> indpsd = {3, 1, 5, 2}, ipsd = {1, 4};
  int natmp = 0;
  PSDJOB(natmp, 5, 2, indpsd, ipsd, ires, names, types, 0);
  EXPECT_EQ(natmp, 7);
  EXPECT_EQ(ires[5], 2);  // residue of its first defining atom, 3
  EXPECT_EQ(ires[6], 1);
  EXPECT_EQ(names[5], "PSD ");
  EXPECT_EQ(types[6], 0);
}

TEST_F(PseudoAtoms, PositionsOfEveryKind) {
  PseudoModel m;
  // A regular tetrahedral carbon at the origin with three neighbours.
  const float t = 1.09f / std::sqrt(3.0f);
  m.x = {0, t, -t, -t, 2};
  m.y = {0, t, -t, t, 2};
  m.z = {0, t, t, -t, 2};
  const int centre = m.define(1, {1, 2, 3, 4});
  const int vch1 = m.define(2, {1, 2, 3, 4});
  const int pch31 = m.define(6, {1, 2});
  const int pch32 = m.define(7, {1, 3, 4});
  const int vch2 = m.define(5, {1, 3, 4});
  const int single = m.define(1, {5});
  m.place({centre, vch1, pch31, pch32, vch2, single});
  double mid[3], mid_len = 0;  // midpoint of atoms 3 and 4
  for (int c = 0; c < 3; ++c) mid[c] = (m.pos(3, c) + m.pos(4, c)) / 2, mid_len += mid[c] * mid[c];
  mid_len = std::sqrt(mid_len);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(m.pos(centre, c), (m.pos(1, c) + m.pos(2, c) + m.pos(3, c) + m.pos(4, c)) / 4, 1e-6);
    EXPECT_EQ(m.pos(single, c), m.pos(5, c));
    // VCH1 away from the mean of the three neighbours, on their axis.
    const double mean = (m.pos(2, c) + m.pos(3, c) + m.pos(4, c)) / 3;
    EXPECT_NEAR(m.pos(vch1, c), -mean / (std::sqrt(3.0) * std::fabs(mean)), 1e-5);
    // PCH31 beyond atom 1 on the line from atom 2 through atom 1.
    EXPECT_NEAR(m.pos(pch31, c), -m.pos(2, c) / 1.09 * 0.3333333, 1e-6);
    // PCH32 towards the midpoint of atoms 3 and 4.
    EXPECT_NEAR(m.pos(pch32, c), mid[c] / mid_len * 1.0758121, 1e-5);
  }
  EXPECT_NEAR(dist(m, 1, vch1), 1.0, 1e-6);
  EXPECT_NEAR(dist(m, 1, pch31), 0.3333333, 1e-6);
  EXPECT_NEAR(dist(m, 1, pch32), 1.0758121, 1e-6);
  // VCH2: the two components are orthogonal, so the distance is their norm.
  EXPECT_NEAR(dist(m, 1, vch2), std::hypot(0.5772164, 0.8165912), 1e-5);
  // Four reals for each directional kind, eight for VCH2.
  EXPECT_EQ(m.npsdsv, 4 + 4 + 4 + 8);
}

// E = sum of gp . P over the pseudo atoms for fixed random gp: its
// derivative by each real coordinate is what the spread must give.
TEST_F(PseudoAtoms, GradientSpreadMatchesCentralDifferencesForEveryKind) {
  struct Case {
    int kind;
    std::vector<int> atoms;
  };
  const Case cases[] = {{1, {1, 2, 5}}, {2, {1, 2, 3, 4}}, {3, {1, 2, 3}}, {4, {2, 1, 4}},
                        {5, {1, 2, 3}}, {5, {3, 5, 1}},    {6, {4, 2}},    {7, {1, 4, 5}}};
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    PseudoModel m;
    const int p = m.define(c.kind, c.atoms);
    const float g[3] = {u(rng), u(rng), u(rng)};
    auto energy = [&](PseudoModel& mm) {
      mm.place({p});
      return double(g[0]) * mm.pos(p, 0) + double(g[1]) * mm.pos(p, 1) + double(g[2]) * mm.pos(p, 2);
    };
    energy(m);
    std::vector<float> dvx(m.x.size(), 0.0f), dvy = dvx, dvz = dvx;
    dvx[p - 1] = g[0];
    dvy[p - 1] = g[1];
    dvz[p - 1] = g[2];
    std::vector<int> indats = {1, 2, 3, 4, 5, p};
    DPSEUDO(m.x, m.y, m.z, 5, dvx, dvy, dvz, indats, 5, 6, 6, m.ipstyp, m.npsdef, m.ipsd, m.ipsdsv, m.indpsd,
            m.psdsv, 0, 1, m.npsdsv);
    for (int a = 1; a <= 5; ++a)
      for (int k = 0; k < 3; ++k) {
        const float h = 3e-3f;
        PseudoModel plus = m, minus = m;
        plus.coord(a, k) += h;
        minus.coord(a, k) -= h;
        const double fd = (energy(plus) - energy(minus)) / (2.0 * h);
        const double an = k == 0 ? dvx[a - 1] : k == 1 ? dvy[a - 1] : dvz[a - 1];
        EXPECT_NEAR(an, fd, 2e-3) << "atom " << a << " axis " << k;
      }
    // The pseudo atom keeps its own gradient.
    EXPECT_EQ(dvx[p - 1], g[0]);
  }
}

TEST_F(PseudoAtoms, WrongDefinitionsAreRefused) {
  struct Case {
    int kind;
    std::vector<int> atoms;
    const char* tag;
  };
  const Case cases[] = {
      {2, {1, 2, 3}, "gets4"},       // VCH1 needs four atoms
      {6, {1, 2, 3}, "gets2"},       // PCH31 needs two
      {3, {1, 2}, "gets3"},          // too few: no reading past the list
      {3, {1, 1, 1}, "gets3"},       // a vanishing direction
      {5, {1, 2, 2}, "getw3"},       // no plane for w
      {9, {1, 2}, "pseudo"},         // no such kind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    PseudoModel m;
    const int p = m.define(c.kind, c.atoms);
    const int before = lines_with(c.tag);
    m.place({p});
    EXPECT_EQ(lines_with(c.tag) - before, 1);
    EXPECT_EQ(m.pos(p, 0), 99.0f);  // left where it was
    EXPECT_EQ(m.ipsdsv[0], 0);      // and no block for the gradient pass
    std::vector<float> dv(m.x.size(), 1.0f);
    std::vector<float> before_dv = dv;
    std::vector<int> indats = {1, 2, 3, 4, 5, p};
    DPSEUDO(m.x, m.y, m.z, 5, dv, dv, dv, indats, 5, 6, 6, m.ipstyp, m.npsdef, m.ipsd, m.ipsdsv, m.indpsd, m.psdsv,
            0, 1, m.npsdsv);
    EXPECT_EQ(std::vector<float>(dv.begin(), dv.begin() + 5), std::vector<float>(before_dv.begin(), before_dv.begin() + 5));
  }
}

TEST_F(PseudoAtoms, UnselectedPseudoAtomsArePlacedWithoutBlocks) {
  PseudoModel m;
  const int a = m.define(6, {1, 2});
  const int b = m.define(1, {3, 4});
  m.place({a});
  EXPECT_NE(m.pos(b, 0), 99.0f);
  EXPECT_NEAR(m.pos(b, 0), (m.pos(3, 0) + m.pos(4, 0)) / 2, 1e-6);
  EXPECT_EQ(m.npsdsv, 4);
  EXPECT_EQ(m.ipsdsv[0], 1);
  EXPECT_EQ(m.ipsdsv[1], 0);
}

TEST_F(PseudoAtoms, SavedValueCapacity) {
  PseudoModel m;
  std::vector<int> sel;
  for (int k = 0; k < 99; ++k) sel.push_back(m.define(5, {1, 2, 3}));
  m.place(sel, 800);
  // 98 blocks of 8 use 784 reals: the 99th is warned about, and still fits.
  EXPECT_EQ(lines_with("MPSDSV"), 1);
  EXPECT_EQ(m.npsdsv, 792);
  // With no room at all, no block is stored beyond the capacity.
  PseudoModel n;
  const int p = n.define(5, {1, 2, 3});
  n.place({p}, 4);
  EXPECT_EQ(n.npsdsv, 0);
  EXPECT_EQ(n.ipsdsv[0], 0);
}

// Each kind's own position and derivative routine: the position routine
// places the point as the whole pass does and keeps its block only when
// given room; the derivative routine, fed that block, gives the derivative
// of g . P by every defining atom (central differences of the position).
TEST_F(PseudoAtoms, PositionAndDerivativeRoutinesOfEachKind) {
  using PlaceFn = bool (*)(std::span<float>, std::span<float>, std::span<float>, int, int, std::span<const int>, int,
                           std::span<float>, int, int&, int&);
  using SpreadFn = void (*)(int, std::span<const int>, int, std::span<float>, std::span<float>, std::span<float>,
                            std::span<const float>);
  struct Case {
    int kind;
    PlaceFn place;
    SpreadFn spread;  // null for VCH2, which also reads the coordinates
    std::vector<int> atoms;
  };
  const Case cases[] = {{2, VCH1, DVCH1, {1, 2, 3, 4}}, {3, VCH1A, DVCH1A, {1, 2, 3}}, {4, PCH2, DPCH2, {2, 1, 4}},
                        {5, VCH2, nullptr, {3, 5, 1}},  {6, PCH31, DPCH31, {4, 2}},     {7, PCH32, DPCH32, {1, 4, 5}}};
  const float g[3] = {0.3f, -0.7f, 0.5f};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    const int n = static_cast<int>(c.atoms.size()), nsv = c.kind == 5 ? 8 : 4;
    // The same point as the whole position pass, with its block.
    PseudoModel whole;
    const int u = whole.define(c.kind, c.atoms);
    whole.place({u});
    PseudoModel m = whole;
    m.x[u - 1] = m.y[u - 1] = m.z[u - 1] = 99.0f;
    std::vector<float> sv(8, -1.0f);
    int npsdsv = 12, block = 0;
    ASSERT_TRUE(c.place(m.x, m.y, m.z, 5, u, c.atoms, n, std::span<float>(sv).first(nsv), nsv, npsdsv, block));
    for (int a = 0; a < 3; ++a) EXPECT_EQ(m.pos(u, a), whole.pos(u, a));
    EXPECT_EQ(block, 13);
    EXPECT_EQ(npsdsv, 12 + nsv);
    for (int k = 0; k < nsv; ++k) EXPECT_EQ(sv[k], whole.psdsv[k]) << k;
    // Without room: the point, no block.
    PseudoModel bare = whole;
    int n2 = 12, block2 = 0;
    ASSERT_TRUE(c.place(bare.x, bare.y, bare.z, 5, u, c.atoms, n, {}, nsv, n2, block2));
    EXPECT_EQ(bare.pos(u, 0), whole.pos(u, 0));
    EXPECT_EQ(n2, 12);
    EXPECT_EQ(block2, 0);
    // The wrong number of atoms is refused and leaves the point.
    std::vector<int> wrong = c.atoms;
    wrong.push_back(5);
    bare.x[u - 1] = 99.0f;
    EXPECT_FALSE(c.place(bare.x, bare.y, bare.z, 5, u, wrong, n + 1, sv, nsv, n2, block2));
    EXPECT_EQ(bare.x[u - 1], 99.0f);

    // The spread against central differences of the position routine.
    std::vector<float> dvx(m.x.size(), 0.0f), dvy = dvx, dvz = dvx;
    dvx[u - 1] = g[0];
    dvy[u - 1] = g[1];
    dvz[u - 1] = g[2];
    if (c.spread)
      c.spread(u, c.atoms, n, dvx, dvy, dvz, sv);
    else
      DVCH2(m.x, m.y, m.z, u, c.atoms, n, dvx, dvy, dvz, sv);
    for (int a = 1; a <= 5; ++a)
      for (int k = 0; k < 3; ++k) {
        auto energy = [&](float shift) {
          PseudoModel t = m;
          t.coord(a, k) += shift;
          int ns = 0, b = 0;
          c.place(t.x, t.y, t.z, 5, u, c.atoms, n, {}, nsv, ns, b);
          return double(g[0]) * t.pos(u, 0) + double(g[1]) * t.pos(u, 1) + double(g[2]) * t.pos(u, 2);
        };
        const double fd = (energy(3e-3f) - energy(-3e-3f)) / 6e-3;
        const double an = k == 0 ? dvx[a - 1] : k == 1 ? dvy[a - 1] : dvz[a - 1];
        EXPECT_NEAR(an, fd, 2e-3) << "atom " << a << " axis " << k;
      }
  }
}

TEST_F(PseudoAtoms, CentreOfGravitySpreadAndThePointAlongADirection) {
  // DPCNT: an equal share of the gradient for each defining atom, which
  // adds to what the atom had; the pseudo atom keeps its own.
  std::vector<float> dvx = {1, 0, 0, 0, 0, 0.9f}, dvy(6, 0.0f), dvz(6, 0.0f);
  dvy[5] = -0.3f;
  const std::vector<int> def = {1, 3, 4};
  DPCNT(6, def, 3, dvx, dvy, dvz);
  EXPECT_FLOAT_EQ(dvx[0], 1.3f);
  EXPECT_FLOAT_EQ(dvx[2], 0.3f);
  EXPECT_FLOAT_EQ(dvy[3], -0.1f);
  EXPECT_EQ(dvx[1], 0.0f);
  EXPECT_EQ(dvx[5], 0.9f);
  // UPDTSV: P = r1 + F s; with room, the block s, |s| and its place.
  float px = 0, py = 0, pz = 0;
  int ipsdsv = 0, npsdsv = 4;
  std::vector<float> sv(4, 0.0f);
  UPDTSV(px, py, pz, 1.0f, 2.0f, 3.0f, 0.5f, 2.0f, -4.0f, 4.0f, 6.0f, ipsdsv, npsdsv, 4, sv);
  EXPECT_EQ(px, 2.0f);
  EXPECT_EQ(py, 0.0f);
  EXPECT_EQ(pz, 5.0f);
  EXPECT_EQ(sv, (std::vector<float>{2.0f, -4.0f, 4.0f, 6.0f}));
  EXPECT_EQ(ipsdsv, 5);
  EXPECT_EQ(npsdsv, 8);
}

}  // namespace

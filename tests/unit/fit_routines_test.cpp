// Tests of FIT_ROUTINES: the optimal rotation, superposition of a real
// chain after random rigid motions, the alignment-driven fit drivers on two
// symmetry copies of a real chain, the pair test, inertia and line fit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "numerics_test_support.h"
#include "routines/algebra_routines.h"
#include "routines/fit_routines.h"
#include "support/units.h"

using namespace ALGEBRA_ROUTINES;
using namespace FIT_ROUTINES;
using Getrot = velk_test::LogTest;

namespace {

struct Atoms {
  std::vector<float> x, y, z;
  std::vector<std::string> name;
  std::vector<int> residue;  // residue number of each atom
  std::vector<int> first;    // first atom (1-based) of each residue
  int n() const { return static_cast<int>(x.size()); }
  int nres() const { return static_cast<int>(first.size()); }
  void add(int res, const std::string& nm, float ax, float ay, float az) {
    if (residue.empty() || residue.back() != res) first.push_back(n() + 1);
    x.push_back(ax);
    y.push_back(ay);
    z.push_back(az);
    name.push_back(nm);
    residue.push_back(res);
  }
};

std::ifstream open_data(const std::string& file) {
  std::ifstream in(std::string(VELK_TEST_DATA) + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  return in;
}

// Alpha carbons of residues 1-50 of one chain of a real protein.
Atoms read_ca() {
  Atoms a;
  std::ifstream in = open_data("lt_chain_d_ca.txt");
  std::string line, res;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    int r;
    float x, y, z;
    s >> r >> res >> x >> y >> z;
    a.add(r, "CA", x, y, z);
  }
  return a;
}

// Main-chain atoms of residues 1-20 of one chain ('D' or 'E').
Atoms read_backbone(char chain) {
  Atoms a;
  std::ifstream in = open_data("lt_chains_de_backbone.txt");
  std::string line, res, nm;
  char c;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    int r;
    float x, y, z;
    s >> c >> r >> res >> nm >> x >> y >> z;
    if (c == chain) a.add(r, nm, x, y, z);
  }
  return a;
}

// Rotation of a random unit quaternion, stored by columns.
std::array<float, 9> random_rotation(std::mt19937& rng) {
  std::normal_distribution<double> g;
  double w = g(rng), x = g(rng), y = g(rng), z = g(rng);
  const double s = std::sqrt(w * w + x * x + y * y + z * z);
  w /= s;
  x /= s;
  y /= s;
  z /= s;
  return {float(1 - 2 * (y * y + z * z)), float(2 * (x * y + w * z)),     float(2 * (x * z - w * y)),
          float(2 * (x * y - w * z)),     float(1 - 2 * (x * x + z * z)), float(2 * (y * z + w * x)),
          float(2 * (x * z + w * y)),     float(2 * (y * z - w * x)),     float(1 - 2 * (x * x + y * y))};
}

// Column-stored product A B of 3 x 3 matrices.
std::array<float, 9> mul3(const float* A, const float* B) {
  std::array<float, 9> C{};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) C[3 * j + i] += A[3 * k + i] * B[3 * j + k];
  return C;
}

void expect_matrix_near(const float* A, const std::array<float, 9>& B, float tol) {
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(A[k], B[k], tol) << "element " << k;
}

const std::array<float, 9> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

// ---------------------------------------------------------------------------

TEST_F(Getrot, IdentityNinetyDegreesAndTooFewPoints) {
  // A centred, non-planar set.
  std::vector<float> x{1, -1, 0, 0, 0.5f, -0.5f}, y{0, 0, 2, -2, 0.3f, -0.3f}, z{0.5f, 0.5f, -1, 1, -0.7f, -0.3f};
  float R[9];
  GETROT(x, y, z, x, y, z, 6, R);
  expect_matrix_near(R, kIdentity, 1e-5f);

  // Set 2 is set 1 turned by +90 degrees about z: (x, y) -> (-y, x).
  std::vector<float> x2(6), y2(6);
  for (int k = 0; k < 6; ++k) {
    x2[k] = -y[k];
    y2[k] = x[k];
  }
  GETROT(x, y, z, x2, y2, z, 6, R);
  // The rotation by -90 degrees, by columns: it brings set 2 back onto set 1.
  expect_matrix_near(R, {0, -1, 0, 1, 0, 0, 0, 0, 1}, 1e-5f);
  std::vector<float> xo(6), yo(6), zo(6);
  const float T0[3] = {0, 0, 0};
  TRNSF3(x2, y2, z, xo, yo, zo, 6, R, T0);
  EXPECT_LT(RMSQ3(x, y, z, xo, yo, zo, 6), 1e-5f);

  // Two points do not fix a rotation.
  GETROT(x, y, z, x2, y2, z, 2, R);
  expect_matrix_near(R, kIdentity, 0.0f);
}

TEST_F(Getrot, NonNumericInputGivesTheIdentityAfterMessage295) {
  std::vector<float> x{1, -1, 0, NAN}, y{0, 0, 2, -2}, z{0.5f, 0.5f, -1, 1};
  float R[9];
  GETROT(x, y, z, x, y, z, 4, R);
  EXPECT_EQ(lines_with("getrot__295"), 1);
  expect_matrix_near(R, kIdentity, 0.0f);
}

TEST(Lsqfit, RandomRigidMotionsOfARealChainAreRecovered) {
  const Atoms ca = read_ca();
  ASSERT_EQ(ca.n(), 50);
  std::mt19937 rng(20261212);
  std::uniform_real_distribution<float> shift(-30.0f, 30.0f);
  const int n = ca.n();
  std::vector<float> x2(n), y2(n), z2(n), xo(n), yo(n), zo(n);
  for (int trial = 0; trial < 20; ++trial) {
    const std::array<float, 9> Q = random_rotation(rng);
    const float Tq[3] = {shift(rng), shift(rng), shift(rng)};
    x2 = ca.x;
    y2 = ca.y;
    z2 = ca.z;
    TRNSF1(x2, y2, z2, n, Q, Tq);  // set 2 = Q set 1 + Tq
    const std::vector<float> x2_before = x2;

    float R[9], T[3];
    LSQFIT(n, ca.x, ca.y, ca.z, x2, y2, z2, xo, yo, zo, R, T);
    EXPECT_LT(RMSQ3(ca.x, ca.y, ca.z, xo, yo, zo, n), 1e-4f) << "trial " << trial;
    // R undoes Q.
    expect_matrix_near(mul3(R, Q.data()).data(), kIdentity, 1e-5f);
    // The inputs stay.
    EXPECT_EQ(x2, x2_before);
  }
}

TEST(Lsqfit, TranslatedCopyGivesIdentityAndTheShiftBack) {
  const Atoms ca = read_ca();
  const int n = ca.n();
  std::vector<float> x2 = ca.x, y2 = ca.y, z2 = ca.z, xo(n), yo(n), zo(n);
  TRANS1(x2, y2, z2, n, 3.0f, -4.0f, 12.0f);
  float R[9], T[3];
  LSQFIT(n, ca.x, ca.y, ca.z, x2, y2, z2, xo, yo, zo, R, T);
  expect_matrix_near(R, kIdentity, 1e-5f);
  EXPECT_NEAR(T[0], -3.0f, 1e-3f);
  EXPECT_NEAR(T[1], 4.0f, 1e-3f);
  EXPECT_NEAR(T[2], -12.0f, 1e-3f);
  EXPECT_LT(RMSQ3(ca.x, ca.y, ca.z, xo, yo, zo, n), 1e-4f);
}

TEST(Fitr, WithoutFitKeepsSetTwo) {
  const Atoms ca = read_ca();
  const int n = ca.n();
  std::vector<float> x2 = ca.x, y2 = ca.y, z2 = ca.z, xo(n), yo(n), zo(n);
  TRANS1(x2, y2, z2, n, 1.0f, 0.0f, 0.0f);
  float rb, ra, R[9], T[3] = {9, 9, 9}, C1[3], C2[3];
  FITR(false, ca.x, ca.y, ca.z, x2, y2, z2, xo, yo, zo, n, rb, ra, R, T, C1, C2);
  EXPECT_FLOAT_EQ(rb, 1.0f);
  EXPECT_EQ(ra, rb);
  expect_matrix_near(R, kIdentity, 0.0f);
  EXPECT_EQ(T[0], 0.0f);
  EXPECT_EQ(xo, x2);
  EXPECT_NEAR(C2[0] - C1[0], 1.0f, 1e-4f);

  FITR(true, ca.x, ca.y, ca.z, x2, y2, z2, xo, yo, zo, n, rb, ra, R, T, C1, C2);
  EXPECT_FLOAT_EQ(rb, 1.0f);
  EXPECT_LT(ra, 1e-4f);
}

// Two copies of a real chain related by the five-fold axis of the pentamer.
class ChainPair : public velk_test::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    d = read_backbone('D');
    e = read_backbone('E');
    ASSERT_EQ(d.n(), 80);
    ASSERT_EQ(e.n(), 80);
    ASSERT_EQ(d.nres(), 20);
    for (int r = 1; r <= 20; ++r) {
      ca_d.push_back(d.first[r - 1] + 1);  // N, CA, C, O
      ca_e.push_back(e.first[r - 1] + 1);
    }
  }
  Atoms d, e;
  std::vector<int> ca_d, ca_e;
};

TEST_F(ChainPair, Fit2xyzSuperposesRepresentativesAndSkipsUnplacedAtoms) {
  // Residue 5 of chain E could not be placed (only its x is the marker).
  e.x[ca_e[4] - 1] = -999.0f;
  std::vector<int> aln1, aln2;
  for (int r = 1; r <= 20; ++r) {
    aln1.push_back(r);
    aln2.push_back(r);
  }
  aln2[9] = 0;  // a gap at position 10
  float rb, ra, R[9], T[3], C1[3], C2[3], drms, rmsc, drmsc;
  int nrms = 0, ndrms = 0;
  FIT2XYZ(true, d.x, d.y, d.z, e.x, e.y, e.z, ca_d, ca_e, d.n(), e.n(), 20, 20, rb, ra, R, T, C1, C2, drms, aln1,
          aln2, 20, rmsc, drmsc, nrms, ndrms, 3.0f);
  // 18 pairs: the gap and the unplaced atom are left out.
  EXPECT_GT(rb, 10.0f);
  EXPECT_LT(ra, 1.0f);
  EXPECT_EQ(nrms, 18);
  EXPECT_LE(rmsc, ra + 1e-6f);
  EXPECT_EQ(ndrms, 18 * 17 / 2);
  EXPECT_GE(drms, 0.0f);
  EXPECT_LT(drms, 1.0f);
  // Structure 2 was moved, except the unplaced atom.
  EXPECT_EQ(e.x[ca_e[4] - 1], -999.0f);
  int nr = 0;
  const float r = RMSQ7(d.x, d.y, d.z, e.x, e.y, e.z, 80, std::vector<int>{ca_d[0], ca_d[1], ca_d[2]}, 3, 100.0f, nr);
  EXPECT_LT(r, 1.5f);
  // A rotation of about 72 degrees: trace = 1 + 2 cos(72).
  EXPECT_NEAR(TRACEM(R, 3, 3), 1.0f + 2.0f * std::cos(72.0f * 3.14159265f / 180.0f), 0.05f);
}

namespace {
void fit2xyz_with_two_pairs() {
  velk::units::attach(6, stderr, "stderr", false);
  std::vector<float> x{0, 1, 2}, y{0, 0, 1}, z{0, 1, 0};
  std::vector<int> iatm{1, 2, 3}, aln1{1, 2, 3}, aln2{1, 2, 0};
  float rb, ra, R[9], T[3], C1[3], C2[3], drms, rmsc, drmsc;
  int nrms, ndrms;
  FIT2XYZ(true, x, y, z, x, y, z, iatm, iatm, 3, 3, 3, 3, rb, ra, R, T, C1, C2, drms, aln1, aln2, 3, rmsc, drmsc,
          nrms, ndrms, 3.0f);
  std::fprintf(stderr, "run went on\n");
  std::_Exit(0);
}
}  // namespace

TEST(Fit2xyzDeath, FewerThanThreePairsIsAnError) {
  EXPECT_EXIT(fit2xyz_with_two_pairs(), ::testing::ExitedWithCode(1), "fit2xyz_296");
}

TEST_F(ChainPair, FitxyzPairsAtomsByNameAndReportsPerPosition) {
  // Position 3 is a gap; residue 7 of chain D has no picked atom; residue 12
  // is aligned with residue 13 of chain E (a shifted pair, apart after the
  // fit).
  std::vector<int> aln1, aln2;
  for (int r = 1; r <= 20; ++r) {
    aln1.push_back(r);
    aln2.push_back(r);
  }
  aln2[2] = 0;
  aln2[11] = 13;
  bool pick1[80];
  std::fill(pick1, pick1 + 80, true);
  for (int i = d.first[6]; i < d.first[7]; ++i) pick1[i - 1] = false;

  std::vector<float> dave(20), drmspos(20);
  float rb, ra, R[9], T[3], C1[3], C2[3], drms, rmsw, drmsw;
  int npairs = 0, nrms = 0, ndrms = 0;
  std::vector<float> ex = e.x, ey = e.y, ez = e.z;
  FITXYZ(true, d.x, d.y, d.z, ex, ey, ez, d.name, d.n(), e.name, e.n(), 20, 20, rb, ra, R, T, C1, C2, drms, aln1,
         aln2, 20, d.first, e.first, dave, drmspos, npairs, 3.0f, 1.0f, 10.0f, rmsw, drmsw, nrms, ndrms,
         std::span<const bool>(pick1, 80), false, "    ", 0.0f);
  // 18 residues of four main-chain atoms each pair by name.
  EXPECT_EQ(npairs, 18 * 4);
  EXPECT_GT(rb, 10.0f);
  EXPECT_LT(ra, 1.5f);
  // Most of the shifted pair's atoms lie beyond the 3 A cut.
  EXPECT_LT(nrms, npairs - 1);
  EXPECT_GE(nrms, npairs - 4);
  EXPECT_LT(drms, 1.0f);
  EXPECT_GT(ndrms, 0);
  EXPECT_EQ(dave[2], -999.0f);
  EXPECT_EQ(drmspos[2], -999.0f);
  EXPECT_EQ(dave[6], -999.0f);
  EXPECT_EQ(drmspos[6], -999.0f);
  // The shifted pair stands out: its atoms lie one residue apart.
  EXPECT_GT(dave[11], 2.5f);
  EXPECT_GT(drmspos[11], drmspos[0]);
  for (int k : {0, 1, 3, 4, 5, 7, 10, 19}) {
    EXPECT_GE(dave[k], 0.0f) << k;
    EXPECT_LT(dave[k], 2.0f) << k;
    EXPECT_GE(drmspos[k], 0.0f) << k;
    EXPECT_LE(drmspos[k], 1.0f) << k;
  }
  // Structure 2 was moved as a whole onto structure 1.
  EXPECT_LT(RMSQ3(d.x, d.y, d.z, ex, ey, ez, 80), 1.0f);

  // The same with the fit switched off: identity, zero shift, nothing moves.
  ex = e.x;
  FITXYZ(false, d.x, d.y, d.z, ex, ey, ez, d.name, d.n(), e.name, e.n(), 20, 20, rb, ra, R, T, C1, C2, drms,
         aln1, aln2, 20, d.first, e.first, dave, drmspos, npairs, 3.0f, 1.0f, 10.0f, rmsw, drmsw, nrms, ndrms,
         std::span<const bool>(pick1, 80), false, "", 0.0f);
  expect_matrix_near(R, kIdentity, 0.0f);
  EXPECT_EQ(ex, e.x);
  EXPECT_EQ(ra, rb);
}

TEST_F(ChainPair, FitxyzWithRepresentativeAtomsAndNoPairs) {
  std::vector<int> aln1, aln2;
  for (int r = 1; r <= 20; ++r) {
    aln1.push_back(r);
    aln2.push_back(r);
  }
  std::vector<float> dave(20), drmspos(20);
  bool pick1[80];
  std::fill(pick1, pick1 + 80, true);
  float rb, ra, R[9], T[3], C1[3], C2[3], drms, rmsw, drmsw;
  int npairs = 0, nrms = 0, ndrms = 0;
  std::vector<float> ex = e.x, ey = e.y, ez = e.z;
  // Before the fit the two chains' alpha carbons are far apart: with a
  // representative cut of 1 no residue passes, so no pair is formed.
  FITXYZ(true, d.x, d.y, d.z, ex, ey, ez, d.name, d.n(), e.name, e.n(), 20, 20, rb, ra, R, T, C1, C2, drms, aln1,
         aln2, 20, d.first, e.first, dave, drmspos, npairs, 3.0f, 1.0f, 10.0f, rmsw, drmsw, nrms, ndrms,
         std::span<const bool>(pick1, 80), false, "CA", 1.0f);
  EXPECT_EQ(npairs, 0);
  EXPECT_EQ(drms, -1.0f);
  EXPECT_EQ(drmsw, -1.0f);
  EXPECT_EQ(lines_with("drmsq1__W> n<2"), 1);
  expect_matrix_near(R, kIdentity, 0.0f);
  EXPECT_EQ(T[0], 0.0f);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(dave[k], -999.0f);
  EXPECT_EQ(ex, e.x);
}

TEST_F(ChainPair, GoodPositionRules) {
  const int i = ca_d[0], j = ca_e[0];
  const float dij = DIST1(d.x[i - 1], d.y[i - 1], d.z[i - 1], e.x[j - 1], e.y[j - 1], e.z[j - 1]);
  ASSERT_GT(dij, 5.0f);
  auto good = [&](bool mode, float paircut, const char* rep, float repcut) {
    return GOOD_POSITION(mode, d.x, d.y, d.z, d.n(), e.x, e.y, e.z, e.n(), paircut, i, j, d.name, e.name, d.first,
                         1, e.first, 1, rep, 20, 20, repcut);
  };
  // Pair mode: the distance of the pair itself, inclusive.
  EXPECT_TRUE(good(true, dij, "CA", 0.0f));
  EXPECT_FALSE(good(true, dij * 0.99f, "CA", 1e6f));
  // Representative mode: a blank name lets any pair pass.
  EXPECT_TRUE(good(false, 0.0f, "   ", 0.0f));
  EXPECT_TRUE(good(false, 0.0f, "", 0.0f));
  EXPECT_TRUE(good(false, 0.0f, "CA", dij));
  EXPECT_FALSE(good(false, 1e6f, "CA", dij * 0.99f));
  // A representative atom that the residue lacks: the pair fails.
  EXPECT_FALSE(good(false, 1e6f, "CB", 1e6f));
  // Whole words only: "C" is not found in "CA" but is an atom of its own.
  EXPECT_TRUE(good(false, 0.0f, "C", 1e6f));
}

TEST(Inertia, SinglePointAndLineFit) {
  std::vector<float> x{1}, y{0}, z{0};
  float T[9];
  INERTIA(x, y, z, 1, T);
  EXPECT_EQ(T[4], 1.0f);
  EXPECT_EQ(T[8], 1.0f);
  for (int k : {0, 1, 2, 3, 5, 6, 7}) EXPECT_EQ(T[k], 0.0f) << k;

  std::vector<float> lx{0, 1, 2}, ly{0, 0, 0}, lz{0, 0, 0};
  float dir[3], ends[6], c[3];
  LSQLIN(lx, ly, lz, 3, dir, ends, c);
  EXPECT_NEAR(ends[0], 0.0f, 1e-6f);
  EXPECT_NEAR(ends[3], 2.0f, 1e-6f);
  EXPECT_NEAR(ends[1], 0.0f, 1e-6f);
  EXPECT_NEAR(dir[0], 1.0f, 1e-6f);
  EXPECT_NEAR(dir[1], 0.0f, 1e-6f);
  EXPECT_EQ(lx, (std::vector<float>{-1, 0, 1}));
  EXPECT_EQ(c[0], 1.0f);

  // Ten alpha carbons of a real chain: a unit direction that points from
  // the first end to the last.
  const Atoms ca = read_ca();
  std::vector<float> ax = ca.x, ay = ca.y, az = ca.z;
  LSQLIN(ax, ay, az, 10, dir, ends, c);
  EXPECT_NEAR(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2], 1.0f, 1e-5f);
  const float e[3] = {ends[3] - ends[0], ends[4] - ends[1], ends[5] - ends[2]};
  EXPECT_NEAR(SCALR2(e, dir), VSIZE2(e), 1e-3f);
}

namespace {
void lsqlin_of_coincident_points() {
  std::vector<float> x{1, 1, 1}, y{2, 2, 2}, z{3, 3, 3};
  float dir[3], ends[6], c[3];
  LSQLIN(x, y, z, 3, dir, ends, c);
}
}  // namespace

TEST(InertiaDeath, DegenerateLineStops) {
  EXPECT_EXIT(lsqlin_of_coincident_points(), ::testing::ExitedWithCode(1), "norml1_E> size < tenm8\\.");
}

// Restraint features: values, derivatives against central differences in
// double precision, degenerate geometry, periodic differences and the
// errors of unknown feature types.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "numerics_test_support.h"
#include "restraint_test_support.h"
#include "routines/algebra_routines.h"
#include "routines/features_routines.h"

using namespace FEATURES_ROUTINES;

namespace {

using DVec = std::vector<double>;

using Coords = velk_test::ChainModel;

// Evaluates one feature on the model and returns value k of it. The buffer holds two values
// because feature 4 gives two. It starts at -1, so a slot the routine leaves unset does not look
// like a computed zero.
double feature(const Coords& c, const std::vector<int>& atoms, int ifeat, int k = 0) {
  double v[2] = {-1, -1};
  FEATURE<double>(c.x, c.y, c.z, c.acc, c.natm, atoms, static_cast<int>(atoms.size()), ifeat, v, 1, c.ngh);
  return v[k];
}

class Features : public velk_test::LogTest {
 protected:
  // The stop threshold is raised so that an error raised by a feature routine is logged and the
  // call returns. The tests of unknown types count such messages and would end at the first one
  // under the default threshold.
  void SetUp() override {
    LogTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);
  }
};

TEST_F(Features, DerivativesMatchCentralDifferences) {
  struct Case {
    int ifeat;
    std::vector<int> atoms;
  };
  // Pairs (1,2) 1.44 A, (5,6) 1.48 A, (3,8) 2.6 A: the first is shortest;
  // an atom listed twice gets both contributions.
  const std::vector<Case> cases = {{1, {1, 2}},       {1, {4, 9}},          {2, {1, 2, 3}},
                                   {2, {6, 2, 8}},    {3, {1, 2, 3, 4}},    {3, {5, 6, 7, 8}},
                                   {4, {1, 2, 3, 4, 5, 6, 7, 8}},           {6, {3, 8, 1, 2, 5, 6}},
                                   {6, {1, 2, 2, 3}}, {9, {3}},             {10, {3, 4}},
                                   {11, {7}},         {12, {1, 2, 3, 4, 5, 6, 7, 8}}, {12, {1, 2, 3, 4, 4, 3, 2, 6}}};
  // The error of a central difference is of order h squared, about 1e-12, and the rounding error
  // about 1e-16 / 1e-6 = 1e-10. Both stay well below the 1e-7 tolerance in double precision, but
  // not in float. The step is also far too small to change which pair of feature 6 is shortest.
  const double h = 1e-6;
  for (const Case& cs : cases) {
    Coords c;
    const int na = static_cast<int>(cs.atoms.size());
    double v[2];
    FEATURE<double>(c.x, c.y, c.z, c.acc, c.natm, cs.atoms, na, cs.ifeat, v, 1, c.ngh);
    DVec dx(na), dy(na), dz(na);
    // The derivative routine takes the values v as input, so FEATURE has to run first on the same,
    // undisturbed coordinates.
    FEATDER<double>(c.x, c.y, c.z, c.natm, cs.atoms, na, v, 1, dx, dy, dz, cs.ifeat);
    for (int value = 0; value < (cs.ifeat == 4 ? 2 : 1); ++value) {
      // The numerical derivative by each coordinate of each atom of the model.
      for (int a = 1; a <= c.natm; ++a) {
        // Atoms outside the list are moved too: their analytic sum stays 0, so the feature must
        // not depend on them.
        for (int xyz = 0; xyz < 3; ++xyz) {
          DVec& coord = xyz == 0 ? c.x : xyz == 1 ? c.y : c.z;
          const double saved = coord[a - 1];
          coord[a - 1] = saved + h;
          const double fp = feature(c, cs.atoms, cs.ifeat, value);
          coord[a - 1] = saved - h;
          const double fm = feature(c, cs.atoms, cs.ifeat, value);
          // Putting back the saved number, instead of adding h again, leaves no rounding drift for
          // the following differences.
          coord[a - 1] = saved;
          const double numeric = (fp - fm) / (2 * h);
          // The analytic derivative by atom a: every entry of the list that
          // is atom a, within the entries of this value.
          double analytic = 0;
          for (int k = 1; k <= na; ++k) {
            if (cs.atoms[k - 1] != a) continue;
            // Entries 1 to 4 belong to the first dihedral of feature 4 and 5 to 8 to the second.
            // For k = 6 the entry counts only when value is 1.
            if (cs.ifeat == 4 && (k > 4) != (value == 1)) continue;
            analytic += (xyz == 0 ? dx : xyz == 1 ? dy : dz)[k - 1];
          }
          // The tolerance is absolute near zero and relative for large slopes: 1e-7 for a
          // derivative of 0, 4e-7 for one of 3.
          EXPECT_NEAR(analytic, numeric, 1e-7 * (1 + std::fabs(numeric)))
              << "feature " << cs.ifeat << " first atom " << cs.atoms[0] << " value " << value << " atom " << a
              << " coordinate " << xyz;
        }
      }
    }
  }
}

TEST_F(Features, NumericalDerivativeRoutineAgrees) {
  Coords c;
  const std::vector<int> atoms = {1, 2, 3, 4};
  DVec ndx(4), ndy(4), ndz(4), dx(4), dy(4), dz(4);
  // Plain subtraction is enough as the difference function, since this torsion lies away from the
  // jump at 180 degrees and a step of 1e-6 cannot cross it.
  NUMDER<double>(DIHEDRAL<double>, c.x, c.y, c.z, c.natm, atoms, 4, ndx, ndy, ndz, 1e-6,
                 [](double a, double b) { return a - b; });
  DDIHEDRAL<double>(c.x, c.y, c.z, c.natm, atoms, 4, dx, dy, dz);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(ndx[k], dx[k], 1e-7);
    EXPECT_NEAR(ndy[k], dy[k], 1e-7);
    EXPECT_NEAR(ndz[k], dz[k], 1e-7);
  }
  EXPECT_EQ(c.x, Coords().x);  // coordinates restored
}

TEST_F(Features, SecondDihedralFormulaEqualsTheFirst) {
  // Both signs of the angle: the chain's own torsion and its mirror image.
  for (const double mirror : {1.0, -1.0}) {
    Coords c;
    // Negating z reflects the chain in the xy plane, which keeps every distance and bond angle but
    // reverses the sign of the torsion.
    for (double& z : c.z) z *= mirror;
    const std::vector<int> atoms = {1, 2, 3, 4};
    const double phi = DIHEDRAL<double>(c.x, c.y, c.z, c.natm, atoms, 4);
    // A flat chain has a torsion of 0 or 180 degrees and is its own mirror image, so both passes
    // would test the same case.
    ASSERT_GT(std::fabs(std::sin(phi)), 0.1);
    DVec ax(4), ay(4), az(4), bx(4), by(4), bz(4);
    DDIHEDRAL<double>(c.x, c.y, c.z, c.natm, atoms, 4, ax, ay, az);
    // DIHANA is handed the angle, so phi must come from these same mirrored coordinates.
    DIHANA<double>(c.x, c.y, c.z, c.natm, atoms, 4, phi, bx, by, bz);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(ax[k], bx[k], 1e-9) << "atom " << k + 1 << " mirror " << mirror;
      EXPECT_NEAR(ay[k], by[k], 1e-9);
      EXPECT_NEAR(az[k], bz[k], 1e-9);
    }
  }
}

TEST_F(Features, PerAtomValuesHaveNoCoordinateDerivative) {
  Coords c;
  EXPECT_EQ(feature(c, {3, 1}, 7), 30.0);
  EXPECT_EQ(feature(c, {4}, 8), 4.0);
  EXPECT_EQ(feature(c, {4}, 9), 3.4);
  EXPECT_EQ(feature(c, {4}, 10), 1.6);
  EXPECT_EQ(feature(c, {4}, 11), 1.2);
  for (int ifeat : {7, 8}) {
    // The arrays start at 5, so the zeros expected below show that FEATDER writes them and does
    // not just leave the arrays alone.
    DVec dx(2, 5), dy(2, 5), dz(2, 5);
    const double v[2] = {1, 0};
    FEATDER<double>(c.x, c.y, c.z, c.natm, std::vector<int>{3, 1}, 2, v, 1, dx, dy, dz, ifeat);
    EXPECT_EQ(dx, DVec(2, 0.0));
    EXPECT_EQ(dy, DVec(2, 0.0));
    EXPECT_EQ(dz, DVec(2, 0.0));
  }
  std::vector<float> one(1), zero1(1), zero2(1);
  DCOORDINATE<float>(one, zero1, zero2);
  EXPECT_EQ(one[0], 1.0f);
}

TEST_F(Features, DegenerateGeometryStaysFinite) {
  // Atoms 1 and 2 at the same place; atom 3 on the ray from 2 through 4.
  DVec x = {1, 1, 2, 3}, y = {1, 1, 0, 0}, z = {0, 0, 0, 0}, acc(4);
  std::vector<int> ngh(4);
  // The lambdas capture the coordinates by reference, so assigning new x, y and z below changes
  // the geometry that later calls see.
  auto value = [&](std::vector<int> atoms, int ifeat) {
    double v[2];
    FEATURE<double>(x, y, z, acc, 4, atoms, static_cast<int>(atoms.size()), ifeat, v, 1, ngh);
    return v[0];
  };
  auto derivatives = [&](std::vector<int> atoms, int ifeat, double v) {
    const int na = static_cast<int>(atoms.size());
    // The fill of 7 makes an entry that was never written fail the comparison with zeros.
    DVec dx(na, 7), dy(na, 7), dz(na, 7);
    const double vv[2] = {v, 0};
    FEATDER<double>(x, y, z, 4, atoms, na, vv, 1, dx, dy, dz, ifeat);
    DVec all = dx;
    all.insert(all.end(), dy.begin(), dy.end());
    all.insert(all.end(), dz.begin(), dz.end());
    return all;
  };
  EXPECT_EQ(value({1, 2}, 1), 0.0);
  // A distance of 0 has no direction, and dividing by it would give NaN; zero is expected for all
  // 2 x 3 components.
  EXPECT_EQ(derivatives({1, 2}, 1, 0.0), DVec(6, 0.0));
  // One arm of the angle has no length. The result is the angle whose cosine is 0.
  EXPECT_DOUBLE_EQ(value({1, 2, 3}, 2), std::numbers::pi / 2);
  // Angle of exactly 0: atoms 3 and 4 on one ray from atom 1.
  x = {0, 1, 2, 3};
  y = {0, 0, 0, 0};
  EXPECT_EQ(value({3, 1, 4}, 2), 0.0);
  // The derivative of the arccosine divides by the sine of the angle, which is 0 here.
  for (double d : derivatives({3, 1, 4}, 2, 0.0)) EXPECT_TRUE(std::isfinite(d));
  // Dihedral with atoms 2 and 3 at the same place: the warning line, finite.
  x = {0, 1, 1, 2};
  y = {1, 0, 0, 1};
  z = {0, 0, 0, 0.5};
  for (double d : derivatives({1, 2, 3, 4}, 3, 0.3)) EXPECT_TRUE(std::isfinite(d));
  EXPECT_EQ(lines_with("ddihedr_W> central bond too short: "), 1);
  // Collinear atoms: the dihedral is undefined, and so is a difference with it.
  x = {0, 1, 2, 3, 0, 1, 1, 2};
  y = {0, 0, 0, 0, 1, 0, 1, 1};
  z = {0, 0, 0, 0, 0, 0, 0, 1};
  acc.resize(8);
  ngh.resize(8);
  EXPECT_EQ(value({1, 2, 3, 4}, 3), -999.0);
  EXPECT_EQ(value({1, 2, 3, 4, 5, 6, 7, 8}, 12), -999.0);
  // The second four atoms have a proper dihedral, so the undefined difference above comes from the
  // first four alone.
  EXPECT_NE(value({5, 6, 7, 8}, 3), -999.0);
}

TEST_F(Features, ShortestPairTakesTheFirstOfEqualPairs) {
  DVec x = {0, 2, 5, 7, 9, 10}, y(6), z(6), acc(6);
  std::vector<int> ngh(6);
  const std::vector<int> atoms = {1, 2, 3, 4, 5, 6};
  double v[2];
  FEATURE<double>(x, y, z, acc, 6, atoms, 6, 6, v, 1, ngh);
  EXPECT_EQ(v[0], 1.0);
  DVec dx(6), dy(6), dz(6);
  FEATDER<double>(x, y, z, 6, atoms, 6, v, 1, dx, dy, dz, 6);
  // The pairs are 2, 2 and 1 apart, so only atoms 5 and 6 get a derivative, of opposite signs.
  EXPECT_EQ(dx, (DVec{0, 0, 0, 0, -1, 1}));
  x = {0, 2, 5, 7, 9, 12};
  FEATURE<double>(x, y, z, acc, 6, atoms, 6, 6, v, 1, ngh);
  // With atom 6 at 12 all three pairs are 2 apart and the first one wins. The arrays are reused,
  // so the old -1 and 1 of atoms 5 and 6 must be cleared.
  FEATDER<double>(x, y, z, 6, atoms, 6, v, 1, dx, dy, dz, 6);
  EXPECT_EQ(v[0], 2.0);
  EXPECT_EQ(dx, (DVec{-1, 1, 0, 0, 0, 0}));
}

TEST_F(Features, DifferencesPeriodicWhereAngular) {
  const float deg = 0.017453292f;
  // Dihedrals of 170 and -170 degrees built exactly: the difference
  // feature is 340 degrees, the periodic difference -20.
  auto dihedral_points = [](double phi, double off) {
    // The central bond lies along y and the last atom is turned by phi about it, so the dihedral
    // has the size of phi. The offset along x only moves the second set away from the first.
    return std::vector<std::array<double, 3>>{
        {1 + off, 0, 0}, {0 + off, 0, 0}, {0 + off, 1, 0}, {std::cos(phi) + off, 1, std::sin(phi)}};
  };
  DVec x, y, z;
  for (double phi : {170.0, -170.0})
    for (auto p : dihedral_points(phi * std::numbers::pi / 180, phi > 0 ? 0 : 10)) {
      x.push_back(p[0]);
      y.push_back(p[1]);
      z.push_back(p[2]);
    }
  DVec acc(8);
  std::vector<int> ngh(8);
  double v[2];
  FEATURE<double>(x, y, z, acc, 8, std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}, 8, 12, v, 1, ngh);
  // The size alone is compared, because the sign depends on the handedness convention of the
  // dihedral.
  EXPECT_NEAR(std::fabs(v[0]), 340.0 * std::numbers::pi / 180, 1e-9);
  float d = 0;
  // Type 3 wraps the difference, 340 - 360 = -20 degrees; type 12 below leaves it at 340.
  DELTAF<float>(170 * deg, -170 * deg, 3, d);
  EXPECT_NEAR(d, -20 * deg, 1e-5f);
  DELTAF<float>(170 * deg, -170 * deg, 12, d);
  EXPECT_NEAR(d, 340 * deg, 1e-5f);
  // The difference 6.2 is wrapped to about -0.083 first and divided by the deviation 0.5
  // afterwards, giving about -0.166.
  DELTAFN<float>(3.1f, -3.1f, 0.5f, 2, d);
  EXPECT_NEAR(d, (6.2f - 6.2831855f) / 0.5f, 1e-5f);
  // The pair: DELTAF2 takes -999 as an angle, DELTAFN2 as undefined.
  const float a[2] = {0.5f, -999.0f}, b[2] = {0.2f, 0.1f}, s[2] = {2, 4};
  float dd[2];
  DELTAF2<float>(a, b, dd);
  EXPECT_NEAR(dd[1], ALGEBRA_ROUTINES::DIFFRAD2(-999.0f, 0.1f), 1e-6f);
  EXPECT_GT(dd[1], -3.2f);
  // The first value is (0.5 - 0.2) / 2 = 0.15. In the second the marker itself is divided by 4,
  // with no subtraction of 0.1 and no wrapping.
  DELTAFN2<float>(a, b, s, dd);
  EXPECT_NEAR(dd[0], 0.15f, 1e-6f);
  EXPECT_EQ(dd[1], -999.0f / 4);
}

TEST_F(Features, UnknownFeatureTypesReportAndKeepValues) {
  Coords c;
  for (int ifeat : {5, 0, 13}) {
    double v[2] = {4.5, 4.5};
    FEATURE<double>(c.x, c.y, c.z, c.acc, c.natm, std::vector<int>{1, 2}, 2, ifeat, v, 1, c.ngh);
    EXPECT_EQ(v[0], 4.5);
    DVec dx(2, 3), dy(2, 3), dz(2, 3);
    FEATDER<double>(c.x, c.y, c.z, c.natm, std::vector<int>{1, 2}, 2, v, 1, dx, dy, dz, ifeat);
    EXPECT_EQ(dx, DVec(2, 3));
  }
  // Three types, each reported once by FEATURE and once by FEATDER under the same tag.
  EXPECT_EQ(lines_with("feature_202"), 6);
  float d = 7;
  DELTAF<float>(1, 2, 4, d);
  DELTAF<float>(1, 2, 5, d);
  EXPECT_EQ(lines_with("featpdf_235"), 2);
  DELTAF<float>(1, 2, 13, d);
  EXPECT_EQ(lines_with("deltaf__235"), 1);
  EXPECT_EQ(d, 7.0f);
}

TEST_F(Features, DivisionDiagnosticEndsTheRunOnlyWhenFlagged) {
  const std::vector<float> x = {1, 2}, y = {0, 0}, z = {0, 0.5f}, rij = {1, 0, 0.5f};
  DIVERR(7, 0, 0.0f, rij, x, y, z, 2, std::vector<int>{2, 1}, 2, 1.5f);
  EXPECT_EQ(unit6().size(), 0u);
  // The exit happens in a child process, so the test itself goes on and can read the log
  // afterwards.
  EXPECT_EXIT(DIVERR(7, 1, 0.0f, rij, x, y, z, 2, std::vector<int>{2, 1}, 2, 1.5f), ::testing::ExitedWithCode(1), "");
  // The block the ended run left in the log.
  EXPECT_EQ(lines_with("Code     :                    7"), 1);
  EXPECT_EQ(lines_with("  atom   :    1   2"), 1);
  EXPECT_EQ(lines_with("  atom   :    2   1"), 1);
}

TEST(FeatureCounts, PairsOfAnAtomWithinASeparation) {
  // Pairs (1,2), (1,3), (4,1), (2,3); residues 1, 1, 3, 5.
  const std::vector<int> pairs = {1, 2, 1, 3, 4, 1, 2, 3}, map = {1, 1, 3, 5};
  // Atom 1 is in three pairs, with residue separations 0, 2 and 4. The range 1 to 10 keeps two of
  // them, 0 to 10 keeps all three, and 3 to 3 none. Atom 1 counts on either side of a pair, as in
  // (4,1).
  EXPECT_EQ(KESAACC2(1, 1, 10, 4, pairs, map, {}, 0, 0), 2);
  EXPECT_EQ(KESAACC2(1, 0, 10, 4, pairs, map, {}, 0, 0), 3);
  EXPECT_EQ(KESAACC2(1, 3, 3, 4, pairs, map, {}, 0, 0), 0);
  // Atom numbers start at 1, so atom 3 reads the third count.
  EXPECT_EQ(KESAACC(3, std::vector<int>{0, 0, 7}), 7);
}

}  // namespace

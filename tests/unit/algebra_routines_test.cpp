// Tests of ALGEBRA_ROUTINES: undefined markers, zero tests, angle wrapping
// and periodic differences, guarded division, point-set geometry, the
// fixed-text stops, the matrix kit, LU and the Jacobi eigen decomposition.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

#include "numerics_test_support.h"
#include "routines/algebra_routines.h"

using namespace ALGEBRA_ROUTINES;
using Divide = velk_test::LogTest;
using DistanceRms = velk_test::LogTest;
using Matrix = velk_test::LogTest;
using Lu = velk_test::LogTest;
using Eigen = velk_test::LogTest;

namespace {
// A float literal separate from the header's PI_R: expected angles built from it do not rest on
// the header's constant. PI_R itself is used where the exact end of the interval matters.
constexpr float kPi = 3.14159265f;
}

// ---------------------------------------------------------------------------
// Undefined values, zero tests, angles and division.

TEST(Undefined, MarkersAreExactWithoutTolerance) {
  // The literal 9999.9f is stored as 9999.900390625, so those two rows are the same number. The
  // nextafter rows are the closest floats beside a marker and must count as ordinary values.
  struct Case {
    float x;
    bool undefined;
  } cases[] = {
      {-999.0f, true}, {9999.0f, true}, {9999.9f, true}, {9999.900390625f, true},
      {-999.5f, false}, {-999.0001f, false}, {9998.99f, false}, {9999.89f, false},
      {0.0f, false}, {std::nextafter(-999.0f, 0.0f), false}, {std::nextafter(9999.9f, 1e5f), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UNDEFINED_R(c.x), c.undefined) << c.x;
    EXPECT_EQ(DEFINED_R(c.x), !c.undefined) << c.x;
    // The plotting program's test: 9999.0 is an ordinary value there.
    const bool plot_undefined = c.undefined && c.x != 9999.0f;
    EXPECT_EQ(UNDEFD(c.x), plot_undefined) << c.x;
    EXPECT_EQ(DEFD(c.x), !plot_undefined) << c.x;
  }
  // Among integers the marker is -999; 9999, a marker for UNDEFINED_R, is an ordinary number to
  // IDEFD.
  EXPECT_TRUE(IUNDEFD(-999));
  EXPECT_TRUE(IDEFD(9999));
  EXPECT_TRUE(UNDEFINED_I(-999));
  EXPECT_FALSE(UNDEFINED_I(-998));
  EXPECT_TRUE(DEFINED_I(0));
  EXPECT_FALSE(DEFINED_I(-999));
}

TEST(Undefined, ConversionsGiveMinus999WhateverMarkerCameIn) {
  // The result does not echo the marker that came in: 9999.0 and 9999.9 also come out as -999, so
  // a caller needs to look for one value after a conversion.
  EXPECT_EQ(DEGREES(9999.0f), -999.0f);
  EXPECT_EQ(RADIANS(9999.9f), -999.0f);
  EXPECT_EQ(DEGREES2(-999.0f), -999.0f);
  EXPECT_EQ(RADIANS2(9999.0f), -999.0f);
  EXPECT_EQ(ANGDEG(9999.9f), -999.0f);
  EXPECT_EQ(ANGRAD(9999.0f), -999.0f);
  EXPECT_EQ(JOULES(9999.9f), -999.0f);
  EXPECT_EQ(DIFF(1.0f, 9999.0f), -999.0f);
  // The factor is 4.1868: 2 x 4.1868 = 8.3736.
  EXPECT_FLOAT_EQ(JOULES(2.0f), 8.3736f);
  EXPECT_FLOAT_EQ(DIFF(5.0f, 2.0f), 3.0f);
}

// The comparison is strict and takes the magnitude: the float just below ZERO_LIMIT is zero, while
// ZERO_LIMIT itself and 1.2e-6f, one step above it, are not.
TEST(Zero, ThresholdIsOneUlpBelowTheSingleNearest1point2eMinus6) {
  EXPECT_EQ(ZERO_LIMIT, std::nextafter(1.2e-6f, 0.0f));
  EXPECT_TRUE(ZERO_R(1.1e-6f));
  EXPECT_TRUE(ZERO_R(-1.1e-6f));
  EXPECT_TRUE(ZERO_R(std::nextafter(ZERO_LIMIT, 0.0f)));
  EXPECT_FALSE(ZERO_R(ZERO_LIMIT));
  EXPECT_FALSE(ZERO_R(1.2e-6f));
  EXPECT_FALSE(ZERO_R(-1.2e-6f));
  EXPECT_TRUE(NOT_ZERO_R(1.2e-6f));
  EXPECT_FALSE(NOT_ZERO_R(0.0f));
  EXPECT_TRUE(ZERO_I(0));
  EXPECT_TRUE(NOT_ZERO_I(-1));
}

// Whole turns are removed until the angle lies in [-180, 180], and both ends stay as they are: 540
// - 360 = 180 and -540 + 360 = -180, while 1000 - 3 x 360 = -80.
TEST(Angles, WrapIntoClosedInterval) {
  struct Case {
    float in, out;
  } deg[] = {{190, -170}, {-190, 170}, {720, 0}, {180, 180}, {-180, -180}, {540, 180},
             {-540, -180}, {359, -1}, {-359, 1}, {0, 0}, {45, 45}, {1000, -80}};
  for (const auto& c : deg) EXPECT_FLOAT_EQ(ANGDEG(c.in), c.out) << c.in;
  EXPECT_NEAR(ANGRAD(1.5f * kPi), -0.5f * kPi, 1e-6f);
  EXPECT_NEAR(ANGRAD(-1.5f * kPi), 0.5f * kPi, 1e-6f);
  // Pi rounded to float lies slightly above true pi, so a limit held in double precision would
  // wrap this value to about -pi.
  EXPECT_EQ(ANGRAD(PI_R), PI_R);
}

TEST(Angles, UnitConversions) {
  // Single-precision pi times 57.29578 rounds to 180 exactly: not -180.
  EXPECT_EQ(DEGREES(PI_R), 180.0f);
  // DEGREES wraps its result and DEGREES2 does not: 1.5 pi is 270 degrees, given as -90 by the
  // first and as 270 by the second. RADIANS and RADIANS2 differ in the same way.
  EXPECT_FLOAT_EQ(DEGREES(1.5f * PI_R), -90.0f);
  EXPECT_FLOAT_EQ(DEGREES2(1.5f * PI_R), 270.0f);
  EXPECT_NEAR(RADIANS(270.0f), -0.5f * kPi, 1e-6f);
  EXPECT_NEAR(RADIANS2(270.0f), 1.5f * kPi, 1e-6f);
}

// The plain difference a - b is corrected by one turn at most: 170 - (-170) = 340 gives -20, and
// 10 - 350 = -340 gives 20. From -359 - 359 = -718 one turn leaves -358, so arguments already
// wrapped are needed for a result within half a turn.
TEST(Angles, PeriodicDifference) {
  struct Case {
    float a, b, d;
  } cases[] = {{170, -170, -20}, {-170, 170, 20}, {10, 350, 20}, {10, -999, -999},
               {-999, 10, -999}, {9999, 0, -999}, {-359, 359, -358}, {0, 0, 0}, {180, -180, 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(DIFFDEG(c.a, c.b), c.d) << c.a << " " << c.b;
  // 0.9 pi + 0.9 pi = 1.8 pi, less one turn of 2 pi, is -0.2 pi.
  EXPECT_NEAR(DIFFRAD(0.9f * kPi, -0.9f * kPi), -0.2f * kPi, 1e-5f);
  // DIFFRAD passes the marker on, whereas DIFFRAD2 below takes it as -999 radians: 159 turns are
  // 999.0265, which leaves 0.0265.
  EXPECT_EQ(DIFFRAD(-999.0f, 0.0f), -999.0f);
  // No undefined test: the plain numbers are wrapped.
  EXPECT_NEAR(DIFFRAD2(-999.0f, 0.0f), 0.0265f, 1e-3f);
}

TEST(Angles, ArcCosineWithinAUnitInTheLastPlace) {
  // The float arc cosine of the angle and dihedral features, against the
  // double-precision value rounded to float, over a sample of every binade
  // of [-1, 1] (each 2039th float of either sign) and the edges of its
  // branches: within one unit in the last place (the rounding is not
  // exact), and exact at the ends, at 0 and nearly 0; the form for
  // vector lanes the same bit for bit.
  const auto bits = [](float v) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(v)); };
  // An arc cosine is never negative, so the bit patterns of two results are ordered like their
  // values, and the difference of the patterns counts units in the last place. The 64-bit type of
  // bits keeps that difference signed.
  const auto check = [&bits](float x) {
    const float want = static_cast<float>(std::acos(static_cast<double>(x)));
    EXPECT_LE(std::llabs(bits(ARCCOS(x)) - bits(want)), 1) << x;
    // The form without branches gives the same bits.
    EXPECT_EQ(bits(ARCCOS_LANE(x)), bits(ARCCOS(x))) << x;
  };
  // 0x3f800000 is the bit pattern of 1.0f. Neighbouring patterns are neighbouring floats, so a
  // fixed step takes about 4114 samples from each binade, however small its numbers. The last step
  // falls short of 1.0f, which is why the ends are checked separately below.
  for (std::uint32_t u = 0; u <= 0x3f800000u; u += 2039)
    for (const float sign : {1.0f, -1.0f}) check(sign * std::bit_cast<float>(u));
  for (const float x : {0.5f, -0.5f, std::nextafter(0.5f, 0.0f), std::nextafter(-0.5f, 0.0f), 0x1p-26f, 0x1.000002p-26f,
                        std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f)})
    check(x);
  // Comparing bits rather than values also rules out a negative zero, which would compare equal to
  // 0.0f.
  EXPECT_EQ(bits(ARCCOS(1.0f)), bits(0.0f));
  EXPECT_EQ(bits(ARCCOS_LANE(1.0f)), bits(0.0f));
  EXPECT_EQ(ARCCOS_LANE(-1.0f), ARCCOS(-1.0f));
  EXPECT_EQ(ARCCOS(-1.0f), static_cast<float>(std::acos(-1.0)));
  EXPECT_EQ(ARCCOS(0.0f), static_cast<float>(std::acos(0.0)));
  EXPECT_EQ(ARCCOS(-0.0f), static_cast<float>(std::acos(0.0)));
  EXPECT_EQ(ARCCOS(1e-30f), static_cast<float>(std::acos(0.0)));
  // Beyond [-1, 1], and for no number, there is no angle.
  for (const float x : {std::nextafter(1.0f, 2.0f), -1.5f, 2.0f, INFINITY, -INFINITY, NAN})
    EXPECT_TRUE(std::isnan(ARCCOS(x)) && std::isnan(ARCCOS_LANE(x))) << x;
}

// A divisor smaller in magnitude than 1e-15 is replaced by 1e-15 with its sign kept, except that
// -0.0 gives the positive value. The comparison is strict, so 1e-15 itself passes. The flag is
// written on good input too, which clears an earlier 1.
TEST_F(Divide, GuardsWithFlagAndMessage) {
  int ierr = -1;
  EXPECT_EQ(DIVIDE(0.0f, ierr), 1e-15f);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(lines_with("divide__213"), 1);
  EXPECT_EQ(DIVIDE(-0.0f, ierr), 1e-15f);
  EXPECT_EQ(DIVIDE(-1e-20f, ierr), -1e-15f);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(DIVIDE(2.0f, ierr), 2.0f);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(DIVIDE(1e-15f, ierr), 1e-15f);
  EXPECT_EQ(ierr, 0);
  // The three guarded calls, with 0, -0 and -1e-20, wrote one line each; the two good divisors
  // wrote none.
  EXPECT_EQ(lines_with("divide__213"), 3);
  // DIVIDE3 applies the same replacement without flag or message, so the line count below is still
  // 3.
  EXPECT_EQ(DIVIDE3(0.0f), 1e-15f);
  EXPECT_EQ(DIVIDE3(-3.0f), -3.0f);
  EXPECT_EQ(lines_with("213"), 3);
}

// DIVIDE2 gives 0 instead of a huge quotient when the divisor is smaller than 1e-15; at exactly
// 1e-15 it divides.
TEST_F(Divide, QuotientOrZero) {
  EXPECT_EQ(DIVIDE2(1.0f, 0.0f), 0.0f);
  EXPECT_EQ(DIVIDE2(1.0f, 1e-16f), 0.0f);
  EXPECT_EQ(DIVIDE2(1.0f, 1e-15f), 1.0f / 1e-15f);
  EXPECT_EQ(DIVIDE2(6.0f, -3.0f), -2.0f);
  // EQUAL has no tolerance: two floats one step apart are different.
  EXPECT_TRUE(EQUAL(0.1f, 0.1f));
  EXPECT_FALSE(EQUAL(0.1f, std::nextafter(0.1f, 1.0f)));
}

// ---------------------------------------------------------------------------
// Geometry.

TEST(Rms, DeviationsAndCutOffs) {
  std::vector<float> x1{0, 0, 0}, y1{0, 0, 0}, z1{0, 0, 0};
  std::vector<float> x2{1, 2, 3}, y2{0, 0, 0}, z2{0, 0, 0};
  EXPECT_EQ(RMSQ3(x1, y1, z1, x1, y1, z1, 3), 0.0f);
  // The points are 1, 2 and 3 apart: (1 + 4 + 9) / 3 = 14 / 3 under the root. With no points, as
  // in the next call, the result is 0 and not a division by zero.
  EXPECT_FLOAT_EQ(RMSQ3(x1, y1, z1, x2, y2, z2, 3), std::sqrt(14.0f / 3.0f));
  EXPECT_EQ(RMSQ3(x1, y1, z1, x2, y2, z2, 0), 0.0f);
  std::vector<float> ones{1, 1, 1};
  EXPECT_FLOAT_EQ(RMSQ3(x1, y1, z1, ones, y1, z1, 3), 1.0f);
  int nused = -1;
  // The cut-off is inclusive: distances 1 and 2 stay and 3 is left out, so the mean square is (1 +
  // 4) / 2 = 2.5 over the pairs used, not over all three.
  EXPECT_FLOAT_EQ(RMSQ4(x1, y1, z1, x2, y2, z2, 3, 2.0f, nused), std::sqrt(2.5f));
  EXPECT_EQ(nused, 2);
  EXPECT_EQ(RMSQ4(x1, y1, z1, x2, y2, z2, 3, 0.5f, nused), 0.0f);
  EXPECT_EQ(nused, 0);
  // The list holds point numbers counted from 1. Points 3 and 1 are 3 and 1 apart: (9 + 1) / 2 =
  // 5.
  std::vector<int> ind{3, 1};
  EXPECT_FLOAT_EQ(RMSQ7(x1, y1, z1, x2, y2, z2, 3, ind, 2, 5.0f, nused), std::sqrt(5.0f));
  EXPECT_EQ(nused, 2);
  std::vector<float> x5{0, 5, 1};
  // RMSQ6 gives the largest single deviation, here 5; a root mean square would be about 2.94.
  EXPECT_EQ(RMSQ6(x1, y1, z1, x5, y1, z1, 3), 5.0f);
  // Packed sets hold x, y, z of one point after the other. The first points differ by 1 in z and
  // the second agree, so the mean square is 1 / 2.
  std::vector<float> packed1{0, 0, 0, 1, 1, 1}, packed2{0, 0, 1, 1, 1, 1};
  EXPECT_FLOAT_EQ(RMSQ2(packed1, packed2, 2), std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(RMSQ1(x1, x2, 3), std::sqrt(14.0f / 3.0f));
}

// The deviations from the mean 2 are -1, 0 and 1, so the spread is the root of 2 / 3, with n and
// not n - 1 below. ERRVEC divides this once more by the root of n, and n = 0 gives 0 in both.
TEST(Rms, SpreadAndStandardErrorDivideByN) {
  std::vector<float> a{1, 2, 3};
  EXPECT_FLOAT_EQ(RMSQ5(a, 3), std::sqrt(2.0f / 3.0f));
  EXPECT_FLOAT_EQ(ERRVEC(a, 3), std::sqrt(2.0f / 3.0f) / std::sqrt(3.0f));
  EXPECT_EQ(RMSQ5(a, 0), 0.0f);
  EXPECT_EQ(ERRVEC(a, 0), 0.0f);
  EXPECT_FLOAT_EQ(AVER1(a, 3), 2.0f);
  EXPECT_EQ(AVER1(a, 0), 0.0f);
}

TEST(Rms, ValueListsSkipGapsAndUndefined) {
  // The index lists point into A and B counting from 1, and 0 stands for a gap.
  std::vector<float> A{10, -999, 20, 30}, B{15, 5, 9999, 50};
  std::vector<int> ia{1, 2, 0, 3, 4}, ib{1, 2, 1, 3, 4};
  int nused = 0;
  // Position 1: 5; position 2 and 4: undefined; position 3: gap; 5: 20 > cut.
  EXPECT_FLOAT_EQ(RMS2VEC(A, B, 4, 4, ia, ib, 5, nused, DIFFDEG, 10.0f), 5.0f);
  EXPECT_EQ(nused, 1);
  // Without index lists the elements are paired by place. Pairs 2 and 3 each hold a marker, which
  // leaves the differences 5 and 20.
  EXPECT_FLOAT_EQ(RMS3VEC(A, B, 4, nused, 100.0f), std::sqrt((25.0f + 400.0f) / 2.0f));
  EXPECT_EQ(nused, 2);
  // The markers and 50 drop out, while 4, equal to the cut-off, counts: (9 + 16) / 2 = 12.5.
  std::vector<float> D{3, -999, 4, 9999.9f, 50};
  EXPECT_FLOAT_EQ(RMS4VEC(D, 5, nused, 4.0f), std::sqrt(12.5f));
  EXPECT_EQ(nused, 2);
  // Periodic differences: 350 against 10 is 20 degrees apart, not 340.
  std::vector<float> a{10}, b{350};
  EXPECT_FLOAT_EQ(RMSVEC(a, b, 1, DIFFDEG), 20.0f);
  // A pair is taken when both indices are positive, so a gap or a negative index on either side
  // rejects it.
  EXPECT_TRUE(SELECT(1, 2));
  EXPECT_FALSE(SELECT(0, 2));
  EXPECT_FALSE(SELECT(3, -1));
}

// These measures compare distances inside one set with the same distances inside the other, so no
// superposition is needed and a rotation with a shift leaves them near 0. Four points have 6 pairs
// and three points have 3, the numbers seen in nused.
TEST_F(DistanceRms, RigidMotionKeepsDistancesAndSmallSetsWarn) {
  std::vector<float> x1{0, 1, 3, 2}, y1{0, 0, 1, 4}, z1{0, 2, 0, 1};
  std::vector<float> x2 = x1, y2 = y1, z2 = z1;
  float R[9];
  const float axis[3] = {1.0f / std::sqrt(3.0f), 1.0f / std::sqrt(3.0f), 1.0f / std::sqrt(3.0f)};
  SCR2MAT(axis, 0.7f, R);
  const float T[3] = {5, -2, 1};
  TRNSF1(x2, y2, z2, 4, R, T);
  EXPECT_NEAR(DRMSQ1(x1, y1, z1, x2, y2, z2, 4), 0.0f, 1e-5f);
  int nused = 0;
  EXPECT_NEAR(DRMSQ3(x1, y1, z1, x2, y2, z2, 4, 0.1f, nused), 0.0f, 1e-5f);
  EXPECT_EQ(nused, 6);
  // Identical sets with cut 0: every pair counts.
  EXPECT_EQ(DRMSQ3(x1, y1, z1, x1, y1, z1, 3, 0.0f, nused), 0.0f);
  EXPECT_EQ(nused, 3);
  // One stretched distance: pairs (1,2) differ by 1.
  std::vector<float> xs{0, 2}, ys{0, 0}, zs{0, 0}, xt{0, 3};
  EXPECT_FLOAT_EQ(DRMSQ1(xs, ys, zs, xt, ys, zs, 2), 1.0f);
  std::vector<float> p{0, 0, 0, 2, 0, 0}, q{0, 0, 0, 3, 0, 0};
  EXPECT_FLOAT_EQ(DRMSQ2(p, q, 2), 1.0f);

  // One point has no pair. The result is -1, which no real deviation can be, with a warning in the
  // log; nused keeps the caller's value, shown by the 77 below.
  EXPECT_EQ(DRMSQ1(x1, y1, z1, x2, y2, z2, 1), -1.0f);
  nused = 77;
  EXPECT_EQ(DRMSQ3(x1, y1, z1, x2, y2, z2, 1, 1.0f, nused), -1.0f);
  EXPECT_EQ(nused, 77);
  const std::string t = log_text();
  EXPECT_NE(t.find("drmsq1__W> n<2\n"), std::string::npos) << t;
  EXPECT_NE(t.find("drmsq3__W> n<2\n"), std::string::npos) << t;
}

TEST(Centroids, CentringAndMeans) {
  std::vector<float> x{1, 2, 3, 6}, y{0, 0, 4, 0}, z{-1, -1, -1, -1};
  std::vector<float> xc(4), yc(4), zc(4);
  float C[3];
  CENTR4(x, y, z, xc, yc, zc, 4, C);
  EXPECT_FLOAT_EQ(C[0], 3.0f);
  EXPECT_FLOAT_EQ(C[1], 1.0f);
  EXPECT_FLOAT_EQ(C[2], -1.0f);
  EXPECT_EQ(x[3], 6.0f);  // inputs stay
  EXPECT_NEAR(AVER1(xc, 4), 0.0f, 1e-6f);
  EXPECT_NEAR(AVER1(yc, 4), 0.0f, 1e-6f);
  float cx, cy, cz;
  // Point numbers count from 1: points 4 and 2 have x of 6 and 2, so the mean is 4.
  std::vector<int> ind{4, 2};
  AVER4(x, y, z, 4, ind, 2, cx, cy, cz);
  EXPECT_FLOAT_EQ(cx, 4.0f);
  EXPECT_FLOAT_EQ(cy, 0.0f);
  CENTR5(x, y, z, 4, cx, cy, cz);
  EXPECT_FLOAT_EQ(cx, 3.0f);
  // The centroid 3 was taken from the caller's own array: 1 - 3 = -2.
  EXPECT_FLOAT_EQ(x[0], -2.0f);
  // Empty sets: zero centroid, nothing moves.
  CENTR3(x, y, z, 0, C);
  EXPECT_EQ(C[0], 0.0f);
  EXPECT_EQ(x[0], -2.0f);
  // Two packed points, (1, 2, 3) and (3, 4, 5), have the centroid (2, 3, 4); the y of the second
  // becomes 4 - 3 = 1.
  std::vector<float> packed{1, 2, 3, 3, 4, 5};
  CENTR2(packed, 2, C);
  EXPECT_FLOAT_EQ(C[1], 3.0f);
  EXPECT_FLOAT_EQ(packed[4], 1.0f);
  float c1;
  std::vector<float> a{2, 4};
  CENTR1(a, 2, c1);
  EXPECT_FLOAT_EQ(c1, 3.0f);
  EXPECT_FLOAT_EQ(a[0], -1.0f);
}

TEST(Transforms, RotationTranslationAndUndefinedPoints) {
  // 90 degrees about z, stored by columns: x -> y, y -> -x.
  const float R[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  const float T[3] = {10, 20, 30};
  std::vector<float> x{1, -999, 1}, y{0, 5, -999}, z{0, 6, 2};
  // The first point (1, 0, 0) turns to (0, 1, 0) and is then shifted to (10, 21, 30): rotation
  // comes before translation.
  TRNSF1_UNDF(x, y, z, 3, R, T);
  EXPECT_FLOAT_EQ(x[0], 10.0f);
  EXPECT_FLOAT_EQ(y[0], 21.0f);
  EXPECT_FLOAT_EQ(z[0], 30.0f);
  // x undefined: untouched although y and z are ordinary numbers.
  EXPECT_EQ(x[1], -999.0f);
  EXPECT_EQ(y[1], 5.0f);
  EXPECT_EQ(z[1], 6.0f);
  // y undefined, x ordinary: transformed.
  EXPECT_FLOAT_EQ(x[2], 10.0f + 999.0f);
  EXPECT_FLOAT_EQ(y[2], 21.0f);
  std::vector<float> xo(1), yo(1), zo(1), xi{0}, yi{1}, zi{0};
  TRNSF3(xi, yi, zi, xo, yo, zo, 1, R, T);
  EXPECT_FLOAT_EQ(xo[0], 9.0f);
  EXPECT_FLOAT_EQ(yi[0], 1.0f);
  std::vector<float> p{1, 0, 0};
  TRNSF2(p, 1, R, T);
  EXPECT_FLOAT_EQ(p[1], 21.0f);
  std::vector<float> po(3);
  const std::vector<float> pin{0, 1, 0};
  // ROTAT2 turns without shifting, so (0, 1, 0) gives x = -1, where TRNSF3 above gave -1 + 10 = 9.
  ROTAT2(pin, po, 1, R);
  EXPECT_FLOAT_EQ(po[0], -1.0f);
  std::vector<int> ind{2};
  std::vector<float> tx{0, 0}, ty{0, 0}, tz{0, 0};
  // Only the listed point 2, counted from 1, is shifted; point 1 stays at the origin.
  TRANS3(tx, ty, tz, 2, 1, 2, 3, ind, 1);
  EXPECT_EQ(tx[0], 0.0f);
  EXPECT_EQ(tz[1], 3.0f);
}

TEST(Transforms, AxisRotationsFollowTheRightHandRule) {
  std::vector<float> x{1, 0, 2}, y{0, 0, 0}, z{0, 7, 0};
  const float ax = 0, ay = 0, az = 5;
  // The axis has length 5 and needs no scaling by the caller. The angle is in radians.
  SCROT1(x, y, z, 3, ax, ay, az, kPi / 2);
  EXPECT_NEAR(x[0], 0.0f, 1e-6f);
  EXPECT_NEAR(y[0], 1.0f, 1e-6f);
  EXPECT_NEAR(z[1], 7.0f, 1e-6f);  // on the axis: does not move
  EXPECT_NEAR(y[2], 2.0f, 1e-6f);
  float bx = 0, by = 0, bz = 5;
  std::vector<int> ind{1};
  // Point 1, now at (0, 1), turns to (-1, 0). Point 3 is at (0, 2) and would get x = -2 if the
  // list were ignored.
  SCROT3(x, y, z, 3, bx, by, bz, kPi / 2, ind, 1);
  EXPECT_EQ(bz, 1.0f);  // the caller's axis is normalised
  EXPECT_NEAR(x[0], -1.0f, 1e-6f);
  EXPECT_NEAR(x[2], 0.0f, 1e-6f);  // not in the list: unchanged
  const float axis[3] = {0, 0, 1};
  std::vector<float> p{1, 0, 0, 0, 1, 0};
  // Input and output are the same array, so the three coordinates of a point must be read before
  // the first of them is overwritten.
  SCROT2(p, p, 2, axis, kPi / 2);  // in place
  EXPECT_NEAR(p[1], 1.0f, 1e-6f);
  EXPECT_NEAR(p[3], -1.0f, 1e-6f);
  float R[9];
  ROTMAT(axis, kPi / 2, R);
  EXPECT_NEAR(R[1], 1.0f, 1e-6f);   // R(2,1)
  EXPECT_NEAR(R[3], -1.0f, 1e-6f);  // R(1,2)
}

TEST(Vectors, NormAnglesAndMatrixAngles) {
  float x = 0, y = 3, z = 4;
  NORML1(x, y, z);
  EXPECT_FLOAT_EQ(y, 0.6f);
  EXPECT_FLOAT_EQ(z, 0.8f);
  const float a[3] = {1, 0, 0}, b[3] = {0, 2, 0};
  // The second vector has length 2, so ANGLE2 must allow for the lengths itself.
  EXPECT_FLOAT_EQ(ANGLE2(a, b), kPi / 2);
  EXPECT_FLOAT_EQ(ANGLE2(a, a), 0.0f);
  float c[3];
  VECTR2(a, b, c);
  EXPECT_EQ(c[2], 2.0f);
  EXPECT_EQ(SCALR2(a, b), 0.0f);
  EXPECT_EQ(VSIZE2(b), 2.0f);
  EXPECT_EQ(DIST2(a, b), std::sqrt(5.0f));
  EXPECT_EQ(DIST1SQ(0, 0, 0, 1, 2, 2), 9.0f);

  const float I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float ang[3];
  ROTPHI(I, ang);
  EXPECT_EQ(ang[0], 0.0f);
  EXPECT_EQ(ang[1], 0.0f);
  EXPECT_EQ(ang[2], 0.0f);
  // R(3,1) = -1: the pole.
  const float P[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  // At the pole the x and z rotations turn about the same line and cannot be told apart, so the
  // first angle is set to 0; the third is not checked here.
  ROTPHI(P, ang);
  EXPECT_EQ(ang[0], 0.0f);
  EXPECT_EQ(ang[1], 90.0f);
  // Rz(30) Ry(20) Rx(10) gives back (10, 20, 30).
  float rx[9], ry[9], rz[9], t1[9], r[9];
  const float ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
  SCR2MAT(ex, RADIANS2(10), rx);
  SCR2MAT(ey, RADIANS2(20), ry);
  SCR2MAT(ez, RADIANS2(30), rz);
  // The four sizes after the arrays are rows and columns of the two factors, followed by the array
  // dimensions. The x rotation stands rightmost in the product and so acts first, the order that
  // ROTPHI takes apart.
  MMULT(ry, rx, t1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3);
  MMULT(rz, t1, r, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3);
  ROTPHI(r, ang);
  EXPECT_NEAR(ang[0], 10.0f, 1e-3f);
  EXPECT_NEAR(ang[1], 20.0f, 1e-3f);
  EXPECT_NEAR(ang[2], 30.0f, 1e-3f);
}

// Fixed-text stops: text to the log and standard error, exit status 1.
namespace {
// The vector is not zero: a length of 1e-9 is already too short to be normalised.
void norml1_of_tiny_vector() {
  float x = 0, y = 0, z = 1e-9f;
  NORML1(x, y, z);
}
// The expected text is that of NORML1, because SCROT1 normalises its axis and a zero axis stops
// there.
void scrot1_about_zero_axis() {
  std::vector<float> x{1}, y{1}, z{1};
  SCROT1(x, y, z, 1, 0, 0, 0, 1.0f);
}
// Where DRMSQ1 and DRMSQ3 warn and return -1 for a single point, DRMSQ2 ends the program.
void drmsq2_of_one_point() {
  std::vector<float> p{0, 0, 0};
  DRMSQ2(p, p, 1);
}
}  // namespace

// Each call runs in a child process, so its exit does not end the test program. The texts are
// regular expressions matched against standard error, hence the escaped brackets and dots.
TEST(GeometryDeath, FixedTextStops) {
  EXPECT_EXIT(norml1_of_tiny_vector(), ::testing::ExitedWithCode(1), "norml1_E> size < tenm8\\.");
  EXPECT_EXIT(scrot1_about_zero_axis(), ::testing::ExitedWithCode(1), "norml1_E> size < tenm8\\.");
  EXPECT_EXIT(drmsq2_of_one_point(), ::testing::ExitedWithCode(1), "error\\[drmsq2\\]; n<2\\.");
}

// ---------------------------------------------------------------------------
// Matrices.

TEST_F(Matrix, ElementWiseProductsAndCopies) {
  // 2 x 3 in an array of leading dimension 3 (row 3 unused).
  std::vector<float> A{1, 4, 0, 2, 5, 0, 3, 6, 0};
  // Each element becomes the scalar minus itself, so a second call with the same scalar restores
  // the matrix: 1 - 3 = -2, then 1 - (-2) = 3.
  SSUB2(1.0f, A, 2, 3, 3, 3);
  EXPECT_EQ(A[6], -2.0f);  // 1 - 3
  SSUB2(1.0f, A, 2, 3, 3, 3);
  EXPECT_EQ(A[6], 3.0f);
  EXPECT_EQ(A[2], 0.0f);  // outside the leading part
  std::vector<float> C(9, 0.0f);
  SADD(10.0f, A, C, 2, 3, 3, 3, 3, 3);
  EXPECT_EQ(C[4], 15.0f);
  // The output is also the first operand; working element by element makes that possible: 15 - 5 =
  // 10.
  MSUB(C, A, C, 2, 3, 3, 3, 3, 3, 3, 3);
  EXPECT_EQ(C[4], 10.0f);
  // [1 2 3; 4 5 6] x [1 0; 0 1; 1 1] = [4 5; 10 11].
  const std::vector<float> B{1, 0, 1, 0, 1, 1};
  std::vector<float> P(4);
  MMULT(A, B, P, 2, 3, 3, 2, 3, 3, 3, 2, 2, 2);
  EXPECT_EQ(P, (std::vector<float>{4, 10, 5, 11}));
  EXPECT_EQ(lines_with("254"), 0);
  // Wrong row count of B: reported once, the product still uses 3.
  MMULT(A, B, P, 2, 3, 2, 2, 3, 3, 3, 2, 2, 2);
  EXPECT_EQ(lines_with("mmult___254"), 1);
  EXPECT_EQ(P, (std::vector<float>{4, 10, 5, 11}));
  std::vector<float> A2 = A;
  // The product replaces the first factor and keeps its leading dimension 3, so element (2,2) is
  // found at index 4.
  MMULT2(A2, B, 2, 3, 3, 2, 3, 3, 3, 2);
  EXPECT_EQ(A2[0], 4.0f);
  EXPECT_EQ(A2[4], 11.0f);
  std::vector<float> At(6);
  MTRANS(A, At, 2, 3, 3, 3, 3, 2);
  EXPECT_EQ(At[1], 2.0f);  // At(2,1) = A(1,2)
  std::vector<float> S{1, 2, 3, 4};
  MTRANS2(S, 2, 2, 2, 2);
  EXPECT_EQ(S, (std::vector<float>{1, 3, 2, 4}));
  // A B A' with B = identity is A A'.
  std::vector<float> I3(9), AAt(4);
  MID(I3, 3, 3);
  // The rows (1, 2, 3) and (4, 5, 6) give 1 + 4 + 9 = 14, 4 + 10 + 18 = 32 and 16 + 25 + 36 = 77.
  M3MULT(A, I3, AAt, 2, 3, 3, 3, 3, 3, 3, 3, 2, 2);
  EXPECT_EQ(AAt, (std::vector<float>{14, 32, 32, 77}));
  EXPECT_EQ(TRACEM(I3, 3, 3), 3.0f);
  EXPECT_EQ(TRACEM(I3, 0, 3), 0.0f);
  MZERO(I3, 3, 3, 3, 3);
  EXPECT_EQ(TRACEM(I3, 3, 3), 0.0f);
}

TEST_F(Matrix, SwapsAndPointCopies) {
  // Both strings keep their own lengths, as fixed-length text does: the longer value is cut to 2
  // characters and the shorter is padded with blanks to 6. The lost "CDEF" does not return when
  // SSWAP2 swaps back.
  std::string a = "ABCDEF", b = "XY";
  SWAP_C(a, b);
  EXPECT_EQ(a, "XY    ");
  EXPECT_EQ(b, "AB");
  bool p = true, q = false;
  SWAP_L(p, q);
  EXPECT_TRUE(q);
  // The plotting program's names: the same swaps, and the fills.
  SSWAP2(a, b);
  EXPECT_EQ(a, "AB    ");
  EXPECT_EQ(b, "XY");
  float r = 1, t = 2;
  // Three swaps in a row amount to one, so r ends with the value of t.
  SWAP(r, t);
  RSWAP(r, t);
  SWAP(r, t);
  EXPECT_EQ(r, 2.0f);
  std::vector<float> filled(4, 9.0f);
  VSET(filled, 3, -1.5f);
  EXPECT_EQ(filled, (std::vector<float>{-1.5f, -1.5f, -1.5f, 9.0f}));
  std::vector<int> ifilled(3, 9);
  IVSET(ifilled, 2, 4);
  EXPECT_EQ(ifilled, (std::vector<int>{4, 4, 9}));
  std::vector<float> x{1, 2, 3}, xo(3, 0.0f);
  std::vector<int> ind{3};
  // Point 3 is copied to the same place 3 of the output, not packed to the front; places not
  // listed keep their old value.
  VCOPY2(x, x, x, xo, xo, xo, ind, 1, 3);
  EXPECT_EQ(xo, (std::vector<float>{0, 0, 3}));
}

TEST_F(Lu, SolveInverseAndDeterminant) {
  // A = [2 1 1; 4 -6 0; -2 7 2], det = -16 (by columns below).
  const std::vector<float> A{2, 4, -2, 1, -6, 7, 1, 0, 2};
  // Along the first row: 2 x (-12) - 1 x 8 + 1 x (28 - 12) = -16.
  EXPECT_NEAR(DETM(A, 3, 3), -16.0f, 1e-4f);
  // Exchanging two rows negates the determinant.
  std::vector<float> Aswap = A;
  for (int j = 0; j < 3; ++j) std::swap(Aswap[3 * j], Aswap[3 * j + 2]);
  EXPECT_NEAR(DETM(Aswap, 3, 3), 16.0f, 1e-4f);
  std::vector<float> I3(9);
  MID(I3, 3, 3);
  EXPECT_EQ(DETM(I3, 3, 3), 1.0f);

  std::vector<float> Ainv(9), prod(9);
  MINV(A, Ainv, 3, 3, 3);
  MMULT(A, Ainv, prod, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(prod[3 * j + i], i == j ? 1.0f : 0.0f, 1e-5f);
  // An inverse written into a larger array: columns are not contiguous.
  std::vector<float> Ainv5(15, 7.0f);
  // With leading dimension 5, column j starts at 5 * j, and rows 4 and 5 are padding that must
  // keep its 7.
  MINV(A, Ainv5, 3, 3, 5);
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Ainv5[5 * j + i], Ainv[3 * j + i], 1e-6f);
    EXPECT_EQ(Ainv5[5 * j + 3], 7.0f);
  }
  // MINV2 in place, with a leading dimension larger than n.
  std::vector<float> W(16, 9.0f);
  MCOPY(A, W, 3, 3, 3, 3, 4, 4);
  MINV2(W, 3, 4);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(W[4 * j + i], Ainv[3 * j + i], 1e-5f);
  EXPECT_EQ(W[3], 9.0f);

  // A x = b with x = (1, 2, 3): b = (7, -8, 18).
  std::vector<float> lu = A, rhs{7, -8, 18};
  std::vector<int> indx(3);
  float d = 0;
  // LUDCMP overwrites the matrix with its factors and notes the row exchanges in indx; LUBKSB
  // needs both from the same call and replaces the right-hand side by the solution. d is the sign,
  // 1 or -1, that the exchanges give the determinant.
  LUDCMP(lu, 3, 3, indx, d);
  EXPECT_TRUE(d == 1.0f || d == -1.0f);
  LUBKSB(lu, 3, 3, indx, rhs);
  EXPECT_NEAR(rhs[0], 1.0f, 1e-5f);
  EXPECT_NEAR(rhs[1], 2.0f, 1e-5f);
  EXPECT_NEAR(rhs[2], 3.0f, 1e-5f);
}

TEST_F(Lu, SingularMatrixReportsEveryZeroRow) {
  const std::vector<float> Z(9, 0.0f);
  EXPECT_EQ(DETM(Z, 3, 3), 0.0f);
  EXPECT_EQ(lines_with("ludcmp__253"), 3);
  // The rows are (1, 2, 3), (0, 0, 0) and (2, 4, 6). The third is twice the first, yet only the
  // zero row is reported, which brings the count from 3 to 4.
  const std::vector<float> S{1, 0, 2, 2, 0, 4, 3, 0, 6};  // second row zero
  const float det = DETM(S, 3, 3);
  EXPECT_TRUE(std::isfinite(det));
  EXPECT_EQ(lines_with("ludcmp__253"), 4);
}

TEST_F(Eigen, JacobiOfDiagonalReturnsAtOnce) {
  std::vector<float> A{3, 0, 0, 0, -1, 0, 0, 0, 2}, D(3), V(9);
  int nrot = -1;
  JACOBI(A, 3, 3, D, V, nrot);
  EXPECT_EQ(nrot, 0);
  // JACOBI leaves the eigenvalues in the order of the diagonal; the descending order comes from
  // EIGSRT and is seen in the results of MEIGNS.
  EXPECT_EQ(D, (std::vector<float>{3, -1, 2}));
  EXPECT_EQ(V, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST_F(Eigen, SortedTwoByTwoAndMatrixGivenBack) {
  std::vector<float> A{2, 1, 1, 2}, D(2), V(4);
  MEIGNS(A, D, V, 2, 2);
  EXPECT_NEAR(D[0], 3.0f, 1e-6f);
  EXPECT_NEAR(D[1], 1.0f, 1e-6f);
  EXPECT_NEAR(V[0], V[1], 1e-6f);
  // An eigenvector is fixed only up to its sign, so the magnitude is compared here and the
  // relation between the components in the lines around it.
  EXPECT_NEAR(std::fabs(V[0]), 1.0f / std::sqrt(2.0f), 1e-6f);
  EXPECT_NEAR(V[2], -V[3], 1e-6f);
  EXPECT_EQ(A, (std::vector<float>{2, 1, 1, 2}));
}

TEST_F(Eigen, LargerSymmetricMatrixInALargerArray) {
  // 3 x 3 in a 5 x 5 array; A v = lambda v for every column, descending.
  const int np = 5;
  std::vector<float> A(25, 0.0f);
  const float a[3][3] = {{4, 1, -2}, {1, 2, 0}, {-2, 0, 3}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) A[j * np + i] = a[i][j];
  std::vector<float> D(3), V(25);
  MEIGNS(A, D, V, 3, np);
  EXPECT_GE(D[0], D[1]);
  EXPECT_GE(D[1], D[2]);
  // The eigenvalues add up to the trace, 4 + 2 + 3 = 9.
  EXPECT_NEAR(D[0] + D[1] + D[2], 9.0f, 1e-5f);
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i) {
      float av = 0;
      // V has the same leading dimension as A, so component j of eigenvector k is at k * np + j.
      for (int j = 0; j < 3; ++j) av += a[i][j] * V[k * np + j];
      EXPECT_NEAR(av, D[k] * V[k * np + i], 1e-5f);
    }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(A[j * np + i], a[i][j]);
}

TEST_F(Eigen, SortTakesTheLastOfEqualMaxima) {
  std::vector<float> D{1, 3, 3};
  std::vector<float> V{1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Taking the first of the equal maxima would give the same D but another order of the columns,
  // so the order is seen in V alone.
  EIGSRT(D, V, 3, 3);
  EXPECT_EQ(D, (std::vector<float>{3, 3, 1}));
  // The first column went to the third place and the third to the first.
  EXPECT_EQ(V, (std::vector<float>{0, 0, 1, 0, 1, 0, 1, 0, 0}));
}

TEST_F(Eigen, NormaliseBySquaredLength) {
  std::vector<float> V{2, 0, 0, 0, 3, 4, 1, 1, 1};
  // The division is by the squared length, so the columns do not become unit vectors: 2 / 4 = 0.5,
  // and 3 / (9 + 16) = 3 / 25.
  EIGNORM(V, 3, 3);
  EXPECT_FLOAT_EQ(V[0], 0.5f);
  EXPECT_FLOAT_EQ(V[4], 3.0f / 25.0f);
}

TEST_F(Eigen, NoConvergenceIsReportedAndTheLastResultsStand) {
  // A number that is not a number never lets the off-diagonal sum vanish.
  std::vector<float> A{1, NAN, NAN, 1}, D(2), V(4);
  int nrot = 0;
  // Failing to converge does not stop the program: the call returns, the log holds one message,
  // and D can still be read.
  JACOBI(A, 2, 2, D, V, nrot);
  EXPECT_EQ(lines_with("jacobi__212"), 1);
  // No rotation can be made; the diagonal stands as the eigenvalues.
  EXPECT_EQ(nrot, 0);
  EXPECT_EQ(D, (std::vector<float>{1, 1}));
}

// ALGEBRA_ROUTINES: undefined values, angles, guarded division, coordinate
// geometry, matrices, LU decomposition and the cyclic Jacobi method.
// All arithmetic is single precision, sums run in index order.
#include "routines/algebra_routines.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/scratch.h"
#include "support/stop.h"
#include "support/units.h"

namespace ALGEBRA_ROUTINES {

namespace {

// 0-based offset of element (i, j) of a column-stored matrix.
inline std::size_t at(int i, int j, int ld) {
  // Indices are 1-based and columns lie one after another, ld elements apart: element (2, 3) with
  // ld = 4 is at 2 * 4 + 1 = 9. Both factors are widened before the product, so a large matrix
  // does not overflow int.
  return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(i - 1);
}

// Truncating remainder: the sign of x, magnitude below the period.
inline float trunc_rem(float x, float period) { return std::fmod(x, period); }

// One correction in each direction into [-half, half].
inline float wrap_once(float r, float period, float half) {
  // A value already within one period of zero needs only this single step: with period 360, 190
  // becomes -170 and -190 becomes 170. Both tests are strict, so -half and +half themselves stay
  // as they are.
  if (r < -half) r += period;
  if (r > half) r -= period;
  return r;
}

// The work arrays of the matrix routines stay on the stack up to this size.
constexpr std::size_t kInline = 256;

}  // namespace

// ===========================================================================
// Undefined values, angles and guarded arithmetic.

float ANGDEG(float x) {
  if (UNDEFINED_R(x)) return UNDEF_R;
  // The remainder removes whole turns first, which leaves a magnitude below 360 for the single
  // correction. 540 gives 180 and stays 180, while 550 gives 190 and then -170.
  return wrap_once(trunc_rem(x, 360.0f), 360.0f, 180.0f);
}

float ANGRAD(float x) {
  if (UNDEFINED_R(x)) return UNDEF_R;
  return wrap_once(trunc_rem(x, TWO_PI_R), TWO_PI_R, PI_R);
}

// Scales only: a result beyond 180 keeps its full turns, where DEGREES goes on to fold it through
// ANGDEG.
float DEGREES2(float x) { return UNDEFINED_R(x) ? UNDEF_R : x * DEG_PER_RAD; }

float DEGREES(float x) {
  if (UNDEFINED_R(x)) return UNDEF_R;
  const float d = x * DEG_PER_RAD;
  return ANGDEG(d);
}

float RADIANS2(float x) { return UNDEFINED_R(x) ? UNDEF_R : x * RAD_PER_DEG; }

// The undefined test comes before the scaling, so that the marker is handed on as UNDEF_R and not
// multiplied into an ordinary-looking number.
float RADIANS(float x) {
  if (UNDEFINED_R(x)) return UNDEF_R;
  const float r = x * RAD_PER_DEG;
  return ANGRAD(r);
}

float DIFFDEG(float a, float b) {
  if (UNDEFINED_R(a) || UNDEFINED_R(b)) return UNDEF_R;
  // Each angle is reduced on its own before the subtraction. For a = 350 and b = 10 the difference
  // 340 is corrected to -20, the short way round. Two arguments within -180 to 180 differ by at
  // most 360, which one correction brings into range.
  return wrap_once(trunc_rem(a, 360.0f) - trunc_rem(b, 360.0f), 360.0f, 180.0f);
}

float DIFFRAD(float a, float b) {
  if (UNDEFINED_R(a) || UNDEFINED_R(b)) return UNDEF_R;
  return DIFFRAD2(a, b);
}

// Has no test for undefined values; DIFFRAD makes it before calling here, and a direct caller has
// to make sure that both angles are defined.
float DIFFRAD2(float a, float b) {
  return wrap_once(trunc_rem(a, TWO_PI_R) - trunc_rem(b, TWO_PI_R), TWO_PI_R, PI_R);
}

float DIFF(float a, float b) {
  if (UNDEFINED_R(a) || UNDEFINED_R(b)) return UNDEF_R;
  return a - b;
}

float JOULES(float x) { return UNDEFINED_R(x) ? UNDEF_R : x * JOULES_PER_CAL; }

float DIVIDE3(float x) {
  // Raises the magnitude to DIVIDE_FLOOR and puts the sign back afterwards, so the result can be
  // used as a divisor. Zero counts as positive and gives +DIVIDE_FLOOR.
  float g = std::max(std::fabs(x), DIVIDE_FLOOR);
  return x < 0.0f ? -g : g;
}

// Returns the guarded divisor, not a quotient: the caller does the division itself. ierr is set on
// both paths, so it need not be cleared beforehand.
float DIVIDE(float x, int& ierr) {
  const float g = DIVIDE3(x);
  if (std::fabs(x) < DIVIDE_FLOOR) {
    // Reported only; the stop override 0 keeps it from counting as an error.
    IO_ROUTINES::WRTMSG(213, "divide", {.stop = 0, .R1 = x});
    ierr = 1;
  } else {
    ierr = 0;
  }
  return g;
}

// The quotient is replaced by 0 for a tiny denominator, whatever a is. This differs from dividing
// by DIVIDE3(b), which would give a very large number instead.
float DIVIDE2(float a, float b) { return std::fabs(b) < DIVIDE_FLOOR ? 0.0f : a / b; }

// ===========================================================================
// RMS deviations.

float RMSQ1(CRVec A, CRVec B, int n) {
  if (n < 1) return 0.0f;
  float s = 0.0f;
  for (int k = 0; k < n; ++k) {
    const float d = B[k] - A[k];
    s += d * d;
  }
  return std::sqrt(s / static_cast<float>(n));
}

float RMSQ2(CRVec P, CRVec Q, int n) {
  if (n < 1) return 0.0f;
  float s = 0.0f;
  // P and Q hold packed x, y, z triples, so point k starts at offset 3k. The sum is divided by the
  // number of points, not by the 3n coordinates.
  for (int k = 0; k < n; ++k) s += DIST1SQ(P[3 * k], P[3 * k + 1], P[3 * k + 2], Q[3 * k], Q[3 * k + 1], Q[3 * k + 2]);
  return std::sqrt(s / static_cast<float>(n));
}

float RMSQ3(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int n) {
  if (n < 1) return 0.0f;
  float s = 0.0f;
  for (int k = 0; k < n; ++k) s += DIST1SQ(X1[k], Y1[k], Z1[k], X2[k], Y2[k], Z2[k]);
  return std::sqrt(s / static_cast<float>(n));
}

float RMSQ4(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int n, float cut, int& nused) {
  // Comparing squares avoids a square root for each pair. Pairs beyond the cutoff drop out of both
  // the sum and the count, so the mean is over nused pairs; a result of 0 with nused = 0 means
  // that nothing qualified, not a perfect fit.
  const float cut2 = cut * cut;
  float s = 0.0f;
  nused = 0;
  for (int k = 0; k < n; ++k) {
    const float d2 = DIST1SQ(X1[k], Y1[k], Z1[k], X2[k], Y2[k], Z2[k]);
    if (d2 <= cut2) {
      s += d2;
      ++nused;
    }
  }
  return nused > 0 ? std::sqrt(s / static_cast<float>(nused)) : 0.0f;
}

float RMSQ7(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int /*ndecl*/, CIVec IND, int n,
            float cut, int& nused) {
  const float cut2 = cut * cut;
  float s = 0.0f;
  nused = 0;
  for (int k = 0; k < n; ++k) {
    // IND holds 1-based point numbers, and the same number selects the point in both sets. A
    // number listed twice is counted twice.
    const int i = IND[k] - 1;
    const float d2 = DIST1SQ(X1[i], Y1[i], Z1[i], X2[i], Y2[i], Z2[i]);
    if (d2 <= cut2) {
      s += d2;
      ++nused;
    }
  }
  return nused > 0 ? std::sqrt(s / static_cast<float>(nused)) : 0.0f;
}

// Gives the largest distance between paired points, not a mean. Starting from 0 makes an empty set
// return 0.
float RMSQ6(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int n) {
  float dmax = 0.0f;
  for (int k = 0; k < n; ++k) dmax = std::max(dmax, DIST1(X1[k], Y1[k], Z1[k], X2[k], Y2[k], Z2[k]));
  return dmax;
}

// Two passes: the mean first, then the squared deviations from it. The divisor is n, not n - 1, so
// this is the population standard deviation: the values 1 and 3 give 1.
float RMSQ5(CRVec A, int n) {
  if (n < 1) return 0.0f;
  float s = 0.0f;
  for (int k = 0; k < n; ++k) s += A[k];
  const float m = s / static_cast<float>(n);
  float v = 0.0f;
  for (int k = 0; k < n; ++k) v += (A[k] - m) * (A[k] - m);
  return std::sqrt(v / static_cast<float>(std::max(n, 1)));
}

// ===========================================================================
// Distance RMS.  The pair count n(n-1)/2 is taken in 64 bits, so that large
// sets cannot overflow it.

float DRMSQ1(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int n) {
  // At least one pair is needed, or the pair count below would be 0. The -1 cannot be mistaken for
  // a result, since a root is never negative.
  if (n < 2) {
    velk::units::write_line(6, "drmsq1__W> n<2");
    return -1.0f;
  }
  float s = 0.0f;
  for (int i = 0; i < n - 1; ++i) {
    for (int j = i + 1; j < n; ++j) {
      // Compares distances within each set, so no superposition is needed beforehand: moving or
      // rotating either set as a whole leaves d1 and d2 the same apart from rounding. The cost
      // grows with the square of n.
      const float d1 = DIST1(X1[i], Y1[i], Z1[i], X1[j], Y1[j], Z1[j]);
      const float d2 = DIST1(X2[i], Y2[i], Z2[i], X2[j], Y2[j], Z2[j]);
      s += (d1 - d2) * (d1 - d2);
    }
  }
  // The cast has to stand before the product: n = 46342 already gives n(n-1) = 2147534622, more
  // than a 32-bit int holds.
  const std::int64_t m = static_cast<std::int64_t>(n) * (n - 1) / 2;
  return std::sqrt(s / static_cast<float>(m));
}

float DRMSQ2(CRVec P, CRVec Q, int n) {
  // Too few points go to fixed_stop here, whereas DRMSQ1 and DRMSQ3 log a warning and return -1.
  if (n < 2) velk::fixed_stop("error[drmsq2]; n<2.");
  float s = 0.0f;
  for (int i = 0; i < n - 1; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const float d1 = DIST1(P[3 * i], P[3 * i + 1], P[3 * i + 2], P[3 * j], P[3 * j + 1], P[3 * j + 2]);
      const float d2 = DIST1(Q[3 * i], Q[3 * i + 1], Q[3 * i + 2], Q[3 * j], Q[3 * j + 1], Q[3 * j + 2]);
      s += (d1 - d2) * (d1 - d2);
    }
  }
  const std::int64_t m = static_cast<std::int64_t>(n) * (n - 1) / 2;
  return std::sqrt(s / static_cast<float>(m));
}

float DRMSQ3(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int n, float cut, int& nused) {
  if (n < 2) {
    velk::units::write_line(6, "drmsq3__W> n<2");
    return -1.0f;
  }
  float s = 0.0f;
  nused = 0;
  for (int i = 0; i < n - 1; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const float d1 = DIST1(X1[i], Y1[i], Z1[i], X1[j], Y1[j], Z1[j]);
      const float d2 = DIST1(X2[i], Y2[i], Z2[i], X2[j], Y2[j], Z2[j]);
      const float v = d1 - d2;
      // The cutoff applies to the difference of the two distances, not to the distances
      // themselves, so a far-apart pair still counts if both sets agree on it.
      if (std::fabs(v) <= cut) {
        s += v * v;
        ++nused;
      }
    }
  }
  return nused > 0 ? std::sqrt(s / static_cast<float>(nused)) : 0.0f;
}

// ===========================================================================
// Centroids and means.

float AVER1(CRVec A, int n) {
  if (n <= 0) return 0.0f;
  float s = 0.0f;
  for (int k = 0; k < n; ++k) s += A[k];
  return s / static_cast<float>(n);
}

void AVER2(CRVec P, int n, Vec3 C) {
  // The sums are built up in C itself, so it must be cleared first; this also makes the origin the
  // result for an empty set.
  C[0] = C[1] = C[2] = 0.0f;
  if (n <= 0) return;
  for (int k = 0; k < n; ++k) {
    C[0] += P[3 * k];
    C[1] += P[3 * k + 1];
    C[2] += P[3 * k + 2];
  }
  for (float& c : C) c /= static_cast<float>(n);
}

void AVER3(CRVec X, CRVec Y, CRVec Z, int n, Vec3 C) {
  C[0] = AVER1(X, n);
  C[1] = AVER1(Y, n);
  C[2] = AVER1(Z, n);
}

void AVER4(CRVec X, CRVec Y, CRVec Z, int /*ndecl*/, CIVec IND, int n, float& cx, float& cy, float& cz) {
  float sx = 0.0f, sy = 0.0f, sz = 0.0f;
  for (int k = 0; k < n; ++k) {
    // IND is a list of 1-based point numbers. The divisor is the length of the list, so a repeated
    // point weighs more in the centroid.
    const int i = IND[k] - 1;
    sx += X[i];
    sy += Y[i];
    sz += Z[i];
  }
  // An empty list gives the origin rather than a division by zero.
  const float fn = static_cast<float>(std::max(n, 1));
  cx = sx / fn;
  cy = sy / fn;
  cz = sz / fn;
}

// Hands the subtracted mean back in c, so the caller can undo the shift by adding it again. With n
// = 0 the mean is 0 and nothing moves.
void CENTR1(RVec A, int n, float& c) {
  c = AVER1(A, n);
  for (int k = 0; k < n; ++k) A[k] -= c;
}

void CENTR2(RVec P, int n, Vec3 C) {
  AVER2(P, n, C);
  for (int k = 0; k < n; ++k) {
    P[3 * k] -= C[0];
    P[3 * k + 1] -= C[1];
    P[3 * k + 2] -= C[2];
  }
}

void CENTR3(RVec X, RVec Y, RVec Z, int n, Vec3 C) {
  AVER3(X, Y, Z, n, C);
  for (int k = 0; k < n; ++k) {
    X[k] -= C[0];
    Y[k] -= C[1];
    Z[k] -= C[2];
  }
}

void CENTR4(CRVec X, CRVec Y, CRVec Z, RVec XC, RVec YC, RVec ZC, int n, Vec3 C) {
  // The centroid is complete before the first output is written, and each output element depends
  // only on the input element of the same index. X, Y and Z stay unchanged when the outputs are
  // separate arrays.
  AVER3(X, Y, Z, n, C);
  for (int k = 0; k < n; ++k) {
    XC[k] = X[k] - C[0];
    YC[k] = Y[k] - C[1];
    ZC[k] = Z[k] - C[2];
  }
}

void CENTR5(RVec X, RVec Y, RVec Z, int n, float& cx, float& cy, float& cz) {
  float C[3];
  CENTR3(X, Y, Z, n, C);
  cx = C[0];
  cy = C[1];
  cz = C[2];
}

// ===========================================================================
// Translations and rotations.

void TRANS1(RVec X, RVec Y, RVec Z, int n, float tx, float ty, float tz) {
  for (int k = 0; k < n; ++k) {
    X[k] += tx;
    Y[k] += ty;
    Z[k] += tz;
  }
}

void TRANS2(RVec P, int n, CVec3 T) {
  for (int k = 0; k < n; ++k) {
    P[3 * k] += T[0];
    P[3 * k + 1] += T[1];
    P[3 * k + 2] += T[2];
  }
}

void TRANS3(RVec X, RVec Y, RVec Z, int /*ndecl*/, float tx, float ty, float tz, CIVec IND, int n) {
  for (int k = 0; k < n; ++k) {
    // The shift is applied in place for each list entry, so a point number that occurs twice in
    // IND is moved twice.
    const int i = IND[k] - 1;
    X[i] += tx;
    Y[i] += ty;
    Z[i] += tz;
  }
}

namespace {
// p' = R p + t for one point; R by columns.
inline void apply(CMat3 R, float tx, float ty, float tz, float& x, float& y, float& z) {
  // The old coordinates are saved because x is overwritten before y and z are computed, and all
  // three results need the original point. R is stored by columns, so row 1 of the matrix is R[0],
  // R[3], R[6].
  const float px = x, py = y, pz = z;
  x = R[0] * px + R[3] * py + R[6] * pz + tx;
  y = R[1] * px + R[4] * py + R[7] * pz + ty;
  z = R[2] * px + R[5] * py + R[8] * pz + tz;
}
}  // namespace

void ROTAT1(RVec X, RVec Y, RVec Z, int n, CMat3 R) {
  for (int k = 0; k < n; ++k) apply(R, 0.0f, 0.0f, 0.0f, X[k], Y[k], Z[k]);
}

void ROTAT2(CRVec P, RVec PO, int n, CMat3 R) {
  for (int k = 0; k < n; ++k) {
    // The point goes through local copies, so P is only read, and PO may be the same array as P.
    float x = P[3 * k], y = P[3 * k + 1], z = P[3 * k + 2];
    apply(R, 0.0f, 0.0f, 0.0f, x, y, z);
    PO[3 * k] = x;
    PO[3 * k + 1] = y;
    PO[3 * k + 2] = z;
  }
}

void TRNSF1(RVec X, RVec Y, RVec Z, int n, CMat3 R, CVec3 T) {
  for (int k = 0; k < n; ++k) apply(R, T[0], T[1], T[2], X[k], Y[k], Z[k]);
}

// A skipped point keeps all three coordinates, so its undefined marker survives the move and later
// steps can still recognise it.
void TRNSF1_UNDF(RVec X, RVec Y, RVec Z, int n, CMat3 R, CVec3 T) {
  // Only x marks a point that could not be placed.
  for (int k = 0; k < n; ++k)
    if (DEFINED_R(X[k])) apply(R, T[0], T[1], T[2], X[k], Y[k], Z[k]);
}

void TRNSF2(RVec P, int n, CMat3 R, CVec3 T) {
  for (int k = 0; k < n; ++k) apply(R, T[0], T[1], T[2], P[3 * k], P[3 * k + 1], P[3 * k + 2]);
}

void TRNSF3(CRVec X, CRVec Y, CRVec Z, RVec XO, RVec YO, RVec ZO, int n, CMat3 R, CVec3 T) {
  for (int k = 0; k < n; ++k) {
    float x = X[k], y = Y[k], z = Z[k];
    apply(R, T[0], T[1], T[2], x, y, z);
    XO[k] = x;
    YO[k] = y;
    ZO[k] = z;
  }
}

void SCR2MAT(CVec3 A, float angle, Mat3 R) {
  // Builds the matrix from axis and angle (in radians) by Rodrigues' formula. A must be a unit
  // vector, as it is not normalised here; otherwise the result is not a rotation. Axis (0, 0, 1)
  // with a quarter turn gives R[1] = 1 and R[3] = -1, which takes the x axis to the y axis.
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  const float a1 = A[0], a2 = A[1], a3 = A[2];
  R[0] = t * a1 * a1 + c;       // (1,1)
  R[1] = t * a1 * a2 + s * a3;  // (2,1)
  R[2] = t * a1 * a3 - s * a2;  // (3,1)
  R[3] = t * a1 * a2 - s * a3;  // (1,2)
  R[4] = t * a2 * a2 + c;       // (2,2)
  R[5] = t * a2 * a3 + s * a1;  // (3,2)
  R[6] = t * a1 * a3 + s * a2;  // (1,3)
  R[7] = t * a2 * a3 - s * a1;  // (2,3)
  R[8] = t * a3 * a3 + c;       // (3,3)
}

void ROTMAT(CVec3 A, float angle, Mat3 R) { SCR2MAT(A, angle, R); }

namespace {
// Right-hand rotation of one point about the unit axis a.
inline void rotate_about(float ax, float ay, float az, float c, float s, float& x, float& y, float& z) {
  // Everything that depends on the old point is computed before x, y and z are overwritten. e is
  // the component along the axis; the part of the point parallel to the axis stays fixed, and only
  // the rest turns.
  float wx, wy, wz;
  VECTR1(ax, ay, az, x, y, z, wx, wy, wz);
  const float e = ax * x + ay * y + az * z;
  const float t = 1.0f - c;
  const float px = x, py = y, pz = z;
  x = px + (e * ax - px) * t + wx * s;
  y = py + (e * ay - py) * t + wy * s;
  z = pz + (e * az - pz) * t + wz * s;
}
}  // namespace

void SCROT1(RVec X, RVec Y, RVec Z, int n, float ax, float ay, float az, float angle) {
  // The axis is normalised in local copies, so the caller's values stay as they were. NORML1
  // rejects an axis of almost zero length, even when n is 0.
  float ux = ax, uy = ay, uz = az;
  NORML1(ux, uy, uz);
  const float c = std::cos(angle), s = std::sin(angle);
  for (int k = 0; k < n; ++k) rotate_about(ux, uy, uz, c, s, X[k], Y[k], Z[k]);
}

void SCROT2(std::span<const float> P, RVec PO, int n, CVec3 A, float angle) {
  // A is used as given and has to be a unit vector already; SCROT1 and SCROT3 normalise theirs.
  const float c = std::cos(angle), s = std::sin(angle);
  for (int k = 0; k < n; ++k) {
    float x = P[3 * k], y = P[3 * k + 1], z = P[3 * k + 2];
    rotate_about(A[0], A[1], A[2], c, s, x, y, z);
    PO[3 * k] = x;
    PO[3 * k + 1] = y;
    PO[3 * k + 2] = z;
  }
}

void SCROT3(RVec X, RVec Y, RVec Z, int /*ndecl*/, float& ax, float& ay, float& az, float angle, CIVec IND, int n) {
  // The axis arguments are references, so the caller gets the normalised axis back. A point listed
  // twice in IND is rotated twice.
  NORML1(ax, ay, az);
  const float c = std::cos(angle), s = std::sin(angle);
  for (int k = 0; k < n; ++k) {
    const int i = IND[k] - 1;
    rotate_about(ax, ay, az, c, s, X[i], Y[i], Z[i]);
  }
}

// ===========================================================================
// 3-vectors.

void NORML1(float& x, float& y, float& z) {
  const float size = std::sqrt(x * x + y * y + z * z);
  // The test protects the divisions below from a vector without a usable direction.
  if (size < 1e-8f) velk::fixed_stop("norml1_E> size < tenm8.");
  x /= size;
  y /= size;
  z /= size;
}

float ANGLE2(CVec3 A, CVec3 B) {
  // A zero-length vector gives 0; rounding beyond +-1 is clamped.
  const float den = VSIZE2(A) * VSIZE2(B);
  if (den == 0.0f) return 0.0f;
  // The clamp matters for parallel vectors, where rounding can give a cosine such as 1.0000001 and
  // acos would return a value that is not a number. The angle is in radians, from 0 to pi.
  return std::acos(std::clamp(SCALR2(A, B) / den, -1.0f, 1.0f));
}

void ROTPHI(CMat3 R, Vec3 ANG) {
  // Reads the matrix as a rotation about x by ANG[0], then y by ANG[1], then z by ANG[2], in
  // degrees, so that r31 is minus the sine of the middle angle.
  const float r11 = R[0], r21 = R[1], r31 = R[2], r12 = R[3], r22 = R[4], r32 = R[5], r33 = R[8];
  // Near a pole r11, r21, r32 and r33 all vanish and only a combination of the first and last
  // angles is determined. An r31 that rounding has pushed past 1 in magnitude also lands here, so
  // asin below never gets an argument outside its range.
  if (1.0f - std::fabs(r31) < 0.00001f) {
    // The middle angle is at a pole: the first angle is set to 0.
    ANG[0] = 0.0f;
    ANG[1] = r31 > 0.0f ? -90.0f : 90.0f;
    ANG[2] = std::atan2(-r12, r22) * DEG_PER_RAD;
  } else {
    ANG[1] = std::asin(-r31) * DEG_PER_RAD;
    ANG[2] = std::atan2(r21, r11) * DEG_PER_RAD;
    ANG[0] = std::atan2(r32, r33) * DEG_PER_RAD;
  }
}

// ===========================================================================
// RMS of lists of values.

float ERRVEC(CRVec A, int n) {
  if (n < 1) return 0.0f;
  // The standard deviation divided by the root of the count: the standard error of the mean. The
  // values 1 and 3 give 1 / 1.414 = 0.707.
  return RMSQ5(A, n) / std::sqrt(static_cast<float>(n));
}

float RMSVEC(CRVec A, CRVec B, int n, RealFn2 f) {
  if (n < 1) return 0.0f;
  float s = 0.0f;
  for (int k = 0; k < n; ++k) {
    // The arguments go in as B first, then A, which fixes the sign seen by f. Squaring removes the
    // sign of the result, but f itself may depend on the order.
    const float v = f(B[k], A[k]);
    s += v * v;
  }
  return std::sqrt(s / static_cast<float>(n));
}

float RMS2VEC(CRVec A, CRVec B, int /*nda*/, int /*ndb*/, CIVec IA, CIVec IB, int n, int& nused, RealFn2 f,
              float cut) {
  float s = 0.0f;
  nused = 0;
  for (int k = 0; k < n; ++k) {
    const int ia = IA[k], ib = IB[k];
    // An entry of 0 or below in either list means that there is no partner. It has to be skipped
    // before the index is used, because the lists are 1-based and ia - 1 would point in front of
    // the array.
    if (ia <= 0 || ib <= 0) continue;
    const float a = A[ia - 1], b = B[ib - 1];
    if (UNDEFINED_R(a) || UNDEFINED_R(b)) continue;
    const float v = f(b, a);
    if (std::fabs(v) <= cut) {
      s += v * v;
      ++nused;
    }
  }
  return nused > 0 ? std::sqrt(s / static_cast<float>(nused)) : 0.0f;
}

float RMS3VEC(CRVec A, CRVec B, int n, int& nused, float cut) {
  float s = 0.0f;
  nused = 0;
  for (int k = 0; k < n; ++k) {
    // Undefined entries must go before the subtraction: two undefined values would otherwise
    // differ by 0 and count as perfect agreement.
    if (UNDEFINED_R(A[k]) || UNDEFINED_R(B[k])) continue;
    const float v = B[k] - A[k];
    if (std::fabs(v) <= cut) {
      s += v * v;
      ++nused;
    }
  }
  return nused > 0 ? std::sqrt(s / static_cast<float>(nused)) : 0.0f;
}

float RMS4VEC(CRVec D, int n, int& nused, float cut) {
  float s = 0.0f;
  nused = 0;
  for (int k = 0; k < n; ++k) {
    const float v = D[k];
    if (UNDEFINED_R(v)) continue;
    if (std::fabs(v) <= cut) {
      s += v * v;
      ++nused;
    }
  }
  return nused > 0 ? std::sqrt(s / static_cast<float>(nused)) : 0.0f;
}

// ===========================================================================
// Element-wise matrix arithmetic.

void SADD2(float s, RVec A, int nr, int nc, int lda, int /*mda*/) {
  // Only the leading nr x nc block is changed. When lda is larger than nr, the remaining rows of
  // each column are left alone, and the same holds for the other element-wise routines.
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) A[at(i, j, lda)] = s + A[at(i, j, lda)];
}

void SSUB2(float s, RVec A, int nr, int nc, int lda, int /*mda*/) {
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) A[at(i, j, lda)] = s - A[at(i, j, lda)];
}

void SMULT2(float s, RVec A, int nr, int nc, int lda, int /*mda*/) {
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) A[at(i, j, lda)] = s * A[at(i, j, lda)];
}

void SADD(float s, CRVec A, RVec C, int nr, int nc, int lda, int /*mda*/, int ldc, int /*mdc*/) {
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) C[at(i, j, ldc)] = s + A[at(i, j, lda)];
}

void SSUB(float s, CRVec A, RVec C, int nr, int nc, int lda, int /*mda*/, int ldc, int /*mdc*/) {
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) C[at(i, j, ldc)] = s - A[at(i, j, lda)];
}

void SMULT(float s, CRVec A, RVec C, int nr, int nc, int lda, int /*mda*/, int ldc, int /*mdc*/) {
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) C[at(i, j, ldc)] = s * A[at(i, j, lda)];
}

void MADD2(RVec A, CRVec B, int nr, int nc, int lda, int /*mda*/, int ldb, int /*mdb*/) {
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) A[at(i, j, lda)] += B[at(i, j, ldb)];
}

void MSUB2(RVec A, CRVec B, int nr, int nc, int lda, int /*mda*/, int ldb, int /*mdb*/) {
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) A[at(i, j, lda)] -= B[at(i, j, ldb)];
}

void MADD(CRVec A, CRVec B, RVec C, int nr, int nc, int lda, int /*mda*/, int ldb, int /*mdb*/, int ldc,
          int /*mdc*/) {
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) C[at(i, j, ldc)] = A[at(i, j, lda)] + B[at(i, j, ldb)];
}

void MSUB(CRVec A, CRVec B, RVec C, int nr, int nc, int lda, int /*mda*/, int ldb, int /*mdb*/, int ldc,
          int /*mdc*/) {
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) C[at(i, j, ldc)] = A[at(i, j, lda)] - B[at(i, j, ldb)];
}

// ===========================================================================
// Products, transposes and copies.

void MMULT(CRVec A, CRVec B, RVec C, int nra, int nca, int nrb, int ncb, int lda, int /*mda*/, int ldb,
           int /*mdb*/, int ldc, int /*mdc*/) {
  // Unequal inner dimensions are reported; nca is the inner length used.
  if (nca != nrb) IO_ROUTINES::WRTMSG(254, "mmult", {.I1 = nca, .I2 = nrb});
  // C is written while A and B are still being read, so it must not share storage with either;
  // MMULT2 is the form that writes its result over A.
  for (int j = 1; j <= ncb; ++j) {
    for (int i = 1; i <= nra; ++i) {
      float s = 0.0f;
      for (int k = 1; k <= nca; ++k) s += A[at(i, k, lda)] * B[at(k, j, ldb)];
      C[at(i, j, ldc)] = s;
    }
  }
}

void MMULT2(RVec A, CRVec B, int nra, int nca, int nrb, int ncb, int lda, int /*mda*/, int ldb, int /*mdb*/) {
  if (nca != nrb) IO_ROUTINES::WRTMSG(254, "mmut2", {.I1 = nca, .I2 = nrb});
  // Work on a copy of A's leading nra x nca part.
  velk::Scratch<float, kInline> w(static_cast<std::size_t>(std::max(nra, 0)) * static_cast<std::size_t>(std::max(nca, 0)));
  // The copy is packed with nra as its leading dimension. It is needed because a finished column
  // of the product replaces a column of A that later columns still use. The product has ncb
  // columns, so A needs room for that many even if nca is smaller.
  for (int k = 1; k <= nca; ++k)
    for (int i = 1; i <= nra; ++i) w[at(i, k, nra)] = A[at(i, k, lda)];
  for (int j = 1; j <= ncb; ++j) {
    for (int i = 1; i <= nra; ++i) {
      float s = 0.0f;
      for (int k = 1; k <= nca; ++k) s += w[at(i, k, nra)] * B[at(k, j, ldb)];
      A[at(i, j, lda)] = s;
    }
  }
}

void M3MULT(CRVec A, CRVec B, RVec C, int m, int n, int nb1, int nb2, int lda, int mda, int ldb, int mdb, int ldc,
            int mdc) {
  // C = A B A': AT = A' (n x m), BAT = B AT (n x m), C = A BAT (m x m).
  const std::size_t nm = static_cast<std::size_t>(std::max(n, 0)) * static_cast<std::size_t>(std::max(m, 0));
  // Both work arrays are n x m, so B has to be n x n, that is nb1 = nb2 = n.
  velk::Scratch<float, kInline> at_(nm), bat(nm);
  MTRANS(A, at_.span(), m, n, lda, mda, n, m);
  MMULT(B, at_.span(), bat.span(), nb1, nb2, n, m, ldb, mdb, n, m, n, m);
  MMULT(A, bat.span(), C, m, n, n, m, lda, mda, n, m, ldc, mdc);
}

void MTRANS(CRVec A, RVec B, int nr, int nc, int lda, int /*mda*/, int ldb, int /*mdb*/) {
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) B[at(j, i, ldb)] = A[at(i, j, lda)];
}

void MTRANS2(RVec A, int n, int m, int lda, int /*mda*/) {
  // Starting j at i + 1 swaps each pair once; running over the full range would swap every pair
  // back again.
  for (int i = 1; i <= n - 1; ++i)
    for (int j = i + 1; j <= m; ++j) std::swap(A[at(i, j, lda)], A[at(j, i, lda)]);
}

void MCOPY(CRVec A, RVec B, int nr, int nc, int lda, int /*mda*/, int ldb, int /*mdb*/) {
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) B[at(i, j, ldb)] = A[at(i, j, lda)];
}

void MID(RVec A, int n, int lda) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) A[at(i, j, lda)] = (i == j) ? 1.0f : 0.0f;
}

void MZERO(RVec A, int nr, int nc, int lda, int /*mda*/) {
  for (int j = 1; j <= nc; ++j)
    for (int i = 1; i <= nr; ++i) A[at(i, j, lda)] = 0.0f;
}

float TRACEM(CRVec A, int n, int lda) {
  float s = 0.0f;
  for (int i = 1; i <= n; ++i) s += A[at(i, i, lda)];
  return s;
}

void VCOPY(CRVec A, RVec B, int n) {
  for (int k = 0; k < n; ++k) B[k] = A[k];
}

void IVCOPY(CIVec IA, IVec IB, int n) {
  for (int k = 0; k < n; ++k) IB[k] = IA[k];
}

void VCOPY2(CRVec X, CRVec Y, CRVec Z, RVec XO, RVec YO, RVec ZO, CIVec IND, int n, int /*ndecl*/) {
  for (int k = 0; k < n; ++k) {
    // Points are written to the same positions they are read from, not packed to the front;
    // positions that IND does not name keep their old content.
    const int i = IND[k] - 1;
    XO[i] = X[i];
    YO[i] = Y[i];
    ZO[i] = Z[i];
  }
}

void SWAP_I(int& a, int& b) { std::swap(a, b); }
void SWAP_R(float& a, float& b) { std::swap(a, b); }
void SWAP_L(bool& a, bool& b) { std::swap(a, b); }
void RSWAP(float& a, float& b) { SWAP_R(a, b); }
void ISWAP(int& a, int& b) { SWAP_I(a, b); }
void LSWAP(bool& a, bool& b) { SWAP_L(a, b); }
void SSWAP2(std::string& a, std::string& b) { SWAP_C(a, b); }
void SWAP(float& a, float& b) { SWAP_R(a, b); }
void VSET(RVec A, int n, float v) { std::fill(A.begin(), A.begin() + std::max(n, 0), v); }
void IVSET(IVec A, int n, int v) { std::fill(A.begin(), A.begin() + std::max(n, 0), v); }

void SWAP_C(std::string& a, std::string& b) {
  // The copy is needed because the first assignment overwrites a before b has received it.
  std::string ta = a;
  velk::assign_field(a, b);
  velk::assign_field(b, ta);
}

// ===========================================================================
// LU decomposition, back substitution, inverse and determinant.

void LUDCMP(RVec A, int n, int np, IVec INDX, float& d) {
  // Replaces A by its factors from a row-permuted LU decomposition: U on and above the diagonal, L
  // below it with an implied unit diagonal. INDX and d record the row exchanges, and LUBKSB needs
  // both the factors and INDX from the same call.
  constexpr float TINY = 1.0e-20f;
  velk::Scratch<float, kInline> vv(static_cast<std::size_t>(std::max(n, 0)));
  auto a = [&](int i, int j) -> float& { return A[at(i, j, np)]; };

  // Implicit scaling of each row by its largest element.
  d = 1.0f;
  for (int i = 1; i <= n; ++i) {
    float big = 0.0f;
    for (int j = 1; j <= n; ++j) big = std::max(big, std::fabs(a(i, j)));
    if (big == 0.0f) {
      IO_ROUTINES::WRTMSG(253, "ludcmp");
      // An all-zero row is never chosen as pivot by its scale; the zero
      // pivot that follows is replaced below like any other.
      vv[static_cast<std::size_t>(i - 1)] = 0.0f;
    } else {
      vv[static_cast<std::size_t>(i - 1)] = 1.0f / big;
    }
  }

  // Crout's elimination, column by column.
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      float sum = a(i, j);
      for (int k = 1; k < i; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
    }
    // Looks for the pivot among rows j to n by scaled size, so a row with merely large units is
    // not favoured. With equal sizes the later row wins.
    float big = 0.0f;
    int imax = j;
    for (int i = j; i <= n; ++i) {
      float sum = a(i, j);
      for (int k = 1; k < j; ++k) sum -= a(i, k) * a(k, j);
      a(i, j) = sum;
      const float dum = vv[static_cast<std::size_t>(i - 1)] * std::fabs(sum);
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    if (j != imax) {
      for (int k = 1; k <= n; ++k) std::swap(a(imax, k), a(j, k));
      d = -d;
      // Only one direction is copied: row j is finished as a pivot candidate, so its scale is not
      // read again.
      vv[static_cast<std::size_t>(imax - 1)] = vv[static_cast<std::size_t>(j - 1)];
    }
    INDX[j - 1] = imax;
    if (j != n) {
      // A tiny value in place of a zero pivot keeps the division finite. A singular matrix thus
      // goes through without stopping, and a solution may come out with huge numbers.
      if (a(j, j) == 0.0f) a(j, j) = TINY;
      const float dum = 1.0f / a(j, j);
      for (int i = j + 1; i <= n; ++i) a(i, j) *= dum;
    }
  }

  // A zero last pivot is replaced as well.
  if (n >= 1 && a(n, n) == 0.0f) a(n, n) = TINY;
}

void LUBKSB(CRVec A, int n, int np, CIVec INDX, RVec B) {
  auto a = [&](int i, int j) -> float { return A[at(i, j, np)]; };
  // Forward pass with the row permutation; leading zeros of b are skipped.
  int ii = 0;
  // Solves for L while undoing the row exchanges in the order LUDCMP made them. ii stays 0 until
  // the first non-zero element is met, so a unit vector, as used for the inverse, skips the
  // useless products.
  for (int i = 1; i <= n; ++i) {
    const int ip = INDX[i - 1];
    float sum = B[ip - 1];
    B[ip - 1] = B[i - 1];
    if (ii != 0) {
      for (int j = ii; j <= i - 1; ++j) sum -= a(i, j) * B[j - 1];
    } else if (sum != 0.0f) {
      ii = i;
    }
    B[i - 1] = sum;
  }
  // Backward pass.
  for (int i = n; i >= 1; --i) {
    // The unknowns are found from the last to the first, since each needs those after it. B ends
    // up holding the solution in place of the right-hand side.
    float sum = B[i - 1];
    for (int j = i + 1; j <= n; ++j) sum -= a(i, j) * B[j - 1];
    B[i - 1] = sum / a(i, i);
  }
}

void MINV(CRVec A, RVec AINV, int n, int lda, int ldainv) {
  if (n <= 0) return;
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  velk::Scratch<float, kInline> w(nn), col(static_cast<std::size_t>(n));
  velk::Scratch<int, 64> indx(static_cast<std::size_t>(n));
  // The factorisation destroys its input, so it works on a packed copy and A stays intact. AINV
  // starts as the identity; each of its columns is then replaced by the solution for that unit
  // vector.
  MCOPY(A, w.span(), n, n, lda, n, n, n);
  MID(AINV, n, ldainv);
  float d;
  LUDCMP(w.span(), n, n, indx.span(), d);
  for (int j = 1; j <= n; ++j) {
    // Solve through a contiguous column.
    for (int i = 1; i <= n; ++i) col[static_cast<std::size_t>(i - 1)] = AINV[at(i, j, ldainv)];
    LUBKSB(w.span(), n, n, indx.span(), col.span());
    for (int i = 1; i <= n; ++i) AINV[at(i, j, ldainv)] = col[static_cast<std::size_t>(i - 1)];
  }
}

void MINV2(RVec A, int n, int lda) {
  if (n <= 0) return;
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  velk::Scratch<float, kInline> y(nn);
  velk::Scratch<int, 64> indx(static_cast<std::size_t>(n));
  MID(y.span(), n, n);
  float d;
  // A itself is factored here and must keep its factors until the last column is solved; only then
  // is the inverse copied over it.
  LUDCMP(A, n, lda, indx.span(), d);
  for (int j = 1; j <= n; ++j) LUBKSB(A, n, lda, indx.span(), y.span().subspan(at(1, j, n), static_cast<std::size_t>(n)));
  MCOPY(y.span(), A, n, n, n, n, lda, n);
}

float DETM(CRVec A, int n, int lda) {
  if (n <= 0) return 1.0f;
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  velk::Scratch<float, kInline> w(nn);
  velk::Scratch<int, 64> indx(static_cast<std::size_t>(n));
  MCOPY(A, w.span(), n, n, lda, n, n, n);
  float d;
  LUDCMP(w.span(), n, n, indx.span(), d);
  // The determinant is the product of the pivots times the sign d. For rows (1, 2) and (2, 4) the
  // rows are exchanged, the pivots are 2 and the substitute 1e-20, and the result is about -2e-20
  // instead of exactly 0.
  for (int i = 1; i <= n; ++i) d *= w[at(i, i, n)];
  return d;
}

// ===========================================================================
// Eigen decomposition of a real symmetric matrix.

void JACOBI(RVec A, int n, int np, RVec D, RVec V, int& nrot) {
  // Works on the diagonal and strict upper triangle of A, which it clears step by step; the
  // diagonal and lower half are not written. Eigenvalues come back in D unsorted, with the
  // eigenvector of D(j) in column j of V.
  constexpr int kMaxSweeps = 100;
  auto a = [&](int i, int j) -> float& { return A[at(i, j, np)]; };
  auto v = [&](int i, int j) -> float& { return V[at(i, j, np)]; };
  const std::size_t un = static_cast<std::size_t>(std::max(n, 0));
  velk::Scratch<float, kInline> b(un), z(un);

  // V = identity (np x n), B = D = diagonal of A, Z = 0.
  for (int q = 1; q <= n; ++q)
    for (int p = 1; p <= np; ++p) v(p, q) = (p == q) ? 1.0f : 0.0f;
  for (int p = 1; p <= n; ++p) {
    b[static_cast<std::size_t>(p - 1)] = a(p, p);
    D[p - 1] = a(p, p);
    z[static_cast<std::size_t>(p - 1)] = 0.0f;
  }
  nrot = 0;

  // Applies the rotation in the form old value plus a small correction, which loses less to
  // rounding. As s * tau = 1 - c, the first line equals c * g - s * h and the second c * h + s *
  // g.
  auto rotate = [](float& x, float& y, float s, float tau) {
    const float g = x, h = y;
    x = g - s * (h + g * tau);
    y = h + s * (g - h * tau);
  };

  // Sweeps.
  for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
    // Normal exit: the strict upper triangle has vanished.
    float sm = 0.0f;
    for (int p = 1; p <= n - 1; ++p)
      for (int q = p + 1; q <= n; ++q) sm += std::fabs(a(p, q));
    // Testing for exactly zero works because negligible elements are set to 0 outright in later
    // sweeps.
    if (sm == 0.0f) return;

    // The first three sweeps pass over small elements and spend rotations on the large ones. With
    // n = 3 and sm = 0.9 the limit is 0.2 * 0.9 / 9 = 0.02; from the fourth sweep on, any non-zero
    // element qualifies.
    const float tresh = sweep < 4 ? 0.2f * sm / static_cast<float>(n * n) : 0.0f;
    for (int p = 1; p <= n - 1; ++p) {
      for (int q = p + 1; q <= n; ++q) {
        const float g = 100.0f * std::fabs(a(p, q));
        const float dp = D[p - 1], dq = D[q - 1];
        // After four sweeps, an element that even a hundredfold cannot change either diagonal
        // value in single precision is dropped without a rotation.
        if (sweep > 4 && std::fabs(dp) + g == std::fabs(dp) && std::fabs(dq) + g == std::fabs(dq)) {
          a(p, q) = 0.0f;
        } else if (std::fabs(a(p, q)) > tresh) {
          float h = dq - dp;
          float t;
          // When the diagonal difference dwarfs the element, the tangent is simply their ratio.
          // Otherwise the smaller root of the quadratic is taken, which keeps the angle within 45
          // degrees. For diagonals 2 and 2 with element 1, theta is 0, t is 1, and the eigenvalues
          // become 1 and 3.
          if (std::fabs(h) + g == std::fabs(h)) {
            t = a(p, q) / h;
          } else {
            const float theta = 0.5f * h / a(p, q);
            t = 1.0f / (std::fabs(theta) + std::sqrt(1.0f + theta * theta));
            if (theta < 0.0f) t = -t;
          }
          const float c = 1.0f / std::sqrt(1.0f + t * t);
          const float s = t * c;
          const float tau = s / (1.0f + c);
          h = t * a(p, q);
          z[static_cast<std::size_t>(p - 1)] -= h;
          z[static_cast<std::size_t>(q - 1)] += h;
          D[p - 1] -= h;
          D[q - 1] += h;
          a(p, q) = 0.0f;
          // The three loops follow rows and columns p and q through the upper triangle only,
          // swapping the index order where an element would fall below the diagonal.
          for (int j = 1; j <= p - 1; ++j) rotate(a(j, p), a(j, q), s, tau);
          for (int j = p + 1; j <= q - 1; ++j) rotate(a(p, j), a(j, q), s, tau);
          for (int j = q + 1; j <= n; ++j) rotate(a(p, j), a(q, j), s, tau);
          for (int j = 1; j <= n; ++j) rotate(v(j, p), v(j, q), s, tau);
          ++nrot;
        }
      }
    }
    for (int p = 1; p <= n; ++p) {
      const std::size_t ip = static_cast<std::size_t>(p - 1);
      // D is rebuilt from the value at the start of the sweep plus the summed changes, so rounding
      // from the many single updates does not build up.
      b[ip] += z[ip];
      D[p - 1] = b[ip];
      z[ip] = 0.0f;
    }
  }
  // No convergence within the sweep limit; the last D and V stand.
  IO_ROUTINES::WRTMSG(212, "jacobi", {.I1 = kMaxSweeps});
}

void EIGSRT(RVec D, RVec V, int n, int np) {
  // Selection sort into descending order, moving each eigenvector column with its eigenvalue. D =
  // (1, 5, 3) becomes (5, 1, 3) and then (5, 3, 1).
  for (int i = 1; i <= n - 1; ++i) {
    int k = i;
    float p = D[i - 1];
    // Greater or equal: the last of equal maxima is taken.
    for (int j = i + 1; j <= n; ++j) {
      if (D[j - 1] >= p) {
        k = j;
        p = D[j - 1];
      }
    }
    if (k != i) {
      D[k - 1] = D[i - 1];
      D[i - 1] = p;
      for (int j = 1; j <= n; ++j) std::swap(V[at(j, i, np)], V[at(j, k, np)]);
    }
  }
}

void MEIGN(RVec A, RVec D, RVec V, int n, int np) {
  int nrot = 0;
  JACOBI(A, n, np, D, V, nrot);
  // Give the caller its symmetric matrix back from the untouched lower half.
  for (int j = 2; j <= n; ++j)
    for (int i = 1; i < j; ++i) A[at(i, j, np)] = A[at(j, i, np)];
}

// Same as MEIGN, with the largest eigenvalue and its vector first. The sort must come second, as
// JACOBI leaves the values in no particular order.
void MEIGNS(RVec A, RVec D, RVec V, int n, int np) {
  MEIGN(A, D, V, n, np);
  EIGSRT(D, V, n, np);
}

void EIGNORM(RVec V, int n, int np) {
  for (int j = 1; j <= n; ++j) {
    float s = 0.0f;
    for (int i = 1; i <= n; ++i) s += V[at(i, j, np)] * V[at(i, j, np)];
    for (int i = 1; i <= n; ++i) V[at(i, j, np)] /= s;
  }
}

}  // namespace ALGEBRA_ROUTINES

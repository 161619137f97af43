// ALGEBRA_ROUTINES: the numerical kit of the system.  Undefined-value
// markers, zero tests, angle units and periodic differences, guarded
// division; coordinate geometry (RMS deviations, distance RMS, centroids,
// translations, rotations, 3-vectors, RMS of value lists); small dense
// matrices (element-wise arithmetic, products, LU decomposition, inverse,
// determinant) and the cyclic Jacobi eigen decomposition.
//
// Conventions.  Reals are single precision.  Arrays are passed as spans and
// addressed with the system's 1-based indices (element k of X is X[k-1]);
// index lists IND hold 1-based positions.  Points are separate X, Y, Z
// arrays or packed P(3, n) (x, y, z of a point adjacent).  A matrix is stored
// by columns: element (i, j) of an array of leading dimension lda is
// A[(j-1)*lda + i-1].  A rotation R(3, 3) acts as p' = R p (+ T).
// Arguments that a routine writes are references or mutable spans; declared
// lengths that the routines do not use are kept so that the argument order
// stays that of the system.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

namespace ALGEBRA_ROUTINES {

using RVec = std::span<float>;
using CRVec = std::span<const float>;
using IVec = std::span<int>;
using CIVec = std::span<const int>;
using Mat3 = std::span<float, 9>;
using CMat3 = std::span<const float, 9>;
using Vec3 = std::span<float, 3>;
using CVec3 = std::span<const float, 3>;
// A two-argument real function handed to the RMS of value lists (DIFFDEG).
using RealFn2 = float (*)(float, float);

// ---------------------------------------------------------------------------
// Undefined values, zero tests, angle units and guarded division.

// The value written for anything that cannot be computed or placed.
constexpr float UNDEF_R = -999.0f;
constexpr int UNDEF_I = -999;
// The three real markers recognised as undefined (9999.9 as a single).
constexpr float UNDEF_R2 = 9999.0f;
constexpr float UNDEF_R3 = 9999.9f;
// A real is zero below this magnitude: one unit in the last place below
// the single nearest to 1.2e-6, so 1.2e-6 itself is not zero.
constexpr float ZERO_LIMIT = 1.1999999e-6f;
// Floor of the guarded divisors.
constexpr float DIVIDE_FLOOR = 1e-15f;
constexpr float DEG_PER_RAD = 57.29578f;
constexpr float RAD_PER_DEG = 0.017453292f;
constexpr float PI_R = 3.1415927f;
constexpr float TWO_PI_R = 6.2831855f;
constexpr float JOULES_PER_CAL = 4.1868f;

inline bool UNDEFINED_R(float x) { return x == UNDEF_R || x == UNDEF_R2 || x == UNDEF_R3; }
inline bool DEFINED_R(float x) { return !UNDEFINED_R(x); }
inline bool UNDEFINED_I(int i) { return i == UNDEF_I; }
inline bool DEFINED_I(int i) { return i != UNDEF_I; }
inline bool ZERO_R(float x) { return std::fabs(x) < ZERO_LIMIT; }
inline bool NOT_ZERO_R(float x) { return !(std::fabs(x) < ZERO_LIMIT); }
inline bool ZERO_I(int i) { return i == 0; }
inline bool NOT_ZERO_I(int i) { return i != 0; }
inline bool EQUAL(float a, float b) { return a == b; }

// The plotting program's forms of the tests above.  Its undefined real is
// -999.0 or 9999.9 only: 9999.0 is an ordinary value there.
inline bool UNDEFD(float x) { return x == UNDEF_R || x == UNDEF_R3; }
inline bool DEFD(float x) { return !UNDEFD(x); }
inline bool IUNDEFD(int i) { return UNDEFINED_I(i); }
inline bool IDEFD(int i) { return DEFINED_I(i); }
// (Its NZERO is NOT_ZERO_R here: NZERO is a macro of the C library's
// <limits.h>.)
inline bool ZERO(float x) { return ZERO_R(x); }
inline bool IZERO(int i) { return ZERO_I(i); }
inline bool INZERO(int i) { return NOT_ZERO_I(i); }

// The arc cosine of x in [-1, 1], in radians (NaN beyond).  It is the
// classic single-precision rational approximation of fdlibm (Sun
// Microsystems, freely distributable): the arc sine series p(z) / q(z) on
// z = x^2 below |x| = 0.5, and on z = (1 - |x|) / 2 with the half-angle
// identity beyond, where x > 0.5 splits sqrt(z) into a short head and a
// correction.  It is the arc cosine of the float angle and dihedral
// features wherever they are computed, so that the in-place terms of the
// objective function and the general feature routines agree bit for bit,
// whatever C library the program is built with (it equals the acosf of
// the GNU C library 2.36 bit for bit).
// ARCCOS_LANE computes the same with every branch taken and the result
// picked by bit masks, so that a loop of calls is vectorised; each lane
// gives the bits of ARCCOS.
// Selects for loops that the compiler is to vectorise: every value is
// computed and one picked by a bit mask, not a branch.  LANE_MASK is all
// ones where c holds; LANE_PICK gives a where mask is all ones, b where it
// is zero.
inline std::uint32_t LANE_MASK(bool c) { return 0u - static_cast<std::uint32_t>(c); }
inline float LANE_PICK(std::uint32_t mask, float a, float b) {
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & mask) | (std::bit_cast<std::uint32_t>(b) & ~mask));
}

namespace arccos_detail {
inline constexpr float PI = 3.1415925026e+00f, PIO2_HI = 1.5707962513e+00f, PIO2_LO = 7.5497894159e-08f;
// p(z) / q(z).
inline float ratio(float z) {
  constexpr float pS0 = 1.6666667163e-01f, pS1 = -3.2556581497e-01f, pS2 = 2.0121252537e-01f,
                  pS3 = -4.0055535734e-02f, pS4 = 7.9153501429e-04f, pS5 = 3.4793309169e-05f;
  constexpr float qS1 = -2.4033949375e+00f, qS2 = 2.0209457874e+00f, qS3 = -6.8828397989e-01f,
                  qS4 = 7.7038154006e-02f;
  const float p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
  const float q = 1.0f + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
  return p / q;
}
// The three branches below |x| = 1: |x| < 0.5 (above 2^-26), x <= -0.5 and
// x >= 0.5, from r = ratio(z) and s = sqrt(z).
inline float small(float x, float r) { return PIO2_HI - (x - (PIO2_LO - x * r)); }
inline float below(float r, float s) { return PI - 2.0f * (s + (r * s - PIO2_LO)); }
inline float above(float z, float r, float s) {
  const float head = std::bit_cast<float>(std::bit_cast<std::uint32_t>(s) & 0xfffff000u);
  return 2.0f * (head + (r * s + (z - head * head) / (s + head)));
}
}  // namespace arccos_detail

inline float ARCCOS(float x) {
  namespace d = arccos_detail;
  const std::uint32_t hx = std::bit_cast<std::uint32_t>(x), ix = hx & 0x7fffffffu;
  if (ix >= 0x3f800000u) {
    if (ix == 0x3f800000u) return (hx >> 31) != 0u ? d::PI + 2.0f * d::PIO2_LO : 0.0f;
    return (x - x) / (x - x);  // beyond [-1, 1], or not a number
  }
  if (ix < 0x3f000000u) {
    if (ix <= 0x32800000u) return d::PIO2_HI + d::PIO2_LO;
    return d::small(x, d::ratio(x * x));
  }
  const float z = (1.0f - std::bit_cast<float>(ix)) * 0.5f;
  const float r = d::ratio(z), s = std::sqrt(z);
  return (hx >> 31) != 0u ? d::below(r, s) : d::above(z, r, s);
}

inline float ARCCOS_LANE(float x) {
  namespace d = arccos_detail;
  const std::uint32_t hx = std::bit_cast<std::uint32_t>(x), ix = hx & 0x7fffffffu;
  const std::uint32_t small = LANE_MASK(ix < 0x3f000000u);  // |x| < 0.5
  const std::uint32_t tiny = LANE_MASK(ix <= 0x32800000u);  // |x| <= 2^-26
  const std::uint32_t negative = LANE_MASK((hx >> 31) != 0u);
  const std::uint32_t unit = LANE_MASK(ix == 0x3f800000u);  // |x| = 1
  // Beyond 1, z < 0 and sqrt(z) makes every branch not a number.
  const float z = LANE_PICK(small, x * x, (1.0f - std::bit_cast<float>(ix)) * 0.5f);
  const float r = d::ratio(z), s = std::sqrt(z);
  const float v = LANE_PICK(small, LANE_PICK(tiny, d::PIO2_HI + d::PIO2_LO, d::small(x, r)),
                            LANE_PICK(negative, d::below(r, s), d::above(z, r, s)));
  return LANE_PICK(unit, LANE_PICK(negative, d::PI + 2.0f * d::PIO2_LO, 0.0f), v);
}

float DEGREES2(float x);
float DEGREES(float x);
float RADIANS2(float x);
float RADIANS(float x);
float ANGDEG(float x);
float ANGRAD(float x);
float DIFFDEG(float a, float b);
float DIFFRAD(float a, float b);
float DIFFRAD2(float a, float b);
float DIFF(float a, float b);
float JOULES(float x);
// The guarded divisor: max(|x|, 1e-15) with the sign of x (+ for 0 and -0).
// DIVIDE also sets ierr (1 when |x| < 1e-15) and then writes message 213.
float DIVIDE(float x, int& ierr);
float DIVIDE2(float a, float b);
float DIVIDE3(float x);

// ---------------------------------------------------------------------------
// RMS deviations between two point sets.

float RMSQ1(CRVec A, CRVec B, int n);
float RMSQ2(CRVec P, CRVec Q, int n);
float RMSQ3(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int n);
float RMSQ4(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int n, float cut, int& nused);
float RMSQ7(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int ndecl, CIVec IND, int n,
            float cut, int& nused);
float RMSQ6(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int n);
float RMSQ5(CRVec A, int n);

// Distance RMS over all pairs i < j.  DRMSQ1 and DRMSQ3 return -1 for n < 2
// after a warning line in the log; DRMSQ2 stops the run.
float DRMSQ1(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int n);
float DRMSQ2(CRVec P, CRVec Q, int n);
float DRMSQ3(CRVec X1, CRVec Y1, CRVec Z1, CRVec X2, CRVec Y2, CRVec Z2, int n, float cut, int& nused);

// ---------------------------------------------------------------------------
// Centroids (with centring) and means.

void CENTR1(RVec A, int n, float& c);
void CENTR2(RVec P, int n, Vec3 C);
void CENTR3(RVec X, RVec Y, RVec Z, int n, Vec3 C);
void CENTR4(CRVec X, CRVec Y, CRVec Z, RVec XC, RVec YC, RVec ZC, int n, Vec3 C);
void CENTR5(RVec X, RVec Y, RVec Z, int n, float& cx, float& cy, float& cz);
float AVER1(CRVec A, int n);
void AVER2(CRVec P, int n, Vec3 C);
void AVER3(CRVec X, CRVec Y, CRVec Z, int n, Vec3 C);
// n >= 1 is required.
void AVER4(CRVec X, CRVec Y, CRVec Z, int ndecl, CIVec IND, int n, float& cx, float& cy, float& cz);

// ---------------------------------------------------------------------------
// Distances: leaf functions of the innermost loops, no checks.

inline float DIST1SQ(float x1, float y1, float z1, float x2, float y2, float z2) {
  const float dx = x1 - x2, dy = y1 - y2, dz = z1 - z2;
  return dx * dx + dy * dy + dz * dz;
}
inline float DIST1(float x1, float y1, float z1, float x2, float y2, float z2) {
  return std::sqrt(DIST1SQ(x1, y1, z1, x2, y2, z2));
}
inline float DIST2SQ(CVec3 P, CVec3 Q) { return DIST1SQ(P[0], P[1], P[2], Q[0], Q[1], Q[2]); }
inline float DIST2(CVec3 P, CVec3 Q) { return std::sqrt(DIST2SQ(P, Q)); }

// ---------------------------------------------------------------------------
// Translations and rotations.

void TRANS1(RVec X, RVec Y, RVec Z, int n, float tx, float ty, float tz);
void TRANS2(RVec P, int n, CVec3 T);
void TRANS3(RVec X, RVec Y, RVec Z, int ndecl, float tx, float ty, float tz, CIVec IND, int n);
void ROTAT1(RVec X, RVec Y, RVec Z, int n, CMat3 R);
void ROTAT2(CRVec P, RVec PO, int n, CMat3 R);
void TRNSF1(RVec X, RVec Y, RVec Z, int n, CMat3 R, CVec3 T);
void TRNSF1_UNDF(RVec X, RVec Y, RVec Z, int n, CMat3 R, CVec3 T);
void TRNSF2(RVec P, int n, CMat3 R, CVec3 T);
void TRNSF3(CRVec X, CRVec Y, CRVec Z, RVec XO, RVec YO, RVec ZO, int n, CMat3 R, CVec3 T);
void SCR2MAT(CVec3 A, float angle, Mat3 R);
void ROTMAT(CVec3 A, float angle, Mat3 R);
void SCROT1(RVec X, RVec Y, RVec Z, int n, float ax, float ay, float az, float angle);
// PO may be the same array as P.
void SCROT2(std::span<const float> P, RVec PO, int n, CVec3 A, float angle);
void SCROT3(RVec X, RVec Y, RVec Z, int ndecl, float& ax, float& ay, float& az, float angle, CIVec IND, int n);

// ---------------------------------------------------------------------------
// 3-vectors.

void NORML1(float& x, float& y, float& z);
inline void VECTR1(float a1, float a2, float a3, float b1, float b2, float b3, float& c1, float& c2, float& c3) {
  c1 = a2 * b3 - a3 * b2;
  c2 = a3 * b1 - a1 * b3;
  c3 = a1 * b2 - a2 * b1;
}
inline void VECTR2(CVec3 A, CVec3 B, Vec3 C) {
  float c1, c2, c3;
  VECTR1(A[0], A[1], A[2], B[0], B[1], B[2], c1, c2, c3);
  C[0] = c1;
  C[1] = c2;
  C[2] = c3;
}
inline float SCALR2(CVec3 A, CVec3 B) { return A[0] * B[0] + A[1] * B[1] + A[2] * B[2]; }
inline float VSIZE2(CVec3 A) { return std::sqrt(SCALR2(A, A)); }
float ANGLE2(CVec3 A, CVec3 B);
void ROTPHI(CMat3 R, Vec3 ANG);

// ---------------------------------------------------------------------------
// RMS of lists of values.

float ERRVEC(CRVec A, int n);
float RMSVEC(CRVec A, CRVec B, int n, RealFn2 f);
float RMS2VEC(CRVec A, CRVec B, int nda, int ndb, CIVec IA, CIVec IB, int n, int& nused, RealFn2 f, float cut);
float RMS3VEC(CRVec A, CRVec B, int n, int& nused, float cut);
float RMS4VEC(CRVec D, int n, int& nused, float cut);
inline bool SELECT(int i, int j) { return i > 0 && j > 0; }

// ---------------------------------------------------------------------------
// Matrices: leading part nr x nc of column-stored arrays of leading
// dimension lda (ldb, ldc); mda, mdb, mdc are declared column counts.

void SADD2(float s, RVec A, int nr, int nc, int lda, int mda);
void SSUB2(float s, RVec A, int nr, int nc, int lda, int mda);
void SMULT2(float s, RVec A, int nr, int nc, int lda, int mda);
void SADD(float s, CRVec A, RVec C, int nr, int nc, int lda, int mda, int ldc, int mdc);
void SSUB(float s, CRVec A, RVec C, int nr, int nc, int lda, int mda, int ldc, int mdc);
void SMULT(float s, CRVec A, RVec C, int nr, int nc, int lda, int mda, int ldc, int mdc);
void MADD2(RVec A, CRVec B, int nr, int nc, int lda, int mda, int ldb, int mdb);
void MSUB2(RVec A, CRVec B, int nr, int nc, int lda, int mda, int ldb, int mdb);
void MADD(CRVec A, CRVec B, RVec C, int nr, int nc, int lda, int mda, int ldb, int mdb, int ldc, int mdc);
void MSUB(CRVec A, CRVec B, RVec C, int nr, int nc, int lda, int mda, int ldb, int mdb, int ldc, int mdc);

void MMULT(CRVec A, CRVec B, RVec C, int nra, int nca, int nrb, int ncb, int lda, int mda, int ldb, int mdb,
           int ldc, int mdc);
void MMULT2(RVec A, CRVec B, int nra, int nca, int nrb, int ncb, int lda, int mda, int ldb, int mdb);
void M3MULT(CRVec A, CRVec B, RVec C, int m, int n, int nb1, int nb2, int lda, int mda, int ldb, int mdb, int ldc,
            int mdc);
void MTRANS(CRVec A, RVec B, int nr, int nc, int lda, int mda, int ldb, int mdb);
void MTRANS2(RVec A, int n, int m, int lda, int mda);
void MCOPY(CRVec A, RVec B, int nr, int nc, int lda, int mda, int ldb, int mdb);
void MID(RVec A, int n, int lda);
void MZERO(RVec A, int nr, int nc, int lda, int mda);
float TRACEM(CRVec A, int n, int lda);
void VCOPY(CRVec A, RVec B, int n);
void IVCOPY(CIVec IA, IVec IB, int n);
void VCOPY2(CRVec X, CRVec Y, CRVec Z, RVec XO, RVec YO, RVec ZO, CIVec IND, int n, int ndecl);

void SWAP_I(int& a, int& b);
void SWAP_R(float& a, float& b);
void SWAP_L(bool& a, bool& b);
// Each field receives the other's text cut or blank-padded to its own length.
void SWAP_C(std::string& a, std::string& b);
// The plotting program's names of the swaps (SWAP is its further real
// swap), and its fills A(1..n) := v.
void RSWAP(float& a, float& b);
void ISWAP(int& a, int& b);
void LSWAP(bool& a, bool& b);
void SSWAP2(std::string& a, std::string& b);
void SWAP(float& a, float& b);
void VSET(RVec A, int n, float v);
void IVSET(IVec A, int n, int v);

// LU decomposition (Crout, implicit partial pivoting) of the n x n matrix A
// of leading dimension np, in place; INDX(n) the pivot rows, d the parity.
void LUDCMP(RVec A, int n, int np, IVec INDX, float& d);
void LUBKSB(CRVec A, int n, int np, CIVec INDX, RVec B);
void MINV(CRVec A, RVec AINV, int n, int lda, int ldainv);
void MINV2(RVec A, int n, int lda);
float DETM(CRVec A, int n, int lda);

// Eigenvalues D(n) and eigenvectors (columns of V(np, n)) of a real
// symmetric matrix A(np, n) by cyclic Jacobi rotations.
void JACOBI(RVec A, int n, int np, RVec D, RVec V, int& nrot);
void EIGSRT(RVec D, RVec V, int n, int np);
void MEIGN(RVec A, RVec D, RVec V, int n, int np);
void MEIGNS(RVec A, RVec D, RVec V, int n, int np);
void EIGNORM(RVec V, int n, int np);

}  // namespace ALGEBRA_ROUTINES

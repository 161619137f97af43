// FEATURES_ROUTINES: feature values of restraints, their Cartesian
// derivatives, and periodic differences of angles.  Instantiated for float
// (the system's arithmetic) and double (precise derivative checks).
#include "routines/features_routines.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "routines/algebra_routines.h"
#include "routines/counted_messages.h"
#include "routines/io_routines.h"
#include "routines/restraint_routines.h"
#include "support/fortran_format.h"
#include "support/scratch.h"
#include "support/stop.h"
#include "support/units.h"

namespace FEATURES_ROUTINES {

namespace {

// Computes geometric features of short atom lists (distances, angles, dihedrals, single
// coordinates) together with their derivatives by atom position. FEATURE and FEATDER choose the
// formula by the same IFEAT code; measure_feature wraps the first to report undefined dihedrals,
// and spread_derivative wraps the second to add energy derivatives into system-wide arrays. Some
// derivatives reuse the measured value, so measure first and leave the coordinates unchanged
// before differentiating. IATM lists 1-based atom numbers, while derivative entries from FEATDER
// follow the order of that list. The DELTAF family compares feature values, wrapping angles where
// needed, and NUMDER differentiates a feature numerically.
template <typename R>
struct V3 {
  R x, y, z;
};
template <typename R>
inline V3<R> operator-(V3<R> a, V3<R> b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
template <typename R>
inline V3<R> operator*(R s, V3<R> a) { return {s * a.x, s * a.y, s * a.z}; }
template <typename R>
inline V3<R> operator+(V3<R> a, V3<R> b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
template <typename R>
inline R dot(V3<R> a, V3<R> b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
template <typename R>
inline V3<R> cross(V3<R> a, V3<R> b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
template <typename R>
inline R norm(V3<R> a) { return std::sqrt(dot(a, a)); }
// The arc cosine of an angle's or dihedral's cosine: in single precision
// the system's own (ALGEBRA_ROUTINES::ARCCOS), which the objective
// function's in-place terms use too.
template <typename R>
inline R arc_cos(R c) {
  if constexpr (std::is_same_v<R, float>)
    return ALGEBRA_ROUTINES::ARCCOS(c);
  else
    return std::acos(c);
}

// Position of restraint atom k (1-based).
template <typename R>
inline V3<R> pos(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const int> IATM, int k) {
  // Two conversions from 1-based to 0-based happen here: the list position and the atom number.
  // With IATM = {7, 12} and k = 2 the atom number is 12 and the index is 11.
  const int a = IATM[k - 1] - 1;
  return {X[a], Y[a], Z[a]};
}
// Overwrites entry k rather than adding to it. Here k is the position in the restraint's atom
// list, not an atom number, so the arrays need room for the restraint's atoms and not for the
// whole system.
template <typename R>
inline void put(std::span<R> DX, std::span<R> DY, std::span<R> DZ, int k, V3<R> v) {
  DX[k - 1] = v.x;
  DY[k - 1] = v.y;
  DZ[k - 1] = v.z;
}

// The guarded quotient and magnitude of the numerical kit, in R.
template <typename R>
inline R divide2(R a, R b) { return std::fabs(b) < R(1e-15) ? R(0) : a / b; }
// Keeps the sign of a divisor but holds its magnitude at 1e-15 or more; zero becomes +1e-15.
// Unlike divide2, which turns a tiny divisor into a zero quotient, the caller still divides and
// gets a large finite number.
template <typename R>
inline R divide3(R a) { return a < R(0) ? -std::max(-a, R(1e-15)) : std::max(a, R(1e-15)); }

// The periodic difference of two angles in [-pi, pi].
template <typename R>
inline R diffrad2(R a, R b) {
  if constexpr (std::is_same_v<R, float>) {
    return ALGEBRA_ROUTINES::DIFFRAD2(a, b);
  } else {
    const R two_pi = R(ALGEBRA_ROUTINES::TWO_PI_R), pi = R(ALGEBRA_ROUTINES::PI_R);
    // For angles in [-pi, pi] this difference lies within two pi of zero, so the single wrap below
    // is enough. For example 3 and -3 give 6, which exceeds pi and becomes about -0.283, the short
    // way round.
    R d = std::fmod(a, two_pi) - std::fmod(b, two_pi);
    if (d < -pi) d += two_pi;
    if (d > pi) d -= two_pi;
    return d;
  }
}

// The dihedral of points 1-4 with its vectors: F = r1 - r2, G = r3 - r2,
// H = r3 - r4, normals A = F x G and B = G x H.
template <typename R>
struct DihedralFrame {
  V3<R> F, G, H, A, B;
};
// The value and both derivative routes build their vectors here, so they share one sign
// convention. Reversing F, G or H would have to be matched in every formula that uses the frame.
template <typename R>
inline DihedralFrame<R> frame(V3<R> r1, V3<R> r2, V3<R> r3, V3<R> r4) {
  DihedralFrame<R> f;
  f.F = r1 - r2;
  f.G = r3 - r2;
  f.H = r3 - r4;
  f.A = cross(f.F, f.G);
  f.B = cross(f.G, f.H);
  return f;
}
template <typename R>
inline R dihedral_of(const DihedralFrame<R>& f) {
  const R ab = norm(f.A) * norm(f.B);
  // A tiny product means that a normal has all but vanished: three consecutive points are nearly
  // in line or two coincide. No plane is defined then, so the sentinel is returned in place of an
  // arbitrary angle.
  if (ab < R(1e-4)) return R(UNDEF);
  // Rounding can push the quotient slightly past 1 in magnitude, where the arc cosine is not
  // defined, hence the clamp.
  const R c = std::clamp(dot(f.A, f.B) / ab, R(-1), R(1));
  const R phi = arc_cos(c);
  // The arc cosine gives only 0 to pi; the side of the central bond supplies the sign. For points
  // (1,0,0), (0,0,0), (0,0,1), (0,1,1) the normals are A = (0,-1,0) and B = (1,0,0), so A x B =
  // (0,0,1) points along G and the result is +pi/2.
  return dot(f.G, cross(f.A, f.B)) < R(0) ? -phi : phi;
}

// Index of the shortest pair (first on a tie) and its length.
template <typename R>
inline int shortest_pair(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const int> IATM,
                         int NA, R& d) {
  // The first pair is taken without a test, so NA must be at least 2.
  int kmin = 1;
  d = norm(pos(X, Y, Z, IATM, 2) - pos(X, Y, Z, IATM, 1));
  // Pair k occupies list positions 2k-1 and 2k, so pair 3 is entries 5 and 6. The integer division
  // ignores an odd last atom.
  for (int k = 2; k <= NA / 2; ++k) {
    const R dk = norm(pos(X, Y, Z, IATM, 2 * k) - pos(X, Y, Z, IATM, 2 * k - 1));
    // The strict comparison keeps the earlier pair on a tie, so the value and its derivative
    // settle on the same pair.
    if (dk < d) {
      d = dk;
      kmin = k;
    }
  }
  return kmin;
}

// Derivatives of a distance r between restraint atoms ka and kb.
template <typename R>
inline void distance_derivative(V3<R> ra, V3<R> rb, R r, int ka, int kb, std::span<R> DX, std::span<R> DY,
                                std::span<R> DZ) {
  V3<R> d{R(0), R(0), R(0)};
  // The gradient is the unit vector from rb to ra, which holds only if r is the distance between
  // these two points. Coincident atoms have no direction, so their derivative stays zero.
  if (!(std::fabs(r) < R(1e-15))) d = (R(1) / r) * (ra - rb);
  put(DX, DY, DZ, ka, d);
  // Equal and opposite entries make the two derivatives sum to zero, as moving both atoms together
  // leaves the distance unchanged.
  put(DX, DY, DZ, kb, R(-1) * d);
}

// Dihedral derivatives of the four points into entries k0+1 .. k0+4.
template <typename R>
void dihedral_derivative(V3<R> r1, V3<R> r2, V3<R> r3, V3<R> r4, int k0, std::span<R> DX, std::span<R> DY,
                         std::span<R> DZ) {
  const DihedralFrame<R> f = frame(r1, r2, r3, r4);
  const R gl = norm(f.G);
  // An end atom changes the dihedral only by moving along the normal of its own plane, with
  // magnitude |G| / |A|. If the three points are in line the normal is zero and divide2 yields a
  // zero derivative instead of a division by zero.
  const V3<R> d1 = divide2(gl, dot(f.A, f.A)) * f.A;
  const V3<R> d4 = divide2(-gl, dot(f.B, f.B)) * f.B;
  R g = gl * gl;
  if (std::fabs(g) < R(1e-15)) {
    velk::units::write_line(6, "ddihedr_W> central bond too short: " + velk::fmt_G(gl, 15, 5));
    // The squared length cannot be negative, so a vanishing central bond ends up as 1e-15. That is
    // just large enough for divide2 to carry out the divisions below.
    g = g < R(0) ? R(-1e-15) : R(1e-15);
  }
  // These are the projections of F and H on the central bond, as fractions of its length. They set
  // how the end-atom derivatives are shared between the two middle atoms.
  const R s1 = divide2(dot(f.F, f.G), g), s2 = divide2(dot(f.G, f.H), g);
  put(DX, DY, DZ, k0 + 1, d1);
  // The coefficients of d1 over the four entries are 1, s1 - 1, -s1 and 0, and those of d4 are 0,
  // -s2, s2 - 1 and 1. Both sets sum to zero, so shifting all four points together leaves the
  // dihedral unchanged.
  put(DX, DY, DZ, k0 + 2, (s1 - R(1)) * d1 - s2 * d4);
  put(DX, DY, DZ, k0 + 3, (s2 - R(1)) * d4 - s1 * d1);
  put(DX, DY, DZ, k0 + 4, d4);
}

// Must accept the same codes as the cases in FEATURE; code 5 has no case there. A new feature
// needs an entry in FEATURE, in FEATDER and in this range.
bool known_feature(int IFEAT) { return IFEAT >= 1 && IFEAT <= 12 && IFEAT != 5; }

}  // namespace

// ---------------------------------------------------------------------------
// Measures

template <typename R>
R DISTANCE(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int, std::span<const int> IATM, int) {
  return norm(pos(X, Y, Z, IATM, 2) - pos(X, Y, Z, IATM, 1));
}

// Returns the angle at the second listed atom, in radians from 0 to pi.
template <typename R>
R ANGLE(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int, std::span<const int> IATM, int) {
  const V3<R> r2 = pos(X, Y, Z, IATM, 2);
  const V3<R> u = pos(X, Y, Z, IATM, 1) - r2, v = pos(X, Y, Z, IATM, 3) - r2;
  // An arm of no length makes divide2 return 0, so the angle comes out as pi/2 rather than as a
  // NaN. The clamp keeps rounding from leaving the arc cosine's range.
  const R c = std::clamp(divide2(dot(u, v), norm(u) * norm(v)), R(-1), R(1));
  return arc_cos(c);
}

// Reads the first four list entries whatever NA says, which lets callers reach a second dihedral
// by passing the list shifted by four. The result is in radians, or UNDEF when the points define
// no plane.
template <typename R>
R DIHEDRAL(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int, std::span<const int> IATM, int) {
  return dihedral_of(frame(pos(X, Y, Z, IATM, 1), pos(X, Y, Z, IATM, 2), pos(X, Y, Z, IATM, 3), pos(X, Y, Z, IATM, 4)));
}

template <typename R>
R DISTPAIR(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int, std::span<const int> IATM, int NA) {
  R d;
  shortest_pair(X, Y, Z, IATM, NA, d);
  return d;
}

// Needs eight list entries: atoms 1-4 form the first dihedral and 5-8 the second.
template <typename R>
R DIFFDIH(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
          int NA) {
  const R a = DIHEDRAL(X, Y, Z, NATM, IATM, NA);
  const R b = DIHEDRAL(X, Y, Z, NATM, IATM.subspan(4), NA - 4);
  // A difference with an undefined angle would pass for a real value.
  if (a == R(UNDEF) || b == R(UNDEF)) return R(UNDEF);
  // This is a plain subtraction without wrapping, so dihedrals of 3 and -3 give 6.
  return a - b;
}

// Picks one atom's entry from any per-atom array; FEATURE passes it an axis for codes 9 to 11 and
// ATMACC for code 7.
template <typename R>
R COORDINATE(std::span<const R> A, int, std::span<const int> IATM, int) {
  return A[IATM[0] - 1];
}

// ---------------------------------------------------------------------------
// Feature values

template <typename R>
void FEATURE(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC, int NATM,
             std::span<const int> IATM, int NA, int IFEAT, std::span<R> VALUE, int, std::span<const int> NATNGH) {
  // Code 4 writes two values and the other handled codes one, so VALUE needs two elements for code
  // 4. An unknown code leaves VALUE unwritten.
  switch (IFEAT) {
    case 1: VALUE[0] = DISTANCE(X, Y, Z, NATM, IATM, NA); break;
    case 2: VALUE[0] = ANGLE(X, Y, Z, NATM, IATM, NA); break;
    case 3: VALUE[0] = DIHEDRAL(X, Y, Z, NATM, IATM, NA); break;
    case 4:
      VALUE[0] = DIHEDRAL(X, Y, Z, NATM, IATM, NA);
      VALUE[1] = DIHEDRAL(X, Y, Z, NATM, IATM.subspan(4), NA - 4);
      break;
    case 6: VALUE[0] = DISTPAIR(X, Y, Z, NATM, IATM, NA); break;
    case 7: VALUE[0] = COORDINATE(ATMACC, NATM, IATM, NA); break;
    case 8: VALUE[0] = static_cast<R>(KESAACC(IATM[0], NATNGH)); break;
    case 9: VALUE[0] = COORDINATE(X, NATM, IATM, NA); break;
    case 10: VALUE[0] = COORDINATE(Y, NATM, IATM, NA); break;
    case 11: VALUE[0] = COORDINATE(Z, NATM, IATM, NA); break;
    case 12: VALUE[0] = DIFFDIH(X, Y, Z, NATM, IATM, NA); break;
    default: IO_ROUTINES::WRTMSG(202, "feature"); break;
  }
}

// ---------------------------------------------------------------------------
// Derivatives

template <typename R>
void DDISTANCE(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int, std::span<const int> IATM, int,
               R VALUE, std::span<R> DX, std::span<R> DY, std::span<R> DZ) {
  distance_derivative(pos(X, Y, Z, IATM, 1), pos(X, Y, Z, IATM, 2), VALUE, 1, 2, DX, DY, DZ);
}

// Differentiates the angle through its cosine: each end atom moves it at right angles to its own
// arm, by the inverse of the arm's length. For arms u = (1,0,0) and v = (0,1,0), c = 0 and s = 1,
// so d1 = (0,-1,0), which opens the angle.
template <typename R>
void DANGLE(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int, std::span<const int> IATM, int,
            R /*VALUE*/, std::span<R> DX, std::span<R> DY, std::span<R> DZ) {
  const V3<R> r2 = pos(X, Y, Z, IATM, 2);
  const V3<R> u = pos(X, Y, Z, IATM, 1) - r2, v = pos(X, Y, Z, IATM, 3) - r2;
  const R ul = divide3(norm(u)), vl = divide3(norm(v));
  const V3<R> uh = (R(1) / ul) * u, vh = (R(1) / vl) * v;
  // cos and |sin| of the angle from its cosine, as ANGLE computes it
  // (VALUE is its arc cosine): no trigonometric call.
  const R c = std::clamp(divide2(dot(u, v), norm(u) * norm(v)), R(-1), R(1));
  // The angle lies in [0, pi], so its sine is not negative and the positive root is right. The max
  // guards against a slightly negative argument.
  const R s = std::sqrt(std::max(R(0), R(1) - c * c));
  // For a straight or closed angle the sine is zero; divide3 then keeps the divisor at 1e-15, so
  // the quotient stays finite.
  const V3<R> d1 = (R(1) / divide3(s * ul)) * (c * uh - vh);
  const V3<R> d3 = (R(1) / divide3(s * vl)) * (c * vh - uh);
  put(DX, DY, DZ, 1, d1);
  // The vertex takes the opposite of both ends, so the three derivatives sum to zero.
  put(DX, DY, DZ, 2, R(-1) * (d1 + d3));
  put(DX, DY, DZ, 3, d3);
}

template <typename R>
void DDISTPAIR(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int, std::span<const int> IATM,
               int NA, R VALUE, std::span<R> DX, std::span<R> DY, std::span<R> DZ) {
  R d;
  // The closest pair is searched again at the current coordinates, so VALUE must have been
  // measured at these same positions; otherwise it could belong to another pair.
  const int k = shortest_pair(X, Y, Z, IATM, NA, d);
  // Only the closest pair determines the feature; the other atoms must read zero even when this is
  // called without FEATDER.
  std::fill_n(DX.begin(), NA, R(0));
  std::fill_n(DY.begin(), NA, R(0));
  std::fill_n(DZ.begin(), NA, R(0));
  distance_derivative(pos(X, Y, Z, IATM, 2 * k - 1), pos(X, Y, Z, IATM, 2 * k), VALUE, 2 * k - 1, 2 * k, DX, DY, DZ);
}

template <typename R>
void DDIHEDRAL(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int, std::span<const int> IATM, int,
               std::span<R> DX, std::span<R> DY, std::span<R> DZ) {
  dihedral_derivative(pos(X, Y, Z, IATM, 1), pos(X, Y, Z, IATM, 2), pos(X, Y, Z, IATM, 3), pos(X, Y, Z, IATM, 4), 0,
                      DX, DY, DZ);
}

// A second route to the dihedral derivative, through the cosine of the angle between the two unit
// normals and the chain rule. VALUE must be the dihedral of these same points, with a nonzero sine
// and nonzero normals, because the formulas divide by them.
template <typename R>
void DIHANA(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int, std::span<const int> IATM, int,
            R VALUE, std::span<R> DX, std::span<R> DY, std::span<R> DZ) {
  const DihedralFrame<R> f =
      frame(pos(X, Y, Z, IATM, 1), pos(X, Y, Z, IATM, 2), pos(X, Y, Z, IATM, 3), pos(X, Y, Z, IATM, 4));
  const R la = norm(f.A), lb = norm(f.B);
  const V3<R> a = (R(1) / la) * f.A, b = (R(1) / lb) * f.B;
  const R c = dot(a, b);
  // Derivatives of cos(phi) = a.b by the normals A = F x G and B = G x H.
  const V3<R> u = (R(1) / la) * (b - c * a), w = (R(1) / lb) * (a - c * b);
  // Carried to the atoms through F = r1 - r2, G = r3 - r2, H = r3 - r4.
  const V3<R> g1 = cross(f.G, u), g4 = R(-1) * cross(w, f.G);
  // The third point enters both G and H: the first two terms come from G through A and B, the last
  // from H through B.
  const V3<R> g3 = cross(u, f.F) + cross(f.H, w) + cross(w, f.G);
  // The second point takes whatever makes the four sum to zero, since a common shift does not
  // change the angle.
  const V3<R> g2 = R(-1) * (g1 + g3 + g4);
  // From d(cos phi) = -sin(phi) d(phi). The signed VALUE matters: the sine changes sign with phi,
  // which the cosine alone cannot show.
  const R k = R(-1) / std::sin(VALUE);
  put(DX, DY, DZ, 1, k * g1);
  put(DX, DY, DZ, 2, k * g2);
  put(DX, DY, DZ, 3, k * g3);
  put(DX, DY, DZ, 4, k * g4);
}

template <typename R>
void DDIFFDIH(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
              int NA, std::span<R> DX, std::span<R> DY, std::span<R> DZ) {
  DDIHEDRAL(X, Y, Z, NATM, IATM, NA, DX, DY, DZ);
  DDIHEDRAL(X, Y, Z, NATM, IATM.subspan(4), NA - 4, DX.subspan(4), DY.subspan(4), DZ.subspan(4));
  // The second dihedral is subtracted in DIFFDIH, so the entries of atoms 5-8, at indices 4 to 7,
  // change sign.
  for (int k = 4; k < 8; ++k) {
    DX[k] = -DX[k];
    DY[k] = -DY[k];
    DZ[k] = -DZ[k];
  }
}

// The derivative of an x coordinate by its own atom's position. FEATDER sets the unit entries for
// codes 9 to 11 itself.
template <typename R>
void DCOORDINATE(std::span<R> DX, std::span<R> DY, std::span<R> DZ) {
  DX[0] = R(1);
  DY[0] = R(0);
  DZ[0] = R(0);
}

template <typename R>
void FEATDER(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
             int NA, std::span<const R> VALUE, int, std::span<R> DX, std::span<R> DY, std::span<R> DZ, int IFEAT) {
  // Rejected before the arrays are touched, so an unknown code leaves DX, DY and DZ as they were.
  if (!known_feature(IFEAT)) {
    IO_ROUTINES::WRTMSG(202, "feature");
    return;
  }
  // Atoms that the feature does not use keep zero derivatives.
  std::fill_n(DX.begin(), NA, R(0));
  std::fill_n(DY.begin(), NA, R(0));
  std::fill_n(DZ.begin(), NA, R(0));
  switch (IFEAT) {
    case 1: DDISTANCE(X, Y, Z, NATM, IATM, NA, VALUE[0], DX, DY, DZ); break;
    case 2: DANGLE(X, Y, Z, NATM, IATM, NA, VALUE[0], DX, DY, DZ); break;
    case 3: DDIHEDRAL(X, Y, Z, NATM, IATM, NA, DX, DY, DZ); break;
    // Entries 1-4 belong to the first dihedral and 5-8 to the second. They stay separate because
    // each dihedral has its own energy derivative, applied in spread_derivative.
    case 4:
      DDIHEDRAL(X, Y, Z, NATM, IATM, NA, DX, DY, DZ);
      DDIHEDRAL(X, Y, Z, NATM, IATM.subspan(4), NA - 4, DX.subspan(4), DY.subspan(4), DZ.subspan(4));
      break;
    case 6: DDISTPAIR(X, Y, Z, NATM, IATM, NA, VALUE[0], DX, DY, DZ); break;
    case 9: DX[0] = R(1); break;
    case 10: DY[0] = R(1); break;
    case 11: DZ[0] = R(1); break;
    case 12: DDIFFDIH(X, Y, Z, NATM, IATM, NA, DX, DY, DZ); break;
    default: break;  // 7 and 8 do not depend on the coordinates
  }
}

// ---------------------------------------------------------------------------
// Differences

template <typename R>
void DELTAF(R A, R B, int IFEAT, R& D) {
  // Code 4 carries two values and cannot be compared through one scalar; DELTAF2 does that. In
  // both message branches D is not assigned.
  if (IFEAT == 4 || IFEAT == 5) {
    IO_ROUTINES::WRTMSG(235, "featpdf", {.I1 = IFEAT});
  } else if (IFEAT < 1 || IFEAT > 12) {
    IO_ROUTINES::WRTMSG(235, "deltaf", {.I1 = IFEAT});
  } else if (IFEAT == 2 || IFEAT == 3) {
    // Angles and dihedrals are periodic, so 3.1 and -3.1 differ by about -0.083 here and not by
    // 6.2.
    D = diffrad2(A, B);
  } else {
    D = A - B;
  }
}

template <typename R>
void DELTAF2(std::span<const R> A, std::span<const R> B, std::span<R> D) {
  D[0] = diffrad2(A[0], B[0]);
  D[1] = diffrad2(A[1], B[1]);
}

template <typename R>
void DELTAFN(R A, R B, R S, int IFEAT, R& D) {
  DELTAF(A, B, IFEAT, D);
  D = D / S;
}

template <typename R>
void DELTAFN2(std::span<const R> A, std::span<const R> B, std::span<const R> S, std::span<R> D) {
  for (int k = 0; k < 2; ++k) {
    // Tested before the subtraction, because wrapping would turn the sentinel into an
    // ordinary-looking angle.
    const bool undefined = ALGEBRA_ROUTINES::UNDEFINED_R(static_cast<float>(A[k])) ||
                           ALGEBRA_ROUTINES::UNDEFINED_R(static_cast<float>(B[k]));
    D[k] = (undefined ? R(UNDEF) : diffrad2(A[k], B[k])) / S[k];
  }
}

// Counts the listed pairs that contain atom IA and pass the covalent distance test for nmin and
// nmax. A pair listed twice counts twice.
int KESAACC2(int IA, int nmin, int nmax, int NPAIR, std::span<const int> PAIRS, std::span<const int> MAP,
             std::span<const int> ISS, int NSS, int) {
  int n = 0;
  for (int k = 1; k <= NPAIR; ++k) {
    // PAIRS is flat, two atom numbers to a pair: pair 3 sits at indices 4 and 5.
    const int i = PAIRS[2 * k - 2], j = PAIRS[2 * k - 1];
    // The membership test comes first, so the covalent test runs only for pairs that contain IA.
    // MAP translates the atom numbers into those COVALENT_DIST_PEPT is given.
    if ((i == IA || j == IA) && RESTRAINT_ROUTINES::COVALENT_DIST_PEPT(MAP[i - 1], MAP[j - 1], nmin, nmax, ISS, NSS))
      ++n;
  }
  return n;
}

// Central differences: each coordinate is moved by -H and +H and the feature is measured at both
// places, two evaluations per axis and list entry. X, Y and Z are modified during the call, so
// nothing else may read them meanwhile. An atom listed twice gets its total derivative in both
// entries, unlike the per-entry parts of the analytic routines.
template <typename R>
void NUMDER(FeatureFn<R> FUNC, std::span<R> X, std::span<R> Y, std::span<R> Z, int N, std::span<const int> IATM,
            int NA, std::span<R> DX, std::span<R> DY, std::span<R> DZ, R H, DiffFn<R> DIFF) {
  // The views refer to the caller's arrays rather than to copies, so each evaluation sees the
  // coordinate as currently shifted.
  auto eval = [&] {
    return FUNC(std::span<const R>(X), std::span<const R>(Y), std::span<const R>(Z), N, IATM, NA);
  };
  for (int k = 1; k <= NA; ++k) {
    const int a = IATM[k - 1] - 1;
    for (auto [c, d] : {std::pair{X.data(), DX.data()}, std::pair{Y.data(), DY.data()}, std::pair{Z.data(), DZ.data()}}) {
      const R saved = c[a];
      c[a] = saved - H;
      const R f1 = eval();
      c[a] = saved + H;
      const R f2 = eval();
      // Restored from the saved copy; adding and subtracting H again could leave a rounding error
      // in the coordinates.
      c[a] = saved;
      // DIFF receives the forward value first, which fixes the sign. A periodic DIFF is needed for
      // dihedrals: with f1 = 3.1 and f2 = -3.1 it gives about 0.083, where plain subtraction would
      // give -6.2.
      d[k - 1] = DIFF(f2, f1) / (R(2) * H);
    }
  }
}

// Prints the divisor, the feature value, the vector and the atoms behind a failed division, then
// ends the run with status 1. A FLAG of zero means no error and returns at once. RIJ must hold
// three elements.
void DIVERR(int CODE, int FLAG, float DIVISOR, std::span<const float> RIJ, std::span<const float> X,
            std::span<const float> Y, std::span<const float> Z, int, std::span<const int> IATM, int NA,
            float FVALUE) {
  if (FLAG == 0) return;
  velk::units::write_line(6, "Code     : " + velk::fmt_I(CODE, 20));
  velk::units::write_line(6, "Divisor  : " + velk::fmt_G(DIVISOR, 20, 5));
  velk::units::write_line(6, "Feature  : " + velk::fmt_G(FVALUE, 20, 5));
  velk::units::write_line(6, "Rij      : " + velk::fmt_G(RIJ[0], 20, 5) + velk::fmt_G(RIJ[1], 20, 5) +
                                 velk::fmt_G(RIJ[2], 20, 5));
  for (int k = 1; k <= NA; ++k) {
    const int a = IATM[k - 1] - 1;
    velk::units::write_line(6, "  atom   : " + velk::fmt_I(k, 4) + velk::fmt_I(IATM[k - 1], 4) +
                                   velk::fmt_G(X[a], 15, 5) + velk::fmt_G(Y[a], 15, 5) + velk::fmt_G(Z[a], 15, 5));
  }
  velk::end_run(1);
}

template <typename R>
void spread_derivative(R g1, R g2, int IFEAT, std::span<const R> X, std::span<const R> Y, std::span<const R> Z,
                       int NATM, std::span<const int> IATM, int NA, std::span<const R> VALUE, std::span<R> DVX,
                       std::span<R> DVY, std::span<R> DVZ) {
  // Temporary derivatives in list order, one element per restraint atom; FEATDER overwrites them
  // from the start.
  velk::Scratch<R, 16> dx(NA), dy(NA), dz(NA);
  FEATDER(X, Y, Z, NATM, IATM, NA, VALUE, 1, dx.span(), dy.span(), dz.span(), IFEAT);
  for (int k = 1; k <= NA; ++k) {
    // The second dihedral of a pair has its own energy derivative.
    const R g = (IFEAT == 4 && k > 4) ? g2 : g1;
    const int a = IATM[k - 1] - 1;
    // Chain rule: energy derivative by feature times feature derivative by coordinate, so g = 2
    // and dx = 0.5 add 1. It adds rather than assigns, because an atom can occur in several
    // restraints or twice in one list; the caller clears the totals beforehand when starting a new
    // sum.
    DVX[a] += g * dx[k - 1];
    DVY[a] += g * dy[k - 1];
    DVZ[a] += g * dz[k - 1];
  }
}

// Measures a feature and tells the caller whether VALUE may be used; false means that a dihedral
// in it was undefined and VALUE holds the sentinel.
template <typename R>
bool measure_feature(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC,
                     int NATM, std::span<const int> IATM, int NA, int IFEAT, std::span<R> VALUE,
                     std::span<const int> NATNGH, const char* tag) {
  FEATURE(X, Y, Z, ATMACC, NATM, IATM, NA, IFEAT, VALUE, 1, NATNGH);
  if (!MAY_BE_UNDEFINED(IFEAT)) return true;
  // Exact comparison works because the sentinel is stored as R(UNDEF) without further arithmetic.
  // The second value is read only for code 4, the only one that writes it.
  const bool undefined = VALUE[0] == R(UNDEF) || (IFEAT == 4 && VALUE[1] == R(UNDEF));
  if (undefined) IO_ROUTINES::WRTMSG_COUNTED(961, tag, {.I1 = IFEAT, .I2 = IATM[0]});
  return !undefined;
}

// ---------------------------------------------------------------------------
// Instantiations

#define VELK_FEATURES_INSTANTIATE(R)                                                                                  \
  template void FEATURE<R>(std::span<const R>, std::span<const R>, std::span<const R>, std::span<const R>, int,      \
                           std::span<const int>, int, int, std::span<R>, int, std::span<const int>);                 \
  template void FEATDER<R>(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>,    \
                           int, std::span<const R>, int, std::span<R>, std::span<R>, std::span<R>, int);             \
  template R DISTANCE<R>(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>, int); \
  template R ANGLE<R>(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>, int);    \
  template R DIHEDRAL<R>(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>, int); \
  template R DISTPAIR<R>(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>, int); \
  template R DIFFDIH<R>(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>, int);  \
  template R COORDINATE<R>(std::span<const R>, int, std::span<const int>, int);                                     \
  template void DDISTANCE<R>(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>,  \
                             int, R, std::span<R>, std::span<R>, std::span<R>);                                     \
  template void DANGLE<R>(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>, int, \
                          R, std::span<R>, std::span<R>, std::span<R>);                                             \
  template void DDISTPAIR<R>(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>,  \
                             int, R, std::span<R>, std::span<R>, std::span<R>);                                     \
  template void DDIHEDRAL<R>(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>,  \
                             int, std::span<R>, std::span<R>, std::span<R>);                                        \
  template void DDIFFDIH<R>(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>,   \
                            int, std::span<R>, std::span<R>, std::span<R>);                                         \
  template void DIHANA<R>(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>, int, \
                          R, std::span<R>, std::span<R>, std::span<R>);                                             \
  template void DCOORDINATE<R>(std::span<R>, std::span<R>, std::span<R>);                                            \
  template void DELTAF<R>(R, R, int, R&);                                                                             \
  template void DELTAF2<R>(std::span<const R>, std::span<const R>, std::span<R>);                                    \
  template void DELTAFN<R>(R, R, R, int, R&);                                                                         \
  template void DELTAFN2<R>(std::span<const R>, std::span<const R>, std::span<const R>, std::span<R>);               \
  template void NUMDER<R>(FeatureFn<R>, std::span<R>, std::span<R>, std::span<R>, int, std::span<const int>, int,    \
                          std::span<R>, std::span<R>, std::span<R>, R, DiffFn<R>);                                   \
  template void spread_derivative<R>(R, R, int, std::span<const R>, std::span<const R>, std::span<const R>, int,     \
                                     std::span<const int>, int, std::span<const R>, std::span<R>, std::span<R>,      \
                                     std::span<R>);                                                                  \
  template bool measure_feature<R>(std::span<const R>, std::span<const R>, std::span<const R>, std::span<const R>,   \
                                   int, std::span<const int>, int, int, std::span<R>, std::span<const int>,          \
                                   const char*);

// The template bodies live in this source file, so other sources can link only to the
// instantiations made here. A new public template, or a changed signature, must also be entered in
// the macro.
VELK_FEATURES_INSTANTIATE(float)
VELK_FEATURES_INSTANTIATE(double)
#undef VELK_FEATURES_INSTANTIATE

}  // namespace FEATURES_ROUTINES

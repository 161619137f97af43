// FEATURES_ROUTINES: what a restraint measures on its atoms (its feature),
// the first derivatives of that value with respect to the Cartesian
// coordinates of each listed atom, and the (periodic for angles) differences
// between feature values.
//
// Feature types: 1 distance of atoms 1-2; 2 angle 1-2-3; 3 dihedral 1-2-3-4;
// 4 the two dihedrals 1-2-3-4 and 5-6-7-8; 5 none; 6 the shortest of the
// distances (1,2), (3,4), ...; 7 ATMACC of atom 1; 8 NATNGH of atom 1;
// 9, 10, 11 x, y, z of atom 1; 12 dihedral 1-4 minus dihedral 5-8, not
// wrapped.  Angles in radians; an undefined dihedral is -999.0.
//
// Arrays are spans with the system's 1-based indices: atom k of the
// restraint is IATM[k-1], its coordinates X[IATM[k-1]-1], ...  The routines
// are templates on the real type: the system computes in single precision
// (float); the double instantiation serves precise derivative checks.  They
// allocate nothing.
#pragma once

#include <span>

namespace FEATURES_ROUTINES {

// Value of an undefined feature (a dihedral of collinear atoms).
constexpr float UNDEF = -999.0f;

// True for the feature types whose value may be undefined (dihedrals).
inline bool MAY_BE_UNDEFINED(int IFEAT) { return IFEAT == 3 || IFEAT == 4 || IFEAT == 12; }

// The feature value into VALUE(1) (VALUE(1..2) for type 4).  Message 202
// for type 5 or a type outside 1..12, VALUE left as it was.
template <typename R>
void FEATURE(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC, int NATM,
             std::span<const int> IATM, int NA, int IFEAT, std::span<R> VALUE, int NVAL,
             std::span<const int> NATNGH);

// The feature's derivatives into DX, DY, DZ(1..NA), zero where an atom does
// not contribute; VALUE holds what FEATURE gave.  Message 202 as FEATURE.
template <typename R>
void FEATDER(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
             int NA, std::span<const R> VALUE, int NVAL, std::span<R> DX, std::span<R> DY, std::span<R> DZ, int IFEAT);

// Measures.
template <typename R>
R DISTANCE(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
           int NA);
template <typename R>
R ANGLE(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM, int NA);
// Dihedral of the four atoms IATM(1..4); -999.0 when |A| |B| < 1e-4.
template <typename R>
R DIHEDRAL(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
           int NA);
template <typename R>
R DISTPAIR(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
           int NA);
// Dihedral 1-4 minus dihedral 5-8; -999.0 when either is undefined.
template <typename R>
R DIFFDIH(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
          int NA);
template <typename R>
R COORDINATE(std::span<const R> A, int, std::span<const int> IATM, int);

// Derivatives.
template <typename R>
void DDISTANCE(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
               int NA, R VALUE, std::span<R> DX, std::span<R> DY, std::span<R> DZ);
template <typename R>
void DANGLE(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
            int NA, R VALUE, std::span<R> DX, std::span<R> DY, std::span<R> DZ);
template <typename R>
void DDISTPAIR(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
               int NA, R VALUE, std::span<R> DX, std::span<R> DY, std::span<R> DZ);
// Atoms IATM(1..4) into entries 1..4; a central bond shorter than about
// 3.2e-8 writes "ddihedr_W> central bond too short: " and goes on.
template <typename R>
void DDIHEDRAL(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
               int NA, std::span<R> DX, std::span<R> DY, std::span<R> DZ);
// The same derivatives by the second formula: through the unit normals of
// the planes 1-2-3 and 2-3-4 and the factor -1 / sin(VALUE), VALUE being
// the dihedral angle of the atoms; no guard for a straight or degenerate
// geometry (sin(VALUE) = 0 divides by zero).
template <typename R>
void DIHANA(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
            int NA, R VALUE, std::span<R> DX, std::span<R> DY, std::span<R> DZ);
template <typename R>
void DDIFFDIH(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<const int> IATM,
              int NA, std::span<R> DX, std::span<R> DY, std::span<R> DZ);
template <typename R>
void DCOORDINATE(std::span<R> DX, std::span<R> DY, std::span<R> DZ);

// Differences: D = A - B, periodic in [-pi, pi] for types 2 and 3 (message
// 235 for types 4 and 5 and outside 1..12, D left as it was); DELTAF2 the
// two periodic differences of a dihedral pair; DELTAFN and DELTAFN2 divided
// by S (DELTAFN2 gives -999.0 / S for an undefined value).
template <typename R>
void DELTAF(R A, R B, int IFEAT, R& D);
template <typename R>
void DELTAF2(std::span<const R> A, std::span<const R> B, std::span<R> D);
template <typename R>
void DELTAFN(R A, R B, R S, int IFEAT, R& D);
template <typename R>
void DELTAFN2(std::span<const R> A, std::span<const R> B, std::span<const R> S, std::span<R> D);

// The atom's count of dynamic non-bonded pairs.
inline int KESAACC(int IA, std::span<const int> NATNGH) { return NATNGH[IA - 1]; }
// Pairs of PAIRS(2, NPAIR) that hold atom IA and whose residues MAP(i),
// MAP(j) are nmin..nmax apart.
int KESAACC2(int IA, int nmin, int nmax, int NPAIR, std::span<const int> PAIRS, std::span<const int> MAP,
             std::span<const int> ISS, int NSS, int);

// Central-difference derivatives of FUNC by each coordinate of the listed
// atoms, step H, differences taken by DIFF.
template <typename R>
using FeatureFn = R (*)(std::span<const R>, std::span<const R>, std::span<const R>, int, std::span<const int>, int);
template <typename R>
using DiffFn = R (*)(R, R);
template <typename R>
void NUMDER(FeatureFn<R> FUNC, std::span<R> X, std::span<R> Y, std::span<R> Z, int N, std::span<const int> IATM,
            int NA, std::span<R> DX, std::span<R> DY, std::span<R> DZ, R H, DiffFn<R> DIFF);

// When FLAG is not 0: a diagnostic block of a failed division (code,
// divisor, feature value, the vector RIJ(3), each listed atom with its
// coordinates) in the log, and the run ends with status 1.
void DIVERR(int CODE, int FLAG, float DIVISOR, std::span<const float> RIJ, std::span<const float> X,
            std::span<const float> Y, std::span<const float> Z, int N, std::span<const int> IATM, int NA,
            float FVALUE);

// Adds g1 x (derivative of the feature) to DVX, DVY, DVZ of each listed
// atom (for the dihedral pair, g1 to atoms 1-4 and g2 to atoms 5-8).  The
// derivative arrays are work space of the call, on the stack for
// restraints of up to 16 atoms.
template <typename R>
void spread_derivative(R g1, R g2, int IFEAT, std::span<const R> X, std::span<const R> Y, std::span<const R> Z,
                       int NATM, std::span<const int> IATM, int NA, std::span<const R> VALUE, std::span<R> DVX,
                       std::span<R> DVY, std::span<R> DVZ);

}  // namespace FEATURES_ROUTINES

namespace FEATURES_ROUTINES {

// Measures the feature of one restraint for a mathematical form: true when
// the value is defined; an undefined dihedral (collinear atoms) is reported
// with message 961 under the form's routine name and gives false, so that
// the form adds neither energy nor gradient.
template <typename R>
bool measure_feature(std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC,
                     int NATM, std::span<const int> IATM, int NA, int IFEAT, std::span<R> VALUE,
                     std::span<const int> NATNGH, const char* tag);

}  // namespace FEATURES_ROUTINES

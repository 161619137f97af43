// VIOLATIONS_ROUTINES: how far a restraint's feature lies from the values
// the restraint prefers, for every mathematical form.  Six measures: the
// violation (difference from the nearest local minimum, VMIN), the heavy
// violation (difference from the best value, VHEAVY), both in units of the
// restraint's width (RVMIN, RVHEAVY), and the two reference values (RSRMIN,
// RSRHEAVY); VIOLRSR tells a violated restraint.  The per-form members, the
// component pickers of the multiple Gaussian (form 4) and binormal (form 9)
// forms, Gaussian densities, parameter index functions and scale routines
// complete the module.
//
// Every measure evaluates the feature from the coordinates itself.  The
// restraint arguments: form, modality, feature type, atoms IATM(1..NA),
// parameters PRM(1..NPRM), the coordinates X, Y, Z with ATMACC and NATNGH
// for NATM atoms, and the seven non-bonded settings that only the spline
// form passes on.  Angles are in radians.
#pragma once

#include <span>

#include "routines/objective_function_routines.h"

namespace VIOLATIONS_ROUTINES {

using NonBonded = OBJECTIVE_FUNCTION_ROUTINES::NonBondedSettings;
using Reals = std::span<const float>;
using Ints = std::span<const int>;

// The dispatchers (message 235 and 0 for a form outside 1..10).
float VMIN(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
           Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB);
float VHEAVY(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
             Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB);
float RVMIN(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
            Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB);
float RVHEAVY(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
              Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB);
float RSRMIN(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
             Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB);
float RSRHEAVY(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
               Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB);
// VMIN, VHEAVY and RVHEAVY at once, the feature evaluated once: the same
// values as the three dispatchers (a form outside 1..10 gives their three
// messages 235 and zeros).  undefined: the feature is a dihedral that
// collinear atoms leave undefined, whose energy term is zero.
struct Violations {
  float vmin = 0.0f, vheavy = 0.0f, rvheavy = 0.0f;
  bool undefined = false;
};
Violations VIOLATIONS(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y,
                      Reals Z, Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB);
// True when |RVHEAVY| is strictly greater than CUTOFF.
bool VIOLRSR(float CUTOFF, int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y,
             Reals Z, Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB);

// Forms 1, 2, 3: bound or mean p(1), standard deviation p(2).
float VMIN1(int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
            Ints NATNGH);
float RVMIN1(int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
             Ints NATNGH);
float RSRMIN1(Reals PRM, int NPRM);
void SCLRSR1(std::span<float> PRM, int NPRM, float S);
float VMIN2(int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
            Ints NATNGH);
float RVMIN2(int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
             Ints NATNGH);
float VMIN3(int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
            Ints NATNGH);
float RVMIN3(int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
             Ints NATNGH);

// Form 4, multiple Gaussian: weights p(k), means p(n+k), deviations p(2n+k).
// Nearest component: the first of least |difference|; heaviest: the first
// of largest weight; farthest: the first of largest |difference| above 0
// (0 when none).  A modality below 1 has no component (index 0, measures 0).
int IVMIN4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
           int NATM, Ints NATNGH);
int IVMAX4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
           int NATM, Ints NATNGH);
int IVHEAVY4(int MODAL, Reals PRM, int NPRM);
float VMIN4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
            int NATM, Ints NATNGH);
float VHEAVY4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
              int NATM, Ints NATNGH);
float RVMIN4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
             int NATM, Ints NATNGH);
// Relative difference from the given component K.
float RVMIN4I(int K, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
              Reals ATMACC, int NATM, Ints NATNGH);
float RVHEAVY4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
               Reals ATMACC, int NATM, Ints NATNGH);
float RSRMIN4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
              int NATM, Ints NATNGH);
float RSRHEAVY4(int MODAL, Reals PRM, int NPRM);
// E := the lowest form-4 term (unit scale) over the component means.
void RSR4(int IFEAT, int MODAL, Reals PRM, int NPRM, float& E);
void SCLRSR4(int MODAL, std::span<float> PRM, int NPRM, float S);
int IWGHTPG(int K);
int IMEANPG(int n, int K);
int ISTDVPG(int n, int K);
// Normal density with the reduced deviation capped at 12, and the weighted
// sum over N components.
float GAUSS1(float X, float MEAN, float SD);
float GAUSSN(float X, Reals W, Reals MEAN, Reals SD, int N);

// Form 5, Lennard-Jones: the minimum r0 = 2^(1/6) p(1)^2 / p(2).
float VMIN5(int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
            Ints NATNGH);
float RSRMIN5(Reals PRM, int NPRM);
void SCLRSR5(std::span<float> PRM, int NPRM, float S);

// Form 7, cosine |K| - K cos(n x + phi): its n minima per turn lie at
// (-phi + 2 pi (k - 1)) / n for K >= 0 and (pi - phi + 2 pi (k - 1)) / n for
// K < 0; the nearest one (first of least wrapped difference).
float VMIN7(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
            int NATM, Ints NATNGH);
float RSRMIN7(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
              int NATM, Ints NATNGH);
// The cosine term at unit scale (the relative measure of form 7).
float RVMIN7(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
             int NATM, Ints NATNGH);
void RSR7(int MODAL, Reals PRM, int NPRM, float& E);
void SCLRSR7(std::span<float> PRM, int NPRM, float S);

// Form 9, multiple binormal: weights p(k), means p(n+2k-1), p(n+2k),
// deviations p(3n+2k-1), p(3n+2k), correlations p(5n+k).  Distance D(k)
// of the two periodic differences; relative distance Q(k).
int IVMIN9(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
           int NATM, Ints NATNGH);
int IVMAX9(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
           int NATM, Ints NATNGH);
int IVHEAVY9(int MODAL, Reals PRM, int NPRM);
float VMIN9(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
            int NATM, Ints NATNGH);
float VHEAVY9(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
              int NATM, Ints NATNGH);
float RVMIN9(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
             int NATM, Ints NATNGH);
float RVHEAVY9(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
               Reals ATMACC, int NATM, Ints NATNGH);
float RSRMIN91(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
               Reals ATMACC, int NATM, Ints NATNGH);
float RSRMIN92(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
               Reals ATMACC, int NATM, Ints NATNGH);
float RSRHEAVY91(int MODAL, Reals PRM, int NPRM);
float RSRHEAVY92(int MODAL, Reals PRM, int NPRM);
void RSR9(int MODAL, Reals PRM, int NPRM, float& E);
void SCLRSR9(int MODAL, std::span<float> PRM, int NPRM, float S);
int IWGHTBG(int K);
int IMEANBG(int n, int K);
int ISTDVBG(int n, int K);
int IRHOBG(int n, int K);

}  // namespace VIOLATIONS_ROUTINES

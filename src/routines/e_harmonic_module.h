// E_HARMONIC_MODULE: the lower bound (form 1), upper bound (form 2) and
// harmonic (form 3) terms, S RT z^2 / 2 with z the reduced deviation of the
// feature from its mean (parameters: mean, standard deviation).  A bound
// takes one difference, periodic for angles, for its gate, its value and
// its gradient.
//
// Arrays are spans with the system's 1-based indices (parameter k is
// PRM[k-1]).  Templates on the real type: float is the system's arithmetic.
#pragma once

#include <span>

#include "routines/features_routines.h"
#include "routines/restraint_routines.h"

namespace E_HARMONIC_MODULE {

// Energy of a bound for a difference d = x - m that is on the violated
// side (the caller gates).
template <typename R>
inline R bound_energy(R S, R d, R s) {
  const R z = d / s;
  return S * R(RESTRAINT_ROUTINES::RT) * z * z / R(2);
}

// The value routines of forms 1 and 2 take the same difference as the
// objective function's (periodic for angles), so that a listing of a
// bound on a dihedral near +-pi reports the term the objective sums.
template <typename R>
inline R LEFTHARMONIC(R S, R x, int IFEAT, std::span<const R> PRM, int) {
  R d = R(0);
  FEATURES_ROUTINES::DELTAF(x, PRM[0], IFEAT, d);
  return d >= R(0) ? R(0) : bound_energy(S, d, PRM[1]);
}

template <typename R>
inline R RIGHTHARMONIC(R S, R x, int IFEAT, std::span<const R> PRM, int) {
  R d = R(0);
  FEATURES_ROUTINES::DELTAF(x, PRM[0], IFEAT, d);
  return d <= R(0) ? R(0) : bound_energy(S, d, PRM[1]);
}

// Form 3 energy; z := the reduced deviation.
template <typename R>
inline R HARMONIC(R S, R x, int IFEAT, std::span<const R> PRM, int, R& z) {
  FEATURES_ROUTINES::DELTAFN(x, PRM[0], PRM[1], IFEAT, z);
  return S * R(RESTRAINT_ROUTINES::RT) * z * z / R(2);
}

// Adds S RT z / s times the feature derivatives to the listed atoms.
template <typename R>
inline void DHARMONIC(R S, std::span<const R> VALUE, int IFEAT, std::span<const int> IATM, int NA, R s, R z,
                      std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM, std::span<R> DVX,
                      std::span<R> DVY, std::span<R> DVZ) {
  const R g = S * R(RESTRAINT_ROUTINES::RT) * z / s;
  FEATURES_ROUTINES::spread_derivative(g, R(0), IFEAT, X, Y, Z, NATM, IATM, NA, VALUE, DVX, DVY, DVZ);
}

namespace detail {
// side -1: lower bound, +1: upper bound, 0: harmonic.
template <typename R>
inline R harmonic_term(int side, bool D, R S, int IFEAT, std::span<const int> IATM, int NA, std::span<const R> PRM,
                       std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC,
                       int NATM, std::span<const int> NATNGH, std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ,
                       const char* tag) {
  R value[2];
  if (!FEATURES_ROUTINES::measure_feature(X, Y, Z, ATMACC, NATM, IATM, NA, IFEAT, std::span<R>(value, 2), NATNGH, tag))
    return R(0);
  R d = R(0);
  FEATURES_ROUTINES::DELTAF(value[0], PRM[0], IFEAT, d);
  if ((side < 0 && d >= R(0)) || (side > 0 && d <= R(0))) return R(0);
  const R z = d / PRM[1];
  if (D) DHARMONIC(S, std::span<const R>(value, 2), IFEAT, IATM, NA, PRM[1], z, X, Y, Z, NATM, DVX, DVY, DVZ);
  return S * R(RESTRAINT_ROUTINES::RT) * z * z / R(2);
}
}  // namespace detail

// Value and (when D) gradient of forms 1, 2 and 3 on the restraint's atoms.
template <typename R>
inline R LEFTHARMONIC2(bool D, R S, int IFEAT, std::span<const int> IATM, int NA, std::span<const R> PRM, int NPRM,
                       std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC,
                       int NATM, std::span<const int> NATNGH, std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  return detail::harmonic_term(-1, D, S, IFEAT, IATM, NA, PRM, X, Y, Z, ATMACC, NATM, NATNGH, DVX, DVY, DVZ,
                               "leftharmonic2");
}

template <typename R>
inline R RIGHTHARMONIC2(bool D, R S, int IFEAT, std::span<const int> IATM, int NA, std::span<const R> PRM, int NPRM,
                        std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC,
                        int NATM, std::span<const int> NATNGH, std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  return detail::harmonic_term(1, D, S, IFEAT, IATM, NA, PRM, X, Y, Z, ATMACC, NATM, NATNGH, DVX, DVY, DVZ,
                               "rightharmonic2");
}

template <typename R>
inline R HARMONIC2(bool D, R S, int IFEAT, std::span<const int> IATM, int NA, std::span<const R> PRM, int NPRM,
                   std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC,
                   int NATM, std::span<const int> NATNGH, std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  return detail::harmonic_term(0, D, S, IFEAT, IATM, NA, PRM, X, Y, Z, ATMACC, NATM, NATNGH, DVX, DVY, DVZ,
                               "harmonic2");
}

}  // namespace E_HARMONIC_MODULE

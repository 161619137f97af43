// E_COSINE_MODULE: the cosine term (form 7), S (|k| - k cos(n x + phi)) of
// an angle x with periodicity n (parameters: phase phi in radians, force
// constant k); never negative.
#pragma once

#include <cmath>
#include <span>

#include "routines/features_routines.h"

namespace E_COSINE_MODULE {

// The offset |k| puts the lowest point at zero for either sign of k: with k = -2 the bracket runs
// from 2 - 2 = 0 to 2 + 2 = 4.
template <typename R>
inline R COSINE(R S, R x, int n, std::span<const R> PRM, int) {
  const R k = PRM[1];
  return S * (std::fabs(k) - k * std::cos(R(n) * x + PRM[0]));
}

template <typename R>
inline void DCOSINE(R S, std::span<const R> VALUE, int IFEAT, std::span<const int> IATM, int NA, int n,
                    std::span<const R> PRM, std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM,
                    std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  // Derivative of COSINE by x; the constant |k| drops out and n comes from the chain rule. With n
  // = 3, k = 2, phi = 0 and x = pi/6 this is 6 S.
  const R g = S * PRM[1] * R(n) * std::sin(R(n) * VALUE[0] + PRM[0]);
  FEATURES_ROUTINES::spread_derivative(g, R(0), IFEAT, X, Y, Z, NATM, IATM, NA, VALUE, DVX, DVY, DVZ);
}

template <typename R>
inline R COSINE2(bool D, R S, int n, int IFEAT, std::span<const int> IATM, int NA, std::span<const R> PRM, int NPRM,
                 std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC,
                 int NATM, std::span<const int> NATNGH, std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  R value[2];
  // When measuring fails, the term counts as zero and returns before DCOSINE can add to the
  // gradient arrays.
  if (!FEATURES_ROUTINES::measure_feature(X, Y, Z, ATMACC, NATM, IATM, NA, IFEAT, std::span<R>(value, 2), NATNGH,
                                          "cosine2"))
    return R(0);
  // DCOSINE works from the measured value alone, so it needs nothing from COSINE.
  if (D) DCOSINE(S, std::span<const R>(value, 2), IFEAT, IATM, NA, n, PRM, X, Y, Z, NATM, DVX, DVY, DVZ);
  return COSINE(S, value[0], n, PRM, NPRM);
}

}  // namespace E_COSINE_MODULE

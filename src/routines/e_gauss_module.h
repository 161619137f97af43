// E_GAUSS_MODULE: the multiple-Gaussian term (form 4), -S RT ln of a sum of
// weighted normal densities of the feature (parameters: n weights, n means,
// n standard deviations).  Deviations beyond 4 standard deviations are
// softened; a component beyond 100 contributes nothing; a sum below 1e-37
// is floored there, where the energy is flat and its gradient zero.
//
// Work array WORK(2n + 1): WORK(1) the sum P, WORK(2k) the slope factor of
// component k, WORK(2k + 1) its density.  Spans with 1-based indices.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>

#include "routines/features_routines.h"
#include "routines/restraint_routines.h"
#include "support/scratch.h"

namespace E_GAUSS_MODULE {

constexpr float SQRT_TWO_PI = 2.5066283f;
constexpr float P_FLOOR = 1e-37f;

// The density factor of a component, weight / (sd sqrt(2 pi)).
template <typename R>
inline R density_factor(R w, R s) {
  return w / (s * R(SQRT_TWO_PI));
}

// Tail softening of a reduced deviation z: z' = z / d with d = 1 at |z| = 4,
// and the slope factor f = z' dz'/dz (z' = f = z for |z| <= 4); true when
// the component is beyond the cut (|z'| > 12) and contributes nothing.
template <typename R>
inline bool soften(R z, R& zs, R& f) {
  zs = z;
  f = z;
  if (std::fabs(z) > R(4)) {
    const R d = R(0.07638889f) * std::fabs(z) + R(0.6944444f);
    zs = z / d;
    f = R(0.6944444f) * zs / (d * d);
  }
  return std::fabs(zs) > R(12);
}

// The energy of the sum P of the densities.
template <typename R>
inline R gauss_energy(R S, R P) {
  return -S * R(RESTRAINT_ROUTINES::RT) * std::log(std::max(P, R(P_FLOOR)));
}

template <typename R>
inline R GAUSS(R S, R x, int IFEAT, int n, std::span<const R> PRM, int, std::span<R> WORK) {
  R P = R(0);
  for (int k = 1; k <= n; ++k) {
    const R w = PRM[k - 1], m = PRM[n + k - 1], s = PRM[2 * n + k - 1];
    R z = R(0);
    FEATURES_ROUTINES::DELTAFN(x, m, s, IFEAT, z);
    R zs, f;
    R p = R(0);
    if (soften(z, zs, f)) {
      f = R(0);
    } else {
      p = density_factor(w, s) * std::exp(-zs * zs / R(2));
    }
    WORK[2 * k - 1] = f;
    WORK[2 * k] = p;
    P += p;
  }
  WORK[0] = P;
  return gauss_energy(S, P);
}

// The energy derivative by the feature, S RT sum / P, where sum is the sum
// of p_k f_k / s_k; false where the energy is floored (no gradient).
template <typename R>
inline bool gauss_derivative(R S, R sum, R P, R& g) {
  if (!(P > R(P_FLOOR))) return false;
  g = S * R(RESTRAINT_ROUTINES::RT) * sum / P;
  return true;
}

// The energy derivative by the feature from GAUSS's work array into g;
// false where the energy is floored.
template <typename R>
inline bool gauss_slope(R S, int n, std::span<const R> PRM, std::span<const R> WORK, R& g) {
  const R P = WORK[0];
  if (!(P > R(P_FLOOR))) return false;
  R sum = R(0);
  for (int k = 1; k <= n; ++k) sum += WORK[2 * k] * WORK[2 * k - 1] / PRM[2 * n + k - 1];
  return gauss_derivative(S, sum, P, g);
}

template <typename R>
inline void DGAUSS(R S, std::span<const R> VALUE, int IFEAT, std::span<const int> IATM, int NA, int n,
                   std::span<const R> PRM, std::span<const R> WORK, std::span<const R> X, std::span<const R> Y,
                   std::span<const R> Z, int NATM, std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  R g = R(0);
  if (!gauss_slope(S, n, PRM, WORK, g)) return;
  FEATURES_ROUTINES::spread_derivative(g, R(0), IFEAT, X, Y, Z, NATM, IATM, NA, VALUE, DVX, DVY, DVZ);
}

template <typename R>
inline R GAUSS2(bool D, R S, int IFEAT, int n, std::span<const int> IATM, int NA, std::span<const R> PRM, int NPRM,
                std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC, int NATM,
                std::span<const int> NATNGH, std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  R value[2];
  if (!FEATURES_ROUTINES::measure_feature(X, Y, Z, ATMACC, NATM, IATM, NA, IFEAT, std::span<R>(value, 2), NATNGH,
                                          "gauss2"))
    return R(0);
  velk::Scratch<R, 33> work(static_cast<std::size_t>(2 * n + 1));
  const R e = GAUSS(S, value[0], IFEAT, n, PRM, NPRM, work.span());
  if (D) DGAUSS(S, std::span<const R>(value, 2), IFEAT, IATM, NA, n, PRM, std::span<const R>(work.span()), X, Y, Z,
                NATM, DVX, DVY, DVZ);
  return e;
}

}  // namespace E_GAUSS_MODULE

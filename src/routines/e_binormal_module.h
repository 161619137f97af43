// E_BINORMAL_MODULE: the multiple-binormal term (form 9) of a pair of
// dihedral angles (x1, x2): -S RT ln of a sum of weighted periodic binormal
// densities.  Parameters: n weights, n mean pairs (m1, m2), n standard-
// deviation pairs (s1, s2), n correlations.  The exponent Q of a component
// is capped at 80, where its density no longer depends on the angles; a sum
// below 1e-37 is floored there.
//
// Work array WORK(5n + 1): WORK(1) the sum P, then per component sin d1,
// cos d1, sin d2, cos d2 and its density.  Spans with 1-based indices.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>

#include "routines/features_routines.h"
#include "routines/restraint_routines.h"
#include "support/scratch.h"

namespace E_BINORMAL_MODULE {

constexpr float TWO_PI = 6.2831855f;
constexpr float Q_CAP = 80.0f;
constexpr float P_FLOOR = 1e-37f;

namespace detail {
// The exponent of component k from its sines and cosines (uncapped).
template <typename R>
inline R exponent(R sn1, R c1, R sn2, R c2, R s1, R s2, R rho) {
  return ((R(1) - c1) / (s1 * s1) - rho * sn1 * sn2 / (s1 * s2) + (R(1) - c2) / (s2 * s2)) / (R(1) - rho * rho);
}
}  // namespace detail

template <typename R>
inline R BINORMAL(R S, std::span<const R> x, int n, std::span<const R> PRM, int, std::span<R> WORK) {
  R P = R(0);
  for (int k = 1; k <= n; ++k) {
    const R w = PRM[k - 1];
    const R m1 = PRM[n + 2 * k - 2], m2 = PRM[n + 2 * k - 1];
    const R s1 = PRM[3 * n + 2 * k - 2], s2 = PRM[3 * n + 2 * k - 1];
    const R rho = PRM[5 * n + k - 1];
    // Plain differences: only their sines and cosines are used.
    const R d1 = x[0] - m1, d2 = x[1] - m2;
    const R sn1 = std::sin(d1), c1 = std::cos(d1), sn2 = std::sin(d2), c2 = std::cos(d2);
    const R q = R(1) - rho * rho;
    const R Q = std::min(detail::exponent(sn1, c1, sn2, c2, s1, s2, rho), R(Q_CAP));
    const R p = w * std::exp(-Q) / (R(TWO_PI) * s1 * s2 * std::sqrt(q));
    R* wk = WORK.data() + 5 * (k - 1) + 1;
    wk[0] = sn1;
    wk[1] = c1;
    wk[2] = sn2;
    wk[3] = c2;
    wk[4] = p;
    P += p;
  }
  WORK[0] = P;
  return -S * R(RESTRAINT_ROUTINES::RT) * std::log(std::max(P, R(P_FLOOR)));
}

// Adds g1 (by x1) to atoms 1-4 and g2 (by x2) to atoms 5-8; a capped
// component and a floored sum contribute nothing.
// The energy derivatives by x1 and x2 from BINORMAL's work array into f1,
// f2; false where the sum is floored (no gradient).
template <typename R>
inline bool binormal_slopes(R S, int n, std::span<const R> PRM, std::span<const R> WORK, R& f1, R& f2) {
  const R P = WORK[0];
  if (!(P > R(P_FLOOR))) return false;
  R g1 = R(0), g2 = R(0);
  for (int k = 1; k <= n; ++k) {
    const R s1 = PRM[3 * n + 2 * k - 2], s2 = PRM[3 * n + 2 * k - 1];
    const R rho = PRM[5 * n + k - 1];
    const R* wk = WORK.data() + 5 * (k - 1) + 1;
    const R sn1 = wk[0], c1 = wk[1], sn2 = wk[2], c2 = wk[3], p = wk[4];
    if (detail::exponent(sn1, c1, sn2, c2, s1, s2, rho) >= R(Q_CAP)) continue;
    const R a = p / ((R(1) - rho * rho) * P);
    g1 += a / s1 * (sn1 / s1 - rho * c1 * sn2 / s2);
    g2 += a / s2 * (sn2 / s2 - rho * c2 * sn1 / s1);
  }
  const R f = S * R(RESTRAINT_ROUTINES::RT);
  f1 = f * g1;
  f2 = f * g2;
  return true;
}

template <typename R>
inline void DBINORMAL(R S, std::span<const R> VALUE, int IFEAT, std::span<const int> IATM, int NA, int n,
                      std::span<const R> PRM, std::span<const R> WORK, std::span<const R> X, std::span<const R> Y,
                      std::span<const R> Z, int NATM, std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  R g1 = R(0), g2 = R(0);
  if (!binormal_slopes(S, n, PRM, WORK, g1, g2)) return;
  FEATURES_ROUTINES::spread_derivative(g1, g2, IFEAT, X, Y, Z, NATM, IATM, NA, VALUE, DVX, DVY, DVZ);
}

template <typename R>
inline R BINORMAL2(bool D, R S, int IFEAT, int n, std::span<const int> IATM, int NA, std::span<const R> PRM, int NPRM,
                   std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC,
                   int NATM, std::span<const int> NATNGH, std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  R value[2];
  if (!FEATURES_ROUTINES::measure_feature(X, Y, Z, ATMACC, NATM, IATM, NA, IFEAT, std::span<R>(value, 2), NATNGH,
                                          "binormal2"))
    return R(0);
  velk::Scratch<R, 41> work(static_cast<std::size_t>(5 * n + 1));
  const R e = BINORMAL(S, std::span<const R>(value, 2), n, PRM, NPRM, work.span());
  if (D)
    DBINORMAL(S, std::span<const R>(value, 2), IFEAT, IATM, NA, n, PRM, std::span<const R>(work.span()), X, Y, Z, NATM,
              DVX, DVY, DVZ);
  return e;
}

}  // namespace E_BINORMAL_MODULE

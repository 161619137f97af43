// E_SPLINE_MODULE: the cubic-spline term (form 10), S times the natural
// cubic spline through n equally spaced values, extended linearly beyond its
// ends.  Parameters: scale (not used by the energy), xmin, xmax, spacing
// dx, slopes at xmin and xmax, y(1..n), then the second derivatives
// y2(1..n).  Spans with 1-based indices.
#pragma once

#include <algorithm>
#include <span>

#include "routines/features_routines.h"

namespace E_SPLINE_MODULE {

namespace detail {
// Interval j (1..n-1) of x and its weights a, b.  The position is clamped
// to the intervals before it becomes an integer: a value far beyond the
// grid (or not a number) has no integer of its own.
template <typename R>
inline int interval(int n, R x, R xmin, R dx, R& a, R& b) {
  R t = (x - xmin) / dx + R(1);
  if (!(t >= R(1))) t = R(1);
  if (t > R(n - 1)) t = R(n - 1);
  const int j = std::max(1, static_cast<int>(t));
  const R xj = xmin + R(j - 1) * dx;
  a = (xj + dx - x) / dx;
  b = (x - xj) / dx;
  return j;
}
}  // namespace detail

template <typename R>
inline R SPLINT(std::span<const R> y, std::span<const R> y2, int n, R x, R xmin, R xmax, R dx, R dy1, R dyn) {
  if (x <= xmin) return y[0] + (x - xmin) * dy1;
  if (x >= xmax) return y[n - 1] + (x - xmax) * dyn;
  R a, b;
  const int j = detail::interval(n, x, xmin, dx, a, b);
  return a * y[j - 1] + b * y[j] + ((a * a * a - a) * y2[j - 1] + (b * b * b - b) * y2[j]) * dx * dx / R(6);
}

template <typename R>
inline R DSPLINT(std::span<const R> y, std::span<const R> y2, int n, R x, R xmin, R xmax, R dx, R dy1, R dyn) {
  if (x < xmin) return dy1;
  if (x > xmax) return dyn;
  R a, b;
  const int j = detail::interval(n, x, xmin, dx, a, b);
  return (y[j] - y[j - 1]) / dx - (R(3) * a * a - R(1)) * dx / R(6) * y2[j - 1] +
         (R(3) * b * b - R(1)) * dx / R(6) * y2[j];
}

template <typename R>
inline R SPLINE(R S, R x, int n, std::span<const R> PRM, int) {
  return S * SPLINT(PRM.subspan(6), PRM.subspan(6 + n), n, x, PRM[1], PRM[2], PRM[3], PRM[4], PRM[5]);
}

template <typename R>
inline void DSPLINE(R S, std::span<const R> VALUE, int IFEAT, std::span<const int> IATM, int NA, int n,
                    std::span<const R> PRM, std::span<const R> X, std::span<const R> Y, std::span<const R> Z, int NATM,
                    std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  const R g = S * DSPLINT(PRM.subspan(6), PRM.subspan(6 + n), n, VALUE[0], PRM[1], PRM[2], PRM[3], PRM[4], PRM[5]);
  FEATURES_ROUTINES::spread_derivative(g, R(0), IFEAT, X, Y, Z, NATM, IATM, NA, VALUE, DVX, DVY, DVZ);
}

template <typename R>
inline R SPLINE2(bool D, R S, int IFEAT, int n, std::span<const int> IATM, int NA, std::span<const R> PRM, int NPRM,
                 std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC,
                 int NATM, std::span<const int> NATNGH, std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  R value[2];
  if (!FEATURES_ROUTINES::measure_feature(X, Y, Z, ATMACC, NATM, IATM, NA, IFEAT, std::span<R>(value, 2), NATNGH,
                                          "spline2"))
    return R(0);
  if (D) DSPLINE(S, std::span<const R>(value, 2), IFEAT, IATM, NA, n, PRM, X, Y, Z, NATM, DVX, DVY, DVZ);
  return SPLINE(S, value[0], n, PRM, NPRM);
}

// Multiplies the scale value (parameter 1) by f.
template <typename R>
inline void SCLRSR10(std::span<R> PRM, int, R f) { PRM[0] *= f; }

}  // namespace E_SPLINE_MODULE

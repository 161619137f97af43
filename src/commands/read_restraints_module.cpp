// Spline completion of restraints read from files: the natural cubic spline
// of evenly spaced values (tridiagonal elimination) and the completion
// of a form-10 parameter list.
#include "commands/read_restraints_module.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "routines/e_spline_module.h"

namespace {
constexpr int kSplineForm = 10;

float at(std::span<const float> v, int i) { return v[static_cast<std::size_t>(i - 1)]; }
}  // namespace

namespace SPLINE_RESTRAINTS_MODULE {

void MKSPLINE(float h, std::span<const float> y, int n, std::span<float> y2) {
  if (n < 1) return;
  auto Y2 = [&](int i) -> float& { return y2[static_cast<std::size_t>(i - 1)]; };
  std::vector<float> u(static_cast<std::size_t>(n), 0.0f);
  auto U = [&](int i) -> float& { return u[static_cast<std::size_t>(i - 1)]; };
  // Forward elimination of the tridiagonal system.
  Y2(1) = 0.0f;
  U(1) = 0.0f;
  for (int i = 2; i <= n - 1; ++i) {
    const float q = 0.5f * Y2(i - 1) + 2.0f;
    Y2(i) = -0.5f / q;
    U(i) = (6.0f * ((at(y, i + 1) - at(y, i)) / h - (at(y, i) - at(y, i - 1)) / h) / (2.0f * h) - 0.5f * U(i - 1)) / q;
  }
  // Back substitution, the last value being 0 (natural end).
  Y2(n) = 0.0f;
  for (int k = n - 1; k >= 1; --k) Y2(k) = Y2(k) * Y2(k + 1) + U(k);
}

}  // namespace SPLINE_RESTRAINTS_MODULE

namespace READ_RESTRAINTS_MODULE {

void TOSPL(std::span<float> P, int ncomplete, int form, int& nprm, int n, int& npar) {
  if (form != kSplineForm) return;
  if (n < 2 || P.size() < static_cast<std::size_t>(6 + 2 * n) || !(P[3] > 0.0f)) return;
  const std::span<const float> values = P.subspan(6, static_cast<std::size_t>(n));
  const std::span<float> second = P.subspan(static_cast<std::size_t>(6 + n), static_cast<std::size_t>(n));
  SPLINE_RESTRAINTS_MODULE::MKSPLINE(P[3], values, n, second);
  // The end slopes the file carried are replaced by the spline's own.
  const float lo = P[1], hi = P[2], h = P[3];
  P[4] = E_SPLINE_MODULE::DSPLINT<float>(values, second, n, lo, lo, hi, h, 0.0f, 0.0f);
  P[5] = E_SPLINE_MODULE::DSPLINT<float>(values, second, n, hi, lo, hi, h, 0.0f, 0.0f);
  nprm += n;
  npar = ncomplete;
}

}  // namespace READ_RESTRAINTS_MODULE

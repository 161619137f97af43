// Cubic-spline restraints (form 10).  Parameters of a spline restraint of
// N grid points: 1.0, the first and last grid point, the spacing, the slopes
// at both ends, the N values of the tabulated term and the N second
// derivatives of the natural spline through them.  Plot data tables: a
// caption line "#CAPTION_TEXT " with the old restraint's index, descriptor,
// first two atoms and residue name, then rows of I4, F10.5, F10.5(, F10.5).
#include "commands/spline_restraints_module.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/make_restraints_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/restr_common.h"
#include "routines/alloc_routines.h"
#include "routines/check_routines.h"
#include "routines/e_spline_module.h"
#include "routines/io_routines.h"
#include "routines/restraint_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace SPLINE_RESTRAINTS_MODULE {

namespace {

namespace R = RESTR_COMMON;
namespace OF = OBJECTIVE_FUNCTION_ROUTINES;

constexpr int kPlotUnit = 17;
constexpr int kMaxCounter = 9999;  // four digits in the plot file names
constexpr float kPi = 3.1415927f;

int g_counter = 0;  // plot files of the run

template <class T, int Rank>
std::span<const T> csp(const velk::FArray<T, Rank>& a) {
  return {a.data(), a.allocated() ? a.size() : 0};
}

// Restraint i's parameters and its term at feature value x.
std::span<const float> parameters(int i) {
  return {R::PCSR.data() + (R::IPCSR(i) - 1), static_cast<std::size_t>(R::ITCSR(6, i))};
}
float term(int i, float x, const OF::NonBondedSettings& nb) {
  const float value[1] = {x};
  return OF::FEATPDF(1.0f, value, 1, R::ITCSR(1, i), R::ITCSR(2, i), R::ITCSR(3, i), parameters(i), R::ITCSR(6, i),
                     nb[0], nb[1], nb[2], nb[3], nb[4], nb[5], nb[6]);
}

std::string plot_name(const char* root) {
  std::string name = velk::fit("default", 20);
  IO_ROUTINES::GENNAM2("spl.", root, "", g_counter, 1, name, "");
  return std::string(velk::trimmed(name));
}

bool open_plot(const std::string& name) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(kPlotUnit, name, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 0, ios, compressed);
  if (ios == 0) return true;
  IO_ROUTINES::WRTMSG(948, "spline_restraints", {.S1 = name});
  return false;
}

// The two plot files of old restraint i and its spline restraint s.
void write_plots(int i, int s, int N, float xmin, float xmax, float h, const OF::NonBondedSettings& nb) {
  if (g_counter >= kMaxCounter) {
    IO_ROUTINES::WRTMSG(949, "spline_restraints", {.I1 = kMaxCounter});
    return;
  }
  ++g_counter;
  const std::string grid = plot_name("S"), fine = plot_name("I");
  if (open_plot(grid)) {
    const int na = R::ITCSR(5, i);
    const int a1 = na >= 1 ? R::INDATM(R::IATM(i)) : 0, a2 = na >= 2 ? R::INDATM(R::IATM(i) + 1) : 0;
    const bool named = a2 >= 1 && a2 <= MODEL_COMMON::NATM;
    std::string caption = "#CAPTION_TEXT " + velk::fmt_I(i, 4);
    for (int f = 1; f <= 4; ++f) caption += velk::fmt_I(R::ITCSR(f, i), 4);
    caption += ' ' + velk::fmt_I(a1, 5) + velk::fmt_I(a2, 5) + " " +
               velk::fit(named ? MODEL_COMMON::RESNAM(MODEL_COMMON::IRESATM(a2)) : std::string(), 4);
    velk::units::write_line(kPlotUnit, caption);
    float x = xmin;
    for (int j = 1; j <= N; ++j, x += h)
      velk::units::write_line(kPlotUnit, velk::fmt_I(j, 4) + velk::fmt_F(x, 10, 5) + velk::fmt_F(term(i, x, nb), 10, 5));
    velk::units::close(kPlotUnit);
  }
  if (open_plot(fine)) {
    const float dx = (xmax - xmin) / 199.0f;
    float x = xmin;
    for (int j = 1; j <= 200; ++j, x += dx)
      velk::units::write_line(kPlotUnit, velk::fmt_I(j, 4) + velk::fmt_F(x, 10, 5) + velk::fmt_F(term(i, x, nb), 10, 5) +
                                             velk::fmt_F(term(s, x, nb), 10, 5));
    velk::units::close(kPlotUnit);
  }
}

}  // namespace

int plot_counter() { return g_counter; }

void MKSPLINE(float h, std::span<const float> y, int n, std::span<float> y2) {
  if (n < 1) return;
  auto Y = [&](int i) { return y[static_cast<std::size_t>(i - 1)]; };
  auto Y2 = [&](int i) -> float& { return y2[static_cast<std::size_t>(i - 1)]; };
  std::vector<float> u(static_cast<std::size_t>(n), 0.0f);
  auto U = [&](int i) -> float& { return u[static_cast<std::size_t>(i - 1)]; };
  // Forward elimination of the tridiagonal system.
  Y2(1) = 0.0f;
  U(1) = 0.0f;
  for (int i = 2; i <= n - 1; ++i) {
    const float q = 0.5f * Y2(i - 1) + 2.0f;
    Y2(i) = -0.5f / q;
    U(i) = (6.0f * ((Y(i + 1) - Y(i)) / h - (Y(i) - Y(i - 1)) / h) / (2.0f * h) - 0.5f * U(i - 1)) / q;
  }
  // Back substitution, the last value being 0 (natural end).
  Y2(n) = 0.0f;
  for (int k = n - 1; k >= 1; --k) Y2(k) = Y2(k) * Y2(k + 1) + U(k);
}

void MKSPLINE_PERIODIC(float h, std::span<const float> y, int n, std::span<float> y2) {
  // m = n - 1 unknowns y2(1..m) in a cyclic tridiagonal system
  //   y2(i-1) + 4 y2(i) + y2(i+1) = 6 (y(i+1) - 2 y(i) + y(i-1)) / h^2,
  // indices modulo m, solved as a tridiagonal system corrected for the two
  // corner elements (Sherman-Morrison), in double precision.
  const int m = n - 1;
  if (m < 3) return;
  auto Y = [&](int i) { return static_cast<double>(y[static_cast<std::size_t>(((i - 1) % m + m) % m)]); };
  const double hh = static_cast<double>(h) * h;
  std::vector<double> r(static_cast<std::size_t>(m)), u(static_cast<std::size_t>(m), 0.0);
  for (int i = 1; i <= m; ++i) r[static_cast<std::size_t>(i - 1)] = 6.0 * (Y(i + 1) - 2.0 * Y(i) + Y(i - 1)) / hh;
  const double gamma = -4.0;  // corner elements are 1
  u[0] = gamma;
  u[static_cast<std::size_t>(m - 1)] = 1.0;
  // Tridiagonal solve with diagonal 4 except 4 - gamma first and 4 - 1/gamma last.
  auto solve = [&](std::vector<double>& v) {
    std::vector<double> c(static_cast<std::size_t>(m));
    double b = 4.0 - gamma;
    v[0] /= b;
    for (int i = 1; i < m; ++i) {
      c[static_cast<std::size_t>(i)] = 1.0 / b;
      b = (i == m - 1 ? 4.0 - 1.0 / gamma : 4.0) - c[static_cast<std::size_t>(i)];
      v[static_cast<std::size_t>(i)] = (v[static_cast<std::size_t>(i)] - v[static_cast<std::size_t>(i - 1)]) / b;
    }
    for (int i = m - 2; i >= 0; --i)
      v[static_cast<std::size_t>(i)] -= c[static_cast<std::size_t>(i + 1)] * v[static_cast<std::size_t>(i + 1)];
  };
  solve(r);
  solve(u);
  const double fact = (r[0] + r[static_cast<std::size_t>(m - 1)] / gamma) /
                      (1.0 + u[0] + u[static_cast<std::size_t>(m - 1)] / gamma);
  for (int i = 0; i < m; ++i) {
    const auto k = static_cast<std::size_t>(i);
    y2[k] = static_cast<float>(r[k] - fact * u[k]);
  }
  y2[static_cast<std::size_t>(m)] = y2[0];
}

bool PERIODIC_GRID(int feat, float xmin, float xmax) {
  return feat == 3 && std::fabs(xmax - xmin - 2.0f * kPi) <= 1e-4f;
}

float XLINE(float x1, float x2, int n, int k) {
  return x1 + (x2 - x1) / static_cast<float>(n - 1) * static_cast<float>(k - 1);
}

bool RSRRNG(int i, float& xmin, float& xmax, float w) {
  const int form = R::ITCSR(1, i), feat = R::ITCSR(3, i);
  const std::span<const float> P = parameters(i);
  // A restraint on two values (the dihedral pair) has no one-dimensional range.
  if (feat == 4) {
    IO_ROUTINES::WRTMSG(202, "rsrrng");
    return false;
  }
  if (CHECK_ROUTINES::ISANGLE(feat)) {
    xmin = -kPi;
    xmax = kPi;
    return true;
  }
  switch (form) {
    case 3:
      xmin = P[0] - w * P[1];
      xmax = P[0] + w * P[1];
      break;
    case 4: {
      const auto itcsr = csp(R::ITCSR);
      const int a = RESTRAINT_ROUTINES::IMING1(i, itcsr, csp(R::IPCSR), csp(R::PCSR), 0, 7, 0);
      const int b = RESTRAINT_ROUTINES::IMAXG1(i, itcsr, csp(R::IPCSR), csp(R::PCSR), 0, 7, 0);
      xmin = RESTRAINT_ROUTINES::RMEAN1(i, a, csp(R::PCSR), csp(R::IPCSR), itcsr, 0, 7, 0) -
             w * RESTRAINT_ROUTINES::RSTDV1(i, a, csp(R::PCSR), csp(R::IPCSR), itcsr, 0, 7, 0);
      xmax = RESTRAINT_ROUTINES::RMEAN1(i, b, csp(R::PCSR), csp(R::IPCSR), itcsr, 0, 7, 0) +
             w * RESTRAINT_ROUTINES::RSTDV1(i, b, csp(R::PCSR), csp(R::IPCSR), itcsr, 0, 7, 0);
      break;
    }
    case 10:
      xmin = P[1];
      xmax = P[2];
      return true;
    case 1: case 2: case 5: case 6: case 7: case 8: case 9:
      IO_ROUTINES::WRTMSG(202, "rsrrng");
      return false;
    default:
      IO_ROUTINES::WRTMSG(235, "rsrrng", {.I1 = form});
      return false;
  }
  // A distance is never negative.
  if (feat == 1 && xmin < 0.0f) xmin = 0.0f;
  return true;
}

bool CRSPLINE(int i, std::span<float> p, int& N, float& xmin, float& xmax, const OF::NonBondedSettings& nb, float w,
              int min_points, float h) {
  // A spacing of 0 or less would give an unbounded grid.
  if (!(h > 0.0f)) {
    IO_ROUTINES::WRTMSG(947, "crspline", {.R1 = h});
    return false;
  }
  // The range and the grid; a dihedral's grid is one turn.
  if (!RSRRNG(i, xmin, xmax, w)) return false;
  const bool periodic = R::ITCSR(3, i) == 3;
  const double points =
      periodic ? std::max({std::round(2.0 * kPi / h) + 1.0, static_cast<double>(min_points), 4.0})
               : std::max(static_cast<double>((xmax - xmin) / h + 2.0f), static_cast<double>(min_points));
  const double needed = 2.0 * std::trunc(points) + 6.0;
  if (!(needed <= static_cast<double>(p.size()))) {
    IO_ROUTINES::WRTMSG(459, "crspline", {.I1 = needed < 2e9 ? static_cast<int>(needed) : 2000000000});
    return false;
  }
  N = static_cast<int>(points);
  if (periodic) {
    h = 2.0f * kPi / static_cast<float>(N - 1);
    xmin = -kPi;
    xmax = kPi;
  } else {
    xmax = xmin + static_cast<float>(N - 1) * h;
  }
  // The old term at the grid points (a period's last point
  // is its first).
  p[0] = 1.0f;
  float x = xmin;
  for (int j = 1; j <= N; ++j, x += h) p[static_cast<std::size_t>(5 + j)] = term(i, x, nb);
  if (periodic) p[static_cast<std::size_t>(5 + N)] = p[6];
  // The spline, its bounds and its end slopes.
  const std::span<float> values = p.subspan(6, static_cast<std::size_t>(N));
  const std::span<float> second = p.subspan(static_cast<std::size_t>(6 + N), static_cast<std::size_t>(N));
  if (periodic)
    MKSPLINE_PERIODIC(h, values, N, second);
  else
    MKSPLINE(h, values, N, second);
  p[1] = xmin;
  p[2] = xmax;
  p[3] = h;
  p[4] = E_SPLINE_MODULE::DSPLINT<float>(values, second, N, xmin, xmin, xmax, h, 0.0f, 0.0f);
  p[5] = E_SPLINE_MODULE::DSPLINT<float>(values, second, N, xmax, xmin, xmax, h, 0.0f, 0.0f);
  return true;
}

bool SPLINELAST(int i, const OF::NonBondedSettings& nb, float w, int min_points, int capacity, float h) {
  std::vector<float> p(static_cast<std::size_t>(std::max(capacity, 0)), 0.0f);
  int N = 0;
  float xmin = 0.0f, xmax = 0.0f;
  if (!CRSPLINE(i, p, N, xmin, xmax, nb, w, min_points, h)) return false;
  const int m = 2 * N + 6, base = R::NPRMCNS - R::ITCSR(6, i);
  // The parameter list grows when the spline needs more room than it has.
  if (base + m > R::NPRMCNS) ALLOC_ROUTINES::ROOM_FOR_RESTRAINTS(0, 0, 0, base + m - R::NPRMCNS);
  if (base + m > DYNAMIC_ALLOCATION_COMMON::MPRMCNS) {
    IO_ROUTINES::WRTMSG(223, "splinelast", {.I1 = base + m, .I2 = DYNAMIC_ALLOCATION_COMMON::MPRMCNS, .S1 = "MPRMCNS"});
    return false;
  }
  std::copy_n(p.begin(), m, R::PCSR.data() + base);
  R::NPRMCNS = base + m;
  R::ITCSR(6, i) = m;
  R::ITCSR(2, i) = N;
  R::ITCSR(1, i) = 10;
  return true;
}

void SPLINE_RESTRAINTS(const Settings& s, OF::RunSettings& run) {
  // The objective function's preparation.
  OF::PREPPDF(run);
  const OF::NonBondedSettings nb = OF::nonbonded_settings(run);

  // Every selected restraint of the kind, in list order
  // (none with a spacing that cannot make a grid).
  const int old = R::NICSR;
  int converted = 0;
  if (!(s.h > 0.0f)) {
    IO_ROUTINES::WRTMSG(947, "spline_restraints", {.R1 = s.h});
    IO_ROUTINES::WRTMSG(463, "spline_restraints", {.I1 = 0});
    return;
  }
  std::vector<float> p(static_cast<std::size_t>(std::max(s.capacity, 0)), 0.0f);
  for (int k = 1; k <= old; ++k) {
    const int i = R::INDCSR(k);
    if (i < 1 || i > R::NCSR) continue;
    if (R::ITCSR(1, i) != s.kind[0] || R::ITCSR(3, i) != s.kind[1] || R::ITCSR(4, i) != s.kind[2]) continue;
    int N = 0;
    float xmin = 0.0f, xmax = 0.0f;
    if (!CRSPLINE(i, p, N, xmin, xmax, nb, s.w, s.min_points, s.h)) continue;
    // The atoms are copied: the store may be moved when it grows.
    const std::vector<int> atoms(R::INDATM.data() + (R::IATM(i) - 1),
                                 R::INDATM.data() + (R::IATM(i) - 1) + R::ITCSR(5, i));
    if (!MAKE_RESTRAINTS_MODULE::append_restraint(atoms, std::span<const float>(p).first(2 * N + 6), 10, N,
                                                  R::ITCSR(3, i), R::ITCSR(4, i)))
      continue;
    ++converted;
    R::INDCSR(k) = 0;
    if (s.plot) write_plots(i, R::NCSR, N, xmin, xmax, p[3], nb);
  }
  IO_ROUTINES::WRTMSG(463, "spline_restraints", {.I1 = converted});

  // The converted restraints leave the selection.
  RESTRAINT_ROUTINES::RMRSRS({R::INDCSR.data(), R::INDCSR.size()}, R::NICSR);
  OF::restraints_changed();
  if (R::NICSR != old) IO_ROUTINES::WRTMSG(247, "spline_restraints", {.I1 = R::NICSR, .I2 = old});
}

}  // namespace SPLINE_RESTRAINTS_MODULE

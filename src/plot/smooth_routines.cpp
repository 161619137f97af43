// Column smoothing and spline curves of the plotting program: the
// triangular running average over a window of rows, the column shift, the
// cubic spline through an x-y column pair (the published tridiagonal form
// with given end slopes) and its evenly spaced resampling, drawn or stored.
#include "plot/smooth_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "plot/page_routines.h"
#include "plot/ps_primitives.h"
#include "plot/table_common.h"
#include "plot/table_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace SMOOTH_ROUTINES {

namespace {

using TABLE_COMMON::MAXPNT;
using TABLE_COMMON::TABLE;
using velk::frame::ivar;
using velk::frame::svar;

constexpr int MAXN = 10000;  // rows the averaging work column holds

// Rows 1..n of table column c (n >= 1, the table holding them).
std::span<float> column(int c, int n) {
  TABLE_ROUTINES::TABLE_ROWS(n);
  return {&TABLE(1, c), static_cast<std::size_t>(n)};
}

// The nout resampled points of the spline through the first n points, or
// false after an error message when no spline can be made: fewer than two
// points, or two equal neighbouring abscissae (which would divide by zero).
bool resample(std::string_view routine, std::span<const float> x, std::span<const float> y, int n, int nout,
              std::vector<float>& xo, std::vector<float>& yo) {
  if (n < 2) {
    GREVO::PLOT_MESSAGE(4, true, true, 1, routine, "a spline needs at least 2 points: " + std::to_string(n));
    return false;
  }
  if (nout < 0) {
    GREVO::PLOT_MESSAGE(4, true, true, 1, routine, "negative number of spline points: " + std::to_string(nout));
    return false;
  }
  for (int i = 1; i < n; ++i)
    if (x[static_cast<std::size_t>(i)] == x[static_cast<std::size_t>(i - 1)]) {
      GREVO::PLOT_MESSAGE(4, true, true, 1, routine, "Bad XA input.");
      return false;
    }
  // End slopes from the first and last intervals.
  const float yp1 = (y[1] - y[0]) / (x[1] - x[0]);
  const float ypn = (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
  std::vector<float> d(static_cast<std::size_t>(n));
  SPLINE(x, y, n, yp1, ypn, d);
  // Evenly spaced abscissae by repeated addition from X(1).
  const float dx = nout > 1 ? (x[n - 1] - x[0]) / static_cast<float>(nout - 1) : 0.0f;
  xo.assign(static_cast<std::size_t>(nout), 0.0f);
  yo.assign(static_cast<std::size_t>(nout), 0.0f);
  float xv = x[0];
  for (int i = 0; i < nout; ++i) {
    xo[static_cast<std::size_t>(i)] = xv;
    yo[static_cast<std::size_t>(i)] = SPLINT(x, y, d, n, xv);
    xv += dx;
  }
  return true;
}

// The spline's columns must lie in the table's storage.
void check_columns(std::string_view routine, int xc, int yc) {
  if (xc < 1 || xc > TABLE_COMMON::MAXCLM || yc < 1 || yc > TABLE_COMMON::MAXCLM)
    GREVO::STOP(routine, "column index out of range (X_COLUMN, Y_COLUMN): " + std::to_string(xc) + " " +
                             std::to_string(yc));
}

// The resampled points replace the x and y columns; n becomes nout.
void store(int xc, int yc, int& n, const std::vector<float>& xo, const std::vector<float>& yo) {
  const int nout = static_cast<int>(xo.size());
  if (nout > 0) {
    std::ranges::copy(xo, column(xc, nout).begin());
    std::ranges::copy(yo, column(yc, nout).begin());
  }
  n = nout;
}

}  // namespace

float AVERAGE(std::span<const float> y, int i, int h, int n) {
  const int j0 = std::max(1, i - h), j1 = std::min(n, i + h);
  if (j1 < j0) GREVO::STOP("average_E> HALF_WINDOW too small");
  double sum = 0.0, wsum = 0.0;
  for (int j = j0; j <= j1; ++j) {
    const double w = 0.1 * (h + 1 - std::abs(j - i));
    sum += w * y[static_cast<std::size_t>(j - 1)];
    wsum += w;
  }
  return static_cast<float>(sum / wsum);
}

void SMTH(std::span<float> y, int n, int h) {
  if (n > MAXN) GREVO::STOP("smth___E> increase maxn");
  std::vector<float> work(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 1; i <= n; ++i) work[static_cast<std::size_t>(i - 1)] = AVERAGE(y, i, h, n);
  std::ranges::copy(work, y.begin());
}

void AVRTAB(int h, int n, int nclm, int nx, int ny, std::span<const int> columns) {
  for (int k = 1; k <= ny; ++k) {
    const std::size_t at = static_cast<std::size_t>(nx + k - 1);
    const int c = at < columns.size() ? columns[at] : 0;
    if (c < 1 || c > nclm) GREVO::STOP("avrtab__E> column index out of range (XY_SCOLUMNS)");
    if (n >= 1) SMTH(column(c, n), n, h);
  }
}

void TRSTAB(int n, int nclm, std::span<const int> columns, float s) {
  for (int c : columns) {
    if (c < 1 || c > nclm) GREVO::STOP("trstab__E> column index out of range (XY_SCOLUMNS)");
    if (n >= 1)
      for (float& v : column(c, n)) v += s;
  }
}

bool SPLINE(std::span<const float> x, std::span<const float> y, int n, float yp1, float ypn, std::span<float> d) {
  for (int i = 1; i < n; ++i)
    if (x[static_cast<std::size_t>(i)] == x[static_cast<std::size_t>(i - 1)]) return false;
  auto X = [&](int i) { return x[static_cast<std::size_t>(i - 1)]; };
  auto Y = [&](int i) { return y[static_cast<std::size_t>(i - 1)]; };
  auto D = [&](int i) -> float& { return d[static_cast<std::size_t>(i - 1)]; };
  std::vector<float> u(static_cast<std::size_t>(n) + 1);
  if (yp1 > 0.99e30f) {
    D(1) = 0.0f, u[1] = 0.0f;
  } else {
    D(1) = -0.5f;
    u[1] = (3.0f / (X(2) - X(1))) * ((Y(2) - Y(1)) / (X(2) - X(1)) - yp1);
  }
  for (int i = 2; i <= n - 1; ++i) {
    const float sig = (X(i) - X(i - 1)) / (X(i + 1) - X(i - 1));
    const float p = sig * D(i - 1) + 2.0f;
    D(i) = (sig - 1.0f) / p;
    u[static_cast<std::size_t>(i)] =
        (6.0f * ((Y(i + 1) - Y(i)) / (X(i + 1) - X(i)) - (Y(i) - Y(i - 1)) / (X(i) - X(i - 1))) / (X(i + 1) - X(i - 1)) -
         sig * u[static_cast<std::size_t>(i - 1)]) /
        p;
  }
  float qn = 0.0f, un = 0.0f;
  if (ypn <= 0.99e30f) {
    qn = 0.5f;
    un = (3.0f / (X(n) - X(n - 1))) * (ypn - (Y(n) - Y(n - 1)) / (X(n) - X(n - 1)));
  }
  D(n) = (un - qn * u[static_cast<std::size_t>(n - 1)]) / (qn * D(n - 1) + 1.0f);
  for (int k = n - 1; k >= 1; --k) D(k) = D(k) * D(k + 1) + u[static_cast<std::size_t>(k)];
  return true;
}

float SPLINT(std::span<const float> x, std::span<const float> y, std::span<const float> d, int n, float xv) {
  // Bisection for the interval klo..khi holding xv (0-based here).
  int klo = 0, khi = n - 1;
  while (khi - klo > 1) {
    const int k = (khi + klo) / 2;
    if (x[static_cast<std::size_t>(k)] > xv) khi = k;
    else klo = k;
  }
  const auto lo = static_cast<std::size_t>(klo), hi = static_cast<std::size_t>(khi);
  const float h = x[hi] - x[lo];
  const float a = (x[hi] - xv) / h, b = (xv - x[lo]) / h;
  return a * y[lo] + b * y[hi] + ((a * a * a - a) * d[lo] + (b * b * b - b) * d[hi]) * (h * h) / 6.0f;
}

bool SPLTAB(int xc, int yc, int& n, int nout) {
  if (nout > MAXPNT) GREVO::STOP("spltab__E> not enough space in Table array for a spline");
  check_columns("spltab_", xc, yc);
  const int m = std::max(n, 1);
  std::vector<float> x, y, xo, yo;
  const auto cx = column(xc, m), cy = column(yc, m);
  x.assign(cx.begin(), cx.end());
  y.assign(cy.begin(), cy.end());
  if (!resample("spltab", x, y, n, nout, xo, yo)) return false;
  store(xc, yc, n, xo, yo);
  return true;
}

void PLOT2(int xc, int yc, int& n, int nout, int pen, int symbol, int font, bool keep, int clippen) {
  // The clipping box: the paper window less half the clip pen's width.
  check_columns("plot2", xc, yc);
  PAGE_ROUTINES::CLIP_AREA(clippen);
  const int m = std::max(n, 1);
  const auto cx = column(xc, m), cy = column(yc, m);
  std::vector<float> x(cx.begin(), cx.end()), y(cy.begin(), cy.end()), xo, yo;
  if (resample("plot2", x, y, n, nout, xo, yo)) {
    PS_PRIMITIVES::PLINE(xo, yo, nout, pen);
    PS_PRIMITIVES::PSYMBOL(xo, yo, nout, symbol, font);
    if (keep) {
      if (nout > MAXPNT) GREVO::STOP("plot2___E> not enough space in Table array for a spline");
      store(xc, yc, n, xo, yo);
    }
  }
  PS_PRIMITIVES::INITCLIP();
}

void TPARAM(std::span<float> t, float t0, float t1, int n) {
  for (int i = 1; i <= n; ++i)
    t[static_cast<std::size_t>(i - 1)] =
        n > 1 ? t0 + static_cast<float>(i - 1) * (t1 - t0) / static_cast<float>(n - 1) : t0;
}

void SMOOTH(int h, int& n, int nclm, int nx, int ny, std::span<const int> columns, int xc, int yc, int nout,
            std::string_view method) {
  std::string word = velk::fit(method, 30);
  STRING_ROUTINES::UPPER(word);
  if (word.find("AVERAGE") != std::string::npos) AVRTAB(h, n, nclm, nx, ny, columns);
  if (word.find("SPLINE") != std::string::npos) SPLTAB(xc, yc, n, nout);
}

void ACT67() {
  const int nx = ivar(46, 1), ny = ivar(46, 2);
  std::vector<int> columns;
  for (int i = 1; i <= std::max(nx + ny, 0); ++i) columns.push_back(ivar(47, i));
  int n = ivar(61);
  SMOOTH(ivar(62), n, TABLE_COMMON::NCLM, nx, ny, columns, ivar(37, 1), ivar(37, 2), ivar(43), svar(31));
  velk::frame::set_ivar(61, n, "NUMBER_OF_POINTS");
}

}  // namespace SMOOTH_ROUTINES

// The world window.  Placements: a rectangle of size s (cm) at vertical
// offset v and horizontal offset h: x0 = h + 1, y0 = v + 0.5, x1 = x0 + s/A,
// y1 = y0 + s/B with (A, B) = (1, 1.33333), (1.3, 1.3) or (0.35, 1.3) by
// the aspect choice.  The paper window is 0..1 by 0..aspect ratio.
#include "plot/world_module.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "plot/array_common.h"
#include "plot/grevo_frame.h"
#include "plot/mol_common.h"
#include "plot/molecule_module.h"
#include "plot/plot_coordinates.h"
#include "plot/ps_common.h"
#include "plot/ps_routines.h"
#include "plot/table_common.h"
#include "plot/table_routines.h"
#include "plot/table_columns.h"
#include "plot/xy_plot_module.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace WORLD_MODULE {

namespace {

using namespace PLOT_COORDINATES;
using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;

struct Placement {
  float s, angle, v, h;
};

// The 47 predefined placements.
std::vector<Placement> placements() {
  std::vector<Placement> p;
  for (float h : {3.0f, 13.0f})
    for (float v : {22.0f, 15.0f, 8.0f, 1.0f}) p.push_back({5.5f, 0.0f, v, h});
  for (float v : {20.0f, 11.0f, 2.0f}) p.push_back({7.5f, 0.0f, v, 7.2f});
  for (float v : {16.0f, 3.0f}) p.push_back({11.0f, 0.0f, v, 4.5f});
  p.push_back({14.0f, 0.0f, 13.0f, 3.2f});
  p.push_back({19.0f, 90.0f, 5.0f, 16.5f});
  for (float h : {1.5f, 6.5f, 11.5f, 16.5f})
    for (float v : {24.0f, 20.8f, 17.6f, 14.4f, 11.2f, 8.0f, 4.8f, 1.6f}) p.push_back({2.5f, 0.0f, v, h});
  return p;
}

// Values of a table column over the first np rows (at most the rows the
// table holds).
std::span<const float> column(int c, int np) {
  np = XY_PLOT_MODULE::TABLE_POINTS(np);
  if (np < 1) return {};
  return {&TABLE_COMMON::TABLE(1, c), static_cast<std::size_t>(np)};
}

}  // namespace

bool DEFLT(float x) { return std::fabs(x + 999.0f) < 1.0e-5f; }

void POSITION(int n, int aspect, float& x0, float& y0, float& x1, float& y1, float& angle) {
  if (aspect < 0 || aspect > 2) GREVO::STOP("positio_E>, iaspect out of range: " + velk::fmt_I(aspect, 4));
  static const std::vector<Placement> table = placements();
  if (n < 1 || n > static_cast<int>(table.size()))
    GREVO::STOP("positio", "placement number out of range (1 to 47): " + std::to_string(n));
  const Placement& p = table[static_cast<std::size_t>(n - 1)];
  const float A[] = {1.0f, 1.3f, 0.35f}, B[] = {1.33333f, 1.3f, 1.3f};
  x0 = p.h + 1.0f;
  y0 = p.v + 0.5f;
  x1 = x0 + p.s / A[aspect];
  y1 = y0 + p.s / B[aspect];
  angle = p.angle;
}

void RMINMAXV(std::span<const float> v, float fraction, float& vmin, float& vmax) {
  if (fraction < 0.0f || fraction > 1.0f) GREVO::STOP("rmaxv2___E> bad WORLD_FRACTION value: " + std::to_string(fraction));
  if (v.empty()) return;
  std::vector<float> s(v.begin(), v.end());
  std::sort(s.begin(), s.end());
  const int n = static_cast<int>(s.size());
  const int k = std::clamp(static_cast<int>(std::lround((1.0f - fraction) * static_cast<float>(n))), 1, n);
  vmin = s[static_cast<std::size_t>(k - 1)];
  vmax = s[static_cast<std::size_t>(n - k)];
}

float RMINV(std::span<const float> v, int n) {
  float m = 9.9e20f;
  for (int i = 0; i < n; ++i) m = std::min(m, v[static_cast<std::size_t>(i)]);
  return m;
}

float RMAXV(std::span<const float> v, int n) {
  float m = -9.9e20f;
  for (int i = 0; i < n; ++i) m = std::max(m, v[static_cast<std::size_t>(i)]);
  return m;
}

float RMIN(std::span<const float> a, int rows, int columns, int ld) {
  float m = 9.9e20f;
  for (int j = 0; j < columns; ++j) m = std::min(m, RMINV(a.subspan(static_cast<std::size_t>(j * ld)), rows));
  return m;
}

float RMAX(std::span<const float> a, int rows, int columns, int ld) {
  float m = -9.9e20f;
  for (int j = 0; j < columns; ++j) m = std::max(m, RMAXV(a.subspan(static_cast<std::size_t>(j * ld)), rows));
  return m;
}

void RMINMAXA(int np, std::span<const int> columns, float fraction, float& vmin, float& vmax) {
  vmin = 9.9e20f, vmax = -9.9e20f;
  for (int c : columns) {
    const auto v = column(c, np);
    if (v.empty()) continue;
    float a = 0.0f, b = 0.0f;
    RMINMAXV(v, fraction, a, b);
    vmin = std::min(vmin, a), vmax = std::max(vmax, b);
  }
}

namespace {
// A widened bound, computed in double precision (the width of data near the
// largest reals overflows a real) and kept within the reals.
float within_reals(double v) {
  constexpr double big = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(v, -big, big));
}
}  // namespace

float EXTNDM(float vmin, float vmax, float f) {
  const double r = static_cast<double>(vmax) - vmin;
  return (vmin >= 0.0f && vmin < 0.05 * r) ? 0.0f : within_reals(vmin - f * r);
}

float EXTNDP(float vmin, float vmax, float f) {
  const double r = static_cast<double>(vmax) - vmin;
  return (vmax <= 0.0f && vmax > -0.05 * r) ? 0.0f : within_reals(vmax + f * r);
}

void INSVEC(std::vector<int>& v, int position, int length, int value) {
  if (static_cast<int>(v.size()) < length + 1) v.resize(static_cast<std::size_t>(length + 1));
  for (int i = length; i >= position; --i) v[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(i - 1)];
  v[static_cast<std::size_t>(position - 1)] = value;
}

void RANGE1(std::span<const int> xcols, std::span<const int> ycols, int np, float fraction, float& xmin,
            float& ymin, float& xmax, float& ymax) {
  // Extremes over the listed columns, trimmed when the fraction is defined.
  auto extremes = [&](std::span<const int> cols, float& lo, float& hi) {
    if (!DEFLT(fraction)) {
      RMINMAXA(np, cols, fraction, lo, hi);
    } else {
      const int rows = XY_PLOT_MODULE::TABLE_POINTS(np);
      lo = TABLE_COLUMNS::RMINA(rows, cols);
      hi = TABLE_COLUMNS::RMAXA(rows, cols);
    }
  };
  float xl, xh, yl, yh;
  extremes(xcols, xl, xh);
  extremes(ycols, yl, yh);
  // No points: the unit window, not the sentinels.
  if (xl > xh) xl = 0.0f, xh = 1.0f;
  if (yl > yh) yl = 0.0f, yh = 1.0f;
  const bool ux0 = DEFLT(xmin), ux1 = DEFLT(xmax), uy0 = DEFLT(ymin), uy1 = DEFLT(ymax);
  if (ux0) xmin = xl;
  if (ux1) xmax = xh;
  if (uy0) ymin = yl;
  if (uy1) ymax = yh;
  // Widening in the order XMIN, XMAX, YMIN, YMAX, each from the current
  // bounds (so XMAX uses the widened XMIN).
  if (ux0) xmin = EXTNDM(xmin, xmax, 0.1f);
  if (ux1) xmax = EXTNDP(xmin, xmax, 0.1f);
  if (uy0) ymin = EXTNDM(ymin, ymax, 0.1f);
  if (uy1) ymax = EXTNDP(ymin, ymax, 0.1f);
  // A window wider than the largest real cannot be scaled to the paper.
  if (!std::isfinite(xmax - xmin) || !std::isfinite(ymax - ymin))
    GREVO::STOP("range1", "data range too wide to scale (XMIN, XMAX, YMIN, YMAX): " + velk::fmt_G(xmin, 13, 5) +
                              velk::fmt_G(xmax, 13, 5) + velk::fmt_G(ymin, 13, 5) + velk::fmt_G(ymax, 13, 5));
}

void RANGE2(int nx, int ny, float& xmin, float& ymin, float& xmax, float& ymax) {
  // Array indices are world coordinates and cell i spans i - 0.5 to
  // i + 0.5: the window holds every cell with half a cell to spare.
  if (DEFLT(xmin)) xmin = 0.0f;
  if (DEFLT(ymin)) ymin = 0.0f;
  if (DEFLT(xmax)) xmax = static_cast<float>(nx + 1);
  if (DEFLT(ymax)) ymax = static_cast<float>(ny + 1);
}

// The displayed atoms of the molecule as the table: x and y (projected
// with the perspective on) in columns 1 and 2, z in column 3; their depth
// range into WORLD_WINDOW values 5 and 6.
void molecule_table() {
  using namespace MOL_COMMON;
  const int n = NSEL[0];
  float zmin = 0.0f, zmax = 0.0f;
  for (int k = 1; k <= n; ++k) {
    const float z = Z(ISEL(k, 1));
    zmin = k == 1 ? z : std::min(zmin, z);
    zmax = k == 1 ? z : std::max(zmax, z);
  }
  auto& vars = TOP_COMMON::VARS;
  if (vars.REALS.N >= 32 && vars.REALS.DAT.ubound() >= 32) {
    ALLOC_ROUTINES::SET1REALVARS(vars.REALS.DAT(32), 5, zmin, "act35");
    ALLOC_ROUTINES::SET1REALVARS(vars.REALS.DAT(32), 6, zmax, "act35");
  }
  if (vars.INTS.N >= 37 && vars.INTS.DAT.ubound() >= 37) {
    ALLOC_ROUTINES::SET1INTVARS(vars.INTS.DAT(37), 1, 1, "act35");
    ALLOC_ROUTINES::SET1INTVARS(vars.INTS.DAT(37), 2, 2, "act35");
  }
  MOLECULE_MODULE::Perspective p = MOLECULE_MODULE::perspective_keywords();
  TABLE_COMMON::NCLM = 2;
  TABLE_COMMON::ISSTR(1) = TABLE_COMMON::ISSTR(2) = false;
  TABLE_ROUTINES::TABLE_ROWS(std::max(n, 1));
  for (int k = 1; k <= n; ++k) {
    const int a = ISEL(k, 1);
    TABLE_COMMON::TABLE(k, 1) = MOLECULE_MODULE::PERSP(p, X(a), Z(a));
    TABLE_COMMON::TABLE(k, 2) = MOLECULE_MODULE::PERSP(p, Y(a), Z(a));
  }
  for (int k = 1; k <= n; ++k) TABLE_COMMON::TABLE(k, 3) = Z(ISEL(k, 1));
  velk::frame::set_ivar(61, n, "act35");
}

void ACT35() {
  const bool molecule = TABLE_COMMON::DATA_SOURCE == 3;
  if (molecule) molecule_table();
  // The x and y columns.
  const int np = ivar(61);
  int xc = ivar(37, 1), yc = ivar(37, 2);
  TABLE_ROUTINES::COLMN(xc, np, true);
  TABLE_ROUTINES::COLMN(yc, np, true);

  // A predefined placement.
  float place[5] = {rvar(31, 1), rvar(31, 2), rvar(31, 3), rvar(31, 4), rvar(31, 5)};
  if (ivar(44, 1) != 0) POSITION(ivar(44, 1), ivar(44, 2), place[0], place[1], place[2], place[3], place[4]);
  if (place[2] - place[0] <= 0.0f || place[3] - place[1] <= 0.0f)
    GREVO::STOP("act35", "empty placement rectangle");

  // The paper window.
  PX0 = 0.0f, PY0 = 0.0f, PX1 = 1.0f, PY1 = (place[3] - place[1]) / (place[2] - place[0]);

  // The listed columns and the default window.
  int nx = std::max(ivar(46, 1), 0), ny = std::max(ivar(46, 2), 0);
  std::vector<int> list;
  for (int i = 1; i <= nx + ny; ++i) list.push_back(ivar(47, i));
  // No x column listed: the x column goes in front; no y column: the y
  // column follows the x columns.
  if (nx == 0) INSVEC(list, 1, static_cast<int>(list.size()), xc), nx = 1;
  if (ny == 0) list.resize(static_cast<std::size_t>(nx)), list.push_back(yc), ny = 1;
  const std::span<const int> all(list);
  const auto xcols = all.first(static_cast<std::size_t>(nx)), ycols = all.subspan(static_cast<std::size_t>(nx), static_cast<std::size_t>(ny));
  const bool array = TABLE_COMMON::DATA_SOURCE == 2;
  // The listed columns matter only for a window taken from the table.
  if (!array && !molecule)
    for (int c : list)
      if (c < 1 || c > TABLE_COMMON::NCLM)
        GREVO::STOP("act35", "column not in the table (1 to " + std::to_string(TABLE_COMMON::NCLM) + "): " + std::to_string(c));
  float xmin = rvar(32, 1), ymin = rvar(32, 2), xmax = rvar(32, 3), ymax = rvar(32, 4);
  if (array) {
    RANGE2(ARRAY_COMMON::NX, ARRAY_COMMON::NY, xmin, ymin, xmax, ymax);
  } else if (molecule) {
    // Each undefined bound from the atoms' extremes, without widening.
    const auto xs = column(1, np), ys = column(2, np);
    auto bound = [](std::span<const float> v, float& b, bool hi) {
      if (!DEFLT(b)) return;
      const int n = static_cast<int>(v.size());
      if (n == 0)
        b = hi ? 1.0f : 0.0f;
      else
        b = hi ? RMAXV(v, n) : RMINV(v, n);
    };
    bound(xs, xmin, false), bound(xs, xmax, true), bound(ys, ymin, false), bound(ys, ymax, true);
  } else {
    RANGE1(xcols, ycols, np, rvar(80), xmin, ymin, xmax, ymax);
  }

  // The window in the log.
  velk::units::write_line(6, "world____> World window: " + velk::fmt_G(xmin, 12, 4) + velk::fmt_G(ymin, 12, 4) +
                                 velk::fmt_G(xmax, 12, 4) + velk::fmt_G(ymax, 12, 4));
  // An empty window is one world unit wide.
  if (xmax - xmin < 1.0e-10f) xmax = xmin + 1.0f;
  if (ymax - ymin < 1.0e-10f) ymax = ymin + 1.0f;
  // The window goes back into its keywords, where the axes and the
  // histogram's base line read it.
  velk::frame::set_rvar(32, xmin, "world", 1);
  velk::frame::set_rvar(32, ymin, "world", 2);
  velk::frame::set_rvar(32, xmax, "world", 3);
  velk::frame::set_rvar(32, ymax, "world", 4);
  // World to paper.
  SX = (PX1 - PX0) / (xmax - xmin);
  SY = (PY1 - PY0) / (ymax - ymin);
  // A molecule keeps its shape: one scale for x and y.
  if (molecule) SX = SY = std::min(SX, SY);
  OX = PX0 - SX * xmin;
  OY = PY0 - SY * ymin;
  // Paper to page.
  const float X0 = PS_ROUTINES::CMPS(place[0]), Y0 = PS_ROUTINES::CMPS(place[1]);
  const float X1 = PS_ROUTINES::CMPS(place[2]), Y1 = PS_ROUTINES::CMPS(place[3]);
  PSX = (X1 - X0) / (PX1 - PX0);
  PSY = (Y1 - Y0) / (PY1 - PY0);
  PTX = X0 - PX0 * PSX;
  PTY = Y0 - PY0 * PSY;
  PANGLE = place[4];
  PCOS = std::cos(PANGLE * 3.14159265f / 180.0f);
  PSIN = std::sin(PANGLE * 3.14159265f / 180.0f);
  // The page frame, or the plot's share of the box.
  if (lvar(37)) {
    if (PS_COMMON::LOGA) PS_COMMON::BBOX = {0.0f, 0.0f, PS_COMMON::PAGE_WIDTH, PS_COMMON::PAGE_HEIGHT};
    velk::units::write_line(PS_ROUTINES::PSUNIT, "0.0 setgray  1.00 setlinewidth");
    velk::units::write_line(PS_ROUTINES::PSUNIT, "NP    0.50   0.50 M2  611.50   0.50 L2  611.50 791.50 L2    0.50 791.50 L2 ");
    velk::units::write_line(PS_ROUTINES::PSUNIT, "closepath stroke");
  } else if (PS_COMMON::LOGA) {
    const float w = PX1 - PX0, h = PY1 - PY0;
    UPDBOX(PX0 - 0.03f * w, PY0 - 0.03f * h);
    UPDBOX(PX1 + 0.03f * w, PY1 + 0.03f * h);
  }
}

}  // namespace WORLD_MODULE

// Point density, bar averages and the density plot.  A grid along one axis
// from x0 with bar width d has n bars centred at x0 + k d, k = 1..n, inside
// the range; a value falls into bar 1 + int((v - x0 - d/2)/d), clamped to
// 1..n.  The density plot draws array element (i, j) as the world box
// (i - 0.5, j - 0.5) to (i + 0.5, j + 0.5).
#include "plot/density_routines.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "plot/array_common.h"
#include "plot/array_routines.h"
#include "plot/grevo_frame.h"
#include "plot/page_routines.h"
#include "plot/plot_coordinates.h"
#include "plot/ps_common.h"
#include "plot/ps_primitives.h"
#include "plot/table_common.h"
#include "plot/table_routines.h"
#include "plot/world_module.h"
#include "plot/xy_plot_module.h"
#include "routines/alloc_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace DENSITY_ROUTINES {

namespace {

using namespace PLOT_COORDINATES;
using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::svar;

void log(std::string_view text) { velk::units::write_line(6, text); }

// Value v of real keyword k written back.
void set_real(int k, int v, float value, std::string_view tag) {
  // A keyword number outside the stored variables is ignored without a message, and nothing is
  // written.
  auto& vars = TOP_COMMON::VARS.REALS;
  if (k < 1 || k > vars.N || k > vars.DAT.ubound()) return;
  ALLOC_ROUTINES::SET1REALVARS(vars.DAT(k), v, value, tag);
}

// A table column the command reads must be one the table holds.
void check_column(std::string_view routine, int c) {
  // The bound is the number of columns in use at the time of the call.
  if (c < 1 || c > TABLE_COMMON::NCLM)
    GREVO::STOP(routine, "column not in the table (1 to " + std::to_string(TABLE_COMMON::NCLM) + "): " +
                             std::to_string(c));
}

std::string text_of(float x, int npre, int ndec) {
  std::string s(20, ' ');
  STRING_ROUTINES::R_STR(x, s, npre, ndec);
  return std::string(velk::trimmed(s));
}

}  // namespace

// Counts the bars and moves x1 to one width past the last centre. From 0 to 10 with d = 2 the
// quotient 5 hits x1 exactly, so one is dropped: n = 4, centres 2 to 8, x1 stays 10. From 0 to 11
// n = 5, centres 2 to 10, and x1 becomes 12. d must not be zero; callers test it first.
int NBARS(float x0, float& x1, float d) {
  // The count is bounded before the conversion: a huge range is refused by
  // the caller's capacity test, not by an overflowing conversion.
  const double q = std::min(static_cast<double>(x1 - x0) / d, 2.0e9);
  const int t = static_cast<int>(q);
  const int n = std::fabs(x0 + static_cast<float>(t) * d - x1) < 0.00001f ? t - 1 : t;
  x1 = x0 + static_cast<float>(n + 1) * d;
  return n;
}

// With x0 = 0, d = 2 and n = 4, v = 3.5 gives 1.25, cut to 1, hence bar 2, which spans 3 to 5.
// Values beyond the grid are counted in the end bars: v = 20 goes to bar 4.
int BAR(float v, float x0, float d, int n) {
  // Limited before the conversion, as a quotient too large for an int has no defined result.
  const double q = std::clamp(static_cast<double>(v - x0 - 0.5f * d) / d, -1.0e9, 1.0e9);
  // The upper bound is kept at 1 or more because clamp needs ordered bounds. With no bars the
  // result is still 1, so callers must test n themselves.
  return std::clamp(1 + static_cast<int>(q), 1, std::max(n, 1));
}

void ACT69() {
  const int xc = ivar(37, 1), yc = ivar(37, 2), np = ivar(61);
  // With no rows nothing is read from the table, so the columns matter only for a positive count.
  if (np > 0) check_column("getdens", xc), check_column("getdens", yc);
  const float dx = rvar(58), dy = rvar(63);
  float x0 = rvar(32, 1), y0 = rvar(32, 2), x1 = rvar(32, 3), y1 = rvar(32, 4);
  // Undefined limits from the data.
  auto limits = [&](int c, float d, float& lo, float& hi) {
    // Without rows the extremes stay reversed, so two undefined limits give a negative range,
    // which the range test below refuses.
    float mn = 9.9e20f, mx = -9.9e20f;
    for (int r = 1; r <= np; ++r) mn = std::min(mn, TABLE_COMMON::TABLE(r, c)), mx = std::max(mx, TABLE_COMMON::TABLE(r, c));
    // The padding is slightly over one bar, so the smallest value lies almost at the centre of bar
    // 1. Data from 0 to 10 with d = 2 give -2.00002 and 12.00002, and NBARS then makes 7 bars
    // centred near 0, 2, up to 12.
    if (WORLD_MODULE::DEFLT(lo)) lo = mn - 1.00001f * d;
    if (WORLD_MODULE::DEFLT(hi)) hi = mx + 1.00001f * d;
  };
  limits(xc, dx, x0, x1);
  limits(yc, dy, y0, y1);
  // The grids.
  if (x1 - x0 < 1.0e-10f) GREVO::STOP("getdens_E> x-range too small (no data,bad XMIN/XMAX)");
  // Must come before NBARS, which divides by the width.
  if (dx < 0.00001f) GREVO::STOP("getdens_E> BAR_DX too small");
  const int nbx = NBARS(x0, x1, dx);
  if (y1 - y0 < 1.0e-10f) GREVO::STOP("getdens_E> y-range too small (no data,bad YMIN/YMAX)");
  if (dy < 0.00001f) GREVO::STOP("getdens_E> BAR_DY too small");
  const int nby = NBARS(y0, y1, dy);
  // Both capacities are tested before NX, NY or any element changes, as the loops below write up
  // to nbx by nby.
  if (nbx > ARRAY_COMMON::MAXXARR) GREVO::STOP("getdens_E> increase MAXXARR");
  if (nby > ARRAY_COMMON::MAXYARR) GREVO::STOP("getdens_E> increase MAXYARR");
  // The counts.
  auto& a = ARRAY_COMMON::array();
  ARRAY_COMMON::NX = nbx, ARRAY_COMMON::NY = nby;
  for (int j = 1; j <= nby; ++j)
    for (int i = 1; i <= nbx; ++i) a(i, j) = 0.0f;
  // BAR returns 1 even for an empty grid, so both counts must be positive. Every row adds one to a
  // single element; rows outside the limits land in the edge bars.
  if (nbx >= 1 && nby >= 1)
    for (int r = 1; r <= np; ++r)
      a(BAR(TABLE_COMMON::TABLE(r, xc), x0, dx, nbx), BAR(TABLE_COMMON::TABLE(r, yc), y0, dy, nby)) += 1.0f;
  log("getdens__> NBARX, DX   : " + velk::fmt_I(nbx, 4) + velk::fmt_G(dx, 14, 6));
  log("getdens__> NBARY, DY   : " + velk::fmt_I(nby, 4) + velk::fmt_G(dy, 14, 6));
  log("getdens__> X0WRL, Y0WRL: " + velk::fmt_G(x0, 14, 6) + velk::fmt_G(y0, 14, 6));
  log("getdens__> X1WRL, Y1WRL: " + velk::fmt_G(x1, 14, 6) + velk::fmt_G(y1, 14, 6));
  // Writes back the limits as completed and as shifted by NBARS, so the world window matches the
  // grid. Limits that were undefined are now set, and a repeated command takes them as given.
  set_real(32, 1, x0, "getdens");
  set_real(32, 2, y0, "getdens");
  set_real(32, 3, x1, "getdens");
  set_real(32, 4, y1, "getdens");
  TABLE_COMMON::DATA_SOURCE = 2;
}

// Replaces the table's rows by one row per bar: the x column gets the bar centres, the y column
// the counts, and two new columns the averages and deviations. The source rows are overwritten, so
// all statistics are gathered in local vectors first.
void ACT47() {
  using TABLE_COMMON::TABLE;
  const int np = ivar(61);
  // The x and y columns, and two new columns.
  int xc = ivar(37, 1), yc = ivar(37, 2), ac = 0, sc = 0;
  // Column number and INDEX_COLUMN are reset before each request, so the second column is asked
  // for from the same state as the first; COLMN puts the column number into c.
  const auto new_column = [&](int& c) {
    TABLE_COMMON::INDEX_COLUMN = 0;
    c = 0;
    TABLE_ROUTINES::COLMN(c, np, true);
  };
  TABLE_ROUTINES::COLMN(xc, np, true);
  TABLE_ROUTINES::COLMN(yc, np, true);
  new_column(ac);
  new_column(sc);
  log("X for bars in column                 : " + std::to_string(xc));
  log("Y for averaging and std dev in column: " + std::to_string(yc));
  log("Average in column                    : " + std::to_string(ac));
  log("Standard deviation in column         : " + std::to_string(sc));
  if (TABLE_COMMON::NCLM > 38) GREVO::STOP("act47__E> not enough space; increase MAXCLM");
  // The grid.
  const float dx = rvar(58);
  float x0 = rvar(32, 1), x1 = rvar(32, 3);
  float mn = 9.9e20f, mx = -9.9e20f;
  for (int r = 1; r <= np; ++r) mn = std::min(mn, TABLE(r, xc)), mx = std::max(mx, TABLE(r, xc));
  // Padded by exactly one bar: data from 0 to 10 with d = 2 give -2 and 12, and NBARS drops the
  // bar at the upper limit, leaving 6 centred at 0 to 10.
  if (WORLD_MODULE::DEFLT(x0)) x0 = mn - dx;
  if (WORLD_MODULE::DEFLT(x1)) x1 = mx + dx;
  if (x1 - x0 < 1.0e-10f) GREVO::STOP("gethist_E> x-range too small (no data,bad XMIN/XMAX)");
  if (dx < 0.00001f) GREVO::STOP("gethist_E> BAR_DX too small");
  const int n = NBARS(x0, x1, dx);
  // More bars than the table has rows cannot be stored.
  if (n > TABLE_COMMON::MAXPNT)
    GREVO::STOP("gethist", "too many bars for the table (BAR_DX too small): " + std::to_string(n));
  log("gethist__> x0wrl,x1wrl,dx,nbars: " + velk::fmt_G(x0, 12, 4) + velk::fmt_G(x1, 12, 4) + velk::fmt_G(dx, 12, 4) +
      velk::fmt_I(n, 4));
  // Counts, averages, deviations.
  std::vector<double> cnt(static_cast<std::size_t>(std::max(n, 0)) + 1), sum(cnt.size()), dev(cnt.size());
  std::vector<int> bar(static_cast<std::size_t>(std::max(np, 0)) + 1);
  for (int r = 1; r <= np && n >= 1; ++r) {
    const int k = BAR(TABLE(r, xc), x0, dx, n);
    bar[static_cast<std::size_t>(r)] = k;
    cnt[static_cast<std::size_t>(k)] += 1.0;
    sum[static_cast<std::size_t>(k)] += TABLE(r, yc);
  }
  // An empty bar divides by 1 and keeps the average 0.
  for (int k = 1; k <= n; ++k) sum[static_cast<std::size_t>(k)] /= std::max(cnt[static_cast<std::size_t>(k)], 1.0);
  // The deviations need the finished averages, hence a second pass, using the bar numbers kept
  // from the first.
  for (int r = 1; r <= np && n >= 1; ++r) {
    const auto k = static_cast<std::size_t>(bar[static_cast<std::size_t>(r)]);
    dev[k] += (TABLE(r, yc) - sum[k]) * (TABLE(r, yc) - sum[k]);
  }
  const bool sem = lvar(42);
  // One row per bar.
  TABLE_ROUTINES::TABLE_ROWS(n);
  for (int k = 1; k <= n; ++k) {
    const auto u = static_cast<std::size_t>(k);
    // Empty bars still get a row, with count, average and deviation all 0.
    const double c = std::max(cnt[u], 1.0);
    // Divides by the count, not the count less one. Values 1 and 3 have average 2 and squares
    // summing to 2, so s = 1; the standard error is then 1 / sqrt(2) = 0.707.
    double s = std::sqrt(dev[u] / c);
    if (sem) s /= std::sqrt(c);
    TABLE(k, xc) = x0 + static_cast<float>(k) * dx;
    TABLE(k, yc) = static_cast<float>(cnt[u]);
    TABLE(k, ac) = static_cast<float>(sum[u]);
    TABLE(k, sc) = static_cast<float>(s);
  }
  // The point count must follow the new number of rows, or later commands would read the old
  // extent.
  velk::frame::set_ivar(61, n, "act47");
  set_real(32, 1, x0, "gethist");
  set_real(32, 3, x1, "gethist");
}

// Element (3, 2) with half = 0.5 covers world 2.5 to 3.5 by 1.5 to 2.5; the corners are returned
// in paper units.
void POS(int i, int j, float half, float& x1, float& y1, float& x2, float& y2) {
  x1 = WPX(static_cast<float>(i) - half), y1 = WPY(static_cast<float>(j) - half);
  x2 = WPX(static_cast<float>(i) + half), y2 = WPY(static_cast<float>(j) + half);
}

void ACT46() {
  TOPGSET("dplot1");
  const int nx = ARRAY_COMMON::NX, ny = ARRAY_COMMON::NY;
  auto& a = ARRAY_COMMON::array();
  PAGE_ROUTINES::CLIP_AREA(ivar(72));
  // The value range.
  float zmin = rvar(39, 1), zmax = rvar(39, 2);
  // Only exactly -999 counts as undefined. The extremes found are stored back, so a later plot
  // keeps this range until the keyword is set again.
  if (zmin == -999.0f) zmin = ARRAY_ROUTINES::RMINARR(nx, ny);
  if (zmax == -999.0f) zmax = ARRAY_ROUTINES::RMAXARR(nx, ny);
  set_real(39, 1, zmin, "dplot1");
  set_real(39, 2, zmax, "dplot1");
  log("dplot1___> Zmin, Zmax: " + velk::fmt_G(zmin, 14, 4) + velk::fmt_G(zmax, 14, 4));
  // Grey as a line through (Zmin, g0) and (Zmax, g1); an empty
  // range has no slope, and every cell then takes g0.
  const float g0 = rvar(38, 1), g1 = rvar(38, 2);
  // For a range 0 to 10 with greys 1 to 0, s = -0.1 and c = 1, so z = 5 gives 0.5.
  const float s = zmax != zmin ? (g1 - g0) / (zmax - zmin) : 0.0f;
  const float c = g0 - s * zmin;
  std::string mode = svar(33);
  STRING_ROUTINES::UPPER(mode);
  const bool graded = mode.find("GRAY") != std::string::npos;
  std::string part = svar(32);
  STRING_ROUTINES::UPPER(part);
  const std::string tri(velk::trimmed(part));
  // Any other word draws the full array.
  const bool upper = tri == "UPPER", lower = tri == "LOWER";
  // The cells.
  const bool values = lvar(34);
  // Draws one element as a filled box, or as its number at the cell centre. Numbers outside the
  // range are left out; the offset from real variable 78 is in paper units, since it is added
  // after the conversion.
  auto cell = [&](int i, int j) {
    const float z = a(i, j);
    float x1, y1, x2, y2;
    POS(i, j, 0.5f, x1, y1, x2, y2);
    if (!values) {
      PS_PRIMITIVES::BOX(x1, y1, x2, y2, 0, XY_PLOT_MODULE::GRAYNESS(graded ? "GRAY" : "", z, zmin, zmax, s, c, g0, g1));
    } else if (z >= zmin && z <= zmax) {
      PS_PRIMITIVES::PS_TEXT(text_of(z, ivar(4, 1), ivar(4, 2)), 0.5f * (x1 + x2) + rvar(78, 1),
                             0.5f * (y1 + y2) + rvar(78, 2), ivar(49), 0.0f, 2, 2);
    }
  };
  if (upper) {
    // The diagonal is included. For columns beyond NY the inner loop is empty.
    for (int i = 1; i <= nx; ++i)
      for (int j = i; j <= ny; ++j) cell(i, j);
  } else if (lower) {
    // Row j holds the cells (j..NX, j); the bound is the x extent, which
    // keeps the loop inside the used part of a non-square array.
    for (int j = 1; j <= ny; ++j)
      for (int i = j; i <= nx; ++i) cell(i, j);
  } else {
    for (int i = 1; i <= nx; ++i)
      for (int j = 1; j <= ny; ++j) cell(i, j);
  }
  // Grid lines, stopping at the diagonal for a triangle.
  const int gpen = ivar(39);
  // The lines come after the cells so that the fills do not cover them.
  if (gpen > 0) {
    const float h = 0.5f;
    for (int i = 1; i <= nx + 1; ++i) {
      float ya = h, yb = static_cast<float>(ny) + h;
      const float x = static_cast<float>(i) - h;
      // A line borders two columns and must reach the longer one. At x = 2.5 column 2 starts at
      // row 2, so the line starts at 1.5, which is x - 1.
      if (upper) ya = std::max(h, x - 1.0f), yb = static_cast<float>(ny) + h;
      // At x = 2.5 column 3 ends with row 3, so the line runs up to 3.5, which is x + 1.
      if (lower) ya = h, yb = std::min(static_cast<float>(ny) + h, x + 1.0f);
      // In a non-square array a line can lie wholly outside the triangle; its ends are then
      // reversed and it is skipped.
      if (ya < yb) PS_PRIMITIVES::LINE(WPX(x), WPY(ya), WPX(x), WPY(yb), gpen);
    }
    for (int j = 1; j <= ny + 1; ++j) {
      const float y = static_cast<float>(j) - h;
      float xa = h, xb = static_cast<float>(nx) + h;
      // The same rule with the axes exchanged: at y = 2.5 the upper triangle's line ends at 3.5
      // and the lower one's starts at 1.5.
      if (upper) xa = h, xb = std::min(static_cast<float>(nx) + h, y + 1.0f);
      if (lower) xa = std::max(h, y - 1.0f), xb = static_cast<float>(nx) + h;
      if (xa < xb) PS_PRIMITIVES::LINE(WPX(xa), WPY(y), WPX(xb), WPY(y), gpen);
    }
  }
  // Lifted before the key, which lies outside the clipped area.
  PS_PRIMITIVES::INITCLIP();
  // The grey-scale key right of the plot area.
  if (lvar(33)) {
    for (int k = 1; k <= 100; ++k) {
      // Dividing by 99 makes the first of the 100 strips show zmin and the last zmax.
      const float z = zmin + static_cast<float>(k - 1) * (zmax - zmin) / 99.0f;
      PS_PRIMITIVES::BOX(1.07f, static_cast<float>(k - 1) / 100.0f, 1.15f, static_cast<float>(k) / 100.0f, 0,
                         XY_PLOT_MODULE::GRAYNESS(graded ? "GRAY" : "", z, zmin, zmax, s, c, g0, g1));
    }
    for (int t = 0; t <= 10; ++t) {
      const float y = 0.1f * static_cast<float>(t);
      PS_PRIMITIVES::LINE(1.15f, y, 1.158f, y, 3);
    }
    const int p = ivar(55, 1), q = ivar(55, 2), font = ivar(52);
    // The labels are right-justified, so xl is their right end: the start 1.1612 plus 0.65 font
    // sizes for each of p + q characters. With p = 3, q = 2 and size 0.02 it is 1.2262.
    const float xl = 1.1612f + 0.65f * static_cast<float>(p + q) * PS_PRIMITIVES::FONT_SIZE(font);
    for (int t = 0; t <= 5; ++t) {
      const float y = 0.2f * static_cast<float>(t);
      PS_PRIMITIVES::PS_TEXT(text_of(zmin + y * (zmax - zmin), p, q), xl, y, font, 0.0f, 3, 2);
    }
    // The outline comes last so that the strips do not paint over it.
    PS_PRIMITIVES::BOX(1.07f, 0.0f, 1.15f, 1.0f, 2, 1.0f);
  }
  TOPGRESTORE("dplot1");
}

}  // namespace DENSITY_ROUTINES

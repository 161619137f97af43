// The x-y plot, histogram and spectrum commands.  All three draw in world
// coordinates of the current window, clipped to the plot area, inside the
// command's output bracket.
#include "plot/xy_plot_module.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "plot/plot_coordinates.h"
#include "plot/ps_common.h"
#include "plot/ps_primitives.h"
#include "plot/table_common.h"
#include "plot/table_routines.h"
#include "plot/world_module.h"
#include "routines/nr_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace XY_PLOT_MODULE {

namespace {

using namespace PLOT_COORDINATES;
using velk::frame::ivar;
using velk::frame::rvar;
using velk::frame::svar;

void log(const std::string& s) { velk::units::write_line(6, s); }

// Values of table column c over the first np rows.
std::span<const float> column(int c, int np) {
  if (np < 1) return {};
  return {TABLE_COMMON::TABLE.column(c), static_cast<std::size_t>(np)};
}

// Bar number of x for bars of width dx from start: truncation toward zero
// plus one, kept within 1 to nbars (a value that is not a number lands in
// bar 1).
int bar_number(float x, float start, float dx, int nbars) {
  const float b = std::trunc((x - start) / dx) + 1.0f;
  return b >= 1.0f ? std::max(1, static_cast<int>(std::min(b, static_cast<float>(nbars)))) : 1;
}

}  // namespace

int INDHST(float x, int nbars, float x0, float dx) { return bar_number(x, x0 - 0.5f * dx, dx, nbars); }

int INDHST2(float x, int nbars, float x0, float dx) { return bar_number(x, x0 + 0.5f * dx, dx, nbars); }

int TABLE_POINTS(int np) {
  if (!TABLE_COMMON::TABLE.allocated()) return 0;
  return std::clamp(np, 0, TABLE_COMMON::TABLE.extent(1));
}

void CLIP_TO_FRAME(int pen) {
  const float h = (pen >= 1 && pen <= PS_COMMON::NLTYPE) ? 0.5f * PS_COMMON::LINEWIDTH(pen) : 0.0f;
  PS_PRIMITIVES::CLIP(PX0 + h, PY0 + h, PX1 - h, PY1 - h);
}

float GRAYNESS(std::string_view mode, float value, float zmin, float zmax, float slope, float intercept, float g0,
               float g1) {
  std::string m(mode);
  STRING_ROUTINES::UPPER(m);
  if (m.find("GRAY") != std::string::npos) return std::clamp(slope * value + intercept, 0.0f, 1.0f);
  return (value >= zmin && value <= zmax) ? g0 : g1;
}

void HUE_SCALE(float cmin, float cmax, float& slope, float& intercept) {
  // Equal bounds would divide by zero: every value then gets hue 0.
  slope = cmax != cmin ? 0.5f / (cmax - cmin) : 0.0f;
  intercept = 0.0f - slope * cmin;
}

void HIST2(std::span<const float> x, std::span<const int> cols, int n, int pen, std::span<const float> greys,
           float width, float xmin, float xmax, float shift, int clip_pen) {
  // Clip; the base line is at world y = 0.
  CLIP_TO_FRAME(clip_pen);
  // Half the bar width from the spacing of the bar positions.
  const float h = n >= 1 ? (x[static_cast<std::size_t>(n - 1)] - x[0]) / static_cast<float>(std::max(n - 1, 1)) * 0.5f * width
                         : 0.0f;
  // Each bar, its stacked columns from the running height.
  for (int i = 1; i <= n; ++i) {
    const float xi = x[static_cast<std::size_t>(i - 1)];
    float base = 0.0f;
    for (std::size_t j = 0; j < cols.size(); ++j) {
      const float v = TABLE_COMMON::TABLE(i, cols[j]);
      const float g = j < greys.size() ? greys[j] : 1.0f;
      PS_PRIMITIVES::PBOX(WPX(xi - h + shift), WPY(base), WPX(xi + h + shift), WPY(base + v), pen, g);
      base += v;
    }
  }
  // The base line.
  PS_PRIMITIVES::LINE(WPX(xmin), WPY(0.0f), WPX(xmax), WPY(0.0f), 3);
  PS_PRIMITIVES::INITCLIP();
}

void PLOT1(std::span<const float> x, std::span<const float> y, std::span<const float> grey, int n, int pen,
           int symbol, int font, int clip_pen) {
  CLIP_TO_FRAME(clip_pen);
  PS_PRIMITIVES::PLINE(x, y, n, pen);
  PS_PRIMITIVES::PSYMBOLC(x, y, grey, n, symbol, font);
  PS_PRIMITIVES::INITCLIP();
}

void PNTLAB(std::span<const float> x, std::span<const float> y, int n, std::span<const std::string> labels,
            int placement, int font) {
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const std::string_view t = velk::trimmed(labels[k]);
    if (placement == 2)
      PS_PRIMITIVES::PS_TEXT(t, WPX(x[k]) + 0.014f, WPY(y[k]), font, 0.0f, 1, 2);
    else
      PS_PRIMITIVES::PS_TEXT(t, WPX(x[k]), WPY(y[k]), font, 0.0f, 2, 2);
  }
}

void SPECTR(float x0, float length, std::span<const float> v, int n, int pen, int clip_pen) {
  CLIP_TO_FRAME(clip_pen);
  for (int i = 0; i < n; ++i) {
    const float y = WPY(v[static_cast<std::size_t>(i)]);
    PS_PRIMITIVES::LINE(WPX(x0), y, WPX(x0 + length), y, pen);
  }
  PS_PRIMITIVES::INITCLIP();
}

void ACT31() {
  // The x and y columns.
  const int np = TABLE_POINTS(ivar(61));
  int xc = ivar(37, 1), yc = ivar(37, 2);
  TABLE_ROUTINES::COLMN(xc, np, true);
  TABLE_ROUTINES::COLMN(yc, np, true);
  const int ncol = TABLE_COMMON::NCLM;

  // One x column.
  if (ivar(46, 1) != 1) {
    velk::frame::set_ivar(46, 1, "act31", 1);
    velk::frame::set_ivar(47, xc, "act31", 1);
  }
  if (ivar(47, 1) != xc) {
    log("act31___w> X_COLUMN <> X_SCOLUMN: " + velk::fmt_I(xc, 4) + velk::fmt_I(ivar(47, 1), 4));
    log("           if correction needed: SET NO_XY_SCOLUMNS = 0 n");
  }
  // The stacked y columns.
  int ny = ivar(46, 2);
  if (ny < 1 || ny > ncol - 1) {
    ny = 1;
    velk::frame::set_ivar(46, 1, "act31", 2);
    velk::frame::set_ivar(47, yc, "act31", 2);
  }
  if (ny == 1 && ivar(47, 2) != yc) {
    log("act31___w> Y_COLUMN <> Y_SCOLUMN: " + velk::fmt_I(yc, 4) + velk::fmt_I(ivar(47, 2), 4));
    log("           if correction needed: SET NO_XY_SCOLUMNS = 0 0");
  } else if (ny >= 2) {
    log("act31____> stacked bars in a histogram");
  }
  // Every listed column in the table.
  const int xs = ivar(47, 1);
  if (xs < 1 || xs > ncol) GREVO::STOP("act31__E> illegal x-column");
  std::vector<int> cols;
  std::vector<float> greys;
  for (int j = 1; j <= ny; ++j) {
    const int c = ivar(47, j + 1);
    if (c < 1 || c > ncol)
      GREVO::STOP("act31__E> illegal y-column: " + velk::fmt_I(j, 5) + velk::fmt_I(c, 5) + velk::fmt_I(ncol, 5));
    cols.push_back(c);
    greys.push_back(rvar(36, j));
  }
  // The bars.
  TOPGSET("hist2");
  HIST2(column(xs, np), cols, np, ivar(38), greys, rvar(37), rvar(32, 1), rvar(32, 3), rvar(59), ivar(72));
  TOPGRESTORE("hist2");
}

void ACT32() {
  // The x and y columns.
  const int np = TABLE_POINTS(ivar(61));
  int xc = ivar(37, 1), yc = ivar(37, 2);
  TABLE_ROUTINES::COLMN(xc, np, true);
  TABLE_ROUTINES::COLMN(yc, np, true);
  const auto x = column(xc, np), y = column(yc, np);

  // The symbol hues from the colour column, black without one.
  std::vector<float> grey(static_cast<std::size_t>(np), -1.0f);
  const int cc = ivar(76);
  if (cc >= 1 && cc <= TABLE_COMMON::NCLM && np > 0) {
    const auto c = column(cc, np);
    float cmin = rvar(81, 1), cmax = rvar(81, 2);
    if (WORLD_MODULE::DEFLT(cmin)) {
      cmin = *std::min_element(c.begin(), c.end());
      velk::frame::set_rvar(81, cmin, "act32", 1);
    }
    if (WORLD_MODULE::DEFLT(cmax)) {
      cmax = *std::max_element(c.begin(), c.end());
      velk::frame::set_rvar(81, cmax, "act32", 2);
    }
    log("plot1___> Cmin, Cmax: " + velk::fmt_G(cmin, 14, 4) + velk::fmt_G(cmax, 14, 4));
    float s = 0.0f, b = 0.0f;
    HUE_SCALE(cmin, cmax, s, b);
    const std::string mode = svar(63);
    for (int i = 0; i < np; ++i)
      grey[static_cast<std::size_t>(i)] = GRAYNESS(mode, c[static_cast<std::size_t>(i)], cmin, cmax, s, b, 0.0f, 0.5f);
  }

  // Curve and symbols.
  TOPGSET("plot1");
  PLOT1(x, y, grey, np, ivar(36), ivar(35), ivar(49), ivar(72));

  // The correlation of the two columns.
  float r = -999.9f, prob = -999.9f, z = -999.9f, r2 = -999.9f;
  // A constant column has no correlation (0 / 0): it is reported as
  // undefined, like too few points.
  auto varies = [](std::span<const float> v) {
    return !v.empty() && *std::min_element(v.begin(), v.end()) < *std::max_element(v.begin(), v.end());
  };
  if (np >= 3 && varies(x) && varies(y)) {
    NR_ROUTINES::PEARSN(x, y, np, r, prob, z);
    r2 = r * r;
  }
  log("Correlation between columns       : " + velk::fmt_I(xc, 5) + velk::fmt_I(yc, 5));
  log("Number of points                  : " + velk::fmt_I(np, 5));
  log("Pearson correlation coeff (R)     : " + velk::fmt_F(r, 10, 5));
  log("Pearson correlation coeff^2 (R^2) : " + velk::fmt_F(r2, 10, 5));
  log("Significance (small is signif)    : " + velk::fmt_F(prob, 10, 5));
  log("Fischer' z                       : " + velk::fmt_F(z, 10, 5));

  // Labels from a text column.
  const int lc = ivar(58);
  if (lc >= 1 && lc <= TABLE_COMMON::NCLM && TABLE_COMMON::ISSTR(lc) && np > 0) {
    const std::string* first = TABLE_COMMON::STABLE.column(TABLE_COMMON::ISLOT(lc));
    PNTLAB(x, y, np, {first, static_cast<std::size_t>(np)}, ivar(56), ivar(57));
  }
  TOPGRESTORE("plot1");
}

void ACT65() {
  const int np = TABLE_POINTS(ivar(61));
  int yc = ivar(37, 2);
  TABLE_ROUTINES::COLMN(yc, np, true);
  TOPGSET("spectr");
  SPECTR(rvar(59), rvar(37), column(yc, np), np, ivar(36), ivar(72));
  TOPGRESTORE("spectr");
}

}  // namespace XY_PLOT_MODULE

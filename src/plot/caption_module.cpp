// Captions, legend entries and error bars.  Kinds 1 to 12 name the anchor
// places around and inside the plot area (1 above, 2 below, 3 left, 4 below
// right, 5 top left outside, 6 and 7 right outside, 8 to 11 the inside
// corners, 12 inside top centre); a caption moves its anchor by 1.3 font
// sizes, a legend entry by 1.69.
#include "plot/caption_module.h"

#include <span>
#include <string>
#include <vector>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "plot/plot_coordinates.h"
#include "plot/ps_primitives.h"
#include "plot/table_common.h"
#include "plot/table_routines.h"
#include "plot/xy_plot_module.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace CAPTION_MODULE {

namespace {

using namespace PLOT_COORDINATES;
using velk::frame::ivar;
using velk::frame::rvar;
using velk::frame::svar;

// Text layout of a kind: caption angle, legend angle, justifications, and
// the direction the anchor moves (dx, dy in lines).
struct Layout {
  // Angles are in degrees: 90 and -90 turn the text along a side edge. Only kinds 3 and 6 are
  // turned, and kind 6 turns captions and legend entries in opposite directions.
  float angle, legend_angle;
  int hjust, vjust;
  // Each row has one of the two at 1 or -1 and the other at 0, so a text moves its anchor along a
  // single axis, positive being right or up.
  float dx, dy;
};
// Row k - 1 belongs to kind k, the same order as the coordinate lists in INITP; the two must be
// changed together. Kinds 10 and 11 start at the bottom edge and therefore stack upwards.
constexpr std::array<Layout, NKIND> LAYOUT = {{{0, 0, 2, 1, 0, 1},
                                               {0, 0, 2, 3, 0, -1},
                                               {90, 90, 2, 1, -1, 0},
                                               {0, 0, 3, 3, 0, -1},
                                               {0, 0, 3, 3, 0, -1},
                                               {90, -90, 2, 1, 1, 0},
                                               {0, 0, 1, 3, 0, -1},
                                               {0, 0, 1, 3, 0, -1},
                                               {0, 0, 3, 3, 0, -1},
                                               {0, 0, 3, 1, 0, 1},
                                               {0, 0, 1, 1, 0, 1},
                                               {0, 0, 2, 3, 0, -1}}};

// A kind outside 1 to 12 has no anchor: refused rather than read outside
// the anchor tables.
std::size_t kind_index(std::string_view routine, int kind) {
  if (kind < 1 || kind > NKIND) GREVO::STOP(routine, "kind out of range (1 to 12): " + velk::fmt_I(kind, 6));
  // Kind 1 gives index 0 and kind 12 gives 11. A kind of 0 would wrap to a huge unsigned index,
  // hence the test before the conversion.
  return static_cast<std::size_t>(kind - 1);
}

}  // namespace

// Overwrites all twelve anchors, so the shifts left by earlier texts are forgotten. xl places
// kinds 3 and 5, xr places kinds 6 and 7; the others depend on the window and the font alone.
void INITP(std::array<float, NKIND>& ax, std::array<float, NKIND>& ay, float xl, float xr, float x0, float y0,
           float x1, float y1, int font) {
  const float S = PS_PRIMITIVES::FONT_SIZE(font);
  // The 0.015 equals the major tick length of the axes, and 1.45 font sizes leave room for the
  // tick labels. With y0 = 0 and S = 0.02, below is -0.044.
  const float xm = 0.5f * (x0 + x1), ym = 0.5f * (y0 + y1), below = y0 - 0.015f - 1.45f * S;
  ax = {xm, xm, xl - 0.4f * S, x1, xl - 0.4f * S, xr + 0.4f * S, xr + 0.4f * S, x0 + 0.3f * S, x1 - 0.3f * S,
        x1 - 0.3f * S, x0 + 0.3f * S, xm};
  ay = {y1 + 0.03f, below, ym, below, y1, ym, y1, y1 - 0.5f * S, y1 - 0.5f * S, y0 + 0.45f * S, y0 + 0.45f * S,
        y1 - 0.3f * S};
}

// Draws at the present anchor and then moves it in the caller's arrays, so repeated calls of one
// kind stack. With S = 0.02 a second caption of kind 1 lies 0.026 above the first.
void CAPTION(std::array<float, NKIND>& ax, std::array<float, NKIND>& ay, std::string_view text, int font, int kind) {
  const std::size_t k = kind_index("caption", kind);
  const Layout& l = LAYOUT[k];
  PS_PRIMITIVES::PS_TEXT(velk::trimmed(text), ax[k], ay[k], font, l.angle, l.hjust, l.vjust);
  const float step = 1.3f * PS_PRIMITIVES::FONT_SIZE(font);
  ax[k] += l.dx * step;
  ay[k] += l.dy * step;
}

void LEGEND(std::array<float, NKIND>& ax, std::array<float, NKIND>& ay, std::string_view type, std::string_view text,
            float grey, int symbol, int line_pen, int bar_pen, int font, int kind) {
  const std::size_t k = kind_index("legend", kind);
  const Layout& l = LAYOUT[k];
  const float S = PS_PRIMITIVES::FONT_SIZE(font), x = ax[k], y = ay[k];
  std::string t = velk::fit(type, 20);
  STRING_ROUTINES::UPPER(t);
  // The words are searched for anywhere in the type, and LINE wins over BAR, BAR over POINT. A
  // type with none of them draws no sample but still keeps the 0.033 width before the text.
  const bool is_line = t.find("LINE") != std::string::npos, is_bar = t.find("BAR") != std::string::npos;
  // Sample width.
  const float w = (is_line || is_bar) ? 0.1f : 0.033f;
  // The sample at mid-height of the text.
  float ys = y;
  // Upright text stands above y with justification 1 and hangs below it with 3, so the sample
  // shifts the same way: 0.009 for S = 0.02. Turned entries keep the sample at the anchor.
  if (l.legend_angle == 0.0f) {
    if (l.vjust == 1) ys += 0.45f * S;
    if (l.vjust == 3) ys -= 0.45f * S;
  }
  // The sample.
  if (is_line)
    PS_PRIMITIVES::LINE(x, ys, x + w, ys, line_pen);
  else if (is_bar)
    PS_PRIMITIVES::BOX(x, ys - 0.45f * S, x + w, ys + 0.45f * S, bar_pen, grey);
  else if (t.find("POINT") != std::string::npos)
    PS_PRIMITIVES::PS_SYMBOL(x + 0.01f, ys, -1.0f, symbol, font, 1);
  // The text.
  PS_PRIMITIVES::PS_TEXT(velk::trimmed(text), x + w + 0.02f, y, font, l.legend_angle, l.hjust, l.vjust);
  // The next line.
  const float step = 1.69f * S;
  ax[k] += l.dx * step;
  ay[k] += l.dy * step;
}

// The error is in world units, so it is added before the conversion to paper units. A direction
// with neither word gives lo = hi = y, and both caps fall on the point.
void ERRBAR(float x, float y, float error, int index, int pen, int symbol, int font, std::string_view direction) {
  const float lo = STRING_ROUTINES::STRGIN(direction, "DOWN") ? y - error : y;
  const float hi = STRING_ROUTINES::STRGIN(direction, "UP") ? y + error : y;
  const float px = WPX(x), plo = WPY(lo), phi = WPY(hi);
  PS_PRIMITIVES::LINE(px, plo, px, phi, pen);
  // The caps are 0.02 paper units wide whatever the world scale.
  PS_PRIMITIVES::LINE(px - 0.01f, plo, px + 0.01f, plo, pen);
  PS_PRIMITIVES::LINE(px - 0.01f, phi, px + 0.01f, phi, pen);
  // SYMBOL is given the world coordinates, not px.
  PS_PRIMITIVES::SYMBOL(x, y, symbol, font, index);
}

void ERRBARS(std::span<const float> x, std::span<const float> y, std::span<const float> error, int n, int pen,
             int symbol, int font, std::string_view direction, int clippen) {
  // The clip must be set before the first bar and lifted after the last, or later drawing would be
  // cut as well.
  XY_PLOT_MODULE::CLIP_TO_FRAME(clippen);
  for (int i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    ERRBAR(x[k], y[k], error[k], i, pen, symbol, font, direction);
  }
  PS_PRIMITIVES::INITCLIP();
}

// Takes the side positions from real variables 57 and 65, which AXES2D updates for the edge
// carrying the y labels. Run it after the axes, or the side captions ignore the extent of the
// labels.
void ACT34() { INITP(CAPX, CAPY, rvar(57), rvar(65), PX0, PY0, PX1, PY1, ivar(48)); }

// Same start positions as the captions, but in separate arrays, so captions and legend entries do
// not push each other along.
void ACT60() { INITP(LEGX, LEGY, rvar(57), rvar(65), PX0, PY0, PX1, PY1, ivar(48)); }

void ACT45() {
  // Before ACT34 has run the anchors are still zero, and the caption would land at the paper
  // origin.
  if (!TOP_COMMON::CALLED(34)) GREVO::STOP("act45__E> WORLD, (AXES2D) and RESET_CAPTIONS first");
  TOPGSET("caption");
  CAPTION(CAPX, CAPY, svar(40), ivar(50), ivar(51));
  TOPGRESTORE("caption");
}

void ACT61() {
  if (!TOP_COMMON::CALLED(60)) GREVO::STOP("act61___E> WORLD, (AXES2D) and RESET_LEGEND first");
  TOPGSET("legend");
  LEGEND(LEGX, LEGY, svar(47), svar(48), rvar(36), ivar(35), ivar(36), ivar(38), ivar(63), ivar(75));
  TOPGRESTORE("legend");
}

void ACT62() {
  const int np = XY_PLOT_MODULE::TABLE_POINTS(ivar(61));
  const int ec = ivar(40), ncol = TABLE_COMMON::NCLM;
  // Unlike the x and y columns, this one does not go through COLMN, so its range is tested here,
  // against the column count before those calls.
  if (ec < 1 || ec > ncol)
    GREVO::STOP("act62___E> error-bar column out of range: " + velk::fmt_I(ec, 4) + velk::fmt_I(ncol, 4));
  int xc = ivar(37, 1), yc = ivar(37, 2);
  TABLE_ROUTINES::COLMN(xc, np, true);
  TABLE_ROUTINES::COLMN(yc, np, true);
  const std::string dir = svar(62);
  const int pen = ivar(36), symbol = ivar(35), font = ivar(49);
  auto column = [np](int c) {
    // A negative count would become a huge span length in the conversion; an empty span is enough,
    // as ERRBARS then reads nothing.
    if (np < 1) return std::span<const float>();
    return std::span<const float>(TABLE_COMMON::TABLE.column(c), static_cast<std::size_t>(np));
  };
  TOPGSET("errbars");
  ERRBARS(column(xc), column(yc), column(ec), np, pen, symbol, font, dir, ivar(72));
  TOPGRESTORE("errbars");
}

}  // namespace CAPTION_MODULE

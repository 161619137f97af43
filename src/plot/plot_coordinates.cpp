// World, paper and page coordinates of the plotting program; see the
// header.  A paper point (x, y) lies on the page at
// X = scale_x (cos a x - sin a y) + tx, Y = scale_y (sin a x + cos a y) + ty.
#include "plot/plot_coordinates.h"

#include <algorithm>
#include <string>

#include "plot/ps_common.h"
#include "plot/ps_primitives.h"
#include "plot/ps_routines.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace PLOT_COORDINATES {

float WPX(float x) { return SX * x + OX; }
float WPY(float y) { return SY * y + OY; }
float WPDX(float dx) { return SX * dx; }
float WPDY(float dy) { return SY * dy; }

void PLOT2BASE(float x, float y, float& xb, float& yb) {
  xb = PSX * (PCOS * x - PSIN * y) + PTX;
  yb = PSY * (PSIN * x + PCOS * y) + PTY;
}

void UPDBOX(float x, float y) {
  auto& b = PS_COMMON::BBOX;
  float X = 0.0f, Y = 0.0f;
  PLOT2BASE(x, y, X, Y);
  b[0] = std::min(b[0], X);
  b[1] = std::min(b[1], Y);
  b[2] = std::max(b[2], X);
  b[3] = std::max(b[3], Y);
}

void TOPGSET(std::string_view tag) {
  velk::units::write_line(PS_ROUTINES::PSUNIT, "% set: " + std::string(velk::trimmed(tag)));
  PS_PRIMITIVES::GSAVE();
  PS_PRIMITIVES::TRANSLATE(PTX, PTY);
  PS_PRIMITIVES::SCALE(PSX, PSY);
  PS_PRIMITIVES::ROTATE(PANGLE);
  PS_ROUTINES::UNDEFPS();
}

void TOPGRESTORE(std::string_view tag) {
  velk::units::write_line(PS_ROUTINES::PSUNIT, "% restore: " + std::string(velk::trimmed(tag)));
  PS_PRIMITIVES::GRESTORE();
}

}  // namespace PLOT_COORDINATES

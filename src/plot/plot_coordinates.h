// PLOT_COORDINATES: world, paper and page coordinates of the plotting
// program (the plotting state REAL2): the world-to-paper scale and offset,
// the paper window, the page placement (scale, translation, rotation), the
// conversions WPX, WPY, WPDX, WPDY, the bounding-box growth UPDBOX and the
// output bracket of a drawing command.
#pragma once

#include <string_view>

namespace PLOT_COORDINATES {

// World to paper: paper = s * world + o.
inline float SX = 0.0f, SY = 0.0f, OX = 0.0f, OY = 0.0f;
// Paper window x0, y0, x1, y1.
inline float PX0 = 0.0f, PY0 = 0.0f, PX1 = 0.0f, PY1 = 0.0f;
// Page placement: scale, translation (points), angle (degrees), cos, sin.
inline float PSX = 0.0f, PSY = 0.0f, PTX = 0.0f, PTY = 0.0f, PANGLE = 0.0f, PCOS = 1.0f, PSIN = 0.0f;

float WPX(float x);
float WPY(float y);
float WPDX(float dx);
float WPDY(float dy);
// Page point (xb, yb) of a paper point: rotated by the page angle, then
// scaled and translated onto the page.
void PLOT2BASE(float x, float y, float& xb, float& yb);
// Grows the EPS bounding box by the page position of a paper point.
void UPDBOX(float x, float y);
// Opens and closes the bracket of one drawing command.
void TOPGSET(std::string_view tag);
void TOPGRESTORE(std::string_view tag);

}  // namespace PLOT_COORDINATES

// WORLD_MODULE: the world-window command of the plotting program: default
// windows from the table (RANGE1) or the array (RANGE2), the predefined
// page placements (POSITION), and the transforms from world to paper and
// from paper to page (WORLD).
#pragma once

#include <span>

namespace WORLD_MODULE {

// The world-window command.
void ACT35();
// Placement rectangle (cm) and angle of placement n (1 to 47) with aspect
// choice 0, 1 or 2.
void POSITION(int n, int aspect, float& x0, float& y0, float& x1, float& y1, float& angle);
// True when a real keyword value is undefined (within 1e-5 of -999).
bool DEFLT(float x);
// Smallest and largest of the values after trimming to the fraction of
// points kept (0 to 1).
void RMINMAXV(std::span<const float> v, float fraction, float& vmin, float& vmax);
// Default bounds of the table window for the listed columns: undefined
// bounds from the data, then widened by a tenth of the range (or to 0).
void RANGE1(std::span<const int> xcols, std::span<const int> ycols, int np, float fraction, float& xmin,
            float& ymin, float& xmax, float& ymax);

}  // namespace WORLD_MODULE

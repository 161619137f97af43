// DENSITY_ROUTINES: binning of table points on a regular grid (the point
// density into the two-dimensional array, ACT69 with GETDENS; the bar
// averages of a y column along x, ACT47 with GETHIST) and the density plot
// of the array (ACT46 with DPLOT1 and the cell box POS).
#pragma once

namespace DENSITY_ROUTINES {

// The grid along one axis from x0 to x1 with bar width d: the number of
// bars (x1 moved to x0 + (n + 1) d), and the bar of a value (clamped).
int NBARS(float x0, float& x1, float d);
int BAR(float v, float x0, float d, int n);
void ACT69();
void ACT47();
void POS(int i, int j, float half, float& x1, float& y1, float& x2, float& y2);
void ACT46();

}  // namespace DENSITY_ROUTINES

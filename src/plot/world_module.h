// WORLD_MODULE: the world-window command of the plotting program: default
// windows from the table (RANGE1) or the array (RANGE2), the predefined
// page placements (POSITION), and the transforms from world to paper and
// from paper to page (WORLD).
#pragma once

#include <span>
#include <vector>

namespace WORLD_MODULE {

// The world-window command.
void ACT35();
// Placement rectangle (cm) and angle of placement n (1 to 47) with aspect
// choice 0, 1 or 2.
void POSITION(int n, int aspect, float& x0, float& y0, float& x1, float& y1, float& angle);
// True when a real keyword value is undefined (within 1e-5 of -999).
bool DEFLT(float x);
// Smallest and largest of the first n values (9.9e20 and -9.9e20 when n
// is 0).
float RMINV(std::span<const float> v, int n);
float RMAXV(std::span<const float> v, int n);
// The same over the first rows of `columns` consecutive columns of a and
// leading dimension ld.
float RMIN(std::span<const float> a, int rows, int columns, int ld);
float RMAX(std::span<const float> a, int rows, int columns, int ld);
// Trimmed extremes (RMINMAXV) of each listed table column over the first
// np rows: the smallest minimum and the largest maximum.
void RMINMAXA(int np, std::span<const int> columns, float fraction, float& vmin, float& vmax);
// A minimum widened by f times the range, or 0 when it lies from 0 to
// below a twentieth of the range; a maximum likewise upwards.
float EXTNDM(float vmin, float vmax, float f);
float EXTNDP(float vmin, float vmax, float f);
// Moves entries position..length (1-based) of v up by one place and puts
// value at position; v grows to hold length + 1 entries.
void INSVEC(std::vector<int>& v, int position, int length, int value);
// Smallest and largest of the values after trimming to the fraction of
// points kept (0 to 1).
void RMINMAXV(std::span<const float> v, float fraction, float& vmin, float& vmax);
// Default bounds of the table window for the listed columns: undefined
// bounds from the data, then widened by a tenth of the range (or to 0).
void RANGE1(std::span<const int> xcols, std::span<const int> ycols, int np, float fraction, float& xmin,
            float& ymin, float& xmax, float& ymax);
// Default bounds of the array window for used extents nx by ny: undefined
// XMIN and YMIN become 0, XMAX nx + 1 and YMAX ny + 1.
void RANGE2(int nx, int ny, float& xmin, float& ymin, float& xmax, float& ymax);

}  // namespace WORLD_MODULE

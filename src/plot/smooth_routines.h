// SMOOTH_ROUTINES: smoothing of plot-table columns in place (triangular
// running average) and cubic-spline resampling of an x-y column pair; the
// spline pair SPLINE/SPLINT also serves the drawn smooth curve PLOT2.
#pragma once

#include <span>
#include <string_view>

namespace SMOOTH_ROUTINES {

// Weighted average of column y around row i (1-based) over rows
// max(1, i-h)..min(n, i+h), weight 0.1*(h + 1 - |j - i|).
float AVERAGE(std::span<const float> y, int i, int h, int n);
// Smooths the first n values of y in place; every average uses the values
// as they were before the call.
void SMTH(std::span<float> y, int n, int h);
// Smooths the y columns listed in XY_SCOLUMNS (after the nx x columns).
void AVRTAB(int h, int n, int nclm, int nx, int ny, std::span<const int> columns);
// Adds s to rows 1..n of each listed column.
void TRSTAB(int n, int nclm, std::span<const int> columns, float s);
// Second derivatives d of the cubic spline through (x, y), n points, with
// end slopes yp1 and ypn (above 9.9e29: natural end).  False, with nothing
// computed, when two neighbouring abscissae are equal.
bool SPLINE(std::span<const float> x, std::span<const float> y, int n, float yp1, float ypn, std::span<float> d);
// Value of the spline at xv; the abscissae must ascend.
float SPLINT(std::span<const float> x, std::span<const float> y, std::span<const float> d, int n, float xv);
// Resamples the table's x and y columns to nout evenly spaced spline
// points; n becomes nout.  False (table unchanged, an error reported) when
// the spline cannot be made.
bool SPLTAB(int xc, int yc, int& n, int nout);
// Draws the spline through the table's x and y columns as nout points
// (polyline with the pen, then the symbols); with store, the resampled
// points replace the columns as SPLTAB does.
void PLOT2(int xc, int yc, int& n, int nout, int pen, int symbol, int font, bool store, int clippen);
// t(i) = t0 + (i - 1)(t1 - t0)/(n - 1), i = 1..n.
void TPARAM(std::span<float> t, float t0, float t1, int n);
// The smoothing command: averaging and/or spline by the method word.
void SMOOTH(int h, int& n, int nclm, int nx, int ny, std::span<const int> columns, int xc, int yc, int nout,
            std::string_view method);
void ACT67();

}  // namespace SMOOTH_ROUTINES

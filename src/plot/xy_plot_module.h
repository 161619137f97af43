// XY_PLOT_MODULE: the data commands of the plotting program: the x-y plot
// (curve, symbols coloured by a column, point labels, Pearson correlation
// in the log), the histogram (bars, stacked over several columns) and the
// spectrum (one horizontal line per value).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace XY_PLOT_MODULE {

void ACT31();
void ACT32();
void ACT65();

// Paper window shrunk on every side by half the line width of the pen,
// set as the clipping path (shared by every command that draws data).
void CLIP_TO_FRAME(int pen);
// Bar number (1 to nbars) of a value x for bars of width dx: INDHST with
// bar 1 centred on x0, INDHST2 with bar 1 starting at x0 + dx/2.
int INDHST(float x, int nbars, float x0, float dx);
int INDHST2(float x, int nbars, float x0, float dx);
// Number of rows of the table that a point count may read: the count,
// at most the rows the table holds.
int TABLE_POINTS(int np);

// Grey of a value: "GRAY" in the mode (graded) gives slope * value +
// intercept within 0..1; otherwise g0 inside [zmin, zmax] and g1 outside.
float GRAYNESS(std::string_view mode, float value, float zmin, float zmax, float slope, float intercept, float g0,
               float g1);
// Slope and intercept taking cmin to 0 and cmax to 0.5; equal bounds give
// slope 0 and intercept 0, so every value has hue 0.
void HUE_SCALE(float cmin, float cmax, float& slope, float& intercept);

// Bars at x(1..n): the columns cols stacked from 0 with greys(j), width a
// fraction of the spacing, shifted in world x; base line XMIN..XMAX at 0.
void HIST2(std::span<const float> x, std::span<const int> cols, int n, int pen, std::span<const float> greys,
           float width, float xmin, float xmax, float shift, int clip_pen);
void PLOT1(std::span<const float> x, std::span<const float> y, std::span<const float> grey, int n, int pen,
           int symbol, int font, int clip_pen);
void PNTLAB(std::span<const float> x, std::span<const float> y, int n, std::span<const std::string> labels,
            int placement, int font);
void SPECTR(float x0, float length, std::span<const float> v, int n, int pen, int clip_pen);

}  // namespace XY_PLOT_MODULE

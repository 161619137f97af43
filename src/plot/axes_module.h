// AXES_MODULE: the axes command of the plotting program: the frame of the
// plot area, tick marks along its bottom and left (or right) edge, numeric
// or given tick labels, and the side positions the captions start from.
#pragma once

#include <span>
#include <string>

namespace AXES_MODULE {

inline constexpr int MAXTCK = 50;  // labels per axis

// The axes command.
void ACT44();
// Draws the axes from the paper window and the axis keywords.
void AXES2D();
// Fills in the undefined (-999) tick parameters of one axis.
void TICKS(float wmin, float wmax, float& step, float& first, float& last, int& major1, int& major_every, int& ndec);
// Number of ticks from first to last by step (0 when last < first).
int NUMTCK(float first, float step, float last);
// Label strings of the major ticks, in order, into labels(1..); returns
// the number of labels made.
int AXSLBL(float first, float step, int n, int ndec, int major1, int major_every, std::span<std::string> labels,
           float factor, bool suffix);
// True for tick k (1-based) that is major.
bool MAJOR_TICK(int k, int major1, int major_every);

}  // namespace AXES_MODULE

// Cubic-spline restraints: the natural and the periodic cubic spline of
// evenly spaced values,
// the conversion of a restraint into a spline restraint (form 10) that
// tabulates its energy term on a grid of feature values, the command that
// converts every selected restraint of one kind (with optional plot data
// tables "spl.S<counter>0001" and "spl.I<counter>0001" for the plotting
// program), and the in-place conversion of the store's last restraint.
#pragma once

#include <span>
#include <string>

#include "routines/objective_function_routines.h"

namespace SPLINE_RESTRAINTS_MODULE {

// Second derivatives y2(1..n) of the natural cubic spline (zero second
// derivative at both ends) through n values y(1..n) spaced h apart.  For
// n = 2 both are 0.  y and y2 must hold n values each.
void MKSPLINE(float h, std::span<const float> y, int n, std::span<float> y2);

// Second derivatives y2(1..n) of the periodic cubic spline through n values
// spaced h apart whose last point is the first one a period later: value,
// slope and curvature agree at both ends (y2(n) = y2(1)); y(n) is taken to
// equal y(1).  Needs n >= 4.
void MKSPLINE_PERIODIC(float h, std::span<const float> y, int n, std::span<float> y2);

// True when a spline on feature type feat over xmin..xmax is periodic: a
// dihedral angle whose grid spans one full turn.
bool PERIODIC_GRID(int feat, float xmin, float xmax);

// The k-th of n evenly spaced points from x1 to x2.
float XLINE(float x1, float x2, int n, int k);

// The feature range over which restraint i matters (w standard deviations
// about its means; -pi..pi for angles); false, with message 202 or 235,
// when its form gives none.
bool RSRRNG(int i, float& xmin, float& xmax, float w);

// The 2N + 6 spline parameters of restraint i into p (capacity entries);
// a dihedral gets a periodic spline on a grid of exactly one turn from -pi
// to pi (spacing 2 pi / (N - 1), the nearest to h), so that its value and
// slope are continuous across 180 degrees, where a natural spline's ends
// would meet with a jump; false, with its message, when no range is derived, the spacing h is not
// above 0 (947) or p is too small (459).
bool CRSPLINE(int i, std::span<float> p, int& N, float& xmin, float& xmax,
              const OBJECTIVE_FUNCTION_ROUTINES::NonBondedSettings& nb, float w, int min_points, float h);

// Converts the store's last restraint i, whose parameters are the last of
// PCSR, into a spline restraint in place; false (and i unchanged) when it
// cannot be converted.
bool SPLINELAST(int i, const OBJECTIVE_FUNCTION_ROUTINES::NonBondedSettings& nb, float w, int min_points,
                int capacity, float h);

// The command's settings.
struct Settings {
  bool plot = false;            // string 38 holds SPLINE: write the plot files
  int kind[3] = {3, 1, 1};      // integer 61: form, feature type, group converted
  float h = 0.5f;               // real 68: grid spacing
  float w = 4.0f;               // real 69: half-width in standard deviations
  int min_points = 5;           // integer 64
  int capacity = 400;           // parameters a conversion may build
};

// Replaces every selected restraint of the kind by its spline restraint
// (messages 463 and 247); the objective function is prepared first.
void SPLINE_RESTRAINTS(const Settings& s, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& run);

// Plot files written so far in this run (the counter of their names).
int plot_counter();

}  // namespace SPLINE_RESTRAINTS_MODULE

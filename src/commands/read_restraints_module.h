// Restraint-file services: the completion of cubic-spline restraints, whose
// files carry the tabulated values but not the spline's second derivatives.
// The natural cubic spline that the completion needs is kept here too until
// the spline-restraint module is in the tree.
#pragma once

#include <span>

namespace SPLINE_RESTRAINTS_MODULE {

// Second derivatives y2(1..n) of the natural cubic spline (zero second
// derivative at both ends) through n values y(1..n) spaced h apart.  For
// n = 2 both are 0.  y and y2 must hold n values each.
void MKSPLINE(float h, std::span<const float> y, int n, std::span<float> y2);

}  // namespace SPLINE_RESTRAINTS_MODULE

namespace READ_RESTRAINTS_MODULE {

// Completes one restraint of form 10 (cubic spline) with modality n whose
// parameters P(1..6+n) are (scale, lower end, upper end, spacing, slope at
// the lower end, slope at the upper end, n values): P(7+n..6+2n) := the
// second derivatives of the natural spline through the values, P(5) and
// P(6) := its slopes at P(2) and P(3); the store's parameter count nprm
// grows by n and the restraint's parameter count npar becomes ncomplete.
// Any other form changes nothing.  The caller guarantees n >= 2, a spacing
// above 0 and room for 6 + 2n values in P; a list without that room is
// left unchanged.
void TOSPL(std::span<float> P, int ncomplete, int form, int& nprm, int n, int& npar);

}  // namespace READ_RESTRAINTS_MODULE

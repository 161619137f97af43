// CG_ROUTINES: the conjugate-gradient minimiser of the objective function
// over the selected atoms' coordinates (Shanno and Phua's conjugate-gradient
// method with Beale restarts, Powell's restart test and a cubic
// interpolation line search), its step clamp, convergence test and
// atomic-shift measure.
#pragma once

#include <span>

#include "routines/objective_function_routines.h"

namespace CG_ROUTINES {

// a clamped to [-1e9, 1e9]; not a number gives -1e9.
float ALFFUN(float a);
// a <= b; false when either is not a number.
bool CONVERGENCE(float a, float b);
// Largest and mean displacement of the listed atoms from (XO, YO, ZO);
// stot := stot + smax.
void MOVSIZ(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
            std::span<const float> XO, std::span<const float> YO, std::span<const float> ZO,
            std::span<const int> list, int n, float& smax, float& savg, float& stot);

// Minimises the objective function over MODEL_COMMON::INDATS(1..NATMS(1)).
// status: 0 converged (largest shift <= min_atom_shift or a vanishing
// gradient), 1 more than max_evals evaluations, 3 error status or an
// ascent direction.  Sets OPT_COMMON ITER(1), ITER(2), ENERG1, ENERG2,
// SHIFTMAX, SHIFTAVR and SHIFTTOT.  The atoms end at the better of the
// last trial point and the start of the last line search.
void CONMIN(int& status, int max_evals, float min_atom_shift, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s);

}  // namespace CG_ROUTINES

// OPT_COMMON: the optimiser's state and the gradient of the objective
// function.
#pragma once

#include <cstdint>

#include "definitions/restraint_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace OPT_COMMON {
inline velk::FArray<float, 1> DVX, DVY, DVZ;  // (MAXATM) derivatives by atom coordinate
inline float ENERG1 = 0.0f;
inline float ENERG2 = 0.0f;
inline int IOPTMTH = 0;  // optimisation method of the current step
inline velk::FArray<int, 1> ITER = velk::fixed1<int>(10);  // iteration bookkeeping of the optimisers
inline int IPAIR = 0;    // integer of the dynamic pair-list code
inline float SHIFTTOT = 0.0f;
inline float SHIFTMAX = 0.0f;
inline float SHIFTAVR = 0.0f;
inline float STATPOTMAX = 0.0f;  // distance cut-off of the statistical potential
inline float RLNRD3 = 0.0f, RLNRD6 = 0.0f;  // derived constants of the Lennard-Jones term
inline float RELCT3 = 0.0f, RELCT6 = 0.0f;  // derived constants of the Coulomb term
inline float COULCNV = 0.0f;                // conversion factor of the Coulomb term
// Energy sum of each physical restraint group.
inline velk::FArray<float, 1> VIOLTYP = velk::fixed1<float>(RESTRAINT_CONSTANTS::MPHYCNS);
}  // namespace OPT_COMMON

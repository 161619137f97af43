// SYMMETRY_COMMON: the symmetry restraints between the first and second
// atom selections.
#pragma once

#include "definitions/most_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace SYMMETRY_COMMON {
inline int NSEGSYM = 0;  // entries of ISEGSYM in use, at most MSEGSYM
inline velk::FArray<int, 1> ISEGSYM = velk::fixed1<int>(MOST_CONSTANTS::MSEGSYM);
inline int NATMSYM = 0;  // symmetry-related atom pairs
inline velk::FArray<int, 1> IATSYM1, IATSYM2;  // (2 * MAXATM) atoms of each pair
inline velk::FArray<float, 1> WGHSYM;          // (MAXATM) weight of each pair
inline float SYMOBJ = 0.0f;                    // symmetry term of the objective function
}  // namespace SYMMETRY_COMMON

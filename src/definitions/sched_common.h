// SCHED_COMMON: the optimisation schedule.  The number of steps and the
// current step are script variables (integer 42 and 31).
#pragma once

#include <string>

#include "definitions/most_constants.h"
#include "definitions/restraint_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace SCHED_COMMON {
inline velk::FArray<int, 2> NRANGN = velk::fixed2<int>(2, MOST_CONSTANTS::MAXSCH);  // residue span per step
inline velk::FArray<int, 1> IMETHN = velk::fixed1<int>(MOST_CONSTANTS::MAXSCH);     // method of each step
inline velk::FArray<float, 2> SCALN =
    velk::fixed2<float>(RESTRAINT_CONSTANTS::MPHYCNS, MOST_CONSTANTS::MAXSCH);  // group scale per step
inline std::string SCHLIB = velk::blank_field(256);  // schedule library file
}  // namespace SCHED_COMMON

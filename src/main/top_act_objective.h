// The objective function's keyword values as the commands that prepare it
// (optimize, debug_function, spline_restraints) read them from the script.
#pragma once

#include "routines/objective_function_routines.h"

namespace TOP_ACT1_ROUTINES {
OBJECTIVE_FUNCTION_ROUTINES::RunSettings objective_settings();
}  // namespace TOP_ACT1_ROUTINES

// The objective function's keywords as the command front-ends of the
// optimisation and energy commands read them, and what the preparation of
// a run writes back into the script.
#pragma once

#include <string_view>

#include "routines/objective_function_routines.h"

namespace TOP_ACT1_ROUTINES {

// The objective function's keywords.
OBJECTIVE_FUNCTION_ROUTINES::RunSettings objective_settings();
// What the preparation writes back: the combined pair-list switch, the
// contact shell, the repaired switching radii and, for an undefined method,
// the schedule step's.
void store_preparation(const OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s, std::string_view tag);

}  // namespace TOP_ACT1_ROUTINES

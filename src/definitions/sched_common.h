// Optimisation schedule (SCHED_COMMON).
// The libraries file sets the file name(s) below at start-up; the module's
// tables join it with their readers.
#pragma once

#include <string>

namespace SCHED_COMMON {

inline std::string SCHLIB(256, ' ');  // schedule library (SCHED_LIB)

}  // namespace SCHED_COMMON

// Atomic radii (RADII_COMMON).
// The libraries file sets the file name(s) below at start-up; the module's
// tables join it with their readers.
#pragma once

#include <string>

namespace RADII_COMMON {

inline std::string VDWFNAM(256, ' ');  // atomic radii (RADII_LIB)
inline std::string VDWFNAM14(256, ' ');  // 1-4 atomic radii (RADII14_LIB)

}  // namespace RADII_COMMON

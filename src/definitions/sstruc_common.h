// Secondary-structure library (SSTRUC_COMMON).
// The libraries file sets the file name(s) below at start-up; the module's
// tables join it with their readers.
#pragma once

#include <string>

namespace SSTRUC_COMMON {

inline std::string SSLIB(256, ' ');  // secondary-structure library (SSTRUC_LIB)

}  // namespace SSTRUC_COMMON

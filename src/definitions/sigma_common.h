// Modality parameters (SIGMA_COMMON).
// The libraries file sets the file name(s) below at start-up; the module's
// tables join it with their readers.
#pragma once

#include <string>

namespace SIGMA_COMMON {

inline std::string MODFIL(256, ' ');  // modality parameters (MODPRM_LIB)

}  // namespace SIGMA_COMMON

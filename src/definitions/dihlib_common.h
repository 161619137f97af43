// Residue dihedral library (DIHLIB_COMMON).
// The libraries file sets the file name(s) below at start-up; the module's
// tables join it with their readers.
#pragma once

#include <string>

namespace DIHLIB_COMMON {

inline std::string DIHFNAM(256, ' ');  // file name of the residue dihedral library (RESDIH_LIB)

}  // namespace DIHLIB_COMMON

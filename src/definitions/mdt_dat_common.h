// Structure data of the alignment's template entries (MDT_DAT_COMMON).
// The libraries file sets the file name(s) below at start-up; the module's
// tables join it with their readers.
#pragma once

#include <string>

namespace MDT_DAT_COMMON {

inline std::string RRFIL(256, ' ');  // residue-residue matrix read at start-up (RR_MAT)

}  // namespace MDT_DAT_COMMON

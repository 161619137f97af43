// Atom equivalences (EQUIV_COMMON).
// The libraries file sets the file name(s) below at start-up; the module's
// tables join it with their readers.
#pragma once

#include <string>

namespace EQUIV_COMMON {

inline std::string EQVLIB(256, ' ');  // atom equivalences (ATMEQV_LIB)

}  // namespace EQUIV_COMMON

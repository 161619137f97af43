// Residue groups (RESGRP_COMMON).
// The libraries file sets the file name(s) below at start-up; the module's
// tables join it with their readers.
#pragma once

#include <string>

namespace RESGRP_COMMON {

inline std::string GRPFIL(256, ' ');  // file name of the residue groups (RESGRP_LIB)

}  // namespace RESGRP_COMMON

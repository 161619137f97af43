// PDBNAM_COMMON: the list of atom files and their structure codes, which
// grows with NPDBFIL.
#pragma once

#include <string>

#include "support/farray.h"

namespace PDBNAM_COMMON {
inline int NPDBFIL = 1;                          // length of the list
inline velk::FArray<std::string, 1> PDBFIL{128};  // (NPDBFIL) atom-file names
inline velk::FArray<std::string, 1> PDBLST{5};    // (NPDBFIL) structure codes
}  // namespace PDBNAM_COMMON

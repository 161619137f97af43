// Pair parameters and library file names (LIB_COMMON).
// The libraries file sets the file name(s) below at start-up; the module's
// tables join it with their readers.
#pragma once

#include <string>

namespace LIB_COMMON {

inline std::string MATFNAM(256, ' ');  // restraint feature catalogue (FEATS_LIB)
inline std::string MODLIB(256, ' ');  // topology model library (MODELS_LIB)
inline std::string PDBENT(256, ' ');  // structure entry list (PDBENT_LIB)

}  // namespace LIB_COMMON

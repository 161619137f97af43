// Statistical tables and main-chain region map (MDT_MDT_COMMON).
// The libraries file sets the file name(s) below at start-up; the module's
// tables join it with their readers.
#pragma once

#include <string>

namespace MDT_MDT_COMMON {

inline std::string INIFILE(256, ' ');  // table set-up file (MDT_INI)
inline std::string FNWILMOT(256, ' ');  // main-chain class definitions (MNCHDEF_LIB)
inline std::string MDTLIB(256, ' ');  // list of statistical table files (MDT_LIB)

}  // namespace MDT_MDT_COMMON

// MDT_RD_COMMON: the statistical table as read by restraint derivation.
// Only the form word of its files is held so far; the table fields join it
// with their readers.
#pragma once

#include <string>

namespace MDT_RD_COMMON {
inline std::string FORMIN(20, ' ');  // form of the table files ("FORMATTED")
}  // namespace MDT_RD_COMMON

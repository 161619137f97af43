// LIB_COMMON: the non-bonded pair coefficient tables and the names of the
// structure entry list, the topology model library and the restraint
// feature catalogue.
#pragma once

#include <string>

#include "definitions/charmm_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace LIB_COMMON {
inline velk::FArray<float, 2> AIJ = velk::fixed2<float>(CHARMM_CONSTANTS::MATTYP, CHARMM_CONSTANTS::MATTYP);
inline velk::FArray<float, 2> BIJ = velk::fixed2<float>(CHARMM_CONSTANTS::MATTYP, CHARMM_CONSTANTS::MATTYP);
inline velk::FArray<float, 1> SVDWCNT = velk::fixed1<float>(CHARMM_CONSTANTS::MATTYP);
inline std::string PDBENT = velk::blank_field(256);   // structure entry list
inline std::string MODLIB = velk::blank_field(256);   // topology model library
inline std::string MATFNAM = velk::blank_field(256);  // restraint feature catalogue
}  // namespace LIB_COMMON

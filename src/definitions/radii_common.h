// RADII_COMMON: atomic radii by atom type and radius set, and the library
// of radii for 1-4 pairs.
#pragma once

#include <string>

#include "definitions/charmm_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace RADII_COMMON {
inline int NVDWTYP = 0;
inline velk::FArray<std::string, 1> VDWATM = velk::fixed1<std::string>(CHARMM_CONSTANTS::MATTYP, 4);
inline int NVDWMOD = 0;  // radius sets read, at most MAXMOD
inline velk::FArray<float, 2> VDWCNT = velk::fixed2<float>(CHARMM_CONSTANTS::MATTYP, CHARMM_CONSTANTS::MAXMOD);
inline int NVDWTYP14 = 0;
inline velk::FArray<std::string, 1> VDWATM14 = velk::fixed1<std::string>(CHARMM_CONSTANTS::MATTYP, 4);
inline int NVDWMOD14 = 0;
inline velk::FArray<float, 2> VDWCNT14 = velk::fixed2<float>(CHARMM_CONSTANTS::MATTYP, CHARMM_CONSTANTS::MAXMOD);
inline std::string VDWFNAM = velk::blank_field(256);
inline std::string VDWFNAM14 = velk::blank_field(256);
}  // namespace RADII_COMMON

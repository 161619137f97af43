// MODEL2_COMMON: a second model of the same form as MODEL_COMMON, for the
// commands that relate two models.
#pragma once

#include <string>

#include "definitions/most_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace MODEL2_COMMON {
inline int NATM2 = 0;
inline int NRES2 = 0;
inline int NSEGM2 = 0;
inline std::string HEADER2 = velk::blank_field(80);
inline velk::FArray<int, 1> KRESS1 = velk::fixed1<int>(MOST_CONSTANTS::MAXSEG);
inline velk::FArray<int, 1> KRESS2 = velk::fixed1<int>(MOST_CONSTANTS::MAXSEG);
inline velk::FArray<int, 1> KATMS2 = velk::fixed1<int>(MOST_CONSTANTS::MAXSEG);
inline velk::FArray<std::string, 1> RNG2 = velk::fixed1<std::string>(2, 5);
inline velk::FArray<std::string, 1> CHNRNG2 = velk::fixed1<std::string>(2, 1);

// Per atom (MAXATM).
inline velk::FArray<float, 1> X2, Y2, Z2, BISO2, CHARG2, RADII2;
inline velk::FArray<std::string, 1> ATM2NAM{4};
inline velk::FArray<int, 1> KRESATM;

// Per residue (MAXRES).
inline velk::FArray<std::string, 1> RES2NUM{5};
inline velk::FArray<std::string, 1> RES2NAM{4};
inline velk::FArray<std::string, 1> CHAIN2{1};
inline velk::FArray<int, 1> KRESTYP, KATMR1;
}  // namespace MODEL2_COMMON

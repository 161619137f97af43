// PSEUDO_COMMON: pseudo atoms (points computed from real atoms) and the
// saved values of their position computation.
#pragma once

#include "definitions/most_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace PSEUDO_COMMON {
inline int NPSEUDO = 0;  // pseudo atoms, at most MAXPSD
inline velk::FArray<int, 1> IPSTYP = velk::fixed1<int>(MOST_CONSTANTS::MAXPSD);  // kind, 1 to 7
inline velk::FArray<int, 1> NPSDEF = velk::fixed1<int>(MOST_CONSTANTS::MAXPSD);  // defining atoms
inline velk::FArray<int, 1> IPSD = velk::fixed1<int>(MOST_CONSTANTS::MAXPSD);    // first defining atom in INDPSD
inline velk::FArray<int, 1> INDPSD = velk::fixed1<int>(MOST_CONSTANTS::MAXPSDATM);
inline int NPSDATM = 0;  // entries of INDPSD in use
inline velk::FArray<int, 1> IATPSD = velk::fixed1<int>(MOST_CONSTANTS::MAXPSD);  // atom index of each pseudo atom
inline int NPSDSV = 0;   // saved values in use, at most MPSDSV
inline velk::FArray<float, 1> PSDSV = velk::fixed1<float>(MOST_CONSTANTS::MPSDSV);
inline velk::FArray<int, 1> IPSDSV = velk::fixed1<int>(MOST_CONSTANTS::MAXPSD);  // start of each in PSDSV
}  // namespace PSEUDO_COMMON

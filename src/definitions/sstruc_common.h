// SSTRUC_COMMON: the secondary-structure library (types, ideal segments and
// their distance matrices, cut-offs).
#pragma once

#include <string>

#include "definitions/residues_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace SSTRUC_COMMON {
inline int NSSTYP = 0;  // types, at most MSSTYP
inline velk::FArray<int, 1> ITYPSS = velk::fixed1<int>(RESIDUES_CONSTANTS::MSSTYP);  // code of each type
inline velk::FArray<int, 1> NRESSS = velk::fixed1<int>(RESIDUES_CONSTANTS::MSSTYP);  // residues of each ideal segment
inline velk::FArray<float, 1> SSCUT = velk::fixed1<float>(6 * RESIDUES_CONSTANTS::MSSTYP);  // six cut-offs per type
inline velk::FArray<float, 3> DSTSS = velk::fixed3<float>(
    RESIDUES_CONSTANTS::MSSRES, RESIDUES_CONSTANTS::MSSRES, RESIDUES_CONSTANTS::MSSTYP);  // ideal distances
inline std::string SSLIB = velk::blank_field(256);
}  // namespace SSTRUC_COMMON

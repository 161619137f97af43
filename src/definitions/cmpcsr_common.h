// CMPCSR_COMMON: the main-chain class tables read at start-up and the
// per-entry variability tables.
#pragma once

#include <string>

#include "definitions/residues_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace CMPCSR_COMMON {
inline int NMNCH = 0;  // main-chain classes, at most MAXMNCH
inline velk::FArray<float, 3> AMNCH =
    velk::fixed3<float>(2, RESIDUES_CONSTANTS::MAXMNCH, RESIDUES_CONSTANTS::MRESTYP);  // class centres
inline velk::FArray<float, 3> SMNCH =
    velk::fixed3<float>(2, RESIDUES_CONSTANTS::MAXMNCH, RESIDUES_CONSTANTS::MRESTYP);  // class spreads
inline velk::FArray<float, 2> RMNCH = velk::fixed2<float>(RESIDUES_CONSTANTS::MAXMNCH, RESIDUES_CONSTANTS::MRESTYP);
inline velk::FArray<float, 2> WMNCH = velk::fixed2<float>(RESIDUES_CONSTANTS::MAXMNCH, RESIDUES_CONSTANTS::MRESTYP);
inline velk::FArray<float, 3> WMNCH2 =
    velk::fixed3<float>(RESIDUES_CONSTANTS::MAXMNCH, RESIDUES_CONSTANTS::MWRESTYP, RESIDUES_CONSTANTS::MWRESTYP);
inline velk::FArray<float, 3> WMNCH3 =
    velk::fixed3<float>(RESIDUES_CONSTANTS::MAXMNCH, RESIDUES_CONSTANTS::MWRESTYP, RESIDUES_CONSTANTS::MWRESTYP);
// (6, 21, 21, 21) in column order, held as (6, 21, 21 * 21): element
// (c, i, k, l) is WMNCH4(c, i, k + 21 * (l - 1)).
inline velk::FArray<float, 3> WMNCH4 = velk::fixed3<float>(
    RESIDUES_CONSTANTS::MAXMNCH, RESIDUES_CONSTANTS::MWRESTYP, RESIDUES_CONSTANTS::MWRESTYP * RESIDUES_CONSTANTS::MWRESTYP);
inline std::string MNCHF = velk::blank_field(256);
inline std::string MNCHF1 = velk::blank_field(256);
inline std::string MNCHF2 = velk::blank_field(256);
inline std::string MNCHF3 = velk::blank_field(256);
inline std::string MNCHF4 = velk::blank_field(256);
inline velk::FArray<float, 2> VAR;  // (MAXSEQ, 16) variability values per entry
inline velk::FArray<float, 2> PDF;  // (MAXSEQ, 50) probability-density values per entry
}  // namespace CMPCSR_COMMON

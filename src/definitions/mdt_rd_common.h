// MDT_RD_COMMON: the statistical table as read from its file, before the
// set-up checks it against the bin library and takes it over.
#pragma once

#include <string>

#include "definitions/most_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace MDT_RD_COMMON {
inline std::string FORMIN(20, ' ');  // form of the table files ("FORMATTED")

inline int NFEAT2 = 0;   // features in the file
inline int NELMS2 = 0;   // values in the file
inline bool PDFMDT = false;  // the values are normalised probabilities
// Per feature of the file, in file order.
inline velk::FArray<int, 1> IFEAT2 = velk::fixed1<int>(MOST_CONSTANTS::MAXDIM);  // feature number
inline velk::FArray<int, 1> NDMEN2 = velk::fixed1<int>(MOST_CONSTANTS::MAXDIM);  // bins, as written
inline velk::FArray<std::string, 1> FEATNAM2 = velk::fixed1<std::string>(MOST_CONSTANTS::MAXDIM, 50);
// Bins in use per feature: first, last, step (after the check's repairs),
// and bins held in the table per feature (indexed by INDI).
inline velk::FArray<int, 1> ISTART = velk::fixed1<int>(MOST_CONSTANTS::MAXDIM);
inline velk::FArray<int, 1> IEND = velk::fixed1<int>(MOST_CONSTANTS::MAXDIM);
inline velk::FArray<int, 1> ISTEP = velk::fixed1<int>(MOST_CONSTANTS::MAXDIM);
inline velk::FArray<int, 1> NBINM = velk::fixed1<int>(MOST_CONSTANTS::MAXDIM);
}  // namespace MDT_RD_COMMON

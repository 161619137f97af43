// ALIGN2_COMMON: a second alignment of the same form as ALIGN_COMMON, for
// the commands that read, compare or combine two alignments.
#pragma once

#include <string>

#include "definitions/alignment_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace ALIGN2_COMMON {
inline int NALN2 = 0;
inline int NCOMMENT2 = 0;
inline velk::FArray<std::string, 1> COMMENT2 = velk::fixed1<std::string>(ALIGNMENT_CONSTANTS::MCOMMENT, 80);

// Per entry (MAXSEQ).
inline velk::FArray<bool, 1> CODEIN2;
inline velk::FArray<std::string, 1> NAME2{80};
inline velk::FArray<std::string, 1> PROTTYP2{80};
inline velk::FArray<std::string, 1> SOURCE2{80};
inline velk::FArray<std::string, 2> RANGE2{5};
inline velk::FArray<std::string, 2> ALNCHN2{1};
inline velk::FArray<float, 1> RESOL2, RFACTR2;
inline velk::FArray<int, 1> NRESN2, NSEGMN2;
inline velk::FArray<std::string, 2> SEGIDN2{20};
inline velk::FArray<int, 2> IRESS1N2, IRESS2N2;

// Per position and entry (MAXRES, MAXSEQ).
inline velk::FArray<int, 2> IALN2, INVALN2, IRESTYPN2;
inline velk::FArray<std::string, 2> CALN2{1};
inline velk::FArray<std::string, 2> CCALN2{1};
}  // namespace ALIGN2_COMMON

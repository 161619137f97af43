// SIGMA_COMMON: the polynomial models of distance deviations, read at
// start-up from the file named by MODPRM_LIB.
#pragma once

#include <string>

#include "definitions/most_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace SIGMA_COMMON {
inline int NMOD = 0;  // models read
inline velk::FArray<int, 1> NX = velk::fixed1<int>(MOST_CONSTANTS::MAXAMOD);  // variables of model m
inline velk::FArray<int, 1> NA = velk::fixed1<int>(MOST_CONSTANTS::MAXAMOD);  // coefficients of model m
// A(i, m): coefficient i of model m.
inline velk::FArray<float, 2> A = velk::fixed2<float>(MOST_CONSTANTS::MAXNA, MOST_CONSTANTS::MAXAMOD);
inline velk::FArray<float, 1> V = velk::fixed1<float>(MOST_CONSTANTS::MAXNX);  // variables of one evaluation
inline std::string MODFIL(256, ' ');  // modality parameters (MODPRM_LIB)
}  // namespace SIGMA_COMMON

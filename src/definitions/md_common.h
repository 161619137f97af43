// MD_COMMON: per-atom work coordinates of the molecular dynamics optimiser
// that grow with MAXATM.
#pragma once

#include "support/farray.h"

namespace MD_COMMON {
inline velk::FArray<float, 1> XMIN, YMIN, ZMIN;  // (MAXATM)
}  // namespace MD_COMMON

// ARRAY_COMMON: the plotting program's two-dimensional array on a regular
// grid (500 by 500 single-precision values, x index fastest, indices from
// 1) and its used extents NX and NY (0 to 500; only 1..NX by 1..NY means
// anything).  The density plot draws it, the point density fills it.
#pragma once

#include "support/farray.h"
#include "support/fixed_array.h"

namespace ARRAY_COMMON {

inline constexpr int MAXXARR = 500;
inline constexpr int MAXYARR = 500;

inline velk::FArray<float, 2> DPLOT;  // allocated on first use (array())
inline int NX = 0, NY = 0;

// The array, allocated to its full size the first time it is needed.
inline velk::FArray<float, 2>& array() {
  if (!DPLOT.allocated()) DPLOT.resize2(1, MAXXARR, 1, MAXYARR, false);
  return DPLOT;
}

}  // namespace ARRAY_COMMON

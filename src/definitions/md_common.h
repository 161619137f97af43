// MD_COMMON: the lowest-energy coordinates met by molecular dynamics (grown
// with MAXATM) and the energy statistics of the last run.
#pragma once

#include "support/farray.h"

namespace MD_COMMON {
inline velk::FArray<float, 1> XMIN, YMIN, ZMIN;  // (MAXATM) coordinates of the lowest energy met
inline float EMDMIN = 0.0f, EMDMAX = 0.0f;  // lowest and highest energy met (kcal/mol)
inline int IMDMIN = 0, IMDMAX = 0;          // their steps (0: the start state)
inline float EMDAVR = 0.0f;                 // mean energy over the start and every step
inline float EMDSTD = 0.0f;                 // its standard deviation
inline float SMDAVR = 0.0f;                 // mean over the steps of the mean atomic shift
}  // namespace MD_COMMON

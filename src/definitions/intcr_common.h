// INTCR_COMMON: the internal-coordinate table of the model, one row per
// internal coordinate, used to build missing atoms.
#pragma once

#include "support/farray.h"

namespace INTCR_COMMON {
inline int LENIC = 0;                          // rows in use
inline velk::FArray<int, 1> IAR, JAR, KAR, LAR;  // (MAXLIC) the four atoms of each row
inline velk::FArray<bool, 1> TAR;              // the row is an improper one
inline velk::FArray<float, 1> B1IC;            // first bond length (angstroms)
inline velk::FArray<float, 1> T1IC;            // first bond angle
inline velk::FArray<float, 1> PIC;             // dihedral angle
inline velk::FArray<float, 1> T2IC;            // second bond angle
inline velk::FArray<float, 1> B2IC;            // second bond length (angstroms)
}  // namespace INTCR_COMMON

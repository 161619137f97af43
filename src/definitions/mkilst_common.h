// MKILST_COMMON: the covalent lists of the current model (bonds, angles,
// dihedrals, impropers) and each atom's bonded neighbours.
#pragma once

#include "support/farray.h"

namespace MKILST_COMMON {
inline int NBND = 0;
inline velk::FArray<int, 2> IATB;  // (2, MAXBND) the two atoms of each bond
inline int NANG = 0;
inline velk::FArray<int, 2> IATA;  // (3, MAXANG)
inline int NDIH = 0;
inline velk::FArray<int, 2> IATD;  // (4, MAXDIH)
inline int NIMP = 0;
inline velk::FArray<int, 2> IATI;  // (4, MAXIMP)
inline velk::FArray<int, 1> NATC;  // (MAXATM) bonded neighbours of each atom, at most 5
inline velk::FArray<int, 2> IATC;  // (5, MAXATM) their indices
}  // namespace MKILST_COMMON

// ATMCLS_COMMON: atom classes, groups of residue-and-atom names.  The group
// and member tables grow with MGRPATM and MATTMOD.
#pragma once

#include <string>

#include "support/farray.h"

namespace ATMCLS_COMMON {
inline int NGRPATM = 0;                     // groups read
inline velk::FArray<std::string, 1> GRPATM{5};  // (MGRPATM) name of each group
inline velk::FArray<int, 1> IATTMOD;        // (MGRPATM) index into the member list
inline int NATTMOD = 0;                     // members read
inline velk::FArray<std::string, 1> ATTMOD{9};  // (MATTMOD) residue name and atom name
inline velk::FArray<int, 1> IATMGRP;        // (MATTMOD) group of each member
}  // namespace ATMCLS_COMMON

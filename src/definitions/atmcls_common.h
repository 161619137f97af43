// ATMCLS_COMMON: atom classes, groups of residue-and-atom names.  The group
// and member tables grow with MGRPATM and MATTMOD.
#pragma once

#include <string>
#include <unordered_map>

#include "support/farray.h"

namespace ATMCLS_COMMON {
inline int NGRPATM = 0;                     // groups read
inline velk::FArray<std::string, 1> GRPATM{5};  // (MGRPATM) name of each group
inline velk::FArray<int, 1> IATTMOD;        // (MGRPATM) index into the member list
inline int NATTMOD = 0;                     // members read
inline velk::FArray<std::string, 1> ATTMOD{9};  // (MATTMOD) residue name and atom name
inline velk::FArray<int, 1> IATMGRP;        // (MATTMOD) group of each member
// The group of each member name ("res:atom" without trailing blanks, its
// first entry), made by the library reader for the NATTMOD members it read
// (MEMBER_COUNT); -1 when there is no such table.
inline std::unordered_map<std::string, int> MEMBER_GROUP;
inline int MEMBER_COUNT = -1;
}  // namespace ATMCLS_COMMON

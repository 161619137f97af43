// INTERIM: stand-ins for routines of modules being built on other branches
// (variable store, command table, file routines, string library).  Removed
// when those modules are merged.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "support/farray.h"
#include "routines/io_routines.h"
#include "routines/top_velk_routines.h"

namespace TYPES_CONSTANTS {
constexpr int LENVARNAM = 30;
constexpr int LENSTRVAL = 150;
constexpr int MVPRM0 = 120;
}  // namespace TYPES_CONSTANTS

namespace TYPES {
template <typename T>
struct VarRecord {
  velk::FArray<T, 1> VAL;
  bool FIXSIZE = false;
  int NVAL = 0;
  std::string NAME = std::string(TYPES_CONSTANTS::LENVARNAM, ' ');
};
using STRVARS = VarRecord<std::string>;
using INTVARS = VarRecord<int>;
using REALVARS = VarRecord<float>;
using LOGVARS = VarRecord<bool>;
template <typename R>
struct VarTable {
  velk::FArray<R, 1> DAT;
  int N = 0;
  int MVPRM = TYPES_CONSTANTS::MVPRM0;
};
using STRLIST = VarTable<STRVARS>;
using INTLIST = VarTable<INTVARS>;
using REALLIST = VarTable<REALVARS>;
using LOGLIST = VarTable<LOGVARS>;
struct VARSTORE {
  STRLIST STRS;
  INTLIST INTS;
  REALLIST REALS;
  LOGLIST LOGS;
};
}  // namespace TYPES

namespace TOP_COMMON {
constexpr int MTYPCOM = 150;
constexpr int LENCMD = 25;
inline TYPES::VARSTORE VARS;
inline velk::FArray<std::string, 1> CMDLST = [] {
  velk::FArray<std::string, 1> a(LENCMD);
  a.resize1(1, MTYPCOM, false);
  a.fill(std::string("undefinedC").append(LENCMD - 10, ' '));
  return a;
}();
inline int NTYPCOM = 0;
}  // namespace TOP_COMMON

namespace ALLOC_ROUTINES {
std::string GET1STRVARS(const TYPES::STRVARS& var, int i);
int GET1INTVARS(const TYPES::INTVARS& var, int i);
float GET1REALVARS(const TYPES::REALVARS& var, int i);
void SET1INTVARS(TYPES::INTVARS& var, int i, int value, std::string_view label);
void SET1REALVARS(TYPES::REALVARS& var, int i, float value, std::string_view label);
void NULALLOC();
void INIALLOC(int report);
void UPDATE_MAXSEQ(int report, int needed);
int MEM_ALLOCATED(int level, std::string_view label);
}  // namespace ALLOC_ROUTINES

namespace TOP_ROUTINES {
void RDITOP(int unit, velk::FArray<std::string, 1>& CMDLST, std::string_view INIFIL, int& NTYPCOM,
            TYPES::VARSTORE& VARS, velk::FArray<bool, 1>& CALLED, std::string_view LIBDIR, std::string_view JOB,
            int msgmode);
void ASSGN(int cmd, std::string_view action, int stop, int& ierr, bool store, TYPES::VARSTORE& VARS,
           std::string_view LIBDIR, std::string_view JOB);
void DEFV(int nactions, const velk::FArray<int, 1>& IACTION, const velk::FArray<std::string, 1>& ACTION,
          TYPES::VARSTORE& VARS, std::string_view LIBDIR, std::string_view JOB);
void VARTYP(int& type, std::string_view name, int& index, const TYPES::VARSTORE& VARS);
void NEW_INTVAR(TYPES::INTLIST& t, int& index, int size);
void NEW_REALVAR(TYPES::REALLIST& t, int& index, int size);
void init_store(TYPES::VARSTORE& VARS);
}  // namespace TOP_ROUTINES



#include "routines/string_routines.h"

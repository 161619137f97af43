// TYPES: the script variable record and the variable table, one of each per
// value type (string, integer, real, logical), and the store of four tables.
// TYPES_CONSTANTS: the lengths of names and string values.
#pragma once

#include <string>

#include "support/farray.h"

namespace TYPES_CONSTANTS {
constexpr int LENVARNAM = 30;   // characters of a variable name
constexpr int LENSTRVAL = 150;  // characters of one string value
constexpr int MVPRM0 = 120;     // size field of every table at start-up
constexpr int NVARS0 = 64;      // records of every table at start-up
}  // namespace TYPES_CONSTANTS

namespace TYPES {

// One script variable.  VAL is indexed from 1; its upper bound is the
// record's capacity, NVAL the number of values the variable has.  The empty
// record (no value list, free size, no values, blank name) is what a table
// holds in a slot that no definition has reached.
template <typename T>
struct VarRecord {
  velk::FArray<T, 1> VAL;
  bool FIXSIZE = false;  // declared with a size: its count should stay that size
  int NVAL = 0;
  std::string NAME = std::string(TYPES_CONSTANTS::LENVARNAM, ' ');
};

using STRVARS = VarRecord<std::string>;  // values of LENSTRVAL characters
using INTVARS = VarRecord<int>;
using REALVARS = VarRecord<float>;
using LOGVARS = VarRecord<bool>;

// One table of variables of a type.  DAT is indexed from 1 by the TOP
// variable index; its upper bound is the capacity, N the highest index in
// use.  MVPRM is the most values one variable of the table may hold.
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

// The variable store: four tables in the order strings, integers, reals,
// logicals.  Type numbers elsewhere are 1 real, 2 integer, 3 string,
// 4 logical.
struct VARSTORE {
  STRLIST STRS;
  INTLIST INTS;
  REALLIST REALS;
  LOGLIST LOGS;
};

}  // namespace TYPES

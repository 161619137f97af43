// EQUIV_COMMON: atom equivalences between the 20 standard residue types,
// read at start-up from the file named by ATMEQV_LIB.
#pragma once

#include <string>

#include "support/farray.h"
#include "support/fixed_array.h"

namespace EQUIV_COMMON {
inline constexpr int MEQVRES = 20;  // residue types of the table
inline constexpr int MEQVATM = 30;  // equivalent atom pairs of a residue-type pair
// NATMEQV(a, b) = NATMEQV(b, a): pairs of equivalent atoms of types a and b.
inline velk::FArray<int, 2> NATMEQV = velk::fixed2<int>(MEQVRES, MEQVRES);
// ATMEQV(k, a, b): the k-th atom of type a; its equivalent is ATMEQV(k, b, a).
inline velk::FArray<std::string, 3> ATMEQV = velk::fixed3<std::string>(MEQVATM, MEQVRES, MEQVRES, 4);
inline std::string EQVLIB(256, ' ');  // atom equivalences (ATMEQV_LIB)
}  // namespace EQUIV_COMMON

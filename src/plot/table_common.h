// TABLE_COMMON: the plot data table of the plotting program: numeric
// columns (rows fastest), up to three string columns of 30-character texts,
// the column kinds, the saved index column of the column check, and the
// current data source.  The point count is integer script variable 61.
#pragma once

#include <string>

#include "support/farray.h"
#include "support/fixed_array.h"

namespace TABLE_COMMON {

inline constexpr int MAXPNT = 600000;  // rows
inline constexpr int MAXCLM = 40;      // columns
inline constexpr int MAXSCLM = 3;      // string columns
inline constexpr int LENSTR = 30;      // characters of a string entry

// Numeric values: TABLE(row, column); the storage holds as many rows as
// the longest read so far (at most MAXPNT).
inline velk::FArray<float, 2> TABLE;
// String entries: STABLE(row, slot).
inline velk::FArray<std::string, 2> STABLE{LENSTR};
// Columns in use, string columns in use.
inline int NCLM = 0;
inline int NSCLM = 0;
// Per column: string flag and slot; per slot, its column.
inline velk::FArray<bool, 1> ISSTR = velk::fixed1<bool>(MAXCLM);
inline velk::FArray<int, 1> ISLOT = velk::fixed1<int>(MAXCLM);
inline velk::FArray<int, 1> SLOTCLM = velk::fixed1<int>(MAXSCLM);
// The index column made by the column check (0: none yet).
inline int INDEX_COLUMN = 0;
// What the last data command produced: 1 table, 2 array, 3 molecule.
inline int DATA_SOURCE = 0;

}  // namespace TABLE_COMMON

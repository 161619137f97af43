// TABLE_ROUTINES: the plot data table file (reader ACT33 with the word
// typing ELMTYP, writer ACT59 with WRTABL) and the column check COLMN.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace TABLE_ROUTINES {

// Word kinds of ELMTYP.
inline constexpr int KIND_REAL = 1, KIND_INT = 2, KIND_STRING = 3, KIND_LOGICAL = 4;

// Kind of a word and its values of that kind.
void ELMTYP(std::string_view word, int& kind, int& ival, float& rval, std::string& sval, bool& lval);
// Rows kept of a data line numbered k (1-based among data lines): inside
// the bounds (0 or -999: none) and a multiple of the modulus.
bool TAKE_LINE(int k, int first, int last, int modulus);
// Makes sure the table has room for `rows` rows, keeping its values.
void TABLE_ROWS(int rows);
// Reads the table file named by the keywords (the table command).
void ACT33();
// Writes the listed columns of the first np rows to the file on unit u.
void WRTABL(int u, std::string_view file, std::span<const int> columns, int np);
// Writes the table file named by the keywords.
void ACT59();
// The column check: an index outside 1..NCLM is replaced by the index
// column (made once, filled with row numbers or ones).
void COLMN(int& column, int np, bool index);

}  // namespace TABLE_ROUTINES

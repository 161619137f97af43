// The language commands that work on values and text files: writing values
// and reading lines on the script's text units 21 to 89, opening and closing
// them, arithmetic and string joining on variables, the two IF commands, the
// action-list file, the shell command and the file test; and the five
// arithmetic routines behind the arithmetic command.
#pragma once

#include "definitions/types.h"

namespace TOP_ROUTINES {

// Command 12: writes the values of string variable 1 on text unit
// (integer variable 1), each left-adjusted without trailing blanks and
// followed by one blank, up to 999 values per line.
void ACT12();
// Command 13: arithmetic on the values of real variable 1; the operator is
// string variable 7, the result variable is named by string variable 8.
void ACT13();
// Command 14: joins the values of string variable 9 into the string variable
// named by string variable 8; every "@" of the result becomes a blank.
void ACT14();
// Command 21: reads the next line of the text unit into string variable 13.
void ACT21();
// Command 22: opens a text unit on a (default) file name and counts its
// lines into integer variable 9.
void ACT22();
// Command 23: closes a text unit.
void ACT23();
// Command 24: compares values 1 and 2 of real variable 1 and runs the
// action text of string variable 14 (condition holds) or 15 (it does not).
void ACT24();
// Command 25: writes the compiled actions, one per line, to a file.
void ACT25();
// Command 26: runs string variable 16 through the shell and waits for it.
void ACT26();
// Command 27: integer variable 5 := 1 when the (default) file exists, else 0.
void ACT27();
// Command 28: compares values 1 and 2 of string variable 9 and runs an
// action text as command 24 does.
void ACT28();

// The arithmetic routines: a single-precision result from the values
// 1..NVAL of the operand variable.  A result that has no real value is the
// undefined real -999.0, reported with an error message.
void SUMF(const TYPES::REALVARS& x, float& result);
void PRODF(const TYPES::REALVARS& x, float& result);
void DIVF(const TYPES::REALVARS& x, float& result);
void EXPF(const TYPES::REALVARS& x, float& result);
void MODF(const TYPES::REALVARS& x, float& result);

}  // namespace TOP_ROUTINES

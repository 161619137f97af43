// The one formatter of fixed fields (Iw, Iw.m, Fw.d, Ew.d, Gw.d, Aw) and the
// one list-directed number reader.  A number that does not fit its field is
// written as a field of asterisks, as the system's readers of these fields
// expect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velk {

// Iw (m < 0) or Iw.m: right-justified in w columns, at least m digits.
std::string fmt_I(long long v, int w, int m = -1);
// Fw.d: fixed point, d decimals, right-justified; "0." before the point
// when the field has room for it.
std::string fmt_F(double v, int w, int d);
// The same fields appended to out, without a string of their own: for
// writers of millions of fields (restraint files).
void append_I(std::string& out, long long v, int w);
void append_F(std::string& out, double v, int w, int d);
// Ew.d: 0.ddddE+xx form, right-justified.
std::string fmt_E(double v, int w, int d);
// Gw.d: F form with 4 trailing blanks for 0.1 <= |v| < 10**d, else Ew.d.
std::string fmt_G(double v, int w, int d);
// Aw: the text in w columns (cut to its first w characters, or
// right-justified after leading blanks when shorter).
std::string fmt_A(std::string_view s, int w);
// Lw: "T" or "F" right-justified in w columns.
std::string fmt_L(bool v, int w);
// Fw.d, or with fewer decimals (down to none) while that is what fits the
// w columns; empty when no form fits (or the value is not finite).
std::string fmt_F_fitting(double v, int w, int d);
// The same, and when no form fits, the value in a wider field: seven
// significant digits, in exponent form where needed (1.234568E+12, NAN).
// For a number that ends its line, where no reader counts the columns.
std::string fmt_F_wide(double v, int w, int d);
// A serial number in w columns as PDB files write it past their decimal
// range (hybrid-36): decimal below 10**w, then w base-36 digits of upper
// case letters and digits ("A0000" is 100000 in five columns), then of
// lower case ones; asterisks beyond that or below the decimal range.
std::string fmt_hybrid36(long long v, int w);

// List-directed input.  A record is split into values separated by blanks,
// commas or both; a slash ends the record.  A value may carry a repeat
// count ("3*2.0" is three values 2.0, "3*" three null values).
struct ListValue {
  std::string text;  // the value without its repeat count; empty when null
  bool null = false;
};
std::vector<ListValue> list_values(std::string_view record);

// Reads one real value in list-directed form: optional sign, digits with an
// optional point, optional exponent introduced by E, D, Q or by a sign
// directly after the digits.  Returns true when the whole text is such a
// value and it lies within the range of a double (1e309 is no number; a
// value too small for a double reads as a denormal or zero).
bool parse_real(std::string_view text, double& x);
// The same into single precision: a value beyond its range is no number.
bool parse_real(std::string_view text, float& x);
// Same as parse_real, but an integer (no point, no exponent).
bool parse_int(std::string_view text, long long& i);

// List-directed read of the first value of a record into x.  Returns 0 on
// success (x left as it was for a null value), 1 on a read error, -1 at the
// end of the record with no value.
int list_read_real(std::string_view record, double& x);

}  // namespace velk

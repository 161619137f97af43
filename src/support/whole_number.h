// The one conversion of a real to a 32-bit integer: the nearest whole
// number, halves away from zero, refused (never wrapped) when the number is
// not finite or lies outside the integer range.
#pragma once

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace velk {

// True and i := the nearest integer of x when it is an int; false and i
// unchanged otherwise.
inline bool nearest_int(double x, int& i) {
  const double r = std::round(x);
  if (!(r >= static_cast<double>(INT_MIN) && r <= static_cast<double>(INT_MAX))) return false;
  i = static_cast<int>(r);
  return true;
}

// True and i := x when x is a whole number that an int holds; false (i
// unchanged) for a fraction, a number out of the int range or one that is
// not finite.  Counts, indices and sizes read as reals pass through here
// before they become integers.
inline bool whole_int(double x, int& i) {
  if (!(x >= static_cast<double>(INT_MIN) && x <= static_cast<double>(INT_MAX)) || x != std::trunc(x)) return false;
  i = static_cast<int>(x);
  return true;
}

// A real as a message shows it: seven significant digits, trailing zeros
// dropped (3E+09, 0.1, 2E+55).
inline std::string number_text(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", x);
  return buf;
}

}  // namespace velk

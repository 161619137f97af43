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

// A real as a message shows it: the seven significant digits of single
// precision, trailing zeros dropped (3E+09, 0.1).
inline std::string number_text(float x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(x));
  return buf;
}

}  // namespace velk

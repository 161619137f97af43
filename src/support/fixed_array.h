// Fixed-size tables of the shared state: an FArray created once with its
// fixed bounds (lower bound 1) and never resized.  A text table makes its
// blank elements at its first use (FArray::defer), so that tables a run never
// touches cost nothing.  Growable arrays are made by the allocation routines
// instead.
#pragma once

#include <string>

#include "support/farray.h"

namespace velk {

template <typename T>
FArray<T, 1> fixed1(int n1, int text_length = 0) {
  FArray<T, 1> a(text_length);
  a.defer({1}, {n1});
  return a;
}

template <typename T>
FArray<T, 2> fixed2(int n1, int n2, int text_length = 0) {
  FArray<T, 2> a(text_length);
  a.defer({1, 1}, {n1, n2});
  return a;
}

template <typename T>
FArray<T, 3> fixed3(int n1, int n2, int n3, int text_length = 0) {
  FArray<T, 3> a(text_length);
  a.defer({1, 1, 1}, {n1, n2, n3});
  return a;
}

// A blank text field of n characters.
inline std::string blank_field(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace velk

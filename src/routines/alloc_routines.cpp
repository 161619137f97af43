// Named resize members over the one growable array.
#include "routines/alloc_routines.h"

#include <algorithm>

#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/stop.h"

#include <type_traits>

namespace ALLOC_ROUTINES {

void alloc_failed(int stage, std::string_view label, std::string_view name) {
  IO_ROUTINES::WRTMSG(215, label, {.I1 = stage, .S1 = name});
  // An array left without storage must never be used: end the run whatever
  // the stop threshold says.
  if (stage == ALLOC_RELEASE_FAILED || stage == ALLOC_NO_STORAGE) velk::end_run(1);
}

#define VELK_ALLOC1(NAME, T)                                                                              \
  void NAME(velk::FArray<T, 1>& a, int l1, int u1, bool keep, std::string_view label, std::string_view name) { \
    resize_array(a, {l1}, {u1}, keep, label, name);                                                       \
  }
#define VELK_ALLOC2(NAME, T)                                                                            \
  void NAME(velk::FArray<T, 2>& a, int l1, int u1, int l2, int u2, bool keep, std::string_view label,   \
            std::string_view name) {                                                                    \
    resize_array(a, {l1, l2}, {u1, u2}, keep, label, name);                                             \
  }
#define VELK_ALLOC3(NAME, T)                                                                                   \
  void NAME(velk::FArray<T, 3>& a, int l1, int u1, int l2, int u2, int l3, int u3, bool keep,                  \
            std::string_view label, std::string_view name) {                                                   \
    resize_array(a, {l1, l2, l3}, {u1, u2, u3}, keep, label, name);                                            \
  }

VELK_ALLOC1(ALLOC1INT, int)
VELK_ALLOC1(ALLOC11INT, std::int8_t)
VELK_ALLOC2(ALLOC2INT, int)
VELK_ALLOC2(ALLOC22INT, std::int16_t)
VELK_ALLOC3(ALLOC3INT, int)
VELK_ALLOC1(ALLOC1REAL, float)
VELK_ALLOC2(ALLOC2REAL, float)
VELK_ALLOC3(ALLOC3REAL, float)
VELK_ALLOC1(ALLOC1REAL8, double)
VELK_ALLOC1(ALLOC1CHR, std::string)
VELK_ALLOC2(ALLOC2CHR, std::string)
VELK_ALLOC3(ALLOC3CHR, std::string)
VELK_ALLOC1(ALLOC1LOG, bool)
VELK_ALLOC2(ALLOC2LOG, bool)
VELK_ALLOC3(ALLOC3LOG, bool)

VELK_ALLOC1(ALLOC1STRVARS, TYPES::STRVARS)
VELK_ALLOC1(ALLOC1INTVARS, TYPES::INTVARS)
VELK_ALLOC1(ALLOC1REALVARS, TYPES::REALVARS)
VELK_ALLOC1(ALLOC1LOGVARS, TYPES::LOGVARS)

#undef VELK_ALLOC1
#undef VELK_ALLOC2
#undef VELK_ALLOC3

// ---------------------------------------------------------------------------
// Value lists of the script variables.

namespace {

constexpr int LSTR = TYPES_CONSTANTS::LENSTRVAL;

// Capacity of a 1-based list: its upper bound, 0 without storage.
template <typename T>
int capacity(const velk::FArray<T, 1>& a) {
  return a.allocated() ? a.ubound() : 0;
}

// The members that resize a value list, per element type.
void alloc_values(velk::FArray<std::string, 1>& a, int n, std::string_view label) {
  a.set_text_length(LSTR);
  ALLOC1CHR(a, 1, n, true, label, "vars%val");
}
void alloc_values(velk::FArray<int, 1>& a, int n, std::string_view label) {
  ALLOC1INT(a, 1, n, true, label, "vars%val");
}
void alloc_values(velk::FArray<float, 1>& a, int n, std::string_view label) {
  ALLOC1REAL(a, 1, n, true, label, "vars%val");
}
void alloc_values(velk::FArray<bool, 1>& a, int n, std::string_view label) {
  ALLOC1LOG(a, 1, n, true, label, "vars%val");
}
void alloc_values(velk::FArray<TYPES::STRVARS, 1>& a, int n, std::string_view label) {
  ALLOC1STRVARS(a, 1, n, true, label, "vars%dat");
}
void alloc_values(velk::FArray<TYPES::INTVARS, 1>& a, int n, std::string_view label) {
  ALLOC1INTVARS(a, 1, n, true, label, "vars%dat");
}
void alloc_values(velk::FArray<TYPES::REALVARS, 1>& a, int n, std::string_view label) {
  ALLOC1REALVARS(a, 1, n, true, label, "vars%dat");
}
void alloc_values(velk::FArray<TYPES::LOGVARS, 1>& a, int n, std::string_view label) {
  ALLOC1LOGVARS(a, 1, n, true, label, "vars%dat");
}

// Growth rule: nothing when m fits; else to max(m, 6c/5), keeping contents.
template <typename T>
void grow(velk::FArray<T, 1>& a, int m, std::string_view label) {
  int c = capacity(a);
  if (m <= c) return;
  long long q = 6LL * c / 5;
  alloc_values(a, static_cast<int>(std::max<long long>(m, q)), label);
}

// The stored form of a value: strings are fields of 150 characters.
template <typename T>
T stored(const T& v) {
  return v;
}
std::string stored(const std::string& v) { return velk::fit(v, LSTR); }

template <typename T>
T initial() {
  if constexpr (std::is_same_v<T, std::string>) return std::string(LSTR, ' ');
  else return T{};
}

template <typename T>
void set_dim_list(TYPES::VarTable<TYPES::VarRecord<T>>& t, int n, std::string_view label) {
  t.N = n;
  grow(t.DAT, n, label);
}

template <typename T>
void set_dim_vars(TYPES::VarRecord<T>& v, int n, std::string_view label) {
  v.NVAL = n;
  grow(v.VAL, n, label);
}

template <typename T, typename V>
void set1(TYPES::VarRecord<T>& v, int i, const V& value, std::string_view label) {
  v.NVAL = std::max(v.NVAL, i);
  grow(v.VAL, v.NVAL, label);
  if (i >= 1 && i <= capacity(v.VAL)) v.VAL(i) = stored(T(value));
}

template <typename T>
void set11(TYPES::VarRecord<T>& v, int i, int j, std::span<const T> src, std::string_view label) {
  v.NVAL = std::max(v.NVAL, j);
  grow(v.VAL, v.NVAL, label);
  int cap = capacity(v.VAL);
  for (int k = i; k <= j; ++k) {
    std::size_t s = static_cast<std::size_t>(k - i);
    if (s >= src.size()) break;
    if (k >= 1 && k <= cap) v.VAL(k) = stored(src[s]);
  }
}

template <typename T>
T get1(const TYPES::VarRecord<T>& v, int i) {
  if (i >= 1 && i <= capacity(v.VAL)) return v.VAL(i);
  return initial<T>();
}

template <typename T>
velk::FArray<T, 1> get11(const TYPES::VarRecord<T>& v, int i, int j) {
  velk::FArray<T, 1> out;
  if constexpr (std::is_same_v<T, std::string>) out.set_text_length(LSTR);
  out.resize1(1, std::max(j - i + 1, 0), false);
  for (int k = i; k <= j; ++k) out(k - i + 1) = get1(v, k);
  return out;
}

}  // namespace

void SETDIM1STRLIST(TYPES::STRLIST& t, int n, std::string_view label) { set_dim_list(t, n, label); }
void SETDIM1INTLIST(TYPES::INTLIST& t, int n, std::string_view label) { set_dim_list(t, n, label); }
void SETDIM1REALLIST(TYPES::REALLIST& t, int n, std::string_view label) { set_dim_list(t, n, label); }
void SETDIM1LOGLIST(TYPES::LOGLIST& t, int n, std::string_view label) { set_dim_list(t, n, label); }
int GETDIM1STRLIST(const TYPES::STRLIST& t) { return t.N; }
int GETDIM1INTLIST(const TYPES::INTLIST& t) { return t.N; }
int GETDIM1REALLIST(const TYPES::REALLIST& t) { return t.N; }
int GETDIM1LOGLIST(const TYPES::LOGLIST& t) { return t.N; }

void SETDIM1STRVARS(TYPES::STRVARS& v, int n, std::string_view label) { set_dim_vars(v, n, label); }
void SETDIM1INTVARS(TYPES::INTVARS& v, int n, std::string_view label) { set_dim_vars(v, n, label); }
void SETDIM1REALVARS(TYPES::REALVARS& v, int n, std::string_view label) { set_dim_vars(v, n, label); }
void SETDIM1LOGVARS(TYPES::LOGVARS& v, int n, std::string_view label) { set_dim_vars(v, n, label); }
int GETDIM1STRVARS(const TYPES::STRVARS& v) { return v.NVAL; }
int GETDIM1INTVARS(const TYPES::INTVARS& v) { return v.NVAL; }
int GETDIM1REALVARS(const TYPES::REALVARS& v) { return v.NVAL; }
int GETDIM1LOGVARS(const TYPES::LOGVARS& v) { return v.NVAL; }

void SET1STRVARS(TYPES::STRVARS& v, int i, std::string_view value, std::string_view label) {
  set1(v, i, std::string(value), label);
}
void SET1INTVARS(TYPES::INTVARS& v, int i, int value, std::string_view label) { set1(v, i, value, label); }
void SET1REALVARS(TYPES::REALVARS& v, int i, float value, std::string_view label) { set1(v, i, value, label); }
void SET1LOGVARS(TYPES::LOGVARS& v, int i, bool value, std::string_view label) { set1(v, i, value, label); }

void SET11STRVARS(TYPES::STRVARS& v, int i, int j, std::span<const std::string> src, std::string_view label) {
  set11(v, i, j, src, label);
}
void SET11INTVARS(TYPES::INTVARS& v, int i, int j, std::span<const int> src, std::string_view label) {
  set11(v, i, j, src, label);
}
void SET11REALVARS(TYPES::REALVARS& v, int i, int j, std::span<const float> src, std::string_view label) {
  set11(v, i, j, src, label);
}
void SET11LOGVARS(TYPES::LOGVARS& v, int i, int j, std::span<const bool> src, std::string_view label) {
  set11(v, i, j, src, label);
}

std::string GET1STRVARS(const TYPES::STRVARS& v, int i) { return get1(v, i); }
int GET1INTVARS(const TYPES::INTVARS& v, int i) { return get1(v, i); }
float GET1REALVARS(const TYPES::REALVARS& v, int i) { return get1(v, i); }
bool GET1LOGVARS(const TYPES::LOGVARS& v, int i) { return get1(v, i); }

velk::FArray<std::string, 1> GET11STRVARS(const TYPES::STRVARS& v, int i, int j) { return get11(v, i, j); }
velk::FArray<int, 1> GET11INTVARS(const TYPES::INTVARS& v, int i, int j) { return get11(v, i, j); }
velk::FArray<float, 1> GET11REALVARS(const TYPES::REALVARS& v, int i, int j) { return get11(v, i, j); }
velk::FArray<bool, 1> GET11LOGVARS(const TYPES::LOGVARS& v, int i, int j) { return get11(v, i, j); }

}  // namespace ALLOC_ROUTINES

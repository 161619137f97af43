// Creation and resizing of the growable arrays of the shared state.
//
// Every member gives the array exactly the requested bounds, keeps the
// overlap of old and new bounds index by index when asked, and sets every
// other element to its type's initial value.  A failure is reported through
// message 215 under the caller's routine label, naming the array.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "definitions/types.h"
#include "support/farray.h"

namespace ALLOC_ROUTINES {

// Stage codes of message 215.
enum AllocStage : int {
  ALLOC_RELEASE_FAILED = 1,
  ALLOC_NO_STORAGE = 2,
  ALLOC_BAD_BOUNDS = 3,
  ALLOC_NO_TEMP_STORAGE = 4,
  ALLOC_TEMP_RELEASE_FAILED = 5,
};

// Reports message 215; a failure that leaves the array without storage ends
// the run, so such an array is never used afterwards.
void alloc_failed(int stage, std::string_view label, std::string_view name);

// The one resize behind every named member.
template <typename T, int R>
void resize_array(velk::FArray<T, R>& a, const typename velk::FArray<T, R>::Bounds& lo,
                  const typename velk::FArray<T, R>::Bounds& hi, bool keep, std::string_view label,
                  std::string_view name) {
  unsigned long long n = 1;
  for (int d = 0; d < R; ++d) {
    if (hi[d] < lo[d]) {
      alloc_failed(ALLOC_BAD_BOUNDS, label, name);
      return;
    }
    n *= static_cast<unsigned long long>(static_cast<long long>(hi[d]) - lo[d] + 1);
    if (n > (1ULL << 40)) break;
  }
  // A request whose byte count does not fit in 32 bits fails like any other.
  unsigned long long bytes = n * sizeof(T);
  if (n > (1ULL << 40) || bytes > 0x7fffffffULL) {
    a.release();
    alloc_failed(ALLOC_NO_STORAGE, label, name);
    return;
  }
  if (!a.resize(lo, hi, keep)) alloc_failed(ALLOC_NO_STORAGE, label, name);
}

// Rank 1 to 3, per element type.
void ALLOC1INT(velk::FArray<int, 1>& a, int l1, int u1, bool keep, std::string_view label, std::string_view name);
void ALLOC11INT(velk::FArray<std::int8_t, 1>& a, int l1, int u1, bool keep, std::string_view label, std::string_view name);
void ALLOC2INT(velk::FArray<int, 2>& a, int l1, int u1, int l2, int u2, bool keep, std::string_view label,
               std::string_view name);
void ALLOC22INT(velk::FArray<std::int16_t, 2>& a, int l1, int u1, int l2, int u2, bool keep, std::string_view label,
                std::string_view name);
void ALLOC3INT(velk::FArray<int, 3>& a, int l1, int u1, int l2, int u2, int l3, int u3, bool keep,
               std::string_view label, std::string_view name);
void ALLOC1REAL(velk::FArray<float, 1>& a, int l1, int u1, bool keep, std::string_view label, std::string_view name);
void ALLOC2REAL(velk::FArray<float, 2>& a, int l1, int u1, int l2, int u2, bool keep, std::string_view label,
                std::string_view name);
void ALLOC3REAL(velk::FArray<float, 3>& a, int l1, int u1, int l2, int u2, int l3, int u3, bool keep,
                std::string_view label, std::string_view name);
void ALLOC1REAL8(velk::FArray<double, 1>& a, int l1, int u1, bool keep, std::string_view label, std::string_view name);
void ALLOC1CHR(velk::FArray<std::string, 1>& a, int l1, int u1, bool keep, std::string_view label,
               std::string_view name);
void ALLOC2CHR(velk::FArray<std::string, 2>& a, int l1, int u1, int l2, int u2, bool keep, std::string_view label,
               std::string_view name);
void ALLOC3CHR(velk::FArray<std::string, 3>& a, int l1, int u1, int l2, int u2, int l3, int u3, bool keep,
               std::string_view label, std::string_view name);
void ALLOC1LOG(velk::FArray<bool, 1>& a, int l1, int u1, bool keep, std::string_view label, std::string_view name);
void ALLOC2LOG(velk::FArray<bool, 2>& a, int l1, int u1, int l2, int u2, bool keep, std::string_view label,
               std::string_view name);
void ALLOC3LOG(velk::FArray<bool, 3>& a, int l1, int u1, int l2, int u2, int l3, int u3, bool keep,
               std::string_view label, std::string_view name);

// ---------------------------------------------------------------------------
// Tables of script variable records.  A resize moves whole records: a kept
// record keeps its value list, flag, count and name; a new slot holds the
// empty record.
void ALLOC1STRVARS(velk::FArray<TYPES::STRVARS, 1>& a, int l1, int u1, bool keep, std::string_view label,
                   std::string_view name);
void ALLOC1INTVARS(velk::FArray<TYPES::INTVARS, 1>& a, int l1, int u1, bool keep, std::string_view label,
                   std::string_view name);
void ALLOC1REALVARS(velk::FArray<TYPES::REALVARS, 1>& a, int l1, int u1, bool keep, std::string_view label,
                    std::string_view name);
void ALLOC1LOGVARS(velk::FArray<TYPES::LOGVARS, 1>& a, int l1, int u1, bool keep, std::string_view label,
                   std::string_view name);

// ---------------------------------------------------------------------------
// Value lists of the script variables and the record counts of their tables.
//
// Every setter grows storage to max(m, 6c/5) when the count m it must hold
// exceeds the capacity c, and never shrinks it; a count set lower leaves the
// values above it in storage.  Resizes are reported under the caller's label
// as "vars%dat" (records) or "vars%val" (values).  String values are stored
// cut or blank-padded to 150 characters.  Getters read storage as it is; an
// index outside the capacity reads the initial value (blank, 0, 0.0, false)
// and a setter stores nothing outside it.
void SETDIM1STRLIST(TYPES::STRLIST& table, int n, std::string_view label);
void SETDIM1INTLIST(TYPES::INTLIST& table, int n, std::string_view label);
void SETDIM1REALLIST(TYPES::REALLIST& table, int n, std::string_view label);
void SETDIM1LOGLIST(TYPES::LOGLIST& table, int n, std::string_view label);
int GETDIM1STRLIST(const TYPES::STRLIST& table);
int GETDIM1INTLIST(const TYPES::INTLIST& table);
int GETDIM1REALLIST(const TYPES::REALLIST& table);
int GETDIM1LOGLIST(const TYPES::LOGLIST& table);

void SETDIM1STRVARS(TYPES::STRVARS& var, int n, std::string_view label);
void SETDIM1INTVARS(TYPES::INTVARS& var, int n, std::string_view label);
void SETDIM1REALVARS(TYPES::REALVARS& var, int n, std::string_view label);
void SETDIM1LOGVARS(TYPES::LOGVARS& var, int n, std::string_view label);
int GETDIM1STRVARS(const TYPES::STRVARS& var);
int GETDIM1INTVARS(const TYPES::INTVARS& var);
int GETDIM1REALVARS(const TYPES::REALVARS& var);
int GETDIM1LOGVARS(const TYPES::LOGVARS& var);

// Value i := value; the count becomes max(count, i).
void SET1STRVARS(TYPES::STRVARS& var, int i, std::string_view value, std::string_view label);
void SET1INTVARS(TYPES::INTVARS& var, int i, int value, std::string_view label);
void SET1REALVARS(TYPES::REALVARS& var, int i, float value, std::string_view label);
void SET1LOGVARS(TYPES::LOGVARS& var, int i, bool value, std::string_view label);

// Values i..j := src[0..j-i]; the count becomes max(count, j).  Nothing is
// copied when j < i; source elements beyond src's end are not read.
void SET11STRVARS(TYPES::STRVARS& var, int i, int j, std::span<const std::string> src, std::string_view label);
void SET11INTVARS(TYPES::INTVARS& var, int i, int j, std::span<const int> src, std::string_view label);
void SET11REALVARS(TYPES::REALVARS& var, int i, int j, std::span<const float> src, std::string_view label);
void SET11LOGVARS(TYPES::LOGVARS& var, int i, int j, std::span<const bool> src, std::string_view label);

std::string GET1STRVARS(const TYPES::STRVARS& var, int i);
int GET1INTVARS(const TYPES::INTVARS& var, int i);
float GET1REALVARS(const TYPES::REALVARS& var, int i);
bool GET1LOGVARS(const TYPES::LOGVARS& var, int i);

// Values i..j as an array indexed 1..j-i+1 (empty when j < i).
velk::FArray<std::string, 1> GET11STRVARS(const TYPES::STRVARS& var, int i, int j);
velk::FArray<int, 1> GET11INTVARS(const TYPES::INTVARS& var, int i, int j);
velk::FArray<float, 1> GET11REALVARS(const TYPES::REALVARS& var, int i, int j);
velk::FArray<bool, 1> GET11LOGVARS(const TYPES::LOGVARS& var, int i, int j);

}  // namespace ALLOC_ROUTINES

// Creation and resizing of the growable arrays of the shared state.
//
// Every member gives the array exactly the requested bounds, keeps the
// overlap of old and new bounds index by index when asked, and sets every
// other element to its type's initial value.  A failure is reported through
// message 215 under the caller's routine label, naming the array.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace ALLOC_ROUTINES

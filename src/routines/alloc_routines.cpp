// Named resize members over the one growable array.
#include "routines/alloc_routines.h"

#include "routines/io_routines.h"
#include "support/stop.h"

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

#undef VELK_ALLOC1
#undef VELK_ALLOC2
#undef VELK_ALLOC3

}  // namespace ALLOC_ROUTINES

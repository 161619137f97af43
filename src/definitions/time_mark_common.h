// TIME_MARK_COMMON: processor times and dates of start-up and of the last
// time mark, and ten processor-time counters with tags and states.
#pragma once

#include <string>

#include "support/farray.h"

namespace TIME_MARK_COMMON {

// CPU seconds at start-up, at the previous time mark and at the current one.
inline float CPUTIME_START = 0.0f;
inline float CPUTIME_LAST = 0.0f;
inline float CPUTIME_NOW = 0.0f;

// Date-and-time texts (24 characters): start-up (the closing time at
// shut-down), previous time mark, current time mark.
inline std::string DATETIME(24, ' ');
inline std::string DATETIME_LAST(24, ' ');
inline std::string DATETIME_NOW(24, ' ');

// Counters 1 to 10: tag (32 characters), state (0 unused, 1 initialised,
// 2 running, 3 stopped), CPU seconds at the last start and stop, and the
// accumulated CPU seconds.
constexpr int NCOUNTERS = 10;
namespace detail {
template <typename T>
velk::FArray<T, 1> counters(int text_length = 0) {
  velk::FArray<T, 1> a;
  if (text_length > 0) a.set_text_length(text_length);
  a.resize1(1, NCOUNTERS, false);
  return a;
}
}  // namespace detail
inline velk::FArray<std::string, 1> T_TAG = detail::counters<std::string>(32);
inline velk::FArray<int, 1> T_STATUS = detail::counters<int>();
inline velk::FArray<float, 1> T_START = detail::counters<float>();
inline velk::FArray<float, 1> T_STOP = detail::counters<float>();
inline velk::FArray<float, 1> T_CUMULATIVE = detail::counters<float>();

}  // namespace TIME_MARK_COMMON

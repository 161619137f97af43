// TIME_MARK_COMMON: processor times and dates of start-up and of the last
// time mark, and ten processor-time counters.
#pragma once

#include <array>
#include <string>

namespace TIME_MARK_COMMON {

inline float CPUTIME_START = 0.0f;  // CPU seconds at start-up
inline float CPUTIME_LAST = 0.0f;   // CPU seconds at the previous time mark
inline float CPUTIME_NOW = 0.0f;    // CPU seconds at the current time mark
inline std::string DATETIME(24, ' ');       // start-up (closing time at shut-down)
inline std::string DATETIME_LAST(24, ' ');  // previous time mark
inline std::string DATETIME_NOW(24, ' ');   // current time mark

constexpr int NCOUNTERS = 10;
// Counters are indexed 1..10; element 0 is unused.
inline std::array<std::string, NCOUNTERS + 1> T_TAG = [] {
  std::array<std::string, NCOUNTERS + 1> a;
  a.fill(std::string(32, ' '));
  return a;
}();
inline std::array<int, NCOUNTERS + 1> T_STATUS{};  // 0 unused, 1 initialised, 2 running, 3 stopped
inline std::array<float, NCOUNTERS + 1> T_START{};
inline std::array<float, NCOUNTERS + 1> T_STOP{};
inline std::array<float, NCOUNTERS + 1> T_CUMULATIVE{};

}  // namespace TIME_MARK_COMMON

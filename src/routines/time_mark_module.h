// Processor-time marks written to the log, and ten CPU-time counters.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace TIME_MARK_MODULE {

// CPU seconds used by the process so far.
float cpu_clock();

void TIME_MARK(std::optional<std::string_view> tag = std::nullopt);
void TIME_INIT(int i, std::optional<std::string_view> tag = std::nullopt);
void TIME_START(int i);
void TIME_STOP(int i);
// Accumulated CPU seconds of counter i (0 for a number outside 1..10).
float TIME_COUNTER(int i);
void TIME_WRITE(int i);
void TIME_WRITE_SUM(std::span<const int> counters);

}  // namespace TIME_MARK_MODULE

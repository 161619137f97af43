// Numbered messages, file naming, searching and opening.
//
// WRTMSG writes a numbered message of the message library with its
// placeholders filled from the values passed in MsgArgs; absent members are
// absent arguments.  Callers fill MsgArgs with designated initialisers in
// declaration order, e.g.  WRTMSG(215, "alloc1int", {.I1 = n, .S1 = name});
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace IO_ROUTINES {

struct MsgArgs {
  std::optional<int> stop;  // stop override for level-4 messages (at most 1)
  std::optional<int> I1, I2, I3, I4, I5;
  std::optional<std::span<const int>> i1, i2, i3;
  std::optional<float> R1, R2, R3, R4;
  std::optional<std::span<const float>> r1, r2, r3;
  std::optional<std::string_view> S1, S2, S3, S4;
  std::optional<std::span<const std::string>> s1, s2, s3;
  std::optional<bool> L1, L2, L3, L4;
  std::optional<std::span<const bool>> l1, l2, l3;
};

void WRTMSG(int number, std::string_view tag, const MsgArgs& args = {});

// Raises ERROR_STATUS to the stop value; ends the run when it has reached
// STOP_ON_ERROR; otherwise true when ERROR_STATUS > 0.
bool RECOVER(int stop);

// True when output level L (1..5) is switched on.
bool WRT_LEVEL(int level);

// WRT_LEVEL of the level of message n.
bool WRT_MSG(int number);

}  // namespace IO_ROUTINES

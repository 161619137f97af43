// Views of the shared model's arrays as the command front-ends hand them to
// the command routines: a whole array (empty when it has no storage) and
// the first atom selection.
#pragma once

#include <algorithm>
#include <span>

#include "definitions/model_common.h"
#include "support/farray.h"

namespace velk::frame {

using velk::all;

// INDATS(1..NATMS(1), 1).
inline std::span<const int> first_selection() {
  namespace M = MODEL_COMMON;
  if (!M::INDATS.allocated() || M::NATMS(1) < 1) return {};
  return {M::INDATS.column(1), static_cast<std::size_t>(std::min(M::NATMS(1), M::INDATS.extent(1)))};
}

}  // namespace velk::frame

// Fixed sizes of an alignment and of the per-entry tables that go with it.
#pragma once

namespace ALIGNMENT_CONSTANTS {
constexpr int MCOMMENT = 50;  // comment lines of an alignment

// Fixed inner sizes without a name of their own in messages.
constexpr int MPROF = 4;      // values per position of the alignment profile
constexpr int MVAR = 16;      // variability values per entry
constexpr int MPDF = 50;      // probability-density values per entry
}  // namespace ALIGNMENT_CONSTANTS

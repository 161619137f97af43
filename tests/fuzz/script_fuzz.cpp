// Fuzz target of the script reader and compiler: the input is a TOP script.
// It is read (includes, routines), compiled (declarations, labels, loops,
// assignment checks) and run for a bounded number of actions, the language
// commands only: commands that touch files, run a shell or run an action
// text taken from data are passed over, and the modelling commands too.
#include <cstddef>
#include <cstdint>

#include "fuzz_harness.h"

namespace {

// Actions run per input; a script may loop legitimately.
constexpr int kMaxActions = 2000;

bool runs_here(int n) {
  switch (n) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
    case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 29: case 30:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velk_fuzz::start_program();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace TOP_COMMON;
  velk_fuzz::guarded([&] {
    velk_fuzz::reset_keywords();
    velk::assign_field(COMMFILE, velk_fuzz::input_file(data, size, "fuzz.top"));
    TOP_ROUTINES::GETPROGRAM();
    TOP_ROUTINES::COMPILE();
    ILEVEL = 1;
    INDXCA = 1;
    for (int k = 0; k < kMaxActions && INDXCA >= 1 && INDXCA <= NACTIONS; ++k) {
      const int n = IACTION(INDXCA);
      if (runs_here(n)) TOP_ROUTINES::CMDEXEC(n, ACTION(INDXCA));
      ++INDXCA;
    }
  });
  return 0;
}

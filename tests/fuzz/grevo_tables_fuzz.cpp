// Fuzz target of the plotting program's table reader: the input is the data
// table that a fixed grevo script reads (READ_TABLE) and then draws: world
// window, axes, x-y plot, histogram, and the table written back.  The
// program starts once as grevo does (its profile, message library, top.ini
// and libraries from lib/grevo); its PostScript goes nowhere.
#include <cstddef>
#include <cstdint>
#include <string>

#include "definitions/top_common.h"
#include "grevo_fuzz_harness.h"
#include "main/top_frame.h"
#include "support/units.h"

namespace {

constexpr int kMaxActions = 100;
constexpr int kPostScriptUnit = 12;

const char* const kScript =
    "READ_TABLE FILE = 'fuzz.dat'\n"
    "WORLD\n"
    "AXES2D\n"
    "PLOT_XY\n"
    "HISTOGRAM\n"
    "WRITE_TABLE FILE = 'written.dat'\n";

void discard_postscript() {
  velk::units::open(kPostScriptUnit, "/dev/null", velk::units::Status::Unknown, false, true, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velk_fuzz::start_grevo(kScript);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace TOP_COMMON;
  velk_fuzz::input_file(data, size, "fuzz.dat");
  velk_fuzz::guarded([&] {
    velk_fuzz::reset_keywords();
    discard_postscript();
    TOP_ROUTINES::GETPROGRAM();
    TOP_ROUTINES::COMPILE();
    ILEVEL = 1;
    INDXCA = 1;
    for (int k = 0; k < kMaxActions && INDXCA >= 1 && INDXCA <= NACTIONS; ++k) {
      TOP_ROUTINES::CMDEXEC(IACTION(INDXCA), ACTION(INDXCA));
      ++INDXCA;
    }
  });
  return 0;
}

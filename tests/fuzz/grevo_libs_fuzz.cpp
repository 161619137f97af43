// Fuzz target of the plotting program's number readers: the input is read
// as an array file (index lines, or the whole matrix in either order) by
// READ_ARRAY's front-end, or as one of the molecule libraries read at
// start-up (residue names, contact radii, drawing library).  The first byte
// chooses the reader, the rest is the file.  The libraries of the tree are
// read again after a library input, so that every input meets them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "definitions/top_common.h"
#include "grevo_fuzz_harness.h"
#include "plot/array_routines.h"
#include "plot/mol_common.h"
#include "plot/mol_libraries.h"
#include "routines/alloc_routines.h"

namespace {

constexpr int kUnit = 11;

void set_logical(int k, bool value) {
  ALLOC_ROUTINES::SET1LOGVARS(TOP_COMMON::VARS.LOGS.DAT(k), 1, value, "fuzz");
}

void array_file(const std::string& f, int form) {
  velk_fuzz::reset_keywords();
  velk::frame::set_svar(5, "", "fuzz");
  velk::frame::set_svar(12, f, "fuzz");
  set_logical(35, form == 0);             // index lines
  set_logical(36, form == 0);             // mirrored
  velk::frame::set_svar(58, form == 1 ? "XY" : "YX", "fuzz");
  velk_fuzz::guarded([] { ARRAY_ROUTINES::ACT36(); });
}

void libraries_again() {
  velk_fuzz::guarded([] {
    MOL_LIBRARIES::RDGRBRK(kUnit, 6, MOL_COMMON::BRKLIB);
    MOL_LIBRARIES::READVDW(kUnit, 6, MOL_COMMON::VDWLIB);
    MOL_LIBRARIES::RDDRAW(kUnit, 6, MOL_COMMON::DRAWLIB);
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velk_fuzz::start_grevo();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int choice = data[0] % 6;
  const std::string f = velk_fuzz::input_file(data + 1, size - 1, "input.dat");
  switch (choice) {
    case 0:
    case 1:
    case 2:
      array_file(f, choice);
      break;
    case 3:
      velk_fuzz::guarded([&] { MOL_LIBRARIES::RDGRBRK(kUnit, 6, f); });
      libraries_again();
      break;
    case 4:
      velk_fuzz::guarded([&] { MOL_LIBRARIES::READVDW(kUnit, 6, f); });
      libraries_again();
      break;
    default:
      velk_fuzz::guarded([&] { MOL_LIBRARIES::RDDRAW(kUnit, 6, f); });
      libraries_again();
      break;
  }
  return 0;
}

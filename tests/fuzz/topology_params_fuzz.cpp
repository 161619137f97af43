// Fuzz target of the residue topology and force-field parameter library
// readers: the input is read by the read_topology front-end and by the
// read_parameters front-end (replacing what they hold); then the
// project's own libraries are read again, so that every input meets the
// same start.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_harness.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"

namespace {

constexpr int kFile = 12;

void read_with(const std::string& file, void (*front_end)()) {
  velk_fuzz::guarded([&] {
    velk_fuzz::reset_keywords();
    TYPES::STRVARS& v = velk::frame::strvar(kFile);
    ALLOC_ROUTINES::SETDIM1STRVARS(v, 1, "fuzz");
    ALLOC_ROUTINES::SET1STRVARS(v, 1, file, "fuzz");
    front_end();
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velk_fuzz::start_program();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string f = velk_fuzz::input_file(data, size, "fuzz.lib");
  const std::string lib = std::string(VELK_SOURCE_DIR) + "/lib/";
  read_with(f, TOP_ACT1_ROUTINES::ACT56);
  read_with(lib + "top.lib", TOP_ACT1_ROUTINES::ACT56);
  read_with(f, TOP_ACT1_ROUTINES::ACT57);
  read_with(lib + "par.lib", TOP_ACT1_ROUTINES::ACT57);
  return 0;
}

// Fuzz target of the native restraint layout: the input follows the
// layout's header line and is read as read_restraints reads it; the store's
// invariants are checked after every input.
#include <cstddef>
#include <cstdint>

#include "restraint_reader_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velk_fuzz::start_program();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velk_fuzz::read_restraint_input(data, size, "VELKORAN5 VERSION: VELKORAN FORMAT");
  return 0;
}

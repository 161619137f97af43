// Fuzz target of the residue topology and force-field parameter library
// readers: the input is read by the read_topology front-end and by the
// read_parameters front-end, each replacing what it holds.
//
// Each reader empties what it replaces (the topology reader the entries of
// every residue type, the parameter reader all its tables), so an input
// meets the tables as empty as the previous input left them; the few
// values that a topology file sets and a replacing read keeps (atom-type
// masses, the AUTO switches) are put back as start-up left them.  Reading
// the project's own libraries again after every input, as a way back to
// one start, cost about twenty times a small input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "definitions/topol_common.h"
#include "fuzz_harness.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"

namespace {

constexpr int kFile = 12;

auto& startup_topology() {
  using namespace TOPOL_COMMON;
  static auto saved = std::make_tuple(AMRT, AUTANG, AUTDIH);
  return saved;
}

void read_with(const std::string& file, void (*front_end)()) {
  velk_fuzz::guarded([&] {
    using namespace TOPOL_COMMON;
    velk_fuzz::reset_keywords();
    std::tie(AMRT, AUTANG, AUTDIH) = startup_topology();
    TYPES::STRVARS& v = velk::frame::strvar(kFile);
    ALLOC_ROUTINES::SETDIM1STRVARS(v, 1, "fuzz");
    ALLOC_ROUTINES::SET1STRVARS(v, 1, file, "fuzz");
    front_end();
  });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velk_fuzz::start_program();
  (void)startup_topology();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string f = velk_fuzz::input_file(data, size, "fuzz.lib");
  read_with(f, TOP_ACT1_ROUTINES::ACT56);
  read_with(f, TOP_ACT1_ROUTINES::ACT57);
  return 0;
}

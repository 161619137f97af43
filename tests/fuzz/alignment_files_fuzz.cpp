// Fuzz target of the alignment file readers: the input is read as a PIR,
// FASTA, PAP and INSIGHT alignment file by the read_alignment front-end
// (sizing pass, reading pass, completion of the alignment), and each
// alignment read is written back in PIR form by write_alignment.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_harness.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"

namespace {

constexpr int kFile = 12, kCodes = 36, kFormat = 44;

void set_string(int k, const std::string& value) {
  TYPES::STRVARS& v = velk::frame::strvar(k);
  ALLOC_ROUTINES::SETDIM1STRVARS(v, 1, "fuzz");
  ALLOC_ROUTINES::SET1STRVARS(v, 1, value, "fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velk_fuzz::start_program();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string f = velk_fuzz::input_file(data, size, "fuzz.ali");
  const std::string out = velk_fuzz::input_dir() + "/written.ali";
  for (const char* format : {"PIR", "FASTA", "PAP", "INSIGHT"}) {
    velk_fuzz::guarded([&] {
      velk_fuzz::reset_keywords();
      set_string(kFile, f);
      set_string(kFormat, format);
      set_string(kCodes, "all");
      TOP_ACT1_ROUTINES::ACT44();
      velk_fuzz::reset_keywords();
      set_string(kFile, out);
      set_string(kFormat, "PIR");
      TOP_ACT1_ROUTINES::ACT61();
    });
  }
  return 0;
}

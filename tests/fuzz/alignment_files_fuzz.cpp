// Fuzz target of the alignment file readers: the input is read as a PIR,
// FASTA, PAP and INSIGHT alignment file by the read_alignment front-end
// (sizing pass, reading pass, completion of the alignment), and each
// alignment read is written back in PIR form by write_alignment.
//
// The arrays of the alignment are sized once per process: every read asks
// for room for kRoomResidues positions and kRoomEntries entries (the
// N_RESIDUES_NEEDED and N_SEQUENCES keywords, as a script may set them), so
// that an input of the usual size neither grows nor shrinks them.  Without
// that floor each read resized them to its own alignment, and the atom
// arrays, which only grow, made every later resize dearer: most of an
// input's time went to resizing, and an input's cost depended on the
// inputs before it.  The entries' floor is well above what the files of
// the corpus hold (PAP and INSIGHT reading of a PIR or FASTA file makes an
// entry of every sequence line): each input past it resized the tables
// twice, there and back, at a tenth of a second each.  Inputs are at most
// 1024 bytes (alignment_files_fuzz.options), so an alignment has at most
// 1024 positions, and the positions' floor is what the sizing asks for
// such an alignment (its positions and 60): no input resizes the position
// arrays, which with 100 entries of room cost a second or two each way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_harness.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"

namespace {

constexpr int kFile = 12, kCodes = 36, kFormat = 44, kResiduesNeeded = 78, kEntriesNeeded = 87;
constexpr int kRoomResidues = 1100, kRoomEntries = 100;

void set_string(int k, const std::string& value) {
  TYPES::STRVARS& v = velk::frame::strvar(k);
  ALLOC_ROUTINES::SETDIM1STRVARS(v, 1, "fuzz");
  ALLOC_ROUTINES::SET1STRVARS(v, 1, value, "fuzz");
}

// The keywords as start-up left them, with the room asked for.
void reset_keywords() {
  velk_fuzz::reset_keywords();
  velk::frame::set_ivar(kResiduesNeeded, kRoomResidues, "fuzz");
  velk::frame::set_ivar(kEntriesNeeded, kRoomEntries, "fuzz");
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
      reset_keywords();
      set_string(kFile, f);
      set_string(kFormat, format);
      set_string(kCodes, "all");
      TOP_ACT1_ROUTINES::ACT44();
      reset_keywords();
      set_string(kFile, out);
      set_string(kFormat, "PIR");
      TOP_ACT1_ROUTINES::ACT61();
    });
  }
  return 0;
}

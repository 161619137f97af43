// The main program velk7v7: runs one TOP script (velk7v7 script[.top], or
// velk7v7 - for a script on standard input).
#include "main/top_frame.h"
#include "support/instruction_sets.h"

int main(int argc, char** argv) {
  // The numerical kernels' instruction set is chosen before the job starts,
  // so that a note on VELK_ISA comes first on standard error.
  velk::isa_path();
  return MAIN__(argc, argv);
}

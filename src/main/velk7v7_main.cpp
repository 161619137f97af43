// The main program velk7v7: runs one TOP script (velk7v7 script[.top], or
// velk7v7 - for a script on standard input).
#include "main/top_frame.h"
#include "support/instruction_sets.h"
#include "support/signal_end.h"

int main(int argc, char** argv) {
  // The numerical kernels' instruction set is chosen before the job starts,
  // so that a note on VELK_ISA comes first on standard error.
  velk::isa_path();
  // A write past a file-size limit fails with EFBIG instead of ending the
  // run by signal, so that the output's check reports it and keeps what
  // was on disk before; a run ended by SIGTERM, SIGINT or SIGHUP removes
  // its unfinished outputs and keeps every file that existed.
  velk::signal_end::install();
  return MAIN__(argc, argv);
}

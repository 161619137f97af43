// The plotting program grevo: runs one TOP script (grevo script[.top]) and
// writes its PostScript or Encapsulated PostScript file.
#include "plot/grevo_frame.h"
#include "support/signal_end.h"

int main(int argc, char** argv) {
  // A write past a file-size limit fails with EFBIG instead of ending the
  // run by signal, so that the output's check reports it and keeps what
  // was on disk before; a run ended by SIGTERM, SIGINT or SIGHUP removes
  // its unfinished outputs and keeps every file that existed.
  velk::signal_end::install();
  return GREVO::TOP1(argc, argv);
}

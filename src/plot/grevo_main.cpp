// The plotting program grevo: runs one TOP script (grevo script[.top]) and
// writes its PostScript or Encapsulated PostScript file.
#include <csignal>

#include "plot/grevo_frame.h"

int main(int argc, char** argv) {
  // A write past a file-size limit fails with EFBIG instead of ending the
  // run by signal, so that the output's check reports it and keeps what
  // was on disk before.
  std::signal(SIGXFSZ, SIG_IGN);
  return GREVO::TOP1(argc, argv);
}

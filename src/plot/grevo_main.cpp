// The plotting program grevo: runs one TOP script (grevo script[.top]) and
// writes its PostScript or Encapsulated PostScript file.
#include "plot/grevo_frame.h"

int main(int argc, char** argv) { return GREVO::TOP1(argc, argv); }

// Command front-ends of TOP_ACT1_ROUTINES (commands 31 to 79).  A front-end
// reads its keywords from the variable store by type and index and calls
// the routine of its command; one whose command routine is not part of this
// version ends the run with an error naming the command, so that no script
// silently skips work.
#include <string>

#include "main/top_frame.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace TOP_ACT1_ROUTINES {

// Opens unit 18 on the file of string variable 12 (a default name built
// from root, identifier ".D", numbers and extension, in the directory of
// string variable 18) for the commands that write to it.
void ACT46() {
  using velk::frame::ivar;
  using velk::frame::svar;
  if (ivar(50) > 0) velk::units::close(18);
  std::string name = velk::fit(svar(12), 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".D", ivar(2), ivar(3), name, svar(17));
  IO_ROUTINES::PREFIX(svar(18), name);
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(18, name, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
}

// Does nothing.
void ACT52() {}

// Does nothing.
void ACT70() {}


}  // namespace TOP_ACT1_ROUTINES

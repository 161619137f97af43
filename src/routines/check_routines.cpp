// Checks shared by the command front-ends and the interpreter's bookkeeping.
#include "routines/check_routines.h"

#include "routines/io_routines.h"

namespace CHECK_ROUTINES {

void CHK_SCHEDULE(int& step, int nsteps, std::string_view tag) {
  if (step < 1 || step > nsteps) {
    IO_ROUTINES::WRTMSG(451, tag, {.I1 = step});
    step = nsteps;
  }
  if (nsteps < 1) IO_ROUTINES::WRTMSG(452, tag);
}

}  // namespace CHECK_ROUTINES

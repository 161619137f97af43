// Checks shared by the command front-ends and the interpreter's bookkeeping.
#pragma once

#include <string_view>

namespace CHECK_ROUTINES {

// A schedule step outside 1 to nsteps becomes nsteps (message 451); an
// empty schedule (nsteps below 1) is reported with message 452.
void CHK_SCHEDULE(int& step, int nsteps, std::string_view tag);

}  // namespace CHECK_ROUTINES

// Emptying the current alignment (command 45 and start-up).
#pragma once

#include <string>

#include "definitions/types.h"
#include "support/farray.h"

namespace DELETE_ALIGNMENT_MODULE {

// Empties the alignment: NALN := 0, IALN(1..MAXRES, 1..MAXSEQ) := 0, NOALN
// := true; with resize true the code-list variable is left without values.
// The remembered template-structure data of the entries are forgotten.
void DELETE_ALIGNMENT(TYPES::STRVARS& codes, int& NALN, velk::FArray<int, 2>& IALN, bool& NOALN,
                      velk::FArray<std::string, 2>& RANGE, int lrange, velk::FArray<std::string, 2>& ALNCHN,
                      int lchain, velk::FArray<std::string, 1>& ATMFULL, int lfull, int MAXRES, int MAXSEQ,
                      bool resize);

}  // namespace DELETE_ALIGNMENT_MODULE

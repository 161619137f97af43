// Checks shared by the command front-ends and the interpreter's bookkeeping.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace CHECK_ROUTINES {

// A schedule step outside 1 to nsteps becomes nsteps (message 451); an
// empty schedule (nsteps below 1) is reported with message 452.
void CHK_SCHEDULE(int& step, int nsteps, std::string_view tag);

// Compares the residues RESNAM(1..NRES) of a structure read from a file of
// kind SOURCE with alignment entry ISEQ: IERR 2 when the counts differ
// (message 290), 1 at the first residue-type mismatch (message 291 and a
// table row), else 0.  IRESTYPN(LDRES, *) and ALNCHR(LDRES, *) hold the
// entries' residue types and one-letter codes.
void CHK_SEQUENCE(std::string_view SOURCE, int ISEQ, int NRES, std::span<const std::string> RESNAM, int& IERR,
                  std::span<const int> NRESN, std::span<const int> IRESTYPN, int, std::span<const std::string> ALNCHR,
                  int LDRES, int, std::string_view tag);

}  // namespace CHECK_ROUTINES

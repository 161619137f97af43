// Checks shared by the command front-ends and the interpreter's bookkeeping.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace CHECK_ROUTINES {

// A schedule step outside 1 to nsteps becomes nsteps (message 451); an
// empty schedule (nsteps below 1) is reported with message 452.
void CHK_SCHEDULE(int& step, int nsteps, std::string_view tag);

// Compares the residues read from a structure file (NRES names RESNAM,
// 4-character topology names) with alignment entry ISEQ: IERR 2 when the
// residue counts differ (message 290), 1 at the first residue of another
// type (message 291 and a table row when output level 4 is on), else 0.  A
// block residue in the alignment matches any residue.  NRESN holds the
// entries' residue counts; IRESTYPN and ALNCHR (types and one-letter codes
// by residue) have the leading dimension LDRES.
void CHK_SEQUENCE(std::string_view SOURCE, int ISEQ, int NRES, std::span<const std::string> RESNAM, int& IERR,
                  std::span<const int> NRESN, std::span<const int> IRESTYPN, std::span<const std::string> ALNCHR,
                  int LDRES, std::string_view NAME);

}  // namespace CHECK_ROUTINES

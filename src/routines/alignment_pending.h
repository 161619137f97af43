// Local stand-ins for two housekeeping routines of the alignment data that
// are not in the tree yet: removal of the positions where no entry of a
// group has a residue, and the rebuild of the inverse and character tables
// from the position table.  They go away when the alignment-data routines
// arrive, and their callers use those.
#pragma once

#include <span>
#include <string>

#include "support/farray.h"

namespace COMPARE_ROUTINES {

// table holds k columns of MAXRES positions (position p of column c at
// table[(c-1) MAXRES + p-1]).  Keeps, in order, the positions 1..L at which
// some column has a residue (> 0), zero-fills the freed rows and sets L to
// the number kept.
void RM3EMPTY(std::span<int> table, int MAXRES, int k, int& L);

// INVALN(r, s) := p and CALN(p, s) := CCALN(r, s) for every residue r =
// IALN(p, s) > 0; the gap character where an entry has no residue.
void RSTALN(const velk::FArray<int, 2>& IALN, int MAXRES, int NSEQ, int NALN, const velk::FArray<std::string, 2>& CCALN,
            velk::FArray<int, 2>& INVALN, velk::FArray<std::string, 2>& CALN);

}  // namespace COMPARE_ROUTINES

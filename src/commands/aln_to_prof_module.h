// aln_to_prof: the current alignment becomes the current profile, one row
// per entry and one column per alignment position.
#pragma once

#include <span>
#include <string>

#include "definitions/profile_common.h"
#include "support/farray.h"

namespace ALN_TO_PROF_MODULE {

// Replaces residue-type indices 22, 23 and 24 by 12, 14 and 1 in the first
// nseq rows and npos positions.
void CLEAN_PROFILE(velk::FArray<int, 2>& PROFILE, int nseq, int npos);

// report: memory-report switch; codes: the n entry codes; naln: the
// alignment length; clean: apply CLEAN_PROFILE.
void ALN_TO_PROF(int report, const velk::ProfileRef& p, const velk::FArray<int, 2>& IALN,
                 const velk::FArray<int, 2>& IRESTYPN, const velk::FArray<std::string, 1>& PROTTYP,
                 std::span<const std::string> codes, const velk::FArray<int, 1>& NRESN, int naln, int n, bool clean);

}  // namespace ALN_TO_PROF_MODULE

// prof_to_aln: the rows of the current profile become alignment entries,
// replacing the alignment or appended to it.
#pragma once

#include "definitions/profile_common.h"
#include "definitions/types.h"

namespace PROF_TO_ALN_MODULE {

// report: memory-report switch; codes, atom_files: string variables 36 and
// 37; nentries, nalign: integer variables 49 and 78; append: add the rows
// after the entries of the alignment instead of replacing them.
void PROF_TO_ALN(int report, TYPES::STRVARS& codes, TYPES::STRVARS& atom_files, int& nentries, int& nalign,
                 const velk::ProfileRef& p, bool append);

}  // namespace PROF_TO_ALN_MODULE

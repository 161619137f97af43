// SEQUENCE_TO_ALI_MODULE: the current model as an entry of the current
// alignment: its residues as an ungapped sequence, its segments as the
// entry's segments, its atoms as the entry's structure data.
#pragma once

#include "definitions/types.h"

namespace SEQUENCE_TO_ALI_MODULE {

// Entry e = the number of codes (append) or 1 after the alignment is
// emptied (no append) becomes the model (MODEL_COMMON) in ALIGN_COMMON and
// MDT_DAT_COMMON.  An empty code list changes nothing; an entry beyond
// MAXSEQ or a model larger than the structure tables is refused (223).
// Blank codes take each other's value (message 338 when both are blank).
void SEQUENCE_TO_ALI(TYPES::STRVARS& codes, TYPES::STRVARS& atmcodes, bool append, int MAXSEQ);

}  // namespace SEQUENCE_TO_ALI_MODULE

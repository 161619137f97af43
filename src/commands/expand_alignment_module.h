// EXPAND_ALIGNMENT_MODULE: one new alignment entry per model file of a
// family numbered by two counters, each a copy of the last entry marked as
// a model ("structureM") whose atom file is the model file's default name.
#pragma once

#include <string_view>

#include "definitions/types.h"

namespace EXPAND_ALIGNMENT_MODULE {

// Entries (i, j), i = i1..i2 outer, j = j1..j2 inner, from entry n - o on
// (n the number of entries, o in -1..n-1): code root_iiiijjjj (root the
// code of entry n), atom-file code s4 + s6 (".B" for DEFAULT) + the numbers
// + s17, kind "structureM", name and source "model", resolution and
// R-factor -1.0, one segment over the residues, and entry n's range,
// chains, position column and residue tables.  Works on ALIGN_COMMON and
// the code lists.  Ranges out of order or negative (354), no entries or a
// place outside the alignment (972), and more entries than MAXSEQ (355)
// leave everything unchanged.
void EXPAND_ALIGNMENT(TYPES::STRVARS& codes, TYPES::STRVARS& atmcodes, int i1, int i2, int j1, int j2, int o,
                      std::string_view s4, std::string_view s6, std::string_view s17, int MAXSEQ);

}  // namespace EXPAND_ALIGNMENT_MODULE

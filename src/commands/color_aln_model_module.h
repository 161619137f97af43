// COLOR_ALN_MODEL_MODULE: marks the model's atoms by how their residue is
// aligned to the template (entry 2 of a two-entry alignment whose entry 1
// is the model's sequence), in the B factors.
#pragma once

#include <span>

namespace COLOR_ALN_MODEL_MODULE {

// BISO of every atom of residue r := 0 (aligned to a template residue), 2
// (opposite a template gap) or 1 (entry 1 has a gap right after it, or
// right before it at a position from 3 on; this wins over 2).  Tables are
// column-stored with leading dimension MAXRES.  With fewer than two
// entries, or residue counts that differ between model and entry 1, the B
// factors stay as they were (messages 345, 346).
void COLOR_ALN_MODEL(int nentries, bool NOALN, std::span<const int> NRESN, int NRES, std::span<const int> IRESTYP,
                     std::span<const int> IRESTYPN, std::span<const int> IALN, std::span<const int> INVALN, int NALN,
                     std::span<const int> IATMR1, int NATM, std::span<float> BISO, int MAXRES);

}  // namespace COLOR_ALN_MODEL_MODULE

// MEM_COMMON: per alignment entry and per kind of derived structure data
// (1 coordinates, 2 accessibility, 3 neighbours, 4 dihedral angles,
// 5 secondary structure, 6 main-chain curvature), the keys from which that
// entry's data were made, and for the accessibilities the settings they
// were made with (surface type, residue value, probe and step: the
// restraint commands take the accessible surface, ALIGN2D by default the
// contact surface, and the values of one are not the other's).  New
// entries get marker keys that match no real atom file, range or chain,
// so nothing counts as computed for them.
#pragma once

#include <string>

#include "support/farray.h"

namespace MEM_COMMON {
inline velk::FArray<std::string, 3> MEMRANGE{5};     // (2, 6, MAXSEQ) residue range
inline velk::FArray<std::string, 3> MEMALNCHN{1};    // (2, 6, MAXSEQ) chains of the range ends
inline velk::FArray<std::string, 2> MEMATMFULL{256};  // (6, MAXSEQ) atom-file name
inline velk::FArray<std::string, 1> MEMACCSET{40};    // (MAXSEQ) settings of the accessibilities
}  // namespace MEM_COMMON

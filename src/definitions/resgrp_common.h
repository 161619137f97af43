// RESGRP_COMMON: groupings of residue types into classes, read at start-up
// from the file named by RESGRP_LIB.
#pragma once

#include <string>

#include "definitions/residues_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace RESGRP_COMMON {
inline int NRESGRP = 0;  // groupings read
// Classes of grouping g.
inline velk::FArray<int, 1> NRESCLS = velk::fixed1<int>(RESIDUES_CONSTANTS::MRESGRP);
// RESGRP(c, g): the text of class c of grouping g (its residue names).
inline velk::FArray<std::string, 2> RESGRP =
    velk::fixed2<std::string>(RESIDUES_CONSTANTS::MRESCLS, RESIDUES_CONSTANTS::MRESGRP, 64);
inline int ISELGRP = 0;  // the grouping in use
inline std::string GRPFIL(256, ' ');  // file name of the residue groups (RESGRP_LIB)
}  // namespace RESGRP_COMMON

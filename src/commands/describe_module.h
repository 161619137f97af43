// Structure description: the disulfide bridges of one structure, and the
// describe command's log report of every alignment entry (cysteines,
// charges, disulfides, non-trans peptide bonds, chain breaks).
#pragma once

#include <span>
#include <string_view>

#include "definitions/types.h"

namespace DESCRIBE_MODULE {

// Pairs (i, j), i < j, of list positions whose sulfur atoms (sulfur(i), 0 or
// less for none) lie closer than cutoff, ordered by i, then j.  At most mss
// pairs are stored in ISS (2 x mss, column-wise); a sulfur index above natm
// is reported and skipped, and so is a sulfur atom without coordinates
// (-999.0), which has no place to bond from.
void FNDSS(std::span<int> ISS, int mss, int& nss, int n, int natm, std::span<const int> sulfur,
           std::span<const float> X, std::span<const float> Y, std::span<const float> Z, float cutoff);

// The describe command on the shared alignment and template-structure
// state: default entries from the codes when no alignment is in memory,
// the structures read (directories DIRS) with their dihedral angles, the
// CA and SG atoms of every residue into IDSTA1/IDSTA2, and the report on
// unit LOGU.
void DESCRIBE(int LOGU, TYPES::STRVARS& codes, TYPES::STRVARS& atmcodes, std::string_view DIRS);

}  // namespace DESCRIBE_MODULE

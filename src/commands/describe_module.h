// Structure description: the disulfide bridges of one structure.
#pragma once

#include <span>

namespace DESCRIBE_MODULE {

// Pairs (i, j), i < j, of list positions whose sulfur atoms (sulfur(i), 0 or
// less for none) lie closer than cutoff, ordered by i, then j.  At most mss
// pairs are stored in ISS (2 x mss, column-wise); a sulfur index above natm
// is reported and skipped, and so is a sulfur atom without coordinates
// (-999.0), which has no place to bond from.
void FNDSS(std::span<int> ISS, int mss, int& nss, int n, int natm, std::span<const int> sulfur,
           std::span<const float> X, std::span<const float> Y, std::span<const float> Z, float cutoff);

}  // namespace DESCRIBE_MODULE

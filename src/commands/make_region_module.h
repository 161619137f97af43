// MAKE_REGION_MODULE: a compact patch of accessible atoms grown from a
// random start, marked in the B factors (1.0 in the patch, 0.0 elsewhere).
#pragma once

#include <span>

namespace MAKE_REGION_MODULE {

// Eligible atoms have ATMACC strictly above `threshold`.  From a random
// eligible atom (IRAN1 on `seed`) the patch grows by the eligible atom
// nearest to its centroid (the lower atom number on a tie) until it holds
// `size` atoms or no eligible atom is left (message 647 when fewer than
// `size` are eligible).  With no eligible atom BISO is left as it was.
void MAKE_REGION(int NATM, std::span<float> BISO, std::span<const float> X, std::span<const float> Y,
                 std::span<const float> Z, std::span<const float> ATMACC, float threshold, int size, int& seed);

}  // namespace MAKE_REGION_MODULE

// Removal of the coordinates of selected atoms.
#pragma once

#include <span>

namespace UNBUILD_MODEL_MODULE {

// The atoms IND(1..nsel) get the undefined position (-999, -999, -999).
// natm is not read.
void UNBUILD_MODEL(int natm, int nsel, std::span<const int> IND, std::span<float> X, std::span<float> Y,
                   std::span<float> Z);

}  // namespace UNBUILD_MODEL_MODULE

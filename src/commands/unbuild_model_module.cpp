// Removal of the coordinates of selected atoms.
#include "commands/unbuild_model_module.h"

#include "routines/algebra_routines.h"

namespace UNBUILD_MODEL_MODULE {

void UNBUILD_MODEL(int /*natm*/, int nsel, std::span<const int> IND, std::span<float> X, std::span<float> Y,
                   std::span<float> Z) {
  for (int k = 0; k < nsel; ++k) {
    const std::size_t i = static_cast<std::size_t>(IND[k] - 1);
    X[i] = Y[i] = Z[i] = ALGEBRA_ROUTINES::UNDEF_R;
  }
}

}  // namespace UNBUILD_MODEL_MODULE

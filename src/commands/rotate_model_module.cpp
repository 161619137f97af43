// Rigid placement of the model: translation, matrix rotation, axis rotation.
#include "commands/rotate_model_module.h"

#include "routines/algebra_routines.h"

namespace ROTATE_MODEL_MODULE {

void ROTATE_MODEL(std::span<float> X, std::span<float> Y, std::span<float> Z, int n, std::span<const float, 3> T,
                  std::span<const float, 9> M, std::span<const float, 3> AXIS, float angle) {
  using namespace ALGEBRA_ROUTINES;
  TRANS1(X, Y, Z, n, T[0], T[1], T[2]);
  ROTAT1(X, Y, Z, n, M);
  // A zero angle about no axis is the identity; only a real turn needs a
  // direction (the normalisation ends the run on a zero axis).
  const bool no_axis = AXIS[0] == 0.0f && AXIS[1] == 0.0f && AXIS[2] == 0.0f;
  if (no_axis && ZERO_R(angle)) return;
  SCROT1(X, Y, Z, n, AXIS[0], AXIS[1], AXIS[2], RADIANS(angle));
}

}  // namespace ROTATE_MODEL_MODULE

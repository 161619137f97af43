// Rigid placement of the model: translation, matrix rotation, axis rotation.
#include "commands/rotate_model_module.h"

#include "routines/algebra_routines.h"

namespace ROTATE_MODEL_MODULE {

void ROTATE_MODEL(std::span<float> X, std::span<float> Y, std::span<float> Z, int n, std::span<const float, 3> T,
                  std::span<const float, 9> M, std::span<const float, 3> AXIS, float angle) {
  using namespace ALGEBRA_ROUTINES;
  // The axis rotation as a matrix A; a zero angle about no axis is the
  // identity, any real turn needs a direction (the normalisation ends the
  // run on a zero axis).
  float A[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const bool no_axis = AXIS[0] == 0.0f && AXIS[1] == 0.0f && AXIS[2] == 0.0f;
  if (!(no_axis && ZERO_R(angle))) {
    float u[3] = {AXIS[0], AXIS[1], AXIS[2]};
    NORML1(u[0], u[1], u[2]);
    SCR2MAT(u, RADIANS(angle), A);
  }
  // r' = A (M (r + t)) = (A M) r + (A M) t, applied in one step to every
  // point with coordinates: a point at the undefined marker (-999) has no
  // place to be moved from and keeps the marker.
  float AM[9], AMt[3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 3; ++k) s += A[3 * k + i] * M[static_cast<std::size_t>(3 * j + k)];
      AM[3 * j + i] = s;
    }
  for (int i = 0; i < 3; ++i) AMt[i] = AM[i] * T[0] + AM[3 + i] * T[1] + AM[6 + i] * T[2];
  TRNSF1_UNDF(X, Y, Z, n, AM, AMt);
}

}  // namespace ROTATE_MODEL_MODULE

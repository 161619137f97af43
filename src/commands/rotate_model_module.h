// Rigid placement of the model: a translation, a rotation by a matrix and a
// rotation about an axis through the origin, applied to every point.
#pragma once

#include <span>

namespace ROTATE_MODEL_MODULE {

// Points 1..n: r += t, then r := M r (M stored by columns), then a
// right-handed rotation by angle (degrees) about the axis through the
// origin.  An axis of zero length with a zero angle skips that rotation;
// with any other angle it ends the run (the axis has no direction).
// Points without coordinates (x = -999) keep them.
void ROTATE_MODEL(std::span<float> X, std::span<float> Y, std::span<float> Z, int n, std::span<const float, 3> T,
                  std::span<const float, 9> M, std::span<const float, 3> AXIS, float angle);

}  // namespace ROTATE_MODEL_MODULE

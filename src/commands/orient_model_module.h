// Orientation of a point set on its principal axes of inertia, and the
// check and repair of a rotation matrix.
#pragma once

#include <span>

namespace ORIENT_MODEL_MODULE {

// Centres the n points on their centroid (message 501) and rotates them so
// that their inertia axes lie along x (largest moment), y and z (smallest).
// At output level 2 the inertia matrix, the eigenvectors with their
// eigenvalues and the rotation matrix are written on unit iu.  Points
// without coordinates (x = -999) take no part and keep them.
void ORIENT_MODEL(int iu, std::span<float> X, std::span<float> Y, std::span<float> Z, int n);

// Reports on unit iu a matrix R (3 x 3, by columns) whose determinant
// differs from 1 by more than 0.0001, and replaces R by the nearest
// orthogonal matrix (R R^T)^(-1/2) R.
void ORTHOG(int iu, std::span<float, 9> R);

}  // namespace ORIENT_MODEL_MODULE

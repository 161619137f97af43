// Orientation on the principal axes of inertia (unit masses) and the
// orthogonality check of rotation matrices.
#include "commands/orient_model_module.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/fit_routines.h"
#include "routines/io_routines.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace {

using velk::fmt_F;
using velk::fmt_G;
using velk::fmt_I;

// Position of element (i, j) of a 3 x 3 matrix stored by columns, 1-based.
constexpr std::size_t at(int i, int j) { return static_cast<std::size_t>(3 * (j - 1) + i - 1); }

float det3(std::span<const float, 9> A) {
  return A[at(1, 1)] * (A[at(2, 2)] * A[at(3, 3)] - A[at(2, 3)] * A[at(3, 2)]) -
         A[at(1, 2)] * (A[at(2, 1)] * A[at(3, 3)] - A[at(2, 3)] * A[at(3, 1)]) +
         A[at(1, 3)] * (A[at(2, 1)] * A[at(3, 2)] - A[at(2, 2)] * A[at(3, 1)]);
}

// A report block: an empty line, the title after 15 blanks, an empty line.
void title(int iu, std::string_view text) {
  velk::units::write_line(iu, "");
  velk::units::write_line(iu, std::string(15, ' ') + std::string(text));
  velk::units::write_line(iu, "");
}

std::string row3(std::span<const float, 9> A, int i) {
  return fmt_G(A[at(i, 1)], 12, 4) + fmt_G(A[at(i, 2)], 12, 4) + fmt_G(A[at(i, 3)], 12, 4);
}

// Appends text so that it starts at 1-based column c (the line is shorter).
void put_at(std::string& line, int c, std::string_view text) {
  line.resize(static_cast<std::size_t>(c - 1), ' ');
  line += text;
}

}  // namespace

namespace ORIENT_MODEL_MODULE {

void ORIENT_MODEL(int iu, std::span<float> X, std::span<float> Y, std::span<float> Z, int n) {
  using namespace ALGEBRA_ROUTINES;
  // The points with coordinates: one at the undefined marker (x = -999)
  // has no position to weigh or to move, and keeps the marker.
  std::vector<std::size_t> placed;
  for (int k = 0; k < n; ++k)
    if (DEFINED_R(X[static_cast<std::size_t>(k)])) placed.push_back(static_cast<std::size_t>(k));
  const int m = static_cast<int>(placed.size());
  std::vector<float> x(placed.size()), y(placed.size()), z(placed.size());
  for (std::size_t k = 0; k < placed.size(); ++k) x[k] = X[placed[k]], y[k] = Y[placed[k]], z[k] = Z[placed[k]];

  // 1. Centre the points; no point leaves the centroid at the origin.
  float cx = 0.0f, cy = 0.0f, cz = 0.0f;
  if (m > 0) CENTR5(x, y, z, m, cx, cy, cz);
  IO_ROUTINES::WRTMSG(501, "orient_model", {.R1 = cx, .R2 = cy, .R3 = cz});

  // 2-3. The inertia tensor of unit masses.
  float T[9];
  FIT_ROUTINES::INERTIA(x, y, z, m, T);
  const bool report = IO_ROUTINES::WRT_LEVEL(2);
  if (report) {
    title(iu, "Inertia matrix for centered system:");
    for (int i = 1; i <= 3; ++i) velk::units::write_line(iu, std::string(15, ' ') + fmt_I(i, 3) + row3(T, i));
  }

  // 4-5. Eigenvectors by decreasing eigenvalue as a right-handed frame.
  float D[3], V[9];
  MEIGNS(T, D, V, 3, 3);
  if (det3(V) < 0.0f)
    for (int i = 1; i <= 3; ++i) V[at(i, 1)] = -V[at(i, 1)];
  if (report) {
    title(iu, "Eigenvectors and eigenvalues for the righthanded CS:");
    for (int k = 1; k <= 3; ++k)
      velk::units::write_line(iu, std::string(15, ' ') + fmt_I(k, 3) + fmt_G(V[at(1, k)], 12, 4) +
                                      fmt_G(V[at(2, k)], 12, 4) + fmt_G(V[at(3, k)], 12, 4) + "    " +
                                      fmt_G(D[k - 1], 12, 4));
  }

  // 6-7. Row i of the rotation is eigenvector i.
  float R[9];
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) R[at(i, j)] = V[at(j, i)];
  ORTHOG(iu, R);
  if (report) {
    title(iu, "ROTATION_MATRIX (pre-multiply) =");
    for (int i = 1; i <= 3; ++i) velk::units::write_line(iu, std::string(18, ' ') + row3(R, i));
  }

  // 8. Turn the points.
  ROTAT1(x, y, z, m, R);
  for (std::size_t k = 0; k < placed.size(); ++k) X[placed[k]] = x[k], Y[placed[k]] = y[k], Z[placed[k]] = z[k];
}

void ORTHOG(int iu, std::span<float, 9> R) {
  using namespace ALGEBRA_ROUTINES;
  // 1. The report of a matrix that is no proper rotation.
  const float det = det3(R);
  if (std::fabs(det - 1.0f) > 0.0001f) {
    float rowsum[3] = {0, 0, 0}, colsum[3] = {0, 0, 0};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        rowsum[i - 1] += R[at(i, j)] * R[at(i, j)];
        colsum[j - 1] += R[at(i, j)] * R[at(i, j)];
      }
    velk::units::write_line(iu, "");
    velk::units::write_line(iu, "");
    velk::units::write_line(iu, "Determinant " + fmt_F(det, 10, 5) + " for rotation matrix :");
    velk::units::write_line(iu, "");
    for (int i = 1; i <= 3; ++i)
      velk::units::write_line(iu, "   " + fmt_F(R[at(i, 1)], 8, 4) + fmt_F(R[at(i, 2)], 8, 4) + fmt_F(R[at(i, 3)], 8, 4));
    std::string head;
    put_at(head, 2, "matrix element");
    put_at(head, 20, "sum of squares for row");
    put_at(head, 48, "sum of squares for column");
    velk::units::write_line(iu, head);
    velk::units::write_line(iu, "");
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        if (std::fabs(rowsum[i - 1] - 1.0f) <= 0.0001f || std::fabs(colsum[j - 1] - 1.0f) <= 0.0001f) continue;
        std::string line;
        put_at(line, 6, fmt_I(i, 2) + "," + fmt_I(j, 2));
        put_at(line, 26, fmt_F(rowsum[i - 1], 10, 5));
        put_at(line, 54, fmt_F(colsum[j - 1], 10, 5));
        velk::units::write_line(iu, line);
      }
    velk::units::write_line(iu, "");
    velk::units::write_line(iu, "orthog____E> orthogonality error in rotation matrix - check if serious");
  }

  // 2. R := (R R^T)^(-1/2) R through the eigen decomposition of R R^T.
  float S[9], e[3], U[9];
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float s = 0.0f;
      for (int k = 1; k <= 3; ++k) s += R[at(i, k)] * R[at(j, k)];
      S[at(i, j)] = s;
    }
  MEIGN(S, e, U, 3, 3);
  float W[9];  // U diag(1/sqrt(e)) U^T
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float s = 0.0f;
      for (int k = 1; k <= 3; ++k) s += U[at(i, k)] * U[at(j, k)] / std::sqrt(std::max(e[k - 1], 1e-12f));
      W[at(i, j)] = s;
    }
  float out[9];
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float s = 0.0f;
      for (int k = 1; k <= 3; ++k) s += W[at(i, k)] * R[at(k, j)];
      out[at(i, j)] = s;
    }
  std::copy(out, out + 9, R.begin());
}

}  // namespace ORIENT_MODEL_MODULE

// Cross-check of the optimize command's minimisation with an independent
// superposition: a helix perturbed by 0.5 A under harmonic restraints taken
// from its own coordinates comes back to it within 0.05 A RMS after the
// least-squares fit computed with Eigen's SVD (Kabsch).
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>

#include "commands/optimize_module.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "helix_model.h"

namespace {

namespace M = MODEL_COMMON;

// RMS deviation of the model's atoms from the reference after the optimal
// rotation and translation.
double fitted_rms(const std::vector<float>& rx, const std::vector<float>& ry, const std::vector<float>& rz) {
  const int n = static_cast<int>(rx.size());
  Eigen::MatrixXd P(3, n), Q(3, n);
  for (int i = 0; i < n; ++i) {
    P.col(i) << M::X(i + 1), M::Y(i + 1), M::Z(i + 1);
    Q.col(i) << rx[static_cast<std::size_t>(i)], ry[static_cast<std::size_t>(i)], rz[static_cast<std::size_t>(i)];
  }
  const Eigen::Vector3d pc = P.rowwise().mean(), qc = Q.rowwise().mean();
  P.colwise() -= pc;
  Q.colwise() -= qc;
  Eigen::JacobiSVD<Eigen::Matrix3d> svd(P * Q.transpose(), Eigen::ComputeFullU | Eigen::ComputeFullV);
  Eigen::Matrix3d d = Eigen::Matrix3d::Identity();
  d(2, 2) = (svd.matrixV() * svd.matrixU().transpose()).determinant() < 0 ? -1.0 : 1.0;
  const Eigen::Matrix3d R = svd.matrixV() * d * svd.matrixU().transpose();
  return std::sqrt((R * P - Q).colwise().squaredNorm().sum() / n);
}

using OptimizeCross = velk_test::HelixModel;

TEST_F(OptimizeCross, MinimisationRestoresAPerturbedHelix) {
  perturb(0.5);
  const double before = fitted_rms(ref_x, ref_y, ref_z);
  ASSERT_GT(before, 0.3);
  OPTIMIZE_MODULE::OptimizeSettings o;
  o.max_iterations = 2000;
  o.min_atom_shift = 1e-5f;
  s.method = 1;
  OPTIMIZE_MODULE::OPTIMIZE(o, s, {.options = "NO_REPORT"});
  const double after = fitted_rms(ref_x, ref_y, ref_z);
  std::printf("fitted RMS before %.4f A, after %.5f A; energy %.4g -> %.4g\n", before, after, OPT_COMMON::ENERG1,
              OPT_COMMON::ENERG2);
  EXPECT_LT(after, 0.05);
  EXPECT_LT(OPT_COMMON::ENERG2, 1e-3f * OPT_COMMON::ENERG1);
}

}  // namespace

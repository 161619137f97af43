// Cross-check of the LU decomposition, inverse, determinant and the Jacobi
// eigen decomposition against Eigen (double precision) on random matrices.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "routines/algebra_routines.h"

using namespace ALGEBRA_ROUTINES;

namespace {

// Column-stored float copy of an Eigen matrix with leading dimension ld.
std::vector<float> to_float(const Eigen::MatrixXd& m, int ld) {
  std::vector<float> a(static_cast<std::size_t>(ld) * static_cast<std::size_t>(m.cols()), 0.0f);
  for (int j = 0; j < m.cols(); ++j)
    for (int i = 0; i < m.rows(); ++i) a[static_cast<std::size_t>(j) * ld + i] = static_cast<float>(m(i, j));
  return a;
}

// Random matrix whose entries are exactly representable as floats, so that
// both sides work on the same numbers.
Eigen::MatrixXd random_matrix(std::mt19937& rng, int n, bool symmetric) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Eigen::MatrixXd m(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) m(i, j) = u(rng);
  if (symmetric) {
    for (int j = 0; j < n; ++j)
      for (int i = j + 1; i < n; ++i) m(i, j) = m(j, i);
  }
  return m;
}

}  // namespace

class EigenCross : public ::testing::TestWithParam<int> {};

TEST_P(EigenCross, SymmetricEigenDecompositionAgrees) {
  const int n = GetParam();
  std::mt19937 rng(1000 + n);
  for (int trial = 0; trial < 3; ++trial) {
    const Eigen::MatrixXd m = random_matrix(rng, n, true);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(m);
    const Eigen::VectorXd ev = es.eigenvalues();  // ascending
    const double scale = std::max(std::fabs(ev(0)), std::fabs(ev(n - 1)));

    // Eigenvalues and vectors in a larger array than the matrix.
    const int np = n + 3;
    std::vector<float> A = to_float(m, np), D(n), V(static_cast<std::size_t>(np) * n);
    const std::vector<float> A0 = A;
    MEIGNS(A, D, V, n, np);
    EXPECT_EQ(A, A0) << "the matrix is given back";

    for (int k = 0; k < n; ++k) {
      // Descending order against Eigen's ascending one.
      EXPECT_NEAR(D[k], ev(n - 1 - k), 2e-5 * scale * n) << "n " << n << " k " << k;
      Eigen::VectorXd v(n);
      for (int i = 0; i < n; ++i) v(i) = V[static_cast<std::size_t>(k) * np + i];
      EXPECT_NEAR(v.norm(), 1.0, 1e-4);
      // Residual of A v = lambda v.
      EXPECT_LT((m * v - D[k] * v).norm(), 1e-4 * scale * std::sqrt(n)) << "n " << n << " k " << k;
      // Where the eigenvalue is well separated, the vector agrees up to sign.
      double gap = 1e300;
      for (int l = 0; l < n; ++l)
        if (l != n - 1 - k) gap = std::min(gap, std::fabs(ev(l) - ev(n - 1 - k)));
      if (gap > 1e-2 * scale) {
        EXPECT_GT(std::fabs(v.dot(es.eigenvectors().col(n - 1 - k))), 1.0 - 1e-3);
      }
    }
  }
}

TEST_P(EigenCross, LuInverseDeterminantAndSolveAgree) {
  const int n = GetParam();
  std::mt19937 rng(2000 + n);
  for (int trial = 0; trial < 3; ++trial) {
    const Eigen::MatrixXd m = random_matrix(rng, n, false);
    Eigen::PartialPivLU<Eigen::MatrixXd> lu(m);
    const double det = lu.determinant();
    const Eigen::MatrixXd inv = lu.inverse();
    const double cond = m.norm() * inv.norm();

    std::vector<float> A = to_float(m, n);
    const float d = DETM(A, n, n);
    EXPECT_NEAR(d, det, std::fabs(det) * 1e-6 * cond * n) << "n " << n;

    std::vector<float> Ainv(static_cast<std::size_t>(n) * n);
    MINV(A, Ainv, n, n, n);
    const double tol = 1e-6 * cond * inv.cwiseAbs().maxCoeff() * n;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) EXPECT_NEAR(Ainv[static_cast<std::size_t>(j) * n + i], inv(i, j), tol);

    // One right-hand side through LUDCMP and LUBKSB, with leading zeros.
    Eigen::VectorXd b = Eigen::VectorXd::Zero(n);
    for (int i = n / 2; i < n; ++i) b(i) = 1.0 + i;
    const Eigen::VectorXd x = lu.solve(b);
    std::vector<float> lu_a = A, rhs(n);
    for (int i = 0; i < n; ++i) rhs[i] = static_cast<float>(b(i));
    std::vector<int> indx(n);
    float parity;
    LUDCMP(lu_a, n, n, indx, parity);
    LUBKSB(lu_a, n, n, indx, rhs);
    const double xtol = 1e-6 * cond * x.cwiseAbs().maxCoeff() * n;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(rhs[i], x(i), xtol) << "n " << n << " i " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, EigenCross, ::testing::Values(2, 3, 4, 7, 20, 60));

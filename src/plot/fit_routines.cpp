// Model fitting of the plotting program.  The engine is the published
// Levenberg-Marquardt method (curvature matrix and gradient from the
// weighted residuals, Gauss-Jordan solution with full pivoting, covariance
// spread back over held parameters) in single precision, with every
// derivative a central difference of step 0.01 |a| (0.01 when |a| < 1e-5).
// A singular system ends the fit with a message instead of dividing by
// the zero pivot.
#include "plot/fit_routines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "plot/table_common.h"
#include "plot/table_routines.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/nr_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace FIT_ROUTINES {

namespace {

using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::svar;

// Matrices are stored by columns with this fixed stride, whatever the number of parameters in use:
// element (2, 3) sits at 2 * 50 + 1 = 101. Every accessor that works on the same array must keep
// the stride.
constexpr int MA = 50;          // parameters the matrices hold
constexpr int NPRMMAX2 = 100;   // parameters the driver accepts
// Also the row stride of the work array W in ACT72, so point i starts at (i - 1) * 3 even when
// fewer X values are used.
constexpr int LDW = 3;          // X values per row of the multi-X command
constexpr float SQRT2PI = 2.5066283f;
constexpr float TWOPI = 6.2831855f;
constexpr float DEG = 0.017453292f;

void log(std::string_view text) { velk::units::write_line(6, text); }

// Parameters are numbered from 1 in the model formulas and in the user's lists; the shift to a
// 0-based index is made here.
float a(std::span<const float> A, int i) { return A[static_cast<std::size_t>(i - 1)]; }

// The table's X column and point count, read by LJ1's partition sums.
float GETMEX(int i) { return TABLE_COMMON::TABLE(i, ivar(37, 1)); }
int NGETMENPNTS() { return ivar(61); }

// Z(p, q) over the table rows with a positive X value.
float zsum(float p, float q, float e5, float e6) {
  // A column number outside the table gives a sum of 0 instead of a read beyond the columns.
  const int np = NGETMENPNTS(), xc = ivar(37, 1);
  if (xc < 1 || xc > TABLE_COMMON::NCLM) return 0.0f;
  float z = 0.0f;
  for (int i = 1; i <= np; ++i) {
    const float xi = GETMEX(i);
    // Rows with x <= 0 are left out because the powers of x, with fitted exponents, divide by zero
    // at 0 and are undefined for most negative x.
    if (xi > 0.0f) z += std::exp(q / std::pow(xi, e6) - p / std::pow(xi, e5));
  }
  return z;
}

// Component sums of the multiple Gaussians: weights, means and deviations
// of m = nprm/3 components (the last weight 1 minus the others).
float polygauss(float x, std::span<const float> A, int nprm, bool periodic) {
  // Parameter 1 is the overall scale and the components follow. With nprm = 6, m = 2: w1, mean1,
  // s1 are parameters 2, 3, 4 and mean2, s2 are 5, 6, the second weight being implied. With nprm =
  // 3 a single component of weight 1 remains.
  const int m = nprm / 3;
  float wsum = 0.0f, y = 0.0f;
  for (int k = 1; k <= m; ++k) {
    float w, mean, s;
    if (k < m) {
      w = a(A, 3 * k - 1), mean = a(A, 3 * k), s = a(A, 3 * k + 1);
      // The running sum must be complete before the last component is reached, as that one takes
      // its weight from it.
      wsum += w;
    } else {
      w = 1.0f - wsum, mean = a(A, 3 * m - 1), s = a(A, 3 * m);
    }
    // The periodic form takes the distance to the mean from DIFFDEG, so x and the means are angles
    // in degrees; everything after this line is common to both forms.
    const float d = periodic ? ALGEBRA_ROUTINES::DIFFDEG(x, mean) : x - mean;
    y += w / (s * SQRT2PI) * std::exp(-0.5f * (d / s) * (d / s));
  }
  return a(A, 1) * y;
}

// The two-angle models: blocks of weights, mean pairs, deviation pairs
// and correlations of m = nprm/6 components.
float binormal(std::span<const float> X, std::span<const float> A, int nprm, bool periodic) {
  // Layout for nprm = 12, m = 2: 1 is the scale, 2 the first weight, 3-4 and 5-6 the mean pairs,
  // 7-8 and 9-10 the deviation pairs, 11 and 12 the correlations. With m = 1 there is no weight
  // entry and the means start at 2.
  const int m = nprm / 6;
  float wsum = 0.0f, y = 0.0f;
  for (int k = 1; k <= m; ++k) {
    float w;
    if (k < m) w = a(A, 1 + k), wsum += w;
    else w = 1.0f - wsum;
    const float m1 = a(A, m + 2 * k - 1), m2 = a(A, m + 2 * k);
    const float s1 = a(A, 3 * m + 2 * k - 1), s2 = a(A, 3 * m + 2 * k);
    const float rho = a(A, 5 * m + k);
    // The correlation must stay strictly between -1 and 1: r2 is a divisor and stands under a
    // square root in both forms below.
    const float r2 = 1.0f - rho * rho;
    // Both branches measure the angles with DIFFDEG. The flag chooses between an ordinary
    // bivariate Gaussian in degrees and a form in cosines and sines that repeats with the full
    // turn.
    if (!periodic) {
      const float d1 = ALGEBRA_ROUTINES::DIFFDEG(X[0], m1) / s1, d2 = ALGEBRA_ROUTINES::DIFFDEG(X[1], m2) / s2;
      y += w / (TWOPI * s1 * s2 * std::sqrt(r2)) * std::exp(-(d1 * d1 - 2.0f * rho * d1 * d2 + d2 * d2) / (2.0f * r2));
    } else {
      // Angles and deviations go to radians here, so the density is per square radian. For the
      // same parameters and small differences it is about 1 / DEG^2 = 3283 times the value of the
      // other branch, which the fitted scale has to take up.
      const float D1 = ALGEBRA_ROUTINES::DIFFDEG(X[0], m1) * DEG, D2 = ALGEBRA_ROUTINES::DIFFDEG(X[1], m2) * DEG;
      const float g1 = s1 * DEG, g2 = s2 * DEG;
      // For small angles 1 - cos(D) is close to D^2 / 2 and sin(D) to D, so the exponent goes over
      // into that of the ordinary bivariate Gaussian.
      y += w / (TWOPI * g1 * g2 * std::sqrt(r2)) *
           std::exp(-((1.0f - std::cos(D1)) / (g1 * g1) + (1.0f - std::cos(D2)) / (g2 * g2) -
                      rho * std::sin(D1) * std::sin(D2) / (g1 * g2)) /
                    r2);
    }
  }
  return a(A, 1) * y;
}

// The fraction multiplying (A2 - A1) is the smaller root f of A3 f^2 - s f + x = 0 with s = A3 + x
// + A4. For A3 = A4 = x = 1, s = 3 and f = (3 - sqrt(9 - 4)) / 2 = 0.382. A3 is a divisor and must
// not be 0.
float FITDISF(std::span<const float> X, int, std::span<const float> A, int) {
  const float x = X[0], s = a(A, 3) + x + a(A, 4), t1 = 4.0f * a(A, 3) * x, t2 = s * s;
  // With x, A3 and A4 all positive, s^2 exceeds (A3 + x)^2, which is at least 4 A3 x, so apart
  // from rounding this test needs a zero or negative value, such as a trial step can produce. The
  // values are printed before the stop.
  if (t2 <= t1) {
    log("fitdisf__E> tmp2sq .le. tmp1: " + velk::fmt_G(t2, 15, 5) + velk::fmt_G(t1, 15, 5));
    GREVO::STOP(velk::fmt_G(x, 15, 5) + velk::fmt_G(a(A, 1), 15, 5) + velk::fmt_G(a(A, 2), 15, 5) +
                               velk::fmt_G(a(A, 3), 15, 5) + velk::fmt_G(a(A, 4), 15, 5));
  }
  return a(A, 1) + (a(A, 2) - a(A, 1)) * (s - std::sqrt(t2 - t1)) / (2.0f * a(A, 3));
}
// These four wrappers give the shared sums the common Model signature. The parameter count n is
// passed on because it fixes the number of components; the number of X values is not used.
float FITPOLYGAUSS(std::span<const float> X, int, std::span<const float> A, int n) { return polygauss(X[0], A, n, false); }
float FITPOLYGAUSS2(std::span<const float> X, int, std::span<const float> A, int n) { return polygauss(X[0], A, n, true); }
// The two-angle sum reads X[0] and X[1], so a row handed to this model must hold at least two
// values.
float FITPOLYGAUSS3(std::span<const float> X, int, std::span<const float> A, int n) { return binormal(X, A, n, false); }
float FITPOLYGAUSS4(std::span<const float> X, int, std::span<const float> A, int n) { return binormal(X, A, n, true); }
// Takes the logarithm of the finished Gaussian, so parameter 2, the deviation, must be positive;
// parameter 3 becomes a plain additive constant.
float FITLOGNORMAL(std::span<const float> X, int nx, std::span<const float> A, int n) {
  return std::log(FITNORMAL(X, nx, A, n));
}
// The exponent is a fitted value and so rarely a whole number; x must then not be negative, as pow
// gives NaN for a negative base with a fractional exponent.
float FITEXPONENTIAL(std::span<const float> X, int, std::span<const float> A, int) {
  return a(A, 1) + std::exp(a(A, 2) + a(A, 3) * std::pow(X[0], a(A, 4)));
}
// The constant is tied to the exponential so that the curve passes through 1 at x = 0 when A3 is
// positive: (1 - e^a) + e^a = 1.
float FITEXPONENTIAL2(std::span<const float> X, int, std::span<const float> A, int) {
  return (1.0f - std::exp(a(A, 1))) + std::exp(a(A, 1) + a(A, 2) * std::pow(X[0], a(A, 3)));
}
// One parameter serves as both plateau and decay length, so the curve leaves 0 with slope 1
// whatever A1 is, and for positive A1 levels off at A1.
float FITEXPONENTIAL3(std::span<const float> X, int, std::span<const float> A, int) {
  return a(A, 1) * (1.0f - std::exp(-X[0] / a(A, 1)));
}
// For positive A1 the area over x >= 0 is 1, so this suits data that are already normalized.
float FITEXPONENTIAL4(std::span<const float> X, int, std::span<const float> A, int) {
  return (1.0f / a(A, 1)) * std::exp(-X[0] / a(A, 1));
}
// A decay from the origin A1 with length A2 and a free area A3; FITEXPONENTIAL6 is the same curve
// with the area held at 1. Neither cuts the curve off below the origin.
float FITEXPONENTIAL5(std::span<const float> X, int, std::span<const float> A, int) {
  return (a(A, 3) / a(A, 2)) * std::exp(-(X[0] - a(A, 1)) / a(A, 2));
}
float FITEXPONENTIAL6(std::span<const float> X, int, std::span<const float> A, int) {
  return (1.0f / a(A, 2)) * std::exp(-(X[0] - a(A, 1)) / a(A, 2));
}
// Parameter 3 is the constant and parameter 4 the slope inside the logarithm; A3 + A4 x must be
// positive at every point.
float FITLOGARITHMIC(std::span<const float> X, int, std::span<const float> A, int) {
  return a(A, 1) + a(A, 2) * std::log(a(A, 3) + a(A, 4) * X[0]);
}

// The order matters: ACT53 picks models by position, and FIND_MODEL falls back on entry 1 and
// returns the first match. After the function come the number of X values, the fixed parameter
// count and the block size. A count of 0 with a block size of 3 or 6 means that the number of
// initial values decides how many components there are.
const std::array<ModelInfo, NMODELS> TABLE_OF_MODELS = {{
    {"LJ1", FITLJ1, 1, 6, 0, "Fit to a LJ1 expression: ", "  y = (a-c)/x^e - (b-d)/x^f + Ln Z(a,b)/Z(c,d)"},
    {"DISSOCIATION", FITDISF, 1, 4, 0, "Fit to a Kd expression: ", "  y = Fo + (Fm-Fo) * ... "},
    {"POLYNOMIAL", FITPOLY, 1, 7, 0, "Fit to a polynomial: ", "  y = a + bx + cx^2 + dx^3 + ex^4 + fx^5 + gx^6"},
    {"POWER", FITPOWER, 1, 3, 0, "Fit to a power law: ", "  y = a + bx^c"},
    {"NORMAL", FITNORMAL, 1, 3, 0, "Fit to a Gaussian: ", "y = exp(c) 1/(Sqrt[2 Pi] b) exp{-0.5*[(x-a)/b)^2]}"},
    {"POLYGAUSS", FITPOLYGAUSS, 1, 0, 3, "Fit to a multiple Gaussian (Sum_i w_i=1):",
     "y = a * {Sum_i w_i * Gauss[mean_i, stdev_i]}"},
    {"POLYGAUSS360", FITPOLYGAUSS2, 1, 0, 3, "Fit to a multiple 360 Gaussian (Sum_i w_i=1):",
     "y = a * {Sum_i w_i * Gauss[mean_i, stdev_i]}"},
    {"BINORMAL360", FITPOLYGAUSS3, 2, 0, 6, "Fit to a multiple 360 binormal (Sum_i w_i=1):", ""},
    {"LOG-NORMAL", FITLOGNORMAL, 1, 3, 0, "Fit to a logarithm of Gaussian:",
     "y = c+Ln{1/(Sqrt[2 Pi] b) - 0.5*[(x-a)/b)^2]}"},
    {"EXPONENTIAL", FITEXPONENTIAL, 1, 4, 0, "Fit to an exponential:", "y = a + exp[b + c x^d]"},
    {"EXPONENTIAL2", FITEXPONENTIAL2, 1, 3, 0, "Fit to an exponential:", "y = (1-exp[a]) + exp[a + b x^c]"},
    {"EXPONENTIAL3", FITEXPONENTIAL3, 1, 1, 0, "Fit to an exponential:", "y = a [1 - exp(-x/a)]"},
    {"EXPONENTIAL4", FITEXPONENTIAL4, 1, 1, 0, "Fit to an exponential:", "y = 1/a * exp[-x/a]"},
    {"EXPONENTIAL5", FITEXPONENTIAL5, 1, 3, 0, "Fit to an exponential:", "y = c/b exp(-(x-a)/b)]"},
    {"EXPONENTIAL6", FITEXPONENTIAL6, 1, 2, 0, "Fit to an exponential:", "y = 1/b  exp(-(x-a)/b)]"},
    {"LOGARITHMIC", FITLOGARITHMIC, 1, 4, 0, "Fit to a logarithm: ", "  y = a + b ln(d + c x)"},
    {"BIPERIODIC", FITPOLYGAUSS4, 2, 0, 6, "Fit to a true multiple 360 binormal (Sum_i w_i=1):", ""},
}};

// The engine's state within one fit.
struct Engine {
  // These are views, not copies: the caller's arrays must stay in place for the whole fit.
  std::span<const float> X, Y, sig;
  int nx = 1, ldx = 1, npnt = 0, nprm = 0, mfit = 0;
  Model fn = nullptr;
  // One flag per parameter, nonzero when it is varied. The matrices and vectors below are packed
  // to the mfit varied parameters, while A and atry keep all nprm places.
  std::vector<int> ia;
  // alpha and beta belong to the last accepted parameters. covar and da are reused within a step:
  // first the damped system, then its inverse and the parameter step, then the curvature and
  // gradient at the trial point.
  std::vector<float> alpha, covar, beta, da, atry;  // matrices MA x MA by columns
  // Chi^2 of the last accepted parameters, the value a trial point has to beat.
  float ochisq = 0.0f;
  float& AL(int i, int j) { return alpha[static_cast<std::size_t>((j - 1) * MA + (i - 1))]; }
  float& CV(int i, int j) { return covar[static_cast<std::size_t>((j - 1) * MA + (i - 1))]; }
  // X holds the values of one point side by side, ldx apart from point to point: with ldx = 3 and
  // nx = 2, point 2 is elements 3 and 4.
  std::span<const float> row(int i) const {
    return X.subspan(static_cast<std::size_t>((i - 1) * ldx), static_cast<std::size_t>(nx));
  }
};

// The parameter is changed in place and put back, so A must be writable but is unchanged on
// return. At a = 2 the step is 0.02 and the result is (f(2.02) - f(1.98)) / 0.04; at a = 0 the
// step is 0.01.
float DFUNC(std::span<const float> x, int nx, std::span<float> A, int nprm, int i, Model fn) {
  float& p = A[static_cast<std::size_t>(i - 1)];
  const float a0 = p;
  const float h = std::fabs(a0) < 1.0e-5f ? 0.01f : std::fabs(0.01f * a0);
  p = a0 - h;
  const float y1 = fn(x, nx, A, nprm);
  p = a0 + h;
  const float y2 = fn(x, nx, A, nprm);
  // Restored from the saved value, not by subtracting h, so that repeated calls leave no rounding
  // drift in the parameter.
  p = a0;
  return (y2 - y1) / (2.0f * h);
}

// Builds the curvature matrix, the gradient vector and chi^2 at the parameters A in one pass over
// the points. The targets are arguments because MRQMIN calls this for the accepted state (alpha,
// beta) and for a trial point (covar, da).
void MRQCOF(Engine& e, std::span<float> A, float& chisq, std::vector<float>& al, std::vector<float>& be) {
  auto AL = [&](int i, int j) -> float& { return al[static_cast<std::size_t>((j - 1) * MA + (i - 1))]; };
  for (int j = 1; j <= e.mfit; ++j) {
    for (int k = 1; k <= j; ++k) AL(j, k) = 0.0f;
    be[static_cast<std::size_t>(j - 1)] = 0.0f;
  }
  chisq = 0.0f;
  // Places of held parameters are not filled by MODDER and not read below.
  std::vector<float> dyda(static_cast<std::size_t>(e.nprm));
  for (int i = 1; i <= e.npnt; ++i) {
    const auto x = e.row(i);
    float ymod = 0.0f;
    MODDER(x, e.nx, A, e.nprm, ymod, dyda, e.fn, e.ia);
    const float s = e.sig[static_cast<std::size_t>(i - 1)];
    // Each point is weighted by 1 / s^2, so a deviation of 0 would make the sums infinite or NaN.
    const float sig2i = 1.0f / (s * s);
    const float dy = e.Y[static_cast<std::size_t>(i - 1)] - ymod;
    // l and m run over all parameters, j and k over the varied ones. With parameter 2 of 3 held, l
    // = 3 gives j = 2 and adds to elements (2, 1) and (2, 2).
    int j = 0;
    for (int l = 1; l <= e.nprm; ++l) {
      if (!e.ia[static_cast<std::size_t>(l - 1)]) continue;
      ++j;
      // The matrix uses products of first derivatives alone; second derivatives of the model do
      // not enter.
      const float wt = dyda[static_cast<std::size_t>(l - 1)] * sig2i;
      int k = 0;
      for (int m = 1; m <= l; ++m)
        if (e.ia[static_cast<std::size_t>(m - 1)]) AL(j, ++k) += wt * dyda[static_cast<std::size_t>(m - 1)];
      be[static_cast<std::size_t>(j - 1)] += dy * wt;
    }
    chisq += dy * dy * sig2i;
  }
  // The loop above fills the lower triangle; the elimination reads the full matrix, so it is
  // mirrored here.
  for (int j = 2; j <= e.mfit; ++j)
    for (int k = 1; k < j; ++k) AL(k, j) = AL(j, k);
}

// Gauss-Jordan elimination with full pivoting of the n x n matrix m
// (leading dimension MA) and the right-hand side b; false when singular.
bool GAUSSJ(std::vector<float>& mat, int n, std::vector<float>& b) {
  // On success mat has been replaced by its inverse and b by the solution; MRQMIN needs both, the
  // solution as the step and the inverse as the covariance. On failure both are left partly
  // reduced.
  auto M = [&](int i, int j) -> float& { return mat[static_cast<std::size_t>((j - 1) * MA + (i - 1))]; };
  std::vector<int> indxc(static_cast<std::size_t>(n) + 1), indxr(indxc.size()), ipiv(indxc.size(), 0);
  // Each pass takes the largest remaining element, in a row and column not yet used, as the pivot,
  // which keeps rounding errors small.
  for (int i = 1; i <= n; ++i) {
    float big = 0.0f;
    int irow = 0, icol = 0;
    for (int j = 1; j <= n; ++j) {
      if (ipiv[static_cast<std::size_t>(j)] == 1) continue;
      for (int k = 1; k <= n; ++k) {
        if (ipiv[static_cast<std::size_t>(k)] == 0) {
          // The >= lets an element of size 0 be chosen, so an all-zero remainder still yields a
          // position and is then caught by the zero pivot test.
          if (std::fabs(M(j, k)) >= big) big = std::fabs(M(j, k)), irow = j, icol = k;
        } else if (ipiv[static_cast<std::size_t>(k)] > 1) {
          return false;
        }
      }
    }
    // No position was found: comparisons with NaN are false, so this happens when all the
    // remaining elements are NaN.
    if (icol == 0) return false;
    ++ipiv[static_cast<std::size_t>(icol)];
    // The row exchange brings the pivot onto the diagonal. The right-hand side goes along; the
    // exchange is recorded so that the inverse can be put in order at the end.
    if (irow != icol) {
      for (int l = 1; l <= n; ++l) std::swap(M(irow, l), M(icol, l));
      std::swap(b[static_cast<std::size_t>(irow - 1)], b[static_cast<std::size_t>(icol - 1)]);
    }
    indxr[static_cast<std::size_t>(i)] = irow;
    indxc[static_cast<std::size_t>(i)] = icol;
    if (M(icol, icol) == 0.0f) return false;
    const float pivinv = 1.0f / M(icol, icol);
    // Setting the pivot to 1 before scaling its row lets the inverse grow in the place of the
    // matrix. For a 1 x 1 system 4 x = 8 the element becomes 1 * 0.25 = 0.25 and b becomes 2.
    M(icol, icol) = 1.0f;
    for (int l = 1; l <= n; ++l) M(icol, l) *= pivinv;
    b[static_cast<std::size_t>(icol - 1)] *= pivinv;
    for (int ll = 1; ll <= n; ++ll) {
      if (ll == icol) continue;
      const float dum = M(ll, icol);
      // Cleared before the subtraction for the same reason: the column then receives its part of
      // the inverse instead of a plain 0.
      M(ll, icol) = 0.0f;
      for (int l = 1; l <= n; ++l) M(ll, l) -= M(icol, l) * dum;
      b[static_cast<std::size_t>(ll - 1)] -= b[static_cast<std::size_t>(icol - 1)] * dum;
    }
  }
  // Row exchanges of the matrix are column exchanges of its inverse, and they must be undone in
  // reverse order. The solution b is already in the order of the unknowns.
  for (int l = n; l >= 1; --l) {
    const int r = indxr[static_cast<std::size_t>(l)], c = indxc[static_cast<std::size_t>(l)];
    if (r != c)
      for (int k = 1; k <= n; ++k) std::swap(M(k, r), M(k, c));
  }
  return true;
}

// Moves the packed mfit x mfit covariance to the places of the varied parameters. With parameter 2
// of 3 held, row and column 2 of the packed matrix change places with the zeroed 3, leaving the
// variance of parameter 3 at (3, 3) and zeros for parameter 2.
void COVSRT(Engine& e) {
  for (int i = e.mfit + 1; i <= e.nprm; ++i)
    for (int j = 1; j <= i; ++j) e.CV(i, j) = e.CV(j, i) = 0.0f;
  int k = e.mfit;
  // Working down from the last parameter keeps k <= j, so a packed row is moved before its place
  // is needed by another.
  for (int j = e.nprm; j >= 1; --j) {
    if (!e.ia[static_cast<std::size_t>(j - 1)]) continue;
    for (int i = 1; i <= e.nprm; ++i) std::swap(e.CV(i, k), e.CV(i, j));
    for (int i = 1; i <= e.nprm; ++i) std::swap(e.CV(k, i), e.CV(j, i));
    --k;
  }
}

// One step; false when the system is singular.
bool MRQMIN(Engine& e, std::span<float> A, float& chisq, float& alamda) {
  // alamda selects the phase: negative sets up the state and then goes on to take a first step,
  // positive takes one step, exactly 0 yields the covariance. The set-up must come first, as it
  // fills the packed matrix and ochisq.
  if (alamda < 0.0f) {
    e.mfit = static_cast<int>(std::count_if(e.ia.begin(), e.ia.end(), [](int v) { return v != 0; }));
    alamda = 0.001f;
    MRQCOF(e, A, chisq, e.alpha, e.beta);
    e.ochisq = chisq;
    // Held parameters are not touched in atry later on, so they must get their values from this
    // copy.
    e.atry.assign(A.begin(), A.end());
  }
  for (int j = 1; j <= e.mfit; ++j) {
    for (int k = 1; k <= e.mfit; ++k) e.CV(j, k) = e.AL(j, k);
    // The damping scales the diagonal. A small alamda gives nearly the full Gauss-Newton step; a
    // large one gives a short step down the gradient, with 0.001 turning a diagonal of 5 into
    // 5.005.
    e.CV(j, j) = e.AL(j, j) * (1.0f + alamda);
    e.da[static_cast<std::size_t>(j - 1)] = e.beta[static_cast<std::size_t>(j - 1)];
  }
  if (!GAUSSJ(e.covar, e.mfit, e.da)) return false;
  // Undamped, the inverse of the curvature matrix is the covariance itself. No step is taken, so A
  // and chisq stay as they were.
  if (alamda == 0.0f) {
    COVSRT(e);
    return true;
  }
  // The step is packed, so j advances for varied parameters alone.
  int j = 0;
  for (int l = 1; l <= e.nprm; ++l)
    if (e.ia[static_cast<std::size_t>(l - 1)])
      e.atry[static_cast<std::size_t>(l - 1)] = A[static_cast<std::size_t>(l - 1)] + e.da[static_cast<std::size_t>(j++)];
  // The solved system is no longer needed, so its storage takes the curvature and gradient of the
  // trial point; if the step is accepted they are copied instead of being computed again.
  MRQCOF(e, e.atry, chisq, e.covar, e.da);
  // The comparison is strict: an equal or NaN chi^2 counts as a failed step.
  if (chisq < e.ochisq) {
    alamda *= 0.1f;
    e.ochisq = chisq;
    for (int jj = 1; jj <= e.mfit; ++jj) {
      for (int k = 1; k <= e.mfit; ++k) e.AL(jj, k) = e.CV(jj, k);
      e.beta[static_cast<std::size_t>(jj - 1)] = e.da[static_cast<std::size_t>(jj - 1)];
    }
    std::copy(e.atry.begin(), e.atry.end(), A.begin());
  } else {
    // A, alpha and beta still describe the old point, so the next call just solves the same system
    // with ten times the damping. chisq goes back to the accepted value, which LSQFIT sees as no
    // change.
    alamda *= 10.0f;
    chisq = e.ochisq;
  }
  return true;
}

// Integer or real keyword k with its values.
TYPES::INTVARS& ints(int k) { return TOP_COMMON::VARS.INTS.DAT(k); }
TYPES::REALVARS& reals(int k) { return TOP_COMMON::VARS.REALS.DAT(k); }

// The varied-parameter list of integer keyword 68.
std::vector<int> param_list() {
  // An empty result stands for no selection; LSQFIT then varies every parameter.
  std::vector<int> l;
  const auto& v = ints(68);
  for (int i = 1; i <= v.NVAL; ++i) l.push_back(v.VAL(i));
  // A free-size keyword without values holds the one value 0: no list.
  if (l.size() == 1 && l[0] == 0) l.clear();
  return l;
}
void store_list(const std::vector<int>& l) {
  auto& v = ints(68);
  ALLOC_ROUTINES::SETDIM1INTVARS(v, static_cast<int>(l.size()), "fit");
  for (std::size_t i = 0; i < l.size(); ++i) ALLOC_ROUTINES::SET1INTVARS(v, static_cast<int>(i) + 1, l[i], "fit");
}
// For the block models the number of values here also sets the number of parameters.
std::vector<float> initial_values() {
  std::vector<float> l;
  const auto& v = reals(75);
  for (int i = 1; i <= v.NVAL; ++i) l.push_back(v.VAL(i));
  return l;
}

// Standard deviations: column S when it is a table column, else the column
// after the table's (stored back); true when the user gave them.
bool sigma_column(int& s) {
  s = ivar(40);
  if (s >= 1 && s <= TABLE_COMMON::NCLM) return true;
  // This column lies just beyond the counted ones and serves as work space: with the flag false
  // LSQFIT fills it with 1, giving every point the same weight.
  s = TABLE_COMMON::NCLM + 1;
  velk::frame::set_ivar(40, s, "act53");
  if (s > TABLE_COMMON::MAXCLM) GREVO::STOP("act53___E> increase maxclm: " + velk::fmt_I(TABLE_COMMON::MAXCLM, 4));
  return false;
}

// Grid switch: room for the grid's rows and the x and y columns counted.
void grid_rows(bool grid, int np, int ngrid) {
  if (!grid) return;
  // The grid step divides by ngrid - 1, so a single point would divide by zero.
  if (ngrid < 2) GREVO::STOP("act53", "a grid needs at least 2 points (integer 43): " + std::to_string(ngrid));
  const int n = std::max(np, ngrid);
  if (n > TABLE_COMMON::MAXPNT) GREVO::STOP("act53___E> Increase MAXPNT");
  // Output columns may lie beyond those read so far. Counting them here lets the column checks
  // that the commands make afterwards accept them.
  TABLE_COMMON::NCLM = std::max({TABLE_COMMON::NCLM, ivar(37, 1), ivar(37, 2)});
}

// Persisting storage of a fit command.
struct FitStore {
  std::vector<float> A = std::vector<float>(MA);
  FitResult r;
};

// One fit of model m and its report: false when it failed.
bool one_fit(const ModelInfo& m, std::span<float> X, int nxgiven, int ldx, int yc, int sc, bool sigflag, int& np,
             FitStore& st, bool two_d) {
  const std::vector<float> init = initial_values();
  const int ninit = static_cast<int>(init.size());
  std::vector<int> list = param_list();
  int nprm = m.nprm;
  // Block models take as many parameters as there are initial values: 6 values for POLYGAUSS mean
  // two components. Their list and X count do not go through CHKPRM.
  if (m.block) {
    nprm = ninit;
    if (ninit % m.block != 0) log("fit_____E> wrong number of params: " + velk::fmt_I(ninit, 4));
  } else {
    // CHKPRM sets nidx to 0 when the list is longer than the parameters; comparing it with the
    // list, which is still filled, tells that case from a list that was empty from the start.
    int nidx = static_cast<int>(list.size());
    CHKPRM(ninit, nprm, nidx, m.nx, nxgiven);
    if (nidx == 0 && !list.empty()) {
      // As the message says, the fit then varies nothing: the keyword's
      // list is emptied, and a list of the one entry 0 holds every
      // parameter at its initial value.
      log("      no param will be fitted");
      store_list({});
      list = {0};
    }
  }
  if (nprm > MA) GREVO::STOP("lsqfit", "more parameters than the fit holds (" + std::to_string(MA) + "): " + std::to_string(nprm));
  // Rows are requested before col makes its spans, since a span keeps a bare pointer into the
  // table.
  TABLE_ROUTINES::TABLE_ROWS(std::max(np, 1));
  auto col = [&](int c) { return std::span<float>(&TABLE_COMMON::TABLE(1, c), static_cast<std::size_t>(TABLE_COMMON::TABLE.ubound(1))); };
  st.A.assign(static_cast<std::size_t>(std::max(nprm, 1)), 0.0f);
  // Noted before the fit because LSQFIT fills an empty list with all the parameter numbers.
  const bool was_empty = list.empty();
  std::vector<float> ivals(init.begin(), init.end());
  // LSQFIT copies nprm initial values, so the array must be at least that long.
  ivals.resize(static_cast<std::size_t>(std::max(nprm, 0)), 0.0f);
  // Keyword 76 holds the relative tolerance first and the absolute one second, while LSQFIT
  // expects the absolute one first.
  if (!LSQFIT(X, m.nx, ldx, col(yc), col(sc), np, ivals, st.A, list, nprm, m.fn, rvar(76, 2), rvar(76, 1), sigflag,
              1.0e20f, 100, st.r))
    return false;
  if (was_empty) store_list(list);
  // The fitted curve into the Y column.
  const bool grid = lvar(40);
  const int ngrid = ivar(43);
  // The grid may be longer than the data. The Y span is made anew by col after this call instead
  // of being kept from before it.
  if (grid) TABLE_ROUTINES::TABLE_ROWS(std::max(np, ngrid));
  // The curve overwrites the Y column. The one-variable form takes its range from entries 1 and 3
  // of real keyword 32; the two-variable form takes entries 1 and 2 as the start point and 3 and 4
  // as the end point.
  if (!two_d)
    GETY(X, ldx, st.A, nprm, m.fn, col(yc), np, rvar(32, 1), rvar(32, 3), ngrid, grid);
  else
    GETY2(X, ldx, st.A, nprm, m.fn, col(yc), np, rvar(32, 1), rvar(32, 2), rvar(32, 3), rvar(32, 4), ngrid, grid);
  // GETY and GETY2 set np to the grid size in grid mode, so the stored point count follows the new
  // rows.
  velk::frame::set_ivar(61, np, "fit");
  WRRES(m, np, nprm, list, ivals, st.A, st.r, 1.0e20f, m.nx, sigflag);
  return true;
}

}  // namespace

// Parameters 1 and 2 belong to the first partition sum, 3 and 4 to the second, and the exponents 5
// and 6 are shared. Each evaluation walks the table twice: with 100 points and 6 varied
// parameters, one pass of MRQCOF makes 1300 evaluations and visits 260000 rows.
float FITLJ1(std::span<const float> X, int, std::span<const float> A, int) {
  const float x = X[0];
  // Keeps zero and negative x away from the powers, in line with the rows that zsum leaves out.
  if (x <= 0.0f) return 9.9e32f;
  // The partition sums are recomputed at every evaluation: they then always
  // follow the parameters and the table.
  const float z1 = zsum(a(A, 1), a(A, 2), a(A, 5), a(A, 6)), z2 = zsum(a(A, 3), a(A, 4), a(A, 5), a(A, 6));
  return (a(A, 1) - a(A, 3)) / std::pow(x, a(A, 5)) - (a(A, 2) - a(A, 4)) / std::pow(x, a(A, 6)) + std::log(z1 / z2);
}
// As in FITEXPONENTIAL, a fitted exponent calls for x that is not negative.
float FITPOWER(std::span<const float> X, int, std::span<const float> A, int) {
  return a(A, 1) + a(A, 2) * std::pow(X[0], a(A, 3));
}
// The area is exp(A3), so it stays positive whatever step the fit takes. With A2 = 1 and A3 = 0
// the peak is 1 / 2.5066 = 0.399.
float FITNORMAL(std::span<const float> X, int, std::span<const float> A, int) {
  const float d = (X[0] - a(A, 1)) / a(A, 2);
  return std::exp(a(A, 3)) / (a(A, 2) * SQRT2PI) * std::exp(-0.5f * d * d);
}
float FITPOLY(std::span<const float> X, int, std::span<const float> A, int) {
  const float x = X[0];
  float y = 0.0f;
  // Horner's scheme from the highest coefficient down. For coefficients 1, 2, 3 and zeros at x =
  // 2, y runs 3, then 3 * 2 + 2 = 8, then 8 * 2 + 1 = 17.
  for (int i = 7; i >= 1; --i) y = y * x + a(A, i);
  return y;
}

// k counts from 1 and is not checked; the 0 that FIND_MODEL returns for an unknown word must be
// handled before calling this.
const ModelInfo& MODEL(int k) { return TABLE_OF_MODELS[static_cast<std::size_t>(k - 1)]; }

int FIND_MODEL(std::string_view word) {
  std::string w(velk::trimmed(word));
  STRING_ROUTINES::UPPER(w);
  // An empty word selects the first model, LJ1.
  if (w.empty()) return 1;
  for (int k = 1; k <= NMODELS; ++k)
    if (STRING_ROUTINES::INDEXW(MODEL(k).name, w) > 0) return k;
  return 0;
}

void CHKPRM(int ninit, int nprm, int& nidx, int nxmodel, int nxgiven) {
  // A mismatch in the X columns or in the number of initial values stops the run, whereas a list
  // that is too long is reported and handed back as nidx = 0 for the caller to deal with.
  if (nxmodel != nxgiven)
    GREVO::STOP("chkprm__E> specified and expected numbers of X columns differ: " + velk::fmt_I(nxgiven, 3) +
                              velk::fmt_I(nxmodel, 3));
  if (ninit != nprm)
    GREVO::STOP("chkprm__E> # of params initlzd <> all params: " + velk::fmt_I(ninit, 5) + velk::fmt_I(nprm, 5));
  if (nidx > nprm) {
    log("chkprm__E> # of param fitted > all params: " + velk::fmt_I(nidx, 5) + velk::fmt_I(nprm, 5));
    nidx = 0;
  }
}

bool LSQFIT(std::span<const float> X, int nx, int ldx, std::span<const float> Y, std::span<float> sig, int npnt,
            std::span<const float> init, std::span<float> A, std::vector<int>& list, int nprm, Model fn,
            float tolabs, float tolrel, bool sigflag, float alamax, int maxit, FitResult& r) {
  if (nprm > NPRMMAX2) GREVO::STOP("lsqfit__E> increase NPRMMAX2");
  if (nprm > MA) GREVO::STOP("lsqfit", "more parameters than the fit holds (" + std::to_string(MA) + "): " + std::to_string(nprm));
  // Zero or negative control values mean not given and are replaced by defaults.
  if (tolabs <= 0.0f) tolabs = 0.1f;
  if (tolrel <= 0.0f) tolrel = 0.001f;
  if (alamax <= 0.0f) alamax = 1.0e20f;
  if (maxit < 1) maxit = 9999;
  // Without deviations from the user every point gets weight 1. This writes into the caller's
  // column.
  if (!sigflag)
    for (int i = 0; i < npnt; ++i) sig[static_cast<std::size_t>(i)] = 1.0f;
  // The caller's list is completed in place, so the caller and the report see which parameters
  // were varied.
  if (list.empty()) {
    for (int k = 1; k <= nprm; ++k) list.push_back(k);
  }
  Engine e;
  e.X = X, e.Y = Y, e.sig = sig, e.nx = nx, e.ldx = ldx, e.npnt = npnt, e.nprm = nprm, e.fn = fn;
  e.ia.assign(static_cast<std::size_t>(nprm), 0);
  // Numbers outside 1 to nprm are ignored; that is how a list holding just 0 varies nothing.
  for (int k : list)
    if (k >= 1 && k <= nprm) e.ia[static_cast<std::size_t>(k - 1)] = 1;
  // Done before the early return below, so A holds the initial values even when there is nothing
  // to vary.
  std::copy(init.begin(), init.begin() + nprm, A.begin());
  // Nothing to vary.
  if (std::none_of(e.ia.begin(), e.ia.end(), [](int v) { return v != 0; })) return true;
  e.alpha.assign(static_cast<std::size_t>(MA * MA), 0.0f);
  e.covar = e.alpha;
  e.beta.assign(static_cast<std::size_t>(MA), 0.0f);
  e.da = e.beta;
  auto singular = [] {
    GREVO::PLOT_MESSAGE(4, true, true, 1, "lsqfit", "singular matrix in gaussj");
    return false;
  };
  const std::span<float> P = A.first(static_cast<std::size_t>(nprm));
  // The negative alamda makes the first MRQMIN call set up the engine; that call also takes a
  // first step, which ncalls does not count.
  float chisq = 0.0f, alamda = -1.0f;
  if (!MRQMIN(e, P, chisq, alamda)) return singular();
  int ncalls = 0, kabs = 0, krel = 0;
  do {
    ++ncalls;
    std::string l = "chi^2,P: " + velk::fmt_I(ncalls, 3) + velk::fmt_G(chisq, 13, 4);
    for (int i = 1; i <= std::min(nprm, 6); ++i) l += velk::fmt_G(a(P, i), 13, 4);
    log(l);
    // Chi^2 before the step; a rejected step returns the same value, so the difference is then 0.
    const float old = chisq;
    if (!MRQMIN(e, P, chisq, alamda)) return singular();
    const float d = chisq - old, rr = d / std::max(chisq, 1.0e-18f);
    // Convergence needs two successive steps that each lower chi^2 by less than a tolerance. With
    // tolabs = 0.1, the sequence 10.00, 9.95, 9.92 gives kabs = 1, then 2, and stops. A rejected
    // step sets both counters back to 0, so a run of failures ends through alamax, after about 23
    // in a row from 0.001, or through maxit.
    kabs = (d < 0.0f && std::fabs(d) < tolabs) ? kabs + 1 : 0;
    krel = (rr < 0.0f && std::fabs(rr) < tolrel) ? krel + 1 : 0;
  } while (ncalls < maxit && krel < 2 && kabs < 2 && alamda < alamax);
  // The covariance.
  float zero = 0.0f;
  // A separate variable carries the 0, so the alamda reached by the iteration survives for the
  // report.
  if (!MRQMIN(e, P, chisq, zero)) return singular();
  r.chisq = chisq, r.ncalls = ncalls, r.alamda = alamda;
  r.dof = static_cast<float>(npnt - static_cast<int>(list.size()));
  // Repacked from stride MA to stride nprm, the layout in which WRRES reads it.
  r.covar.assign(static_cast<std::size_t>(nprm * nprm), 0.0f);
  for (int j = 1; j <= nprm; ++j)
    for (int i = 1; i <= nprm; ++i) r.covar[static_cast<std::size_t>((j - 1) * nprm + (i - 1))] = e.CV(i, j);
  if (sigflag) {
    r.varmul = 1.0f;
    // GAMMQ gets half the degrees of freedom as its first argument, which must be positive.
    if (r.dof <= 0.0f) GREVO::STOP("gammq", "wrong argument");
    // The upper incomplete gamma function: the probability that chance alone gives a chi^2 at
    // least this large if the model and the deviations are right.
    r.q = NR_ROUTINES::GAMMQ(0.5f * r.dof, 0.5f * chisq);
  } else {
    // No degrees of freedom left: the scale is not defined and stays 1.
    r.varmul = r.dof > 0.0f ? chisq / r.dof : 1.0f;
    // With unit weights the matrix lacks the scale of the data's scatter; chi^2 per degree of
    // freedom estimates that variance. Chi^2 = 20 with 10 degrees of freedom doubles every
    // element.
    for (float& c : r.covar) c *= r.varmul;
    // Without real deviations chi^2 says nothing about the quality of the fit, so Q is set to 1.
    r.q = 1.0f;
  }
  return true;
}

void GETY(std::span<float> X, int ldx, std::span<const float> A, int nprm, Model fn, std::span<float> Y, int& npnt,
          float xmin, float xmax, int ngrid, bool grid) {
  // In grid mode the X values themselves are replaced by evenly spaced ones, both ends included: 0
  // to 10 with 11 points gives a step of 1. Otherwise the curve is evaluated at the data's own X.
  if (grid) {
    npnt = ngrid;
    const float step = (xmax - xmin) / static_cast<float>(ngrid - 1);
    for (int i = 1; i <= ngrid; ++i) X[static_cast<std::size_t>((i - 1) * ldx)] = xmin + step * static_cast<float>(i - 1);
  }
  for (int i = 1; i <= npnt; ++i)
    Y[static_cast<std::size_t>(i - 1)] = fn(X.subspan(static_cast<std::size_t>((i - 1) * ldx), 1), 1, A, nprm);
}

// The grid here is a line, not a mesh: both coordinates advance together, giving ngrid points from
// (x0, y0) to (x1, y1). From (0, 0) to (10, 20) with 11 points, the second point is (1, 2).
void GETY2(std::span<float> X, int ldx, std::span<const float> A, int nprm, Model fn, std::span<float> Y, int& npnt,
           float x0, float y0, float x1, float y1, int ngrid, bool grid) {
  if (grid) {
    npnt = ngrid;
    const float sx = (x1 - x0) / static_cast<float>(ngrid - 1), sy = (y1 - y0) / static_cast<float>(ngrid - 1);
    for (int i = 1; i <= ngrid; ++i) {
      X[static_cast<std::size_t>((i - 1) * ldx)] = x0 + sx * static_cast<float>(i - 1);
      X[static_cast<std::size_t>((i - 1) * ldx + 1)] = y0 + sy * static_cast<float>(i - 1);
    }
  }
  for (int i = 1; i <= npnt; ++i)
    Y[static_cast<std::size_t>(i - 1)] = fn(X.subspan(static_cast<std::size_t>((i - 1) * ldx), 2), 2, A, nprm);
}

// Prints the report to the log and changes nothing. r.covar must have stride nprm or be empty, in
// which case the matrix elements and standard errors print as 0.
void WRRES(const ModelInfo& m, int npnt, int nprm, const std::vector<int>& list, std::span<const float> init,
           std::span<const float> A, const FitResult& r, float alamax, int nx, bool sigflag) {
  auto blank = [](int n) {
    for (int i = 0; i < n; ++i) log("");
  };
  auto text = [](std::string_view t) { return t.empty() ? std::string(" ") : std::string(velk::trimmed(t)); };
  auto cv = [&](int i, int j) {
    return r.covar.empty() ? 0.0f : r.covar[static_cast<std::size_t>((j - 1) * nprm + (i - 1))];
  };
  // Item 1.
  blank(3);
  log("Summary of non-linear least-squares fitting:");
  blank(1);
  log("Comment                          : " + text(m.title));
  blank(1);
  log("Comment                          : " + text(m.formula));
  blank(1);
  log("Number of data points            : " + velk::fmt_I(npnt, 7));
  log("Standard deviations user supplied: " + velk::fmt_L(sigflag, 7));
  log("Number of independent variables  : " + velk::fmt_I(nx, 7));
  blank(2);
  // Item 2.
  for (const char* l :
       {"From the following output, extract this information:", "", "      1) Parameter estimates;",
        "      2) Errors in parameters;", "      3) Goodnes-of-fit.", "",
        "Note: If the fit to the model is bad (3), both 1 and 2 are",
        "      meaningless. The fit is bad if chi^2 significance", "      is less than 0.001.", "",
        "      If the errors in the data are not normal, parameter",
        "      error estimates are not meaningfull; parameter estimates",
        "      are no longer maximum-likelihood estimates but may", "      still be useful.", "",
        "      If you do not supply stnd.deviations for the data",
        "      points the errors in parameters are tentative and", "      the goodnes-of-fit figure is meaningless.", "",
        "      Try several different starting positions. The function",
        "      minimized is chi^2, so the best solution is the one with", "      the minimal chi^2."})
    log(l);
  blank(4);
  // Items 3 and 4.
  log(velk::fmt_A("#", 3) + velk::fmt_A("INIT", 15) + velk::fmt_A("FINAL", 15) + velk::fmt_A("STD.ERR.", 15) +
      velk::fmt_A("FIXED", 9));
  log(std::string(56, '-'));
  // Stays true while every parameter is found in the list; it decides below whether correlations
  // can be shown.
  bool all = true;
  for (int i = 1; i <= nprm; ++i) {
    const bool varied = std::find(list.begin(), list.end(), i) != list.end();
    all = all && varied;
    log(velk::fmt_I(i, 3) + velk::fmt_G(a(init, i), 15, 5) + velk::fmt_G(a(A, i), 15, 5) +
        velk::fmt_G(std::sqrt(std::max(cv(i, i), 0.0f)), 15, 5) + "      " + (varied ? "NO " : "YES"));
  }
  // Item 5.
  blank(2);
  log("Number of calls of Marquardt routine   : " + velk::fmt_I(r.ncalls, 15));
  blank(1);
  log("Final value of LAMBDA convergence param: " + velk::fmt_E(r.alamda, 15, 5));
  blank(1);
  log("Chi^2 = SUMi {[y(i)-y(i)'] / s(i)}^2   : " + velk::fmt_E(r.chisq, 15, 5));
  blank(1);
  // One degree of freedom leaves nothing to divide by: the RMS is shown as 0.
  const float rms = r.dof - 1.0f > 0.0f ? std::sqrt(r.chisq / (r.dof - 1.0f)) : 0.0f;
  log("RMS = sqrt(Chi^2 / (deg.freed.-1))     : " + velk::fmt_E(rms, 15, 5));
  blank(1);
  log("Degrees of freedom                     : " + velk::fmt_E(r.dof, 15, 5));
  blank(1);
  log("Significance of goodnes-of-fit (Q)     : " + velk::fmt_E(r.q, 15, 5));
  blank(1);
  log("Multiplier for the co-variance matrix  : " + velk::fmt_E(r.varmul, 15, 5));
  blank(3);
  // Item 6.
  if (!sigflag) {
    log("Note: Goodness-of-fit estimates not meaningful.");
    log("      Error estimates tentative.");
  } else {
    log("Note: Multiplier for the co-variance matrix not meaningful.");
  }
  blank(1);
  // Item 7.
  log("Note on convergence from the final value of lambda:");
  // Meaningful when alamax is the limit that LSQFIT iterated with; one_fit passes 1.0e20 to both.
  if (r.alamda < alamax) {
    log("      No convergence problem.");
  } else {
    log("      A potential problem with convergence or ");
    log("      very good initial estimates or ");
    log("      a very deep chi^2 minimum.");
  }
  blank(1);
  // Item 8.
  std::string head = "  ";
  // Eight characters per column, matching the width of the matrix elements printed below.
  for (int j = 1; j <= nprm; ++j) head += velk::fmt_I(j, 8);
  blank(2);
  log("Co-variance matrix:");
  blank(1);
  log(head);
  for (int i = 1; i <= nprm; ++i) {
    std::string l = velk::fmt_I(i, 2);
    for (int j = 1; j <= nprm; ++j) l += velk::fmt_F(cv(i, j), 8, 4);
    log(l);
  }
  // Item 9.
  blank(2);
  // A held parameter has zero variance and so no correlation to show.
  if (all) {
    log("Cross-correlation matrix: ");
    blank(1);
    log(head);
    for (int i = 1; i <= nprm; ++i) {
      std::string l = velk::fmt_I(i, 2);
      // Each covariance is divided by the product of the two standard errors: 0.01 with variances
      // 0.04 and 0.01 gives 0.01 / 0.02 = 0.5. The lower bound of 1e-5 on the divisor avoids
      // division by zero.
      for (int j = 1; j <= nprm; ++j)
        l += velk::fmt_F(cv(i, j) / std::max(std::sqrt(std::fabs(cv(i, i) * cv(j, j))), 1.0e-5f), 8, 4);
      log(l);
    }
  } else {
    log("Cross-correlation matrix not written out since some");
    log("parameters were not varied.");
    blank(2);
  }
  // Item 10.
  blank(4);
}

// The model keyword may name several models. Each one found is fitted in turn, and the first
// failure ends the command.
void ACT53() {
  static FitStore st;
  int sc = 0;
  const bool sigflag = sigma_column(sc);
  const int xc = ivar(37, 1), yc = ivar(37, 2);
  grid_rows(lvar(40), ivar(61), ivar(43));
  for (int c : {xc, yc})
    if (c < 1 || c > TABLE_COMMON::NCLM)
      GREVO::STOP("act53", "column not in the table (1 to " + std::to_string(TABLE_COMMON::NCLM) + "): " + std::to_string(c));
  std::string word = velk::fit(svar(54), 30);
  STRING_ROUTINES::UPPER(word);
  // FITMOD: every named one-variable model, in the table's order.
  for (int k : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16}) {
    // Entries 8 and 17 are missing from the list because they need two X values, which ACT72
    // supplies.
    const ModelInfo& m = MODEL(k);
    if (STRING_ROUTINES::INDEXW(word, m.name) == 0) continue;
    // Read again for each model, since a previous fit in grid mode stores a new point count.
    int np = ivar(61);
    // X points straight into the table, so the rows for points and grid are requested first; the
    // later requests inside one_fit ask for no more than this.
    TABLE_ROUTINES::TABLE_ROWS(std::max({np, ivar(43), 1}));
    std::span<float> X(&TABLE_COMMON::TABLE(1, xc), static_cast<std::size_t>(TABLE_COMMON::TABLE.ubound(1)));
    if (!one_fit(m, X, 1, 1, yc, sc, sigflag, np, st, false)) return;
  }
}

void ACT72() {
  static FitStore st;
  int sc = 0;
  const bool sigflag = sigma_column(sc);
  // The columns, defaults stored in the keywords.
  auto& nxy = ints(46);
  // A count of 0 in keyword 46 means not given: one X column, taken from keyword 37, is then
  // filled in.
  if (ivar(46, 1) == 0) {
    ALLOC_ROUTINES::SET1INTVARS(ints(47), 1, ivar(37, 1), "act72");
    ALLOC_ROUTINES::SET1INTVARS(nxy, 1, 1, "act72");
  }
  const int nx = ivar(46, 1);
  // The work rows hold three X values.
  if (nx < 1 || nx > LDW) GREVO::STOP("act72", "number of X columns must be 1 to 3: " + std::to_string(nx));
  if (ivar(46, 2) == 0) {
    ALLOC_ROUTINES::SET1INTVARS(nxy, 2, 1, "act72");
    // Keyword 47 lists the X columns first and the Y column directly after them: with nx = 2, Y is
    // entry 3.
    ALLOC_ROUTINES::SET1INTVARS(ints(47), nx + 1, ivar(37, 2), "act72");
  }
  const int yc = ivar(47, nx + 1);
  std::vector<int> xcols;
  for (int k = 1; k <= nx; ++k) xcols.push_back(ivar(47, k));
  const bool grid = lvar(40);
  grid_rows(grid, ivar(61), ivar(43));
  for (int c : xcols)
    if (c < 1 || c > TABLE_COMMON::NCLM)
      GREVO::STOP("act72", "column not in the table (1 to " + std::to_string(TABLE_COMMON::NCLM) + "): " + std::to_string(c));
  if (yc < 1 || yc > TABLE_COMMON::NCLM)
    GREVO::STOP("act72", "column not in the table (1 to " + std::to_string(TABLE_COMMON::NCLM) + "): " + std::to_string(yc));
  std::string l = "act72____> X columns : ";
  for (int c : xcols) l += velk::fmt_I(c, 3);
  log(l);
  log("act72____> Y column  : " + velk::fmt_I(yc, 3));
  log("act72____> STD column: " + velk::fmt_I(sc, 3));
  log("act72____> STD used  : " + velk::fmt_L(sigflag, 7));
  log("act72____> Interpolat: " + velk::fmt_L(grid, 7));
  // The work rows.
  int np = ivar(61);
  // The grid coordinates are written into the same work rows, so they must cover the longer of
  // data and grid.
  const int rows = std::max({np, ivar(43), 1});
  TABLE_ROUTINES::TABLE_ROWS(rows);
  // X values are gathered from columns that need not be neighbours into one row per point, as
  // Engine::row expects. The second X value of point 2 goes to element 1 * 3 + 1 = 4.
  std::vector<float> W(static_cast<std::size_t>(rows * LDW), 0.0f);
  for (int i = 1; i <= np; ++i)
    for (int k = 1; k <= nx; ++k)
      W[static_cast<std::size_t>((i - 1) * LDW + (k - 1))] = TABLE_COMMON::TABLE(i, xcols[static_cast<std::size_t>(k - 1)]);
  float sum = 0.0f;
  for (int i = 1; i <= np; ++i) sum += TABLE_COMMON::TABLE(i, yc);
  log("act72____> The sum of Y_i: " + velk::fmt_G(sum, 14, 4));
  // FITMOD2, one model.
  std::string word = velk::fit(svar(54), 30);
  STRING_ROUTINES::UPPER(word);
  // Here the keyword selects a single model, unlike ACT53; an unknown word ends the run.
  const int k = FIND_MODEL(word);
  if (k == 0) {
    log("fitmod2__E> model not found: " + word);
    velk::end_run(1);
  }
  const ModelInfo& m = MODEL(k);
  // After a failure W is not copied back, so the X columns stay as they were.
  if (!one_fit(m, W, nx, LDW, yc, sc, sigflag, np, st, m.nx == 2)) return;
  // W back into the X columns.
  for (int i = 1; i <= np; ++i)
    for (int kk = 1; kk <= nx; ++kk)
      TABLE_COMMON::TABLE(i, xcols[static_cast<std::size_t>(kk - 1)]) = W[static_cast<std::size_t>((i - 1) * LDW + (kk - 1))];
}

// Costs two model evaluations per varied parameter. Entries of held parameters are left as they
// are, so callers must not read them as derivatives.
void DFUNCM(std::span<const float> x, int nx, std::span<float> A, int nprm, std::span<float> dyda, Model fn,
            std::span<const int> ia) {
  for (int i = 1; i <= nprm; ++i)
    if (ia[static_cast<std::size_t>(i - 1)]) dyda[static_cast<std::size_t>(i - 1)] = DFUNC(x, nx, A, nprm, i, fn);
}

void MODDER(std::span<const float> x, int nx, std::span<float> A, int nprm, float& y, std::span<float> dyda, Model fn,
            std::span<const int> ia) {
  // The value is computed first, but the order is free: the derivatives restore A after each
  // parameter.
  y = fn(x, nx, A, nprm);
  DFUNCM(x, nx, A, nprm, dyda, fn, ia);
}

}  // namespace FIT_ROUTINES

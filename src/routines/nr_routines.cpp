// NR_ROUTINES: incomplete gamma and beta functions, ln Gamma, straight-line
// fit and Pearson's r, by the published recipes with their iteration limits
// and tolerances, in single precision.  Out-of-domain arguments and missed
// convergence are reported by message; the computation then goes on.
#include "routines/nr_routines.h"

#include <algorithm>
#include <cmath>

#include "routines/io_routines.h"

namespace NR_ROUTINES {

namespace {
constexpr int ITMAX_GAMMA = 100;  // terms of the series and the continued fraction
constexpr int ITMAX_BETA = 200;   // iterations of the beta continued fraction
constexpr float EPS = 3.0e-7f;
constexpr float FPMIN = 1.0e-30f;
}  // namespace

float GAMMLN(float xx) {
  static constexpr float cof[6] = {76.18009173f, -86.50532033f, 24.01409822f,
                                   -1.231739516f, 0.120858003e-2f, -0.536382e-5f};
  float x = xx - 1.0f;
  float tmp = x + 5.5f;
  tmp = (x + 0.5f) * std::log(tmp) - tmp;
  float ser = 1.0f;
  for (int j = 0; j < 6; ++j) {
    x += 1.0f;
    ser += cof[j] / x;
  }
  return tmp + std::log(2.50662827465f * ser);
}

float GAMMQ(float a, float x) {
  if (x < 0.0f || a <= 0.0f) IO_ROUTINES::WRTMSG(210, "gammq");
  float gln;
  if (x < a + 1.0f) {
    float gamser;
    GSER(gamser, a, x, gln);
    return 1.0f - gamser;
  }
  float gammcf;
  GCF(gammcf, a, x, gln);
  return gammcf;
}

void GSER(float& gamser, float a, float x, float& gln) {
  gln = GAMMLN(a);
  if (x <= 0.0f) {
    if (x < 0.0f) IO_ROUTINES::WRTMSG(208, "gser");
    gamser = 0.0f;
    return;
  }
  float ap = a;
  float sum = 1.0f / a;
  float del = sum;
  bool converged = false;
  for (int n = 1; n <= ITMAX_GAMMA; ++n) {
    ap += 1.0f;
    del = del * x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * EPS) {
      converged = true;
      break;
    }
  }
  if (!converged) IO_ROUTINES::WRTMSG(209, "gser");
  gamser = sum * std::exp(-x + a * std::log(x) - gln);
}

void GCF(float& gammcf, float a, float x, float& gln) {
  // The recurrence of the continued fraction, renormalised by 1/a1 each step.
  gln = GAMMLN(a);
  float gold = 0.0f, g = 0.0f;
  float a0 = 1.0f, a1 = x, b0 = 0.0f, b1 = 1.0f, fac = 1.0f;
  bool converged = false;
  for (int n = 1; n <= ITMAX_GAMMA; ++n) {
    const float an = static_cast<float>(n);
    const float ana = an - a;
    a0 = (a1 + a0 * ana) * fac;
    b0 = (b1 + b0 * ana) * fac;
    const float anf = an * fac;
    a1 = x * a0 + anf * a1;
    b1 = x * b0 + anf * b1;
    if (a1 != 0.0f) {
      fac = 1.0f / a1;
      g = b1 * fac;
      if (std::fabs((g - gold) / g) < EPS) {
        converged = true;
        break;
      }
      gold = g;
    }
  }
  if (!converged) IO_ROUTINES::WRTMSG(209, "gammcf");
  gammcf = std::exp(-x + a * std::log(x) - gln) * g;
}

float BETAI(float a, float b, float x) {
  if (x < 0.0f || x > 1.0f) IO_ROUTINES::WRTMSG(211, "betai");
  float bt;
  if (x == 0.0f || x == 1.0f) {
    bt = 0.0f;
  } else {
    bt = std::exp(GAMMLN(a + b) - GAMMLN(a) - GAMMLN(b) + a * std::log(x) + b * std::log(1.0f - x));
  }
  if (x < (a + 1.0f) / (a + b + 2.0f)) return bt * BETACF(a, b, x) / a;
  return 1.0f - bt * BETACF(b, a, 1.0f - x) / b;
}

float BETACF(float a, float b, float x) {
  // Modified Lentz method.
  const float qab = a + b, qap = a + 1.0f, qam = a - 1.0f;
  float c = 1.0f;
  float d = 1.0f - qab * x / qap;
  if (std::fabs(d) < FPMIN) d = FPMIN;
  d = 1.0f / d;
  float h = d;
  for (int m = 1; m <= ITMAX_BETA; ++m) {
    const float fm = static_cast<float>(m);
    const float m2 = 2.0f * fm;
    // Even step.
    float aa = fm * (b - fm) * x / ((qam + m2) * (a + m2));
    d = 1.0f + aa * d;
    if (std::fabs(d) < FPMIN) d = FPMIN;
    c = 1.0f + aa / c;
    if (std::fabs(c) < FPMIN) c = FPMIN;
    d = 1.0f / d;
    h *= d * c;
    // Odd step.
    aa = -(a + fm) * (qab + fm) * x / ((a + m2) * (qap + m2));
    d = 1.0f + aa * d;
    if (std::fabs(d) < FPMIN) d = FPMIN;
    c = 1.0f + aa / c;
    if (std::fabs(c) < FPMIN) c = FPMIN;
    d = 1.0f / d;
    const float del = d * c;
    h *= del;
    if (std::fabs(del - 1.0f) < EPS) return h;
  }
  IO_ROUTINES::WRTMSG(207, "betacf");
  return h;
}

void LINFIT(std::span<const float> X, std::span<const float> Y, int ndata, std::span<const float> SIG, int mwt,
            float& a, float& b, float& siga, float& sigb, float& chi2, float& q) {
  // Sums with weights 1/SIG^2 (or 1), then the centred slope.
  float ss = 0.0f, sx = 0.0f, sy = 0.0f;
  b = 0.0f;
  if (mwt != 0) {
    for (int i = 0; i < ndata; ++i) {
      const float wt = 1.0f / (SIG[i] * SIG[i]);
      ss += wt;
      sx += X[i] * wt;
      sy += Y[i] * wt;
    }
  } else {
    for (int i = 0; i < ndata; ++i) {
      sx += X[i];
      sy += Y[i];
    }
    ss = static_cast<float>(ndata);
  }
  const float sxoss = sx / ss;
  float st2 = 0.0f;
  if (mwt != 0) {
    for (int i = 0; i < ndata; ++i) {
      const float t = (X[i] - sxoss) / SIG[i];
      st2 += t * t;
      b += t * Y[i] / SIG[i];
    }
  } else {
    for (int i = 0; i < ndata; ++i) {
      const float t = X[i] - sxoss;
      st2 += t * t;
      b += t * Y[i];
    }
  }
  b /= st2;
  // Intercept and the uncertainties.
  a = (sy - sx * b) / ss;
  siga = std::sqrt((1.0f + sx * sx / (ss * st2)) / ss);
  sigb = std::sqrt(1.0f / st2);
  // Chi-square.
  chi2 = 0.0f;
  if (mwt == 0) {
    for (int i = 0; i < ndata; ++i) {
      const float r = Y[i] - a - b * X[i];
      chi2 += r * r;
    }
    // Unweighted: the spread of the data stands in for SIG.
    q = 1.0f;
    const float sigdat = std::sqrt(chi2 / static_cast<float>(ndata - 2));
    siga *= sigdat;
    sigb *= sigdat;
  } else {
    for (int i = 0; i < ndata; ++i) {
      const float r = (Y[i] - a - b * X[i]) / SIG[i];
      chi2 += r * r;
    }
    q = GAMMQ(0.5f * static_cast<float>(ndata - 2), 0.5f * chi2);
  }
}

void PEARSN(std::span<const float> X, std::span<const float> Y, int n, float& r, float& prob, float& z) {
  constexpr float TINY = 1.0e-20f;
  float ax = 0.0f, ay = 0.0f;
  for (int j = 0; j < n; ++j) {
    ax += X[j];
    ay += Y[j];
  }
  ax /= static_cast<float>(n);
  ay /= static_cast<float>(n);
  float sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
  for (int j = 0; j < n; ++j) {
    const float xt = X[j] - ax, yt = Y[j] - ay;
    sxx += xt * xt;
    syy += yt * yt;
    sxy += xt * yt;
  }
  r = sxy / std::sqrt(sxx * syy);
  // Rounding can carry r of perfectly correlated data past +-1, where the
  // logarithm and the square root below have no real value.
  r = std::clamp(r, -1.0f, 1.0f);
  z = 0.5f * std::log((1.0f + r + TINY) / (1.0f - r + TINY));
  const float df = static_cast<float>(n - 2);
  const float t = r * std::sqrt(df / ((1.0f - r + TINY) * (1.0f + r + TINY)));
  prob = BETAI(0.5f * df, 0.5f, df / (df + t * t));
}

}  // namespace NR_ROUTINES

// NR_ROUTINES: special functions and small statistical fits in single
// precision: the logarithm of the gamma function, the incomplete gamma
// function (series and continued fraction), the incomplete beta function,
// the straight-line least-squares fit and Pearson's correlation.
// Arrays are spans addressed with 1-based positions (element i is X[i-1]).
#pragma once

#include <span>

namespace NR_ROUTINES {

// ln(Gamma(xx)) for xx > 0 (Lanczos, six terms).
float GAMMLN(float xx);
// Q(a, x) = 1 - P(a, x).
float GAMMQ(float a, float x);
// P(a, x) by its series; gln = ln(Gamma(a)).
void GSER(float& gamser, float a, float x, float& gln);
// Q(a, x) by its continued fraction; gln = ln(Gamma(a)).
void GCF(float& gammcf, float a, float x, float& gln);
// The incomplete beta function I_x(a, b).
float BETAI(float a, float b, float x);
// The continued fraction of the incomplete beta function.
float BETACF(float a, float b, float x);
// The line y = a + b x through (X, Y), weighted by 1/SIG^2 when mwt != 0.
void LINFIT(std::span<const float> X, std::span<const float> Y, int ndata, std::span<const float> SIG, int mwt,
            float& a, float& b, float& siga, float& sigb, float& chi2, float& q);
// Pearson's r, its two-sided significance and Fisher's z.
void PEARSN(std::span<const float> X, std::span<const float> Y, int n, float& r, float& prob, float& z);

}  // namespace NR_ROUTINES

// VIOLATIONS_ROUTINES: violation measures of one restraint for every form
// (differences from the local minimum and the best value, relative forms,
// reference values) and the component pickers they rest on.
#include "routines/violations_routines.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "routines/algebra_routines.h"
#include "routines/e_binormal_module.h"
#include "routines/e_cosine_module.h"
#include "routines/e_gauss_module.h"
#include "routines/features_routines.h"
#include "routines/io_routines.h"
#include "support/scratch.h"

namespace VIOLATIONS_ROUTINES {

namespace {

// Starting value of the minimum searches and, negated, of the heaviest-weight search. It lies
// below the largest float (about 3.4e38), and RSR4, RSR7 and RSR9 hand it back unchanged when a
// restraint has no components.
constexpr float BIG = 8.5e37f;
constexpr float SQRT_TWO_PI = 2.5066283f;
// 2^(1/6), the factor that places the minimum of a 12-6 curve; see RSRMIN5.
constexpr float SIXTH_ROOT_OF_TWO = 1.122462f;
// Largest |z| that GAUSS1 lets into the exponential. exp(-72) is about 5e-32, still a normal
// float, whereas a z of 15 or more would sink into denormals and then to zero.
constexpr float GAUSS1_CAP = 12.0f;

// The feature value (value count 1) of the restraint's atoms.
float feature(int IFEAT, Ints IATM, int NA, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM, Ints NATNGH) {
  float v[2] = {0.0f, 0.0f};
  FEATURES_ROUTINES::FEATURE(X, Y, Z, ATMACC, NATM, IATM, NA, IFEAT, std::span<float>(v, 2), 1, NATNGH);
  return v[0];
}

// The two dihedral values of a dihedral pair (value count 2).
void feature2(Ints IATM, int NA, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM, Ints NATNGH, float f[2]) {
  // Feature type 4 is fixed in the call below, so callers need not pass the restraint's own type.
  f[0] = f[1] = 0.0f;
  FEATURES_ROUTINES::FEATURE(X, Y, Z, ATMACC, NATM, IATM, NA, 4, std::span<float>(f, 2), 2, NATNGH);
}

// Turns the output argument of DELTAF into a return value. The feature type goes along because the
// difference of two angles has to be wrapped, while that of two distances does not.
float delta(float a, float b, int IFEAT) {
  float d = 0.0f;
  FEATURES_ROUTINES::DELTAF(a, b, IFEAT, d);
  return d;
}

// The difference of feature value f from the mean of a lower bound (form
// 1), an upper bound (2) or a harmonic restraint (3): zero on a bound's
// allowed side, the periodic difference for a harmonic angle.
float bound_difference(int FORM, float f, int IFEAT, Reals PRM) {
  // Only the harmonic form wraps its difference; the two bounds subtract plainly. With a mean of
  // 3.0 and f = 2.5, a lower bound gives -0.5 and an upper bound gives 0.
  float d = FORM == 3 ? delta(f, PRM[0], IFEAT) : f - PRM[0];
  if (FORM == 1) d = std::min(d, 0.0f);
  if (FORM == 2) d = std::max(d, 0.0f);
  return d;
}

// Form 4 parameters of component k (1-based).
float w4(Reals p, int, int k) { return p[k - 1]; }
// Form 4 stores n weights, then n means, then n standard deviations. For n = 2 and k = 2 these are
// p[1], p[3] and p[5].
float mean4(Reals p, int n, int k) { return p[n + k - 1]; }
float sd4(Reals p, int n, int k) { return p[2 * n + k - 1]; }

// Index (1-based) of the component whose mean is closest to f. Weights and standard deviations
// play no part in the choice. Equal differences keep the lower index, and 0 comes back when n is
// below 1, which the callers rule out beforehand.
int nearest4(int n, int IFEAT, float f, Reals p) {
  int best = 0;
  float dmin = BIG;
  for (int k = 1; k <= n; ++k) {
    const float d = std::fabs(delta(f, mean4(p, n, k), IFEAT));
    if (d < dmin) {
      dmin = d;
      best = k;
    }
  }
  return best;
}

// Form 9 parameters of component k.
float w9(Reals p, int k) { return p[k - 1]; }
// Form 9 stores n weights, n pairs of means, n pairs of standard deviations and n correlations, 6n
// values in all; i is 1 or 2 for the dihedral within a pair. For n = 2 and k = 2 the first mean is
// p[4], the first deviation p[8] and the correlation p[11].
float mean9(Reals p, int n, int k, int i) { return p[n + 2 * k - 2 + i - 1]; }
float sd9(Reals p, int n, int k, int i) { return p[3 * n + 2 * k - 2 + i - 1]; }
float rho9(Reals p, int n, int k) { return p[5 * n + k - 1]; }

// Euclidean length of the two dihedral differences from the mean of component k. Being a length it
// carries no sign, so the form 9 violations are not negative, unlike those of forms 1 to 5.
float distance9(const float f[2], Reals p, int n, int k) {
  const float m[2] = {mean9(p, n, k, 1), mean9(p, n, k, 2)};
  float d[2];
  FEATURES_ROUTINES::DELTAF2(std::span<const float>(f, 2), std::span<const float>(m, 2), std::span<float>(d, 2));
  return std::sqrt(d[0] * d[0] + d[1] * d[1]);
}

// Length of the normalised differences with the correlation taken into account: sqrt(z1^2 - 2 rho
// z1 z2 + z2^2). With rho = 0.5, z = (1, 1) gives 1 while z = (1, -1) gives about 1.73, since a
// deviation along the correlation counts for less. The expression needs rho within -1..1 to be
// non-negative.
float relative9(const float f[2], Reals p, int n, int k) {
  const float m[2] = {mean9(p, n, k, 1), mean9(p, n, k, 2)};
  const float s[2] = {sd9(p, n, k, 1), sd9(p, n, k, 2)};
  float z[2];
  FEATURES_ROUTINES::DELTAFN2(std::span<const float>(f, 2), std::span<const float>(m, 2),
                              std::span<const float>(s, 2), std::span<float>(z, 2));
  const float t = rho9(p, n, k) * 2.0f * z[0] * z[1];
  return std::sqrt((z[0] * z[0] - t) + z[1] * z[1]);
}

// Picks by plain distance even when the caller wants a relative measure, so RVMIN9 divides by the
// deviations of the nearest component, which need not be the one with the smallest relative value.
// The first of equals wins; 0 means that no distance was below BIG.
int nearest9(int n, const float f[2], Reals p) {
  int best = 0;
  float dmin = BIG;
  for (int k = 1; k <= n; ++k) {
    const float d = distance9(f, p, n, k);
    if (d < dmin) {
      dmin = d;
      best = k;
    }
  }
  return best;
}

// The k-th minimum of the cosine term per turn.  Its energy |K| - K cos(n x
// + phi) is lowest where n x + phi is a multiple of 2 pi (K >= 0) or an odd
// multiple of pi (K < 0).
float cosine_minimum(int n, Reals p, int k) {
  // p[0] is the phase and p[1] the force constant, of which only the sign matters here. For n = 3
  // and phase 0 the minima are 0, 2pi/3 and 4pi/3 with a positive constant, and pi/3, pi and 5pi/3
  // with a negative one. Results are not wrapped, so compare them through DIFFRAD.
  const float shift = p[1] < 0.0f ? ALGEBRA_ROUTINES::PI_R : 0.0f;
  return (-p[0] + shift + ALGEBRA_ROUTINES::TWO_PI_R * static_cast<float>(k - 1)) / static_cast<float>(n);
}

// The nearest of the n minima to f: the first of least wrapped difference
// (an undefined f keeps the first, whose difference is -999).
int nearest7(int n, float f, Reals p) {
  // The search starts from minimum 1 instead of 0, so the result is a usable index whatever f is.
  // n must be at least 1 because cosine_minimum divides by it; dispatch returns earlier otherwise.
  int best = 1;
  float dmin = std::fabs(ALGEBRA_ROUTINES::DIFFRAD(f, cosine_minimum(n, p, 1)));
  for (int k = 2; k <= n; ++k) {
    const float d = std::fabs(ALGEBRA_ROUTINES::DIFFRAD(f, cosine_minimum(n, p, k)));
    if (d < dmin) {
      dmin = d;
      best = k;
    }
  }
  return best;
}

// Which of the six measures a dispatcher computes.
enum class Measure { vmin, vheavy, rvmin, rvheavy, rsrmin, rsrheavy };

// Gives the routine name that message 235 reports when the form is unknown.
const char* tag_of(Measure m) {
  switch (m) {
    case Measure::vmin: return "vmin";
    case Measure::vheavy: return "vheavy";
    case Measure::rvmin: return "rvmin";
    case Measure::rvheavy: return "rvheavy";
    case Measure::rsrmin: return "rsrmin";
    case Measure::rsrheavy: return "rsrheavy";
  }
  return "vmin";
}

// given: the feature's values already measured (nullptr: measure them here).
float dispatch(Measure m, int FORM, int n, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y,
               Reals Z, Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB, const float* given = nullptr) {
  namespace OF = OBJECTIVE_FUNCTION_ROUTINES;
  // Measuring is delayed until a case asks for the value, so the branches that return a reference
  // from the parameters alone never touch the coordinates.
  const auto value = [&] { return given ? given[0] : feature(IFEAT, IATM, NA, X, Y, Z, ATMACC, NATM, NATNGH); };
  const auto values = [&](float f[2]) {
    if (given) {
      f[0] = given[0];
      f[1] = given[1];
    } else {
      feature2(IATM, NA, X, Y, Z, ATMACC, NATM, NATNGH, f);
    }
  };
  // The six measures reduce to three questions: nearest or heaviest component, scaled or not, and
  // whether the reference value itself is wanted. vmin and vheavy are the ones that are neither
  // relative nor reference.
  const bool minimal = m == Measure::vmin || m == Measure::rvmin || m == Measure::rsrmin;
  const bool relative = m == Measure::rvmin || m == Measure::rvheavy;
  const bool reference = m == Measure::rsrmin || m == Measure::rsrheavy;
  switch (FORM) {
    case 1:
    case 2:
    case 3: {
      if (reference) return PRM[0];
      const float d = bound_difference(FORM, value(), IFEAT, PRM);
      // PRM[1] is the standard deviation and has to be non-zero. A difference of -0.5 with a
      // deviation of 0.1 gives -5.
      return relative ? d / PRM[1] : d;
    }
    case 4: {
      if (n < 1) return 0.0f;
      int k;
      float f = 0.0f;
      // The nearest component depends on the feature, so it is measured first. The heaviest
      // depends on weights only, so for a reference value the measurement is skipped.
      if (minimal) {
        f = value();
        k = nearest4(n, IFEAT, f, PRM);
      } else {
        k = IVHEAVY4(n, PRM, NPRM);
        if (!reference) f = value();
      }
      if (reference) return mean4(PRM, n, k);
      const float d = delta(f, mean4(PRM, n, k), IFEAT);
      return relative ? d / sd4(PRM, n, k) : d;
    }
    case 5: {
      const float r0 = RSRMIN5(PRM, NPRM);
      if (reference) return r0;
      // The two parameters of this form fix a distance and a depth but hold no standard deviation,
      // so there is nothing to scale by and the relative measures are zero.
      if (relative) return 0.0f;
      return delta(value(), r0, IFEAT);
    }
    case 6:
    case 8:
      // These forms have no violation measure; with zero here, VIOLRSR does not flag them for any
      // cutoff of zero or more.
      return 0.0f;
    case 7: {
      if (n < 1) return 0.0f;
      // The feature is needed even for the reference value, because which minimum applies depends
      // on where f lies. All minima of the term are equally deep, so the nearest and heaviest
      // variants give the same result.
      const float f = value();
      // The relative measure is the energy of the term at scale 1, not a difference over a
      // deviation: zero at a minimum and growing to 2|K| at the top of the barrier.
      if (relative) return E_COSINE_MODULE::COSINE(1.0f, f, n, PRM, NPRM);
      const float c = cosine_minimum(n, PRM, nearest7(n, f, PRM));
      return reference ? c : ALGEBRA_ROUTINES::DIFFRAD(f, c);
    }
    case 9: {
      if (n < 1) return 0.0f;
      float f[2] = {0.0f, 0.0f};
      int k;
      if (minimal) {
        values(f);
        k = nearest9(n, f, PRM);
      } else {
        k = IVHEAVY9(n, PRM, NPRM);
        if (!reference) values(f);
      }
      // A search that found nothing returns 0, and component 0 would shift the accessors into a
      // neighbouring block of parameters.
      if (k < 1) return 0.0f;
      // One float can carry only the first dihedral's mean; RSRMIN92 and RSRHEAVY92 give the
      // second.
      if (reference) return mean9(PRM, n, k, 1);
      return relative ? relative9(f, PRM, n, k) : distance9(f, PRM, n, k);
    }
    case 10:
      // Form 10 is left to its own routines, which take the coordinates and the nonbonded data.
      // Nearest and heaviest share one routine here, and values already measured are not passed
      // on.
      if (reference) return OF::RSRHEAVY10(n, IFEAT, PRM, NPRM, NB);
      if (relative) return OF::RVHEAVY10(n, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, NB);
      return OF::VHEAVY10(n, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, NB);
    default:
      // The message names the measure and the form; if the run goes on after it, the restraint
      // counts as not violated.
      IO_ROUTINES::WRTMSG(235, tag_of(m), {.I1 = FORM});
      return 0.0f;
  }
}

// VMIN, VHEAVY and RVHEAVY of one restraint from one measurement of its
// feature, each by its dispatcher.
Violations three_measures(int FORM, int n, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y,
                          Reals Z, Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB) {
  Violations v;
  // The forms whose dispatchers measure the feature; the others give zeros.
  const bool measured =
      (FORM >= 1 && FORM <= 3) || FORM == 5 || FORM == 10 || ((FORM == 4 || FORM == 7 || FORM == 9) && n >= 1);
  // Two slots are kept and two values requested for every feature type, so the same buffer serves
  // the single-valued forms and the dihedral pairs of form 9.
  float f[2] = {0.0f, 0.0f};
  if (measured) {
    FEATURES_ROUTINES::FEATURE(X, Y, Z, ATMACC, NATM, IATM, NA, IFEAT, std::span<float>(f, 2), 2, NATNGH);
    // FEATURES_ROUTINES::measure_feature's rule for an undefined dihedral.
    v.undefined = FEATURES_ROUTINES::MAY_BE_UNDEFINED(IFEAT) &&
                  (f[0] == FEATURES_ROUTINES::UNDEF || (IFEAT == 4 && f[1] == FEATURES_ROUTINES::UNDEF));
  }
  // The bounds and the harmonic form (the bulk of a model's restraints)
  // have one difference for the three measures, worked out once as the
  // dispatcher works it out.
  if (FORM >= 1 && FORM <= 3) {
    // With a single mean, the nearest and the heaviest component are the same, hence vmin equals
    // vheavy. This must stay in step with cases 1 to 3 of dispatch, or VIOLATIONS and the
    // single-measure routines would disagree.
    const float d = bound_difference(FORM, f[0], IFEAT, PRM);
    v.vmin = v.vheavy = d;
    v.rvheavy = d / PRM[1];
    return v;
  }
  // Passing f makes dispatch reuse the measurement. For the forms that were not measured, f stays
  // zero and dispatch returns without reading it.
  const auto one = [&](Measure m) {
    return dispatch(m, FORM, n, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, NB, f);
  };
  v.vmin = one(Measure::vmin);
  v.vheavy = one(Measure::vheavy);
  v.rvheavy = one(Measure::rvheavy);
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Dispatchers

float VMIN(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
           Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB) {
  return dispatch(Measure::vmin, FORM, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, NB);
}

float VHEAVY(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
             Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB) {
  return dispatch(Measure::vheavy, FORM, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, NB);
}

float RVMIN(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
            Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB) {
  return dispatch(Measure::rvmin, FORM, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, NB);
}

float RVHEAVY(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
              Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB) {
  return dispatch(Measure::rvheavy, FORM, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, NB);
}

float RSRMIN(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
             Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB) {
  return dispatch(Measure::rsrmin, FORM, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, NB);
}

float RSRHEAVY(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
               Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB) {
  return dispatch(Measure::rsrheavy, FORM, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, NB);
}

Violations VIOLATIONS(int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y,
                      Reals Z, Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB) {
  return three_measures(FORM, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, NB);
}

// Tells whether a restraint is violated, judged by its relative difference from the heaviest
// component. The absolute value lets lower bounds count, whose differences are negative. With
// CUTOFF = 4.5 a value of -5 is a violation and exactly 4.5 is not. For form 7 the cutoff is
// compared with an energy.
bool VIOLRSR(float CUTOFF, int FORM, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y,
             Reals Z, Reals ATMACC, int NATM, Ints NATNGH, const NonBonded& NB) {
  return std::fabs(RVHEAVY(FORM, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, NB)) > CUTOFF;
}

// ---------------------------------------------------------------------------
// Forms 1, 2, 3

float VMIN1(int IFEAT, Ints IATM, int NA, Reals PRM, int, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
            Ints NATNGH) {
  // Same result as case 1 of dispatch: zero when the feature is at or above the bound, negative
  // below it.
  return std::min(feature(IFEAT, IATM, NA, X, Y, Z, ATMACC, NATM, NATNGH) - PRM[0], 0.0f);
}
float RVMIN1(int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
             Ints NATNGH) {
  return VMIN1(IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH) / PRM[1];
}
float RSRMIN1(Reals PRM, int) { return PRM[0]; }
void SCLRSR1(std::span<float> PRM, int, float S) { PRM[0] *= S; }
float VMIN2(int IFEAT, Ints IATM, int NA, Reals PRM, int, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
            Ints NATNGH) {
  return std::max(feature(IFEAT, IATM, NA, X, Y, Z, ATMACC, NATM, NATNGH) - PRM[0], 0.0f);
}
float RVMIN2(int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
             Ints NATNGH) {
  return VMIN2(IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH) / PRM[1];
}
float VMIN3(int IFEAT, Ints IATM, int NA, Reals PRM, int, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
            Ints NATNGH) {
  return delta(feature(IFEAT, IATM, NA, X, Y, Z, ATMACC, NATM, NATNGH), PRM[0], IFEAT);
}
float RVMIN3(int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
             Ints NATNGH) {
  return VMIN3(IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH) / PRM[1];
}

// ---------------------------------------------------------------------------
// Form 4

int IVMIN4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int, Reals X, Reals Y, Reals Z, Reals ATMACC,
           int NATM, Ints NATNGH) {
  // An empty mixture returns 0 before the feature is measured.
  if (MODAL < 1) return 0;
  return nearest4(MODAL, IFEAT, feature(IFEAT, IATM, NA, X, Y, Z, ATMACC, NATM, NATNGH), PRM);
}

// Counterpart of IVMIN4 that finds the farthest mean. The search begins at 0 with a strict
// comparison, so the result is 0 when there are no components or when f equals every mean.
int IVMAX4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int, Reals X, Reals Y, Reals Z, Reals ATMACC,
           int NATM, Ints NATNGH) {
  const float f = feature(IFEAT, IATM, NA, X, Y, Z, ATMACC, NATM, NATNGH);
  int best = 0;
  float dmax = 0.0f;
  for (int k = 1; k <= MODAL; ++k) {
    const float d = std::fabs(delta(f, mean4(PRM, MODAL, k), IFEAT));
    if (d > dmax) {
      dmax = d;
      best = k;
    }
  }
  return best;
}

// Index of the largest weight; the first of equals wins, and 0 is returned for an empty mixture.
// Needs no coordinates, which is why RSRHEAVY4 can do without them.
int IVHEAVY4(int MODAL, Reals PRM, int) {
  int best = 0;
  float wmax = -BIG;
  for (int k = 1; k <= MODAL; ++k)
    if (w4(PRM, MODAL, k) > wmax) {
      wmax = w4(PRM, MODAL, k);
      best = k;
    }
  return best;
}

float VMIN4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
            int NATM, Ints NATNGH) {
  // The empty last argument stands in for the nonbonded data, which only form 10 reads.
  return dispatch(Measure::vmin, 4, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, {});
}
float VHEAVY4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
              int NATM, Ints NATNGH) {
  return dispatch(Measure::vheavy, 4, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, {});
}
float RVMIN4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
             int NATM, Ints NATNGH) {
  return dispatch(Measure::rvmin, 4, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, {});
}
float RVMIN4I(int K, int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int, Reals X, Reals Y, Reals Z,
              Reals ATMACC, int NATM, Ints NATNGH) {
  // K is a 1-based component chosen by the caller; one outside 1..MODAL gives 0 before the
  // parameters are indexed.
  if (K < 1 || K > MODAL) return 0.0f;
  float z = 0.0f;
  FEATURES_ROUTINES::DELTAFN(feature(IFEAT, IATM, NA, X, Y, Z, ATMACC, NATM, NATNGH), mean4(PRM, MODAL, K),
                             sd4(PRM, MODAL, K), IFEAT, z);
  return z;
}
float RVHEAVY4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
               Reals ATMACC, int NATM, Ints NATNGH) {
  return dispatch(Measure::rvheavy, 4, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, {});
}
float RSRMIN4(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
              int NATM, Ints NATNGH) {
  return dispatch(Measure::rsrmin, 4, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, {});
}
float RSRHEAVY4(int MODAL, Reals PRM, int NPRM) {
  const int k = IVHEAVY4(MODAL, PRM, NPRM);
  return k < 1 ? 0.0f : mean4(PRM, MODAL, k);
}

// Estimates the lowest energy of the restraint by evaluating it at each mean and keeping the
// smallest. Overlapping components can have their true minimum between two means, so E may lie
// slightly above it.
void RSR4(int IFEAT, int MODAL, Reals PRM, int NPRM, float& E) {
  E = BIG;
  // GAUSS is given 2n + 1 floats of work space; the 33 in the type corresponds to 16 components. A
  // negative MODAL is raised to 0 before the conversion to an unsigned size.
  velk::Scratch<float, 33> work(static_cast<std::size_t>(2 * std::max(MODAL, 0) + 1));
  for (int k = 1; k <= MODAL; ++k) {
    const float v = E_GAUSS_MODULE::GAUSS(1.0f, mean4(PRM, MODAL, k), IFEAT, MODAL, PRM, NPRM, work.span());
    if (v < E) E = v;
  }
}

// Scales the weights only; means and deviations keep their values, so the choice of nearest and
// heaviest component is unaffected by a positive S.
void SCLRSR4(int MODAL, std::span<float> PRM, int, float S) {
  for (int k = 1; k <= MODAL; ++k) PRM[k - 1] *= S;
}
// These three return 1-based positions in the parameter list, one more than the index used by w4,
// mean4 and sd4. For n = 2 and K = 2 they give 2, 4 and 6, against the 0-based 1, 3 and 5.
int IWGHTPG(int K) { return K; }
int IMEANPG(int n, int K) { return n + K; }
int ISTDVPG(int n, int K) { return 2 * n + K; }

float GAUSS1(float X, float MEAN, float SD) {
  // A point 20 deviations away is treated as if it were 12 away, so the density stays above zero
  // and a logarithm or division by it remains finite. SD must be positive.
  const float z = std::min(std::fabs((X - MEAN) / SD), GAUSS1_CAP);
  return std::exp(-0.5f * z * z) / (SD * SQRT_TWO_PI);
}

// Weighted sum of N normal densities. The weights are used as given, without normalisation, and N
// = 0 gives 0.
float GAUSSN(float X, Reals W, Reals MEAN, Reals SD, int N) {
  float sum = 0.0f;
  for (int k = 1; k <= N; ++k) sum += W[k - 1] * GAUSS1(X, MEAN[k - 1], SD[k - 1]);
  return sum;
}

// ---------------------------------------------------------------------------
// Form 5

float VMIN5(int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
            Ints NATNGH) {
  return delta(feature(IFEAT, IATM, NA, X, Y, Z, ATMACC, NATM, NATNGH), RSRMIN5(PRM, NPRM), IFEAT);
}
// Minimum of (A/r)^12 - (B/r)^6 with A = PRM[0] and B = PRM[1]: setting the derivative to zero
// gives r = 2^(1/6) A^2 / B. A = B = 3 gives about 3.37. B must be non-zero.
float RSRMIN5(Reals PRM, int) { return PRM[0] * PRM[0] * SIXTH_ROOT_OF_TWO / PRM[1]; }
void SCLRSR5(std::span<float> PRM, int, float S) {
  // Since the minimum goes as A^2 / B, scaling both parameters by S also multiplies the value of
  // RSRMIN5 by S.
  PRM[0] *= S;
  PRM[1] *= S;
}

// ---------------------------------------------------------------------------
// Form 7

float VMIN7(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
            int NATM, Ints NATNGH) {
  return dispatch(Measure::vmin, 7, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, {});
}
float RSRMIN7(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
              int NATM, Ints NATNGH) {
  return dispatch(Measure::rsrmin, 7, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, {});
}
float RVMIN7(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
             int NATM, Ints NATNGH) {
  return dispatch(Measure::rvmin, 7, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, {});
}
// Evaluates the term at each of its MODAL minima. They are equally deep in exact arithmetic, so
// the loop only picks out the smallest rounding result.
void RSR7(int MODAL, Reals PRM, int NPRM, float& E) {
  E = BIG;
  for (int k = 1; k <= MODAL; ++k) {
    const float v = E_COSINE_MODULE::COSINE(1.0f, cosine_minimum(MODAL, PRM, k), MODAL, PRM, NPRM);
    if (v < E) E = v;
  }
}
// Scales the force constant and leaves the phase alone. A positive S keeps the minima where they
// are; a negative one flips the sign that cosine_minimum tests and moves them by half a period.
void SCLRSR7(std::span<float> PRM, int, float S) { PRM[1] *= S; }

// ---------------------------------------------------------------------------
// Form 9

int IVMIN9(int MODAL, int, Ints IATM, int NA, Reals PRM, int, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
           Ints NATNGH) {
  // The unnamed parameter is the feature type, which is not needed because feature2 measures a
  // dihedral pair regardless.
  float f[2];
  feature2(IATM, NA, X, Y, Z, ATMACC, NATM, NATNGH, f);
  return nearest9(MODAL, f, PRM);
}

int IVMAX9(int MODAL, int, Ints IATM, int NA, Reals PRM, int, Reals X, Reals Y, Reals Z, Reals ATMACC, int NATM,
           Ints NATNGH) {
  float f[2];
  feature2(IATM, NA, X, Y, Z, ATMACC, NATM, NATNGH, f);
  // As in IVMAX4, 0 is the answer when no mean lies at a distance above zero.
  int best = 0;
  float dmax = 0.0f;
  for (int k = 1; k <= MODAL; ++k) {
    const float d = distance9(f, PRM, MODAL, k);
    if (d > dmax) {
      dmax = d;
      best = k;
    }
  }
  return best;
}

// Starts from component 1 and compares weights with each other, so any MODAL of 1 or more yields a
// valid index; equal weights keep the first.
int IVHEAVY9(int MODAL, Reals PRM, int) {
  if (MODAL < 1) return 0;
  int best = 1;
  for (int k = 2; k <= MODAL; ++k)
    if (w9(PRM, k) > w9(PRM, best)) best = k;
  return best;
}

float VMIN9(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
            int NATM, Ints NATNGH) {
  return dispatch(Measure::vmin, 9, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, {});
}
float VHEAVY9(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
              int NATM, Ints NATNGH) {
  return dispatch(Measure::vheavy, 9, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, {});
}
float RVMIN9(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z, Reals ATMACC,
             int NATM, Ints NATNGH) {
  return dispatch(Measure::rvmin, 9, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, {});
}
float RVHEAVY9(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
               Reals ATMACC, int NATM, Ints NATNGH) {
  return dispatch(Measure::rvheavy, 9, MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH, {});
}
float RSRMIN91(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
               Reals ATMACC, int NATM, Ints NATNGH) {
  // RSRMIN91 and RSRMIN92 each measure the pair and search again, then return the first and the
  // second mean of the same nearest component.
  const int k = IVMIN9(MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH);
  return k < 1 ? 0.0f : mean9(PRM, MODAL, k, 1);
}
float RSRMIN92(int MODAL, int IFEAT, Ints IATM, int NA, Reals PRM, int NPRM, Reals X, Reals Y, Reals Z,
               Reals ATMACC, int NATM, Ints NATNGH) {
  const int k = IVMIN9(MODAL, IFEAT, IATM, NA, PRM, NPRM, X, Y, Z, ATMACC, NATM, NATNGH);
  return k < 1 ? 0.0f : mean9(PRM, MODAL, k, 2);
}
float RSRHEAVY91(int MODAL, Reals PRM, int NPRM) {
  const int k = IVHEAVY9(MODAL, PRM, NPRM);
  return k < 1 ? 0.0f : mean9(PRM, MODAL, k, 1);
}
float RSRHEAVY92(int MODAL, Reals PRM, int NPRM) {
  const int k = IVHEAVY9(MODAL, PRM, NPRM);
  return k < 1 ? 0.0f : mean9(PRM, MODAL, k, 2);
}

void RSR9(int MODAL, Reals PRM, int NPRM, float& E) {
  E = BIG;
  // BINORMAL is given 5n + 1 floats of work space; the 41 in the type corresponds to 8 components.
  velk::Scratch<float, 41> work(static_cast<std::size_t>(5 * std::max(MODAL, 0) + 1));
  // As in RSR4, only the means are sampled, here as pairs of dihedrals, so E is the lowest energy
  // found at a mean.
  for (int k = 1; k <= MODAL; ++k) {
    const float m[2] = {mean9(PRM, MODAL, k, 1), mean9(PRM, MODAL, k, 2)};
    const float v = E_BINORMAL_MODULE::BINORMAL(1.0f, std::span<const float>(m, 2), MODAL, PRM, NPRM, work.span());
    if (v < E) E = v;
  }
}

void SCLRSR9(int MODAL, std::span<float> PRM, int, float S) {
  // Weights fill the first MODAL places, so means, deviations and correlations are left untouched.
  for (int k = 1; k <= MODAL; ++k) PRM[k - 1] *= S;
}
int IWGHTBG(int K) { return K; }
// A 1-based position of the first value of the pair; the second follows directly. For n = 2 and K
// = 2 the means start at 5, the deviations at 9 and the correlation is at 12, each one more than
// the index used by mean9, sd9 and rho9.
int IMEANBG(int n, int K) { return n + 2 * K - 1; }
int ISTDVBG(int n, int K) { return 3 * n + 2 * K - 1; }
int IRHOBG(int n, int K) { return 5 * n + K; }

}  // namespace VIOLATIONS_ROUTINES

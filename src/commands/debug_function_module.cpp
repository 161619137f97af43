// DEBUG_FUNCTION_MODULE: analytic against numerical derivatives of the
// objective function, per coordinate and per restraint.
#include "commands/debug_function_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "definitions/dynamic_allocation_common.h"
#include "definitions/hash_common.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "definitions/restr_common.h"
#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "routines/nonb_pairs_routines.h"

namespace DEBUG_FUNCTION_MODULE {

namespace {

using IO_ROUTINES::WRTMSG;
using OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC;

// Ridders' constants: step divisor, its square in single precision, the
// first error, the stop factor and the size of the extrapolation table.
constexpr float CON = 1.4f;
constexpr float CON2 = 1.9599999f;
constexpr float BIG = 1.0e30f;
constexpr float SAFE = 2.0f;
constexpr int NTAB = 50;
constexpr float FIRST_STEP = 0.01f;  // angstrom
constexpr float TINY = 1e-15f;

template <typename T, int R>
std::span<T> sp(velk::FArray<T, R>& a) { return {a.data(), a.size()}; }
template <typename T, int R>
std::span<const T> csp(const velk::FArray<T, R>& a) { return {a.data(), a.size()}; }

// A triple of derivatives over atoms (index k at [k-1]).
struct Triple {
  std::vector<float> x, y, z;
  explicit Triple(std::size_t n) : x(n), y(n), z(n) {}
};

// Compares analytic with numerical derivatives of the listed atoms and
// reports each coordinate that disagrees; returns the number reported.
template <typename Report>
int compare(const Triple& ana, const Triple& num, int n, float TA, float TR, Report report) {
  int found = 0;
  for (int k = 0; k < n; ++k) {
    const std::size_t j = static_cast<std::size_t>(k);
    const float a[3] = {ana.x[j], ana.y[j], ana.z[j]};
    const float b[3] = {num.x[j], num.y[j], num.z[j]};
    for (int c = 0; c < 3; ++c) {
      const float d = std::fabs(a[c] - b[c]);
      const float r = FRCERR(a[c], b[c]);
      if (r > TR && ALGEBRA_ROUTINES::DEFINED_R(r) && d > TA) {
        report(k, c, a[c], b[c], d, r);
        ++found;
      }
    }
  }
  return found;
}

float& coordinate(int SEL, int IA) {
  return SEL == 1 ? MODEL_COMMON::X(IA) : SEL == 2 ? MODEL_COMMON::Y(IA) : MODEL_COMMON::Z(IA);
}

// Central difference of f at x0 with half-step hh; the step is taken as the
// coordinates actually stored, so rounding of x0 +- hh does not bias it.
double central(int SEL, int IA, float x0, float hh, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s) {
  const float up = x0 + hh, down = x0 - hh;
  PUTVAL(up, SEL, IA);
  const double fu = OBJFUNC(false, false, s);
  PUTVAL(down, SEL, IA);
  const double fd = OBJFUNC(false, false, s);
  return (fu - fd) / (static_cast<double>(up) - static_cast<double>(down));
}

}  // namespace

float GETVAL(int SEL, int IA) {
  if (SEL < 1 || SEL > 3) {
    WRTMSG(235, "getval", {.I1 = SEL});
    return 0.0f;
  }
  return coordinate(SEL, IA);
}

void PUTVAL(float V, int SEL, int IA) {
  if (SEL < 1 || SEL > 3) {
    WRTMSG(235, "getval", {.I1 = SEL});
    return;
  }
  coordinate(SEL, IA) = V;
}

float FRCERR(float A, float B) {
  const float m = std::max(std::fabs(A), std::fabs(B));
  if (m < TINY) return ALGEBRA_ROUTINES::UNDEF_R;
  return std::fabs(A - B) / m;
}

void VCOPY4(std::span<const float> A, std::span<const float> B, std::span<const float> C, std::span<float> OA,
            std::span<float> OB, std::span<float> OC, std::span<const int> IND, int N) {
  for (int k = 0; k < N; ++k) {
    const std::size_t i = static_cast<std::size_t>(IND[static_cast<std::size_t>(k)] - 1);
    OA[static_cast<std::size_t>(k)] = A[i];
    OB[static_cast<std::size_t>(k)] = B[i];
    OC[static_cast<std::size_t>(k)] = C[i];
  }
}

float DFRIDR(int SEL, int IA, float H, float& ERR, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s) {
  // Checks of the step and the selector.
  if (H == 0.0f) WRTMSG(622, "dfridr");
  if (SEL < 1 || SEL > 3) {
    WRTMSG(623, "dfridr");
    ERR = BIG;
    return 0.0f;
  }
  const float x0 = GETVAL(SEL, IA);
  float hh = H;

  // Extrapolation table: A(j, i), order j, step i (A[j-1][i-1]).
  static std::array<std::array<double, NTAB>, NTAB> A;
  A[0][0] = central(SEL, IA, x0, hh, s);
  ERR = BIG;
  double answer = 0.0;
  for (int i = 2; i <= NTAB; ++i) {
    hh /= CON;
    A[0][i - 1] = central(SEL, IA, x0, hh, s);
    double fac = CON2;
    for (int j = 2; j <= i; ++j) {
      A[j - 1][i - 1] = (A[j - 2][i - 1] * fac - A[j - 2][i - 2]) / (fac - 1.0);
      fac *= CON2;
      const double errt =
          std::max(std::fabs(A[j - 1][i - 1] - A[j - 2][i - 1]), std::fabs(A[j - 1][i - 1] - A[j - 2][i - 2]));
      if (errt <= ERR) {
        ERR = static_cast<float>(errt);
        answer = A[j - 1][i - 1];
      }
    }
    if (std::fabs(A[i - 1][i - 1] - A[i - 2][i - 2]) >= SAFE * ERR) break;
  }

  // The coordinate back to exactly its former value.
  PUTVAL(x0, SEL, IA);
  return static_cast<float>(answer);
}

void NDOBJFUNC(OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s) {
  using namespace MODEL_COMMON;
  const int n = std::min<int>(NATMP, static_cast<int>(OPT_COMMON::DVX.size()));
  std::fill_n(OPT_COMMON::DVX.data(), n, 0.0f);
  std::fill_n(OPT_COMMON::DVY.data(), n, 0.0f);
  std::fill_n(OPT_COMMON::DVZ.data(), n, 0.0f);
  // Evaluations without derivatives leave the gradient arrays alone.
  for (int k = 1; k <= NATMS(1); ++k) {
    const int ia = INDATS(k, 1);
    float err = 0.0f;
    OPT_COMMON::DVX(ia) = DFRIDR(1, ia, FIRST_STEP, err, s);
    OPT_COMMON::DVY(ia) = DFRIDR(2, ia, FIRST_STEP, err, s);
    OPT_COMMON::DVZ(ia) = DFRIDR(3, ia, FIRST_STEP, err, s);
  }
}

void DETDER(float TH, float TR, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s) {
  using namespace RESTR_COMMON;
  if (NICSR <= 0) return;
  // One selected restraint at a time; the list is kept to walk and restore.
  const int nicsr = NICSR;
  const std::vector<int> list(INDCSR.data(), INDCSR.data() + nicsr);
  NICSR = 1;
  const std::size_t room = static_cast<std::size_t>(std::max(NATMCNS, 1));
  Triple num(room), ana(room);
  for (int k = 1; k <= nicsr; ++k) {
    const int r = list[static_cast<std::size_t>(k - 1)];
    if (r < 1 || r > NCSR) continue;
    INDCSR(1) = r;
    OBJECTIVE_FUNCTION_ROUTINES::restraints_changed();
    const int n = std::min(ITCSR(5, r), static_cast<int>(room));
    const std::span<const int> atoms(&INDATM(IATM(r)), static_cast<std::size_t>(n));

    // Numerical and analytic derivatives of this restraint's atoms.
    NDOBJFUNC(s);
    VCOPY4(csp(OPT_COMMON::DVX), csp(OPT_COMMON::DVY), csp(OPT_COMMON::DVZ), num.x, num.y, num.z, atoms, n);
    OBJFUNC(true, false, s);
    VCOPY4(csp(OPT_COMMON::DVX), csp(OPT_COMMON::DVY), csp(OPT_COMMON::DVZ), ana.x, ana.y, ana.z, atoms, n);

    compare(ana, num, n, TH, TR, [&](int, int c, float a, float b, float d, float rel) {
      WRTMSG(624 + c, "detder", {.I1 = r, .I2 = k, .R1 = a, .R2 = b, .R3 = d, .R4 = rel});
    });
  }
  NICSR = nicsr;
  INDCSR(1) = list[0];
  OBJECTIVE_FUNCTION_ROUTINES::restraints_changed();
}

void DEBUG_FUNCTION(float TA, float TR, float F, bool detail, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s) {
  using namespace MODEL_COMMON;
  using namespace RESTR_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;

  // Preparation for the current schedule step.
  OBJECTIVE_FUNCTION_ROUTINES::PREPPDF(s);

  // Restraint atoms outside the real atoms 1..NATM are reported.  The
  // comparison still runs when they are pseudo atoms, but not when one lies
  // outside 1..NATMP: the evaluations would index the coordinate and
  // gradient arrays past the model's atoms with it.
  bool inside = true;
  for (int i = 1; i <= NATMCNS; ++i) {
    if (INDATM(i) < 1 || INDATM(i) > NATM) WRTMSG(596, "debug_function", {.I1 = INDATM(i), .I2 = NATM});
    if (INDATM(i) < 1 || INDATM(i) > NATMP) inside = false;
  }
  WRTMSG(621, "debug_function", {.R1 = TA, .R2 = TR, .R3 = TA * F, .R4 = TR, .L1 = detail});

  if (inside) {
    // The pair list as it stands, then frozen during the check.  The
    // exclusion hash is looked up with the multiplier PREPPDF filled it with
    // (MAXATM), as the objective function does: with NATM the bonded pairs
    // would enter the list and the check would test another function.
    if (NONB_PAIRS_ROUTINES::DOUPDDYN(s.dynamic_pairs, OPT_COMMON::SHIFTTOT, s.update_dynamic)) {
      NONB_PAIRS_ROUTINES::UPDDYN(OPT_COMMON::SHIFTTOT, OPT_COMMON::IPAIR, csp(X), csp(Y), csp(Z), NATM, csp(IRESATM),
                                  csp(IATMR1), NRES, csp(PICATM), NRANG1, NRANG2, s.contact_shell, sp(IAPAIRS), NPAIRS,
                                  csp(INDATS), NATMS(1), csp(ISS), NSS, sp(NATNGH), csp(IATTYP),
                                  csp(HASH_COMMON::NENTRIES), csp(HASH_COMMON::IENTRY), csp(HASH_COMMON::JENTRY),
                                  HASH_COMMON::MIJENTRY, s.covalent_cys, DA::MPAIRS, DA::NBUCKETS, 4, DA::MAXATM);
    }
    const bool dynamic_pairs = s.dynamic_pairs;
    s.dynamic_pairs = false;

    // Numerical, then analytic gradient of the selected atoms.
    const std::size_t n = static_cast<std::size_t>(std::max(NATMS(1), 0));
    Triple num(n), ana(n);
    const std::span<const int> sel(INDATS.data(), n);
    NDOBJFUNC(s);
    VCOPY4(csp(OPT_COMMON::DVX), csp(OPT_COMMON::DVY), csp(OPT_COMMON::DVZ), num.x, num.y, num.z, sel,
           static_cast<int>(n));
    OBJFUNC(true, false, s);
    VCOPY4(csp(OPT_COMMON::DVX), csp(OPT_COMMON::DVY), csp(OPT_COMMON::DVZ), ana.x, ana.y, ana.z, sel,
           static_cast<int>(n));

    // Comparison, coordinate by coordinate.
    compare(ana, num, static_cast<int>(n), TA, TR, [&](int k, int c, float a, float b, float d, float r) {
      WRTMSG(618 + c, "debug_function", {.I1 = sel[static_cast<std::size_t>(k)], .R1 = a, .R2 = b, .R3 = d, .R4 = r});
      if (detail) DETDER(TA * F, TR, s);
    });
    s.dynamic_pairs = dynamic_pairs;
  }
  WRTMSG(617, "debug_function");
}

}  // namespace DEBUG_FUNCTION_MODULE

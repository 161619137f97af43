// E_LENNARD_MODULE: the switched Lennard-Jones term (form 5),
// S ((A/r)^12 - (B/r)^6) SWITCH(r) of a distance feature r (parameters A, B).
// OUT(3) keeps (A/r)^12, (B/r)^6 and the switch value for the derivative.
#pragma once

#include <span>

#include "routines/features_routines.h"
#include "routines/switch_routines.h"

namespace E_LENNARD_MODULE {

// Fills OUT, which DLENNARD reads, so this must run first with the same r, ron and roff. The
// distance is a divisor and must not be zero.
template <typename R>
inline R LENNARD(R S, R r, std::span<const R> PRM, int, R ron, R roff, R f3, std::span<R> OUT) {
  const R a = PRM[0] / r, b = PRM[1] / r;
  // Powers are built by multiplication: with A/r = 2, a2 = 4, a6 = 64 and OUT[0] = 4096.
  const R a2 = a * a, a6 = a2 * a2 * a2, b2 = b * b;
  OUT[0] = a6 * a6;
  OUT[1] = b2 * b2 * b2;
  OUT[2] = SWITCH_ROUTINES::SWITCH(r, ron, roff, f3);
  // S is not stored in OUT, so DLENNARD applies it again.
  return S * (OUT[0] - OUT[1]) * OUT[2];
}

template <typename R>
inline void DLENNARD(R S, std::span<const R> VALUE, int IFEAT, std::span<const int> IATM, int NA,
                     std::span<const R> OUT, R ron, R roff, R f6, std::span<const R> X, std::span<const R> Y,
                     std::span<const R> Z, int NATM, std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  const R r = VALUE[0], t1 = OUT[0], t2 = OUT[1], w = OUT[2];
  // Product rule: the powers differentiate to -12 t1 / r and -6 t2 / r, weighted by the switch,
  // plus their difference times the switch's slope. With r = 2 and t1 = t2 = w = 1 the second part
  // vanishes and g = -3 S.
  const R g = S * ((R(6) * t2 - R(12) * t1) / r * w + (t1 - t2) * SWITCH_ROUTINES::DSWITCH(r, ron, roff, f6));
  FEATURES_ROUTINES::spread_derivative(g, R(0), IFEAT, X, Y, Z, NATM, IATM, NA, VALUE, DVX, DVY, DVZ);
}

template <typename R>
inline R LENNARD2(bool D, R S, int IFEAT, std::span<const int> IATM, int NA, std::span<const R> PRM, int NPRM,
                  std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC,
                  int NATM, R ron, R roff, R f3, std::span<const int> NATNGH, R f6, std::span<R> DVX,
                  std::span<R> DVY, std::span<R> DVZ) {
  R value[2], out[3];
  // A failed measurement returns before out is filled, leaving energy zero and the gradient arrays
  // without a contribution.
  if (!FEATURES_ROUTINES::measure_feature(X, Y, Z, ATMACC, NATM, IATM, NA, IFEAT, std::span<R>(value, 2), NATNGH,
                                          "lennard2"))
    return R(0);
  const R e = LENNARD(S, value[0], PRM, NPRM, ron, roff, f3, std::span<R>(out, 3));
  if (D)
    DLENNARD(S, std::span<const R>(value, 2), IFEAT, IATM, NA, std::span<const R>(out, 3), ron, roff, f6, X, Y, Z,
             NATM, DVX, DVY, DVZ);
  return e;
}

}  // namespace E_LENNARD_MODULE

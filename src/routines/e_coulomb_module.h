// E_COULOMB_MODULE: the switched Coulomb term (form 6), S C q1 q2 / r
// SWITCH(r) of a distance feature r (parameters q1, q2; C the Coulomb
// factor).  OUT(2) keeps the unswitched energy and the switch value.
#pragma once

#include <cmath>
#include <span>

#include "routines/features_routines.h"
#include "routines/switch_routines.h"

namespace E_COULOMB_MODULE {

template <typename R>
inline R COULOMB(R S, R r, std::span<const R> PRM, int, R ron, R roff, R f3, R C, std::span<R> OUT) {
  OUT[0] = C * PRM[0] * PRM[1] / r;
  OUT[1] = SWITCH_ROUTINES::SWITCH(r, ron, roff, f3);
  return S * OUT[0] * OUT[1];
}

template <typename R>
inline void DCOULOMB(R S, std::span<const R> VALUE, int IFEAT, std::span<const int> IATM, int NA,
                     std::span<const R> OUT, R ron, R roff, R f6, std::span<const R> X, std::span<const R> Y,
                     std::span<const R> Z, int NATM, std::span<R> DVX, std::span<R> DVY, std::span<R> DVZ) {
  const R r = VALUE[0], e0 = OUT[0], w = OUT[1];
  const R g = S * (e0 * SWITCH_ROUTINES::DSWITCH(r, ron, roff, f6) - e0 * w / r);
  FEATURES_ROUTINES::spread_derivative(g, R(0), IFEAT, X, Y, Z, NATM, IATM, NA, VALUE, DVX, DVY, DVZ);
}

template <typename R>
inline R COULOMB2(bool D, R S, int IFEAT, std::span<const int> IATM, int NA, std::span<const R> PRM, int NPRM,
                  std::span<const R> X, std::span<const R> Y, std::span<const R> Z, std::span<const R> ATMACC,
                  int NATM, R ron, R roff, R f3, R C, std::span<const int> NATNGH, R f6, std::span<R> DVX,
                  std::span<R> DVY, std::span<R> DVZ) {
  R value[2], out[2];
  if (!FEATURES_ROUTINES::measure_feature(X, Y, Z, ATMACC, NATM, IATM, NA, IFEAT, std::span<R>(value, 2), NATNGH,
                                          "coulomb2"))
    return R(0);
  const R e = COULOMB(S, value[0], PRM, NPRM, ron, roff, f3, C, std::span<R>(out, 2));
  if (D)
    DCOULOMB(S, std::span<const R>(value, 2), IFEAT, IATM, NA, std::span<const R>(out, 2), ron, roff, f6, X, Y, Z,
             NATM, DVX, DVY, DVZ);
  return e;
}

// Scales both charges by sqrt(f), so that the energy scales by f.
template <typename R>
inline void SCLRSR6(std::span<R> PRM, int, R f) {
  const R q = std::sqrt(f);
  PRM[0] *= q;
  PRM[1] *= q;
}

}  // namespace E_COULOMB_MODULE

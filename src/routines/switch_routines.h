// SWITCH_ROUTINES: the smooth cut-off of the Lennard-Jones and Coulomb
// terms, 1 up to ron, falling as (roff - r)^2 (2r + roff - 3 ron) f3 to 0 at
// roff, with f3 = 1/(roff - ron)^3 and f6 = 6/(roff - ron)^3.
#pragma once

namespace SWITCH_ROUTINES {

template <typename R>
inline R SWITCH(R r, R ron, R roff, R f3) {
  if (r <= ron) return R(1);
  if (r > roff) return R(0);
  const R t = roff - r;
  return t * t * f3 * (R(2) * r + roff - R(3) * ron);
}

template <typename R>
inline R DSWITCH(R r, R ron, R roff, R f6) {
  if (r < ron || r > roff) return R(0);
  return (ron - r) * (roff - r) * f6;
}

}  // namespace SWITCH_ROUTINES

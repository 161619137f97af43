// Pseudo-random number generators: the subtractive generator (RAN3), the
// congruential generators with shuffle tables (RAN1, RAN2, IRAN1), the
// short-period congruential generator (RAN4, IRAN2), a multiplicative
// generator with a 256-entry table (RAN6), and Gaussian deviates on RAN3
// (RAN21, RAN22) and RAN6 (RAN23).
//
// Each generator keeps its own state for the whole run; every caller of a
// generator draws from the same stream.  The seed argument is changed as
// each generator describes.
#pragma once

namespace RANLIB_ROUTINES {

// Uniform in [0, 1).  Starts (and idum becomes 1) on the first call or when
// idum < 0.
float RAN3(int& idum);
// Uniform in [0, 1) from three congruential generators and a 97-entry
// shuffle; starts on the first call or when idum < 0 (idum becomes 1).
float RAN1(int& idum);
// Uniform in [0, 1) from one congruential generator and a 97-entry shuffle;
// idum advances on every call.
float RAN2(int& idum);
// idum := (8121 idum + 28411) mod 134456; returns idum / 134456.
float RAN4(int& idum);
// Uniform in [0, 1) from a multiplicative generator and a 256-entry table.
// A state of 0 stays 0.
float RAN6(int& idum);
// A standard normal deviate (polar method on RAN3).
float RAN21(int& idum);
// mean + sd * RAN21, clamped to [min, max].
float RAN22(int& idum, float mean, float sd, float min, float max);
// A normal deviate of mean 0 and standard deviation sd (Box-Muller on RAN6).
float RAN23(float sd, int& idum);
// An integer in [lo, hi] from RAN2's generator with its own shuffle table.
int IRAN1(int& idum, int lo, int hi);
// lo + idum' (hi - lo + 1) / 134456, idum' the state advanced as in RAN4.
int IRAN2(int& idum, int lo, int hi);

}  // namespace RANLIB_ROUTINES

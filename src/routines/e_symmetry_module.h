// E_SYMMETRY_MODULE: the symmetry term, sum over the pairs of entries i < j
// of one segment of WGHSYM(i) WGHSYM(j) (d1 - d2)^2, where d1 is the
// distance of the first copy's atoms IATSYM1(i), IATSYM1(j) and d2 that of
// the second copy's IATSYM2(i), IATSYM2(j); with its gradient.  Segment s
// covers entries ISEGSYM(s) .. ISEGSYM(s+1) - 1 (the last up to NATMSYM).
// Arrays are spans with the system's 1-based indices.
#pragma once

#include <span>

namespace E_SYMMETRY_MODULE {

// The term; with D its gradient is added to DVX, DVY, DVZ.  Atoms of one
// copy at one place (a zero distance) get no gradient through it.
float E_SYMMETRY(bool D, int NSEGSYM, std::span<const int> ISEGSYM, int NATMSYM, std::span<const int> IATSYM1,
                 std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                 std::span<const int> IATSYM2, std::span<const float> WGHSYM, std::span<float> DVX,
                 std::span<float> DVY, std::span<float> DVZ, int);

}  // namespace E_SYMMETRY_MODULE

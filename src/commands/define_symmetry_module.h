// DEFINE_SYMMETRY_MODULE: pairs of atoms for the symmetry term, the i-th
// atom of selection set 2 with the i-th atom of set 3, grouped in segments.
#pragma once

#include <span>

namespace DEFINE_SYMMETRY_MODULE {

// Appends the pairs (INDATS2(i), INDATS3(i)) with one weight, in a new
// segment or the last one; `add` false discards earlier pairs and segments.
// Sets of different sizes (message 595) pair their common part.  The pair
// tables share one capacity (the smallest of IATSYM1, IATSYM2, WGHSYM) and
// the segment table holds MSEGSYM entries; what does not fit is not stored
// (message 223).  Message 645 reports the segments and pairs.
void DEFINE_SYMMETRY(int NATMS2, int NATMS3, int& NSEGSYM, int& NATMSYM, std::span<int> ISEGSYM,
                     std::span<int> IATSYM1, std::span<const int> INDATS2, std::span<const int> INDATS3,
                     std::span<int> IATSYM2, std::span<float> WGHSYM, bool add, bool continue_segment, float weight,
                     int MSEGSYM);

}  // namespace DEFINE_SYMMETRY_MODULE

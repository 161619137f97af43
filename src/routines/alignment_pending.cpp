// Local stand-ins for the alignment housekeeping routines RM3EMPTY and
// RSTALN (see the header).
#include "routines/alignment_pending.h"

#include <algorithm>

#include "definitions/residues_common.h"

namespace COMPARE_ROUTINES {

// Rows are compacted in place. kept cannot pass p, so a row is read before a later copy can land
// on it. With L = 4 and row 2 without residues, rows 3 and 4 move to 2 and 3, row 4 is zeroed and
// L becomes 3.
void RM3EMPTY(std::span<int> table, int MAXRES, int k, int& L) {
  auto at = [&](int p, int c) -> int& { return table[static_cast<std::size_t>(c - 1) * MAXRES + (p - 1)]; };
  int kept = 0;
  for (int p = 1; p <= L; ++p) {
    bool used = false;
    for (int c = 1; c <= k && !used; ++c) used = at(p, c) > 0;
    if (!used) continue;
    ++kept;
    if (kept != p)
      for (int c = 1; c <= k; ++c) at(kept, c) = at(p, c);
  }
  for (int p = kept + 1; p <= L; ++p)
    for (int c = 1; c <= k; ++c) at(p, c) = 0;
  L = kept;
}

void RSTALN(const velk::FArray<int, 2>& IALN, int MAXRES, int NSEQ, int NALN, const velk::FArray<std::string, 2>& CCALN,
            velk::FArray<int, 2>& INVALN, velk::FArray<std::string, 2>& CALN) {
  const std::string gap = RESIDUES_COMMON::GAP1.empty() || RESIDUES_COMMON::GAP1 == " " ? "-" : RESIDUES_COMMON::GAP1;
  for (int s = 1; s <= NSEQ; ++s)
    for (int p = 1; p <= NALN; ++p) {
      const int r = IALN(p, s);
      if (r > 0) {
        // Residues that IALN does not mention keep their earlier INVALN value, since the table is
        // not cleared here.
        INVALN(r, s) = p;
        CALN(p, s) = CCALN(r, s);
      } else {
        CALN(p, s) = gap;
      }
    }
}

}  // namespace COMPARE_ROUTINES

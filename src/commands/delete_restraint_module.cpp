// DELETE_RESTRAINT_MODULE: deletion of restraints from the selection by the
// atoms they act on.
#include "commands/delete_restraint_module.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/restraint_routines.h"

namespace DELETE_RESTRAINT_MODULE {

// Matches restraints by comparing sorted lists of atom indices, so the order of the identifiers
// does not matter. Matches are first zeroed in INDCSR, and RMRSRS then closes the gaps if compact
// is set.
void DELETE_RESTRAINT(int, std::span<const int> ITCSR, int LD, std::span<int> INDCSR, int& NICSR,
                      std::span<const int> INDATM, std::span<const int> IATM, int, std::span<const std::string> ids,
                      int n, int stop, bool compact, std::span<const std::string> RESNUM,
                      std::span<const std::string> CHAIN, int NRES, std::span<const std::string> ATMNAM,
                      std::span<const int> IATMR1, int NATM) {
  std::vector<int> given(static_cast<std::size_t>(std::max(n, 0)), 0);
  bool allfound = true;
  if (n > 0)
    ATOM_RESIDUE_ROUTINES::INDXATM2N(ids, n, RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, given, allfound);
  if (!allfound) {
    IO_ROUTINES::WRTMSG(442, "delete_restraint", {.stop = 0, .s1 = ids.first(static_cast<std::size_t>(n))});
    return;
  }
  // The same atoms as a multiset: (A, A) does not stand for (A, B).
  std::sort(given.begin(), given.end());
  int removed = 0;
  for (int i = 1; i <= NICSR; ++i) {
    const int k = INDCSR[i - 1];
    // Row 5 of column k holds the atom count: for k = 2 and LD = 10 the offset is 14. Entries
    // already zeroed are skipped, as k - 1 would index before the table.
    if (k <= 0 || ITCSR[static_cast<std::size_t>(k - 1) * LD + 4] != n) continue;
    const auto first = INDATM.begin() + IATM[k - 1] - 1;
    // Sorting a copy leaves the stored atom order alone; atoms 7, 3 become 3, 7.
    std::vector<int> own(first, first + n);
    std::sort(own.begin(), own.end());
    if (own == given) {
      INDCSR[i - 1] = 0;
      ++removed;
    }
  }
  // Without compact the zeros stay and NICSR still counts them.
  if (!compact) return;
  RESTRAINT_ROUTINES::RMRSRS(INDCSR, NICSR);
  IO_ROUTINES::WRTMSG(441, "delete_restraint", {.stop = stop, .I1 = removed});
}

}  // namespace DELETE_RESTRAINT_MODULE

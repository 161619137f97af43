// REINDEX_RESTRAINTS_MODULE: restraints carried from the second model to
// the current model by atom names within corresponding residues.
#include "commands/reindex_restraints_module.h"

#include <algorithm>
#include <vector>

#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"

namespace REINDEX_RESTRAINTS_MODULE {

namespace {
// Turns a 1-based position into a 0-based offset. Position 0 would wrap to the largest size_t, so
// positions are tested for >= 1 before they come here.
inline std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }
}  // namespace

// Each residue passes FNDATMS its stretch of second-model names and the matching stretch of the
// table, so results land at the atoms' own positions; skipped residues keep the initial 0.
void EQVIND(std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NATM,
            std::span<const std::string> ATM2NAM, int NATM2, std::span<const int> IRESATM,
            std::span<const int> KATMR1, int NRES, int NRES2, std::span<int> table) {
  std::fill_n(table.begin(), std::max(NATM2, 0), 0);
  // Only residues both models have are compared.
  for (int r = 1; r <= std::min(NRES, NRES2); ++r) {
    const int first = KATMR1[ix(r)];
    // Clips the count to the atoms left: with NATM2 = 10 and first = 9, at most 2.
    const int n = std::min(ATOM_RESIDUE_ROUTINES::NATMRES(KATMR1, r, NRES2, NATM2), NATM2 - first + 1);
    if (first < 1 || n < 1) continue;
    const int res[1] = {r};
    bool all = false;
    ATOM_RESIDUE_ROUTINES::FNDATMS(ATMNAM, IRESATM, IATMR1, NATM, NRES, ATM2NAM.subspan(ix(first)), n, res, 1, false,
                                   table.subspan(ix(first)), all);
  }
}

void REINDEX_RESTRAINTS(int NRES, int NRES2, std::span<const std::string> ATMNAM, std::span<const int> IATMR1,
                        int NATM, std::span<const std::string> ATM2NAM, int NATM2, std::span<const int> IRESATM,
                        std::span<const int> KATMR1, int& NICSR, int NCSR, std::span<const int> ITCSR,
                        std::span<const int> IATM, std::span<int> INDATM, std::span<int> INDCSR, int LD) {
  if (NRES != NRES2) IO_ROUTINES::WRTMSG(500, "reindex_restraints", {.I1 = NRES, .I2 = NRES2});
  std::vector<int> table(static_cast<std::size_t>(std::max(NATM2, 1)), 0);
  EQVIND(ATMNAM, IATMR1, NATM, ATM2NAM, NATM2, IRESATM, KATMR1, NRES, NRES2, table);
  // Atoms beyond the second model (its pseudo atoms) have no counterpart.
  auto image = [&](int a) { return a >= 1 && a <= NATM2 ? table[ix(a)] : 0; };

  NICSR = 0;
  for (int k = 1; k <= NCSR; ++k) {
    const int first = IATM[ix(k)];
    // Entry 5 of column k holds the atom count; with LD = 8 and k = 3 the offset is 4 + 16 = 20.
    const int n = ITCSR[4 + static_cast<std::size_t>(LD) * ix(k)];
    // A restraint without atoms needs no valid first position and is selected as it stands.
    bool mapped = first >= 1 || n == 0;
    // All atoms are tested before any is rewritten, so a failure at the last one cannot leave a
    // restraint with mixed numbering.
    for (int i = 0; i < n && mapped; ++i) {
      const std::size_t at = ix(first) + static_cast<std::size_t>(i);
      mapped = at < INDATM.size() && image(INDATM[at]) > 0;
    }
    if (!mapped) continue;
    // Overwrites second-model numbers with current-model ones, so a second run would translate
    // already translated numbers.
    for (int i = 0; i < n; ++i) INDATM[ix(first) + static_cast<std::size_t>(i)] = image(INDATM[ix(first) + static_cast<std::size_t>(i)]);
    INDCSR[ix(++NICSR)] = k;
  }
}

}  // namespace REINDEX_RESTRAINTS_MODULE

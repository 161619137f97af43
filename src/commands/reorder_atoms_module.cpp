// Atoms of every residue put into the order of the residue topology
// library, every per-atom array carried along.
#include "commands/reorder_atoms_module.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "definitions/intcr_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/residues_common.h"
#include "definitions/restr_common.h"
#include "definitions/topol_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/patch_module.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace REORDER_ATOMS_MODULE {

void REORDER_ATOMS() {
  namespace M = MODEL_COMMON;
  namespace T = TOPOL_COMMON;
  const int natm = M::NATM;
  // order[p] is the present index of the atom that goes to index p + 1.
  std::vector<int> order(static_cast<std::size_t>(std::max(natm, 0)));
  std::iota(order.begin(), order.end(), 1);
  std::vector<std::string> names(static_cast<std::size_t>(std::max(natm, 0)));
  for (int i = 1; i <= natm; ++i) names[static_cast<std::size_t>(i - 1)] = M::ATMNAM(i);
  const std::span<const int> first(M::IATMR1.data(), M::IATMR1.allocated() ? M::IATMR1.size() : 0);

  for (int i = 1; i <= M::NRES; ++i) {
    const int t = M::IRESTYP(i);
    // 1. A type outside the library has no order to follow.
    if (t < 1 || t > T::NATMRT.extent() || t > T::ATIUPRT.extent(2)) {
      IO_ROUTINES::WRTMSG(255, "reorder_atoms", {.S1 = velk::trimmed(M::RESNAM(i))});
      continue;
    }
    // 2. Counts.
    const int m = ATOM_RESIDUE_ROUTINES::NATMRES(first, i, M::NRES, natm);
    const int n = std::min(T::NATMRT(t), T::ATIUPRT.extent(1));
    if (m != n && !(i == M::NRES && m == n + 1))
      IO_ROUTINES::WRTMSG(490, "reorder_atoms", {.I1 = i, .I2 = m, .I3 = n, .S1 = velk::trimmed(M::RESNAM(i))});
    // 3. Library atom j to position j of the residue.
    const int a0 = M::IATMR1(i);
    if (m < 1 || a0 < 1) continue;
    const std::span<std::string> res(names.data() + (a0 - 1), static_cast<std::size_t>(std::max(m, 0)));
    for (int j = 1; j <= std::min(m, n); ++j) {
      const std::string& want = T::ATIUPRT(j, t);
      const int k = STRING_ROUTINES::IFIND2WORD(want, res, m);
      if (k < 1) {
        const bool terminal_o = i == M::NRES && velk::eq_trim(want, "O");
        IO_ROUTINES::WRTMSG(terminal_o ? 488 : 489, "reorder_atoms",
                            {.I1 = i, .S1 = velk::trimmed(M::RESNAM(i)), .S2 = velk::trimmed(want)});
        continue;
      }
      if (k != j) {
        std::swap(res[static_cast<std::size_t>(j - 1)], res[static_cast<std::size_t>(k - 1)]);
        std::swap(order[static_cast<std::size_t>(a0 + j - 2)], order[static_cast<std::size_t>(a0 + k - 2)]);
      }
    }
  }

  // Lists that hold atom indices would be left naming other atoms.
  bool moved = false;
  for (int p = 1; p <= natm; ++p) moved = moved || order[static_cast<std::size_t>(p - 1)] != p;
  if (!moved) return;
  const int links = MKILST_COMMON::NBND + MKILST_COMMON::NANG + MKILST_COMMON::NDIH + MKILST_COMMON::NIMP +
                    INTCR_COMMON::LENIC + PSEUDO_COMMON::NPSEUDO;
  if (RESTR_COMMON::NCSR > 0 || links > 0) {
    IO_ROUTINES::WRTMSG(930, "reorder_atoms", {.I1 = RESTR_COMMON::NCSR, .I2 = MKILST_COMMON::NBND});
    return;
  }

  // The map of present to new indices carries every per-atom array.
  std::vector<int> map(static_cast<std::size_t>(natm));
  for (int p = 1; p <= natm; ++p) map[static_cast<std::size_t>(order[static_cast<std::size_t>(p - 1)] - 1)] = p;
  PATCH_MODULE::renumber_atom_arrays(map, natm);

  // 4. The dihedral atom table of the new order.
  PATCH_MODULE::index_dihedrals();
}

}  // namespace REORDER_ATOMS_MODULE

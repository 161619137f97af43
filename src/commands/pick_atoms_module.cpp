// PICK_ATOMS_MODULE: the atom selections of the model and the pseudo atoms
// that follow a selection.
#include "commands/pick_atoms_module.h"

#include <algorithm>
#include <cstddef>

#include "routines/io_routines.h"

namespace PICK_ATOMS_MODULE {

void ADDPSD(std::span<int> INDATS, int NATMS, int& NATMSP, int NATM, int NPSEUDO, std::span<const int> NPSDEF,
            std::span<const int> IPSD, std::span<const int> INDPSD, int MAXATM) {
  NATMSP = NATMS;
  const auto real = INDATS.first(static_cast<std::size_t>(std::max(NATMS, 0)));
  for (int k = 1; k <= NPSEUDO; ++k) {
    bool hit = false;
    for (int j = 0; j < NPSDEF[k - 1] && !hit; ++j) {
      const int a = INDPSD[static_cast<std::size_t>(IPSD[k - 1] - 1 + j)];
      hit = std::find(real.begin(), real.end(), a) != real.end();
    }
    if (!hit) continue;
    if (NATMSP + 1 > MAXATM || static_cast<std::size_t>(NATMSP) >= INDATS.size()) {
      IO_ROUTINES::WRTMSG(223, "addpsd", {.I1 = NATMSP + 1, .I2 = MAXATM, .S1 = "MAXATM"});
      return;
    }
    INDATS[static_cast<std::size_t>(NATMSP++)] = NATM + k;
  }
}

void PICKALL(int NATM, int NATMP, int NRES, std::span<int> INDATS, std::span<bool> PICATM, std::span<bool> PICRES,
             std::span<int> NATMS, int& NATMSP) {
  for (int i = 1; i <= NATMP; ++i) {
    INDATS[static_cast<std::size_t>(i - 1)] = i;
    PICATM[static_cast<std::size_t>(i - 1)] = true;
  }
  for (int r = 1; r <= NRES; ++r) PICRES[static_cast<std::size_t>(r - 1)] = true;
  NATMS[0] = NATM;
  NATMSP = NATMP;
}

}  // namespace PICK_ATOMS_MODULE

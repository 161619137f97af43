// PICK_ATOMS_MODULE: the atom selections of the model.  Set 1 lists the
// selected real atoms, then the selected pseudo atoms (as NATM + k).
#pragma once

#include <span>

namespace PICK_ATOMS_MODULE {

// NATMSP := NATMS, then appends behind INDATS(1..NATMS) every pseudo atom
// k = 1..NPSEUDO one of whose defining atoms is among those atoms, as
// NATM + k, in pseudo-atom order.  INDATS holds at most MAXATM entries;
// pseudo atoms beyond them are not appended (message 223, "MAXATM").
void ADDPSD(std::span<int> INDATS, int NATMS, int& NATMSP, int NATM, int NPSEUDO, std::span<const int> NPSDEF,
            std::span<const int> IPSD, std::span<const int> INDPSD, int MAXATM);

// Selects every atom, pseudo atoms included, into the first selection:
// INDATS(i) := i and PICATM(i) := true for i = 1..NATMP, PICRES(r) := true
// for r = 1..NRES, NATMS(1) := NATM, NATMSP := NATMP.  INDATS, PICATM and
// PICRES are the first columns of the selection arrays.
void PICKALL(int NATM, int NATMP, int NRES, std::span<int> INDATS, std::span<bool> PICATM, std::span<bool> PICRES,
             std::span<int> NATMS, int& NATMSP);

}  // namespace PICK_ATOMS_MODULE

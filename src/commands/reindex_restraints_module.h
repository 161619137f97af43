// REINDEX_RESTRAINTS_MODULE: moves the restraints of the store from the
// second model to the current one, atom by atom through names within
// residues at the same position.
#pragma once

#include <span>
#include <string>

namespace REINDEX_RESTRAINTS_MODULE {

// table[a-1] := the atom of the current model with the name of atom a of
// the second model in the residue at the same position, 0 when there is
// none (also for atoms of residues the current model lacks).  The table
// covers atoms 1..NATM2.
void EQVIND(std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NATM,
            std::span<const std::string> ATM2NAM, int NATM2, std::span<const int> IRESATM,
            std::span<const int> KATMR1, int NRES, int NRES2, std::span<int> table);

// Rewrites every restraint all of whose atoms have a counterpart and
// selects exactly those (in store order); a restraint with an atom without
// counterpart keeps its atoms as they were and is not selected.
void REINDEX_RESTRAINTS(int NRES, int NRES2, std::span<const std::string> ATMNAM, std::span<const int> IATMR1,
                        int NATM, std::span<const std::string> ATM2NAM, int NATM2, std::span<const int> IRESATM,
                        std::span<const int> KATMR1, int& NICSR, int NCSR, std::span<const int> ITCSR,
                        std::span<const int> IATM, std::span<int> INDATM, std::span<int> INDCSR, int LD);

}  // namespace REINDEX_RESTRAINTS_MODULE

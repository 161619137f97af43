// CONDENSE_RESTRAINTS_MODULE: packs the restraint store to the selected
// restraints after dropping cosine dihedral restraints that a later selected
// restraint on the same dihedral makes redundant.
#pragma once

#include <span>

namespace CONDENSE_RESTRAINTS_MODULE {

// True when a(1..4) equals b(1..4) in order or reversed.
bool ATMSET(std::span<const int> a, std::span<const int> b, int n = 4);

// Drops from INDCSR(1..NICSR) each cosine (form 7) dihedral (feature 3)
// restraint whose four atoms a later selected restraint outside group 4
// shares (its dihedral, or either dihedral of a dihedral pair); compacts.
void RMDUPL(int& NICSR, std::span<int> INDCSR, std::span<const int> ITCSR, int LD, std::span<const int> INDATM,
            int NATMCNS, std::span<const int> IATM, int NCSR);

// RMDUPL, then the selected restraints become restraints 1..NICSR in
// selection order, every other one is discarded, and all are selected
// (message 443: old and new counts).  The packing goes through fresh
// arrays, so any selection order is safe.
void CONDENSE_RESTRAINTS(int& NCSR, int& NICSR, std::span<int> INDCSR, std::span<int> ITCSR, int LD,
                         std::span<int> INDATM, std::span<int> IATM, std::span<float> PCSR, std::span<int> IPCSR,
                         int& NATMCNS, int& NPRMCNS);

}  // namespace CONDENSE_RESTRAINTS_MODULE

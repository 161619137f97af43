// PICK_RESTRAINTS_MODULE: rebuilds the selected restraints from the store
// by a per-group cutoff on the form's parameters, a residue-span test and
// the number of the restraint's atoms among the selected atoms.
#pragma once

#include <span>

namespace PICK_RESTRAINTS_MODULE {

// The form test: forms 1-3 pass when the standard deviation (parameter 2)
// is below the cutoff, form 4 when any of its n standard deviations is,
// form 7 when the force constant exceeds it; forms 5, 6, 8, 9 and 10
// always pass; any other form fails (message 235).  Comparisons are strict.
bool CSRSTD(int form, int modality, std::span<const float> prm, int nprm, float cutoff);

// The residue-span test: true at the first pair of atoms whose residues
// differ by NRANG1..NRANG2 (absolute).  An atom outside 1..NATMP is reported
// (message 299) and takes part in no pair.
bool CSRRNG(std::span<const int> atoms, int natoms, std::span<const int> IRESATM, int NATMP, int NRANG1, int NRANG2);

// All three tests in turn: form (skipped when the cutoff is undefined),
// span, and count (every atom selected, or at least `minimum` of them).
bool CSRSEL(float cutoff, std::span<const float> prm, int modality, std::span<const int> atoms, int natoms,
            std::span<const int> IRESATM, int NATMP, int NRANG1, int NRANG2, int minimum, int nprm, int form,
            std::span<const bool> PICATM);

// INDCSR(1..NICSR) := the restraints k = 1..NCSR, in store order, that were
// selected before (when add) or pass CSRSEL with the cutoff of their group
// (cutoffs[g-1]; a group without a value has no cutoff).  Messages 612 and,
// for an empty result, 613.
void PICK_RESTRAINTS(int NATMSP, int NCSR, std::span<const int> ITCSR, std::span<int> INDCSR, int& NICSR,
                     std::span<const int> INDATM, std::span<const int> IATM, std::span<const float> cutoffs,
                     std::span<const int> IRESATM, int NATMP, int NRANG1, int NRANG2, std::span<const float> PCSR,
                     std::span<const int> IPCSR, int minimum, bool add, std::span<const bool> PICATM, int LD);

}  // namespace PICK_RESTRAINTS_MODULE

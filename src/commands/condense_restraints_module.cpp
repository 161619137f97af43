// CONDENSE_RESTRAINTS_MODULE: removal of redundant cosine dihedral
// restraints and the packing of the store to the selection.
#include "commands/condense_restraints_module.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "routines/io_routines.h"
#include "routines/restraint_routines.h"

namespace CONDENSE_RESTRAINTS_MODULE {

namespace {
constexpr int kCosine = 7, kDihedral = 3, kDihedralPair = 4, kGroupNeverDrops = 4;
// Zero-based offset of the 1-based descriptor f of restraint k when each restraint takes LD
// consecutive integers: k = 3, f = 5, LD = 7 gives 2 * 7 + 4 = 18.
std::size_t field(int k, int f, int LD) { return static_cast<std::size_t>(k - 1) * LD + static_cast<std::size_t>(f - 1); }
}  // namespace

bool ATMSET(std::span<const int> a, std::span<const int> b, int n) {
  if (std::equal(a.begin(), a.begin() + n, b.begin())) return true;
  // The offset b.size() - n skips whatever follows the first n elements, so a longer b is still
  // read backwards from its n-th element. Atoms 1 2 3 4 thus match 4 3 2 1, the same dihedral
  // listed from its other end.
  return std::equal(a.begin(), a.begin() + n, b.rbegin() + static_cast<std::ptrdiff_t>(b.size() - n));
}

void RMDUPL(int& NICSR, std::span<int> INDCSR, std::span<const int> ITCSR, int LD, std::span<const int> INDATM, int,
            std::span<const int> IATM, int) {
  // IATM holds 1-based starts into INDATM; `from` is 0 for the first dihedral and 4 for the second
  // one of a pair.
  auto atoms = [&](int k, int from) { return INDATM.subspan(static_cast<std::size_t>(IATM[k - 1] - 1 + from), 4); };
  for (int i = 1; i <= NICSR; ++i) {
    const int k = INDCSR[i - 1];
    if (k <= 0 || ITCSR[field(k, 1, LD)] != kCosine || ITCSR[field(k, 3, LD)] != kDihedral ||
        ITCSR[field(k, 5, LD)] < 4)
      continue;
    // Looking only at later entries keeps the last of several equal restraints: with three copies,
    // the first two each find a successor and go. The later restraint may have any form, since
    // only its group, feature and atoms are tested.
    for (int j = i + 1; j <= NICSR; ++j) {
      const int m = INDCSR[j - 1];
      if (m <= 0 || ITCSR[field(m, 4, LD)] == kGroupNeverDrops) continue;
      const int feat = ITCSR[field(m, 3, LD)], na = ITCSR[field(m, 5, LD)];
      bool match = false;
      if (feat == kDihedral && na >= 4) match = ATMSET(atoms(k, 0), atoms(m, 0), 4);
      if (feat == kDihedralPair && na >= 8)
        match = ATMSET(atoms(k, 0), atoms(m, 0), 4) || ATMSET(atoms(k, 0), atoms(m, 4), 4);
      if (match) {
        // Zero only marks the entry, so positions stay stable while the loops run; RMRSRS then
        // compacts the list.
        INDCSR[i - 1] = 0;
        break;
      }
    }
  }
  RESTRAINT_ROUTINES::RMRSRS(INDCSR, NICSR);
}

void CONDENSE_RESTRAINTS(int& NCSR, int& NICSR, std::span<int> INDCSR, std::span<int> ITCSR, int LD,
                         std::span<int> INDATM, std::span<int> IATM, std::span<float> PCSR, std::span<int> IPCSR,
                         int& NATMCNS, int& NPRMCNS) {
  RMDUPL(NICSR, INDCSR, ITCSR, LD, INDATM, NATMCNS, IATM, NCSR);
  const int c0 = NCSR;
  // Copy the kept restraints out first, then write them back packed.
  std::vector<int> desc, atoms, first_atom, first_prm;
  std::vector<float> prms;
  for (int i = 1; i <= NICSR; ++i) {
    const int k = INDCSR[i - 1];
    const int n = ITCSR[field(k, 5, LD)], q = ITCSR[field(k, 6, LD)];
    desc.insert(desc.end(), ITCSR.begin() + field(k, 1, LD), ITCSR.begin() + field(k, 1, LD) + 7);
    // Taken before the append, so it is the 1-based start: restraints of 4 and 8 atoms start at 1
    // and 5, and NATMCNS becomes 12.
    first_atom.push_back(static_cast<int>(atoms.size()) + 1);
    atoms.insert(atoms.end(), INDATM.begin() + IATM[k - 1] - 1, INDATM.begin() + IATM[k - 1] - 1 + n);
    first_prm.push_back(static_cast<int>(prms.size()) + 1);
    prms.insert(prms.end(), PCSR.begin() + IPCSR[k - 1] - 1, PCSR.begin() + IPCSR[k - 1] - 1 + q);
  }
  // Writing starts only after every selected restraint has been read. With the selection 3, 1,
  // storing restraint 3 in slot 1 any earlier would destroy restraint 1 before its copy.
  for (int i = 1; i <= NICSR; ++i) {
    std::copy_n(desc.begin() + 7 * (i - 1), 7, ITCSR.begin() + field(i, 1, LD));
    IATM[i - 1] = first_atom[i - 1];
    IPCSR[i - 1] = first_prm[i - 1];
    INDCSR[i - 1] = i;
  }
  std::copy(atoms.begin(), atoms.end(), INDATM.begin());
  std::copy(prms.begin(), prms.end(), PCSR.begin());
  NATMCNS = static_cast<int>(atoms.size());
  NPRMCNS = static_cast<int>(prms.size());
  NCSR = NICSR;
  IO_ROUTINES::WRTMSG(443, "delete_restraints", {.I1 = c0, .I2 = NCSR});
}

}  // namespace CONDENSE_RESTRAINTS_MODULE

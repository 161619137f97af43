// PICK_RESTRAINTS_MODULE: the selected restraints rebuilt from the store.
#include "commands/pick_restraints_module.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/check_routines.h"
#include "routines/io_routines.h"
#include "routines/restraint_routines.h"

namespace PICK_RESTRAINTS_MODULE {

namespace {
// Callers must pass i of at least 1: the cast would wrap a 0 to the largest size_t.
inline std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }
// The part of a store from 1-based position `start` on (empty when start
// lies outside it).
template <class T>
std::span<const T> from(std::span<const T> s, int start) {
  // The span runs to the end of the store, not of the restraint, so the caller still has to limit
  // the count: start 8 in a store of 10 gives 3 elements.
  return start >= 1 && static_cast<std::size_t>(start) <= s.size() ? s.subspan(ix(start)) : std::span<const T>();
}
}  // namespace

bool CSRSTD(int form, int modality, std::span<const float> prm, int nprm, float cutoff) {
  // A parameter number outside 1..nprm reads as 0 instead of indexing past the restraint's values.
  auto p = [&](int i) { return i >= 1 && i <= nprm ? prm[ix(i)] : 0.0f; };
  switch (form) {
    case 1:
    case 2:
    case 3:
      // The nprm test matters because a missing deviation would read as 0 and pass under a
      // positive cutoff.
      return nprm >= 2 && p(2) < cutoff;
    case 4:
      // The deviations are the last third of the 3n parameters: modality 2 tests parameters 5 and
      // 6. The bound nprm leaves out missing ones, which would read as 0.
      for (int i = 2 * modality + 1; i <= std::min(3 * modality, nprm); ++i)
        if (p(i) < cutoff) return true;
      return false;
    case 7:
      return nprm >= 2 && p(2) > cutoff;
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
      return true;
    default:
      IO_ROUTINES::WRTMSG(235, "csrstd", {.I1 = form});
      return false;
  }
}

bool CSRRNG(std::span<const int> atoms, int natoms, std::span<const int> IRESATM, int NATMP, int NRANG1, int NRANG2) {
  auto valid = [&](int a) { return a >= 1 && a <= NATMP; };
  // Bad atoms are reported in a pass of their own, since the pair loop below can return early and
  // visits an atom repeatedly.
  for (int i = 1; i <= natoms; ++i)
    if (!valid(atoms[ix(i)])) IO_ROUTINES::WRTMSG(299, "csrrng", {.I1 = atoms[ix(i)], .I2 = NATMP});
  for (int i = 1; i < natoms; ++i) {
    if (!valid(atoms[ix(i)])) continue;
    for (int j = i + 1; j <= natoms; ++j) {
      if (!valid(atoms[ix(j)])) continue;
      if (RESTRAINT_ROUTINES::COVALENT_DIST_PEPT2(IRESATM[ix(atoms[ix(i)])], IRESATM[ix(atoms[ix(j)])], false,
                                                  NRANG1, NRANG2))
        return true;
    }
  }
  // A restraint with fewer than two valid atoms has no pair and so ends here as well.
  return false;
}

bool CSRSEL(float cutoff, std::span<const float> prm, int modality, std::span<const int> atoms, int natoms,
            std::span<const int> IRESATM, int NATMP, int NRANG1, int NRANG2, int minimum, int nprm, int form,
            std::span<const bool> PICATM) {
  if (!ALGEBRA_ROUTINES::UNDEFINED_R(cutoff) && !CSRSTD(form, modality, prm, nprm, cutoff)) return false;
  if (!CSRRNG(atoms, natoms, IRESATM, NATMP, NRANG1, NRANG2)) return false;
  const int m = RESTRAINT_ROUTINES::NSELAT(atoms, natoms, PICATM, NATMP);
  // The first condition admits restraints smaller than the minimum: with 2 atoms, both selected,
  // and minimum 3 the restraint passes.
  return m == natoms || m >= minimum;
}

void PICK_RESTRAINTS(int NATMSP, int NCSR, std::span<const int> ITCSR, std::span<int> INDCSR, int& NICSR,
                     std::span<const int> INDATM, std::span<const int> IATM, std::span<const float> cutoffs,
                     std::span<const int> IRESATM, int NATMP, int NRANG1, int NRANG2, std::span<const float> PCSR,
                     std::span<const int> IPCSR, int minimum, bool add, std::span<const bool> PICATM, int LD) {
  constexpr std::string_view tag = "pick_restraints";
  CHECK_ROUTINES::CHK_MODEL(NATMSP, NATMP, tag);
  // The old selection is saved as flags before INDCSR is overwritten below; slot 0 stays unused so
  // that k indexes directly.
  std::vector<char> before(static_cast<std::size_t>(std::max(NCSR, 0)) + 1, 0);
  for (int i = 1; i <= NICSR; ++i)
    if (INDCSR[ix(i)] >= 1 && INDCSR[ix(i)] <= NCSR) before[static_cast<std::size_t>(INDCSR[ix(i)])] = 1;
  NICSR = 0;
  // With LD = 7, field 4 of restraint 3 lies at 3 + 7 * 2 = 17.
  auto field = [&](int f, int k) { return ITCSR[static_cast<std::size_t>(f - 1) + static_cast<std::size_t>(LD) * ix(k)]; };
  for (int k = 1; k <= NCSR; ++k) {
    // With add, an earlier selected restraint stays without being tested again, whatever its
    // cutoff or atoms.
    bool keep = add && before[static_cast<std::size_t>(k)];
    if (!keep) {
      const auto atoms = from(INDATM, IATM[ix(k)]);
      const auto prm = from(PCSR, IPCSR[ix(k)]);
      const int group = field(4, k);
      // The counts are cut to what the store holds from the start position on, so a bad start
      // gives 0 atoms and the restraint fails the span test.
      const int natoms = std::min(field(5, k), static_cast<int>(atoms.size()));
      const int nprm = std::min(field(6, k), static_cast<int>(prm.size()));
      // A group without a cutoff value lets its restraints pass the form test.
      const float cut = group >= 1 && group <= static_cast<int>(cutoffs.size()) ? cutoffs[ix(group)]
                                                                             : ALGEBRA_ROUTINES::UNDEF_R;
      keep = CSRSEL(cut, prm, field(2, k), atoms, natoms,
                    IRESATM, NATMP, NRANG1, NRANG2, minimum, nprm, field(1, k), PICATM);
    }
    // INDCSR needs room for up to NCSR entries; ascending k keeps the list in store order without
    // duplicates.
    if (keep) INDCSR[ix(++NICSR)] = k;
  }
  IO_ROUTINES::WRTMSG(612, tag, {.I1 = NATMSP, .I2 = NICSR});
  if (NICSR == 0) IO_ROUTINES::WRTMSG(613, tag);
}

}  // namespace PICK_RESTRAINTS_MODULE

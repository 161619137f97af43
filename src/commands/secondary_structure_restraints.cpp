// Secondary-structure restraints without templates (modules R_ALPHA_MODULE,
// R_STRAND_MODULE and R_SHEET_MODULE): an ideal alpha helix over a residue
// range (main-chain class "A" phi/psi restraints, i -> i+4 hydrogen bonds
// and fixed CA/O distances), an extended strand (classes "B" and, for
// proline, "P"), and the hydrogen-bond ladder pairing two strands.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "commands/make_restraints_module.h"
#include "commands/restraint_generators.h"
#include "definitions/cmpcsr_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/model_common.h"
#include "definitions/residues_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace {

namespace M = MODEL_COMMON;
namespace C = CMPCSR_COMMON;

constexpr int kGroupHbond = 8, kGroupHelix = 27, kGroupMainChain = 25;

template <class T, int R>
std::span<const T> csp(const velk::FArray<T, R>& a) {
  return {a.data(), a.allocated() ? a.size() : 0};
}

// Class number of a main-chain class letter (its place in MNCHCLS); 0 when
// the letter is absent or names no row of the class tables.
int class_of(char letter) {
  const std::string& cls = MDT_MDT_COMMON::MNCHCLS;
  const std::size_t at = cls.find(letter);
  if (at == std::string::npos) return 0;
  const int c = static_cast<int>(at) + 1;
  return c <= C::AMNCH.ubound(2) ? c : 0;
}

int atom_of(std::string_view name, int residue) {
  if (residue < 1 || residue > M::NRES) return 0;
  return ATOM_RESIDUE_ROUTINES::INDXATM(name, residue, csp(M::ATMNAM), csp(M::IATMR1), M::NRES, M::NATM);
}

// The phi/psi binormal restraint of residue i with class c's parameters
// for its residue type; nothing when a dihedral atom is undefined.
void main_chain_restraint(int i, int c) {
  if (c <= 0 || i < 1 || i > M::NRES) return;
  int atoms[8];
  for (int a = 1; a <= 4; ++a) {
    atoms[a - 1] = M::IDIHRES(a, 2, i);
    atoms[a + 3] = M::IDIHRES(a, 3, i);
  }
  for (int a : atoms)
    if (a < 1 || a > M::NATM) return;
  const int t = M::IRESTYP(i);
  if (t < 1 || t > C::AMNCH.ubound(3)) return;
  const float prm[6] = {1.0f, C::AMNCH(1, c, t), C::AMNCH(2, c, t), C::SMNCH(1, c, t), C::SMNCH(2, c, t),
                        C::RMNCH(c, t)};
  MAKE_RESTRAINTS_MODULE::append_restraint(atoms, prm, 9, 1, 4, kGroupMainChain);
}

// A harmonic distance restraint between atoms i and j when both exist.
void distance(int i, int j, float mean, float sd, int group) {
  if (i <= 0 || j <= 0) return;
  const int pair[2] = {i, j};
  const float prm[2] = {mean, sd};
  MAKE_RESTRAINTS_MODULE::append_restraint(pair, prm, 3, 1, 1, group);
}

// Helix distances (angstroms) by residue offset d = 2..9: mean and sd.
struct HelixTable {
  const char* from;
  const char* to;
  int dmax;
  float mean[8], sd[8];
};
constexpr HelixTable kHelix[3] = {
    {"CA", "CA", 9, {5.4f, 5.2f, 6.25f, 8.7f, 10.1f, 10.7f, 12.5f, 14.5f}, {0.1f, 0.1f, 0.1f, 0.15f, 0.15f, 0.2f, 0.2f, 0.2f}},
    {"O", "O", 9, {5.0f, 5.0f, 6.3f, 8.6f, 9.9f, 10.6f, 12.5f, 14.4f}, {0.1f, 0.15f, 0.15f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f}},
    {"O", "CA", 6, {4.45f, 3.75f, 4.0f, 6.5f, 8.2f, 0, 0, 0}, {0.15f, 0.15f, 0.15f, 0.2f, 0.2f, 0, 0, 0}},
};

}  // namespace

namespace R_ALPHA_MODULE {

void R_ALPHA(int first, int last) {
  IO_ROUTINES::WRTMSG(427, "r_alpha", {.I1 = first, .I2 = last});
  // The helix class.
  const int helix = class_of('A');
  if (helix == 0) IO_ROUTINES::WRTMSG(428, "r_alpha", {.S1 = MDT_MDT_COMMON::MNCHCLS});
  first = std::max(first, 1);
  last = std::min(last, M::NRES);
  // Phi/psi of every residue.
  for (int i = first; i <= last; ++i) main_chain_restraint(i, helix);
  // Hydrogen bonds O(i)-N(i+4).
  for (int i = first; i <= last - 4; ++i) distance(atom_of("O", i), atom_of("N", i + 4), 2.96f, 0.11f, kGroupHbond);
  // CA-CA, O-O and O-CA distances, offset by offset.
  for (const HelixTable& t : kHelix)
    for (int d = 2; d <= t.dmax; ++d)
      for (int i = first; i <= last - d; ++i)
        distance(atom_of(t.from, i), atom_of(t.to, i + d), t.mean[d - 2], t.sd[d - 2], kGroupHelix);
}

}  // namespace R_ALPHA_MODULE

namespace R_STRAND_MODULE {

void R_STRAND(int first, int last) {
  IO_ROUTINES::WRTMSG(429, "r_strand", {.I1 = first, .I2 = last});
  const int extended = class_of('B'), proline = class_of('P');
  if (extended == 0) IO_ROUTINES::WRTMSG(430, "r_strand", {.S1 = MDT_MDT_COMMON::MNCHCLS});
  if (proline == 0) IO_ROUTINES::WRTMSG(431, "r_strand", {.S1 = MDT_MDT_COMMON::MNCHCLS});
  const int step = last < first ? -1 : 1;
  for (int i = first; i != last + step; i += step) {
    if (i < 1 || i > M::NRES) continue;
    main_chain_restraint(i, M::IRESTYP(i) == RESIDUES_COMMON::IPROTYP ? proline : extended);
  }
}

}  // namespace R_STRAND_MODULE

namespace R_SHEET_MODULE {

void R_SHEET(std::string_view a, std::string_view b, int n) {
  // The two atoms and their residues.
  int r1 = 0, r2 = 0;
  const int ia = ATOM_RESIDUE_ROUTINES::INDXATM2(a, csp(M::RESNUM), csp(M::CHAIN), M::NRES, csp(M::ATMNAM),
                                                 csp(M::IATMR1), M::NATM, r1);
  const int ib = ATOM_RESIDUE_ROUTINES::INDXATM2(b, csp(M::RESNUM), csp(M::CHAIN), M::NRES, csp(M::ATMNAM),
                                                 csp(M::IATMR1), M::NATM, r2);
  if (ia <= 0 || ib <= 0) {
    IO_ROUTINES::WRTMSG(432, "r_sheet", {.I1 = ia, .I2 = ib, .I3 = r1, .I4 = r2, .S1 = a, .S2 = b});
    return;
  }
  // An N and an O.
  auto is = [](int i, const char* name) { return STRING_ROUTINES::INDEXW(M::ATMNAM(i), name) > 0; };
  bool f = is(ia, "N");
  if (!((f && is(ib, "O")) || (is(ia, "O") && is(ib, "N")))) {
    IO_ROUTINES::WRTMSG(433, "r_sheet", {.S1 = a, .S2 = b});
    return;
  }
  // Parallel or antiparallel.
  const bool parallel = n > 0;
  const float mean = parallel ? 2.92f : 2.91f, sd = 0.14f;
  if (parallel)
    IO_ROUTINES::WRTMSG(434, "r_sheet", {.I1 = n, .S1 = a, .S2 = b});
  else
    IO_ROUTINES::WRTMSG(435, "r_sheet", {.I1 = -n, .S1 = a, .S2 = b});
  // The first bond.
  distance(ia, ib, mean, sd, kGroupHbond);
  // Along the strands; the walk ends where a strand leaves the model.
  for (int k = 1; k <= std::abs(n) - 1; ++k) {
    if (parallel) {
      (f ? r2 : r1) += 2;
    } else if (!f) {
      r1 += 2;
      r2 -= 2;
    }
    f = !f;
    if (r1 < 1 || r1 > M::NRES || r2 < 1 || r2 > M::NRES) return;
    distance(atom_of(f ? "N" : "O", r1), atom_of(f ? "O" : "N", r2), mean, sd, kGroupHbond);
  }
}

}  // namespace R_SHEET_MODULE

// ADD_RESTRAINT_MODULE: one restraint, excluded pair or pseudo atom added
// from script values.  The numbers decide the kind: first number 0 (to the
// nearest integer) an excluded pair; exactly three numbers a pseudo atom
// (atom index, kind, number of defining atoms); 7 + p numbers a restraint
// (the seven descriptor fields, p = sixth field, then p parameters).
#include "commands/add_restraint_module.h"

#include <algorithm>
#include <vector>

#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/pseudo_common.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/restraint_routines.h"
#include "support/whole_number.h"

namespace ADD_RESTRAINT_MODULE {

namespace {

constexpr std::string_view kTag = "add_restraint";

int nint(float x) {
  int i = 0;
  return velk::nearest_int(x, i) ? i : -1;
}

// Atom indices of the identifiers; false (message 442) when one names no
// atom of the model.
bool resolve(std::span<const std::string> ids, int n, std::vector<int>& atoms) {
  using namespace MODEL_COMMON;
  atoms.assign(static_cast<std::size_t>(std::max(n, 1)), 0);
  bool found = false;
  ATOM_RESIDUE_ROUTINES::INDXATM2N(ids, n, all(RESNUM), all(CHAIN), NRES, all(ATMNAM), all(IATMR1), NATM, atoms,
                                   found);
  if (!found) IO_ROUTINES::WRTMSG(442, kTag, {.s1 = ids.first(static_cast<std::size_t>(n))});
  atoms.resize(static_cast<std::size_t>(n));
  return found;
}

// The identifiers must name as many atoms as the item says it has.
bool count_agrees(int nids, int natoms) {
  if (nids == natoms) return true;
  IO_ROUTINES::WRTMSG(971, kTag, {.I1 = nids, .I2 = natoms});
  return false;
}

void add_pair(std::span<const std::string> ids, int nids) {
  using RESTR_COMMON::NEXCL;
  if (NEXCL + 1 > RESTRAINT_CONSTANTS::MAXEXCL) {
    IO_ROUTINES::WRTMSG(223, kTag, {.I1 = NEXCL + 1, .I2 = RESTRAINT_CONSTANTS::MAXEXCL, .S1 = "MAXEXCL"});
    return;
  }
  int atom[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    int ires = 0;
    if (k < nids)
      atom[k] = ATOM_RESIDUE_ROUTINES::INDXATM2(ids[static_cast<std::size_t>(k)], all(MODEL_COMMON::RESNUM),
                                                all(MODEL_COMMON::CHAIN), MODEL_COMMON::NRES,
                                                all(MODEL_COMMON::ATMNAM), all(MODEL_COMMON::IATMR1),
                                                MODEL_COMMON::NATM, ires);
    if (atom[k] < 1) {
      IO_ROUTINES::WRTMSG(445, kTag, {.S1 = k == 0 ? "1" : "2"});
      return;
    }
  }
  ++NEXCL;
  RESTR_COMMON::IEXCL(1, NEXCL) = std::min(atom[0], atom[1]);
  RESTR_COMMON::IEXCL(2, NEXCL) = std::max(atom[0], atom[1]);
}

void add_pseudo(std::span<const std::string> ids, int nids, std::span<const float> v) {
  using namespace PSEUDO_COMMON;
  const int k = NPSEUDO + 1;
  if (k > MOST_CONSTANTS::MAXPSD) {
    IO_ROUTINES::WRTMSG(223, kTag, {.I1 = k, .I2 = MOST_CONSTANTS::MAXPSD, .S1 = "MAXPSD"});
    return;
  }
  const int ndef = nint(v[2]);
  if (ndef < 1 || !count_agrees(nids, ndef)) return;
  if (NPSDATM + ndef > MOST_CONSTANTS::MAXPSDATM) {
    IO_ROUTINES::WRTMSG(223, kTag, {.I1 = NPSDATM + ndef, .I2 = MOST_CONSTANTS::MAXPSDATM, .S1 = "MPSDATM"});
    return;
  }
  std::vector<int> atoms;
  if (!resolve(ids, nids, atoms)) return;
  NPSEUDO = k;
  IATPSD(k) = nint(v[0]);
  IPSTYP(k) = nint(v[1]);
  NPSDEF(k) = ndef;
  IPSD(k) = NPSDATM + 1;
  for (int a : atoms) INDPSD(++NPSDATM) = a;
}

void add_one(std::span<const std::string> ids, int nids, std::span<const float> v, int nvalues) {
  using namespace RESTR_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  int d[7];
  for (int f = 0; f < 7; ++f) d[f] = nint(v[static_cast<std::size_t>(f)]);
  if (!count_agrees(nids, d[4])) return;
  std::vector<int> atoms;
  if (!resolve(ids, nids, atoms)) return;
  // Room, form, feature type, group and the shape of the restraint are
  // checked before anything is stored; the new restraint is selected.
  RESTRAINT_ROUTINES::ADDONE(NCSR, NATMCNS, NPRMCNS, {ITCSR.data(), ITCSR.size()}, all(INDATM), all(IATM),
                             all(PCSR), all(IPCSR), DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, all(INDCSR), NICSR,
                             RESTRAINT_CONSTANTS::NCSRDESC, atoms, nids, v.subspan(7), nvalues - 7, d[0], d[1], d[2],
                             d[3]);
}

}  // namespace

Kind item_kind(std::span<const float> v, int n) {
  if (n >= 1 && nint(v[0]) == 0) return Kind::pair;
  if (n == 3) return Kind::pseudo;
  if (n >= 7) {
    const int p = nint(v[5]);
    if (p >= 0 && n == 7 + p) return Kind::restraint;
  }
  return Kind::none;
}

void ADD_RESTRAINT(std::span<const std::string> ids, int nids, std::span<const float> values, int nvalues) {
  switch (item_kind(values, nvalues)) {
    case Kind::pair:
      add_pair(ids, nids);
      return;
    case Kind::pseudo:
      add_pseudo(ids, nids, values);
      return;
    case Kind::restraint:
      add_one(ids, nids, values, nvalues);
      return;
    case Kind::none:
      IO_ROUTINES::WRTMSG(399, kTag);
      IO_ROUTINES::WRTMSG(235, kTag, {.I1 = 0});
      return;
  }
}

}  // namespace ADD_RESTRAINT_MODULE

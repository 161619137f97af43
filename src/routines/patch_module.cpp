// Topology generation and residue patching of the current model.
#include "routines/patch_module.h"

#include <algorithm>
#include <cstdio>

#include "definitions/dihlib_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/intcr_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/align_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/special_common.h"
#include "definitions/topol_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/counted_messages.h"
#include "routines/dihedral_routines.h"
#include "routines/io_routines.h"
#include "routines/read_atom_classes_module.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace PATCH_MODULE {
namespace {

namespace M = MODEL_COMMON;
namespace K = MKILST_COMMON;
namespace I = INTCR_COMMON;
namespace T = TOPOL_COMMON;
namespace DA = DYNAMIC_ALLOCATION_COMMON;

// A read-only view of an array for the library routines. An array that is not allocated gives an
// empty span, so its data pointer is never asked for.
template <typename U, int R>
std::span<const U> call(const velk::FArray<U, R>& a) {
  return a.allocated() ? std::span<const U>(a.data(), a.size()) : std::span<const U>();
}

// Room for atoms: the limit and the arrays as allocated.
int atom_room() { return std::min({DA::MAXATM, M::ATMNAM.extent(), M::IRESATM.extent(), M::IATTYP.extent()}); }
// The residue counterpart of atom_room: MKTOP refuses a segment that would pass the smallest of
// these, since it writes RESNAM, IATMR1 and IRESTYP without further checks.
int residue_room() { return std::min({DA::MAXRES, M::RESNAM.extent(), M::IATMR1.extent(), M::IRESTYP.extent()}); }

// Blanks around either name are ignored, so a name padded to four characters equals the same name
// unpadded.
bool is_name(std::string_view a, std::string_view b) { return velk::trimmed(a) == velk::trimmed(b); }

// The radius of atom type k in the radii set (0.0 outside the table).
float radius_of(int k, int radii_set) {
  // Both subscripts start at 1, so type 0 and a radii set outside the table end here instead of
  // reading past VDWCNT.
  if (k < 1 || k > RADII_COMMON::VDWCNT.extent(1) || radii_set < 1 || radii_set > RADII_COMMON::VDWCNT.extent(2))
    return 0.0f;
  return RADII_COMMON::VDWCNT(k, radii_set);
}

// Residue index written into a 5-character residue number.
// Past 9999 residues the number goes on in hybrid-36 ("A000"), as PDB
// files write it, so that every residue keeps a number of its own.
std::string residue_number(int r) { return velk::fmt_hybrid36(r, 4) + " "; }

// A new atom i of residue r: name, type, class, charge, radius; the
// coordinates of an appended atom are undefined.
void set_atom(int i, int r, std::string_view name, int type, float charge, int radii_set) {
  // The name is padded to four characters and stored first, because the class lookup below reads
  // it back from ATMNAM.
  M::ATMNAM(i) = velk::fit(name, 4);
  M::IRESATM(i) = r;
  M::IATTYP(i) = type;
  // A residue index outside RESNAM gives a blank residue name, so the class lookup still gets a
  // four-character string.
  const std::string resnam = (r >= 1 && r <= M::RESNAM.extent()) ? M::RESNAM(r) : std::string("    ");
  // atom_room covers only ATMNAM, IRESATM and IATTYP. The other per-atom arrays may be shorter, so
  // each one is tested against its own extent before it is written.
  if (i <= M::IATTA.extent()) M::IATTA(i) = ATOM_RESIDUE_ROUTINES::IATMCLS(resnam, M::ATMNAM(i));
  if (i <= M::CHARGE.extent()) M::CHARGE(i) = charge;
  if (i <= M::RADII.extent()) M::RADII(i) = radius_of(type, radii_set);
}

// Resets what set_atom does not touch, so that an appended atom does not inherit values left at
// index i by an earlier model. The coordinates get -999.0, the undefined mark, and the atom is
// false in each PICATM column.
void clear_new_atom(int i) {
  for (auto* a : {&M::X, &M::Y, &M::Z})
    if (i <= a->extent()) (*a)(i) = -999.0f;
  for (auto* a : {&M::VX, &M::VY, &M::VZ, &M::BISO, &M::ATMACC})
    if (i <= a->extent()) (*a)(i) = 0.0f;
  if (M::PICATM.allocated() && i <= M::PICATM.extent(1))
    for (int k = 1; k <= M::PICATM.extent(2); ++k) M::PICATM(i, k) = false;
}

// Appends one atom; false (after message 223) when there is no room.
bool append_atom(std::string_view tag) {
  // Room is requested before atom_room() is read, so the test below sees the limit and extents as
  // they stand after the request.
  ALLOC_ROUTINES::ROOM_FOR_ATOMS(0, M::NATM + 1);
  if (M::NATM + 1 > atom_room()) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = M::NATM + 1, .I2 = DA::MAXATM, .S1 = "MAXATM"});
    return false;
  }
  // The count goes up before the slot is cleared, and the new atom is number NATM. Its name,
  // residue and type are still unset here; the caller must follow with set_atom.
  ++M::NATM;
  clear_new_atom(M::NATM);
  return true;
}

// One line of the seven model counts. The 14 leading blanks line it up under the heading that
// write_summary and PATCH print just before it.
std::string counts_line() {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%14s%8d %8d %5d %5d %6d %9d %9d", "", M::NSEGM, M::NRES, M::NATM, K::NBND, K::NANG,
                K::NDIH, K::NIMP);
  return buf;
}

// The library references of feature k of type t (nat of them).
std::vector<std::string> refs_of(const velk::FArray<std::string, 3>& lib, int nat, int k, int t) {
  // The library is indexed from 1 and the vector from 0, hence a - 1. Atom order is kept, since
  // the feature lists depend on it.
  std::vector<std::string> refs(static_cast<std::size_t>(nat));
  for (int a = 1; a <= nat; ++a) refs[static_cast<std::size_t>(a - 1)] = lib(a, k, t);
  return refs;
}

}  // namespace

// The dihedral index holds atom numbers, so it has to be rebuilt after anything that adds, deletes
// or renumbers atoms. Without an IDIHRES array there is nothing to fill.
void index_dihedrals() {
  if (!M::IDIHRES.allocated()) return;
  DIHEDRAL_ROUTINES::INDDIHS(M::NRES, all(M::IDIHRES), call(M::IRESTYP), call(DIHLIB_COMMON::NDIHLIB),
                             call(M::ATMNAM), call(M::IRESATM), call(M::IATMR1), M::NATM,
                             call(DIHLIB_COMMON::DIHLIB), M::NSS, call(M::ISS), RESIDUES_CONSTANTS::MDIHTYP,
                             RESIDUES_CONSTANTS::MRESTYP);
}

void write_summary(int log_unit, std::string_view header) {
  if (!IO_ROUTINES::WRT_LEVEL(2)) return;
  velk::units::write_line(log_unit, "");
  velk::units::write_line(log_unit, header);
  velk::units::write_line(log_unit, std::string(14, ' ') + "segments residues atoms bonds angles dihedrals impropers:");
  velk::units::write_line(log_unit, counts_line());
}

// ---------------------------------------------------------------------------
// Residues and atoms

void MKTOP(bool append, std::span<const int> templates, int target, int n, std::span<const std::string> names,
           int radii_set) {
  // Without append only the counts are cleared; the arrays keep their old contents until the new
  // residues and atoms overwrite them.
  if (!append) M::NATM = M::NRES = M::NSEGM = 0;
  // Taken after the reset, these are the counts to return to if the segment ends up with no atoms.
  const int natm0 = M::NATM, nres0 = M::NRES, nsegm0 = M::NSEGM;
  // The segment and residue limits are both tested before any count is raised, so a refusal here
  // leaves no half-built segment behind.
  if (M::NSEGM + 1 > MOST_CONSTANTS::MAXSEG) {
    IO_ROUTINES::WRTMSG(223, "mktop", {.I1 = M::NSEGM + 1, .I2 = MOST_CONSTANTS::MAXSEG, .S1 = "MAXSEG"});
    return;
  }
  // A count larger than the list of names is cut to the list, so names is never read past its end.
  n = std::min(n, static_cast<int>(names.size()));
  ALLOC_ROUTINES::ROOM_FOR_RESIDUES(0, M::NRES + n);
  if (M::NRES + n > residue_room()) {
    IO_ROUTINES::WRTMSG(223, "mktop", {.I1 = M::NRES + n, .I2 = DA::MAXRES, .S1 = "MAXRES"});
    return;
  }
  ++M::NSEGM;
  // The segment is a closed range of residues: with 10 residues present and n = 5 it runs from 11
  // to 15, and NRES becomes 15.
  M::IRESS1(M::NSEGM) = M::NRES + 1;
  M::NRES += n;
  M::IRESS2(M::NSEGM) = M::NRES;
  for (int k = 1; k <= n; ++k) {
    const int r = nres0 + k;
    M::RESNAM(r) = velk::fit(names[static_cast<std::size_t>(k - 1)], 4);
    M::IRESTYP(r) = ATOM_RESIDUE_ROUTINES::ICRM2INT(M::RESNAM(r));
    // An unknown residue name is only reported. The residue stays in the model with a type below 1
    // and receives no atoms.
    if (M::IRESTYP(r) < 1) IO_ROUTINES::WRTMSG(260, "mktop", {.I1 = r, .S1 = M::RESNAM(r)});
    if (r <= M::RESNUM.extent()) M::RESNUM(r) = residue_number(r);
    if (r <= M::CHAIN.extent()) M::CHAIN(r) = ' ';
    // Set before any atom is added. A residue that gets none therefore has the same first-atom
    // index as the residue after it, and the span between the two is empty.
    M::IATMR1(r) = M::NATM + 1;
    const int t = M::IRESTYP(r);
    // A residue of the block type has its atoms copied from the aligned template residues; other
    // known types take theirs from the topology library.
    if (t >= 1 && t == RESIDUES_COMMON::IBLKTYP) {
      ADDATMS2(r, templates, target, radii_set);
    } else if (t >= 1) {
      const int list[1] = {r};
      ADDATMS(list, 1, t, false, radii_set);
    }
  }
  // No residue received an atom, so the residue and segment counts are undone. GENSEG relies on
  // the unchanged NATM to see that nothing was built.
  if (M::NATM == natm0) {
    M::NRES = nres0;
    M::NSEGM = nsegm0;
  }
}

// Adds the library atoms of type t in one of two ways. Without lookup each is appended to residue
// list[0], as MKTOP needs. With lookup, as PATCH needs, the reference is resolved among the m
// listed residues: an atom found is redefined in place and a missing one is appended. Appended
// atoms sit at the end of the arrays, out of residue order, until PATMDEL moves them.
void ADDATMS(std::span<const int> list, int m, int t, bool lookup, int radii_set) {
  if (t < 1 || t > T::NATMRT.extent()) return;
  // Without lookup only the first residue of the list is used, so a longer list is reported.
  if (!lookup && m > 1) IO_ROUTINES::WRTMSG(247, "addatms");
  for (int j = 1; j <= std::min(T::NATMRT(t), RESIDUES_CONSTANTS::MAPRES); ++j) {
    const std::string& ref = T::ATIUPRT(j, t);
    const int type = ATOM_RESIDUE_ROUTINES::IACRMTYP(T::ATRESRT(j, t));
    int ires = list.empty() ? 0 : list[0], iatm = 0;
    std::string name = std::string(velk::trimmed(ref));
    if (lookup) {
      ATOM_RESIDUE_ROUTINES::IATINT(ref, call(M::ATMNAM), M::NATM, call(M::IATMR1), list, m, M::NRES, ires, iatm);
      int pos = 0, shift = 0;
      // The stored name is the one ATMPARSE2 takes out of the reference, not the reference itself;
      // pos and shift are not used here.
      ATOM_RESIDUE_ROUTINES::ATMPARSE2(ref, name, pos, shift);
      // An atom of a residue outside the model has no place in it.
      if (ires < 1 || ires > M::NRES) {
        IO_ROUTINES::WRTMSG(247, "addatms");
        continue;
      }
    }
    // iatm is 0 without lookup or when the lookup found no atom. An atom that was found keeps its
    // coordinates, because only append_atom clears them.
    if (iatm == 0) {
      // A full atom table ends the whole call, so the library atoms after this one are neither
      // added nor redefined.
      if (!append_atom("addatms")) return;
      iatm = M::NATM;
    }
    // Runs for found atoms too: a patch thereby gives an existing atom the type, class, charge and
    // radius of the patched residue.
    set_atom(iatm, ires, name, type, T::ACRESRT(j, t), radii_set);
  }
}

// Gives residue r the union of the atoms of the template residues aligned with it. INVALN leads
// from r to its alignment position p, IALN from p to residue q of template k, and the atoms of q
// are then copied by name. Only names are taken over; coordinates stay undefined.
void ADDATMS2(int r, std::span<const int> templates, int target, int radii_set) {
  using namespace ALIGN_COMMON;
  using namespace MDT_DAT_COMMON;
  ALLOC_ROUTINES::ROOM_FOR_ATOMS(0, M::NATM + 1);
  if (M::NATM + 1 > atom_room()) {
    IO_ROUTINES::WRTMSG(223, "addatms2", {.I1 = M::NATM + 1, .I2 = DA::MAXATM, .S1 = "MAXATM"});
    return;
  }
  const int first = M::NATM + 1;
  int added = 0;
  // If the target or the residue lies outside INVALN, each template is skipped and the call ends
  // with message 646.
  const bool have = target >= 1 && target <= INVALN.extent(2) && r <= INVALN.extent(1);
  for (int k : templates) {
    if (!have || k < 1 || k > IALN.extent(2) || k > NATMN.extent()) continue;
    const int p = INVALN(r, target);
    if (p < 1 || p > IALN.extent(1)) continue;
    const int q = IALN(p, k);
    // A q below 1 means that template k has no residue at this position; the other templates can
    // still supply atoms.
    if (q < 1 || q > NRESN(k) || q > IATMR1N.extent(1)) continue;
    const int last = ATOM_RESIDUE_ROUTINES::IATMR2(std::span<const int>(IATMR1N.column(k), IATMR1N.extent(1)),
                                                   NRESN(k), NATMN(k), q);
    for (int a = IATMR1N(q, k); a <= last; ++a) {
      if (a < 1 || a > NATMN(k) || a > ATMNAMN.extent(1)) {
        IO_ROUTINES::WRTMSG(299, "addatms2", {.I1 = a, .I2 = NATMN(k)});
        break;
      }
      // The search starts at first, so only atoms added in this call are compared. If one template
      // has N and CA and the next has CA and O, the residue gets N, CA and O, in that order.
      bool present = false;
      for (int i = first; i <= M::NATM && !present; ++i) present = is_name(M::ATMNAM(i), ATMNAMN(a, k));
      if (present) continue;
      if (!append_atom("addatms2")) return;
      // The templates give no library type here, so the atom gets type IATUND and zero charge.
      set_atom(M::NATM, r, ATMNAMN(a, k), SPECIAL_COMMON::IATUND, 0.0f, radii_set);
      ++added;
    }
  }
  if (added == 0) IO_ROUTINES::WRTMSG(646, "addatms2", {.I1 = static_cast<int>(templates.size())});
}

// ---------------------------------------------------------------------------
// Library features

void MKILST(bool append) {
  if (!append) K::NBND = K::NIMP = K::NDIH = K::NANG = 0;
  if (M::NSEGM < 1) return;
  // Only the last segment is worked on. With append, the features of earlier segments stay in the
  // lists and the new ones follow them.
  const int r1 = M::IRESS1(M::NSEGM), r2 = M::IRESS2(M::NSEGM);
  GETFSN(T::BNDRT, 2, T::NBNDRT, {K::NBND, K::IATB, DA::MAXBND, "MAXBND", ALLOC_ROUTINES::TOPOLOGY_LIST::BONDS}, r1, r2);
  GETFSN(T::IMPRT, 4, T::NIMPRT, {K::NIMP, K::IATI, DA::MAXIMP, "MAXIMP", ALLOC_ROUTINES::TOPOLOGY_LIST::IMPROPERS}, r1, r2);
  GETFSN(T::ANGRT, 3, T::NANGRT, {K::NANG, K::IATA, DA::MAXANG, "MAXANG", ALLOC_ROUTINES::TOPOLOGY_LIST::ANGLES}, r1, r2);
  GETFSN(T::DIHRT, 4, T::NDIHRT, {K::NDIH, K::IATD, DA::MAXDIH, "MAXDIH", ALLOC_ROUTINES::TOPOLOGY_LIST::DIHEDRALS}, r1, r2);
  write_summary(6, "mkilst______> segment topology constructed from sequence and RTF:");
}

void GETFSN(const velk::FArray<std::string, 3>& lib, int nat, const velk::FArray<int, 1>& counts, FeatureList list,
            int r1, int r2) {
  // Built once for the whole loop. It stays valid because collecting features neither adds nor
  // moves atoms.
  const auto index = ATOM_RESIDUE_ROUTINES::RESIDUE_ATOMS(call(M::IRESATM), M::NATM, M::NRES);
  for (int r = r1; r <= r2; ++r) {
    const int t = M::IRESTYP(r);
    if (t < 1 || t > counts.extent()) continue;
    const int list1[1] = {r};
    GETFS(list1, t, lib, nat, counts(t), list, &index);
  }
}

// Adds the features that type t has in one library table, resolved among the given residues.
// GETFSN passes a ready index; PATCH passes none, and one is then built from the atoms as they are
// now, including those ADDATMS has just appended.
void GETFS(std::span<const int> residues, int t, const velk::FArray<std::string, 3>& lib, int nat, int nfeat,
           FeatureList list, const ATOM_RESIDUE_ROUTINES::ResidueAtoms* index) {
  const int n = std::min(nfeat, lib.extent(2));
  if (n < 1) return;
  ATOM_RESIDUE_ROUTINES::ResidueAtoms own;
  // The index is assigned to own, which lives until the function returns, so the pointer to it
  // stays valid through the loop below.
  if (index == nullptr) index = &(own = ATOM_RESIDUE_ROUTINES::RESIDUE_ATOMS(call(M::IRESATM), M::NATM, M::NRES));
  for (int k = 1; k <= n; ++k) GETF(refs_of(lib, nat, k, t), residues, t, list, *index);
}

void GETF(std::span<const std::string> refs, std::span<const int> residues, int t, FeatureList list,
          const ATOM_RESIDUE_ROUTINES::ResidueAtoms& index) {
  const int nat = static_cast<int>(refs.size());
  // One reference UNDF makes the whole feature void. It is skipped silently, before room is asked
  // for it.
  for (const auto& ref : refs)
    if (velk::trimmed(ref) == "UNDF") return;
  ALLOC_ROUTINES::ROOM_FOR_TOPOLOGY(0, list.kind, list.count + 1);
  const int room = std::min(list.limit, list.atoms.extent(2));
  if (list.count + 1 > room) {
    IO_ROUTINES::WRTMSG(223, "getf", {.I1 = list.count + 1, .I2 = list.limit, .S1 = list.limit_name});
    return;
  }
  int atoms[4] = {0, 0, 0, 0};
  bool allfound = false;
  ATOM_RESIDUE_ROUTINES::FNDATMS(call(M::ATMNAM), index, M::NATM, M::NRES, refs, nat, residues,
                                 static_cast<int>(residues.size()), std::span<int>(atoms, 4), allfound);
  // A feature with a missing atom is left out whole, never stored in part. That is not an error:
  // the details are printed only at output level 3.
  if (!allfound) {
    if (IO_ROUTINES::WRT_LEVEL(3)) {
      std::string l1 = "              residue type, indices: ", l2 = "              atom names           : ",
                  l3 = "              atom indices         : ";
      char buf[16];
      std::snprintf(buf, sizeof buf, "%5d ", t);
      l1 += buf;
      for (int r : residues) {
        std::snprintf(buf, sizeof buf, "%5d ", r);
        l1 += buf;
      }
      for (int a = 0; a < nat; ++a) {
        l2 += velk::fit(refs[static_cast<std::size_t>(a)], 5) + " ";
        std::snprintf(buf, sizeof buf, "%5d ", atoms[a]);
        l3 += buf;
      }
      velk::units::write_line(6, "");
      velk::units::write_line(6, "getf_______W> RTF restraint not found in the atoms list:");
      velk::units::write_line(6, l1);
      velk::units::write_line(6, l2);
      velk::units::write_line(6, l3);
    }
    return;
  }
  // The count goes up only after the room test and the atom search have passed, so columns 1 to
  // count are complete features.
  ++list.count;
  for (int a = 1; a <= nat; ++a) list.atoms(a, list.count) = atoms[a - 1];
}

// ---------------------------------------------------------------------------
// Bonded neighbours and automatic features

void AUTGEN() {
  // MKBNDS has to run first, because MKANGS and MKDIHS walk the neighbour table it fills. With
  // AUTANG or AUTDIH off, the angles or dihedrals already in the lists stay as they are.
  MKBNDS();
  if (T::AUTANG) MKANGS();
  if (T::AUTDIH) MKDIHS();
}

void MKBNDS() {
  const int room = std::min(M::NATM, std::min(K::NATC.extent(), K::IATC.extent(2)));
  // The table is rebuilt from zero out of the bond list, so repeated calls, as after each patch,
  // do not pile up neighbours.
  for (int i = 1; i <= room; ++i) K::NATC(i) = 0;
  for (int b = 1; b <= K::NBND; ++b) {
    const int i = K::IATB(1, b), j = K::IATB(2, b);
    // With the smaller and larger index in hand, one test at each end of the range covers both
    // atoms.
    const int lo = std::min(i, j), hi = std::max(i, j);
    if (lo < 1) {
      IO_ROUTINES::WRTMSG(299, "mkbnds", {.I1 = lo, .I2 = M::NATM});
      continue;
    }
    if (hi > room) {
      IO_ROUTINES::WRTMSG(299, "mkbnds", {.I1 = hi, .I2 = M::NATM});
      continue;
    }
    // An atom holds at most 5 neighbours. Both atoms are tested before either is written, so the
    // table stays symmetric: a refused bond appears on neither side, though it remains in the bond
    // list.
    if (K::NATC(i) + 1 > 5 || K::NATC(j) + 1 > 5) {
      IO_ROUTINES::WRTMSG(471, "mkbnds", {.I1 = i, .I2 = j, .I3 = K::NATC(i) + 1, .I4 = K::NATC(j) + 1});
      continue;
    }
    // Each bond is entered from both ends: a bond 3-7 puts 7 among the neighbours of 3 and 3 among
    // those of 7.
    K::IATC(++K::NATC(i), i) = j;
    K::IATC(++K::NATC(j), j) = i;
  }
}

// Accepts just one of the two directions in which an angle is met. For three different atoms,
// reversing the order turns n from 1 into 2 or back. For 1-2-3 only a < c holds, so n = 1 and it
// is kept; for 3-2-1 both b < a and c < b hold, so n = 2 and it is refused.
bool UNQANG(int a, int b, int c) {
  if (a == b || b == c) IO_ROUTINES::WRTMSG(247, "unqang");
  // The walk went out to a neighbour and came straight back, which is no angle.
  if (a == c) return false;
  const int n = (b < a ? 1 : 0) + (c < b ? 1 : 0) + (a < c ? 1 : 0);
  return n == 1;
}

void MKANGS() {
  // The angles are made afresh from the neighbour table, so those taken from the library or a
  // patch are discarded.
  K::NANG = 0;
  // Goes from each atom i to a neighbour j and on to a neighbour l of j. Every angle is thus
  // reached from both of its ends, and UNQANG lets one of the two through.
  for (int i = 1; i <= M::NATM; ++i)
    for (int p = 1; p <= K::NATC(i); ++p) {
      const int j = K::IATC(p, i);
      for (int q = 1; q <= K::NATC(j); ++q) {
        const int l = K::IATC(q, j);
        if (!UNQANG(i, j, l)) continue;
        // Asked for one angle at a time, since the total is not known beforehand. The extent is
        // read again below, after the request.
        ALLOC_ROUTINES::ROOM_FOR_TOPOLOGY(0, ALLOC_ROUTINES::TOPOLOGY_LIST::ANGLES, K::NANG + 1);
        if (K::NANG + 1 > std::min(DA::MAXANG, K::IATA.extent(2))) {
          IO_ROUTINES::WRTMSG(223, "mkangs", {.I1 = K::NANG + 1, .I2 = DA::MAXANG, .S1 = "MAXANG"});
          return;
        }
        ++K::NANG;
        K::IATA(1, K::NANG) = i;
        K::IATA(2, K::NANG) = j;
        K::IATA(3, K::NANG) = l;
      }
    }
}

void MKDIHS() {
  // As with the angles, the list is made afresh and earlier dihedrals are lost.
  K::NDIH = 0;
  // Each bond j-k is the middle of its dihedrals, joined with each neighbour of j and each
  // neighbour of k. A bond is taken once and in one direction, so no reversal test is needed. Two
  // atoms with three other neighbours each give 3 x 3 = 9 dihedrals.
  for (int b = 1; b <= K::NBND; ++b) {
    const int j = K::IATB(1, b), k = K::IATB(2, b);
    if (j < 1 || k < 1 || j > M::NATM || k > M::NATM) continue;
    for (int p = 1; p <= K::NATC(j); ++p) {
      const int i = K::IATC(p, j);
      for (int q = 1; q <= K::NATC(k); ++q) {
        const int l = K::IATC(q, k);
        // The neighbours of j include k and those of k include j, which must not serve as end
        // atoms. An i equal to l closes a three-membered ring.
        if (i == k || l == j || i == l) continue;
        ALLOC_ROUTINES::ROOM_FOR_TOPOLOGY(0, ALLOC_ROUTINES::TOPOLOGY_LIST::DIHEDRALS, K::NDIH + 1);
        if (K::NDIH + 1 > std::min(DA::MAXDIH, K::IATD.extent(2))) {
          IO_ROUTINES::WRTMSG(223, "mkdihs", {.I1 = K::NDIH + 1, .I2 = DA::MAXDIH, .S1 = "MAXDIH"});
          return;
        }
        ++K::NDIH;
        K::IATD(1, K::NDIH) = i;
        K::IATD(2, K::NDIH) = j;
        K::IATD(3, K::NDIH) = k;
        K::IATD(4, K::NDIH) = l;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Internal coordinates

void MKINT(bool append) {
  // Only the last segment gets rows below; with append they follow those already in the table.
  if (!append) I::LENIC = 0;
  if (M::NSEGM < 1) return;
  const auto index = ATOM_RESIDUE_ROUTINES::RESIDUE_ATOMS(call(M::IRESATM), M::NATM, M::NRES);
  for (int r = M::IRESS1(M::NSEGM); r <= M::IRESS2(M::NSEGM); ++r) {
    const int list[1] = {r};
    ADDICS(list, M::IRESTYP(r), &index);
  }
}

// A row is worth keeping if the atoms of at least one of its end distances exist: i-j or k-l, and
// for an improper i-k or k-l. Atoms (4, 5, 0, 0) are therefore kept as a proper row by i-j, but
// refused as an improper one because k is missing.
bool ACCIC(bool improper, int i, int j, int k, int l) {
  const int second_of_first = improper ? k : j;
  return (i > 0 && second_of_first > 0) || (k > 0 && l > 0);
}

void ADDICS(std::span<const int> residues, int t, const ATOM_RESIDUE_ROUTINES::ResidueAtoms* index) {
  if (t < 1 || t > T::NICRT.extent()) return;
  const int n = std::min(T::NICRT(t), RESIDUES_CONSTANTS::MCNSRES);
  // Room for all n rows is requested at once, and without it none is added. Rows refused by ACCIC
  // leave the table shorter than the room requested.
  ALLOC_ROUTINES::ROOM_FOR_TOPOLOGY(0, ALLOC_ROUTINES::TOPOLOGY_LIST::INTERNAL_COORDINATES, I::LENIC + n);
  const int room = std::min({DA::MAXLIC, I::IAR.extent(), I::B2IC.extent()});
  if (I::LENIC + n > room) {
    IO_ROUTINES::WRTMSG(223, "addics", {.I1 = I::LENIC + n, .I2 = DA::MAXLIC, .S1 = "MAXLIC"});
    return;
  }
  ATOM_RESIDUE_ROUTINES::ResidueAtoms own;
  if (index == nullptr && n >= 1)
    index = &(own = ATOM_RESIDUE_ROUTINES::RESIDUE_ATOMS(call(M::IRESATM), M::NATM, M::NRES));
  for (int k = 1; k <= n; ++k) {
    int at[4] = {0, 0, 0, 0};
    for (int a = 0; a < 4; ++a) {
      int ires = 0;
      ATOM_RESIDUE_ROUTINES::I2ATINT(T::ICART(a + 1, k, t), call(M::ATMNAM), M::NATM, *index, residues,
                                     static_cast<int>(residues.size()), M::NRES, ires, at[a]);
    }
    // A star in the third atom's reference marks the row as improper. The flag changes which pair
    // ACCIC tests and is stored in TAR.
    const bool improper = T::ICART(3, k, t).find('*') != std::string::npos;
    if (!ACCIC(improper, at[0], at[1], at[2], at[3])) continue;
    // A row may be stored with 0 for an atom that was not found, since ACCIC needs only one end of
    // it.
    const int row = ++I::LENIC;
    I::IAR(row) = at[0];
    I::JAR(row) = at[1];
    I::KAR(row) = at[2];
    I::LAR(row) = at[3];
    I::TAR(row) = improper;
    I::B1IC(row) = T::RICRT(1, k, t);
    I::T1IC(row) = T::RICRT(2, k, t);
    I::PIC(row) = T::RICRT(3, k, t);
    I::T2IC(row) = T::RICRT(4, k, t);
    I::B2IC(row) = T::RICRT(5, k, t);
  }
}

// Turns an old atom number into its new one. 0 stands for a missing atom and passes through
// silently; a number outside the map is reported and becomes 0. A deleted atom also gives 0,
// because that is its entry in the map.
int NEWIND(int i, std::span<const int> map) {
  if (i == 0) return 0;
  if (i < 1 || i > static_cast<int>(map.size())) {
    IO_ROUTINES::WRTMSG(247, "newind");
    return 0;
  }
  return map[static_cast<std::size_t>(i - 1)];
}

// Rows that lose an atom are kept with a 0 in its place, unlike the feature lists, from which
// PFEATDEL removes such entries.
void PICREN(std::span<const int> map, int n) {
  for (int r = 1; r <= n; ++r)
    for (auto* col : {&I::IAR, &I::JAR, &I::KAR, &I::LAR}) (*col)(r) = NEWIND((*col)(r), map);
}

// ---------------------------------------------------------------------------
// Patching

int IFNDINT(std::span<const int> tuple, const velk::FArray<int, 2>& list, int count) {
  // Bonds, angles and dihedrals are the same when read backwards, so (1, 2, 3) also finds an entry
  // (3, 2, 1). The result counts from 1, and 0 means not found.
  const int n = static_cast<int>(tuple.size());
  for (int e = 1; e <= count; ++e) {
    bool same = true, reverse = true;
    for (int a = 1; a <= n; ++a) {
      same = same && list(a, e) == tuple[static_cast<std::size_t>(a - 1)];
      reverse = reverse && list(a, e) == tuple[static_cast<std::size_t>(n - a)];
    }
    if (same || reverse) return e;
  }
  return 0;
}

// Deletes the atoms that patch type t removes and moves the appended ones into their residues. On
// return map holds the new number of each old atom, 0 if deleted. M::NATM must still count the
// appended atoms and is not changed here; PATCH lowers it to new_natm afterwards.
void PATMDEL(std::span<const int> residues, int t, int old_natm, std::vector<int>& map, int& new_natm) {
  // 1. Marking: only atoms that existed before the patch can be deleted.
  for (int k = 1; k <= std::min(T::NDELART(t), RESIDUES_CONSTANTS::MAPRES); ++k) {
    int ires = 0, iatm = 0;
    // The search stops at old_natm, so an atom the patch has just appended cannot be deleted under
    // the same name.
    ATOM_RESIDUE_ROUTINES::IATINT(T::DELART(k, t), call(M::ATMNAM), old_natm, call(M::IATMR1), residues,
                                  static_cast<int>(residues.size()), M::NRES, ires, iatm);
    if (iatm > 0) M::ATMNAM(iatm) = "####";
  }
  // 2. New numbering.
  map.assign(static_cast<std::size_t>(M::NATM), 0);
  // Example: atoms 1-3 belong to residue 1 and 4-5 to residue 2, atom 2 is deleted, and atom 6 was
  // appended to residue 1. The map becomes 1, 0, 3, 4, 5, 2 and new_natm is 5: the new atom takes
  // the place of the deleted one.
  int counter = 0;
  auto place_appended = [&](int r) {
    for (int i = old_natm + 1; i <= M::NATM; ++i)
      if (M::IRESATM(i) == r) map[static_cast<std::size_t>(i - 1)] = ++counter;
  };
  for (int r = 1; r <= M::NRES; ++r) {
    const int first = M::IATMR1(r);
    // The last residue ends at old_natm, not at NATM, because the atoms beyond it are appended
    // ones that may belong to any residue.
    const int last = r < M::NRES ? M::IATMR1(r + 1) - 1 : old_natm;
    bool deleted = false;
    for (int i = std::max(first, 1); i <= std::min(last, old_natm); ++i) {
      if (M::ATMNAM(i) == "####") {
        // The appended atoms go in at the first deletion only; later deletions of the same residue
        // just close up. A residue without deletions gets its new atoms at its end, after the
        // loop.
        if (!deleted) place_appended(r);
        deleted = true;
      } else {
        map[static_cast<std::size_t>(i - 1)] = ++counter;
      }
    }
    if (!deleted) place_appended(r);
  }
  new_natm = counter;
  // 3. Reordering of every per-atom array.
  renumber_atom_arrays(map, new_natm);
  // 4. First atoms; a residue left without atoms starts where the next one does.
  std::vector<char> has(static_cast<std::size_t>(M::NRES + 1), false);
  // The atoms now lie in residue order, so a residue starts wherever IRESATM differs from the atom
  // before.
  for (int i = 1; i <= new_natm; ++i) {
    const int r = M::IRESATM(i);
    if (r >= 1 && r <= M::NRES) has[static_cast<std::size_t>(r)] = true;
    if (i >= 2 && M::IRESATM(i - 1) != r && r >= 1 && r <= M::NRES) M::IATMR1(r) = i;
  }
  int next = new_natm + 1;
  // Going backwards, next is already the start of the residue above. Empty residues at the end of
  // the model get new_natm + 1.
  for (int r = M::NRES; r >= 1; --r) {
    if (!has[static_cast<std::size_t>(r)]) M::IATMR1(r) = next;
    next = M::IATMR1(r);
  }
}

// Moves the per-atom data to the new numbers. M::NATM must still be the old count, because it
// bounds the loops over the old atoms here; calling this after NATM is lowered would lose the last
// atoms.
void renumber_atom_arrays(std::span<const int> map, int new_natm) {
  ISORT(M::IRESATM, map, new_natm);
  ISORT(M::IATTYP, map, new_natm);
  ISORT(M::IATTA, map, new_natm);
  RSORT(M::CHARGE, map, new_natm);
  CSORT(M::ATMNAM, map, new_natm);
  for (auto* a : {&M::RADII, &M::X, &M::Y, &M::Z, &M::VX, &M::VY, &M::VZ, &M::BISO, &M::ATMACC})
    RSORT(*a, map, new_natm);
  ISORT(M::NATNGH, map, new_natm);
  if (M::PICATM.allocated()) {
    for (int s = 1; s <= M::PICATM.extent(2); ++s) {
      // The flags are collected in a separate column first. Appended atoms move to lower numbers
      // and others may move up, so copying in place would overwrite flags not yet read.
      std::vector<char> w(static_cast<std::size_t>(new_natm), false);
      for (int i = 1; i <= std::min(M::NATM, M::PICATM.extent(1)); ++i) {
        const int k = map[static_cast<std::size_t>(i - 1)];
        if (k >= 1) w[static_cast<std::size_t>(k - 1)] = M::PICATM(i, s);
      }
      for (int k = 1; k <= std::min(new_natm, M::PICATM.extent(1)); ++k) M::PICATM(k, s) = w[static_cast<std::size_t>(k - 1)];
    }
  }
  if (M::INDATS.allocated()) {
    for (int s = 1; s <= std::min(M::INDATS.extent(2), M::NATMS.extent()); ++s) {
      // The index lists are renumbered and closed up in place, which is possible because kept
      // never passes k. With the map 1, 0, 3, 4, 5, 2 a list 1, 2, 6 becomes 1, 2 and its count
      // falls to 2.
      int kept = 0;
      for (int k = 1; k <= std::min(M::NATMS(s), M::INDATS.extent(1)); ++k) {
        const int old = M::INDATS(k, s);
        const int now = (old >= 1 && old <= M::NATM) ? map[static_cast<std::size_t>(old - 1)] : 0;
        if (now > 0) M::INDATS(++kept, s) = now;
      }
      M::NATMS(s) = kept;
    }
  }
}

// Renumbers one feature list and removes from it both the features named by the patch's deletion
// table and those that lost an atom. The atom arrays and M::NATM must already be in the new
// numbering, because the deletions are looked up by name in them.
void PFEATDEL(std::span<const int> residues, std::span<const int> map, int nat, velk::FArray<int, 2>& list,
              int& count, const velk::FArray<std::string, 3>& del, int ndel, int t) {
  // Comes first so that the entries and the atoms found below use the same numbers. An entry with
  // a deleted atom now contains a 0.
  for (int e = 1; e <= count; ++e)
    for (int a = 1; a <= nat; ++a) list(a, e) = NEWIND(list(a, e), map);
  std::vector<char> drop(static_cast<std::size_t>(count + 1), false);
  for (int k = 1; k <= std::min(ndel, del.extent(2)); ++k) {
    const std::vector<std::string> refs = refs_of(del, nat, k, t);
    int atoms[4] = {0, 0, 0, 0};
    bool allfound = false;
    ATOM_RESIDUE_ROUTINES::FNDATMS(call(M::ATMNAM), call(M::IRESATM), call(M::IATMR1), M::NATM, M::NRES, refs, nat,
                                   residues, static_cast<int>(residues.size()), true, std::span<int>(atoms, 4),
                                   allfound);
    // A deletion that names an atom no longer present needs no search; an entry with that atom has
    // a 0 and falls out below.
    if (!allfound) continue;
    // The first entry not yet dropped that matches.
    for (int e = 1; e <= count; ++e) {
      // Each deletion takes out one entry. If the same feature is in the list twice, one copy
      // stays unless the table names it twice.
      if (drop[static_cast<std::size_t>(e)]) continue;
      bool same = true, reverse = true;
      for (int a = 1; a <= nat; ++a) {
        same = same && list(a, e) == atoms[a - 1];
        reverse = reverse && list(a, e) == atoms[nat - a];
      }
      if (same || reverse) {
        drop[static_cast<std::size_t>(e)] = true;
        break;
      }
    }
  }
  int kept = 0;
  // Closes the list up in place; kept never exceeds e, so no column is overwritten before it has
  // been read.
  for (int e = 1; e <= count; ++e) {
    bool zero = false;
    for (int a = 1; a <= nat; ++a) zero = zero || list(a, e) == 0;
    if (zero || drop[static_cast<std::size_t>(e)]) continue;
    ++kept;
    for (int a = 1; a <= nat; ++a) list(a, kept) = list(a, e);
  }
  count = kept;
}

void PATCH(int log_unit, std::span<const int> residues, std::string_view name, int radii_set) {
  const std::string_view pname = velk::trimmed(name);
  const bool disu = pname == "DISU";
  const int m = static_cast<int>(residues.size());
  // A list that names no residue of the model, or a disulfide without its
  // two residues, leaves the model alone.
  bool valid = m >= 1 && (!disu || m >= 2);
  // One residue index outside the model rejects the whole patch, before anything has been changed.
  for (int r : residues) valid = valid && r >= 1 && r <= M::NRES;
  if (!valid) {
    IO_ROUTINES::WRTMSG(247, "patch");
    return;
  }
  // The pair on the disulfide list, the smaller residue index first.
  auto list_disulfide = [&] {
    ++M::NSS;
    M::ISS(1, M::NSS) = std::min(residues[0], residues[1]);
    M::ISS(2, M::NSS) = std::max(residues[0], residues[1]);
  };
  // A disulfide in the model already.  A modelling job patches its model's
  // disulfides again after each reading of it: the message is written for
  // the first pair of a command, and the others are counted.
  auto repeated = [&] {
    const auto id = [](int r) {
      return DIHEDRAL_ROUTINES::residue_label(r, std::span<const std::string>(M::RESNUM.data(), M::RESNUM.size()),
                                              std::span<const std::string>(M::CHAIN.data(), M::CHAIN.size()));
    };
    IO_ROUTINES::WRTMSG_COUNTED(481, "patch", {.S1 = id(std::min(residues[0], residues[1])),
                                               .S2 = id(std::max(residues[0], residues[1]))});
  };
  // 1. Disulfide guard.
  if (disu) {
    // A pair on the list counts as the same bridge in either order of the two residues.
    for (int k = 1; k <= M::NSS; ++k) {
      const int a = M::ISS(1, k), b = M::ISS(2, k);
      if ((a == residues[0] && b == residues[1]) || (a == residues[1] && b == residues[0])) {
        repeated();
        return;
      }
    }
    // A bridge the topology already holds: a model read again has an
    // empty disulfide list but keeps its bonds, and patching the pair
    // again would add the SG-SG bond, its angles and dihedrals a second
    // time (each repeat counts the bridge's restraints once more, and a
    // few repeats give an SG more bonded neighbours than the table holds).
    // The pair goes back on the list and the topology is left alone.
    const auto names = std::span<const std::string>(M::ATMNAM.data(), M::ATMNAM.size());
    const auto first = std::span<const int>(M::IATMR1.data(), M::IATMR1.size());
    const int sg1 = ATOM_RESIDUE_ROUTINES::INDXATM("SG", residues[0], names, first, M::NRES, M::NATM);
    const int sg2 = ATOM_RESIDUE_ROUTINES::INDXATM("SG", residues[1], names, first, M::NRES, M::NATM);
    bool bonded = false;
    // Missing SG atoms give no bond. The neighbour table is read only within its extents, as it
    // may not cover the whole model.
    if (sg1 > 0 && sg2 > 0 && sg1 <= std::min(K::NATC.extent(), K::IATC.extent(2)))
      for (int n = 1; n <= std::min(K::NATC(sg1), K::IATC.extent(1)) && !bonded; ++n) bonded = K::IATC(n, sg1) == sg2;
    // With the disulfide list full, a bonded pair is not listed but falls through to the limit
    // test below, which reports it and returns.
    if (bonded && M::NSS < MOST_CONSTANTS::MAXSS) {
      list_disulfide();
      repeated();
      return;
    }
    // Tested before the topology is touched, since the pair is listed only as the last step of the
    // patch.
    if (M::NSS >= MOST_CONSTANTS::MAXSS) {
      IO_ROUTINES::WRTMSG(223, "patch", {.I1 = M::NSS + 1, .I2 = MOST_CONSTANTS::MAXSS, .S1 = "MAXSS"});
      return;
    }
  }
  // 2. Patch type.
  const int t = ATOM_RESIDUE_ROUTINES::ICRM2INT(velk::fit(pname, 4));
  if (t < 1) {
    IO_ROUTINES::WRTMSG(482, "patch", {.S1 = pname});
    return;
  }
  // 3-6. Atoms, internal coordinates, features.
  const int old_natm = M::NATM;
  // Atoms come first, because the internal coordinates and features that follow look up their
  // atoms by name and must find the new ones. All of them are stored in the old numbering, with
  // the atoms about to be deleted still present.
  ADDATMS(residues, m, t, true, radii_set);
  ADDICS(residues, t);
  GETFS(residues, t, T::BNDRT, 2, T::NBNDRT(t), {K::NBND, K::IATB, DA::MAXBND, "MAXBND", ALLOC_ROUTINES::TOPOLOGY_LIST::BONDS});
  GETFS(residues, t, T::ANGRT, 3, T::NANGRT(t), {K::NANG, K::IATA, DA::MAXANG, "MAXANG", ALLOC_ROUTINES::TOPOLOGY_LIST::ANGLES});
  GETFS(residues, t, T::DIHRT, 4, T::NDIHRT(t), {K::NDIH, K::IATD, DA::MAXDIH, "MAXDIH", ALLOC_ROUTINES::TOPOLOGY_LIST::DIHEDRALS});
  GETFS(residues, t, T::IMPRT, 4, T::NIMPRT(t), {K::NIMP, K::IATI, DA::MAXIMP, "MAXIMP", ALLOC_ROUTINES::TOPOLOGY_LIST::IMPROPERS});
  // 7-10. Deletion and renumbering.
  std::vector<int> map;
  int new_natm = 0;
  // The map made here links the old numbering to the new one. The internal coordinates and the
  // four feature lists must each go through it exactly once; a second pass would scramble them.
  PATMDEL(residues, t, old_natm, map, new_natm);
  PICREN(map, I::LENIC);
  const int natm_added = M::NATM;
  M::NATM = new_natm;  // deletions resolve against the renumbered atoms
  PFEATDEL(residues, map, 2, K::IATB, K::NBND, T::DELBRT, T::NDELBRT(t), t);
  PFEATDEL(residues, map, 3, K::IATA, K::NANG, T::DELGRT, T::NDELGRT(t), t);
  PFEATDEL(residues, map, 4, K::IATD, K::NDIH, T::DELDRT, T::NDELDRT(t), t);
  PFEATDEL(residues, map, 4, K::IATI, K::NIMP, T::DELIRT, T::NDELIRT(t), t);
  (void)natm_added;
  // 11-12. Neighbours and automatic features.
  AUTGEN();
  // 13. Log.
  if (IO_ROUTINES::WRT_LEVEL(2)) {
    std::string line = "patch_______> segment topology patched using RTF: ";
    line.resize(50, ' ');
    line += ' ';
    for (int r : residues) line += velk::fit(M::RESNUM(r), 5) + " ";
    line += "; ";
    for (int r : residues) line += velk::fit(M::RESNAM(r), 4) + " ";
    line += "; ";
    line += std::string(pname) + " ";
    velk::units::write_line(log_unit, line);
    velk::units::write_line(log_unit,
                            std::string(14, ' ') + "segments residues atoms bonds angles dihedrals impropers:");
    velk::units::write_line(log_unit, counts_line());
  }
  // 14. Last atom of every segment.
  ATOM_RESIDUE_ROUTINES::NEWIATMS2(call(M::IRESS2), M::NSEGM, call(M::IATMR1), M::NRES, M::NATM, all(M::IATMS2));
  // 15. Disulfide list.
  if (disu) list_disulfide();
}

// ---------------------------------------------------------------------------
// One segment

void GENSEG(int log_unit, bool append, bool patch_default, std::span<const int> templates, int target, int n,
            std::span<const std::string> names, int radii_set) {
  // The counts MKTOP starts from: without append it resets both to 0, so 0 is what an unbuilt
  // segment leaves.
  const int natm0 = append ? M::NATM : 0;
  const int nsegm0 = append ? M::NSEGM : 0;
  MKTOP(append, templates, target, n, names, radii_set);
  // Nothing was built, either for lack of room or because no residue got atoms. Going on would add
  // the features of the previous segment a second time.
  if (M::NATM == natm0 || M::NSEGM == nsegm0) return;
  // The order matters: the features need the atoms of MKTOP, AUTGEN needs the bond list, and the
  // patches below need a finished segment to change.
  MKILST(append);
  AUTGEN();
  MKINT(append);
  if (patch_default) {
    const int first = M::IRESS1(M::NSEGM), last = M::IRESS2(M::NSEGM);
    // For a segment of one residue both entries are the same, and that residue can receive the
    // first-end patch and then the last-end patch.
    const int ends[2] = {first, last};
    for (int e = 0; e < 2; ++e) {
      const int t = M::IRESTYP(ends[e]);
      if (t < 1 || t > T::PTCHRT.extent(2)) continue;
      // Row 1 of PTCHRT names the patch for the first residue of a segment and row 2 the one for
      // the last. An empty name or NONE leaves that end as it is.
      const std::string pname(velk::trimmed(T::PTCHRT(e + 1, t)));
      if (pname.empty() || pname == "NONE") continue;
      velk::units::write_line(log_unit, "");
      const int list[1] = {ends[e]};
      PATCH(log_unit, list, pname, radii_set);
    }
  }
  // Done after the end patches, as they add, delete and renumber atoms that the dihedral index
  // refers to.
  index_dihedrals();
  write_summary(log_unit, "genseg______> segment topology constructed from sequence and RTF:");
}

}  // namespace PATCH_MODULE

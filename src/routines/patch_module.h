// Topology generation and residue patching of the current model.
//
// Builds the residues, atoms, bond/angle/dihedral/improper lists, the
// bonded-neighbour table and the internal-coordinate table of the model
// from the residue topology library in TOPOL_COMMON, one segment at a time,
// and applies patch residues (PRES entries) to lists of model residues.
//
// The routines work on the shared model state (MODEL_COMMON, MKILST_COMMON,
// INTCR_COMMON) and the libraries (TOPOL_COMMON, RADII_COMMON); the
// arguments are what differs between callers.  The list limits are those of
// DYNAMIC_ALLOCATION_COMMON; they grow as atoms, residues and features are
// added (ALLOC_ROUTINES::ROOM_FOR_ATOMS and the like), and only a limit that
// cannot grow any further reports message 223, with nothing written past it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "support/farray.h"

namespace PATCH_MODULE {

// --- Residues, atoms and library features -----------------------------------

// Adds one segment of n residues with topology names names(1..n); block
// residues take their atoms from the templates aligned to them (target is
// the target entry of the alignment).  A segment that gets no atom is dropped.
void MKTOP(bool append, std::span<const int> templates, int target, int n, std::span<const std::string> names,
           int radii_set);
// Atoms of the library entry of type t for the residue list (1..m).
void ADDATMS(std::span<const int> list, int m, int t, bool lookup, int radii_set);
// Atoms of block residue r: the union by name of the aligned template residues.
void ADDATMS2(int r, std::span<const int> templates, int target, int radii_set);
// Library bonds, impropers, angles and dihedrals of the last segment.
void MKILST(bool append);

// A feature list of the model with its limit.
struct FeatureList {
  int& count;
  velk::FArray<int, 2>& atoms;
  const int& limit;
  std::string_view limit_name;
  ALLOC_ROUTINES::TOPOLOGY_LIST kind;
};
// Library features of one kind (nat references each) of residues r1..r2.
void GETFSN(const velk::FArray<std::string, 3>& lib, int nat, const velk::FArray<int, 1>& counts, FeatureList list,
            int r1, int r2);
// Features 1..nfeat of type t of one kind, resolved against the residue list.
// The atom look-ups go through the residues' atom index when one is given
// (built once for a pass in which the atoms do not change), else through
// one built for the call.
void GETFS(std::span<const int> residues, int t, const velk::FArray<std::string, 3>& lib, int nat, int nfeat,
           FeatureList list, const ATOM_RESIDUE_ROUTINES::ResidueAtoms* index = nullptr);
// One feature given its nat references.
void GETF(std::span<const std::string> refs, std::span<const int> residues, int t, FeatureList list,
          const ATOM_RESIDUE_ROUTINES::ResidueAtoms& index);

// --- Bonded neighbours, automatic angles and dihedrals, internal coordinates --

void AUTGEN();
void MKBNDS();
void MKANGS();
void MKDIHS();
bool UNQANG(int a, int b, int c);
void MKINT(bool append);
void ADDICS(std::span<const int> residues, int t, const ATOM_RESIDUE_ROUTINES::ResidueAtoms* index = nullptr);
bool ACCIC(bool improper, int i, int j, int k, int l);
void PICREN(std::span<const int> map, int n);
int NEWIND(int i, std::span<const int> map);

// --- Residue patching ---------------------------------------------------------

// Applies patch residue `name` to the residue list (1..m).  Atoms that move
// in the numbering carry every per-atom array of the model with them.
void PATCH(int log_unit, std::span<const int> residues, std::string_view name, int radii_set);
// Marks the deleted atoms, builds the new-index map (indices 1..NATM, 0 for
// a dropped atom) and the new atom count, and reorders the atom arrays.
void PATMDEL(std::span<const int> residues, int t, int old_natm, std::vector<int>& map, int& new_natm);
// Carries every per-atom array of the model (names, residues, types,
// classes, charges, radii, coordinates, velocities, B factors,
// accessibilities, neighbour counts, selection flags and lists) through the
// map of old indices 1..NATM to new ones (0 drops an atom), so that every
// value stays on its atom.  NATM is still the old count.
void renumber_atom_arrays(std::span<const int> map, int new_natm);
// Renumbers one feature list through the map and drops the deleted entries.
void PFEATDEL(std::span<const int> residues, std::span<const int> map, int nat, velk::FArray<int, 2>& list,
              int& count, const velk::FArray<std::string, 3>& del, int ndel, int t);
// Position of the first of count entries equal to tuple (or its reverse); 0 if none.
int IFNDINT(std::span<const int> tuple, const velk::FArray<int, 2>& list, int count);

// Reorders values(1..count) through map into 1..new_count.
template <typename T>
void reorder(velk::FArray<T, 1>& values, std::span<const int> map, int new_count) {
  if (!values.allocated()) return;
  const int count = std::min(static_cast<int>(map.size()), values.extent());
  std::vector<T> w(static_cast<std::size_t>(std::max(new_count, 0)));
  for (int i = 1; i <= count; ++i) {
    const int k = map[static_cast<std::size_t>(i - 1)];
    if (k >= 1 && k <= new_count) w[static_cast<std::size_t>(k - 1)] = values(i);
  }
  for (int k = 1; k <= std::min(new_count, values.extent()); ++k) values(k) = w[static_cast<std::size_t>(k - 1)];
}
inline void ISORT(velk::FArray<int, 1>& a, std::span<const int> map, int n) { reorder(a, map, n); }
inline void RSORT(velk::FArray<float, 1>& a, std::span<const int> map, int n) { reorder(a, map, n); }
inline void CSORT(velk::FArray<std::string, 1>& a, std::span<const int> map, int n) { reorder(a, map, n); }

// --- One segment --------------------------------------------------------------

// Generates one segment: residues and atoms, library features, neighbours
// and automatic features, internal coordinates, the default end patches
// (when patch_default) and the dihedral atom table.
void GENSEG(int log_unit, bool append, bool patch_default, std::span<const int> templates, int target, int n,
            std::span<const std::string> names, int radii_set);

// The dihedral atom table (MODEL_COMMON::IDIHRES) of every residue, from
// the residue dihedral library and the disulfide list.
void index_dihedrals();

// The 4-line count summary under the given 50-character header.
void write_summary(int log_unit, std::string_view header);

}  // namespace PATCH_MODULE

// The restraint generators of make_restraints that need no templates:
// stereochemistry from the topology lists and the parameter library,
// static non-bonded pairs, helix, strand and sheet restraints, restraints
// defined in the script and atom-class restraints.  Each works on the shared
// state modules (MODEL_COMMON, MKILST_COMMON, PARAM_COMMON, RESTR_COMMON, ...)
// and appends through MAKE_RESTRAINTS_MODULE::append_restraint, which also
// selects the new restraints; only the script's settings are arguments.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace R_STEREO_MODULE {

// Restraint kinds of the topology lists.
constexpr int KIND_BOND = 1, KIND_ANGLE = 2, KIND_DIHEDRAL = 3, KIND_IMPROPER = 4;
constexpr int MAXICN = 10;  // library entries one dihedral may take

// Bonds, angles, dihedrals and impropers of the model, in this order, as
// the four switches ask; an entry is used when all its atoms are selected
// or at least min_selected of them are (message 606 with the counts).
void R_STEREO(bool bonds, bool angles, bool dihedrals, bool impropers, int min_selected);
// One topology list LIST(natoms, n); returns the restraints it added.
int ADDCRS(std::span<const int> list, int n, int natoms, int feat, int kind, int min_selected);
// The restraints of one topology entry.
void ADDCR(std::span<const int> atoms, int natoms, int feat, int kind);
// A new entry of the kind's parameter table for the atom types, measured
// on the model (message 440); its index, 0 when the table is full (223) or
// the model gives no value for it (message 950).
int ADDPRM(std::span<const std::string> types, std::span<const int> atoms, int natoms, int feat, int kind);
// 1 no disulfide, 2 SG-SG bond, 3 CB-SG-SG angle, 4 CB-SG-SG-CB dihedral.
int IDISULFIDE(std::span<const int> atoms, int natoms);

}  // namespace R_STEREO_MODULE

namespace R_NONB_PAIR_MODULE {

struct Settings {
  bool sphere = false, lennard = false, coulomb = false, only14 = false;
  bool intersegment = true;
  float radii_factor = 0.82f;
  int radii_set = 1;
  int nonbonded_sel_atoms = 1;
  float contact_shell = 4.0f;
  bool signed_span = false;
};

// Soft-sphere, Lennard-Jones or Coulomb restraints for the pairs of atoms in
// contact in the current model (the 9-line report on unit 6).  Pairs are
// found through cells of the contact-shell edge; they are made in the order
// of the first selection list, then of the second atom.
void R_NONB_PAIR(const Settings& s);
// Segment of atom i: the first whose last atom is at or after it; NSEGM + 1
// with message 247 when none is.
int IATMSGM(int i, int NSEGM, std::span<const int> IATMS2);
// True when atoms i and j are closer than cutoff.
bool ATDSTF(int i, int j, float cutoff);

}  // namespace R_NONB_PAIR_MODULE

namespace R_ALPHA_MODULE {
// Helix restraints over residues first..last (both resolved, above 0).
void R_ALPHA(int first, int last);
}  // namespace R_ALPHA_MODULE

namespace R_STRAND_MODULE {
// Extended main-chain restraints from first to last (either direction).
void R_STRAND(int first, int last);
}  // namespace R_STRAND_MODULE

namespace R_SHEET_MODULE {
// The hydrogen-bond ladder of two strands from the atom identifiers a and
// b (an N and an O): n > 0 parallel, otherwise antiparallel with -n bonds.
void R_SHEET(std::string_view a, std::string_view b, int n);
}  // namespace R_SHEET_MODULE

namespace R_USER_DISTANCE_MODULE {
// One restraint of the definition (form, modality, feature, group, atoms,
// parameters, unused, parameters...) per pair of selection sets 2 and 3.
void R_USER_DISTANCE(std::span<const float> definition, bool signed_span);
}  // namespace R_USER_DISTANCE_MODULE

namespace R_ONE_ATOM_MODULE {
// A copy of its class's one-atom restraint on every atom of selection set 1.
void R_ONE_ATOM();
}  // namespace R_ONE_ATOM_MODULE

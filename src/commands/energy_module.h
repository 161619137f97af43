// ENERGY_MODULE: the energy command.  One evaluation of the objective
// function for the current model, restraints and schedule step, and what it
// says about the model: the run summary, violation statistics per physical
// restraint group, listings of violated restraints (short lines or detailed
// blocks), the symmetry-breaking atom pairs, per-residue energy or
// violation profiles (a plot data table, copied into the B factors), atomic
// gradient magnitudes, the distribution of short non-bonded contacts and
// the minimal-distance histogram file "dmin.grevo".
//
// The routines read the model, restraint, schedule and optimiser state
// modules (MODEL_COMMON, RESTR_COMMON, SCHED_COMMON, OPT_COMMON, LIB_COMMON,
// SYMMETRY_COMMON, HASH_COMMON) as the objective function does; the values
// of the script's keywords come in an EnergySettings record.
#pragma once

#include <array>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/lib_common.h"
#include "definitions/model_common.h"
#include "definitions/restr_common.h"
#include "routines/objective_function_routines.h"
#include "support/farray.h"

namespace ENERGY_MODULE {

using OBJECTIVE_FUNCTION_ROUTINES::NonBondedSettings;
using OBJECTIVE_FUNCTION_ROUTINES::RunSettings;

struct SelectedByGroup;

// The keyword values of one energy command.
struct EnergySettings {
  RunSettings run;
  std::vector<float> cut;      // VIOL_REPORT_CUT (real 34), one per group
  std::vector<float> cut2;     // VIOL_REPORT_CUT2 (real 75), one per group
  std::vector<float> weights;  // group weights (real 71), one per group
  float symmetry_cutoff = 0.0f;  // real 43 (angstrom)
  std::string words;             // output words (string 38)
  bool histogram_file = false;   // logical 39: write "dmin.grevo"
  bool normalize = false;        // logical 68: profiles per contribution
  std::string profile_file;      // string 12, completed by the front-end
  int window = 0;                // smoothing window of the profiles (integer 66); out: the window used
  int id1 = 0, id2 = 0;          // ID1, ID2 of the run summary
  std::vector<int> numvi;        // out: NUMVI of each group 1..NPHYCNS, as the summary prints it
  // out: the selection sorted by group that the command went through,
  // valid until the selection or the restraints change.
  const SelectedByGroup* by_group = nullptr;
};

// Runs the command: report on unit `log`, profile and histogram files on
// unit `file`.  Returns the objective function value (-999 when the pair
// update failed).  SCALN of the current step is the same afterwards.
float ENERGY(int log, int file, EnergySettings& s);

// Faults of the current model's chain that its restraints do not measure
// (the pairs one to three bonds apart are left out of the contact terms):
// residues that follow each other in a segment with their C-alpha atoms
// more than CA_BREAK apart (a trans peptide holds them 3.8 A apart, a cis
// one 2.9 A), and heavy atoms of different residues closer than CONTACT,
// but the covalent neighbours across a peptide bond (C-N; O and CA with the
// next N; C with the next CA and proline CD) and across a disulfide
// (SG-SG).  A peptide N squeezed against the next residue's N, which a
// bent psi and N-CA-C angle allow, is one of those contacts.  And cis
// peptides (omega within CIS_OMEGA of 0) before a residue other than
// proline whose omega restraints (group OMEGA_GROUP) come from no template
// (no Gaussian form among them): in a residue without template the
// statistical restraint leaves a cis well that a tangled run can fall
// into, and no heavy violation shows it.  A model with a coordinate that
// is not finite gives no counts (the energy's evaluation reports it).  Residues
// whose numbers are plain integers more than one apart are not followers
// (a model read from a file with residues missing).  And main-chain bonds
// (N-CA, CA-C, C-O, CA-CB of a residue, C-N to the residue that follows)
// more than BOND_OFF from the length observed in protein structures
// (MAIN_CHAIN_BONDS): the bond restraints hold some of them at the force
// field's lengths (CA-C at 1.49 A against the observed 1.525) with a
// deviation under which a bond 0.15 A off is no heavy violation.  And bond
// angles of the main chain and of the side chains more than ANGLE_OFF from
// the angle observed in protein structures (OBSERVED_ANGLES): a soft angle
// restraint (a side chain's CA-CB-CG at 114 +- 5 degrees) lets an angle
// 10 degrees off, which no real structure has, pass under 3.5 deviations.
constexpr float CA_BREAK = 4.0f;
constexpr float CONTACT = 2.2f;
constexpr float CIS_OMEGA = 0.5235988f;  // 30 degrees
constexpr int OMEGA_GROUP = 13;
constexpr float BOND_OFF = 0.15f;
// The observed length of a main-chain bond.  `residue` names the residue
// type the row is for (empty: any other); for the peptide bond C-N, whose
// N is the next residue's, it is the type of that next residue.
struct MainChainBond {
  std::string_view residue, atom1, atom2;
  bool peptide;  // atom2 is in the next residue
  float length;
};
// Engh & Huber (1991), Acta Cryst. A47, 392-400: the means of bond lengths
// in small-molecule structures, with glycine's and proline's own rows.
inline constexpr std::array<MainChainBond, 9> MAIN_CHAIN_BONDS{{
    {"", "N", "CA", false, 1.458f},
    {"GLY", "N", "CA", false, 1.451f},
    {"PRO", "N", "CA", false, 1.466f},
    {"", "CA", "C", false, 1.525f},
    {"GLY", "CA", "C", false, 1.516f},
    {"", "C", "O", false, 1.231f},
    {"", "CA", "CB", false, 1.530f},
    {"", "C", "N", true, 1.329f},
    {"PRO", "C", "N", true, 1.341f},
}};
constexpr float ANGLE_OFF = 10.0f;  // degrees
// The observed value of a bond angle.  Atom names with a '+' are the next
// residue's.  `residue` names the residue type the row is for: a row for
// any residue (empty) is a main-chain angle, whose glycine and proline rows
// follow it, the type being that of the residue holding the middle atom
// (C-N-CA before a proline is the proline's); a row of a type alone is a
// side-chain angle of that type.
struct ObservedAngle {
  std::string_view residue, atom1, atom2, atom3;
  float degrees;
};
// Engh & Huber (1991), Acta Cryst. A47, 392-400: the means of bond angles
// in small-molecule structures; the aromatic rings' and the imidazole's as
// there.  The same values as the benchmark's geometry checks.
inline constexpr std::array<ObservedAngle, 100> OBSERVED_ANGLES{{
    // main chain
    {"", "N", "CA", "C", 111.2f},
    {"GLY", "N", "CA", "C", 112.5f},
    {"PRO", "N", "CA", "C", 111.8f},
    {"", "CA", "C", "O", 120.8f},
    {"", "CA", "C", "+N", 116.2f},
    {"GLY", "CA", "C", "+N", 116.4f},
    {"", "O", "C", "+N", 122.7f},
    {"", "C", "+N", "+CA", 121.7f},
    {"GLY", "C", "+N", "+CA", 120.6f},
    {"PRO", "C", "+N", "+CA", 122.6f},
    // side chains
    {"ARG", "CA", "CB", "CG", 114.1f},
    {"ARG", "CB", "CG", "CD", 111.3f},
    {"ARG", "CG", "CD", "NE", 112.0f},
    {"ARG", "CD", "NE", "CZ", 124.2f},
    {"ARG", "NE", "CZ", "NH1", 120.0f},
    {"ARG", "NE", "CZ", "NH2", 120.0f},
    {"ARG", "NH1", "CZ", "NH2", 119.7f},
    {"ASN", "CA", "CB", "CG", 112.6f},
    {"ASN", "CB", "CG", "OD1", 120.8f},
    {"ASN", "CB", "CG", "ND2", 116.4f},
    {"ASN", "OD1", "CG", "ND2", 122.6f},
    {"ASP", "CA", "CB", "CG", 112.6f},
    {"ASP", "CB", "CG", "OD1", 118.4f},
    {"ASP", "CB", "CG", "OD2", 118.4f},
    {"ASP", "OD1", "CG", "OD2", 122.9f},
    {"CYS", "CA", "CB", "SG", 114.4f},
    {"GLN", "CA", "CB", "CG", 114.1f},
    {"GLN", "CB", "CG", "CD", 112.6f},
    {"GLN", "CG", "CD", "OE1", 120.8f},
    {"GLN", "CG", "CD", "NE2", 116.4f},
    {"GLN", "OE1", "CD", "NE2", 122.6f},
    {"GLU", "CA", "CB", "CG", 114.1f},
    {"GLU", "CB", "CG", "CD", 112.6f},
    {"GLU", "CG", "CD", "OE1", 118.4f},
    {"GLU", "CG", "CD", "OE2", 118.4f},
    {"GLU", "OE1", "CD", "OE2", 122.9f},
    {"HIS", "CA", "CB", "CG", 113.8f},
    {"HIS", "CB", "CG", "ND1", 122.7f},
    {"HIS", "CB", "CG", "CD2", 131.2f},
    {"HIS", "ND1", "CG", "CD2", 106.1f},
    {"HIS", "CG", "ND1", "CE1", 109.0f},
    {"HIS", "ND1", "CE1", "NE2", 111.7f},
    {"HIS", "CE1", "NE2", "CD2", 107.0f},
    {"HIS", "NE2", "CD2", "CG", 106.2f},
    {"ILE", "CA", "CB", "CG1", 110.4f},
    {"ILE", "CA", "CB", "CG2", 110.5f},
    {"ILE", "CG1", "CB", "CG2", 110.7f},
    {"ILE", "CB", "CG1", "CD1", 113.8f},
    {"LEU", "CA", "CB", "CG", 116.3f},
    {"LEU", "CB", "CG", "CD1", 110.7f},
    {"LEU", "CB", "CG", "CD2", 110.7f},
    {"LEU", "CD1", "CG", "CD2", 110.8f},
    {"LYS", "CA", "CB", "CG", 114.1f},
    {"LYS", "CB", "CG", "CD", 111.3f},
    {"LYS", "CG", "CD", "CE", 111.3f},
    {"LYS", "CD", "CE", "NZ", 111.9f},
    {"MET", "CA", "CB", "CG", 114.1f},
    {"MET", "CB", "CG", "SD", 112.7f},
    {"MET", "CG", "SD", "CE", 100.9f},
    {"PHE", "CA", "CB", "CG", 113.8f},
    {"PHE", "CB", "CG", "CD1", 120.7f},
    {"PHE", "CB", "CG", "CD2", 120.7f},
    {"PHE", "CD1", "CG", "CD2", 118.6f},
    {"PHE", "CG", "CD1", "CE1", 120.7f},
    {"PHE", "CG", "CD2", "CE2", 120.7f},
    {"PHE", "CD1", "CE1", "CZ", 120.7f},
    {"PHE", "CD2", "CE2", "CZ", 120.7f},
    {"PHE", "CE1", "CZ", "CE2", 120.0f},
    {"SER", "CA", "CB", "OG", 111.1f},
    {"THR", "CA", "CB", "OG1", 109.6f},
    {"THR", "CA", "CB", "CG2", 110.5f},
    {"THR", "OG1", "CB", "CG2", 109.3f},
    {"TRP", "CA", "CB", "CG", 113.6f},
    {"TRP", "CB", "CG", "CD1", 126.9f},
    {"TRP", "CB", "CG", "CD2", 126.8f},
    {"TRP", "CD1", "CG", "CD2", 106.3f},
    {"TRP", "CG", "CD1", "NE1", 110.2f},
    {"TRP", "CD1", "NE1", "CE2", 108.9f},
    {"TRP", "NE1", "CE2", "CD2", 107.4f},
    {"TRP", "CE2", "CD2", "CG", 107.2f},
    {"TRP", "CG", "CD2", "CE3", 133.9f},
    {"TRP", "CD2", "CE2", "CZ2", 122.4f},
    {"TRP", "CE2", "CZ2", "CH2", 117.5f},
    {"TRP", "CZ2", "CH2", "CZ3", 121.5f},
    {"TRP", "CH2", "CZ3", "CE3", 121.1f},
    {"TRP", "CZ3", "CE3", "CD2", 118.6f},
    {"TYR", "CA", "CB", "CG", 113.8f},
    {"TYR", "CB", "CG", "CD1", 120.7f},
    {"TYR", "CB", "CG", "CD2", 120.7f},
    {"TYR", "CD1", "CG", "CD2", 118.6f},
    {"TYR", "CG", "CD1", "CE1", 120.7f},
    {"TYR", "CG", "CD2", "CE2", 120.7f},
    {"TYR", "CD1", "CE1", "CZ", 120.7f},
    {"TYR", "CD2", "CE2", "CZ", 120.7f},
    {"TYR", "CE1", "CZ", "CE2", 120.0f},
    {"TYR", "CE1", "CZ", "OH", 120.1f},
    {"TYR", "CE2", "CZ", "OH", 120.1f},
    {"VAL", "CA", "CB", "CG1", 110.5f},
    {"VAL", "CA", "CB", "CG2", 110.5f},
    {"VAL", "CG1", "CB", "CG2", 110.8f},
}};
struct ChainFaults {
  int ca_breaks = 0;
  int contacts = 0;
  int cis_peptides = 0;
  int nn_contacts = 0;  // the contacts that are a peptide N with the next residue's N
  int bonds = 0;        // main-chain bonds more than BOND_OFF off
  int angles = 0;       // bond angles more than ANGLE_OFF off, main chain and side chains
};
// atoms, when given, receives the atoms of every fault counted (the two
// C-alpha atoms of a break, the two atoms of a contact, the four of a cis
// peptide's omega, the two of a bond, the three of an angle), so that a
// repair can be aimed at them.  A bond off whose selected bond-length
// restraint (group BOND_GROUP) is violated beyond bond_cut (relative heavy
// violation, as ENERGY counts it) is a heavy violation already and is not
// counted again, and so is an angle off whose selected angle restraint
// (group ANGLE_GROUP) is violated beyond angle_cut; with an infinite cut
// every bond or angle off counts.  by_group, when given, is the current
// selection sorted by group (as ENERGY leaves it), which spares a scan of
// the whole selection for each of the two groups.
constexpr int BOND_GROUP = 1;
constexpr int ANGLE_GROUP = 2;
ChainFaults CHAIN_FAULTS(std::vector<int>* atoms = nullptr,
                         float bond_cut = std::numeric_limits<float>::infinity(),
                         float angle_cut = std::numeric_limits<float>::infinity(),
                         const SelectedByGroup* by_group = nullptr);

// ---------------------------------------------------------------------------
// Entries: a restraint of the store, or one that a dynamic term builds for
// a pair or an atom while it is evaluated.

struct Entry {
  int form = 0, nmod = 0, feat = 0, group = 0;
  std::span<const int> atoms;
  std::span<const float> prm;
  int position = 0;  // place in the list walked (restraints, pairs, atoms)
  int index = 0;     // index in the restraint store; 0 for built entries
  float scale = 1.0f;
};

// The restraint evaluation data of the current model: coordinates, ATMACC
// and NATNGH of the NATMP real and pseudo atoms.
struct EvalData {
  std::span<const float> X, Y, Z, ATMACC;
  int NATM = 0;
  std::span<const int> NATNGH;
  static EvalData current();
};

// The selected restraints of every group, each group's in selection
// order: a command that goes through all groups sorts the selection once
// instead of scanning the whole of it for each group.
struct SelectedByGroup {
  std::vector<int> first;      // first(g) .. first(g + 1) - 1: group g's places in `position`
  std::vector<int> position;   // places in the selection (1..NICSR)
  // The current selection (RESTR_COMMON) sorted by group, groups 0..ngroups.
  static SelectedByGroup current(int ngroups);
  // The same into this record, its storage (and that of `work`, the group
  // of each place) kept from the last sort: a selection of a million
  // restraints is sorted at every energy command, and fresh arrays of that
  // size cost more in first touches of their pages than the sort itself.
  void sort_current(int ngroups, std::vector<int>& work);
  std::span<const int> of(int g) const;
};

// The entries of physical restraint group g in the order of the listings:
// the selected restraints of the group, then the dynamic term of the group
// when its switch is on (solvent 32 over the selected atoms; soft sphere 5,
// Coulomb 7, Lennard-Jones 6 and statistical potential 31 over the pair
// list).  Each section begins with a call of `section()`; a selected atom
// without an atom class in the solvent section goes to `no_class(atom)`;
// each entry to `visit(entry)`.  by_group: the selection sorted by group
// (SelectedByGroup::current), or null to scan the selection.  A template,
// so that the visit of a million restraints is inlined into the walk.
template <class Section, class Visit, class NoClass>
void for_each_entry(int g, const RunSettings& s, Section&& section, Visit&& visit, NoClass&& no_class,
                    const SelectedByGroup* by_group = nullptr);

// ---------------------------------------------------------------------------
// Residue profiles and group statistics.

// Profile table P and count table C: MAXRES rows by NPHYCNS + 1 columns.
struct Profile {
  velk::FArray<float, 2> P;
  velk::FArray<int, 2> C;
};

// Statistics of group g (the scales are the current step's, weighted);
// with a profile request, fills column g of the tables.  terms, when it
// holds one value per selected restraint, gives each static restraint's
// term as the evaluation just made worked it out (OPT_COMMON::TERMS);
// otherwise each term is evaluated here.
void RMS_PROFILE(std::span<const float> SCALES, int g, float& RMS_1, float& RMS_2, int& NUM, int& NUMVI, int& NUMVP,
                 float CUT, float CUT2, const RunSettings& s, Profile& prof, bool energy, bool violation,
                 const SelectedByGroup* by_group = nullptr, std::span<const float> terms = {});
// Adds one entry's share: T / n (energy) or |q| (violation) to the residue
// of each of its n atoms.
void UPDATE_PROFILE(bool energy, float q, float T, Profile& prof, int g, std::span<const int> IRESATM, int NATMP,
                    std::span<const int> atoms, int n, int NRES);
// Smooths columns 1..ncol of P over rows 1..NRES with half-width h.
void AVRTAB(int h, velk::FArray<float, 2>& P, int NRES, int MAXRES, int ncol);
// Smooths x(1..n) in place: weights h + 1 - |j - i| within the window,
// renormalised where the window is cut at the ends.
void SMTH(std::span<float> x, int n, int h);
// One position of SMTH; 0 for an empty window.
float AVERAGE(std::span<const float> x, int i, int h, int n);
// The distinct residues of an atom list, in order of first appearance.
void FNDRES(std::span<const int> IRESATM, int, std::span<const int> atoms, int n, std::span<int> res, int,
            int& nres);
// Table of array limits and current sizes: ten current counts, nine limits
// (the residue limit serves the residue and alignment-length lines).
void REPMOD(int unit, std::span<const int> counts, std::span<const int> limits);

// ---------------------------------------------------------------------------
// Listings of violated restraints.

// The short (detailed = false) or detailed listing over groups 1..NPHYCNS.
void WRT_RESTRAINTS(int unit, bool detailed, std::span<const float> cut, float dielectric, const RunSettings& s);
// One group: its sections, each numbered from 1 in the short listing.
void WRT_RESTRAINTS_PHYTYP(int unit, bool detailed, int g, float cut, float dielectric, const std::string& name,
                           const RunSettings& s);
// Lists the entry when VIOLRSR finds it violated.
void WRT_RESTRAINT(int unit, bool detailed, float cut, const Entry& e, int& counter, const std::string& name,
                   float dielectric, const NonBondedSettings& nb);
void WRT_VIOL_SHORT(int unit, const Entry& e, int& counter, const NonBondedSettings& nb);
void WRT_VIOL_LONG(int unit, const Entry& e, const std::string& name, float dielectric, const NonBondedSettings& nb);

// ---------------------------------------------------------------------------
// The walk over a group's entries.

template <class Section, class Visit, class NoClass>
void for_each_entry(int g, const RunSettings& s, Section&& section, Visit&& visit, NoClass&& no_class,
                    const SelectedByGroup* by_group) {
  namespace M = MODEL_COMMON;
  namespace RC = RESTR_COMMON;
  namespace OF = OBJECTIVE_FUNCTION_ROUTINES;
  // Selected restraints of the group (group 0 is never listed).
  section();
  const std::span<const int> places = by_group ? by_group->of(g) : std::span<const int>();
  const int count = by_group ? static_cast<int>(places.size()) : RC::NICSR;
  for (int k = 1; k <= count; ++k) {
    const int i = by_group ? places[static_cast<std::size_t>(k - 1)] : k;
    const int ic = RC::INDCSR(i);
    if (ic < 1 || ic > RC::NCSR || RC::ITCSR(4, ic) != g) continue;
    Entry e;
    e.form = RC::ITCSR(1, ic);
    e.nmod = RC::ITCSR(2, ic);
    e.feat = RC::ITCSR(3, ic);
    e.group = g;
    e.atoms = std::span<const int>(&RC::INDATM(RC::IATM(ic)), RC::ITCSR(5, ic));
    e.prm = std::span<const float>(&RC::PCSR(RC::IPCSR(ic)), RC::ITCSR(6, ic));
    e.position = i;
    e.index = ic;
    visit(static_cast<const Entry&>(e));
  }
  // The atom-type restraint r applied to the given atoms.
  auto typed = [&](int r, std::span<const int> atoms, int position) {
    Entry e;
    e.form = RC::ITACSR(1, r);
    e.nmod = RC::ITACSR(2, r);
    e.feat = RC::ITACSR(3, r);
    e.group = RC::ITACSR(4, r);
    e.atoms = atoms;
    e.prm = std::span<const float>(&RC::PACSR(RC::IPACSR(r)), RC::ITACSR(6, r));
    e.position = position;
    visit(static_cast<const Entry&>(e));
  };
  if (g == OF::GROUP_SOLVENT && s.solvent) {
    section();
    for (int k = 1; k <= M::NATMS(1); ++k) {
      const int a = M::INDATS(k, 1);
      const int c = M::IATTA(a);
      if (c < 1) {
        no_class(a);
        continue;
      }
      const int r = RC::IARSR(c);
      if (r > 0) typed(r, std::span<const int>(&M::INDATS(k, 1), 1), k);
    }
  }
  // A pair term: the built restraint of form `form` with two parameters.
  auto pairs = [&](int form, auto parameters) {
    section();
    for (int k = 1; k <= RC::NPAIRS; ++k) {
      float prm[2];
      if (!parameters(RC::IAPAIRS(1, k), RC::IAPAIRS(2, k), prm)) continue;
      Entry e;
      e.form = form;
      e.nmod = 1;
      e.feat = 1;
      e.group = g;
      e.atoms = std::span<const int>(&RC::IAPAIRS(1, k), 2);
      e.prm = std::span<const float>(prm, 2);
      e.position = k;
      visit(static_cast<const Entry&>(e));
    }
  };
  // A radius below this is no sphere.
  constexpr float radius_min = 1e-4f;
  if (g == OF::GROUP_SPHERE && s.sphere)
    pairs(1, [&](int a1, int a2, float* p) {
      // An atom whose type the radii library lacks (type 0) has no sphere.
      const float r1 = OF::sphere_radius(M::IATTYP(a1)), r2 = OF::sphere_radius(M::IATTYP(a2));
      if (r1 < radius_min || r2 < radius_min) return false;
      p[0] = r1 + r2;
      p[1] = s.sphere_stdv;
      return true;
    });
  if (g == OF::GROUP_COULOMB && s.coulomb)
    pairs(6, [&](int a1, int a2, float* p) {
      p[0] = M::CHARGE(a1);
      p[1] = M::CHARGE(a2);
      return true;
    });
  if (g == OF::GROUP_LENNARD && s.lennard)
    pairs(5, [&](int a1, int a2, float* p) {
      if (!OF::lennard_types(M::IATTYP(a1), M::IATTYP(a2))) return false;
      p[0] = LIB_COMMON::AIJ(M::IATTYP(a1), M::IATTYP(a2));
      p[1] = LIB_COMMON::BIJ(M::IATTYP(a1), M::IATTYP(a2));
      return true;
    });
  if (g == OF::GROUP_STATPOT && s.statpot) {
    section();
    for (int k = 1; k <= RC::NPAIRS; ++k) {
      const int c1 = M::IATTA(RC::IAPAIRS(1, k)), c2 = M::IATTA(RC::IAPAIRS(2, k));
      if (c1 < 1 || c2 < 1) continue;
      const int r = RC::IARSR2(c1, c2);
      if (r >= 1) typed(r, std::span<const int>(&RC::IAPAIRS(1, k), 2), k);
    }
  }
}

}  // namespace ENERGY_MODULE

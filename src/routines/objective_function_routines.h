// OBJECTIVE_FUNCTION_ROUTINES: the objective function of the optimisers and
// of the energy report: the scaled terms of the selected restraints, the
// dynamic non-bonded terms over the pair list (soft sphere, Coulomb,
// Lennard-Jones, statistical pair potential), the dynamic solvent term and
// the symmetry term, with the gradient.  PREPPDF prepares a run of
// evaluations once; OBJFUNC evaluates.
//
// The routines read and write the state modules MODEL_COMMON, RESTR_COMMON,
// OPT_COMMON, SCHED_COMMON, LIB_COMMON, RADII_COMMON, PARAM_COMMON,
// HASH_COMMON, MKILST_COMMON, PSEUDO_COMMON and SYMMETRY_COMMON; the values
// of the script's keywords come in a RunSettings record.
#pragma once

#include <array>
#include <span>

#include "routines/algebra_routines.h"

namespace OBJECTIVE_FUNCTION_ROUTINES {

// The keyword values a run of evaluations takes from the script.
struct RunSettings {
  int schedule_step = 1;         // SCHEDULE_STEP (integer 31)
  int n_schedule = 1;            // N_SCHEDULE (integer 42)
  int method = ALGEBRA_ROUTINES::UNDEF_I;  // OPTIMIZATON_METHOD (integer 47); out: the method in force
  int nlogn_use = 15;            // NLOGN_USE (integer 33)
  int nonbonded_sel_atoms = 1;   // NONBONDED_SEL_ATOMS (integer 63)
  int radius_set = 1;            // integer 40
  float update_dynamic = 0.39f;  // UPDATE_DYNAMIC (real 31)
  float sphere_stdv = 0.05f;     // SPHERE_STDV (real 33)
  float radii_factor = 0.82f;    // RADII_FACTOR (real 47)
  float lj_ron = 6.5f, lj_roff = 7.5f;      // LENNARD_JONES_SWITCH (real 48)
  float coul_ron = 6.5f, coul_roff = 7.5f;  // COULOMB_JONES_SWITCH (real 49)
  float contact_shell = 4.0f;    // CONTACT_SHELL (real 62); in/out
  float dielectric = 1.0f;       // relative dielectric constant (real 65)
  bool dynamic_pairs = false;    // DYNAMIC_PAIRS (logical 64); in/out
  bool sphere = false;           // logical 35
  bool coulomb = false;          // logical 37
  bool lennard = false;          // logical 36
  bool statpot = false;          // logical 65
  bool solvent = false;          // logical 73
  bool covalent_cys = false;     // COVALENT_CYS (logical 71)
  bool exclude[4] = {true, true, true, true};  // logical 77: bonds, angles, dihedrals, explicit
};

// Fixed physical-restraint groups of the dynamic terms.
constexpr int GROUP_SPHERE = 5, GROUP_LENNARD = 6, GROUP_COULOMB = 7, GROUP_STATPOT = 31, GROUP_SOLVENT = 32;
// The result of an evaluation whose pair update failed.
constexpr float FAILED = -999.0f;

// The contact-shell radius: a defined shell unchanged, else the largest
// reach of the dynamic terms that are on.
float SHELL(float contact_shell, float sphere_reach, float lj_roff, float coul_roff, float statpotmax, bool sphere,
            bool lennard, bool coulomb, bool statpot);

// Prepares a run of evaluations for the settings' schedule step (checks,
// exclusion hash, Coulomb factor, radii, switching factors, Lennard-Jones
// tables, contact shell, counters, pair-search choice, pseudo atoms).
void PREPPDF(RunSettings& s);

// One restraint's term with optional gradient, dispatched on its form
// (message 235 for a form outside 1..10).
float FEATPDF2(bool D, float S, int IFORM, int NMOD, int IFEAT, std::span<const int> ATOMS, int NA,
               std::span<const float> PRM, int NPRM, const RunSettings& s);

// The seven non-bonded settings that the Lennard-Jones and Coulomb forms
// read, in this order: Lennard-Jones ron, roff, RLNRD3, Coulomb ron, roff,
// RELCT3, COULCNV.
using NonBondedSettings = std::array<float, 7>;
// The seven settings of a prepared run (PREPPDF has set the factors).
NonBondedSettings nonbonded_settings(const RunSettings& s);

// One restraint's term for given feature value(s) X (two for form 9),
// without gradient; S = 1 gives the unweighted term.  The count NVAL is
// not read.  Message 235 and 0 for a form outside 1..10; form 8 gives 0.
float FEATPDF(float S, std::span<const float> X, int NVAL, int IFORM, int NMOD, int IFEAT, std::span<const float> PRM,
              int NPRM, float lj_ron, float lj_roff, float rlnrd3, float coul_ron, float coul_roff, float relct3,
              float coulcnv);

// Best value of a cubic-spline restraint (form 10) of N points: a scan of
// the spline's grid, then a finer scan of the best interval's neighbourhood;
// xbest its lowest point, emin the energy there and width the standard
// deviation of the harmonic well that rises as much 6 spacings away.
void RSR10(int N, int IFEAT, std::span<const float> PRM, int NPRM, float& xbest, float& emin, float& width,
           const NonBondedSettings& NB);
// xbest of RSR10.
float RSRHEAVY10(int N, int IFEAT, std::span<const float> PRM, int NPRM, const NonBondedSettings& NB);
// The feature's difference from xbest (periodic for angles), and that
// difference divided by the width.
float VHEAVY10(int N, int IFEAT, std::span<const int> ATOMS, int NA, std::span<const float> PRM, int NPRM,
               std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
               std::span<const float> ATMACC, int NATM, std::span<const int> NATNGH, const NonBondedSettings& NB);
float RVHEAVY10(int N, int IFEAT, std::span<const int> ATOMS, int NA, std::span<const float> PRM, int NPRM,
                std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                std::span<const float> ATMACC, int NATM, std::span<const int> NATNGH, const NonBondedSettings& NB);

// Soft-sphere radius of atom type t (LIB_COMMON::SVDWCNT), 0 for a type
// outside the table such as the 0 of an atom the radii library lacks.
float sphere_radius(int t);

// True when atom types ti and tj both lie inside the Lennard-Jones tables
// LIB_COMMON::AIJ, BIJ (an untyped atom has no Lennard-Jones term).
bool lennard_types(int ti, int tj);

// The pair terms of pair (i, j), each scaled by its group's factor of the
// schedule step: soft sphere (a lower bound at the sum of the scaled radii,
// 0 when either radius is below 1e-4), Coulomb (form 6 on the charges),
// Lennard-Jones (form 5 on AIJ, BIJ of the atom types; 0 for an untyped
// atom) and the statistical pair potential (the atom-type restraint
// IARSR2 of the two atom classes; 0 without one).
float VDWDYN(bool D, int i, int j, const RunSettings& s);
float COULDYN(bool D, int i, int j, const RunSettings& s);
float LNRDDYN(bool D, int i, int j, const RunSettings& s);
float ANYDYN(bool D, int i, int j, const RunSettings& s);

// The four pair terms of pair (i, j) whose switches are on; with G each is
// added to its group's sum in OPT_COMMON::VIOLTYP.
float FEATPDF_NON_BONDED(bool D, int i, int j, bool G, const RunSettings& s);

// The dynamic solvent term of atom a (the atom-type restraint IARSR of its
// class; 0 without one).
float SOLDYN(bool D, int a, const RunSettings& s);
// SOLDYN when the dynamic solvent switch is on (else 0), added to
// VIOLTYP(32) with G.
float FEATPDF_DYNAMIC_SOLVENT(bool D, int a, bool G, const RunSettings& s);

// Marks the packed copy of the selected restraints that OBJFUNC evaluates
// (OPT_COMMON::PACKED) out of date.  PREPPDF calls it; so must any code that
// changes the restraint tables or the selection in place between PREPPDF
// and OBJFUNC (OBJFUNC itself notices a change of the counts or a move of
// the tables, not a value rewritten in place).
void restraints_changed();

// One evaluation: D computes the gradient (the whole gradient is zeroed
// first), G keeps the per-group sums.  Returns FAILED when the pair update
// left an error status.
float OBJFUNC(bool D, bool G, RunSettings& s);

}  // namespace OBJECTIVE_FUNCTION_ROUTINES

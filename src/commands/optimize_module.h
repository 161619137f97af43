// OPTIMIZE_MODULE: the optimize command (conjugate-gradient minimisation or
// molecular dynamics of the selected atoms against the objective function)
// and the run report that it, the energy command and the hot-atom selection
// print.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "routines/cg_routines.h"
#include "routines/md_routines.h"
#include "routines/objective_function_routines.h"

namespace OPTIMIZE_MODULE {

// The items of the run report, in the report's argument order.  Items 1 to
// 34 are always printed; an optional item that is absent leaves out the
// line that prints it.  Fill with designated initialisers, e.g.
//   REPORT({.unit = 6, .NRES = n, ..., .RADII_FACTOR = f});
struct ReportItems {
  int unit = 6;                                   // 1 output unit
  int NRES = 0;                                   // 2
  int NATM = 0, NATMS = 0;                        // 3, 4 all and selected real atoms
  int NATMP = 0, NATMSP = 0;                      // 5, 6 real and pseudo atoms
  int NCSR = 0, NICSR = 0;                        // 7, 8 static and selected restraints
  int NPAIRS = 0;                                 // 9 non-bonded pairs
  int IPAIR = 0;                                  // 10 pair-search routine in use
  int NRANG1 = 0, NRANG2 = 0;                     // 11, 12 residue span range
  float UPDATE_DYNAMIC = 0.0f;                    // 13
  int NLOGN_USE = 0;                              // 14
  float CONTACT_SHELL = 0.0f;                     // 15
  float SPHERE_STDV = 0.0f;                       // 16
  float energy = 0.0f;                            // 17 the current energy
  int SCHEDULE_STEP = 0, N_SCHEDULE = 0;          // 18, 19
  bool DYNAMIC_PAIRS = false, sphere = false, coulomb = false, lennard = false,
       statpot = false;                           // 20-24 dynamic-term switches
  bool COVALENT_CYS = false;                      // 25
  float lj_ron = 0.0f, lj_roff = 0.0f;            // 26, 27 LENNARD_JONES_SWITCH
  float coul_ron = 0.0f, coul_roff = 0.0f;        // 28, 29 COULOMB_JONES_SWITCH
  int NONBONDED_SEL_ATOMS = 0;                    // 30
  int ID1 = 0, ID2 = 0;                           // 31, 32
  float SYMOBJ = 0.0f;                            // 33 symmetry term within the energy
  float RADII_FACTOR = 0.0f;                      // 34
  std::optional<std::span<const std::string>> CSRNAM{};  // 35 group names (40 characters)
  std::optional<std::span<const float>> scales{};        // 36 the step's group factors
  int NPHYCNS = 0;                                // 37
  std::optional<float> MIN_ATOM_SHIFT{};          // 38
  std::optional<std::span<const int>> ITER{};     // 39 at least 4 counters
  std::optional<float> ENERG1{};                  // 40 initial energy
  std::optional<int> status{};                    // 41 minimiser's exit status
  std::optional<float> SHIFTMAX{};                // 42 final largest atomic shift
  std::optional<int> method{};                    // 43
  std::optional<int> MAX_ITERATIONS{};            // 44
  std::optional<float> TEMPERATURE{};             // 45
  std::optional<int> RAND_SEED{};                 // 46
  std::optional<float> MD_TIME_STEP{};            // 47
  std::optional<float> EMDMAX{};                  // 48 highest energy
  std::optional<int> IMDMAX{};                    // 49 its step
  std::optional<float> EMDMIN{};                  // 50 lowest energy
  std::optional<int> IMDMIN{};                    // 51 its step
  std::optional<float> EMDAVR{}, EMDSTD{};        // 52, 53 mean energy, deviation
  std::optional<float> SMDAVR{};                  // 54 mean atomic shift per step
  std::optional<std::string_view> return_option{};  // 55 (150 characters)
  std::optional<float> CAP_ATOM_SHIFT{};          // 56
  std::optional<int> EQUILIBRATE{};               // 57
  std::optional<bool> init_velocities{};          // 58 printed under the EQUILIBRATE label
};

// Writes the run report on unit r.unit: labelled lines of 52-character
// labels, the group table when the names and factors are given, the
// optimisation and dynamics lines of the items present.  A pair routine
// outside 1..6 gives message 569 instead of its line.
void REPORT(const ReportItems& r);

// The settings of an optimize command besides the objective function's
// (script variables in brackets).
struct OptimizeSettings {
  int max_iterations = 200;       // evaluation limit; dynamics: the steps (integer 36)
  float min_atom_shift = 0.01f;   // the minimiser's convergence shift (real 42)
  MD_ROUTINES::MdSettings md{};   // molecular dynamics
  int ID1 = 9999;                 // integer 2
};

// The minimiser's exit status of the last minimisation (0 before any).
int last_exit_status();

// Prepares the objective function, then minimises (method 1) or runs
// molecular dynamics (method 3) over the selected atoms, prints the run
// report unless the output options hold NO_REPORT, and writes the remark
// line "REMARK VELKORAN OBJECTIVE FUNCTION:" with OPT_COMMON::ENERG2.
// Method 2 gives message 202, another method 201 (no run, no report).
// When nothing ran (another method, no selected atoms, no restraint and no
// symmetry term for dynamics, a refused time step) ENERG2 is undefined
// (-999) and message 907 says so.
void OPTIMIZE(OptimizeSettings& o, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s,
              const CG_ROUTINES::StatsOutput& out);

}  // namespace OPTIMIZE_MODULE

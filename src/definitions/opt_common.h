// OPT_COMMON: the optimiser's state and the gradient of the objective
// function.
#pragma once

#include <cstdint>
#include <vector>

#include "definitions/restraint_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace OPT_COMMON {
inline velk::FArray<float, 1> DVX, DVY, DVZ;  // (MAXATM) derivatives by atom coordinate
inline float ENERG1 = 0.0f;
inline float ENERG2 = 0.0f;
inline int IOPTMTH = 0;  // optimisation method of the current step
inline velk::FArray<int, 1> ITER = velk::fixed1<int>(10);  // iteration bookkeeping of the optimisers
inline int IPAIR = 0;    // integer of the dynamic pair-list code
inline float SHIFTTOT = 0.0f;
inline float SHIFTMAX = 0.0f;
inline float SHIFTAVR = 0.0f;
inline float STATPOTMAX = 0.0f;  // distance cut-off of the statistical potential
inline float RLNRD3 = 0.0f, RLNRD6 = 0.0f;  // derived constants of the Lennard-Jones term
inline float RELCT3 = 0.0f, RELCT6 = 0.0f;  // derived constants of the Coulomb term
inline float COULCNV = 0.0f;                // conversion factor of the Coulomb term
// Energy sum of each physical restraint group.
inline velk::FArray<float, 1> VIOLTYP = velk::fixed1<float>(RESTRAINT_CONSTANTS::MPHYCNS);

// One selected restraint as the objective function's loop reads it: how it
// is evaluated, its group (0 for a group outside 1..MPHYCNS), modality,
// atoms and first two parameters, copied from the restraint tables (a
// distance bound keeps 1 / its standard deviation in p1).
struct PackedRestraint {
  std::int8_t kind = 0, form = 0, feat = 0, group = 0;
  std::int32_t nmod = 0;
  std::int32_t atoms[4] = {0, 0, 0, 0};
  float p0 = 0.0f, p1 = 0.0f;
};
// One component of a packed multiple-Gaussian term: its mean, standard
// deviation and density factor weight / (sd sqrt(2 pi)).
struct PackedGaussComponent {
  float mean = 0.0f, sd = 0.0f, factor = 0.0f;
};
// The distance entries (forms 1-3 on two atoms) one after another in list
// order, field by field so that the loop reads a run of them as arrays:
// their atoms (0-based), side (-1 lower bound, 1 upper bound, 0 harmonic),
// group, mean and 1 / standard deviation; run, the number of distance
// entries from each one to the end of its run of consecutive ones; reach,
// the number to the end of its stretch of distance and multiple-Gaussian
// distance entries (the Gaussian terms of a second template break the
// runs but not the stretch).
struct PackedDistances {
  std::vector<std::int32_t> a, b, side, group, run, reach;
  std::vector<float> mean, rsd;
};
// The selected restraints in list order, built by the first evaluation
// after a change of the restraint tables or the selection, and the
// restraint number of each entry; the components of the multiple-Gaussian
// entries one after another in list order (nmod of them per entry) and the
// distance entries' fields, read in turn by the loop.  valid is cleared by
// whatever changes them (objective_function_routines.h:
// restraints_changed); the counts and table addresses they were built from
// are checked on every evaluation.
struct PackedRestraints {
  std::vector<PackedRestraint> list;
  std::vector<int> restraint;
  std::vector<PackedGaussComponent> gauss;
  PackedDistances distances;
  bool valid = false;
  int ncsr = 0, nicsr = 0, natmcns = 0, nprmcns = 0;
  const void* tables[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  // The restraint tables' entries in use when the list was packed, and
  // whether they must be compared with the tables before the list is used
  // again (each optimisation or energy run asks for it once).
  bool recheck = false;
  std::vector<int> seen_indcsr, seen_itcsr, seen_iatm, seen_indatm, seen_ipcsr;
  std::vector<float> seen_pcsr;
};
inline PackedRestraints PACKED;
// The term of each selected restraint (in the order of the selected list,
// scaled as in the sum) of the last evaluation that summed the groups, so
// that the energy report takes them instead of evaluating each restraint
// again; an entry the evaluation could not reach (an index outside the
// table) stays 0.
inline std::vector<float> TERMS;
}  // namespace OPT_COMMON

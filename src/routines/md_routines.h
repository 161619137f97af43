// MD_ROUTINES: molecular dynamics of the selected atoms on the objective
// function (carbon mass for every atom, leapfrog integration with a cap on
// every velocity component, velocity rescaling to a target temperature at a
// fixed interval), keeping the lowest-energy state met; the kinetic energy,
// the temperature and Maxwell-Boltzmann initial velocities.
//
// Units: angstrom, femtosecond, kcal/mol, kelvin; velocities in angstrom per
// femtosecond.
#pragma once

#include <span>
#include <string>

#include "routines/cg_routines.h"
#include "routines/objective_function_routines.h"

namespace MD_ROUTINES {

// The settings of a run (script variables in brackets).
struct MdSettings {
  int equilibrate = 10;         // steps between velocity rescalings (integer 52); 0 none, < 0 its absolute value
  std::string return_option;    // the word FINAL keeps the final state (string 61)
  bool init_velocities = true;  // draw new velocities first (logical 55)
  int rand_seed = -8123;        // seed of the velocities (integer 37); in/out
  float temperature = 293.0f;   // target temperature, kelvin (real 45)
  float time_step = 4.0f;       // femtoseconds (real 46); <= 0 is refused
  float cap_atom_shift = 0.2f;  // largest shift along an axis in one step, angstrom (real 59)
  int nsteps = 0;               // number of steps (integer 36)
};

// Velocities of the listed atoms drawn from the Maxwell-Boltzmann
// distribution at temperature T.
void SPEEDA(std::span<float> VX, std::span<float> VY, std::span<float> VZ, int NATMS, std::span<const int> list,
            int& seed, float T);
// 0.0060055 x the sum of the listed atoms' squared velocities
// (kg/mol A^2/fs^2).
float EKINETIC(std::span<const float> VX, std::span<const float> VY, std::span<const float> VZ, int NATMS,
               std::span<const int> list);
// The temperature of N atoms with kinetic energy EK kcal/mol; 0 for N <= 0.
float TMPKIN(float EK, int N);

// Runs md.nsteps steps over MODEL_COMMON::INDATS(1..NATMS(1)) and fills
// MD_COMMON; OPT_COMMON ENERG1 is the start energy, ITER(1) the last step.
// The atoms end in the lowest-energy state met, and ENERG2 is its energy,
// unless the return option holds FINAL (then the last step's state and
// energy).  The statistics are finished on every return.  A time step
// below 0.0001 fs is reported (message 509) and used.  A step that ends on
// coordinates, an energy or a gradient that are not finite (message 774),
// or on another error of the evaluation, is given up: the run ends as if the
// step before it had been the last.
void MD(MdSettings& md, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s, const CG_ROUTINES::StatsOutput& out);

}  // namespace MD_ROUTINES

// Command front-end of pick_hot_atoms (71): reads the objective function's
// keywords and those of the command (cutoffs real 34, radius real 58,
// residue extension integer 39, mode string 55), makes room for the pair
// list as the energy command does, and runs the command.
#include <vector>

#include "commands/pick_hot_atoms_module.h"
#include "definitions/top_common.h"
#include "main/top_act_objective.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"

namespace TOP_ACT1_ROUTINES {

// pick_hot_atoms
void ACT71() {
  using velk::frame::ivar;
  using velk::frame::rvar;
  ALLOC_ROUTINES::UPDATE_MPAIRS(ivar(6, 5), 0);

  PICK_HOT_ATOMS_MODULE::HotSettings s;
  s.run = objective_settings();
  const auto& reals = TOP_COMMON::VARS.REALS;
  if (34 <= reals.N && 34 <= reals.DAT.ubound()) {
    const int n = ALLOC_ROUTINES::GETDIM1REALVARS(reals.DAT(34));
    for (int g = 1; g <= n; ++g) s.cut.push_back(rvar(34, g));
  }
  s.radius = rvar(58);
  s.extension = ivar(39);
  s.mode = velk::frame::svar(55);
  s.id1 = ivar(2);
  s.id2 = ivar(3);
  PICK_HOT_ATOMS_MODULE::PICK_HOT_ATOMS(6, s);
  store_preparation(s.run, "act71");
}

}  // namespace TOP_ACT1_ROUTINES

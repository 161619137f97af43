// Command front-ends of the optimisation commands: optimize (39) and
// debug_function (69).  They read the objective function's keywords, grow
// the pair list and call their command routines.
#include <string>

#include "commands/debug_function_module.h"
#include "commands/optimize_module.h"
#include "definitions/opt_common.h"
#include "definitions/top_common.h"
#include "main/top_act_objective.h"
#include "main/top_frame.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/objective_function_routines.h"

namespace TOP_ACT1_ROUTINES {

namespace {

using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::svar;

void set_lvar(int k, bool value, std::string_view tag) {
  auto& t = TOP_COMMON::VARS.LOGS;
  if (k < 1 || k > t.N || k > t.DAT.ubound()) return;
  ALLOC_ROUTINES::SET1LOGVARS(t.DAT(k), 1, value, tag);
}

}  // namespace

// The objective function's keywords.
OBJECTIVE_FUNCTION_ROUTINES::RunSettings objective_settings() {
  OBJECTIVE_FUNCTION_ROUTINES::RunSettings s;
  s.schedule_step = ivar(31);
  s.n_schedule = ivar(42);
  s.method = ivar(47);
  s.nlogn_use = ivar(33);
  s.nonbonded_sel_atoms = ivar(63);
  s.radius_set = ivar(40);
  s.update_dynamic = rvar(31);
  s.sphere_stdv = rvar(33);
  s.radii_factor = rvar(47);
  s.lj_ron = rvar(48, 1);
  s.lj_roff = rvar(48, 2);
  s.coul_ron = rvar(49, 1);
  s.coul_roff = rvar(49, 2);
  s.contact_shell = rvar(62);
  s.dielectric = rvar(65);
  s.dynamic_pairs = lvar(64);
  s.sphere = lvar(35);
  s.coulomb = lvar(37);
  s.lennard = lvar(36);
  s.statpot = lvar(65);
  s.solvent = lvar(73);
  s.covalent_cys = lvar(71);
  for (int v = 1; v <= 4; ++v) s.exclude[v - 1] = lvar(77, v);
  return s;
}

// What the preparation writes back: the combined pair-list switch, the
// contact shell it settled on, the switching radii it repaired and, for an
// undefined method, the schedule step's.  A later command then starts from
// these values and does not repair (and report) them again.
void store_preparation(const OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s, std::string_view tag) {
  set_lvar(64, s.dynamic_pairs, tag);
  velk::frame::set_rvar(62, s.contact_shell, tag);
  if (s.lj_roff != rvar(48, 2)) velk::frame::set_rvar(48, s.lj_roff, tag, 2);
  if (s.coul_roff != rvar(49, 2)) velk::frame::set_rvar(49, s.coul_roff, tag, 2);
  if (ALGEBRA_ROUTINES::UNDEFINED_I(ivar(47))) velk::frame::set_ivar(47, s.method, tag);
}

// optimize
void ACT39() {
  ALLOC_ROUTINES::UPDATE_MPAIRS(ivar(6, 5), 0);
  OBJECTIVE_FUNCTION_ROUTINES::RunSettings s = objective_settings();
  OPTIMIZE_MODULE::OptimizeSettings o;
  o.max_iterations = ivar(36);
  o.min_atom_shift = rvar(42);
  o.ID1 = ivar(2);
  o.md.equilibrate = ivar(52);
  o.md.return_option = svar(61);
  o.md.init_velocities = lvar(55);
  o.md.rand_seed = ivar(37);
  o.md.temperature = rvar(45);
  o.md.time_step = rvar(46);
  o.md.cap_atom_shift = rvar(59);
  CG_ROUTINES::StatsOutput out{.options = svar(38), .interval = ivar(50), .ID2 = ivar(3), .root = svar(4),
                               .file_id = svar(6), .file_ext = svar(17), .directory = svar(18),
                               .all_atoms = lvar(61), .noter = lvar(75)};
  OPTIMIZE_MODULE::OPTIMIZE(o, s, out);
  store_preparation(s, "act39");
  velk::frame::set_ivar(37, o.md.rand_seed, "act39");
  velk::frame::set_rvar(60, OPT_COMMON::ENERG2, "act39");
}

// debug_function
void ACT69() {
  ALLOC_ROUTINES::UPDATE_MPAIRS(ivar(6, 5), 0);
  OBJECTIVE_FUNCTION_ROUTINES::RunSettings s = objective_settings();
  DEBUG_FUNCTION_MODULE::DEBUG_FUNCTION(rvar(35, 1), rvar(35, 2), rvar(35, 3), lvar(63), s);
}

}  // namespace TOP_ACT1_ROUTINES

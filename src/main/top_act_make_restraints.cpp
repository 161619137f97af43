// Front-ends of command 55 (MAKE_RESTRAINTS), which sizes the restraint
// store and hands the keyword values of the call to the command, and of
// command 91 (SPLINE_RESTRAINTS).
#include <string>
#include <vector>

#include "commands/make_restraints_module.h"
#include "commands/spline_restraints_module.h"
#include "definitions/top_common.h"
#include "main/top_act_objective.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"

namespace {

using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::svalues;
using velk::frame::svar;

// Every value of real variable k.
std::vector<float> rvalues(int k) {
  std::vector<float> out;
  const auto& reals = TOP_COMMON::VARS.REALS;
  // A variable number outside the table gives an empty list, so the caller sees no values instead
  // of an out-of-range read.
  if (k < 1 || k > reals.N || k > reals.DAT.ubound()) return out;
  for (int v = 1; v <= reals.DAT(k).NVAL; ++v) out.push_back(rvar(k, v));
  return out;
}

}  // namespace

namespace TOP_ACT1_ROUTINES {

// Copies the keyword values into one Settings object and makes a single call with it. The
// restraint store is sized first, before the command runs.
void ACT55() {
  if (!TOP_COMMON::CALLED(54)) IO_ROUTINES::WRTMSG(591, "act54");
  ALLOC_ROUTINES::UPDATE_MAXCNS(ivar(6, 5), 0);

  // The whole list is taken at whatever length it has, unlike the keywords below that are read at
  // fixed positions.
  const std::vector<float> definition = rvalues(55);
  MAKE_RESTRAINTS_MODULE::Settings s;
  // These flags tell the command which of commands 54, 56 and 57 have been called.
  s.called54 = TOP_COMMON::CALLED(54);
  s.called56 = TOP_COMMON::CALLED(56);
  s.called57 = TOP_COMMON::CALLED(57);
  s.codes = svalues(36);
  s.directories = svar(67);
  s.atom_files = svalues(37);
  s.water = lvar(45);
  s.hetatm = lvar(46);
  s.hydrogen = lvar(47);
  s.residue_grouping = ivar(35);
  // String variable 50 is shared: ACT77 sets its two values to CA and SG and ACT94 can replace
  // them, so an earlier command can change the atoms read here.
  s.distance_atoms[0] = svar(50, 1);
  s.distance_atoms[1] = svar(50, 2);
  s.kind = svar(43);
  s.sheet_atoms = svalues(53);
  s.add = lvar(40);
  s.min_selected = ivar(67);
  s.distance_group = ivar(59);
  // The three modes are each derived from the same word list, string variable 49.
  s.local = MAKE_RESTRAINTS_MODULE::local_mode(svalues(49));
  s.merge_agreeing = MAKE_RESTRAINTS_MODULE::merge_mode(svalues(49));
  s.same_shape_side_chains = MAKE_RESTRAINTS_MODULE::same_shape_mode(svalues(49));
  s.stdev_model = ivar(43);
  s.distance_limit = rvar(53);
  s.weight_cutoff = rvar(51);
  s.spline_on_site = lvar(57);
  s.signed_span = lvar(70);
  s.radii_factor = rvar(47);
  s.radii_set = ivar(40);
  s.nonbonded_sel_atoms = ivar(63);
  s.intersegment = lvar(52);
  s.contact_shell = rvar(62);
  s.range_ids = svalues(72);
  s.user_definition = definition;
  s.ignore_templates = lvar(74);
  s.spline_dx = rvar(68);
  s.spline_min_points = ivar(64);
  s.spline_range = rvar(69);
  s.mnch_weight_mode = ivar(73);
  s.accessibility = ivar(44);
  // Script values count from 1 and the Settings arrays from 0, hence v - 1: value 2 of real
  // variable 63 lands in stdev_scale[1].
  for (int v = 1; v <= 2; ++v) {
    s.stdev_scale[v - 1] = rvar(63, v);
    s.lj_switch[v - 1] = rvar(48, v);
    s.coulomb_switch[v - 1] = rvar(49, v);
  }
  for (int v = 1; v <= 3; ++v) s.stdev_gaps[v - 1] = rvar(95, v);
  for (int v = 1; v <= 4; ++v) s.exclude[v - 1] = lvar(77, v);
  s.sheet_hbonds = ivar(65);
  MAKE_RESTRAINTS_MODULE::MAKE_RESTRAINTS(s);
}

}  // namespace TOP_ACT1_ROUTINES

namespace TOP_ACT2_ROUTINES {

// SPLINE_RESTRAINTS: the selected restraints of one kind become splines.
void ACT91() {
  // The objective function's settings are read separately from the command's own and both objects
  // are handed over.
  OBJECTIVE_FUNCTION_ROUTINES::RunSettings run = TOP_ACT1_ROUTINES::objective_settings();
  SPLINE_RESTRAINTS_MODULE::Settings s;
  // Plotting is switched by looking for the word SPLINE in string variable 38, which ACT40 also
  // reads.
  s.plot = STRING_ROUTINES::STRGIN(svar(38), "SPLINE");
  for (int v = 1; v <= 3; ++v) s.kind[v - 1] = ivar(61, v);
  // Real variables 68 and 69 and integer variable 64 are the ones ACT55 reads as spline_dx,
  // spline_range and spline_min_points, so a change of index has to be made in both places.
  s.h = rvar(68);
  s.w = rvar(69);
  s.min_points = ivar(64);
  SPLINE_RESTRAINTS_MODULE::SPLINE_RESTRAINTS(s, run);
}

}  // namespace TOP_ACT2_ROUTINES

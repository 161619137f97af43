// OPTIMIZE_MODULE: the optimize command and the run report.
#include "commands/optimize_module.h"

#include <algorithm>
#include <string>

#include "definitions/md_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/opt_common.h"
#include "definitions/restr_common.h"
#include "definitions/sched_common.h"
#include "definitions/symmetry_common.h"
#include "routines/string_routines.h"

#include "routines/io_routines.h"
#include "routines/nonb_pairs_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace OPTIMIZE_MODULE {

namespace {

using velk::fmt_F;
using velk::fmt_I;
using velk::fmt_L;

// A label of the report: the text in 50 columns, then ": ".
std::string label(std::string_view text) { return velk::fit(text, 50) + ": "; }

// The minimiser's exit status; the command keeps it from run to run.
int g_exit_status = 0;

// Items 1 to 37 and 39, 40, 42 to 44 of the report from the state after a run.
ReportItems common_items(const OptimizeSettings& o, const OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s,
                         const CG_ROUTINES::StatsOutput& out) {
  using namespace MODEL_COMMON;
  using namespace RESTR_COMMON;
  // Designated initialisers must follow the declaration order of ReportItems, so a field added
  // there has to take the same place here. Only the items that are always printed are set in this
  // list; the optional ones are filled below, or by OPTIMIZE according to the method.
  ReportItems r{.unit = 6, .NRES = NRES, .NATM = NATM, .NATMS = NATMS(1), .NATMP = NATMP, .NATMSP = NATMSP,
                .NCSR = NCSR, .NICSR = NICSR, .NPAIRS = NPAIRS, .IPAIR = OPT_COMMON::IPAIR, .NRANG1 = NRANG1,
                .NRANG2 = NRANG2, .UPDATE_DYNAMIC = s.update_dynamic, .NLOGN_USE = s.nlogn_use,
                .CONTACT_SHELL = s.contact_shell, .SPHERE_STDV = s.sphere_stdv, .energy = OPT_COMMON::ENERG2,
                .SCHEDULE_STEP = s.schedule_step, .N_SCHEDULE = s.n_schedule, .DYNAMIC_PAIRS = s.dynamic_pairs,
                .sphere = s.sphere, .coulomb = s.coulomb, .lennard = s.lennard, .statpot = s.statpot,
                .COVALENT_CYS = s.covalent_cys, .lj_ron = s.lj_ron, .lj_roff = s.lj_roff, .coul_ron = s.coul_ron,
                .coul_roff = s.coul_roff, .NONBONDED_SEL_ATOMS = s.nonbonded_sel_atoms, .ID1 = o.ID1,
                .ID2 = out.ID2, .SYMOBJ = SYMMETRY_COMMON::SYMOBJ, .RADII_FACTOR = s.radii_factor};
  // The group count is held between 0 and the size of CSRNAM, so the name span below cannot run
  // past its array. With 60 names, a count of 75 becomes 60 and a count of -1 becomes 0.
  const int ngroups = std::clamp(NPHYCNS, 0, static_cast<int>(CSRNAM.size()));
  // The schedule step selects a column of SCALN, so it is checked against the second bound before
  // an element is addressed. Outside that range both spans stay absent and REPORT leaves out the
  // whole group table.
  if (s.schedule_step >= 1 && s.schedule_step <= SCHED_COMMON::SCALN.ubound(2)) {
    r.CSRNAM = std::span<const std::string>(CSRNAM.data(), static_cast<std::size_t>(ngroups));
    // The span runs over consecutive memory from the first group of this step. This relies on the
    // first index of SCALN varying fastest, so that neighbouring elements are the groups of one
    // step and not the steps of one group.
    r.scales = std::span<const float>(&SCHED_COMMON::SCALN(1, s.schedule_step), static_cast<std::size_t>(ngroups));
  }
  r.NPHYCNS = ngroups;
  // This is a view of the shared counters, not a copy, as are the name and factor spans above. The
  // items have to be printed before another run changes those arrays.
  r.ITER = std::span<const int>(OPT_COMMON::ITER.data(), OPT_COMMON::ITER.size());
  r.ENERG1 = OPT_COMMON::ENERG1;
  r.SHIFTMAX = OPT_COMMON::SHIFTMAX;
  r.method = s.method;
  // The same number is the evaluation limit of a minimisation and the step count of a dynamics
  // run, so it is reported for both.
  r.MAX_ITERATIONS = o.max_iterations;
  return r;
}

}  // namespace

// Only the minimisation branch of OPTIMIZE hands this variable on to be set, so a dynamics run in
// between leaves the earlier status readable.
int last_exit_status() { return g_exit_status; }

// Both settings objects are taken by reference and can change: PREPPDF works on s before the
// method is read, and the dynamics branch writes the step count into o.md. A caller that reuses
// them sees those changes.
void OPTIMIZE(OptimizeSettings& o, OBJECTIVE_FUNCTION_ROUTINES::RunSettings& s,
              const CG_ROUTINES::StatsOutput& out) {
  using namespace MODEL_COMMON;
  // Preparation for the current schedule step; it fixes the method in force.
  OBJECTIVE_FUNCTION_ROUTINES::PREPPDF(s);

  // The run by method.
  bool ran = false;
  switch (s.method) {
    case 1:
      if (NATMS(1) > 0) {
        // Called only with at least one selected atom. Otherwise g_exit_status keeps its earlier
        // value, and that is the value the report then shows.
        CG_ROUTINES::CONMIN(g_exit_status, o.max_iterations, o.min_atom_shift, s, out);
        ran = true;
      }
      break;
    case 3:
      // The iteration limit replaces whatever step count o.md held, so max_iterations is the one
      // setting that controls the length of a dynamics run.
      o.md.nsteps = o.max_iterations;
      // Dynamics needs selected atoms and also something to act on them: at least one symmetry
      // segment or one selected restraint. With 500 atoms but neither of these, MD is not called
      // and ran stays false.
      if (NATMS(1) > 0 && (SYMMETRY_COMMON::NSEGSYM > 0 || RESTR_COMMON::NICSR > 0)) {
        MD_ROUTINES::MD(o.md, s, out);
        ran = true;
      }
      break;
    case 2: IO_ROUTINES::WRTMSG(202, "optim"); break;
    default: IO_ROUTINES::WRTMSG(201, "optim", {.I1 = s.method}); break;
  }

  // The run report.
  if ((s.method == 1 || s.method == 3) && !STRING_ROUTINES::STRGIN(out.options, "NO_REPORT")) {
    // Taken after the run, so the energies, counters and shifts in the shared modules are the
    // final ones. The branches below add only the items of the method used, and REPORT omits the
    // lines of the others.
    ReportItems r = common_items(o, s, out);
    if (s.method == 1) {
      r.MIN_ATOM_SHIFT = o.min_atom_shift;
      r.status = g_exit_status;
    } else {
      namespace MC = MD_COMMON;
      r.TEMPERATURE = o.md.temperature;
      r.RAND_SEED = o.md.rand_seed;
      r.MD_TIME_STEP = o.md.time_step;
      // The energy statistics only when they are this run's.
      if (ran) {
        // If MD was not called these items stay absent, so the report has no energy extremes or
        // averages rather than figures left from an earlier run.
        r.EMDMAX = MC::EMDMAX;
        r.IMDMAX = MC::IMDMAX;
        r.EMDMIN = MC::EMDMIN;
        r.IMDMIN = MC::IMDMIN;
        r.EMDAVR = MC::EMDAVR;
        r.EMDSTD = MC::EMDSTD;
        r.SMDAVR = MC::SMDAVR;
      }
      // The item is a string_view, so the text stays owned by o.md. That is enough here, because r
      // is used up by REPORT before OPTIMIZE returns.
      r.return_option = o.md.return_option;
      r.CAP_ATOM_SHIFT = o.md.cap_atom_shift;
      r.EQUILIBRATE = o.md.equilibrate;
      r.init_velocities = o.md.init_velocities;
    }
    REPORT(r);
  }

  // The remark line that model files carry.
  REMARK = velk::fit("REMARK VELKORAN OBJECTIVE FUNCTION:" + fmt_F(OPT_COMMON::ENERG2, 15, 4), 80);
}

// Reads only its argument, not the shared modules, so any caller that fills a ReportItems gets the
// same layout. The order of the statements is the order of the printed lines.
void REPORT(const ReportItems& r) {
  const int u = r.unit;
  // The label takes 50 columns and the colon and blank two more, so values start in column 53. An
  // integer written in 8 columns then ends in column 60, which keeps single values lined up down
  // the report.
  auto line = [u](std::string_view text, const std::string& values) {
    velk::units::write_line(u, label(text) + values);
  };

  // Model, restraints and pair list.
  velk::units::write_line(u, "");
  velk::units::write_line(u, "");
  line("ID1, ID2", fmt_I(r.ID1, 8) + fmt_I(r.ID2, 8));
  line("Number of all residues in MODEL", fmt_I(r.NRES, 8));
  line("Number of all, selected real atoms", fmt_I(r.NATM, 8) + fmt_I(r.NATMS, 8));
  // NATMP and NATMSP count real and pseudo atoms together, so the real ones are subtracted. With
  // NATMP = 1005 and NATM = 1000 the first figure is 5.
  line("Number of all, selected pseudo atoms", fmt_I(r.NATMP - r.NATM, 8) + fmt_I(r.NATMSP - r.NATMS, 8));
  line("Number of all static, selected restraints", fmt_I(r.NCSR, 8) + fmt_I(r.NICSR, 8));
  line("COVALENT_CYS", fmt_L(r.COVALENT_CYS, 8));
  line("NONBONDED_SEL_ATOMS", fmt_I(r.NONBONDED_SEL_ATOMS, 8));
  line("Number of non-bonded pairs (excluding 1-2,1-3,1-4)", fmt_I(r.NPAIRS, 8));
  // The range is tested before the routine's text is looked up. The field's default of 0 therefore
  // leads to the message and not to the lookup.
  if (r.IPAIR >= 1 && r.IPAIR <= 6) {
    line("Dynamic pairs routine", std::string(NONB_PAIRS_ROUTINES::pair_routine_text(r.IPAIR)));
  } else {
    IO_ROUTINES::WRTMSG(569, "report", {.I1 = r.IPAIR});
  }

  // Settings of the run.
  if (r.method) line("Optimization method (OPTIMIZATON_METHOD)", fmt_I(*r.method, 8));
  line("Atomic shift for contacts update (UPDATE_DYNAMIC)", fmt_F(r.UPDATE_DYNAMIC, 8, 3));
  line("LENNARD_JONES_SWITCH", fmt_F(r.lj_ron, 8, 3) + fmt_F(r.lj_roff, 8, 3));
  line("COULOMB_JONES_SWITCH", fmt_F(r.coul_ron, 8, 3) + fmt_F(r.coul_roff, 8, 3));
  if (r.MIN_ATOM_SHIFT) line("Atomic shift for convergence (MIN_ATOM_SHIFT)", fmt_F(*r.MIN_ATOM_SHIFT, 8, 3));
  if (r.MAX_ITERATIONS) line("Maximal number of iterations (MAX_ITERATIONS)", fmt_I(*r.MAX_ITERATIONS, 8));
  line("RESIDUE_SPAN_RANGE", fmt_I(r.NRANG1, 8) + fmt_I(r.NRANG2, 8));
  line("NLOGN_USE", fmt_I(r.NLOGN_USE, 8));
  line("CONTACT_SHELL", fmt_F(r.CONTACT_SHELL, 8, 3));
  // The five flags must stay in the order of the words in the label, since nothing else identifies
  // them; the last one, statpot, answers to _VELKORAN.
  line("DYNAMIC_PAIRS,_SPHERE,_COULOMB,_LENNARD,_VELKORAN",
       fmt_L(r.DYNAMIC_PAIRS, 8) + fmt_L(r.sphere, 8) + fmt_L(r.coulomb, 8) + fmt_L(r.lennard, 8) +
           fmt_L(r.statpot, 8));
  line("SCHEDULE_STEP, N_SCHEDULE", fmt_I(r.SCHEDULE_STEP, 8) + fmt_I(r.N_SCHEDULE, 8));
  line("SPHERE_STDV", fmt_F(r.SPHERE_STDV, 8, 3));
  line("RADII_FACTOR", fmt_F(r.RADII_FACTOR, 8, 3));

  // The restraint groups and their factors at this schedule step.
  if (r.CSRNAM && r.scales) {
    // The table needs both the names and the factors; with either one absent it is left out,
    // heading included.
    velk::units::write_line(u, velk::fit("All restraint types and their scaling factors", 50) + ":");
    for (int i = 1; i <= r.NPHYCNS; ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      // NPHYCNS is given separately from the spans, so each index is checked. A group beyond the
      // names gets a blank name and one beyond the factors gets 0. With NPHYCNS = 3 and two
      // factors, the third row shows 0.0000.
      const std::string name = k < r.CSRNAM->size() ? velk::fit((*r.CSRNAM)[k], 40) : velk::fit("", 40);
      const float f = k < r.scales->size() ? (*r.scales)[k] : 0.0f;
      // The parts before the factor take 2 + 2 + 1 + 44 + 3 = 52 columns, the width of a label
      // with its colon, so the factors stand in the same column as the values of the other lines.
      velk::units::write_line(u, "  " + fmt_I(i, 2) + " " + velk::fmt_A(name, 44) + " : " + fmt_F(f, 8, 4));
    }
  }

  // Energies and the optimiser's counters; an energy beyond its sixteen
  // columns is written wider, never as asterisks.
  if (r.ENERG1) line("Initial value of energy before optimization", velk::fmt_F_wide(*r.ENERG1, 16, 4));
  line("Current energy", velk::fmt_F_wide(r.energy, 16, 4));
  line("Symmetry term within energy", velk::fmt_F_wide(r.SYMOBJ, 16, 4));
  if (r.status) line("Optimizer exit status", fmt_I(*r.status, 8));
  // All four counters are needed, because index 3 is read below; a shorter span drops the four
  // lines together.
  if (r.ITER && r.ITER->size() >= 4) {
    const std::span<const int> it = *r.ITER;
    line("Number of iterations", fmt_I(it[0], 8));
    line("Number of calls to energy function", fmt_I(it[1], 8));
    // The updates are counter 3 and the non-updates counter 2, so the printed order differs from
    // the storage order here.
    line("Number of updates of dynamic contacts", fmt_I(it[3], 8));
    line("Number of non-updates of dynamic contacts", fmt_I(it[2], 8));
  }
  if (r.SHIFTMAX) line("Final maximal atomic shift", fmt_F(*r.SHIFTMAX, 8, 3));

  // Molecular dynamics.
  if (r.TEMPERATURE) line("TEMPERATURE", fmt_F(*r.TEMPERATURE, 8, 3));
  if (r.EQUILIBRATE) line("EQUILIBRATE", fmt_I(*r.EQUILIBRATE, 8));
  if (r.init_velocities) line("EQUILIBRATE", fmt_L(*r.init_velocities, 8));
  if (r.RAND_SEED) line("Seed for the random number generator (RAND_SEED)", fmt_I(*r.RAND_SEED, 8));
  if (r.MD_TIME_STEP) line("Molecular dynamics time step (MD_TIME_STEP)", fmt_F(*r.MD_TIME_STEP, 8, 3));
  if (r.CAP_ATOM_SHIFT) line("CAP_ATOM_SHIFT", fmt_F(*r.CAP_ATOM_SHIFT, 8, 3));
  // The energy decides whether the line appears. If its step was not supplied, 0 is printed in its
  // place; the deviation beside the average below is treated the same way.
  if (r.EMDMAX) line("Maximal energy, step", velk::fmt_F_wide(*r.EMDMAX, 16, 4) + fmt_I(r.IMDMAX.value_or(0), 8));
  if (r.EMDMIN) line("Minimal energy, step", velk::fmt_F_wide(*r.EMDMIN, 16, 4) + fmt_I(r.IMDMIN.value_or(0), 8));
  if (r.EMDAVR) line("Average energy, stand.dev.", velk::fmt_F_wide(*r.EMDAVR, 16, 4) + velk::fmt_F_wide(r.EMDSTD.value_or(0.0f), 16, 4));
  if (r.SMDAVR) line("Average atomic shift along one axis", fmt_F(*r.SMDAVR, 8, 3));
  if (r.return_option) line("MODEL returned", std::string(velk::trimmed(*r.return_option)));

  velk::units::write_line(u, "");
  velk::units::write_line(u, "");
  velk::units::write_line(u, "");
}

}  // namespace OPTIMIZE_MODULE

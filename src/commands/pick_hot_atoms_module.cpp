// PICK_HOT_ATOMS_MODULE: the pick_hot_atoms command (see the header).
#include "commands/pick_hot_atoms_module.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "commands/energy_module.h"
#include "commands/optimize_module.h"
#include "commands/pick_atoms_module.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "definitions/symmetry_common.h"
#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace PICK_HOT_ATOMS_MODULE {

namespace {

std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }

void put(int unit, const std::string& line) { velk::units::write_line(unit, line); }

template <class T, int R>
std::span<T> whole(velk::FArray<T, R>& a) {
  return {a.data(), a.size()};
}

// Column k of a two-dimensional table.
template <class T>
std::span<T> column(velk::FArray<T, 2>& a, int k) {
  if (!a.allocated() || a.size() == 0 || k < a.lbound(2) || k > a.ubound(2)) return {};
  return {a.data() + static_cast<std::size_t>(a.extent(1)) * static_cast<std::size_t>(k - a.lbound(2)),
          static_cast<std::size_t>(a.extent(1))};
}

// Marks hot every selected real atom of each selected restraint that is
// violated beyond its group's cutoff, and every selected atom of
// s.fault_atoms.  A restraint of a group without a
// cutoff (group 0, or beyond the values given) is not tested.  Pseudo
// atoms and indices outside the model are never flagged: the hot flags
// cover the real atoms only.
std::vector<char> hot_atoms(const HotSettings& s, const ModelData& m, const RestraintData& r,
                            const VIOLATIONS_ROUTINES::NonBonded& nb, std::span<const bool> PICATM) {
  std::vector<char> hot(static_cast<std::size_t>(std::max(m.NATM, 0)), 0);
  const auto field = [&](int k, int f) { return r.ITCSR[static_cast<std::size_t>(f - 1 + r.NDESC * (k - 1))]; };
  const auto mark = [&](int a) {
    if (a >= 1 && a <= m.NATM && a <= static_cast<int>(PICATM.size()) && PICATM[ix(a)]) hot[ix(a)] = 1;
  };
  for (const int a : s.fault_atoms) mark(a);
  for (int n = 1; n <= r.NICSR; ++n) {
    const int k = r.INDCSR[ix(n)];
    const int g = field(k, 4);
    if (g < 1 || g > static_cast<int>(s.cut.size())) continue;
    const int na = field(k, 5), nprm = field(k, 6);
    const auto atoms = r.INDATM.subspan(ix(r.IATM[ix(k)]), static_cast<std::size_t>(na));
    const auto prm = r.PCSR.subspan(ix(r.IPCSR[ix(k)]));
    if (!VIOLATIONS_ROUTINES::VIOLRSR(s.cut[ix(g)], field(k, 1), field(k, 2), field(k, 3), atoms, na, prm, nprm,
                                      m.X, m.Y, m.Z, m.ATMACC, m.NATMP, m.NATNGH, nb))
      continue;
    for (const int a : atoms) mark(a);
  }
  return hot;
}

}  // namespace

void PICKA3(std::span<const int> IATMR1, std::span<const bool> PICATM, int NATM, std::span<int> INDATS, int& NATMS,
            std::span<bool> PICRES, int NRES) {
  NATMS = 0;
  bool full = false;
  for (int r = 1; r <= NRES; ++r) {
    PICRES[ix(r)] = false;
    const int last = ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1, NRES, NATM, r);
    for (int a = std::max(IATMR1[ix(r)], 1); a <= std::min(last, NATM); ++a) {
      if (!PICATM[ix(a)]) continue;
      PICRES[ix(r)] = true;
      if (NATMS >= static_cast<int>(INDATS.size())) {
        if (!full) IO_ROUTINES::WRTMSG(223, "picka3", {.I1 = NATMS + 1, .I2 = NATMS, .S1 = "MAXATM"});
        full = true;
        continue;
      }
      INDATS[ix(++NATMS)] = a;
    }
  }
}

void SELECT_HOT(int log, const HotSettings& s, const ModelData& m, const RestraintData& r,
                const VIOLATIONS_ROUTINES::NonBonded& nb, std::span<int> INDATS, std::span<bool> PICATM, int& NATMS,
                std::span<bool> PICRES) {
  using velk::fmt_F;
  using velk::fmt_I;
  put(log, "Number of initially selected atoms                    : " + fmt_I(NATMS, 8));

  const std::vector<char> hot = hot_atoms(s, m, r, nb, PICATM);
  const int nhot = static_cast<int>(std::count(hot.begin(), hot.end(), 1));
  put(log, "Number of sufficiently violated selected atoms        : " + fmt_I(nhot, 8));

  // Neighbourhood: only initially selected real atoms can be kept.
  std::vector<int> initial;
  for (int n = 1; n <= NATMS; ++n) {
    const int a = INDATS[ix(n)];
    if (a >= 1 && a <= m.NATM) initial.push_back(a);
  }
  for (const int a : initial) PICATM[ix(a)] = false;
  for (int i = 1; i <= m.NATM; ++i) {
    if (!hot[ix(i)]) continue;
    for (const int j : initial)
      if (!hot[ix(j)] && ALGEBRA_ROUTINES::DIST1(m.X[ix(i)], m.Y[ix(i)], m.Z[ix(i)], m.X[ix(j)], m.Y[ix(j)],
                                                 m.Z[ix(j)]) < s.radius)
        PICATM[ix(j)] = true;
  }
  int kept = 0;
  for (int a = 1; a <= m.NATM; ++a) {
    PICATM[ix(a)] = PICATM[ix(a)] || hot[ix(a)];
    if (PICATM[ix(a)]) ++kept;
  }
  put(log, "Neighbourhood, number of initial hot atoms            : " + fmt_F(s.radius, 6, 2) + fmt_I(kept, 5));

  // Residue step: the touched residues, widened by the extension on each
  // side (across chain boundaries), then every atom of the flagged ones.
  std::vector<char> touched(static_cast<std::size_t>(std::max(m.NRES, 0)), 0);
  for (int r1 = 1; r1 <= m.NRES; ++r1) PICRES[ix(r1)] = false;
  for (int a = 1; a <= m.NATM; ++a) {
    const int res = m.IRESATM[ix(a)];
    if (PICATM[ix(a)] && res >= 1 && res <= m.NRES) touched[ix(res)] = 1;
  }
  if (STRING_ROUTINES::STRGIN(s.mode, "RESIDUE")) {
    put(log, "");
    put(log, "RESIDUE mode: Extending the selected residues");
    put(log, "");
    for (int i = 1; i <= m.NRES; ++i) {
      if (!touched[ix(i)]) continue;
      for (int res = std::max(1, i - s.extension); res <= std::min(m.NRES, i + s.extension); ++res)
        PICRES[ix(res)] = true;
    }
    for (int res = 1; res <= m.NRES; ++res) {
      if (!PICRES[ix(res)]) continue;
      const int last = ATOM_RESIDUE_ROUTINES::IATMR2(m.IATMR1, m.NRES, m.NATM, res);
      for (int a = std::max(m.IATMR1[ix(res)], 1); a <= std::min(last, m.NATM); ++a) PICATM[ix(a)] = true;
    }
  }

  PICKA3(m.IATMR1, PICATM, m.NATM, INDATS, NATMS, PICRES, m.NRES);
}

void PICK_HOT_ATOMS(int log, HotSettings& s) {
  namespace M = MODEL_COMMON;
  namespace RC = RESTR_COMMON;
  namespace OC = OPT_COMMON;
  namespace P = PSEUDO_COMMON;

  OBJECTIVE_FUNCTION_ROUTINES::PREPPDF(s.run);
  const float E = OBJECTIVE_FUNCTION_ROUTINES::OBJFUNC(false, false, s.run);
  const auto& run = s.run;
  OPTIMIZE_MODULE::REPORT({.unit = log, .NRES = M::NRES, .NATM = M::NATM, .NATMS = M::NATMS(1), .NATMP = M::NATMP,
                           .NATMSP = M::NATMSP, .NCSR = RC::NCSR, .NICSR = RC::NICSR, .NPAIRS = RC::NPAIRS,
                           .IPAIR = OC::IPAIR, .NRANG1 = RC::NRANG1, .NRANG2 = RC::NRANG2,
                           .UPDATE_DYNAMIC = run.update_dynamic, .NLOGN_USE = run.nlogn_use,
                           .CONTACT_SHELL = run.contact_shell, .SPHERE_STDV = run.sphere_stdv, .energy = E,
                           .SCHEDULE_STEP = run.schedule_step, .N_SCHEDULE = run.n_schedule,
                           .DYNAMIC_PAIRS = run.dynamic_pairs, .sphere = run.sphere, .coulomb = run.coulomb,
                           .lennard = run.lennard, .statpot = run.statpot, .COVALENT_CYS = run.covalent_cys,
                           .lj_ron = run.lj_ron, .lj_roff = run.lj_roff, .coul_ron = run.coul_ron,
                           .coul_roff = run.coul_roff, .NONBONDED_SEL_ATOMS = run.nonbonded_sel_atoms,
                           .ID1 = s.id1, .ID2 = s.id2, .SYMOBJ = SYMMETRY_COMMON::SYMOBJ,
                           .RADII_FACTOR = run.radii_factor});

  // The chain faults (C-alpha breaks, contacts under 2.2 A, cis peptides no
  // restraint holds, main-chain bonds 0.15 A off their observed lengths)
  // violate no restraint beyond its cutoff: a peptide N squeezed against the
  // next one by a bent psi leaves every term within its cutoff.  With the
  // word CHAIN_FAULTS their atoms count as hot too, so that a refinement of
  // the selection reaches them.
  s.fault_atoms.clear();
  if (STRING_ROUTINES::STRGIN(s.mode, "CHAIN_FAULTS")) {
    ENERGY_MODULE::CHAIN_FAULTS(&s.fault_atoms);
    put(log, "Atoms of chain faults                                 : " +
                 velk::fmt_I(static_cast<int>(s.fault_atoms.size()), 8));
  }
  auto indats = column(M::INDATS, 1);
  auto picatm = column(M::PICATM, 1);
  auto picres = column(M::PICRES, 1);
  const ModelData m{M::NATM, std::max(M::NATMP, M::NATM), M::NRES, whole(M::X), whole(M::Y), whole(M::Z),
                    whole(M::ATMACC), whole(M::NATNGH), whole(M::IRESATM), whole(M::IATMR1)};
  const RestraintData r{RC::NICSR,       RESTRAINT_CONSTANTS::NCSRDESC, whole(RC::INDCSR), whole(RC::ITCSR),
                        whole(RC::IATM), whole(RC::INDATM),             whole(RC::IPCSR),  whole(RC::PCSR)};
  SELECT_HOT(log, s, m, r, OBJECTIVE_FUNCTION_ROUTINES::nonbonded_settings(s.run), indats, picatm, M::NATMS(1),
             picres);
  PICK_ATOMS_MODULE::ADDPSD(indats, M::NATMS(1), M::NATMSP, M::NATM, P::NPSEUDO, whole(P::NPSDEF), whole(P::IPSD),
                            whole(P::INDPSD), static_cast<int>(indats.size()));
  PICK_ATOMS_MODULE::DISPSEL(log, picres, M::NRES, whole(M::RESNAM), whole(M::RESNUM), whole(M::CHAIN));
}

}  // namespace PICK_HOT_ATOMS_MODULE

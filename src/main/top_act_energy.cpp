// Command front-end of energy (40): reads the objective function's and the
// report's keywords, grows the pair list, completes the profile file name
// (string variable 12, default root + "P" + ID1 ID2 + extension, with the
// output directory in front) and stores the energy in real variable 60 and
// the count of heavy violations of the groups of integer variable 96 in
// integer variable 95, with a warning when there are any, and the faults of
// the chain that no restraint measures (or measures too leniently) in
// integer variable 97.
#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "commands/energy_module.h"
#include "definitions/restr_common.h"
#include "definitions/top_common.h"
#include "main/top_act_objective.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace TOP_ACT1_ROUTINES {

namespace {

// The values real variable k holds, at most NPHYCNS of them: the per-group
// lists are read only as far as the script filled them.
std::vector<float> group_list(int k) {
  using namespace TOP_COMMON;
  std::vector<float> v;
  if (k > VARS.REALS.N || k > VARS.REALS.DAT.ubound()) return v;
  const int n = std::min(ALLOC_ROUTINES::GETDIM1REALVARS(VARS.REALS.DAT(k)), RESTR_COMMON::NPHYCNS);
  for (int g = 1; g <= n; ++g) v.push_back(velk::frame::rvar(k, g));
  return v;
}

}  // namespace

// energy
void ACT40() {
  using velk::frame::ivar;
  using velk::frame::lvar;
  using velk::frame::rvar;
  using velk::frame::svar;
  ALLOC_ROUTINES::UPDATE_MPAIRS(ivar(6, 5), 0);

  // Profile file name.
  std::string name = velk::fit(svar(12), 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), "P", ivar(2), ivar(3), name, svar(17));
  IO_ROUTINES::PREFIX(svar(18), name);
  velk::frame::set_svar(12, name, "act40");

  ENERGY_MODULE::EnergySettings s;
  s.run = objective_settings();
  s.cut = group_list(34);
  s.cut2 = group_list(75);
  s.weights = group_list(71);
  s.symmetry_cutoff = rvar(43);
  s.words = svar(38);
  s.histogram_file = lvar(39);
  s.normalize = lvar(68);
  s.profile_file = std::string(velk::trimmed(name));
  s.window = ivar(66);
  s.id1 = ivar(2);
  s.id2 = ivar(3);
  const float e = ENERGY_MODULE::ENERGY(6, 17, s);
  store_preparation(s.run, "act40");
  velk::frame::set_ivar(66, s.window, "act40");
  velk::frame::set_rvar(60, e, "act40");
  // The heavy violations of the groups listed in integer variable 96 (by
  // default bond lengths and angles), so that a script can test the model.
  int heavy = 0;
  bool bonds_judged = false, angles_judged = false;
  for (int v = 1; v <= ALLOC_ROUTINES::GETDIM1INTVARS(TOP_COMMON::VARS.INTS.DAT(96)); ++v) {
    const int g = ivar(96, v);
    if (g >= 1 && g <= static_cast<int>(s.numvi.size())) {
      heavy += s.numvi[static_cast<std::size_t>(g - 1)];
      bonds_judged = bonds_judged || g == ENERGY_MODULE::BOND_GROUP;
      angles_judged = angles_judged || g == ENERGY_MODULE::ANGLE_GROUP;
    }
  }
  velk::frame::set_ivar(95, heavy, "act40");
  if (heavy > 0) IO_ROUTINES::WRTMSG(790, "energy", {.I1 = heavy});
  // The faults of the chain that no restraint measures (C-alpha breaks,
  // contacts under 2.2 A with a squeezed N-N pair of peptide neighbours
  // among them, cis peptides no template holds, main-chain bonds 0.15 A off
  // their observed lengths, bond angles 10 degrees off their observed
  // values), in integer variable 97.  A bond or angle whose restraint is
  // among the heavy violations just counted is not counted again.
  auto cut_of = [&](bool judged, int g) {
    return judged && static_cast<int>(s.cut.size()) >= g ? s.cut[static_cast<std::size_t>(g - 1)]
                                                         : std::numeric_limits<float>::infinity();
  };
  const ENERGY_MODULE::ChainFaults f = ENERGY_MODULE::CHAIN_FAULTS(
      nullptr, cut_of(bonds_judged, ENERGY_MODULE::BOND_GROUP), cut_of(angles_judged, ENERGY_MODULE::ANGLE_GROUP),
      s.by_group);
  const int faults = f.ca_breaks + f.contacts + f.cis_peptides + f.bonds + f.angles;
  velk::frame::set_ivar(97, faults, "act40");
  const std::array<int, 6> counts{f.ca_breaks, f.contacts, f.nn_contacts, f.cis_peptides, f.bonds, f.angles};
  if (faults > 0) IO_ROUTINES::WRTMSG(791, "energy", {.i1 = std::span<const int>(counts)});
}

}  // namespace TOP_ACT1_ROUTINES

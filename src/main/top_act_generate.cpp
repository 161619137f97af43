// Command front-ends of topology generation and patching: 54
// GENERATE_TOPOLOGY, 47 PATCH, 84 PATCH_SS_MODEL and 94 PATCH_SS_TEMPLATES.
#include <algorithm>
#include <string>
#include <vector>

#include "commands/generate_topology_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/align_common.h"
#include "definitions/model_common.h"
#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/patch_module.h"
#include "support/fixed_text.h"

namespace {

using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::strvar;
using velk::frame::svalues;
using velk::frame::svar;

constexpr int kStructureUnit = 11;
constexpr int kLogUnit = 6;

}  // namespace

namespace TOP_ACT1_ROUTINES {

// GENERATE_TOPOLOGY: the model's topology from the alignment's target entry.
void ACT54() {
  namespace M = MODEL_COMMON;
  if (!TOP_COMMON::CALLED(56)) IO_ROUTINES::WRTMSG(589, "act54");
  const bool append = lvar(41);
  const int needed =
      append ? std::max({M::NRES, ALIGN_COMMON::NALN, ivar(78)}) + M::NRES + 1 : 0;
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(velk::frame::ivar(6, 5), needed, 0, 1.0f);

  GENERATE_TOPOLOGY_MODULE::Keywords kw;
  kw.append = append;
  kw.target = svar(42);
  kw.patch_default = lvar(51);
  kw.codes = svalues(36);
  kw.atom_files = svalues(37);
  kw.directories = svar(67);
  kw.radii_set = ivar(40);
  GENERATE_TOPOLOGY_MODULE::GENERATE_TOPOLOGY(kStructureUnit, kLogUnit, kw);
  if (M::NSEGM == 0) IO_ROUTINES::WRTMSG(590, "act54", {.S1 = velk::trimmed(kw.target)});
}

// PATCH: one patch residue applied to the residues named by the script.
void ACT47() {
  namespace M = MODEL_COMMON;
  if (!TOP_COMMON::CALLED(54) || !TOP_COMMON::CALLED(56)) IO_ROUTINES::WRTMSG(583, "act47");
  const auto ids = svalues(72);
  std::vector<int> residues(ids.size(), 0);
  auto c = [](auto& a) { return std::span<const std::string>(a.data(), a.allocated() ? a.size() : 0); };
  ATOM_RESIDUE_ROUTINES::IRESINDA(ids, static_cast<int>(ids.size()), c(M::RESNUM), c(M::CHAIN), M::NRES, residues);
  PATCH_MODULE::PATCH(kLogUnit, residues, svar(47), ivar(40));
  // The dihedral atom table follows the renumbered atoms.
  PATCH_MODULE::index_dihedrals();
}

}  // namespace TOP_ACT1_ROUTINES

namespace TOP_ACT2_ROUTINES {

// PATCH_SS_MODEL: disulfides from the model's own coordinates.
void ACT84() { PATCH_SS_MODEL_MODULE::PATCH_SS_MODEL(kLogUnit, ivar(40)); }

// PATCH_SS_TEMPLATES: disulfides carried over from the templates.
void ACT94() {
  std::string work1, work2;
  PATCH_SS_TEMPLATES_MODULE::PATCH_SS_TEMPLATES(kStructureUnit, kLogUnit, svalues(36), svalues(37),
                                                svar(67), ivar(40), work1, work2);
  TYPES::STRVARS& pair = strvar(50);
  if (pair.VAL.allocated() || ALLOC_ROUTINES::GETDIM1STRVARS(pair) >= 0) {
    ALLOC_ROUTINES::SET1STRVARS(pair, 1, work1, "act94");
    ALLOC_ROUTINES::SET1STRVARS(pair, 2, work2, "act94");
  }
}

}  // namespace TOP_ACT2_ROUTINES

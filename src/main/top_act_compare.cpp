// Command front-ends of the structure comparison commands: superpose (35),
// the second model fitted onto the current one, and compare (36), several
// structures compared position by position.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "commands/compare_module.h"
#include "commands/superpose_module.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model2_common.h"
#include "definitions/model_common.h"
#include "main/model_views.h"
#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/top_velk_keywords.h"

namespace TOP_ACT1_ROUTINES {

namespace {
using velk::frame::all;
using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::svalues;
using velk::frame::svar;
}  // namespace

// superpose: MODEL2 onto MODEL over the first selection.
void ACT35() {
  namespace M = MODEL_COMMON;
  namespace M2 = MODEL2_COMMON;
  namespace AL = ALIGN_COMMON;
  const std::span<const bool> picked =
      M::PICATM.allocated() ? std::span<const bool>(M::PICATM.column(1), static_cast<std::size_t>(M::PICATM.extent(1)))
                            : std::span<const bool>();
  SUPERPOSE_MODULE::SUPERPOSE(6, AL::IALN, AL::CALN, AL::NALN, svar(36, 1), svar(36, 2), all(M::X), all(M::Y),
                              all(M::Z), all(M2::X2), all(M2::Y2), all(M2::Z2), M::NATM, M::NRES, M2::NATM2,
                              M2::NRES2, all(M::ATMNAM), all(M2::ATM2NAM), all(M::IATMR1), all(M2::KATMR1),
                              all(M::IRESTYP), all(M2::KRESTYP), picked, rvar(44, 1), M::NATMS(1), AL::NOALN,
                              lvar(32), lvar(31), svar(77), DYNAMIC_ALLOCATION_COMMON::MAXRES, svar(51), rvar(82));
}

}  // namespace TOP_ACT1_ROUTINES

namespace TOP_ACT1_ROUTINES {

// compare: the structures of the alignment entries, or of the atom files
// residue by residue when no alignment is loaded.
void ACT36() {
  namespace AL = ALIGN_COMMON;
  if (AL::NOALN) {
    // Room for every entry, then the longest structure sets NALN and MAXRES.
    ALLOC_ROUTINES::UPDATE_MAXSEQ(ivar(6, 5), 0);
    const auto files = svalues(37);
    const int n = std::min(static_cast<int>(files.size()), AL::ATMFULL.extent(1));
    TOP_VELK_ROUTINES::GET_NALN(11, svar(67), files, n, lvar(45), lvar(46), lvar(47), all(AL::ATMFULL), AL::NALN);
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(ivar(6, 5), ivar(78), 0, 1.0f);
  }
  std::vector<float> cutoffs;
  const auto& reals = TOP_COMMON::VARS.REALS;
  const int ncut = 44 <= reals.N ? ALLOC_ROUTINES::GETDIM1REALVARS(reals.DAT(44)) : 0;
  for (int v = 1; v <= ncut; ++v) cutoffs.push_back(rvar(44, v));
  const std::string fit_atoms = svar(40), options = svar(38), matrix = svar(48), atom = svar(50), dirs = svar(67);
  COMPARE_MODULE::KEYWORDS kw;
  kw.fit = lvar(31);
  kw.fit_atoms = fit_atoms;
  kw.variability = ivar(38);
  kw.options = options;
  kw.cutoffs = cutoffs;
  kw.distance_limit = rvar(62);
  kw.plots = lvar(39);
  kw.matrix_file = matrix;
  kw.distance_atom = atom;
  kw.directories = dirs;
  COMPARE_MODULE::COMPARE(11, 14, 6, kw, velk::frame::strvar(36), velk::frame::strvar(37));
}

}  // namespace TOP_ACT1_ROUTINES

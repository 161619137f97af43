// Start-up of the shared state: the first allocation of the growable
// arrays, the data libraries and the defaults that the first command of a
// script takes for granted, and the warm-up of the random numbers.
#include "definitions/align2_common.h"
#include "definitions/align_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/model2_common.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "definitions/sched_common.h"
#include "definitions/symmetry_common.h"
#include "definitions/topol_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/ranlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fixed_text.h"

namespace TOP_VELK_ROUTINES {

void TOPINIT() {
  using velk::frame::ivar;

  // Step 1: first allocation of all growable shared arrays at their start
  // limits.
  ALLOC_ROUTINES::INIALLOC(ivar(6, 5));

  // Step 2: the residue types, named by string variable 76.
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, velk::frame::svar(76));

  // Step 20 (the part that does not need the alignment module): no entry
  // has residues.
  ALIGN_COMMON::NALN = 0;
  ALIGN_COMMON::NOALN = true;
  ALIGN_COMMON::IALN.fill(0);
  ALIGN_COMMON::NRESN.fill(0);

  // Step 21: defaults of the model, restraint, topology, schedule and
  // statistics state.
  MODEL_COMMON::NATM = 0;
  MODEL_COMMON::NRES = 0;
  MODEL_COMMON::NSEGM = 0;
  MODEL_COMMON::NATMP = 0;
  MODEL_COMMON::NATMSP = 0;
  MODEL_COMMON::NSS = 0;
  MODEL_COMMON::NATMS.fill(0);
  MODEL_COMMON::REMARK = std::string(80, ' ');
  MODEL2_COMMON::NATM2 = 0;
  MODEL2_COMMON::NRES2 = 0;
  ALIGN_COMMON::ALNRDWHAT = velk::fit("@", 80);
  ALIGN2_COMMON::NALN2 = 0;
  RESTR_COMMON::NCSR = 0;
  RESTR_COMMON::NICSR = 0;
  RESTR_COMMON::NACSR = 0;
  RESTR_COMMON::NPRMACNS = 0;
  RESTR_COMMON::NATTACNS = 0;
  RESTR_COMMON::NEXCL = 0;
  SYMMETRY_COMMON::NSEGSYM = 0;
  SYMMETRY_COMMON::NATMSYM = 0;
  TOPOL_COMMON::NRTL = 0;
  TOPOL_COMMON::NATMRT.fill(0);
  OPT_COMMON::STATPOTMAX = 25.0f;

  // The starting schedule: one step, method 1, every residue, every
  // physical restraint group at scale 1.
  SCHED_COMMON::IMETHN(1) = 1;
  SCHED_COMMON::NRANGN(1, 1) = 0;
  SCHED_COMMON::NRANGN(2, 1) = 1000000;
  for (int g = 1; g <= RESTRAINT_CONSTANTS::MPHYCNS; ++g) SCHED_COMMON::SCALN(g, 1) = 1.0f;
  velk::frame::set_ivar(42, 1, "topini");

  MDT_DAT_COMMON::DISTNGH = 6.0f;
  MDT_DAT_COMMON::SDCHNGH = false;
  MDT_DAT_COMMON::IUSRSYM = 1;
  MDT_MDT_COMMON::PDELTA = 0.0f;
  MDT_MDT_COMMON::IDELTA = 1;

  // Step 22: 200 random numbers from the seed of integer variable 37, so
  // that the same seed gives the same stream in every run.
  int seed = ivar(37);
  for (int i = 0; i < 200; ++i) RANLIB_ROUTINES::RAN3(seed);
  velk::frame::set_ivar(37, seed, "topini");
}

}  // namespace TOP_VELK_ROUTINES

// Start-up of the shared state: the first allocation of the growable
// arrays, every data library in its order with the checks between them,
// the empty alignment, the defaults of the shared state and the warm-up of
// the random numbers.  Also the front-end of command 102 (atom classes).
#include <span>
#include <string>

#include "commands/delete_alignment_module.h"
#include "definitions/align2_common.h"
#include "definitions/align_common.h"
#include "definitions/atmcls_common.h"
#include "definitions/charmm_constants.h"
#include "definitions/cmpcsr_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/equiv_common.h"
#include "definitions/lib_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/mdt_rd_common.h"
#include "definitions/model2_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/opt_common.h"
#include "definitions/pdbnam_common.h"
#include "definitions/radii_common.h"
#include "definitions/resgrp_common.h"
#include "definitions/residues_constants.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "definitions/sched_common.h"
#include "definitions/sigma_common.h"
#include "definitions/special_common.h"
#include "definitions/sstruc_common.h"
#include "definitions/symmetry_common.h"
#include "definitions/top_common.h"
#include "definitions/topol_common.h"
#include "main/top_frame.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/pdbnam_routines.h"
#include "routines/ranlib_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/read_atom_classes_module.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace {

constexpr int kUnit = 11;  // every start-up library is read on unit 11

// The atom-class library in two passes: count, size the tables to the
// counts plus 10, fill.  Start-up and command 102 load it the same way.
void load_atom_classes(int report, const std::string& fname) {
  using namespace ATMCLS_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  READ_ATOM_CLASSES_MODULE::READ_ATOM_CLASSES(kUnit, GRPATM, DA::MGRPATM, NGRPATM, ATTMOD, DA::MATTMOD, NATTMOD,
                                              IATTMOD, IATMGRP, -1, fname);
  ALLOC_ROUTINES::UPDATE_MATTMOD_MGRPATM(report, NATTMOD, NGRPATM);
  READ_ATOM_CLASSES_MODULE::READ_ATOM_CLASSES(kUnit, GRPATM, DA::MGRPATM, NGRPATM, ATTMOD, DA::MATTMOD, NATTMOD,
                                              IATTMOD, IATMGRP, 0, fname);
}

// Index of the first type name that holds the word "UNDF" (0 when none).
int undefined_type(const velk::FArray<std::string, 1>& names, int n) {
  return STRING_ROUTINES::IFIND2WORD("UNDF", std::span<const std::string>(names.data(), names.size()), n);
}

}  // namespace

namespace TOP_VELK_ROUTINES {

void TOPINIT() {
  constexpr std::string_view tag = "topini";
  const int report = velk::frame::ivar(6, 5);

  // First allocation of all growable shared arrays.
  ALLOC_ROUTINES::INIALLOC(report);

  // Residue types.
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(kUnit, velk::trimmed(velk::frame::svar(76)));

  // Residue dihedral library.
  {
    using namespace DIHLIB_COMMON;
    RDLIB_ROUTINES::RDRDIH(kUnit, DIHFNAM, false, DIHNAM, NDIHT, NDIHC, NDIHLIB, DIHLIB, NDIHOPT, WDIHLIB, ADIHLIB,
                           SDIHLIB, DIHCLS, RESIDUES_CONSTANTS::MRESTYP, RESIDUES_CONSTANTS::MDIHTYP,
                           RESIDUES_CONSTANTS::MDIHOPT);
  }

  // Residue groups.
  RDLIB_ROUTINES::RDRESGRP(kUnit, RESGRP_COMMON::GRPFIL, RESGRP_COMMON::RESGRP, RESIDUES_CONSTANTS::MRESGRP,
                           RESIDUES_CONSTANTS::MRESCLS, RESGRP_COMMON::NRESGRP, RESGRP_COMMON::NRESCLS);

  // Modality parameters.
  RDLIB_ROUTINES::RDAMOD(kUnit, SIGMA_COMMON::MODFIL, SIGMA_COMMON::NX, SIGMA_COMMON::NA, SIGMA_COMMON::A,
                         SIGMA_COMMON::NMOD, MOST_CONSTANTS::MAXNA, MOST_CONSTANTS::MAXNX, MOST_CONSTANTS::MAXAMOD);

  // Statistical table files.
  RDLIB_ROUTINES::RDMDTFIL(kUnit, MDT_MDT_COMMON::MDTLIB, MDT_MDT_COMMON::MDTFILES, MOST_CONSTANTS::MAX_MDTFILES,
                           MDT_MDT_COMMON::N_MDTFILES);

  // Atom equivalences.
  RDLIB_ROUTINES::RDATMEQV(kUnit, EQUIV_COMMON::EQVLIB, EQUIV_COMMON::MEQVRES, EQUIV_COMMON::MEQVATM,
                           EQUIV_COMMON::NATMEQV, EQUIV_COMMON::ATMEQV);

  // Atomic radii and the type of atoms without a type.
  {
    using namespace RADII_COMMON;
    RDLIB_ROUTINES::RDVDW(kUnit, VDWFNAM, VDWATM, VDWCNT, NVDWTYP, CHARMM_CONSTANTS::MATTYP, CHARMM_CONSTANTS::MAXMOD,
                          NVDWMOD);
    SPECIAL_COMMON::IATUND = undefined_type(VDWATM, NVDWTYP);
    if (SPECIAL_COMMON::IATUND == 0) IO_ROUTINES::WRTMSG(627, tag);

    // 1-4 radii, which must list the same types in the same order.
    RDLIB_ROUTINES::RDVDW(kUnit, VDWFNAM14, VDWATM14, VDWCNT14, NVDWTYP14, CHARMM_CONSTANTS::MATTYP,
                          CHARMM_CONSTANTS::MAXMOD, NVDWMOD14);
    if (NVDWTYP14 != NVDWTYP) IO_ROUTINES::WRTMSG(628, tag);
    if (NVDWMOD14 != NVDWMOD) IO_ROUTINES::WRTMSG(629, tag);
    for (int t = 1; t <= NVDWTYP; ++t) {
      if (!velk::eq_trim(VDWATM14(t), VDWATM(t))) IO_ROUTINES::WRTMSG(630, tag);
    }
    SPECIAL_COMMON::IATUND = undefined_type(VDWATM14, NVDWTYP14);
    if (SPECIAL_COMMON::IATUND == 0) IO_ROUTINES::WRTMSG(631, tag);
  }

  // Secondary-structure library.
  RDLIB_ROUTINES::RDSSLIB(kUnit, SSTRUC_COMMON::SSLIB, SSTRUC_COMMON::DSTSS, RESIDUES_CONSTANTS::MSSRES,
                          RESIDUES_CONSTANTS::MSSTYP, SSTRUC_COMMON::ITYPSS, SSTRUC_COMMON::NSSTYP,
                          SSTRUC_COMMON::NRESSS, SSTRUC_COMMON::SSCUT);

  // Restraint feature catalogue.
  RDLIB_ROUTINES::RDFEATS(kUnit, LIB_COMMON::MATFNAM, RESTR_COMMON::CSRNAM, RESTR_COMMON::NMTHCNS,
                          RESTR_COMMON::NFEATS, RESTR_COMMON::NPHYCNS, RESTRAINT_CONSTANTS::MMTHCNS,
                          RESTRAINT_CONSTANTS::MFEATS, RESTRAINT_CONSTANTS::MPHYCNS);

  // Main-chain class map.
  RDLIB_ROUTINES::RDWILMOT(kUnit, MDT_MDT_COMMON::FNWILMOT, MDT_MDT_COMMON::IWILMOT, MDT_MDT_COMMON::NMNCH2,
                           MDT_MDT_COMMON::MNCHCLS, RESIDUES_CONSTANTS::MWRESTYP);

  // Main-chain class parameters and weights; each must have as many
  // classes as the map has class letters.
  {
    using namespace CMPCSR_COMMON;
    constexpr int mc = RESIDUES_CONSTANTS::MAXMNCH, mw = RESIDUES_CONSTANTS::MWRESTYP;
    auto check = [&](int message) {
      if (NMNCH != MDT_MDT_COMMON::NMNCH2) IO_ROUTINES::WRTMSG(message, tag, {.I1 = MDT_MDT_COMMON::NMNCH2, .I2 = NMNCH});
    };
    RDLIB_ROUTINES::RDCLASS(kUnit, MNCHF, AMNCH, SMNCH, RMNCH, NMNCH, mc, RESIDUES_CONSTANTS::MRESTYP, false);
    check(632);
    RDLIB_ROUTINES::RDRWGH1(kUnit, WMNCH, mc, mw, NMNCH, MNCHF1);
    check(633);
    RDLIB_ROUTINES::RDRWGH2(kUnit, WMNCH2, mc, mw, NMNCH, MNCHF2);
    check(634);
    RDLIB_ROUTINES::RDRWGH2(kUnit, WMNCH3, mc, mw, NMNCH, MNCHF3);
    check(635);
  }

  // Residue-residue matrix: a distance matrix.
  {
    float kind = 0.0f;
    RDLIB_ROUTINES::RDRRWGHT(kUnit, MDT_DAT_COMMON::RRFIL, MDT_DAT_COMMON::RRWGHT, RESIDUES_CONSTANTS::MRESTYP, kind);
    if (!ALGEBRA_ROUTINES::EQUAL(kind, 1.0f)) IO_ROUTINES::WRTMSG(636, tag, {.R1 = kind});
  }

  // Atom classes.
  load_atom_classes(report, std::string(velk::trimmed(velk::frame::svar(62))));

  // Structure entry list.
  {
    using namespace PDBNAM_COMMON;
    IO_ROUTINES::IPDBNAM(kUnit, LIB_COMMON::PDBENT, NPDBFIL, PDBFIL, PDBLST, true);
    PDBFIL.set_text_length(128);
    PDBLST.set_text_length(5);
    ALLOC_ROUTINES::UPDATE_NPDBFIL(report, NPDBFIL, PDBFIL, PDBLST);
    IO_ROUTINES::IPDBNAM(kUnit, LIB_COMMON::PDBENT, NPDBFIL, PDBFIL, PDBLST, false);
  }

  // Empty alignment.
  {
    using namespace ALIGN_COMMON;
    namespace DA = DYNAMIC_ALLOCATION_COMMON;
    DELETE_ALIGNMENT_MODULE::DELETE_ALIGNMENT(TOP_COMMON::VARS.STRS.DAT(36), NALN, IALN, NOALN, RANGE, 5, ALNCHN, 1,
                                              ATMFULL, 256, DA::MAXRES, DA::MAXSEQ, false);
    NRESN.fill(0);
  }

  // Defaults of the shared state.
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
  // The starting schedule: one step, method 1, every residue span, every
  // physical restraint group at scale 1.
  SCHED_COMMON::IMETHN(1) = 1;
  SCHED_COMMON::NRANGN(1, 1) = 0;
  SCHED_COMMON::NRANGN(2, 1) = 1000000;
  for (int g = 1; g <= RESTRAINT_CONSTANTS::MPHYCNS; ++g) SCHED_COMMON::SCALN(g, 1) = 1.0f;
  velk::frame::set_ivar(42, 1, tag);
  MDT_RD_COMMON::FORMIN = velk::fit("FORMATTED", 20);
  MDT_DAT_COMMON::DISTNGH = 6.0f;
  MDT_DAT_COMMON::SDCHNGH = false;
  MDT_DAT_COMMON::IUSRSYM = 1;
  MDT_MDT_COMMON::PDELTA = 0.0f;
  MDT_MDT_COMMON::IDELTA = 1;

  // Random numbers: 200 draws from the seed of integer variable 37.
  int seed = velk::frame::ivar(37);
  for (int i = 0; i < 200; ++i) (void)RANLIB_ROUTINES::RAN3(seed);
  velk::frame::set_ivar(37, seed, tag);
}

}  // namespace TOP_VELK_ROUTINES

namespace TOP_ACT2_ROUTINES {

// Command 102 read_atom_classes: reloads the atom-class library named by
// string keyword 62.
void ACT102() { load_atom_classes(velk::frame::ivar(6, 5), std::string(velk::trimmed(velk::frame::svar(62)))); }

}  // namespace TOP_ACT2_ROUTINES

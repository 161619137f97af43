// Fuzz target of the start-up library readers: the input is read in turn as
// the libraries file, the message library, top.ini and every data library
// that start-up loads (residue types, dihedrals, residue groups, modality
// parameters, statistical table list, atom equivalences, radii,
// secondary-structure library, restraint features, main-chain classes and
// weights, residue-residue matrix, atom classes, structure entry list).
// Each reader runs on its own; the program's own libraries are put back
// where a reader replaces state that the others need.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "definitions/charmm_constants.h"
#include "definitions/cmpcsr_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/equiv_common.h"
#include "definitions/lib_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/most_constants.h"
#include "definitions/pdbnam_common.h"
#include "definitions/radii_common.h"
#include "definitions/resgrp_common.h"
#include "definitions/residues_constants.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "definitions/sigma_common.h"
#include "definitions/sstruc_common.h"
#include "fuzz_harness.h"
#include "routines/alloc_routines.h"
#include "routines/pdbnam_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"
#include "support/fixed_text.h"

namespace {

constexpr int kUnit = 11;
namespace RC = RESIDUES_CONSTANTS;

// The libraries file: read through the environment variable, as start-up
// does; the directories and names of the tree are put back afterwards.
void libraries_file(const std::string& f) {
  using namespace TOP_COMMON;
  const std::string saved[] = {MSGLIB, TOPDIR, BINDIR, LIBDIR};
  const std::string real = getenv("LIBS_LIB7v7");
  setenv("LIBS_LIB7v7", f.c_str(), 1);
  velk_fuzz::guarded([] { TOP_VELK_ROUTINES::INIENV(); });
  setenv("LIBS_LIB7v7", real.c_str(), 1);
  velk_fuzz::guarded([] { TOP_VELK_ROUTINES::INIENV(); });
  MSGLIB = saved[0], TOPDIR = saved[1], BINDIR = saved[2], LIBDIR = saved[3];
}

// The message library and top.ini replace tables that every reader uses:
// the program's own are copied back after each read of the input.
void message_library(const std::string& f) {
  using namespace TOP_COMMON;
  static const auto saved = std::make_tuple(MSG_LEVEL, MSG_STOP, MSG_I1, MSGS, MSG_LEN);
  velk_fuzz::guarded(
      [&] { TOP_VELK_ROUTINES::RDMSG(6, 11, f, MSG_LEVEL, MSG_STOP, MSG_I1, MSGS, 1, MSG_LEN, MAXMSG, MAXMSGCHR); });
  std::tie(MSG_LEVEL, MSG_STOP, MSG_I1, MSGS, MSG_LEN) = saved;
}

void top_ini(const std::string& f) {
  using namespace TOP_COMMON;
  velk_fuzz::guarded([&] { TOP_ROUTINES::RDITOP(11, CMDLST, f, NTYPCOM, VARS, CALLED, LIBDIR, JOB, 0); });
  velk_fuzz::reset_keywords();
}

// The data libraries, called as start-up calls them.
const std::vector<std::function<void(const std::string&)>> kDataReaders = {
    [](const std::string& f) { READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(kUnit, f); },
    [](const std::string& f) {
      using namespace DIHLIB_COMMON;
      RDLIB_ROUTINES::RDRDIH(kUnit, f, false, DIHNAM, NDIHT, NDIHC, NDIHLIB, DIHLIB, NDIHOPT, WDIHLIB, ADIHLIB, SDIHLIB,
                             DIHCLS, RC::MRESTYP, RC::MDIHTYP, RC::MDIHOPT);
    },
    [](const std::string& f) {
      RDLIB_ROUTINES::RDRESGRP(kUnit, f, RESGRP_COMMON::RESGRP, RC::MRESGRP, RC::MRESCLS, RESGRP_COMMON::NRESGRP,
                               RESGRP_COMMON::NRESCLS);
    },
    [](const std::string& f) {
      RDLIB_ROUTINES::RDAMOD(kUnit, f, SIGMA_COMMON::NX, SIGMA_COMMON::NA, SIGMA_COMMON::A, SIGMA_COMMON::NMOD,
                             MOST_CONSTANTS::MAXNA, MOST_CONSTANTS::MAXNX, MOST_CONSTANTS::MAXAMOD);
    },
    [](const std::string& f) {
      RDLIB_ROUTINES::RDMDTFIL(kUnit, f, MDT_MDT_COMMON::MDTFILES, MOST_CONSTANTS::MAX_MDTFILES,
                               MDT_MDT_COMMON::N_MDTFILES);
    },
    [](const std::string& f) {
      RDLIB_ROUTINES::RDATMEQV(kUnit, f, EQUIV_COMMON::MEQVRES, EQUIV_COMMON::MEQVATM, EQUIV_COMMON::NATMEQV,
                               EQUIV_COMMON::ATMEQV);
    },
    [](const std::string& f) {
      using namespace RADII_COMMON;
      RDLIB_ROUTINES::RDVDW(kUnit, f, VDWATM, VDWCNT, NVDWTYP, CHARMM_CONSTANTS::MATTYP, CHARMM_CONSTANTS::MAXMOD,
                            NVDWMOD);
    },
    [](const std::string& f) {
      RDLIB_ROUTINES::RDSSLIB(kUnit, f, SSTRUC_COMMON::DSTSS, RC::MSSRES, RC::MSSTYP, SSTRUC_COMMON::ITYPSS,
                              SSTRUC_COMMON::NSSTYP, SSTRUC_COMMON::NRESSS, SSTRUC_COMMON::SSCUT);
    },
    [](const std::string& f) {
      RDLIB_ROUTINES::RDFEATS(kUnit, f, RESTR_COMMON::CSRNAM, RESTR_COMMON::NMTHCNS, RESTR_COMMON::NFEATS,
                              RESTR_COMMON::NPHYCNS, RESTRAINT_CONSTANTS::MMTHCNS, RESTRAINT_CONSTANTS::MFEATS,
                              RESTRAINT_CONSTANTS::MPHYCNS);
    },
    [](const std::string& f) {
      RDLIB_ROUTINES::RDWILMOT(kUnit, f, MDT_MDT_COMMON::IWILMOT, MDT_MDT_COMMON::NMNCH2, MDT_MDT_COMMON::MNCHCLS,
                               RC::MWRESTYP);
    },
    [](const std::string& f) {
      using namespace CMPCSR_COMMON;
      RDLIB_ROUTINES::RDCLASS(kUnit, f, AMNCH, SMNCH, RMNCH, NMNCH, RC::MAXMNCH, RC::MRESTYP, false);
    },
    [](const std::string& f) {
      using namespace CMPCSR_COMMON;
      RDLIB_ROUTINES::RDRWGH1(kUnit, WMNCH, RC::MAXMNCH, RC::MWRESTYP, NMNCH, f);
    },
    [](const std::string& f) {
      using namespace CMPCSR_COMMON;
      RDLIB_ROUTINES::RDRWGH2(kUnit, WMNCH2, RC::MAXMNCH, RC::MWRESTYP, NMNCH, f);
    },
    [](const std::string& f) {
      float kind = 0.0f;
      RDLIB_ROUTINES::RDRRWGHT(kUnit, f, MDT_DAT_COMMON::RRWGHT, RC::MRESTYP, kind);
    },
    [](const std::string& f) {
      // The atom classes as command 102 loads them: count, size, fill.
      ALLOC_ROUTINES::SET1STRVARS(TOP_COMMON::VARS.STRS.DAT(62), 1, f, "fuzz");
      TOP_ACT2_ROUTINES::ACT102();
    },
    [](const std::string& f) {
      using namespace PDBNAM_COMMON;
      IO_ROUTINES::IPDBNAM(kUnit, f, NPDBFIL, PDBFIL, PDBLST, true);
    },
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velk_fuzz::start_program();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string f = velk_fuzz::input_file(data, size, "fuzz.lib");
  for (const auto& read : kDataReaders) velk_fuzz::guarded([&] { read(f); });
  top_ini(f);
  message_library(f);
  libraries_file(f);
  return 0;
}

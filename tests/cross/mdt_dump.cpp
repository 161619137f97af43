// Dumps every cell of the shipped statistical tables as the program
// addresses them: for each kind of the table list, every bin vector of the
// table (the odometer over the file's bins), its position and its value.
// Line: "CELL" kind b(1) .. b(NFEAT) position value (messages of the
// readers go to standard output too).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "definitions/dihlib_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/resgrp_common.h"
#include "definitions/residues_constants.h"
#include "definitions/top_common.h"
#include "routines/io_routines.h"
#include "routines/mdt_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"
#include "support/fixed_text.h"

int main() {
  namespace T = MDT_MDT_COMMON;
  const std::string lib = VELK_LIB_DIR;
  setenv("VELK_LIB", lib.c_str(), 1);
  TOP_VELK_ROUTINES::RDMSG(6, 11, lib + "/messages.lib", TOP_COMMON::MSG_LEVEL, TOP_COMMON::MSG_STOP,
                           TOP_COMMON::MSG_I1, TOP_COMMON::MSGS, 1, TOP_COMMON::MSG_LEN, TOP_COMMON::MAXMSG,
                           TOP_COMMON::MAXMSGCHR);
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, lib + "/restyp.lib");
  {
    using namespace DIHLIB_COMMON;
    RDLIB_ROUTINES::RDRDIH(11, lib + "/resdih.lib", false, DIHNAM, NDIHT, NDIHC, NDIHLIB, DIHLIB, NDIHOPT, WDIHLIB,
                           ADIHLIB, SDIHLIB, DIHCLS, RESIDUES_CONSTANTS::MRESTYP, RESIDUES_CONSTANTS::MDIHTYP,
                           RESIDUES_CONSTANTS::MDIHOPT);
  }
  RDLIB_ROUTINES::RDRESGRP(11, lib + "/resgrp.lib", RESGRP_COMMON::RESGRP, RESIDUES_CONSTANTS::MRESGRP,
                           RESIDUES_CONSTANTS::MRESCLS, RESGRP_COMMON::NRESGRP, RESGRP_COMMON::NRESCLS);
  RDLIB_ROUTINES::RDWILMOT(11, lib + "/mnchdef.lib", T::IWILMOT, T::NMNCH2, T::MNCHCLS, RESIDUES_CONSTANTS::MWRESTYP);
  RDLIB_ROUTINES::RDMDTFIL(11, lib + "/mdt.lib", T::MDTFILES, 10, T::N_MDTFILES);
  T::INIFILE = velk::fit(lib + "/mdt.ini", 256);
  for (int k = 1; k <= T::N_MDTFILES; ++k) {
    if (!MDT_ROUTINES::INITUSEMDT(11, T::MDTFILES(2 * k - 1), T::MDTFILES(2 * k), "CA", "CA", 1)) {
      std::fprintf(stderr, "kind %d: table not loaded\n", k);
      return 1;
    }
    const int n = T::NFEAT;
    std::vector<int> ind(static_cast<std::size_t>(n)), low(ind.size()), high(ind.size()), step(ind.size());
    for (int i = 1; i <= n; ++i) {
      low[i - 1] = ind[i - 1] = T::I1MDT(i);
      high[i - 1] = T::I2MDT(i);
      step[i - 1] = T::IDMDT(i);
    }
    do {
      const int p = MDT_ROUTINES::INDMDT(ind, T::NPRODP, n, T::INDI, T::I1MDT, T::IDMDT);
      std::printf("CELL %d", k);
      for (int b : ind) std::printf(" %d", b);
      std::printf(" %d %.6f\n", p, p >= 1 && p <= T::NELEMS ? T::RMDT(p) : -1.0f);
    } while (MDT_ROUTINES::ROLL_IND(ind, low, high, step, n) == 0);
  }
  return 0;
}

// Front-end of command 57 (READ_PARAMETERS): finds the parameter library
// and reads it in two passes, the first counting the atom-class restraint
// rows so that their tables can be sized before the second fills them.
#include <string>

#include "commands/read_parameters_module.h"
#include "definitions/atmcls_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/param_common.h"
#include "definitions/restr_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace TOP_ACT1_ROUTINES {

void ACT57() {
  using velk::frame::ivar;
  using velk::frame::svar;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  using namespace PARAM_COMMON;
  using namespace RESTR_COMMON;
  constexpr int kUnit = 11;

  // The default name, then the file found along the directories.
  std::string name = velk::fit(svar(12), 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".toplib", ivar(2), ivar(3), name, svar(17));
  int notfound = 0;
  bool compressed = false;
  const std::string found = IO_ROUTINES::FULLFN(svar(5), name, ":.lib", notfound, compressed, 0, 0);
  if (!velk::frame::set_svar(12, found, "act57")) return;
  const std::string fname = svar(12);
  const bool append = velk::frame::lvar(58);

  auto read = [&](bool counting) {
    READ_PARAMETERS_MODULE::READ_PARAMETERS(
        kUnit, fname, append, NBNDPF, BNDPF, FBNDPF, ABNDPF, NANGPF, ANGPF, FANGPF, AANGPF, NDIHPF, DIHPF, FDIHPF,
        IDIHPF, ADIHPF, NIMPPF, IMPPF, FIMPPF, IIMPPF, AIMPPF, EMINAT, RMINAT, EMINAT2, RMINAT2, NMODPF, ITMFP, IAMFP,
        NAMFP, AMFP, IPMFP, NPMFP, PMFP, NACSR, ITACSR, IATT, NATTACNS, INDATT, IPACSR, NPRMACNS, PACSR, IARSR,
        IARSR2, DA::MAXACNS, DA::MATTACNS, DA::MPRMACNS, ATMCLS_COMMON::GRPATM, ATMCLS_COMMON::NGRPATM, counting);
  };

  // Count, size the atom-class restraint tables, fill.
  const int nacsr = NACSR, nattacns = NATTACNS, nprmacns = NPRMACNS;
  read(true);
  ALLOC_ROUTINES::UPDATE_MAXACNS(ivar(6, 5), 0, 0, 0);
  NACSR = nacsr;
  NATTACNS = nattacns;
  NPRMACNS = nprmacns;
  read(false);
}

}  // namespace TOP_ACT1_ROUTINES

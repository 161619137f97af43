// Command front-ends of the restraint files and restraint editing:
// read_restraints (31), write_restraints (33), condense_restraints (64) and
// delete_restraint (65, atom identifiers in string variable 53).  File name in string variable 12 (DEFAULT builds it
// from strings 4, 6, 17 and integers 2, 3); add flag logical variable 40;
// layout word string variable 69; output directory string variable 18.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "commands/condense_restraints_module.h"
#include "commands/delete_restraint_module.h"
#include "commands/pick_atoms_module.h"
#include "commands/read_restraints_module.h"
#include "commands/write_restraints_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/pseudo_atoms_routines.h"
#include "support/fixed_text.h"

namespace TOP_ACT1_ROUTINES {

namespace {

std::string restraint_file_name() {
  using velk::frame::ivar;
  using velk::frame::svar;
  std::string name = velk::fit(svar(12), 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".C", ivar(2), ivar(3), name, svar(17));
  return name;
}

}  // namespace

// read_restraints
void ACT31() {
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  using namespace MODEL_COMMON;
  if (NATM < 1) IO_ROUTINES::WRTMSG(594, "act31");
  std::string name = restraint_file_name();
  velk::frame::set_svar(12, velk::trimmed(name), "act31");
  int notfound = 0;
  bool compressed = false;
  const std::string full =
      velk::fit(IO_ROUTINES::FULLFN(velk::frame::svar(5), name, ":.rsr", notfound, compressed, 1, 0), 150);
  const bool add = velk::frame::lvar(40);
  const int ncsr = RESTR_COMMON::NCSR;

  // Counting pass, then a store sized from the file's own counts.
  READ_RESTRAINTS_MODULE::RsrCounts need;
  READ_RESTRAINTS_MODULE::READ_RESTRAINTS(11, full, add, true, &need);
  ALLOC_ROUTINES::UPDATE_MAXCNS(velk::frame::ivar(6, 5), 0);
  RESTR_COMMON::NCSR = ncsr;
  const int atoms = RESTR_COMMON::NATMCNS + need.atoms, prms = RESTR_COMMON::NPRMCNS + need.parameters;
  if (atoms > DA::MATMCNS) {
    DA::MATMCNS = atoms;
    ALLOC_ROUTINES::AMATMCNS(0, DA::MATMCNS, RESTR_COMMON::INDATM);
  }
  if (prms > DA::MPRMCNS) {
    DA::MPRMCNS = prms;
    ALLOC_ROUTINES::AMPRMCNS(0, DA::MPRMCNS, RESTR_COMMON::PCSR);
  }

  READ_RESTRAINTS_MODULE::READ_RESTRAINTS(11, full, add, false);

  // The pseudo atoms become model atoms NATM + k and join selection set 1.
  using PSEUDO_COMMON::NPSEUDO;
  // Room for them beside the model's atoms (a file may be read before any model).
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(velk::frame::ivar(6, 5), 0, NATM + NPSEUDO, 1.0f);
  if (static_cast<std::size_t>(NATM + NPSEUDO) > std::min({IRESATM.size(), ATMNAM.size(), IATTYP.size()})) {
    IO_ROUTINES::WRTMSG(223, "act31", {.I1 = NATM + NPSEUDO, .I2 = DA::MAXATM, .S1 = "MAXATM"});
    return;
  }
  PSEUDO_ATOMS_ROUTINES::PSDJOB(NATMP, NATM, NPSEUDO, all(PSEUDO_COMMON::INDPSD), all(PSEUDO_COMMON::IPSD),
                                all(IRESATM), all(ATMNAM), all(IATTYP), 0);
  if (INDATS.size() >= static_cast<std::size_t>(DA::MAXATM) && DA::MAXATM >= 1)
    PICK_ATOMS_MODULE::ADDPSD({INDATS.data(), static_cast<std::size_t>(DA::MAXATM)}, NATMS(1), NATMSP, NATM, NPSEUDO,
                              all(PSEUDO_COMMON::NPSDEF), all(PSEUDO_COMMON::IPSD), all(PSEUDO_COMMON::INDPSD),
                              DA::MAXATM);
}

// condense_restraints
void ACT64() {
  using namespace RESTR_COMMON;
  CONDENSE_RESTRAINTS_MODULE::CONDENSE_RESTRAINTS(NCSR, NICSR, all(INDCSR), {ITCSR.data(), ITCSR.size()},
                                                  RESTRAINT_CONSTANTS::NCSRDESC, all(INDATM), all(IATM), all(PCSR),
                                                  all(IPCSR), NATMCNS, NPRMCNS);
}

// delete_restraint: the atom identifiers are the values of string 53.
void ACT65() {
  using namespace RESTR_COMMON;
  using namespace MODEL_COMMON;
  int n = 0;
  if (TOP_COMMON::VARS.STRS.N >= 53 && TOP_COMMON::VARS.STRS.DAT.ubound() >= 53)
    n = ALLOC_ROUTINES::GETDIM1STRVARS(TOP_COMMON::VARS.STRS.DAT(53));
  std::vector<std::string> ids;
  for (int v = 1; v <= n; ++v) ids.push_back(velk::fit(velk::frame::svar(53, v), 150));
  DELETE_RESTRAINT_MODULE::DELETE_RESTRAINT(NCSR, {ITCSR.data(), ITCSR.size()}, RESTRAINT_CONSTANTS::NCSRDESC,
                                            all(INDCSR), NICSR, all(INDATM), all(IATM), NATMCNS, ids, n, 1, true,
                                            all(RESNUM), all(CHAIN), NRES, all(ATMNAM), all(IATMR1), NATM);
}

// write_restraints
void ACT33() {
  std::string name = restraint_file_name();
  IO_ROUTINES::PREFIX(velk::frame::svar(18), name);
  velk::frame::set_svar(12, velk::trimmed(name), "act33");
  WRITE_RESTRAINTS_MODULE::WRITE_RESTRAINTS(14, velk::fit(name, 150), velk::frame::svar(69));
}

}  // namespace TOP_ACT1_ROUTINES

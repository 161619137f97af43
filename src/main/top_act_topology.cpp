// Command front-ends of the residue topology library: 56 READ_TOPOLOGY
// (the library, then the topology model library), 58 WRITE_TOPOLOGY_MODEL
// and 59 MAKE_TOPOLOGY_MODEL.
#include <string>

#include "commands/make_topology_model_module.h"
#include "commands/read_topology_module.h"
#include "commands/write_topology_model_module.h"
#include "definitions/charmm_constants.h"
#include "definitions/lib_common.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/top_common.h"
#include "definitions/topol_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace {

constexpr int kFileNameLength = 256;

// First value of logical variable k (false when the store does not hold it).
bool lvar(int k) {
  using TOP_COMMON::VARS;
  if (k < 1 || k > VARS.LOGS.N || k > VARS.LOGS.DAT.ubound()) return false;
  return ALLOC_ROUTINES::GET1LOGVARS(VARS.LOGS.DAT(k), 1);
}

// Stores the file name actually used back into string variable 12.
void set_file_name(const std::string& name, std::string_view tag) {
  using TOP_COMMON::VARS;
  if (12 > VARS.STRS.N || 12 > VARS.STRS.DAT.ubound()) return;
  ALLOC_ROUTINES::SET1STRVARS(VARS.STRS.DAT(12), 1, name, tag);
}

// True when command 56 has run in this job; message 589 otherwise.
bool topology_read(std::string_view tag) {
  if (TOP_COMMON::CALLED(56)) return true;
  IO_ROUTINES::WRTMSG(589, tag);
  return false;
}

}  // namespace

namespace TOP_ACT1_ROUTINES {

// READ_TOPOLOGY: the residue topology library, then the topology models.
void ACT56() {
  using velk::frame::ivar;
  using velk::frame::svar;
  std::string name = velk::fit(svar(12), kFileNameLength);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".T", ivar(2), ivar(3), name, svar(17));
  int notfound = 0;
  bool compressed = false;
  name = IO_ROUTINES::FULLFN(svar(5), name, ":.lib", notfound, compressed, 0, 0);
  set_file_name(name, "act56");

  READ_TOPOLOGY_MODULE::READ_TOPOLOGY(11, velk::trimmed(name), lvar(59), TOPOL_COMMON::NRTL, TOPOL_COMMON::NRESRT,
                                      RESIDUES_COMMON::NRESTYP);
  READ_TOPOLOGY_MODULE::RDMODTOP(11, velk::trimmed(LIB_COMMON::MODLIB));
  TOPOL_COMMON::MODEL_MADE = 0;
  if (TOPOL_COMMON::NTOPMOD != RADII_COMMON::NVDWMOD)
    IO_ROUTINES::WRTMSG(585, "act56", {.I1 = RADII_COMMON::NVDWMOD, .I2 = TOPOL_COMMON::NTOPMOD});
}

// WRITE_TOPOLOGY_MODEL: the library as it stands.
void ACT58() {
  using velk::frame::ivar;
  using velk::frame::svar;
  topology_read("act58");
  std::string name = velk::fit(svar(12), kFileNameLength);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".toplib", ivar(2), ivar(3), name, svar(17));
  IO_ROUTINES::PREFIX(svar(18), name);
  WRITE_TOPOLOGY_MODEL_MODULE::WRITE_TOPOLOGY_MODEL(14, velk::trimmed(name), TOP_ROUTINES::VERSION_BANNER);
}

// MAKE_TOPOLOGY_MODEL: the library reduced to the model of integer
// variable 40.  The models describe the atoms by their positions in the
// library as read, so a reduced library is not reduced again, and a model
// the topology model library does not describe is refused.
void ACT59() {
  topology_read("act59");
  const int model = velk::frame::ivar(40);
  if (model < 1 || model > TOPOL_COMMON::NTOPMOD || model > CHARMM_CONSTANTS::MAXMOD) {
    IO_ROUTINES::WRTMSG(904, "act59", {.I1 = model, .I2 = TOPOL_COMMON::NTOPMOD});
    return;
  }
  if (TOPOL_COMMON::MODEL_MADE != 0) {
    IO_ROUTINES::WRTMSG(905, "act59", {.I1 = TOPOL_COMMON::MODEL_MADE});
    return;
  }
  MAKE_TOPOLOGY_MODEL_MODULE::MAKE_TOPOLOGY_MODEL(model, TOPOL_COMMON::NRESRT);
  TOPOL_COMMON::MODEL_MADE = model;
}

}  // namespace TOP_ACT1_ROUTINES

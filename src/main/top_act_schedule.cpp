// Command front-ends of the optimisation schedule: read_schedule (32),
// make_schedule (49) and write_schedule (50).  The schedule lives in
// SCHED_COMMON; its number of steps is integer variable 42 (N_SCHEDULE),
// the current step integer variable 31 (SCHEDULE_STEP), the group weights
// real variable 71 and the library section integer variable 62.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "commands/make_schedule_module.h"
#include "commands/read_schedule_module.h"
#include "commands/write_schedule_module.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "definitions/sched_common.h"
#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace TOP_ACT1_ROUTINES {

namespace {

constexpr int kLD = RESTRAINT_CONSTANTS::MPHYCNS;  // leading dimension of SCALN
constexpr int kMaxSch = MOST_CONSTANTS::MAXSCH;

std::span<float> scaln() { return {SCHED_COMMON::SCALN.data(), static_cast<std::size_t>(kLD) * kMaxSch}; }
std::span<int> nrangn() { return {SCHED_COMMON::NRANGN.data(), static_cast<std::size_t>(2) * kMaxSch}; }
std::span<int> imethn() { return {SCHED_COMMON::IMETHN.data(), static_cast<std::size_t>(kMaxSch)}; }

// The group weights of real variable 71; a group the script gives no value
// for keeps weight 1.0.
std::vector<float> group_weights() {
  using namespace TOP_COMMON;
  std::vector<float> w(std::max(RESTR_COMMON::NPHYCNS, 0), 1.0f);
  if (VARS.REALS.N < 71 || VARS.REALS.DAT.ubound() < 71) return w;
  const int n = ALLOC_ROUTINES::GETDIM1REALVARS(VARS.REALS.DAT(71));
  for (int g = 1; g <= std::min<int>(n, static_cast<int>(w.size())); ++g) w[g - 1] = velk::frame::rvar(71, g);
  return w;
}

// The file name of string variable 12, a name holding DEFAULT replaced by
// the one built from root, identifier, the default piece, ID1, ID2 and the
// extension.
std::string default_name(std::string_view piece) {
  using velk::frame::ivar;
  using velk::frame::svar;
  std::string name = velk::fit(svar(12), 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), piece, ivar(2), ivar(3), name, svar(17));
  return name;
}

}  // namespace

// read_schedule
void ACT32() {
  using namespace TOP_COMMON;
  std::string name = default_name("S");
  int notfound = 0;
  bool compressed = false;
  std::string full = IO_ROUTINES::FULLFN(velk::frame::svar(5), name, ":.sch", notfound, compressed, 0, 0);
  // Not found: the opening reports the name the script gave, not the last
  // candidate of the search.
  if (notfound != 0) full = name;
  if (VARS.STRS.N >= 12 && VARS.STRS.DAT.ubound() >= 12)
    ALLOC_ROUTINES::SET1STRVARS(VARS.STRS.DAT(12), 1, full, "act32");
  int nsch = velk::frame::ivar(42);
  const std::vector<float> w = group_weights();
  READ_SCHEDULE_MODULE::READ_SCHEDULE(11, velk::fit(full, 150), kMaxSch, nsch, scaln(), kLD, nrangn(), imethn(),
                                      RESTR_COMMON::NPHYCNS, w);
  velk::frame::set_ivar(42, nsch, "act32");
}

// make_schedule
void ACT49() {
  using namespace TOP_COMMON;
  if (!CALLED(34) && !CALLED(53)) IO_ROUTINES::WRTMSG(586, "act49");
  int nsch = velk::frame::ivar(42);
  const std::vector<float> w = group_weights();
  MAKE_SCHEDULE_MODULE::MAKE_SCHEDULE(11, SCHED_COMMON::SCHLIB, velk::frame::ivar(62), kMaxSch, nsch, scaln(), kLD,
                                      nrangn(), imethn(), RESTR_COMMON::NPHYCNS, MODEL_COMMON::NRES, w);
  velk::frame::set_ivar(42, nsch, "act49");
  velk::frame::set_ivar(31, std::max(std::min(velk::frame::ivar(31), nsch), 1), "act49");
}

// write_schedule
void ACT50() {
  std::string name = default_name(".S");
  IO_ROUTINES::PREFIX(velk::frame::svar(18), name);
  WRITE_SCHEDULE_MODULE::WRITE_SCHEDULE(14, name, kMaxSch, velk::frame::ivar(42), scaln(), kLD, nrangn(), imethn(),
                                        RESTR_COMMON::NPHYCNS);
}

}  // namespace TOP_ACT1_ROUTINES

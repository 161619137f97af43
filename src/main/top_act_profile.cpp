// Command front-ends of the profile commands: build_profile (109),
// read_profile (113), write_profile (114), aln_to_prof (115) and
// prof_to_aln (116).
#include <algorithm>
#include <span>
#include <string_view>
#include <string>

#include "commands/aln_to_prof_module.h"
#include "commands/build_profile_module.h"
#include "commands/prof_to_aln_module.h"
#include "commands/read_profile_module.h"
#include "commands/write_profile_module.h"
#include "definitions/align_common.h"
#include "definitions/profile_common.h"
#include "definitions/seqsearch_common.h"
#include "definitions/top_common.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"

namespace TOP_ACT2_ROUTINES {

using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::svar;

namespace {
// String variable k: its default name (when it holds DEFAULT) replaced by
// the full path found along the directories of string variable 5 with the
// extensions exts; the run ends when no file is found.
std::string located(int k, std::string_view defid, std::string_view exts) {
  std::string name = svar(k);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), defid, ivar(2), ivar(3), name, svar(17));
  int notfound = 0;
  bool compressed = false;
  const std::string path = IO_ROUTINES::FULLFN(svar(5), velk::trimmed(name), exts, notfound, compressed, 1, 0);
  velk::frame::set_svar(k, velk::trimmed(path), "act109");
  return path;
}
}  // namespace

void ACT109() {
  located(12, ".A", ":.chn");  // must exist, although the command does not read it
  const std::string rrfile = located(63, ".mat", ":.mat");
  using namespace SEQSEARCH_COMMON;
  PROTTYPDB.set_text_length(1);
  const std::span<const std::string> codes = velk::frame::svalues(CODEP);
  // Only chains the per-chain tables describe are searched.
  const int ndb = std::min({static_cast<int>(codes.size()), ISEQDB.extent(), NSEQDB.extent()});
  const BUILD_PROFILE_MODULE::Database db{ISEQDB, NSEQDB, SEQDB, ndb, codes, PROTTYPDB};
  const int switches[5] = {ivar(6, 1), ivar(6, 2), ivar(6, 3), ivar(6, 4), ivar(6, 5)};
  BUILD_PROFILE_MODULE::BUILD_PROFILE(switches, rvar(73, 1), rvar(73, 2), rvar(32), rrfile, db,
                                      velk::current_profile(), ivar(85), rvar(96), 21, rvar(99), lvar(94), lvar(95),
                                      svar(98), lvar(96));
}

void ACT113() {
  // The file name is used as given: no default name, no directory search.
  READ_PROFILE_MODULE::READ_PROFILE(11, ivar(6, 5), svar(12), velk::current_profile(), svar(85));
}

void ACT114() {
  WRITE_PROFILE_MODULE::WRITE_PROFILE(14, svar(12), velk::current_profile(), ivar(85), rvar(73, 1), rvar(73, 2),
                                      rvar(32), svar(85), svar(63));
}

void ACT115() {
  using namespace ALIGN_COMMON;
  const std::span<const std::string> codes = velk::frame::svalues(36);
  ALN_TO_PROF_MODULE::ALN_TO_PROF(ivar(6, 5), velk::current_profile(), IALN, IRESTYPN, PROTTYP, codes, NRESN, NALN,
                                  static_cast<int>(codes.size()), lvar(88));
}

void ACT116() {
  int nentries = ivar(49), nalign = ivar(78);
  PROF_TO_ALN_MODULE::PROF_TO_ALN(ivar(6, 5), velk::frame::strvar(36), velk::frame::strvar(37), nentries, nalign,
                                  velk::current_profile(), lvar(97));
  velk::frame::set_ivar(49, nentries, "prof_to_aln");
  velk::frame::set_ivar(78, nalign, "prof_to_aln");
}

}  // namespace TOP_ACT2_ROUTINES

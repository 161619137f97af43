// Command front-end of seqfilter (120): groups the sequence database store
// by identity.  Keywords: RR_FILE (string 63), GAP_PENALTIES_1D (real 73),
// MATRIX_OFFSET (real 32), identity, length and coverage cuts (integers 91,
// 92, 93), group and representatives file names (strings 96, 97).
#include <span>
#include <string>

#include "commands/seqfilter_module.h"
#include "definitions/seqsearch_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace TOP_ACT2_ROUTINES {

void ACT120() {
  using namespace velk::frame;
  using namespace SEQSEARCH_COMMON;
  std::string rr = velk::fit(svar(63), TYPES_CONSTANTS::LENSTRVAL);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".mat", ivar(2), ivar(3), rr, svar(17));
  int notfound = 0;
  bool compressed = false;
  rr = velk::fit(IO_ROUTINES::FULLFN(svar(5), rr, ":.mat", notfound, compressed, 1, 0), TYPES_CONSTANTS::LENSTRVAL);
  set_svar(63, rr, "act120");
  const int n = ALLOC_ROUTINES::GETDIM1STRVARS(CODEP);
  SEQFILTER_MODULE::SEQFILTER(11, 6, 14, 16, rvar(73, 1), rvar(73, 2), rvar(32), velk::trimmed(rr), ivar(91),
                              ivar(92), ivar(93), ISEQDB, NSEQDB, SEQDB, n, svalues(CODEP), RESOLDB, NRESDB, 21,
                              velk::trimmed(svar(96)), velk::trimmed(svar(97)));
}

}  // namespace TOP_ACT2_ROUTINES

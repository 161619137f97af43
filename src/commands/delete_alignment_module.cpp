// delete_alignment: emptying the current alignment (command 45, start-up and
// the replacement of the alignment by a model sequence).
#include "commands/delete_alignment_module.h"

#include <algorithm>
#include <span>

#include "definitions/mem_common.h"
#include "routines/getdata_routines.h"
#include "routines/alloc_routines.h"
#include "support/fixed_text.h"

namespace DELETE_ALIGNMENT_MODULE {

void DELETE_ALIGNMENT(TYPES::STRVARS& codes, int& NALN, velk::FArray<int, 2>& IALN, bool& NOALN,
                      velk::FArray<std::string, 2>& RANGE, int /*lrange*/, velk::FArray<std::string, 2>& ALNCHN,
                      int /*lchain*/, velk::FArray<std::string, 1>& ATMFULL, int /*lfull*/, int MAXRES, int MAXSEQ,
                      bool resize) {
  // 1. Every kind of derived structure data of every entry slot counts as
  // not in memory.
  const int nslots = std::min({MAXSEQ, MEM_COMMON::MEMATMFULL.extent(2), ATMFULL.extent(), RANGE.extent(2),
                               ALNCHN.extent(2)});
  const std::span<const std::string> full(ATMFULL.data(), ATMFULL.size()), range(RANGE.data(), RANGE.size()),
      chains(ALNCHN.data(), ALNCHN.size());
  for (int j = 1; j <= nslots; ++j)
    for (int k = 1; k <= 6; ++k) GETDATA_ROUTINES::SETMEM(k, j, 0, full, range, chains);
  // 2-5. No values in the code list (command only), no positions.
  if (resize) ALLOC_ROUTINES::SETDIM1STRVARS(codes, 0, "delete_alignment");
  NALN = 0;
  const int nr = std::min(MAXRES, IALN.extent(1)), ns = std::min(MAXSEQ, IALN.extent(2));
  for (int j = 1; j <= ns; ++j)
    for (int i = 1; i <= nr; ++i) IALN(i, j) = 0;
  NOALN = true;
}

}  // namespace DELETE_ALIGNMENT_MODULE

// Emptying the current alignment.
#include "commands/delete_alignment_module.h"

#include <algorithm>

#include "definitions/most_constants.h"
#include "routines/alloc_routines.h"
#include "routines/getdata_routines.h"

namespace DELETE_ALIGNMENT_MODULE {

void DELETE_ALIGNMENT(TYPES::STRVARS& codes, int& NALN, velk::FArray<int, 2>& IALN, bool& NOALN,
                      velk::FArray<std::string, 2>& RANGE, int /*lrange*/, velk::FArray<std::string, 2>& ALNCHN,
                      int /*lchain*/, velk::FArray<std::string, 1>& ATMFULL, int /*lfull*/, int MAXRES, int MAXSEQ,
                      bool resize) {
  // Forget the template-structure data of every entry slot: every kind of
  // every slot gets keys that no entry has, so it counts as not in memory.
  const std::span<const std::string> range(RANGE.data(), RANGE.size()), chains(ALNCHN.data(), ALNCHN.size()),
      full(ATMFULL.data(), ATMFULL.size());
  for (int e = 1; e <= MAXSEQ; ++e)
    for (int k = 1; k <= MOST_CONSTANTS::MMEMKIND; ++k) GETDATA_ROUTINES::SETMEM(k, e, 0, full, range, chains);
  if (resize) ALLOC_ROUTINES::SETDIM1STRVARS(codes, 0, "delete_alignment");
  NALN = 0;
  const int nr = std::min(MAXRES, IALN.extent(1)), ns = std::min(MAXSEQ, IALN.extent(2));
  for (int j = 1; j <= ns; ++j)
    for (int i = 1; i <= nr; ++i) IALN(i, j) = 0;
  NOALN = true;
}

}  // namespace DELETE_ALIGNMENT_MODULE

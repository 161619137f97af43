// Emptying the current alignment.
#include "commands/delete_alignment_module.h"

#include <algorithm>

#include "definitions/mem_common.h"
#include "routines/alloc_routines.h"
#include "support/fixed_text.h"

namespace DELETE_ALIGNMENT_MODULE {

void DELETE_ALIGNMENT(TYPES::STRVARS& codes, int& NALN, velk::FArray<int, 2>& IALN, bool& NOALN,
                      velk::FArray<std::string, 2>& RANGE, int /*lrange*/, velk::FArray<std::string, 2>& ALNCHN,
                      int /*lchain*/, velk::FArray<std::string, 1>& ATMFULL, int /*lfull*/, int MAXRES, int MAXSEQ,
                      bool resize) {
  (void)RANGE;
  (void)ALNCHN;
  (void)ATMFULL;
  // Forget the template-structure data of every entry slot: a marker key
  // matches no atom file, so every kind counts as not in memory.
  // (The keys' own module routine, GETDATA_ROUTINES::SETMEM with set 0,
  // takes this over when it is built.)
  const std::string file_marker = velk::fit("56@", 256);
  const int nslots = std::min(MAXSEQ, MEM_COMMON::MEMATMFULL.extent(2));
  for (int e = 1; e <= nslots; ++e)
    for (int k = 1; k <= MEM_COMMON::MEMATMFULL.extent(1); ++k) MEM_COMMON::MEMATMFULL(k, e) = file_marker;
  if (resize) ALLOC_ROUTINES::SETDIM1STRVARS(codes, 0, "delete_alignment");
  NALN = 0;
  const int nr = std::min(MAXRES, IALN.extent(1)), ns = std::min(MAXSEQ, IALN.extent(2));
  for (int j = 1; j <= ns; ++j)
    for (int i = 1; i <= nr; ++i) IALN(i, j) = 0;
  NOALN = true;
}

}  // namespace DELETE_ALIGNMENT_MODULE

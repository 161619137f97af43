// Command front-end of id_table (51): the identity table of the current
// alignment, labels "code@resolution", written to a ".M" distance file.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commands/id_table_module.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace TOP_ACT1_ROUTINES {

// Works in three steps: sizes the labels and the table from the number of entries, completes the
// output name, then passes both to ID_TABLE with the alignment.
void ACT51() {
  using namespace ALIGN_COMMON;
  using velk::frame::ivar;
  using velk::frame::svar;
  const std::string tag = "act51";
  // The entry codes and the output name variable.
  auto& strs = TOP_COMMON::VARS.STRS;
  TYPES::STRVARS none;
  // The empty local list stands in when there are fewer than 36 string variables, so codes refers
  // to a real object either way.
  TYPES::STRVARS& codes = strs.N >= 36 && strs.DAT.ubound() >= 36 ? strs.DAT(36) : none;
  // Taking the smaller count keeps an entry code without an alignment column out of the table.
  const int nseq = std::min(ALLOC_ROUTINES::GETDIM1STRVARS(codes), CALN.allocated() ? CALN.extent(2) : 0);
  // The table is square with side ldt, at least 1 and never below nseq, so nseq = 0 still gives a
  // valid array.
  const int ldt = std::max({DYNAMIC_ALLOCATION_COMMON::MAXSEQ, nseq, 1});
  std::vector<std::string> labels(static_cast<std::size_t>(std::max(nseq, 1)), std::string(40, ' '));
  std::vector<int> table(static_cast<std::size_t>(ldt) * static_cast<std::size_t>(ldt), 0);

  if (NOALN) IO_ROUTINES::WRTMSG(587, "act49");

  std::string name = velk::fit(svar(48), 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".M", ivar(2), ivar(3), name, svar(17));
  IO_ROUTINES::PREFIX(svar(18), name);
  name = velk::fit(name, TYPES_CONSTANTS::LENSTRVAL);
  // The completed name goes back into the variable, replacing its first value.
  if (strs.N >= 48 && strs.DAT.ubound() >= 48) ALLOC_ROUTINES::SET1STRVARS(strs.DAT(48), 1, name, tag);

  // "code@resolution": 6 characters of the code, the resolution |RESOL|
  // capped at 9.9.
  for (int i = 1; i <= nseq; ++i) {
    // An entry past the end of RESOL gets -1.0 and so shows as 1.0; 12.5 shows as 9.9, which still
    // fits the three-character field.
    const float r = std::min(std::fabs(i <= RESOL.extent() ? RESOL(i) : -1.0f), 9.9f);
    velk::assign_field(labels[static_cast<std::size_t>(i - 1)],
                       velk::fit(ALLOC_ROUTINES::GET1STRVARS(codes, i), 6) + "@" + velk::fmt_F(r, 3, 1));
  }
  // ld is the row count of CALN; the alignment length passed below is capped by it.
  const int ld = CALN.allocated() ? CALN.extent(1) : 0;
  ID_TABLE_MODULE::ID_TABLE(14, 6, nseq > 0 ? std::span<const std::string>(CALN.data(), CALN.size())
                                            : std::span<const std::string>(),
                            std::min(NALN, ld), labels, ld, nseq, velk::trimmed(name), table, ldt);
}

}  // namespace TOP_ACT1_ROUTINES

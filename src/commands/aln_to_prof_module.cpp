// aln_to_prof: fills the profile store from the alignment in memory (residue
// types by position and entry, the gap type where an entry has no residue).
#include "commands/aln_to_prof_module.h"

#include <algorithm>

#include "commands/write_profile_module.h"
#include "definitions/residues_common.h"
#include "support/fixed_text.h"

namespace ALN_TO_PROF_MODULE {

void CLEAN_PROFILE(velk::FArray<int, 2>& PROFILE, int nseq, int npos) {
  for (int j = 1; j <= nseq; ++j) {
    for (int i = 1; i <= npos; ++i) {
      int& c = PROFILE(i, j);
      if (c == 22) c = 12;
      else if (c == 23) c = 14;
      else if (c == 24) c = 1;
    }
  }
}

void ALN_TO_PROF(int report, const velk::ProfileRef& p, const velk::FArray<int, 2>& IALN,
                 const velk::FArray<int, 2>& IRESTYPN, const velk::FArray<std::string, 1>& PROTTYP,
                 std::span<const std::string> codes, const velk::FArray<int, 1>& NRESN, int naln, int n, bool clean) {
  // 1. Size the store to the alignment.
  p.NPOS = p.MPOS = naln;
  p.NSEQ = p.MSEQ = n;
  velk::resize_profile(report, p);
  // Only what the allocation routines could provide is filled.
  const int nseq = std::min({n, p.CODE.extent(), p.PROFILE.extent(2), IALN.extent(2)});
  const int npos = std::min({naln, p.PROFILE.extent(1), IALN.extent(1)});
  // 2. Types and residues.
  for (int i = 1; i <= nseq; ++i) {
    const bool structure = PROTTYP(i).find("structure") != std::string::npos;
    velk::assign_field(p.PROTTYP(i), structure ? "X" : "S");
    for (int j = 1; j <= npos; ++j) {
      const int r = IALN(j, i);
      p.PROFILE(j, i) = r > 0 ? IRESTYPN(r, i) : RESIDUES_COMMON::IGAPTYP;
    }
  }
  // 3. Replacement of the ambiguous residue types.
  if (clean) CLEAN_PROFILE(p.PROFILE, nseq, npos);
  // 4. Range check; the command goes on.
  if (nseq == n && npos == naln) WRITE_PROFILE_MODULE::check_residue_range(p, "aln_to_prof");
  // 5. Per-sequence bookkeeping.
  for (int i = 1; i <= nseq; ++i) {
    p.IPROFILE(i) = 0;
    velk::assign_field(p.CODE(i), i <= static_cast<int>(codes.size()) ? velk::fit(codes[static_cast<std::size_t>(i - 1)], 40) : "");
    p.I1RES(i) = 1;
    p.I2RES(i) = NRESN(i);
    p.J1RES(i) = 0;
    p.J2RES(i) = 0;
    p.NEQV(i) = 0;
    p.NRES(i) = NRESN(i);
    p.FID(i) = 0.0f;
    p.EVALUE(i) = 0.0;
  }
}

}  // namespace ALN_TO_PROF_MODULE

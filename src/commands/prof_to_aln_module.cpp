// prof_to_aln: writes the alignment entries (codes, types, residue ranges,
// one-letter codes and residue indices by position) from the profile rows;
// a chain break shows in the one-letter codes but is no residue.
#include "commands/prof_to_aln_module.h"

#include <algorithm>
#include <string>
#include <vector>

#include "definitions/align_common.h"
#include "definitions/residues_common.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace PROF_TO_ALN_MODULE {

void PROF_TO_ALN(int report, TYPES::STRVARS& codes, TYPES::STRVARS& atom_files, int& nentries, int& nalign,
                 const velk::ProfileRef& p, bool append) {
  using namespace ALIGN_COMMON;
  constexpr std::string_view tag = "prof_to_aln";
  const int nprof = p.NSEQ, npos = p.NPOS;
  // 1. First new entry, total entries and alignment length.
  const int f = append ? ALLOC_ROUTINES::GETDIM1STRVARS(codes) + 1 : 1;
  const int t = f - 1 + nprof;
  const int l0 = nalign;
  const int l = append ? std::max(npos, nalign) : npos;
  // 2. Room for t entries and l positions.
  ALLOC_ROUTINES::UPDATE_MAXSEQ(report, t);
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(report, l, 0, 1.0f);
  if (IALN.extent(1) < l || IALN.extent(2) < t || NRESN.extent() < t) return;  // refused (reported)
  NALN = l;
  const std::string gap = ATOM_RESIDUE_ROUTINES::INT2CHR(RESIDUES_COMMON::IGAPTYP);
  // 3. Existing entries padded with gaps up to the new length.
  if (append && l > l0) {
    for (int e = 1; e <= f - 1; ++e) {
      for (int j = std::max(l0, 0) + 1; j <= l; ++j) {
        IALN(j, e) = 0;
        velk::assign_field(CALN(j, e), gap);
      }
    }
  }
  // 4. Entry codes and atom-file codes.
  std::vector<std::string> names;
  for (int k = 1; k <= nprof; ++k) names.push_back(velk::fit(p.CODE(k), 40));
  ALLOC_ROUTINES::SET11STRVARS(codes, f, t, names, tag);
  ALLOC_ROUTINES::SET11STRVARS(atom_files, f, t, names, tag);
  // 5. The alignment exists now, without comments.
  NOALN = false;
  NCOMMENT = 0;
  for (int i = f; i <= t; ++i) {
    const int k = i - f + 1;
    // 6. Header fields.
    velk::assign_field(ATMFULL(i), names[static_cast<std::size_t>(k - 1)]);
    velk::assign_field(SOURCE(i), "");
    velk::assign_field(NAME(i), "");
    RESOL(i) = -1.0f;
    RFACTR(i) = -1.0f;
    velk::assign_field(ALNCHN(1, i), "");
    velk::assign_field(ALNCHN(2, i), "");
    // 7. Type, range and residues.
    velk::assign_field(PROTTYP(i), velk::eq_trim(p.PROTTYP(k), "X") ? "structure" : "sequence");
    std::string r1(5, ' '), r2(5, ' ');
    STRING_ROUTINES::I_STR(p.J1RES(k), r1, 5);
    STRING_ROUTINES::I_STR(p.J2RES(k), r2, 5);
    velk::assign_field(RANGE(1, i), r1);
    velk::assign_field(RANGE(2, i), r2);
    for (int j = 1; j <= l; ++j) {
      IALN(j, i) = 0;
      velk::assign_field(CALN(j, i), gap);
    }
    int r = 0;
    for (int j = 1; j <= npos; ++j) {
      const int c = p.PROFILE(j, k);
      const std::string ch = ATOM_RESIDUE_ROUTINES::INT2CHR(c);
      velk::assign_field(CALN(j, i), ch);
      if (c != RESIDUES_COMMON::IGAPTYP && c != RESIDUES_COMMON::IBRKTYP) {
        ++r;
        velk::assign_field(CCALN(r, i), ch);
        IALN(j, i) = r;
        INVALN(r, i) = j;
        IRESTYPN(r, i) = c;
      }
    }
    NRESN(i) = r;
    // 8. One segment over the whole entry.
    velk::assign_field(SEGIDN(1, i), "");
    NSEGMN(i) = 1;
    IRESS1N(1, i) = 1;
    IRESS2N(1, i) = r;
  }
  // 9. Entry lists and counts.
  ALLOC_ROUTINES::SETDIM1STRVARS(codes, t, tag);
  ALLOC_ROUTINES::SETDIM1STRVARS(atom_files, t, tag);
  nentries = t;
  nalign = l;
}

}  // namespace PROF_TO_ALN_MODULE

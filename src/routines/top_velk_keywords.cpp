// Keyword routines of the command front-ends: per-entry keyword list sizes
// and residue ranges from residue identifiers or alignment entry codes.
#include "routines/atom_residue_routines.h"
#include "routines/top_velk_keywords.h"

#include <algorithm>

#include "commands/read_alignment_module.h"
#include "definitions/top_common.h"
#include "routines/alloc_routines.h"
#include "routines/getdata_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace TOP_VELK_ROUTINES {

namespace {

// A word that names an alignment entry: not blank, not "!...", no ":".
bool is_entry_code(std::string_view w) {
  const std::string_view t = velk::trimmed(w);
  const std::size_t b = t.find_first_not_of(' ');
  if (b == std::string_view::npos) return false;
  return t[b] != '!' && t.find(':') == std::string_view::npos;
}

}  // namespace

void UPDCOD(int n, int selector) {
  auto& strs = TOP_COMMON::VARS.STRS.DAT;
  auto& ints = TOP_COMMON::VARS.INTS.DAT;
  const int s1 = selector == 1 ? 37 : 78, s2 = selector == 1 ? 36 : 60, iv = selector == 1 ? 49 : 77;
  // A store without these variables (no command table read) has nothing to
  // resize.
  for (int s : {s1, s2})
    if (strs.allocated() && s <= strs.ubound()) ALLOC_ROUTINES::SETDIM1STRVARS(strs(s), n, "updcod");
  if (ints.allocated() && iv <= ints.ubound()) {
    TYPES::INTVARS& v = ints(iv);
    if (v.NVAL < 1) ALLOC_ROUTINES::SETDIM1INTVARS(v, 1, "updcod");
    if (v.VAL.allocated() && v.VAL.ubound() >= 1) v.VAL(1) = n;
  }
}

void GET_NALN(int unit, std::string_view dirs, std::span<const std::string> codes, int n, bool sw1, bool sw2, bool sw3,
              std::span<std::string> full, int& maxres) {
  // 1. The atom files of the codes.
  GETDATA_ROUTINES::ATMDEF(n, codes, dirs, full, 1);
  // 2-3. The largest residue count over the whole files.
  maxres = 0;
  for (int e = 1; e <= n; ++e) {
    int nres = 0, ierr = 0;
    const std::string rng[2] = {"FIRST", "END  "}, chn[2] = {"@", " "};
    READ_ALIGNMENT_MODULE::RDSEQPDB(unit, full[e - 1], 0, nres, {}, {}, {}, rng, chn, sw1, sw2, sw3, ierr, true);
    if (ierr > 0) IO_ROUTINES::WRTMSG(378, "get_naln", {.I1 = ierr});
    maxres = std::max(maxres, nres);
  }
}

void GETCHNRNG(std::string_view first, std::string_view last, bool noaln, std::span<const std::string> codes,
               std::span<const std::string> texts, std::span<const std::string> ranges,
               std::span<const std::string> chains, int nentries, std::span<std::string> rng,
               std::span<std::string> chnrng, std::string& companion, std::span<const std::string> RESNUM,
               std::span<const std::string> CHAIN, int NRES) {
  // 1. The last word as an entry code names the companion text.
  if (is_entry_code(last)) {
    const int k = STRING_ROUTINES::IFIND2WORD(last, codes, nentries);
    if (k < 1) {
      IO_ROUTINES::WRTMSG(592, "getchnrng", {.S1 = velk::trimmed(last)});
    } else {
      velk::assign_field(companion, texts[k - 1]);
    }
  }

  // 2. The first word as an entry code: the range is the entry's.
  if (is_entry_code(first)) {
    if (noaln) IO_ROUTINES::WRTMSG(592, "getchnrng", {.S1 = velk::trimmed(first)});
    const int k = STRING_ROUTINES::IFIND2WORD(first, codes, nentries);
    if (k < 1) {
      IO_ROUTINES::WRTMSG(592, "getchnrng", {.S1 = velk::trimmed(first)});
      return;
    }
    for (int b = 0; b < 2; ++b) {
      velk::assign_field(rng[b], ranges[2 * (k - 1) + b]);
      velk::assign_field(chnrng[b], chains[2 * (k - 1) + b]);
    }
    return;
  }

  // 3. Residue identifiers, parsed against the model's residues.
  const std::string_view words[2] = {first, last};
  for (int b = 0; b < 2; ++b) {
    std::string number(20, ' ');
    ATOM_RESIDUE_ROUTINES::RESPARSE2(words[b], RESNUM, CHAIN, NRES, number, chnrng[b]);
    velk::assign_field(rng[b], std::string_view(number).substr(0, 5));
  }
}

}  // namespace TOP_VELK_ROUTINES

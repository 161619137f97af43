// EXPAND_ALIGNMENT_MODULE: model entries added to the alignment as copies
// of its last entry.
#include "commands/expand_alignment_module.h"

#include <algorithm>
#include <string>
#include <vector>

#include "definitions/align_common.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace EXPAND_ALIGNMENT_MODULE {

// Validates the two counter ranges, the start offset and the room available, and returns with a
// message before anything is written if one of them fails. It then takes a snapshot of the last
// entry, sets both code lists to their final length, and walks the counters with j fastest,
// writing one copy per pair into consecutive entries of the shared alignment arrays.
void EXPAND_ALIGNMENT(TYPES::STRVARS& codes, TYPES::STRVARS& atmcodes, int i1, int i2, int j1, int j2, int o,
                      std::string_view s4, std::string_view s6, std::string_view s17, int MAXSEQ) {
  using namespace ALIGN_COMMON;
  constexpr std::string_view tag = "expand_alignment";
  if (!(i2 >= i1 && j2 >= j1 && i2 >= 0 && j2 >= 0)) {
    const int r[4] = {i1, i2, j1, j2};
    IO_ROUTINES::WRTMSG(354, tag, {.i1 = std::span<const int>(r, 4)});
    return;
  }
  const int n = ALLOC_ROUTINES::GETDIM1STRVARS(codes);
  // The first entry written is n - o: with n = 5, o = -1 appends from entry 6, o = 0 starts by
  // replacing entry 5, and o = 4 starts at entry 1.
  if (n < 1 || o < -1 || o > n - 1) {
    IO_ROUTINES::WRTMSG(972, tag, {.I1 = n, .I2 = o});
    return;
  }
  const long long t = static_cast<long long>(i2 - i1 + 1) * (j2 - j1 + 1);
  // This is also the index of the last entry written: n = 5, o = -1 and 2 x 3 models give 11,
  // filling entries 6 to 11.
  const long long total = t + n - o - 1;
  const int cap = std::min({MAXSEQ, IALN.extent(2), PROTTYP.extent()});
  if (total > cap) {
    IO_ROUTINES::WRTMSG(355, tag, {.I1 = static_cast<int>(std::min<long long>(total, 2147483647)), .I2 = cap});
    return;
  }

  // The pattern: entry n as it is before any entry is written.
  const std::string root = velk::fit(ALLOC_ROUTINES::GETDIM1STRVARS(codes) >= n ? codes.VAL(n) : "", 150);
  // Local copies are needed because for o >= 0 the loop below can overwrite entry n while later
  // copies still depend on it.
  const int ncol = std::max(NALN, 0);
  std::vector<int> ialn(static_cast<std::size_t>(ncol)), invaln(ialn), restyp(ialn);
  std::vector<std::string> caln(static_cast<std::size_t>(ncol)), ccaln(caln);
  // p counts positions for IALN, CALN and CCALN but residues for INVALN and IRESTYPN; one bound
  // serves both, since a sequence has no more residues than positions.
  for (int p = 1; p <= ncol; ++p) {
    const auto q = static_cast<std::size_t>(p - 1);
    ialn[q] = IALN(p, n);
    caln[q] = CALN(p, n);
    ccaln[q] = CCALN(p, n);
    invaln[q] = INVALN(p, n);
    restyp[q] = IRESTYPN(p, n);
  }
  const std::string rng1 = RANGE(1, n), rng2 = RANGE(2, n), chn1 = ALNCHN(1, n), chn2 = ALNCHN(2, n);
  const int nres = NRESN(n);

  // The new length can be below n, so root has to be read before this call.
  ALLOC_ROUTINES::SETDIM1STRVARS(codes, static_cast<int>(total), tag);
  ALLOC_ROUTINES::SETDIM1STRVARS(atmcodes, static_cast<int>(total), tag);
  int k = n - o - 1;
  for (int i = i1; i <= i2; ++i) {
    for (int j = j1; j <= j2; ++j) {
      ++k;
      std::string code = velk::fit("DEFAULT", 150);
      IO_ROUTINES::GENNAM2(velk::trimmed(root), "_", "_", i, j, code, "");
      ALLOC_ROUTINES::SET1STRVARS(codes, k, velk::trimmed(code), tag);
      std::string file = velk::fit("DEFAULT", 150);
      IO_ROUTINES::GENNAM2(s4, s6, ".B", i, j, file, s17);
      ALLOC_ROUTINES::SET1STRVARS(atmcodes, k, velk::trimmed(file), tag);
      velk::assign_field(PROTTYP(k), "structureM");
      RANGE(1, k) = rng1;
      ALNCHN(1, k) = chn1;
      RANGE(2, k) = rng2;
      ALNCHN(2, k) = chn2;
      velk::assign_field(NAME(k), "model");
      velk::assign_field(SOURCE(k), "model");
      RESOL(k) = -1.0f;
      RFACTR(k) = -1.0f;
      NSEGMN(k) = 1;
      IRESS1N(1, k) = 1;
      NRESN(k) = nres;
      IRESS2N(1, k) = nres;
      for (int p = 1; p <= ncol; ++p) {
        const auto q = static_cast<std::size_t>(p - 1);
        IALN(p, k) = ialn[q];
        CALN(p, k) = caln[q];
        CCALN(p, k) = ccaln[q];
        INVALN(p, k) = invaln[q];
        IRESTYPN(p, k) = restyp[q];
      }
    }
  }
}

}  // namespace EXPAND_ALIGNMENT_MODULE

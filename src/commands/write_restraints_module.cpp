// WRITE_RESTRAINTS_MODULE: the native restraint-file writer.  Layout of a
// native "R" line: "R", blank, seven descriptor fields I4, blank, per atom I5
// and a blank, two more blanks, then per parameter F9.4 (or G14.4 on a line
// with a value >= 100000 or <= -10000) and a blank, the last blank dropped.
// "E" lines: the pair, I6 each; "P" lines: index, kind, count, atoms, I6 each.
#include "commands/write_restraints_module.h"

#include <algorithm>
#include <string>

#include "definitions/pseudo_common.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace WRITE_RESTRAINTS_MODULE {

namespace {
constexpr int kMaxRecl = 16384;  // longest restraint line
constexpr int kSplineForm = 10;
}  // namespace

bool BIGNUMB(std::span<const float> X, int N) {
  for (int i = 0; i < N; ++i)
    if (X[static_cast<std::size_t>(i)] >= 100000.0f || X[static_cast<std::size_t>(i)] <= -10000.0f) return true;
  return false;
}

void WRCSRS2(int IU, std::string_view FNAME, std::span<int> ITCSR, int LD, std::span<const int> INDATM,
             std::span<const float> PCSR, int, std::span<const int> IATM, std::span<const int> IPCSR, int, int,
             std::span<const int> INDCSR, int NICSR, std::span<const int> IEXCL, int NEXCL, int NPSEUDO,
             std::span<const int> IPSTYP, int, std::span<const int> IPSD, std::span<const int> NPSDEF,
             std::span<const int> INDPSD, std::span<const int> IATPSD) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(IU, FNAME, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;
  velk::units::write_line(IU, "VELKORAN5 VERSION: VELKORAN FORMAT");
  for (int j = 1; j <= NICSR; ++j) {
    const int i = INDCSR[j - 1];
    const std::size_t col = static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(LD);
    // A spline goes out without its second derivatives; the count in the
    // store is restored after the line is built.
    const int saved = ITCSR[col + 5];
    if (ITCSR[col] == kSplineForm) ITCSR[col + 5] -= ITCSR[col + 1];
    const int na = ITCSR[col + 4], np = ITCSR[col + 5];
    const std::span<const float> prm = PCSR.subspan(static_cast<std::size_t>(IPCSR[i - 1] - 1),
                                                    static_cast<std::size_t>(std::max(np, 0)));
    const bool big = BIGNUMB(prm, np);
    std::string l = "R ";
    for (int f = 0; f < 7; ++f) l += velk::fmt_I(ITCSR[col + static_cast<std::size_t>(f)], 4);
    l += " ";
    for (int a = 0; a < na; ++a) l += velk::fmt_I(INDATM[static_cast<std::size_t>(IATM[i - 1] - 1 + a)], 5) + " ";
    l += "   ";
    for (int p = 0; p < np; ++p)
      l += (big ? velk::fmt_G(prm[static_cast<std::size_t>(p)], 14, 4) : velk::fmt_F(prm[static_cast<std::size_t>(p)], 9, 4)) + " ";
    l.pop_back();
    ITCSR[col + 5] = saved;
    if (l.size() > static_cast<std::size_t>(kMaxRecl)) {
      // No line is written in place of one that does not fit the record.
      IO_ROUTINES::WRTMSG(223, "wrcsrs2", {.I1 = static_cast<int>(l.size()), .I2 = kMaxRecl, .S1 = "MAX_RECL"});
      continue;
    }
    velk::units::write_line(IU, l);
  }
  for (int k = 1; k <= NEXCL; ++k)
    velk::units::write_line(IU, "E " + velk::fmt_I(IEXCL[static_cast<std::size_t>(2 * k - 2)], 6) +
                                    velk::fmt_I(IEXCL[static_cast<std::size_t>(2 * k - 1)], 6));
  for (int k = 1; k <= NPSEUDO; ++k) {
    std::string l = "P " + velk::fmt_I(IATPSD[k - 1], 6) + velk::fmt_I(IPSTYP[k - 1], 6) + velk::fmt_I(NPSDEF[k - 1], 6);
    for (int a = 0; a < NPSDEF[k - 1]; ++a) l += velk::fmt_I(INDPSD[static_cast<std::size_t>(IPSD[k - 1] - 1 + a)], 6);
    velk::units::write_line(IU, l);
  }
  velk::units::close(IU);
}

void WRITE_RESTRAINTS(int IU, std::string_view FNAME, std::string_view layout) {
  using namespace RESTR_COMMON;
  using namespace PSEUDO_COMMON;
  if (STRING_ROUTINES::STRGIN(layout, "USER")) {
    // The user layout has no writer in this build.
    IO_ROUTINES::WRTMSG(944, "wrcsrs", {.S1 = FNAME});
    return;
  }
  WRCSRS2(IU, FNAME, {ITCSR.data(), ITCSR.size()}, RESTRAINT_CONSTANTS::NCSRDESC, {INDATM.data(), INDATM.size()},
          {PCSR.data(), PCSR.size()}, NCSR, {IATM.data(), IATM.size()}, {IPCSR.data(), IPCSR.size()}, NATMCNS,
          NPRMCNS, {INDCSR.data(), INDCSR.size()}, NICSR, {IEXCL.data(), IEXCL.size()}, NEXCL, NPSEUDO,
          {IPSTYP.data(), IPSTYP.size()}, NPSDATM, {IPSD.data(), IPSD.size()}, {NPSDEF.data(), NPSDEF.size()},
          {INDPSD.data(), INDPSD.size()}, {IATPSD.data(), IATPSD.size()});
}

}  // namespace WRITE_RESTRAINTS_MODULE

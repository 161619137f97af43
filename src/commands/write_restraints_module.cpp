// WRITE_RESTRAINTS_MODULE: the restraint-file writers.  User "R" line: the
// descriptor, four blanks, the parameters, then 12-column atom identifiers
// (name:residue:chain, the residue number without blanks), each followed by
// a blank.  Layout of a
// native "R" line: "R", blank, seven descriptor fields I4, blank, per atom I5
// and a blank, three blanks, then per parameter F9.4 (or G14.4 on a line
// with a value >= 100000 or <= -10000) and a blank, the last blank dropped.
// "E" lines: the pair, I6 each; "P" lines: index, kind, count, atoms, I6 each.
#include "commands/write_restraints_module.h"

#include <algorithm>
#include <string>

#include "definitions/model_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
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

namespace {

// The descriptor and parameter parts of an "R" line, appended to a line
// being built: "R " and the seven I4 fields; per parameter F9.4 or G14.4
// and a blank.  A spline goes out without its second derivatives: its
// field 6 and parameter count are lowered.
int r_count(std::span<const int> ITCSR, std::size_t col) {
  return ITCSR[col] == kSplineForm ? ITCSR[col + 5] - ITCSR[col + 1] : ITCSR[col + 5];
}

void append_r_head(std::string& l, std::span<const int> ITCSR, std::size_t col) {
  l += "R ";
  for (std::size_t f = 0; f < 7; ++f) velk::append_I(l, f == 5 ? r_count(ITCSR, col) : ITCSR[col + f], 4);
}

void append_r_prms(std::string& l, std::span<const int> ITCSR, std::size_t col, std::span<const float> PCSR,
                   int first) {
  const int np = std::max(r_count(ITCSR, col), 0);
  const auto prm = PCSR.subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(np));
  const bool big = BIGNUMB(prm, np);
  for (const float v : prm) {
    if (big)
      l += velk::fmt_G(v, 14, 4);
    else
      velk::append_F(l, v, 9, 4);
    l += ' ';
  }
}

// Writes the line without its last blank, or message 223 when it is longer
// than the record (no line is written in its place).
void put_r_line(int IU, std::string& l, std::string_view tag) {
  if (!l.empty() && l.back() == ' ') l.pop_back();
  if (l.size() > static_cast<std::size_t>(kMaxRecl)) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = static_cast<int>(l.size()), .I2 = kMaxRecl, .S1 = "MAX_RECL"});
    return;
  }
  velk::units::write_line(IU, l);
}

void put_pairs_and_pseudo_atoms(int IU, std::span<const int> IEXCL, int NEXCL, int NPSEUDO,
                                std::span<const int> IPSTYP, std::span<const int> IPSD,
                                std::span<const int> NPSDEF, std::span<const int> INDPSD,
                                std::span<const int> IATPSD) {
  for (int k = 1; k <= NEXCL; ++k)
    velk::units::write_line(IU, "E " + velk::fmt_I(IEXCL[static_cast<std::size_t>(2 * k - 2)], 6) +
                                    velk::fmt_I(IEXCL[static_cast<std::size_t>(2 * k - 1)], 6));
  for (int k = 1; k <= NPSEUDO; ++k) {
    std::string l = "P " + velk::fmt_I(IATPSD[k - 1], 6) + velk::fmt_I(IPSTYP[k - 1], 6) + velk::fmt_I(NPSDEF[k - 1], 6);
    for (int a = 0; a < NPSDEF[k - 1]; ++a) l += velk::fmt_I(INDPSD[static_cast<std::size_t>(IPSD[k - 1] - 1 + a)], 6);
    velk::units::write_line(IU, l);
  }
}

bool open_for_writing(int IU, std::string_view FNAME) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(IU, FNAME, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  return ios == IO_ROUTINES::OPEN_OK;
}

}  // namespace

void WRCSRS2(int IU, std::string_view FNAME, std::span<int> ITCSR, int LD, std::span<const int> INDATM,
             std::span<const float> PCSR, int, std::span<const int> IATM, std::span<const int> IPCSR, int, int,
             std::span<const int> INDCSR, int NICSR, std::span<const int> IEXCL, int NEXCL, int NPSEUDO,
             std::span<const int> IPSTYP, int, std::span<const int> IPSD, std::span<const int> NPSDEF,
             std::span<const int> INDPSD, std::span<const int> IATPSD) {
  if (!open_for_writing(IU, FNAME)) return;
  velk::units::write_line(IU, "VELKORAN5 VERSION: VELKORAN FORMAT");
  std::string l;
  for (int j = 1; j <= NICSR; ++j) {
    const int i = INDCSR[j - 1];
    const std::size_t col = static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(LD);
    l.clear();
    append_r_head(l, ITCSR, col);
    l += ' ';
    for (int a = 0; a < ITCSR[col + 4]; ++a) {
      velk::append_I(l, INDATM[static_cast<std::size_t>(IATM[i - 1] - 1 + a)], 5);
      l += ' ';
    }
    l += "   ";
    append_r_prms(l, ITCSR, col, PCSR, IPCSR[i - 1]);
    put_r_line(IU, l, "wrcsrs2");
  }
  put_pairs_and_pseudo_atoms(IU, IEXCL, NEXCL, NPSEUDO, IPSTYP, IPSD, NPSDEF, INDPSD, IATPSD);
  velk::units::close(IU);
}

void WRCSRS1(int IU, std::string_view FNAME, std::span<int> ITCSR, int LD, std::span<const int> INDATM,
             std::span<const float> PCSR, int, std::span<const int> IATM, std::span<const int> IPCSR, int, int,
             std::span<const int> INDCSR, int NICSR, std::span<const int> IEXCL, int NEXCL, int NPSEUDO,
             std::span<const int> IPSTYP, int, std::span<const int> IPSD, std::span<const int> NPSDEF,
             std::span<const int> INDPSD, std::span<const int> IATPSD, std::span<const std::string> ATMNAM,
             std::span<const std::string> RESNUM, std::span<const int> IRESATM, std::span<const std::string> CHAIN,
             int NATM, int NRES) {
  if (!open_for_writing(IU, FNAME)) return;
  // Atom a's identifier; a pseudo atom NATM + k is "PSD" in the residue of
  // its first defining atom.  An index the model does not hold gives blanks.
  auto identifier = [&](int a) {
    std::string name = "PSD";
    if (a > NATM && a <= NATM + NPSEUDO && NPSDEF[a - NATM - 1] >= 1) {
      a = INDPSD[static_cast<std::size_t>(IPSD[a - NATM - 1] - 1)];
    } else if (a >= 1 && a <= NATM) {
      name = std::string(velk::trimmed(ATMNAM[static_cast<std::size_t>(a - 1)]));
    } else {
      return std::string(12, ' ');
    }
    if (a < 1 || a > NATM) return std::string(12, ' ');
    const int r = IRESATM[static_cast<std::size_t>(a - 1)];
    if (r < 1 || r > NRES) return std::string(12, ' ');
    // The residue number without its leading blanks too: the reader takes
    // the identifiers as blank-separated words, and "CA:   1:A" would read
    // as two words that name no atom.
    std::string number = RESNUM[static_cast<std::size_t>(r - 1)];
    STRING_ROUTINES::LJUST(number);
    return velk::fit(ATOM_RESIDUE_ROUTINES::ATMRESCHN(name, number, CHAIN[static_cast<std::size_t>(r - 1)]), 12);
  };
  velk::units::write_line(IU, "VELKORAN5 VERSION: USER FORMAT");
  for (int j = 1; j <= NICSR; ++j) {
    const int i = INDCSR[j - 1];
    const std::size_t col = static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(LD);
    std::string l;
    append_r_head(l, ITCSR, col);
    l += "    ";
    append_r_prms(l, ITCSR, col, PCSR, IPCSR[i - 1]);
    for (int a = 0; a < ITCSR[col + 4]; ++a)
      l += identifier(INDATM[static_cast<std::size_t>(IATM[i - 1] - 1 + a)]) + " ";
    put_r_line(IU, l, "wrcsrs1");
  }
  put_pairs_and_pseudo_atoms(IU, IEXCL, NEXCL, NPSEUDO, IPSTYP, IPSD, NPSDEF, INDPSD, IATPSD);
  velk::units::close(IU);
}

void WRITE_RESTRAINTS(int IU, std::string_view FNAME, std::string_view layout) {
  using namespace RESTR_COMMON;
  using namespace PSEUDO_COMMON;
  if (STRING_ROUTINES::STRGIN(layout, "USER")) {
    using namespace MODEL_COMMON;
    WRCSRS1(IU, FNAME, {ITCSR.data(), ITCSR.size()}, RESTRAINT_CONSTANTS::NCSRDESC, {INDATM.data(), INDATM.size()},
            {PCSR.data(), PCSR.size()}, NCSR, {IATM.data(), IATM.size()}, {IPCSR.data(), IPCSR.size()}, NATMCNS,
            NPRMCNS, {INDCSR.data(), INDCSR.size()}, NICSR, {IEXCL.data(), IEXCL.size()}, NEXCL, NPSEUDO,
            {IPSTYP.data(), IPSTYP.size()}, NPSDATM, {IPSD.data(), IPSD.size()}, {NPSDEF.data(), NPSDEF.size()},
            {INDPSD.data(), INDPSD.size()}, {IATPSD.data(), IATPSD.size()}, {ATMNAM.data(), ATMNAM.size()},
            {RESNUM.data(), RESNUM.size()}, {IRESATM.data(), IRESATM.size()}, {CHAIN.data(), CHAIN.size()},
            std::min<int>(NATM, static_cast<int>(std::min(ATMNAM.size(), IRESATM.size()))),
            std::min<int>(NRES, static_cast<int>(std::min(RESNUM.size(), CHAIN.size()))));
    return;
  }
  WRCSRS2(IU, FNAME, {ITCSR.data(), ITCSR.size()}, RESTRAINT_CONSTANTS::NCSRDESC, {INDATM.data(), INDATM.size()},
          {PCSR.data(), PCSR.size()}, NCSR, {IATM.data(), IATM.size()}, {IPCSR.data(), IPCSR.size()}, NATMCNS,
          NPRMCNS, {INDCSR.data(), INDCSR.size()}, NICSR, {IEXCL.data(), IEXCL.size()}, NEXCL, NPSEUDO,
          {IPSTYP.data(), IPSTYP.size()}, NPSDATM, {IPSD.data(), IPSD.size()}, {NPSDEF.data(), NPSDEF.size()},
          {INDPSD.data(), INDPSD.size()}, {IATPSD.data(), IATPSD.size()});
}

}  // namespace WRITE_RESTRAINTS_MODULE

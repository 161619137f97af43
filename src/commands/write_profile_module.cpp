// write_profile: the text profile file (six header lines, then one line per
// sequence: I5,1X,A40,1X,A1,1X,7(I5,1X),F5.0,1X,G10.2,1X and one letter per
// position from column 109) and the binary form (records framed by their
// lengths: counts, settings, then one record of 85 + NPOS bytes per
// sequence).
#include "commands/write_profile_module.h"

#include <algorithm>
#include <string>

#include "definitions/residues_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"
#include "support/unformatted.h"

namespace WRITE_PROFILE_MODULE {

// Finds the smallest and largest cell and tests only those two, so a profile with many bad cells
// gives one message, not one per cell. An empty profile returns true before PROFILE(1, 1) is read,
// since that cell need not exist.
bool check_residue_range(const velk::ProfileRef& p, std::string_view tag) {
  if (p.NPOS < 1 || p.NSEQ < 1) return true;
  int lo = p.PROFILE(1, 1), hi = lo;
  for (int j = 1; j <= p.NSEQ; ++j) {
    for (int i = 1; i <= p.NPOS; ++i) {
      lo = std::min(lo, p.PROFILE(i, j));
      hi = std::max(hi, p.PROFILE(i, j));
    }
  }
  // The gap type itself is a legal cell value. A single 0 makes lo 0 and fails the test, whatever
  // the other cells hold.
  if (lo > 0 && hi <= RESIDUES_COMMON::IGAPTYP) return true;
  IO_ROUTINES::WRTMSG(652, tag);
  return false;
}

void WRITE_PROFILE(int unit, std::string_view fname, const velk::ProfileRef& p, int niter, float gap1, float gap2,
                   float offset, std::string_view format, std::string_view rrfile) {
  // A format without the word is not an error: it selects the text form.
  if (STRING_ROUTINES::STRGIN(format, "binary"))
    WRITE_PROFILE_BINARY(unit, fname, p, niter, gap1, gap2, offset, rrfile);
  else
    WRITE_PROFILE_TEXT(unit, fname, p, niter, gap1, gap2, offset, rrfile);
}

namespace {
// The status is the caller's choice, as the two forms open their files differently. On false both
// writers return at once, without writing to the unit or closing it.
bool open_out(int unit, std::string_view fname, std::string_view status, std::string_view form) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, velk::trimmed(fname), status, "SEQUENTIAL", form, 3, 1, ios, compressed);
  return ios == IO_ROUTINES::OPEN_OK;
}

// Residues of sequence j in position order, gaps included. The max matters because a negative NPOS
// cast to size_t would ask for an enormous reserve.
std::string letters(const velk::ProfileRef& p, int j) {
  std::string s;
  s.reserve(static_cast<std::size_t>(std::max(p.NPOS, 0)));
  for (int i = 1; i <= p.NPOS; ++i) s += ATOM_RESIDUE_ROUTINES::INT2CHR(p.PROFILE(i, j));
  return s;
}
}  // namespace

void WRITE_PROFILE_TEXT(int unit, std::string_view fname, const velk::ProfileRef& p, int niter, float gap1,
                        float gap2, float offset, std::string_view rrfile) {
  constexpr std::string_view tag = "write_profile_text";
  // A profile the text lines cannot carry is refused before the file is
  // touched; the binary form has no such limit.
  if (p.NPOS > MAX_TEXT_POSITIONS || p.NSEQ > MAX_TEXT_SEQUENCES) {
    IO_ROUTINES::WRTMSG(993, tag, {.I1 = p.NPOS, .I2 = p.NSEQ});
    return;
  }
  if (!open_out(unit, fname, "UNKNOWN", "FORMATTED")) return;
  // The result is not used: an out-of-range cell is reported and the file is still written.
  check_residue_range(p, tag);
  using velk::fmt_F, velk::fmt_I;
  namespace U = velk::units;
  U::write_line(unit, "# Number of sequences: " + fmt_I(p.NSEQ, 6));
  U::write_line(unit, "# Length of profile  : " + fmt_I(p.NPOS, 6));
  U::write_line(unit, "# N_PROF_ITERATIONS  : " + fmt_I(niter, 6));
  U::write_line(unit, "# GAP_PENALTIES_1D   : " + fmt_F(gap1, 8, 1) + fmt_F(gap2, 8, 1));
  U::write_line(unit, "# MATRIX_OFFSET      : " + fmt_F(offset, 6, 1));
  U::write_line(unit, "# RR_FILE            : " + std::string(velk::trimmed(rrfile)));
  for (int j = 1; j <= p.NSEQ; ++j) {
    // The fixed part is 108 characters: 5+1+40+1+1+1 = 49 here, 7 x 6 = 42 for the integers, and
    // 5+1+10+1 = 17 for the two reals. Changing a width moves the residues from column 109 and
    // alters the limit behind MAX_TEXT_POSITIONS.
    std::string line = fmt_I(j, 5) + " " + velk::fit(p.CODE(j), 40) + " " + velk::fit(p.PROTTYP(j), 1) + " ";
    for (int v : {p.ITER(j), p.NRES(j), p.I1RES(j), p.I2RES(j), p.J1RES(j), p.J2RES(j), p.NEQV(j)})
      line += fmt_I(v, 5) + " ";
    line += fmt_F(p.FID(j), 5, 0) + " " + velk::fmt_G(p.EVALUE(j), 10, 2) + " " + letters(p, j);
    U::write_line(unit, line);
  }
  U::close(unit);
}

void WRITE_PROFILE_BINARY(int unit, std::string_view fname, const velk::ProfileRef& p, int niter, float gap1,
                          float gap2, float offset, std::string_view rrfile) {
  namespace UF = velk::unformatted;
  if (!open_out(unit, fname, "REPLACE", "UNFORMATTED")) return;
  check_residue_range(p, "write_profile_binary");
  // One string per record; the two gap values share r4 and so go out as a single record.
  std::string r1, r2, r3, r4, r5;
  UF::put_int(r1, p.NSEQ);
  UF::put_int(r2, p.NPOS);
  UF::put_int(r3, niter);
  UF::put_real(r4, gap1);
  UF::put_real(r4, gap2);
  UF::put_real(r5, offset);
  // The && chain stops at the first failed write, and ok then keeps the sequence loop from
  // starting.
  bool ok = UF::write_record(unit, r1) && UF::write_record(unit, r2) && UF::write_record(unit, r3) &&
            UF::write_record(unit, r4) && UF::write_record(unit, r5) &&
            UF::write_record(unit, velk::trimmed(rrfile));
  // Code and type with the element lengths of their arrays.
  const int lc = std::max(p.CODE.text_length(), 0), lt = std::max(p.PROTTYP.text_length(), 0);
  for (int j = 1; ok && j <= p.NSEQ; ++j) {
    std::string r;
    UF::put_int(r, j);
    r += velk::fit(p.CODE(j), lc);
    r += velk::fit(p.PROTTYP(j), lt);
    // The order of these seven integers is part of the file layout and matches the text form.
    for (int v : {p.ITER(j), p.NRES(j), p.I1RES(j), p.I2RES(j), p.J1RES(j), p.J2RES(j), p.NEQV(j)}) UF::put_int(r, v);
    UF::put_real(r, p.FID(j));
    UF::put_double(r, p.EVALUE(j));
    r += letters(p, j);
    // With a 40-character code and a 1-character type, the record is 4 + 41 + 28 + 4 + 8 = 85
    // bytes plus NPOS letters. A failure here ends the loop through its condition.
    ok = UF::write_record(unit, r);
  }
  // A file that could not be written whole is not left behind as good.
  velk::units::close(unit, !ok);
  if (!ok) IO_ROUTINES::WRTMSG(994, "write_profile_binary", {.S1 = velk::trimmed(fname)});
}

}  // namespace WRITE_PROFILE_MODULE

// read_profile: the reader of the text profile file (counts in columns
// 24-29 of the first two lines, four more header lines, then one fixed-column
// line per sequence with the residues from column 109) and of the binary
// form (length-framed records).
#include "commands/read_profile_module.h"

#include <algorithm>
#include <string>

#include "commands/write_profile_module.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"
#include "support/unformatted.h"

namespace READ_PROFILE_MODULE {

void READ_PROFILE(int unit, int report, std::string_view fname, const velk::ProfileRef& p,
                  std::string_view format) {
  if (STRING_ROUTINES::STRGIN(format, "binary"))
    READ_PROFILE_BINARY(unit, report, fname, p);
  else
    READ_PROFILE_TEXT(unit, report, fname, p);
}

namespace {

bool open_in(int unit, std::string_view fname, std::string_view form) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, velk::trimmed(fname), "OLD", "SEQUENTIAL", form, 3, 1, ios, compressed);
  return ios == IO_ROUTINES::OPEN_OK;
}

// A numeric field read with blanks ignored; an all-blank field is 0.
bool int_field(std::string_view s, int& v) {
  std::string t;
  for (char c : s)
    if (c != ' ') t += c;
  long long x = 0;
  if (!t.empty() && !velk::parse_int(t, x)) return false;
  if (x < -2147483647LL || x > 2147483647LL) return false;
  v = static_cast<int>(x);
  return true;
}
bool real_field(std::string_view s, double& v) {
  std::string t;
  for (char c : s)
    if (c != ' ') t += c;
  v = 0.0;
  return t.empty() || velk::parse_real(t, v);
}

// Sizes the store to the file, rows blank.
void size_store(int report, const velk::ProfileRef& p, int nseq, int npos) {
  p.NSEQ = p.MSEQ = nseq;
  p.NPOS = p.MPOS = npos;
  velk::resize_profile(report, p);
}

// False when the allocation routines refused a size the rows need (a
// count of 0 is reported by them and leaves nothing to store).
bool sized(const velk::ProfileRef& p, int nseq, int npos) {
  if (nseq > 0 && p.CODE.extent() < nseq) return false;
  return nseq == 0 || npos == 0 || (p.PROFILE.extent(1) >= npos && p.PROFILE.extent(2) >= nseq);
}

// The profile read so far is not kept: a half-read file leaves no profile.
void fail(int unit, std::string_view fname, const velk::ProfileRef& p, int where) {
  velk::units::close(unit);
  p.NSEQ = 0;
  p.NPOS = 0;
  IO_ROUTINES::WRTMSG(994, "read_profile", {.I1 = where, .S1 = velk::trimmed(fname)});
}

// A profile of no sequences has nothing to store or align: it is said as
// such, and the store is left empty, rather than sized to nothing.
bool empty_profile(int unit, std::string_view fname, const velk::ProfileRef& p, int nseq) {
  if (nseq > 0) return false;
  velk::units::close(unit);
  p.NSEQ = 0;
  p.NPOS = 0;
  IO_ROUTINES::WRTMSG(787, "read_profile", {.S1 = velk::trimmed(fname)});
  return true;
}

void residues(const velk::ProfileRef& p, int j, std::string_view letters) {
  for (int i = 1; i <= p.NPOS; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    p.PROFILE(i, j) = ATOM_RESIDUE_ROUTINES::ICHR2INT(k < letters.size() ? letters.substr(k, 1) : " ");
  }
}

}  // namespace

void READ_PROFILE_TEXT(int unit, int report, std::string_view fname, const velk::ProfileRef& p) {
  if (!open_in(unit, fname, "FORMATTED")) return;
  std::string line;
  // 1. The two counts, in the columns the writer uses (24-29).
  int nseq = 0, npos = 0;
  for (int k = 1; k <= 2; ++k) {
    if (velk::units::read_line(unit, line) != 0) return fail(unit, fname, p, k);
    int& n = k == 1 ? nseq : npos;
    if (!int_field(velk::cols(line, 24, 29), n) || n < 0) return fail(unit, fname, p, k);
  }
  // 2. Header lines 3-6 are settings of the run that wrote the file.
  for (int k = 3; k <= 6; ++k)
    if (velk::units::read_line(unit, line) != 0) return fail(unit, fname, p, k);
  if (empty_profile(unit, fname, p, nseq)) return;
  size_store(report, p, nseq, npos);
  if (!sized(p, nseq, npos)) return fail(unit, fname, p, 6);
  // 3. One line per sequence.
  for (int j = 1; j <= nseq; ++j) {
    if (velk::units::read_line(unit, line) != 0) return fail(unit, fname, p, 6 + j);
    // A line that ends before its last number (column 107) is cut short:
    // its blank fields would read as counts and scores of 0.
    if (velk::len_trim(line) < 107) return fail(unit, fname, p, 6 + j);
    if (static_cast<int>(line.size()) < 108 + npos) line.resize(static_cast<std::size_t>(108 + npos), ' ');
    int iv[7];
    const int first[7] = {50, 56, 62, 68, 74, 80, 86};
    double fid = 0.0, ev = 0.0;
    bool ok = true;
    for (int k = 0; k < 7; ++k) ok = ok && int_field(velk::cols(line, first[k], first[k] + 4), iv[k]);
    ok = ok && real_field(velk::cols(line, 92, 96), fid) && real_field(velk::cols(line, 98, 107), ev);
    if (!ok) return fail(unit, fname, p, 6 + j);
    velk::assign_field(p.CODE(j), velk::cols(line, 7, 46));
    velk::assign_field(p.PROTTYP(j), velk::cols(line, 48, 48));
    p.ITER(j) = iv[0];
    p.NRES(j) = iv[1];
    p.I1RES(j) = iv[2];
    p.I2RES(j) = iv[3];
    p.J1RES(j) = iv[4];
    p.J2RES(j) = iv[5];
    p.NEQV(j) = iv[6];
    p.FID(j) = static_cast<float>(fid);
    p.EVALUE(j) = ev;
    p.IPROFILE(j) = 0;
    residues(p, j, std::string_view(line).substr(108));
  }
  velk::units::close(unit);
  WRITE_PROFILE_MODULE::check_residue_range(p, "read_profile_text");
}

void READ_PROFILE_BINARY(int unit, int report, std::string_view fname, const velk::ProfileRef& p) {
  namespace UF = velk::unformatted;
  if (!open_in(unit, fname, "UNFORMATTED")) return;
  UF::Reader rd(velk::units::stream(unit));
  std::string rec;
  int counts[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    if (!rd.next(rec) || rec.size() < 4) return fail(unit, fname, p, k + 1);
    counts[k] = UF::get_int(rec, 0);
    if (counts[k] < 0) return fail(unit, fname, p, k + 1);
  }
  for (int k = 3; k <= 6; ++k)
    if (!rd.next(rec)) return fail(unit, fname, p, k);
  const int nseq = counts[0], npos = counts[1];
  if (empty_profile(unit, fname, p, nseq)) return;
  size_store(report, p, nseq, npos);
  if (!sized(p, nseq, npos)) return fail(unit, fname, p, 6);
  const auto lc = static_cast<std::size_t>(std::max(p.CODE.text_length(), 0));
  const auto lt = static_cast<std::size_t>(std::max(p.PROTTYP.text_length(), 0));
  // index, code, type, seven integers, identity, E-value, residues
  const std::size_t need = 4 + lc + lt + 7 * 4 + 4 + 8 + static_cast<std::size_t>(npos);
  for (int j = 1; j <= nseq; ++j) {
    if (!rd.next(rec) || rec.size() < need) return fail(unit, fname, p, 6 + j);
    std::size_t at = 4;
    velk::assign_field(p.CODE(j), std::string_view(rec).substr(at, lc));
    at += lc;
    velk::assign_field(p.PROTTYP(j), std::string_view(rec).substr(at, lt));
    at += lt;
    int* fields[7] = {&p.ITER(j), &p.NRES(j), &p.I1RES(j), &p.I2RES(j), &p.J1RES(j), &p.J2RES(j), &p.NEQV(j)};
    for (int* f : fields) {
      *f = UF::get_int(rec, at);
      at += 4;
    }
    p.FID(j) = UF::get_real(rec, at);
    p.EVALUE(j) = UF::get_double(rec, at + 4);
    at += 12;
    p.IPROFILE(j) = 0;
    residues(p, j, std::string_view(rec).substr(at, static_cast<std::size_t>(npos)));
  }
  velk::units::close(unit);
  WRITE_PROFILE_MODULE::check_residue_range(p, "read_profile");
}

}  // namespace READ_PROFILE_MODULE

// MDT_ROUTINES, files: the ini file, the bin library and the table file
// (text and unformatted forms), the table check and the derived
// requirements.  Text lines are read 80 characters at a time.
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "definitions/most_constants.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/mdt_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/unformatted.h"
#include "support/units.h"

namespace MDT_ROUTINES {

namespace {

// Opens an existing sequential file; the open's own message reports a
// failure.
bool open_old(int unit, const std::string& fname, std::string_view form) {
  // Callers check only the returned bool: on false nothing more is reported by them and the unit
  // is not closed, so every later failure path has to close it itself.
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, fname, "OLD", "SEQUENTIAL", form, 3, 1, ios, compressed);
  return ios == IO_ROUTINES::OPEN_OK;
}

// The next line cut or padded to 80 columns; false at the end of the file.
bool line80(int unit, std::string& line) {
  // The padding matters as much as the cut: the readers below take fixed columns and call
  // substr(7) and compare on the line, so a short line must already have its 80 columns.
  if (velk::units::read_line(unit, line) != 0) return false;
  line = velk::fit(line, 80);
  return true;
}

// `end` means the file ran out before the record was full, `bad` that a value could not be used.
// Both leave the output partly filled, so a caller may use it only after `ok`.
enum class Rec { ok, end, bad };

// A free-format record of n numbers: starts on a new line and takes as many
// lines as it needs; the rest of its last line is ignored.  A null value
// (two commas) has no earlier value to keep and would stand as 0, and a
// real beyond single precision would stand as an infinity: both make the
// record unreadable.
template <typename T>
Rec read_record(int unit, int n, std::vector<T>& out) {
  // The vector is resized and zeroed on each call, so callers can reuse one vector for records of
  // different lengths. With n = 0 no line is read and the result is ok.
  out.assign(static_cast<std::size_t>(n), T{});
  int k = 0;
  std::string line;
  while (k < n) {
    if (!line80(unit, line)) return Rec::end;
    for (const auto& v : velk::list_values(line)) {
      // This test comes before the value is looked at, so surplus items may be anything. For n =
      // 5, the lines "1 2 3" and "4 5 x" give 1 to 5, and x is never parsed.
      if (k >= n) break;
      if (v.null) return Rec::bad;
      if constexpr (std::is_same_v<T, int>) {
        long long i = 0;
        // Parsing goes through 64 bits so that a number too large for int is refused here; the
        // cast below would otherwise change its value silently.
        if (!velk::parse_int(v.text, i) || i < INT32_MIN || i > INT32_MAX) return Rec::bad;
        out[static_cast<std::size_t>(k)] = static_cast<int>(i);
      } else if constexpr (std::is_same_v<T, float>) {
        float x = 0.0f;
        if (!velk::parse_real(v.text, x)) return Rec::bad;
        out[static_cast<std::size_t>(k)] = x;
      } else {
        double x = 0.0;
        if (!velk::parse_real(v.text, x)) return Rec::bad;
        out[static_cast<std::size_t>(k)] = static_cast<T>(x);
      }
      ++k;
    }
  }
  return Rec::ok;
}

// An integer field (blanks around it allowed); false when it does not read.
bool int_field(std::string_view text, int& v) {
  // Both ends are trimmed because fields are cut from fixed columns and may be adjusted either
  // way. A blank field fails, and v is written only on success, so the caller's value survives a
  // failure.
  std::string_view t = text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  t = velk::trimmed(t);
  long long i = 0;
  if (t.empty() || !velk::parse_int(t, i) || i < INT32_MIN || i > INT32_MAX) return false;
  v = static_cast<int>(i);
  return true;
}

// The real counterpart of int_field, with the same contract: blank fails, and v is untouched
// unless the whole field reads.
bool real_field(std::string_view text, float& v) {
  std::string_view t = text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  t = velk::trimmed(t);
  // Beyond single precision is no number: it would stand as an infinity.
  float x = 0.0f;
  if (t.empty() || !velk::parse_real(t, x)) return false;
  v = x;
  return true;
}

// The number i left-adjusted in a 5-character text.
std::string left5(int i) {
  // The number is first set right-adjusted, then its leading blanks are cut and the end padded
  // again: 12 becomes "   12", then "12   ".
  std::string s = velk::fmt_I(i, 5);
  const auto p = s.find_first_not_of(' ');
  return velk::fit(p == std::string::npos ? s : s.substr(p), 5);
}

bool contains(std::string_view s, std::string_view w) { return s.find(w) != std::string_view::npos; }

// Shared exit for a failure after the open: it releases the unit and names the file. It returns
// nothing, so the caller must still return false.
void read_failed(std::string_view tag, int unit, const std::string& fname) {
  velk::units::close(unit);
  IO_ROUTINES::WRTMSG(270, tag, {.S1 = velk::trimmed(fname)});
}

}  // namespace

// ---------------------------------------------------------------------------
// Ini file

bool RDINI(int unit, const std::string& fname, FArray<int, 1>& NDATFIL, FArray<int, 1>& IDATFEAT,
           FArray<int, 1>& IKNOWN, FArray<int, 1>& IRESFEAT, FArray<int, 1>& ISYMM, FArray<int, 2>& IDATFIL, int nfeat,
           int ndata) {
  constexpr std::string_view tag = "rdini";
  if (!open_old(unit, fname, "FORMATTED")) return false;
  // Each error exit goes through this lambda, so the unit is closed before the return. f is the
  // feature being read, or 0 while still in the heading. Entries stored for earlier features stay
  // in the arrays.
  auto fail = [&](std::string_view what, int f) {
    velk::units::close(unit);
    IO_ROUTINES::WRTMSG(952, tag, {.I1 = f, .S1 = velk::trimmed(fname), .S2 = what});
    return false;
  };
  // 1. Up to and including the separator line.
  std::string line;
  // The heading may have any length and content; just the first ten columns of the separator are
  // compared, so it may be longer than that.
  do {
    if (!line80(unit, line)) return fail("no separator line", 0);
  } while (line.compare(0, 10, "----------") != 0);
  // 2. One entry per feature number.
  std::vector<int> v;
  for (int f = 1; f <= nfeat; ++f) {
    // Each entry starts with one line of free text, which is read and dropped. Without this step
    // the five integers would be looked for in that text.
    if (!line80(unit, line)) return fail("fewer entries than features", f);
    if (read_record(unit, 5, v) != Rec::ok) return fail("five integers expected", f);
    NDATFIL(f) = v[0];
    IDATFEAT(f) = v[1];
    IKNOWN(f) = v[2];
    IRESFEAT(f) = v[3];
    ISYMM(f) = v[4];
    // The count is checked before it serves as a record length and as a row limit of IDATFIL. It
    // is reset to 0 on failure because IRDDATA loops up to it and would otherwise run over rows
    // that were never filled.
    if (NDATFIL(f) > ndata || NDATFIL(f) < 0) {
      NDATFIL(f) = 0;
      return fail("data kinds outside 0..14", f);
    }
    // A feature without data kinds has no second record, so none may be read here: the next line
    // already belongs to the following feature.
    if (NDATFIL(f) > 0) {
      if (read_record(unit, NDATFIL(f), v) != Rec::ok) return fail("data kinds expected", f);
      for (int j = 1; j <= NDATFIL(f); ++j) {
        // IRDDATA uses these numbers as indices into READIN, hence the check of each one before it
        // is stored.
        if (v[static_cast<std::size_t>(j - 1)] < 1 || v[static_cast<std::size_t>(j - 1)] > ndata)
          return fail("data kind outside 1..14", f);
        IDATFIL(j, f) = v[static_cast<std::size_t>(j - 1)];
      }
    }
  }
  velk::units::close(unit);
  return true;
}

// ---------------------------------------------------------------------------
// Bin library

bool RDBIN(int unit, const std::string& fname, FArray<int, 1>& NDIMEN, int nfeat, int maxrng,
           FArray<std::string, 2>& SYMB1, FArray<std::string, 2>& SYMB2, FArray<std::string, 1>& FEATNAM,
           FArray<float, 2>& RANG1, FArray<float, 2>& RANG2, FArray<int, 1>& NDECPL, FArray<int, 1>& ITSYMB,
           int NRESCLS_G, int NMNCH2, std::string_view MNCHCLS) {
  constexpr std::string_view tag = "rdbin";
  if (!open_old(unit, fname, "FORMATTED")) return false;
  std::string line;
  std::vector<int> iv;
  std::vector<float> rv;
  // Lines that do not begin with FEATURE are skipped wherever they stand. This is what lets a
  // refused record be left with a plain `continue`: its remaining lines fall through here until
  // the next FEATURE or END.
  while (line80(unit, line)) {
    if (line.compare(0, 3, "END") == 0) break;
    if (line.compare(0, 7, "FEATURE") != 0) continue;
    // The feature number, then its name line and its two counts.
    int f = 0;
    std::vector<std::string> w(1, std::string(80, ' '));
    int nw = 0;
    STRING_ROUTINES::STR_SN3(line.substr(7), w, 1, nw);
    if (nw < 1 || !int_field(w[0], f)) {
      read_failed(tag, unit, fname);
      return false;
    }
    if (f < 1 || f > nfeat) {
      // Not stored: the record's lines are passed over as comments.
      IO_ROUTINES::WRTMSG(413, tag, {.I1 = f});
      continue;
    }
    if (!line80(unit, line)) {
      read_failed(tag, unit, fname);
      return false;
    }
    const std::string name = velk::cols(line, 1, 50);
    if (read_record(unit, 2, iv) != Rec::ok) {
      read_failed(tag, unit, fname);
      return false;
    }
    // NB counts the undefined bin too, so a feature has NB - 1 real bins. T selects how ranges and
    // texts are obtained in the switch below.
    const int NB = iv[0], T = iv[1];
    if (NB > maxrng) {
      // Not stored: the bins would not fit; its lines are passed over.
      IO_ROUTINES::WRTMSG(223, tag, {.I1 = NB, .I2 = maxrng, .S1 = "MAXRNG"});
      continue;
    }
    // Name, count and type are stored only after the size test, so a refused record leaves the
    // earlier entries of this feature as they were.
    FEATNAM(f) = name;
    NDIMEN(f) = NB;
    ITSYMB(f) = T;
    if (NB < 1) continue;
    switch (T) {
      case 0:
        // Type 0 has no lines of its own in the file: bin i covers i - 1 to i and its number is
        // its text. With NB = 4 the ranges are 0-1, 1-2, 2-3, and 3-4 for the undefined bin. A
        // value of exactly 1 goes to bin 1, as the first match wins.
        for (int i = 1; i < NB; ++i) {
          RANG1(i, f) = static_cast<float>(i - 1);
          RANG2(i, f) = static_cast<float>(i);
          SYMB1(i, f) = SYMB2(i, f) = left5(i);
        }
        SYMB1(NB, f) = SYMB2(NB, f) = velk::fit("U", 5);
        RANG1(NB, f) = static_cast<float>(NB - 1);
        RANG2(NB, f) = static_cast<float>(NB);
        break;
      case 1:
      case 2:
        // Types 1 and 2 have one line per bin, the undefined one included, with the texts in fixed
        // columns. Type 2 also has the range as the first two words of the line; type 1 leaves the
        // ranges alone.
        for (int i = 1; i <= NB; ++i) {
          if (!line80(unit, line)) {
            read_failed(tag, unit, fname);
            return false;
          }
          SYMB1(i, f) = velk::cols(line, 21, 25);
          SYMB2(i, f) = velk::cols(line, 31, 35);
          // The last line of a type 2 record supplies only texts, so its range words are not
          // required to be numbers.
          if (T == 2 && i < NB) {
            std::vector<std::string> lw(2, std::string(80, ' '));
            int n2 = 0;
            STRING_ROUTINES::STR_SN3(line, lw, 2, n2);
            float lo = 0.0f, hi = 0.0f;
            if (n2 < 2 || !real_field(lw[0], lo) || !real_field(lw[1], hi)) {
              read_failed(tag, unit, fname);
              return false;
            }
            RANG1(i, f) = lo;
            RANG2(i, f) = hi;
          }
        }
        // The undefined bin repeats the range of the last real bin. Because a search takes the
        // first match, the copy can never win over bin NB - 1. With NB = 1 there is no bin to copy
        // from.
        if (T == 2 && NB > 1) {
          RANG1(NB, f) = RANG1(NB - 1, f);
          RANG2(NB, f) = RANG2(NB - 1, f);
        }
        break;
      case 3: {
        const Rec r = read_record(unit, 2, rv);
        if (r != Rec::ok) {
          read_failed(tag, unit, fname);
          return false;
        }
        const float start = rv[0], step = rv[1];
        for (int i = 1; i < NB; ++i) {
          // Decimals for the bin texts are worked out only when none were given, and only once, as
          // the result is not 0. Dividing 1 by ten until it no longer exceeds the step gives 1 for
          // a step of 0.5 and 2 for 0.05. The limit on n ends the loop for a step of zero or less.
          if (NDECPL(f) == 0 && step < 1.0f) {
            int n = 0;
            float x = 1.0f;
            do {
              x /= 10.0f;
              ++n;
            } while (x > step && n < 40);
            NDECPL(f) = n;
          }
          // Both limits are computed from start instead of being summed up, so rounding does not
          // accumulate and the upper limit of bin i equals the lower limit of bin i + 1 without a
          // gap. Start 0 and step 0.5 give bin 3 the range 1.0 to 1.5.
          RANG1(i, f) = start + static_cast<float>(i - 1) * step;
          RANG2(i, f) = start + static_cast<float>(i) * step;
          for (auto [value, text] : {std::pair{RANG1(i, f), &SYMB1(i, f)}, std::pair{RANG2(i, f), &SYMB2(i, f)}}) {
            std::string s(5, ' ');
            // The two digit counts add up to 4, which leaves one of the five characters for the
            // decimal point.
            STRING_ROUTINES::R_STR(value, s, 4 - NDECPL(f), NDECPL(f));
            const auto p = s.find_first_not_of(' ');
            *text = velk::fit(p == std::string::npos ? std::string() : s.substr(p), 5);
          }
        }
        SYMB1(NB, f) = SYMB2(NB, f) = velk::fit("U", 5);
        break;
      }
      // An unknown type keeps the stored name and count but gets no ranges or texts; any lines it
      // has are skipped by the outer loop.
      default: break;
    }
  }
  // Reaching END and reaching the end of the file are treated alike, so a library without an END
  // line is accepted.
  velk::units::close(unit);

  // Built-in features, whatever the file holds.
  for (int f : {1, 2, 66, 67, 68, 69}) {
    // Only the texts are replaced for these features; their bin counts and ranges remain those of
    // the file.
    if (f > nfeat) continue;
    for (int i = 1; i <= 21 && i <= maxrng; ++i)
      SYMB1(i, f) = SYMB2(i, f) = velk::fit(ATOM_RESIDUE_ROUTINES::INT2CHR(i), 5);
    if (22 <= maxrng) SYMB1(22, f) = SYMB2(22, f) = velk::fit("u", 5);
  }
  for (int f : {71, 72}) {
    if (f > nfeat) continue;
    // One place is kept for the undefined bin: with maxrng = 5 and 7 classes, G is 4 and NDIMEN
    // becomes 5.
    const int G = std::min(NRESCLS_G, maxrng - 1);
    // The count follows the selected grouping and overrides the file's, so ICHKMDT will refuse a
    // table built with a different number of classes.
    NDIMEN(f) = G + 1;
    for (int i = 1; i <= G; ++i) {
      RANG1(i, f) = static_cast<float>(i - 1);
      RANG2(i, f) = static_cast<float>(i);
      SYMB1(i, f) = SYMB2(i, f) = left5(i);
    }
  }
  for (int f : {43, 44}) {
    if (f > nfeat) continue;
    // Same scheme as for the residue classes, except that the text of class i is letter i of
    // MNCHCLS; the two arguments must therefore describe the same set of classes.
    const int N = std::min(NMNCH2, maxrng - 1);
    NDIMEN(f) = N + 1;
    for (int i = 1; i <= N; ++i) {
      RANG1(i, f) = static_cast<float>(i - 1);
      RANG2(i, f) = static_cast<float>(i);
      SYMB1(i, f) = SYMB2(i, f) = velk::fit(std::string(1, velk::ch(MNCHCLS, i)), 5);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Table file

namespace {

// Bins of the last feature of the file, for the values of a table that
// carries none.
int last_feature_bins(int NFEAT2, const FArray<int, 1>& NDMEN2, const FArray<int, 1>& I1MDT,
                      const FArray<int, 1>& I2MDT, const FArray<int, 1>& IDMDT) {
  // ICHKMDT fills in missing bins only after the file has been read, so the same defaults are
  // applied here on local copies. With start, end and step all 0 and 20 bins in the file, the
  // result is (20 - 1) / 1 + 1 = 20. It is at least 1 because fake_values divides by it.
  if (NFEAT2 < 1) return 1;
  const int n = NFEAT2;
  const int first = I1MDT(n) < 1 ? 1 : I1MDT(n);
  const int last = I2MDT(n) < 1 ? NDMEN2(n) : I2MDT(n);
  const int step = IDMDT(n) < 1 ? 1 : IDMDT(n);
  return std::max(1, (last - first) / step + 1);
}

// Gives each element the same value 1/nb, so the nb elements along the last feature add up to 1,
// as in a uniform distribution: 20 bins give 0.05 each.
void fake_values(FArray<float, 1>& RMDT, int NELMS2, int nb) {
  IO_ROUTINES::WRTMSG(954, "rdmdt", {.I1 = NELMS2});
  for (int p = 1; p <= NELMS2; ++p) RMDT(p) = 1.0f / static_cast<float>(nb);
}

// Reads the 32-bit integer or real at byte at of a record; false when the
// record ends before it.
template <typename T>
bool take(const std::string& rec, std::size_t& at, T& v) {
  // On false neither v nor the position changes. The position moves on only after a successful
  // read, so calls chained with || walk through a record and stop at the first missing field.
  if (at + 4 > rec.size()) return false;
  if constexpr (std::is_same_v<T, float>)
    v = velk::unformatted::get_real(rec, at);
  else
    v = velk::unformatted::get_int(rec, at);
  at += 4;
  return true;
}

// Reads the records in their fixed order: fake flag, feature count, one record of number, bins and
// name per feature, one of start, end and step per feature, the counts, the table size, the values
// unless fake, and the PDF flag. The unit stays open on every path; RDMDT closes it.
bool read_unformatted(int unit, FArray<float, 1>& RMDT, FArray<int, 1>& NDMEN2, FArray<int, 1>& IFEAT2, int& NFEAT2,
                      int& NELMS2, int maxelems, int mfeatcorr, bool& PDFMDT, FArray<int, 1>& I1MDT,
                      FArray<int, 1>& I2MDT, FArray<int, 1>& IDMDT, int& NALNS, int& NPROTS, int& NAPROTS,
                      float& RNPOINTS, FArray<std::string, 1>& FEATNAM2) {
  constexpr std::string_view tag = "rdmdt";
  // The record reader checks each record's length against the bytes left in
  // the file, so a damaged length never sizes a buffer.
  velk::unformatted::Reader in(velk::units::stream(unit));
  std::string rec;
  std::size_t at = 0;
  std::int32_t fake = 0, n = 0, k = 0;
  // The assignment inside the call puts the position back to the start of the new record. Later
  // calls on the same record pass it unchanged and continue from there.
  if (!in.next(rec) || !take(rec, at = 0, fake)) return false;
  if (!in.next(rec) || !take(rec, at = 0, n)) return false;
  // Must precede the loops below, which use the count as the limit for arrays holding mfeatcorr
  // features.
  if (n > mfeatcorr) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = n, .I2 = mfeatcorr, .S1 = "MFEATCORR"});
    return false;
  }
  NFEAT2 = std::max(0, static_cast<int>(n));
  for (int i = 1; i <= NFEAT2; ++i) {
    std::int32_t a = 0, b = 0;
    // The leading integer k is read only to step over it; the order of the records decides i. The
    // size test makes sure that the full 50 characters of the name are there.
    if (!in.next(rec) || !take(rec, at = 0, k) || !take(rec, at, a) || !take(rec, at, b) || at + 50 > rec.size())
      return false;
    IFEAT2(i) = a;
    NDMEN2(i) = b;
    FEATNAM2(i) = rec.substr(at, 50);
  }
  for (int i = 1; i <= NFEAT2; ++i) {
    std::int32_t a = 0, b = 0, c = 0;
    if (!in.next(rec) || !take(rec, at = 0, k) || !take(rec, at, a) || !take(rec, at, b) || !take(rec, at, c))
      return false;
    I1MDT(i) = a;
    I2MDT(i) = b;
    IDMDT(i) = c;
  }
  std::int32_t na = 0, np = 0, nap = 0;
  float pts = 0.0f, check = 0.0f;
  if (!in.next(rec) || !take(rec, at = 0, na) || !take(rec, at, np) || !take(rec, at, nap) || !take(rec, at, pts) ||
      !take(rec, at, check))
    return false;
  NALNS = na;
  NPROTS = np;
  NAPROTS = nap;
  RNPOINTS = pts;
  // A mismatch between the two point counts is only reported; the table is still accepted.
  if (check != RNPOINTS) IO_ROUTINES::WRTMSG(415, tag, {.R1 = RNPOINTS, .R2 = check});
  std::int32_t ne = 0;
  if (!in.next(rec) || !take(rec, at = 0, ne)) return false;
  // A negative size has to be refused before the conversion to size_t below, where it would become
  // a huge length.
  if (ne > maxelems || ne < 0) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = ne, .I2 = maxelems, .S1 = "MAXELEMS"});
    return false;
  }
  NELMS2 = ne;
  // A fake table has no values record at all, so the next record is already the PDF flag. Trying
  // to read values here would consume it.
  if (fake != 0) {
    fake_values(RMDT, NELMS2, last_feature_bins(NFEAT2, NDMEN2, I1MDT, I2MDT, IDMDT));
  } else {
    // The values form a single record whose length is tested as a whole: 3 elements need 12 bytes.
    // After that no single read in the loop can run short, which is why its result is not checked.
    if (!in.next(rec) || rec.size() < static_cast<std::size_t>(NELMS2) * 4) {
      IO_ROUTINES::WRTMSG(953, tag, {.I1 = NELMS2});
      return false;
    }
    at = 0;
    for (int p = 1; p <= NELMS2; ++p) take(rec, at, RMDT(p));
  }
  std::int32_t pdf = 0;
  if (!in.next(rec) || !take(rec, at = 0, pdf)) return false;
  // The lowest bit decides, so both 1 and -1 count as true.
  PDFMDT = (pdf & 1) != 0;
  return true;
}

}  // namespace

// The text form is found by its section titles, with unknown lines ignored. Sections still depend
// on order: the bins need the feature count from the list, and the values of a fake table need the
// program line, the list and the bins before them.
bool RDMDT(int unit, const std::string& fname, FArray<float, 1>& RMDT, FArray<int, 1>& NDMEN2, FArray<int, 1>& IFEAT2,
           int& NFEAT2, int& NELMS2, int maxelems, int mfeatcorr, bool& PDFMDT, FArray<int, 1>& I1MDT,
           FArray<int, 1>& I2MDT, FArray<int, 1>& IDMDT, std::string form, int& NALNS, int& NPROTS, int& NAPROTS,
           float& RNPOINTS, FArray<std::string, 1>& FEATNAM2) {
  constexpr std::string_view tag = "rdmdt";
  STRING_ROUTINES::UPPER(form);
  const bool text = velk::eq_trim(form, "FORMATTED");
  if (!open_old(unit, fname, text ? "FORMATTED" : "UNFORMATTED")) return false;
  // Zero stands for "not given": a text file may lack the bins section, and ICHKMDT later replaces
  // zeros by the full range with step 1.
  for (int i = 1; i <= mfeatcorr; ++i) I1MDT(i) = I2MDT(i) = IDMDT(i) = 0;

  if (!text) {
    const bool ok = read_unformatted(unit, RMDT, NDMEN2, IFEAT2, NFEAT2, NELMS2, maxelems, mfeatcorr, PDFMDT, I1MDT,
                                     I2MDT, IDMDT, NALNS, NPROTS, NAPROTS, RNPOINTS, FEATNAM2);
    // The unit is closed here for success and failure alike. A failure may already have given its
    // own message; the one below adds the file name.
    velk::units::close(unit);
    if (!ok) IO_ROUTINES::WRTMSG(270, tag, {.S1 = velk::trimmed(fname)});
    return ok;
  }

  // A file without its own feature list or values must not leave the
  // previous table in place.
  NFEAT2 = 0;
  NELMS2 = 0;
  // `values` records that a values section was seen. NELMS2 cannot show this, as 0 is also an
  // accepted size.
  bool fake = false, values = false;
  std::string line;
  std::vector<int> iv;
  std::vector<float> rv;
  auto bad = [&]() {
    read_failed(tag, unit, fname);
    return false;
  };
  while (line80(unit, line)) {
    // 1. Program line: a fake table carries no values.
    if (contains(line, "OUTPUT OF PROGRAM:")) fake = contains(line, "FAKE");
    // 2. Feature list, up to a line blank in columns 1-6 or the end.
    if (velk::eq_trim(line, "  #  FEATURE NBINS NAME")) {
      // The count restarts at each such heading, so a later list replaces an earlier one.
      NFEAT2 = 0;
      bool reported = false;
      while (line80(unit, line) && velk::len_trim(line.substr(0, 6)) > 0) {
        // Surplus features are read through to the end of the list but not stored, and the message
        // is given once; the file is then refused after the loop.
        if (NFEAT2 >= mfeatcorr) {
          if (!reported) IO_ROUTINES::WRTMSG(223, tag, {.I1 = NFEAT2 + 1, .I2 = mfeatcorr, .S1 = "MFEATCORR"});
          reported = true;
          continue;
        }
        int f = 0, nb = 0;
        if (!int_field(velk::cols(line, 7, 12), f) || !int_field(velk::cols(line, 13, 18), nb)) return bad();
        ++NFEAT2;
        IFEAT2(NFEAT2) = f;
        NDMEN2(NFEAT2) = nb;
        FEATNAM2(NFEAT2) = velk::cols(line, 30, 79);
      }
      if (reported) {
        velk::units::close(unit);
        return false;
      }
      continue;
    }
    // 3. Bins of the table, one record per feature.
    if (velk::eq_trim(line, "  # ISTART   IEND  ISTEP  NBINS")) {
      // Four of the five columns are read: the running number, which is ignored, then start, end
      // and step. The bin count at the end of the line is dropped, as it follows from the others.
      for (int n = 1; n <= NFEAT2; ++n) {
        if (read_record(unit, 4, iv) != Rec::ok) return bad();
        I1MDT(n) = iv[1];
        I2MDT(n) = iv[2];
        IDMDT(n) = iv[3];
      }
      continue;
    }
    // 4. Counts the table was built from.
    if (contains(line, "Number of alignments")) {
      // The five counts stand on this line and the next four. Only the first title is checked; the
      // others are taken by position, and their fields begin one column further right.
      if (!int_field(velk::cols(line, 45, 54), NALNS)) return bad();
      float check = 0.0f;
      if (!line80(unit, line) || !int_field(velk::cols(line, 46, 55), NPROTS)) return bad();
      if (!line80(unit, line) || !int_field(velk::cols(line, 46, 55), NAPROTS)) return bad();
      if (!line80(unit, line) || !real_field(velk::cols(line, 46, 55), RNPOINTS)) return bad();
      if (!line80(unit, line) || !real_field(velk::cols(line, 46, 55), check)) return bad();
      if (check != RNPOINTS) IO_ROUTINES::WRTMSG(415, tag, {.R1 = RNPOINTS, .R2 = check});
      continue;
    }
    // 5. The values, one per record.
    if (contains(line, "MDT TABLE START:")) {
      int ne = 0;
      // The title has 16 characters, so the size follows directly in column 17; this requires the
      // title to begin in the first column.
      if (!int_field(velk::cols(line, 17, 25), ne)) return bad();
      if (ne > maxelems || ne < 0) {
        IO_ROUTINES::WRTMSG(223, tag, {.I1 = ne, .I2 = maxelems, .S1 = "MAXELEMS"});
        velk::units::close(unit);
        return false;
      }
      NELMS2 = ne;
      values = true;
      if (fake) {
        // Scanning goes on after the values are made up, so the end line can still set PDFMDT.
        fake_values(RMDT, NELMS2, last_feature_bins(NFEAT2, NDMEN2, I1MDT, I2MDT, IDMDT));
        continue;
      }
      for (int p = 1; p <= NELMS2; ++p) {
        // Each call starts on a new line, so a line supplies exactly one value and anything after
        // it is ignored.
        const Rec r = read_record(unit, 1, rv);
        if (r != Rec::ok) {
          // A table cut short, or with a value that cannot be read, is not
          // a table: the values from there on would be a previous table's.
          velk::units::close(unit);
          IO_ROUTINES::WRTMSG(953, tag, {.I1 = NELMS2, .I2 = p - 1, .S1 = velk::trimmed(fname)});
          return false;
        }
        RMDT(p) = rv[0];
      }
      continue;
    }
    // 6. End of the table.
    if (contains(line, "MDT TABLE END:")) PDFMDT = contains(line, "PDF");
  }
  velk::units::close(unit);
  // Both a feature list and a values section are needed; a file that opens but holds neither title
  // ends here.
  if (NFEAT2 < 1 || !values) {
    IO_ROUTINES::WRTMSG(270, tag, {.S1 = velk::trimmed(fname)});
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Check and requirements

bool GETIND(const FArray<int, 1>& IFEAT2, const FArray<int, 1>& IFEAT, int NFEAT2, int NFEAT, FArray<int, 1>& INDI) {
  // Maps file order to table order: file features 5, 3 against table features 3, 5 give INDI = 2,
  // 1. A feature that occurs twice in IFEAT is found at its first place. Entries before a failure
  // are already written.
  for (int n = 1; n <= NFEAT2; ++n) {
    int found = 0;
    for (int j = 1; j <= NFEAT && found == 0; ++j)
      if (IFEAT(j) == IFEAT2(n)) found = j;
    if (found == 0) {
      IO_ROUTINES::WRTMSG(411, "getind", {.I1 = IFEAT2(n)});
      return false;
    }
    INDI(n) = found;
  }
  return true;
}

bool ICHKMDT(const FArray<int, 1>& NDMEN2, const FArray<int, 1>& NDIMEN, const FArray<int, 1>& IFEAT,
             const FArray<int, 1>& IFEAT2, FArray<int, 1>& NPRODP, int NFEAT, int NFEAT2, int& NELEMS, int NELMS2,
             int nfeat, FArray<int, 1>& INDI, FArray<int, 1>& ISTART, FArray<int, 1>& IEND, FArray<int, 1>& ISTEP,
             FArray<int, 1>& NBINS, FArray<int, 1>& NBINM, FArray<int, 1>& I1MDT, FArray<int, 1>& I2MDT,
             FArray<int, 1>& IDMDT, int mfeatcorr) {
  constexpr std::string_view tag = "ichkmdt";
  constexpr std::string_view itag = "initialize";
  // Findings that do not endanger the later steps only clear this flag, so one run can report
  // several of them. Where a later step would index or size something wrongly, the function
  // returns at once.
  bool usable = true;
  // 1-2. Feature counts.
  if (NFEAT2 != NFEAT) {
    IO_ROUTINES::WRTMSG(403, tag, {.I1 = NFEAT2, .I2 = NFEAT});
    usable = false;
  }
  if (NFEAT > mfeatcorr) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = NFEAT, .I2 = mfeatcorr, .S1 = "MFEATCORR"});
    return false;
  }
  if (NFEAT < 1) return false;
  // 3. Where each file feature sits among the table features.
  if (!GETIND(IFEAT2, IFEAT, NFEAT2, NFEAT, INDI)) return false;
  // 4. The bin library and the table agree on each feature's bins.
  for (int i = 1; i <= NFEAT; ++i) {
    // Through INDI this is the number of file feature i. It indexes the library's arrays, so its
    // range is checked before NDIMEN is read.
    const int f = IFEAT(INDI(i));
    if (f < 1 || f > nfeat) {
      IO_ROUTINES::WRTMSG(955, tag, {.I1 = f});
      return false;
    }
    if (NDIMEN(f) != NDMEN2(i)) {
      IO_ROUTINES::WRTMSG(223, tag,
                          {.I1 = NDIMEN(f), .I2 = NDMEN2(i), .I3 = i, .I4 = INDI(i), .I5 = f, .S1 = "NDIMEN"});
      usable = false;
    }
  }
  // 5. Defaults of the file's bins.
  for (int n = 1; n <= NFEAT2; ++n) {
    // The file's bins must be complete before the next loop, which divides by IDMDT and measures
    // from I1MDT and I2MDT.
    if (I1MDT(n) < 1) I1MDT(n) = 1;
    if (I2MDT(n) < 1) I2MDT(n) = NDMEN2(n);
    if (IDMDT(n) < 1) IDMDT(n) = 1;
  }
  // 6-7. Bins in use, repaired to the file's grid.
  for (int i = 1; i <= NFEAT; ++i) {
    // i counts in file order, j in table order: the file's bins are indexed by i, the bins in use
    // by j. Mixing them up goes unnoticed as long as both orders agree.
    const int j = INDI(i);
    // Zero or a negative number counts inward from the file's limits: with file bins 1 to 20,
    // ISTART = -2 becomes 3, IEND = -1 becomes 19 and IEND = 0 becomes 20.
    if (ISTART(j) < 1) ISTART(j) = std::abs(ISTART(j)) + I1MDT(i);
    if (IEND(j) < 1) IEND(j) = I2MDT(i) - std::abs(IEND(j));
    if (ISTEP(j) < 1) ISTEP(j) = IDMDT(i);
    // Bins between the file's steps are not in the table, so the step in use must be a multiple of
    // the file's: on a file step of 2, a step of 4 is kept and 3 is set back to 2.
    if (ISTEP(j) % IDMDT(i) != 0) {
      IO_ROUTINES::WRTMSG(405, itag, {.I1 = ISTEP(j), .I2 = IDMDT(i), .I3 = i});
      ISTEP(j) = IDMDT(i);
    }
    const int d = ISTART(j) - I1MDT(i);
    // The start must lie on the file's grid: with first bin 1 and step 2, a start of 5 is kept,
    // while 4 has remainder 3 % 2 = 1 and goes back to 1. A start on the grid but below the first
    // bin is caught by the next branch.
    if (d % IDMDT(i) != 0) {
      IO_ROUTINES::WRTMSG(406, itag, {.I1 = ISTART(j), .I2 = I1MDT(i), .I3 = IDMDT(i), .I4 = i});
      ISTART(j) = I1MDT(i);
    } else if (d < 0) {
      IO_ROUTINES::WRTMSG(406, itag, {.I1 = ISTART(j), .I2 = I1MDT(i), .I3 = i});
      ISTART(j) = I1MDT(i);
    }
    if (IEND(j) > I2MDT(i)) {
      IO_ROUTINES::WRTMSG(408, itag, {.I1 = IEND(j), .I2 = I2MDT(i), .I3 = i});
      IEND(j) = I2MDT(i);
    }
  }
  // 8. Empty ranges are reported, not repaired.
  for (int i = 1; i <= NFEAT; ++i) {
    // Tested after the repairs, since these can themselves empty a range, for example when the end
    // is cut back below the start.
    if (IEND(i) < ISTART(i)) {
      IO_ROUTINES::WRTMSG(409, itag, {.I1 = IEND(i), .I2 = ISTART(i), .I3 = i});
      usable = false;
    }
  }
  // 9-10. Bins, strides and size.
  long long size = 1;
  for (int i = 1; i <= NFEAT; ++i) {
    // NBINM counts the bins the file holds and determines the layout; NBINS counts those in use.
    // File bins 1 to 20 with step 1 give 20, while a use of 3 to 19 with step 2 gives 16 / 2 + 1 =
    // 9.
    NBINM(INDI(i)) = std::max(0, (I2MDT(i) - I1MDT(i)) / IDMDT(i) + 1);
    NBINS(i) = (IEND(i) - ISTART(i)) / std::max(1, ISTEP(i)) + 1;
  }
  // Strides follow the file order of the features: 20, 10 and 5 bins give strides 1, 20 and 200
  // and a size of 1000.
  NPRODP(1) = 1;
  for (int i = 1; i <= NFEAT; ++i) {
    size *= NBINM(INDI(i));
    // Leaving the loop as soon as the limit is passed keeps the 64-bit product from overflowing
    // and makes sure that each stride stored as int fits.
    if (size > MOST_CONSTANTS::MAXMDT) break;
    if (i < NFEAT) NPRODP(i + 1) = static_cast<int>(size);
  }
  if (size > MOST_CONSTANTS::MAXMDT) {
    IO_ROUTINES::WRTMSG(
        223, itag,
        {.I1 = static_cast<int>(std::min<long long>(size, INT32_MAX)), .I2 = MOST_CONSTANTS::MAXMDT, .S1 = "MAXELEMS"});
    return false;
  }
  NELEMS = static_cast<int>(size);
  // Compares the size implied by the bins with the number of values read; if they differ, computed
  // positions would not match the stored values.
  if (NELMS2 != NELEMS) {
    IO_ROUTINES::WRTMSG(410, itag, {.I1 = NELEMS, .I2 = NELMS2});
    usable = false;
  }
  return usable;
}

void IRDDATA(FArray<bool, 1>& READIN, int NFEAT, const FArray<int, 1>& NDATFIL, const FArray<int, 1>& IFEAT,
             const FArray<int, 2>& IDATFIL, const FArray<int, 1>& IRESFEAT, const FArray<int, 1>& ISYMM, int& NRESFEAT,
             bool& SYMMETRIC, int IUSRSYM, const FArray<int, 1>& IKNOWN, int& NPROTCMP, int nfeat, int ndata) {
  // Feature numbers index the per-feature arrays, so those outside 1..nfeat are left out of every
  // rule below instead of being looked up.
  auto known = [&](int i) { return IFEAT(i) >= 1 && IFEAT(i) <= nfeat; };
  // 1. Data kinds.
  for (int k = 1; k <= ndata; ++k) READIN(k) = false;
  for (int i = 1; i <= NFEAT; ++i) {
    if (!known(i)) continue;
    const int f = IFEAT(i);
    for (int j = 1; j <= std::min(NDATFIL(f), ndata); ++j) {
      const int k = IDATFIL(j, f);
      // The result is the union over all features: a kind needed by several is simply set again.
      if (k >= 1 && k <= ndata) READIN(k) = true;
    }
  }
  // 2. Residue-level rank.
  int top = 0;
  bool any = false;
  for (int i = 1; i <= NFEAT; ++i)
    if (known(i) && IRESFEAT(IFEAT(i)) > 0) {
      top = any ? std::max(top, IRESFEAT(IFEAT(i))) : IRESFEAT(IFEAT(i));
      any = true;
    }
  // One more than the highest positive rank among the features: ranks 1 and 2 give 3. Without a
  // positive rank it is 0.
  NRESFEAT = any ? top + 1 : 0;
  // 3. Symmetry.
  if (IUSRSYM == 3) {
    SYMMETRIC = true;
  } else if (IUSRSYM == 2) {
    SYMMETRIC = false;
  } else {
    // Only without a forced choice do the features decide, and then a single one with a positive
    // ISYMM is enough to make the table asymmetric.
    SYMMETRIC = true;
    for (int i = 1; i <= NFEAT; ++i)
      if (known(i) && ISYMM(IFEAT(i)) > 0) SYMMETRIC = false;
  }
  IO_ROUTINES::WRTMSG(401, "irddata", {.I1 = IUSRSYM, .L1 = SYMMETRIC});
  // 4. Proteins compared, from the categories of the features; later rules win.
  bool K[6] = {};
  // Categories outside 1..5 are ignored, which also keeps the index inside K.
  for (int i = 1; i <= NFEAT; ++i)
    if (known(i) && IKNOWN(IFEAT(i)) >= 1 && IKNOWN(IFEAT(i)) <= 5) K[IKNOWN(IFEAT(i))] = true;
  // The steps go from weakest to strongest and overwrite each other. Category 1 alone gives 1,
  // categories 1 and 2 give 2, and 1, 2 and 4 together meet both conditions and end at 3.
  NPROTCMP = 1;
  if ((K[1] && K[2]) || (K[1] && K[4]) || (K[2] && K[4]) || K[3] || K[5]) NPROTCMP = 2;
  if ((K[1] && K[2] && K[4]) || (K[3] && K[4]) || (K[3] && K[5]) || (K[2] && K[5])) NPROTCMP = 3;
}

}  // namespace MDT_ROUTINES

// Writing alignments: PIR and FASTA files (WRPIR) and the write_alignment
// command routine, which puts a chain break after every segment but the
// last in a private copy of the alignment before writing it.
//
// PIR entry: an empty line, ">P1;code", the header
// "kind:atom file:first:chain:last:chain:name:source:resolution:R-factor"
// (the two reals F5.2), the sequence in lines of 75 characters and "*"
// after the last one.  FASTA entry: ">code" and the sequence lines.
#include "commands/write_alignment_module.h"

#include <algorithm>
#include <vector>

#include "definitions/residues_common.h"
#include "routines/compare_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace WRITE_ALIGNMENT_MODULE {

namespace {

constexpr int kLine = 75;  // sequence characters per line

inline std::size_t at(int i, int j, int ld) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ld) * static_cast<std::size_t>(j - 1);
}

std::string left_adjusted_trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(velk::trimmed(s.substr(b)));
}

// A header text field: a ":" inside it would split the field on reading.
std::string header_text(std::string_view s) {
  std::string t(s);
  std::replace(t.begin(), t.end(), ':', ';');
  return t;
}

}  // namespace

void WRPIR(int unit, std::string_view fname, std::span<const std::string> CALN, int n, int MAXRES, int NALN,
           std::span<const std::string> codes, std::span<const std::string> PROTTYP,
           std::span<const std::string> atmcodes, std::span<const std::string> NAME,
           std::span<const std::string> SOURCE, std::span<const std::string> RANGE,
           std::span<const std::string> ALNCHN, std::span<const float> RESOL, std::span<const float> RFACTR,
           std::span<const std::string> COMMENT, int NCOMMENT, bool fasta, bool open) {
  using velk::units::write_line;
  // 1. Open.
  if (open) {
    int ios = 0;
    bool compressed = false;
    IO_ROUTINES::OPENF4(unit, fname, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
    if (ios != 0) return;
  }
  // 2. Comment lines (PIR only).
  if (!fasta)
    for (int i = 1; i <= std::min<int>(NCOMMENT, static_cast<int>(COMMENT.size())); ++i)
      write_line(unit, left_adjusted_trimmed(COMMENT[static_cast<std::size_t>(i - 1)]));
  // 3. The entries.
  for (int k = 1; k <= n; ++k) {
    const std::size_t e = static_cast<std::size_t>(k - 1);
    const std::string code = left_adjusted_trimmed(codes[e]);
    if (fasta) {
      write_line(unit, ">" + code);
    } else {
      write_line(unit, "");
      write_line(unit, ">P1;" + code);
      const std::string atm = e < atmcodes.size() ? left_adjusted_trimmed(atmcodes[e]) : std::string();
      std::string h;
      for (const std::string& f :
           {header_text(left_adjusted_trimmed(PROTTYP[e])), header_text(atm), header_text(velk::fit(RANGE[2 * e], 5)),
            header_text(velk::fit(ALNCHN[2 * e], 1)), header_text(velk::fit(RANGE[2 * e + 1], 5)),
            header_text(velk::fit(ALNCHN[2 * e + 1], 1)), header_text(left_adjusted_trimmed(NAME[e])),
            header_text(left_adjusted_trimmed(SOURCE[e]))})
        h += f + ":";
      h += velk::fmt_F(RESOL[e], 5, 2) + ":" + velk::fmt_F(RFACTR[e], 5, 2);
      write_line(unit, h);
    }
    std::string seq;
    for (int i = 1; i <= NALN; ++i) seq += velk::ch(CALN[at(i, k, MAXRES)], 1);
    for (int b = 0; b < NALN; b += kLine) {
      std::string l = seq.substr(static_cast<std::size_t>(b), kLine);
      if (!fasta && b + kLine >= NALN) l += "*";
      write_line(unit, l);
    }
  }
  // 4. Close.
  if (open) velk::units::close(unit);
}

void WRITE_ALIGNMENT(int unit, int /*logunit*/, std::string_view fname, std::string_view format,
                     std::span<const int> IALN, std::span<const std::string> CALN, int n, int MAXRES, int NALN,
                     std::span<const std::string> codes, std::span<const std::string> PROTTYP,
                     std::span<const std::string> atmcodes, std::span<const std::string> NAME,
                     std::span<const std::string> SOURCE, std::span<const std::string> RANGE,
                     std::span<const std::string> ALNCHN, std::span<const float> RESOL,
                     std::span<const float> RFACTR, std::span<const std::string> COMMENT, int NCOMMENT,
                     std::span<const int> NSEGMN, std::span<const int> IRESS2N, std::span<const std::string> /*SEGIDN*/,
                     int MAXSEG, bool /*consmode*/, int /*conscount*/, std::span<const float> ALNACC,
                     std::string_view /*papopts*/, std::span<const float> PROF, int nprof, bool open) {
  constexpr std::string_view tag = "write_alignment";
  // 1. Private copies with room for every break that may be inserted, so
  // that no insertion overruns them.
  int inserts = 0;
  for (int j = 1; j <= n; ++j) inserts += std::max(0, NSEGMN[static_cast<std::size_t>(j - 1)] - 1);
  const int ld = std::max(MAXRES, NALN) + inserts + 1;
  int naln = NALN;
  std::vector<int> ialn(static_cast<std::size_t>(ld) * static_cast<std::size_t>(std::max(n, 0)), 0);
  std::vector<std::string> caln(ialn.size(), RESIDUES_COMMON::GAP1);
  std::vector<float> alnacc(static_cast<std::size_t>(ld), 0.0f);
  std::vector<float> prof(static_cast<std::size_t>(ld) * static_cast<std::size_t>(std::max(nprof, 0)), 0.0f);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= NALN; ++i) {
      ialn[at(i, j, ld)] = IALN[at(i, j, MAXRES)];
      caln[at(i, j, ld)] = velk::fit(CALN[at(i, j, MAXRES)], 1);
    }
  for (int i = 1; i <= std::min<int>(NALN, static_cast<int>(ALNACC.size())); ++i)
    alnacc[static_cast<std::size_t>(i - 1)] = ALNACC[static_cast<std::size_t>(i - 1)];
  for (int c = 1; c <= nprof; ++c)
    for (int i = 1; i <= MAXRES && at(i, c, MAXRES) < PROF.size(); ++i) prof[at(i, c, ld)] = PROF[at(i, c, MAXRES)];
  std::vector<int> invaln(ialn.size(), 0);
  COMPARE_ROUTINES::NINVTYP2(ialn, ld, invaln, naln, n);

  // 2. A chain break after every segment but the last of every entry.
  bool reported = false;
  for (int j = 1; j <= n; ++j) {
    for (int s = 1; s <= NSEGMN[static_cast<std::size_t>(j - 1)] - 1; ++s) {
      const int r = IRESS2N[at(s, j, MAXSEG)];
      if (r < 1 || r > ld || invaln[at(r, j, ld)] < 1) continue;
      const int p = invaln[at(r, j, ld)] + 1;
      if (!velk::eq_trim(caln[at(p, j, ld)], RESIDUES_COMMON::GAP1)) {
        // Open a position at p in every entry.
        for (int e = 1; e <= n; ++e) {
          for (int i = naln; i >= p; --i) {
            ialn[at(i + 1, e, ld)] = ialn[at(i, e, ld)];
            caln[at(i + 1, e, ld)] = caln[at(i, e, ld)];
          }
          ialn[at(p, e, ld)] = 0;
          caln[at(p, e, ld)] = RESIDUES_COMMON::GAP1;
          for (int q = 1; q <= ld; ++q)
            if (invaln[at(q, e, ld)] >= p) ++invaln[at(q, e, ld)];
        }
        for (int i = naln; i >= p; --i) {
          alnacc[static_cast<std::size_t>(i)] = alnacc[static_cast<std::size_t>(i - 1)];
          for (int c = 1; c <= nprof; ++c) prof[at(i + 1, c, ld)] = prof[at(i, c, ld)];
        }
        ++naln;
        if (naln > MAXRES && !reported) {
          IO_ROUTINES::WRTMSG(653, tag);
          reported = true;
        }
      }
      caln[at(p, j, ld)] = RESIDUES_COMMON::BRK1;
      ialn[at(p, j, ld)] = 0;
      for (int c = 1; c <= nprof; ++c) prof[at(p, c, ld)] = 0.0f;
      alnacc[static_cast<std::size_t>(p - 1)] = 0.0f;
    }
  }

  // 3. The writers of the format words.
  const bool pir = STRING_ROUTINES::STRGIN(format, "PIR"), fasta = STRING_ROUTINES::STRGIN(format, "FASTA");
  if (pir && fasta) IO_ROUTINES::WRTMSG(942, tag, {.S1 = velk::trimmed(fname)});
  if (pir || fasta)
    WRPIR(unit, fname, caln, n, ld, naln, codes, PROTTYP, atmcodes, NAME, SOURCE, RANGE, ALNCHN, RESOL, RFACTR,
          COMMENT, NCOMMENT, fasta, open);
  for (std::string_view word : {"QUANTA", "PAP", "INSIGHT"})
    if (STRING_ROUTINES::STRGIN(format, word)) IO_ROUTINES::WRTMSG(941, tag, {.S1 = word});
}

}  // namespace WRITE_ALIGNMENT_MODULE

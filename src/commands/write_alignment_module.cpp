// Writing alignments: PIR and FASTA files (WRPIR) and the write_alignment
// command routine, which puts a chain break after every segment but the
// last in a private copy of the alignment before writing it.
//
// PIR entry: an empty line, ">P1;code", the header
// "kind:atom file:first:chain:last:chain:name:source:resolution:R-factor"
// (the two reals F5.2), the sequence in lines of 75 characters and "*"
// after the last one.  FASTA entry: ">code" and the sequence lines.  An
// alignment of no positions is written as one gap per entry.
#include "commands/write_alignment_module.h"

#include <algorithm>
#include <vector>

#include "definitions/residues_common.h"
#include "routines/atom_residue_routines.h"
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

std::string left_adjusted(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string left_adjusted_trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(velk::trimmed(s.substr(b)));
}

// Opens the output file on unit (status UNKNOWN); false when it failed.
bool open_output(int unit, std::string_view fname) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, fname, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  return ios == 0;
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
  if (open && !open_output(unit, fname)) return;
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
    // An alignment of no positions (entries of gaps only) still gives each
    // entry a sequence line, one gap: a PIR entry without one is cut short
    // on reading, and a lone "*" would ask for the atom file's sequence.
    if (NALN <= 0) write_line(unit, fasta ? "-" : "-*");
  }
  // 4. Close.
  if (open) velk::units::close(unit);
}

// ---------------------------------------------------------------------------
// PAP and INSIGHT files

namespace {

// A digit 0..9 for a value between 0 and 1, or a blank outside [lo, 9].
char profile_digit(float v, int lo) {
  const int d = static_cast<int>(v * 9.499f);  // truncation towards zero
  return d >= lo && d <= 9 ? static_cast<char>('0' + d) : ' ';
}

// Puts text t into line from column c (1-based), growing the line.
void put(std::string& line, int c, std::string_view t) {
  const std::size_t need = static_cast<std::size_t>(c - 1) + t.size();
  if (line.size() < need) line.resize(need, ' ');
  std::copy(t.begin(), t.end(), line.begin() + (c - 1));
}

}  // namespace

void WRPAP(int unit, int logunit, std::string_view fname, std::span<const std::string> codes, int NSEQ, int MAXRES,
           std::span<const std::string> CALN, int NALN, bool consmode, int conscount, std::span<const float> ALNACC,
           std::string_view papopts, bool insight, std::span<const float> PROF, int nprof) {
  using velk::units::write_line;
  constexpr std::string_view tag = "wrpap";
  const int n = std::min<int>(NSEQ, static_cast<int>(codes.size()));
  auto c = [&](int p, int k) -> char { return velk::ch(CALN[at(p, k, MAXRES)], 1); };
  auto residue = [&](int p, int k) { return !ATOM_RESIDUE_ROUTINES::NOTAA1(std::string(1, c(p, k))); };
  auto prof = [&](int p, int col) {
    const std::size_t i = at(p, col, MAXRES);
    return col <= nprof && i < PROF.size() ? PROF[i] : 0.0f;
  };

  // 1. Open.
  const bool opened = unit != logunit;
  if (opened && !open_output(unit, fname)) return;
  // 2. Label width, block width and options (none in INSIGHT files).
  int lw = 10;
  for (int k = 1; k <= n; ++k)
    lw = std::max(lw, 2 + static_cast<int>(left_adjusted_trimmed(codes[static_cast<std::size_t>(k - 1)]).size()));
  const int bw = 78 - lw;
  auto opt = [&](std::string_view word) {
    return !insight && (STRING_ROUTINES::STRGIN(papopts, word) || STRING_ROUTINES::STRGIN(papopts, "ALL"));
  };
  const bool indices = opt("INDICES"), accuracy = opt("ACCURACY"), conservation = opt("CONSERVATION"),
             helix = opt("HELIX"), beta = opt("BETA"), access = opt("ACCESSIBILITY"),
             straight = opt("STRAIGHTNESS"), gaps = opt("GAPS");

  auto conserved = [&](int p) {
    if (!consmode) {
      if (n < 2 || !residue(p, 1)) return false;
      for (int k = 2; k <= n; ++k)
        if (!residue(p, k) || c(p, k) != c(p, 1)) return false;
      return true;
    }
    // Entries 1..m against m+1..2m, as far as both are there.
    for (int k = 1; k <= conscount && conscount + k <= n; ++k)
      if (c(p, k) != c(p, conscount + k)) return false;
    return true;
  };

  // 3. The blocks.
  for (int b1 = 1, block = 0; block == 0 || b1 <= NALN; b1 += bw, ++block) {
    const int b2 = std::min(NALN, b1 + bw - 1);
    if (block > 0)
      for (int i = 0; i < (insight ? 3 : 2); ++i) write_line(unit, "");
    if (indices) {
      std::string l = " _aln.pos";
      for (int p = b1; p <= b2; ++p)
        if (p % 10 == 0) put(l, lw + 1 + (p - b1) - 4, velk::fmt_I(p, 5));
      write_line(unit, velk::trimmed(l));
    }
    for (int k = 1; k <= n; ++k) {
      std::string l(static_cast<std::size_t>(lw + (b2 - b1 + 1) + 1), ' ');
      put(l, 1, left_adjusted_trimmed(codes[static_cast<std::size_t>(k - 1)]));
      if (insight) put(l, lw - 1, ":");
      for (int p = b1; p <= b2; ++p) l[static_cast<std::size_t>(lw + (p - b1))] = c(p, k);
      write_line(unit, l);
    }
    auto annotation = [&](bool on, std::string_view label, auto digit) {
      if (!on) return;
      std::string l(label);
      for (int p = b1; p <= b2; ++p) put(l, lw + 1 + (p - b1), std::string(1, digit(p)));
      write_line(unit, velk::trimmed(l));
    };
    annotation(accuracy, " _accurac", [&](int p) {
      return profile_digit(p - 1 < static_cast<int>(ALNACC.size()) ? ALNACC[static_cast<std::size_t>(p - 1)] : 0.0f, 0);
    });
    annotation(conservation, " _consrvd", [&](int p) { return conserved(p) ? '*' : ' '; });
    annotation(helix, " _helix", [&](int p) { return profile_digit(prof(p, 1), 1); });
    annotation(beta, " _beta", [&](int p) { return profile_digit(prof(p, 2), 1); });
    annotation(access, " _buried", [&](int p) { return profile_digit(prof(p, 3), 0); });
    annotation(straight, " _straigt ", [&](int p) { return profile_digit(prof(p, 4), 0); });
  }

  // 5. The gap listing of entries 1 and 2 (only of those present).
  if (gaps) {
    if (n != 2) IO_ROUTINES::WRTMSG(315, tag, {.I1 = n});
    write_line(unit, "");
    const int m = std::min(n, 2);
    for (int k = 1; k <= m; ++k) {
      int r = 0;
      for (int p = 1; p <= NALN; ++p) r += residue(p, k) ? 1 : 0;
      write_line(unit, " #LENGTH SEQ." + std::to_string(k) + " : " + velk::fmt_I(r, 5));
    }
    for (int k = 1; k <= m; ++k) {
      int r = 0;
      for (int p = 1; p <= NALN;) {
        if (residue(p, k)) {
          ++r;
          ++p;
          continue;
        }
        int len = 0;
        while (p <= NALN && !residue(p, k)) ++len, ++p;
        write_line(unit, " #GAP" + std::to_string(k) + " (i1,len): " + velk::fmt_I(r, 5) + velk::fmt_I(len, 5));
      }
    }
  }
  // 6. Close.
  if (opened) velk::units::close(unit);
}

// ---------------------------------------------------------------------------
// QUANTA files

void NEWSEGNAM(std::string_view chain, std::string_view segid, std::string& name) {
  std::string r = velk::len_trim(segid) > 0 ? left_adjusted_trimmed(segid)
                  : velk::len_trim(chain) > 0 ? std::string("@")
                                              : std::string(" ");
  name = velk::fit(r, static_cast<int>(std::max<std::size_t>(name.size(), 1)));
}

void WRQNT(int unit, int logunit, std::string_view fname, std::span<const int> IALN, std::span<const std::string> CALN,
           int NSEQ, int MAXRES, int NALN, std::span<const std::string> atmcodes, std::span<const int> NSEGMN,
           std::span<const int> IRESS2N, std::span<const std::string> SEGIDN, int MAXSEG,
           std::span<const std::string> RANGE, std::span<const std::string> ALNCHN) {
  using velk::units::write_line;
  constexpr std::string_view tag = "wrqnt";
  const bool opened = unit != logunit;
  // 1. Open.
  if (opened && !open_output(unit, fname)) return;
  const std::size_t n = static_cast<std::size_t>(std::max(NSEQ, 0));
  // 2. Molecule lines; every entry starts in its first segment.
  std::vector<int> seg(n, 1), first(n, 1);
  std::vector<std::string> name(n, " ");
  for (std::size_t k = 0; k < n; ++k) {
    write_line(unit, "MOL  " + (k < atmcodes.size() ? left_adjusted_trimmed(atmcodes[k]) : std::string()) + ".msf");
    NEWSEGNAM(ALNCHN[2 * k], SEGIDN[at(1, static_cast<int>(k) + 1, MAXSEG)], name[k]);
  }
  // 3. The number of every entry's first residue.
  for (std::size_t k = 0; k < n; ++k) {
    int ierr = 0;
    STRING_ROUTINES::STR_I(velk::fit(RANGE[2 * k], 4), first[k], ierr);
    if (ierr != 0) {
      IO_ROUTINES::WRTMSG(314, tag, {.S1 = velk::fit(RANGE[2 * k], 5)});
      first[k] = 1;
    }
  }
  // 4. One line per position and group of four entries.
  for (int j = 1; j <= NALN; ++j)
    for (std::size_t g = 0; g < n; g += 4) {
      std::string l = velk::fmt_I(j, 4);
      for (std::size_t k = g; k < std::min(n, g + 4); ++k) {
        const int e = static_cast<int>(k) + 1, r = IALN[at(j, e, MAXRES)];
        std::string field = "*   *";
        if (r > 0) {
          const int last = IRESS2N[at(std::max(NSEGMN[k], 1), e, MAXSEG)];
          std::string num = r == 1      ? velk::fit(left_adjusted(RANGE[2 * k]), 5)
                            : r == last ? velk::fit(left_adjusted(RANGE[2 * k + 1]), 5)
                                        : velk::fit(left_adjusted(velk::fmt_I(first[k] + r - 1, 5)), 5);
          if (r > IRESS2N[at(seg[k], e, MAXSEG)] && seg[k] < std::min(NSEGMN[k], MAXSEG)) {
            ++seg[k];
            NEWSEGNAM(ALNCHN[2 * k], SEGIDN[at(seg[k], e, MAXSEG)], name[k]);
          }
          field = ATOM_RESIDUE_ROUTINES::CHR2STR(velk::fit(CALN[at(j, e, MAXRES)], 1)) + " " +
                  std::string(velk::trimmed(name[k])) + ":" + num;
        }
        put(l, 8 + 18 * static_cast<int>(k - g), velk::fit(field, 11));
      }
      write_line(unit, velk::trimmed(left_adjusted(l)));
    }
  // 5. Close.
  if (opened) velk::units::close(unit);
}

void WRITE_ALIGNMENT(int unit, int logunit, std::string_view fname, std::string_view format,
                     std::span<const int> IALN, std::span<const std::string> CALN, int n, int MAXRES, int NALN,
                     std::span<const std::string> codes, std::span<const std::string> PROTTYP,
                     std::span<const std::string> atmcodes, std::span<const std::string> NAME,
                     std::span<const std::string> SOURCE, std::span<const std::string> RANGE,
                     std::span<const std::string> ALNCHN, std::span<const float> RESOL,
                     std::span<const float> RFACTR, std::span<const std::string> COMMENT, int NCOMMENT,
                     std::span<const int> NSEGMN, std::span<const int> IRESS2N, std::span<const std::string> SEGIDN,
                     int MAXSEG, bool consmode, int conscount, std::span<const float> ALNACC,
                     std::string_view papopts, std::span<const float> PROF, int nprof, bool open) {
  constexpr std::string_view tag = "write_alignment";
  // 1. Private copies of the alignment's positions with room for every
  // break that may be inserted, so that no insertion overruns them (the
  // caller's tables may have room for far more positions than are used;
  // only the used ones are copied and written).
  int inserts = 0;
  for (int j = 1; j <= n; ++j) inserts += std::max(0, NSEGMN[static_cast<std::size_t>(j - 1)] - 1);
  const int ld = std::max(NALN, 0) + inserts + 1;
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
    for (int i = 1; i <= std::min(MAXRES, ld) && at(i, c, MAXRES) < PROF.size(); ++i)
      prof[at(i, c, ld)] = PROF[at(i, c, MAXRES)];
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
  const int wunit = open ? logunit : unit;  // writing to the log unit opens nothing
  if (STRING_ROUTINES::STRGIN(format, "QUANTA"))
    WRQNT(unit, wunit, fname, ialn, caln, n, ld, naln, atmcodes, NSEGMN, IRESS2N, SEGIDN, MAXSEG, RANGE, ALNCHN);
  const bool pap = STRING_ROUTINES::STRGIN(format, "PAP"), insight = STRING_ROUTINES::STRGIN(format, "INSIGHT");
  if (pap || insight)
    WRPAP(unit, wunit, fname, codes, n, ld, caln, naln, consmode, conscount, alnacc, papopts, insight && !pap, prof,
          nprof);
}

}  // namespace WRITE_ALIGNMENT_MODULE

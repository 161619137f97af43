// Alignment entries and their segments, the housekeeping of the alignment
// tables, and the alignment summary; see compare_routines.h.
#include "routines/compare_routines.h"

#include <algorithm>
#include <vector>

#include "definitions/residues_common.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace COMPARE_ROUTINES {

namespace {

// Offset of element (i, j) of a table with leading dimension ld.
inline std::size_t at(int i, int j, int ld) {
  // The product is formed in size_t, so a large table cannot overflow int. With ld 10, element (3,
  // 2) is at 2 + 10 = 12. Row ld + 1 of column j is row 1 of column j + 1, which the clearing
  // calls below use as an end offset.
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ld) * static_cast<std::size_t>(j - 1);
}

bool is_gap(std::string_view c) { return velk::eq_trim(c, RESIDUES_COMMON::GAP1); }
bool is_break(std::string_view c) { return velk::eq_trim(c, RESIDUES_COMMON::BRK1); }

// Strips blanks at both ends; a text of blanks alone gives an empty string.
std::string left_adjusted_trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(velk::trimmed(s.substr(b)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry defaults and segments

void DEFALN(bool flag, std::string_view deftyp, int n, std::span<const std::string> codes,
            std::span<std::string> PROTTYP, TYPES::STRVARS& atmcodes, std::span<std::string> NAME,
            std::span<std::string> SOURCE, std::span<std::string> RANGE, std::span<std::string> ALNCHN,
            std::span<float> RESOL, std::span<float> RFACTR) {
  for (int k = 1; k <= n; ++k) {
    const std::size_t e = static_cast<std::size_t>(k - 1);
    velk::assign_field(PROTTYP[e], deftyp);
    // An atom-file code that is missing or blank becomes the entry's code.
    if (ALLOC_ROUTINES::GETDIM1STRVARS(atmcodes) < k || velk::len_trim(ALLOC_ROUTINES::GET1STRVARS(atmcodes, k)) == 0)
      ALLOC_ROUTINES::SET1STRVARS(atmcodes, k, codes[e], "defaln");
    velk::assign_field(NAME[e], "undefined");
    velk::assign_field(SOURCE[e], "undefined");
    RESOL[e] = -1.0f;
    RFACTR[e] = -1.0f;
    // Without flag the range and chain pairs are not touched, so values already there survive.
    if (flag) {
      velk::assign_field(RANGE[2 * e], "FIRST");
      velk::assign_field(RANGE[2 * e + 1], "LAST");
      velk::assign_field(ALNCHN[2 * e], "@");
      velk::assign_field(ALNCHN[2 * e + 1], " ");
    }
  }
}

// Walks each entry's positions with c as the running number of residues, and closes a segment at a
// break once it holds a residue. For positions 1, 2, break, 3, 4 the first segment gets residues 1
// to 2, the second 3 to 4, and NSEGMN is 2. The bounds are counts, not values read from IALN, so
// they match the residue indices only where an entry numbers its residues 1, 2, 3 and on in
// position order.
void DEFSEG(std::span<const std::string> CALN, std::span<const std::string> ALNCHN, std::span<int> IRESS1N,
            std::span<int> IRESS2N, int MAXSEG, int n, std::span<int> NSEGMN, std::span<std::string> SEGIDN,
            int MAXRES, std::span<const int> IALN, int NALN) {
  // Segment 1 is written before any residue is seen, so a table without a single row must be left
  // alone, NSEGMN included.
  if (MAXSEG < 1) return;
  for (int k = 1; k <= n; ++k) {
    auto seg = [&](int s) { return at(s, k, MAXSEG); };
    velk::assign_field(SEGIDN[seg(1)], ALNCHN[2 * static_cast<std::size_t>(k - 1)]);
    int& ns = NSEGMN[static_cast<std::size_t>(k - 1)];
    ns = 1;
    IRESS1N[seg(1)] = 1;
    int c = 0;
    bool reported = false;
    for (int i = 1; i <= NALN; ++i) {
      if (IALN[at(i, k, MAXRES)] > 0) {
        ++c;
      } else if (is_break(CALN[at(i, k, MAXRES)]) && c >= IRESS1N[seg(ns)]) {
        // The open segment holds a residue: close it and open the next.
        if (ns + 1 > MAXSEG) {
          // No room: the rest of the entry stays in the last segment.
          if (!reported) IO_ROUTINES::WRTMSG(223, "defseg", {.I1 = ns + 1, .I2 = MAXSEG, .S1 = "MAXSEG"});
          reported = true;
          // Skipping the cut still lets c grow at later residues, so the last segment's end covers
          // them; the message appears once per entry.
          continue;
        }
        IRESS2N[seg(ns)] = c;
        ++ns;
        IRESS1N[seg(ns)] = c + 1;
      }
    }
    IRESS2N[seg(ns)] = c;
    // A break after the last residue has opened a segment with nothing in it. After 4 residues and
    // a break, segment 2 starts at 5 while c is 4, so the count returns to 1. An entry without
    // residues ends with 0 segments. The dropped row keeps its values, so readers must stop at
    // NSEGMN.
    if (c < IRESS1N[seg(ns)]) --ns;
  }
}

void DEFALI(bool NOALN, int n, std::span<const std::string> codes, std::span<std::string> PROTTYP,
            TYPES::STRVARS& atmcodes, std::span<std::string> NAME, std::span<std::string> SOURCE,
            std::span<std::string> RANGE, std::span<std::string> ALNCHN, std::span<float> RESOL,
            std::span<float> RFACTR, std::span<const std::string> CALN, std::span<int> IRESS1N,
            std::span<int> IRESS2N, std::span<int> NSEGMN, std::span<std::string> SEGIDN, std::span<const int> IALN,
            int NALN, int MAXRES, int /*MAXSEQ*/) {
  if (!NOALN) return;
  DEFALN(true, "structureX", n, codes, PROTTYP, atmcodes, NAME, SOURCE, RANGE, ALNCHN, RESOL, RFACTR);
  // Must follow DEFALN, which has just set the chains that DEFSEG copies into SEGIDN. The 60 is
  // also the leading dimension, so the segment tables need 60 rows per entry.
  DEFSEG(CALN, ALNCHN, IRESS1N, IRESS2N, 60, n, NSEGMN, SEGIDN, MAXRES, IALN, NALN);
}

// ---------------------------------------------------------------------------
// Housekeeping

void RM3EMPTY(std::span<int> IALN, int LD, int n, int& NALN, std::span<int> map) {
  // Old positions that are dropped keep this 0 in the map.
  if (!map.empty()) std::fill_n(map.begin(), std::min<std::size_t>(map.size(), static_cast<std::size_t>(LD)), 0);
  int k = 0;
  for (int i = 1; i <= NALN; ++i) {
    bool used = false;
    for (int j = 1; j <= n && !used; ++j) used = IALN[at(i, j, LD)] > 0;
    if (!used) continue;
    ++k;
    // Moving rows within the same table is sound because k never exceeds i: a row is overwritten
    // only after it was read. If positions 1 and 3 of three are used, row 3 moves to row 2 and the
    // map reads 1, 0, 2.
    for (int j = 1; j <= n; ++j) IALN[at(k, j, LD)] = IALN[at(i, j, LD)];
    if (!map.empty()) map[static_cast<std::size_t>(i - 1)] = k;
  }
  NALN = k;
  // Clears down to LD, not just to the old length, so no stale residue index remains below the new
  // end.
  for (int j = 1; j <= n; ++j)
    for (int i = k + 1; i <= LD; ++i) IALN[at(i, j, LD)] = 0;
}

void clear_cells(std::span<int> IALN, std::span<std::string> CALN, std::size_t from, std::size_t to) {
  std::fill(IALN.begin() + static_cast<std::ptrdiff_t>(from), IALN.begin() + static_cast<std::ptrdiff_t>(to), 0);
  velk::set_texts(CALN.subspan(from, to - from), RESIDUES_COMMON::GAP1);
}

// The characters decide here, not the position table as in RM3EMPTY, so a position holding only a
// chain break is kept.
void RMEMPTY(std::span<int> IALN, std::span<std::string> CALN, int LD, int n, int& NALN) {
  int k = 0;
  for (int i = 1; i <= NALN; ++i) {
    bool used = false;
    for (int j = 1; j <= n && !used; ++j) {
      const std::string& c = CALN[at(i, j, LD)];
      used = !is_gap(c) && velk::len_trim(c) > 0;
    }
    if (!used) continue;
    ++k;
    for (int j = 1; j <= n; ++j) {
      IALN[at(k, j, LD)] = IALN[at(i, j, LD)];
      if (k != i) velk::assign_field(CALN[at(k, j, LD)], CALN[at(i, j, LD)]);
    }
  }
  NALN = k;
  // The range ends where the next column starts; when k equals LD it is empty.
  for (int j = 1; j <= n; ++j) clear_cells(IALN, CALN, at(k + 1, j, LD), at(1, j + 1, LD));
}

// Each column is packed on its own, so afterwards a row no longer lines up the entries with each
// other. Blank cells are not gaps here and move along with the residues.
void RM2EMPTY(std::span<int> IALN, std::span<std::string> CALN, int LD, int n, int NALN) {
  for (int j = 1; j <= n; ++j) {
    int k = 0;
    for (int i = 1; i <= NALN; ++i) {
      if (is_gap(CALN[at(i, j, LD)])) continue;
      ++k;
      IALN[at(k, j, LD)] = IALN[at(i, j, LD)];
      if (k != i) velk::assign_field(CALN[at(k, j, LD)], CALN[at(i, j, LD)]);
    }
    clear_cells(IALN, CALN, at(k + 1, j, LD), at(1, j + 1, LD));
  }
}

// The break positions are lost afterwards, so segments have to be cut by DEFSEG first.
void CLEAN_BREAKS(std::span<std::string> CALN, int LD, int n, int NALN) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= NALN; ++i)
      if (is_break(CALN[at(i, j, LD)])) velk::assign_field(CALN[at(i, j, LD)], RESIDUES_COMMON::GAP1);
}

// Writing / for the break, A///C becomes A/--C. Going left to right would clear the second break,
// then find a gap beside the third and keep it.
void RMBRKS(std::span<std::string> CALN, int LD, int n, int NALN) {
  // From right to left, so the left neighbour is still unchanged when tested.
  for (int j = 1; j <= n; ++j)
    for (int i = NALN; i >= 2; --i)
      if (is_break(CALN[at(i, j, LD)]) && is_break(CALN[at(i - 1, j, LD)]))
        velk::assign_field(CALN[at(i, j, LD)], RESIDUES_COMMON::GAP1);
}

void NINVTYP(std::span<const int> IALN, std::span<const std::string> CALN, int LD, std::span<int> INVALN,
             std::span<int> IRESTYPN, std::span<std::string> CCALN, int NALN, int n, std::span<int> NRESN) {
  for (int j = 1; j <= n; ++j) {
    int& nres = NRESN[static_cast<std::size_t>(j - 1)];
    nres = 0;
    for (int i = 1; i <= NALN; ++i) {
      const int r = IALN[at(i, j, LD)];
      // A residue index beyond the table has no row to fill.
      if (r <= 0 || r > LD) continue;
      // Holds the last index met, which is the residue count only when indices rise by one along
      // the entry.
      nres = r;
      INVALN[at(r, j, LD)] = i;
      velk::assign_field(CCALN[at(r, j, LD)], CALN[at(i, j, LD)]);
      IRESTYPN[at(r, j, LD)] = ATOM_RESIDUE_ROUTINES::ICHR2INT(CALN[at(i, j, LD)]);
    }
  }
}

// The clearing makes a residue that no position holds read 0 instead of an earlier alignment's
// position.
void NINVTYP2(std::span<const int> IALN, int LD, std::span<int> INVALN, int NALN, int n) {
  for (int j = 1; j <= n; ++j)
    for (int r = 1; r <= LD; ++r) INVALN[at(r, j, LD)] = 0;
  NINVALN(IALN, LD, NALN, n, INVALN);
}

// Where two positions hold the same residue index, the later one wins.
void NINVALN(std::span<const int> IALN, int LD, int NALN, int n, std::span<int> INVALN) {
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= NALN; ++i) {
      const int r = IALN[at(i, j, LD)];
      if (r > 0 && r <= LD) INVALN[at(r, j, LD)] = i;
    }
}

// Works opposite to NINVTYP, from residue characters back to positions. Each position without a
// residue becomes a gap, so chain breaks in the old CALN are not kept.
void RSTALN(std::span<const int> IALN, int LD, int n, int NALN, std::span<const std::string> CCALN,
            std::span<int> INVALN, std::span<std::string> CALN) {
  const std::string gap = ATOM_RESIDUE_ROUTINES::INT2CHR(RESIDUES_COMMON::IGAPTYP);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= NALN; ++i) {
      const int r = IALN[at(i, j, LD)];
      if (r > 0 && r <= LD) {
        INVALN[at(r, j, LD)] = i;
        velk::assign_field(CALN[at(i, j, LD)], CCALN[at(r, j, LD)]);
      } else {
        velk::assign_field(CALN[at(i, j, LD)], gap);
      }
    }
}

void RNGCHN(std::string& first, std::string& second, std::string_view input) {
  const std::size_t c = input.find(':');
  // The colon's column counted from 1, or 0 without a colon. For 10:A it is 3, giving first = A
  // and second = 10.
  const int p = c == std::string_view::npos ? 0 : static_cast<int>(c) + 1;
  // A colon in column 1 is reported too, but the text is still split and second becomes blank.
  if (p < 2) IO_ROUTINES::WRTMSG(287, "rngchn", {.S1 = input});
  if (p == 0) {
    velk::assign_field(first, input);
    velk::assign_field(second, "");
    return;
  }
  // A colon at the very end makes p equal the length, which substr accepts and answers with an
  // empty text. The input must not view first, since first is overwritten before second is taken
  // from it.
  velk::assign_field(first, input.substr(static_cast<std::size_t>(p)));
  velk::assign_field(second, input.substr(0, static_cast<std::size_t>(p - 1)));
}

// ---------------------------------------------------------------------------
// Summary

void DESCALN(std::string_view fname, int NALN, int n, std::span<const std::string> codes, std::span<const int> NRESN,
             std::span<const int> NSEGMN, std::span<const std::string> atmcodes, std::span<const std::string> NAME) {
  if (!IO_ROUTINES::WRT_LEVEL(2)) return;
  using velk::units::write_line;
  write_line(6, "");
  write_line(6, "Read the alignment from file       : " + left_adjusted_trimmed(fname));
  write_line(6, "Total number of alignment positions: " + velk::fmt_I(NALN, 5));
  write_line(6, "");
  write_line(6, "  #  Code        #_Res #_Segm PDB_code    Name");
  write_line(6, std::string(79, '-'));
  for (int i = 1; i <= n; ++i) {
    const std::size_t e = static_cast<std::size_t>(i - 1);
    const std::string atm = e < atmcodes.size() ? left_adjusted_trimmed(atmcodes[e]) : std::string();
    // The widths follow the heading above: the code starts in column 6, the two counts end in
    // columns 22 and 29, and the name starts in column 43. Change both together.
    write_line(6, velk::fmt_I(i, 3) + "  " + velk::fmt_A(left_adjusted_trimmed(codes[e]), 9) + " " +
                      velk::fmt_I(NRESN[e], 7) + velk::fmt_I(NSEGMN[e], 7) + " " + velk::fmt_A(atm, 11) + " " +
                      left_adjusted_trimmed(NAME[e]));
  }
}

}  // namespace COMPARE_ROUTINES

// The plot data table file.  Lines of at most 512 characters; blank lines
// are ignored; "#" lines are comments except "#COLUMNS " (columns 1-9, then
// one word per column: "N" numeric, anything else string), "#CAPTION_TEXT"
// (text in columns 15-164), "#PRINT_TEXT" (13-162) and "#DESCRIPTION"
// (14-163).  Every other line holds one word per column; a word with blanks
// is quoted with '.  Without "#COLUMNS " the kinds of the first data line's
// words decide the columns.  The writer puts the listed columns in G15.4
// fields, at most 99 to a line, without header lines.
#include "plot/table_routines.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "plot/table_common.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace TABLE_ROUTINES {

namespace {

using namespace TABLE_COMMON;
using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::svar;

constexpr int LENLINE = 512;
constexpr int TABLE_UNIT = 16;

// Opens a table for reading; a packed table (".gz", ".Z") is unpacked as the
// main program's readers unpack theirs, and the copy goes once the stream is
// open.
void open_table(const std::string& path) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(TABLE_UNIT, velk::trimmed(path), "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  IO_ROUTINES::UNPREPFIL(path, compressed);
}

// A blank line holds only codes 0 to 32 and 255.
bool blank_line(std::string_view l) {
  return std::all_of(l.begin(), l.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= 32 || u == 255;
  });
}

// The words of a line (quotes removed, cut to 30 characters); total counts
// also the words beyond the 40 stored.
std::vector<std::string> words_of(std::string_view line, int& total) {
  std::string work(line);
  for (char& c : work)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) == 255) c = ' ';
  std::vector<std::string> w(MAXCLM, std::string(LENSTR, ' '));
  int nw = 0;
  const int dropped = STRING_ROUTINES::STR_SN2(work, w, MAXCLM, nw);
  w.resize(static_cast<std::size_t>(nw));
  total = nw + dropped;
  return w;
}

// The file name of the keywords: default naming with the extension, then
// the directory search for reading.
std::string file_name(std::string_view ext) {
  std::string name = velk::fit(svar(12), 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ext, ivar(2), ivar(3), name, svar(17));
  return name;
}

// Stop with the table reader's message and the offending line.
[[noreturn]] void stop_line(std::string_view text, std::string_view line) {
  velk::units::write_line(6, "act33___E> " + std::string(text));
  GREVO::STOP(line);
}

}  // namespace

void ELMTYP(std::string_view word, int& kind, int& ival, float& rval, std::string& sval, bool& lval) {
  const std::string w(velk::trimmed(word));
  sval = w;
  if (w.empty()) {
    kind = KIND_STRING;
    return;
  }
  long long i = 0;
  double r = 0.0;
  const bool is_int = velk::parse_int(w, i);
  const bool is_real = velk::parse_real(w, r);
  // A whole number that an int cannot hold is a real of the table.
  if (is_int && w.find('.') == std::string::npos && static_cast<double>(i) == r && i >= INT32_MIN && i <= INT32_MAX) {
    kind = KIND_INT;
    ival = static_cast<int>(i);
    rval = static_cast<float>(r);
  } else if (is_int || is_real) {
    kind = KIND_REAL;
    rval = static_cast<float>(r);
  } else {
    std::string u = w;
    STRING_ROUTINES::UPPER(u);
    if (u == "ON" || u == "OFF") {
      kind = KIND_LOGICAL;
      lval = u == "ON";
    } else {
      kind = KIND_STRING;
    }
  }
}

bool TAKE_LINE(int k, int first, int last, int modulus) {
  const bool no_first = first == 0 || first == -999;
  const bool no_last = last == 0 || last == -999;
  return (no_first || k >= first) && (no_last || k <= last) && modulus >= 1 && k % modulus == 0;
}

void TABLE_ROWS(int rows) {
  rows = std::max(rows, 1);
  if (TABLE.allocated() && TABLE.ubound(1) >= rows && STABLE.allocated() && STABLE.ubound(1) >= rows) return;
  const int have = TABLE.allocated() ? TABLE.ubound(1) : 0;
  const int n = std::min(MAXPNT, std::max(rows, 2 * have));
  TABLE.resize2(1, n, 1, MAXCLM, true);
  STABLE.resize2(1, n, 1, MAXSCLM, true);
}

void ACT33() {
  // The file.
  const std::string name = file_name("D");
  int notfound = 0;
  bool compressed = false;
  const std::string path = IO_ROUTINES::FULLFN(svar(5), name, svar(17), notfound, compressed, 1, 0);

  // The first new column.
  const bool append = lvar(32);
  if (!append) NCLM = NSCLM = 0;
  const int first = NCLM + 1;
  velk::frame::set_ivar(61, 0, "act33");
  INDEX_COLUMN = 0;

  // Pass 1, the "#COLUMNS " line or the first data line.
  open_table(path);
  std::string line;
  std::vector<std::string> kinds;
  bool declared = false;
  int total = 0;
  while (velk::units::read_line(TABLE_UNIT, line) == 0) {
    if (line.size() > LENLINE) line.resize(LENLINE);
    if (blank_line(line)) continue;
    if (line.rfind("#COLUMNS ", 0) == 0) {
      kinds = words_of(std::string_view(line).substr(9), total);
      declared = true;
      break;
    }
    if (line[0] == '#') continue;
    kinds = words_of(line, total);
    break;
  }
  velk::units::close(TABLE_UNIT);

  // Room for the columns.
  const int ncol = first + total - 1;
  if (ncol > MAXCLM) GREVO::STOP("act33__E> increase MAXCLM to at least: " + velk::fmt_I(ncol, 6));

  // The kind of each new column.
  for (int c = first; c <= ncol; ++c) {
    const std::string& w = kinds[static_cast<std::size_t>(c - first)];
    bool str;
    if (declared) {
      str = std::string(velk::trimmed(w)) != "N";
    } else {
      int kind = 0, iv = 0;
      float rv = 0.0f;
      std::string sv;
      bool lv = false;
      ELMTYP(w, kind, iv, rv, sv, lv);
      str = kind == KIND_STRING || kind == KIND_LOGICAL;
    }
    ISSTR(c) = str;
    ISLOT(c) = 0;
    if (str) {
      if (NSCLM >= MAXSCLM) GREVO::STOP("act33___E> Increase MAXSCLM.");
      ++NSCLM;
      ISLOT(c) = NSCLM;
      SLOTCLM(NSCLM) = c;
    }
  }

  const int modulus = ivar(59);
  if (modulus < 1) GREVO::STOP("act33__E> POINT_MODULUS < 1");

  // Pass 2, the rows.
  const int lo = ivar(71, 1), hi = ivar(71, 2);
  const int nnew = ncol - first + 1;
  open_table(path);
  int np = 0, k = 0;
  while (velk::units::read_line(TABLE_UNIT, line) == 0) {
    if (line.size() > LENLINE) line.resize(LENLINE);
    if (blank_line(line)) continue;
    if (line[0] == '#') {
      const std::string l = velk::fit(line, 170);
      if (l.rfind("#CAPTION_TEXT", 0) == 0) {
        velk::frame::set_svar(40, velk::cols(l, 15, 164), "act33");
        velk::units::write_line(6, " CAPTION_TEXT assigned: " + std::string(velk::trimmed(velk::cols(l, 15, 164))));
      } else if (l.rfind("#PRINT_TEXT", 0) == 0) {
        velk::frame::set_svar(41, velk::cols(l, 13, 162), "act33");
      } else if (l.rfind("#DESCRIPTION", 0) == 0) {
        velk::frame::set_svar(48, velk::cols(l, 14, 163), "act33");
      }
      continue;
    }
    ++k;
    if (!TAKE_LINE(k, lo, hi, modulus)) continue;
    if (np >= MAXPNT) GREVO::STOP("act33____E> too many rows; increase MAXPNT");
    ++np;
    const std::vector<std::string> w = words_of(line, total);
    if (total != nnew)
      stop_line("wrong format; items expected,items: " + velk::fmt_I(nnew, 5) + velk::fmt_I(total, 5), line);
    TABLE_ROWS(np);
    for (int c = first; c <= ncol; ++c) {
      const std::string& word = w[static_cast<std::size_t>(c - first)];
      if (ISSTR(c)) {
        STABLE(np, ISLOT(c)) = velk::fit(word, LENSTR);
        continue;
      }
      // Beyond single precision is no number: it would be plotted as an
      // infinity.
      float x = 0.0f;
      if (!velk::parse_real(velk::trimmed(word), x)) stop_line("not a real: " + velk::fit(word, LENSTR), line);
      TABLE(np, c) = x;
    }
  }

  // The summary.
  velk::units::close(TABLE_UNIT);
  NCLM = ncol;
  velk::frame::set_ivar(61, np, "act33");
  velk::units::write_line(6, "act33____> columns,points,lines: " + velk::fmt_I(NCLM, 3) + velk::fmt_I(np, 8) +
                                 velk::fmt_I(k, 8));
  DATA_SOURCE = 1;
}

void WRTABL(int u, std::string_view file, std::span<const int> columns, int np) {
  // A listed column outside the table would read outside it.
  for (int c : columns)
    if (c < 1 || c > NCLM)
      GREVO::STOP("wrtabl", "column not in the table (1 to " + std::to_string(NCLM) + "): " + std::to_string(c));
  IO_ROUTINES::OPENF(u, velk::trimmed(file), "REPLACE");
  for (int r = 1; r <= np; ++r) {
    std::string l;
    int n = 0;
    for (int c : columns) {
      if (n == 99) {
        velk::units::write_line(u, l);
        l.clear();
        n = 0;
      }
      // A string column writes its text (quoted when it holds blanks).
      if (ISSTR(c)) {
        std::string t(velk::trimmed(STABLE(r, ISLOT(c))));
        if (t.empty() || t.find(' ') != std::string::npos) t = "'" + t + "'";
        l += velk::fmt_A(std::string(std::max<int>(0, 15 - static_cast<int>(t.size())), ' ') + t, 15);
      } else {
        l += velk::fmt_G(TABLE(r, c), 15, 4);
      }
      ++n;
    }
    velk::units::write_line(u, l);
  }
  velk::units::close(u);
}

void ACT59() {
  std::string name = file_name("dat");
  IO_ROUTINES::PREFIX(svar(18), name);
  const int n = ivar(46, 1) + ivar(46, 2);
  std::vector<int> cols;
  for (int i = 1; i <= n; ++i) cols.push_back(ivar(47, i));
  WRTABL(TABLE_UNIT, name, cols, ivar(61));
}

void COLMN(int& column, int np, bool index) {
  // The table's own limits.
  if (np > MAXPNT) GREVO::STOP("colmn__E> increase MAXPNT");
  if (NCLM > MAXCLM) GREVO::STOP("colmn__E> increase MAXCLM");
  if (column >= 1 && column <= NCLM) return;
  // The index column, made once.
  if (INDEX_COLUMN == 0) {
    if (NCLM >= MAXCLM) GREVO::STOP("colmn__E> increase MAXCLM");
    ++NCLM;
    ISSTR(NCLM) = false;
    ISLOT(NCLM) = 0;
    INDEX_COLUMN = NCLM;
  }
  column = INDEX_COLUMN;
  TABLE_ROWS(np);
  for (int r = 1; r <= np; ++r) TABLE(r, column) = index ? static_cast<float>(r) : 1.0f;
}

}  // namespace TABLE_ROUTINES

// Page-level commands of the plotting program and the page stamp.  Each
// drawing command writes inside its own bracket ("% set: tag" ... "%
// restore: tag"); the stamp is written in page
// points outside any bracket, ending 596.7 points from the left edge and
// 19.8 points above the bottom edge.
#include "plot/page_routines.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "plot/plot_coordinates.h"
#include "plot/ps_common.h"
#include "plot/ps_primitives.h"
#include "plot/ps_routines.h"
#include "plot/table_common.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace PAGE_ROUTINES {

namespace {

using namespace PLOT_COORDINATES;
using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::svar;

void out(std::string_view line) { velk::units::write_line(PS_ROUTINES::PSUNIT, line); }

std::string upper(std::string s) {
  STRING_ROUTINES::UPPER(s);
  return s;
}

// True when the text holds the word (blank-delimited, case as given).
bool has_word(std::string_view text, std::string_view word) { return STRING_ROUTINES::INDEXW(text, word) > 0; }

}  // namespace

std::string PS_ESCAPE(std::string_view text) {
  std::string r;
  for (char c : text) {
    if (c == '\\' || c == '(' || c == ')') r += '\\';
    r += c;
  }
  return r;
}

std::string STAMP_TEXT(std::string_view date, std::string_view cwd, std::string_view script, int page) {
  std::string t = "GREVO 1.3.1; " + std::string(velk::trimmed(date)) + "; File: " + std::string(velk::trimmed(cwd)) +
                  "/" + std::string(velk::trimmed(script)) + ", Pg: " + velk::fit(std::to_string(page), 5);
  for (std::size_t p; (p = t.find("/./")) != std::string::npos;) t.erase(p + 1, 2);
  return t;
}

void STAMP() {
  // No stamp.
  const std::string word(velk::trimmed(upper(velk::fit(svar(59), 20))));
  if (word == "NONE") return;
  // An EPS figure has no page to stamp.
  if (PS_COMMON::LOGA) {
    velk::units::write_line(6, "stamp___W> not sensible in encapsulated PS");
    velk::units::write_line(6, "           PAGE_STAMP reset to OFF");
    velk::frame::set_svar(59, "NONE", "stamp");
    return;
  }
  // The text.
  std::string text;
  if (word == "DEFAULT") {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    text = STAMP_TEXT(GREVO::START_DATE(), ec ? std::string() : cwd.string(), TOP_COMMON::COMMFILE,
                      PS_COMMON::IPAGE);
  } else {
    text = svar(59);
  }
  // Right-aligned at the corner; the names are escaped so that a
  // parenthesis or backslash in them cannot end the PostScript string.
  out("gsave");
  out("/Helvetica findfont " + velk::fmt_F(rvar(79), 8, 2) + " scalefont setfont");
  PS_PRIMITIVES::MOVETO(596.7f, 19.8f);
  out("(");
  out(PS_ESCAPE(velk::trimmed(text)));
  out(") dup");
  out("stringwidth neg exch neg exch rmoveto show");
  out("grestore");
}

void CLIP_AREA(int pen) {
  const float hw = (pen >= 1 && pen <= PS_COMMON::NLTYPE && PSX != 0.0f) ? 0.5f * PS_COMMON::LINEWIDTH(pen) / PSX : 0.0f;
  PS_PRIMITIVES::CLIP(PX0 + hw, PY0 + hw, PX1 - hw, PY1 - hw);
}

void ACT38() {
  TOPGSET("line2d");
  if (lvar(41)) CLIP_AREA(ivar(72));
  const float x1 = WPX(rvar(43, 1)), y1 = WPY(rvar(43, 2)), x2 = WPX(rvar(44, 1)), y2 = WPY(rvar(44, 2));
  const int pen = ivar(70);
  if (pen >= 1 && pen <= PS_COMMON::NLTYPE) {
    PS_PRIMITIVES::LINE(x1, y1, x2, y2, pen);
  } else {
    const std::string along(velk::trimmed(svar(60)));
    const float w = (along == "X" || along == "x") ? WPDX(rvar(46)) : WPDY(rvar(46));
    PS_PRIMITIVES::LINE2(x1, y1, x2, y2, w, rvar(45));
  }
  TOPGRESTORE("line2d");
}

void ACT39() {
  float x = rvar(41, 1), y = rvar(41, 2);
  if (has_word(svar(55), "POINT")) {
    // The text stands at a table point; an out-of-range number means the
    // last point.  An empty table has no point to stand at.
    const int np = ivar(61);
    if (np < 1) GREVO::STOP("act39", "no table point for the text: the table is empty");
    int p = ivar(69);
    if (p < 1 || p > np) {
      p = np;
      velk::frame::set_ivar(69, p, "act39");
    }
    const int xc = ivar(37, 1), yc = ivar(37, 2);
    for (int c : {xc, yc})
      if (c < 1 || c > TABLE_COMMON::NCLM)
        GREVO::STOP("act39", "column not in the table (1 to " + std::to_string(TABLE_COMMON::NCLM) + "): " + std::to_string(c));
    x = TABLE_COMMON::TABLE(p, xc);
    y = TABLE_COMMON::TABLE(p, yc);
  }
  x += rvar(78, 1);
  y += rvar(78, 2);
  TOPGSET("text");
  PS_PRIMITIVES::TEXT(velk::trimmed(svar(41)), x, y, ivar(52), rvar(42), ivar(53), ivar(54),
                      has_word(upper(svar(61)), "WORLD"));
  TOPGRESTORE("text");
}

void ACT40() {
  STAMP();
  PS_ROUTINES::SHOWPAGE(ivar(45));
  PS_ROUTINES::PSPAGE();
}

void ACT41() {
  TOPGSET("arrow");
  float x1 = rvar(66, 1), y1 = rvar(66, 2), x2 = rvar(66, 3), y2 = rvar(66, 4);
  if (!has_word(upper(svar(61)), "PLOT")) x1 = WPX(x1), y1 = WPY(y1), x2 = WPX(x2), y2 = WPY(y2);
  PS_PRIMITIVES::ARROW(x1, y1, x2, y2, rvar(35, 1), rvar(35, 2), rvar(35, 3));
  TOPGRESTORE("arrow");
}

void ACT42() {
  TOPGSET("PS");
  const std::string line(velk::trimmed(svar(49)));
  out(line.empty() ? " " : line);
  TOPGRESTORE("PS");
}

void ACT66() {
  // The new name.
  // Room for the directory and the name, so that a name too long for the
  // output field is seen whole.
  std::string name = velk::fit(svar(12), 2 * PS_COMMON::LENPSNAME);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), "", ivar(2), ivar(3), name, ".ps");
  IO_ROUTINES::PREFIX(svar(18), name);
  // A name longer than its field would be cut into another file's name.
  if (velk::len_trim(name) > PS_COMMON::LENPSNAME)
    GREVO::STOP("act66", "output file name longer than " + std::to_string(PS_COMMON::LENPSNAME) +
                             " characters: " + std::string(velk::trimmed(name)));
  // The old file ends with its stamped last page.
  STAMP();
  const auto& b = PS_COMMON::BBOX;
  PS_ROUTINES::CLOSEPS(ivar(45), velk::trimmed(PS_COMMON::PSOUT), b[0], b[1], b[2], b[3]);
  // The new file, pages from 1.
  PS_COMMON::PSOUT = velk::fit(velk::trimmed(name), PS_COMMON::LENPSNAME);
  PS_ROUTINES::HEADPS(velk::trimmed(PS_COMMON::PSOUT), GREVO::START_DATE());
  if (PS_COMMON::LOGA) PS_ROUTINES::INITBB();
}

}  // namespace PAGE_ROUTINES

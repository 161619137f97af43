// Drawing primitives of the plotting program; see the header.  Numbers are
// written in condensed form, one blank between items.  Long polylines are
// cut into paths of at most 1000 segments; world coordinates are converted
// in chunks of 10000 points that share their boundary point.
#include "plot/ps_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "plot/grevo_frame.h"
#include "plot/plot_coordinates.h"
#include "plot/ps_common.h"
#include "plot/ps_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace PS_PRIMITIVES {

namespace {

using namespace PS_COMMON;

void out(std::string_view s) { velk::units::write_line(PS_ROUTINES::PSUNIT, s); }
std::string C(float x) { return CONDNS(x); }
std::string xy(float x, float y) { return C(x) + " " + C(y); }

bool valid_pen(int p) { return p >= 1 && p <= NLTYPE; }
bool valid_font(int f) { return f >= 1 && f <= NFONT; }

constexpr int MAXSTACK = 50;  // levels of the text font stack
constexpr int CHUNK = 10000;  // world points converted at a time

// What PostScript can compute.  Paths of straight segments take any real
// (the interpreter clamps them to the device), but the arrow procedure
// squares its coordinate differences in single precision, which overflows
// beyond about 1e19; and a curve (a circle, the round symbols) is flattened
// in the device's fixed-point coordinates, which end a few million pixels
// from the page: at 2400 dpi and a plot 500 points wide, some 500 paper
// units.  So arrows take numbers up to kArrowReach, and circles and symbols
// are drawn within kFar paper units of the origin: the page shows a few
// units at most, and a mark wholly beyond kFar could never be seen.
constexpr float kArrowReach = 1.0e18f;
constexpr float kFar = 50.0f;

// True when the disc of radius r about (x, y) reaches the square of half
// side kFar about the origin.
bool reaches_far_square(float x, float y, float r) {
  const double dx = std::max(std::fabs(static_cast<double>(x)) - kFar, 0.0);
  const double dy = std::max(std::fabs(static_cast<double>(y)) - kFar, 0.0);
  return dx * dx + dy * dy < static_cast<double>(r) * r || (dx == 0.0 && dy == 0.0);
}

// The rectangle path from (x1, y1) round to itself.
void rectangle(float x1, float y1, float x2, float y2) {
  NMOVETO(x1, y1);
  LINETO(x1, y2);
  LINETO(x2, y2);
  LINETO(x2, y1);
  LINETO(x1, y1);
}

// Escapes the characters that end or escape a PostScript string.
std::string escaped(std::string_view t) {
  std::string e;
  for (char c : t) {
    if (c == '(' || c == ')' || c == '\\') e.push_back('\\');
    e.push_back(c);
  }
  return e;
}

// Converts world points in chunks and hands each chunk to the paper form.
template <typename Draw>
void by_chunks(std::span<const float> x, std::span<const float> y, int n, Draw draw) {
  const int chunks = (n + CHUNK - 1) / CHUNK;
  std::vector<float> px, py;
  for (int k = 1; k <= chunks; ++k) {
    const int a = std::max(1, CHUNK * (k - 1)), b = std::min(n, CHUNK * k);
    px.clear(), py.clear();
    for (int i = a; i <= b; ++i) {
      px.push_back(PLOT_COORDINATES::WPX(x[static_cast<std::size_t>(i - 1)]));
      py.push_back(PLOT_COORDINATES::WPY(y[static_cast<std::size_t>(i - 1)]));
    }
    draw(px, py, b - a + 1);
  }
}

}  // namespace

std::string CONDNS(float x) {
  // PostScript has no text for an infinite or undefined number: a plot that
  // needs one is wrong, and the interpreter would reject the file.
  if (!std::isfinite(x)) GREVO::STOP("condns", "a coordinate or size of the plot is not a finite number");
  // Four decimals in 20 columns.
  const std::string f = velk::fmt_F(x, 20, 4);
  // The last significant character; an overflowed field (no digit)
  // gets the exponent form instead.
  const std::size_t last = f.find_last_of("123456789.");
  const std::size_t point = f.find('.');
  if (last == std::string::npos || f.find('*') != std::string::npos) {
    velk::units::write_line(6, " condns__E> no number in str: " + velk::fmt_G(x, 15, 6) + " | " + f);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(x));
    return buf;
  }
  // At least one digit after the point.
  const std::size_t end = std::max(last, point == std::string::npos ? last : point + 1);
  const std::size_t first = f.find_first_not_of(' ');
  std::string t = f.substr(first, end - first + 1);
  if (t.size() > 16) t.resize(16);
  return t;
}

float FONT_SIZE(int font) { return valid_font(font) ? FONTSIZE(font) : 0.0f; }

void SETFONT(int font) {
  if (!valid_font(font) || font == IFONT) return;
  IFONT = font;
  const std::string n(velk::trimmed(FONTNAM(font)));
  out(n.empty() ? " " : n);
}

void SETPEN(int pen) {
  if (!valid_pen(pen)) return;
  IPEN = pen;
  const std::string n(velk::trimmed(LINENAM(pen)));
  out(n.empty() ? " " : n);
}

std::string UNSPEC(std::string_view text) {
  std::string r;
  for (char c : text)
    if (c != '^' && c != '_' && c != '@') r.push_back(c);
  return r;
}

void GSAVE() { out("gsave"); }
void GRESTORE() { out("grestore"); }
void NEWPATH() { out("NP"); }
void STROKE() { out("ST"); }
void INITMATRIX() { out("initmatrix"); }
void INITCLIP() { out("initclip"); }
void FILL(float g) { out(C(g) + " setgray fill"); }
void ROTATE(float a) { out(C(a) + " rotate"); }
void SCALE(float sx, float sy) { out(xy(sx, sy) + " scale"); }
void TRANSLATE(float x, float y) { out(xy(x, y) + " translate"); }
void MOVETO(float x, float y) { out(xy(x, y) + " M2"); }
void RMOVETO(float dx, float dy) { out(xy(dx, dy) + " RM"); }
void LINETO(float x, float y) { out(xy(x, y) + " L2"); }
void NMOVETO(float x, float y) {
  NEWPATH();
  MOVETO(x, y);
}

void LINE(float x1, float y1, float x2, float y2, int pen) {
  if (!valid_pen(pen)) return;
  NMOVETO(x1, y1);
  LINETO(x2, y2);
  SETPEN(pen);
  STROKE();
}

void LINE2(float x1, float y1, float x2, float y2, float width, float grey) {
  NMOVETO(x1, y1);
  LINETO(x2, y2);
  out("gsave " + C(width) + " setlinewidth " + C(grey) + " setgray stroke grestore");
}

void CLIP(float x1, float y1, float x2, float y2) {
  rectangle(x1, y1, x2, y2);
  out("clip");
}

void BOX(float x1, float y1, float x2, float y2, int pen, float grey) {
  if (!(grey < 0.9999f || valid_pen(pen))) return;
  rectangle(x1, y1, x2, y2);
  if (grey < 0.9999f) FILL(grey);
  if (valid_pen(pen)) {
    rectangle(x1, y1, x2, y2);
    SETPEN(pen);
    STROKE();
  }
}

void PBOX(float x1, float y1, float x2, float y2, int pen, float grey) {
  // A bar is always filled, white included, so that it hides what lies
  // behind it even without an outline.
  rectangle(x1, y1, x2, y2);
  FILL(grey);
  if (valid_pen(pen)) {
    NMOVETO(x1, y1);
    LINETO(x1, y2);
    LINETO(x2, y2);
    LINETO(x2, y1);
    SETPEN(pen);
    STROKE();
  }
}

void BOX2(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int pen, float grey) {
  if (!(grey < 0.9999f || valid_pen(pen))) return;
  NMOVETO(x1, y1);
  LINETO(x2, y2);
  LINETO(x3, y3);
  LINETO(x4, y4);
  LINETO(x1, y1);
  if (grey < 0.9999f) {
    GSAVE();
    FILL(grey);
    GRESTORE();
  }
  if (valid_pen(pen)) {
    SETPEN(pen);
    STROKE();
  }
}

void PS_PLINE(std::span<const float> x, std::span<const float> y, int n, int pen) {
  if (!valid_pen(pen) || n < 1) return;
  NMOVETO(x[0], y[0]);
  for (int i = 2; i <= n; ++i) {
    LINETO(x[static_cast<std::size_t>(i - 1)], y[static_cast<std::size_t>(i - 1)]);
    if (i % 1000 == 0) {
      SETPEN(pen);
      STROKE();
      NMOVETO(x[static_cast<std::size_t>(i - 1)], y[static_cast<std::size_t>(i - 1)]);
    }
  }
  if (n % 1000 != 0) {
    SETPEN(pen);
    STROKE();
  }
}

void PS_PGONE(std::span<const float> x, std::span<const float> y, int n, int pen, float grey) {
  if (!valid_pen(pen) || n < 1) return;
  NMOVETO(x[0], y[0]);
  for (int i = 2; i <= n; ++i) LINETO(x[static_cast<std::size_t>(i - 1)], y[static_cast<std::size_t>(i - 1)]);
  GSAVE();
  FILL(grey);
  GRESTORE();
  SETPEN(pen);
  STROKE();
}

void PS_CIRCLE(float x, float y, float r, int pen, float grey) {
  // A circle wholly beyond the far square is left out; one that reaches it
  // but is larger than the square could not be flattened by the interpreter.
  // (A number that is not finite stops the run as it is written.)
  if (std::isfinite(x) && std::isfinite(y) && std::isfinite(r) && !reaches_far_square(x, y, std::fabs(r))) return;
  if (std::fabs(r) > kFar)
    GREVO::STOP("circle", "radius too large for PostScript (more than 50 plot widths): " + velk::fmt_G(r, 13, 5));
  NEWPATH();
  out(xy(x, y) + " " + C(r) + "  0 360 arc");
  GSAVE();
  FILL(grey);
  GRESTORE();
  SETPEN(pen);
  STROKE();
}

void ARROW(float x1, float y1, float x2, float y2, float a, float b, float c) {
  for (float v : {x1, y1, x2, y2, a, b, c})
    if (std::isfinite(v) && std::fabs(v) > kArrowReach)
      GREVO::STOP("arrow", "coordinate or size beyond what PostScript can compute (1e18): " + velk::fmt_G(v, 13, 5));
  NEWPATH();
  out(xy(x1, y1) + " " + xy(x2, y2) + " " + C(a) + " " + C(b) + " " + C(c) + " arrow");
  out("fill");
}

void PS_SYMBOL(float x, float y, float grey, int symbol, int font, int index) {
  // The point's index as text.
  if (symbol == -1) {
    if (index < 1 || index > 600000) GREVO::STOP("Error[symbol] i not initialized.");
    PS_TEXT(std::to_string(index), x, y, font, 0.0f, 2, 2);
    return;
  }
  // A symbol of the table in its hue, or black; none beyond the far
  // square, where its curves could not be drawn (a symbol is far smaller
  // than kFar).
  if (symbol < 1 || symbol > NSYMB) return;
  if (std::isfinite(x) && std::isfinite(y) && !reaches_far_square(x, y, 0.0f)) return;
  NEWPATH();
  GSAVE();
  TRANSLATE(x, y);
  if (grey >= 0.0f && grey <= 1.0f)
    out("/H " + C(grey) + " def /S 1.0 def /B 0.9 def");
  else
    out("/H 0 def /S 0 def /B 0 def");
  out("H S B sethsbcolor");
  out(std::string(velk::trimmed(SYMNAM(symbol))));
  GRESTORE();
  ISYMB = symbol;
}

void POPPUSH(int& count, std::vector<int>& stack, int font, float factor) {
  float shift = 0.0f;
  if (++count % 2 == 1) {
    // Each layout character alternates push and pop, so the stack stays
    // shallow; the bound guards it all the same.
    if (static_cast<int>(stack.size()) < MAXSTACK) {
      stack.push_back(font);
      shift = factor * FONT_SIZE(font);
    }
  } else if (stack.size() > 1) {
    shift = -factor * FONT_SIZE(stack.back());
    stack.pop_back();
  }
  if (std::fabs(shift) > 1.0e-10f) out("0.0 " + C(shift) + " RM");
  if (!stack.empty()) SETFONT(stack.back());
}

void PS_TEXT(std::string_view text, float x, float y, int font, float angle, int hjust, int vjust) {
  // The escaped text.
  if (velk::len_trim(text) == 0) return;
  const std::string t = escaped(text.substr(0, std::min<std::size_t>(text.size(), 255)));
  const int L = velk::len_trim(t);
  const std::string body = t.substr(0, static_cast<std::size_t>(L));
  if (hjust < 1 || hjust > 3) hjust = 1;

  // The extent for the EPS bounding box.
  if (LOGA) {
    const float S = FONT_SIZE(font), n1 = static_cast<float>(L + 1);
    const float y0 = vjust == 2 ? y - S : vjust == 3 ? y - 1.5f * S : y - 0.5f * S;
    const float y1 = vjust == 2 ? y + S : vjust == 3 ? y + 0.5f * S : y + 1.5f * S;
    const float x0 = hjust == 2 ? x - 0.4f * S * n1 : hjust == 3 ? x - 0.8f * S * n1 : x - 0.8f * S;
    const float x1 = hjust == 2 ? x + 0.4f * S * n1 : hjust == 3 ? x + 0.8f * S : x + 0.8f * S * n1;
    const float a = angle * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    for (auto [px, py] : {std::pair{x0, y0}, std::pair{x1, y1}})
      PLOT_COORDINATES::UPDBOX(x + c * (px - x) - s * (py - y), y + s * (px - x) + c * (py - y));
  }

  // Font, vertical shift, start.
  SETFONT(font);
  const float S = FONT_SIZE(IFONT);
  const float dy = vjust == 2 ? -0.38f * S : vjust == 3 ? -0.76f * S : 0.0f;
  const bool rotated = angle != 0.0f;
  float X = x, Y = y + dy;
  if (rotated) {
    GSAVE();
    TRANSLATE(x, y);
    ROTATE(angle);
    X = 0.0f, Y = dy;
  }

  static const char* const JUSTIFY[] = {"", "", "stringwidth neg 2 div exch neg 2 div exch rmoveto",
                                        "stringwidth neg exch neg exch rmoveto"};
  // Plain text.
  if (body.find_first_of("^_@") == std::string::npos) {
    MOVETO(X, Y);
    if (hjust == 1) {
      out("(" + body + ") show");
    } else {
      out("(" + body + ") dup");
      out(std::string(JUSTIFY[hjust]) + " show");
    }
  } else {
    // Piece by piece with the font stack.
    MOVETO(X, Y);
    if (hjust != 1) {
      out('(' + UNSPEC(body) + ") ");
      out(std::string(JUSTIFY[hjust]) + " ");
    }
    std::vector<int> stack{font};
    int counts[3] = {0, 0, 0};
    for (std::size_t i = 0; i < body.size(); ++i) {
      const char ch = body[i];
      if (ch == '\\') {
        // An escaped pair, or a backslash with up to three octal digits.
        std::size_t n = 1;
        if (i + 1 < body.size() && (body[i + 1] == '(' || body[i + 1] == ')' || body[i + 1] == '\\'))
          n = 2;
        else
          while (n < 4 && i + n < body.size() && body[i + n] >= '0' && body[i + n] <= '7') ++n;
        out('(' + body.substr(i, n) + ") show");
        i += n - 1;
        continue;
      }
      const int which = ch == '_' ? 0 : ch == '^' ? 1 : ch == '@' ? 2 : -1;
      if (which < 0) {
        out(std::string("(") + ch + ") show");
        continue;
      }
      const int top = stack.back();
      const int next = !valid_font(top) ? top : which == 0 ? IFSUB(top) : which == 1 ? IFSUP(top) : IFSWITCH(top);
      POPPUSH(counts[which], stack, next, which == 0 ? -0.4f : which == 1 ? 0.5f : 0.0f);
    }
  }
  if (rotated) GRESTORE();
}

void PLINE(std::span<const float> x, std::span<const float> y, int n, int pen) {
  by_chunks(x, y, n, [pen](const std::vector<float>& px, const std::vector<float>& py, int m) { PS_PLINE(px, py, m, pen); });
}

void PGONE(std::span<const float> x, std::span<const float> y, int n, int pen, float grey) {
  by_chunks(x, y, n, [pen, grey](const std::vector<float>& px, const std::vector<float>& py, int m) {
    PS_PGONE(px, py, m, pen, grey);
  });
}

void CIRCLE(float x, float y, float r, int pen, float grey) {
  PS_CIRCLE(PLOT_COORDINATES::WPX(x), PLOT_COORDINATES::WPY(y), PLOT_COORDINATES::WPDX(r), pen, grey);
}

void SYMBOLC(float x, float y, float grey, int symbol, int font, int index) {
  PS_SYMBOL(PLOT_COORDINATES::WPX(x), PLOT_COORDINATES::WPY(y), grey, symbol, font, index);
}

void SYMBOL(float x, float y, int symbol, int font, int index) { SYMBOLC(x, y, -1.0f, symbol, font, index); }

void PSYMBOL(std::span<const float> x, std::span<const float> y, int n, int symbol, int font) {
  for (int i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    SYMBOL(x[k], y[k], symbol, font, i);
  }
}

void PS_PSYMBOL(std::span<const float> x, std::span<const float> y, int n, int symbol, int font) {
  for (int i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    PS_SYMBOL(x[k], y[k], -1.0f, symbol, font, i);
  }
}

void PSYMBOLC(std::span<const float> x, std::span<const float> y, std::span<const float> grey, int n, int symbol,
              int font) {
  for (int i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    SYMBOLC(x[k], y[k], grey[k], symbol, font, i);
  }
}

void TEXT(std::string_view text, float x, float y, int font, float angle, int hjust, int vjust, bool world) {
  if (world) x = PLOT_COORDINATES::WPX(x), y = PLOT_COORDINATES::WPY(y);
  PS_TEXT(text, x, y, font, angle, hjust, vjust);
}

}  // namespace PS_PRIMITIVES

// PS_PRIMITIVES: the drawing primitives of the plotting program.  Each
// writes plain PostScript lines to unit 12 in paper coordinates, using the
// procedure names that psgl.ini defines (NP, M2, L2, RM, ST, arrow) and the
// numbered fonts, pens and symbols of its tables.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace PS_PRIMITIVES {

// Condensed text of x: four decimals at most, trailing zeros dropped but
// one digit after the point kept; at most 16 characters.  A number too
// large for the fixed form is written in exponent form.
// A number that is not finite stops the run: no such number is written.
std::string CONDNS(float x);
void SETFONT(int font);
void SETPEN(int pen);
// The text without the layout characters "^", "_" and "@".
std::string UNSPEC(std::string_view text);
// One step of the text layout's font stack: the count of a layout
// character goes up by one; an odd count pushes font and moves the pen by
// factor x its size, an even count moves back by factor x the size of the
// top font and pops; then the top font is selected.
void POPPUSH(int& count, std::vector<int>& stack, int font, float factor);
// Size of a font, 0 for a number outside the table.
float FONT_SIZE(int font);

void GSAVE();
void GRESTORE();
void NEWPATH();
void STROKE();
void INITMATRIX();
void INITCLIP();
void FILL(float grey);
void ROTATE(float angle);
void SCALE(float sx, float sy);
void TRANSLATE(float x, float y);
void MOVETO(float x, float y);
void RMOVETO(float dx, float dy);
void LINETO(float x, float y);
void NMOVETO(float x, float y);

void LINE(float x1, float y1, float x2, float y2, int pen);
void LINE2(float x1, float y1, float x2, float y2, float width, float grey);
void CLIP(float x1, float y1, float x2, float y2);
void BOX(float x1, float y1, float x2, float y2, int pen, float grey);
void PBOX(float x1, float y1, float x2, float y2, int pen, float grey);
void BOX2(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int pen, float grey);
void PS_PLINE(std::span<const float> x, std::span<const float> y, int n, int pen);
void PS_PGONE(std::span<const float> x, std::span<const float> y, int n, int pen, float grey);
// Curves are flattened by the interpreter in device coordinates that end
// a few hundred paper units out: a circle wholly beyond 50 paper units of
// the origin is left out (nothing of it could be seen), and one of radius
// above 50 stops the run.
void PS_CIRCLE(float x, float y, float r, int pen, float grey);
// The arrow procedure squares its shaft in single precision: a number
// beyond 1e18 stops the run before anything is written.
void ARROW(float x1, float y1, float x2, float y2, float a, float b, float c);
// One symbol at (x, y); symbol -1 writes the index as centred text; grey
// 0 to 1 is a hue, anything else black.  A symbol of the table beyond 50
// paper units of the origin is left out, as a circle is.
void PS_SYMBOL(float x, float y, float grey, int symbol, int font, int index);
// Text with justification (1 left/base, 2 centre, 3 right/hanging), angle
// in degrees; "_", "^" and "@" switch to the subscript, superscript and
// switch fonts and back.
void PS_TEXT(std::string_view text, float x, float y, int font, float angle, int hjust, int vjust);

// World-coordinate forms.
void PLINE(std::span<const float> x, std::span<const float> y, int n, int pen);
void PGONE(std::span<const float> x, std::span<const float> y, int n, int pen, float grey);
void CIRCLE(float x, float y, float r, int pen, float grey);
void SYMBOLC(float x, float y, float grey, int symbol, int font, int index);
// A black symbol at a world point.
void SYMBOL(float x, float y, int symbol, int font, int index);
// Black symbols at n world points (PSYMBOL) or paper points (PS_PSYMBOL);
// point i passes index i.
void PSYMBOL(std::span<const float> x, std::span<const float> y, int n, int symbol, int font);
void PS_PSYMBOL(std::span<const float> x, std::span<const float> y, int n, int symbol, int font);
// Symbols at n world points, each in its own grey; point i passes index i.
void PSYMBOLC(std::span<const float> x, std::span<const float> y, std::span<const float> grey, int n, int symbol,
              int font);
void TEXT(std::string_view text, float x, float y, int font, float angle, int hjust, int vjust, bool world);

}  // namespace PS_PRIMITIVES

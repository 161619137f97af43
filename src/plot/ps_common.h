// PS_COMMON: state of the PostScript layer of the plotting program: the EPS
// flag (LOGA), the vocabulary read from psgl.ini (CHARA: fonts, line types,
// symbols, named sizes, prolog lines), the counts and current choices
// (INTA), the derived font sizes and line widths (REALA), and the bounding
// box of an EPS file in points.
#pragma once

#include <array>
#include <string>

#include "support/fixed_array.h"

namespace PS_COMMON {

// Table capacities of psgl.ini; entries beyond them are ignored with a
// message.
inline constexpr int MFONT = 40;
inline constexpr int MLTYPE = 20;
inline constexpr int MSYMB = 20;
inline constexpr int MSIZE = 60;
inline constexpr int MDEF = 1000;
inline constexpr int LENVAL = 244;  // value columns 12 to 255 of a record
inline constexpr int LENDEF = 80;   // characters kept of a prolog line

// The page: US Letter in points.
inline constexpr float PAGE_WIDTH = 612.0f;
inline constexpr float PAGE_HEIGHT = 792.0f;

// LOGA: true for Encapsulated PostScript.
inline bool LOGA = false;

// CHARA: definitions and names of fonts, line types and symbols, named
// sizes, prolog lines; the settings file and the output file names.
inline velk::FArray<std::string, 1> FONTDEF = velk::fixed1<std::string>(MFONT, LENVAL);
inline velk::FArray<std::string, 1> FONTNAM = velk::fixed1<std::string>(MFONT, LENVAL);
inline velk::FArray<std::string, 1> LINEDEF = velk::fixed1<std::string>(MLTYPE, LENVAL);
inline velk::FArray<std::string, 1> LINENAM = velk::fixed1<std::string>(MLTYPE, LENVAL);
inline velk::FArray<std::string, 1> SYMDEF = velk::fixed1<std::string>(MSYMB, LENVAL);
inline velk::FArray<std::string, 1> SYMNAM = velk::fixed1<std::string>(MSYMB, LENVAL);
inline velk::FArray<std::string, 1> SIZES = velk::fixed1<std::string>(MSIZE, LENVAL);
inline velk::FArray<std::string, 1> DEFS = velk::fixed1<std::string>(MDEF, LENDEF);
// The PostScript set-up file and the output file: room for a full path
// (a name that does not fit is refused, never cut).
inline constexpr int LENPSNAME = 256;
inline std::string PSINI(LENPSNAME, ' ');
inline std::string PSOUT(LENPSNAME, ' ');

// INTA: counts, the current pen, font and symbol (-1: not set), the
// subscript, superscript and switch fonts of each font, the page counter.
inline int NLTYPE = 0, NFONT = 0, NSYMB = 0, NSIZE = 0, NDEF = 0;
inline int IPEN = -1, IFONT = -1, ISYMB = -1;
inline velk::FArray<int, 1> IFSUB = velk::fixed1<int>(MFONT);
inline velk::FArray<int, 1> IFSUP = velk::fixed1<int>(MFONT);
inline velk::FArray<int, 1> IFSWITCH = velk::fixed1<int>(MFONT);
inline int IPAGE = 0;

// REALA: size of each font and line width of each line type.
inline velk::FArray<float, 1> FONTSIZE = velk::fixed1<float>(MFONT);
inline velk::FArray<float, 1> LINEWIDTH = velk::fixed1<float>(MLTYPE);

// Bounding box in points: smallest x, smallest y, largest x, largest y.
inline std::array<float, 4> BBOX = {9.0e9f, 9.0e9f, -9.0e9f, -9.0e9f};

}  // namespace PS_COMMON

// PS_ROUTINES: the PostScript or Encapsulated PostScript output file of the
// plotting program on unit 12: reading psgl.ini, the header with its
// prolog, pages, the trailer, the bounding box of an EPS file and its
// rewrite, and the conversion between centimetres and points.
#pragma once

#include <string>
#include <string_view>

#include "support/farray.h"

namespace PS_ROUTINES {

// The output unit.
inline constexpr int PSUNIT = 12;

// Reads the settings file PS_COMMON::PSINI into the tables, then derives the
// line widths and font sizes.
void INITPS();
// Files one record's value into an entry: a new entry takes the value and
// the name after its leading "/"; a continuation is appended after one
// blank.
void PRSLIN(std::string_view value, std::string& definition, std::string& name, bool newentry);
// For each of n definitions: the number of the size record named by the
// word in front of key (case ignored); 0 and a message when none matches.
void GETSIZ(const velk::FArray<std::string, 1>& sizes, int nsize, std::string_view key,
            const velk::FArray<std::string, 1>& defs, velk::FArray<float, 1>& result, int n);
// Writes n texts, a new line at every ";" (not written), each line from its
// first non-blank character.
void WRDEFS(const velk::FArray<std::string, 1>& texts, int n);
// Opens the output file on unit 12 and writes the header and prolog.
void HEADPS(std::string_view file, std::string_view date);
void PSPAGE();
void SHOWPAGE(int ncopies);
// Ends and closes the output; an EPS file gets its bounding box in its
// trailer and then, by FIXBBOX, in its header.
void CLOSEPS(int ncopies, std::string_view file, float xmin, float ymin, float xmax, float ymax);
// Replaces the "%%BoundingBox: (atend)" line of the file by the box line,
// through a unique temporary file beside it; false when the file could not
// be rewritten (it is then left as it was, and why, when given, says why:
// "No space left on device").  A rewrite that fails is no error of the run.
bool FIXBBOX(std::string_view file, std::string_view boxline, std::string* why = nullptr);
void INITBB();
void UNDEFPS();
void SAVE();
void RESTORE();
float CMPS(float x);
float PSCM(float x);

}  // namespace PS_ROUTINES

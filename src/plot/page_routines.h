// PAGE_ROUTINES: the plotting program's commands that act on the page or
// the output file rather than on data (free line, free text, new page,
// arrow, raw PostScript line, new output file), the page stamp, and the
// clipping box of the plot area that the drawing commands share.
#pragma once

#include <string>
#include <string_view>

namespace PAGE_ROUTINES {

void ACT38();
void ACT39();
void ACT40();
void ACT41();
void ACT42();
void ACT66();
// Writes the page stamp (string 59) in the bottom right corner of the page.
void STAMP();
// The default stamp text for a run started at date, in directory cwd,
// running script, on page: "/./" made "/".
std::string STAMP_TEXT(std::string_view date, std::string_view cwd, std::string_view script, int page);
// Text made safe inside a PostScript string: "\", "(" and ")" escaped.
std::string PS_ESCAPE(std::string_view text);
// Clips to the paper window shrunk on every side by half the width of pen.
void CLIP_AREA(int pen);

}  // namespace PAGE_ROUTINES

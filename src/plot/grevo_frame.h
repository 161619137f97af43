// The run frame of the plotting program grevo: start-up (log, library
// directory, top.ini, banner, output file, molecule libraries), the run of
// the script through the interpreter of the main program with grevo's
// profile, the dispatch of its command codes 31 to 100, and the shut-down.
#pragma once

#include <string>
#include <string_view>

#include "definitions/top_common.h"

namespace GREVO {

// The program entry.
int TOP1(int argc, char** argv);
// Library names, PostScript settings, output mode and file, molecule
// libraries, table reset.
void TOPINIT();
// Closes the output and writes the times (the end of a normal run).
void FINISH();
// The run's start date and time (20 characters).
const std::string& START_DATE();
// The banner on unit u.
void HEAD(int u);
// The hook for commands of a particular application; grevo has none, so
// it does nothing and no command calls it.
void CMDSPEC();
// The interpreter profile of grevo: its capacities, codes up to 100, its
// front-ends and hooks.
TOP_COMMON::Profile profile();

// A message of the plotting program, its text given inline (no number):
// the line "routine" + "__>", "_W>" or
// "_E>" by level (1 to 4) and the text, written when the level's output
// switch is on or force is true; "$" in the text starts a continuation
// line.  Then the error bookkeeping (an error raises ERROR_STATUS to stop).
void PLOT_MESSAGE(int level, bool force, bool error, int stop, std::string_view routine, std::string_view text);
// A stop of a front-end: the line "routine" + "_E>" and the text, then the
// run ends with status 1.
[[noreturn]] void STOP(std::string_view routine, std::string_view text);
// A stop whose whole line is the program's own fixed text, written as it
// stands: the routine prefixes of these texts have no common width
// ("act31__E> ", "act33____E> ", "positio_E>, ").
[[noreturn]] void STOP(std::string_view line);

}  // namespace GREVO

// Command front-ends of grevo, codes 31 to 100 (see grevo_commands.cpp).
namespace GREVO_ACT_ROUTINES {
// Runs the front-end of code n (31 to 100).
void DISPATCH(int n);
}  // namespace GREVO_ACT_ROUTINES

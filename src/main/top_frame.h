// The program frame of velk7v7: start-up and shut-down, reading a TOP
// script into actions and routines, compiling it (command numbers, labels,
// DO loops, assignment checks), the main loop, the dispatcher with the echo
// of each action, and the banner.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/top_common.h"
#include "definitions/types.h"

// Program entry: runs the start-up steps, the script and the shut-down; it
// returns only through the run end (exit status 0 or 1).
int MAIN__(int argc, char** argv);

// Ends of a run.  FINISH writes the closing lines (memory total, start,
// closing and CPU times), closes the log and exits with the status;
// EXIT_WITH_STATUS exits without writing anything.
[[noreturn]] void FINISH_OK();
[[noreturn]] void FINISH_ERROR();
[[noreturn]] void FINISH(int status);
[[noreturn]] void EXIT_WITH_STATUS(int status);

namespace BUILD_DATE {
// The build date, a 30-character field.
void GET_BUILD_DATE(std::string& date);
}  // namespace BUILD_DATE

namespace TOP_ROUTINES {

// The version banner handed to the banner writer (34 characters).
inline constexpr std::string_view VERSION_BANNER = "VELKORAN 7v7, Sep 12, 2004 09:15pm";

// Start-up: timers, libraries file, message library, variable store and
// array limits.
void VELKORAN_INIT();
// Writes the usage line and ends the run with status 1.
[[noreturn]] void USAGE();
// Directories, top.ini, banner and data libraries.
void READ_LIBRARIES();
// Reads, compiles and runs the script.
void RUN_TOP();
[[noreturn]] void VELKORAN_FINISH();

// Job name of a command-line argument: the argument without a trailing
// ".top" (case-sensitive).
std::string job_name(std::string_view argument);

// --- Script reading and routines -----------------------------------------

// Reads the script named by COMMFILE with its includes into ACTION and
// NACTIONS, then cuts the routines into ROUT, INDROUT and NROUT.
void GETPROGRAM();
// Reads the script and its includes into ACTION and NACTIONS.
void RDACTIONS();
// Finds a script or include file (with or without ".top", along string
// variable 5 and BINDIR) and opens it on unit u; f becomes the name found.
void OPENTOP(int u, std::string& f);
// Puts one blank before every "=" outside quotes that follows a non-blank.
void EQNBLN(std::string& action);
// Command number of an action: the command whose word equals the action's
// first word; 1 (with message 534 for a non-blank word) when none does.
int INDACT(std::string_view action);
// True when the line holds the comment character with only blanks before
// its first occurrence.
bool COMMNT(std::string_view line, char comment = '#');

// --- Compilation ------------------------------------------------------------

void COMPILE();
void LBLGOTO();
void DOENDDO();
// Loop number of the DO action at index i.
int INDDO(int i);
// Loop number of the END_DO action at index i.
int INDENDDO(int i);

// --- Execution ---------------------------------------------------------------

// Runs one action: assigns its keywords, does the bookkeeping, dispatches
// on the command number and marks the command as executed.
void CMDEXEC(int n, const std::string& action);
// Writes the echo of one action on unit u.
void WRACT(int u, int k, int index, std::string_view action);
// Runs an action text as a command.
void TOPCOMMAND(const std::string& action);
// Makes the interpreter run for another program: its capacities, command
// front-ends and hooks (see TOP_COMMON::Profile); the script tables are
// sized anew, empty.
void USE_PROFILE(const TOP_COMMON::Profile& p);

// Language commands run by the dispatcher.
void ACT3();
void ACT5(std::string_view action);
void ACT8();
void ACT9();
void ACT10();
void ACT17(const std::string& action);
void ACT18();
void ACT20();
// CPU time mark (only where the program keeps time marks).
void ACT29();
void ACT30();
// Value of control k (1 loop variable, 2 start, 3 end, 4 step) of loop j,
// held in the variable of index ivar.
float SELCT(int k, int ivar, int j);

// Ends the run with an error for a command whose routine is not part of
// this version (message naming the command word and number).
[[noreturn]] void command_not_built(int n);

}  // namespace TOP_ROUTINES

// Values of the keyword variables that the frame reads by type and index:
// value v of integer, real or string variable k; an index or value that the
// store does not hold reads as 0, 0.0 or blanks.
namespace velk::frame {
int ivar(int k, int v = 1);
float rvar(int k, int v = 1);
// Every value of integer variable k (none when k is not held).
std::vector<int> ivalues(int k);
std::string svar(int k, int v = 1);
bool lvar(int k, int v = 1);
// String variable k itself (an empty one when the store does not hold it)
// and the values it holds.
TYPES::STRVARS& strvar(int k);
std::span<const std::string> svalues(int k);
std::span<const std::string> svalues(const TYPES::STRVARS& v);
// Value v (first by default) of integer or real variable k (nothing when k
// is not held).
void set_ivar(int k, int value, std::string_view tag, int v = 1);
void set_rvar(int k, float value, std::string_view tag, int v = 1);
// First value of string variable k, padded to 150 characters; a longer
// value is refused (message 777) and false returned, as when k is not held.
bool set_svar(int k, std::string_view value, std::string_view tag);
}  // namespace velk::frame

namespace TOP_VELK_ROUTINES {
// Writes the banner on unit u: version, title, credits, host, build date
// and the job's start time.
void HEAD(int u, std::string_view datetime, std::string_view version);
// Bookkeeping before every command.
void TOPAPPL1();
// Hook after every command.
void TOPAPPL2();
// Hook at the end of a stored keyword assignment.
void SPEC_PRM();
// Shared-state defaults, data libraries and first allocation of the arrays.
void TOPINIT();
}  // namespace TOP_VELK_ROUTINES

// Command front-ends, one per command number 31 to 122.
namespace TOP_ACT1_ROUTINES {
void ACT31(); void ACT32(); void ACT33(); void ACT34(); void ACT35(); void ACT36(); void ACT37();
void ACT38(); void ACT39(); void ACT40(); void ACT41(); void ACT42(); void ACT43(); void ACT44();
void ACT45(); void ACT46(); void ACT47(); void ACT48(); void ACT49(); void ACT50(); void ACT51();
void ACT52(); void ACT53(); void ACT54(); void ACT55(); void ACT56(); void ACT57(); void ACT58();
void ACT59(); void ACT60(); void ACT61(); void ACT62(); void ACT63(); void ACT64(); void ACT65();
void ACT66(); void ACT67(); void ACT68(); void ACT69(); void ACT70(); void ACT71(); void ACT72();
void ACT73(); void ACT74(); void ACT75(); void ACT76(); void ACT77(); void ACT78(); void ACT79();
}  // namespace TOP_ACT1_ROUTINES

namespace TOP_ACT2_ROUTINES {
void ACT80(); void ACT81(); void ACT82(); void ACT83(); void ACT84(); void ACT85(); void ACT86();
void ACT87(); void ACT88(); void ACT89(); void ACT90(); void ACT91(); void ACT92(); void ACT93();
void ACT94(); void ACT95(); void ACT96(); void ACT97(); void ACT98(); void ACT99(); void ACT100();
void ACT101(); void ACT102(); void ACT103(); void ACT104(); void ACT105(); void ACT106(); void ACT107();
void ACT108(); void ACT109(); void ACT110(); void ACT111(); void ACT112(); void ACT113(); void ACT114();
void ACT115(); void ACT116(); void ACT117(); void ACT118(); void ACT119(); void ACT120(); void ACT121();
void ACT122();
}  // namespace TOP_ACT2_ROUTINES

namespace QUICK_AND_DIRTY_MODULE {
// Does nothing.
void QUICK_AND_DIRTY();
}  // namespace QUICK_AND_DIRTY_MODULE

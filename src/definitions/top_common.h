// TOP_COMMON: the interpreter's process-wide state.  Each block below is
// kept by the module named in its heading.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <type_traits>

#include "definitions/types.h"
#include "support/farray.h"

namespace TOP_COMMON {

// ===========================================================================
// Message library (kept by the message reader and writer).
// ===========================================================================

// Filled once at start-up by TOP_VELK_ROUTINES::RDMSG and read by
// IO_ROUTINES::WRTMSG.  Messages are numbered 1 to MAXMSG.  The text of
// message n is MSGS positions MSG_I1(n) .. MSG_I1(n)+MSG_LEN(n)-1 (1-based);
// its lines are joined by one carriage return (code 13).  The control values
// that the writer reads (integer variables 6, 7 and 8) are reached through
// IO_ROUTINES::control_value and set_control_value.

namespace detail {
inline velk::Array1<int> message_table(int n) {
  velk::Array1<int> a;
  a.resize1(1, n, false);
  return a;
}
}  // namespace detail

inline constexpr int MAXMSG = 1000;       // message numbers 1..MAXMSG
inline constexpr int MAXMSGCHR = 128000;  // characters of all texts
inline std::string MSGS(MAXMSGCHR, ' ');  // the texts, one after the other
inline velk::Array1<int> MSG_I1 = detail::message_table(MAXMSG);     // first character; 0 when undefined
inline velk::Array1<int> MSG_LEN = detail::message_table(MAXMSG);    // number of characters
inline velk::Array1<int> MSG_LEVEL = detail::message_table(MAXMSG);  // 1,2 info, 3 warning, 4 error; 0 undefined
inline velk::Array1<int> MSG_STOP = detail::message_table(MAXMSG);   // stop flag of the library (0 or 1), kept only
inline std::string MSGLIB(256, ' ');      // path of the message library (key MESSAGES_LIB)
// Message lines carry the message number in their prefix (14 columns,
// continuation lines from column 15); without it the prefix is the
// 10-column "routine__>" form of the plotting program (continuations from
// column 12).
inline bool MSG_NUMBERED = true;


// (end of message library block)


// ===========================================================================
// Variable store, command table and keyword variables (kept by the
// command-table reader and the keyword assignment).
// ===========================================================================

// The command table holds one word per command number 1 to MTYPCOM.
constexpr int MTYPCOM = 150;
constexpr int LENCMD = 25;

// The variable store: every keyword of every command and every variable a
// script declares, by type and TOP variable index.
inline TYPES::VARSTORE VARS;

// CMDLST(n): the word of command number n; "undefinedC" where top.ini
// defines none (no script word matches it).
inline velk::FArray<std::string, 1> CMDLST = [] {
  velk::FArray<std::string, 1> a(LENCMD);
  a.resize1(1, MTYPCOM, false);
  a.fill(std::string("undefinedC").append(LENCMD - 10, ' '));
  return a;
}();

// The highest command number that top.ini defines.
inline int NTYPCOM = 0;

// (end of variable store block)


// ===========================================================================
// Script, actions, labels, loops, routines, call stack and executed-command
// flags (kept by the script reader, the compiler and the executor).
// ===========================================================================


// Fixed table sizes of the script interpreter.
constexpr int MAXACT = 4000;   // actions of one script, includes expanded
constexpr int LENACT = 700;    // characters of one action
constexpr int MAXROUT = 70;    // routines, the main program included
constexpr int MAXLBL = 30;     // labels
constexpr int MAXLOOP = 30;    // DO loops
constexpr int MAXLEV = 20;     // active routine calls
constexpr int MIOUNIT = 69;    // script text-file units 21 to 89
constexpr int MCALLED = 150;   // executed-command flags, one per command number

namespace detail {
template <typename T, int R>
velk::FArray<T, R> fixed_table(const std::array<int, R>& hi, int text_length = 0) {
  velk::FArray<T, R> a;
  if constexpr (std::is_same_v<T, std::string>) a.set_text_length(text_length);
  typename velk::FArray<T, R>::Bounds lo;
  lo.fill(1);
  a.defer(lo, hi);
  return a;
}
}  // namespace detail

// The action list: text (blank-padded to LENACT) and command number.
inline velk::FArray<std::string, 1> ACTION = detail::fixed_table<std::string, 1>({MAXACT}, LENACT);
inline velk::FArray<int, 1> IACTION = detail::fixed_table<int, 1>({MAXACT});
inline int NACTIONS = 0;

// Routines: names (routine 1 is the main program) and, per routine, the
// index of its first action (INDROUT(1, r)) and of its last (INDROUT(2, r)).
inline velk::FArray<std::string, 1> ROUT = detail::fixed_table<std::string, 1>({MAXROUT}, 256);
inline velk::FArray<int, 2> INDROUT = detail::fixed_table<int, 2>({2, MAXROUT});
inline int NROUT = 0;

// Labels: names and the index of each label action.
inline velk::FArray<std::string, 1> LBL = detail::fixed_table<std::string, 1>({MAXLBL}, 30);
inline velk::FArray<int, 1> ILBL = detail::fixed_table<int, 1>({MAXLBL});
inline int NLBL = 0;

// DO loops, numbered by the order of their DO actions: the DO and END_DO
// action indices, the variable indices of the loop variable, start, end and
// step (ICTRLOOP(k, j), k = 1..4) and their type marks "I" or "R".
inline velk::FArray<int, 1> IBEGLOOP = detail::fixed_table<int, 1>({MAXLOOP});
inline velk::FArray<int, 1> IENDLOOP = detail::fixed_table<int, 1>({MAXLOOP});
inline velk::FArray<int, 2> ICTRLOOP = detail::fixed_table<int, 2>({4, MAXLOOP});
inline velk::FArray<char, 2> TCNTRL = [] {
  auto a = detail::fixed_table<char, 2>({4, MAXLOOP});
  a.fill(' ');
  return a;
}();
inline int NLOOP = 0;

// Running script: the action pointer, the call level and the return
// addresses of active calls (INDLEV(k): the calling action at level k).
inline int INDXCA = 0;
inline int ILEVEL = 1;
inline velk::FArray<int, 1> INDLEV = detail::fixed_table<int, 1>({MAXLEV});

// Open flags of the script's text-file units (entry u - 20 for unit u).
inline velk::FArray<bool, 1> IOOPND = detail::fixed_table<bool, 1>({MIOUNIT});

// Executed-command flags: entry n is true once command n has been run
// since the command table was last read.
inline velk::FArray<bool, 1> CALLED = detail::fixed_table<bool, 1>({MCALLED});

// The program that runs the interpreter: its capacities, the highest
// command number it dispatches, its command front-ends and hooks, and the
// prefix of its command echo.  The main program keeps these defaults; the
// plotting program gives its own through TOP_ROUTINES::USE_PROFILE before
// it reads its script, so both run the one reader, compiler and executor.
struct Profile {
  int maxact = MAXACT;
  int lenact = LENACT;
  int maxrout = MAXROUT;
  int maxlbl = MAXLBL;
  int maxloop = MAXLOOP;
  int maxlev = MAXLEV;
  int highest_code = MCALLED - 28;      // 122: command numbers dispatched
  const char* echo_prefix = "TOP_________>";
  // Routine name of the run's own messages, and whether the command echo
  // also needs output level 1.
  const char* tag = "velk";
  bool echo_needs_level1 = false;
  // Front-ends of command numbers 31 and up (nullptr: the main program's).
  void (*front_end)(int n) = nullptr;
  // Hooks before and after every command (nullptr: the main program's).
  void (*before_command)() = nullptr;
  void (*after_command)() = nullptr;
  // Whether command 29 writes a time mark.
  bool time_marks = true;
  // Whether a word of the value of string keyword `index` is stored as
  // written although it names a variable (nullptr: never).  The plotting
  // program's label items ('ATOM_TYPE') are words of this kind.
  bool (*word_as_written)(int index, std::string_view word) = nullptr;
  // The keyword now named for a word that is no longer one (nullptr, or
  // an empty result: none), so that its error names the new keyword.
  std::string_view (*renamed_keyword)(std::string_view word) = nullptr;
};
inline Profile PROFILE;

// CPU seconds at the start of the current command.
inline float TIME_START_COMMAND = 0.0f;

// (end of script block)


// ===========================================================================
// Job, script, library and installation names (kept by start-up and the
// libraries-file reader).
// ===========================================================================

// 256-character fields, blank-padded.  The libraries-file reader
// (TOP_VELK_ROUTINES::INIENV) sets LIBSLIB, TOPDIR, BINDIR and LIBDIR;
// start-up appends the directory separator to the three directories.
inline std::string LIBSLIB(256, ' ');  // the libraries file (environment variable LIBS_LIB7v7)
inline std::string TOPDIR(256, ' ');   // installation directory, where top.ini lies (LIB_VELKORAN)
inline std::string BINDIR(256, ' ');   // program directory (BIN_VELKORAN)
inline std::string LIBDIR(256, ' ');   // library directory (LIB_VELKORAN)

// Set by start-up from the command line: the script name (or "(stdin)"),
// the job name from which the log and default file names are built, and
// the path of top.ini.
inline std::string COMMFILE(256, ' ');
inline std::string JOB(256, ' ');
inline std::string INIFIL(256, ' ');

// (end of names block)

}  // namespace TOP_COMMON

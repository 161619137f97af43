// TOP_COMMON: the interpreter's process-wide state.  Each block below is
// kept by the module named in its heading.
#pragma once

#include <string>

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


// (end of names block)

}  // namespace TOP_COMMON

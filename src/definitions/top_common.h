// State of the interpreter (TOP_COMMON).  The variable store, the command
// table and the compiled script join this module with their own routines;
// the blocks below are those kept so far.
#pragma once

#include <string>

#include "support/farray.h"

namespace TOP_COMMON {

namespace detail {
inline velk::Array1<int> ints(int n) {
  velk::Array1<int> a;
  a.resize1(1, n, false);
  return a;
}
}  // namespace detail

// ---------------------------------------------------------------------------
// Installation: names from the libraries file and its environment variable
// (256-character fields, blank-padded).  TOPDIR, BINDIR and LIBDIR get their
// directory separator at start-up.
inline std::string LIBSLIB(256, ' ');  // the libraries file (LIBS_LIB7v7)
inline std::string MSGLIB(256, ' ');   // the message library (MESSAGES_LIB)
inline std::string TOPDIR(256, ' ');   // installation directory, where top.ini lies
inline std::string BINDIR(256, ' ');   // program directory (BIN_VELKORAN)
inline std::string LIBDIR(256, ' ');   // library directory (LIB_VELKORAN)

// ---------------------------------------------------------------------------
// Message library, filled once at start-up by TOP_VELK_ROUTINES::RDMSG and
// read by IO_ROUTINES::WRTMSG.  Messages are numbered 1 to MAXMSG.  The text
// of message n is MSGS positions MSG_I1(n) .. MSG_I1(n)+MSG_LEN(n)-1
// (1-based); its lines are joined by one carriage return (code 13).
inline constexpr int MAXMSG = 1000;       // message numbers 1..MAXMSG
inline constexpr int MAXMSGCHR = 128000;  // characters of all texts
inline std::string MSGS(MAXMSGCHR, ' ');  // the texts, one after the other
inline velk::Array1<int> MSG_I1 = detail::ints(MAXMSG);     // first character; 0 when undefined
inline velk::Array1<int> MSG_LEN = detail::ints(MAXMSG);    // number of characters
inline velk::Array1<int> MSG_LEVEL = detail::ints(MAXMSG);  // 1,2 info, 3 warning, 4 error; 0 undefined
inline velk::Array1<int> MSG_STOP = detail::ints(MAXMSG);   // stop flag of the library (0 or 1), kept only

}  // namespace TOP_COMMON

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



// (end of names block)

}  // namespace TOP_COMMON

// TOP_COMMON: the interpreter's process-wide state.  Each block below is
// kept by the module named in its heading.
#pragma once

#include <string>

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

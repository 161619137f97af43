// Warnings that one command may give thousands of times (once per atom, once
// per term of every objective-function evaluation): written the first time
// in a command, then only counted; after the command one line says how many
// times each came (message 815).
#pragma once

#include <string_view>

#include "routines/io_routines.h"

namespace IO_ROUTINES {

// WRTMSG the first time message `number` comes with this tag since the last
// FLUSH_COUNTED; later times count it and apply only its stop value 0.  For
// warnings and information only.
void WRTMSG_COUNTED(int number, std::string_view tag, const MsgArgs& args = {});
// Message 815 for every counted message that came more than once, with the
// number of times; the counts start anew.  The dispatcher runs it after
// every command.
void FLUSH_COUNTED();

}  // namespace IO_ROUTINES

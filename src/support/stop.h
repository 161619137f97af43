// Ends of a run.  A fixed-text stop (misuse of the string, geometry and
// random-number routines) writes its text to the log and to standard error
// and exits with status 1.  A run end writes the program's closing lines
// through the hook that the program frame registers, flushes and closes
// every unit, and exits with the given status (1 in place of 0 when a
// unit, the log among them, failed its check at the close).
#pragma once

#include <string>
#include <string_view>

namespace velk {

[[noreturn]] void fixed_stop(std::string_view text);

// The program frame registers the writer of its closing lines here.
using ClosingHook = void (*)(int status);
void set_closing_hook(ClosingHook hook);

[[noreturn]] void end_run(int status);

// Private temporary files (unpacked copies of packed input) that every end
// of the run removes, whichever way it ends; a file removed before the end
// is taken off the list.
void remove_at_end(const std::string& path);
void forget_at_end(const std::string& path);

// A harness that runs many inputs in one process (the fuzz targets) takes
// over the exit of a stop or run end: the handler is called after the
// units are closed and must not return (it throws to its caller).
using ExitHandler = void (*)(int status);
void set_exit_handler(ExitHandler handler);

}  // namespace velk

// The one runner of outside programs: a program and its arguments as a
// vector (never a shell string), found along PATH, with its standard output
// optionally sent to an open file descriptor; the caller waits for its end.
#pragma once

#include <string>
#include <vector>

namespace velk::process {

// Runs argv[0] with the arguments argv and waits for it.  Standard output
// goes to out_fd when out_fd >= 0, else to this process's standard output.
// Returns the exit status (0 to 255), or -1 when the program could not be
// started or was ended by a signal.
int run(const std::vector<std::string>& argv, int out_fd = -1);

}  // namespace velk::process

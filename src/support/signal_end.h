// A run ended from outside (SIGTERM, SIGINT, SIGHUP: a batch system's time
// limit, Ctrl-C, a closed terminal): the files that only an orderly end
// would settle are settled by the handler.  Temporary files go, a name that
// the run made empty for an output still being written goes, an append is
// cut back to its length at the opening; every file that existed stays as
// it was.  The handler writes one line to the log and ends the process by
// the same signal.  Everything the handler touches lives in a fixed table
// filled before it is needed, since a handler may not allocate.
#pragma once

#include <sys/types.h>

#include <string>

namespace velk::signal_end {

// Catches the three signals (a signal ignored when the program started,
// as under nohup, stays ignored), and ignores the signals in ignored_set.
void install();

// Signals the program ignores for itself (a file-size limit's SIGXFSZ, so
// that a write past it fails and is reported): a child program gets their
// default handling back.  ignored_count() entries of ignored_signals().
const int* ignored_signals();
int ignored_count();

// Entries of the table; each returns a handle for forget (-1 when the
// table is full or the name too long: the file is then left).
// A file removed at the signal.
int remove_file(const std::string& path);
// A name removed at the signal while it is still the empty file made
// (device and inode).
int remove_if_empty(const std::string& path, dev_t dev, ino_t ino);
// An open file cut back to length at the signal.
int cut_back(int fd, off_t length);
// The entry is settled by the program itself.
void forget(int handle);

// The descriptor of the log (-1: standard output).
void set_log_fd(int fd);

}  // namespace velk::signal_end

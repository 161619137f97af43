// The ways an output file is written, apart from the unit table that
// chooses among them (units.cpp): an append that hands the file whole
// lines and records where its bytes land; the old bytes of a file written
// in place, kept to be put back; and the temporary file beside an output
// that is renamed over its name, with the removal of those a killed run
// left.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace velk::output_files {

// Where the bytes a unit appends land in its file.  Each write of the
// stream is a write(2) on a descriptor opened for appending, after which the
// descriptor's offset is the end of what was written: the bytes of this run
// are known exactly, also when other runs append to the same file.  Only
// whole lines are written: the bytes after the last line end of a block
// wait in pending for the rest of their line, so that no write(2) ends
// inside a line and another run's line never lands in one of this run's.
struct AppendTrack {
  int fd = -1;
  std::string pending{};
  // The signal handler's entry of the append (-1: none).
  int handle = -1;
  // The first byte this run appended and the end of its last write (-1:
  // nothing written yet), and whether every write began where the one
  // before it ended (no other writer among them).
  off_t start = -1;
  off_t end = -1;
  bool contiguous = true;
};

// The bytes a file written in place held before, kept to be put back: in
// copy (a nameless temporary file elsewhere) or, when copy is -1, at mem.
// out is a descriptor of the file itself, open to write, through which they
// are put back (the stream's own may be closed by then).
struct OldBytes {
  int out = -1;
  int copy = -1;
  char* mem = nullptr;
  off_t size = 0;
  OldBytes() = default;
  OldBytes(const OldBytes&) = delete;
  OldBytes& operator=(const OldBytes&) = delete;
  ~OldBytes() {
    if (out >= 0) ::close(out);
    if (copy >= 0) ::close(copy);
    std::free(mem);
  }
};

// A descriptor of an output's temporary file that holds its maker's lock
// on it (see make_temporary) until the output is settled.
struct TemporaryLock {
  int fd = -1;
  TemporaryLock() = default;
  TemporaryLock(const TemporaryLock&) = delete;
  TemporaryLock& operator=(const TemporaryLock&) = delete;
  ~TemporaryLock() {
    if (fd >= 0) ::close(fd);
  }
};

// A stream appending to fd (open for appending) through track, which
// records where its bytes land and hands the file whole lines; the stream
// owns fd once made.  nullptr (track untouched, fd open) when no such
// stream can be made.
std::FILE* open_tracked(int fd, const char* mode, std::shared_ptr<AppendTrack>& track);

// Keeps what the regular file open on fd (st, its status) holds, to be put
// back (signal_end::put_back_bytes): in a nameless file in TMPDIR (else
// /tmp), else in memory.  nullptr, with why, when the bytes cannot be kept
// or could not be put back (a file larger than the file-size limit).
std::shared_ptr<OldBytes> keep_old_bytes(int fd, const struct stat& st, std::string& why);

// The mode a file created now gets: 0666 less the process's umask.
mode_t fresh_mode();

// A new temporary file beside target, locked by its maker (lock holds the
// lock until the output is settled), its name temp in the signal handler's
// table (handle), with the mode and owner of old (the file it will
// replace) or a fresh file's mode.  The temporaries of target that a killed
// run left are removed first.  -1 (errno set) when none can be made.
int make_temporary(const std::string& target, const struct stat* old, std::string& temp, int& handle,
                   std::shared_ptr<TemporaryLock>& lock);

// Removes the temporary files that a run ended by SIGKILL left beside
// target: those of target's own name (".<name>.velk-<hash>-<slot>", made by
// this user) whose maker certainly ended (its lock on the file is gone).
// A temporary another process still writes, and every other file, stays.
void remove_left_temporaries(const std::string& target);

}  // namespace velk::output_files

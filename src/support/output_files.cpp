// The ways an output file is written (output_files.h): the tracked
// append, the kept old bytes of a file written in place, and the temporary
// files of outputs with the removal of those a killed run left.
#include "support/output_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "support/signal_end.h"
#include "support/units.h"

namespace velk::output_files {

namespace {

// ---------------------------------------------------------------------------
// Appends

ssize_t append_read(void* cookie, char* buf, std::size_t size) {
  return ::read(static_cast<AppendTrack*>(cookie)->fd, buf, size);
}

// Appends size bytes in one write(2) (a short write goes on with the
// rest), recording where they land.  False (errno set) on failure.
bool append_bytes(AppendTrack* t, const char* buf, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t w = ::write(t->fd, buf + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    const off_t at = ::lseek(t->fd, 0, SEEK_CUR);
    if (at < 0) {
      t->contiguous = false;
    } else {
      const off_t from = at - w;
      if (t->start < 0) t->start = from;
      else if (from != t->end) t->contiguous = false;
      t->end = at;
    }
    signal_end::appended(t->handle, t->start, t->end, t->contiguous);
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// Writes what waits of a line (its end not yet handed over).
bool write_waiting_line(AppendTrack* t) {
  if (t->pending.empty()) return true;
  const bool ok = append_bytes(t, t->pending.data(), t->pending.size());
  t->pending.clear();
  return ok;
}

ssize_t append_write(void* cookie, const char* buf, std::size_t size) {
  auto* t = static_cast<AppendTrack*>(cookie);
  // The block is written up to its last line end, with the start of that
  // line that waited before it; the rest waits.  A line that runs on past
  // kMaxRecord without an end goes as it stands.
  const void* nl = ::memrchr(buf, '\n', size);
  if (!nl && t->pending.size() + size <= units::kMaxRecord) {
    t->pending.append(buf, size);
    return static_cast<ssize_t>(size);
  }
  const std::size_t whole = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - buf) + 1 : size;
  bool ok = true;
  if (t->pending.empty()) {
    ok = append_bytes(t, buf, whole);
  } else {
    t->pending.append(buf, whole);
    ok = write_waiting_line(t);
  }
  if (!ok) return -1;
  t->pending.assign(buf + whole, size - whole);
  return static_cast<ssize_t>(size);
}

int append_seek(void* cookie, off64_t* pos, int whence) {
  // A read or a position asked for sees every byte handed over.
  if (!write_waiting_line(static_cast<AppendTrack*>(cookie))) return -1;
  const off_t at = ::lseek(static_cast<AppendTrack*>(cookie)->fd, static_cast<off_t>(*pos), whence);
  if (at < 0) return -1;
  *pos = at;
  return 0;
}

int append_close(void* cookie) {
  auto* t = static_cast<AppendTrack*>(cookie);
  // A last line without its end goes now.
  const bool ok = write_waiting_line(t);
  const int err = errno;
  if (::close(t->fd) != 0 || !ok) {
    if (!ok) errno = err;
    return -1;
  }
  return 0;
}

}  // namespace

std::FILE* open_tracked(int fd, const char* mode, std::shared_ptr<AppendTrack>& track) {
  auto made = std::make_shared<AppendTrack>();
  made->fd = fd;
  std::FILE* f = ::fopencookie(made.get(), mode, {append_read, append_write, append_seek, append_close});
  if (f) track = std::move(made);
  return f;
}

// ---------------------------------------------------------------------------
// Temporary files

// The mode a file created now gets: 0666 less the process's umask.
mode_t fresh_mode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

namespace {

// Temporary files of outputs are named ".<name>.velk-<hash>-<i>" in the
// directory of the file they will replace: the name's first 64 characters,
// a hash of the whole name (so that two names that share those 64 never
// share a temporary) and a slot 0..kTemporarySlots-1.  Names of this form
// are fixed for a file, so a run finds the temporaries that a killed run
// left by trying the few slots, not by reading the whole directory.
//
// Its maker holds a lock on a temporary (flock, on the file itself) from
// the moment it may be seen until it is renamed into place or removed; the
// kernel drops the lock when the maker ends, however it ends.  The file is
// made with no permission bits and gets its mode only once the lock is
// held, so that a temporary that has a mode and whose lock can be taken
// was certainly given up by its maker: it is one a killed run left, and is
// removed.  A slot whose file is locked belongs to a live writer (a run in
// another container, or a job's shell command writing its parent's file)
// and is passed over.
constexpr int kTemporarySlots = 16;

std::string temporary_name(const std::string& target, int slot) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // 64-bit FNV-1a of the whole name, folded to 32 bits.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const unsigned char c : base) h = (h ^ c) * 0x100000001b3ULL;
  char tail[32];
  std::snprintf(tail, sizeof tail, ".velk-%08x-%d", static_cast<unsigned>((h ^ (h >> 32)) & 0xffffffffU), slot);
  return dir + "." + base.substr(0, 64) + tail;
}

// Removes the file at name when it is a temporary whose maker has ended
// (see above): a regular file of this user, with a mode, whose lock is
// free, and still the file the name leads to once the lock is held (only
// a lock holder removes such a file, and a new one is made only where the
// name is free).  True when the name is free afterwards.
bool clear_left_temporary(const std::string& name) {
  struct stat lst;
  if (::lstat(name.c_str(), &lst) != 0) return errno == ENOENT;
  if (!S_ISREG(lst.st_mode) || lst.st_uid != ::geteuid() || (lst.st_mode & 07777) == 0) return false;
  int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool removed = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && (st.st_mode & 07777) != 0 &&
      ::lstat(name.c_str(), &lst) == 0 && lst.st_dev == st.st_dev && lst.st_ino == st.st_ino)
    removed = ::unlink(name.c_str()) == 0;
  ::close(fd);
  return removed;
}

// Makes name exclusively, with no permission bits (the writer's descriptor
// writes it all the same), its name in the signal handler's table before
// the file exists (handle).  -1 (errno set) when it cannot be made.
int make_exclusive(const std::string& name, int& handle) {
  handle = signal_end::remove_file(name);
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0);
  if (fd < 0) {
    // Another's file of that name: out of the table at once.
    const int err = errno;
    signal_end::forget(std::exchange(handle, -1));
    errno = err;
  }
  return fd;
}

// Gives a file just made the mode (and, where allowed, the owner) of the
// file it will replace, or a fresh file's mode.
void give_mode(int fd, const struct stat* old) {
  if (old) {
    // The owner is kept where the process may give it (root); else the
    // file becomes the writer's, as a file written afresh would.
    if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
      // Not allowed: the writer's own.
    }
    ::fchmod(fd, old->st_mode & 07777);
  } else {
    ::fchmod(fd, fresh_mode());
  }
}

}  // namespace

void remove_left_temporaries(const std::string& target) {
  for (int slot = 0; slot < kTemporarySlots; ++slot) clear_left_temporary(temporary_name(target, slot));
}

// A new temporary file beside target (so that the rename stays on one file
// system) in the first free slot, locked by its maker (lock: a second
// descriptor of it, which keeps the lock until the output is settled),
// with the mode and owner of the file it will replace, or a fresh file's
// mode.  The temporaries a killed run left in the slots are removed first.
// -1 (errno set) when none can be made.
int make_temporary(const std::string& target, const struct stat* old, std::string& temp, int& handle,
                   std::shared_ptr<TemporaryLock>& lock) {
  remove_left_temporaries(target);
  int fd = -1;
  handle = -1;
  for (int slot = 0; slot < kTemporarySlots && fd < 0; ++slot) {
    temp = temporary_name(target, slot);
    fd = make_exclusive(temp, handle);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    temp.clear();
    return -1;
  }
  auto held = std::make_shared<TemporaryLock>();
  held->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  // Locked before it has a mode: a file without one is never taken for a
  // left one.  The wait is for another run that holds the lock a moment
  // while it looks at the file; where the file system has no locks, the
  // file keeps none and nothing ever takes it for a left one either.
  int locked = -1;
  while (held->fd >= 0 && (locked = ::flock(held->fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (locked == 0) lock = std::move(held);
  give_mode(fd, old);
  return fd;
}

// ---------------------------------------------------------------------------
// Old bytes kept

namespace {

// The directory of the copies of files written in place: TMPDIR, else /tmp.
std::string copy_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? std::string(dir) : std::string("/tmp");
}

// Copies the first size bytes of the file open on fd to the descriptor to,
// or to mem when to is -1.  0 when done; 1 when a byte could not be read,
// 2 when one could not be written (errno set).
int copy_bytes(int fd, off_t size, int to, char* mem) {
  char buf[1 << 16];
  for (off_t at = 0; at < size;) {
    char* into = to < 0 ? mem + at : buf;
    const std::size_t want = static_cast<std::size_t>(std::min<off_t>(to < 0 ? off_t{1} << 24 : off_t{sizeof buf}, size - at));
    const ssize_t got = ::pread(fd, into, want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the file shrank meanwhile
      return 1;
    }
    for (ssize_t done = 0; to >= 0 && done < got;) {
      const ssize_t w = ::write(to, buf + done, static_cast<std::size_t>(got - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return 2;
      }
      done += w;
    }
    at += got;
  }
  return 0;
}

// A nameless file in dir to hold a copy (O_TMPFILE; where the file system
// has none, a named one removed at once, in the signal handler's table
// while it has its name).  -1 (errno set) when none can be made.
int nameless_file(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string temp{};
  int handle = -1;
  std::shared_ptr<TemporaryLock> lock{};
  const int named = make_temporary(dir + "/velk_kept", nullptr, temp, handle, lock);
  if (named >= 0) ::unlink(temp.c_str());
  const int err = errno;
  signal_end::forget(handle);
  errno = err;
  return named;
}

}  // namespace

// Keeps what the file open on fd (a regular file of st.st_size bytes)
// holds, to be put back: in a nameless file in copy_directory(), else in
// memory.  nullptr, with why the bytes could not be kept, on failure.
std::shared_ptr<OldBytes> keep_old_bytes(int fd, const struct stat& st, std::string& why) {
  // The old bytes are put back by writing them over the file: past the
  // run's file-size limit they could not be (a rewrite stopped at the
  // limit would leave the file cut short and its old contents gone).
  if (rlimit fsize{}; ::getrlimit(RLIMIT_FSIZE, &fsize) == 0 && fsize.rlim_cur != RLIM_INFINITY &&
                      static_cast<rlim_t>(st.st_size) > fsize.rlim_cur) {
    why = "its old bytes could not be put back on a failure: the file is larger than the file-size limit (" +
          std::to_string(fsize.rlim_cur) + " bytes)";
    return nullptr;
  }
  auto kept = std::make_shared<OldBytes>();
  kept->size = st.st_size;
  kept->out = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (kept->out < 0) {
    why = std::string("its old bytes cannot be kept to put back on a failure (") + std::strerror(errno) + ")";
    return nullptr;
  }
  const std::string dir = copy_directory();
  int file_err = 0;
  if (const int c = nameless_file(dir); c < 0) {
    file_err = errno;
  } else if (const int r = copy_bytes(fd, kept->size, c, nullptr); r != 0) {
    file_err = errno;
    ::close(c);
    if (r == 1) {
      why = std::string("its old bytes cannot be read to keep them (") + std::strerror(file_err) + ")";
      return nullptr;
    }
  } else {
    kept->copy = c;
    return kept;
  }
  // No file takes the copy (a full or closed TMPDIR): memory.
  kept->mem = static_cast<char*>(std::malloc(static_cast<std::size_t>(std::max<off_t>(kept->size, 1))));
  if (kept->mem && copy_bytes(fd, kept->size, -1, kept->mem) == 0) return kept;
  why = kept->mem ? std::string("its old bytes cannot be read to keep them (") + std::strerror(errno) + ")"
                  : "its old bytes cannot be kept to put back on a failure: no copy in " + dir + " (" +
                        std::strerror(file_err) + "), and not enough memory";
  return nullptr;
}

}  // namespace velk::output_files

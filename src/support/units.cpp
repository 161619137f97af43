// Unit table: numbered units mapped to C streams, with the opening statuses
// (Old, New, Unknown, Replace, Scratch), appending access, record lengths,
// the end-of-file rule of sequential writing, and the check of every
// written file at its close.  A regular file written afresh is written to a
// temporary file beside it and put in its place only by a close that found
// every write whole, so a failed write never destroys what was there; one
// that cannot be is written in place after its old bytes are kept, to be
// put back on a failure.  Appends hand the file whole lines.
#include "support/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <utility>

#include "support/output_files.h"
#include "support/signal_end.h"

namespace velk::units {

namespace {

using output_files::AppendTrack;
using output_files::OldBytes;
using output_files::TemporaryLock;
using output_files::fresh_mode;
using output_files::keep_old_bytes;
using output_files::make_temporary;

struct Unit {
  std::FILE* f = nullptr;
  std::string name;
  bool owned = false;
  bool formatted = true;
  bool writable = false;
  // Why a unit opened to write a file is open only for reading (the errno
  // of the refused opening; 0: opened to read).
  int read_only_errno = 0;
  int recl = 0;
  // The next write ends the file at the current position (files opened in
  // place, until the first write after an opening or a rewind).
  bool truncate_on_write = false;
  // Writing ends the file at the written line (sequential, not appending).
  bool ends_at_write = false;
  // Last operation was a read: the stream must be repositioned before a write.
  bool last_read = false;
  // Where the last line read began (-1: none), for a step back over it.
  long last_line_start = -1;
  // Bytes the last read took, while its start is not yet settled (-1:
  // settled).  The start is asked of the stream only when it is needed, as
  // the position after the read less these bytes.
  long pending_line_bytes = -1;
  // The name was given after the opening (set_name): it is not the file read.
  bool alias = false;
  // Nothing has been read since the opening or the last rewind: a UTF-8
  // byte-order mark here is not part of the first line.
  bool at_start = true;
  // The first write that failed on this unit (its errno; 0: none), and
  // whether the write-error hook has been told of it.
  int write_errno = 0;
  bool write_told = false;
  // Something was written since the opening: only then is the stream's
  // state checked at the close (a reader's failed read is no write error).
  bool wrote = false;
  // A regular file written afresh: the file its name leads to (links
  // followed), which a successful close replaces; empty for a file written
  // in place (the log, appends, devices, pipes).
  std::string target{};
  // The temporary file in target's directory that takes the writes (empty
  // until the first write of a unit opened in place with defer), and the
  // lock that marks it as being written, held until it is put in place or
  // removed.
  std::string temp{};
  std::shared_ptr<TemporaryLock> temp_lock{};
  // Opened on the existing file to read it (Old, Unknown): the writes move
  // to a temporary file at the first of them, which starts as a copy of the
  // file up to the write's position.
  bool defer = false;
  // The name did not exist at the opening and was made then as an empty
  // file (so that the name exists while the file is written); a failed
  // output removes it again while it is still that file.
  bool created = false;
  dev_t created_dev = 0;
  ino_t created_ino = 0;
  // The output is not to be put in place (drop_output): its close drops it.
  bool dropped = false;
  // The process that made the temporary file: a forked copy of it that
  // ends neither puts the file in place nor removes it.
  pid_t owner = 0;
  // Opened to write its file (mark_writer): a second opening to write the
  // same file is refused while this unit is open.
  bool writes = false;
  // Entries of the signal handler's table: the temporary file, the name
  // made empty at the opening, the length an append is cut back to (-1:
  // none).
  int on_signal_temp = -1;
  int on_signal_created = -1;
  int on_signal_append = -1;
  // An append's record of where its bytes landed (appended files but the
  // log).
  std::shared_ptr<AppendTrack> track{};
  // The writes of this unit were refused before any reached the file (its
  // contents could not be kept safe): they go nowhere.
  bool refused = false;
  // Opened on an existing file to read it (Old, Unknown): its first write
  // is asked of the first-write hook, unless it was made a writer before.
  // What the file was at the opening (device, inode, size, times), to tell
  // at that write whether another output has written or replaced it since.
  bool reader = false;
  struct stat opened_st {};
  // A file written in place since no temporary file could take the new
  // contents: the bytes it held before, put back by a close that does not
  // keep the output and by the signal handler (its entry).
  std::shared_ptr<OldBytes> kept{};
  int on_signal_restore = -1;
};

// The UTF-8 byte-order mark that some editors put at the start of a file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

ReadErrorHook g_read_error = nullptr;
WriteErrorHook g_write_error = nullptr;
RefusedOutputHook g_refused_output = nullptr;
WriteErrorHook g_read_only_write = nullptr;
StoppedOutputHook g_stopped_output = nullptr;
FirstWriteHook g_first_write = nullptr;
// The run is stopping on an error: closes drop outputs that would replace
// a file.
bool g_error_stop = false;

// A read that failed: told to the program's hook (which may end the run),
// then returned as 1.
int read_failed(const Unit* p, const char* what) {
  if (g_read_error) g_read_error(p->name, what);
  return 1;
}

constexpr const char* kEndlessRecord = "a line runs on without an end of line";

}  // namespace

ReadErrorHook set_read_error_hook(ReadErrorHook hook) { return std::exchange(g_read_error, hook); }

WriteErrorHook set_write_error_hook(WriteErrorHook hook) { return std::exchange(g_write_error, hook); }

WriteErrorHook set_read_only_write_hook(WriteErrorHook hook) { return std::exchange(g_read_only_write, hook); }

StoppedOutputHook set_stopped_output_hook(StoppedOutputHook hook) { return std::exchange(g_stopped_output, hook); }

RefusedOutputHook set_refused_output_hook(RefusedOutputHook hook) { return std::exchange(g_refused_output, hook); }

FirstWriteHook set_first_write_hook(FirstWriteHook hook) { return std::exchange(g_first_write, hook); }

void set_error_stop(bool stopping) { g_error_stop = stopping; }

namespace {

// Fixes where the last line read began, before anything moves the stream.
void settle_line_start(Unit* p) {
  if (p->pending_line_bytes < 0) return;
  const long pos = std::ftell(p->f);
  p->last_line_start = pos >= p->pending_line_bytes ? pos - p->pending_line_bytes : -1;
  p->pending_line_bytes = -1;
}

std::map<int, Unit>& table() {
  static std::map<int, Unit> t;
  return t;
}

// Units 5 and 6 fall back to the standard streams when nothing is attached.
Unit* find(int u) {
  auto& t = table();
  auto it = t.find(u);
  if (it != t.end() && it->second.f) return &it->second;
  static Unit in{stdin, "stdin", false, true, false};
  static Unit out{stdout, "stdout", false, true, true};
  in.f = stdin;
  out.f = stdout;
  if (u == 5) return &in;
  if (u == 6) return &out;
  return nullptr;
}

// The descriptor under a unit's stream (an append's stream has its own).
int descriptor(const Unit& unit) { return unit.track ? unit.track->fd : ::fileno(unit.f); }

// The length of the regular file open on fd; -1 for anything else.
long regular_size(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long>(st.st_size) : -1;
}
long regular_size(std::FILE* f) { return regular_size(::fileno(f)); }

// Opens path for appending ("a", "ab", "a+"), with O_CREAT|O_EXCL when
// exclusive.  A regular file other than the log is appended to through a
// stream that records where its bytes land (unit.track); anything else is
// an ordinary stream.  nullptr with errno set on failure.
std::FILE* open_append(int u, const std::string& path, const char* mode, bool exclusive, Unit& unit) {
  const bool update = std::strchr(mode, '+') != nullptr;
  const int fd = ::open(path.c_str(), (update ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT | O_CLOEXEC |
                                          (exclusive ? O_EXCL : 0), 0666);
  if (fd < 0) return nullptr;
  if (u != 6 && regular_size(fd) >= 0)
    if (std::FILE* f = output_files::open_tracked(fd, mode, unit.track)) return f;
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

// An opening (or a first write) refused because what the file holds could
// not be kept safe while it is written: told to the program's hook.
void refuse(int u, const std::string& name, const std::string& why) {
  if (g_refused_output) g_refused_output(Unsafe::Refused, u, name, why.c_str());
}

// Why no temporary file could be made beside a file (errno of the attempt).
std::string no_temporary(int err) {
  return std::string("no temporary file can be made beside it to hold the new contents (") + std::strerror(err) + ")";
}
constexpr const char* kNotReplaceable = "another user's file in a sticky directory may be written but not replaced";
// Why a file is not written in place by an opening that keeps nothing.
constexpr const char* kWouldEmpty = ", and writing it in place would empty it first";

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Readies unit u to write in place the regular file open on fd (readable
// and writable), before anything of it changes: no other unit may have the
// file open (written in place, what it reads would change), and what the
// file holds is kept and entered in the signal handler's table.  False,
// with why, when that cannot be done.
bool write_in_place(int u, int fd, Unit& unit, std::string& why) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    why = std::string("it cannot be written in place (") + std::strerror(errno) + ")";
    return false;
  }
  for (const auto& [v, other] : table()) {
    struct stat ost;
    if (v == u || !other.f || ::fstat(descriptor(other), &ost) != 0) continue;
    if (ost.st_dev == st.st_dev && ost.st_ino == st.st_ino) {
      why = "unit " + std::to_string(v) + " has it open, and written in place what that unit reads would change";
      return false;
    }
  }
  auto kept = keep_old_bytes(fd, st, why);
  if (!kept) return false;
  unit.on_signal_restore = signal_end::put_back(kept->out, kept->copy, kept->mem, kept->size, unit.name);
  unit.kept = std::move(kept);
  unit.owner = ::getpid();
  return true;
}

// Removes the empty file that an opening made at the output's name, while
// the name still leads to that file.
void remove_created(const Unit& unit) {
  struct stat st;
  if (!unit.created || unit.target.empty() || ::lstat(unit.target.c_str(), &st) != 0) return;
  if (st.st_dev == unit.created_dev && st.st_ino == unit.created_ino && st.st_size == 0) ::unlink(unit.target.c_str());
}

// The directory a path's last component stands in ("." when it has none).
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Whether a link (lst, its lstat) may be followed by this user.  In a
// sticky world-writable directory (/tmp) a link is followed only when this
// user or the directory's owner owns it, as the kernel follows links for
// open(2) there: another user's link must not lead a write to a file of
// that user's choosing.  The links of a written name are resolved here,
// not by open(2), so the rule is applied whatever the kernel's setting.
bool may_follow(const std::string& link, const struct stat& lst) {
  struct stat dst;
  if (::stat(directory_of(link).c_str(), &dst) != 0) return false;
  const bool shared = (dst.st_mode & S_ISVTX) != 0 && (dst.st_mode & S_IWOTH) != 0;
  return !shared || lst.st_uid == ::geteuid() || lst.st_uid == dst.st_uid;
}

// Whether a new file may be renamed over target (st, its stat): in a sticky
// directory only the owner of the file or of the directory, or the
// superuser, may replace a file that others may still write.
bool replaceable(const std::string& target, const struct stat& st) {
  struct stat dst;
  if (::geteuid() == 0 || ::stat(directory_of(target).c_str(), &dst) != 0) return true;
  return (dst.st_mode & S_ISVTX) == 0 || st.st_uid == ::geteuid() || dst.st_uid == ::geteuid();
}

// Opens the existing regular file target (path names it) on unit u to be
// written in place from its start, its old bytes kept (write_in_place).
// no_temp says why no temporary file takes the output; the opening is
// refused (the hook told why) when the file cannot be so written.
std::FILE* open_kept(int u, const std::string& path, const std::string& target, const char* mode, Unit& unit,
                     const std::string& no_temp) {
  std::string why{};
  const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
  std::FILE* f = nullptr;
  if (fd < 0 && errno == EACCES) {
    // Writable but not readable: what it holds cannot be kept.
    why = std::string("its old bytes cannot be read to keep them (") + std::strerror(errno) + ")";
  } else if (fd < 0) {
    why = std::string("it cannot be opened to be written in place (") + std::strerror(errno) + ")";
  } else if (write_in_place(u, fd, unit, why)) {
    f = ::fdopen(fd, mode);
    if (f && ::ftruncate(fd, 0) == 0) {
      unit.target = target;
      return f;
    }
    why = std::string("it cannot be written in place (") + std::strerror(errno) + ")";
  }
  if (f) std::fclose(f);
  else if (fd >= 0) ::close(fd);
  signal_end::forget(std::exchange(unit.on_signal_restore, -1));
  unit.kept.reset();
  refuse(u, path, no_temp + ", and " + why);
  errno = EPERM;
  return nullptr;
}

// Opens path on unit u to be written afresh: a regular file (or a name that
// does not exist yet) through a temporary file, anything else (a device, a
// pipe) in place.  With exclusive the name must not exist.  mode is the
// stream mode ("w", "wb", "w+", "w+b").  An existing file that cannot be
// written through a temporary file (none can be made beside it, or it may
// be written but not replaced) is written in place with its old bytes kept
// when in_place allows it (open_kept), and is otherwise refused, untouched:
// written in place it would be emptied at once.  A name this opening made
// holds nothing of before and is then written in place.  nullptr with
// errno set on failure.
std::FILE* open_afresh(int u, const std::string& path, bool exclusive, const char* mode, Unit& unit,
                       bool in_place) {
  struct stat lst;
  if (exclusive && ::lstat(path.c_str(), &lst) == 0) {
    errno = EEXIST;
    return nullptr;
  }
  const std::string target = write_target(path);
  if (target.empty()) return nullptr;
  struct stat st;
  const bool present = ::stat(target.c_str(), &st) == 0;
  if (present && !S_ISREG(st.st_mode)) return std::fopen(path.c_str(), mode);
  if (present && ::access(target.c_str(), W_OK) != 0) return nullptr;
  // A file this user may write but not replace (another user's, in a
  // sticky directory) cannot be written without emptying it first.
  if (present && !replaceable(target, st)) {
    if (in_place) return open_kept(u, path, target, mode, unit, kNotReplaceable);
    refuse(u, path, std::string(kNotReplaceable) + kWouldEmpty);
    errno = EPERM;
    return nullptr;
  }
  if (!present) {
    // The name is made now, empty: it exists while the file is written, as
    // an opening in place would have it.  It enters the signal handler's
    // table before it exists.
    unit.on_signal_created = signal_end::remove_made(target);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int err = errno;
      signal_end::forget(std::exchange(unit.on_signal_created, -1));
      errno = err;
      return nullptr;
    }
    struct stat cst;
    if (::fstat(fd, &cst) == 0) {
      unit.created = true;
      unit.created_dev = cst.st_dev;
      unit.created_ino = cst.st_ino;
      signal_end::made(unit.on_signal_created, cst.st_dev, cst.st_ino, false);
    } else {
      signal_end::forget(std::exchange(unit.on_signal_created, -1));
    }
    ::close(fd);
  }
  unit.target = target;
  std::string temp{};
  int handle = -1;
  std::shared_ptr<TemporaryLock> lock{};
  const int fd = make_temporary(target, present ? &st : nullptr, temp, handle, lock);
  const int err = errno;
  std::FILE* f = fd >= 0 ? ::fdopen(fd, mode) : nullptr;
  if (f) {
    unit.temp = temp;
    unit.temp_lock = std::move(lock);
    unit.owner = ::getpid();
    unit.on_signal_temp = handle;
    return f;
  }
  if (fd >= 0) {
    ::close(fd);
    ::unlink(temp.c_str());
    signal_end::forget(handle);
  }
  if (present) {
    // No temporary file beside it (a directory that takes no new file, no
    // free inode, a quota): written in place, its old bytes kept.
    const int e = fd >= 0 ? errno : err;
    unit.target.clear();
    if (in_place) return open_kept(u, path, target, mode, unit, no_temporary(e));
    refuse(u, path, no_temporary(e) + kWouldEmpty);
    errno = e;
    return nullptr;
  }
  // The name this opening made is written in place: nothing was there
  // before, and a failed output or a signal removes it whatever it holds
  // (target stays the name made; no temporary file).
  f = unit.created ? std::fopen(target.c_str(), mode) : nullptr;
  if (!f) {
    const int e = unit.created ? errno : err;
    remove_created(unit);
    unit.created = false;
    signal_end::forget(std::exchange(unit.on_signal_created, -1));
    errno = e;
    return nullptr;
  }
  signal_end::made(unit.on_signal_created, unit.created_dev, unit.created_ino, true);
  return f;
}

// Puts an opened unit in the table.  What an append other than the log
// adds is taken back if a signal ends the run (while nobody wrote after
// it); the log's descriptor takes the handler's lines.
void enter(int u, Unit& unit) {
  if (unit.track) unit.track->handle = unit.on_signal_append = signal_end::cut_back(unit.track->fd, unit.name);
  if (u == 6) signal_end::set_log_fd(::fileno(unit.f));
  table()[u] = unit;
}

// The unit's entries of the signal handler's table, once its files are
// settled by the program.
void forget_on_signal(Unit& unit) {
  signal_end::forget(std::exchange(unit.on_signal_restore, -1));
  signal_end::forget(std::exchange(unit.on_signal_temp, -1));
  signal_end::forget(std::exchange(unit.on_signal_created, -1));
  signal_end::forget(std::exchange(unit.on_signal_append, -1));
}

}  // namespace

std::string write_target(const std::string& path) {
  // Links of the last component are followed one by one (a dangling link
  // leads to the file it would make); at most 40, as the system allows.
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    if (!may_follow(p, st)) {
      errno = EACCES;
      return std::string();
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
    if (n <= 0) return p;
    link.resize(static_cast<std::size_t>(n));
    if (link[0] != '/') {
      const std::size_t slash = p.rfind('/');
      if (slash != std::string::npos) link = p.substr(0, slash + 1) + link;
    }
    p = link;
  }
  return p;
}

bool open(int u, const std::string& path, Access access, bool formatted) {
  close(u);
  const char* mode = "r";
  switch (access) {
    case Access::Read: mode = formatted ? "r" : "rb"; break;
    case Access::Write: mode = formatted ? "w" : "wb"; break;
    case Access::Append: mode = formatted ? "a" : "ab"; break;
    case Access::ReadWrite: mode = formatted ? "r+" : "r+b"; break;
  }
  if (is_directory(path)) {
    errno = EISDIR;
    return false;
  }
  Unit unit{nullptr, path, true, formatted, access != Access::Read};
  std::FILE* f = access == Access::Write && u != 6 ? open_afresh(u, path, false, mode, unit, false)
                 : access == Access::Append         ? open_append(u, path, mode, false, unit)
                                                    : std::fopen(path.c_str(), mode);
  if (!f) return false;
  unit.f = f;
  enter(u, unit);
  return true;
}

bool open(int u, const std::string& path, Status status, bool append, bool formatted, int recl) {
  close(u);
  std::FILE* f = nullptr;
  bool writable = true;
  bool in_place = false;
  // The log is written in place, line by line, whatever its status: it
  // shows how far a run got, and the program never takes it away.
  const bool afresh = u != 6 && !append;
  Unit unit{nullptr, path, true, formatted, true};
  if (status == Status::Scratch) {
    f = std::tmpfile();
  } else if (is_directory(path)) {
    errno = EISDIR;
    return false;
  } else {
    bool present = exists(path);
    if (status == Status::Old && !present) {
      errno = ENOENT;
      return false;
    }
    if (status == Status::New && afresh) {
      f = open_afresh(u, path, true, "w+", unit, true);
    } else if (status == Status::New) {
      // Created exclusively: never through an entry that appeared meanwhile.
      if (append) {
        f = open_append(u, path, "a+", true, unit);
      } else if (const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666); fd >= 0) {
        f = ::fdopen(fd, "w+");
        if (!f) ::close(fd);
      }
    } else if (status == Status::Replace) {
      f = afresh ? open_afresh(u, path, false, "w+", unit, true)
                 : (append ? open_append(u, path, "a+", false, unit) : std::fopen(path.c_str(), "w+"));
    } else if (append) {
      f = open_append(u, path, "a+", false, unit);
      if (!f && errno == EACCES && present) {
        unit.read_only_errno = errno;
        f = std::fopen(path.c_str(), "r");
        writable = false;
      }
    } else if (present) {
      f = std::fopen(path.c_str(), "r+");
      in_place = true;
      if (!f && (errno == EACCES || errno == EROFS || errno == ETXTBSY)) {
        unit.read_only_errno = errno;
        f = std::fopen(path.c_str(), "r");
        writable = false;
        in_place = false;
      }
      // Until it writes, the unit only reads (its first write is asked of
      // the program's hook).
      unit.reader = f && writable && u != 6;
      if (unit.reader && ::fstat(::fileno(f), &unit.opened_st) != 0) unit.opened_st = {};
      // A regular file is read where it is; its first write moves the
      // writing to a temporary file.
      if (f && writable && afresh && regular_size(f) >= 0) {
        unit.defer = true;
        unit.target = write_target(path);
        if (unit.target.empty()) {
          std::fclose(f);
          errno = EACCES;
          return false;
        }
      }
    } else {
      f = afresh ? open_afresh(u, path, false, "w+", unit, true) : std::fopen(path.c_str(), "w+");
    }
  }
  if (!f) return false;
  unit.f = f;
  unit.writable = writable;
  unit.recl = recl > 0 ? recl : 0;
  unit.ends_at_write = writable && !append && status != Status::Scratch;
  unit.truncate_on_write = in_place;
  enter(u, unit);
  return true;
}

void attach(int u, std::FILE* f, const std::string& name, bool owned) {
  close(u);
  Unit unit{f, name, owned, true, true};
  enter(u, unit);
}

bool close(int u) { return close(u, false); }

namespace {

// Takes a failed output written in place off the disk, given what its
// stream was open on: what an append added is cut off when the file still
// ends where its last write ended and nobody wrote among its bytes (else
// it is left, and false returned); one that the opening created is removed
// (the file itself, also when its name is a link to it).  A file that
// existed before is never removed; devices, pipes and a file that its name
// no longer names are left alone.
bool discard_output(const Unit& unit, const struct stat& open_st) {
  char real[PATH_MAX];
  struct stat path_st;
  if (unit.name.empty() || ::realpath(unit.name.c_str(), real) == nullptr) return true;
  if (::stat(real, &path_st) != 0 || path_st.st_dev != open_st.st_dev || path_st.st_ino != open_st.st_ino) return true;
  if (unit.track) {
    const AppendTrack& t = *unit.track;
    if (t.start < 0) return true;
    if (!t.contiguous || path_st.st_size != t.end) return false;
    return ::truncate(real, t.start) == 0;
  }
  if (unit.created) ::unlink(real);
  return true;
}

// Records the first failed write of a unit.
void note_write_error(Unit* p, int err) {
  if (p->write_errno == 0) p->write_errno = err != 0 ? err : EIO;
}

// Tells the hook of an output closed while the run stops on an error.
void tell_stopped(int u, const Unit& unit, bool kept) {
  if (g_stopped_output) g_stopped_output(u, unit.name, kept);
}

// Tells the hook of a unit's failed writes, once.
void tell_write_error(int u, Unit* p) {
  if (p->write_told || p->write_errno == 0) return;
  p->write_told = true;
  if (g_write_error) g_write_error(u, p->name, std::strerror(p->write_errno));
}

}  // namespace

bool close(int u, bool delete_file) {
  auto& t = table();
  auto it = t.find(u);
  if (it == t.end()) return true;
  // Taken out of the table first: the hook may write messages, or end the
  // run and close every unit.
  Unit unit = std::move(it->second);
  t.erase(it);
  // However the close goes, its files are settled when it returns.
  struct Settled {
    Unit& unit;
    ~Settled() { forget_on_signal(unit); }
  } settled{unit};
  if (u == 6) signal_end::set_log_fd(-1);
  const bool owned = unit.owned && !unit.alias;
  if (!unit.f) return true;
  const bool through_temp = owned && !unit.temp.empty();
  // A file written through a temporary file is checked and put in place
  // even when nothing was written: the opening made it empty.
  const bool check = unit.writable && (unit.wrote || through_temp) && !delete_file;
  if (std::fflush(unit.f) != 0 || std::ferror(unit.f))
    if (check) note_write_error(&unit, errno);
  // What the stream is open on, taken before it closes: a close that fails
  // (a file system that reports a lost write only then) still finds it.
  struct stat open_st;
  const bool regular = (check || delete_file) && owned && ::fstat(descriptor(unit), &open_st) == 0 &&
                       S_ISREG(open_st.st_mode);
  if (owned) {
    errno = 0;
    if (std::fclose(unit.f) != 0 && check) note_write_error(&unit, errno);
  }
  if (through_temp && unit.owner != ::getpid()) return true;
  if (through_temp) {
    // A run that stops on an error puts in place only an output that
    // takes a name it made; one that would replace a file that existed is
    // dropped, and the file keeps what it held.
    const bool whole = !delete_file && !unit.dropped && unit.write_errno == 0;
    const bool stop_drop = whole && g_error_stop && !unit.created;
    // Written whole: the temporary file takes the name.  Otherwise it goes,
    // and what the name held before stays as it was.
    if (whole && !stop_drop) {
      if (signal_end::put_in_place(unit.temp, unit.target, unit.name, !unit.created)) {
        if (g_error_stop) tell_stopped(u, unit, true);
        return true;
      }
      note_write_error(&unit, errno);
    }
    ::unlink(unit.temp.c_str());
    remove_created(unit);
    if (delete_file) return true;
    if (stop_drop) tell_stopped(u, unit, false);
    if (stop_drop || unit.dropped) return false;
    tell_write_error(u, &unit);
    return false;
  }
  // A file written in place since no temporary file could take it: kept
  // when written whole, else it gets back the bytes it held (so does one
  // that a run stopping on an error would have replaced).
  if (owned && unit.kept) {
    if (unit.owner != ::getpid()) return true;
    const bool whole = !delete_file && !unit.dropped && unit.write_errno == 0;
    if (whole && !g_error_stop) return true;
    const OldBytes& k = *unit.kept;
    const bool back = signal_end::put_back_bytes(k.out, k.copy, k.mem, k.size);
    const int back_errno = errno;
    if (delete_file) return true;
    if (whole) {
      tell_stopped(u, unit, !back);
      return false;
    }
    if (unit.dropped) return false;
    if (!back && !unit.write_told && g_write_error) {
      unit.write_told = true;
      const std::string cause = std::string(std::strerror(unit.write_errno)) +
                                "; the bytes it held could not be put back (" + std::strerror(back_errno) + ")";
      g_write_error(u, unit.name, cause.c_str());
    }
    tell_write_error(u, &unit);
    return false;
  }
  // A name the opening made and wrote in place, dropped: it goes while it
  // is still empty.
  if (unit.dropped && unit.created) {
    remove_created(unit);
    return false;
  }
  // Only a regular file that the unit wrote is taken away: not one opened
  // to be read and never written, nor a device or a pipe.
  // Nor one whose writes were refused: it holds what it held.
  if (delete_file && regular && !unit.defer && !unit.refused && !unit.name.empty()) std::remove(unit.name.c_str());
  if (!check || unit.write_errno == 0) {
    // Written in place (an append, an output shown to a shell command): it
    // stays as far as it got.
    if (g_error_stop && check && regular && u != 6) tell_stopped(u, unit, true);
    return true;
  }
  // The log is never removed or cut: it is the record of the run.  An
  // append that another run wrote after stays as it is, and says so.
  if (regular && u != 6 && !discard_output(unit, open_st) && !unit.write_told && g_refused_output) {
    unit.write_told = true;
    g_refused_output(Unsafe::AppendLeft, u, unit.name, std::strerror(unit.write_errno));
  }
  tell_write_error(u, &unit);
  return false;
}

bool close_all() {
  auto& t = table();
  bool ok = true;
  // The log last: what the other units report still reaches it.
  while (!t.empty()) {
    auto it = t.begin();
    if (it->first == 6 && t.size() > 1) ++it;
    if (!close(it->first)) ok = false;
  }
  // The log on standard output: its lines were checked as they were written.
  if (Unit* out = find(6); out->f == stdout) {
    if (std::fflush(stdout) != 0) note_write_error(out, errno);
    tell_write_error(6, out);
    if (out->write_errno != 0) ok = false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  return ok;
}

bool is_open(int u) {
  auto& t = table();
  auto it = t.find(u);
  return it != t.end() && it->second.f != nullptr;
}

std::string name(int u) {
  Unit* p = find(u);
  return p ? p->name : std::string();
}

void set_name(int u, const std::string& name) {
  auto& t = table();
  auto it = t.find(u);
  if (it == t.end()) return;
  it->second.name = name;
  it->second.alias = true;
}

void set_record_length(int u, int recl) {
  auto& t = table();
  auto it = t.find(u);
  if (it != t.end()) it->second.recl = recl > 0 ? recl : 0;
}

bool formatted(int u) {
  Unit* p = find(u);
  return p ? p->formatted : true;
}

int record_length(int u) {
  Unit* p = find(u);
  return p ? p->recl : 0;
}

bool same_file(int u, const std::string& path) {
  Unit* p = find(u);
  struct stat open_st, path_st;
  if (!p || !p->f || path.empty()) return false;
  // A file written through a temporary file is the one its name leads to.
  if (!p->temp.empty() ? ::stat(p->target.c_str(), &open_st) != 0 : ::fstat(descriptor(*p), &open_st) != 0) return false;
  if (!S_ISREG(open_st.st_mode)) return false;
  return ::stat(path.c_str(), &path_st) == 0 && path_st.st_dev == open_st.st_dev && path_st.st_ino == open_st.st_ino;
}

void drop_output(int u) {
  auto& t = table();
  auto it = t.find(u);
  if (it != t.end() && (!it->second.temp.empty() || it->second.created || it->second.kept)) it->second.dropped = true;
}

int writer(const std::string& path, bool to_write) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
  for (const auto& [u, unit] : table()) {
    // A unit writing its file in place with the old bytes kept writes it
    // afresh as well.
    if (!unit.f || (unit.temp.empty() && !unit.kept && !(to_write && unit.writes))) continue;
    // The file the unit writes: the one its name leads to while it writes
    // through a temporary file, else the one it has open.
    struct stat tst;
    if (!unit.temp.empty() ? ::stat(unit.target.c_str(), &tst) != 0 : ::fstat(descriptor(unit), &tst) != 0) continue;
    if (S_ISREG(tst.st_mode) && tst.st_dev == st.st_dev && tst.st_ino == st.st_ino) return u;
  }
  return 0;
}

void mark_writer(int u) {
  auto it = table().find(u);
  if (it != table().end() && it->second.writable) it->second.writes = true;
}

bool changed_since_opened(int u) {
  auto it = table().find(u);
  if (it == table().end() || it->second.opened_st.st_ino == 0 || it->second.alias) return false;
  const struct stat& was = it->second.opened_st;
  struct stat now;
  if (::stat(it->second.name.c_str(), &now) != 0) return true;
  return now.st_dev != was.st_dev || now.st_ino != was.st_ino || now.st_size != was.st_size ||
         now.st_mtim.tv_sec != was.st_mtim.tv_sec || now.st_mtim.tv_nsec != was.st_mtim.tv_nsec;
}

void show_outputs() {
  for (auto& [u, unit] : table()) {
    if (!unit.f || unit.temp.empty() || !unit.owned || unit.alias || unit.dropped || unit.owner != ::getpid()) continue;
    if (std::fflush(unit.f) != 0 || std::ferror(unit.f)) note_write_error(&unit, errno);
    // An output whose writes failed stays out of place; its close reports it.
    struct stat st;
    if (unit.write_errno != 0 || ::fstat(::fileno(unit.f), &st) != 0) continue;
    if (!signal_end::put_in_place(unit.temp, unit.target, unit.name, !unit.created)) continue;
    // From here the unit writes the file under its name, in place; the
    // file is the run's own, and a failed output no longer has an earlier
    // file to fall back on: it is removed.
    unit.temp.clear();
    unit.temp_lock.reset();
    unit.created = true;
    unit.created_dev = st.st_dev;
    unit.created_ino = st.st_ino;
    signal_end::forget(std::exchange(unit.on_signal_temp, -1));
    signal_end::forget(std::exchange(unit.on_signal_created, -1));
  }
  flush_all();
}

bool exists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  // Two names of one existing file (links, other directories): one device
  // and inode.
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // A file still to be written: the names with "." and ".." resolved and
  // links of the directories followed.
  std::error_code e1, e2;
  const auto pa = std::filesystem::weakly_canonical(std::filesystem::path(a), e1);
  const auto pb = std::filesystem::weakly_canonical(std::filesystem::path(b), e2);
  if (e1 || e2) return a == b;
  return pa == pb;
}

int read_line(int u, std::string& line) {
  Unit* p = find(u);
  line.clear();
  if (!p) return 1;
  if (!p->last_read && p->writable && p->f != stdin) std::fseek(p->f, 0, SEEK_CUR);
  p->last_read = true;
  p->last_line_start = -1;
  p->pending_line_bytes = p->f == stdin ? -1 : 0;
  const bool first = p->at_start;
  p->at_start = false;
  // Characters beyond the record length are passed over, not kept; a record
  // without an end stops at kMaxRecord.
  const std::size_t cap = p->recl > 0 ? std::min(static_cast<std::size_t>(p->recl), kMaxRecord) : kMaxRecord;
  std::FILE* f = p->f;
  // The record is gathered in a buffer kept for the next read and copied
  // into the line once; the characters go to the buffer a chunk at a time,
  // a string append per character costing more than the reading.
  static std::string buf;
  buf.clear();
  char chunk[4096];
  std::size_t held = 0;    // characters in chunk
  std::size_t length = 0;  // characters of the record, its end not counted
  long taken = 0;          // bytes taken from the stream
  int c = 0;
  for (;;) {
    c = getc_unlocked(f);
    if (c == EOF) break;
    ++taken;
    if (c == '\n') break;
    if (c == '\r') {
      // CRLF, or a lone CR (old Macintosh files): either ends the line.
      const int d = getc_unlocked(f);
      if (d == '\n') ++taken;
      else if (d != EOF) std::ungetc(d, f);
      break;
    }
    if (length < cap) {
      chunk[held++] = static_cast<char>(c);
      if (held == sizeof chunk) {
        buf.append(chunk, held);
        held = 0;
      }
    }
    if (++length > kMaxRecord) return read_failed(p, kEndlessRecord);
  }
  buf.append(chunk, held);
  if (std::ferror(f)) return read_failed(p, std::strerror(errno));
  if (taken == 0) return -1;
  if (p->pending_line_bytes >= 0) p->pending_line_bytes = taken;
  std::string_view l(buf);
  if (first && l.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    l.remove_prefix(kByteOrderMark.size());
    // A file of the mark alone holds no line.
    if (l.empty() && c == EOF) return -1;
  }
  line.assign(l);
  return 0;
}

BlockLines::BlockLines(int u) {
  Unit* p = find(u);
  if (!p) return;
  if (!p->last_read && p->writable && p->f != stdin) std::fseek(p->f, 0, SEEK_CUR);
  p->last_read = true;
  p->last_line_start = -1;
  p->pending_line_bytes = -1;
  mark_ = p->at_start;
  p->at_start = false;
  f_ = p->f;
  name_ = p->name;
  cap_ = p->recl > 0 ? std::min(static_cast<std::size_t>(p->recl), kMaxRecord) : kMaxRecord;
}

int BlockLines::fail(const char* what) {
  failed_ = true;
  if (g_read_error) g_read_error(name_, what);
  return 1;
}

bool BlockLines::read_block() {
  constexpr std::size_t kBlock = 1 << 16;
  buf_.erase(0, pos_);
  scanned_ -= std::min(scanned_, pos_);
  pos_ = 0;
  const std::size_t have = buf_.size();
  buf_.resize(have + kBlock);
  const std::size_t got = std::fread(buf_.data() + have, 1, kBlock, f_);
  buf_.resize(have + got);
  if (got < kBlock) {
    if (std::ferror(f_)) return false;
    eof_ = true;
  }
  if (mark_ && (buf_.size() >= kByteOrderMark.size() || eof_)) {
    mark_ = false;
    if (std::string_view(buf_).substr(0, kByteOrderMark.size()) == kByteOrderMark) pos_ = kByteOrderMark.size();
  }
  return true;
}

std::size_t BlockLines::line_end() {
  // The first "\n" or "\r" from pos_ on; what lies before scanned_ holds
  // neither.  A "\r" as the last byte read may be the first half of a CRLF:
  // it ends a line only when the file ends there.
  const char* b = buf_.data();
  const std::size_t from = std::max(pos_, scanned_);
  const std::size_t n = buf_.size() - from;
  const void* nl = std::memchr(b + from, '\n', n);
  const std::size_t stop = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - b) : buf_.size();
  const void* cr = std::memchr(b + from, '\r', stop - from);
  if (cr) {
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - b);
    if (at + 1 < buf_.size() || eof_) return at;
    scanned_ = at;
    return std::string::npos;
  }
  scanned_ = stop;
  return nl ? stop : std::string::npos;
}

int BlockLines::next(std::string_view& line) {
  line = std::string_view();
  if (!f_ || failed_) return 1;
  if (mark_ && !read_block()) return fail(std::strerror(errno));
  std::size_t end = line_end();
  while (end == std::string::npos && !eof_) {
    // No whole line left: keep the tail, read the next block.
    if (buf_.size() - pos_ > kMaxRecord) return fail(kEndlessRecord);
    if (!read_block()) return fail(std::strerror(errno));
    end = line_end();
  }
  if (pos_ >= buf_.size()) return -1;
  // The last line of a file may lack its end of line.
  const std::size_t stop = end == std::string::npos ? buf_.size() : end;
  line = std::string_view(buf_.data() + pos_, std::min(stop - pos_, cap_));
  if (end == std::string::npos) pos_ = buf_.size();
  else if (buf_[end] == '\r' && end + 1 < buf_.size() && buf_[end + 1] == '\n') pos_ = end + 2;
  else pos_ = end + 1;
  scanned_ = pos_;
  return 0;
}

int BlockLines::next_starting(char c, std::string_view& line) {
  line = std::string_view();
  if (!f_ || failed_) return 1;
  if (mark_ && !read_block()) return fail(std::strerror(errno));
  // pos_ is always at the start of a line; the bytes from pos_ to from hold
  // no c at the start of a line and no end of line but a last "\r" (it may
  // begin a CRLF).
  std::size_t from = pos_;
  for (;;) {
    std::size_t at = pos_ < buf_.size() && buf_[pos_] == c ? pos_ : std::string::npos;
    for (std::size_t k = std::max(from, pos_ + 1); at == std::string::npos && k < buf_.size(); ++k) {
      k = buf_.find(c, k);
      if (k == std::string::npos) break;
      if (buf_[k - 1] == '\n' || buf_[k - 1] == '\r') at = k;
    }
    if (at != std::string::npos) {
      pos_ = scanned_ = at;
      return next(line);
    }
    if (eof_) {
      pos_ = buf_.size();
      return -1;
    }
    // No such line in the block: its whole lines are passed over.
    for (std::size_t i = buf_.size(); i > std::max(from, pos_); --i) {
      const char e = buf_[i - 1];
      if (e == '\n' || (e == '\r' && i < buf_.size())) {
        pos_ = i;
        break;
      }
    }
    from = buf_.size();
    if (from - pos_ > kMaxRecord) return fail(kEndlessRecord);
    const std::size_t shift = pos_;
    if (!read_block()) return fail(std::strerror(errno));
    from -= shift;
    scanned_ = pos_;
  }
}

namespace {

// The first write of unit u opened on an existing file: the writing goes on
// in a temporary file beside it that holds the file's bytes up to the
// current position (it is in the signal handler's table before it exists,
// so a signal during the copy removes it).  When no temporary file can be
// made, or the file may be written but not replaced, the unit writes the
// file in place with its old bytes kept (write_in_place); where that
// cannot be done either, the writes are refused and go nowhere: the file
// keeps what it held, and the close fails.
void move_to_temporary(int u, Unit* p) {
  p->defer = false;
  std::fflush(p->f);
  const long pos = std::ftell(p->f);
  const int in = ::fileno(p->f);
  struct stat st;
  std::string temp{};
  int handle = -1;
  std::string why{};
  // Why no temporary file takes the output, where the file may be written
  // in place instead.
  std::string no_temp{};
  std::shared_ptr<TemporaryLock> lock{};
  int fd = -1;
  if (pos < 0 || ::fstat(in, &st) != 0) why = no_temporary(errno != 0 ? errno : EIO) + kWouldEmpty;
  else if (!replaceable(p->target, st)) no_temp = kNotReplaceable;
  else if ((fd = make_temporary(p->target, &st, temp, handle, lock)) < 0) no_temp = no_temporary(errno);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, p->formatted ? "w+" : "w+b") : nullptr;
  if (fd >= 0 && !f) no_temp = no_temporary(errno);
  if (!f) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      signal_end::forget(handle);
    }
    // In place: the stream goes on where it is, and the file ends at the
    // first written line (truncate_on_write).
    if (!no_temp.empty()) {
      std::string in_place_why{};
      if (write_in_place(u, in, *p, in_place_why)) return;
      why = no_temp + ", and " + in_place_why;
    }
    p->target.clear();
    p->refused = true;
    p->truncate_on_write = false;
    note_write_error(p, EPERM);
    p->write_told = true;
    refuse(u, p->name, why);
    return;
  }
  // The copy: a byte that cannot be read or written fails the whole output,
  // which then leaves the file as it was.
  char buf[1 << 16];
  for (off_t at = 0; at < pos;) {
    const ssize_t got = ::pread(in, buf, static_cast<std::size_t>(std::min<off_t>(sizeof buf, pos - at)), at);
    if (got <= 0) {
      note_write_error(p, got < 0 ? errno : EIO);
      break;
    }
    if (std::fwrite(buf, 1, static_cast<std::size_t>(got), f) != static_cast<std::size_t>(got)) {
      note_write_error(p, errno);
      break;
    }
    at += got;
  }
  std::fclose(p->f);
  p->f = f;
  p->temp = temp;
  p->temp_lock = std::move(lock);
  p->owner = ::getpid();
  p->on_signal_temp = handle;
}

// Prepares unit u for writing: repositions after a read and ends a file
// opened in place at the first written line.  False when its writes are
// refused.
bool before_write(int u, Unit* p) {
  p->wrote = true;
  if (p->refused) return false;
  // A unit that only read its file becomes its writer when the program
  // lets it (no other unit writes the file, it is no input of the run).
  // The unit counts as refused while the program decides: a refusal may
  // end the run inside the hook, and the unit is then closed as one that
  // wrote nothing.
  if (std::exchange(p->reader, false) && !p->writes && g_first_write) {
    const struct { bool defer, truncate_on_write; int write_errno; bool write_told; } before{
        p->defer, p->truncate_on_write, p->write_errno, p->write_told};
    p->refused = true;
    p->defer = false;
    p->truncate_on_write = false;
    note_write_error(p, EPERM);
    p->write_told = true;
    if (!g_first_write(u)) return false;
    p->refused = false;
    p->defer = before.defer;
    p->truncate_on_write = before.truncate_on_write;
    p->write_errno = before.write_errno;
    p->write_told = before.write_told;
  }
  settle_line_start(p);
  if (p->last_read) {
    std::fseek(p->f, 0, SEEK_CUR);
    p->last_read = false;
  }
  if (p->defer) move_to_temporary(u, p);
  if (p->refused) return false;
  if (p->truncate_on_write) {
    p->truncate_on_write = false;
    std::fflush(p->f);
    long pos = std::ftell(p->f);
    if (pos >= 0 && ::ftruncate(::fileno(p->f), pos) == 0) std::fseek(p->f, pos, SEEK_SET);
  }
  return true;
}

// A write to a unit open only for reading cannot happen: the file keeps
// what it held.  A file opened to be written that this user may not write
// was opened to be read: the hook is told, once per unit.
bool refuse_write(int u, Unit* p) {
  if (!p || p->read_only_errno == 0 || p->write_told) return false;
  p->write_told = true;
  if (g_read_only_write) g_read_only_write(u, p->name, std::strerror(p->read_only_errno));
  return false;
}

}  // namespace

bool write_line(int u, std::string_view s) {
  Unit* p = find(u);
  if (!p || !p->writable) return refuse_write(u, p);
  if (!before_write(u, p)) return true;
  bool ok = s.empty() || std::fwrite(s.data(), 1, s.size(), p->f) == s.size();
  ok = std::fputc('\n', p->f) != EOF && ok;
  // Every line of the log is flushed, so that it shows how far a run got;
  // a log that takes no more is told at once.
  if (u == 6) ok = std::fflush(p->f) == 0 && ok;
  if (!ok) {
    note_write_error(p, errno);
    if (u == 6) tell_write_error(u, p);
  }
  return true;
}

bool write_raw(int u, std::string_view s) {
  Unit* p = find(u);
  if (!p || !p->writable) return refuse_write(u, p);
  if (!before_write(u, p)) return true;
  if (!s.empty() && std::fwrite(s.data(), 1, s.size(), p->f) != s.size()) {
    note_write_error(p, errno);
    if (u == 6) tell_write_error(u, p);
  }
  return true;
}

bool backspace(int u) {
  Unit* p = find(u);
  if (!p) return false;
  settle_line_start(p);
  if (p->last_line_start < 0) return false;
  if (std::fseek(p->f, p->last_line_start, SEEK_SET) != 0) return false;
  p->at_start = p->last_line_start == 0;
  p->last_line_start = -1;
  return true;
}

bool rewind(int u) {
  Unit* p = find(u);
  if (!p) return false;
  std::rewind(p->f);
  p->at_start = true;
  p->last_read = false;
  p->last_line_start = -1;
  p->pending_line_bytes = -1;
  p->truncate_on_write = p->ends_at_write;
  return true;
}

void flush(int u) {
  Unit* p = find(u);
  if (p) std::fflush(p->f);
}

void flush_all() {
  for (auto& [u, unit] : table())
    if (unit.f) std::fflush(unit.f);
  std::fflush(stdout);
  std::fflush(stderr);
}

std::FILE* stream(int u) {
  Unit* p = find(u);
  if (p) settle_line_start(p);
  return p ? p->f : nullptr;
}

}  // namespace velk::units

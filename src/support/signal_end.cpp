// The end of a run by a signal: a fixed table of files to remove or cut
// back or to put back, and the handler that settles them with calls that a
// signal handler may make (lstat, fstat, unlink, ftruncate, pread, pwrite,
// write).
#include "support/signal_end.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/output_claims.h"

namespace velk::signal_end {

namespace {

enum Kind { kRemove = 1, kRemoveMade, kCutBack, kPutBack };

// state: 0 free, 1 being filled by the program (the handler passes it
// over), 2 live.  The handler reads a slot only while it is live.
// A name the run made (kRemoveMade) is known by its device and inode once
// it exists (ino 0 before: an empty regular file of this user), and is
// removed only while it is empty unless any_size.  An append (kCutBack)
// holds where this run's bytes begin and end in the file (start -1: none
// written yet) and whether they lie back to back.  A file written in place
// (kPutBack) gets back the size bytes it held, kept in the file copy or at
// mem.
struct Slot {
  volatile std::sig_atomic_t state;
  int kind;
  dev_t dev;
  ino_t ino;
  bool any_size;
  int fd;
  off_t start;
  off_t end;
  bool contiguous;
  int copy;
  const char* mem;
  off_t size;
  char path[PATH_MAX];
};

constexpr int kSlots = 512;
Slot g_slots[kSlots];
volatile std::sig_atomic_t g_log_fd = -1;
pid_t g_pid = 0;

constexpr int kIgnored[] = {SIGXFSZ};
// Every signal that ends the process by default and may be caught, but for
// those of a fault in the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS), whose state no handler should trust.
// The real-time signals SIGRTMIN..SIGRTMAX end it by default too; their
// numbers are known only when the program runs, so install() takes them.
constexpr int kEnding[] = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT, SIGPIPE, SIGXCPU,   SIGALRM,
                           SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2, SIGPOLL, SIGSTKFLT, SIGPWR};
// The real-time range as install() found it, and each signal's name
// ("SIGRTMIN+3", "SIGRTMAX-2", as kill -l names them), made beforehand
// since the handler may not format text.
constexpr int kMaxRealTime = 64;
int g_rtmin = 0, g_rtmax = -1;
char g_rt_names[kMaxRealTime][24];

// The ending signals, held off while a finished file is put in place and
// recorded (filled by install()).
sigset_t g_ending_set;

// The files the run finished, in the order of their first record: the name
// last given, whether the file was there before the run, and whether it is
// there now (put in place, or removed).
struct Done {
  std::string name;
  bool existed;
  bool present;
};
std::vector<Done> g_done;
std::map<std::string, std::size_t> g_done_at;  // by claims::identity
// Their part of the handler's last line ("; it replaced a.pdb, a.cif; it
// made b.txt"), written by the program while the ending signals are held
// off, so that the handler never reads it half written.  other: a file
// that existed is named, so the rest are "every other file".
constexpr std::size_t kDoneText = 4096;
char g_done_line[kDoneText];
bool g_done_other = false;

int take(int kind, const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = g_slots[i];
    if (s.state != 0) continue;
    s.state = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    s.kind = kind;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    return i;
  }
  return -1;
}

void go_live(int i) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_slots[i].state = 2;
}

// Writes text whole; false when the descriptor takes no more.
bool put(int fd, const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0) {
    const ssize_t w = ::write(fd, text, n);
    if (w <= 0) return false;
    text += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// The lines of the handler go to the log; a log that takes nothing more (a
// closed pipe, the cause of SIGPIPE) hands them to standard error.
int g_out_fd = -1;
void say(const char* text) {
  if (!put(g_out_fd, text) && g_out_fd != 2) {
    g_out_fd = 2;
    put(2, text);
  }
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    case SIGXCPU: return "SIGXCPU";
    case SIGALRM: return "SIGALRM";
    case SIGVTALRM: return "SIGVTALRM";
    case SIGPROF: return "SIGPROF";
    case SIGUSR1: return "SIGUSR1";
    case SIGUSR2: return "SIGUSR2";
    case SIGPOLL: return "SIGPOLL";
    case SIGSTKFLT: return "SIGSTKFLT";
    case SIGPWR: return "SIGPWR";
    default:
      if (sig >= g_rtmin && sig <= g_rtmax) return g_rt_names[sig - g_rtmin];
      return "a signal";
  }
}

// Takes the real-time range and names its signals.
void name_real_time_signals() {
  g_rtmin = SIGRTMIN;
  g_rtmax = std::min(SIGRTMAX, g_rtmin + kMaxRealTime - 1);
  for (int sig = g_rtmin; sig <= g_rtmax; ++sig) {
    const int up = sig - g_rtmin, down = g_rtmax - sig;
    char* name = g_rt_names[sig - g_rtmin];
    if (up == 0) std::snprintf(name, sizeof g_rt_names[0], "SIGRTMIN");
    else if (down == 0) std::snprintf(name, sizeof g_rt_names[0], "SIGRTMAX");
    else if (up <= (g_rtmax - g_rtmin) / 2) std::snprintf(name, sizeof g_rt_names[0], "SIGRTMIN+%d", up);
    else std::snprintf(name, sizeof g_rt_names[0], "SIGRTMAX-%d", down);
  }
}

// Takes back what a run appended to a file, when the file still ends where
// the run's last write ended and the run's bytes lie back to back (no other
// writer among or after them).  False when they are left.
bool take_back(const Slot& s) {
  if (s.start < 0) return true;
  struct stat st;
  if (!s.contiguous || ::fstat(s.fd, &st) != 0 || st.st_size != s.end) return false;
  return ::ftruncate(s.fd, s.start) == 0;
}

}  // namespace

bool put_back_bytes(int fd, int copy, const char* mem, off_t size) {
  char buf[8192];
  for (off_t at = 0; at < size;) {
    const std::size_t want = static_cast<std::size_t>(size - at < off_t{1 << 20} ? size - at : off_t{1 << 20});
    const char* from = mem ? mem + at : buf;
    ssize_t n = static_cast<ssize_t>(want);
    if (!mem) {
      n = ::pread(copy, buf, want < sizeof buf ? want : sizeof buf, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        return false;
      }
    }
    const ssize_t w = ::pwrite(fd, from, static_cast<std::size_t>(n), at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    at += w;
  }
  return ::ftruncate(fd, size) == 0;
}

namespace {

// Whether the name a run made is still that file (and empty, unless any
// size goes).
bool still_made(const Slot& s) {
  struct stat st;
  if (::lstat(s.path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!s.any_size && st.st_size != 0) return false;
  if (s.ino == 0) return st.st_uid == ::geteuid() && st.st_size == 0;
  return st.st_dev == s.dev && st.st_ino == s.ino;
}

void on_signal(int sig) {
  // A copy of the process made by fork and not yet replaced settles
  // nothing of its parent's.
  if (::getpid() == g_pid) {
    g_out_fd = g_log_fd >= 0 ? static_cast<int>(g_log_fd) : 1;
    bool left = false;
    // Temporary files and cut-backs first, then the names made.
    for (int pass = 0; pass < 2; ++pass) {
      for (Slot& s : g_slots) {
        if (s.state != 2) continue;
        if (pass == 0 && s.kind == kRemove) ::unlink(s.path);
        if (pass == 0 && s.kind == kCutBack && !take_back(s)) {
          left = true;
          say("signal_____E> Another run wrote to this file after the lines this run appended to it; they are left in it: ");
          say(s.path);
          say("\n");
        }
        if (pass == 0 && s.kind == kPutBack && !put_back_bytes(s.fd, s.copy, s.mem, s.size)) {
          left = true;
          say("signal_____E> The bytes this file held before the run wrote it in place could not be put back: ");
          say(s.path);
          say("\n");
        }
        if (pass == 1 && s.kind == kRemoveMade && still_made(s)) ::unlink(s.path);
      }
    }
    const bool named = g_done_line[0] != '\0';
    const bool other = left || g_done_other;
    say("signal_____E> The run was ended by ");
    say(signal_name(sig));
    say(": the outputs it had not finished are removed");
    say(g_done_line);
    say(named ? "; " : ", and ");
    say(other ? "every other file that existed is kept as it was\n" : "every file that existed is kept as it was\n");
  }
  // Ended by the signal itself, so that the parent sees how the run ended.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void install() {
  g_pid = ::getpid();
  name_real_time_signals();
  for (int sig : kIgnored) std::signal(sig, SIG_IGN);
  std::vector<int> ending(std::begin(kEnding), std::end(kEnding));
  for (int sig = g_rtmin; sig <= g_rtmax; ++sig) ending.push_back(sig);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : ending) sigaddset(&sa.sa_mask, sig);
  g_ending_set = sa.sa_mask;
  for (int sig : ending) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

const int* ignored_signals() { return kIgnored; }
int ignored_count() { return static_cast<int>(std::size(kIgnored)); }

int remove_file(const std::string& path) {
  const int i = take(kRemove, path);
  if (i >= 0) go_live(i);
  return i;
}

void set_path(int handle, const std::string& path) {
  if (handle < 0 || handle >= kSlots || path.size() >= PATH_MAX) return;
  Slot& s = g_slots[handle];
  s.state = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(s.path, path.c_str(), path.size() + 1);
  go_live(handle);
}

int remove_made(const std::string& path) {
  const int i = take(kRemoveMade, path);
  if (i < 0) return i;
  g_slots[i].dev = 0;
  g_slots[i].ino = 0;
  g_slots[i].any_size = false;
  go_live(i);
  return i;
}

void made(int handle, dev_t dev, ino_t ino, bool any_size) {
  if (handle < 0 || handle >= kSlots) return;
  Slot& s = g_slots[handle];
  s.state = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  s.dev = dev;
  s.ino = ino;
  s.any_size = any_size;
  go_live(handle);
}

int cut_back(int fd, const std::string& path) {
  const int i = take(kCutBack, path.size() < PATH_MAX ? path : std::string());
  if (i < 0) return i;
  g_slots[i].fd = fd;
  g_slots[i].start = -1;
  g_slots[i].end = -1;
  g_slots[i].contiguous = true;
  go_live(i);
  return i;
}

int put_back(int fd, int copy, const char* mem, off_t size, const std::string& path) {
  const int i = take(kPutBack, path.size() < PATH_MAX ? path : std::string());
  if (i < 0) return i;
  g_slots[i].fd = fd;
  g_slots[i].copy = copy;
  g_slots[i].mem = mem;
  g_slots[i].size = size;
  go_live(i);
  return i;
}

void appended(int handle, off_t start, off_t end, bool contiguous) {
  if (handle < 0 || handle >= kSlots) return;
  Slot& s = g_slots[handle];
  // Passed over by the handler while it changes: an append caught between
  // two states is left, never cut back over another's bytes.
  s.state = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  s.start = start;
  s.end = end;
  s.contiguous = contiguous;
  go_live(handle);
}

void forget(int handle) {
  if (handle >= 0 && handle < kSlots) g_slots[handle].state = 0;
}

void set_log_fd(int fd) { g_log_fd = fd; }

namespace {

// The record of a finished file's name; existed counts only in its first.
void record(const std::string& path, bool existed, bool present) {
  const auto [it, first] = g_done_at.try_emplace(claims::identity(path), g_done.size());
  if (first) g_done.push_back({path, existed, present});
  else g_done[it->second] = {path, g_done[it->second].existed, present};
}

// The finished files' part of the handler's line (called with the ending
// signals held off).  Each kind lists its names while the buffer has room
// and counts the rest ("and 3 more").
void write_done_line() {
  struct Kind {
    const char* verb;
    bool existed, present;
  };
  constexpr Kind kKinds[] = {{"replaced", true, true}, {"removed", true, false}, {"made", false, true}};
  // Room kept for the counts of the three kinds.
  constexpr std::size_t kRoom = kDoneText - 3 * 40;
  std::string text;
  bool other = false;
  for (const Kind& kind : kKinds) {
    std::size_t count = 0, shown = 0;
    for (const Done& d : g_done) {
      if (d.existed != kind.existed || d.present != kind.present) continue;
      if (count++ == 0) text += std::string("; it ") + kind.verb + " ";
      if (shown < count - 1 || text.size() + d.name.size() + 2 > kRoom) continue;
      if (shown++ > 0) text += ", ";
      // One line in the log, whatever bytes a name holds.
      for (const char c : d.name) text += static_cast<unsigned char>(c) < 32 ? '?' : c;
    }
    if (count > shown)
      text += shown > 0 ? " and " + std::to_string(count - shown) + " more" : std::to_string(count) + " files";
    other = other || (count > 0 && kind.existed);
  }
  const std::size_t n = std::min(text.size(), kDoneText - 1);
  std::memcpy(g_done_line, text.data(), n);
  g_done_line[n] = '\0';
  g_done_other = other;
}

// Holds the ending signals off while it lives (the program has one thread).
struct Held {
  sigset_t old;
  Held() { ::sigprocmask(SIG_BLOCK, &g_ending_set, &old); }
  ~Held() { ::sigprocmask(SIG_SETMASK, &old, nullptr); }
};

}  // namespace

bool put_in_place(const std::string& temp, const std::string& target, const std::string& path, bool replaced) {
  const Held held;
  if (::rename(temp.c_str(), target.c_str()) != 0) return false;
  record(path, replaced, true);
  write_done_line();
  return true;
}

bool remove_now(const std::string& path) {
  const Held held;
  if (std::remove(path.c_str()) != 0) return false;
  record(path, true, false);
  write_done_line();
  return true;
}

}  // namespace velk::signal_end

// The end of a run by SIGTERM, SIGINT or SIGHUP: a fixed table of files to
// remove or cut back, and the handler that settles them with calls that a
// signal handler may make (lstat, unlink, ftruncate, write).
#include "support/signal_end.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>

namespace velk::signal_end {

namespace {

enum Kind { kRemove = 1, kRemoveIfEmpty, kCutBack };

// state: 0 free, 1 being filled by the program (the handler passes it
// over), 2 live.  The handler reads a slot only while it is live.
struct Slot {
  volatile std::sig_atomic_t state;
  int kind;
  dev_t dev;
  ino_t ino;
  int fd;
  off_t length;
  char path[PATH_MAX];
};

constexpr int kSlots = 512;
Slot g_slots[kSlots];
volatile std::sig_atomic_t g_log_fd = -1;
pid_t g_pid = 0;

constexpr int kIgnored[] = {SIGXFSZ};
constexpr int kEnding[] = {SIGTERM, SIGINT, SIGHUP};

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

void put(int fd, const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0) {
    const ssize_t w = ::write(fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<std::size_t>(w);
  }
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

void on_signal(int sig) {
  // A copy of the process made by fork and not yet replaced settles
  // nothing of its parent's.
  if (::getpid() == g_pid) {
    // Temporary files and cut-backs first, then the names made empty.
    for (int pass = 0; pass < 2; ++pass) {
      for (Slot& s : g_slots) {
        if (s.state != 2) continue;
        if (pass == 0 && s.kind == kRemove) ::unlink(s.path);
        if (pass == 0 && s.kind == kCutBack) (void)::ftruncate(s.fd, s.length);
        if (pass == 1 && s.kind == kRemoveIfEmpty) {
          struct stat st;
          if (::lstat(s.path, &st) == 0 && st.st_dev == s.dev && st.st_ino == s.ino && st.st_size == 0)
            ::unlink(s.path);
        }
      }
    }
    const int fd = g_log_fd >= 0 ? static_cast<int>(g_log_fd) : 1;
    put(fd, "signal___E> The run was ended by ");
    put(fd, signal_name(sig));
    put(fd, ": the outputs it had not finished are removed, and every file that existed is kept as it was\n");
  }
  // Ended by the signal itself, so that the parent sees how the run ended.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void install() {
  g_pid = ::getpid();
  for (int sig : kIgnored) std::signal(sig, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kEnding) sigaddset(&sa.sa_mask, sig);
  for (int sig : kEnding) {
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

int remove_if_empty(const std::string& path, dev_t dev, ino_t ino) {
  const int i = take(kRemoveIfEmpty, path);
  if (i < 0) return i;
  g_slots[i].dev = dev;
  g_slots[i].ino = ino;
  go_live(i);
  return i;
}

int cut_back(int fd, off_t length) {
  const int i = take(kCutBack, std::string());
  if (i < 0) return i;
  g_slots[i].fd = fd;
  g_slots[i].length = length;
  go_live(i);
  return i;
}

void forget(int handle) {
  if (handle >= 0 && handle < kSlots) g_slots[handle].state = 0;
}

void set_log_fd(int fd) { g_log_fd = fd; }

}  // namespace velk::signal_end

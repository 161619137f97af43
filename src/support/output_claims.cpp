// Claims of the files a run writes: one listening Unix socket per file,
// bound in Linux's abstract socket namespace under a name made from the
// file's identity (its directory's device and inode and its last
// component).  A second bind of that name fails with EADDRINUSE for as long
// as the socket lives, and the kernel closes it when the process ends.
//
// The identity names the directory by its inode number, which the file
// system gives to a new directory once the old one is gone and no longer
// open.  A run that claimed a file keeps its directory open (one
// descriptor per directory) for as long as the claim lives, so that a
// directory made after that one was removed cannot take its number and be
// taken for it: the claim would otherwise refuse a run writing a file of
// the same name in a directory it has just made.
//
// The claim covers the runs of one machine, and of one network namespace
// (a container with a network of its own has its own abstract names): the
// runs of a cluster on a shared file system do not see each other's claims.
// The sockets are opened close-on-exec, so that a shell command a job runs
// (and whatever it leaves running) does not hold the run's files.
//
// A claim held by an ancestor of this process (a run whose shell command
// started this one, and waits for it) is no conflict: that run writes
// nothing while it waits.  The ancestor is found by the claim socket's
// inode, read from /proc/net/unix under its abstract name, among the
// descriptors of each process from the parent up; the holder's own answer
// to a connection (SO_PEERCRED) is not enough, since a holder never accepts
// and its queue, once full, names nobody.
#include "support/output_claims.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "support/units.h"

namespace velk::claims {

namespace {

// The socket of each file this process claimed, by identity.
std::map<std::string, int>& held() {
  static std::map<std::string, int> h;
  return h;
}

// The directories of the claimed files, held open (by their device and
// inode text) so that their inode numbers are not given to other
// directories while the claims live.
std::map<std::string, int>& held_dirs() {
  static std::map<std::string, int> h;
  return h;
}

// Every name starts so; the rest is the identity, or a hash of it when it
// does not fit in the 107 bytes of an abstract address.
constexpr std::string_view kPrefix = "velk-writer/";
constexpr std::string_view kHashedPrefix = "velk-writer#";

// Two 64-bit FNV-1a hashes of text, from different offsets and with the
// second mixed again, written as 32 hexadecimal digits.  Fixed here (not
// std::hash), so that two builds of the programs make the same names.
std::string hashed(std::string_view text) {
  std::uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
  for (const unsigned char c : text) {
    a = (a ^ c) * 0x100000001b3ULL;
    b = (b ^ c) * 0x100000001b3ULL;
    b ^= b >> 29;
  }
  char out[33];
  std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return out;
}

// The abstract address for an identity: sun_path starts with a zero byte,
// and the address's length (returned) ends the name, which is not
// zero-terminated.
socklen_t address(const std::string& id, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::string name = std::string(kPrefix) + id;
  if (name.size() > sizeof addr.sun_path - 1) name = std::string(kHashedPrefix) + hashed(id);
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Whether a process listens on addr, asked through a connection it never
// accepts (connected, or its queue full: held; refused or no such name:
// not held), and the holder's process id when the kernel tells it (0 when
// its queue is full).
Claim probe_address(const sockaddr_un& addr, socklen_t len) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return {};
  Claim got;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
    got.taken = true;
    ucred cred{};
    socklen_t n = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &n) == 0) got.holder = cred.pid;
  } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
    got.taken = true;
  }
  ::close(fd);
  return got;
}

// The whole of a file of /proc ("" when it cannot be read); its size is
// not known beforehand.
std::string read_proc(const char* path) {
  std::string text;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[1 << 16];
  for (ssize_t got; (got = ::read(fd, buf, sizeof buf)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

// The inodes of the sockets bound to the abstract name of addr, from
// /proc/net/unix: each line ends in " <inode> @<name>\n" (the name as
// bound, bytes unchanged, so a name with spaces or a line end is found
// whole).  Connections waiting in the holder's queue carry its name too,
// with inode 0: left out.
std::set<unsigned long> socket_inodes(const sockaddr_un& addr, socklen_t len) {
  const std::string name(addr.sun_path + 1, len - offsetof(sockaddr_un, sun_path) - 1);
  const std::string table = read_proc("/proc/net/unix");
  const std::string needle = " @" + name + "\n";
  std::set<unsigned long> inodes;
  for (std::size_t at = table.find(needle); at != std::string::npos; at = table.find(needle, at + 1)) {
    std::size_t begin = at;
    while (begin > 0 && table[begin - 1] >= '0' && table[begin - 1] <= '9') --begin;
    if (begin == at || begin == 0 || table[begin - 1] != ' ') continue;
    const unsigned long inode = std::strtoul(table.c_str() + begin, nullptr, 10);
    if (inode != 0) inodes.insert(inode);
  }
  return inodes;
}

// The parent of process pid, from /proc/<pid>/stat (the field after the
// state, which follows the last ')': the command name may hold any
// character); 0 when it cannot be read.
pid_t parent_of(pid_t pid) {
  const std::string stat = read_proc(("/proc/" + std::to_string(pid) + "/stat").c_str());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  char state = 0;
  int ppid = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return 0;
  return static_cast<pid_t>(ppid);
}

// Whether process pid has one of the sockets open (a descriptor linked to
// "socket:[<inode>]").  False when its descriptors cannot be read (another
// user's process).
bool has_socket(pid_t pid, const std::set<unsigned long>& inodes) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  char link[64];
  while (!found) {
    const dirent* e = ::readdir(d);
    if (e == nullptr) break;
    const ssize_t n = ::readlinkat(::dirfd(d), e->d_name, link, sizeof link - 1);
    if (n <= 0) continue;
    link[n] = '\0';
    unsigned long inode = 0;
    char end = 0;
    if (std::sscanf(link, "socket:[%lu%c", &inode, &end) == 2 && end == ']') found = inodes.count(inode) != 0;
  }
  ::closedir(d);
  return found;
}

// The ancestor of this process (parent, its parent, ... below process 1)
// that holds the socket bound to addr; 0 when none does.
pid_t ancestor_holding(const sockaddr_un& addr, socklen_t len) {
  const std::set<unsigned long> inodes = socket_inodes(addr, len);
  if (inodes.empty()) return 0;
  // The chain is bounded: a pid read while its process ends may be reused.
  pid_t pid = ::getppid();
  for (int depth = 0; pid > 1 && depth < 256; ++depth, pid = parent_of(pid))
    if (has_socket(pid, inodes)) return pid;
  return 0;
}

// What another process's hold on addr means for this one: held by an
// ancestor is no conflict (taken false, ancestor set).
Claim held_by_other(const sockaddr_un& addr, socklen_t len, pid_t holder) {
  if (const pid_t ancestor = ancestor_holding(addr, len); ancestor != 0) return {false, ancestor, true};
  return {true, holder};
}

// A run that writes many files holds a descriptor for each.  The files
// themselves need descriptors too (open units, temporary files, the pipes
// of unpacking): a claim leaves this many below the soft limit free.
constexpr rlim_t kHeadroom = 32;

// Whether descriptor fd leaves the headroom below the soft limit; if not,
// the soft limit is raised to the hard one (which the shell commands the
// job runs then inherit).  False when fd is too near a limit that cannot
// be raised.
bool descriptor_room(int fd) {
  rlimit rl{};
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return true;
  const auto room = [&](rlim_t limit) { return limit == RLIM_INFINITY || static_cast<rlim_t>(fd) + kHeadroom < limit; };
  if (room(rl.rlim_cur)) return true;
  if (rl.rlim_cur >= rl.rlim_max) return false;
  rl.rlim_cur = rl.rlim_max;
  return ::setrlimit(RLIMIT_NOFILE, &rl) == 0 && room(rl.rlim_cur);
}

// The directory of path, as a name stat and open take.
std::filesystem::path directory_of(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
}

// The identity from the directory's status and the file's name.
std::string identity_from(const struct stat& dir, const std::string& path) {
  char head[48];
  std::snprintf(head, sizeof head, "%llx:%llx/", static_cast<unsigned long long>(dir.st_dev),
                static_cast<unsigned long long>(dir.st_ino));
  return head + std::filesystem::path(path).filename().string();
}

// The identity, or "" when the directory does not exist.
std::string identity_of(const std::string& path) {
  struct stat st;
  if (::stat(directory_of(path).c_str(), &st) != 0) return std::string();
  return identity_from(st, path);
}

}  // namespace

std::string identity(const std::string& path) {
  std::string id = identity_of(path);
  return id.empty() ? path : id;
}

Claim claim(const std::string& path) {
  const std::string target = units::write_target(path);
  // Devices and pipes are written in place and shared by design (two runs
  // may both write /dev/null): only regular files, and names still to be
  // made, are claimed.
  struct stat st;
  if (target.empty() || (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) return {};
  // The directory is opened first and named by what the open descriptor
  // is, so that the directory held is the one the identity names.
  const int dir_fd = ::open(directory_of(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return {};
  struct stat dir_st;
  if (::fstat(dir_fd, &dir_st) != 0) {
    ::close(dir_fd);
    return {};
  }
  const std::string id = identity_from(dir_st, target);
  const std::string dir_id = id.substr(0, id.find('/') + 1);
  if (held().count(id) != 0) {
    ::close(dir_fd);
    return {};
  }
  sockaddr_un addr;
  const socklen_t len = address(id, addr);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // No claim rather than no descriptor left for the file itself.
  if (fd < 0 || !descriptor_room(std::max(fd, dir_fd))) {
    if (fd >= 0) ::close(fd);
    ::close(dir_fd);
    return {};
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
    const int err = errno;
    ::close(fd);
    ::close(dir_fd);
    if (err == EADDRINUSE) return held_by_other(addr, len, probe_address(addr, len).holder);
    return {};
  }
  // Listening lets a refused run learn the holder's process id, for as
  // many refused runs as the queue takes (they are never accepted).
  ::listen(fd, SOMAXCONN);
  held().emplace(id, fd);
  if (!held_dirs().emplace(dir_id, dir_fd).second) ::close(dir_fd);
  return {};
}

Claim probe(const std::string& path) {
  const std::string target = units::write_target(path);
  struct stat st;
  if (target.empty() || (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) return {};
  const std::string id = identity_of(target);
  if (id.empty() || held().count(id) != 0) return {};
  sockaddr_un addr;
  const socklen_t len = address(id, addr);
  const Claim got = probe_address(addr, len);
  if (!got.taken) return {};
  return held_by_other(addr, len, got.holder);
}

}  // namespace velk::claims

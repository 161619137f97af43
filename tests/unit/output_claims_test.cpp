// Tests of the claims a run holds on the files it writes (one writer run per
// file, the holder's process id told to a refused run, no conflict with an
// ancestor, a probe that takes no claim) and of the line the
// signal handler writes on the files a run finished before the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "support/output_claims.h"
#include "support/signal_end.h"

namespace {

namespace fs = std::filesystem;
using velk_test::scratch_path;

// A child process that claims the given names and holds them until the
// returned pipe is closed (stop()).  Its claims end with it.
struct Holder {
  pid_t pid = -1;
  int to_child = -1;

  explicit Holder(const std::vector<std::string>& names) {
    int go[2], ready[2];
    if (::pipe(go) != 0 || ::pipe(ready) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      ::close(ready[0]);
      char taken = 0;
      for (const std::string& n : names) taken |= velk::claims::claim(n).taken ? 1 : 0;
      if (::write(ready[1], &taken, 1) != 1) ::_exit(2);
      char c;
      while (::read(go[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(go[0]);
    ::close(ready[1]);
    to_child = go[1];
    char taken = 1;
    if (::read(ready[0], &taken, 1) != 1 || taken != 0) ADD_FAILURE() << "the holder could not claim its names";
    ::close(ready[0]);
  }
  void stop() {
    if (to_child >= 0) ::close(to_child);
    to_child = -1;
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~Holder() { stop(); }
};

void touch(const std::string& path) { std::ofstream(path) << "x\n"; }

// Each row: what a second process holds, and the name this process asks for.
struct ClaimCase {
  const char* what;
  std::string held;
  std::string asked;
  bool taken;
};

TEST(OutputClaims, SecondProcessRefusedByFileIdentity) {
  fs::create_directories(scratch_path("sub"));
  touch(scratch_path("there.pdb"));
  touch(scratch_path("target.pdb"));
  fs::create_symlink("target.pdb", scratch_path("link.pdb"));
  const std::string long_name(200, 'n');
  const std::string dir = velk_test::scratch_dir().string();
  const std::vector<ClaimCase> cases = {
      {"a name still to be made", "new.pdb", "new.pdb", true},
      {"an existing file", "there.pdb", "there.pdb", true},
      {"the same file by its absolute name", "there.pdb", dir + "/there.pdb", true},
      {"the same file through a dotted directory", "there.pdb", "sub/../there.pdb", true},
      {"a link's file by the link", "target.pdb", "link.pdb", true},
      {"a name too long to be an address itself", long_name, long_name, true},
      {"another name", "there.pdb", "other.pdb", false},
      {"the same base name in another directory", "there.pdb", "sub/there.pdb", false},
      {"a long name differing in its last byte", long_name, long_name.substr(1) + "m", false},
      {"a device, shared by design", "/dev/null", "/dev/null", false},
      {"a name in a directory that does not exist", "none/x.pdb", "none/x.pdb", false},
  };
  for (const ClaimCase& c : cases) {
    SCOPED_TRACE(c.what);
    Holder holder({c.held});
    const velk::claims::Claim got = velk::claims::claim(c.asked);
    EXPECT_EQ(got.taken, c.taken);
    if (c.taken) {
      EXPECT_EQ(got.holder, holder.pid);
    }
  }
}

TEST(OutputClaims, OwnClaimIsOwnAgainAndKilledHolderBlocksNothing) {
  // The claims of this process stay for the rest of the test program: a
  // name of this test's own directory.
  const std::string name = scratch_path("mine.pdb");
  EXPECT_FALSE(velk::claims::claim(name).taken);
  EXPECT_FALSE(velk::claims::claim(name).taken);

  // A holder killed (SIGKILL) leaves nothing that blocks.
  const std::string killed = scratch_path("killed.pdb");
  Holder holder({killed});
  ASSERT_TRUE(velk::claims::claim(killed).taken);
  ::kill(holder.pid, SIGKILL);
  ::waitpid(holder.pid, nullptr, 0);
  holder.pid = -1;
  EXPECT_FALSE(velk::claims::claim(killed).taken);
}

// Connects to the abstract socket whose name ends in "/" and the file's
// name (found in /proc/net/unix) until its queue takes no more.
bool fill_queue(const std::string& file) {
  std::ifstream table("/proc/net/unix");
  std::string line, address;
  while (std::getline(table, line)) {
    const std::size_t at = line.find(" @");
    if (at != std::string::npos && line.size() > file.size() + 1 &&
        line.compare(line.size() - file.size() - 1, std::string::npos, "/" + file) == 0)
      address = line.substr(at + 2);
  }
  if (address.empty()) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path + 1, address.data(), address.size());
  const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + address.size());
  for (int i = 0; i < 70000; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len);
    const int err = errno;
    ::close(fd);
    if (rc != 0) return err == EAGAIN;
  }
  return false;
}

// What a process started by this one finds of its claims (a job's shell
// command running a second job): the test below, run in a new process of
// this program by run_child, which names the file and the ancestor.
TEST(OutputClaimsChild, AncestorsClaimIsNoConflict) {
  const char* name = std::getenv("VELK_CLAIMS_NAME");
  const char* ancestor = std::getenv("VELK_CLAIMS_ANCESTOR");
  if (name == nullptr || ancestor == nullptr) GTEST_SKIP() << "run in a process started by the OutputClaims tests";
  const pid_t holder = static_cast<pid_t>(std::atoi(ancestor));
  if (std::getenv("VELK_CLAIMS_FILL") != nullptr) {
    // The holder never accepts: connected to often enough, its queue is
    // full and it names nobody (somaxconn is 4096 on current kernels).
    ASSERT_TRUE(fill_queue(fs::path(name).filename().string()));
  }
  const velk::claims::Claim probed = velk::claims::probe(name);
  EXPECT_FALSE(probed.taken);
  EXPECT_TRUE(probed.ancestor);
  EXPECT_EQ(probed.holder, holder);
  const velk::claims::Claim claimed = velk::claims::claim(name);
  EXPECT_FALSE(claimed.taken);
  EXPECT_TRUE(claimed.ancestor);
  EXPECT_EQ(claimed.holder, holder);
}

// Runs the test above in a new process of this program, directly or
// through /bin/sh (the holder then its grandparent); its exit status.
int run_child(const std::string& name, bool through_shell, bool fill_queue) {
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  const std::string ancestor = std::to_string(::getpid());
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VELK_CLAIMS_NAME", name.c_str(), 1);
    ::setenv("VELK_CLAIMS_ANCESTOR", ancestor.c_str(), 1);
    if (fill_queue) ::setenv("VELK_CLAIMS_FILL", "1", 1);
    const char* filter = "--gtest_filter=OutputClaimsChild.*";
    if (through_shell)
      ::execl("/bin/sh", "sh", "-c", "\"$0\" \"$1\"; exit $?", exe.c_str(), filter, static_cast<char*>(nullptr));
    else
      ::execl(exe.c_str(), exe.c_str(), filter, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(OutputClaims, AncestorsClaimIsNoConflict) {
  // Names of each shape of abstract address: the identity itself (with
  // blanks, with a line end, which /proc/net/unix prints as they are), and
  // a hashed one.
  struct Case {
    const char* what;
    std::string name;
    bool through_shell, fill_queue;
  };
  const std::vector<Case> cases = {
      {"the parent", "anc.pdb", false, false},
      {"the grandparent, through the shell", "anc.pdb", true, false},
      {"a name with blanks", "a name with blanks.pdb", true, false},
      {"a name with a line end", "line\nend.pdb", false, false},
      {"a hashed name", std::string(200, 'h'), true, false},
      {"the holder's queue full", "queue.pdb", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = scratch_path(c.name);
    ASSERT_FALSE(velk::claims::claim(name).taken);
    EXPECT_EQ(run_child(name, c.through_shell, c.fill_queue), 0);
  }
}

// A probe (before a removal) finds another process's claim and names it,
// passes this process's own claims and unclaimed names, and takes no
// claim: another process claims the name after it.
TEST(OutputClaims, ProbeFindsHoldersAndTakesNoClaim) {
  const std::string mine = scratch_path("mine.pdb");
  ASSERT_FALSE(velk::claims::claim(mine).taken);
  EXPECT_FALSE(velk::claims::probe(mine).taken);

  const std::string held = scratch_path("held.pdb");
  {
    Holder holder({held});
    const velk::claims::Claim got = velk::claims::probe(held);
    EXPECT_TRUE(got.taken);
    EXPECT_FALSE(got.ancestor);
    EXPECT_EQ(got.holder, holder.pid);
  }
  const std::string free_name = scratch_path("free.pdb");
  touch(free_name);
  EXPECT_FALSE(velk::claims::probe(free_name).taken);
  EXPECT_FALSE(velk::claims::probe(held).taken);  // its holder has ended
  Holder after({free_name});                     // fails the test if taken
  EXPECT_TRUE(velk::claims::probe(free_name).taken);
  EXPECT_FALSE(velk::claims::probe("/dev/null").taken);
}

// A directory removed while a run holds a file of it: the directories made
// after it never stand for it (the file system would give them its inode
// number once it is gone), so runs writing files of the same name in them
// are not refused.
TEST(OutputClaims, RemovedDirectoryIsNotTakenForANewOne) {
  fs::create_directories(scratch_path("gone"));
  Holder holder({scratch_path("gone/f.pdb")});
  fs::remove_all(scratch_path("gone"));
  for (int i = 0; i < 5; ++i) {
    const std::string dir = scratch_path("made" + std::to_string(i));
    fs::create_directories(dir);
    EXPECT_FALSE(velk::claims::claim(dir + "/f.pdb").taken) << dir;
  }
  // The same name made again is a new directory too.
  fs::create_directories(scratch_path("gone"));
  EXPECT_FALSE(velk::claims::claim(scratch_path("gone/f.pdb")).taken);
}

TEST(OutputClaims, IdentityOfOneEntryUnderEveryName) {
  fs::create_directories(scratch_path("d"));
  const std::string dir = velk_test::scratch_dir().string();
  const std::string id = velk::claims::identity("d/a.pdb");
  EXPECT_NE(id, "d/a.pdb");
  for (const std::string& other : {std::string("./d/a.pdb"), dir + "/d/a.pdb", std::string("d/../d/a.pdb")})
    EXPECT_EQ(velk::claims::identity(other), id) << other;
  EXPECT_NE(velk::claims::identity("d/b.pdb"), id);
  EXPECT_NE(velk::claims::identity("a.pdb"), id);
  EXPECT_EQ(velk::claims::identity("missing/a.pdb"), "missing/a.pdb");
}

// --- The signal's line on the files a run finished.

// Each row: files there before the run, the run's steps ("put NAME" an
// output put in place, "rm NAME" a removal), and the end of the line the
// handler writes to standard error at SIGTERM.
struct LineCase {
  const char* what;
  std::vector<std::string> before;
  std::vector<std::string> steps;
  std::string tail;  // a regular expression
};

// The run: its files put in place and removed, then the signal.
void run_and_end(const LineCase& c) {
  velk::signal_end::install();
  velk::signal_end::set_log_fd(2);
  for (const std::string& step : c.steps) {
    const std::string name = step.substr(step.find(' ') + 1);
    if (step.rfind("rm ", 0) == 0) {
      velk::signal_end::remove_now(name);
      continue;
    }
    const bool existed = fs::exists(name);
    const std::string temp = "." + name + ".tmp";
    touch(temp);
    velk::signal_end::put_in_place(temp, name, name, existed);
  }
  std::raise(SIGTERM);
}

TEST(SignalEndLine, NamesTheFilesTheRunFinished) {
  const std::string head = "signal_____E> The run was ended by SIGTERM: the outputs it had not finished are removed";
  const std::string kept_all = ", and every file that existed is kept as it was\n";
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) many.push_back("put file_with_a_name_of_some_length_" + std::to_string(i) + ".pdb");
  const std::vector<LineCase> cases = {
      {"nothing finished", {}, {}, kept_all},
      {"a file replaced", {"a.pdb"}, {"put a.pdb"}, "; it replaced a\\.pdb; every other file that existed is kept as it was\n"},
      {"a file made", {}, {"put b.pdb"}, "; it made b\\.pdb; every file that existed is kept as it was\n"},
      {"made, then replaced by the run: still made", {}, {"put b.pdb", "put b.pdb"}, "; it made b\\.pdb; every file"},
      {"made and removed by the run: not named", {}, {"put w.pdb", "rm w.pdb"}, kept_all},
      {"a file that existed removed", {"d.txt"}, {"rm d.txt"}, "; it removed d\\.txt; every other file"},
      {"replaced, then removed", {"a.pdb"}, {"put a.pdb", "rm a.pdb"}, "; it removed a\\.pdb; every other file"},
      {"each kind, in order", {"a.pdb", "c.cif", "d.txt"}, {"put b.pdb", "put a.pdb", "rm d.txt", "put c.cif"},
       "; it replaced a\\.pdb, c\\.cif; it removed d\\.txt; it made b\\.pdb; every other file"},
      {"more names than the line holds", {}, many,
       "; it made file_with_a_name_of_some_length_0\\.pdb, .* and [0-9]+ more; every file that existed"},
  };
  // Each death test runs in a fresh copy of the test program: a process
  // that already put files in place (other tests) would name them too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = velk_test::scratch_dir() / std::to_string(&c - cases.data());
    fs::create_directories(dir);
    fs::current_path(dir);
    for (const std::string& f : c.before) touch(f);
    EXPECT_EXIT(run_and_end(c), ::testing::KilledBySignal(SIGTERM), head + c.tail);
    fs::current_path(velk_test::scratch_dir());
  }
}

}  // namespace

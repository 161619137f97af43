// Tests of the checks on written files: a unit whose writes failed (a full
// device, a file-size limit) fails its close, is reported with message 876
// and leaves no half-written file behind, while what its name held before
// stays as it was (a file is replaced only by a close that found it whole); a log that takes no more lines
// says so on standard error and ends the run with status 1; an opening that
// would write the open log is refused (message 878) and a deletion of it
// keeps it with a warning (869); a default name whose
// number does not fit its four digits is refused (message 879).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "io_test_support.h"
#include "routines/io_routines.h"
#include "support/output_files.h"
#include "support/signal_end.h"
#include "support/stop.h"
#include "support/units.h"

using namespace velk_test;
namespace fs = std::filesystem;
namespace u = velk::units;

namespace {

class WriteChecks : public IoTest {
 protected:
  // Errors are counted, not fatal, unless a test asks for the default.
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);
  }
};

// Writes n lines of 80 characters on unit u.
void write_lines(int unit, int n) {
  const std::string line(80, 'x');
  for (int i = 0; i < n; ++i) u::write_line(unit, line);
}

// ---------------------------------------------------------------------------
// Failed writes

TEST_F(WriteChecks, FailedWriteFailsTheCloseAndKeepsNoHalfWrittenFile) {
  write_file("old.txt", "kept line\n");
  write_file("target.txt", "");
  fs::create_symlink("/dev/full", "full.out");
  fs::create_symlink("target.txt", "link.out");
  struct Case {
    const char* name;
    u::Status status;
    bool append;
    bool limited;      // under a file-size limit of 4096 bytes
    bool ok;           // the close succeeds
    const char* left;  // what the name then holds ("": nothing; "->": the link as it was)
  } cases[] = {
      {"full.out", u::Status::Replace, false, false, false, "->"},
      {"full.out", u::Status::Unknown, true, false, false, "->"},
      {"big.out", u::Status::Replace, false, true, false, ""},
      {"big.out", u::Status::New, false, true, false, ""},
      {"link.out", u::Status::Unknown, false, true, false, "->"},
      {"old.txt", u::Status::Unknown, true, true, false, "kept line\n"},
      {"small.out", u::Status::Replace, false, true, true, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = count_msg(876);
    {
      FileSizeLimit limit(c.limited ? 4096 : RLIM_INFINITY);
      ASSERT_TRUE(u::open(31, c.name, c.status, c.append, true, 0));
      write_lines(31, c.ok ? 10 : 200);
      EXPECT_EQ(u::close(31), c.ok);
    }
    EXPECT_EQ(count_msg(876), before + (c.ok ? 0 : 1));
    if (!c.ok) {
      const std::string last = unit6().back();
      EXPECT_EQ(last.rfind("close___876E> ", 0), 0u) << last;
      EXPECT_NE(last.find(c.name), std::string::npos) << last;
      EXPECT_NE(last.find(c.limited ? "File too large" : "No space left on device"), std::string::npos) << last;
    }
    const std::string left = c.left;
    if (left.empty()) EXPECT_FALSE(fs::exists(fs::symlink_status(c.name)));
    else if (left == "->") EXPECT_TRUE(fs::is_symlink(c.name));
    else if (left == "x") EXPECT_EQ(fs::file_size(c.name), 810u);
    else EXPECT_EQ(read_file(c.name), left);
  }
  // The link's target keeps what it held (nothing), the link stays; the
  // device behind the other link is untouched.
  EXPECT_TRUE(fs::exists("target.txt"));
  EXPECT_EQ(read_file("target.txt"), "");
  EXPECT_TRUE(fs::exists("/dev/full"));
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 1);
}

// Entries of the scratch directory whose names begin with ".": temporary
// files of outputs, which must never stay behind.
std::vector<std::string> hidden_entries(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string()[0] == '.') v.push_back(e.path().string());
  return v;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(WriteChecks, OutputReplacesItsFileOnlyWhenWrittenWhole) {
  const std::string old_text = "old 1\nold 2\n";
  const mode_t mask = ::umask(022);
  struct Case {
    const char* label;
    const char* name;  // data.txt (mode 0640, hard link twin.txt), link.txt -> data.txt, or a new name
    u::Status status;
    int read_first;    // lines read before the writing (Unknown: the file is read where it is)
    bool limited;      // 200 lines under a file-size limit of 4096 bytes
    const char* data;  // what data.txt (or the new name) holds after ("": absent; "old": as before)
  } cases[] = {
      {"replaced whole", "data.txt", u::Status::Replace, 0, false, "new\nnew\n"},
      {"replace failed", "data.txt", u::Status::Replace, 0, true, "old"},
      {"through a link", "link.txt", u::Status::Unknown, 0, false, "new\nnew\n"},
      {"through a link, failed", "link.txt", u::Status::Unknown, 0, true, "old"},
      {"after a line read", "data.txt", u::Status::Unknown, 1, false, "old 1\nnew\nnew\n"},
      {"after a line read, failed", "data.txt", u::Status::Old, 1, true, "old"},
      {"new name", "new.txt", u::Status::New, 0, false, "new\nnew\n"},
      {"new name, failed", "new.txt", u::Status::New, 0, true, ""},
      {"unknown new name, failed", "new.txt", u::Status::Unknown, 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const char* f : {"data.txt", "twin.txt", "link.txt", "new.txt"}) fs::remove(f);
    write_file("data.txt", old_text);
    fs::permissions("data.txt", fs::perms(0640));
    fs::create_hard_link("data.txt", "twin.txt");
    fs::create_symlink("data.txt", "link.txt");
    {
      FileSizeLimit limit(c.limited ? 4096 : RLIM_INFINITY);
      ASSERT_TRUE(u::open(31, c.name, c.status, false, true, 0));
      std::string line;
      for (int i = 0; i < c.read_first; ++i) ASSERT_EQ(u::read_line(31, line), 0);
      if (c.limited) write_lines(31, 200);
      else for (int i = 0; i < 2; ++i) u::write_line(31, "new");
      // While it is written the name holds what it held (a new name: nothing).
      EXPECT_EQ(read_file("data.txt"), old_text);
      EXPECT_EQ(u::close(31), !c.limited);
    }
    const std::string out = std::string(c.name) == "new.txt" ? "new.txt" : "data.txt";
    const std::string data = c.data;
    if (data.empty()) EXPECT_FALSE(fs::exists(fs::symlink_status(out)));
    else EXPECT_EQ(read_file(out), data == "old" ? old_text : data);
    EXPECT_EQ(read_file("data.txt"), out == "data.txt" && data != "old" ? data : old_text);
    // The link stays a link; the second hard link keeps the old contents;
    // the mode is the replaced file's, or a fresh file's.
    EXPECT_TRUE(fs::is_symlink("link.txt"));
    EXPECT_EQ(read_file("twin.txt"), old_text);
    EXPECT_EQ(mode_of("data.txt"), 0640u);
    if (out == "new.txt" && !data.empty()) EXPECT_EQ(mode_of("new.txt"), 0644u);
    EXPECT_EQ(hidden_entries(dir_), std::vector<std::string>{});
  }
  ::umask(mask);
}

TEST_F(WriteChecks, FileBeingWrittenExistsAndIsNotOpenedAgain) {
  ASSERT_TRUE(u::open(31, "out.txt", u::Status::Replace, false, true, 0));
  u::write_line(31, "line");
  EXPECT_TRUE(fs::exists("out.txt"));
  EXPECT_EQ(u::writer("./out.txt"), 31);
  EXPECT_TRUE(u::same_file(31, "./out.txt"));
  // A NEW opening finds it; a reader or a second writer is refused.
  int ios = -1;
  IO_ROUTINES::OPENF5(32, "out.txt", "NEW", "SEQUENTIAL", "FORMATTED", 3, 1, ios);
  EXPECT_EQ(ios, IO_ROUTINES::OPEN_EXISTS);
  for (const char* status : {"OLD", "REPLACE"}) {
    SCOPED_TRACE(status);
    const int before = count_msg(882);
    IO_ROUTINES::OPENF5(32, "./out.txt", status, "SEQUENTIAL", "FORMATTED", 3, 1, ios);
    EXPECT_EQ(ios, IO_ROUTINES::OPEN_FAILED);
    EXPECT_EQ(count_msg(882), before + 1);
    EXPECT_FALSE(u::is_open(32));
  }
  // The refused openings leave the first writer alone: its output is put
  // in place at its close.
  EXPECT_TRUE(u::close(31));
  EXPECT_EQ(u::writer("out.txt"), 0);
  EXPECT_EQ(read_file("out.txt"), "line\n");
  // Unasked, an output is put in place at its close.
  write_file("old.txt", "old\n");
  ASSERT_TRUE(u::open(31, "old.txt", u::Status::Replace, false, true, 0));
  u::write_line(31, "line");
  EXPECT_EQ(read_file("old.txt"), "old\n");
  EXPECT_TRUE(u::close(31));
  EXPECT_EQ(read_file("old.txt"), "line\n");
}

TEST_F(WriteChecks, SecondOpeningToWriteAFileIsRefusedBeforeEitherWrites) {
  struct Case {
    int first_unit;
    const char* first;
    const char* first_access;
    int second_unit;
    const char* second;
    bool refused;     // the second opening (882)
    bool first_kept;  // the first unit's line is the file's
    const char* text; // what x.txt holds at the end
  };
  // NEW, REPLACE, APPEND and UNKNOWN making the name open to write, on any
  // unit; OLD, and UNKNOWN of a file that exists, only read until they
  // write, and a reader beside a writer is no conflict.  A file written
  // afresh is opened by nobody else.
  const Case cases[] = {
      {14, "UNKNOWN", "SEQUENTIAL", 15, "UNKNOWN", false, true, "first\n"},
      {21, "UNKNOWN", "SEQUENTIAL", 22, "UNKNOWN", false, true, "first\n"},
      {21, "OLD", "SEQUENTIAL", 22, "OLD", false, true, "first\n"},
      {21, "OLD", "SEQUENTIAL", 15, "UNKNOWN", false, true, "first\n"},
      {14, "UNKNOWN", "SEQUENTIAL", 15, "OLD", false, true, "first\n"},
      {14, "OLD", "SEQUENTIAL", 15, "UNKNOWN", false, true, "first\n"},
      {14, "UNKNOWN", "SEQUENTIAL", 21, "OLD", false, true, "first\n"},
      {14, "REPLACE", "SEQUENTIAL", 15, "UNKNOWN", true, true, "first\n"},
      {14, "REPLACE", "SEQUENTIAL", 15, "OLD", true, true, "first\n"},
      {14, "UNKNOWN", "APPEND", 15, "REPLACE", true, true, "held\nfirst\n"},
      {14, "UNKNOWN", "APPEND", 15, "UNKNOWN", false, true, "held\nfirst\n"},
      // The reader's first write comes second to the writer: refused.
      {14, "UNKNOWN", "SEQUENTIAL", 15, "REPLACE", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " " + c.first_access + " on " + std::to_string(c.first_unit) + ", " +
                 c.second + " on " + std::to_string(c.second_unit));
    write_file("x.txt", "held\n");
    int ios = -1;
    IO_ROUTINES::OPENF5(c.first_unit, "x.txt", c.first, c.first_access, "FORMATTED", 1, 1, ios);
    ASSERT_EQ(ios, IO_ROUTINES::OPEN_OK);
    const int before = count_msg(882);
    IO_ROUTINES::OPENF5(c.second_unit, "./x.txt", c.second, "SEQUENTIAL", "FORMATTED", 1, 1, ios);
    EXPECT_EQ(ios, c.refused ? IO_ROUTINES::OPEN_FAILED : IO_ROUTINES::OPEN_OK);
    EXPECT_EQ(count_msg(882), before + (c.refused ? 1 : 0));
    EXPECT_EQ(u::is_open(c.second_unit), !c.refused);
    // The first unit writes: its output is the file's unless a writer came
    // before its first write (882 at that write).
    u::write_line(c.first_unit, "first");
    EXPECT_EQ(count_msg(882), before + (c.refused || !c.first_kept ? 1 : 0));
    u::close(c.second_unit);
    EXPECT_EQ(u::close(c.first_unit), c.first_kept);
    EXPECT_EQ(read_file("x.txt"), c.text);
  }
  EXPECT_EQ(hidden_entries(dir_), std::vector<std::string>{});
}

// Units that only read, told apart from writers as a script's OPEN makes
// them (default status UNKNOWN): two readers of one file, a reader and an
// output that replaces the file it reads, and a reader of the script end
// without a message; the reader reads what it opened.  The script is never
// written: the first write of a unit opened on it is refused (881), and
// its further writes go nowhere.
TEST_F(WriteChecks, UnitsThatOnlyReadAreNoWriters) {
  write_file("x.txt", "one\ntwo\n");
  write_file("job.top", "WRITE_TOP FILE = 'x.txt'\n");
  IO_ROUTINES::keep_script_file("job.top");
  int ios = -1;
  std::string line;
  for (const int unit : {21, 22}) {
    IO_ROUTINES::OPENF5(unit, "x.txt", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 1, 1, ios);
    ASSERT_EQ(ios, IO_ROUTINES::OPEN_OK);
  }
  ASSERT_EQ(u::read_line(21, line), 0);
  // An output of the file beside its readers: written afresh and put in
  // place; the readers go on in what they opened.
  IO_ROUTINES::OPENF5(14, "x.txt", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 1, 1, ios);
  ASSERT_EQ(ios, IO_ROUTINES::OPEN_OK);
  EXPECT_TRUE(u::write_line(14, "new"));
  EXPECT_TRUE(u::close(14));
  EXPECT_EQ(read_file("x.txt"), "new\n");
  ASSERT_EQ(u::read_line(21, line), 0);
  EXPECT_EQ(line, "two");
  ASSERT_EQ(u::read_line(22, line), 0);
  EXPECT_EQ(line, "one");
  // The script, read.
  IO_ROUTINES::OPENF5(23, "./job.top", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 1, 1, ios);
  ASSERT_EQ(ios, IO_ROUTINES::OPEN_OK);
  ASSERT_EQ(u::read_line(23, line), 0);
  EXPECT_EQ(line, "WRITE_TOP FILE = 'x.txt'");
  u::close(21);
  u::close(22);
  EXPECT_EQ(count_msg(881) + count_msg(882), 0);
  // A writer's first line over the script, through a unit opened on it to
  // read: refused, and so the whole output.
  EXPECT_TRUE(u::write_line(23, "over the script"));
  EXPECT_EQ(count_msg(881), 1);
  u::write_line(23, "and more");
  EXPECT_EQ(count_msg(881), 1);
  EXPECT_FALSE(u::close(23));
  EXPECT_EQ(read_file("job.top"), "WRITE_TOP FILE = 'x.txt'\n");
  EXPECT_EQ(count_msg(876), 0);
  EXPECT_EQ(hidden_entries(dir_), std::vector<std::string>{});
}

// A unit opened OLD becomes the file's writer at its first write: then a
// second unit may neither write the file nor open it to write (882).  The
// script and the files it includes are never written (881), whatever the
// name that leads to them; reading them is allowed.
TEST_F(WriteChecks, FirstWriteMakesTheWriterAndScriptFilesAreNeverWritten) {
  write_file("x.txt", "held\n");
  int ios = -1;
  IO_ROUTINES::OPENF5(21, "x.txt", "OLD", "SEQUENTIAL", "FORMATTED", 1, 1, ios);
  ASSERT_EQ(ios, IO_ROUTINES::OPEN_OK);
  IO_ROUTINES::OPENF5(22, "./x.txt", "OLD", "SEQUENTIAL", "FORMATTED", 1, 1, ios);
  ASSERT_EQ(ios, IO_ROUTINES::OPEN_OK);
  const int before = count_msg(882);
  EXPECT_TRUE(IO_ROUTINES::start_writing(21, "test"));
  EXPECT_TRUE(IO_ROUTINES::start_writing(21, "test"));
  EXPECT_FALSE(IO_ROUTINES::start_writing(22, "test"));
  EXPECT_EQ(count_msg(882), before + 1);
  // UNKNOWN of the file opens it to read: its first write is refused;
  // REPLACE opens it to write and is refused at once.
  IO_ROUTINES::OPENF5(15, "x.txt", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 1, 1, ios);
  EXPECT_EQ(ios, IO_ROUTINES::OPEN_OK);
  u::write_line(15, "third");
  EXPECT_EQ(count_msg(882), before + 2);
  EXPECT_FALSE(u::close(15));
  IO_ROUTINES::OPENF5(15, "x.txt", "REPLACE", "SEQUENTIAL", "FORMATTED", 1, 1, ios);
  EXPECT_EQ(ios, IO_ROUTINES::OPEN_FAILED);
  EXPECT_EQ(count_msg(882), before + 3);
  u::write_line(21, "first");
  u::close(22);
  EXPECT_TRUE(u::close(21));
  EXPECT_EQ(read_file("x.txt"), "first\n");

  write_file("job.top", "READ_ALIGNMENT FILE = 'a.ali'\n");
  fs::create_symlink("job.top", "link.txt");
  IO_ROUTINES::keep_script_file("job.top");
  const int kept = count_msg(881);
  for (const char* status : {"REPLACE", "NEW"}) {
    SCOPED_TRACE(status);
    for (const char* name : {"job.top", "./link.txt"}) {
      IO_ROUTINES::OPENF5(15, name, status, "SEQUENTIAL", "FORMATTED", 1, 1, ios);
      EXPECT_NE(ios, IO_ROUTINES::OPEN_OK);
      EXPECT_FALSE(u::is_open(15));
    }
  }
  IO_ROUTINES::OPENF5(15, "job.top", "OLD", "APPEND", "FORMATTED", 1, 1, ios);
  EXPECT_EQ(ios, IO_ROUTINES::OPEN_FAILED);
  // NEW on an existing file is refused before (226); the rest give 881.
  EXPECT_EQ(count_msg(881), kept + 3);
  // UNKNOWN opens it to read: its first write is refused.
  for (const char* name : {"job.top", "./link.txt"}) {
    IO_ROUTINES::OPENF5(15, name, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 1, 1, ios);
    ASSERT_EQ(ios, IO_ROUTINES::OPEN_OK);
    u::write_line(15, "over");
    EXPECT_FALSE(u::close(15));
  }
  EXPECT_EQ(count_msg(881), kept + 5);
  IO_ROUTINES::OPENF5(21, "link.txt", "OLD", "SEQUENTIAL", "FORMATTED", 1, 1, ios);
  ASSERT_EQ(ios, IO_ROUTINES::OPEN_OK);
  EXPECT_FALSE(IO_ROUTINES::start_writing(21, "test"));
  EXPECT_EQ(count_msg(881), kept + 6);
  u::close(21);
  EXPECT_EQ(read_file("job.top"), "READ_ALIGNMENT FILE = 'a.ali'\n");
  EXPECT_EQ(hidden_entries(dir_), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// Appends in whole lines

// What an append hands the file ends at a line's end: a line written in
// parts, and one longer than any stream buffer, reach the file only whole,
// however often the unit is flushed; a last line without its end goes at
// the close.
TEST_F(WriteChecks, AppendsHandTheFileWholeLines) {
  write_file("sum.txt", "earlier\n");
  ASSERT_TRUE(u::open(31, "sum.txt", u::Status::Unknown, true, true, 0));
  const std::string long_line(100000, 'y');
  struct Step {
    std::string raw;   // written without an end of line
    bool line_end;     // then an end of line
    const char* seen;  // the file's new bytes after a flush ("": none yet)
  };
  const Step steps[] = {
      {"part", false, ""},
      {" of a line", true, "part of a line\n"},
      {long_line.substr(0, 30000), false, ""},
      {long_line.substr(30000, 30000), false, ""},
      {long_line.substr(60000), true, "L"},
      {"two\nlines and a half", false, "two\n"},
      {" line", true, "lines and a half line\n"},
  };
  std::string expected = "earlier\n";
  for (const Step& st : steps) {
    SCOPED_TRACE(st.raw.substr(0, 20));
    if (st.line_end) u::write_line(31, st.raw);
    else u::write_raw(31, st.raw);
    u::flush(31);
    const std::string seen = std::string(st.seen) == "L" ? long_line + "\n" : std::string(st.seen);
    expected += seen;
    EXPECT_EQ(read_file("sum.txt"), expected);
  }
  u::write_raw(31, "tail");
  u::flush(31);
  EXPECT_EQ(read_file("sum.txt"), expected);
  EXPECT_TRUE(u::close(31));
  EXPECT_EQ(read_file("sum.txt"), expected + "tail");
}

// Three processes append to one file at once, each its own lines of
// varied length: every line of the file is one of them, whole.
TEST_F(WriteChecks, ConcurrentAppendsNeverSplitALine) {
  constexpr int kRuns = 3, kLines = 3000;
  // Line n of run r: its tag, its number, and 20 to 219 letters of the run.
  auto line_of = [](int r, int n) {
    return "run " + std::to_string(r) + " line " + std::to_string(n) + " " +
           std::string(static_cast<std::size_t>(20 + (n * 37) % 200), static_cast<char>('a' + r));
  };
  write_file("sum.txt", "");
  std::vector<pid_t> runs;
  for (int r = 0; r < kRuns; ++r) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = u::open(31, "sum.txt", u::Status::Unknown, true, true, 0);
      for (int n = 1; ok && n <= kLines; ++n) ok = u::write_line(31, line_of(r, n));
      ok = u::close(31) && ok;
      ::_exit(ok ? 0 : 1);
    }
    runs.push_back(pid);
  }
  for (pid_t pid : runs) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<int> next(kRuns, 1);
  int broken = 0;
  for (const std::string& l : lines_of(read_file("sum.txt"))) {
    const int r = l.size() > 4 ? l[4] - '0' : -1;
    if (r < 0 || r >= kRuns || l != line_of(r, next[static_cast<std::size_t>(r)])) {
      ++broken;
      continue;
    }
    ++next[static_cast<std::size_t>(r)];
  }
  EXPECT_EQ(broken, 0);
  for (int r = 0; r < kRuns; ++r) EXPECT_EQ(next[static_cast<std::size_t>(r)], kLines + 1) << "run " << r;
}

// ---------------------------------------------------------------------------
// Old bytes put back

// The bytes a file held before it was written in place are put back from
// a copy file or from memory, whatever the file became meanwhile (longer,
// shorter, empty), and the file ends where they end.
TEST_F(WriteChecks, KeptBytesArePutBackOverWhatWasWritten) {
  struct Case {
    std::size_t old_size;
    std::size_t new_size;
    bool from_copy;
  };
  const Case cases[] = {{0, 100, true},     {10, 0, false},        {10, 0, true},
                        {5000, 20, false},  {20000, 3, true},      {20000, 70000, true},
                        {70000, 20000, false}, {100, 100, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.old_size) + " -> " + std::to_string(c.new_size) + (c.from_copy ? " copy" : " memory"));
    std::string old_bytes(c.old_size, ' ');
    for (std::size_t i = 0; i < c.old_size; ++i) old_bytes[i] = static_cast<char>('A' + i % 23);
    write_file("copy.bin", old_bytes);
    write_file("file.bin", std::string(c.new_size, 'n'));
    const int fd = ::open("file.bin", O_RDWR);
    const int copy = ::open("copy.bin", O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_GE(copy, 0);
    EXPECT_TRUE(velk::signal_end::put_back_bytes(fd, c.from_copy ? copy : -1, c.from_copy ? nullptr : old_bytes.data(),
                                                 static_cast<off_t>(c.old_size)));
    ::close(fd);
    ::close(copy);
    EXPECT_EQ(read_file("file.bin"), old_bytes);
  }
  // A copy that lacks bytes is a failure, never a shorter file taken for
  // the old one.
  write_file("copy.bin", "short");
  write_file("file.bin", "new contents");
  const int fd = ::open("file.bin", O_RDWR);
  const int copy = ::open("copy.bin", O_RDONLY);
  EXPECT_FALSE(velk::signal_end::put_back_bytes(fd, copy, nullptr, 50));
  ::close(fd);
  ::close(copy);
}

TEST_F(WriteChecks, OutputsAreShownUnderTheirNamesAsTheyStand) {
  write_file("old.txt", "old\n");
  write_file("kept.txt", "kept\n");
  ASSERT_TRUE(u::open(31, "old.txt", u::Status::Replace, false, true, 0));
  ASSERT_TRUE(u::open(32, "new.txt", u::Status::Unknown, false, true, 0));
  ASSERT_TRUE(u::open(33, "kept.txt", u::Status::Unknown, false, true, 0));
  u::write_line(31, "one");
  u::write_line(32, "two");
  EXPECT_EQ(read_file("old.txt"), "old\n");
  u::show_outputs();
  // Shown as written so far; a unit that has not written leaves its file.
  EXPECT_EQ(read_file("old.txt"), "one\n");
  EXPECT_EQ(read_file("new.txt"), "two\n");
  EXPECT_EQ(read_file("kept.txt"), "kept\n");
  EXPECT_EQ(hidden_entries(dir_), std::vector<std::string>{});
  // The units go on writing the same files.
  u::write_line(31, "three");
  EXPECT_TRUE(u::close(31));
  EXPECT_TRUE(u::close(32));
  EXPECT_TRUE(u::close(33));
  EXPECT_EQ(read_file("old.txt"), "one\nthree\n");
  EXPECT_EQ(read_file("new.txt"), "two\n");
  // An output whose writes failed is not shown: the name keeps its file.
  write_file("big.txt", "earlier\n");
  {
    FileSizeLimit limit(4096);
    ASSERT_TRUE(u::open(31, "big.txt", u::Status::Replace, false, true, 0));
    write_lines(31, 200);
    u::show_outputs();
    EXPECT_EQ(read_file("big.txt"), "earlier\n");
    EXPECT_FALSE(u::close(31));
  }
  EXPECT_EQ(read_file("big.txt"), "earlier\n");
  EXPECT_EQ(hidden_entries(dir_), std::vector<std::string>{});
}

// The temporary file of an output is the program's own by its name (the
// whole output name's hash in it) and by its maker's lock: the next output
// of that name removes one whose maker has ended, and nothing else.
TEST_F(WriteChecks, LeftTemporariesAreRemovedOnlyWhenTheirMakerEnded) {
  // The temporary's name, learnt from a unit writing the output.
  const auto temporary_of = [&](const std::string& name) {
    EXPECT_TRUE(u::open(31, name, u::Status::Replace, false, true, 0));
    u::write_line(31, "written");
    const std::vector<std::string> hidden = hidden_entries(dir_);
    EXPECT_EQ(hidden.size(), 1u);
    const std::string temp = hidden.empty() ? std::string() : fs::path(hidden[0]).filename().string();
    // While the unit writes, its temporary is locked: another look at it
    // (a new descriptor, as another process's) keeps it.
    velk::output_files::remove_left_temporaries(name);
    EXPECT_TRUE(fs::exists(temp));
    EXPECT_TRUE(u::close(31));
    EXPECT_FALSE(fs::exists(temp));
    return temp;
  };
  const std::string temp = temporary_of("x.txt");
  EXPECT_EQ(temp.rfind(".x.txt.", 0), 0u) << temp;
  struct Case {
    const char* label;
    std::string file;  // made beside x.txt before the next output of x.txt
    mode_t mode;
    bool locked;       // another descriptor holds a lock on it
    bool removed;
  } cases[] = {
      {"left by a killed run", temp, 0644, false, true},
      {"still being written", temp, 0644, true, false},
      {"just made, not yet locked", temp, 0, false, false},
      {"a user's backup", ".x.txt.backup", 0644, false, false},
      {"a user's file of the old shape", ".x.txt.Ab12Cd", 0644, false, false},
      {"another output's", temp + "x", 0644, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    write_file(c.file, "half written\n");
    ::chmod(c.file.c_str(), c.mode);
    const int holder = c.locked ? ::open(c.file.c_str(), O_RDONLY) : -1;
    if (c.locked) {
      ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    ASSERT_TRUE(u::open(31, "x.txt", u::Status::Replace, false, true, 0));
    u::write_line(31, "next");
    EXPECT_TRUE(u::close(31));
    EXPECT_EQ(read_file("x.txt"), "next\n");
    EXPECT_EQ(fs::exists(c.file), !c.removed);
    if (holder >= 0) ::close(holder);
    fs::remove(c.file);
  }
  // Two names that share their first 64 characters have temporaries of
  // their own: one output's next run leaves the other's live temporary.
  const std::string stem(64, 'n');
  const std::string longer = temporary_of(stem + ".longer");
  EXPECT_NE(longer, temporary_of(stem));
  ASSERT_TRUE(u::open(32, stem + ".longer", u::Status::Replace, false, true, 0));
  u::write_line(32, "long");
  ASSERT_TRUE(u::open(31, stem, u::Status::Replace, false, true, 0));
  u::write_line(31, "short");
  EXPECT_TRUE(u::close(31));
  EXPECT_TRUE(u::close(32));
  EXPECT_EQ(read_file(stem + ".longer"), "long\n");
  EXPECT_EQ(read_file(stem), "short\n");
  EXPECT_EQ(hidden_entries(dir_), std::vector<std::string>{});
}

TEST_F(WriteChecks, ErrorStopKeepsReplacedFilesAndNamesEveryOutput) {
  static std::vector<std::string> told;
  told.clear();
  const u::StoppedOutputHook before = u::set_stopped_output_hook([](int unit, const std::string& name, bool kept) {
    told.push_back(std::to_string(unit) + " " + name + (kept ? " kept" : " dropped"));
  });
  write_file("old.txt", "old\n");
  write_file("read.txt", "read\n");
  ASSERT_TRUE(u::open(31, "old.txt", u::Status::Replace, false, true, 0));
  ASSERT_TRUE(u::open(32, "new.txt", u::Status::Unknown, false, true, 0));
  ASSERT_TRUE(u::open(33, "read.txt", u::Status::Old, false, true, 0));
  u::write_line(31, "one");
  u::write_line(32, "two");
  u::set_error_stop(true);
  EXPECT_FALSE(u::close(31));
  EXPECT_TRUE(u::close(32));
  EXPECT_TRUE(u::close(33));
  u::set_error_stop(false);
  u::set_stopped_output_hook(before);
  EXPECT_EQ(read_file("old.txt"), "old\n");
  EXPECT_EQ(read_file("new.txt"), "two\n");
  EXPECT_EQ(read_file("read.txt"), "read\n");
  EXPECT_EQ(told, (std::vector<std::string>{"31 old.txt dropped", "32 new.txt kept"}));
  EXPECT_EQ(hidden_entries(dir_), std::vector<std::string>{});
}

TEST_F(WriteChecks, EachFailedUnitIsToldOnceAndADeletedOneNotAtAll) {
  fs::create_symlink("/dev/full", "full.out");
  static std::vector<std::string> told;
  told.clear();
  const u::WriteErrorHook before = u::set_write_error_hook(
      [](int unit, const std::string& name, const char* what) {
        told.push_back(std::to_string(unit) + " " + name + ": " + what);
      });
  ASSERT_TRUE(u::open(31, "full.out", u::Status::Replace, false, true, 0));
  write_lines(31, 200);
  EXPECT_FALSE(u::close(31));
  EXPECT_TRUE(u::close(31));  // nothing open there any more
  // A unit whose file the caller deletes anyway is not checked.
  ASSERT_TRUE(u::open(32, "full.out", u::Status::Replace, false, true, 0));
  write_lines(32, 200);
  EXPECT_TRUE(u::close(32, true));
  EXPECT_TRUE(fs::is_symlink("full.out"));  // a device's name is never removed
  // A unit that only read is not checked either.
  ASSERT_TRUE(u::open(33, "/dev/full", u::Status::Old, false, true, 80));
  std::string line;
  EXPECT_TRUE(u::close(33));
  u::set_write_error_hook(before);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "31 full.out: No space left on device");
}

TEST_F(WriteChecks, FailedWriteEndsTheRunUnderTheDefaultStop) {
  fs::create_symlink("/dev/full", "full.out");
  IO_ROUTINES::set_control_value(7, 1, 1);
  EXPECT_EXIT(
      {
        int ios = 0;
        IO_ROUTINES::OPENF5(31, "full.out", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios);
        write_lines(31, 200);
        u::close(31);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "");
  // A unit still open at the end of a run is checked when the run closes it.
  EXPECT_EXIT(
      {
        int ios = 0;
        IO_ROUTINES::OPENF5(31, "full.out", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios);
        write_lines(31, 200);
        IO_ROUTINES::set_control_value(7, 1, 99);
        velk::end_run(0);
      },
      ::testing::ExitedWithCode(1), "");
}

// ---------------------------------------------------------------------------
// The log

TEST_F(WriteChecks, LogThatCannotBeWrittenSaysSoOnStandardErrorAndEndsTheRun) {
  fs::create_symlink("/dev/full", "job.log");
  // At the first line that does not reach it, under the default stop.
  IO_ROUTINES::set_control_value(7, 1, 1);
  EXPECT_EXIT(
      {
        int ios = 0;
        IO_ROUTINES::OPENF5(6, "job.log", "REPLACE", "SEQUENTIAL", "FORMATTED", 2, 0, ios);
        u::write_line(6, "first line");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "log_____877E> The log cannot be written.*job\\.log +No space left on device");
  // With the stop raised the run goes on, and ends with status 1 all the same.
  EXPECT_EXIT(
      {
        IO_ROUTINES::set_control_value(7, 1, 99);
        int ios = 0;
        IO_ROUTINES::OPENF5(6, "job.log", "REPLACE", "SEQUENTIAL", "FORMATTED", 2, 0, ios);
        for (int i = 0; i < 3; ++i) u::write_line(6, "a line");
        velk::end_run(0);
      },
      ::testing::ExitedWithCode(1), "log_____877E>");
  // The log on standard output.
  EXPECT_EXIT(
      {
        u::close(6);
        if (!std::freopen("/dev/full", "w", stdout)) std::_Exit(3);
        u::write_line(6, "a line");
        velk::end_run(0);
      },
      ::testing::ExitedWithCode(1), "log_____877E> .*\\(standard output\\)");
}

TEST_F(WriteChecks, LogCutOffByASizeLimitStays) {
  EXPECT_EXIT(
      {
        FileSizeLimit limit(4096);
        int ios = 0;
        IO_ROUTINES::OPENF5(6, "job.log", "REPLACE", "SEQUENTIAL", "FORMATTED", 2, 0, ios);
        write_lines(6, 200);
        velk::end_run(0);
      },
      ::testing::ExitedWithCode(1), "log_____877E> .*job\\.log +File too large");
  ASSERT_TRUE(fs::exists("job.log"));
  EXPECT_EQ(fs::file_size("job.log"), 4096u);
}

// ---------------------------------------------------------------------------
// The open log as an output

TEST_F(WriteChecks, OpeningThatWouldWriteTheLogIsRefused) {
  fs::create_directory("d");
  write_file("d/unit6.out", "another file of the same name\n");
  fs::create_hard_link(dir_ + "/unit6.out", "hard.log");
  fs::create_symlink("unit6.out", "soft.log");
  u::write_line(6, "first line of the log");
  struct Case {
    const char* name;
    const char* status;
    const char* access;
    int ios;
  } cases[] = {
      {"unit6.out", "REPLACE", "SEQUENTIAL", IO_ROUTINES::OPEN_FAILED},
      {"hard.log", "UNKNOWN", "APPEND", IO_ROUTINES::OPEN_FAILED},
      {"soft.log", "OLD", "APPEND", IO_ROUTINES::OPEN_FAILED},
      {"unit6.out", "NEW", "SEQUENTIAL", IO_ROUTINES::OPEN_EXISTS},
      {"d/unit6.out", "REPLACE", "SEQUENTIAL", IO_ROUTINES::OPEN_OK},
  };
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.status + " " + c.access);
    int ios = -1;
    IO_ROUTINES::OPENF5(31, c.name, c.status, c.access, "FORMATTED", 3, 1, ios);
    EXPECT_EQ(ios, c.ios);
    if (c.ios == IO_ROUTINES::OPEN_FAILED) {
      ++refused;
      const std::string last = unit6().back();
      EXPECT_EQ(last.rfind("openf5__878E> ", 0), 0u) << last;
      EXPECT_NE(last.find(c.name), std::string::npos) << last;
    }
    u::close(31);
  }
  EXPECT_EQ(count_msg(878), refused);
  // OLD, and the default status, read the log and cannot write it: the
  // default status's first write is refused (878).
  for (const auto& [name, status] : {std::pair{"soft.log", "OLD"}, std::pair{"./unit6.out", "UNKNOWN"}}) {
    SCOPED_TRACE(status);
    int ios = -1;
    IO_ROUTINES::OPENF5(31, name, status, "SEQUENTIAL", "FORMATTED", 3, 1, ios);
    ASSERT_EQ(ios, IO_ROUTINES::OPEN_OK);
    std::string line;
    ASSERT_EQ(u::read_line(31, line), 0);
    EXPECT_EQ(line, "first line of the log");
    u::write_line(31, "over the log");
    u::close(31);
  }
  EXPECT_EQ(count_msg(878), refused + 1);
  const std::vector<std::string> log = unit6();
  EXPECT_EQ(log.front(), "first line of the log");
  EXPECT_EQ(std::count(log.begin(), log.end(), "over the log"), 0);
  EXPECT_EQ(read_file("d/unit6.out"), "");
}

// Deleting the log under any name keeps it: a warning, no error, and the
// run goes on to delete what it may.
TEST_F(WriteChecks, DeletingTheLogKeepsItWithAWarning) {
  fs::create_hard_link(dir_ + "/unit6.out", "hard.log");
  fs::create_symlink("unit6.out", "soft.log");
  write_file("other.txt", "x\n");
  u::write_line(6, "first line of the log");
  IO_ROUTINES::set_control_value(8, 1, 0);
  int kept = 0;
  for (const char* name : {"unit6.out", "./unit6.out", "hard.log", "soft.log"}) {
    SCOPED_TRACE(name);
    IO_ROUTINES::DELETE_FILE(name);
    ++kept;
    const std::string last = unit6().back();
    EXPECT_EQ(last.rfind("delete__869W> ", 0), 0u) << last;
    EXPECT_NE(last.find(name), std::string::npos) << last;
    EXPECT_TRUE(fs::exists(name));
  }
  EXPECT_EQ(count_msg(869), kept);
  EXPECT_EQ(count_msg(878), 0);
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 0);  // no error counted
  EXPECT_EQ(unit6().front(), "first line of the log");
  u::write_line(6, "the log still takes lines");
  EXPECT_EQ(unit6().back(), "the log still takes lines");
  IO_ROUTINES::DELETE_FILE("other.txt");
  EXPECT_FALSE(fs::exists("other.txt"));
}

// ---------------------------------------------------------------------------
// Default names

TEST_F(WriteChecks, DefaultNameNumbersThatDoNotFitAreRefused) {
  struct Case {
    int n1, n2;
    const char* out;
    bool fits;
  } cases[] = {
      {9999, 9999, "m.B99999999.pdb", true},  {-999, 0, "m.B-9990000.pdb", true},
      {10000, 1, "m.B****0001.pdb", false},   {20000, 1, "m.B****0001.pdb", false},
      {1, 10000, "m.B0001****.pdb", false},   {-1000, 1, "m.B****0001.pdb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const int before = count_msg(879);
    std::string f = "DEFAULT";
    IO_ROUTINES::GENNAM2("m", "DEFAULT", ".B", c.n1, c.n2, f, ".pdb");
    EXPECT_EQ(velk::trimmed(f), c.out);
    EXPECT_EQ(count_msg(879), before + (c.fits ? 0 : 1));
    if (!c.fits) {
      // Two lines: the prefix leads the first, the values end the second.
      const auto out = unit6();
      ASSERT_GE(out.size(), 2u);
      EXPECT_EQ(out[out.size() - 2].rfind("gennam2_879E> ", 0), 0u) << out[out.size() - 2];
      const std::string wide = std::to_string(c.n1 > 9999 || c.n1 < -999 ? c.n1 : c.n2);
      EXPECT_NE(out.back().find(wide + " " + c.out), std::string::npos) << out.back();
    }
  }
  // A name that is not a default name is left alone, whatever the numbers.
  std::string f = "model.pdb";
  IO_ROUTINES::GENNAM2("m", "DEFAULT", ".B", 123456, 1, f, ".pdb");
  EXPECT_EQ(f, "model.pdb");
  // Under the default stop the refusal ends the run.
  IO_ROUTINES::set_control_value(7, 1, 1);
  std::string g = "DEFAULT";
  EXPECT_EXIT(IO_ROUTINES::GENNAM2("m", "DEFAULT", ".B", 10000, 1, g, ".pdb"), ::testing::ExitedWithCode(1), "");
}

}  // namespace

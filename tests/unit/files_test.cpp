// Tests of the file routines: expansion of environment variables, packed
// names, opening with status words and status codes, unpacking of packed
// input through gzip, the search along directory and extension lists,
// default names, directory prefixes and the date-and-time text.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "support/fixed_text.h"
#include "support/process.h"
#include "support/stop.h"
#include "support/units.h"

using namespace velk_test;
using namespace IO_ROUTINES;
namespace fs = std::filesystem;

namespace {

class Files : public IoTest {};

std::string expand(std::string_view name) {
  std::string e;
  EXPAND(name, e);
  EXPECT_EQ(e.size(), 256u);
  return std::string(velk::trimmed(e));
}

// Packs `path` into `path`.Z with gzip and removes the plain file.
void pack(const std::string& path) {
  int fd = ::open((path + ".Z").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(velk::process::run({"gzip", "-c", "--", path}, fd), 0);
  ::close(fd);
  fs::remove(path);
}

std::string read_unit(int u) {
  std::string all, line;
  while (velk::units::read_line(u, line) == 0) all += line + "\n";
  return all;
}

// ---------------------------------------------------------------------------
// Expansion and packed names

TEST_F(Files, ExpandEnvironmentReferences) {
  setenv("VELK_T_HOME", "/home/u", 1);
  setenv("VELK_T_A", "a", 1);
  setenv("VELK_T_NEST", "${VELK_T_A}/n", 1);
  setenv("VELK_T_SELF", "x${VELK_T_SELF}", 1);
  setenv("VELK_T_DOUBLE", "${VELK_T_DOUBLE}${VELK_T_DOUBLE}", 1);
  unsetenv("VELK_T_UNSET");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"${VELK_T_HOME}/x", "/home/u/x"},
      {"$(VELK_T_HOME)/x", "/home/u/x"},
      {"$VELK_T_HOME/x", "$VELK_T_HOME/x"},
      {"${VELK_T_UNSET}/x", "/x"},
      {"}${VELK_T_HOME}", "}${VELK_T_HOME}"},
      {"${VELK_T_A}${VELK_T_HOME}", "a/home/u"},
      {"${VELK_T_A}/${VELK_T_A}", "a/a"},
      {"${VELK_T_NEST}", "a/n"},
      {"$(VELK_T_A)${VELK_T_A}", "aa"},
      {"plain name", "plain name"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.in), c.out) << c.in;
}

// A name that the expansion makes longer than its 256 characters is refused
// with message 810, never cut (the cut name could be another file): a long
// value, and values that refer to themselves and so grow pass by pass.
TEST_F(Files, ExpansionPastTheFieldIsRefused) {
  setenv("VELK_T_LONG", std::string(250, 'd').c_str(), 1);
  setenv("VELK_T_SELF", "x${VELK_T_SELF}", 1);
  setenv("VELK_T_DOUBLE", "${VELK_T_DOUBLE}${VELK_T_DOUBLE}", 1);
  IO_ROUTINES::set_control_value(7, 1, 99);
  for (const char* in : {"${VELK_T_LONG}/file.ali", "${VELK_T_SELF}", "${VELK_T_DOUBLE}"}) {
    std::string e;
    EXPECT_FALSE(IO_ROUTINES::EXPAND(in, e)) << in;
    EXPECT_EQ(velk::len_trim(e), 0) << in;
  }
  EXPECT_EQ(count_msg(810), 3);
  EXPECT_NE(unit6()[1].find("259     256 VELK_T_LONG"), std::string::npos) << unit6()[1];
  // The opening of such a name fails without opening anything.
  int ios = 0;
  OPENF5(31, "${VELK_T_LONG}/file.ali", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 0, 1, ios);
  EXPECT_EQ(ios, OPEN_FAILED);
  EXPECT_FALSE(velk::units::is_open(31));
  EXPECT_FALSE(IO_ROUTINES::FILEXS("${VELK_T_LONG}/file.ali"));
  IO_ROUTINES::set_control_value(8, 1, 0);
  IO_ROUTINES::set_control_value(7, 1, 1);
  std::string e;
  EXPECT_EXIT(IO_ROUTINES::EXPAND("${VELK_T_LONG}/file.ali", e), ::testing::ExitedWithCode(1), "");
}

TEST_F(Files, PackedAndPlainNames) {
  struct Case {
    const char* name;
    const char* z;
    const char* plain;
  } cases[] = {
      {"x.pdb", "x.pdb.Z", "x.pdb"},
      {"x.pdb.Z  ", "x.pdb.Z", "x.pdb"},
      {".Z", ".Z", ""},
      {"Z", "Z.Z", "Z"},
      {"x.z", "x.z.Z", "x.z"},
      {"x.pdb.gz", "x.pdb.gz", "x.pdb"},
      {".gz", ".gz", ""},
  };
  for (const auto& c : cases) {
    std::string z, p;
    ZFNAM(c.name, z);
    NOZFNAM(c.name, p);
    EXPECT_EQ(velk::trimmed(z), c.z) << c.name;
    EXPECT_EQ(velk::trimmed(p), c.plain) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Opening

TEST_F(Files, OpenStatusCodesAndMessages) {
  write_file("there.txt", "old contents\n");
  IO_ROUTINES::set_control_value(7, 1, 2);  // let errors pass to see them all
  struct Case {
    const char* name;
    const char* status;
    const char* access;
    const char* form;
    int mode;
    int ios;
    int message;  // message expected after 224 (0: none)
  } cases[] = {
      {"missing.txt", "OLD", "SEQUENTIAL", "FORMATTED", 0, OPEN_MISSING, 0},
      {"missing.txt", "old", "SEQUENTIAL", "FORMATTED", 3, OPEN_MISSING, 225},
      {"there.txt", "NEW", "SEQUENTIAL", "FORMATTED", 3, OPEN_EXISTS, 226},
      {"there.txt", "UNKNOWN", "APPEND", "UNFORMATTED", 1, OPEN_APPEND_UNF, 227},
      {"no-dir/x.txt", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, OPEN_FAILED, 228},
      {"there.txt", "OLD", "SEQUENTIAL", "FORMATTED", 3, OPEN_OK, 0},
      {"new.txt", "NEW", "SEQUENTIAL", "FORMATTED", 4, OPEN_OK, 0},
  };
  for (const auto& c : cases) {
    const std::size_t before = unit6().size();
    int ios = -1;
    OPENF5(31, c.name, c.status, c.access, c.form, c.mode, 1, ios);
    EXPECT_EQ(ios, c.ios) << c.name << " " << c.status;
    auto out = unit6();
    std::vector<std::string> added(out.begin() + static_cast<long>(before), out.end());
    std::size_t expected = (c.mode >= 3 ? 1 : 0) + (c.message ? 1 : 0);
    ASSERT_EQ(added.size(), expected) << c.name;
    if (c.mode >= 3) {
      EXPECT_EQ(added[0].substr(0, 14), "openf5__224_> ");
    }
    if (c.message) {
      EXPECT_EQ(added.back().substr(0, 11), "openf5__" + std::to_string(c.message)) << c.name;
    }
    velk::units::close(31);
  }
  // Every failure is an error, counted without ending the run here.
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 1);
}

// A failed opening names its cause: a directory of the path that does not
// exist (the one nearest the root), or the system's reason.
TEST_F(Files, FailedOpeningSaysWhy) {
  IO_ROUTINES::set_control_value(7, 1, 99);
  fs::create_directory("out");
  write_file("plain.txt", "a file\n");
  struct Case {
    const char* name;
    const char* status;
    const char* cause;  // the end of the message's last line
  } cases[] = {
      {"no-dir/x.txt", "UNKNOWN", " no-dir/x.txt the directory no-dir does not exist"},
      {"out/a/b/x.pdb", "REPLACE", " out/a/b/x.pdb the directory out/a does not exist"},
      {"out/x.log", "OLD", nullptr},  // 225, not 228
      {"plain.txt/x.txt", "UNKNOWN", " plain.txt/x.txt Not a directory"},
      {"out", "UNKNOWN", " out Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = count_msg(228);
    int ios = -1;
    OPENF5(31, c.name, c.status, "SEQUENTIAL", "FORMATTED", 1, 1, ios);
    EXPECT_NE(ios, OPEN_OK);
    EXPECT_EQ(count_msg(228), before + (c.cause ? 1 : 0));
    if (!c.cause) continue;
    const std::string last = unit6().back();
    const std::string cause = c.cause;
    EXPECT_TRUE(last.size() >= cause.size() && last.compare(last.size() - cause.size(), cause.size(), cause) == 0)
        << last;
  }
  EXPECT_FALSE(fs::exists("no-dir"));
  EXPECT_FALSE(fs::exists("out/a"));
}

TEST_F(Files, MissingFileUnderDefaultStopEndsTheRun) {
  int ios = 0;
  EXPECT_EXIT(OPENF5(31, "missing.txt", "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios), ::testing::ExitedWithCode(1),
              "");
  OPENF5(31, "missing.txt", "OLD", "SEQUENTIAL", "FORMATTED", 3, 0, ios);
  EXPECT_EQ(ios, OPEN_MISSING);
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 0);
}

TEST_F(Files, BlankNameOpensFortUnit) {
  int ios = -1;
  OPENF5(31, "   ", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios);
  EXPECT_EQ(ios, OPEN_OK);
  EXPECT_TRUE(fs::exists("fort.31"));
  EXPECT_NE(unit6().back().find("fort.31"), std::string::npos);
}

TEST_F(Files, UnwritableLogKeepsUnitSix) {
  int ios = -1;
  // The log is opened with stop value 0: its failure is reported and counts
  // for nothing.
  OPENF5(6, "no-dir/job.log", "REPLACE", "SEQUENTIAL", "FORMATTED", 2, 0, ios);
  EXPECT_EQ(ios, OPEN_FAILED);
  // Unit 6 still writes where it wrote before, and the run goes on.
  auto out = unit6();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back().substr(0, 14), "openf5__228E> ");
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 0);
}

// An output file that cannot be opened ends the run under the default
// STOP_ON_ERROR, with status 1 and nothing written.
TEST_F(Files, OutputThatCannotBeOpenedEndsTheRun) {
  int ios = 0;
  EXPECT_EXIT(OPENF5(31, "no-dir/x.txt", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios),
              ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(fs::exists("no-dir"));
}

TEST_F(Files, WritingAnExistingFileReplacesItsContents) {
  write_file("f.txt", "one\ntwo\nthree\n");
  int ios = -1;
  OPENF5(31, "f.txt", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 0, 1, ios);
  ASSERT_EQ(ios, OPEN_OK);
  velk::units::write_line(31, "new");
  velk::units::close(31);
  EXPECT_EQ(read_file("f.txt"), "new\n");

  OPENF5(31, "f.txt", "UNKNOWN", "APPEND", "FORMATTED", 0, 1, ios);
  ASSERT_EQ(ios, OPEN_OK);
  velk::units::write_line(31, "more");
  velk::units::close(31);
  EXPECT_EQ(read_file("f.txt"), "new\nmore\n");
}

// A step back returns the last line read again, wherever the stream went
// since: a CRLF line, the end of the file, a write in place after a read.
TEST_F(Files, StepBackOverTheLastLineRead) {
  namespace u = velk::units;
  std::string line;
  write_file("f.txt", "one\r\ntwo\nthree\n");
  ASSERT_TRUE(u::open(31, "f.txt", u::Status::Old, false, true, 0));
  EXPECT_FALSE(u::backspace(31));  // nothing read yet
  ASSERT_EQ(u::read_line(31, line), 0);
  ASSERT_EQ(u::read_line(31, line), 0);
  EXPECT_EQ(line, "two");
  EXPECT_TRUE(u::backspace(31));
  EXPECT_FALSE(u::backspace(31));  // one step only
  ASSERT_EQ(u::read_line(31, line), 0);
  EXPECT_EQ(line, "two");
  ASSERT_EQ(u::read_line(31, line), 0);
  EXPECT_EQ(line, "three");
  EXPECT_EQ(u::read_line(31, line), -1);
  EXPECT_TRUE(u::backspace(31));  // over the end: the end again
  EXPECT_EQ(u::read_line(31, line), -1);
  u::rewind(31);
  ASSERT_EQ(u::read_line(31, line), 0);
  EXPECT_EQ(line, "one");
  EXPECT_TRUE(u::backspace(31));
  ASSERT_EQ(u::read_line(31, line), 0);
  EXPECT_EQ(line, "one");
  // A write after a read goes after the line read; a step back then returns
  // to the start of that line.
  ASSERT_TRUE(u::write_line(31, "new"));
  EXPECT_TRUE(u::backspace(31));
  ASSERT_EQ(u::read_line(31, line), 0);
  EXPECT_EQ(line, "one");
  ASSERT_EQ(u::read_line(31, line), 0);
  EXPECT_EQ(line, "new");
  u::close(31);
  EXPECT_EQ(read_file("f.txt"), "one\r\nnew\n");
}

// Lines read in blocks are cut as lines read one at a time: CRLF ends, a
// last line without its end, empty lines, NUL bytes, a line longer than a
// block, and a record length (a "\r" beyond it is part of the cut text);
// so are the lines of one first character picked out of the blocks.
TEST_F(Files, BlockLinesCutLinesAsReadLineDoes) {
  namespace u = velk::units;
  const std::string longline(200000, 'x');
  struct Case {
    std::string text;
    int recl;
  } cases[] = {
      {"one\r\ntwo\nthree", 0},
      {"\n\nA\r\r\n\r\n", 0},
      {std::string("a\0b\nc", 5) + "\n", 0},
      {"short\n" + longline + "\r\nend\n", 0},
      {"abcdef\r\nabc\r\nabcd\r\n\n", 4},
      {"", 0},
  };
  for (const Case& c : cases) {
    write_file("f.txt", c.text);
    ASSERT_TRUE(u::open(31, "f.txt", u::Status::Old, false, true, c.recl));
    std::vector<std::string> one_by_one;
    std::string line;
    while (u::read_line(31, line) == 0) one_by_one.push_back(line);
    u::close(31);
    ASSERT_TRUE(u::open(31, "f.txt", u::Status::Old, false, true, c.recl));
    std::vector<std::string> blocks;
    u::BlockLines lines(31);
    std::string_view l;
    int rc = 0;
    while ((rc = lines.next(l)) == 0) blocks.emplace_back(l);
    u::close(31);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(blocks, one_by_one) << "record length " << c.recl << ", " << c.text.size() << " bytes";
  }
  // The lines starting with ">" are those of a line-by-line read, wherever
  // the blocks end and whatever else holds a ">".
  std::string fasta = ">first\nAC>GT\n\n>>second\r\n";
  for (int i = 0; i < 3000; ++i) fasta += "ACDEFGHIKLMNPQRSTVWY>ACDEFGHIKLMNPQRSTVWY\n";
  fasta += ">third " + longline + "\n" + longline + ">x\n>last";
  const Case headers[] = {{fasta, 0}, {fasta, 3}, {"no entries\n>", 0}, {">", 0}, {"", 0}};
  for (const Case& c : headers) {
    write_file("f.txt", c.text);
    ASSERT_TRUE(u::open(31, "f.txt", u::Status::Old, false, true, c.recl));
    std::vector<std::string> one_by_one;
    std::string line;
    while (u::read_line(31, line) == 0)
      if (!line.empty() && line[0] == '>') one_by_one.push_back(line);
    u::close(31);
    ASSERT_TRUE(u::open(31, "f.txt", u::Status::Old, false, true, c.recl));
    std::vector<std::string> skipped;
    u::BlockLines lines(31);
    std::string_view l;
    int rc = 0;
    while ((rc = lines.next_starting('>', l)) == 0) skipped.emplace_back(l);
    u::close(31);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(skipped, one_by_one) << "record length " << c.recl << ", " << c.text.size() << " bytes";
  }
  u::BlockLines closed(31);
  std::string_view l;
  EXPECT_EQ(closed.next(l), 1);
}

// A byte-order mark before the first line is not part of it (but one
// further on is text); a lone CR ends a line as LF and CRLF do.  Both
// readers give the same lines, and a rewind reads the mark again.
TEST_F(Files, ByteOrderMarkAndCarriageReturnLineEnds) {
  namespace u = velk::units;
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {bom + ">P1;a\nsequence:a\nAC*\n", {">P1;a", "sequence:a", "AC*"}},
      {">P1;a\rsequence:a\rAC*\r", {">P1;a", "sequence:a", "AC*"}},
      {bom + "one\r\rtwo\r\nthree", {"one", "", "two", "three"}},
      {"one\n" + bom + "two\n", {"one", bom + "two"}},
      {bom, {}},
      {"\xEF\xBB", {"\xEF\xBB"}},
  };
  for (const Case& c : cases) {
    write_file("f.txt", c.text);
    ASSERT_TRUE(u::open(31, "f.txt", u::Status::Old, false, true, 0));
    std::vector<std::string> one_by_one;
    std::string line;
    while (u::read_line(31, line) == 0) one_by_one.push_back(line);
    EXPECT_EQ(one_by_one, c.lines);
    u::rewind(31);
    ASSERT_EQ(u::read_line(31, line) == 0, !c.lines.empty());
    if (!c.lines.empty()) {
      EXPECT_EQ(line, c.lines[0]);
    }
    u::close(31);
    ASSERT_TRUE(u::open(31, "f.txt", u::Status::Old, false, true, 0));
    std::vector<std::string> blocks;
    u::BlockLines lines(31);
    std::string_view l;
    while (lines.next(l) == 0) blocks.emplace_back(l);
    u::close(31);
    EXPECT_EQ(blocks, c.lines);
    ASSERT_TRUE(u::open(31, "f.txt", u::Status::Old, false, true, 0));
    std::vector<std::string> entries;
    u::BlockLines picked(31);
    while (picked.next_starting('s', l) == 0) entries.emplace_back(l);
    u::close(31);
    std::vector<std::string> want;
    for (const std::string& w : c.lines)
      if (!w.empty() && w[0] == 's') want.push_back(w);
    EXPECT_EQ(entries, want);
  }
}

// A line that never ends (the zero device) is read up to a bound and then
// reported as a read error, never held whole nor taken for the end of the
// file; so is a stream that fails.
TEST_F(Files, LineWithoutEndIsAReadError) {
  namespace u = velk::units;
  static std::vector<std::string> told;
  told.clear();
  const u::ReadErrorHook before =
      u::set_read_error_hook([](const std::string& name, const char* what) { told.push_back(name + ": " + what); });
  std::string line;
  std::string_view l;
  for (int recl : {0, 80}) {
    ASSERT_TRUE(u::open(31, "/dev/zero", u::Status::Old, false, true, recl));
    EXPECT_EQ(u::read_line(31, line), 1);
    EXPECT_TRUE(line.empty());
    u::close(31);
  }
  ASSERT_TRUE(u::open(31, "/dev/zero", u::Status::Old, false, true, 16384));
  {
    u::BlockLines lines(31);
    EXPECT_EQ(lines.next(l), 1);
    EXPECT_EQ(lines.next(l), 1);  // and stays failed
  }
  {
    u::BlockLines picked(31);
    EXPECT_EQ(picked.next_starting('>', l), 1);
  }
  u::close(31);
  // A directory opened as a stream fails on its first read.
  std::FILE* d = std::fopen(".", "r");
  ASSERT_NE(d, nullptr);
  u::attach(31, d, "a directory", true);
  EXPECT_EQ(u::read_line(31, line), 1);
  u::close(31);
  u::set_read_error_hook(before);
  ASSERT_EQ(told.size(), 5u);
  EXPECT_EQ(told[0], "/dev/zero: a line runs on without an end of line");
  EXPECT_EQ(told[4].rfind("a directory: ", 0), 0u) << told[4];
}

// Under the program's own hook a read error is message 825, an error that
// ends the run under the default stop threshold.
TEST_F(Files, ReadErrorEndsTheRunWithItsMessage) {
  load_library("M 825 4 1\nFile cannot be read (file, cause):@S1@S2\n\n");
  ASSERT_TRUE(velk::units::open(31, "/dev/zero", velk::units::Status::Old, false, true, 16384));
  std::string line;
  EXPECT_EXIT(velk::units::read_line(31, line), ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(velk::units::is_open(31));
}

TEST_F(Files, ExpandedNameIsOpened) {
  fs::create_directory("d");
  write_file("d/f.txt", "x\n");
  setenv("VELK_T_DIR", (dir_ + "/d").c_str(), 1);
  int ios = -1;
  OPENF5(31, "  ${VELK_T_DIR}/f.txt", "OLD", "SEQUENTIAL", "FORMATTED", 0, 1, ios);
  EXPECT_EQ(ios, OPEN_OK);
  EXPECT_EQ(read_unit(31), "x\n");
  EXPECT_TRUE(FILEXS("$(VELK_T_DIR)/f.txt"));
  EXPECT_FALSE(FILEXS("$(VELK_T_DIR)/g.txt"));
}

// ---------------------------------------------------------------------------
// Unpacking

TEST_F(Files, ShellCommandsAndTheFirstLineOfTheirOutput) {
  EXPECT_EQ(MYSYSTEM("exit 3"), 3);
  EXPECT_EQ(MYSYSTEM("true"), 0);
  EXPECT_EQ(SYS("printf 'first line\\nsecond\\n'"), "first line");
  EXPECT_EQ(SYS("true"), "");
  EXPECT_EQ(SYS("printf 'no newline'"), "no newline");
  // The output goes to a private file: nothing is left in the directory.
  EXPECT_FALSE(fs::exists("sys.tmp.fi"));
}

TEST_F(Files, PackedFileWithShellCharactersIsUnpackedSafely) {
  const std::string name = "a;touch PWNED";
  write_file(name, "line 1\nline 2\n");
  pack(name);
  ASSERT_FALSE(fs::exists(name));
  int ios = -1;
  bool compressed = false;
  OPENF4(31, name, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  EXPECT_EQ(ios, OPEN_OK);
  EXPECT_TRUE(compressed);
  EXPECT_EQ(read_unit(31), "line 1\nline 2\n");
  velk::units::close(31);
  EXPECT_FALSE(fs::exists("PWNED"));
  EXPECT_FALSE(fs::exists(dir_ + "/PWNED"));

  // Asking for the packed name gives the same contents; no copy is left
  // next to the packed file.
  OPENF4(31, name + ".Z", "OLD", "SEQUENTIAL", "FORMATTED", 0, 1, ios, compressed);
  EXPECT_EQ(ios, OPEN_OK);
  EXPECT_TRUE(compressed);
  EXPECT_EQ(read_unit(31), "line 1\nline 2\n");
  velk::units::close(31);
  UNPREPFIL(name, true);
  EXPECT_FALSE(fs::exists(name));
  EXPECT_TRUE(fs::exists(name + ".Z"));
}

// A packed file is unpacked into a private temporary file, never next to
// it: a directory the user cannot write (a shared structure mirror) serves
// packed files, the unit answers to the plain name, the copy is gone from
// the disk once the unit is open, and a replaced packed file is read anew.
TEST_F(Files, PackedFileIsUnpackedPrivately) {
  fs::create_directory("mirror");
  fs::create_directory("tmp");
  setenv("TMPDIR", (dir_ + "/tmp").c_str(), 1);
  write_file("mirror/1abc.pdb", "first\n");
  pack("mirror/1abc.pdb");
  fs::rename("mirror/1abc.pdb.Z", "mirror/1abc.pdb.gz");
  fs::permissions("mirror", fs::perms::owner_read | fs::perms::owner_exec);
  int ios = -1;
  bool compressed = false;
  OPENF4(31, "mirror/1abc.pdb", "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  EXPECT_EQ(ios, OPEN_OK);
  EXPECT_TRUE(compressed);
  EXPECT_EQ(velk::units::name(31), "mirror/1abc.pdb");
  EXPECT_TRUE(fs::is_empty("tmp"));
  EXPECT_EQ(read_unit(31), "first\n");
  velk::units::close(31, true);  // removes no file of the plain name
  UNPREPFIL("mirror/1abc.pdb", compressed);
  const auto out = unit6();
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out[0].find("mirror/1abc.pdb"), std::string::npos) << out[0];
  fs::permissions("mirror", fs::perms::owner_all);
  EXPECT_FALSE(fs::exists("mirror/1abc.pdb"));

  // The packed file replaced: the new contents are read.
  write_file("new.pdb", "second\n");
  pack("new.pdb");
  fs::rename("new.pdb.Z", "mirror/1abc.pdb.gz");
  OPENF4(31, "mirror/1abc.pdb", "OLD", "SEQUENTIAL", "FORMATTED", 0, 1, ios, compressed);
  EXPECT_EQ(read_unit(31), "second\n");
  velk::units::close(31);

  // A copy made for a reader of its own (PREPFIL alone) lives until
  // UNPREPFIL, or until the run ends, whichever way it ends.
  std::string plain;
  ASSERT_TRUE(PREPFIL("mirror/1abc.pdb", compressed, plain));
  EXPECT_TRUE(compressed);
  EXPECT_EQ(plain.size(), 256u);
  EXPECT_EQ(std::string(velk::trimmed(plain)).rfind(dir_ + "/tmp/", 0), 0u) << plain;
  EXPECT_EQ(read_file(std::string(velk::trimmed(plain))), "second\n");
  UNPREPFIL("mirror/1abc.pdb", compressed);
  EXPECT_TRUE(fs::is_empty("tmp"));
  for (int way = 0; way < 2; ++way) {
    ASSERT_TRUE(PREPFIL("mirror/1abc.pdb", compressed, plain));
    EXPECT_FALSE(fs::is_empty("tmp"));
    if (way == 0) EXPECT_EXIT(velk::end_run(1), ::testing::ExitedWithCode(1), "");
    else EXPECT_EXIT(velk::fixed_stop("stop"), ::testing::ExitedWithCode(1), "");
    // The ended run removed the copy on its way out.
    EXPECT_TRUE(fs::is_empty("tmp")) << way;
    velk::forget_at_end(std::string(velk::trimmed(plain)));
  }
  unsetenv("TMPDIR");
}

// A file stored only gzipped is unpacked whether it is named with its
// suffix or without, and the copy goes when its reader is done.
TEST_F(Files, GzippedFileIsUnpackedLikeACompressedOne) {
  write_file("t.pdb", "ATOM\n");
  {
    int fd = ::open("t.pdb.gz", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(velk::process::run({"gzip", "-c", "--", "t.pdb"}, fd), 0);
    ::close(fd);
    fs::remove("t.pdb");
  }
  for (const char* asked : {"t.pdb", "t.pdb.gz"}) {
    int ios = -1;
    bool compressed = false;
    OPENF4(31, asked, "OLD", "SEQUENTIAL", "FORMATTED", 0, 1, ios, compressed);
    EXPECT_EQ(ios, OPEN_OK) << asked;
    EXPECT_TRUE(compressed) << asked;
    EXPECT_EQ(read_unit(31), "ATOM\n");
    velk::units::close(31);
    UNPREPFIL(asked, compressed);
    EXPECT_FALSE(fs::exists("t.pdb")) << asked;
    EXPECT_TRUE(fs::exists("t.pdb.gz"));
  }
}

TEST_F(Files, PlainFileIsPreferredToPackedOne) {
  write_file("p.txt", "packed\n");
  pack("p.txt");
  write_file("p.txt", "plain\n");
  int ios = -1;
  bool compressed = true;
  OPENF4(31, "p.txt", "OLD", "SEQUENTIAL", "FORMATTED", 0, 1, ios, compressed);
  EXPECT_EQ(ios, OPEN_OK);
  EXPECT_FALSE(compressed);
  EXPECT_EQ(read_unit(31), "plain\n");
  velk::units::close(31);
  UNPREPFIL("p.txt", false);
  EXPECT_TRUE(fs::exists("p.txt"));
}

TEST_F(Files, CorruptPackedFileIsAMissingFileAndLeavesNothing) {
  write_file("bad.Z", "this is not gzip data");
  int ios = -1;
  bool compressed = true;
  OPENF4(31, "bad", "OLD", "SEQUENTIAL", "FORMATTED", 3, 0, ios, compressed);
  EXPECT_EQ(ios, OPEN_MISSING);
  EXPECT_FALSE(compressed);
  EXPECT_FALSE(fs::exists("bad"));
  EXPECT_FALSE(velk::units::is_open(31));
  auto out = unit6();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].substr(0, 14), "openf5__224_> ");
  EXPECT_EQ(out[1].substr(0, 14), "openf5__225E> ");
  EXPECT_NE(out[1].find("bad.Z"), std::string::npos);
  // With an unknown status the caller is not handed an empty file either.
  OPENF4(31, "bad", "UNKNOWN", "SEQUENTIAL", "FORMATTED", 0, 0, ios, compressed);
  EXPECT_EQ(ios, OPEN_MISSING);
  EXPECT_FALSE(fs::exists("bad"));
}

TEST_F(Files, DeleteFile) {
  write_file("gone.txt", "x");
  DELETE_FILE("gone.txt");
  EXPECT_FALSE(fs::exists("gone.txt"));
  DELETE_FILE("never.txt");  // nothing to delete, no message
  EXPECT_TRUE(unit6().empty());
}

// ---------------------------------------------------------------------------
// Search

// The candidates FULLFN tests, from its trace messages.
std::vector<std::string> traced(const std::vector<std::string>& out) {
  std::vector<std::string> c;
  for (const auto& l : out)
    if (l.rfind("fullfn__229_> ", 0) == 0) c.push_back(l.substr(l.find(':') + 2));
  return c;
}

TEST_F(Files, SearchOrderOfNamesDirectoriesAndExtensions) {
  int notfound = -1;
  bool compressed = true;
  std::string r = FULLFN("d1:d2/", "1abc", ":.rsr", notfound, compressed, 0, 1);
  EXPECT_EQ(notfound, 1);
  const std::vector<std::string> expected = {
      "1abc", "1abc.Z", "1abc.gz", "pdb1abc", "pdb1abc.Z", "pdb1abc.gz",
      "d1/1abc", "d1/1abc.Z", "d1/1abc.gz", "d1/pdb1abc", "d1/pdb1abc.Z", "d1/pdb1abc.gz",
      "d1/1abc.rsr", "d1/1abc.rsr.Z", "d1/1abc.rsr.gz", "d1/pdb1abc.rsr", "d1/pdb1abc.rsr.Z", "d1/pdb1abc.rsr.gz",
      "d2/1abc", "d2/1abc.Z", "d2/1abc.gz", "d2/pdb1abc", "d2/pdb1abc.Z", "d2/pdb1abc.gz",
      "d2/1abc.rsr", "d2/1abc.rsr.Z", "d2/1abc.rsr.gz", "d2/pdb1abc.rsr", "d2/pdb1abc.rsr.Z", "d2/pdb1abc.rsr.gz"};
  EXPECT_EQ(traced(unit6()), expected);
  EXPECT_EQ(velk::trimmed(r), "d2/pdb1abc.rsr.gz");  // the last candidate tried
  EXPECT_TRUE(compressed);
}

TEST_F(Files, SearchFindsTheFirstExistingCandidate) {
  struct Case {
    std::vector<const char*> files;
    const char* dirs;
    const char* exts;
    const char* found;
    bool compressed;
  } cases[] = {
      {{"d1/pdb1abc.pdb", "d1/1abc.ent"}, "d1:d2", " :.atm:.pdb:.ent:.crd", "d1/pdb1abc.pdb", false},
      {{"1abc", "d1/1abc"}, "d1", "", "1abc", false},
      {{"d2/1abc.atm.Z", "d2/1abc.pdb"}, "d1:d2", ".atm:.pdb", "d2/1abc.atm.Z", true},
      {{"pdb1abc.Z"}, "d1", "", "pdb1abc.Z", true},
      // gzip's suffix, after compress's, before the next candidate.
      {{"d1/pdb1abc.pdb.gz", "d1/1abc.ent"}, "d1", ".pdb:.ent", "d1/pdb1abc.pdb.gz", true},
      {{"d2/1abc.gz", "d2/1abc.Z"}, "d1:d2", "", "d2/1abc.Z", true},
      {{"d1/1abc.atm"}, "", ".atm", "", false},  // blank directory list: only here
      {{"1abc.atm"}, "", ".atm", "1abc.atm", false},
  };
  for (const auto& c : cases) {
    fs::create_directories("d1");
    fs::create_directories("d2");
    for (const char* f : c.files) write_file(f, "x");
    int notfound = -1;
    bool compressed = !c.compressed;
    std::string r = FULLFN(c.dirs, "  1abc", c.exts, notfound, compressed, 0, 0);
    EXPECT_EQ(r.size(), 256u);
    if (*c.found) {
      EXPECT_EQ(notfound, 0) << c.found;
      EXPECT_EQ(velk::trimmed(r), c.found);
      EXPECT_EQ(compressed, c.compressed) << c.found;
    } else {
      EXPECT_EQ(notfound, 1);
    }
    fs::remove_all("d1");
    fs::remove_all("d2");
    for (const char* f : c.files) fs::remove(f);
  }
}

TEST_F(Files, AbsoluteNameIsNotSearchedAlongDirectories) {
  int notfound = -1;
  bool compressed = false;
  FULLFN("d1:d2", "/nowhere/1abc", ".pdb", notfound, compressed, 0, 1);
  auto c = traced(unit6());
  // Each name plain, with ".Z" and with ".gz".
  ASSERT_EQ(c.size(), 12u);
  EXPECT_EQ(c[6], "/nowhere/1abc.pdb");
  EXPECT_EQ(c[9], "pdb/nowhere/1abc.pdb");
}

TEST_F(Files, FileNotFoundWithFatalSwitchEndsTheRun) {
  int notfound = -1;
  bool compressed = false;
  EXPECT_EXIT(FULLFN("d1", "1abc", ".pdb", notfound, compressed, 1, 0), ::testing::ExitedWithCode(1), "");
  auto out = unit6();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front().substr(0, 14), "fullfn__230E> ");
  EXPECT_NE(out.front().find("1abc"), std::string::npos);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[1], "              Directories searched: the current directory, d1");
}

// The not-found messages list the directories searched: the current one
// (where the name itself is tried), then each of the list that is not blank.
TEST_F(Files, SearchedDirectoriesAreListed) {
  const struct {
    const char *dirs, *name, *listed;
  } cases[] = {
      {"", "1abc", "the current directory"},
      {" ", "1abc", "the current directory"},
      {"d1:d2", "1abc", "the current directory, d1, d2"},
      {" :./: d2 :", "1abc", "the current directory, ./, d2"},
      {"d1", "/abs/1abc", "none (the name is a full path)"},
  };
  for (const auto& c : cases) EXPECT_EQ(SEARCHED_DIRECTORIES(c.dirs, c.name), c.listed) << "[" << c.dirs << "]";
}

TEST_F(Files, MoreThanTwentyDirectoriesIsAFixedStop) {
  std::string dirs = "d";
  for (int i = 0; i < 20; ++i) dirs += ":d";
  int notfound = 0;
  bool compressed = false;
  EXPECT_EXIT(FULLFN(dirs, "1abc", "", notfound, compressed, 0, 0), ::testing::ExitedWithCode(1),
              "str_sn5___E> increase MAXN:   20");
}

// ---------------------------------------------------------------------------
// Default names, prefixes, directories

TEST_F(Files, DefaultNames) {
  struct Case {
    const char* fname;
    const char* root;
    const char* id;
    const char* defid;
    int n1, n2;
    const char* ext;
    const char* out;
  } cases[] = {
      {"DEFAULT", "1abc", "DEFAULT", ".B", 9999, 1, ".pdb", "1abc.B99990001.pdb"},
      {"default", "1abc", "  .X  ", ".B", 1, 2, "  .ini ", "1abc.X00010002.ini"},
      {"x DEFAULT y", "r", "DEFAULT", "", 0, 1234, "", "r00001234"},
      {"model.pdb", "1abc", "DEFAULT", ".B", 1, 1, ".pdb", "model.pdb"},
      {"DEFAULTS", "1abc", "DEFAULT", ".B", 1, 1, ".pdb", "DEFAULTS"},
  };
  for (const auto& c : cases) {
    std::string f = c.fname;
    GENNAM2(c.root, c.id, c.defid, c.n1, c.n2, f, c.ext);
    EXPECT_EQ(velk::trimmed(f), c.out) << c.fname;
  }
  EXPECT_TRUE(unit6().empty());
}

TEST_F(Files, DefaultNameTooLongForTheField) {
  std::string f = "DEFAULT";
  IO_ROUTINES::set_control_value(7, 1, 2);  // the error passes: the name is still made
  GENNAM2(std::string(250, 'r'), "x", "", 1, 2, f, ".pdb");
  EXPECT_EQ(f.size(), 256u);
  auto out = unit6();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].substr(0, 14), "gennam2_223E> ");
}

TEST_F(Files, PrefixAndAddDir) {
  struct Case {
    const char* dir;
    const char* name;
    const char* out;
  } cases[] = {
      {"out", "x.pdb", "out/x.pdb"},
      {"out/", "x.pdb", "out/x.pdb"},
      {"  ", "x.pdb", "x.pdb"},
      {"out", "/x.pdb", "out/x.pdb"},
      {" out ", "  x.pdb", "out/x.pdb"},
  };
  for (const auto& c : cases) {
    std::string f = c.name;
    PREFIX(c.dir, f);
    EXPECT_EQ(velk::trimmed(f), c.out) << c.dir << "+" << c.name;
  }
  // A directory and name longer together than the name field are kept
  // whole, never cut to another file's name.
  const std::string dir(200, 'd'), name = std::string(100, 'n') + ".ali";
  std::string f = name;
  PREFIX(dir, f);
  EXPECT_EQ(velk::trimmed(f), dir + "/" + name);
  std::string d = "out";
  ADDDIR(d);
  EXPECT_EQ(velk::trimmed(d), "out/");
  ADDDIR(d);
  EXPECT_EQ(velk::trimmed(d), "out/");
  std::string blank = "   ";
  ADDDIR(blank);
  EXPECT_EQ(velk::len_trim(blank), 0);
}

// ---------------------------------------------------------------------------
// Date and time

TEST_F(Files, DateTimeLayout) {
  std::string dt(30, '#');
  auto before = std::chrono::system_clock::now();
  DATTIM(dt);
  EXPECT_EQ(dt.substr(24), "######");  // the rest of the field is left alone
  const std::regex layout(R"((\d{4})/(\d{2})/(\d{2})  (\d{2}):(\d{2}):(\d{2})\.(\d{3}))");
  std::smatch m;
  const std::string head = dt.substr(0, 24);
  ASSERT_TRUE(std::regex_match(head, m, layout)) << head;
  std::tm t{};
  t.tm_year = std::stoi(m[1]) - 1900;
  t.tm_mon = std::stoi(m[2]) - 1;
  t.tm_mday = std::stoi(m[3]);
  t.tm_hour = std::stoi(m[4]);
  t.tm_min = std::stoi(m[5]);
  t.tm_sec = std::stoi(m[6]);
  t.tm_isdst = -1;
  const auto stamp = std::chrono::system_clock::from_time_t(std::mktime(&t));
  EXPECT_LE(std::chrono::abs(stamp - before), std::chrono::seconds(5));

  std::string short_field(10, ' ');
  IO_ROUTINES::set_control_value(7, 1, 2);  // the error passes: the field is still filled
  DATTIM(short_field);
  EXPECT_EQ(short_field.size(), 10u);
  EXPECT_EQ(short_field.substr(4, 1), "/");
  EXPECT_EQ(unit6().back().substr(0, 14), "dattim__223E> ");
}

}  // namespace

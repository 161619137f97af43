// Tests of the program frame's routines that are clearer alone than through
// a whole run: the job name, comment lines, the blank before "=", the echo
// layout, the loop lookup and the host line of the banner.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/sys_routines.h"
#include "scratch_dir.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace {

TEST(Frame, JobNameDropsOneLowerCaseTopSuffix) {
  struct Case {
    const char* arg;
    const char* job;
  } cases[] = {
      {"job.top", "job"},   {"job", "job"},     {"job.TOP", "job.TOP"}, {"x.top.top", "x.top"},
      {".top", ""},         {"top", "top"},     {"dir/run.top", "dir/run"}, {"a.topx", "a.topx"},
  };
  for (const auto& c : cases) EXPECT_EQ(TOP_ROUTINES::job_name(c.arg), c.job) << c.arg;
}

TEST(Frame, CommentLineHasOnlyBlanksBeforeItsFirstHash) {
  EXPECT_TRUE(TOP_ROUTINES::COMMNT("# note"));
  EXPECT_TRUE(TOP_ROUTINES::COMMNT("    # indented"));
  EXPECT_FALSE(TOP_ROUTINES::COMMNT("SET A = 1 # trailing"));
  EXPECT_FALSE(TOP_ROUTINES::COMMNT("\t# a tab is not a blank here"));
  EXPECT_FALSE(TOP_ROUTINES::COMMNT("no comment at all"));
  // Quotes play no part in the test.
  EXPECT_TRUE(TOP_ROUTINES::COMMNT(" #'quoted'"));
}

TEST(Frame, BlankBeforeEqualsOutsideQuotesOnly) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"NAME=1", "NAME =1"},
      {"NAME = 1", "NAME = 1"},
      {"A=1 B=2", "A =1 B =2"},
      {"S = 'x=y'", "S = 'x=y'"},
      {"=START", "=START"},
      {"S = 'it\\'s=' T=2", "S = 'it\\'s=' T =2"},
  };
  for (const auto& c : cases) {
    std::string a = velk::fit(c.in, TOP_COMMON::LENACT);
    TOP_ROUTINES::EQNBLN(a);
    EXPECT_EQ(a.size(), static_cast<std::size_t>(TOP_COMMON::LENACT));
    EXPECT_EQ(velk::trimmed(a), c.out) << c.in;
  }
}

// The echo of an action as written on a unit.
std::string echo(int k, int index, const std::string& text) {
  const auto path = velk_test::scratch_dir() / "echo.txt";
  EXPECT_TRUE(velk::units::open(31, path.string(), velk::units::Access::Write));
  TOP_ROUTINES::WRACT(31, k, index, text);
  velk::units::close(31);
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  std::filesystem::remove(path);
  return ss.str();
}

TEST(Frame, EchoCutsTheActionIntoPiecesOf57) {
  EXPECT_EQ(echo(3, 12, velk::fit("SET A = 1", 700)), "TOP_________>     3   12 SET A = 1 \n\n");
  // Exactly 57 characters still fit on the first line.
  std::string a57(57, 'a');
  EXPECT_EQ(echo(1, 1, a57), "TOP_________>     1    1 " + a57 + " \n\n");
  std::string a58 = a57 + "b";
  EXPECT_EQ(echo(1, 1, a58), "TOP_________>     1    1 " + a57 + ";\n" + std::string(22, ' ') + "b \n\n");
  // A blank action is echoed as one blank.
  EXPECT_EQ(echo(2, 7, std::string(700, ' ')), "TOP_________>     2    7   \n\n");
}

TEST(Frame, LoopLookupPairsEndDoWithTheInnermostOpenDo) {
  using namespace TOP_COMMON;
  // Actions: DO(1) DO(2) x END_DO END_DO DO(3) END_DO
  const int cmds[] = {9, 9, 1, 8, 8, 9, 8};
  NACTIONS = 7;
  for (int i = 1; i <= NACTIONS; ++i) IACTION(i) = cmds[i - 1];
  EXPECT_EQ(TOP_ROUTINES::INDDO(1), 1);
  EXPECT_EQ(TOP_ROUTINES::INDDO(2), 2);
  EXPECT_EQ(TOP_ROUTINES::INDDO(6), 3);
  EXPECT_EQ(TOP_ROUTINES::INDENDDO(4), 2);
  EXPECT_EQ(TOP_ROUTINES::INDENDDO(5), 1);
  EXPECT_EQ(TOP_ROUTINES::INDENDDO(7), 3);
  NACTIONS = 0;
}

TEST(Frame, HostTextFieldOrderAndFallbacks) {
  SYS_ROUTINES::HostFields f{"Linux 6.1.0", "node1", 4, "x86_64"};
  EXPECT_EQ(SYS_ROUTINES::host_text(f), "Linux 6.1.0, node1, SMP, x86_64");
  f.processors = 1;
  EXPECT_EQ(SYS_ROUTINES::host_text(f), "Linux 6.1.0, node1, uni, x86_64");
  // A field the system cannot report reads "unknown"; an unknown processor
  // count gives the one-processor kind.
  SYS_ROUTINES::HostFields none{"", "  ", 0, ""};
  EXPECT_EQ(SYS_ROUTINES::host_text(none), "unknown, unknown, uni, unknown");
  // Each field is cut to 80 characters.
  SYS_ROUTINES::HostFields longname{"OS", std::string(100, 'h'), 2, "cpu"};
  EXPECT_EQ(SYS_ROUTINES::host_text(longname), "OS, " + std::string(80, 'h') + ", SMP, cpu");
}

TEST(Frame, HostLineOfThisMachineFillsItsField) {
  std::string host(SYS_ROUTINES::LEN_HOST, ' ');
  SYS_ROUTINES::WIN_UNAME(host);
  EXPECT_EQ(host.size(), static_cast<std::size_t>(SYS_ROUTINES::LEN_HOST));
  std::string t(velk::trimmed(host));
  // Four fields separated by ", ".
  int commas = 0;
  for (std::size_t p = t.find(", "); p != std::string::npos; p = t.find(", ", p + 2)) ++commas;
  EXPECT_GE(commas, 3);
  EXPECT_TRUE(t.find(", SMP, ") != std::string::npos || t.find(", uni, ") != std::string::npos) << t;
}

}  // namespace

// Tests of the message library reader and the message writer: the prefix,
// the placeholders, continuation lines, output levels, the error bookkeeping
// and its stop, and the check that every message number in the sources has
// an entry in lib/messages.lib.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "routines/counted_messages.h"

using namespace velk_test;
using IO_ROUTINES::WRTMSG;

namespace {

// Groups the tests that load a small library of their own with load_library, write through the
// real routines and compare the lines that unit6 returns.
class Messages : public IoTest {};

// ---------------------------------------------------------------------------
// Prefix

struct PrefixCase {
  // Fills seven columns of the prefix: a shorter tag is padded with underscores, a longer one is
  // cut, and inner blanks stay.
  const char* tag;
  int number;
  // Shown as one character after the number: "_" for levels 1 and 2, "W" for 3 and "E" for 4.
  int level;
  // The prefix takes 14 columns: 7 for the tag, 4 for the number padded on the left with
  // underscores, 1 for the level, then "> ". So "act5" and 7 give "act5___", "___7", "_" and "> ".
  const char* line;
};

TEST_F(Messages, PrefixOfTagNumberAndLevel) {
  // A header holds the message number, its level and its stop flag; the text follows on the next
  // lines up to a blank line.
  load_library(
      "M 7 1 0\ntext\n\n"
      "M 23 4 0\ntext\n\n"
      "M 123 2 0\ntext\n\n"
      "M 1000 3 0\ntext\n\n"
      "M 5 4 1\ntext\n");
  const PrefixCase cases[] = {
      {"act5", 7, 1, "act5______7_> text"},        // short tag, one digit
      {"rdactions", 23, 4, "rdactio__23E> text"},  // long tag cut to 7
      {"xyz", 123, 2, "xyz_____123_> text"},       // three digits
      {"abcdefg", 1000, 3, "abcdefg1000W> text"},  // exactly 7, four digits
      {"a b", 5, 4, "a b_______5E> text"},         // inner blank kept
      {"", 7, 1, "__________7_> text"},            // blank tag
  };
  // Two of the entries have level 4. The zero override keeps them from counting as errors, which
  // would otherwise end the test process before the remaining cases are written.
  for (const auto& c : cases) WRTMSG(c.number, c.tag, {.stop = 0});
  auto out = unit6();
  ASSERT_EQ(out.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(out[i], cases[i].line) << cases[i].tag;
}

// A warning that comes many times in one command is written once; the flush
// after the command says how many times it came, and the counts start anew.
TEST_F(Messages, CountedWarningIsWrittenOnceWithItsCount) {
  // Message 815 has to be in the library as well: the flush writes its summary with it, the
  // repeated number as I1 and the count as I2.
  load_library("M 961 3 0\nundefined@I1\n\nM 815 3 0\nrepeated@I1@I2\n");
  // The first call writes its line with I1 = 1 and the next four are just counted, so the flush
  // reports 5. Counts are kept per number and tag: "binormal" came once, gets its own line and no
  // summary.
  for (int i = 1; i <= 5; ++i) IO_ROUTINES::WRTMSG_COUNTED(961, "harmonic", {.I1 = i});
  IO_ROUTINES::WRTMSG_COUNTED(961, "binormal", {.I1 = 9});
  IO_ROUTINES::FLUSH_COUNTED();
  IO_ROUTINES::WRTMSG_COUNTED(961, "harmonic", {.I1 = 7});
  IO_ROUTINES::FLUSH_COUNTED();
  const std::vector<std::string> want = {
      "harmoni_961W> undefined       1",
      "binorma_961W> undefined       9",
      "harmoni_815W> repeated     961       5",
      "harmoni_961W> undefined       7",
  };
  EXPECT_EQ(unit6(), want);
}

// ---------------------------------------------------------------------------
// Placeholders

struct FillCase {
  const char* text;
  // Fields left unset count as absent, which is not the same as empty: an empty S1 still writes
  // its leading blank, an absent S2 writes nothing.
  IO_ROUTINES::MsgArgs args;
  const char* filled;  // the line after the 14-character prefix
};

TEST_F(Messages, EveryPlaceholderPresentAndAbsent) {
  // The lists are passed as spans, which do not own their elements, so these arrays have to live
  // until the messages are written.
  static const int ints[] = {1, -22};
  static const float reals[] = {1.5f};
  static const std::string strs[] = {"a  ", "bc"};
  static const bool logs[] = {true, false};
  // An integer takes 8 columns, a real 13 with four decimals, a logical 2, and a string one blank
  // plus its text without trailing blanks. An absent number or logical leaves its columns blank,
  // so the text after it stays aligned; an absent string or list leaves nothing. 123456789 does
  // not fit and becomes a blank and seven stars. A list repeats the scalar form for each element.
  const FillCase cases[] = {
      {"v@I1.", {.I1 = 42}, "v      42."},
      {"v@I2.", {.I1 = 42}, "v        ."},
      {"v@I5.", {.I5 = -7}, "v      -7."},
      {"v@I1.", {.I1 = 123456789}, "v *******."},
      {"v@I9.", {.I1 = 1}, "v        ."},  // not a digit of "@I": absent
      {"v@R1.", {.R1 = 3.14159f}, "v       3.1416."},
      {"v@R4.", {.R1 = 1.0f}, "v             ."},
      {"v@L1.", {.L1 = true}, "v T."},
      {"v@L3.", {.L3 = false}, "v F."},
      {"v@L2.", {.L1 = true}, "v  ."},
      {"v @S1 w", {.S1 = "ABC   "}, "v  ABC w"},
      {"v@S2w", {.S1 = "x"}, "vw"},
      {"v@S1.", {.S1 = ""}, "v ."},
      {"v@i1.", {.i1 = ints}, "v       1     -22."},
      {"v@i1.", {.i1 = std::span<const int>()}, "v."},
      {"v@i2.", {.i2 = ints}, "v       1     -22."},  // its own list, whatever the first
      {"v@i1.", {.i2 = ints}, "v."},
      {"v@r1.", {.r1 = reals}, "v       1.5000."},
      {"v@s1.", {.s1 = strs}, "v a bc."},
      {"v@l1.", {.l1 = logs}, "v T F."},
      {"v@X1.", {.I1 = 1}, "v."},  // unknown placeholder letter
      {"tail@", {}, "tail@"},      // "@" too close to the end
      {"tail@I", {.I1 = 1}, "tail@I"},
  };
  std::string lib;
  int n = 100;
  // The case at index k becomes message 100 + k, closed by a blank line. The writing loop has to
  // restart from 100 to pair arguments with texts.
  for (const auto& c : cases) lib += "M " + std::to_string(n++) + " 1 0\n" + c.text + "\n\n";
  load_library(lib);
  n = 100;
  for (const auto& c : cases) WRTMSG(n++, "t", c.args);
  auto out = unit6();
  // Results are matched by position, which works because each text here is a single line.
  ASSERT_EQ(out.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Stops the test here, since substr(14) throws on a shorter line.
    ASSERT_GE(out[i].size(), 14u);
    EXPECT_EQ(out[i].substr(14), cases[i].filled) << cases[i].text;
  }
}

TEST_F(Messages, ThreeLineMessage) {
  // Continuation lines get 14 blanks in place of the prefix, and their own leading blanks are kept
  // after those.
  load_library("M 9 1 0\none@I1\n  two\nthree\n\n");
  WRTMSG(9, "tag", {.I1 = 5});
  auto out = unit6();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "tag_______9_> one       5");
  EXPECT_EQ(out[1], std::string(14, ' ') + "  two");
  EXPECT_EQ(out[2], std::string(14, ' ') + "three");
}

// ---------------------------------------------------------------------------
// Library reader

TEST_F(Messages, ReaderKeepsLaterDefinitionCommentsInTextAndEmptyMessages) {
  // Text outside an entry is skipped, but inside one a line starting with "#" or "M" is text until
  // a blank line comes. Header values may also be separated by commas, as for message 4.
  load_library(
      "# a comment before any message\n"
      "stray text\n"
      "M 5 1 0\nfirst five\n\n"
      "M 6 1 0\nsix\n# not a comment here\nM 1 1 0 is text too\n\n"
      "M 5 3 1\nsecond five\n\n"
      "M 8 1 0\n\n"
      "M 4, 2, 0\nlast\n\n# trailing comment\n\n");
  EXPECT_EQ(TOP_COMMON::MSG_LEVEL(5), 3);
  EXPECT_EQ(TOP_COMMON::MSG_STOP(5), 1);
  // Level 0 marks a number that has no entry.
  EXPECT_EQ(TOP_COMMON::MSG_LEVEL(1), 0);  // inside a text, not a header
  EXPECT_EQ(TOP_COMMON::MSG_LEN(8), 0);
  EXPECT_EQ(TOP_COMMON::MSG_LEVEL(4), 2);
  WRTMSG(5, "r");
  WRTMSG(6, "r");
  WRTMSG(8, "r");
  WRTMSG(4, "r");
  auto out = unit6();
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0], "r_________5W> second five");
  EXPECT_EQ(out[1], "r_________6_> six");
  EXPECT_EQ(out[2], std::string(14, ' ') + "# not a comment here");
  EXPECT_EQ(out[3], std::string(14, ' ') + "M 1 1 0 is text too");
  EXPECT_EQ(out[4], "r_________8_>");  // only the prefix
  EXPECT_EQ(out[5], "r_________4_> last");
}

TEST_F(Messages, EmptyMessageDoesNotEatPreviousText) {
  // Message 2 has no text and so no final separator to give back. Taking one back anyway would
  // move the store into the end of "abc".
  load_library("M 1 1 0\nabc\n\nM 2 1 0\n\nM 3 1 0\nxyz\n");
  WRTMSG(1, "t");
  WRTMSG(2, "t");
  WRTMSG(3, "t");
  auto out = unit6();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "t_________1_> abc");
  EXPECT_EQ(out[1], "t_________2_>");
  EXPECT_EQ(out[2], "t_________3_> xyz");
}

TEST_F(Messages, ReaderJoinsLinesWithOneSeparatorAndCutsAt128) {
  std::string longline(140, 'x');
  // "ab" loses its trailing blanks, one "\r" joins the lines and " cd" keeps its leading blank: 2
  // + 1 + 3 = 6 characters.
  load_library("M 1 1 0\nab  \n cd\n\nM 2 1 0\n" + longline + "\n");
  const int i1 = TOP_COMMON::MSG_I1(1);
  // MSG_I1 counts characters from 1 while substr counts from 0.
  EXPECT_EQ(TOP_COMMON::MSGS.substr(static_cast<std::size_t>(i1 - 1), 6), "ab\r cd");
  EXPECT_EQ(TOP_COMMON::MSG_LEN(1), 6);
  EXPECT_EQ(TOP_COMMON::MSG_I1(2), i1 + 6);  // the final separator was given back
  EXPECT_EQ(TOP_COMMON::MSG_LEN(2), 128);
}

struct BadLibrary {
  const char* text;
  // Compared with the last line written before the exit.
  const char* report;
};

TEST_F(Messages, ReaderStopsOnBadHeadersAndFullStore) {
  // The first three cases lie just past a limit: number 1000, level 4, stop flag 1. The last one
  // needs 10 + 1 + 10 = 21 characters, separator included, in a store of 20.
  const BadLibrary cases[] = {
      {"M 1001 1 0\nx\n", "rdmsg_______E> Message index out of range:   1001"},
      {"M 12 5 0\nx\n", "rdmsg_______E> Message level out of range:     12     5"},
      {"M 12 1 2\nx\n", "rdmsg_______E> Message ISTOP out of range:     12     2"},
      {"M 12 one 0\nx\n", "rdmsg_______E> Cannot read the message header: M 12 one 0"},
      {"M 1 1 0\n0123456789\n0123456789\n", "rdmsg_______E> Too many characters in the message lib:     21    20"},
  };
  for (const auto& c : cases) {
    // The load runs in a child process, so its exit leaves this process and its tables untouched
    // and the loop can go on. The empty pattern accepts whatever is on stderr; the report is
    // checked through unit6 instead.
    EXPECT_EXIT(load_library(c.text, 20), ::testing::ExitedWithCode(1), "") << c.text;
    auto out = unit6();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), c.report);
  }
}

TEST_F(Messages, MissingLibraryEndsTheRun) {
  // RDMSG is called directly because load_library takes the text of a library, not a path.
  EXPECT_EXIT(TOP_VELK_ROUTINES::RDMSG(6, 11, "no-such.lib", TOP_COMMON::MSG_LEVEL, TOP_COMMON::MSG_STOP,
                                       TOP_COMMON::MSG_I1, TOP_COMMON::MSGS, 1, TOP_COMMON::MSG_LEN,
                                       TOP_COMMON::MAXMSG, TOP_COMMON::MAXMSGCHR),
              ::testing::ExitedWithCode(1), "");
  EXPECT_NE(unit6().back().find("no-such.lib"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Output levels and error bookkeeping

TEST_F(Messages, LevelsFilterOutputButErrorsStillCount) {
  load_library("M 1 1 0\ninfo\n\nM 3 3 0\nwarn\n\nM 4 4 0\nerr\n");
  // Control 7 is the error count at which the run stops, control 6 switches output per level, and
  // control 8 holds the errors counted so far.
  IO_ROUTINES::set_control_value(7, 1, 5);  // let errors pass
  IO_ROUTINES::set_control_value(6, 4, 0);  // errors not written
  IO_ROUTINES::set_control_value(6, 1, 0);
  WRTMSG(1, "t");
  WRTMSG(3, "t");
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 0);  // a warning never counts
  WRTMSG(4, "t");
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 1);
  // WRT_MSG takes a message number and looks up its level, whereas WRT_LEVEL takes the level
  // itself and answers false for 0 and 6 instead of ending the run.
  EXPECT_FALSE(IO_ROUTINES::WRT_MSG(4));
  EXPECT_TRUE(IO_ROUTINES::WRT_MSG(3));
  EXPECT_FALSE(IO_ROUTINES::WRT_LEVEL(0));
  EXPECT_FALSE(IO_ROUTINES::WRT_LEVEL(6));
  auto out = unit6();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "t_________3W> warn");
}

TEST_F(Messages, PlottingProgramLevelTestTakesFourLevels) {
  IO_ROUTINES::set_control_value(6, 2, 0);
  IO_ROUTINES::set_control_value(6, 4, 1);
  EXPECT_FALSE(IO_ROUTINES::IOWR(2));
  EXPECT_TRUE(IO_ROUTINES::IOWR(4));
  // This report is matched on stderr, not read back through unit6.
  EXPECT_EXIT(IO_ROUTINES::IOWR(5), ::testing::ExitedWithCode(1), "iowr____E> iwhat out of range:     5");
  EXPECT_EXIT(IO_ROUTINES::IOWR(0), ::testing::ExitedWithCode(1), "iowr____E> iwhat out of range:     0");
}

TEST_F(Messages, StopOverrideZeroWritesButDoesNotCount) {
  load_library("M 4 4 1\nerr\n");
  // The override wins over the entry's own stop flag of 1, and a negative value acts like zero.
  WRTMSG(4, "t", {.stop = 0});
  WRTMSG(4, "t", {.stop = -3});
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 0);
  EXPECT_FALSE(IO_ROUTINES::RECOVER(0));
  EXPECT_EQ(unit6(), (std::vector<std::string>{"t_________4E> err", "t_________4E> err"}));
}

TEST_F(Messages, ErrorReachingStopOnErrorEndsTheRun) {
  // The entry's stop flag is 0, yet the error counts: the flag in the library does not exempt it
  // as an override of 0 does.
  load_library("M 4 4 0\nerr\n");
  IO_ROUTINES::set_control_value(6, 4, 0);  // not written, but it still stops
  EXPECT_EXIT(WRTMSG(4, "t"), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(unit6(), (std::vector<std::string>{"recover____E> ERROR_STATUS >= STOP_ON_ERROR:        1       1"}));
}

TEST_F(Messages, StopOverrideAboveOneCountsOne) {
  load_library("M 4 4 0\nerr\n");
  // A limit of 2 lets the run survive one counted error; had the override of 7 been added as it
  // stands, the write would have ended it.
  IO_ROUTINES::set_control_value(7, 1, 2);
  WRTMSG(4, "t", {.stop = 7});
  EXPECT_EQ(IO_ROUTINES::control_value(8, 1), 1);
  // With one error counted, RECOVER(0) answers true and returns, while RECOVER(2) ends the run
  // although the count was still below the limit.
  EXPECT_TRUE(IO_ROUTINES::RECOVER(0));
  EXPECT_EXIT(IO_ROUTINES::RECOVER(2), ::testing::ExitedWithCode(1), "");
}

TEST_F(Messages, StopOnErrorZeroEndsAtAnyMessage) {
  load_library("M 1 1 0\ninfo\n");
  // The test is count >= limit, so 0 >= 0 already holds with no error counted. The message itself
  // is written first, then the report of the stop.
  IO_ROUTINES::set_control_value(7, 1, 0);
  EXPECT_EXIT(WRTMSG(1, "t"), ::testing::ExitedWithCode(1), "");
  auto out = unit6();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "t_________1_> info");
}

TEST_F(Messages, UndefinedOrOutOfRangeNumberEndsTheRun) {
  load_library("M 1 1 0\ninfo\n");
  // A high limit shows that these exits do not come from the error count.
  IO_ROUTINES::set_control_value(7, 1, 9);
  EXPECT_EXIT(WRTMSG(2, "t"), ::testing::ExitedWithCode(1), "");
  auto out = unit6();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "wrtmsg____E> msg_level out of range:      0");
  EXPECT_EQ(out[1], "             possibly because the message is undefined in messages.lib");
  EXPECT_EXIT(WRTMSG(1001, "t"), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(unit6().back(), "wrtmsg____E> msg_index out of range");
}

// ---------------------------------------------------------------------------
// The project's library covers every message number the sources write.

TEST(MessageLibrary, EveryNumberInTheSourcesHasAnEntry) {
  // Local tables keep the shared ones in TOP_COMMON unchanged; they are indexed from 1 to MAXMSG,
  // like the message numbers.
  velk::Array1<int> level, stop, start, length;
  for (auto* a : {&level, &stop, &start, &length}) a->resize1(1, TOP_COMMON::MAXMSG, false);
  std::string msgs(TOP_COMMON::MAXMSGCHR, ' ');
  TOP_VELK_ROUTINES::RDMSG(6, 11, std::string(VELK_LIB_DIR) + "/messages.lib", level, stop, start, msgs, 1, length,
                           TOP_COMMON::MAXMSG, TOP_COMMON::MAXMSGCHR);

  // Matches calls whose first argument is a literal number followed by a comma, so numbers held in
  // variables are not checked. WRTMSG_COUNTED does not match, because a parenthesis has to follow
  // the name.
  const std::regex call(R"(WRTMSG\s*\(\s*([0-9]+)\s*,)");
  const std::regex comment(R"(//[^\n]*)");
  // A set lists a number once per file name, however many calls use it there.
  std::set<std::string> missing;
  int calls = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(VELK_SOURCE_DIR) + "/src")) {
    if (!e.is_regular_file()) continue;
    // Calls in comments (examples) do not count.
    const std::string text = std::regex_replace(read_file(e.path().string()), comment, "");
    // The iterator refers to text without copying it, so the stripped source has to be a named
    // string that outlives the loop.
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
      ++calls;
      const int n = std::stoi((*it)[1].str());
      // The range is tested first so that level is never indexed outside its bounds.
      if (n < 1 || n > TOP_COMMON::MAXMSG || level(n) == 0)
        missing.insert(std::to_string(n) + " (" + e.path().filename().string() + ")");
    }
  }
  // Without this, a pattern that matched no call would leave missing empty and the test would pass
  // having checked nothing.
  EXPECT_GT(calls, 0);
  std::string list;
  for (const auto& m : missing) list += " " + m;
  EXPECT_TRUE(missing.empty()) << "message numbers without an entry in lib/messages.lib:" << list;
}

}  // namespace

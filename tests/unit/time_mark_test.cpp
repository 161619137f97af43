// CPU time marks and counters.
#include <gtest/gtest.h>

#include <string>

#include "definitions/time_mark_common.h"
#include "io_test_support.h"
#include "routines/time_mark_module.h"

using namespace TIME_MARK_MODULE;

namespace {

// Spins until the CPU clock itself has advanced by the given seconds. Sleeping would not do, since
// a sleeping process uses almost no CPU time and the counters would barely move.
void burn_cpu(float seconds) {
  float t0 = cpu_clock();
  volatile double x = 0;
  while (cpu_clock() - t0 < seconds) x = x + 1.0;
}

class TimeMarkTest : public velk_test::IoTest {};

}  // namespace

TEST_F(TimeMarkTest, MarkLinesAndIncrementalTime) {
  TIME_MARK_COMMON::CPUTIME_START = cpu_clock();
  TIME_MARK_COMMON::CPUTIME_LAST = TIME_MARK_COMMON::CPUTIME_START;
  IO_ROUTINES::DATTIM(TIME_MARK_COMMON::DATETIME);
  TIME_MARK("first  ");
  TIME_MARK();
  auto lines = unit6();
  // The tagged mark gives four lines (tag, CPU times, dates, blank) and the untagged one three, so
  // 4 + 3 = 7.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "time_mark___> Tag: first");
  EXPECT_EQ(lines[1].rfind("time_mark___> Total, incremental CPU time [sec]: ", 0), 0u);
  // 49 characters of label, then 20 for the two times.
  EXPECT_EQ(lines[1].size(), 49u + 20u);
  EXPECT_EQ(lines[2].rfind("time_mark___> Starting, current date and time  : ", 0), 0u);
  EXPECT_EQ(lines[2].size(), 49u + 24u + 1u + 24u);
  EXPECT_EQ(lines[3], "");
  // A mark without a tag writes no tag line.
  EXPECT_EQ(lines[4].rfind("time_mark___> Total", 0), 0u);
  EXPECT_EQ(lines[6], "");
}

TEST_F(TimeMarkTest, CountersAddStretchesAndReadWhileRunning) {
  TIME_INIT(3, "work");
  EXPECT_EQ(TIME_MARK_COMMON::T_STATUS[3], 1);
  // Tags are blank-padded to 32 characters: 4 + 28.
  EXPECT_EQ(TIME_MARK_COMMON::T_TAG[3], std::string("work") + std::string(28, ' '));
  TIME_START(3);
  burn_cpu(0.02f);
  TIME_STOP(3);
  float first = TIME_COUNTER(3);
  // The bound sits 5 ms below the time burnt, as slack for clock steps and rounding.
  EXPECT_GE(first, 0.015f);
  TIME_STOP(3);  // stopping a stopped counter changes nothing
  EXPECT_EQ(TIME_COUNTER(3), first);
  TIME_START(3);
  burn_cpu(0.02f);
  float running = TIME_COUNTER(3);
  // A running counter reads its stored total plus the stretch still open.
  EXPECT_GT(running, first);
  EXPECT_EQ(TIME_MARK_COMMON::T_STATUS[3], 2);  // reading does not stop it
  TIME_STOP(3);
  EXPECT_GE(TIME_COUNTER(3), running);
}

TEST_F(TimeMarkTest, CounterOutOfRangeGives651AndChangesNothing) {
  IO_ROUTINES::set_control_value(7, 1, 2);  // let the error pass
  auto before = TIME_MARK_COMMON::T_STATUS;
  // 0 and 11 lie just outside the two ends of the valid range, 1 to 10.
  TIME_INIT(0, "x");
  TIME_START(11);
  EXPECT_EQ(TIME_COUNTER(11), 0.0f);
  EXPECT_EQ(TIME_MARK_COMMON::T_STATUS, before);
  auto lines = unit6();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 14), "time_in_651E> ");
  EXPECT_EQ(lines[1].substr(0, 14), "time_st_651E> ");
  EXPECT_EQ(lines[2].substr(0, 14), "time_wr_651E> ");
  // The rejected index and the upper limit, each right-aligned in eight columns.
  EXPECT_NE(lines[1].find("      11      10"), std::string::npos);
}

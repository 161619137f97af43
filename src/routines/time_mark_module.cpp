// CPU time marks and counters; all lines go to unit 6 (the log).
#include "routines/time_mark_module.h"

#include <ctime>
#include <string>

#include "definitions/time_mark_common.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace TIME_MARK_MODULE {

using namespace TIME_MARK_COMMON;

namespace {

bool valid(int i, std::string_view tag) {
  if (i >= 1 && i <= NCOUNTERS) return true;
  IO_ROUTINES::WRTMSG(651, tag, {.I1 = i, .I2 = NCOUNTERS});
  return false;
}

}  // namespace

// Counts processor time of the whole process, not elapsed time. Seconds and nanoseconds are joined
// in double and rounded to float once, at the end.
float cpu_clock() {
  timespec ts{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return static_cast<float>(std::clock()) / CLOCKS_PER_SEC;
  return static_cast<float>(static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec));
}

// CPUTIME_START and DATETIME are only read here, so they must be set before the first mark.
void TIME_MARK(std::optional<std::string_view> tag) {
  CPUTIME_NOW = cpu_clock();
  IO_ROUTINES::DATTIM(DATETIME_NOW);
  if (tag) velk::units::write_line(6, "time_mark___> Tag: " + std::string(velk::trimmed(*tag)));
  velk::units::write_line(6, "time_mark___> Total, incremental CPU time [sec]: " +
                                 velk::fmt_F(CPUTIME_NOW - CPUTIME_START, 10, 2) +
                                 velk::fmt_F(CPUTIME_NOW - CPUTIME_LAST, 10, 2));
  velk::units::write_line(6, "time_mark___> Starting, current date and time  : " + DATETIME.substr(0, 24) + " " +
                                 DATETIME_NOW.substr(0, 24));
  velk::units::write_line(6, "");
  // Moved only after printing, since the increment is measured from the previous mark: with a
  // start at 0, marks at 5 s and 8 s print 8.00 and 3.00 the second time.
  CPUTIME_LAST = CPUTIME_NOW;
  DATETIME_LAST = DATETIME_NOW;
}

// T_STATUS holds 1 after a reset, 2 while running and 3 once stopped.
void TIME_INIT(int i, std::optional<std::string_view> tag) {
  if (!valid(i, "time_init")) return;
  T_CUMULATIVE[i] = 0.0f;
  T_STATUS[i] = 1;
  T_TAG[i] = velk::fit(tag ? *tag : std::string_view(), 32);
}

void TIME_START(int i) {
  if (!valid(i, "time_start")) return;
  // A second start is ignored, so the interval keeps its earlier beginning.
  if (T_STATUS[i] == 2) return;
  T_START[i] = cpu_clock();
  T_STATUS[i] = 2;
}

void TIME_STOP(int i) {
  if (!valid(i, "time_stop")) return;
  // Without this return a repeated stop would add the same interval twice.
  if (T_STATUS[i] == 3) return;
  T_STOP[i] = cpu_clock();
  T_STATUS[i] = 3;
  T_CUMULATIVE[i] += T_STOP[i] - T_START[i];
}

float TIME_COUNTER(int i) {
  if (!valid(i, "time_write")) return 0.0f;
  bool running = T_STATUS[i] == 2;
  // Stopping brings the open interval into the sum; the restart below leaves the counter running
  // for its owner.
  if (running) TIME_STOP(i);
  float v = T_CUMULATIVE[i];
  if (running) TIME_START(i);
  return v;
}

void TIME_WRITE(int i) {
  float v = TIME_COUNTER(i);
  // TIME_COUNTER has already reported a bad index and returned 0, but T_TAG must still not be read
  // with it; 32 blanks keep the columns aligned.
  std::string tag = (i >= 1 && i <= NCOUNTERS) ? T_TAG[i] : std::string(32, ' ');
  velk::units::write_line(6, "time_write__> Counter, tag, CPU time [sec]:  " + velk::fmt_I(i, 2) + " " + tag + " " +
                                 velk::fmt_F(v, 10, 3));
}

void TIME_WRITE_SUM(std::span<const int> counters) {
  float s = 0.0f;
  // A counter listed twice is added twice.
  for (int c : counters) s += TIME_COUNTER(c);
  std::string line = "time_writeS_> Counters                    :  ";
  int k = 0;
  for (int c : counters) {
    // The full line is written before the next number is added, so 100 counters give lines of 99
    // and 1.
    if (k == 99) {
      velk::units::write_line(6, line);
      line = "time_writeS_> Counters                    :  ";
      k = 0;
    }
    line += velk::fmt_I(c, 2);
    ++k;
  }
  velk::units::write_line(6, line);
  velk::units::write_line(6, "time_writeS_> Sum CPU time [sec]          :  " + velk::fmt_F(s, 10, 3));
}

}  // namespace TIME_MARK_MODULE

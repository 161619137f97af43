// One run of velk7v7: start-up (timers, libraries file, message library,
// variable store, command line, log, top.ini, banner, data libraries), the
// main loop over the compiled script, and the closing lines of the log.
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "definitions/time_mark_common.h"
#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/time_mark_module.h"
#include "routines/top_routines_vars.h"
#include "routines/top_velk_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace {

using namespace TOP_COMMON;
using IO_ROUTINES::WRTMSG;

// The directory separator of file names.
constexpr char DIRSEP = '/';

// One closing line: the label, blanks to column 57, ": " in columns 58 and
// 59, the value from column 60.
std::string closing_line(std::string_view label, std::string_view value) {
  return velk::fit(label, 57) + ": " + std::string(value);
}

// Writes the closing lines of the log; registered as the run-end hook, so
// every end of a run (normal, command 3, or an error) passes here.
void write_closing_lines(int status) {
  using namespace TIME_MARK_COMMON;
  // The file of command 46.
  velk::units::close(18);
  // The memory total.
  ALLOC_ROUTINES::MEM_ALLOCATED(1, "finish");
  // Start, closing and CPU times.
  velk::units::write_line(6, closing_line("Starting time", DATETIME));
  IO_ROUTINES::DATTIM(DATETIME);
  velk::units::write_line(6, closing_line("Closing time", DATETIME));
  const float cpu = TIME_MARK_MODULE::cpu_clock() - CPUTIME_START;
  velk::units::write_line(6, closing_line("Total CPU time [seconds]", velk::fmt_F(cpu, 10, 2)));
  (void)status;
}

}  // namespace

[[noreturn]] void FINISH(int status) { velk::end_run(status); }
[[noreturn]] void FINISH_OK() { FINISH(0); }
[[noreturn]] void FINISH_ERROR() { FINISH(1); }

[[noreturn]] void EXIT_WITH_STATUS(int status) {
  // No closing lines: the hook is dropped before the run end.
  velk::set_closing_hook(nullptr);
  velk::end_run(status);
}

namespace BUILD_DATE {
void GET_BUILD_DATE(std::string& date) { date = velk::fit("09/13/2004 17:17:22", 30); }
}  // namespace BUILD_DATE

namespace TOP_ROUTINES {

std::string job_name(std::string_view argument) {
  std::string job(velk::trimmed(argument));
  const int L = static_cast<int>(job.size());
  if (L >= 4 && job.compare(static_cast<std::size_t>(L - 4), 4, ".top") == 0) job.resize(static_cast<std::size_t>(L - 4));
  return job;
}

void VELKORAN_INIT() {
  using namespace TIME_MARK_COMMON;
  // CPU clock and date.
  CPUTIME_START = TIME_MARK_MODULE::cpu_clock();
  CPUTIME_LAST = CPUTIME_START;
  IO_ROUTINES::DATTIM(DATETIME);
  DATETIME_LAST = DATETIME;

  // Libraries file and message library.
  TOP_VELK_ROUTINES::INIENV();
  TOP_VELK_ROUTINES::RDMSG(6, 11, std::string(velk::trimmed(MSGLIB)), MSG_LEVEL, MSG_STOP, MSG_I1, MSGS, 1, MSG_LEN,
                           MAXMSG, MAXMSGCHR);

  // The variable store and its three control variables.
  init_store(VARS);

  // The interpreter's tables at the main program's capacities.
  USE_PROFILE(TOP_COMMON::Profile{});

  // Every array limit at its start value.
  ALLOC_ROUTINES::NULALLOC();
}

[[noreturn]] void USAGE() {
  velk::units::write_line(6, "usage: velk7v7 script[.top]");
  velk::units::write_line(6, "");
  EXIT_WITH_STATUS(1);
}

void READ_LIBRARIES() {
  // The installation directory.
  if (velk::len_trim(TOPDIR) == 0) WRTMSG(576, "read_libraries");

  // Directories end in the separator.
  for (std::string* d : {&TOPDIR, &BINDIR, &LIBDIR}) {
    std::string v(velk::trimmed(*d));
    v.push_back(DIRSEP);
    velk::assign_field(*d, v);
  }

  // Top.ini, the command table and the keyword variables.
  // A missing top.ini ends the run here; the reader never reads an
  // unopened unit.
  velk::assign_field(INIFIL, std::string(velk::trimmed(TOPDIR)) + "top.ini");
  if (!IO_ROUTINES::FILEXS(INIFIL)) {
    WRTMSG(225, "read_libraries", {.S1 = INIFIL});
    FINISH_ERROR();
  }
  RDITOP(11, CMDLST, INIFIL, NTYPCOM, VARS, CALLED, LIBDIR, JOB, 0);

  // The banner.
  WRTMSG(577, "read_libraries");
  if (IO_ROUTINES::WRT_LEVEL(1)) TOP_VELK_ROUTINES::HEAD(6, TIME_MARK_COMMON::DATETIME, VERSION_BANNER);

  // Text units closed, shared state and data libraries.
  IOOPND.fill(false);
  WRTMSG(578, "read_libraries", {.S1 = "velk"});
  TOP_VELK_ROUTINES::TOPINIT();
}

void RUN_TOP() {
  // Read the script, cut its routines and report their sizes.
  const char* tag = PROFILE.tag;
  WRTMSG(579, tag, {.S1 = COMMFILE});
  GETPROGRAM();
  WRTMSG(530, tag, {.I1 = NACTIONS, .I2 = NROUT});
  WRTMSG(527, tag);

  // Compile the whole script before its first action.
  COMPILE();
  WRTMSG(528, tag);

  // Run the actions; k counts them in the order they run.
  ILEVEL = 1;
  INDXCA = 1;
  int k = 0;
  while (INDXCA <= NACTIONS) {
    ++k;
    if (IO_ROUTINES::WRT_LEVEL(2) && (!PROFILE.echo_needs_level1 || IO_ROUTINES::WRT_LEVEL(1)) && velk::cols(ACTION(INDXCA), 1, 10) != "SUBROUTINE")
      WRACT(6, k, INDXCA, ACTION(INDXCA));
    CMDEXEC(IACTION(INDXCA), ACTION(INDXCA));
    ++INDXCA;
  }
}

[[noreturn]] void VELKORAN_FINISH() { FINISH_OK(); }

}  // namespace TOP_ROUTINES

namespace {

int run(int argc, char** argv) {
  using namespace TOP_ROUTINES;
  velk::set_closing_hook(write_closing_lines);

  VELKORAN_INIT();

  // Exactly one argument. An option word ("--help", "-v") names no
  // script either: answering it with a log named after it and a normal end
  // would hide the mistake, so it gets the same usage line and status.
  if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) USAGE();

  // Script, job name and log.
  velk::assign_field(COMMFILE, argv[1]);
  if (velk::trimmed(COMMFILE) == "-") {
    velk::assign_field(COMMFILE, "(stdin)");
    velk::assign_field(JOB, "(stdin)");
  } else {
    velk::assign_field(JOB, job_name(COMMFILE));
    // A log that cannot be opened leaves the messages on standard output:
    // its failure is reported there and does not end the run.
    int ios = 0;
    IO_ROUTINES::OPENF5(6, std::string(velk::trimmed(JOB)) + ".log", "REPLACE", "SEQUENTIAL", "FORMATTED", 2, 0,
                        ios);
  }

  READ_LIBRARIES();

  RUN_TOP();
  VELKORAN_FINISH();
}

}  // namespace

int MAIN__(int argc, char** argv) {
  return IO_ROUTINES::RUN_GUARDING_MEMORY("velk", [&] { return run(argc, argv); });
}

// Fuzz target of the plotting program's table reader: the input is the data
// table that a fixed grevo script reads (READ_TABLE) and then draws: world
// window, axes, x-y plot, histogram, and the table written back.  The
// program starts once as grevo does (its profile, message library, top.ini
// and libraries from lib/grevo); its PostScript goes nowhere.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <tuple>

#include "definitions/top_common.h"
#include "fuzz_harness.h"
#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "routines/top_velk_routines.h"
#include "support/units.h"

namespace {

constexpr int kMaxActions = 100;
constexpr int kPostScriptUnit = 12;

const char* const kScript =
    "READ_TABLE FILE = 'fuzz.dat'\n"
    "WORLD\n"
    "AXES2D\n"
    "PLOT_XY\n"
    "HISTOGRAM\n"
    "WRITE_TABLE FILE = 'written.dat'\n";

// The command table and keyword variables as grevo's start-up left them.
auto& grevo_keywords() {
  using namespace TOP_COMMON;
  static auto saved = std::make_tuple(CMDLST, NTYPCOM, VARS, CALLED);
  return saved;
}

void discard_postscript() {
  velk::units::open(kPostScriptUnit, "/dev/null", velk::units::Status::Unknown, false, true, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace TOP_COMMON;
  // The run works in a private directory: the script, the table and the
  // files the script writes.
  char dir[] = "/tmp/velk_fuzz_XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) abort();
  velk_fuzz::input_dir() = dir;
  std::ofstream("plot.top") << kScript;
  const std::string lib = std::string(VELK_SOURCE_DIR) + "/lib/grevo/";
  setenv("LIB_GREVO", lib.c_str(), 1);
  velk::set_exit_handler(velk_fuzz::throw_run_end);
  bool started = false;
  velk_fuzz::guarded([&] {
    TOP_ROUTINES::USE_PROFILE(GREVO::profile());
    TOP_ROUTINES::init_store(VARS);
    velk::assign_field(COMMFILE, "plot.top");
    velk::assign_field(JOB, "plot");
    velk::assign_field(LIBDIR, lib);
    velk::assign_field(TOPDIR, lib);
    velk::assign_field(INIFIL, lib + "top.ini");
    velk::assign_field(MSGLIB, lib + "messages.lib");
    TOP_VELK_ROUTINES::RDMSG(6, 11, lib + "messages.lib", MSG_LEVEL, MSG_STOP, MSG_I1, MSGS, 1, MSG_LEN, MAXMSG,
                             MAXMSGCHR);
    TOP_ROUTINES::RDITOP(11, CMDLST, INIFIL, NTYPCOM, VARS, CALLED, LIBDIR, JOB, 0);
    GREVO::TOPINIT();
    (void)grevo_keywords();
    started = true;
  });
  if (!started) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace TOP_COMMON;
  velk_fuzz::input_file(data, size, "fuzz.dat");
  velk_fuzz::guarded([&] {
    std::tie(CMDLST, NTYPCOM, VARS, CALLED) = grevo_keywords();
    discard_postscript();
    TOP_ROUTINES::GETPROGRAM();
    TOP_ROUTINES::COMPILE();
    ILEVEL = 1;
    INDXCA = 1;
    for (int k = 0; k < kMaxActions && INDXCA >= 1 && INDXCA <= NACTIONS; ++k) {
      TOP_ROUTINES::CMDEXEC(IACTION(INDXCA), ACTION(INDXCA));
      ++INDXCA;
    }
  });
  return 0;
}

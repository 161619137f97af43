// Shared set-up of the plotting program's fuzz targets: one start-up of
// grevo's interpreter per process (its message library, top.ini, the
// molecule libraries and an output file in a private directory), with a
// run end that returns to the target instead of leaving the process.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "definitions/top_common.h"
#include "fuzz_harness.h"
#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "routines/top_routines_vars.h"
#include "routines/top_velk_routines.h"
#include "support/fixed_text.h"

namespace velk_fuzz {

// Start-up as grevo does it, with the libraries of the source tree; the
// current directory becomes the private input directory, where the
// PostScript output of the start-up goes; the script file "fuzz.top" holds
// script (start-up reads its first line, the output mode).  Call once, from
// LLVMFuzzerInitialize.
inline void start_grevo(const std::string& script = "# fuzz\n") {
  using namespace TOP_COMMON;
  make_input_dir("grevo_fuzz");
  if (chdir(input_dir().c_str()) != 0) abort();
  const std::string lib = std::string(VELK_SOURCE_DIR) + "/lib/grevo/";
  setenv("LIB_GREVO", lib.c_str(), 1);
  std::ofstream("fuzz.top") << script;
  velk::set_exit_handler(throw_run_end);
  bool started = false;
  guarded([&] {
    TOP_ROUTINES::USE_PROFILE(GREVO::profile());
    TOP_ROUTINES::init_store(VARS);
    velk::assign_field(COMMFILE, "fuzz.top");
    velk::assign_field(JOB, "fuzz");
    velk::assign_field(LIBDIR, lib);
    velk::assign_field(TOPDIR, LIBDIR);
    velk::assign_field(INIFIL, std::string(velk::trimmed(LIBDIR)) + "top.ini");
    velk::assign_field(MSGLIB, std::string(velk::trimmed(LIBDIR)) + "messages.lib");
    TOP_VELK_ROUTINES::RDMSG(6, 11, std::string(velk::trimmed(MSGLIB)), MSG_LEVEL, MSG_STOP, MSG_I1, MSGS, 1,
                             MSG_LEN, MAXMSG, MAXMSGCHR);
    TOP_ROUTINES::RDITOP(11, CMDLST, INIFIL, NTYPCOM, VARS, CALLED, LIBDIR, JOB, 0);
    GREVO::TOPINIT();
    (void)keyword_state();
    started = true;
  });
  if (!started) abort();
}

}  // namespace velk_fuzz

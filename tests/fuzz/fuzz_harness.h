// Shared set-up of the fuzz targets: one start-up of the program state per
// process (libraries file, message library, top.ini and the data libraries
// of this tree), a run end that returns to the target instead of leaving
// the process, and the input written to a file for the readers to open.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/io_routines.h"
#include "routines/top_routines_vars.h"
#include "support/fixed_text.h"
#include "support/stop.h"
#include "support/units.h"

namespace velk_fuzz {

// Thrown by the exit handler: a stop or run end of the program under test.
struct RunEnded {
  int status;
};

[[noreturn]] inline void throw_run_end(int status) { throw RunEnded{status}; }

// The log of the program under test goes nowhere; the fuzzer's own output
// stays readable.
inline void quiet_log() { velk::units::open(6, "/dev/null", velk::units::Status::Unknown, false, true, 0); }

// Runs f; a stop or run end inside it ends only this call.  The error count
// starts from 0 so that each input meets the same stop rule.
template <class F>
void guarded(F&& f) {
  quiet_log();
  IO_ROUTINES::set_control_value(8, 1, 0);
  try {
    f();
  } catch (const RunEnded&) {
  }
}

// The command table and keyword variables as start-up left them.
inline auto& keyword_state() {
  using namespace TOP_COMMON;
  static auto saved = std::make_tuple(CMDLST, NTYPCOM, VARS, CALLED);
  return saved;
}

// Puts the command table and keyword variables back as start-up left them:
// defaults again, and the script variables of the previous input gone.
inline void reset_keywords() {
  using namespace TOP_COMMON;
  std::tie(CMDLST, NTYPCOM, VARS, CALLED) = keyword_state();
}

// The private directory of the input files.
inline std::string& input_dir() {
  static std::string dir;
  return dir;
}

// Makes the private directory (stem_XXXXXX under TMPDIR), removed when the
// process ends normally; a crash leaves it with the input that crashed.
inline void make_input_dir(const std::string& stem) {
  std::error_code ec;
  std::string dir = (std::filesystem::temp_directory_path(ec) / (stem + "_XXXXXX")).string();
  if (ec || mkdtemp(dir.data()) == nullptr) abort();
  input_dir() = dir;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(input_dir(), ignored);
  });
}

// Start-up as the program does it, with the libraries of the source tree.
// Call once, from LLVMFuzzerInitialize.
inline void start_program() {
  const std::string lib = std::string(VELK_SOURCE_DIR) + "/lib";
  setenv("LIBS_LIB7v7", (lib + "/libs.lib").c_str(), 1);
  setenv("VELK_LIB", lib.c_str(), 1);
  make_input_dir("velk_fuzz");
  velk::set_exit_handler(throw_run_end);
  // A start-up that fails is a broken tree, not a finding.
  bool started = false;
  guarded([&] {
    TOP_ROUTINES::VELKORAN_INIT();
    velk::assign_field(TOP_COMMON::JOB, "fuzz");
    TOP_ROUTINES::READ_LIBRARIES();
    (void)keyword_state();
    started = true;
  });
  if (!started) abort();
}

// Writes the input to a file of the private directory and returns its path.
inline std::string input_file(const std::uint8_t* data, std::size_t size, const std::string& name) {
  const std::string path = input_dir() + "/" + name;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace velk_fuzz

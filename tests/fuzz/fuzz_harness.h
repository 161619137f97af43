// Shared set-up of the fuzz targets: one start-up of the program state per
// process (libraries file, message library, top.ini and the data libraries
// of this tree), a run end that returns to the target instead of leaving
// the process, and the input written to a file for the readers to open.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <type_traits>

#include "definitions/top_common.h"
#include "definitions/types.h"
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
// stays readable.  The unit is open for reading only, so that a log line is
// made in full (every message filled in) but not written: the log is
// flushed at every line, and a reader that warns about every character of a
// bad file spent more time in those writes than in reading.
inline void quiet_log() { velk::units::open(6, "/dev/null", velk::units::Access::Read); }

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

// Copies saved into a, element by element into the storage that a has when
// both have the same bounds, so that putting back a table that an input
// left as it was (or changed only in values) allocates nothing: a plain
// copy assignment builds every text and every variable's value table anew,
// and done before each reader it cost more than many small inputs.
template <class T>
void restore(T& a, const T& saved) {
  a = saved;
}
// Declared before any is defined: an array of records must find the record's
// overload (argument-dependent lookup would not, the records being of
// another namespace), not the plain copy above.
template <class T, int R>
void restore(velk::FArray<T, R>& a, const velk::FArray<T, R>& saved);
template <class T>
void restore(TYPES::VarRecord<T>& a, const TYPES::VarRecord<T>& saved);
template <class R>
void restore(TYPES::VarTable<R>& a, const TYPES::VarTable<R>& saved);

template <class T, int R>
void restore(velk::FArray<T, R>& a, const velk::FArray<T, R>& saved) {
  bool same = a.allocated() && saved.allocated() && a.size() == saved.size();
  if constexpr (std::equality_comparable<T>) same = same && a.fill_value() == saved.fill_value();
  for (int d = 1; same && d <= R; ++d) same = a.lbound(d) == saved.lbound(d) && a.ubound(d) == saved.ubound(d);
  if (!same) {
    a = saved;
    return;
  }
  T* to = a.data();
  const T* from = saved.data();
  // Numbers and switches in one copy; texts and records value by value.
  if constexpr (std::is_trivially_copyable_v<T>)
    std::copy(from, from + a.size(), to);
  else
    for (std::size_t k = 0; k < a.size(); ++k) restore(to[k], from[k]);
}
// Every member of a variable record, value table and store (the structured
// bindings fail to compile when a member is added).
template <class T>
void restore(TYPES::VarRecord<T>& a, const TYPES::VarRecord<T>& saved) {
  auto& [val, fixsize, nval, name] = a;
  const auto& [saved_val, saved_fixsize, saved_nval, saved_name] = saved;
  restore(val, saved_val);
  fixsize = saved_fixsize;
  nval = saved_nval;
  name = saved_name;
}
template <class R>
void restore(TYPES::VarTable<R>& a, const TYPES::VarTable<R>& saved) {
  auto& [dat, n, mvprm] = a;
  const auto& [saved_dat, saved_n, saved_mvprm] = saved;
  restore(dat, saved_dat);
  n = saved_n;
  mvprm = saved_mvprm;
}
inline void restore(TYPES::VARSTORE& a, const TYPES::VARSTORE& saved) {
  auto& [strs, ints, reals, logs] = a;
  const auto& [saved_strs, saved_ints, saved_reals, saved_logs] = saved;
  restore(strs, saved_strs);
  restore(ints, saved_ints);
  restore(reals, saved_reals);
  restore(logs, saved_logs);
}

// Puts the command table and keyword variables back as start-up left them:
// defaults again, and the script variables of the previous input gone.
inline void reset_keywords() {
  using namespace TOP_COMMON;
  const auto& [cmdlst, ntypcom, vars, called] = keyword_state();
  restore(CMDLST, cmdlst);
  NTYPCOM = ntypcom;
  restore(VARS, vars);
  restore(CALLED, called);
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

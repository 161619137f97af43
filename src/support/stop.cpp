// Run ends: fixed-text stops and the closing of a run.
#include "support/stop.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/signal_end.h"
#include "support/units.h"

namespace velk {

namespace {
ClosingHook g_closing = nullptr;
ExitHandler g_exit = nullptr;
bool g_ending = false;

// Each private temporary file with its entry in the signal handler's table.
std::vector<std::pair<std::string, int>>& temporaries() {
  static std::vector<std::pair<std::string, int>> t;
  return t;
}

[[noreturn]] void exit_now(int status) {
  for (const auto& [path, handle] : temporaries()) {
    std::remove(path.c_str());
    signal_end::forget(handle);
  }
  temporaries().clear();
  units::set_error_stop(false);
  if (g_exit) {
    g_ending = false;
    g_exit(status);
  }
  std::_Exit(status);
}
}  // namespace

[[noreturn]] void fixed_stop(std::string_view text) {
  std::string t(text);
  // The log is unit 6; when unit 6 is still standard output the text goes
  // there once and once more to standard error.
  units::write_line(6, t);
  std::fprintf(stderr, "%s\n", t.c_str());
  units::set_error_stop(true);
  units::close_all();
  exit_now(1);
}

void remove_at_end(const std::string& path) { temporaries().emplace_back(path, signal_end::remove_file(path)); }

void forget_at_end(const std::string& path) {
  std::erase_if(temporaries(), [&](const auto& entry) {
    if (entry.first != path) return false;
    signal_end::forget(entry.second);
    return true;
  });
}

void set_closing_hook(ClosingHook hook) { g_closing = hook; }

void set_exit_handler(ExitHandler handler) { g_exit = handler; }

[[noreturn]] void end_run(int status) {
  // A message written by the closing lines may itself ask to end the run.
  if (!g_ending) {
    g_ending = true;
    // A run that stops on an error keeps the files that its unfinished
    // outputs would replace.
    if (status != 0) units::set_error_stop(true);
    if (g_closing) g_closing(status);
  }
  // An output or a log that could not be written whole ends the run as an
  // error, whatever the status asked for.
  if (!units::close_all() && status == 0) status = 1;
  exit_now(status);
}

}  // namespace velk

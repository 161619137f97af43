// Run ends: fixed-text stops and the closing of a run.
#include "support/stop.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/units.h"

namespace velk {

namespace {
ClosingHook g_closing = nullptr;
ExitHandler g_exit = nullptr;
bool g_ending = false;

std::vector<std::string>& temporaries() {
  static std::vector<std::string> t;
  return t;
}

[[noreturn]] void exit_now(int status) {
  for (const std::string& path : temporaries()) std::remove(path.c_str());
  temporaries().clear();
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
  units::close_all();
  exit_now(1);
}

void remove_at_end(const std::string& path) { temporaries().push_back(path); }

void forget_at_end(const std::string& path) { std::erase(temporaries(), path); }

void set_closing_hook(ClosingHook hook) { g_closing = hook; }

void set_exit_handler(ExitHandler handler) { g_exit = handler; }

[[noreturn]] void end_run(int status) {
  // A message written by the closing lines may itself ask to end the run.
  if (!g_ending) {
    g_ending = true;
    if (g_closing) g_closing(status);
  }
  // An output or a log that could not be written whole ends the run as an
  // error, whatever the status asked for.
  if (!units::close_all() && status == 0) status = 1;
  exit_now(status);
}

}  // namespace velk

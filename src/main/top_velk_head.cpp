// The banner at the head of the log: version, title, credits, the host
// line, the build date and the job's start time.
#include <array>
#include <string>

#include "main/top_frame.h"
#include "routines/sys_routines.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace TOP_VELK_ROUTINES {

namespace {

// The credits block: fifteen lines of 57 characters after 10 blanks, the
// first and fourth blank, the others centred.
constexpr std::array<std::string_view, 15> CREDITS = {
    "",
    "velk7v7: comparative protein structure modelling",
    "from restraints derived from related structures",
    "",
    "Written by the velk7v7 developers",
    "Copyright (c) the velk7v7 developers",
    "All rights reserved by the authors",
    "",
    "The velk7v7 project",
    "Data libraries made in this project",
    "from published scientific sources",
    "",
    "Programs: velk7v7 (modelling), grevo (plots)",
    "and tarnex (installer plug-in)",
    "",
};

std::string centred(std::string_view s, int width) {
  const int n = std::min(static_cast<int>(s.size()), width);
  const int left = (width - n) / 2;
  return velk::fit(std::string(static_cast<std::size_t>(left), ' ') + std::string(s.substr(0, n)), width);
}

}  // namespace

void HEAD(int u, std::string_view datetime, std::string_view version) {
  using velk::units::write_line;
  write_line(u, "");
  write_line(u, std::string(25, ' ') + std::string(version));
  write_line(u, "");
  write_line(u, std::string(5, ' ') + "COMPARATIVE MODELLING OF PROTEIN STRUCTURES FROM TEMPLATE RESTRAINTS");
  write_line(u, "");
  for (std::string_view line : CREDITS) write_line(u, std::string(10, ' ') + centred(line, 57));
  write_line(u, "");

  std::string host(SYS_ROUTINES::LEN_HOST, ' ');
  SYS_ROUTINES::WIN_UNAME(host);
  std::string build(30, ' ');
  BUILD_DATE::GET_BUILD_DATE(build);
  write_line(u, "Kind, OS, HostName, Kernel, Processor: 4, " + std::string(velk::trimmed(host)));
  write_line(u, "Date and time of compilation         : " + std::string(velk::trimmed(build)));
  std::string start(datetime);
  start.erase(0, std::min(start.find_first_not_of(' '), start.size()));
  write_line(u, "Job starting time (YY/MM/DD HH:MM:SS): " + std::string(velk::trimmed(start)));
  write_line(u, "");
}

}  // namespace TOP_VELK_ROUTINES

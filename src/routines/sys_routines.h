// Host identification for the banner: operating system, host name, kernel
// kind and processor, read from the platform's own system identification.
#pragma once

#include <string>
#include <string_view>

namespace SYS_ROUTINES {

// Length of the host text field and of each of its four fields.
constexpr int LEN_HOST = 500;
constexpr int LEN_HOST_FIELD = 80;

// The four fields of the host text as the platform reports them; an empty
// field stands for one the platform could not report.
struct HostFields {
  std::string os;         // operating-system name and release
  std::string host;       // host name
  int processors = 0;     // processors online (0 when unknown)
  std::string machine;    // processor (machine type)
};

// Reads the fields from the running system (uname, host name, processors
// online).
HostFields host_fields();

// The host text of the given fields: operating system, host name, kernel
// kind ("SMP" with more than one processor, else "uni") and processor,
// separated by ", ", each at most 80 characters and without trailing
// blanks; a field that is missing reads "unknown".
std::string host_text(const HostFields& f);

// Builds the host text of the running system into the 500-character field
// host (blank-padded).
void WIN_UNAME(std::string& host);

}  // namespace SYS_ROUTINES

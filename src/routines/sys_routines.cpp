// Host identification on POSIX systems: uname(2) for the operating system
// and the machine type, gethostname(2) for the host name and the count of
// processors online for the kernel kind.
#include "routines/sys_routines.h"

#include <sys/utsname.h>
#include <unistd.h>

#include "support/fixed_text.h"

namespace SYS_ROUTINES {

namespace {

// A field of the host text: at most 80 characters, trailing blanks dropped,
// "unknown" when nothing is left.
std::string field(std::string_view s) {
  std::string f(velk::trimmed(velk::fit(s, LEN_HOST_FIELD)));
  if (velk::len_trim(f) == 0) return "unknown";
  return f;
}

}  // namespace

HostFields host_fields() {
  HostFields f;
  struct utsname u {};
  if (uname(&u) == 0) {
    f.os = u.sysname;
    if (u.release[0] != '\0') f.os += std::string(" ") + u.release;
    f.machine = u.machine;
  }
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) == 0) f.host = name;
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  f.processors = n > 0 ? static_cast<int>(n) : 0;
  return f;
}

std::string host_text(const HostFields& f) {
  const char* kernel = f.processors > 1 ? "SMP" : "uni";
  return field(f.os) + ", " + field(f.host) + ", " + kernel + ", " + field(f.machine);
}

void WIN_UNAME(std::string& host) { host = velk::fit(host_text(host_fields()), LEN_HOST); }

}  // namespace SYS_ROUTINES

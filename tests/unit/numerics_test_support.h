// Test support for the numerical routines: the fixture of the I/O tests
// (own temporary directory, unit 6 captured, message state restored) with
// a count of the log lines that hold a given text.
#pragma once

#include <string>

#include "io_test_support.h"

namespace velk_test {

class LogTest : public IoTest {
 protected:
  // Number of lines of unit 6 so far that hold s.
  int lines_with(const std::string& s) {
    int n = 0;
    for (const std::string& l : unit6())
      if (l.find(s) != std::string::npos) ++n;
    return n;
  }
  std::string log_text() {
    std::string t;
    for (const std::string& l : unit6()) t += l + "\n";
    return t;
  }
};

}  // namespace velk_test

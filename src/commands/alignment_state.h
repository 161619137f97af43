// Shared pieces of the alignment commands.  A copy of the parts of an alignment that the alignment commands rewrite
// (length, position table, inverse and character tables, the no-alignment
// flag), so that a command that fails part-way can give back the alignment
// it started from.
#pragma once

#include <string>
#include <string_view>

#include "support/farray.h"
#include "support/fixed_text.h"

namespace velk {

// A text without its leading and trailing blanks (file names in the logs).
inline std::string both_trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(trimmed(s.substr(first)));
}

struct AlignmentState {
  int NALN = 0;
  bool NOALN = true;
  FArray<int, 2> IALN, INVALN;
  FArray<std::string, 2> CALN{1};

  void save(int naln, const FArray<int, 2>& ialn, const FArray<int, 2>& invaln, const FArray<std::string, 2>& caln,
            bool noaln) {
    NALN = naln;
    IALN = ialn;
    INVALN = invaln;
    CALN = caln;
    NOALN = noaln;
  }
  void restore(int& naln, FArray<int, 2>& ialn, FArray<int, 2>& invaln, FArray<std::string, 2>& caln,
               bool& noaln) const {
    naln = NALN;
    ialn = IALN;
    invaln = INVALN;
    caln = CALN;
    noaln = NOALN;
  }
};

}  // namespace velk

// Shared pieces of the alignment commands.  A copy of the parts of an alignment that the alignment commands rewrite
// (length, position table, inverse and character tables, the no-alignment
// flag), so that a command that fails part-way can give back the alignment
// it started from.
#pragma once

#include <algorithm>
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
  // Tables that grew while the command ran keep their new bounds: the saved
  // values are put back index by index, and the positions beyond the saved
  // ones are gaps ("-" in the character table).
  void restore(int& naln, FArray<int, 2>& ialn, FArray<int, 2>& invaln, FArray<std::string, 2>& caln,
               bool& noaln) const {
    naln = NALN;
    put_back(ialn, IALN);
    put_back(invaln, INVALN);
    const int old_hi = CALN.allocated() ? CALN.ubound(1) : 0;
    put_back(caln, CALN);
    if (caln.allocated())
      for (int j = caln.lbound(2); j <= caln.ubound(2); ++j)
        for (int i = std::max(old_hi + 1, caln.lbound(1)); i <= caln.ubound(1); ++i) caln(i, j) = '-';
    noaln = NOALN;
  }

 private:
  template <typename T>
  static void put_back(FArray<T, 2>& now, const FArray<T, 2>& saved) {
    if (!now.allocated() || !saved.allocated() ||
        (now.lbound(1) == saved.lbound(1) && now.ubound(1) == saved.ubound(1) && now.lbound(2) == saved.lbound(2) &&
         now.ubound(2) == saved.ubound(2))) {
      now = saved;
      return;
    }
    const int lo1 = now.lbound(1), hi1 = now.ubound(1), lo2 = now.lbound(2), hi2 = now.ubound(2);
    now = saved;
    now.resize2(lo1, hi1, lo2, hi2, true);
  }
};

}  // namespace velk

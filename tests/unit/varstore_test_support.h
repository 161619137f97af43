// Test support for the variable store: a fixture with a fresh store, a
// command table and executed-command flags of its own, unit 6 captured, and
// errors counted rather than ending the run (STOP_ON_ERROR raised).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definitions/top_common.h"
#include "io_test_support.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/top_routines_vars.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace velk_test {

inline std::string topini_data(const std::string& name) { return std::string(VELK_TEST_DATA) + "/topini/" + name; }

// The shared variable store (TOP_COMMON::VARS) made afresh from the
// project's lib/top.ini, as start-up makes it; the command table and the
// executed-command flags that the reading fills are thrown away.
inline void load_project_store() {
  TOP_ROUTINES::init_store(TOP_COMMON::VARS);
  int ntypcom = 0;
  velk::FArray<std::string, 1> cmdlst(TOP_COMMON::LENCMD);
  cmdlst.resize1(1, TOP_COMMON::MTYPCOM, false);
  velk::FArray<bool, 1> called;
  called.resize1(1, TOP_COMMON::MTYPCOM, false);
  TOP_ROUTINES::RDITOP(11, cmdlst, std::string(VELK_LIB_DIR) + "/top.ini", ntypcom, TOP_COMMON::VARS, called,
                       velk::fit(std::string(VELK_LIB_DIR) + "/", 256), "job", 0);
}

class VarStoreTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 100);
    TOP_ROUTINES::init_store(V);
    CMDLST.set_text_length(TOP_COMMON::LENCMD);
    CMDLST.resize1(1, TOP_COMMON::MTYPCOM, false);
    CALLED.resize1(1, TOP_COMMON::MTYPCOM, false);
  }

  void read_ini(const std::string& path) {
    TOP_ROUTINES::RDITOP(11, CMDLST, path, NTYPCOM, V, CALLED, LIBDIR, JOB, 0);
  }

  // The numbers of the messages written so far, in order (first lines
  // only: columns 8 to 11 hold the number, "_" filled).
  std::vector<int> messages() {
    std::vector<int> out;
    for (const std::string& l : unit6()) {
      if (l.size() < 14 || l[0] == ' ') continue;
      int n = 0;
      bool digits = false;
      for (char c : l.substr(7, 4)) {
        if (c >= '0' && c <= '9') n = 10 * n + (c - '0'), digits = true;
        else if (c != '_') digits = false, n = -1;
      }
      if (digits && n > 0) out.push_back(n);
    }
    return out;
  }
  int count_of(int number) {
    int k = 0;
    for (int n : messages()) k += n == number;
    return k;
  }
  // The first line of the last message `number`, or "".
  std::string line_of(int number) {
    std::string num = velk::fmt_I(number, 4);
    for (char& c : num)
      if (c == ' ') c = '_';
    std::string found;
    for (const std::string& l : unit6())
      if (l.size() >= 14 && l.compare(7, 4, num) == 0) found = l;
    return found;
  }

  // Lookup by name: type and index (0, 0 when absent).
  std::pair<int, int> find(std::string_view name) {
    int t = 0, i = 0;
    TOP_ROUTINES::VARTYP(t, name, i, V);
    return {t, i};
  }
  std::vector<int> ints(std::string_view name) {
    auto [t, i] = find(name);
    EXPECT_EQ(t, TOP_ROUTINES::ITYP_INT) << name;
    std::vector<int> out;
    if (t != TOP_ROUTINES::ITYP_INT) return out;
    for (int k = 1; k <= V.INTS.DAT(i).NVAL; ++k) out.push_back(ALLOC_ROUTINES::GET1INTVARS(V.INTS.DAT(i), k));
    return out;
  }
  std::vector<float> reals(std::string_view name) {
    auto [t, i] = find(name);
    EXPECT_EQ(t, TOP_ROUTINES::ITYP_REAL) << name;
    std::vector<float> out;
    if (t != TOP_ROUTINES::ITYP_REAL) return out;
    for (int k = 1; k <= V.REALS.DAT(i).NVAL; ++k) out.push_back(ALLOC_ROUTINES::GET1REALVARS(V.REALS.DAT(i), k));
    return out;
  }
  // String values without their trailing blanks.
  std::vector<std::string> strs(std::string_view name) {
    auto [t, i] = find(name);
    EXPECT_EQ(t, TOP_ROUTINES::ITYP_STR) << name;
    std::vector<std::string> out;
    if (t != TOP_ROUTINES::ITYP_STR) return out;
    for (int k = 1; k <= V.STRS.DAT(i).NVAL; ++k)
      out.emplace_back(velk::trimmed(ALLOC_ROUTINES::GET1STRVARS(V.STRS.DAT(i), k)));
    return out;
  }
  std::vector<int> logs(std::string_view name) {
    auto [t, i] = find(name);
    EXPECT_EQ(t, TOP_ROUTINES::ITYP_LOG) << name;
    std::vector<int> out;
    if (t != TOP_ROUTINES::ITYP_LOG) return out;
    for (int k = 1; k <= V.LOGS.DAT(i).NVAL; ++k) out.push_back(ALLOC_ROUTINES::GET1LOGVARS(V.LOGS.DAT(i), k));
    return out;
  }

  TYPES::VARSTORE V;
  velk::FArray<std::string, 1> CMDLST;
  velk::FArray<bool, 1> CALLED;
  int NTYPCOM = 0;
  std::string LIBDIR = velk::fit("/opt/velk/lib/", 256);
  std::string JOB = velk::fit("test", 256);
};

}  // namespace velk_test

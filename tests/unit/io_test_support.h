// Test support for the message and file routines: a fixture that captures
// unit 6 in a file of the test's scratch directory (its working directory,
// see scratch_dir.h), and puts the message tables and the control variables
// back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "definitions/top_common.h"
#include "routines/io_routines.h"
#include "routines/top_velk_routines.h"
#include "support/units.h"
#include "scratch_dir.h"

namespace velk_test {

inline void write_file(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string l;
  while (std::getline(ss, l)) out.push_back(l);
  return out;
}

// Regular files of this process take at most `bytes` while it lives; a
// write beyond fails with "File too large" instead of raising a signal.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    before_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &before_);
    rlimit r = before_;
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::signal(SIGXFSZ, before_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  sighandler_t before_signal_;
};

// Unit 6 written to "unit6.out" in the test's scratch directory, and the
// message state restored afterwards.
class IoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_dir().string();
    saved_level_ = TOP_COMMON::MSG_LEVEL;
    saved_stop_ = TOP_COMMON::MSG_STOP;
    saved_i1_ = TOP_COMMON::MSG_I1;
    saved_len_ = TOP_COMMON::MSG_LEN;
    saved_msgs_ = TOP_COMMON::MSGS;
    reset_controls();
    ASSERT_TRUE(velk::units::open(6, dir_ + "/unit6.out", velk::units::Status::Replace, false, true, 0));
  }

  void TearDown() override {
    velk::units::close_all();
    TOP_COMMON::MSG_LEVEL = saved_level_;
    TOP_COMMON::MSG_STOP = saved_stop_;
    TOP_COMMON::MSG_I1 = saved_i1_;
    TOP_COMMON::MSG_LEN = saved_len_;
    TOP_COMMON::MSGS = saved_msgs_;
    reset_controls();
  }

  static void reset_controls() {
    for (int k = 1; k <= 5; ++k) IO_ROUTINES::set_control_value(6, k, 1);
    IO_ROUTINES::set_control_value(7, 1, 1);
    IO_ROUTINES::set_control_value(8, 1, 0);
  }

  // Loads a message library written from `text` into TOP_COMMON.
  void load_library(const std::string& text, int maxchr = TOP_COMMON::MAXMSGCHR) {
    write_file("test.lib", text);
    TOP_VELK_ROUTINES::RDMSG(6, 11, "test.lib", TOP_COMMON::MSG_LEVEL, TOP_COMMON::MSG_STOP, TOP_COMMON::MSG_I1,
                             TOP_COMMON::MSGS, 1, TOP_COMMON::MSG_LEN, TOP_COMMON::MAXMSG, maxchr);
  }

  // What unit 6 has received so far, line by line.
  std::vector<std::string> unit6() {
    velk::units::flush(6);
    return lines_of(read_file(dir_ + "/unit6.out"));
  }

  // Lines of unit 6 that carry message number n.
  int count_msg(int n) {
    int c = 0;
    const std::string key = std::to_string(n);
    for (const std::string& l : unit6())
      if (l.size() > 11 && l.compare(8, key.size(), key) == 0) ++c;
    return c;
  }

  std::string dir_;
  velk::Array1<int> saved_level_, saved_stop_, saved_i1_, saved_len_;
  std::string saved_msgs_;
};

}  // namespace velk_test

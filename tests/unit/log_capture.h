// Test helper: sends unit 6 (the log) to a temporary file for the life of
// the object and gives back what was written; unit 6 falls back to standard
// output afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "support/units.h"

namespace velk_test {

class LogCapture {
 public:
  LogCapture() {
    path_ = std::filesystem::temp_directory_path() /
            ("velk_log_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++) + ".log");
    EXPECT_TRUE(velk::units::open(6, path_.string(), velk::units::Access::Write));
  }
  ~LogCapture() {
    velk::units::close(6);
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const {
    velk::units::flush(6);
    std::ifstream in(path_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // Number of lines that hold the given text.
  int lines_with(const std::string& s) const {
    std::istringstream in(text());
    std::string line;
    int n = 0;
    while (std::getline(in, line))
      if (line.find(s) != std::string::npos) ++n;
    return n;
  }

 private:
  static int& counter() {
    static int c = 0;
    return c;
  }
  std::filesystem::path path_;
};

}  // namespace velk_test

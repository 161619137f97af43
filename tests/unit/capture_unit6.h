// Test support: the lines written to unit 6 while a CaptureUnit6 lives, kept
// in a file of the test's scratch directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/units.h"
#include "scratch_dir.h"

namespace velk_test {

class CaptureUnit6 {
 public:
  CaptureUnit6() : path_(scratch_dir() / "captured_unit6.log") {
    velk::units::open(6, path_.string(), velk::units::Access::Write);
  }
  ~CaptureUnit6() {
    velk::units::close(6);
    std::filesystem::remove(path_);
  }
  CaptureUnit6(const CaptureUnit6&) = delete;
  CaptureUnit6& operator=(const CaptureUnit6&) = delete;

  std::vector<std::string> lines() {
    velk::units::flush(6);
    std::ifstream in(path_);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace velk_test

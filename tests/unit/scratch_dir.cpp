// The scratch directories of scratch_dir.h: a test event listener, added to
// the program before any test runs, makes a directory per suite
// (velk_unit_XXXXXX under TMPDIR) and one per test inside it, numbered in
// the order the tests run, and moves the working directory into each while
// it is in use.  The names are short: tests hand absolute file names to
// routines whose file name fields hold 128 characters.
#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace velk_test {
namespace {

namespace fs = std::filesystem;

// The variable that hands the running test's directory to a death test's
// child, which threadsafe death tests start as a new run of this program:
// such a child works in its parent's directory and removes nothing.
constexpr const char* kInherited = "VELK_TEST_SCRATCH";

[[noreturn]] void fail_setup(const std::string& what, const fs::path& p) {
  std::fprintf(stderr, "scratch directory: cannot %s %s\n", what.c_str(), p.c_str());
  std::exit(2);
}

void enter(const fs::path& p) {
  std::error_code ec;
  fs::current_path(p, ec);
  if (ec) fail_setup("enter", p);
}

class ScratchDirectories : public ::testing::EmptyTestEventListener {
 public:
  ScratchDirectories() {
    std::error_code ec;
    home_ = fs::current_path(ec);
    if (const char* dir = std::getenv(kInherited); dir != nullptr && *dir != '\0') inherited_ = dir;
    // A death test's child gets no test events (GoogleTest holds them
    // back there): it enters its parent's directory now.
    if (!inherited_.empty()) enter(inherited_);
  }

  void OnTestSuiteStart(const ::testing::TestSuite& suite) override {
    if (!inherited_.empty()) {
      enter(inherited_);
      return;
    }
    std::error_code ec;
    std::string tmpl = (fs::temp_directory_path(ec) / "velk_unit_XXXXXX").string();
    if (ec || ::mkdtemp(tmpl.data()) == nullptr) fail_setup("make", tmpl);
    suite_dir_ = tmpl;
    tests_ = 0;
    enter(suite_dir_);
  }

  void OnTestStart(const ::testing::TestInfo& test) override {
    if (!inherited_.empty()) {
      test_dir_ = inherited_;
      return;
    }
    test_dir_ = suite_dir_ / std::to_string(++tests_);
    std::error_code ec;
    if (!fs::create_directory(test_dir_, ec)) fail_setup("make", test_dir_);
    enter(test_dir_);
    ::setenv(kInherited, test_dir_.c_str(), 1);
  }

  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (!inherited_.empty()) return;
    ::unsetenv(kInherited);
    enter(suite_dir_);
    if (test.result()->Failed())
      std::printf("Files of %s.%s kept in %s\n", test.test_suite_name(), test.name(), test_dir_.c_str());
    else
      remove(test_dir_);
    test_dir_ = suite_dir_;
  }

  void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
    enter(home_);
    if (!inherited_.empty()) return;
    // A suite's directory goes when nothing of a failed test is kept in it
    // and its own set-up and tear-down passed.
    std::error_code ec;
    if (!suite.Failed() || fs::is_empty(suite_dir_, ec)) remove(suite_dir_);
    test_dir_.clear();
    suite_dir_.clear();
  }

  const fs::path& current() const {
    if (!inherited_.empty()) return inherited_;
    return test_dir_.empty() ? suite_dir_ : test_dir_;
  }

 private:
  static void remove(const fs::path& p) {
    std::error_code ec;
    fs::remove_all(p, ec);
    if (ec) std::fprintf(stderr, "scratch directory: cannot remove %s: %s\n", p.c_str(), ec.message().c_str());
  }

  fs::path home_, inherited_, suite_dir_, test_dir_;
  int tests_ = 0;
};

ScratchDirectories* install() {
  auto* listener = new ScratchDirectories;  // owned by GoogleTest's listener list
  ::testing::UnitTest::GetInstance()->listeners().Append(listener);
  return listener;
}

ScratchDirectories* const g_listener = install();

}  // namespace

const std::filesystem::path& scratch_dir() { return g_listener->current(); }

std::string scratch_path(const std::string& name) { return (scratch_dir() / name).string(); }

}  // namespace velk_test

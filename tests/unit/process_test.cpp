// Tests of the process runner: exit statuses, a program that cannot be
// started, and standard output sent to a file descriptor.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "scratch_dir.h"
#include "support/process.h"

namespace {

TEST(Process, ExitStatusAndOutputDescriptor) {
  EXPECT_EQ(velk::process::run({"true"}), 0);
  EXPECT_EQ(velk::process::run({"false"}), 1);
  EXPECT_EQ(velk::process::run({"velk-no-such-program-xyz"}), -1);
  EXPECT_EQ(velk::process::run({}), -1);

  const std::string path = velk_test::scratch_path("echo.out");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // The argument is one word, whatever characters it holds.
  EXPECT_EQ(velk::process::run({"echo", "a;b $(x) `y`"}, fd), 0);
  ::close(fd);
  char buf[64] = {};
  FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "a;b $(x) `y`\n");
}

}  // namespace

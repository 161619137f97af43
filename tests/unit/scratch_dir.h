// Test support: every test of the unit-test program runs in a scratch
// directory of its own under the system's temporary directory (TMPDIR),
// which is its working directory while it runs.  The directory is removed
// when the test passes and kept, its path printed, when the test fails.
// A suite's directory holds its tests' directories and is the working
// directory of the suite's own set-up and tear-down.
#pragma once

#include <filesystem>
#include <string>

namespace velk_test {

// The running test's scratch directory (an absolute path).
const std::filesystem::path& scratch_dir();

// The absolute name of the file `name` in the running test's scratch directory.
std::string scratch_path(const std::string& name);

}  // namespace velk_test

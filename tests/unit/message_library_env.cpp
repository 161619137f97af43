// Loads the project's message library before any test runs, as start-up
// does, so that every routine under test can write its numbered messages.
// Each test also starts with the message writer's controls as a fresh run
// has them (every output level on, STOP_ON_ERROR 1, ERROR_STATUS 0): a test
// that records an error or lowers a level must not decide whether a later
// test in the same process ends at its first warning.
#include <gtest/gtest.h>

#include <string>

#include "definitions/top_common.h"
#include "routines/io_routines.h"
#include "routines/top_velk_routines.h"

namespace {

class MessageLibraryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    TOP_VELK_ROUTINES::RDMSG(6, 11, std::string(VELK_LIB_DIR) + "/messages.lib", TOP_COMMON::MSG_LEVEL,
                             TOP_COMMON::MSG_STOP, TOP_COMMON::MSG_I1, TOP_COMMON::MSGS, 1, TOP_COMMON::MSG_LEN,
                             TOP_COMMON::MAXMSG, TOP_COMMON::MAXMSGCHR);
  }
};

class FreshMessageControls : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    for (int k = 1; k <= 5; ++k) IO_ROUTINES::set_control_value(6, k, 1);
    IO_ROUTINES::set_control_value(7, 1, 1);
    IO_ROUTINES::set_control_value(8, 1, 0);
  }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new MessageLibraryEnvironment);
const bool g_fresh_controls =
    (::testing::UnitTest::GetInstance()->listeners().Append(new FreshMessageControls), true);

}  // namespace

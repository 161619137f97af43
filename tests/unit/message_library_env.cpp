// Loads the project's message library before any test runs, as start-up
// does, so that every routine under test can write its numbered messages.
#include <gtest/gtest.h>

#include <string>

#include "definitions/top_common.h"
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

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new MessageLibraryEnvironment);

}  // namespace

// Tests of the plug-in's stack and user-variable helpers, linked in directly
// (they are hidden in the shared library).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/tarnex.h"

using INSTALLER::StackNode;

namespace {

// Points the helpers at a fresh stack and variable block of the given size.
class TarnexHelpers : public testing::Test {
 protected:
  static constexpr int SIZE = 8;

  void SetUp() override {
    // The block is exactly 25 variables long, so a write past the last one
    // is caught by the sanitizer.
    block_.assign(INSTALLER::NUSER_VARIABLES * SIZE, '\0');
    TARNEX::string_size = SIZE;
    TARNEX::user_variables = block_.data();
    TARNEX::stack_top = &top_;
  }
  void TearDown() override {
    char buffer[SIZE + 1];
    while (TARNEX::pop_text(buffer) == 0) {
    }
    TARNEX::stack_top = nullptr;
    TARNEX::user_variables = nullptr;
  }

  std::vector<char> block_;
  StackNode* top_ = nullptr;
};

TEST_F(TarnexHelpers, PushThenPopReturnsTextsLastInFirstOut) {
  TARNEX::push_text("one");
  TARNEX::push_text("two");
  char buffer[SIZE + 1] = {};
  ASSERT_EQ(TARNEX::pop_text(buffer), 0);
  EXPECT_STREQ(buffer, "two");
  ASSERT_EQ(TARNEX::pop_text(buffer), 0);
  EXPECT_STREQ(buffer, "one");
  EXPECT_EQ(top_, nullptr);
}

TEST_F(TarnexHelpers, PopOfEmptyOrMissingStackLeavesBufferUntouched) {
  char buffer[SIZE + 1] = "keep";
  EXPECT_EQ(TARNEX::pop_text(buffer), 1);
  EXPECT_STREQ(buffer, "keep");
  TARNEX::stack_top = nullptr;
  EXPECT_EQ(TARNEX::pop_text(buffer), 1);
  EXPECT_STREQ(buffer, "keep");
}

TEST_F(TarnexHelpers, PushCutsTextToTheStringSize) {
  TARNEX::push_text("0123456789");
  ASSERT_NE(top_, nullptr);
  EXPECT_STREQ(INSTALLER::node_text(top_), "0123456");
  TARNEX::stack_top = nullptr;
  TARNEX::push_text("ignored");  // no stack: nothing happens
  TARNEX::stack_top = &top_;
  EXPECT_EQ(top_->next, nullptr);
}

TEST_F(TarnexHelpers, UserVariablesAreAddressedByIndexZeroToTwentyFour) {
  EXPECT_EQ(TARNEX::user_variable(0), block_.data());
  EXPECT_EQ(TARNEX::user_variable(24), block_.data() + 24 * SIZE);
  EXPECT_EQ(TARNEX::user_variable(-1), nullptr);
  EXPECT_EQ(TARNEX::user_variable(25), nullptr);
}

TEST_F(TarnexHelpers, SetUserVariableCopiesWithinTheVariable) {
  TARNEX::set_user_variable(3, "abc");
  EXPECT_STREQ(TARNEX::user_variable(3), "abc");
  TARNEX::set_user_variable(3, nullptr);  // null text: unchanged
  EXPECT_STREQ(TARNEX::user_variable(3), "abc");
  TARNEX::set_user_variable(25, "abc");   // out of range: nothing written
  TARNEX::set_user_variable(24, "a text longer than a variable");
  EXPECT_EQ(std::string(TARNEX::user_variable(24)), "a text ");
  EXPECT_EQ(std::string(block_.data() + 23 * SIZE, SIZE), std::string(SIZE, '\0'));
}

}  // namespace

// Tests of the interpreter run with the plotting program's profile: its
// script capacity, its highest command code and its command echo.
#include <gtest/gtest.h>

#include <string>

#include "definitions/top_common.h"
#include "io_test_support.h"
#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "support/fixed_text.h"

namespace {

using velk_test::write_file;

class PlotFrame : public velk_test::IoTest {
 protected:
  void SetUp() override {
    velk_test::IoTest::SetUp();
    TOP_ROUTINES::USE_PROFILE(GREVO::profile());
  }
  void TearDown() override {
    TOP_ROUTINES::USE_PROFILE(TOP_COMMON::Profile{});
    velk_test::IoTest::TearDown();
  }
  // A script of n command lines.
  void script(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "SET\n";
    write_file("many.top", s);
    velk::assign_field(TOP_COMMON::COMMFILE, "many.top");
  }
};

TEST_F(PlotFrame, ScriptCapacityIsTwelveThousandLines) {
  script(12000);
  TOP_ROUTINES::RDACTIONS();
  EXPECT_EQ(TOP_COMMON::NACTIONS, 12000);
  script(12001);
  EXPECT_EXIT(
      {
        velk::units::open(6, "/dev/stderr", velk::units::Access::Write);
        TOP_ROUTINES::RDACTIONS();
      },
      ::testing::ExitedWithCode(1), "MAXACT");
}

TEST_F(PlotFrame, CodesAboveOneHundredNeverReachAFrontEnd) {
  for (int code : {101, 122})
    EXPECT_EXIT(
        {
          velk::units::open(6, "/dev/stderr", velk::units::Access::Write);
          TOP_ROUTINES::CMDEXEC(code, std::string(512, ' '));
        },
        ::testing::ExitedWithCode(1), "cmdexec.*E> .*" + std::to_string(code));
}

TEST_F(PlotFrame, EchoHasTheShortPrefix) {
  TOP_ROUTINES::WRACT(6, 3, 7, "SET X = 1");
  const auto v = unit6();
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v[0], "TOP______>     3    7 SET X = 1 ");
}

}  // namespace

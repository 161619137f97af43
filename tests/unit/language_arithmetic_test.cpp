// The arithmetic routines behind the arithmetic command: results, the
// remainder's rounding and sign, and the undefined value with its message
// wherever a result has no real value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "definitions/types.h"
#include "io_test_support.h"
#include "main/top_language_io.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"

namespace {

using Routine = void (*)(const TYPES::REALVARS&, float&);

// Copies a zero-based vector into the one-based array the routines take. The dimension is set to
// xs.size() first, then element i goes to index i + 1, so {7, 2} becomes v(1) = 7 and v(2) = 2. An
// empty vector gives dimension 0 and no assignments, which is how the "of none" rows are made.
TYPES::REALVARS operands(const std::vector<float>& xs) {
  TYPES::REALVARS v;
  ALLOC_ROUTINES::SETDIM1REALVARS(v, static_cast<int>(xs.size()), "test");
  for (std::size_t i = 0; i < xs.size(); ++i)
    ALLOC_ROUTINES::SET1REALVARS(v, static_cast<int>(i) + 1, xs[i], "test");
  return v;
}

class Arithmetic : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    // Errors are counted but do not end the test's process.
    IO_ROUTINES::set_control_value(7, 1, 99);
  }
};

// A row with a message expects the undefined value -999, except the sum of no operands, which
// warns and still gives 0. The MOD rows round both operands before dividing: 7.4 becomes 7 and 7
// mod 3 is 1, while -2.5 becomes -3 and leaves -1 by 2, the sign of the dividend.
TEST_F(Arithmetic, OperatorTable) {
  struct Case {
    const char* what;
    Routine f;
    std::vector<float> x;
    float result;
    const char* message;  // "" when none is written
  } cases[] = {
      {"sum", TOP_ROUTINES::SUMF, {1.5f, 2.5f, 3.0f}, 7.0f, ""},
      {"sum of one", TOP_ROUTINES::SUMF, {-4.25f}, -4.25f, ""},
      {"sum of none", TOP_ROUTINES::SUMF, {}, 0.0f, "sumf____559W>"},
      {"sum overflow", TOP_ROUTINES::SUMF, {3e38f, 3e38f}, -999.0f, "sumf____558E>"},
      {"product", TOP_ROUTINES::PRODF, {2.0f, 3.5f, -1.0f}, -7.0f, ""},
      {"product of none", TOP_ROUTINES::PRODF, {}, -999.0f, "prodf___559W>"},
      {"quotient", TOP_ROUTINES::DIVF, {7.0f, 2.0f}, 3.5f, ""},
      {"division by 0", TOP_ROUTINES::DIVF, {1.0f, 0.0f}, -999.0f, "divf____561E>"},
      {"tiny divisor", TOP_ROUTINES::DIVF, {1.0f, 1e-21f}, -999.0f, "divf____561E>"},
      {"division of 3", TOP_ROUTINES::DIVF, {1.0f, 2.0f, 3.0f}, -999.0f, "divf____560E>"},
      {"power", TOP_ROUTINES::EXPF, {2.0f, 10.0f}, 1024.0f, ""},
      {"negative base, whole power", TOP_ROUTINES::EXPF, {-2.0f, 3.0f}, -8.0f, ""},
      {"root", TOP_ROUTINES::EXPF, {16.0f, 0.5f}, 4.0f, ""},
      {"negative base, fraction", TOP_ROUTINES::EXPF, {-8.0f, 0.5f}, -999.0f, "expf____558E>"},
      {"zero to a negative power", TOP_ROUTINES::EXPF, {0.0f, -1.0f}, -999.0f, "expf____558E>"},
      {"power overflow", TOP_ROUTINES::EXPF, {10.0f, 50.0f}, -999.0f, "expf____558E>"},
      {"power of 1", TOP_ROUTINES::EXPF, {2.0f}, -999.0f, "expf____564E>"},
      {"MOD 7.4 3", TOP_ROUTINES::MODF, {7.4f, 3.0f}, 1.0f, ""},
      {"MOD -7 3", TOP_ROUTINES::MODF, {-7.0f, 3.0f}, -1.0f, ""},
      {"MOD 7 -3", TOP_ROUTINES::MODF, {7.0f, -3.0f}, 1.0f, ""},
      {"MOD 2.5 2 (halves away from 0)", TOP_ROUTINES::MODF, {2.5f, 2.0f}, 1.0f, ""},
      {"MOD -2.5 2", TOP_ROUTINES::MODF, {-2.5f, 2.0f}, -1.0f, ""},
      {"MOD 7 0.4 (divisor rounds to 0)", TOP_ROUTINES::MODF, {7.0f, 0.4f}, -999.0f, "modf____561E>"},
      {"MOD of 1", TOP_ROUTINES::MODF, {7.0f}, -999.0f, "modf____562E>"},
  };
  for (const auto& c : cases) {
    // The log keeps growing from row to row, so its length before the call marks where this row's
    // own lines begin.
    const auto before = unit6().size();
    // No row expects this start value, so a routine that leaves its result unset fails the
    // comparison.
    float r = 12345.0f;
    c.f(operands(c.x), r);
    EXPECT_EQ(r, c.result) << c.what;
    auto lines = unit6();
    if (std::string(c.message).empty()) {
      EXPECT_EQ(lines.size(), before) << c.what;
    } else {
      // An ASSERT, because lines[before] below would be out of range if nothing was written.
      ASSERT_GT(lines.size(), before) << c.what;
      // rfind from position 0 tests the start of the line alone, so the text after the message
      // code is free to change.
      EXPECT_EQ(lines[before].rfind(c.message, 0), 0u) << c.what << ": " << lines[before];
    }
  }
}

}  // namespace

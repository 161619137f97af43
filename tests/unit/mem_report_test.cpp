// Memory allocation report: heading, column header, one line per array
// that holds storage, the variable tables, and the closing total line.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/seqsearch_common.h"
#include "definitions/top_common.h"
#include "capture_unit6.h"
#include "routines/alloc_routines.h"
#include "support/units.h"

using namespace ALLOC_ROUTINES;

namespace {

using velk_test::CaptureUnit6;

// Every shared array without storage, an empty variable store and an empty
// code list.
class MemReport : public ::testing::Test {
 protected:
  void SetUp() override {
    NULALLOC();
    TOP_COMMON::VARS = TYPES::VARSTORE{};
    SEQSEARCH_COMMON::CODEP = TYPES::STRVARS{};
  }
  void TearDown() override { TOP_COMMON::VARS = TYPES::VARSTORE{}; }
};

// The lines of an empty code list and four empty variable tables, and
// their bytes.
const std::vector<std::string> EMPTY_VARIABLES = {
    "          codep s    1       0                                  0        38",
    "           strs s    1       0    1       1                     0         8",
    "           ints s    1       0    1       1                     0         8",
    "          reals s    1       0    1       1                     0         8",
    "           logs s    1       0    1       1                     0         8",
};
constexpr long long EMPTY_VARIABLE_BYTES = 38 + 4 * 8;

const std::string HEADER = "       Variable T   L1      U1   L2      U2   L3      U3     Size     Bytes";

}  // namespace

TEST_F(MemReport, LevelZeroWritesNothing) {
  CaptureUnit6 log;
  ALLOC1REAL(MODEL_COMMON::X, 1, 10, false, "t", "x");
  EXPECT_EQ(MEM_ALLOCATED(0, "finish"), 0);
  EXPECT_EQ(MEM_ALLOCATED(-3, "finish"), 0);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(MemReport, LevelOneWritesOnlyTheTotalLine) {
  CaptureUnit6 log;
  // Bytes filling one megabyte with the empty variables.
  ALLOC11INT(SEQSEARCH_COMMON::SEQDB, 1, 1048576 - EMPTY_VARIABLE_BYTES, false, "t", "seqdb");
  EXPECT_EQ(MEM_ALLOCATED(1, "finish"), 1048576);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Dynamically allocated memory at          finish [B,kB,MB]:      1048576    1024.000     1.000");
}

TEST_F(MemReport, LevelTwoWritesHeadingTableAndTotal) {
  CaptureUnit6 log;
  ALLOC1CHR(MODEL_COMMON::ATMNAM, 1, 10, false, "t", "atmnam");      // 10 fields of 4 characters
  ALLOC2REAL(ALIGN_COMMON::GAPDST, 0, 11, 0, 11, false, "t", "gapdst");  // declared from 0
  ALLOC3INT(MODEL_COMMON::IDIHRES, 1, 4, 1, 9, 1, 3, false, "t", "idihres");
  ALLOC2LOG(MODEL_COMMON::PICATM, 1, 5, 1, 3, false, "t", "picatm");
  const long long total = MEM_ALLOCATED(2, "  amaxatm ");
  EXPECT_EQ(total, 40 + 576 + 432 + 60 + EMPTY_VARIABLE_BYTES);

  const auto lines = log.lines();
  std::vector<std::string> want = {
      "",
      "Status of dynamic memory allocation in routine: amaxatm",
      HEADER,
      std::string(75, '-'),
      // Report order: the sequence database's code list, ALIGN_COMMON, then
      // MODEL_COMMON's integers, reals, texts and logicals, and the four
      // variable tables last.
      EMPTY_VARIABLES[0],
      "         gapdst R    1      12    1      12                   144       576",
      "        idihres I    1       4    1       9    1       3      108       432",
      "         atmnam S    1      10                                 10        40",
      "         picatm L    1       5    1       3                    15        60",
  };
  want.insert(want.end(), EMPTY_VARIABLES.begin() + 1, EMPTY_VARIABLES.end());
  want.push_back("");
  want.push_back("Dynamically allocated memory at         amaxatm [B,kB,MB]:         1178       1.150     0.001");
  EXPECT_EQ(lines, want);
  EXPECT_EQ(HEADER.size(), 75u);
  for (std::size_t i = 4; i < 13; ++i) EXPECT_EQ(lines[i].size(), 75u) << lines[i];
}

TEST_F(MemReport, LongNamesAndLabelsShowTheirFirstFifteenCharacters) {
  CaptureUnit6 log;
  velk::FArray<int, 1> a;
  ALLOC1INT(a, 1, 3, false, "t", "a");
  EXPECT_EQ(MEM1INT(a, "a_very_long_array_name", 2), 12);
  MEM_ALLOCATED(1, "a_label_longer_than_fifteen");
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 17), "a_very_long_arr I");
  EXPECT_EQ(lines[2].substr(0, 59), "Dynamically allocated memory at a_label_longer_ [B,kB,MB]: ");
}

TEST_F(MemReport, NumbersTooWideForTheirFieldBecomeAsterisks) {
  CaptureUnit6 log;
  velk::FArray<std::int8_t, 1> a;
  ALLOC11INT(a, 1, 10000000, false, "t", "a");
  EXPECT_EQ(MEM11INT(a, "wide", 2), 10000000);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "           wide I    1 *******" + std::string(26, ' ') + " 10000000  10000000");
}

TEST_F(MemReport, VariableTablesAndTheCodeList) {
  CaptureUnit6 log;
  // A string table of 64 records; records 1 to 3 hold lists of 1, 5 and 2.
  static std::vector<ValueListExtent> strs;
  strs.assign(64, ValueListExtent{});
  strs[0] = {true, 1, 1};
  strs[1] = {true, 1, 5};
  strs[2] = {true, 1, 2};
  EXPECT_EQ(mem_table_line(strs, STRING_VALUE_BYTES, "strs", 2), 3640);
  // Record 2 re-declared with one value: the extremes are taken afresh.
  strs[1] = {true, 1, 1};
  EXPECT_EQ(mem_table_line(strs, STRING_VALUE_BYTES, "strs", 2), 3040);
  EXPECT_EQ(mem_table_line({}, OTHER_VALUE_BYTES, "logs", 2), 8);
  EXPECT_EQ(mem_record_line({true, 1, 3}, STRING_VALUE_BYTES, "codep", 2), 488);
  EXPECT_EQ(mem_record_line({}, STRING_VALUE_BYTES, "codep", 2), 38);
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "           strs s    1      64    1       5                   788      3640");
  EXPECT_EQ(lines[1], "           strs s    1      64    1       2                   338      3040");
  EXPECT_EQ(lines[2], "           logs s    1       0    1       1                     0         8");
  EXPECT_EQ(lines[3], "          codep s    1       3                                450       488");
  EXPECT_EQ(lines[4], "          codep s    1       0                                  0        38");

  // In the report: the code list after the database arrays, the four
  // tables of the variable store last, each record counted to the table's
  // capacity.
  using namespace TOP_COMMON;
  ALLOC1CHR(SEQSEARCH_COMMON::CODEP.VAL, 1, 3, false, "t", "codep");
  ALLOC1STRVARS(VARS.STRS.DAT, 1, 64, false, "t", "strs");
  ALLOC1CHR(VARS.STRS.DAT(1).VAL, 1, 1, false, "t", "val");
  ALLOC1CHR(VARS.STRS.DAT(2).VAL, 1, 5, false, "t", "val");
  ALLOC1CHR(VARS.STRS.DAT(3).VAL, 1, 2, false, "t", "val");
  ALLOC1INTVARS(VARS.INTS.DAT, 1, 2, false, "t", "ints");
  ALLOC1INT(VARS.INTS.DAT(1).VAL, 1, 5, false, "t", "val");
  EXPECT_EQ(MEM_ALLOCATED(2, "finish"), 488 + 3640 + (8 + 38 + 20 + 38) + 8 + 8);
  lines = log.lines();
  ASSERT_EQ(lines.size(), 5u + 4 + 5 + 2);
  EXPECT_EQ(lines[9], "          codep s    1       3                                450       488");
  EXPECT_EQ(lines[10], "           strs s    1      64    1       5                   788      3640");
  EXPECT_EQ(lines[11], "           ints s    1       2    1       5                    58       104");
  EXPECT_EQ(lines[12], EMPTY_VARIABLES[3]);
  EXPECT_EQ(lines[13], EMPTY_VARIABLES[4]);

  // Record 2 re-declared with one value: the extremes are taken afresh.
  ALLOC1CHR(VARS.STRS.DAT(2).VAL, 1, 1, false, "t", "val");
  EXPECT_EQ(MEM1STRLIST(VARS.STRS, "strs", 2), 3040);
  EXPECT_EQ(log.lines().back(), "           strs s    1      64    1       2                   338      3040");
}

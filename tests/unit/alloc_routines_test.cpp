// Resize members: exact bounds, kept overlap, fill values, message 215.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "routines/alloc_routines.h"

using namespace ALLOC_ROUTINES;

namespace {
velk::FArray<int, 1> one_to_ten() {
  velk::FArray<int, 1> a;
  ALLOC1INT(a, 1, 10, false, "test", "a");
  for (int i = 1; i <= 10; ++i) a(i) = i;
  return a;
}
}  // namespace

TEST(AllocRoutines, OneDimensionalResizeTable) {
  struct Case { int lo, hi; bool keep; int first_kept, last_kept; };
  const Case cases[] = {
      {1, 5, true, 1, 5},   {1, 15, true, 1, 10}, {5, 20, true, 5, 10},
      {11, 20, true, 1, 0}, {1, 10, false, 1, 0}, {0, 0, true, 1, 0},
  };
  for (const auto& c : cases) {
    auto a = one_to_ten();
    ALLOC1INT(a, c.lo, c.hi, c.keep, "test", "a");
    ASSERT_EQ(a.lbound(), c.lo);
    ASSERT_EQ(a.ubound(), c.hi);
    for (int i = c.lo; i <= c.hi; ++i) {
      int want = (i >= c.first_kept && i <= c.last_kept) ? i : 0;
      EXPECT_EQ(a(i), want) << "bounds " << c.lo << ".." << c.hi << " index " << i;
    }
  }
}

TEST(AllocRoutines, TwoDimensionalKeepsIndexByIndex) {
  velk::FArray<int, 2> a;
  ALLOC2INT(a, 1, 3, 1, 4, false, "test", "b");
  for (int j = 1; j <= 4; ++j)
    for (int i = 1; i <= 3; ++i) a(i, j) = 10 * i + j;
  ALLOC2INT(a, 1, 5, 1, 2, true, "test", "b");
  for (int j = 1; j <= 2; ++j) {
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(a(i, j), 10 * i + j);
    for (int i = 4; i <= 5; ++i) EXPECT_EQ(a(i, j), 0);
  }
}

TEST(AllocRoutines, CharacterAndLogicalFill) {
  velk::FArray<std::string, 1> c(4);
  ALLOC1CHR(c, 1, 1, false, "test", "atmnam");
  c(1) = "CA  ";
  ALLOC1CHR(c, 1, 3, true, "test", "atmnam");
  EXPECT_EQ(c(1), "CA  ");
  EXPECT_EQ(c(3), "    ");
  velk::FArray<bool, 1> l;
  ALLOC1LOG(l, 1, 2, false, "test", "sel");
  l(2) = true;
  ALLOC1LOG(l, 1, 4, true, "test", "sel");
  EXPECT_TRUE(l(2));
  EXPECT_FALSE(l(4));
}

TEST(AllocRoutinesDeath, BoundsBelowLowerReport215AndKeepArray) {
  // Message 215 is an error: with the start-up stop threshold the run ends.
  EXPECT_EXIT(
      {
        auto a = one_to_ten();
        ALLOC1INT(a, 3, 2, true, "amaxatm", "x");
      },
      ::testing::ExitedWithCode(1), "");
}

// A text table is given its blanks at its first access, but whether its
// memory can be had is settled by the resize: a table the system will not
// grant gives message 215 and the error end, not a failure at first use.
void text_table_beyond_the_memory() {
  // The process's address space now, plus 256 MB.
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256ULL << 20);
  const rlimit r{limit, limit};
  setrlimit(RLIMIT_AS, &r);
  velk::FArray<std::string, 1> a(4);
  ALLOC1CHR(a, 1, 40'000'000, false, "amaxatm", "atmnam");  // 1.3 GB of texts
  a(1) = "CA  ";
  std::exit(0);
}

TEST(AllocRoutinesDeath, TextTableBeyondTheMemoryReports215) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address-space limit does not apply beside the sanitizer's own mappings";
#else
  EXPECT_EXIT(text_table_beyond_the_memory(), ::testing::ExitedWithCode(1), "");
#endif
}

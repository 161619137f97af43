// Random number generators: known values of the subtractive generator,
// repeatable streams from the same seed, the documented edge values, and
// the range stops of the shuffled generators.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <vector>

#include "routines/ranlib_routines.h"

using namespace RANLIB_ROUTINES;

namespace {

// n draws of a generator after a restart with the given seed.
template <typename Draw>
std::vector<double> stream(int seed, int n, Draw draw) {
  int idum = seed;
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(draw(idum));
  return out;
}

}  // namespace

TEST(Ranlib, Ran3StartsFromTheSeedAndRestartsOnANegativeOne) {
  int idum = -1;
  const float first = RAN3(idum);
  EXPECT_EQ(idum, 1);
  // Values of the subtractive generator for seed -1 (MBIG 1e9, MSEED 161803398).
  EXPECT_FLOAT_EQ(first, 0.298227348f);
  EXPECT_FLOAT_EQ(RAN3(idum), 0.715119168f);
  EXPECT_FLOAT_EQ(RAN3(idum), 0.033021107f);
  EXPECT_EQ(idum, 1);
  idum = -1;
  EXPECT_EQ(RAN3(idum), first);

  idum = -12345;
  EXPECT_FLOAT_EQ(RAN3(idum), 0.860606660f);
  EXPECT_FLOAT_EQ(RAN3(idum), 0.925464728f);
}

TEST(Ranlib, SameSeedGivesTheSameStream) {
  struct Gen {
    const char* name;
    int seed;
    std::function<double(int&)> draw;
  };
  const std::vector<Gen> gens = {
      {"RAN3", -7, [](int& s) { return RAN3(s); }},
      {"RAN1", -7, [](int& s) { return RAN1(s); }},
      {"RAN2", -7, [](int& s) { return RAN2(s); }},
      {"RAN4", 17, [](int& s) { return RAN4(s); }},
      {"RAN6", -7, [](int& s) { return RAN6(s); }},
      {"RAN21", -7, [](int& s) { return RAN21(s); }},
      {"RAN22", -7, [](int& s) { return RAN22(s, 1.0f, 2.0f, -3.0f, 3.0f); }},
      {"RAN23", -7, [](int& s) { return RAN23(1.5f, s); }},
      {"IRAN1", -7, [](int& s) { return IRAN1(s, 1, 100); }},
      {"IRAN2", 17, [](int& s) { return IRAN2(s, -5, 5); }},
  };
  for (const auto& g : gens) {
    const auto a = stream(g.seed, 500, g.draw);
    const auto b = stream(g.seed, 500, g.draw);
    EXPECT_EQ(a, b) << g.name;
    // Not a constant stream.
    EXPECT_NE(a[0], a[1]) << g.name;
  }
}

TEST(Ranlib, UniformDeviatesLieInTheUnitInterval) {
  for (auto draw : {+[](int& s) { return RAN1(s); }, +[](int& s) { return RAN2(s); },
                    +[](int& s) { return RAN3(s); }, +[](int& s) { return RAN4(s); },
                    +[](int& s) { return RAN6(s); }}) {
    for (double v : stream(-3, 2000, draw)) {
      EXPECT_GE(v, 0.0);
      EXPECT_LT(v, 1.0);
    }
  }
}

TEST(Ranlib, Ran3TakesEverySeedWithoutOverflow) {
  for (int seed : {INT_MIN, INT_MIN + 1, -2000000000, -161803399, -161803398}) {
    int idum = seed;
    for (int i = 0; i < 2000; ++i) {
      const float v = RAN3(idum);
      ASSERT_GE(v, 0.0f) << seed;
      ASSERT_LT(v, 1.0f) << seed;
    }
    EXPECT_EQ(idum, 1);
  }
}

TEST(Ranlib, ShortPeriodGeneratorEdgeValues) {
  int idum = 0;
  EXPECT_EQ(RAN4(idum), 28411.0f / 134456.0f);
  EXPECT_EQ(idum, 28411);
  idum = 0;
  EXPECT_EQ(IRAN2(idum, 1, 10), 3);
  EXPECT_EQ(idum, 28411);
  // A wide range is formed without overflow.
  idum = 0;
  EXPECT_EQ(IRAN2(idum, 0, 999999), static_cast<int>(28411LL * 1000000 / 134456));
  // A large seed stays within the generator's range.
  idum = INT_MAX;
  RAN4(idum);
  EXPECT_GE(idum, 0);
  EXPECT_LT(idum, 134456);
  // A negative seed (the scripts' default is one) still gives [0, 1).
  for (int seed : {-1, -8123, -134455, INT_MIN + 1}) {
    idum = seed;
    const float v = RAN4(idum);
    EXPECT_GE(v, 0.0f) << seed;
    EXPECT_LT(v, 1.0f) << seed;
    EXPECT_GE(idum, 0) << seed;
  }
}

TEST(Ranlib, ClampsAndSingleValueRanges) {
  int idum = -11;
  for (int i = 0; i < 50; ++i) EXPECT_EQ(RAN22(idum, 0.0f, 5.0f, 0.25f, 0.25f), 0.25f);
  for (int i = 0; i < 200; ++i) {
    const float g = RAN22(idum, 0.0f, 5.0f, -1.0f, 1.0f);
    EXPECT_GE(g, -1.0f);
    EXPECT_LE(g, 1.0f);
  }
  idum = -11;
  for (int i = 0; i < 50; ++i) EXPECT_EQ(IRAN1(idum, 4, 4), 4);
  for (int i = 0; i < 500; ++i) {
    const int k = IRAN1(idum, -3, 3);
    EXPECT_GE(k, -3);
    EXPECT_LE(k, 3);
  }
}

TEST(Ranlib, GaussianDeviatesHaveTheirMeanAndSpread) {
  for (auto draw : {+[](int& s) { return RAN21(s); }, +[](int& s) { return RAN23(1.0f, s); }}) {
    const auto v = stream(-5, 20000, draw);
    double sum = 0, sq = 0;
    for (double x : v) {
      sum += x;
      sq += x * x;
    }
    const double mean = sum / v.size();
    EXPECT_NEAR(mean, 0.0, 0.05);
    EXPECT_NEAR(std::sqrt(sq / v.size() - mean * mean), 1.0, 0.05);
  }
}

TEST(RanlibFreshProcessTest, Ran6WithSeedZeroReturnsItsFirstTableValueThenZero) {
  // Seed 0 can only start the generator on its first call, so the check runs
  // in a fresh process of its own and reports through its exit status.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int idum = 0;
        bool ok = RAN6(idum) == 28411.0f / 134456.0f;
        for (int i = 0; i < 10; ++i) ok = ok && RAN6(idum) == 0.0f;
        std::exit(ok && idum == 0 ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RanlibDeathTest, UnsuitableSeedsEndInTheRangeStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A first seed above the additive constant drives the remainders
  // negative, and the shuffle index leaves the table.
  EXPECT_EXIT(
      {
        int idum = 100000;
        for (int i = 0; i < 100; ++i) RAN1(idum);
      },
      ::testing::ExitedWithCode(1), "ran1__E>");
  EXPECT_EXIT(
      {
        int idum = 200000;
        for (int i = 0; i < 100; ++i) RAN2(idum);
      },
      ::testing::ExitedWithCode(1), "ran2__E>");
  EXPECT_EXIT(
      {
        int idum = 200000;
        for (int i = 0; i < 100; ++i) IRAN1(idum, 1, 10);
      },
      ::testing::ExitedWithCode(1), "iran1__E>");
}

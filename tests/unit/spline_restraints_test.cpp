// Tests of the cubic-spline restraints: the grid a restraint gets (range,
// point count, minimum, capacity, spacing), the spline through it (periodic
// for a dihedral, also when completed after reading), the
// in-place conversion of the last restraint, and the command's selection
// bookkeeping and plot files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "commands/make_restraints_module.h"
#include "commands/read_restraints_module.h"
#include "commands/spline_restraints_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "io_test_support.h"
#include "routines/alloc_routines.h"
#include "routines/e_spline_module.h"
#include "routines/io_routines.h"
#include "routines/objective_function_routines.h"

namespace {

namespace R = RESTR_COMMON;
namespace M = MODEL_COMMON;
namespace S = SPLINE_RESTRAINTS_MODULE;
namespace OF = OBJECTIVE_FUNCTION_ROUTINES;

const OF::NonBondedSettings kNB = {6.5f, 7.5f, 1.0f, 6.5f, 7.5f, 1.0f, 332.0f};

class Splines : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);
    R::NPHYCNS = RESTRAINT_CONSTANTS::MPHYCNS;
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 10, 10, 1.0f, 1, ALLOC_ROUTINES::PairShellKeywords{});
    M::NATM = M::NATMP = 2;
    M::NRES = 1;
    for (int i = 1; i <= 2; ++i) {
      M::IRESATM(i) = 1;
      M::X(i) = static_cast<float>(i);
      M::Y(i) = M::Z(i) = 0.0f;
    }
    M::RESNAM(1) = "GLY ";
    ALLOC_ROUTINES::UPDATE_MAXCNS(0, 0);
    R::NCSR = R::NICSR = R::NATMCNS = R::NPRMCNS = 0;
  }
  void TearDown() override {
    R::NCSR = R::NICSR = R::NATMCNS = R::NPRMCNS = 0;
    M::NATM = M::NATMP = M::NRES = 0;
    IoTest::TearDown();
  }
  // Appends a restraint on atoms 1, 2, 1, ... as many as the feature takes.
  static int add(int form, int nmod, int feat, int group, std::vector<float> prm) {
    const int atoms[4] = {1, 2, 1, 2};
    const int n = feat == 7 ? 1 : feat == 2 ? 3 : feat == 3 ? 4 : 2;
    EXPECT_TRUE(MAKE_RESTRAINTS_MODULE::append_restraint(std::span<const int>(atoms, n), prm, form, nmod, feat,
                                                         group));
    return R::NCSR;
  }
  static std::vector<float> params(int i) {
    return {R::PCSR.data() + R::IPCSR(i) - 1, R::PCSR.data() + R::IPCSR(i) - 1 + R::ITCSR(6, i)};
  }
};

// A position inside the range but far beyond the grid falls in the last
// interval: it is clamped before it becomes an interval number, which its
// own value would overflow.
TEST(SplineInterval, FarPositionsTakeTheEndIntervals) {
  const std::vector<float> y{0.0f, 1.0f, 4.0f}, y2{0.0f, 0.0f, 0.0f};
  for (float x : {10.0f, 1e12f, 1e15f})
    EXPECT_FLOAT_EQ(E_SPLINE_MODULE::DSPLINT<float>(y, y2, 3, x, 0.0f, std::numeric_limits<float>::max(), 1.0f, 0.0f,
                                                    0.0f),
                    3.0f)
        << x;
}

TEST_F(Splines, GridOfARestraint) {
  struct Case {
    const char* what;
    int form, feat;
    std::vector<float> prm;
    int min_points, capacity;
    float h;
    bool ok;
    int n;
    float xmin, xmax;
    int message;  // written instead when not ok
  };
  const float pi = 3.1415927f;
  const Case cases[] = {
      {"harmonic distance clamped at 0", 3, 1, {1.5f, 0.5f}, 5, 400, 0.5f, true, 9, 0.0f, 4.0f, 0},
      {"a larger minimum lengthens the grid", 3, 1, {1.5f, 0.5f}, 20, 400, 0.5f, true, 20, 0.0f, 9.5f, 0},
      {"angles run from -pi past pi", 3, 2, {1.0f, 0.1f}, 5, 400, 0.5f, true, 14, -pi, -pi + 13 * 0.5f, 0},
      {"two Gaussians from the lower to the upper component", 4, 1, {0.5f, 0.5f, 3.0f, 5.0f, 0.5f, 0.25f}, 5, 400,
       0.5f, true, 12, 1.0f, 6.5f, 0},
      {"more than 197 points", 3, 1, {50.0f, 10.0f}, 5, 400, 0.1f, false, 0, 0, 0, 459},
      {"no spacing", 3, 1, {1.5f, 0.5f}, 5, 400, 0.0f, false, 0, 0, 0, 947},
      {"a negative spacing", 3, 1, {1.5f, 0.5f}, 5, 400, -0.5f, false, 0, 0, 0, 947},
      {"a lower bound has no range", 1, 1, {1.5f, 0.5f}, 5, 400, 0.5f, false, 0, 0, 0, 202},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int i = add(c.form, c.form == 4 ? 2 : 1, c.feat, 1, c.prm);
    std::vector<float> p(static_cast<std::size_t>(c.capacity));
    int n = 0;
    float xmin = 0, xmax = 0;
    const int before = c.message ? count_msg(c.message) : 0;
    ASSERT_EQ(S::CRSPLINE(i, p, n, xmin, xmax, kNB, 4.0f, c.min_points, c.h), c.ok);
    if (!c.ok) {
      EXPECT_EQ(count_msg(c.message) - before, 1);
      continue;
    }
    EXPECT_EQ(n, c.n);
    EXPECT_FLOAT_EQ(xmin, c.xmin);
    EXPECT_NEAR(xmax, c.xmax, 1e-5f);
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], xmin);
    EXPECT_EQ(p[2], xmax);
    EXPECT_EQ(p[3], c.h);
    // The tabulated values are the old term at the grid points; the
    // spline's second derivatives vanish at both ends.
    const float value[1] = {xmin + c.h};
    EXPECT_FLOAT_EQ(p[7], OF::FEATPDF(1.0f, value, 1, c.form, R::ITCSR(2, i), c.feat, params(i),
                                      R::ITCSR(6, i), kNB[0], kNB[1], kNB[2], kNB[3], kNB[4], kNB[5], kNB[6]));
    EXPECT_EQ(p[static_cast<std::size_t>(6 + n)], 0.0f);
    EXPECT_EQ(p[static_cast<std::size_t>(5 + 2 * n)], 0.0f);
  }
}

// A dihedral's spline is periodic over one turn: its value, slope and
// curvature agree at -pi and pi, where the trans rotamer sits; a natural
// spline on a grid past pi would meet its other end with a jump.
TEST_F(Splines, ADihedralGetsAPeriodicSplineOverOneTurn) {
  const float pi = 3.1415927f;
  struct Case {
    const char* what;
    int form, nmod;
    std::vector<float> prm;
    float h;
    int min_points, n;
  };
  const Case cases[] = {
      {"one Gaussian on trans", 4, 1, {1.0f, 3.05f, 0.35f}, 0.2f, 5, 32},
      {"two Gaussians, the spacing rounded to fit the turn", 4, 2, {0.6f, 0.4f, -1.1f, 2.9f, 0.3f, 0.5f}, 0.25f, 5,
       26},
      {"a threefold cosine with the minimum count deciding", 7, 3, {0.3f, 1.5f}, 1.0f, 25, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int i = add(c.form, c.nmod, 3, 1, c.prm);
    std::vector<float> p(400);
    int n = 0;
    float xmin = 0, xmax = 0;
    ASSERT_TRUE(S::CRSPLINE(i, p, n, xmin, xmax, kNB, 4.0f, c.min_points, c.h));
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(xmin, -pi);
    EXPECT_EQ(xmax, pi);
    EXPECT_NEAR(p[3] * static_cast<float>(n - 1), 2.0f * pi, 1e-5f);
    const std::span<const float> y(p.data() + 6, static_cast<std::size_t>(n));
    const std::span<const float> y2(p.data() + 6 + n, static_cast<std::size_t>(n));
    EXPECT_EQ(y[0], y[static_cast<std::size_t>(n - 1)]);
    EXPECT_FLOAT_EQ(y2[0], y2[static_cast<std::size_t>(n - 1)]);
    EXPECT_NEAR(p[4], p[5], 1e-4f * (1.0f + std::fabs(p[4])));
    // Value and slope just either side of 180 degrees agree, and the spline
    // follows the term between grid points.
    auto value = [&](float x) { return E_SPLINE_MODULE::SPLINT<float>(y, y2, n, x, xmin, xmax, p[3], p[4], p[5]); };
    auto slope = [&](float x) { return E_SPLINE_MODULE::DSPLINT<float>(y, y2, n, x, xmin, xmax, p[3], p[4], p[5]); };
    const float e = 1e-3f;
    EXPECT_NEAR(value(pi - e), value(-pi + e), 2.0f * e * (1.0f + std::fabs(slope(pi - e))));
    EXPECT_NEAR(slope(pi - e), slope(-pi + e), 0.02f * (1.0f + std::fabs(slope(pi - e))));
    for (float x = -pi + 0.5f * p[3]; x < pi; x += 7.0f * p[3]) {
      const float v[1] = {x};
      const float exact = OF::FEATPDF(1.0f, v, 1, c.form, c.nmod, 3, params(i), R::ITCSR(6, i), kNB[0], kNB[1],
                                      kNB[2], kNB[3], kNB[4], kNB[5], kNB[6]);
      EXPECT_NEAR(value(x), exact, 0.05f * (1.0f + std::fabs(exact))) << x;
    }
  }
  // The periodic spline of one period of a sine has the sine's curvature.
  const int n = 41;
  const float h = 2.0f * pi / static_cast<float>(n - 1);
  std::vector<float> y(n), y2(n);
  for (int k = 0; k < n; ++k) y[static_cast<std::size_t>(k)] = std::sin(-pi + static_cast<float>(k) * h);
  y[n - 1] = y[0];
  S::MKSPLINE_PERIODIC(h, y, n, y2);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(y2[static_cast<std::size_t>(k)], -y[static_cast<std::size_t>(k)], 5e-3f) << k;
}

// Splines read from a file are completed the same way: periodic for a
// dihedral over one turn, natural otherwise.
TEST_F(Splines, CompletionOfAReadSplineIsPeriodicOnlyForADihedralTurn) {
  const float pi = 3.1415927f;
  const int n = 13;
  const float h = 2.0f * pi / 12.0f;
  struct Case {
    const char* what;
    int feat;
    float xmin, xmax;
    bool periodic;
  };
  const Case cases[] = {
      {"dihedral over one turn", 3, -pi, pi, true},
      {"dihedral grid past pi", 3, -pi, -pi + 13.0f * h, false},
      {"a distance on the same grid", 1, -pi, pi, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> p(6 + 2 * n, -1.0f);
    p[0] = 1.0f;
    p[1] = c.xmin;
    p[2] = c.xmax;
    p[3] = (c.xmax - c.xmin) / static_cast<float>(n - 1);
    for (int k = 0; k < n; ++k) p[static_cast<std::size_t>(6 + k)] = std::cos(c.xmin + static_cast<float>(k) * p[3]);
    p[static_cast<std::size_t>(5 + n)] = p[6] + 1e-5f;  // as a file rounds it
    int nprm = 6 + n, npar = 6 + n;
    READ_RESTRAINTS_MODULE::TOSPL(p, 6 + 2 * n, 10, nprm, n, npar, c.feat);
    EXPECT_EQ(npar, 6 + 2 * n);
    const float first = p[static_cast<std::size_t>(6 + n)], last = p[static_cast<std::size_t>(5 + 2 * n)];
    if (c.periodic) {
      EXPECT_NEAR(first, 1.0f, 0.03f);  // cos'' = -cos, 1 at -pi
      EXPECT_FLOAT_EQ(first, last);
      EXPECT_NEAR(p[4], p[5], 1e-4f);
    } else {
      EXPECT_EQ(first, 0.0f);
      EXPECT_EQ(last, 0.0f);
    }
  }
}

TEST_F(Splines, TwoPointsGiveAStraightLine) {
  const float y[2] = {1.0f, 3.0f};
  float y2[2] = {5.0f, 5.0f};
  S::MKSPLINE(0.5f, y, 2, y2);
  EXPECT_EQ(y2[0], 0.0f);
  EXPECT_EQ(y2[1], 0.0f);
  EXPECT_FLOAT_EQ(E_SPLINE_MODULE::DSPLINT<float>(y, y2, 2, 0.2f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f), 4.0f);
}

TEST_F(Splines, ASplineIsResampledOverItsOwnGrid) {
  const int i = add(3, 1, 1, 1, {1.5f, 0.5f});
  std::vector<float> p(400);
  int n = 0;
  float lo = 0, hi = 0;
  ASSERT_TRUE(S::CRSPLINE(i, p, n, lo, hi, kNB, 4.0f, 5, 0.5f));
  const int s = add(10, n, 1, 1, std::vector<float>(p.begin(), p.begin() + 2 * n + 6));
  std::vector<float> q(400);
  int m = 0;
  ASSERT_TRUE(S::CRSPLINE(s, q, m, lo, hi, kNB, 4.0f, 5, 0.5f));
  EXPECT_EQ(m, n + 1);  // the stored end point plus one spacing
  EXPECT_EQ(lo, 0.0f);
  for (int j = 7; j <= 6 + n; ++j) EXPECT_NEAR(q[j - 1], p[j - 1], 1e-5f) << j;
}

TEST_F(Splines, TheLastRestraintIsConvertedInPlace) {
  add(3, 1, 7, 1, {1.0f, 2.0f});  // an earlier restraint stays as it was
  const int i = add(4, 2, 1, 9, {0.5f, 0.5f, 3.0f, 5.0f, 0.5f, 0.25f});
  const int first = R::IPCSR(i), atoms = R::IATM(i);
  // A full parameter list grows for the spline.
  DYNAMIC_ALLOCATION_COMMON::MPRMCNS = R::NPRMCNS;
  ALLOC_ROUTINES::AMPRMCNS(0, R::NPRMCNS, R::PCSR);
  ASSERT_TRUE(S::SPLINELAST(i, kNB, 4.0f, 5, 400, 0.5f));
  EXPECT_GE(DYNAMIC_ALLOCATION_COMMON::MPRMCNS, R::NPRMCNS);
  EXPECT_EQ(R::ITCSR(1, i), 10);
  EXPECT_EQ(R::ITCSR(2, i), 12);
  EXPECT_EQ(R::ITCSR(3, i), 1);
  EXPECT_EQ(R::ITCSR(4, i), 9);
  EXPECT_EQ(R::ITCSR(6, i), 30);
  EXPECT_EQ(R::IPCSR(i), first);
  EXPECT_EQ(R::IATM(i), atoms);
  EXPECT_EQ(R::NPRMCNS, first - 1 + 30);
  EXPECT_EQ(params(1), (std::vector<float>{1.0f, 2.0f}));
  // Unconvertible: the restraint is left as it was.
  const int b = add(1, 1, 1, 5, {3.0f, 1.0f});
  ASSERT_FALSE(S::SPLINELAST(b, kNB, 4.0f, 5, 400, 0.5f));
  EXPECT_EQ(R::ITCSR(1, b), 1);
  EXPECT_EQ(params(b), (std::vector<float>{3.0f, 1.0f}));
}

// The command on a store of mixed restraints.
TEST_F(Splines, CommandReplacesTheSelectedRestraintsOfTheKind) {
  const int harmonic = add(3, 1, 1, 1, {1.5f, 0.5f});
  const int other_group = add(3, 1, 1, 2, {1.5f, 0.5f});
  const int bound = add(1, 1, 1, 5, {3.0f, 1.0f});
  const int harmonic2 = add(3, 1, 1, 1, {2.5f, 0.2f});
  S::Settings s;
  s.kind[0] = 3;
  s.kind[1] = 1;
  s.kind[2] = 1;
  OF::RunSettings run;
  S::SPLINE_RESTRAINTS(s, run);
  EXPECT_EQ(R::NCSR, 6);
  // Unconverted restraints in their order, then the splines in conversion order.
  ASSERT_EQ(R::NICSR, 4);
  EXPECT_EQ(std::vector<int>(R::INDCSR.data(), R::INDCSR.data() + 4),
            (std::vector<int>{other_group, bound, 5, 6}));
  EXPECT_EQ(R::ITCSR(1, 5), 10);
  EXPECT_EQ(R::INDATM(R::IATM(5)), 1);
  EXPECT_EQ(R::ITCSR(6, 6), 2 * R::ITCSR(2, 6) + 6);
  EXPECT_EQ(count_msg(463), 1);
  EXPECT_EQ(count_msg(247), 0);
  EXPECT_FALSE(std::filesystem::exists("spl.S00010001"));
  (void)harmonic;
  (void)harmonic2;
  // No restraint of the kind, or no usable spacing: nothing changes.
  s.kind[0] = 7;
  S::SPLINE_RESTRAINTS(s, run);
  s.kind[0] = 3;
  s.kind[2] = 2;
  s.h = 0.0f;
  S::SPLINE_RESTRAINTS(s, run);
  EXPECT_EQ(count_msg(947), 1);
  EXPECT_EQ(R::NCSR, 6);
  EXPECT_EQ(R::NICSR, 4);
}

TEST_F(Splines, PlotFilesContinueTheCounterAndAFileThatCannotBeOpenedIsSkipped) {
  add(3, 1, 1, 1, {1.5f, 0.5f});
  add(3, 1, 1, 1, {1.5f, 0.5f});
  S::Settings s;
  s.plot = true;
  OF::RunSettings run;
  const int first = S::plot_counter() + 1;
  auto name = [](const char* root, int k) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "spl.%s%04d0001", root, k);
    return std::string(buf);
  };
  // The second restraint's grid file name is taken by a directory.
  std::filesystem::create_directory(name("S", first + 1));
  S::SPLINE_RESTRAINTS(s, run);
  EXPECT_EQ(R::NICSR, 2);
  EXPECT_EQ(R::ITCSR(1, 4), 10);
  EXPECT_EQ(count_msg(948), 1);
  std::ifstream grid(name("S", first));
  std::string caption;
  std::getline(grid, caption);
  EXPECT_EQ(caption, "#CAPTION_TEXT    1   3   1   1   1     1    2 GLY ");
  std::vector<std::string> rows;
  for (std::string l; std::getline(grid, l);) rows.push_back(l);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0].substr(0, 14), "   1   0.00000");
  EXPECT_EQ(rows[8].substr(0, 14), "   9   4.00000");
  int fine = 0;
  std::ifstream f(name("I", first + 1));
  for (std::string l; std::getline(f, l);) ++fine;
  EXPECT_EQ(fine, 200);
  // A second command goes on with the numbering.
  s.kind[0] = 10;
  S::SPLINE_RESTRAINTS(s, run);
  EXPECT_EQ(S::plot_counter(), first + 3);
  EXPECT_TRUE(std::filesystem::exists(name("I", first + 3)));
}

}  // namespace

// Tests of the kernels of template-derived restraints: template weights,
// class weights, the distance-deviation polynomials, the thinning of
// multi-component restraints and the three builders on the shared store.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "commands/template_restraints_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/equiv_common.h"
#include "definitions/residues_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/restr_common.h"
#include "definitions/sigma_common.h"
#include "io_test_support.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/template_restraint_routines.h"
#include "support/fixed_array.h"
#include "support/fixed_text.h"

namespace {

namespace R = RESTR_COMMON;
namespace RR = RESTRAINT_ROUTINES;
using velk::FArray;

class TemplateKernels : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);  // errors are counted, the run goes on
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 10, 0, 1.0f, 1, ALLOC_ROUTINES::PairShellKeywords{});
    ALLOC_ROUTINES::UPDATE_MAXCNS(0, 0);
    R::NCSR = R::NICSR = R::NATMCNS = R::NPRMCNS = 0;
    F = velk::fixed2<float>(4, RR::NFCOL);
    P = velk::fixed2<float>(4, RR::MAXCLS);
  }
  void TearDown() override {
    R::NCSR = R::NICSR = R::NATMCNS = R::NPRMCNS = 0;
    IoTest::TearDown();
  }
  // Row j of the feature table: distance, accessibility, identity, mean gap
  // distance, local similarity, the two gap distances.
  void row(int j, float dist, float acc, float id, float gap, float loc) {
    const float v[7] = {dist, acc, id, gap, loc, gap, gap};
    for (int c = 1; c <= 7; ++c) F(j, c) = v[c - 1];
  }
  std::vector<float> params(int i) {
    const int first = R::IPCSR(i);
    return {&R::PCSR(first), &R::PCSR(first) + R::ITCSR(6, i)};
  }
  FArray<float, 2> F, P;
};

TEST_F(TemplateKernels, TemplateWeightsFollowTheirPolynomialsAndNormalise) {
  std::vector<float> w(2);
  const std::vector<float> id = {0.5f, 1.0f};
  RR::WGHTS1(id, w, 2);
  const float a = 3.264654f * 0.25f + 0.5f, b = 3.264654f + 1.0f;
  EXPECT_NEAR(w[0], a / (a + b), 1e-6);
  EXPECT_NEAR(w[1], b / (a + b), 1e-6);

  const std::vector<float> loc = {0.0f, 1.0f};
  RR::WGHTS1L(loc, w, 2);
  const float c = 1.0f + 0.033123f, d = std::exp(-4.983197f) + 0.033123f;
  EXPECT_NEAR(w[0], c / (c + d), 1e-6);
  EXPECT_NEAR(w[1], d / (c + d), 1e-6);

  std::vector<float> one(1);
  RR::WGHTS1(std::vector<float>{0.3f}, one, 1);
  EXPECT_FLOAT_EQ(one[0], 1.0f);
  RR::WGHTS1L(std::vector<float>{0.3f}, one, 1);
  EXPECT_FLOAT_EQ(one[0], 1.0f);
  EXPECT_EQ(count_msg(396), 0);

  // Zero identities stay zero weights; no template at all is reported too.
  RR::WGHTS1(std::vector<float>{0.0f, 0.0f}, w, 2);
  EXPECT_EQ(w, (std::vector<float>{0.0f, 0.0f}));
  RR::WGHTS1L({}, {}, 0);
  EXPECT_EQ(count_msg(396), 2);
  // A negative identity would give a negative weight: it is clamped.
  RR::WGHTS1(std::vector<float>{-0.2f, 0.5f}, w, 2);
  EXPECT_EQ(count_msg(395), 1);
  EXPECT_FLOAT_EQ(w[0], 0.0f);
  EXPECT_FLOAT_EQ(w[1], 1.0f);
}

TEST_F(TemplateKernels, ClassWeightsAreTemplateWeightedOrTheLibrarys) {
  P(1, 1) = 0.2f, P(1, 2) = 0.8f;
  P(2, 1) = 0.6f, P(2, 2) = 0.4f;
  const std::vector<float> t = {0.25f, 0.75f}, w0 = {0.9f, 0.1f};
  std::vector<float> W(2);
  RR::WEIGHTS2(W, t, P, 2, w0, 2);
  EXPECT_NEAR(W[0], 0.25f * 0.2f + 0.75f * 0.6f, 1e-6);
  EXPECT_NEAR(W[1], 0.25f * 0.8f + 0.75f * 0.4f, 1e-6);
  RR::WEIGHTS2(W, {}, P, 0, w0, 2);
  EXPECT_EQ(W, w0);
}

TEST_F(TemplateKernels, DeviationPolynomialTakesItsTermsInOrder) {
  const std::vector<float> x = {2.0f, 3.0f};
  std::vector<float> c(15);
  for (int k = 0; k < 15; ++k) c[k] = static_cast<float>(k + 1);
  struct Case {
    int na;
    float value;
    int msg;
  } cases[] = {
      {3, 1 + 2 * 2 + 3 * 3, 0},
      // quadratic: x1x1, x1x2, x2x2 with coefficients 4, 5, 6
      {6, 1 + 4 + 9 + 4 * 4 + 5 * 6 + 6 * 9, 0},
      // cubic: x1^3, x1^2x2, x1x2^2, x2^3 with 7..10
      {10, 1 + 4 + 9 + 16 + 30 + 54 + 7 * 8 + 8 * 12 + 9 * 18 + 10 * 27, 0},
      // a count between the totals: only the coefficients present are used
      {4, 1 + 4 + 9 + 4 * 4, 1},
  };
  for (const auto& cs : cases) {
    const int before = count_msg(399);
    EXPECT_FLOAT_EQ(RR::STDEV(x, 2, c, cs.na), cs.value) << cs.na;
    EXPECT_EQ(count_msg(399) - before, cs.msg) << cs.na;
  }
}

TEST_F(TemplateKernels, DistanceDeviationsByModel) {
  namespace SG = SIGMA_COMMON;
  // Model 1: three variables, linear; model 3: four variables, linear.
  SG::NX(1) = 3, SG::NA(1) = 4;
  const float a1[4] = {0.5f, 1.0f, 2.0f, 3.0f};
  for (int k = 0; k < 4; ++k) SG::A(k + 1, 1) = a1[k];
  SG::NX(3) = 4, SG::NA(3) = 5;
  const float a3[5] = {0.1f, 1.0f, 0.0f, 0.0f, 0.0f};
  for (int k = 0; k < 5; ++k) SG::A(k + 1, 3) = a3[k];
  RR::SD_COEFFICIENTS sd;
  sd.a[0] = 0.2f, sd.a[1] = 2.0f;
  sd.b[0] = 0.05f, sd.b[1] = 0.1f, sd.b[2] = 3.0f;
  row(1, 10.0f, 50.0f, 0.4f, 0.0f, 0.0f);   // a gap next to the residue
  row(2, 10.0f, 50.0f, 0.4f, 30.0f, 0.0f);  // far from gaps
  std::vector<float> S(3, -1.0f);

  ASSERT_TRUE(RR::STDEVS(F, S, 1, 2, 1, sd));
  const float p = 0.5f + 0.4f + 2.0f * 0.5f + 3.0f * 1.0f;
  EXPECT_FLOAT_EQ(S[0], -1.0f);  // the offset leaves the first element
  EXPECT_NEAR(S[1], 0.2f + 2.0f * (p + 2.4f), 1e-5);
  EXPECT_NEAR(S[2], 0.2f + 2.0f * p, 1e-5);

  ASSERT_TRUE(RR::STDEVS(F, S, 0, 2, 3, sd));
  // The mean gap distance enters as 0.1 min(c4, 20); the gap term counts twice.
  EXPECT_NEAR(S[0], 0.2f + 2.0f * (0.1f + 2.4f) + 2 * (0.05f + 0.1f * 3.0f), 1e-5);
  EXPECT_NEAR(S[1], 0.2f + 2.0f * (0.1f + 2.0f) + 2 * 0.05f, 1e-5);

  sd.a[0] = 0.0f;
  ASSERT_TRUE(RR::STDEVS(F, S, 0, 2, 7, sd));
  EXPECT_FLOAT_EQ(S[0], 0.001f);  // the floor
  EXPECT_FLOAT_EQ(S[1], 0.001f);

  S.assign(3, -1.0f);
  EXPECT_FALSE(RR::STDEVS(F, S, 0, 2, 8, sd));
  EXPECT_EQ(count_msg(235), 1);
  EXPECT_FLOAT_EQ(S[0], -1.0f);

  EXPECT_TRUE(RR::ACCEPT2(std::vector<float>{9.0f, 8.0f}, 2, 8.0f));
  EXPECT_FALSE(RR::ACCEPT2(std::vector<float>{9.0f, 8.5f}, 2, 8.0f));
  EXPECT_FALSE(RR::ACCEPT2({}, 0, 8.0f));
}

// The shipped library's models 3-6 are model 1 with the gap distance as a
// further variable: with the gap terms at 0 they give model 1's deviations
// bit for bit, whatever the gap distance, so that DISTANCE_STDEV_GAPS is
// all that a job choosing one of them changes.
TEST_F(TemplateKernels, ShippedGapModelsKeepModelOnesDeviations) {
  namespace SG = SIGMA_COMMON;
  RDLIB_ROUTINES::RDAMOD(11, std::string(VELK_LIB_DIR) + "/modprm.lib", SG::NX, SG::NA, SG::A, SG::NMOD,
                         MOST_CONSTANTS::MAXNA, MOST_CONSTANTS::MAXNX, MOST_CONSTANTS::MAXAMOD);
  ASSERT_EQ(SG::NMOD, 7);
  RR::SD_COEFFICIENTS sd;
  sd.a[0] = 0.7071068f, sd.a[1] = 1.4142136f;
  const float identities[] = {0.18f, 0.27f, 0.45f, 0.8f, 1.0f};
  const float gaps[] = {0.0f, 1.0f, 4.0f, 30.0f};
  for (float id : identities) {
    for (int j = 1; j <= 4; ++j) row(j, 3.0f + 2.0f * j, 20.0f * j, id, gaps[j - 1], 0.0f);
    std::vector<float> one(4), other(4);
    ASSERT_TRUE(RR::STDEVS(F, one, 0, 4, 1, sd));
    for (int m = 3; m <= 6; ++m) {
      ASSERT_TRUE(RR::STDEVS(F, other, 0, 4, m, sd));
      for (int j = 0; j < 4; ++j) EXPECT_EQ(other[j], one[j]) << "model " << m << ", identity " << id << ", row " << j;
    }
    // The gap terms widen the rows near a gap only: 0.2 A for each residue
    // under five, for each atom of the pair.
    sd.b[1] = 0.2f, sd.b[2] = 5.0f;
    ASSERT_TRUE(RR::STDEVS(F, other, 0, 4, 3, sd));
    EXPECT_NEAR(other[0] - one[0], 2.0f, 1e-5f);
    EXPECT_NEAR(other[1] - one[1], 1.6f, 1e-5f);
    EXPECT_NEAR(other[2] - one[2], 0.4f, 1e-5f);
    EXPECT_EQ(other[3], one[3]);
    sd.b[1] = sd.b[2] = 0.0f;
  }
  EXPECT_EQ(count_msg(399), 0);  // every model has all its coefficients
}

TEST_F(TemplateKernels, ThinningOfGaussians) {
  const float U = ALGEBRA_ROUTINES::UNDEF_R;
  struct Case {
    const char* what;
    std::vector<float> prm;  // W(n), M(n), S(n)
    float c;
    int form, nmod;
    std::vector<float> out;
  } cases[] = {
      {"equal components merge into a harmonic one", {0.5f, 0.5f, 3.0f, 3.00005f, 1.0f, 1.0f}, 0.01f, 3, 1,
       {3.0f, 1.0f}},
      {"weight 1e-4 goes", {0.0001f, 0.9999f, 1.0f, 2.0f, 0.5f, 0.5f}, 0.0f, 3, 1, {2.0f, 0.5f}},
      {"a ratio equal to the cutoff stays, renormalised", {0.5f, 0.25f, 0.1f, 1.0f, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f}, 0.5f,
       4, 2, {2.0f / 3, 1.0f / 3, 1.0f, 2.0f, 0.1f, 0.2f}},
      {"an undefined mean goes", {0.3f, 0.3f, 0.4f, U, 2.0f, 3.0f, 0.1f, 0.2f, 0.3f}, 0.0f, 4, 2,
       {3.0f / 7, 4.0f / 7, 2.0f, 3.0f, 0.2f, 0.3f}},
      {"all survive: nothing changes", {0.3f, 0.3f, 1.0f, 2.0f, 0.1f, 0.2f}, 0.0f, 4, 2,
       {0.3f, 0.3f, 1.0f, 2.0f, 0.1f, 0.2f}},
  };
  for (auto& cs : cases) {
    const int n = static_cast<int>(cs.prm.size()) / 3;
    std::vector<int> desc = {4, n, 1, 9, 2, 3 * n, 0};
    RR::CMPRCSR(desc, cs.prm, 3 * n, cs.c);
    EXPECT_EQ(desc[0], cs.form) << cs.what;
    EXPECT_EQ(desc[1], cs.nmod) << cs.what;
    ASSERT_EQ(desc[5], static_cast<int>(cs.out.size())) << cs.what;
    for (std::size_t k = 0; k < cs.out.size(); ++k) EXPECT_NEAR(cs.prm[k], cs.out[k], 1e-6) << cs.what << " " << k;
  }

  // Bivariate: a single survivor keeps form 9 and six parameters.
  std::vector<float> b = {0.9f, 0.00005f, 1.0f, 2.0f, 3.0f, 4.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, -0.5f};
  std::vector<int> desc = {9, 2, 4, 25, 8, 12, 4};
  RR::CMPRCSR2(desc, b, 12, 0.0f);
  EXPECT_EQ(desc[0], 9);
  EXPECT_EQ(desc[1], 1);
  EXPECT_EQ(desc[5], 6);
  const std::vector<float> kept = {1.0f, 1.0f, 2.0f, 0.1f, 0.2f, 0.5f};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(b[k], kept[k], 1e-6) << k;
}

TEST_F(TemplateKernels, DistanceBuilderMergesIdenticalTemplatesAndRemovesEmptyRestraints) {
  namespace SG = SIGMA_COMMON;
  RR::SD_COEFFICIENTS sd;
  sd.a[0] = 0.7f;
  // Two identical templates: one harmonic restraint with their distance.
  row(1, 5.5f, 10.0f, 0.6f, 10.0f, 0.0f);
  row(2, 5.5f, 10.0f, 0.6f, 10.0f, 0.0f);
  ASSERT_TRUE(RR::ADDCC2(9, false, 7, 3, 8, F, 2, sd));
  EXPECT_EQ(R::ITCSR(1, 1), 4);
  EXPECT_EQ(R::NPRMCNS, 6);
  bool kept = false;
  RR::RMBASIS(0.01f, kept);
  EXPECT_TRUE(kept);
  EXPECT_EQ(R::NCSR, 1);
  EXPECT_EQ(R::ITCSR(1, 1), 3);
  EXPECT_EQ(R::ITCSR(2, 1), 1);
  EXPECT_EQ(R::NPRMCNS, 2);
  EXPECT_EQ(params(1), (std::vector<float>{5.5f, 0.7f}));
  EXPECT_EQ(R::INDATM(R::IATM(1)), 3);
  EXPECT_EQ(R::INDATM(R::IATM(1) + 1), 8);

  // One template: harmonic from the start.
  ASSERT_TRUE(RR::ADDCC2(9, false, 7, 2, 4, F, 1, sd));
  EXPECT_EQ(params(2), (std::vector<float>{5.5f, 0.7f}));
  EXPECT_EQ(R::ITCSR(1, 2), 3);

  // Two templates whose weights are both zero: the restraint is taken out.
  row(1, 4.0f, 10.0f, 0.0f, 10.0f, 0.0f);
  row(2, 6.0f, 10.0f, 0.0f, 10.0f, 0.0f);
  const int ncsr = R::NCSR, natm = R::NATMCNS, nprm = R::NPRMCNS;
  ASSERT_TRUE(RR::ADDCC2(9, false, 7, 2, 5, F, 2, sd));
  RR::RMBASIS(0.01f, kept);
  EXPECT_FALSE(kept);
  EXPECT_EQ(R::NCSR, ncsr);
  EXPECT_EQ(R::NATMCNS, natm);
  EXPECT_EQ(R::NPRMCNS, nprm);

  // An undefined deviation model makes nothing.
  EXPECT_FALSE(RR::ADDCC2(9, false, 0, 2, 5, F, 2, sd));
  EXPECT_EQ(R::NCSR, ncsr);
}

TEST_F(TemplateKernels, AgreeingTemplateDistancesMergeIntoOneHarmonicTerm) {
  // Model 7: every deviation 0.75 A; identities 0.6 and 0.3 weigh 0.7493
  // and 0.2507.  Merged: centred on the peak of the sum of Gaussians (the
  // minimum of its energy; the mean where the weights are equal, nearer
  // the heavier template's distance where they are not), with the
  // deviation of the energy's curvature there, at most the whole sum's,
  // sd^2 = sum w (s^2 + (m - mean)^2).
  struct Case {
    const char* what;
    float d1, d2, id1, id2, spread;
    bool merged;
    float mean, sd;
  };
  const Case cases[] = {
      {"equal weights, 0.8 A apart", 5.0f, 5.8f, 0.6f, 0.6f, 2.0f, true, 5.4f, std::sqrt(0.5625f + 0.16f)},
      {"apart by exactly two deviations", 5.0f, 6.5f, 0.6f, 0.6f, 2.0f, true, 5.75f, std::sqrt(1.125f)},
      {"unequal weights: the peak, not the mean 5.2507", 5.0f, 6.0f, 0.6f, 0.3f, 2.0f, true, 5.15291f, 0.854859f},
      {"just beyond two deviations", 5.0f, 6.5625f, 0.6f, 0.6f, 2.0f, false, 0.0f, 0.0f},
      {"0.8 A apart, beyond a spread of one deviation", 5.0f, 5.8f, 0.6f, 0.6f, 1.0f, false, 0.0f, 0.0f},
  };
  RR::SD_COEFFICIENTS sd;
  sd.a[0] = 0.75f;
  for (const Case& c : cases) {
    R::NCSR = R::NATMCNS = R::NPRMCNS = 0;
    row(1, c.d1, 10.0f, c.id1, 10.0f, 0.0f);
    row(2, c.d2, 10.0f, c.id2, 10.0f, 0.0f);
    ASSERT_TRUE(RR::ADDCC2(9, false, 7, 3, 8, F, 2, sd)) << c.what;
    bool kept = false;
    RR::RMBASIS(0.01f, kept);
    ASSERT_TRUE(kept) << c.what;
    EXPECT_EQ(RR::MERGE_AGREEING(c.spread), c.merged) << c.what;
    if (c.merged) {
      EXPECT_EQ(R::ITCSR(1, 1), 3) << c.what;
      EXPECT_EQ(R::ITCSR(2, 1), 1) << c.what;
      EXPECT_EQ(R::ITCSR(6, 1), 2) << c.what;
      EXPECT_EQ(R::NPRMCNS, 2) << c.what;
      const std::vector<float> p = params(1);
      EXPECT_NEAR(p[0], c.mean, 1e-4) << c.what;
      EXPECT_NEAR(p[1], c.sd, 1e-4) << c.what;
    } else {
      EXPECT_EQ(R::ITCSR(1, 1), 4) << c.what;
      EXPECT_EQ(R::ITCSR(2, 1), 2) << c.what;
      EXPECT_EQ(R::NPRMCNS, 6) << c.what;
      EXPECT_EQ(params(1)[2], c.d1) << c.what;
      EXPECT_EQ(params(1)[3], c.d2) << c.what;
    }
    // The atoms stay, and the next restraint starts after the last
    // parameter in use.
    EXPECT_EQ(R::INDATM(R::IATM(1)), 3) << c.what;
    EXPECT_EQ(R::INDATM(R::IATM(1) + 1), 8) << c.what;
    ASSERT_TRUE(RR::ADDCC2(9, false, 7, 2, 4, F, 1, sd)) << c.what;
    EXPECT_EQ(R::IPCSR(2), R::IPCSR(1) + R::ITCSR(6, 1)) << c.what;
  }

  // A harmonic restraint, or no restraint at all, is left as it is.
  R::NCSR = R::NATMCNS = R::NPRMCNS = 0;
  EXPECT_FALSE(RR::MERGE_AGREEING(2.0f));
  ASSERT_TRUE(RR::ADDCC2(9, false, 7, 2, 4, F, 1, sd));
  EXPECT_FALSE(RR::MERGE_AGREEING(2.0f));
  EXPECT_EQ(params(1), (std::vector<float>{5.0f, 0.75f}));
}

TEST_F(TemplateKernels, DihedralAndBinormalBuilders) {
  namespace M = MODEL_COMMON;
  for (int k = 1; k <= 4; ++k) {
    M::IDIHRES(k, 2, 3) = 10 + k;  // phi of residue 3
    M::IDIHRES(k, 3, 3) = 20 + k;  // psi of residue 3
  }
  // No template: the library's class weights.
  const std::vector<float> w0 = {0.6f, 0.4f, 0.0f}, mean = {-1.0f, 1.0f, 3.0f}, sdv = {0.2f, 0.3f, 0.4f};
  ASSERT_TRUE(RR::ADDCC1(2, 12, false, w0, mean, sdv, 3, 3, F, 0, P, 3));
  EXPECT_EQ(params(1), (std::vector<float>{0.6f, 0.4f, 0.0f, -1.0f, 1.0f, 3.0f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(R::ITCSR(3, 1), 3);
  EXPECT_EQ(R::INDATM(R::IATM(1) + 3), 14);
  bool kept = false;
  RR::RMBASIS(0.01f, kept);
  ASSERT_TRUE(kept);
  EXPECT_EQ(R::ITCSR(2, 1), 2);  // the class of weight 0 is dropped

  // One template whose class probabilities decide the weights.
  row(1, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
  P(1, 1) = 0.0f, P(1, 2) = 1.0f, P(1, 3) = 0.0f;
  ASSERT_TRUE(RR::ADDCC1(2, 12, false, w0, mean, sdv, 3, 3, F, 1, P, 3));
  RR::RMBASIS(0.01f, kept);
  EXPECT_EQ(R::ITCSR(1, 2), 3);
  EXPECT_EQ(params(2), (std::vector<float>{1.0f, 0.3f}));

  // Binormal: form 9, feature 4, phi atoms then psi atoms, 6 per class.
  FArray<float, 2> am = velk::fixed2<float>(2, 2), sm = velk::fixed2<float>(2, 2);
  am(1, 1) = -1.1f, am(1, 2) = -0.7f, am(2, 1) = -2.1f, am(2, 2) = 2.3f;
  sm(1, 1) = 0.3f, sm(1, 2) = 0.4f, sm(2, 1) = 0.5f, sm(2, 2) = 0.6f;
  const std::vector<float> w2 = {0.5f, 0.5f}, corr = {0.1f, -0.2f};
  ASSERT_TRUE(RR::ADDCC3(2, 3, 25, false, w2, am, sm, corr, 2, 3, F, 0, P, 2));
  const int i = R::NCSR;
  EXPECT_EQ(R::ITCSR(1, i), 9);
  EXPECT_EQ(R::ITCSR(3, i), 4);
  EXPECT_EQ(R::ITCSR(5, i), 8);
  EXPECT_EQ(R::ITCSR(6, i), 12);
  EXPECT_EQ(R::ITCSR(7, i), 4);
  EXPECT_EQ(R::INDATM(R::IATM(i) + 4), 21);
  EXPECT_EQ(params(i), (std::vector<float>{0.5f, 0.5f, -1.1f, -0.7f, -2.1f, 2.3f, 0.3f, 0.4f, 0.5f, 0.6f, 0.1f, -0.2f}));
}

TEST_F(TemplateKernels, EquivalentAtomsInEitherDirection) {
  namespace EQ = EQUIV_COMMON;
  // Types 1 and 2 share the main chain and pair CB of type 1 with OG of type 2.
  const char* own1[] = {"N", "CA", "CB"};
  const char* own2[] = {"N", "CA", "OG"};
  EQ::NATMEQV(1, 2) = EQ::NATMEQV(2, 1) = 3;
  for (int k = 1; k <= 3; ++k) {
    EQ::ATMEQV(k, 1, 2) = velk::fit(own1[k - 1], 4);
    EQ::ATMEQV(k, 2, 1) = velk::fit(own2[k - 1], 4);
  }
  const std::vector<std::string> t1 = {"N   ", "CA  ", "C   ", "CB  "}, t2 = {"N   ", "CA  ", "C   ", "OG  "};
  const int saved_blk = RESIDUES_COMMON::IBLKTYP;
  RESIDUES_COMMON::IBLKTYP = 23;
  struct Case {
    const char* x;
    int T, S;
    const std::vector<std::string>* names;
    int expect;
  } cases[] = {
      {"CB", 1, 2, &t2, 4},  // model of the lower type
      {"OG", 2, 1, &t1, 4},  // model of the higher type: its own list is searched
      {"CA", 2, 1, &t1, 2},
      {"C", 1, 2, &t2, 0},   // not in the library
      {"C", 2, 2, &t2, 3},   // same type: by name
      {"CA", 23, 1, &t1, 2}, // the block type: by name
      {"CA", 22, 1, &t1, 0}, // beyond the library, no block type
  };
  for (const auto& c : cases)
    EXPECT_EQ(R_DISTANCE_MODULE::IEQVATM(velk::fit(c.x, 4), c.T, c.S, *c.names, 4), c.expect) << c.x << " " << c.T;
  RESIDUES_COMMON::IBLKTYP = saved_blk;
  EQ::NATMEQV(1, 2) = EQ::NATMEQV(2, 1) = 0;
}

}  // namespace

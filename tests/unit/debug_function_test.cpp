// The derivative check: on the first residues of a real structure with
// restraints of every form and feature type and the soft-sphere,
// Lennard-Jones and Coulomb terms on, it finds no disagreement, and with
// bonds it checks the pair list the optimiser uses, and a dihedral spline
// is smooth at 180 degrees; with zero
// tolerances it reports, restraint by restraint when asked, and leaves the
// model, the selection and the settings as they were; restraint atoms
// outside the real atoms are reported, and only those outside the model
// stop the comparison; restraints on pseudo atoms; Ridders' derivative and
// the relative error.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "capture_unit6.h"
#include "commands/debug_function_module.h"
#include "objective_state.h"
#include "commands/read_restraints_module.h"
#include "commands/spline_restraints_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "definitions/param_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/radii_common.h"
#include "definitions/restr_common.h"
#include "definitions/sched_common.h"
#include "definitions/symmetry_common.h"
#include "routines/alloc_routines.h"
#include "routines/pseudo_atoms_routines.h"
#include "routines/restraint_routines.h"

namespace {

namespace DF = DEBUG_FUNCTION_MODULE;
namespace OF = OBJECTIVE_FUNCTION_ROUTINES;
namespace M = MODEL_COMMON;
namespace RC = RESTR_COMMON;
namespace DA = DYNAMIC_ALLOCATION_COMMON;

using velk_test::Rsr;

// The first six residues of interleukin-2 (heavy atoms), every atom
// selected, two radius and Lennard-Jones types, alternating charges.
class DerivativeCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(VELK_TEST_DATA) + "/structdata/il2_heavy.pdb");
    ASSERT_TRUE(in);
    std::vector<std::array<float, 3>> xyz;
    std::vector<int> res;
    std::map<std::string, int> residues;
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("ATOM", 0) != 0) continue;
      const std::string key = l.substr(21, 6);
      if (!residues.count(key)) {
        if (residues.size() == 6) break;
        residues[key] = static_cast<int>(residues.size()) + 1;
      }
      xyz.push_back({std::stof(l.substr(30, 8)), std::stof(l.substr(38, 8)), std::stof(l.substr(46, 8))});
      res.push_back(residues[key]);
    }
    const int n = static_cast<int>(xyz.size());
    M::NATM = M::NATMP = M::NATMSP = n;
    M::NRES = 6;
    M::NSS = 0;
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, M::NRES, M::NATM, 1.0f, 1, {});
    ALLOC_ROUTINES::UPDATE_MPAIRS(0, n * n, {});
    ALLOC_ROUTINES::UPDATE_MAXCNS(0, 200);
    M::NATMS(1) = n;
    for (int i = 1; i <= n; ++i) {
      M::X(i) = xyz[static_cast<std::size_t>(i - 1)][0];
      M::Y(i) = xyz[static_cast<std::size_t>(i - 1)][1];
      M::Z(i) = xyz[static_cast<std::size_t>(i - 1)][2];
      M::ATMACC(i) = 5.0f * static_cast<float>(i);
      M::IATTYP(i) = 1 + i % 2;
      M::IATTA(i) = 0;
      M::CHARGE(i) = (i % 2 ? 0.4f : -0.3f);
      M::IRESATM(i) = res[static_cast<std::size_t>(i - 1)];
      M::INDATS(i, 1) = i;
      M::PICATM(i, 1) = true;
    }
    for (int i = n; i >= 1; --i) M::IATMR1(M::IRESATM(i)) = i;
    velk_test::clear_restraint_state(1);
    // Lennard-Jones radii small enough that covalent neighbours stay at
    // moderate energies: the check differences single-precision energies.
    velk_test::two_atom_types(1.9f, 2.1f, 1.0f, 1.1f);
    velk_test::two_step_schedule();
    s = {};
    s.n_schedule = 2;
    s.schedule_step = 2;
    s.radii_factor = 1.0f;
    s.sphere_stdv = 0.2f;
    s.lj_ron = 4.0f;
    s.lj_roff = 6.0f;
    s.coul_ron = 4.0f;
    s.coul_roff = 6.0f;
    s.contact_shell = 6.0f;
  }
  void store(const std::vector<Rsr>& list) { velk_test::store_restraints(list); }
  // Counts the log lines of each message number of the check.
  static std::map<int, int> messages(const std::vector<std::string>& lines) {
    std::map<int, int> count;
    for (const std::string& l : lines)
      if (l.size() > 14 && l[13] == ' ' && l[12] == '>')
        for (int n = 596; n <= 626; ++n)
          if (l.find("_" + std::to_string(n)) != std::string::npos) ++count[n];
    return count;
  }
  OF::RunSettings s;
};

// A cubic spline of w (x - 4)^2 / 2 over 2..7 A, steps of 0.5 A.
Rsr spline_restraint(std::vector<int> atoms, float w = 1.0f) {
  const int n = 11;
  std::vector<float> y(n), y2(n);
  for (int k = 0; k < n; ++k) y[static_cast<std::size_t>(k)] = 0.5f * w * std::pow(2.0f + 0.5f * k - 4.0f, 2.0f);
  SPLINE_RESTRAINTS_MODULE::MKSPLINE(0.5f, y, n, y2);
  std::vector<float> prm = {1.0f, 2.0f, 7.0f, 0.5f, -2.0f, 3.0f};
  prm.insert(prm.end(), y.begin(), y.end());
  prm.insert(prm.end(), y2.begin(), y2.end());
  return {10, n, 1, 12, std::move(atoms), prm};
}

// Every form on every measurable feature type, in several groups.
std::vector<Rsr> every_form_and_feature() {
  return {
      {1, 0, 1, 1, {1, 5}, {3.5f, 0.3f}},
      {2, 0, 1, 2, {2, 9}, {3.0f, 0.4f}},
      {3, 0, 1, 3, {3, 14}, {4.0f, 0.3f}},
      {3, 0, 2, 4, {1, 2, 5}, {1.7f, 0.2f}},
      {3, 0, 3, 8, {1, 2, 5, 6}, {1.0f, 0.3f}},
      {4, 2, 3, 9, {5, 6, 7, 8}, {0.3f, 0.7f, 0.5f, -1.5f, 0.4f, 0.6f}},
      {4, 2, 1, 9, {4, 20}, {0.6f, 0.4f, 5.0f, 7.0f, 0.5f, 0.8f}},
      {7, 3, 3, 10, {2, 5, 6, 7}, {0.4f, 1.5f}},
      {9, 2, 4, 11, {1, 2, 5, 6, 6, 7, 10, 11},
       {0.7f, 0.3f, 1.0f, -0.9f, -1.0f, 2.0f, 0.5f, 0.7f, 0.8f, 0.6f, 0.3f, -0.2f}},
      {5, 0, 1, 6, {3, 18}, {2.5f, 3.0f}},
      {6, 0, 1, 7, {4, 19}, {0.5f, -0.4f}},
      {3, 0, 6, 13, {1, 15, 2, 16, 3, 17}, {3.0f, 0.4f}},
      {3, 0, 7, 14, {4}, {10.0f, 1.0f}},
      {3, 0, 8, 15, {5}, {2.0f, 1.0f}},
      {3, 0, 9, 16, {6}, {M::X(6) + 0.5f, 0.5f}},
      {3, 0, 10, 17, {7}, {M::Y(7) - 0.5f, 0.5f}},
      {3, 0, 11, 18, {8}, {M::Z(8) + 0.3f, 0.5f}},
      {3, 0, 12, 19, {1, 2, 5, 6, 5, 6, 7, 8}, {0.5f, 0.5f}},
      {8, 0, 1, 20, {9, 10}, {}},
      spline_restraint({12, 25}),
  };
}

// The statistical pair potential: one spline for every pair of the two
// atom classes, reaching 7 A, weak enough to keep the total moderate.
void statistical_potential() {
  ALLOC_ROUTINES::UPDATE_MAXACNS(0, 1, 40, 2);
  ALLOC_ROUTINES::UPDATE_MATTMOD_MGRPATM(0, 2, 2);
  const Rsr r = spline_restraint({}, 0.02f);
  RC::NACSR = 1;
  const int desc[7] = {r.form, r.nmod, r.feat, 31, 2, static_cast<int>(r.prm.size()), 0};
  for (int k = 1; k <= 7; ++k) RC::ITACSR(k, 1) = desc[k - 1];
  RC::IPACSR(1) = 1;
  for (std::size_t k = 0; k < r.prm.size(); ++k) RC::PACSR(static_cast<int>(k) + 1) = r.prm[k];
  for (int a = 1; a <= 2; ++a)
    for (int b = 1; b <= 2; ++b) RC::IARSR2(a, b) = 1;
  for (int i = 1; i <= M::NATM; ++i) M::IATTA(i) = 1 + i % 2;
  OPT_COMMON::STATPOTMAX = 7.0f;
}

TEST_F(DerivativeCheck, FindsNoDisagreementOnARealPeptide) {
  store(every_form_and_feature());
  statistical_potential();
  s.sphere = s.coulomb = s.lennard = s.statpot = true;
  OF::PREPPDF(s);
  OF::OBJFUNC(true, true, s);
  // Every kind of term contributes.
  for (int g : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 19, 31}) EXPECT_NE(OPT_COMMON::VIOLTYP(g), 0.0f) << g;

  // The total is a few thousand kcal/mol: a single-precision energy moves
  // in steps of about 2e-4, which limits the numerical derivative to a few
  // hundredths; a faulty term gives differences far above.
  velk_test::CaptureUnit6 log;
  DF::DEBUG_FUNCTION(0.03f, 0.02f, 0.1f, false, s);
  const auto lines = log.lines();
  const auto count = messages(lines);
  EXPECT_EQ(count.count(618) + count.count(619) + count.count(620), 0u);
  for (const std::string& l : lines)
    if (l.find("W> Analytic") != std::string::npos) ADD_FAILURE() << l;
  EXPECT_EQ(count.count(621), 1u);
  EXPECT_EQ(count.count(617), 1u);
}

TEST_F(DerivativeCheck, ChecksTheFunctionTheOptimiserMinimises) {
  // Covalent bonds from the geometry and room for more atoms than the model
  // has: the excluded pairs are hashed with the capacity as multiplier, and
  // the check's own pair update must look them up the same way, or bonded
  // pairs enter its soft-sphere and Lennard-Jones lists.
  std::vector<std::pair<int, int>> bonds;
  for (int i = 1; i <= M::NATM; ++i)
    for (int j = i + 1; j <= M::NATM; ++j) {
      const float dx = M::X(i) - M::X(j), dy = M::Y(i) - M::Y(j), dz = M::Z(i) - M::Z(j);
      if (dx * dx + dy * dy + dz * dz < 1.9f * 1.9f) bonds.emplace_back(i, j);
    }
  ASSERT_GT(bonds.size(), 30u);
  DA::MAXATM = M::NATM + 37;
  MKILST_COMMON::IATB.resize2(1, 2, 1, static_cast<int>(bonds.size()), false);
  for (std::size_t b = 0; b < bonds.size(); ++b) {
    MKILST_COMMON::IATB(1, static_cast<int>(b) + 1) = bonds[b].first;
    MKILST_COMMON::IATB(2, static_cast<int>(b) + 1) = bonds[b].second;
  }
  MKILST_COMMON::NBND = static_cast<int>(bonds.size());
  store({{3, 0, 1, 1, {1, 5}, {3.5f, 0.3f}}});
  s.dynamic_pairs = s.sphere = s.lennard = true;
  const auto pair_list = [] {
    std::set<std::pair<int, int>> pairs;
    for (int p = 1; p <= RC::NPAIRS; ++p)
      pairs.emplace(std::min(RC::IAPAIRS(1, p), RC::IAPAIRS(2, p)), std::max(RC::IAPAIRS(1, p), RC::IAPAIRS(2, p)));
    return pairs;
  };

  velk_test::CaptureUnit6 log;
  DF::DEBUG_FUNCTION(0.03f, 0.02f, 0.1f, false, s);
  const auto count = messages(log.lines());
  EXPECT_EQ(count.count(618) + count.count(619) + count.count(620), 0u);
  const auto checked = pair_list();
  ASSERT_FALSE(checked.empty());
  for (const auto& b : bonds) EXPECT_FALSE(checked.count(b)) << b.first << "-" << b.second;

  // The list the optimiser's evaluations build from the same start.
  OF::PREPPDF(s);
  OF::OBJFUNC(true, false, s);
  EXPECT_EQ(pair_list(), checked);
  MKILST_COMMON::NBND = 0;
}

TEST_F(DerivativeCheck, FindsNoDisagreementOnADihedralSplineAt180Degrees) {
  // Atoms 1-4 in a dihedral at and next to 180 degrees, the only moving
  // atoms; a rotamer density on it turned into a spline on the default grid.
  // The numerical derivative steps across 180 degrees, where a spline that
  // is not periodic has a step in value and slope.  (Exactly at 180 degrees
  // the single-precision arccos of the dihedral limits the numerical
  // derivative to about 0.02; a step gives differences far above.)
  for (const float degrees : {180.0f, 179.9f, -179.9f}) {
    SCOPED_TRACE(degrees);
    const float phi = degrees * 3.1415927f / 180.0f, r = 1.43f;
    const float xyz[4][3] = {{0.0f, r, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.5f, 0.0f, 0.0f},
                             {1.5f, r * std::cos(phi), r * std::sin(phi)}};
    for (int i = 1; i <= 4; ++i) {
      M::X(i) = xyz[i - 1][0];
      M::Y(i) = xyz[i - 1][1];
      M::Z(i) = xyz[i - 1][2];
    }
    M::NATMS(1) = M::NATMSP = 4;
    velk_test::clear_restraint_state(1);
    store({{4, 2, 3, 9, {1, 2, 3, 4}, {0.7f, 0.3f, 2.9f, -1.1f, 0.35f, 0.4f}}});
    ASSERT_TRUE(SPLINE_RESTRAINTS_MODULE::SPLINELAST(RC::NCSR, OF::nonbonded_settings(s), 4.0f, 5, 400, 0.5f));
    s.schedule_step = 1;
    velk_test::CaptureUnit6 log;
    DF::DEBUG_FUNCTION(0.03f, 0.02f, 1.0f, false, s);
    const auto lines = log.lines();
    for (const std::string& l : lines)
      if (l.find("W> Analytic") != std::string::npos) ADD_FAILURE() << l;
    EXPECT_EQ(messages(lines).count(617), 1u);
  }
}

TEST_F(DerivativeCheck, ZeroTolerancesReportRestraintByRestraintAndRestoreTheState) {
  store({{3, 0, 1, 1, {1, 5}, {3.5f, 0.3f}}, {3, 0, 2, 4, {1, 2, 5}, {1.7f, 0.2f}},
         {3, 0, 3, 8, {1, 2, 5, 6}, {1.0f, 0.3f}}});
  M::NATMS(1) = M::NATMSP = 3;  // atoms 1, 2, 3
  RC::INDCSR(4) = 99;  // beyond the selection: must stay as it is
  s.dynamic_pairs = true;
  const std::vector<float> x(M::X.data(), M::X.data() + M::NATM);
  velk_test::CaptureUnit6 log;
  DF::DEBUG_FUNCTION(0.0f, 0.0f, 1.0f, true, s);
  const auto lines = log.lines();
  const auto count = messages(lines);
  const int reported = count.count(618) ? count.at(618) : 0;
  ASSERT_GT(reported + (count.count(619) ? count.at(619) : 0) + (count.count(620) ? count.at(620) : 0), 0);
  int detailed = 0;
  for (int n : {624, 625, 626}) detailed += count.count(n) ? count.at(n) : 0;
  EXPECT_GT(detailed, 0);
  // Atom 3 is selected but in no restraint: both its derivatives are 0 and
  // never reported.
  // The values follow the text on the message's second line.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].find("W> Analytic") != std::string::npos) {
      const std::string& l = lines[i + 1];
      ASSERT_NE(l.find("):"), std::string::npos) << l;
      EXPECT_LT(std::stoi(l.substr(l.find("):") + 2)), 3) << l;
    }
  // The model, the selection and the settings are as before.
  EXPECT_TRUE(std::equal(x.begin(), x.end(), M::X.data()));
  EXPECT_EQ(RC::NICSR, 3);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(RC::INDCSR(k), k);
  EXPECT_EQ(RC::INDCSR(4), 99);
  EXPECT_TRUE(s.dynamic_pairs);
}

TEST_F(DerivativeCheck, RestraintAtomsOutsideTheModelAreReported) {
  // An index outside the real atoms is reported with NATM; the comparison
  // runs for a pseudo atom but not for an index past every atom of the
  // model, which the evaluations could not look up.
  struct Case {
    int bad;
    int pseudo;  // pseudo atoms after the real ones
    bool compared;
  };
  const int n = M::NATM;
  for (const Case c : {Case{0, 0, false}, Case{n + 1, 0, false}, Case{n + 1, 1, true}}) {
    SCOPED_TRACE(c.bad);
    SetUp();
    store({{3, 0, 1, 1, {1, 5}, {3.5f, 0.3f}}});
    if (c.pseudo > 0) {
      // A gravity centre of atoms 2 and 3.
      ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, M::NRES, n + 1, 1.0f, 1, {});
      PSEUDO_COMMON::NPSEUDO = 1;
      PSEUDO_COMMON::IPSTYP(1) = 1;
      PSEUDO_COMMON::NPSDEF(1) = 2;
      PSEUDO_COMMON::IPSD(1) = 1;
      PSEUDO_COMMON::INDPSD(1) = 2;
      PSEUDO_COMMON::INDPSD(2) = 3;
      M::NATMP = M::NATMSP = n + 1;
      M::INDATS(n + 1, 1) = n + 1;
    }
    RC::INDATM(2) = c.bad;
    velk_test::CaptureUnit6 log;
    DF::DEBUG_FUNCTION(0.0f, 0.0f, 1.0f, false, s);
    const auto lines = log.lines();
    const auto count = messages(lines);
    EXPECT_EQ(count.count(596), 1u);
    for (const std::string& l : lines)
      if (l.find("_596") != std::string::npos) {
        EXPECT_NE(l.find(std::to_string(n)), std::string::npos) << l;
      }
    EXPECT_EQ(count.count(618) + count.count(619) + count.count(620) > 0, c.compared);
    EXPECT_EQ(count.count(617), 1u);
  }
}

TEST_F(DerivativeCheck, PseudoAtomGradientsAgreeWithTheNumericalOnes) {
  // Restraints on a VCH1 point (kind 2) of atoms 2, 1, 3, 5 and on a VCH2
  // point (kind 5) of atoms 6, 5, 7.  The chain rule through the point's
  // position gives each defining atom the product of the point's Jacobian
  // with the point's gradient; the derivative check finds them all.
  const int n = M::NATM;
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, M::NRES, n + 2, 1.0f, 1, {});
  PSEUDO_COMMON::NPSEUDO = 2;
  const int def[] = {2, 1, 3, 5, 6, 5, 7};
  for (int k = 1; k <= 7; ++k) PSEUDO_COMMON::INDPSD(k) = def[k - 1];
  PSEUDO_COMMON::IPSTYP(1) = 2;
  PSEUDO_COMMON::NPSDEF(1) = 4;
  PSEUDO_COMMON::IPSD(1) = 1;
  PSEUDO_COMMON::IPSTYP(2) = 5;
  PSEUDO_COMMON::NPSDEF(2) = 3;
  PSEUDO_COMMON::IPSD(2) = 5;
  M::NATMP = M::NATMSP = n + 2;
  M::INDATS(n + 1, 1) = n + 1;
  M::INDATS(n + 2, 1) = n + 2;
  store({{3, 0, 1, 1, {n + 1, 20}, {3.0f, 0.3f}}, {3, 0, 1, 1, {n + 2, 25}, {2.5f, 0.3f}}});
  OF::PREPPDF(s);
  OF::OBJFUNC(true, false, s);
  velk_test::CaptureUnit6 log;
  DF::DEBUG_FUNCTION(0.01f, 0.01f, 1.0f, false, s);
  const auto count = messages(log.lines());
  EXPECT_EQ(count.count(618) + count.count(619) + count.count(620), 0u);

  // Spread by the row sums of the Jacobian instead (M g replaced by
  // (M11 + M12 + M13) gx, ...), atom 3, which only the VCH1 point moves,
  // would get a gradient the numbers do not bear out.
  OF::OBJFUNC(true, false, s);
  const float g[3] = {OPT_COMMON::DVX(n + 1), OPT_COMMON::DVY(n + 1), OPT_COMMON::DVZ(n + 1)};
  const int sv = PSEUDO_COMMON::IPSDSV(1);
  float m1[6], m2[6];
  PSEUDO_ATOMS_ROUTINES::PMATRICES(3.0f, 1.0f, PSEUDO_COMMON::PSDSV(sv), PSEUDO_COMMON::PSDSV(sv + 1),
                                   PSEUDO_COMMON::PSDSV(sv + 2), PSEUDO_COMMON::PSDSV(sv + 3), m1, m2);
  const float row_x = (m2[0] + m2[1] + m2[2]) * g[0];
  const float product_x = m2[0] * g[0] + m2[1] * g[1] + m2[2] * g[2];
  float err = 0.0f;
  const float numeric = DF::DFRIDR(1, 3, 0.01f, err, s);
  EXPECT_NEAR(OPT_COMMON::DVX(3), product_x, 1e-5f * std::fabs(product_x) + 1e-6f);
  EXPECT_NEAR(product_x, numeric, 0.01f * std::fabs(numeric) + 1e-3f);
  EXPECT_GT(std::fabs(row_x - numeric), 0.1f * std::fabs(numeric) + 1e-2f);
}

TEST(DerivativeCheckHelpers, RelativeErrorAndCoordinateAccess) {
  struct Case {
    float a, b, expected;
  };
  for (const Case c : {Case{0.0f, 1e-3f, 1.0f}, Case{2.0f, 1.0f, 0.5f}, Case{-1.0f, 1.0f, 2.0f},
                       Case{1e-16f, -1e-16f, -999.0f}, Case{0.0f, 0.0f, -999.0f}})
    EXPECT_FLOAT_EQ(DF::FRCERR(c.a, c.b), c.expected) << c.a << " " << c.b;
  const std::vector<float> a = {1, 2, 3}, b = {4, 5, 6}, c = {7, 8, 9};
  std::vector<float> oa(2), ob(2), oc(2);
  const std::vector<int> ind = {3, 1};
  DF::VCOPY4(a, b, c, oa, ob, oc, ind, 2);
  EXPECT_EQ(oa, (std::vector<float>{3, 1}));
  EXPECT_EQ(oc, (std::vector<float>{9, 7}));
}

TEST_F(DerivativeCheck, RiddersDerivativeOfAHarmonicDistance) {
  // E = RT (d - 3)^2 / (2 sd^2) over atoms 1 and 5: dE/dx1 = RT (d - 3) / sd^2 (x1 - x5) / d.
  store({{3, 0, 1, 1, {1, 5}, {3.0f, 0.5f}}});
  s.schedule_step = 1;
  OF::PREPPDF(s);
  const double dx = M::X(1) - M::X(5), dy = M::Y(1) - M::Y(5), dz = M::Z(1) - M::Z(5);
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double expected = 0.5900991 * (d - 3.0) / 0.25 * dx / d;  // RT units
  const float x1 = M::X(1);
  float err = 0.0f;
  const float got = DF::DFRIDR(1, 1, 0.01f, err, s);
  EXPECT_NEAR(got, expected, 1e-3 * std::fabs(expected) + 1e-3);
  EXPECT_EQ(M::X(1), x1);
  EXPECT_LT(err, 1e-2f);
}

}  // namespace

// Restraint store: appending and refusing restraints, compaction, the
// Gaussian accessors, force-constant conversions, residue separations,
// Lennard-Jones tables, list utilities and the excluded-atom-pair hash.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics_test_support.h"
#include "definitions/dynamic_allocation_common.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/restraint_routines.h"

using namespace RESTRAINT_ROUTINES;

namespace {

// A small store with its capacities, as the front-ends size it.
struct Store {
  // Capacities passed to ADDONE: restraints, atom entries and parameters. The vectors are sized
  // from them once, so they must agree with the vector lengths.
  int maxcns, matmcns, mprmcns;
  int ncsr = 0, natmcns = 0, nprmcns = 0, nicsr = 0;
  // Atom and parameter lists are flat and shared by all restraints; iatm and ipcsr hold each
  // restraint's 1-based start in them. Unused slots stay -1, so a stray write shows up in a
  // comparison.
  std::vector<int> itcsr, indatm, iatm, ipcsr, indcsr;
  std::vector<float> pcsr;
  explicit Store(int n = 10, int atoms = 30, int prms = 60)
      : maxcns(n), matmcns(atoms), mprmcns(prms), itcsr(7 * n, -1), indatm(atoms, -1), iatm(n, -1), ipcsr(n, -1),
        indcsr(n, -1), pcsr(prms, -1.0f) {}
  // Passes the store's own counters and arrays, which ADDONE advances when it accepts. The 7 is
  // the number of descriptors per restraint and the 35 the highest group number it takes.
  bool add(std::vector<int> atoms, std::vector<float> prm, int form, int mod, int feat, int group = 1) {
    return ADDONE(ncsr, natmcns, nprmcns, itcsr, indatm, iatm, pcsr, ipcsr, maxcns, matmcns, mprmcns, indcsr, nicsr,
                  7, atoms, static_cast<int>(atoms.size()), prm, static_cast<int>(prm.size()), form, mod, feat, group,
                  35);
  }
  // Both indices count from 1 and the seven descriptors of a restraint lie together: desc(5, 3)
  // reads itcsr[2 * 7 + 4], which is itcsr[18].
  int desc(int f, int i) const { return itcsr[(i - 1) * 7 + f - 1]; }
};

class RestraintStore : public velk_test::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 2);  // errors are counted, the run goes on
  }
};

TEST_F(RestraintStore, AppendsAfterTheUsedPartsAndSelects) {
  Store s;
  ASSERT_TRUE(s.add({1, 2}, {3.8f, 0.1f}, 3, 1, 1));
  EXPECT_EQ(s.ncsr, 1);
  EXPECT_EQ(s.nicsr, 1);
  EXPECT_EQ(s.indcsr[0], 1);
  EXPECT_EQ(s.iatm[0], 1);
  EXPECT_EQ(s.ipcsr[0], 1);
  // Descriptor order is form, modality, feature, group, atom count and parameter count, followed
  // by a seventh value that starts at 0.
  for (int f = 1; f <= 7; ++f) EXPECT_EQ(s.desc(f, 1), (std::vector<int>{3, 1, 1, 1, 2, 2, 0})[f - 1]) << f;
  // A no-term restraint without parameters still gets its parameter start.
  ASSERT_TRUE(s.add({4}, {}, 8, 1, 7, 2));
  // Restraint 1 used parameters 1 and 2, so the next start is 3. With nothing stored for restraint
  // 2, restraint 3 gets the same start below.
  EXPECT_EQ(s.ipcsr[1], 3);
  EXPECT_EQ(s.nprmcns, 2);
  // A two-component Gaussian dihedral lands after both.
  ASSERT_TRUE(s.add({5, 6, 7, 8}, {0.4f, 0.6f, -1.0f, 1.0f, 0.2f, 0.3f}, 4, 2, 3, 3));
  // Three atom entries are taken (1, 2 and 4), so this restraint starts at 4. The totals become 2
  // + 1 + 4 = 7 atoms and 2 + 0 + 6 = 8 parameters.
  EXPECT_EQ(s.iatm[2], 4);
  EXPECT_EQ(s.ipcsr[2], 3);
  EXPECT_EQ(s.natmcns, 7);
  EXPECT_EQ(s.nprmcns, 8);
  EXPECT_EQ((std::vector<int>(s.indatm.begin(), s.indatm.begin() + 7)), (std::vector<int>{1, 2, 4, 5, 6, 7, 8}));
  EXPECT_EQ(s.indcsr[2], 3);
  EXPECT_EQ(lines_with("960"), 0);
}

TEST_F(RestraintStore, CapacityRefusesBeforeWritingAnything) {
  // One descriptor slot always stays free: 2 restraints fit a capacity of 3.
  Store s(3, 10, 10);
  ASSERT_TRUE(s.add({1, 2}, {1.0f, 0.1f}, 3, 1, 1));
  ASSERT_TRUE(s.add({1, 2}, {1.0f, 0.1f}, 3, 1, 1));
  // A full copy, so that the refused call can be shown to leave the arrays unchanged and not
  // merely the counters.
  const Store before = s;
  EXPECT_FALSE(s.add({1, 2}, {1.0f, 0.1f}, 3, 1, 1));
  EXPECT_EQ(lines_with("MAXCNS"), 1);
  // Only the atom list is too short here: six atoms against a capacity of 5, while the two
  // parameters and the single restraint fit.
  EXPECT_FALSE(Store(10, 5, 5).add({1, 2, 3, 4, 5, 6}, {1.0f, 0.1f}, 3, 1, 1));
  EXPECT_EQ(lines_with("MATMCNS"), 1);
  EXPECT_EQ(s.ncsr, 2);
  EXPECT_EQ(s.itcsr, before.itcsr);
  EXPECT_EQ(s.indatm, before.indatm);
  EXPECT_EQ(s.pcsr, before.pcsr);
}

TEST_F(RestraintStore, RefusesRestraintsItsFormOrFeatureWouldMisread) {
  struct Case {
    const char* what;
    std::vector<int> atoms;
    std::vector<float> prm;
    int form, mod, feat, group;
    // Fragment of the message expected for this refusal. It ties each case to its own check, since
    // a bare false could come from another one.
    const char* reason;
  };
  // Minimum sizes behind the cases: Gaussians need 3 parameters per component, so three components
  // need 9 and 6 are refused; a spline needs at least 2 points. A deviation of 1e-20 is positive,
  // but its square, 1e-40, lies below the smallest normal float.
  const std::vector<Case> cases = {
      {"group 0", {1, 2}, {1.0f, 0.1f}, 3, 1, 1, 0, "group out of range"},
      {"group beyond the catalogue", {1, 2}, {1.0f, 0.1f}, 3, 1, 1, 36, "group out of range"},
      {"form 0", {1, 2}, {1.0f, 0.1f}, 0, 1, 1, 1, "no such mathematical form"},
      {"feature 5", {1, 2}, {1.0f, 0.1f}, 3, 1, 5, 1, "no such feature type"},
      {"angle with two atoms", {1, 2}, {1.0f, 0.1f}, 3, 1, 2, 1, "too few atoms"},
      {"dihedral pair with seven atoms", {1, 2, 3, 4, 5, 6, 7}, std::vector<float>(6, 0.5f), 9, 1, 4, 1,
       "too few atoms"},
      {"harmonic with one parameter", {1, 2}, {1.0f}, 3, 1, 1, 1, "too few parameters"},
      {"three Gaussians with two components' parameters", {1, 2}, std::vector<float>(6, 1.0f), 4, 3, 1, 1,
       "too few parameters"},
      {"spline of one point", {1, 2}, {1, 0, 1, 1, 0, 0, 1, 0}, 10, 1, 1, 1, "modality too small"},
      {"zero standard deviation", {1, 2}, {1.0f, 0.0f}, 1, 1, 1, 1, "not positive"},
      {"negative Gaussian deviation", {1, 2}, {0.5f, 0.5f, 1.0f, 2.0f, 0.3f, -0.3f}, 4, 2, 1, 1, "not positive"},
      {"deviation whose square underflows", {1, 2}, {1.0f, 1e-20f}, 3, 1, 1, 1, "too small to square"},
      {"infinite Gaussian deviation", {1, 2}, {0.5f, 0.5f, 1.0f, 2.0f, 0.3f, INFINITY}, 4, 2, 1, 1,
       "too small to square or not finite"},
      {"binormal deviation whose square underflows", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 0, 0, 0.3f, 1e-30f, 0.0f}, 9, 1,
       4, 1, "too small to square"},
      {"binormal correlation 1", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 0, 0, 0.3f, 0.3f, 1.0f}, 9, 1, 4, 1,
       "correlation not inside"},
      {"binormal correlation -1.5", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 0, 0, 0.3f, 0.3f, -1.5f}, 9, 1, 4, 1,
       "correlation not inside"},
      {"binormal on a single dihedral", {1, 2, 3, 4}, {1, 0, 0, 0.3f, 0.3f, 0.0f}, 9, 1, 3, 1, "do not go together"},
      {"harmonic on a dihedral pair", {1, 2, 3, 4, 5, 6, 7, 8}, {1.0f, 0.1f}, 3, 1, 4, 1, "do not go together"},
      {"spline spacing 0", {1, 2}, {1, 0, 1, 0, 0, 0, 1, 2, 0, 0}, 10, 2, 1, 1, "spacing not positive"},
  };
  for (const Case& c : cases) {
    Store s;
    // Log lines pile up over the loop and several cases share a reason, so the check is for one
    // more line than before, not for a total.
    const int before = lines_with(c.reason);
    EXPECT_FALSE(s.add(c.atoms, c.prm, c.form, c.mod, c.feat, c.group)) << c.what;
    EXPECT_EQ(s.ncsr, 0) << c.what;
    EXPECT_EQ(s.nicsr, 0) << c.what;
    EXPECT_EQ(s.natmcns, 0) << c.what;
    EXPECT_EQ(lines_with(c.reason), before + 1) << c.what;
  }
  // One 960 message per case: a restraint is refused at its first failed check and not reported
  // twice.
  EXPECT_EQ(lines_with("addone__960"), static_cast<int>(cases.size()));
  // Sound neighbours of the refused ones are taken.
  Store s;
  // Takes the highest group, 35, and a correlation just inside the limit of 1.
  EXPECT_TRUE(s.add({1, 2, 3, 4, 5, 6, 7, 8}, {1, 0, 0, 0.3f, 0.3f, 0.99f}, 9, 1, 4, 35));
  // The smallest spline: 2 points need 6 + 2 * 2 = 10 parameters. The fourth value is the spacing,
  // which is 1 here and 0 in the refused case.
  EXPECT_TRUE(s.add({1, 2}, {1, 0, 1, 1, 0, 0, 1, 2, 0, 0}, 10, 2, 1, 1));
  // Form 8 is held to neither the atom minimum nor the form pairing of feature 4: one atom passes
  // here, where form 9 with seven atoms was refused.
  EXPECT_TRUE(s.add({9}, {}, 8, 1, 4, 1));
  EXPECT_TRUE(s.add({1, 2}, {1.0f, 1e-18f}, 3, 1, 1, 1));  // its square is still a normal number
}

TEST_F(RestraintStore, AppendsToTheSharedStoreAsSized) {
  namespace RC = RESTR_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  // The shared store is global and outlives this test, so its counters are saved and put back at
  // the end.
  const int saved[4] = {RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::NICSR};
  RC::NCSR = RC::NATMCNS = RC::NPRMCNS = RC::NICSR = 0;
  ALLOC_ROUTINES::UPDATE_MAXCNS(0, 4);
  const std::vector<int> atoms = {1, 2, 3};
  const std::vector<float> prm = {1.9f, 0.1f};
  // Appends the same three-atom restraint until ADDONE refuses, so the refusal is what ends the
  // loop. The count checked below also requires the atom and parameter arrays to be large enough
  // for MAXCNS - 1 such restraints; otherwise one of them would stop the loop earlier.
  while (ADDONE(RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::ITCSR, RC::INDATM, RC::IATM, RC::PCSR, RC::IPCSR, DA::MAXCNS,
                DA::MATMCNS, DA::MPRMCNS, RC::INDCSR, RC::NICSR, 7, atoms, 3, prm, 2, 3, 1, 2, 2, 35)) {
  }
  // Filled up to one free descriptor slot, every restraint in place.
  EXPECT_EQ(RC::NCSR, DA::MAXCNS - 1);
  EXPECT_EQ(RC::ITCSR(5, RC::NCSR), 3);
  // IATM gives the 1-based position of the first atom, so + 2 reaches the third and last one.
  EXPECT_EQ(RC::INDATM(RC::IATM(RC::NCSR) + 2), 3);
  EXPECT_FLOAT_EQ(RC::PCSR(RC::IPCSR(RC::NCSR) + 1), 0.1f);
  EXPECT_EQ(RC::INDCSR(RC::NICSR), RC::NCSR);
  // The checks above are EXPECT and not ASSERT, because a failed ASSERT would return before these
  // counters are restored.
  RC::NCSR = saved[0];
  RC::NATMCNS = saved[1];
  RC::NPRMCNS = saved[2];
  RC::NICSR = saved[3];
}

TEST(RestraintLists, CompactionKeepsOrder) {
  std::vector<int> list = {3, 0, 5, -1, 7};
  int n = 5;
  // Entries of 0 or below are dropped and n is lowered in place. The vector keeps its length of 5,
  // so only the first n elements count afterwards.
  RMRSRS(list, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ((std::vector<int>(list.begin(), list.begin() + 3)), (std::vector<int>{3, 5, 7}));
  std::vector<int> zeros = {0, 0, 0};
  n = 3;
  RMRSRS(zeros, n);
  EXPECT_EQ(n, 0);
}

TEST(RestraintLists, GaussianAccessorsAndExtremes) {
  // Restraint 2 of a store: 3 components, weights .2 .3 .5, means 4 -1 4, sds 1 2 3.
  std::vector<int> itcsr(14, 0);
  // Second descriptor, the modality, of restraint 2. The accessors need it to step over the
  // weights to the means and on to the deviations.
  itcsr[7 + 1] = 3;
  const std::vector<int> ipcsr = {1, 3};
  // The two leading 9s belong to restraint 1; restraint 2 starts at parameter 3, as ipcsr says.
  const std::vector<float> pcsr = {9, 9, 0.2f, 0.3f, 0.5f, 4, -1, 4, 1, 2, 3};
  EXPECT_FLOAT_EQ(RWGHT1(2, 3, pcsr, ipcsr, 0, 0), 0.5f);
  // Means follow the weights: start 3, plus 3 weights, plus 2 - 1 gives parameter 7, which is -1.
  // Weights come first, so RWGHT1 above does without the modality.
  EXPECT_FLOAT_EQ(RMEAN1(2, 2, pcsr, ipcsr, itcsr, 0, 7, 0), -1.0f);
  EXPECT_FLOAT_EQ(RSTDV1(2, 3, pcsr, ipcsr, itcsr, 0, 7, 0), 3.0f);
  EXPECT_EQ(IMING1(2, itcsr, ipcsr, pcsr, 0, 7, 0), 2);
  EXPECT_EQ(IMAXG1(2, itcsr, ipcsr, pcsr, 0, 7, 0), 1);  // first of the equal largest
  // The second family of functions sees one restraint's parameters alone and gets the component
  // count from their number: 9 values make 3 components.
  const std::vector<float> prm(pcsr.begin() + 2, pcsr.end());
  EXPECT_EQ(IMING2(prm, 9), 2);
  EXPECT_EQ(IMAXG2(prm, 9), 1);
  EXPECT_FLOAT_EQ(RMING1(prm, 9), -1.0f);
  EXPECT_FLOAT_EQ(RMAXG1(prm, 9), 4.0f);
  // Equal means: the first component; one component: 1.
  const std::vector<float> equal = {0.5f, 0.5f, 2, 2, 1, 1};
  EXPECT_EQ(IMING2(equal, 6), 1);
  EXPECT_EQ(IMAXG2(equal, 6), 1);
  // Five values hold just one complete set of three, so this counts as a single component although
  // more numbers follow.
  EXPECT_EQ(IMING2(prm, 5), 1);
  EXPECT_EQ(NUMBFEAT(4), 2);
  EXPECT_EQ(NUMBFEAT(3), 1);
}

class ForceConstants : public velk_test::LogTest {};

TEST_F(ForceConstants, ConversionsAndTheirFloors) {
  EXPECT_FLOAT_EQ(FOR2ST(1.0f), 0.54318464f);
  EXPECT_FLOAT_EQ(ST2FOR(0.54318464f), 1.0f);
  // The deviation goes with the inverse square root of the force constant, so four times the
  // constant halves it.
  EXPECT_FLOAT_EQ(FOR2ST(4.0f), 0.54318464f / 2.0f);
  EXPECT_NEAR(ST2FOR(FOR2ST(250.0f)), 250.0f, 1e-2f);
  EXPECT_EQ(lines_with("438"), 0);
  // A force constant of 0 would mean an infinite deviation; a large finite value is returned and
  // message 438 is written.
  EXPECT_EQ(FOR2ST(0.0f), 1e10f);
  EXPECT_EQ(lines_with("for2st__438"), 1);
  // Squaring would hide the minus sign and give about 0.295, so the input itself has to be tested
  // before the conversion.
  EXPECT_EQ(ST2FOR(-1.0f), 1e-10f);
  EXPECT_EQ(lines_with("st2for__437"), 1);
}

TEST(ResidueSeparation, PeptideBridgesAndSign) {
  // One bridge, given as a pair of residue numbers; the 1 passed to the functions below is the
  // number of bridges.
  const std::vector<int> bridge = {12, 38};
  struct Case {
    // Both limits are inclusive. The bridge version takes the shorter of the two routes: 10 and 40
    // count as 5 and not 30, so 6 to 100 fails, while 10 and 12 keep their chain distance of 2.
    int r1, r2, nmin, nmax;
    bool pept, ss;
  };
  // Through the bridge 10 and 40 are 2 + 2 + 1 = 5 apart.
  for (const Case& c : std::vector<Case>{{10, 40, 1, 5, false, true},
                                         {10, 40, 6, 100, true, false},
                                         {40, 10, 1, 5, false, true},
                                         {10, 12, 1, 5, true, true},
                                         {10, 10, 1, 5, false, false}}) {
    EXPECT_EQ(COVALENT_DIST_PEPT(c.r1, c.r2, c.nmin, c.nmax, bridge, 1), c.pept) << c.r1 << " " << c.r2;
    EXPECT_EQ(COVALENT_DIST_SS(c.r1, c.r2, c.nmin, c.nmax, bridge, 1), c.ss) << c.r1 << " " << c.r2;
  }
  // With true the separation is signed, first minus second: 3 - 5 = -2 is outside 1 to 10, and 5 -
  // 3 = 2 passes below. With false only its size counts.
  EXPECT_FALSE(COVALENT_DIST_PEPT2(3, 5, true, 1, 10));
  EXPECT_TRUE(COVALENT_DIST_PEPT2(3, 5, false, 1, 10));
  EXPECT_TRUE(COVALENT_DIST_PEPT2(5, 3, true, 2, 2));
  // Code that takes a CovalentDistFn can be given either distance rule, so the signatures must
  // stay alike.
  CovalentDistFn f = COVALENT_DIST_SS;
  EXPECT_TRUE(f(10, 40, 1, 5, bridge, 1));
}

class LennardJones : public velk_test::LogTest {};

TEST_F(LennardJones, TablesReproduceTheEpsilonSigmaForm) {
  const std::vector<float> emin = {-0.1f, -0.2f}, rmin = {1.9f, 1.7f};
  std::vector<float> a(4), b(4);
  LNRDCRM(1.0f, emin, rmin, a, b, 2);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) {
      // Both energies are negative, so their product is positive and the root is real; the well
      // depth is the geometric mean of the two.
      const float eps = std::sqrt(emin[i - 1] * emin[j - 1]);
      const float rm = rmin[i - 1] + rmin[j - 1];
      // The divisor is the sixth root of 2. At r = rm, (sigma / rm)^6 is 1/2, so the energy is 4 *
      // eps * (1/4 - 1/2) = -eps.
      const float sigma = rm / 1.122462f;
      // The tables hold lengths, not the usual r^-12 and r^-6 coefficients: each value is divided
      // by the distance first and raised to its power afterwards.
      const float A = a[(j - 1) * 2 + i - 1], B = b[(j - 1) * 2 + i - 1];
      EXPECT_FLOAT_EQ(A, a[(i - 1) * 2 + j - 1]);
      // At the sum of the radii the pair energy is its minimum, -eps.
      const double e = std::pow(A / rm, 12.0) - std::pow(B / rm, 6.0);
      const double e_ref = 4.0 * eps * (std::pow(sigma / rm, 12.0) - std::pow(sigma / rm, 6.0));
      EXPECT_NEAR(e, e_ref, 1e-5) << i << j;
      EXPECT_NEAR(e, -eps, 1e-4) << i << j;
    }
  EXPECT_EQ(lines_with("275"), 0);
  // A positive energy of type 2 out of 3 is reported n + 1 = 4 times; the
  // tables are filled all the same, with finite values.
  const std::vector<float> bad = {-0.1f, 0.2f, -0.3f}, r3 = {1, 1, 1};
  // Filled with -1 so that the test for v >= 0 below also proves that each cell of a3 was written.
  std::vector<float> a3(9, -1), b3(9, -1);
  LNRDCRM(1.0f, bad, r3, a3, b3, 3);
  EXPECT_EQ(lines_with("lnrdcrm_275"), 4);
  // The product of -0.1 and 0.2 is negative and its plain square root would be NaN, which would
  // spread into later energies; isfinite rules that out.
  for (float v : a3) EXPECT_TRUE(std::isfinite(v) && v >= 0.0f);
}

class ListUtilities : public velk_test::LogTest {};

TEST_F(ListUtilities, ContainmentSelectionAndTupleSearch) {
  // CNSIN1 asks whether the whole first list is in the second, CNSIN2 whether they share at least
  // one value. An empty first list is therefore true for the former and false for the latter.
  const std::vector<int> a = {3, 5}, b = {1, 3, 5, 7}, none;
  EXPECT_TRUE(CNSIN1(a, 2, b, 4));
  EXPECT_FALSE(CNSIN1(b, 4, a, 2));
  EXPECT_TRUE(CNSIN1(none, 0, b, 4));
  EXPECT_FALSE(CNSIN1(a, 2, none, 0));
  EXPECT_TRUE(CNSIN2(std::vector<int>{9, 7}, 2, b, 4));
  EXPECT_FALSE(CNSIN2(none, 0, b, 4));

  const bool pick[4] = {true, false, true, true};
  // Atoms 1 and 3 are picked and 2 is not. Indices 9 and 0 lie outside 1 to 4: each is reported
  // and skipped, not used to read pick.
  EXPECT_EQ(NSELAT(std::vector<int>{1, 2, 3, 9, 0}, 5, pick, 4), 2);
  EXPECT_EQ(lines_with("nselat__596"), 2);

  // Table of three triples; the key matches entry 2 backwards and entry 3
  // through the wildcard type.
  const std::vector<std::string> table = {"CA  ", "CB  ", "CD  ", "CG  ", "CB  ", "CA  ", "X   ", "CB  ", "CG  "};
  const std::vector<std::string> key = {"CA", "CB", "CG"};
  // The two numbers after the table are the first and last entry to search. The result counts from
  // the start of the table, not of the search, and 0 means no match.
  EXPECT_EQ(IFNDPRMS(key, 3, table, 1, 3, ATOM_RESIDUE_ROUTINES::ATMXEQV), 2);
  EXPECT_EQ(IFNDPRMS(key, 3, table, 3, 3, ATOM_RESIDUE_ROUTINES::ATMXEQV), 3);
  EXPECT_EQ(IFNDPRMS(key, 3, table, 1, 1, ATOM_RESIDUE_ROUTINES::ATMXEQV), 0);
}

// ---------------------------------------------------------------------------
// Excluded atom pairs

class ExcludedPairs : public velk_test::LogTest {
 protected:
  static constexpr int kMaxAtm = 100, kBuckets = 800, kDepth = 4;
  std::vector<int> nentries = std::vector<int>(kBuckets, 0);
  // Each bucket owns kDepth consecutive slots, and nentries tells how many of them are in use. The
  // lower atom goes to ientry and the higher one to jentry.
  std::vector<int> ientry = std::vector<int>(kBuckets * kDepth, 0), jentry = ientry;
  std::vector<int> types = std::vector<int>(kMaxAtm, 1), res = std::vector<int>(kMaxAtm, 1);

  void SetUp() override {
    LogTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 2);
  }
  // The lists are flat, with 2, 2, 3 and 4 atoms per item, so the counts are the sizes divided by
  // these. One flag drives all four switches.
  void build(const std::vector<int>& excl, const std::vector<int>& bonds, const std::vector<int>& angles,
             const std::vector<int>& dihedrals, bool on = true) {
    MKEXCL(static_cast<int>(excl.size() / 2), excl, bonds, static_cast<int>(bonds.size() / 2), angles,
           static_cast<int>(angles.size() / 3), dihedrals, static_cast<int>(dihedrals.size() / 4), on, on, on, on,
           nentries, ientry, jentry, types, res, kMaxAtm, 0, kBuckets, kDepth, kMaxAtm, 99);
  }
  // True means that the pair may interact, so a pair found in the hash gives false. The 99 is the
  // atom type treated as undefined.
  bool may(int i, int j) {
    return GETHASH(i, j, types, res, 0, nentries, ientry, jentry, 0, kBuckets, kDepth, kMaxAtm, 99);
  }
  int stored() {
    int n = 0;
    for (int c : nentries) n += c;
    return n;
  }
};

TEST_F(ExcludedPairs, BucketOfAPair) {
  // 408 equals (7 - 3) * 100 + 7 + 1. The order of the atoms matters, which is why INTSRT sorts
  // them before the second lookup.
  EXPECT_EQ(INDHASH(3, 7, 100, 800), 408);
  int lo, hi;
  INTSRT(7, 3, lo, hi);
  EXPECT_EQ(INDHASH(lo, hi, 100, 800), 408);
  // The product is taken in 64 bits: no negative bucket for a large model.
  const int big = INDHASH(1, 400000, 400000, 3200000);
  EXPECT_GE(big, 1);
  EXPECT_LE(big, 3200000);
  EXPECT_TRUE(GETHASH2(3, 7, nentries, ientry, jentry, 0, kBuckets, kDepth, kMaxAtm));
}

TEST_F(ExcludedPairs, BondedPairsAndExclusionsStoredOnce) {
  // Bond 1-2 twice, angle 1-2-3, dihedral 1-2-3-4, exclusion 3-1 (the
  // angle's pair again) and 9-5 given high atom first.
  build({3, 1, 9, 5}, {1, 2, 2, 1}, {1, 2, 3}, {1, 2, 3, 4});
  for (auto [i, j] : std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {1, 4}, {5, 9}}) EXPECT_FALSE(may(i, j)) << i << j;
  // An angle excludes its two ends and a dihedral its first and last atom. The inner pairs 2-3 and
  // 2-4 stay free, as no list names them as a pair.
  for (auto [i, j] : std::vector<std::pair<int, int>>{{2, 4}, {2, 3}, {1, 5}}) EXPECT_TRUE(may(i, j)) << i << j;
  // Six inputs give four pairs: the repeated bond and the exclusion 3-1 are already present and
  // take no further slot.
  EXPECT_EQ(stored(), 4);
  // Every stored pair keeps the lower atom first.
  for (int b = 0; b < kBuckets; ++b)
    for (int s = 0; s < nentries[b]; ++s) EXPECT_LT(ientry[b * kDepth + s], jentry[b * kDepth + s]);
  // All switches off: the hash empties and every pair may interact.
  build({3, 1}, {1, 2}, {1, 2, 3}, {1, 2, 3, 4}, false);
  // MKEXCL clears the entries of the previous build; without that, the four pairs from above would
  // still be counted.
  EXPECT_EQ(stored(), 0);
  EXPECT_TRUE(may(1, 2));
}

TEST_F(ExcludedPairs, UndefinedTypesDecidedByResidue) {
  // Atoms 10, 11 and 20 get the undefined type, with 20 moved to another residue, so bond 10-11 is
  // within a residue and bond 10-20 is between two.
  types[10 - 1] = types[11 - 1] = types[20 - 1] = 99;
  res[20 - 1] = 2;
  build({}, {10, 11, 10, 20}, {}, {});
  // Same residue: never; different residues: always, whatever the hash holds.
  EXPECT_FALSE(may(10, 11));
  EXPECT_TRUE(may(10, 20));
  // GETHASH2 looks at the hash alone. Pair 10-20 is stored, yet GETHASH lets it interact; pair
  // 10-11 is not stored, yet GETHASH excludes it by residue.
  EXPECT_FALSE(GETHASH2(10, 20, nentries, ientry, jentry, 0, kBuckets, kDepth, kMaxAtm));
  EXPECT_TRUE(GETHASH2(10, 11, nentries, ientry, jentry, 0, kBuckets, kDepth, kMaxAtm));
}

TEST_F(ExcludedPairs, AFullBucketReportsAndKeepsItsNeighbours) {
  // Pairs (j - 8k, j) share a bucket: the fifth does not fit.
  for (int k = 1; k <= 5; ++k) PUTHASH(50 - 8 * k, 50, nentries, ientry, jentry, 0, kBuckets, kMaxAtm, kDepth);
  // Atom differences of 8k times 100 atoms are multiples of the 800 buckets, so all five pairs
  // meet here. Other table sizes would need other pairs.
  const int b = INDHASH(42, 50, kMaxAtm, kBuckets);
  EXPECT_EQ(nentries[b - 1], 4);
  EXPECT_EQ(lines_with("puthash_223"), 1);
  EXPECT_EQ(nentries[b], 0);
  // First slot of the next bucket, where a fifth entry written without a depth check would land.
  EXPECT_EQ(ientry[b * kDepth], 0);
  // The dropped fifth pair, 10-50, reads as not excluded: overflow costs an exclusion, which is
  // why it is reported.
  EXPECT_TRUE(GETHASH2(10, 50, nentries, ientry, jentry, 0, kBuckets, kDepth, kMaxAtm));
  // A bucket outside the table (a pair given high atom first).
  PUTHASH(90, 2, nentries, ientry, jentry, 0, kBuckets, kMaxAtm, kDepth);
  EXPECT_EQ(lines_with("puthash_388"), 1);
}

TEST_F(RestraintStore, DimensionTestOfRestraintTables) {
  struct Case {
    int code;
    // The eight arguments after the code. In the notes below, "sixth" and "third and fourth" count
    // within this array, while "ninth argument" counts the code as the first.
    int n[8];
    bool expected;
  };
  const Case cases[] = {
      {2, {2, 0, 5, 5, 1, 1, 0, 0}, true},    // more than one template, same sizes
      {2, {2, 0, 5, 5, 1, 0, 0, 0}, false},   // sixth not positive
      {2, {2, 0, 5, 4, 1, 1, 0, 0}, false},   // third and fourth differ
      {2, {2, 0, 1, 1, 1, 1, 0, 0}, false},   // more than one, but a size of 1
      {2, {1, 7, 7, 7, 3, 3, 0, 0}, true},    // one, and the second equals the size
      {2, {1, 6, 7, 7, 3, 3, 0, 0}, false},
      {2, {0, 7, 7, 7, 3, 3, 0, 0}, false},   // none
      {3, {2, 0, 5, 5, 1, 1, 2, 2}, true},
      {3, {2, 0, 5, 5, 1, 1, 2, 0}, false},   // the ninth argument too
      {3, {2, 0, 5, 5, 1, 1, 0, 2}, false},
      {3, {2, 0, 5, 4, 1, 1, 2, 2}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RESTRAINT_ROUTINES::USEPDF(c.code, c.n[0], c.n[1], c.n[2], c.n[3], c.n[4], c.n[5], c.n[6], c.n[7]),
              c.expected)
        << "code " << c.code << " case " << (&c - cases);
  EXPECT_EQ(count_msg(394), 0);
  // Code 4 is unknown, so the result is false and message 394 is written even though these sizes
  // pass for code 3.
  EXPECT_FALSE(RESTRAINT_ROUTINES::USEPDF(4, 2, 0, 5, 5, 1, 1, 2, 2));
  EXPECT_EQ(count_msg(394), 1);
}

}  // namespace

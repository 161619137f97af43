// The energy command on small models in the shared state: the short and
// detailed listings (a two-Gaussian restraint between two CA atoms, a
// soft-sphere pair, numbering per section), the residue energy profile that
// adds up to the objective function, the profile file's layout, smoothing,
// the group weights, gradient magnitudes and the contact histogram, which
// on interleukin-2 gives what a test of every atom pair gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <functional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "commands/energy_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/hash_common.h"
#include "definitions/lib_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/opt_common.h"
#include "definitions/param_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/restr_common.h"
#include "definitions/sched_common.h"
#include "definitions/symmetry_common.h"
#include "il2_fixture.h"
#include "numerics_test_support.h"
#include "restraint_test_support.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/objective_function_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/restraint_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace {

namespace M = MODEL_COMMON;
namespace RC = RESTR_COMMON;
namespace DA = DYNAMIC_ALLOCATION_COMMON;
using ENERGY_MODULE::Entry;
using ENERGY_MODULE::NonBondedSettings;

struct Rsr {
  int form, nmod, feat, group;
  std::vector<int> atoms;
  std::vector<float> prm;
};

class Energy : public velk_test::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
    ala = ATOM_RESIDUE_ROUTINES::ICRM2INT("ALA");
    gly = ATOM_RESIDUE_ROUTINES::ICRM2INT("GLY");
    RC::NPHYCNS = 35;
    for (int g = 1; g <= 35; ++g) {
      SCHED_COMMON::SCALN(g, 1) = 1.0f;
      RC::CSRNAM(g) = velk::fit("group " + std::to_string(g), 40);
    }
    SCHED_COMMON::IMETHN(1) = 1;
    velk_test::two_atom_types();
    RC::NEXCL = 0;
    RC::NRANG1 = 0;
    RC::NRANG2 = 9999;
    s.run.radii_factor = 1.0f;
    s.run.sphere_stdv = 0.2f;
    s.run.lj_ron = 2.0f;
    s.run.lj_roff = 3.5f;
    s.run.coul_ron = 2.0f;
    s.run.coul_roff = 3.5f;
    s.run.contact_shell = 5.0f;
    s.cut = std::vector<float>(35, 2.0f);
    s.cut2 = std::vector<float>(35, 1.0f);
    s.window = 1;
    s.profile_file = "model.prof";
  }

  // A model of nres residues with two atoms each (or natm atoms when given),
  // atom i at the coordinates of `place`, every atom selected.
  template <typename F>
  void model(int nres, int natm, F place) {
    M::NATM = M::NATMP = M::NATMSP = natm;
    M::NRES = nres;
    M::NSS = 0;
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, nres, natm, 1.0f, 1, {});
    ALLOC_ROUTINES::UPDATE_MPAIRS(0, 1000, {});
    ALLOC_ROUTINES::UPDATE_MAXCNS(0, 40);
    M::NATMS(1) = natm;
    for (int i = 1; i <= natm; ++i) {
      place(i, M::X(i), M::Y(i), M::Z(i));
      M::ATMACC(i) = 0.0f;
      M::IATTYP(i) = 1 + i % 2;
      M::IATTA(i) = 0;
      M::CHARGE(i) = (i % 2 ? 0.4f : -0.3f);
      M::IRESATM(i) = std::min((i + 1) / 2, nres);
      M::INDATS(i, 1) = i;
      M::PICATM(i, 1) = true;
      M::ATMNAM(i) = i % 2 ? "N   " : "CA  ";
    }
    for (int r = 1; r <= nres; ++r) {
      M::IATMR1(r) = std::min(2 * r - 1, natm);
      M::RESNUM(r) = velk::fmt_I(r, 4) + " ";
      M::RESNAM(r) = "ALA ";
      M::IRESTYP(r) = ala;
    }
    RC::NCSR = RC::NICSR = RC::NATMCNS = RC::NPRMCNS = 0;
  }
  void store(const std::vector<Rsr>& list) {
    for (const Rsr& r : list)
      ASSERT_TRUE(RESTRAINT_ROUTINES::ADDONE(RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::ITCSR, RC::INDATM, RC::IATM,
                                             RC::PCSR, RC::IPCSR, DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, RC::INDCSR,
                                             RC::NICSR, 7, r.atoms, static_cast<int>(r.atoms.size()), r.prm,
                                             static_cast<int>(r.prm.size()), r.form, r.nmod, r.feat, r.group, 35));
  }
  // A bent chain of eight atoms in four residues, with restraints of several
  // forms on distances, an angle and a dihedral, across residues.
  void chain() {
    model(4, 8, [](int i, float& x, float& y, float& z) {
      x = 1.3f * static_cast<float>(i - 1);
      y = (i % 2) ? 0.0f : 0.9f;
      z = 0.25f * static_cast<float>(i % 3);
    });
    store({{3, 0, 1, 1, {1, 2}, {1.2f, 0.1f}},
           {1, 0, 1, 21, {1, 6}, {7.5f, 0.3f}},
           {3, 0, 2, 2, {1, 2, 3}, {1.7f, 0.2f}},
           {4, 2, 1, 9, {2, 8}, {0.3f, 0.7f, 6.0f, 8.5f, 0.4f, 0.6f}},
           {7, 3, 3, 11, {3, 4, 5, 6}, {0.4f, 1.5f}}});
  }
  std::vector<std::string> log_lines() { return unit6(); }

  ENERGY_MODULE::EnergySettings s;
  int ala = 0, gly = 0;
};

TEST_F(Energy, TwoGaussianRestraintIsListedWithTheSevenValues) {
  // Index 1234 between atom 96, the CA of residue 12 (Ala), and atom 105,
  // the CA of residue 13 (Gly), 3.5 A apart: weights 0.3, 0.7, means 3 and
  // 5, deviations 0.2 and 0.5; relative heavy violation -3 for a cutoff 2.
  model(13, 110, [](int i, float& x, float& y, float& z) {
    x = i == 105 ? 3.5f : 0.0f;
    y = z = 0.0f;
  });
  M::IRESATM(96) = 12;
  M::IRESATM(105) = 13;
  M::ATMNAM(96) = M::ATMNAM(105) = "CA  ";
  M::IRESTYP(13) = gly;
  const int atoms[2] = {96, 105};
  const float prm[6] = {0.3f, 0.7f, 3.0f, 5.0f, 0.2f, 0.5f};
  Entry e{.form = 4, .nmod = 2, .feat = 1, .group = 9, .atoms = atoms, .prm = prm, .position = 7, .index = 1234};
  int counter = 0;
  ENERGY_MODULE::WRT_RESTRAINT(6, false, 2.0f, e, counter, RC::CSRNAM(9), 1.0f,
                               OBJECTIVE_FUNCTION_ROUTINES::nonbonded_settings(s.run));
  EXPECT_EQ(counter, 1);
  const std::vector<std::string> l = log_lines();
  ASSERT_GE(l.size(), 8u);
  EXPECT_EQ(l[l.size() - 1],
            "    1   1234  12A  13G CA  CA     96  105    3.50    3.00    0.50    2.50    5.00   -1.50   -3.00");
  EXPECT_EQ(l[l.size() - 2],
            "    #   ICSR  RESNO1/2 ATM1/2   INDATM1/2    FEAT   restr    viol   rviol   RESTR    VIOL   RVIOL");
  EXPECT_EQ(l[l.size() - 5], "Feature  9                           : " + velk::fit("group 9", 40));
  EXPECT_EQ(l[l.size() - 4], "List of the RVIOL violations larger than   :       2.0000");
  // A cutoff of 3 (equal to the relative heavy violation) lists nothing.
  ENERGY_MODULE::WRT_RESTRAINT(6, false, 3.0f, e, counter, RC::CSRNAM(9), 1.0f,
                               OBJECTIVE_FUNCTION_ROUTINES::nonbonded_settings(s.run));
  EXPECT_EQ(log_lines().size(), l.size());
  // The detailed block of the same restraint.
  ENERGY_MODULE::WRT_VIOL_LONG(6, e, RC::CSRNAM(9), 1.0f, OBJECTIVE_FUNCTION_ROUTINES::nonbonded_settings(s.run));
  const std::vector<std::string> d = log_lines();
  const std::vector<std::string> block(d.end() - 12, d.end());
  EXPECT_EQ(block[0], "Csr, sel indices:         7      1234 " + velk::fit("group 9", 40));
  EXPECT_EQ(block[1], "   Atom indices :        96       105 ");
  EXPECT_EQ(block[2], "   IUPAC atoms  :        CA        CA ");
  EXPECT_EQ(block[6], "   Weights      :    0.3000    0.7000 ");
  EXPECT_EQ(block[7], "   Means        :    3.0000    5.0000 ");
  EXPECT_EQ(block[10], "   Rel.violation:    2.5000   -3.0000 ");
  EXPECT_EQ(block[11].substr(0, 28), "   Feature, Ener:    3.5000 ");
}

TEST_F(Energy, SelectionSortedByGroupVisitsWhatTheScanVisits) {
  // The selection in an order of its own, with a restraint selected twice
  // and an index outside the store: for every group the sorted selection
  // visits the same entries, in the same order, as the scan of the whole.
  chain();
  const std::vector<int> selection = {4, 1, 99, 5, 1, 3, 2};
  RC::NICSR = static_cast<int>(selection.size());
  for (std::size_t k = 0; k < selection.size(); ++k) RC::INDCSR(static_cast<int>(k) + 1) = selection[k];
  const int ng = RC::NPHYCNS;
  const ENERGY_MODULE::SelectedByGroup by_group = ENERGY_MODULE::SelectedByGroup::current(ng);
  auto visits = [&](int g, const ENERGY_MODULE::SelectedByGroup* sorted) {
    std::vector<std::pair<int, int>> out;
    ENERGY_MODULE::for_each_entry(
        g, s.run, [] {}, [&](const Entry& e) { out.emplace_back(e.position, e.index); }, [](int) {}, sorted);
    return out;
  };
  std::size_t total = 0;
  for (int g = 0; g <= ng + 1; ++g) {
    const auto scanned = visits(g, nullptr);
    EXPECT_EQ(visits(g, &by_group), scanned) << "group " << g;
    total += scanned.size();
  }
  EXPECT_EQ(total, 6u);  // every valid place once, the index 99 nowhere
  EXPECT_EQ(visits(1, &by_group), (std::vector<std::pair<int, int>>{{2, 1}, {5, 1}}));
  EXPECT_TRUE(by_group.of(ng + 1).empty());
  EXPECT_TRUE(by_group.of(-1).empty());
}

TEST_F(Energy, SortingAgainIntoTheSameRecordKeepsNothingOfTheLastSort) {
  // One record sorted again as the selection changes (as each energy
  // command sorts into the storage of the last): each sort is the fresh
  // sort of the selection of the moment, whether it grew, shrank, or holds
  // other groups.
  chain();
  const std::vector<std::vector<int>> selections = {{1, 2, 3, 4, 5}, {4, 1, 99, 5, 1, 3, 2}, {2}, {}, {5, 5, 3}};
  ENERGY_MODULE::SelectedByGroup kept;
  std::vector<int> work;
  for (const std::vector<int>& selection : selections) {
    RC::NICSR = static_cast<int>(selection.size());
    for (std::size_t k = 0; k < selection.size(); ++k) RC::INDCSR(static_cast<int>(k) + 1) = selection[k];
    kept.sort_current(RC::NPHYCNS, work);
    const ENERGY_MODULE::SelectedByGroup fresh = ENERGY_MODULE::SelectedByGroup::current(RC::NPHYCNS);
    EXPECT_EQ(kept.first, fresh.first) << selection.size() << " places";
    EXPECT_EQ(kept.position, fresh.position) << selection.size() << " places";
  }
}

TEST_F(Energy, ListingsSectionsAndBuiltEntries) {
  // Atoms 3 and 4 overlap (0.5 A apart, radii 1.4 + 1.7): the soft-sphere
  // pair is listed as a lower bound of group 5 with index 0 and bound 3.1.
  // Group 1 holds two violated restraints numbered 1 and 2.
  model(3, 6, [](int i, float& x, float& y, float& z) {
    const float px[6] = {0.0f, 6.0f, 12.0f, 12.5f, 20.0f, 26.0f};
    x = px[i - 1];
    y = z = 0.0f;
  });
  store({{3, 0, 1, 1, {1, 2}, {1.5f, 0.1f}}, {3, 0, 1, 1, {5, 6}, {1.5f, 0.1f}}, {3, 0, 1, 2, {1, 2}, {6.0f, 1.0f}}});
  s.run.sphere = true;
  s.words = "LONG";
  ENERGY_MODULE::ENERGY(6, 17, s);
  const std::vector<std::string> l = log_lines();
  std::vector<std::string> rows, heads;
  for (const std::string& x : l) {
    if (x.rfind("Feature ", 0) == 0) heads.push_back(x.substr(0, 10));
    if (x.size() == 97 && x[4] != '#' && x.find("ICSR") == std::string::npos && x[0] == ' ') rows.push_back(x);
  }
  EXPECT_EQ(heads, (std::vector<std::string>{"Feature  1", "Feature  5"}));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].substr(0, 12), "    1      1");
  EXPECT_EQ(rows[1].substr(0, 12), "    2      2");
  EXPECT_EQ(rows[2].substr(0, 12), "    1      0");  // the pair, numbered from 1 in its section
  EXPECT_EQ(rows[2].substr(31, 10), "    3    4");
  EXPECT_EQ(rows[2].substr(73, 8), "    3.10");  // best value: the sum of the radii
}

TEST_F(Energy, AngularValuesInDegreesAndDihedralPairs) {
  // A dihedral restraint with its mean stored at 190 degrees prints -170
  // degrees, its standard deviation unwrapped; a binormal restraint on a
  // dihedral pair adds a line for atoms 5 and 6 with the second means.
  model(4, 8, [](int i, float& x, float& y, float& z) {
    const float px[8] = {0.1f, 1.5f, 2.1f, 3.4f, -0.8f, 0.3f, 0.9f, 2.2f};
    const float py[8] = {0.2f, 0.1f, 1.4f, 1.6f, 2.0f, 2.9f, 3.1f, 3.9f};
    const float pz[8] = {0.05f, -0.2f, 0.3f, 1.2f, 1.1f, 0.7f, 2.0f, 1.8f};
    x = px[i - 1];
    y = py[i - 1];
    z = pz[i - 1];
  });
  const NonBondedSettings nb = OBJECTIVE_FUNCTION_ROUTINES::nonbonded_settings(s.run);
  const int dih[4] = {1, 2, 3, 4};
  const float harmonic[2] = {190.0f * 0.017453292f, 0.5f};
  Entry e{.form = 3, .nmod = 0, .feat = 3, .group = 3, .atoms = dih, .prm = harmonic, .position = 1, .index = 3};
  ENERGY_MODULE::WRT_VIOL_LONG(6, e, RC::CSRNAM(3), 1.0f, nb);
  EXPECT_EQ(lines_with("   Mean [o]     : -170.0000 "), 1);
  EXPECT_EQ(lines_with("   Stand dev [o]:   28.6479 "), 1);
  EXPECT_EQ(lines_with("   Force cns [r]: "), 1);
  const int pair[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const float binormal[12] = {0.2f, 0.8f, 0.5f, 1.0f, -1.0f, 2.0f, 0.1f, 0.2f, 0.5f, 0.5f, 0.0f, 0.5f};
  Entry b{.form = 9, .nmod = 2, .feat = 4, .group = 25, .atoms = pair, .prm = binormal, .position = 2, .index = 9};
  int counter = 0;
  ENERGY_MODULE::WRT_VIOL_SHORT(6, b, counter, nb);
  const std::vector<std::string> l = log_lines();
  const std::string& second = l.back();
  EXPECT_EQ(l[l.size() - 2].substr(0, 12), "    1      9");
  EXPECT_EQ(second.size(), 81u);  // ends under RESTR
  EXPECT_EQ(second.substr(0, 12), "    1       ");
  EXPECT_EQ(second.substr(31, 10), "    5    6");
  EXPECT_EQ(second.substr(57, 16), std::string(16, ' '));
  // Nearest component 1 or 2 by the atoms; the heaviest is 2 (second mean 2.0 rad).
  EXPECT_EQ(second.substr(73, 8), velk::fmt_F(2.0f * 57.29578f, 8, 2));
}

TEST_F(Energy, NothingViolatedWritesOnlyTheFrames) {
  chain();
  s.cut = std::vector<float>(35, 1e6f);
  s.words = "VERY_LONG LONG";
  ENERGY_MODULE::ENERGY(6, 17, s);
  const std::vector<std::string> l = log_lines();
  EXPECT_EQ(lines_with("List of the violated restraints:"), 1);
  EXPECT_EQ(lines_with("Detailed listing of all violated selected restraints:"), 1);
  EXPECT_EQ(lines_with("Feature "), 0);
  EXPECT_EQ(lines_with("Csr, sel indices"), 0);
  int closing = 0;
  for (const std::string& x : l) closing += x == std::string(87, '-');
  EXPECT_EQ(closing, 1);
  // The short listing comes first.
  std::size_t shortl = 0, longl = 0;
  for (std::size_t k = 0; k < l.size(); ++k) {
    if (l[k] == "List of the violated restraints:") shortl = k;
    if (l[k] == "Detailed listing of all violated selected restraints:") longl = k;
  }
  EXPECT_LT(shortl, longl);
}

TEST_F(Energy, EnergyProfileAddsUpToTheObjectiveFunction) {
  // Static restraints of several forms and the soft-sphere, Coulomb and
  // Lennard-Jones pair terms: the residue totals (copied into the B
  // factors) add up to the energy.
  chain();
  s.run.sphere = s.run.coulomb = s.run.lennard = true;
  s.words = "ENERGY_PROFILE";
  const float E = ENERGY_MODULE::ENERGY(6, 17, s);
  ASSERT_GT(RC::NPAIRS, 0);
  ASSERT_GT(std::fabs(E), 1.0f);
  double sum = 0.0;
  for (int r = 1; r <= M::NRES; ++r) sum += M::BISO(M::IATMR1(r));
  EXPECT_NEAR(sum, E, 0.01 * std::fabs(E));
  EXPECT_EQ(lines_with("573"), 0);
  // The symmetry term is not distributed over the residues: the check
  // reports the difference and the profile is still written.
  velk_test::write_file("model.prof", "");
  SYMMETRY_COMMON::NSEGSYM = 1;
  SYMMETRY_COMMON::ISEGSYM(1) = 1;
  SYMMETRY_COMMON::NATMSYM = 2;
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, M::NRES, M::NATM, 1.0f, 1, {});
  SYMMETRY_COMMON::IATSYM1.resize1(1, 4, false);
  SYMMETRY_COMMON::IATSYM2.resize1(1, 4, false);
  SYMMETRY_COMMON::WGHSYM.resize1(1, 4, false);
  SYMMETRY_COMMON::IATSYM1(1) = 1;
  SYMMETRY_COMMON::IATSYM1(2) = 8;
  SYMMETRY_COMMON::IATSYM2(1) = 1;
  SYMMETRY_COMMON::IATSYM2(2) = 2;
  SYMMETRY_COMMON::WGHSYM(1) = SYMMETRY_COMMON::WGHSYM(2) = 100.0f;
  s.words = "ENERGY_PROFILE SYMMETRY";
  ENERGY_MODULE::ENERGY(6, 17, s);
  EXPECT_EQ(lines_with("energy__573W>"), 1);
  EXPECT_GT(velk_test::read_file("model.prof").size(), 100u);
  EXPECT_EQ(lines_with("report__> Symmetry breaking contribution to -Ln[Molec.pdf]:"), 1);
  EXPECT_EQ(lines_with("     1     8     1     2 100.000 100.000"), 1);
  SYMMETRY_COMMON::NSEGSYM = 0;
}

TEST_F(Energy, GroupStatisticsTakeEachRestraintsTermFromTheEvaluation) {
  // A list long enough for the interleaved run of distance terms (over
  // 4,096 in one stretch, two groups mixed, a two-Gaussian distance inside
  // it), between an angle and a cosine dihedral: each selected restraint's
  // term kept by the evaluation is the one FEATPDF2 gives for it, the terms
  // of a group add up, in list order, to the group's sum, and the group
  // statistics count the same with those terms as with terms evaluated
  // again.
  model(60, 120, [](int i, float& x, float& y, float& z) {
    const float t = 0.55f * static_cast<float>(i);
    x = 9.0f * std::cos(t);
    y = 9.0f * std::sin(t);
    z = 0.35f * static_cast<float>(i);
  });
  ALLOC_ROUTINES::UPDATE_MAXCNS(0, 6000);
  std::vector<Rsr> list{{3, 0, 2, 2, {1, 2, 3}, {1.7f, 0.2f}}};
  for (int i = 1, n = 0; i <= 120 && n < 4400; ++i)
    for (int j = i + 3; j <= 120 && n < 4400; ++j, ++n) {
      const float d = static_cast<float>(n % 7) + 3.0f;
      if (n == 2500) list.push_back({4, 2, 1, 9, {i, j}, {0.3f, 0.7f, 6.0f, 8.5f, 0.4f, 0.6f}});
      list.push_back({1 + n % 3, 0, 1, n % 5 == 0 ? 21 : 9, {i, j}, {d, 0.5f + 0.1f * static_cast<float>(n % 4)}});
    }
  list.push_back({7, 3, 3, 11, {3, 4, 5, 6}, {0.4f, 1.5f}});
  list.push_back({3, 0, 1, 1, {7, 8}, {1.2f, 0.1f}});
  store(list);
  ASSERT_EQ(RC::NICSR, static_cast<int>(list.size()));
  s.run.sphere = true;
  s.words = "ENERGY_PROFILE";
  const float E = ENERGY_MODULE::ENERGY(6, 17, s);
  ASSERT_GT(std::fabs(E), 1.0f);
  ASSERT_EQ(OPT_COMMON::TERMS.size(), list.size());
  std::vector<float> sums(36, 0.0f);
  for (int k = 1; k <= RC::NICSR; ++k) {
    const int ic = RC::INDCSR(k), na = RC::ITCSR(5, ic), np = RC::ITCSR(6, ic), g = RC::ITCSR(4, ic);
    const float again = OBJECTIVE_FUNCTION_ROUTINES::FEATPDF2(
        false, SCHED_COMMON::SCALN(g, 1), RC::ITCSR(1, ic), RC::ITCSR(2, ic), RC::ITCSR(3, ic),
        std::span<const int>(&RC::INDATM(RC::IATM(ic)), static_cast<std::size_t>(na)), na,
        std::span<const float>(&RC::PCSR(RC::IPCSR(ic)), static_cast<std::size_t>(np)), np, s.run);
    const float kept = OPT_COMMON::TERMS[static_cast<std::size_t>(k - 1)];
    ASSERT_NEAR(kept, again, 1e-5f * std::max(1.0f, std::fabs(again))) << "restraint " << k;
    sums[static_cast<std::size_t>(g)] += kept;
  }
  for (int g : {1, 2, 9, 11, 21}) EXPECT_EQ(sums[static_cast<std::size_t>(g)], OPT_COMMON::VIOLTYP(g)) << "group " << g;
  // The statistics with the kept terms and with terms evaluated again.
  ENERGY_MODULE::Profile with, without;
  for (ENERGY_MODULE::Profile* p : {&with, &without}) {
    p->P.resize2(1, M::NRES, 1, 36, false);
    p->C.resize2(1, M::NRES, 1, 36, false);
  }
  const std::span<const float> scales(&SCHED_COMMON::SCALN(1, 1), 35);
  for (int g : {1, 2, 9, 11, 21}) {
    float r1[2], r2[2];
    int num[2], numvi[2], numvp[2];
    ENERGY_MODULE::RMS_PROFILE(scales, g, r1[0], r2[0], num[0], numvi[0], numvp[0], 1.0f, 0.5f, s.run, with, true,
                               false, nullptr, OPT_COMMON::TERMS);
    ENERGY_MODULE::RMS_PROFILE(scales, g, r1[1], r2[1], num[1], numvi[1], numvp[1], 1.0f, 0.5f, s.run, without, true,
                               false);
    EXPECT_EQ(num[0], num[1]) << "group " << g;
    EXPECT_EQ(numvi[0], numvi[1]) << "group " << g;
    EXPECT_EQ(numvp[0], numvp[1]) << "group " << g;
    EXPECT_GT(num[0], 0);
    for (int r = 1; r <= M::NRES; ++r)
      EXPECT_NEAR(with.P(r, g), without.P(r, g), 1e-4f * std::max(1.0f, std::fabs(without.P(r, g))));
  }
}

TEST_F(Energy, ProfileFileLayout) {
  chain();
  s.words = "VIOLATIONS_PROFILE";
  ENERGY_MODULE::ENERGY(6, 17, s);
  const std::vector<std::string> f = velk_test::lines_of(velk_test::read_file("model.prof"));
  ASSERT_EQ(f.size(), 7u + 4u);
  EXPECT_EQ(f[0], "# Heavy relative violation of each residue is written to: model.prof");
  EXPECT_EQ(f[1], "# The profile is NOT normalized by the number of restraints.");
  EXPECT_EQ(f[2], "# The profiles are smoothed over a window of residues:    1");
  EXPECT_EQ(f[3].substr(0, 38), "# The sum of all numbers in the file: ");
  std::string columns = "#COLUMNS S S ";
  for (int c = 1; c <= 36; ++c) columns += " N";
  EXPECT_EQ(f[4], columns);
  EXPECT_EQ(f[5].substr(0, 14), "# RESID  RES  ");
  EXPECT_EQ(f[5].size(), 13u + 35u * 12u + 10u);
  EXPECT_EQ(f[5].substr(f[5].size() - 10), "     TOTAL");
  EXPECT_EQ(f[6], "");
  for (int r = 1; r <= 4; ++r) {
    const std::string& row = f[static_cast<std::size_t>(6 + r)];
    EXPECT_EQ(row.size(), 13u + 36u * 12u) << row;
    EXPECT_EQ(row.substr(0, 13), "  " + velk::fmt_I(r, 4) + "  ALA  ");
    std::istringstream words(row);
    int n = 0;
    for (std::string w; words >> w;) ++n;
    EXPECT_EQ(n, 36 + 2);
  }
  // Residue 1 holds atoms 1 and 2: the bond restraint (both atoms) and the
  // angle and lower bound restraints (atom 1, 2 of the angle) give it a
  // violation; every residue's B factors carry its total.
  EXPECT_GT(M::BISO(1), 0.0f);
  EXPECT_EQ(M::BISO(1), M::BISO(2));
}

TEST_F(Energy, SmoothingWindows) {
  struct Case {
    int h;
    std::vector<float> in, out;
  };
  const std::vector<Case> cases = {
      {0, {3, 0, 0, 6}, {3, 0, 0, 6}},
      {1, {3, 0, 0, 6}, {2.0f, 0.75f, 1.5f, 4.0f}},                       // weights 1 2 1, cut at the ends
      {2, {0, 0, 8, 0, 0}, {8.0f / 6, 16.0f / 8, 24.0f / 9, 16.0f / 8, 8.0f / 6}},  // weights 1 2 3 2 1
  };
  for (const Case& c : cases) {
    std::vector<float> x = c.in;
    ENERGY_MODULE::SMTH(x, static_cast<int>(x.size()), c.h);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.out[i], 1e-5f) << "h " << c.h << " i " << i;
  }
  // The window keyword W gives h = W/2 - 1 (at least 0) and is rewritten
  // to the window used, 2h + 1: a second run without a new W smooths less
  // (W 5: 3 residues, then 1).
  chain();
  s.words = "ENERGY_PROFILE";
  for (const auto& [w, shown] :
       std::vector<std::pair<int, int>>{{0, 1}, {3, 1}, {4, 3}, {5, 3}, {-1, 1}, {7, 5}, {-1, 3}, {-1, 1}}) {
    if (w >= 0) s.window = w;  // -1: run again with what the last run left
    ENERGY_MODULE::ENERGY(6, 17, s);
    std::string last;
    for (const std::string& l : log_lines())
      if (l.rfind("# The profiles are smoothed", 0) == 0) last = l;
    EXPECT_EQ(last, "# The profiles are smoothed over a window of residues: " + velk::fmt_I(shown, 4)) << "W " << w;
    EXPECT_EQ(s.window, shown);
  }
}

TEST_F(Energy, GroupWeightsGradientAndRemark) {
  chain();
  s.weights = std::vector<float>(35, 1.0f);
  s.weights[0] = 2.0f;  // bond group doubled for this command only
  SCHED_COMMON::SCALN(1, 1) = 0.5f;
  s.words = "GRADIENT";
  const float E = ENERGY_MODULE::ENERGY(6, 17, s);
  EXPECT_EQ(SCHED_COMMON::SCALN(1, 1), 0.5f);
  EXPECT_EQ(lines_with(" 1 " + velk::fit("group 1", 35) + ":       1"), 1);
  bool found = false;
  for (const std::string& l : log_lines())
    if (l.rfind(" 1 group 1 ", 0) == 0) {
      found = true;
      EXPECT_EQ(l.size(), 102u);
      EXPECT_EQ(l.substr(95), "  1.000");  // 0.5 x 2
    }
  EXPECT_TRUE(found);
  for (int a = 1; a <= M::NATM; ++a) {
    const float g = std::sqrt(OPT_COMMON::DVX(a) * OPT_COMMON::DVX(a) + OPT_COMMON::DVY(a) * OPT_COMMON::DVY(a) +
                              OPT_COMMON::DVZ(a) * OPT_COMMON::DVZ(a));
    EXPECT_FLOAT_EQ(M::BISO(a), g) << a;
  }
  EXPECT_EQ(M::REMARK, velk::fit("REMARK VELKORAN OBJECTIVE FUNCTION:" + velk::fmt_F(E, 15, 4), 80));
  SCHED_COMMON::SCALN(1, 1) = 1.0f;
}

TEST_F(Energy, ContactHistogramAndMinimalDistances) {
  // Pairs at 2.05 A (bin 1, a clash), exactly 2.3 A (no clash) and 3.61 A
  // (bin 16, not printed); atom 4 has no partner of higher index.
  model(2, 4, [](int i, float& x, float& y, float& z) {
    const float px[4] = {-2.05f, 0.0f, 2.3f, 5.91f};
    x = px[i - 1];
    y = z = 0.0f;
  });
  s.run.sphere = true;
  s.run.contact_shell = 1.0f;
  s.histogram_file = true;
  ENERGY_MODULE::ENERGY(6, 17, s);
  EXPECT_EQ(lines_with("  serious non-bonded atom clash: "), 1);
  EXPECT_EQ(lines_with("  serious non-bonded atom clash:     1    2   2.050"), 1);
  std::vector<int> bins;
  for (const std::string& l : log_lines())
    if (l.rfind("FREQUENCY: ", 0) == 0) {
      std::istringstream in(l.substr(11));
      for (int b; in >> b;) bins.push_back(b);
    }
  ASSERT_EQ(bins.size(), 15u);
  EXPECT_EQ(bins[0], 1);
  int printed = 0;
  for (int b : bins) printed += b;
  EXPECT_EQ(printed, 2) << "pairs at 3.5 A or more are not printed";
  const std::vector<std::string> d = velk_test::lines_of(velk_test::read_file("dmin.grevo"));
  ASSERT_EQ(d.size(), 151u);
  // Atoms 1 and 3 have their minima 2.05 (bin 3) and 3.61 (bin 81).
  EXPECT_EQ(d[3], "   2.060     1");
  EXPECT_EQ(d[81], "   3.620     1");
  double sum = 0.0;
  int count = 0;
  for (std::size_t k = 1; k < d.size(); ++k) {
    const int c = std::stoi(d[k].substr(8));
    count += c;
    sum += c * (std::stod(d[k].substr(0, 8)) - 0.01);
  }
  EXPECT_EQ(count, 3);
  EXPECT_EQ(d[0], "# AVERAGE: " + velk::fmt_F(sum / count, 8, 3));
}

TEST_F(Energy, TheStepEvaluatedDecidesOnThePairList) {
  // Two atoms 1.5 A apart, closer than their soft-sphere radii.  In step 1
  // the soft sphere is off, in step 2 on.  Evaluated in step 2 the energy
  // holds the overlap, as an optimisation in step 2 would have it; deciding
  // on the pair list from step 1's factors would leave it out.
  model(1, 2, [](int i, float& x, float& y, float& z) {
    x = i == 1 ? 0.0f : 1.5f;
    y = z = 0.0f;
  });
  for (int g = 1; g <= 35; ++g) SCHED_COMMON::SCALN(g, 2) = 1.0f;
  SCHED_COMMON::SCALN(5, 1) = 0.0f;
  SCHED_COMMON::IMETHN(2) = 1;
  s.run.sphere = true;
  s.run.dynamic_pairs = false;
  s.run.n_schedule = 2;
  s.run.schedule_step = 2;
  const float E = ENERGY_MODULE::ENERGY(6, 17, s);
  EXPECT_TRUE(s.run.dynamic_pairs);
  EXPECT_EQ(RC::NPAIRS, 1);
  EXPECT_GT(OPT_COMMON::VIOLTYP(5), 0.0f);
  EXPECT_EQ(E, OPT_COMMON::VIOLTYP(5));
}

// The short contacts and minimal distances of interleukin-2's heavy atoms,
// its bonds excluded, with three atoms still unplaced, one placed along x
// alone and one far stray: the log lines and "dmin.grevo" are those of a
// plain test of every atom pair.
TEST_F(Energy, ContactHistogramOfARealProteinMatchesEveryPair) {
  std::vector<std::string> names;
  std::vector<velk_test::Il2Atom> atoms;
  ASSERT_TRUE(velk_test::read_il2(names, atoms)) << "fixture il2_heavy.pdb";
  const int n = static_cast<int>(atoms.size());
  model((n + 1) / 2, n, [&](int i, float& x, float& y, float& z) {
    const auto& a = atoms[static_cast<std::size_t>(i - 1)];
    x = a.x;
    y = a.y;
    z = a.z;
  });
  for (int i : {17, 400, 401}) M::X(i) = M::Y(i) = M::Z(i) = -999.0f;
  M::Y(250) = M::Z(250) = -999.0f;
  M::X(600) = 1.0e4f;
  // Bonds: heavy atoms closer than 1.7 A.
  namespace K = MKILST_COMMON;
  K::NBND = K::NANG = K::NDIH = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= std::min(n, i + 30); ++j)
      if (ALGEBRA_ROUTINES::DIST1(M::X(i), M::Y(i), M::Z(i), M::X(j), M::Y(j), M::Z(j)) < 1.7f &&
          K::NBND < K::IATB.extent(2)) {
        ++K::NBND;
        K::IATB(1, K::NBND) = i;
        K::IATB(2, K::NBND) = j;
      }
  ASSERT_GT(K::NBND, 900);
  s.run.sphere = true;
  s.run.contact_shell = 1.0f;
  s.run.exclude[0] = true;
  s.histogram_file = true;
  ENERGY_MODULE::ENERGY(6, 17, s);
  K::NBND = 0;

  // Every pair, as the histograms were first written.
  auto placed = [](int i) { return M::X(i) != -999.0f; };
  auto may_interact = [](int i, int j) {
    return RESTRAINT_ROUTINES::GETHASH(i, j, {M::IATTYP.data(), M::IATTYP.size()}, {M::IRESATM.data(), M::IRESATM.size()},
                                       0, {HASH_COMMON::NENTRIES.data(), HASH_COMMON::NENTRIES.size()},
                                       {HASH_COMMON::IENTRY.data(), HASH_COMMON::IENTRY.size()},
                                       {HASH_COMMON::JENTRY.data(), HASH_COMMON::JENTRY.size()}, 0, DA::NBUCKETS, 4,
                                       DA::MAXATM);
  };
  std::vector<std::string> clashes;
  int bins[16] = {}, dbins[150] = {};
  for (int i = 1; i < n; ++i) {
    float m = 8.5e37f;
    for (int j = i + 1; j <= n; ++j) {
      if (!placed(i) || !placed(j) || !may_interact(i, j)) continue;
      const float d = ALGEBRA_ROUTINES::DIST1(M::X(i), M::Y(i), M::Z(i), M::X(j), M::Y(j), M::Z(j));
      m = std::min(m, d);
      if (d < 2.3f)
        clashes.push_back("  serious non-bonded atom clash: " + velk::fmt_I(i, 5) + velk::fmt_I(j, 5) +
                          velk::fmt_F(d, 8, 3));
      ++bins[std::min(static_cast<int>(std::max(d - 2.0f, 0.0f) / 0.1f) + 1, 16) - 1];
    }
    if (m != 8.5e37f) ++dbins[std::min(static_cast<int>(std::max(m - 2.0f, 0.0f) / 0.02f) + 1, 150) - 1];
  }
  std::string frequency = "FREQUENCY: ";
  for (int k = 0; k < 15; ++k) frequency += velk::fmt_I(bins[k], 5);
  ASSERT_GT(clashes.size(), 0u);
  ASSERT_GT(bins[14], 100);

  std::vector<std::string> got_clashes, got_frequency;
  for (const std::string& l : log_lines()) {
    if (l.rfind("  serious non-bonded atom clash: ", 0) == 0) got_clashes.push_back(l);
    if (l.rfind("FREQUENCY: ", 0) == 0) got_frequency.push_back(l);
  }
  EXPECT_EQ(got_clashes, clashes);
  ASSERT_EQ(got_frequency.size(), 1u);
  EXPECT_EQ(got_frequency[0], frequency);
  const std::vector<std::string> d = velk_test::lines_of(velk_test::read_file("dmin.grevo"));
  ASSERT_EQ(d.size(), 151u);
  for (int k = 1; k <= 150; ++k) EXPECT_EQ(std::stoi(d[static_cast<std::size_t>(k)].substr(8)), dbins[k - 1]) << "bin " << k;
}

// The chain faults that no restraint measures, on a hand-made main chain of
// four residues (N, CA, C, O): a flat chain of trans peptides, every bond
// at its observed length (N-CA 1.458, CA-C 1.525, C-O 1.231, C-N 1.329 A)
// and every angle at its observed value within 0.2 degrees (N-CA-C 111.2,
// CA-C-N 116.2, C-N-CA 121.7, CA-C-O 120.8, O-C-N 122.7), its residues
// mirrored in turn across the x axis and 3.644 A along it (C-alpha atoms
// 3.804 A apart), bent one way at a time.
struct ChainAtom {
  int res;
  const char* name;
  float x, y, z;
};

std::vector<ChainAtom> zigzag_chain(int nres) {
  std::vector<ChainAtom> out;
  for (int r = 1; r <= nres; ++r) {
    const float c = 3.64447f * static_cast<float>(r - 1), up = r % 2 ? 1.0f : -1.0f;
    out.push_back({r, "N", c - 1.24115f, 0.22011f * up, 0.0f});
    out.push_back({r, "CA", c, -0.54495f * up, 0.0f});
    out.push_back({r, "C", c + 1.21551f, 0.37600f * up, 0.0f});
    out.push_back({r, "O", c + 1.08257f, 1.59980f * up, 0.0f});
  }
  return out;
}

void load_chain(const std::vector<ChainAtom>& atoms, const std::vector<std::string>& numbers, int proline) {
  const int nres = static_cast<int>(numbers.size()), natm = static_cast<int>(atoms.size());
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, nres, natm, 1.0f, 1, {});
  ALLOC_ROUTINES::UPDATE_MAXCNS(0, 10);
  RC::NCSR = RC::NICSR = RC::NATMCNS = RC::NPRMCNS = 0;
  M::NATM = M::NATMP = natm;
  M::NRES = nres;
  M::NSEGM = 1;
  M::IRESS1(1) = 1;
  M::IRESS2(1) = nres;
  for (int r = 1; r <= nres; ++r) M::IATMR1(r) = 0;
  for (int i = 1; i <= natm; ++i) {
    const ChainAtom& a = atoms[static_cast<std::size_t>(i - 1)];
    M::X(i) = a.x;
    M::Y(i) = a.y;
    M::Z(i) = a.z;
    M::ATMNAM(i) = velk::fit(a.name, 4);
    M::IRESATM(i) = a.res;
    if (M::IATMR1(a.res) == 0) M::IATMR1(a.res) = i;
  }
  for (int r = 1; r <= nres; ++r) {
    M::RESNUM(r) = velk::fit(numbers[static_cast<std::size_t>(r - 1)], 5);
    M::RESNAM(r) = r == proline ? "PRO " : "ALA ";
  }
}

ChainAtom& atom(std::vector<ChainAtom>& atoms, int res, const std::string& name) {
  for (ChainAtom& a : atoms)
    if (a.res == res && a.name == name) return a;
  throw std::runtime_error("no atom " + name);
}

// Atom index of a name in residue res of the loaded model.
int index_of(int res, const std::string& name) {
  for (int i = 1; i <= M::NATM; ++i)
    if (M::IRESATM(i) == res && std::string(velk::trimmed(M::ATMNAM(i))) == name) return i;
  return 0;
}

// The omega restraint a case puts on the peptide of residues 1-2.
enum class Omega { none, gaussian_cis, spline_cis, spline_trans };

// A cubic-spline omega term (form 10) of sign * cos(omega) on 37 points
// from -180 to 180 degrees: its well at cis for sign -1, at trans for 1.
std::vector<float> omega_spline(float sign) {
  constexpr int n = 37;
  const float pi = std::numbers::pi_v<float>, dx = 2.0f * pi / (n - 1);
  std::vector<float> prm{1.0f, -pi, pi, dx, 0.0f, 0.0f};
  for (int k = 0; k < n; ++k) prm.push_back(sign * std::cos(-pi + k * dx));
  prm.resize(prm.size() + n, 0.0f);  // second derivatives: linear pieces
  return prm;
}

// The bond from atom n1 of residue r1 to atom n2 of residue r2 made
// `length` long, the chain from n2 on (N, CA, C, O of each residue in
// turn) moved along it as one piece so that no other bond changes.
std::function<void(std::vector<ChainAtom>&)> set_bond(int r1, const char* n1, int r2, const char* n2, float length) {
  return [=](std::vector<ChainAtom>& a) {
    const ChainAtom p = atom(a, r1, n1);
    const ChainAtom& q = atom(a, r2, n2);
    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z, d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float k = (length - d) / d;
    const std::size_t from = static_cast<std::size_t>(&q - a.data());
    for (std::size_t i = from; i < a.size(); ++i) {
      a[i].x += k * dx;
      a[i].y += k * dy;
      a[i].z += k * dz;
    }
  };
}

TEST(ChainFaults, BreaksContactsCisPeptidesAndBondsButNotCovalentNeighbours) {
  struct Case {
    const char* what;
    std::function<void(std::vector<ChainAtom>&)> bend;
    std::vector<std::string> numbers;
    int proline;            // residue named PRO (0: none)
    Omega omega;            // the omega restraint on the peptide 1-2
    int ca_breaks, contacts, nn, cis, bonds, angles;
  };
  const std::vector<std::string> plain{"1", "2", "3", "4"};
  auto shift_from = [](int res, float dx) {
    return [res, dx](std::vector<ChainAtom>& a) {
      for (ChainAtom& x : a)
        if (x.res >= res) x.x += dx;
    };
  };
  // Residue 2 mirrored like its neighbours: both its peptides cis, their
  // C-N bonds 1.20 A long (within the bound) and the three angles at each
  // (CA-C-N, O-C-N, C-N-CA) bent.
  auto residue2_up = [](std::vector<ChainAtom>& a) {
    for (ChainAtom& x : a)
      if (x.res == 2) x.y = -x.y;
  };
  const std::vector<Case> cases{
      {"a sound chain", [](std::vector<ChainAtom>&) {}, plain, 0, Omega::none, 0, 0, 0, 0, 0, 0},
      {"residues 3-4 pulled 0.3 A away: one C-alpha break, C-N 0.27 A long, its angles within 5 degrees", shift_from(3, 0.3f), plain, 0,
       Omega::none, 1, 0, 0, 0, 1, 0},
      {"pulled 3 A away where the numbering jumps (residues missing from a file)", shift_from(3, 3.0f),
       {"1", "2", "7", "8"}, 0, Omega::none, 0, 0, 0, 0, 0, 0},
      {"inserted residue numbers still follow each other", shift_from(3, 0.3f), {"1", "2", "2A", "3"}, 0, Omega::none, 1, 0,
       0, 0, 1, 0},
      {"residue 3's N lifted 2.1 A above residue 2's N: the four angles at it and beside it bent",
       [](std::vector<ChainAtom>& a) {
         ChainAtom& n = atom(a, 3, "N");
         n.x = atom(a, 2, "N").x;
         n.y = atom(a, 2, "N").y;
         n.z = 2.1f;
       },
       plain, 0, Omega::none, 0, 1, 1, 0, 2, 4},
      {"residue 4's CA folded back 2.0 A above the O of residue 1, its three angles bent",
       [](std::vector<ChainAtom>& a) {
         const ChainAtom& o = atom(a, 1, "O");
         ChainAtom& ca = atom(a, 4, "CA");
         ca.x = o.x;
         ca.y = o.y;
         ca.z = 2.0f;
       },
       plain, 0, Omega::none, 1, 1, 0, 0, 2, 3},
      {"peptide neighbours closer than 2.2 A are no contact (C-N, O-N, CA-N, C-CA), but their bonds and angles are off",
       [&](std::vector<ChainAtom>& a) {
         const ChainAtom c = atom(a, 1, "C");
         atom(a, 2, "N") = {2, "N", c.x + 0.4f, c.y - 0.5f, 0.0f};
         atom(a, 2, "CA") = {2, "CA", c.x + 1.7f, c.y - 0.8f, 0.0f};
         shift_from(3, -0.6f)(a);
       },
       plain, 0, Omega::none, 0, 0, 0, 0, 3, 8},
      {"a hydrogen 1.0 A from the next residue's O is no heavy-atom contact",
       [](std::vector<ChainAtom>& a) {
         const ChainAtom o = atom(a, 3, "O");
         a.push_back({4, "HA", o.x + 1.0f, o.y, 0.0f});
       },
       plain, 0, Omega::none, 0, 0, 0, 0, 0, 0},
      {"both peptides of residue 2 cis", residue2_up, plain, 0, Omega::none, 0, 0, 0, 2, 0, 6},
      {"the first of them held cis by a template", residue2_up, plain, 0, Omega::gaussian_cis, 0, 0, 0, 1, 0, 6},
      {"the second of them before a proline", residue2_up, plain, 3, Omega::none, 0, 0, 0, 1, 0, 6},
      {"the first held cis by a spline of a template's cis class", residue2_up, plain, 0, Omega::spline_cis, 0, 0, 0,
       1, 0, 6},
      {"the first under a spline with its well at trans", residue2_up, plain, 0, Omega::spline_trans, 0, 0, 0, 2, 0, 6},
      {"CA-C squeezed to 1.37 A, 0.155 A short", set_bond(2, "CA", 2, "C", 1.37f), plain, 0, Omega::none, 0, 0, 0, 0,
       1, 0},
      {"CA-C at 1.38 A, 0.145 A short, is within the bound", set_bond(2, "CA", 2, "C", 1.38f), plain, 0, Omega::none,
       0, 0, 0, 0, 0, 0},
      {"N-CA stretched to 1.62 A", set_bond(3, "N", 3, "CA", 1.62f), plain, 0, Omega::none, 0, 0, 0, 0, 1, 0},
      {"C-O at 1.07 A", [](std::vector<ChainAtom>& a) { atom(a, 1, "O").y = atom(a, 1, "C").y + 1.06f; }, plain, 0,
       Omega::none, 0, 0, 0, 0, 1, 0},
      {"C-N 1.485 A before an alanine, 0.156 A off its 1.329", set_bond(2, "C", 3, "N", 1.485f), plain, 0, Omega::none,
       0, 0, 0, 0, 1, 0},
      {"C-N 1.485 A before a proline, 0.144 A off its 1.341", set_bond(2, "C", 3, "N", 1.485f), plain, 3, Omega::none,
       0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<ChainAtom> atoms = zigzag_chain(4);
    c.bend(atoms);
    std::stable_sort(atoms.begin(), atoms.end(), [](const ChainAtom& a, const ChainAtom& b) { return a.res < b.res; });
    load_chain(atoms, c.numbers, c.proline);
    if (c.omega != Omega::none) {
      const std::vector<int> omega{index_of(1, "CA"), index_of(1, "C"), index_of(2, "N"), index_of(2, "CA")};
      const bool gaussian = c.omega == Omega::gaussian_cis;
      const std::vector<float> prm = gaussian ? std::vector<float>{0.0f, 0.0873f}
                                              : omega_spline(c.omega == Omega::spline_cis ? -1.0f : 1.0f);
      ASSERT_TRUE(RESTRAINT_ROUTINES::ADDONE(RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::ITCSR, RC::INDATM, RC::IATM,
                                             RC::PCSR, RC::IPCSR, DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, RC::INDCSR,
                                             RC::NICSR, 7, omega, 4, prm, static_cast<int>(prm.size()),
                                             gaussian ? 3 : 10, gaussian ? 0 : 37, 3, 13, 35));
    }
    const ENERGY_MODULE::ChainFaults f = ENERGY_MODULE::CHAIN_FAULTS();
    EXPECT_EQ(f.ca_breaks, c.ca_breaks) << c.what;
    EXPECT_EQ(f.contacts, c.contacts) << c.what;
    EXPECT_EQ(f.nn_contacts, c.nn) << c.what;
    EXPECT_EQ(f.cis_peptides, c.cis) << c.what;
    EXPECT_EQ(f.bonds, c.bonds) << c.what;
    EXPECT_EQ(f.angles, c.angles) << c.what;
    // The atoms of the faults, for a repair aimed at them: two per break,
    // contact and bond, the four omega atoms per cis peptide, three per
    // angle.
    std::vector<int> at;
    const ENERGY_MODULE::ChainFaults again = ENERGY_MODULE::CHAIN_FAULTS(&at);
    EXPECT_EQ(again.contacts, f.contacts) << c.what;
    EXPECT_EQ(at.size(),
              static_cast<std::size_t>(2 * c.ca_breaks + 2 * c.contacts + 4 * c.cis + 2 * c.bonds + 3 * c.angles))
        << c.what;
    if (c.bonds == 1 && c.ca_breaks == 0 && at.size() == 2u) {  // the two atoms of the bond
      const float d = std::hypot(M::X(at[0]) - M::X(at[1]), M::Y(at[0]) - M::Y(at[1]), M::Z(at[0]) - M::Z(at[1]));
      EXPECT_LT(d, 1.7f) << c.what;
      EXPECT_LE(std::abs(M::IRESATM(at[0]) - M::IRESATM(at[1])), 1) << c.what;
    }
    if (c.nn == 1) {
      EXPECT_NE(std::ranges::find(at, index_of(2, "N")), at.end()) << c.what;
      EXPECT_NE(std::ranges::find(at, index_of(3, "N")), at.end()) << c.what;
    }
  }
}

// A bond off that its own bond-length restraint already counts as a heavy
// violation (relative violation beyond the cut ENERGY judges group 1 by)
// is not counted again among the chain faults; one its restraint lets pass
// is, and with no cut every bond off counts.
TEST(ChainFaults, ABondItsRestraintCountsHeavilyViolatedIsNotCountedAgain) {
  struct Case {
    const char* what;
    float length;     // CA-C of residue 2
    float deviation;  // of its restraint at 1.49 A (0: no restraint)
    float cut;
    int bonds;
  };
  const float none = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases{
      {"1.30 A, 9.5 deviations off its restraint: a heavy violation already", 1.30f, 0.02f, 4.5f, 0},
      {"the same with no cut: counted", 1.30f, 0.02f, none, 1},
      {"1.37 A, 3.5 deviations off: counted", 1.37f, 0.034f, 4.5f, 1},
      {"no restraint on the bond: counted", 1.30f, 0.0f, 4.5f, 1},
  };
  for (const Case& c : cases) {
    std::vector<ChainAtom> atoms = zigzag_chain(4);
    set_bond(2, "CA", 2, "C", c.length)(atoms);
    load_chain(atoms, {"1", "2", "3", "4"}, 0);
    if (c.deviation > 0.0f) {
      const std::vector<int> pair{index_of(2, "CA"), index_of(2, "C")};
      const std::vector<float> prm{1.49f, c.deviation};
      ASSERT_TRUE(RESTRAINT_ROUTINES::ADDONE(RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::ITCSR, RC::INDATM, RC::IATM,
                                             RC::PCSR, RC::IPCSR, DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, RC::INDCSR,
                                             RC::NICSR, 7, pair, 2, prm, 2, 3, 0, 1, ENERGY_MODULE::BOND_GROUP, 35));
    }
    std::vector<int> at, sorted_at;
    EXPECT_EQ(ENERGY_MODULE::CHAIN_FAULTS(&at, c.cut).bonds, c.bonds) << c.what;
    EXPECT_EQ(at.size(), static_cast<std::size_t>(2 * c.bonds)) << c.what;
    // The same from the selection sorted by group, as ENERGY hands it on.
    const ENERGY_MODULE::SelectedByGroup by_group = ENERGY_MODULE::SelectedByGroup::current(35);
    EXPECT_EQ(ENERGY_MODULE::CHAIN_FAULTS(&sorted_at, c.cut, none, &by_group).bonds, c.bonds) << c.what;
    EXPECT_EQ(sorted_at, at) << c.what;
  }
}

// Bond angles more than 10 degrees off their observed values, main chain
// and side chain, on the sound chain above: residue 2's N-CA-C opened by
// turning the chain from its C on about its CA (no other angle moves), or
// a side chain CB-CG put on residue 2 (CB straight up from its CA, CG
// away from the chain) at a chosen CA-CB-CG.  An angle whose own restraint (group 2, 2 degrees wide)
// is among the heavy violations at the cut is not counted again.
TEST(ChainFaults, AnglesTenDegreesOffTheirObservedValues) {
  struct Case {
    const char* what;
    const char* type;   // residue 2's type
    float n_ca_c;       // residue 2's N-CA-C (degrees)
    float ca_cb_cg;     // its CA-CB-CG (0: no side chain)
    bool restrained;    // a 2-degree restraint at the observed value on the angle bent
    float cut;
    int angles;
  };
  const float none = std::numeric_limits<float>::infinity();
  const std::vector<Case> cases{
      {"N-CA-C 11 degrees open: counted", "ALA", 122.2f, 0.0f, false, none, 1},
      {"N-CA-C 9 degrees open: not counted", "ALA", 120.2f, 0.0f, false, none, 0},
      {"N-CA-C 11 degrees shut: counted", "ALA", 100.2f, 0.0f, false, none, 1},
      {"a glycine's N-CA-C at 101.9: 10.6 off its own 112.5", "GLY", 101.9f, 0.0f, false, none, 1},
      {"an alanine's at 101.9: 9.3 off", "ALA", 101.9f, 0.0f, false, none, 0},
      {"N-CA-C 11 off, 5.5 deviations off its restraint: a heavy violation already", "ALA", 122.2f, 0.0f, true, 4.5f,
       0},
      {"the same with no cut: counted", "ALA", 122.2f, 0.0f, true, none, 1},
      {"the same judged from 6 deviations: counted", "ALA", 122.2f, 0.0f, true, 6.0f, 1},
      {"a leucine's CA-CB-CG at 127.3, 11 off its 116.3: counted", "LEU", 111.2f, 127.3f, false, none, 1},
      {"at 125.3, 9 off: not counted", "LEU", 111.2f, 125.3f, false, none, 0},
      {"at 105.3, 11 shut: counted", "LEU", 111.2f, 105.3f, false, none, 1},
      {"its restraint heavily violated: not counted again", "LEU", 111.2f, 127.3f, true, 4.5f, 0},
      {"a histidine named by its protonation, CA-CB-CG 11 off its 113.8", "HSD", 111.2f, 124.8f, false, none, 1},
      {"an alanine has no CA-CB-CG row", "ALA", 111.2f, 140.0f, false, none, 0},
      {"side chain and main chain both off", "LEU", 122.2f, 127.3f, false, none, 2},
  };
  const float deg = std::numbers::pi_v<float> / 180.0f;
  for (const Case& c : cases) {
    std::vector<ChainAtom> atoms = zigzag_chain(4);
    const ChainAtom ca = atom(atoms, 2, "CA");
    const ChainAtom n = atom(atoms, 2, "N");
    const ChainAtom cc = atom(atoms, 2, "C");
    const float pi = std::numbers::pi_v<float>;
    float now = std::atan2(cc.y - ca.y, cc.x - ca.x) - std::atan2(n.y - ca.y, n.x - ca.x);
    if (now > pi) now -= 2.0f * pi;
    if (now < -pi) now += 2.0f * pi;
    // The turn (clockwise) that brings N-CA-C, on whichever side it opens,
    // to the angle asked for.
    const float turn = (std::fabs(now) - c.n_ca_c * deg) * (now > 0.0f ? 1.0f : -1.0f);
    bool after = false;
    for (ChainAtom& a : atoms) {
      after = after || (a.res == 2 && std::string(a.name) == "C");
      if (!after) continue;
      const float dx = a.x - ca.x, dy = a.y - ca.y;
      a.x = ca.x + dx * std::cos(turn) + dy * std::sin(turn);
      a.y = ca.y - dx * std::sin(turn) + dy * std::cos(turn);
    }
    if (c.ca_cb_cg > 0.0f) {
      const float t = c.ca_cb_cg * deg;
      atoms.push_back({2, "CB", ca.x, ca.y, 1.53f});
      atoms.push_back({2, "CG", ca.x, ca.y + 1.53f * std::sin(t), 1.53f - 1.53f * std::cos(t)});
    }
    std::stable_sort(atoms.begin(), atoms.end(), [](const ChainAtom& a, const ChainAtom& b) { return a.res < b.res; });
    load_chain(atoms, {"1", "2", "3", "4"}, 0);
    M::RESNAM(2) = velk::fit(c.type, 4);
    if (c.restrained) {
      const bool side = c.ca_cb_cg > 0.0f;
      const std::vector<int> triple = side ? std::vector<int>{index_of(2, "CA"), index_of(2, "CB"), index_of(2, "CG")}
                                           : std::vector<int>{index_of(2, "N"), index_of(2, "CA"), index_of(2, "C")};
      const std::vector<float> prm{(side ? 116.3f : 111.2f) * deg, 2.0f * deg};
      ASSERT_TRUE(RESTRAINT_ROUTINES::ADDONE(RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::ITCSR, RC::INDATM, RC::IATM,
                                             RC::PCSR, RC::IPCSR, DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, RC::INDCSR,
                                             RC::NICSR, 7, triple, 3, prm, 2, 3, 0, 2, ENERGY_MODULE::ANGLE_GROUP,
                                             35));
    }
    std::vector<int> at, sorted_at;
    const ENERGY_MODULE::ChainFaults f = ENERGY_MODULE::CHAIN_FAULTS(&at, none, c.cut);
    EXPECT_EQ(f.angles, c.angles) << c.what;
    const ENERGY_MODULE::SelectedByGroup by_group = ENERGY_MODULE::SelectedByGroup::current(35);
    EXPECT_EQ(ENERGY_MODULE::CHAIN_FAULTS(&sorted_at, none, c.cut, &by_group).angles, c.angles) << c.what;
    EXPECT_EQ(sorted_at, at) << c.what;
    EXPECT_EQ(f.ca_breaks + f.contacts + f.cis_peptides + f.bonds, 0) << c.what;
    ASSERT_EQ(at.size(), static_cast<std::size_t>(3 * c.angles)) << c.what;
    if (c.angles == 1) {  // the middle atom of the angle is residue 2's CA or CB
      const int middle = at[1];
      EXPECT_EQ(M::IRESATM(middle), 2) << c.what;
      EXPECT_EQ(std::string(velk::trimmed(M::ATMNAM(middle))), c.ca_cb_cg > 0.0f ? "CB" : "CA") << c.what;
    }
  }
}

}  // namespace

// pick_hot_atoms: the selection steps (hot atoms of violated restraints,
// their neighbourhood, the residue step and the rebuilt list) on a small
// model with hand-made distance restraints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/pick_hot_atoms_module.h"
#include "io_test_support.h"

namespace {

// Six atoms on the x axis at 0, 1, 2, 3, 10, 11 in three residues of two
// atoms, and a pseudo atom 7 at the origin.  Restraints (Gaussian distance,
// mean p1, standard deviation 0.5; relative violations in brackets):
//   1: atoms 1-2, mean 3   (4, violated beyond the cutoff 2 of group 1)
//   2: atoms 3-4, mean 1   (0, satisfied)
//   3: atoms 5-6, mean 5   (8, but group 2 has no cutoff: never tested)
//   4: atoms 2-7, mean 4   (6, group 1: a real and a pseudo atom)
//   5: atoms 3-4, mean 4   (6, group 1, not in the selected restraints)
struct Model {
  std::vector<float> x = {0, 1, 2, 3, 10, 11, 0}, y = std::vector<float>(7), z = std::vector<float>(7),
                     acc = std::vector<float>(7), prm = {3, 0.5f, 1, 0.5f, 5, 0.5f, 4, 0.5f, 4, 0.5f};
  std::vector<int> ngh = std::vector<int>(7), iresatm = {1, 1, 2, 2, 3, 3}, iatmr1 = {1, 3, 5};
  std::vector<int> itcsr, iatm = {1, 3, 5, 7, 9}, indatm = {1, 2, 3, 4, 5, 6, 2, 7, 3, 4}, ipcsr = {1, 3, 5, 7, 9};
  std::vector<int> indcsr = {1, 2, 3, 4};
  Model() {
    for (int g : {1, 1, 2, 1, 1}) itcsr.insert(itcsr.end(), {3, 1, 1, g, 2, 2, 0});
  }
  PICK_HOT_ATOMS_MODULE::ModelData model() const { return {6, 7, 3, x, y, z, acc, ngh, iresatm, iatmr1}; }
  PICK_HOT_ATOMS_MODULE::RestraintData restraints() const {
    return {static_cast<int>(indcsr.size()), 7, indcsr, itcsr, iatm, indatm, ipcsr, prm};
  }
};

class PickHotAtoms : public velk_test::IoTest {
 protected:
  Model m;
  std::vector<int> indats = std::vector<int>(7);
  bool picatm_b[7] = {};
  bool picres[3] = {};
  int natms = 0;

  // Runs the selection steps on a set that starts as `members` (in that
  // order) and returns the new list.
  std::vector<int> run(const std::vector<int>& members, float radius, const std::string& mode = "",
                       int extension = 0, const std::vector<int>& fault_atoms = {}) {
    std::fill(std::begin(picatm_b), std::end(picatm_b), false);
    natms = static_cast<int>(members.size());
    for (std::size_t n = 0; n < members.size(); ++n) {
      indats[n] = members[n];
      picatm_b[members[n] - 1] = true;
    }
    PICK_HOT_ATOMS_MODULE::HotSettings s;
    s.cut = {2.0f};
    s.radius = radius;
    s.mode = mode;
    s.extension = extension;
    s.fault_atoms = fault_atoms;
    PICK_HOT_ATOMS_MODULE::SELECT_HOT(6, s, m.model(), m.restraints(), {6.5f, 7.5f, 0, 6.5f, 7.5f, 0, 0}, indats,
                                      picatm_b, natms, picres);
    return {indats.begin(), indats.begin() + natms};
  }
};

TEST_F(PickHotAtoms, SelectionFromHotAtomsAndTheirInitialNeighbours) {
  const std::vector<int> all = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* what;
    std::vector<int> initial;
    float radius;
    std::vector<int> expected;
  } cases[] = {
      {"radius 0 keeps only the hot atoms", all, 0.0f, {1, 2}},
      {"negative radius likewise", all, -1.0f, {1, 2}},
      {"neighbours closer than the radius", all, 2.5f, {1, 2, 3, 4}},
      {"an atom at exactly the radius is not kept", all, 2.0f, {1, 2, 3}},
      {"neighbours only from the initial selection", {1, 2, 4}, 2.5f, {1, 2, 4}},
      {"an unselected atom of a violated restraint is not hot", {1, 3, 4, 5, 6}, 0.0f, {1}},
      {"a violated restraint without selected atoms adds nothing", {3, 4, 5, 6}, 9.0f, {}},
      {"no selected atoms, no hot atoms", {}, 9.0f, {}},
      {"the new list is in ascending order", {6, 5, 4, 3, 2, 1}, 2.5f, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.initial, c.radius), c.expected);
    for (int a = 1; a <= 6; ++a)
      EXPECT_EQ(picatm_b[a - 1], std::count(c.expected.begin(), c.expected.end(), a) == 1) << "atom " << a;
    for (int r = 1; r <= 3; ++r)
      EXPECT_EQ(picres[r - 1], std::any_of(c.expected.begin(), c.expected.end(),
                                           [&](int a) { return m.iresatm[a - 1] == r; }))
          << "residue " << r;
  }
}

TEST_F(PickHotAtoms, ResidueStep) {
  // Atom 2 is not selected, so atom 1 is the only hot atom.
  const std::vector<int> initial = {1, 3, 4, 5, 6};
  struct Case {
    const char* mode;
    int extension;
    std::vector<int> expected;
  } cases[] = {
      {"RESIDUE", 0, {1, 2}},            // the whole residue, atom 2 included
      {"residue", 0, {1, 2}},            // the word in any case
      {"ATOM RESIDUE", 1, {1, 2, 3, 4}}, // one residue on each side, clipped at residue 1
      {"RESIDUE", 5, {1, 2, 3, 4, 5, 6}},
      {"RESIDUE", -1, {1}},              // a negative extension widens nothing
      {"RESIDUES", 1, {1}},              // only the whole word switches it on
      {"ATOM", 1, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.extension));
    EXPECT_EQ(run(initial, 0.0f, c.mode, c.extension), c.expected);
  }
}

TEST_F(PickHotAtoms, PseudoAtomsAreNeitherHotNorTouched) {
  // Restraint 4 joins atom 2 and the pseudo atom 7, both selected; its
  // violation makes atom 2 hot, the pseudo atom keeps its flag and stays
  // out of the list of real atoms.
  m.indcsr = {4};
  EXPECT_EQ(run({2, 3, 7}, 0.0f), std::vector<int>({2}));
  EXPECT_TRUE(picatm_b[6]);
  const auto log = unit6();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1], "Number of sufficiently violated selected atoms        :        1");
}

TEST_F(PickHotAtoms, LogLinesInOrder) {
  run({1, 2, 3, 4, 5, 6}, 2.5f, "RESIDUE", 0);
  const std::vector<std::string> expected = {
      "Number of initially selected atoms                    :        6",
      "Number of sufficiently violated selected atoms        :        2",
      "Neighbourhood, number of initial hot atoms            :   2.50    4",
      "",
      "RESIDUE mode: Extending the selected residues",
      "",
  };
  EXPECT_EQ(unit6(), expected);
}

TEST_F(PickHotAtoms, OnlySelectedRestraintsCount) {
  // Restraint 5 (atoms 3-4) is violated but not among the selected ones.
  EXPECT_EQ(run({3, 4}, 0.0f), std::vector<int>());
  m.indcsr = {5};
  EXPECT_EQ(run({3, 4}, 0.0f), std::vector<int>({3, 4}));
}

TEST(PickHotAtomsList, RebuildGrowsBeyondTheOldLength) {
  // Residues 1..3 of atoms 1-2, 3-4, 5-6; flags on atoms 2, 5, 6.
  const std::vector<int> iatmr1 = {1, 3, 5};
  const bool flags[6] = {false, true, false, false, true, true};
  std::vector<int> indats(6, 0);
  bool picres[3] = {true, true, true};
  int natms = 1;
  PICK_HOT_ATOMS_MODULE::PICKA3(iatmr1, flags, 6, indats, natms, picres, 3);
  EXPECT_EQ(natms, 3);
  EXPECT_EQ(std::vector<int>(indats.begin(), indats.begin() + 3), std::vector<int>({2, 5, 6}));
  EXPECT_TRUE(picres[0]);
  EXPECT_FALSE(picres[1]);
  EXPECT_TRUE(picres[2]);
}

}  // namespace

TEST_F(PickHotAtoms, AtomsOfChainFaultsAreHotWhenSelected) {
  // Atoms 5 and 6 violate no tested restraint (group 2 has no cutoff) but
  // belong to a chain fault; atom 3 too, but it is not selected.  Atom 7
  // (a pseudo atom) and 0 are outside the real atoms and ignored.
  const std::vector<int> faults = {5, 3, 7, 0};
  EXPECT_EQ(run({1, 2, 4, 5, 6}, 0.0f, "", 0, faults), std::vector<int>({1, 2, 5}));
  EXPECT_EQ(run({1, 2, 4, 5, 6}, 1.5f, "", 0, faults), std::vector<int>({1, 2, 5, 6}));
  EXPECT_EQ(run({4, 5, 6}, 0.0f, "RESIDUE", 1, faults), std::vector<int>({3, 4, 5, 6}));
}

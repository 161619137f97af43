// Dynamic non-bonded pair list: the cell search and the double loop against
// a brute-force count on a real structure (1tii of Debian's pymol-data,
// skipped when absent), the cutoff and window edges on small hand-made
// models, the selected-atom searches, the choice of the search routine, the
// rebuild rule, a full list, and a stray atom that must not blow up the
// cell grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "numerics_test_support.h"
#include "routines/nonb_pairs_routines.h"
#include "routines/restraint_routines.h"

using namespace NONB_PAIRS_ROUTINES;

namespace {

using Pair = std::pair<int, int>;

// A model as the pair search reads it, with its excluded-pair hash.
struct PairModel {
  std::vector<float> x, y, z;
  std::vector<int> iresatm, iatmr1, iattyp;
  std::vector<bool> pick_src;
  int natm = 0, nres = 0;
  std::vector<Pair> excluded;  // i < j
  static constexpr int kDepth = 4;
  int nbuckets = 1;
  std::vector<int> nentries, ientry, jentry;

  // Appends an atom to residue r (residues numbered from 1 in order).
  void add(float ax, float ay, float az, int r) {
    x.push_back(ax);
    y.push_back(ay);
    z.push_back(az);
    if (r > nres) {
      nres = r;
      iatmr1.push_back(natm + 1);
    }
    iresatm.push_back(r);
    iattyp.push_back(1);
    ++natm;
  }
  void exclude(int i, int j) { excluded.emplace_back(std::min(i, j), std::max(i, j)); }
  void build_hash() {
    nbuckets = std::max(64, 16 * natm);
    nentries.assign(nbuckets, 0);
    ientry.assign(nbuckets * kDepth, 0);
    jentry = ientry;
    std::vector<int> ex;
    for (auto [i, j] : excluded) ex.insert(ex.end(), {i, j});
    RESTRAINT_ROUTINES::MKEXCL(static_cast<int>(excluded.size()), ex, {}, 0, {}, 0, {}, 0, false, false, false, true,
                               nentries, ientry, jentry, iattyp, iresatm, natm, 0, nbuckets, kDepth, natm, 0);
  }
};

// The outcome of one search.
struct Listed {
  std::vector<Pair> pairs;  // as stored
  std::vector<int> ngh;
  int npairs = 0;
  std::vector<Pair> sorted() const {
    std::vector<Pair> s;
    for (auto [i, j] : pairs) s.emplace_back(std::min(i, j), std::max(i, j));
    std::sort(s.begin(), s.end());
    return s;
  }
};

Listed search(const PairModel& m, int ipair, float shell, int nrang1, int nrang2, std::vector<int> selected = {},
              int mpairs = -1, int* needed = nullptr) {
  if (selected.empty())
    for (int i = 1; i <= m.natm; ++i) selected.push_back(i);
  std::unique_ptr<bool[]> pick(new bool[m.natm]());
  for (int i : selected) pick[i - 1] = true;
  // Room for every pair of a small model, 200 per atom for a protein.
  const int cap = mpairs >= 0 ? mpairs : std::min(m.natm * (m.natm - 1) / 2 + 1, 200 * m.natm);
  std::vector<int> iapairs(2 * std::max(cap, 1), 0);
  Listed out;
  out.ngh.assign(m.natm, -7);
  const std::vector<int> iss = {0, 0};
  PAIRS(ipair, m.x, m.y, m.z, m.natm, m.iatmr1, m.nres, std::span<const bool>(pick.get(), m.natm), nrang1, nrang2,
        shell, iapairs, cap, out.npairs, static_cast<int>(selected.size()), selected,
        RESTRAINT_ROUTINES::COVALENT_DIST_PEPT, iss, 0, out.ngh, m.iattyp, m.iresatm, m.nentries, m.ientry, m.jentry,
        0, m.nbuckets, PairModel::kDepth, m.natm, needed);
  for (int k = 1; k <= out.npairs; ++k) out.pairs.emplace_back(iapairs[2 * k - 2], iapairs[2 * k - 1]);
  return out;
}

// Every pair of defined atoms closer than the shell, within the residue
// span and not excluded, counted without any of the search's machinery;
// `near` (from near_pairs) holds the candidates closer than the largest
// shell asked for.
std::vector<Pair> near_pairs(const PairModel& m, float shell) {
  std::vector<Pair> out;
  for (int i = 1; i <= m.natm; ++i)
    for (int j = i + 1; j <= m.natm; ++j) {
      if (m.x[i - 1] == -999.0f || m.x[j - 1] == -999.0f) continue;
      const double dx = m.x[i - 1] - m.x[j - 1], dy = m.y[i - 1] - m.y[j - 1], dz = m.z[i - 1] - m.z[j - 1];
      if (dx * dx + dy * dy + dz * dz < double(shell) * shell) out.emplace_back(i, j);
    }
  return out;
}

std::vector<Pair> brute_force(const PairModel& m, const std::vector<Pair>& near, float shell, int nrang1,
                              int nrang2) {
  std::vector<Pair> out;
  for (auto [i, j] : near) {
    const double dx = m.x[i - 1] - m.x[j - 1], dy = m.y[i - 1] - m.y[j - 1], dz = m.z[i - 1] - m.z[j - 1];
    const int sep = std::abs(m.iresatm[i - 1] - m.iresatm[j - 1]);
    if (dx * dx + dy * dy + dz * dz < double(shell) * shell && sep >= nrang1 && sep <= nrang2 &&
        !std::binary_search(m.excluded.begin(), m.excluded.end(), Pair{i, j}))
      out.emplace_back(i, j);
  }
  return out;
}

std::vector<Pair> brute_force(const PairModel& m, float shell, int nrang1, int nrang2) {
  PairModel sorted = m;
  std::sort(sorted.excluded.begin(), sorted.excluded.end());
  return brute_force(sorted, near_pairs(m, shell), shell, nrang1, nrang2);
}

// The first model of a PDB file: residues change with chain, number and
// insertion code; atoms closer than 1.9 A in the same or adjacent residues
// are bonded, and bonded and 1-3 pairs are excluded.
bool read_structure(const std::string& file, PairModel& m) {
  std::ifstream f(file);
  if (!f) return false;
  std::string line, last;
  while (std::getline(f, line)) {
    if (line.rfind("ENDMDL", 0) == 0) break;
    if (line.size() < 54 || (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0)) continue;
    const std::string key = line.substr(21, 6);
    const int res = (m.natm == 0 || key != last) ? m.nres + 1 : m.nres;
    last = key;
    m.add(std::stof(line.substr(30, 8)), std::stof(line.substr(38, 8)), std::stof(line.substr(46, 8)), res);
  }
  std::vector<std::vector<int>> bonded(m.natm + 1);
  for (int i = 1; i <= m.natm; ++i)
    for (int j = i + 1; j <= m.natm && m.iresatm[j - 1] <= m.iresatm[i - 1] + 1; ++j) {
      const float dx = m.x[i - 1] - m.x[j - 1], dy = m.y[i - 1] - m.y[j - 1], dz = m.z[i - 1] - m.z[j - 1];
      if (dx * dx + dy * dy + dz * dz < 1.9f * 1.9f) {
        bonded[i].push_back(j);
        bonded[j].push_back(i);
        m.exclude(i, j);
      }
    }
  for (int b = 1; b <= m.natm; ++b)
    for (std::size_t p = 0; p < bonded[b].size(); ++p)
      for (std::size_t q = p + 1; q < bonded[b].size(); ++q) m.exclude(bonded[b][p], bonded[b][q]);
  std::sort(m.excluded.begin(), m.excluded.end());
  m.excluded.erase(std::unique(m.excluded.begin(), m.excluded.end()), m.excluded.end());
  m.build_hash();
  return m.natm > 0;
}

class PairList : public velk_test::LogTest {
 protected:
  void SetUp() override {
    LogTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 2);  // errors are counted, the run goes on
  }
};

// ---------------------------------------------------------------------------
// Real structure

TEST_F(PairList, CellSearchAndDoubleLoopEqualBruteForceOnARealStructure) {
  PairModel m;
  const std::string file = "/usr/share/pymol/data/demo/1tii.pdb";
  if (!read_structure(file, m)) GTEST_SKIP() << file << " not installed (Debian package pymol-data)";
  ASSERT_GT(m.natm, 5000);
  ASSERT_EQ(lines_with("223"), 0) << "the exclusion hash overflowed";
  struct Case {
    float shell;
    int nrang1, nrang2;
  };
  const std::vector<Pair> near = near_pairs(m, 8.0f);
  for (const Case c : {Case{4.0f, 0, 1000000}, Case{8.0f, 0, 1000000}, Case{4.0f, 2, 6}, Case{8.0f, 1, 1000000}}) {
    SCOPED_TRACE(testing::Message() << "shell " << c.shell << " span " << c.nrang1 << ".." << c.nrang2);
    const std::vector<Pair> expect = brute_force(m, near, c.shell, c.nrang1, c.nrang2);
    ASSERT_GT(expect.size(), 1000u);
    const Listed loop = search(m, 1, c.shell, c.nrang1, c.nrang2);
    const Listed cell = search(m, 2, c.shell, c.nrang1, c.nrang2);
    EXPECT_EQ(loop.sorted(), expect);
    EXPECT_EQ(cell.sorted(), expect);
    // Both list each pair with the lower atom first and count neighbours alike.
    for (const Listed* l : {&loop, &cell})
      EXPECT_TRUE(std::all_of(l->pairs.begin(), l->pairs.end(), [](Pair p) { return p.first < p.second; }));
    std::vector<int> ngh(m.natm, 0);
    for (auto [i, j] : expect) ++ngh[i - 1], ++ngh[j - 1];
    EXPECT_EQ(loop.ngh, ngh);
    EXPECT_EQ(cell.ngh, ngh);
  }
}

// The selected x all search in the order of a plain double loop: each
// selected atom in selection order, its partners ascending (an unselected
// atom, or a selected one of higher number), with the search's own float
// tests.
std::vector<Pair> selected_by_all(const PairModel& m, const std::vector<int>& selected, float shell) {
  std::vector<bool> pick(m.natm + 1, false);
  for (int i : selected) pick[i] = true;
  std::vector<Pair> out;
  auto placed = [&](int i) { return m.x[i - 1] != -999.0f && m.y[i - 1] != -999.0f && m.z[i - 1] != -999.0f; };
  for (int i : selected)
    for (int j = 1; j <= m.natm; ++j) {
      if ((pick[j] && j <= i) || !placed(i) || !placed(j)) continue;
      const float dx = m.x[i - 1] - m.x[j - 1], dy = m.y[i - 1] - m.y[j - 1], dz = m.z[i - 1] - m.z[j - 1];
      if (!(std::fabs(dx) < shell && std::fabs(dy) < shell && std::fabs(dz) < shell)) continue;
      if (!(dx * dx + dy * dy + dz * dz < shell * shell)) continue;
      if (std::binary_search(m.excluded.begin(), m.excluded.end(), Pair{std::min(i, j), std::max(i, j)})) continue;
      out.emplace_back(i, j);
    }
  return out;
}

TEST_F(PairList, SelectedTimesAllListsThePairsInDoubleLoopOrder) {
  PairModel m;
  const std::string file = "/usr/share/pymol/data/demo/1tii.pdb";
  if (!read_structure(file, m)) GTEST_SKIP() << file << " not installed (Debian package pymol-data)";
  // A patch of atoms as a repair selects them (a run of residues and the
  // atoms around it), in a shuffled selection order, and scattered atoms.
  std::vector<int> patch, scattered;
  for (int i = 1; i <= m.natm; ++i) {
    if (m.iresatm[i - 1] >= 100 && m.iresatm[i - 1] <= 140) patch.push_back(i);
    if (i % 97 == 0) scattered.push_back(i);
  }
  std::shuffle(patch.begin(), patch.end(), std::mt19937(5));
  for (const std::vector<int>* sel : {&patch, &scattered})
    for (float shell : {4.0f, 8.0f}) {
      SCOPED_TRACE(testing::Message() << sel->size() << " selected, shell " << shell);
      const Listed five = search(m, 5, shell, 0, 1000000, *sel);
      const std::vector<Pair> expect = selected_by_all(m, *sel, shell);
      ASSERT_GT(expect.size(), 100u);
      EXPECT_EQ(five.pairs, expect);
      std::vector<int> ngh(m.natm, 0);
      for (auto [i, j] : expect) ++ngh[i - 1], ++ngh[j - 1];
      EXPECT_EQ(five.ngh, ngh);
    }
}

TEST_F(PairList, SelectedTimesAllWithStrayUndefinedOrInfiniteAtoms) {
  // A cluster of 300 atoms, one residue each; atoms 10-30 selected.
  struct Case {
    const char* what;
    float x, y, z;
  };
  for (const Case c : {Case{"far stray atom", 1.0e6f, -1.0e6f, 1.0e6f}, Case{"atom without position", -999.0f, -999.0f, -999.0f},
                       Case{"infinite coordinate", INFINITY, 1.0f, 1.0f}}) {
    SCOPED_TRACE(c.what);
    PairModel m;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.0f, 15.0f);
    for (int k = 1; k <= 300; ++k) m.add(u(rng), u(rng), u(rng), k);
    m.x[19] = c.x, m.y[19] = c.y, m.z[19] = c.z;  // atom 20, selected
    m.x[199] = c.x, m.y[199] = c.y, m.z[199] = c.z;  // atom 200, not selected
    m.build_hash();
    std::vector<int> sel;
    for (int i = 30; i >= 10; --i) sel.push_back(i);
    const Listed five = search(m, 5, 4.0f, 0, 1000000, sel);
    EXPECT_EQ(five.pairs, selected_by_all(m, sel, 4.0f));
    EXPECT_GT(five.npairs, 20);
    EXPECT_EQ(lines_with("247"), 0);
  }
}

// ---------------------------------------------------------------------------
// Small models

// Atoms 1-2 in residue 1, 3 in residue 2, 4 in residue 3 along x.
PairModel line_model(std::vector<float> xs, std::vector<int> res) {
  PairModel m;
  for (std::size_t k = 0; k < xs.size(); ++k) m.add(xs[k], 0.5f, -0.25f, res[k]);
  m.build_hash();
  return m;
}

TEST_F(PairList, CutoffIsStrictOnTheDistanceAndOnEachAxis) {
  // Atoms 1 and 2 exactly 4 A apart on x; atoms 3 and 4 4 A apart on y
  // with a small x offset, so the distance exceeds 4 but one axis equals it.
  PairModel m;
  m.add(0.0f, 0.0f, 0.0f, 1);
  m.add(4.0f, 0.0f, 0.0f, 2);
  m.add(20.0f, 0.0f, 0.0f, 3);
  m.add(20.0f, 4.0f, 0.0f, 4);
  m.add(40.0f, 0.0f, 0.0f, 5);
  m.add(40.0f, 3.999f, 0.0f, 6);  // just inside
  m.build_hash();
  for (int ipair : {1, 2, 5}) {
    SCOPED_TRACE(ipair);
    const Listed l = search(m, ipair, 4.0f, 0, 1000000);
    EXPECT_EQ(l.sorted(), (std::vector<Pair>{{5, 6}}));
  }
}

TEST_F(PairList, ResidueWindowExclusionsAndUndefinedAtoms) {
  struct Case {
    const char* what;
    PairModel m;
    int nrang1, nrang2;
    std::vector<Pair> expect;
  };
  PairModel excl = line_model({0, 1, 2, 3}, {1, 1, 2, 3});
  excl.exclude(1, 2);
  excl.build_hash();
  PairModel undefined = line_model({0, 1, 2, 3}, {1, 2, 3, 4});
  // Two atoms without positions in different residues would be 0 A apart.
  undefined.x[1] = undefined.y[1] = undefined.z[1] = -999.0f;
  undefined.x[3] = undefined.y[3] = undefined.z[3] = -999.0f;
  std::vector<Case> cases = {
      {"one residue, span from 1", line_model({0, 1, 2}, {1, 1, 1}), 1, 1000000, {}},
      {"one residue, span from 0", line_model({0, 1, 2}, {1, 1, 1}), 0, 1000000, {{1, 2}, {1, 3}, {2, 3}}},
      {"span 1..1", line_model({0, 1, 2, 3}, {1, 1, 2, 3}), 1, 1, {{1, 3}, {2, 3}, {3, 4}}},
      {"span 2..2", line_model({0, 1, 2, 3}, {1, 1, 2, 3}), 2, 2, {{1, 4}, {2, 4}}},
      {"excluded pair", excl, 0, 1000000, {{1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}},
      {"undefined atoms", undefined, 0, 1000000, {{1, 3}}},
  };
  for (const Case& c : cases)
    for (int ipair : {1, 2, 5}) {
      SCOPED_TRACE(testing::Message() << c.what << ", routine " << ipair);
      EXPECT_EQ(search(c.m, ipair, 3.5f, c.nrang1, c.nrang2).sorted(), c.expect);
    }
}

TEST_F(PairList, SelectedAtomSearches) {
  // Four atoms in four residues, all within 3 A; atoms 2 and 4 selected.
  const PairModel m = line_model({0, 0.5f, 1.0f, 1.5f}, {1, 2, 3, 4});
  const Listed four = search(m, 4, 3.0f, 0, 1000000, {4, 2});
  EXPECT_EQ(four.pairs, (std::vector<Pair>{{4, 2}}));  // INDATS order, not ascending
  EXPECT_EQ(four.ngh[1], 1);
  EXPECT_EQ(four.ngh[0], -7);  // unselected atoms keep their counts
  const Listed five = search(m, 5, 3.0f, 0, 1000000, {4, 2});
  // Selected first; the selected pair (2, 4) once.
  EXPECT_EQ(five.pairs, (std::vector<Pair>{{4, 1}, {4, 3}, {2, 1}, {2, 3}, {2, 4}}));
  EXPECT_EQ(five.ngh, (std::vector<int>{2, 3, 2, 3}));
  // The single-atom search: the first selected atom against its window.
  const Listed three = search(m, 3, 3.0f, 1, 2, {3});
  EXPECT_EQ(three.sorted(), (std::vector<Pair>{{1, 3}, {2, 3}, {3, 4}}));
  EXPECT_TRUE(std::all_of(three.pairs.begin(), three.pairs.end(), [](Pair p) { return p.first == 3; }));
  // Routine 6 lists nothing and leaves the counts alone.
  const Listed six = search(m, 6, 3.0f, 0, 1000000);
  EXPECT_EQ(six.npairs, 0);
  EXPECT_EQ(six.ngh[0], -7);
}

TEST_F(PairList, NoPositiveShellGivesAnEmptyList) {
  const PairModel m = line_model({0, 0, 0}, {1, 2, 3});
  for (float shell : {0.0f, -2.0f})
    for (int ipair : {1, 2, 3, 4, 5}) {
      SCOPED_TRACE(testing::Message() << shell << " " << ipair);
      EXPECT_EQ(search(m, ipair, shell, 0, 1000000).npairs, 0);
    }
}

TEST_F(PairList, AFullListCountsThePairsNeeded) {
  // Five crowded atoms: 10 pairs for a list of 3.
  const PairModel m = line_model({0, 0.1f, 0.2f, 0.3f, 0.4f}, {1, 2, 3, 4, 5});
  for (int ipair : {1, 2}) {
    SCOPED_TRACE(ipair);
    // Without a count asked for: one message 223 with the count needed.
    const int before = lines_with("223");
    const std::string counts = "MPAIRS exceeded; needed, available:      10       3";
    const int before_counts = lines_with(counts);
    const Listed l = search(m, ipair, 3.0f, 0, 1000000, {}, 3);
    EXPECT_EQ(l.npairs, 3);
    EXPECT_EQ(lines_with("223") - before, 1);
    EXPECT_EQ(lines_with(ipair == 1 ? "pair1" : "pair2"), 1);
    EXPECT_EQ(lines_with(counts) - before_counts, 1) << log_text();
    // With the count asked for: no message, the count, and a list of that
    // size holds every pair.
    int needed = -1;
    const Listed c = search(m, ipair, 3.0f, 0, 1000000, {}, 3, &needed);
    EXPECT_EQ(c.npairs, 3);
    EXPECT_EQ(needed, 10);
    EXPECT_EQ(lines_with("223") - before, 1);
    const Listed all = search(m, ipair, 3.0f, 0, 1000000, {}, needed, &needed);
    EXPECT_EQ(all.npairs, 10);
    EXPECT_EQ(needed, 10);
  }
}

TEST_F(PairList, UnknownRoutineLeavesTheList) {
  const PairModel m = line_model({0, 1}, {1, 2});
  std::vector<int> iapairs = {5, 6};
  std::vector<int> ngh = {9, 9}, sel = {1, 2};
  int npairs = 1;
  bool pick[2] = {true, true};
  PAIRS(7, m.x, m.y, m.z, 2, m.iatmr1, 2, pick, 0, 100, 4.0f, iapairs, 1, npairs, 2, sel,
        RESTRAINT_ROUTINES::COVALENT_DIST_PEPT, {}, 0, ngh, m.iattyp, m.iresatm, m.nentries, m.ientry, m.jentry, 0,
        m.nbuckets, 4, 2);
  EXPECT_EQ(npairs, 1);
  EXPECT_EQ(iapairs, (std::vector<int>{5, 6}));
  EXPECT_EQ(lines_with("pairs_"), 1);
}

TEST_F(PairList, AStrayAtomDoesNotBlowUpTheGrid) {
  // A compact cluster and one atom a million angstroms away.
  PairModel m;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 20.0f);
  for (int k = 1; k <= 400; ++k) m.add(u(rng), u(rng), u(rng), k);
  m.add(1.0e6f, -1.0e6f, 1.0e6f, 401);
  m.build_hash();
  float xmin, ymin, zmin, cell = 4.0f;
  int nx, ny, nz, ncell;
  GETDIM(m.x, m.y, m.z, m.natm, xmin, ymin, zmin, nx, ny, nz, ncell, cell);
  EXPECT_LE(ncell, 4096);
  EXPECT_GE(cell, 4.0f);
  EXPECT_EQ(search(m, 2, 4.0f, 0, 1000000).sorted(), brute_force(m, 4.0f, 0, 1000000));
  EXPECT_EQ(lines_with("247"), 0);
}

TEST_F(PairList, HeapsortCarriesTheIndices) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> d(1, 9);
  for (int n : {0, 1, 2, 7, 100}) {
    std::vector<int> key(n), idx(n, -1);
    for (int& k : key) k = d(rng);
    const std::vector<int> orig = key;
    HEAPSRT(n, key, idx);
    EXPECT_TRUE(std::is_sorted(key.begin(), key.end()));
    for (int k = 0; k < n; ++k) EXPECT_EQ(key[k], orig[idx[k] - 1]);
    std::vector<int> s = idx;
    std::sort(s.begin(), s.end());
    for (int k = 0; k < n; ++k) EXPECT_EQ(s[k], k + 1);
  }
  // Cell ranges of a sorted key list: cell 2 empty, keys 0 skipped.
  const std::vector<int> key = {0, 1, 1, 3, 3, 3};
  std::vector<int> first(3), last(3);
  INTERVALS(3, 1, 1, first, last, 3, key, 6);
  EXPECT_EQ(first, (std::vector<int>{2, 2, 4}));
  EXPECT_EQ(last, (std::vector<int>{3, 1, 6}));
}

// ---------------------------------------------------------------------------
// Choice of the search routine and the rebuild rule

TEST_F(PairList, ChoiceOfTheSearchRoutine) {
  struct Case {
    int natm, natms, nres, nrang2, nlogn, selmode;
    float shell;
    int expect;
  };
  const Case cases[] = {
      {100, 1, 10, 99, 5, 2, 4.0f, 6},   // one selected atom, both atoms must be selected
      {100, 1, 10, 99, 5, 1, 4.0f, 5},   // one selected atom, one atom must be
      {100, 0, 10, 99, 5, 1, 4.0f, 6},   // nothing selected
      {100, 50, 10, 99, 5, 2, 4.0f, 4},  // part selected, both
      {100, 50, 10, 99, 5, 1, 4.0f, 5},  // part selected, one
      {100, 100, 10, 99, 5, 1, 8.0f, 1}, // shell of exactly 8 A
      {100, 100, 10, 99, 5, 1, 7.9f, 2}, // large enough for the cells
      {100, 100, 10, 5, 5, 1, 7.9f, 1},  // span not above the threshold
      {100, 100, 5, 99, 5, 1, 7.9f, 1},  // residues not above the threshold
  };
  for (const Case& c : cases)
    EXPECT_EQ(IPAIRTYP(c.natm, c.natms, c.nres, c.nrang2, c.nlogn, c.selmode, c.shell), c.expect)
        << c.natms << " " << c.selmode << " " << c.shell << " " << c.nres << " " << c.nrang2;
  EXPECT_EQ(pair_routine_text(2), "2, NATM x NATM cell sorting");
}

TEST_F(PairList, RebuildRule) {
  const PairModel m = line_model({0, 1, 2}, {1, 2, 3});
  std::vector<int> iter(10, 0), iapairs(6, 0), ngh(3, 0), sel = {1, 2, 3};
  bool pick[3] = {true, true, true};
  int npairs = 0;
  auto call = [&](bool dynamic, float& shift, float update) {
    GETPAIRS(iter, 0, dynamic, shift, update, 1, m.x, m.y, m.z, 3, m.iresatm, m.iatmr1, 3, pick, 0, 100, 4.0f,
             iapairs, npairs, sel, 3, {}, 0, ngh, m.iattyp, m.nentries, m.ientry, m.jentry, 0, 3, false, m.nbuckets,
             4, 3);
  };
  float shift = 8.5e37f;  // the preparation's value forces the first build
  call(true, shift, 0.39f);
  EXPECT_EQ(npairs, 3);
  EXPECT_EQ(shift, 0.0f);
  EXPECT_EQ(iter[3], 1);
  EXPECT_EQ(iter[2], 0);
  shift = 0.39f;  // equal to the threshold: kept
  call(true, shift, 0.39f);
  EXPECT_EQ(iter[3], 1);
  EXPECT_EQ(iter[2], 1);
  EXPECT_EQ(shift, 0.39f);
  shift = 1.0e9f;  // list not wanted: never rebuilt
  npairs = 0;
  call(false, shift, 0.39f);
  EXPECT_EQ(npairs, 0);
  EXPECT_EQ(iter[2], 2);
  EXPECT_TRUE(DOUPDDYN(true, 0.40f, 0.39f));
  EXPECT_FALSE(DOUPDDYN(false, 0.40f, 0.39f));
}

}  // namespace

// The superpose command: pairing by alignment or residue by residue, the fit
// and its report, the refinement over pairs within the cutoff, and the
// exchange of equivalent side-chain atoms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "commands/superpose_module.h"
#include "io_test_support.h"
#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/farray.h"
#include "support/fixed_text.h"

namespace {

using SUPERPOSE_MODULE::LAST;

// A small protein-like model: residues of given types (library indices),
// each with its atom names and coordinates.
struct Model {
  std::vector<std::string> names;
  std::vector<float> x, y, z;
  std::vector<int> first, type;
  std::vector<bool> pick_flags;
  std::unique_ptr<bool[]> pick;
  int natm() const { return static_cast<int>(names.size()); }
  int nres() const { return static_cast<int>(first.size()); }
  void residue(int t, std::initializer_list<std::string> atoms) {
    first.push_back(natm() + 1);
    type.push_back(t);
    for (const auto& a : atoms) {
      // Coordinates of a twisted, non-planar chain.
      const float k = static_cast<float>(names.size());
      names.push_back(velk::fit(a, 4));
      x.push_back(3.1f * std::cos(0.9f * k) + 0.4f * k);
      y.push_back(2.7f * std::sin(1.3f * k) - 0.2f * k);
      z.push_back(1.5f * k + 0.8f * std::sin(2.1f * k));
    }
  }
  std::span<const bool> picks() {
    pick = std::make_unique<bool[]>(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) pick[i] = pick_flags.empty() || pick_flags[i];
    return {pick.get(), names.size()};
  }
};

// Residue types of the library order ACDEFGHIKLMNPQRSTVWY.
constexpr int kAsp = 3, kGly = 6, kLeu = 10, kLys = 9;

Model three_residues() {
  Model m;
  m.residue(kAsp, {"N", "CA", "C", "O", "CB", "CG", "OD1", "OD2"});
  m.residue(kGly, {"N", "CA", "C", "O"});
  m.residue(kLeu, {"N", "CA", "C", "O", "CB", "CG", "CD1", "CD2"});
  return m;
}

// p' = R p + T with R by rows.
void move(Model& m, const std::array<float, 9>& rows, const std::array<float, 3>& t) {
  for (std::size_t i = 0; i < m.x.size(); ++i) {
    const float a = m.x[i], b = m.y[i], c = m.z[i];
    m.x[i] = rows[0] * a + rows[1] * b + rows[2] * c + t[0];
    m.y[i] = rows[3] * a + rows[4] * b + rows[5] * c + t[1];
    m.z[i] = rows[6] * a + rows[7] * b + rows[8] * c + t[2];
  }
}

class Superpose : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 100);  // errors are checked, not fatal
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
    IALN.resize({1, 1}, {50, 2}, false);
    CALN.resize({1, 1}, {50, 2}, false);
  }
  // Runs the command with model 1 fixed and model 2 moving.
  void run(Model& m1, Model& m2, bool noaln, bool fit, bool refine, float cutoff = 3.5f,
           std::string_view swapres = "", std::string_view repname = "    ", float repcut = 0.0f) {
    SUPERPOSE_MODULE::SUPERPOSE(6, IALN, CALN, NALN, velk::fit("one", 150), velk::fit("two", 150), m1.x, m1.y, m1.z,
                                m2.x, m2.y, m2.z, m1.natm(), m1.nres(), m2.natm(), m2.nres(), m1.names, m2.names,
                                m1.first, m2.first, m1.type, m2.type, m1.picks(), cutoff, m1.natm(), noaln, refine,
                                fit, swapres, 50, repname, repcut);
  }
  // Whether a line written since line `from` of unit 6 holds the text.
  bool logged(const std::string& part, std::size_t from = 0) {
    const auto lines = unit6();
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].find(part) != std::string::npos) return true;
    return false;
  }
  // Message n written since line `from`.
  bool message(int n, std::size_t from) {
    const auto lines = unit6();
    const std::string key = std::to_string(n);
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].size() > 11 && lines[i].compare(8, key.size(), key) == 0) return true;
    return false;
  }
  float rms(const Model& a, const Model& b) {
    return ALGEBRA_ROUTINES::RMSQ3(a.x, a.y, a.z, b.x, b.y, b.z, a.natm());
  }
  velk::FArray<int, 2> IALN;
  velk::FArray<std::string, 2> CALN{1};
  int NALN = 0;
};

// A 90-degree turn about z, by rows, and a shift.
constexpr std::array<float, 9> kTurn{0, -1, 0, 1, 0, 0, 0, 0, 1};
constexpr std::array<float, 3> kShift{3, -7, 11};

TEST_F(Superpose, RotatedCopyIsBroughtBackAndTheRotationReported) {
  Model m1 = three_residues(), m2 = three_residues();
  move(m2, kTurn, kShift);
  run(m1, m2, true, true, false);
  EXPECT_LT(rms(m1, m2), 1e-3f);
  EXPECT_LT(LAST.rms_after, 1e-3f);
  EXPECT_GT(LAST.rms_before, 5.0f);
  EXPECT_EQ(LAST.npairs, 20);
  EXPECT_EQ(LAST.fits, 1);
  // The fitted rotation undoes the turn: its transpose, by columns.
  const std::array<float, 9> back{0, -1, 0, 1, 0, 0, 0, 0, 1};  // columns of kTurn^T
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(LAST.R[k], back[static_cast<std::size_t>(k)], 1e-4f) << k;
  // Residue-by-residue pairing stays in the alignment.
  EXPECT_EQ(NALN, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(IALN(i, 1) == i && IALN(i, 2) == i);
  EXPECT_TRUE(logged("     Numb of aligned equiv positions  :        20"));
  EXPECT_TRUE(logged("     Numb of aligned equiv distances  :       190"));
  EXPECT_TRUE(logged("Rotation matrix   : "));
  EXPECT_TRUE(logged("Translation vector: "));
  EXPECT_FALSE(logged("ALGNMT CODE"));
}

TEST_F(Superpose, SwitchesDecideWhatMovesAndWhatIsPrinted) {
  struct Case {
    const char* what;
    bool fit, refine, moved, rotation_printed;
  } cases[] = {
      {"no fit", false, false, false, false},
      {"no fit, refinement asked", false, true, false, false},
      {"fit and refinement", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t from = unit6().size();
    Model m1 = three_residues(), m2 = three_residues();
    move(m2, kTurn, kShift);
    const std::vector<float> x0 = m2.x, y0 = m2.y, z0 = m2.z;
    run(m1, m2, true, c.fit, c.refine);
    EXPECT_EQ(ALGEBRA_ROUTINES::RMSQ3(x0, y0, z0, m2.x, m2.y, m2.z, m2.natm()) > 1.0f, c.moved);
    if (!c.fit) {
      EXPECT_EQ(LAST.rms_after, LAST.rms_before);
      EXPECT_EQ(LAST.fits, 1);
    }
    EXPECT_EQ(logged("Rotation matrix", from), c.rotation_printed);
  }
}

TEST_F(Superpose, RefinementDropsDisplacedAtomsAndStopsAtTheFirstCount) {
  // The two last atoms of the copy are pushed 8 angstroms away: the first
  // fit over all 20 atoms already leaves the other 18 within the cutoff,
  // so one refinement cycle over those 18 matches that count and ends.
  Model m1 = three_residues(), m2 = three_residues();
  m2.x[18] += 8.0f;
  m2.x[19] += 8.0f;
  run(m1, m2, true, true, true, 3.5f);
  EXPECT_EQ(LAST.fits, 2);
  EXPECT_EQ(LAST.npairs, 18);  // the last cycle pairs only atoms within the cutoff
  EXPECT_EQ(LAST.ncut_pairs, 18);
  EXPECT_LT(LAST.rms_after, 1e-3f);
  for (int i = 0; i < 18; ++i) EXPECT_NEAR(m2.x[static_cast<std::size_t>(i)], m1.x[static_cast<std::size_t>(i)], 1e-3f);
  EXPECT_FALSE(logged("Rotation matrix"));
}

TEST_F(Superpose, AlignmentPairsResiduesAndSkipsIndicesBeyondTheModel) {
  Model m1 = three_residues(), m2 = three_residues();
  move(m2, kTurn, kShift);
  // Positions: (1,1), (2,2), (3, 9): residue 9 does not exist in model 2.
  NALN = 3;
  const char* codes[] = {"D", "G", "L"};
  for (int i = 1; i <= 3; ++i) {
    IALN(i, 1) = i;
    IALN(i, 2) = i == 3 ? 9 : i;
    CALN(i, 1) = CALN(i, 2) = codes[i - 1];
  }
  run(m1, m2, false, true, false);
  EXPECT_TRUE(logged("ALGNMT CODE"));
  EXPECT_TRUE(logged("  1  one"));
  EXPECT_EQ(LAST.npairs, 12);  // residue 3 takes no part
  EXPECT_LT(LAST.rms_after, 1e-3f);
  EXPECT_EQ(NALN, 3);  // an alignment is not rewritten
  EXPECT_EQ(IALN(3, 2), 9);
}

TEST_F(Superpose, ReferenceAtomFilterAndFewerThanTwoPairs) {
  Model m1 = three_residues(), m2 = three_residues();
  // CB exists in residues 1 and 3 only; the glycine contributes no pair.
  run(m1, m2, true, true, false, 3.5f, "", "CB  ", 1.0f);
  EXPECT_EQ(LAST.npairs, 16);
  // One selected atom: DRMS of fewer than two pairs is -1 with warnings.
  Model a = three_residues(), b = three_residues();
  a.pick_flags.assign(20, false);
  a.pick_flags[1] = true;
  const std::size_t from = unit6().size();
  run(a, b, true, true, false);
  EXPECT_EQ(LAST.npairs, 1);
  EXPECT_EQ(LAST.drms, -1.0f);
  EXPECT_EQ(LAST.drms_cut, -1.0f);
  EXPECT_TRUE(logged("drmsq1__W> n<2", from));
  EXPECT_TRUE(logged("drmsq3__W> n<2", from));
}

TEST_F(Superpose, ExchangeOfEquivalentAtoms) {
  struct Case {
    const char* what;
    const char* codes;
    bool swap_in_copy;    // OD1/OD2 of the aspartate exchanged in model 2
    bool extra_atom;      // model 2 has one atom more
    bool restored;        // model 2's aspartate matches model 1 afterwards
    int message;          // a message that must appear
  } cases[] = {
      {"swapped aspartate, D asked", "D", true, false, true, 358},
      {"swapped aspartate, not asked", "GK", true, false, false, 358},
      {"blank codes", "", true, false, false, 0},
      {"different atom counts", "D", true, true, false, 360},
      {"identical models: exchanges undone", "DL", false, false, true, 359},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t from = unit6().size();
    Model m1 = three_residues(), m2 = three_residues();
    if (c.swap_in_copy) {
      std::swap(m2.x[6], m2.x[7]);
      std::swap(m2.y[6], m2.y[7]);
      std::swap(m2.z[6], m2.z[7]);
    }
    if (c.extra_atom) m2.residue(kLys, {"N"});
    SUPERPOSE_MODULE::MATCH(m1.x, m1.y, m1.z, m1.first, m1.type, m1.names, m1.nres(), m1.natm(), m2.x, m2.y, m2.z,
                            m2.first, m2.names, m2.nres(), m2.natm(), c.codes);
    const bool same = m1.x[6] == m2.x[6] && m1.x[7] == m2.x[7];
    EXPECT_EQ(same, c.restored);
    if (c.message != 0) {
      EXPECT_TRUE(message(c.message, from));
    }
    if (c.message == 360) {
      EXPECT_FALSE(message(358, from));
    }
    if (std::string(c.codes).empty()) {
      EXPECT_EQ(unit6().size(), from);
    }
  }
}

TEST_F(Superpose, ExchangeStopsAtADifferentAtomName) {
  Model m1 = three_residues(), m2 = three_residues();
  std::swap(m2.x[6], m2.x[7]);
  m2.names[2] = velk::fit("CX", 4);  // in the aspartate, before the exchange
  SUPERPOSE_MODULE::MATCH(m1.x, m1.y, m1.z, m1.first, m1.type, m1.names, m1.nres(), m1.natm(), m2.x, m2.y, m2.z,
                          m2.first, m2.names, m2.nres(), m2.natm(), "D");
  EXPECT_TRUE(logged("Atom names of the two models differ"));
  EXPECT_NE(m1.x[6], m2.x[6]);  // nothing exchanged
}

TEST(SwapAtoms, TableRowsAndMissingNames) {
  struct Case {
    int type;
    std::vector<std::string> names;
    std::vector<int> expected;  // atom i ends with the coordinates of atom expected[i]
  } cases[] = {
      {5, {"CD1", "CD2", "CE1", "CE2", "CZ"}, {1, 0, 3, 2, 4}},  // F: both pairs
      {7, {"ND1", "CD2", "CE1", "NE2"}, {1, 0, 3, 2}},          // H: ND1/CD2 then NE2/CE1
      {12, {"OD1", "ND2"}, {1, 0}},                              // N
      {18, {"CG1", "CB"}, {0, 1}},                               // V without CG2: nothing
      {kGly, {"OD1", "OD2"}, {0, 1}},                            // G: no row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const int n = static_cast<int>(c.names.size());
    std::vector<std::string> names;
    std::vector<float> x, y, z;
    for (int i = 0; i < n; ++i) {
      names.push_back(velk::fit(c.names[static_cast<std::size_t>(i)], 4));
      x.push_back(static_cast<float>(i));
      y.push_back(10.0f + static_cast<float>(i));
      z.push_back(20.0f + static_cast<float>(i));
    }
    SUPERPOSE_MODULE::SWAPATS(x, y, z, names, n, c.type);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(x[static_cast<std::size_t>(i)], static_cast<float>(c.expected[static_cast<std::size_t>(i)]));
      EXPECT_EQ(z[static_cast<std::size_t>(i)], 20.0f + static_cast<float>(c.expected[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(velk::trimmed(names[0]), c.names[0]);  // names are not exchanged
  }
}

}  // namespace

// Tests of the commands that move, relabel and edit the model: placement
// (rotate, orient, randomise, unbuild), dihedral rotation, residue
// numbering, segment names, atom order, IUPAC naming, residue types and
// chain files.  The real-data cases run on interleukin-2
// (tests/data/structdata/il2_heavy.pdb) placed on a model generated from
// its own sequence with the project's libraries, as a script would have it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "commands/iupac_model_module.h"
#include "commands/make_chains_module.h"
#include "commands/make_topology_model_module.h"
#include "commands/mutate_model_module.h"
#include "commands/orient_model_module.h"
#include "commands/read_topology_module.h"
#include "commands/rename_segments_module.h"
#include "commands/reorder_atoms_module.h"
#include "commands/rotate_dihedrals_module.h"
#include "commands/rotate_model_module.h"
#include "commands/transfer_res_numb_module.h"
#include "commands/write_model_module.h"
#include "commands/write_pdb_xref_module.h"
#include "definitions/charmm_constants.h"
#include "definitions/dihlib_common.h"
#include "definitions/intcr_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/residues_constants.h"
#include "definitions/restr_common.h"
#include "definitions/top_common.h"
#include "definitions/topol_common.h"
#include "io_test_support.h"
#include "structdata_test_support.h"
#include "varstore_test_support.h"
#include "main/model_views.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/dihedral_routines.h"
#include "routines/io_routines.h"
#include "routines/patch_module.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_routines_vars.h"
#include "routines/atom_residue_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace {

namespace M = MODEL_COMMON;
namespace K = MKILST_COMMON;
using velk_test::lines_of;
using velk_test::read_file;

// Library directory, given by the build as a string-literal macro. The readers append names that
// begin with a slash, so it needs no trailing one.
const std::string kLib = VELK_LIB_DIR;
constexpr float kPi = 3.14159265f;

struct Xyz {
  float x, y, z;
};

// Copies atoms 1 to n into a vector counted from 0, so atom i is found at index i - 1. Passing
// NATMP instead of NATM takes the pseudo atoms along, since they are stored after the real ones.
std::vector<Xyz> coordinates(int n) {
  std::vector<Xyz> out;
  for (int i = 1; i <= n; ++i) out.push_back({M::X(i), M::Y(i), M::Z(i)});
  return out;
}

// Undefined coordinates are not tested for here: two atoms at -999 would give a distance of 0.
// Callers that may meet such atoms filter them out first.
float distance(int i, int j) {
  return std::hypot(M::X(i) - M::X(j), M::Y(i) - M::Y(j), M::Z(i) - M::Z(j));
}

// The shared state of a job that has read the libraries and top.ini and
// holds interleukin-2 as its model, every atom and residue selected.
class ModelEdits : public velk_test::IoTest {
 protected:
  // Searches for a part of a line, not a whole one, through the lines that unit6() gives back.
  bool logged(const std::string& part) {
    for (const auto& l : unit6())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  void SetUp() override {
    IoTest::SetUp();
    // The copy is taken before load_project_store replaces the variables, so that TearDown can
    // hand the earlier values back to whatever test runs next in this process.
    saved_vars_ = TOP_COMMON::VARS;
    velk_test::load_project_store();
    IO_ROUTINES::set_control_value(7, 1, 99);  // errors are counted, the run goes on
    // These flags are globals and outlive a test. Cleared here, they make a test that skips
    // load_il2 start as a job without a model, which the atom order test with neither model nor
    // library depends on.
    for (int c = 1; c <= TOP_COMMON::CALLED.ubound(); ++c) TOP_COMMON::CALLED(c) = false;

    // Residue types come first because the later readers work in terms of them; NRESTYP is handed
    // to READ_TOPOLOGY below.
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, kLib + "/restyp.lib");
    using namespace RADII_COMMON;
    RDLIB_ROUTINES::RDVDW(11, kLib + "/radii.lib", VDWATM, VDWCNT, NVDWTYP, CHARMM_CONSTANTS::MATTYP,
                          CHARMM_CONSTANTS::MAXMOD, NVDWMOD);
    {
      using namespace DIHLIB_COMMON;
      RDLIB_ROUTINES::RDRDIH(11, kLib + "/resdih.lib", false, DIHNAM, NDIHT, NDIHC, NDIHLIB, DIHLIB, NDIHOPT,
                             WDIHLIB, ADIHLIB, SDIHLIB, DIHCLS, RESIDUES_CONSTANTS::MRESTYP,
                             RESIDUES_CONSTANTS::MDIHTYP, RESIDUES_CONSTANTS::MDIHOPT);
    }
    // Both counters are passed into READ_TOPOLOGY, so they are set to zero to keep a count left by
    // an earlier test out of this read.
    TOPOL_COMMON::NRTL = TOPOL_COMMON::NRESRT = 0;
    READ_TOPOLOGY_MODULE::READ_TOPOLOGY(11, kLib + "/top.lib", false, TOPOL_COMMON::NRTL, TOPOL_COMMON::NRESRT,
                                        RESIDUES_COMMON::NRESTYP);
    // The heavy-atom topology model: the fixture has no hydrogens.
    READ_TOPOLOGY_MODULE::RDMODTOP(11, kLib + "/models.lib");
    // The 3 is the same setting that load_il2 passes to GENSEG. The two have to agree, or the
    // generated residues would not match the atoms left in the topology library.
    MAKE_TOPOLOGY_MODEL_MODULE::MAKE_TOPOLOGY_MODEL(3, TOPOL_COMMON::NRESRT);
    clear_model();
  }
  // Undoes SetUp: model and library counts go back to zero, the flags are lowered, and the
  // variables are restored before the base class takes down its own part.
  void TearDown() override {
    clear_model();
    TOPOL_COMMON::NRTL = TOPOL_COMMON::NRESRT = 0;
    for (int t = 1; t <= TOPOL_COMMON::INRT.ubound(); ++t) TOPOL_COMMON::INRT(t) = false;
    for (int c = 1; c <= TOP_COMMON::CALLED.ubound(); ++c) TOP_COMMON::CALLED(c) = false;
    TOP_COMMON::VARS = saved_vars_;
    IoTest::TearDown();
  }
  // Only the counts are reset. The arrays keep their old contents, which do no harm as long as
  // loops run up to these counts; code that reads past them would see atoms of an earlier model.
  static void clear_model() {
    M::NATM = M::NRES = M::NSEGM = M::NSS = M::NATMP = M::NATMSP = 0;
    K::NBND = K::NANG = K::NDIH = K::NIMP = 0;
    INTCR_COMMON::LENIC = 0;
    PSEUDO_COMMON::NPSEUDO = 0;
    RESTR_COMMON::NCSR = RESTR_COMMON::NICSR = 0;
  }

  // Interleukin-2 heavy atoms on a model generated from its sequence; atoms
  // of the model that the file lacks stay at -999.
  void load_il2() {
    std::vector<std::string> names;
    std::vector<structdata_test::PdbAtom> atoms;
    structdata_test::read_pdb_atoms(std::string(VELK_TEST_DATA) + "/structdata/il2_heavy.pdb", names, atoms);
    // A fatal assertion returns from this helper only, not from the test that called it. It also
    // requires the function to return void.
    ASSERT_EQ(names.size(), 126u) << "fixture il2_heavy.pdb";
    // The arrays are sized before GENSEG fills them. The tests also rely on room beyond NATM,
    // where they put a pseudo atom at NATM + 1.
    ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 200, 3000, 1.0f, 1, ALLOC_ROUTINES::PairShellKeywords{});
    PATCH_MODULE::GENSEG(6, false, true, {}, 0, static_cast<int>(names.size()), names, 3);
    // Every atom is first marked undefined and then overwritten where the file has a match, so no
    // generated or stale coordinate can pass for one from the fixture.
    for (int i = 1; i <= M::NATM; ++i) M::X(i) = M::Y(i) = M::Z(i) = -999.0f;
    for (const auto& a : atoms) {
      const int i = atom(a.residue, a.name);
      // atom() gives 0 when the residue has no atom of that name; such an entry of the file is
      // dropped, as index 0 is outside the arrays counted from 1.
      if (i < 1) continue;
      M::X(i) = a.x;
      M::Y(i) = a.y;
      M::Z(i) = a.z;
    }
    // Equal counts mean that the model starts without pseudo atoms. Tests that want one raise
    // NATMP themselves.
    M::NATMP = M::NATM;
    select_all();
    PATCH_MODULE::index_dihedrals();
    // The model was built by direct calls and not by commands, so the flags are raised by hand.
    // With them the commands run without messages 586 and 583, which a test without this helper
    // does get.
    TOP_COMMON::CALLED(34) = TOP_COMMON::CALLED(54) = TOP_COMMON::CALLED(56) = true;
  }
  // Selection set 1 is held in several forms: the index list INDATS with its length in NATMS(1),
  // and the flags PICATM and PICRES. A test that narrows the selection has to change the form its
  // command reads.
  static void select_all() {
    for (int i = 1; i <= M::NATM; ++i) {
      M::INDATS(i, 1) = i;
      M::PICATM(i, 1) = true;
    }
    M::NATMS(1) = M::NATMSP = M::NATM;
    for (int r = 1; r <= M::NRES; ++r) M::PICRES(r, 1) = true;
  }
  // Starts at the residue's first atom and stops when IRESATM names another residue. Blanks are
  // trimmed from the stored name, so "CA" finds "CA  ". The result is 0 if there is no such atom;
  // r itself must be a valid residue.
  static int atom(int r, std::string_view name) {
    // The test against NATM comes first, so IRESATM is not read past the last atom when r is the
    // last residue.
    for (int i = M::IATMR1(r); i <= M::NATM && M::IRESATM(i) == r; ++i)
      if (velk::trimmed(M::ATMNAM(i)) == name) return i;
    return 0;
  }
  // Returns the nth residue of that type, or 0. The countdown is on the right of the &&, so it
  // goes down only when the name matches: with nth = 2 the first match leaves 1 and the second
  // leaves 0 and is returned.
  static int residue_of_type(std::string_view name, int nth = 1) {
    for (int r = 1; r <= M::NRES; ++r)
      if (velk::trimmed(M::RESNAM(r)) == name && --nth == 0) return r;
    return 0;
  }
  // Dihedral type k (1 alpha ... 5 chi1 ...) of residue r in degrees.
  static float dihedral(int r, int k) {
    // IDIHRES(j, k, r) holds the index of the jth of the four atoms. The angle comes back in
    // radians, and 57.29578 is 180 / pi.
    std::array<int, 4> a{};
    for (int j = 1; j <= 4; ++j) a[static_cast<std::size_t>(j - 1)] = M::IDIHRES(j, k, r);
    const std::span<const float> x(M::X.data(), M::X.size()), y(M::Y.data(), M::Y.size()), z(M::Z.data(), M::Z.size());
    return DIHEDRAL_ROUTINES::DIHEDRAL_OF_ATOMS(x, y, z, M::NATM, a) * 57.29578f;
  }

  // Writes the values one at a time into elements 1, 2 and so on of real variable k, in the way a
  // script's assignment would reach the command.
  static void set_reals(int k, std::vector<float> v) {
    for (std::size_t i = 0; i < v.size(); ++i)
      ALLOC_ROUTINES::SET1REALVARS(TOP_COMMON::VARS.REALS.DAT(k), static_cast<int>(i + 1), v[i], "test");
  }
  static void set_int(int k, int v) { ALLOC_ROUTINES::SET1INTVARS(TOP_COMMON::VARS.INTS.DAT(k), 1, v, "test"); }
  // The dimension is set first, so a shorter list does not keep entries of a longer one set
  // before. Each string is brought to a width of 150.
  static void set_strings(int k, std::vector<std::string> v) {
    ALLOC_ROUTINES::SETDIM1STRVARS(TOP_COMMON::VARS.STRS.DAT(k), static_cast<int>(v.size()), "test");
    for (std::size_t i = 0; i < v.size(); ++i)
      ALLOC_ROUTINES::SET1STRVARS(TOP_COMMON::VARS.STRS.DAT(k), static_cast<int>(i + 1), velk::fit(v[i], 150), "test");
  }

  // Holds the variables as they were before SetUp, for TearDown to put back.
  TYPES::VARSTORE saved_vars_;
};

// ---------------------------------------------------------------------------
// Placement

TEST_F(ModelEdits, RotateModelCases) {
  // One atom at (1, 0, 0) goes through each case. The matrix is stored column by column: m[0] to
  // m[2] are the image of the x axis.
  struct Case {
    const char* what;
    std::array<float, 3> t;
    std::array<float, 9> m;
    std::array<float, 3> axis;
    float angle;
    Xyz expect;
  };
  const std::array<float, 9> id = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The shift comes before the matrix: (1,0,0) + (1,0,0) = (2,0,0), which the quarter turn takes
  // to (0,2,0). The other order would give (1,1,0). Read by rows, the same nine numbers would turn
  // the other way and give (0,-1,0) in the case without a shift.
  const std::vector<Case> cases = {
      {"translation only", {1, 0, 0}, id, {0, 0, 1}, 0.0f, {2, 0, 0}},
      {"90 degrees about z", {0, 0, 0}, id, {0, 0, 1}, 90.0f, {0, 1, 0}},
      {"axis given unnormalised", {0, 0, 0}, id, {0, 0, 7}, 90.0f, {0, 1, 0}},
      {"matrix by columns", {0, 0, 0}, {0, 1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, 1}, 0.0f, {0, 1, 0}},
      {"translation before the matrix", {1, 0, 0}, {0, 1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, 1}, 0.0f, {0, 2, 0}},
      {"no axis and no angle: no error", {0, 0, 0}, id, {0, 0, 0}, 0.0f, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The routine changes the coordinates in place, so each case needs a fresh atom.
    std::vector<float> x{1.0f}, y{0.0f}, z{0.0f};
    ROTATE_MODEL_MODULE::ROTATE_MODEL(x, y, z, 1, c.t, c.m, c.axis, c.angle);
    EXPECT_NEAR(x[0], c.expect.x, 1e-6);
    EXPECT_NEAR(y[0], c.expect.y, 1e-6);
    EXPECT_NEAR(z[0], c.expect.z, 1e-6);
  }
}

// A function of its own, because the commas inside the brace lists would split the arguments of
// the EXPECT_EXIT macro. The angle of 10 degrees is what makes the zero axis an error: with angle
// 0 the same axis is accepted in the cases above.
void rotate_about_no_axis() {
  std::vector<float> x{1.0f}, y{0.0f}, z{0.0f};
  const float t[3] = {0, 0, 0}, m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, axis[3] = {0, 0, 0};
  ROTATE_MODEL_MODULE::ROTATE_MODEL(x, y, z, 1, t, m, axis, 10.0f);
}

TEST(ModelEditsDeath, TurnAboutNoAxisEndsTheRun) {
  // The statement runs in a child process, so ending the run does not end the tests. Both the exit
  // status 1 and the message on standard error have to match.
  EXPECT_EXIT(rotate_about_no_axis(), ::testing::ExitedWithCode(1), "norml1_E> size < tenm8\\.");
}

TEST_F(ModelEdits, RotateModelThereAndBackIsTheIdentityPseudoAtomsIncluded) {
  load_il2();
  // One pseudo atom after the real atoms moves with them.
  M::NATMP = M::NATM + 1;
  M::X(M::NATMP) = 1.0f;
  M::Y(M::NATMP) = 2.0f;
  M::Z(M::NATMP) = 3.0f;
  // An atom without coordinates keeps the marker.
  M::X(7) = M::Y(7) = M::Z(7) = -999.0f;
  // Taken after atom 7 was marked, so the marker itself is the expected value for that atom, and
  // up to NATMP, so the pseudo atom is compared as well.
  const auto before = coordinates(M::NATMP);
  // Real variable 36 is the shift, 67 the axis and 66 the angle in degrees. The axis is not of
  // unit length, so the command has to normalise it.
  set_reals(36, {1.0f, -2.0f, 0.5f});
  set_reals(67, {0.3f, -1.0f, 2.0f});
  set_reals(66, {90.0f});
  TOP_ACT1_ROUTINES::ACT60();
  // Shows that the pseudo atom really took part; otherwise the round trip would also succeed if it
  // were never touched.
  EXPECT_GT(std::fabs(M::X(M::NATMP) - 1.0f), 0.1f);
  // A rigid motion keeps distances, so two bonded atoms stand for the whole model here.
  EXPECT_NEAR(distance(1, 2), std::hypot(before[0].x - before[1].x, before[0].y - before[1].y, before[0].z - before[1].z),
              1e-4);
  EXPECT_EQ(M::X(7), -999.0f);
  EXPECT_EQ(M::Z(7), -999.0f);
  // Back: the reverse turn, then the reverse shift.
  set_reals(36, {0.0f, 0.0f, 0.0f});
  // The command shifts first and turns afterwards, so undoing it means turning back and only then
  // shifting back. One call cannot do that: this one has a zero shift, and the next has the
  // reverse shift with a zero angle.
  set_reals(66, {-90.0f});
  TOP_ACT1_ROUTINES::ACT60();
  set_reals(36, {-1.0f, 2.0f, -0.5f});
  set_reals(66, {0.0f});
  TOP_ACT1_ROUTINES::ACT60();
  float worst = 0.0f;
  for (int i = 1; i <= M::NATMP; ++i) {
    worst = std::max({worst, std::fabs(M::X(i) - before[static_cast<std::size_t>(i - 1)].x),
                      std::fabs(M::Y(i) - before[static_cast<std::size_t>(i - 1)].y),
                      std::fabs(M::Z(i) - before[static_cast<std::size_t>(i - 1)].z)});
  }
  // The largest error in any coordinate after three passes in single precision. Exact equality
  // cannot be expected of the turned atoms.
  EXPECT_LT(worst, 1e-3);
  EXPECT_EQ(count_msg(586), 0);
}

TEST_F(ModelEdits, OrientModelCentresAndDiagonalisesLeavingPseudoAtoms) {
  load_il2();
  // The terminal oxygen the fixture lacks keeps the undefined marker and
  // weighs nothing.
  const int oxt = atom(M::NRES, "OXT");
  ASSERT_EQ(M::X(oxt), -999.0f);
  // Only the x coordinate of the pseudo atom is set and checked: it has to stay at 5 while the
  // real atoms are centred and turned.
  M::NATMP = M::NATM + 1;
  M::X(M::NATMP) = 5.0f;
  set_int(6, 1);
  TOP_ACT1_ROUTINES::ACT76();
  // The sums are kept in double precision, so that adding up the whole protein does not use up the
  // narrow tolerances below.
  double c[3] = {0, 0, 0}, xy = 0, xz = 0, yz = 0, xx = 0, yy = 0, zz = 0;
  int n = 0;
  for (int i = 1; i <= M::NATM; ++i) {
    if (i == oxt) continue;
    ++n;
    c[0] += M::X(i), c[1] += M::Y(i), c[2] += M::Z(i);
    xy += M::X(i) * M::Y(i), xz += M::X(i) * M::Z(i), yz += M::Y(i) * M::Z(i);
    xx += M::X(i) * M::X(i), yy += M::Y(i) * M::Y(i), zz += M::Z(i) * M::Z(i);
  }
  for (double v : c) EXPECT_NEAR(v / n, 0.0, 1e-3);
  EXPECT_EQ(M::X(oxt), -999.0f);
  // Once the centre is at the origin, these sums are the second moments. The mixed ones are
  // divided by the total, which makes the limit independent of the size of the model.
  const double scale = xx + yy + zz;
  EXPECT_LT(std::fabs(xy) / scale, 1e-5);
  EXPECT_LT(std::fabs(xz) / scale, 1e-5);
  EXPECT_LT(std::fabs(yz) / scale, 1e-5);
  // x is the axis of largest moment, the shortest extent.
  EXPECT_LT(xx, yy);
  EXPECT_LT(yy, zz);
  EXPECT_EQ(M::X(M::NATMP), 5.0f);
  EXPECT_EQ(count_msg(501), 1);
  EXPECT_TRUE(logged("Eigenvectors and eigenvalues for the righthanded CS:"));
}

TEST_F(ModelEdits, OrthogReportsOnlyImproperMatricesAndRepairsThem) {
  struct Case {
    const char* what;
    std::array<float, 9> r;
    bool reported;
  };
  // A diagonal matrix with s three times has determinant s cubed, here 1.00005: just off 1, yet
  // close enough not to be reported.
  const float s = std::cbrt(1.00005f);
  // The report follows the determinant and not the angles between the columns. The reflection has
  // determinant -1 and is reported. The skewed matrix has columns (1, 0.2, 0) and (0, 1, 0), whose
  // product is 0.2, but determinant 1, so it is put right in silence.
  const std::vector<Case> cases = {
      {"determinant 1.00005", {s, 0, 0, 0, s, 0, 0, 0, s}, false},
      {"reflection", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, true},
      {"skewed, determinant 1: repaired without a report", {1, 0.2f, 0, 0, 1, 0, 0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Output piles up over the cases, so only the lines added after this point are searched for
    // the report.
    const std::size_t lines = unit6().size();
    std::array<float, 9> r = c.r;
    ORIENT_MODEL_MODULE::ORTHOG(6, r);
    const auto out = unit6();
    const bool reported = std::any_of(out.begin() + static_cast<long>(lines), out.end(), [](const std::string& l) {
      return l == "orthog____E> orthogonality error in rotation matrix - check if serious";
    });
    EXPECT_EQ(reported, c.reported);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        float d = 0.0f;
        // With storage by columns, r[3 * k + i] is row i of column k. The sum is the product of
        // rows i and j, which has to be 1 for i = j and 0 otherwise. It holds for either
        // handedness.
        for (int k = 0; k < 3; ++k) d += r[static_cast<std::size_t>(3 * k + i)] * r[static_cast<std::size_t>(3 * k + j)];
        EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-5) << i << "," << j;
      }
  }
}

TEST_F(ModelEdits, RandomizeWithOneSeedTwiceWritesIdenticalFiles) {
  load_il2();
  const auto start = coordinates(M::NATM);
  // Puts the start coordinates back before each run, since the command moves the model in place.
  // Without that the second file would differ even with the same random numbers.
  auto run = [&](const std::string& file) {
    for (int i = 1; i <= M::NATM; ++i) {
      M::X(i) = start[static_cast<std::size_t>(i - 1)].x;
      M::Y(i) = start[static_cast<std::size_t>(i - 1)].y;
      M::Z(i) = start[static_cast<std::size_t>(i - 1)].z;
    }
    // A negative seed restarts the random sequence. The command leaves 1 in the variable, so the
    // seed has to be set again for every run that is to repeat the first.
    set_int(37, -7);
    set_reals(43, {1.0f});
    TOP_ACT1_ROUTINES::ACT68();
    EXPECT_EQ(velk::frame::ivar(37), 1) << "the seed reads 1 after a restart";
    // The list 1 to NATM makes the writer put out the whole model in its stored order.
    std::vector<int> list(static_cast<std::size_t>(M::NATM));
    std::iota(list.begin(), list.end(), 1);
    const std::span<const int> natms(M::NATMS.data(), M::NATMS.size());
    WRITE_MODEL_MODULE::WRITE_MODEL(14, file, M::X, M::Y, M::Z, M::NATM, M::NRES, M::RESNAM, M::RESNUM, M::ATMNAM,
                                    M::IRESATM, M::CHARGE, "PDB", M::CHAIN, M::BISO, M::IATMS2, M::NSEGM, M::RADII,
                                    M::REMARK, list, natms, false);
    return read_file(file);
  };
  // The files differ in nothing but the time in their first line.
  auto body = [](const std::string& f) { return f.substr(f.find('\n')); };
  // The two runs happen in this order, a before b, as each initialiser is finished before the next
  // one begins.
  const std::string a = run("a.pdb"), b = run("b.pdb");
  // Two empty files would also be equal, so the comparison means something only once the file is
  // known to have content.
  ASSERT_GT(a.size(), 1000u);
  EXPECT_EQ(body(a), body(b));
  // The atom without coordinates (the terminal oxygen the fixture lacks)
  // keeps the marker: a shift of -999 would be a position.
  const int oxt = atom(M::NRES, "OXT");
  ASSERT_GT(oxt, 0);
  EXPECT_EQ(M::X(oxt), -999.0f);
  // A running sequence (seed 1 without a restart) gives other shifts.
  set_int(37, 1);
  TOP_ACT1_ROUTINES::ACT68();
  EXPECT_NE(M::X(1), start[0].x);
}

TEST_F(ModelEdits, RandomizeShiftsAndPlacements) {
  load_il2();
  // Tryptophan is preferred, with phenylalanine taken only if the sequence has none. Atoms of this
  // one residue get their own limit further down.
  const int trp = residue_of_type("TRP") ? residue_of_type("TRP") : residue_of_type("PHE");
  ASSERT_GT(trp, 0);
  struct Case {
    const char* what;
    float d;
  };
  // The sign of the deviation chooses the mode. A positive value limits the shift from the old
  // position, a negative one places atoms in a cube reaching that far either side of the origin,
  // and zero moves nothing and gives message 499.
  for (const Case& c : std::vector<Case>{{"shift", 2.0f}, {"cube", -5.0f}, {"zero", 0.0f}}) {
    SCOPED_TRACE(c.what);
    // Reloaded for every case, because the case before has moved the atoms and cut down the
    // selection.
    load_il2();
    const auto before = coordinates(M::NATM);
    // Every second atom selected.
    int n = 0;
    for (int i = 1; i <= M::NATM; i += 2) M::INDATS(++n, 1) = i;
    // PICATM still marks all atoms at this point. That the even atoms stay put shows that the
    // command goes by INDATS and NATMS.
    M::NATMS(1) = n;
    set_int(37, -123);
    set_reals(43, {c.d});
    TOP_ACT1_ROUTINES::ACT68();
    bool moved_any = false;
    for (int i = 1; i <= M::NATM; ++i) {
      const Xyz& o = before[static_cast<std::size_t>(i - 1)];
      const float dx = std::fabs(M::X(i) - o.x), dy = std::fabs(M::Y(i) - o.y), dz = std::fabs(M::Z(i) - o.z);
      if (i % 2 == 0 || c.d == 0.0f) {
        ASSERT_EQ(dx + dy + dz, 0.0f) << "atom " << i << " is not selected";
        continue;
      }
      moved_any = moved_any || dx > 0.0f;
      if (c.d > 0.0f) {
        // With a deviation of 2.0 the residue picked above is held to 0.5, a quarter of it, while
        // the other selected atoms may use the full amount.
        const float cap = M::IRESATM(i) == trp ? 0.5f : 2.0f;
        ASSERT_LE(std::max({dx, dy, dz}), cap) << "atom " << i;
      } else {
        ASSERT_LE(std::max({std::fabs(M::X(i)), std::fabs(M::Y(i)), std::fabs(M::Z(i))}), 5.0f) << "atom " << i;
      }
    }
    EXPECT_EQ(moved_any, c.d != 0.0f);
    // The count of a message runs on through the test, so the zero case, the only one to raise it,
    // has to stand last.
    EXPECT_EQ(count_msg(499), c.d == 0.0f ? 1 : 0);
  }
}

TEST_F(ModelEdits, UnbuildTakesTheCoordinatesOfTheSelectionOnly) {
  load_il2();
  const auto before = coordinates(M::NATM);
  // INDATS still lists every atom; a count of zero alone has to be enough to make the command do
  // nothing.
  M::NATMS(1) = 0;
  TOP_ACT2_ROUTINES::ACT101();
  for (int i = 1; i <= M::NATM; ++i) ASSERT_EQ(M::X(i), before[static_cast<std::size_t>(i - 1)].x);
  M::INDATS(1, 1) = 5;
  M::INDATS(2, 1) = 9;
  // Entries from the third on are left over from select_all and must be ignored, as the count says
  // 2.
  M::NATMS(1) = 2;
  TOP_ACT2_ROUTINES::ACT101();
  for (int i = 1; i <= M::NATM; ++i) {
    const bool gone = i == 5 || i == 9;
    EXPECT_EQ(M::X(i), gone ? -999.0f : before[static_cast<std::size_t>(i - 1)].x) << i;
    EXPECT_EQ(M::Z(i), gone ? -999.0f : before[static_cast<std::size_t>(i - 1)].z) << i;
  }
}

// ---------------------------------------------------------------------------
// Residue numbering, segment names, atom order

TEST_F(ModelEdits, PdbXrefOfTheWholeModelRewritesTheRange) {
  load_il2();
  // String variable 12 names the output file and 65 holds the two ends of the range, here given as
  // keywords and not as residue numbers.
  set_strings(12, {"xref.txt"});
  set_strings(65, {"FIRST", "LAST"});
  TOP_ACT2_ROUTINES::ACT105();
  const auto lines = lines_of(read_file("xref.txt"));
  // Five heading lines come before the residues, one line each, so residue 1 is at index 5.
  ASSERT_EQ(lines.size(), 5u + static_cast<std::size_t>(M::NRES));
  EXPECT_EQ(lines[0], "Cross-referencing residue numbers in MODEL     : xref.txt");
  const std::string first = ATOM_RESIDUE_ROUTINES::RNUMCHN(M::RESNUM(1), M::CHAIN(1));
  const std::string last = ATOM_RESIDUE_ROUTINES::RNUMCHN(M::RESNUM(M::NRES), M::CHAIN(M::NRES));
  EXPECT_EQ(lines[1], "Beginning residue index (int), PDB number (str):      1 " + first);
  EXPECT_EQ(lines[2], "Ending    residue index (int), PDB number (str):    126 " + last);
  EXPECT_EQ(lines[3], "Length [residues]                              :    126");
  EXPECT_EQ(lines[5], "INT_RESNUM PDB_RESNUM RESNAM:      1 " + first + " " + M::RESNAM(1));
  // The keywords FIRST and LAST have been replaced in the variable itself by the residues they
  // stood for, so a later command reads real numbers.
  EXPECT_EQ(velk::trimmed(velk::frame::svar(65, 1)), velk::trimmed(first));
  EXPECT_EQ(velk::trimmed(velk::frame::svar(65, 2)), velk::trimmed(last));
  // A range inside the model lists only its residues.
  set_strings(65, {velk::trimmed(M::RESNUM(3)).data() + std::string(":") + M::CHAIN(3),
                   std::string(velk::trimmed(M::RESNUM(5))) + ":" + M::CHAIN(5)});
  TOP_ACT2_ROUTINES::ACT105();
  // Residues 3 to 5 are three lines. The total also shows that the file is written anew and not
  // added to.
  EXPECT_EQ(lines_of(read_file("xref.txt")).size(), 5u + 3u);
}

// Residue numbers through an alignment: entry 1 the template, entry 2 the
// model.  Rows give residue indices per position, 0 for a gap.
TEST(TransferResNumb, NumbersThroughTheAlignment) {
  struct Case {
    const char* what;
    std::vector<int> tmpl, model;  // per position
    int nres2, nres;
    std::vector<std::string> expect;  // model residue numbers
    int m341, m342;
  };
  // Makes n residue numbers in the five-character form: a number of width 4 and one place for the
  // insertion letter, so 36 becomes "  36 ".
  auto numbers = [](int n, int from) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(velk::fit(velk::fmt_I(from + i, 4), 5));
    return out;
  };
  // Template residues are numbered 36, 37, 38. In the first case positions 3 and 4 face gaps and
  // extend the last number to 37A and 37B before 38 follows. In the second no template number has
  // come yet, so the count is 1, 1A and then 36. In the third the model has no residue opposite
  // 37, which is left out.
  const std::vector<Case> cases = {
      {"insertion after template residue 37", {1, 2, 0, 0, 3}, {1, 2, 3, 4, 5}, 3, 5,
       {"  36 ", "  37 ", "  37A", "  37B", "  38 "}, 0, 0},
      {"first model residue against a gap", {0, 0, 1}, {1, 2, 3}, 1, 3, {"   1 ", "   1A", "  36 "}, 1, 0},
      {"template gap: model residues keep their numbers", {1, 2, 3}, {1, 0, 2}, 3, 2, {"  36 ", "  38 "}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    velk_test::IoTest* none = nullptr;
    (void)none;
    // maxres is the distance between the two entries in the flat arrays: position p of the
    // template is at p, that of the model at maxres + p. It is larger than the alignment, so
    // mixing it up with the length would show.
    const int maxres = 10, naln0 = static_cast<int>(c.tmpl.size());
    std::vector<int> ialn(static_cast<std::size_t>(2 * maxres), 0);
    std::vector<std::string> caln(static_cast<std::size_t>(2 * maxres), "-");
    for (int p = 0; p < naln0; ++p) {
      ialn[static_cast<std::size_t>(p)] = c.tmpl[static_cast<std::size_t>(p)];
      ialn[static_cast<std::size_t>(maxres + p)] = c.model[static_cast<std::size_t>(p)];
      if (c.tmpl[static_cast<std::size_t>(p)] > 0) caln[static_cast<std::size_t>(p)] = "X";
      if (c.model[static_cast<std::size_t>(p)] > 0) caln[static_cast<std::size_t>(maxres + p)] = "X";
    }
    // The model starts out with numbers from 500 and chain B, the template has numbers from 36 and
    // chain A. A value that was not transferred can thus be told from one that was.
    std::vector<std::string> num = numbers(c.nres, 500), chain(static_cast<std::size_t>(c.nres), "B");
    const std::vector<std::string> num2 = numbers(c.nres2, 36), chain2(static_cast<std::size_t>(c.nres2), "A");
    const std::vector<int> types(10, 0);
    const std::vector<std::string> atoms;
    int naln = naln0;
    // Unknown residue types (0) read as "X", as the alignment codes do.
    TRANSFER_RES_NUMB_MODULE::TRANSFER_RES_NUMB(6, ialn, caln, naln, maxres, "tmpl", "model", 0, c.nres, 0, c.nres2,
                                                atoms, atoms, types, types, num, num2, false, chain, chain2);
    EXPECT_EQ(num, c.expect);
    for (int r = 0; r < c.nres; ++r) {
      // Finds the alignment position of model residue r + 1 and asks whether a template residue
      // stands there. Only then is the chain copied: residues numbered by insertion get a new
      // number but keep chain B.
      const bool copied = std::find(c.model.begin(), c.model.end(), r + 1) - c.model.begin() < naln0 &&
                          c.tmpl[static_cast<std::size_t>(std::find(c.model.begin(), c.model.end(), r + 1) -
                                                          c.model.begin())] > 0;
      EXPECT_EQ(chain[static_cast<std::size_t>(r)], copied ? "A" : "B") << r + 1;
    }
  }
}

TEST_F(ModelEdits, TransferResNumbWithoutAlignmentAndDuplicates) {
  // 100 model residues against 120: only the first 100 are paired.
  const int maxres = 130;
  std::vector<int> ialn(static_cast<std::size_t>(2 * maxres), 0);
  std::vector<std::string> caln(static_cast<std::size_t>(2 * maxres), "-");
  std::vector<std::string> num(100, " 999 "), chain(100, "B"), num2, chain2(120, "A");
  // Template residue i is numbered i + 10, so residue 1 is 11 and residue 100 is 110, the two ends
  // checked below.
  for (int i = 1; i <= 120; ++i) num2.push_back(velk::fmt_I(i + 10, 4) + " ");
  const std::vector<int> types(130, 1);
  const std::vector<std::string> atoms(5, "CA  ");
  int naln = 0;
  TRANSFER_RES_NUMB_MODULE::TRANSFER_RES_NUMB(6, ialn, caln, naln, maxres, "", "", 5, 100, 5, 120, atoms, atoms, types,
                                              types, num, num2, true, chain, chain2);
  // Given as 0 with an empty alignment, the length comes back as the smaller of the two residue
  // counts, 100 and 120.
  EXPECT_EQ(naln, 100);
  EXPECT_EQ(num[0], "  11 ");
  EXPECT_EQ(num[99], " 110 ");
  // The last pair is model residue 100 at position 100, so the pairing that was built is one to
  // one and lies in the second entry's part of the array.
  EXPECT_EQ(ialn[static_cast<std::size_t>(maxres + 99)], 100);
  EXPECT_EQ(count_msg(342), 0);
  // Equal numbers in different chains are duplicates all the same.
  std::vector<std::string> dnum = {"   5 ", "   5 "}, dchain = {"A", "B"};
  // Two residues with a stride of 2 need four places. There are no template residues here, so the
  // equal numbers have nothing to be replaced by.
  std::vector<int> dialn(4, 0);
  int dnaln = 0;
  TRANSFER_RES_NUMB_MODULE::TRANSFER_RES_NUMB(6, dialn, caln, dnaln, 2, "", "", 0, 2, 0, 0, atoms, atoms, types,
                                              types, dnum, num2, true, dchain, chain2);
  EXPECT_EQ(count_msg(342), 1);
}

TEST_F(ModelEdits, RenameSegmentsCases) {
  struct Case {
    const char* what;
    std::vector<std::string> ids;
    std::vector<int> starts;
    std::vector<std::string> num, chain;
    int m615, m616;
  };
  // The segments are residues 1 to 2 and 3 to 5. A start of -999 and a missing start act alike:
  // with {5} for two segments, the first counts 5, 6 and the second keeps the running index 3, 4,
  // 5. A missing identifier leaves a blank chain.
  const std::vector<Case> cases = {
      {"two chains from 1", {"A", "B"}, {1, 1}, {"   1 ", "   2 ", "   1 ", "   2 ", "   3 "}, {"A", "A", "B", "B", "B"},
       0, 0},
      {"undefined start keeps the running index", {"A", "B"}, {-999, 10}, {"   1 ", "   2 ", "  10 ", "  11 ", "  12 "},
       {"A", "A", "B", "B", "B"}, 0, 0},
      {"too few identifiers", {"HEAVY"}, {}, {"   1 ", "   2 ", "   3 ", "   4 ", "   5 "}, {"H", "H", " ", " ", " "},
       1, 0},
      {"too many identifiers", {"A", "B", "C"}, {5}, {"   5 ", "   6 ", "   3 ", "   4 ", "   5 "},
       {"A", "A", "B", "B", "B"}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counts are compared as differences, because messages from earlier cases remain counted.
    const int before615 = count_msg(615), before616 = count_msg(616);
    std::vector<std::string> ids;
    for (const auto& s : c.ids) ids.push_back(velk::fit(s, 150));
    std::vector<std::string> segid(2, std::string(20, ' ')), num(5, "     "), chain(5, " ");
    const std::vector<int> first = {1, 3}, last = {2, 5};
    RENAME_SEGMENTS_MODULE::RENAME_SEGMENTS(2, ids, segid, first, last, num, chain, 120, c.starts, 5);
    EXPECT_EQ(num, c.num);
    EXPECT_EQ(chain, c.chain);
    // The list is filled up to the number of segments when too short, so the caller's vector grows
    // from 1 to 2, but it is not cut when too long.
    EXPECT_EQ(ids.size(), std::max<std::size_t>(c.ids.size(), 2));
    // The segment name keeps up to 20 characters of the identifier, while the chain takes its
    // first letter alone: "HEAVY" gives chain "H".
    EXPECT_EQ(segid[0], velk::fit(c.ids[0], 20));
    EXPECT_EQ(count_msg(615) - before615, c.m615);
    EXPECT_EQ(count_msg(616) - before616, c.m616);
  }
}

TEST_F(ModelEdits, RenameSegmentsFrontEndStoresTheCompletedIdentifiers) {
  load_il2();
  set_strings(71, {"L"});
  TOP_ACT2_ROUTINES::ACT92();
  EXPECT_EQ(M::CHAIN(1), "L");
  // No start number was set by this test; the single segment counts from 1, so the last of the 126
  // residues carries 126.
  EXPECT_EQ(M::RESNUM(M::NRES), " 126 ");
  EXPECT_EQ(velk::trimmed(M::SEGID(1)), "L");
}

// A residue's atoms stored out of the library's order are put back into it
// with every per-atom value.
TEST_F(ModelEdits, ReorderAtomsCarriesEveryPerAtomArray) {
  load_il2();
  // Alanine is small enough to check in full: its five heavy atoms are N, CA, C, O and CB.
  const int r = residue_of_type("ALA");
  ASSERT_GT(r, 0);
  const int a0 = M::IATMR1(r);
  ASSERT_EQ(ATOM_RESIDUE_ROUTINES::NATMRES(std::span<const int>(M::IATMR1.data(), M::IATMR1.size()), r, M::NRES,
                                           M::NATM),
            5);
  // Keep the generated order as the reference, then scramble it.
  std::vector<std::string> names;
  std::vector<float> x, vx, radii, charge, biso;
  std::vector<int> types;
  // Speeds, B values and radii get a different value for each atom, so an array that failed to
  // follow its atom would show up in the comparison after the reordering.
  for (int i = a0; i < a0 + 5; ++i) {
    M::VX(i) = static_cast<float>(i);
    M::BISO(i) = 10.0f + static_cast<float>(i);
    M::RADII(i) = 1.0f + 0.1f * static_cast<float>(i - a0);
    names.push_back(M::ATMNAM(i));
    x.push_back(M::X(i));
    vx.push_back(M::VX(i));
    radii.push_back(M::RADII(i));
    charge.push_back(M::CHARGE(i));
    biso.push_back(M::BISO(i));
    types.push_back(M::IATTYP(i));
  }
  // The generated order is the library's.
  for (int j = 1; j <= 5; ++j)
    ASSERT_EQ(names[static_cast<std::size_t>(j - 1)], TOPOL_COMMON::ATIUPRT(j, M::IRESTYP(r)));
  // Place k receives the atom that was at place scramble[k]: the first place gets the last atom,
  // the second gets the first, and so on. No atom but the fourth keeps its place.
  const std::vector<int> scramble = {4, 1, 0, 2, 3};
  for (int k = 0; k < 5; ++k) {
    const int i = a0 + k, from = scramble[static_cast<std::size_t>(k)];
    M::ATMNAM(i) = names[static_cast<std::size_t>(from)];
    M::X(i) = x[static_cast<std::size_t>(from)];
    M::VX(i) = vx[static_cast<std::size_t>(from)];
    M::RADII(i) = radii[static_cast<std::size_t>(from)];
    M::CHARGE(i) = charge[static_cast<std::size_t>(from)];
    M::BISO(i) = biso[static_cast<std::size_t>(from)];
    M::IATTYP(i) = types[static_cast<std::size_t>(from)];
    // Within this residue the flag follows the atom from place 4, which now sits at a0, so flag
    // and index list describe the same atom.
    M::PICATM(i, 1) = from == 4;  // one atom selected
  }
  M::INDATS(1, 1) = a0;  // the selected atom
  M::NATMS(1) = 1;
  M::IDIHRES(1, 3, r) = 0;  // psi, made again from the new order

  // Topology lists point at the generated indices: the reordering refuses.
  ASSERT_GT(K::NBND, 0);
  TOP_ACT1_ROUTINES::ACT62();
  EXPECT_EQ(count_msg(930), 1);
  // The refusal has to come before anything is moved. The first place still holds the name the
  // scramble put there.
  EXPECT_EQ(M::ATMNAM(a0), names[4]) << "unchanged";

  // Without them it goes through.
  K::NBND = K::NANG = K::NDIH = K::NIMP = 0;
  INTCR_COMMON::LENIC = 0;
  TOP_ACT1_ROUTINES::ACT62();
  for (int k = 0; k < 5; ++k) {
    const int i = a0 + k;
    EXPECT_EQ(M::ATMNAM(i), names[static_cast<std::size_t>(k)]);
    EXPECT_EQ(M::X(i), x[static_cast<std::size_t>(k)]);
    EXPECT_EQ(M::VX(i), vx[static_cast<std::size_t>(k)]);
    EXPECT_EQ(M::RADII(i), radii[static_cast<std::size_t>(k)]);
    EXPECT_EQ(M::CHARGE(i), charge[static_cast<std::size_t>(k)]);
    EXPECT_EQ(M::BISO(i), biso[static_cast<std::size_t>(k)]);
    EXPECT_EQ(M::IATTYP(i), types[static_cast<std::size_t>(k)]);
    EXPECT_EQ(M::PICATM(i, 1), k == 4);
  }
  // The selection follows the atom and not the place: the entry pointed at a0 and now has to point
  // at a0 + 4, where that atom belongs.
  EXPECT_EQ(M::INDATS(1, 1), a0 + 4);
  EXPECT_EQ(M::IDIHRES(1, 3, r), a0);  // psi N-CA-C-+N starts at N
  EXPECT_EQ(count_msg(490), 0) << "the last residue's extra terminal oxygen is not reported";
  EXPECT_EQ(count_msg(586) + count_msg(583), 0);
}

TEST_F(ModelEdits, ReorderAtomsSkipsUnknownTypesAndReportsMissingAtoms) {
  load_il2();
  K::NBND = K::NANG = K::NDIH = K::NIMP = 0;
  INTCR_COMMON::LENIC = 0;
  const int r = residue_of_type("ALA");
  // Type 0 is no residue type, so the library has no atom order for residue 1. It is skipped with
  // message 255 while the other residues are still dealt with.
  M::IRESTYP(1) = 0;
  // With the second atom renamed to something the library does not know, the atom expected there
  // cannot be found, which gives message 489 once.
  M::ATMNAM(M::IATMR1(r) + 1) = "XX  ";
  const auto before = coordinates(M::NATM);
  TOP_ACT1_ROUTINES::ACT62();
  EXPECT_EQ(count_msg(255), 1);
  EXPECT_EQ(count_msg(489), 1);
  for (int i = 1; i <= M::NATM; ++i) ASSERT_EQ(M::X(i), before[static_cast<std::size_t>(i - 1)].x) << i;
}

// load_il2 is left out on purpose: the flags are down from SetUp, and both missing conditions are
// reported in the same call, not just the first.
TEST_F(ModelEdits, ReorderAtomsBeforeModelAndLibraryIsReported) {
  TOP_ACT1_ROUTINES::ACT62();
  EXPECT_EQ(count_msg(586), 1);
  EXPECT_EQ(count_msg(583), 1);
}

// ---------------------------------------------------------------------------
// IUPAC naming and residue types

// The residues whose pairs the IUPAC rule names, with their heavy pairs.
struct Group {
  const char* residue;
  std::vector<std::pair<const char*, const char*>> pairs;
};
// The two pairs of a ring belong together. Exchanging CD1 with CD2 but not CE1 with CE2 would
// leave atoms bonded across the ring.
const std::vector<Group> kGroups = {
    {"PHE", {{"CD1", "CD2"}, {"CE1", "CE2"}}}, {"TYR", {{"CD1", "CD2"}, {"CE1", "CE2"}}},
    {"ASP", {{"OD1", "OD2"}}},                 {"GLU", {{"OE1", "OE2"}}},
    {"ARG", {{"NH1", "NH2"}}},
};

// Every such residue of interleukin-2 renamed against its geometry (the
// coordinates of each pair exchanged) is put back by iupac_model, at
// topology settings with and without hydrogens: carboxylates included.
TEST_F(ModelEdits, IupacModelPutsBackEveryExchangedPair) {
  for (int setting : {2, 3}) {
    SCOPED_TRACE(setting);
    load_il2();
    set_int(40, setting);
    TOP_ACT2_ROUTINES::ACT98();  // the fixture as the rule names it
    const auto named = coordinates(M::NATM);
    TOP_ACT2_ROUTINES::ACT98();
    EXPECT_EQ(coordinates(M::NATM).size(), named.size());
    // A second pass over names that are already right must change nothing. This also makes the
    // snapshot a fixed point to compare with.
    for (int i = 1; i <= M::NATM; ++i) ASSERT_EQ(M::X(i), named[static_cast<std::size_t>(i - 1)].x) << "idempotent";
    // Taken after the first two passes, so any exchanges they reported on the fixture itself do
    // not enter the count.
    const int before = count_msg(483) + count_msg(485) + count_msg(486) + count_msg(487);
    int flipped = 0;
    for (int r = 1; r <= M::NRES; ++r)
      for (const Group& g : kGroups) {
        if (velk::trimmed(M::RESNAM(r)) != g.residue) continue;
        // A residue is used only if both atoms of every pair exist and the first has coordinates.
        // Exchanging undefined atoms would change nothing, and the count of reports would then be
        // too high.
        bool complete = true;
        for (auto [a, b] : g.pairs) complete = complete && atom(r, a) > 0 && atom(r, b) > 0 && M::X(atom(r, a)) != -999.0f;
        if (!complete) continue;
        ++flipped;
        // All pairs of the residue are exchanged together with their B values, so the structure
        // stays the same and only the names are the wrong way round.
        for (auto [a, b] : g.pairs) {
          std::swap(M::X(atom(r, a)), M::X(atom(r, b)));
          std::swap(M::Y(atom(r, a)), M::Y(atom(r, b)));
          std::swap(M::Z(atom(r, a)), M::Z(atom(r, b)));
          std::swap(M::BISO(atom(r, a)), M::BISO(atom(r, b)));
        }
      }
    // Makes sure that the loop found enough residues for the comparison to mean something.
    ASSERT_GT(flipped, 20);
    TOP_ACT2_ROUTINES::ACT98();
    for (int i = 1; i <= M::NATM; ++i) {
      const Xyz& o = named[static_cast<std::size_t>(i - 1)];
      ASSERT_EQ(M::X(i), o.x) << i << " " << M::ATMNAM(i) << " of " << M::RESNAM(M::IRESATM(i));
      ASSERT_EQ(M::Z(i), o.z) << i;
    }
    // One report is expected for each residue, not for each pair: a ring with two exchanged pairs
    // counts once.
    EXPECT_EQ(count_msg(483) + count_msg(485) + count_msg(486) + count_msg(487) - before, flipped);
    EXPECT_EQ(count_msg(484), 0);
  }
}

TEST_F(ModelEdits, IupacModelLeavesUndefinedDihedralsAlone) {
  load_il2();
  const int r = residue_of_type("PHE");
  ASSERT_GT(r, 0);
  std::swap(M::X(atom(r, "CD1")), M::X(atom(r, "CD2")));
  // CG is one of the atoms that define the ring's dihedral angle. Without its position the angle
  // has no value, so the exchange made just above must not be undone.
  M::X(atom(r, "CG")) = M::Y(atom(r, "CG")) = M::Z(atom(r, "CG")) = -999.0f;
  const auto before = coordinates(M::NATM);
  TOP_ACT2_ROUTINES::ACT98();
  EXPECT_EQ(M::X(atom(r, "CD1")), before[static_cast<std::size_t>(atom(r, "CD1") - 1)].x);
}

// An arginine built with CD-NE-CZ-NH1 at 180 degrees: the amino groups are
// exchanged at every setting, their hydrogens (HH11/HH21, HH12/HH22) only
// at settings with hydrogens.
TEST_F(ModelEdits, IupacModelArginineHydrogensFollowTheSetting) {
  for (int setting : {1, 2, 3}) {
    SCOPED_TRACE(setting);
    // The atoms lie in a plane. Going from NE to CZ the chain turns one way at CZ towards NH1 and
    // the other way towards NH2, which puts NH1 at 180 degrees from CD and NH2 at 0; after the
    // exchange NH1 is the one at 0.
    const std::vector<std::string> names = {"CD  ", "NE  ", "CZ  ", "NH1 ", "NH2 ", "HH11", "HH12", "HH21", "HH22"};
    std::vector<float> x = {0, 1.46f, 2.2f, 3.5f, 1.6f, 4.0f, 4.1f, 0.6f, 2.1f};
    std::vector<float> y = {0, 0, 1.1f, 0.9f, 2.3f, 0.0f, 1.7f, 2.4f, 3.2f};
    std::vector<float> z(9, 0.0f), vx(9, 0.0f), vy(9), vz(9), radii(9), charge(9), biso(9);
    // The B value serves as a label: it is the atom's original index, so the checks below can read
    // which atom's data ended up in each place.
    for (int i = 0; i < 9; ++i) biso[static_cast<std::size_t>(i)] = static_cast<float>(i);
    const std::vector<std::string> resnam = {"ARG "}, resnum = {"   1 "};
    // The dihedral table is filled with -999 throughout, so the arginine exchange has to work
    // without an entry from it.
    const std::vector<int> first = {1}, idih(36, -999);
    IUPAC_MODEL_MODULE::IUPAC_MODEL(setting, 1, resnam, x, y, z, 9, idih, resnum, names, first, vx, vy, vz, biso,
                                    radii, charge, 9);
    EXPECT_EQ(biso[3], 4.0f) << "NH1 takes NH2's data";
    EXPECT_EQ(biso[4], 3.0f);
    // Places 5 and 6 are HH11 and HH12, 7 and 8 are HH21 and HH22. At settings 1 and 2 label 7
    // moves to place 5; at 3 the hydrogens keep their own labels.
    EXPECT_EQ(biso[5], setting <= 2 ? 7.0f : 5.0f) << "HH11";
    EXPECT_EQ(biso[6], setting <= 2 ? 8.0f : 6.0f) << "HH12";
    EXPECT_EQ(biso[0], 0.0f);
  }
}

TEST_F(ModelEdits, MutateModelChangesTypesOfSelectedResiduesOnly) {
  load_il2();
  // Copies of the types and names before the first case. The types are needed to restore the model
  // between cases, the names to show that they are not touched.
  const std::vector<int> types(&M::IRESTYP(1), &M::IRESTYP(1) + M::NRES);
  const std::vector<std::string> names(&M::RESNAM(1), &M::RESNAM(1) + M::NRES);
  struct Case {
    const char* what;
    std::string name;
    int selected;
    int m491, m260;
  };
  // The valid name is given as " GLY" with a leading blank, which has to be accepted. The unknown
  // name is reported once for the whole command, a change once for each residue.
  for (const Case& c : std::vector<Case>{{"no residue type", "XYZ", 3, 0, 1},
                                         {"nothing selected", "GLY", 0, 0, 0},
                                         {"three residues", " GLY", 3, 3, 0}}) {
    SCOPED_TRACE(c.what);
    for (int r = 1; r <= M::NRES; ++r) {
      // This command goes by the residue flags. They and the types are set afresh for every case,
      // so one case does not see the changes of another.
      M::PICRES(r, 1) = r <= c.selected;
      M::IRESTYP(r) = types[static_cast<std::size_t>(r - 1)];
    }
    const int b491 = count_msg(491), b260 = count_msg(260);
    set_strings(47, {c.name});
    TOP_ACT2_ROUTINES::ACT83();
    const int gly = ATOM_RESIDUE_ROUTINES::ICRM2INT("GLY ");
    for (int r = 1; r <= M::NRES; ++r) {
      EXPECT_EQ(M::IRESTYP(r), r <= c.selected && c.m260 == 0 ? gly : types[static_cast<std::size_t>(r - 1)]) << r;
      // Only the type code changes. The residue name stays as it was, so the two disagree for the
      // selected residues after the command.
      EXPECT_EQ(M::RESNAM(r), names[static_cast<std::size_t>(r - 1)]);
    }
    EXPECT_EQ(count_msg(491) - b491, c.m491);
    EXPECT_EQ(count_msg(260) - b260, c.m260);
  }
}

// ---------------------------------------------------------------------------
// Dihedral rotation

TEST_F(ModelEdits, RandomDihedralTurnsStayWithinTheDeviationAndKeepBonds) {
  load_il2();
  std::vector<float> bonds;
  // Lengths are stored in the order of the bond list, leaving out bonds with an undefined atom.
  // The loop after the turns applies the same filter and so reads them back in step.
  for (int b = 1; b <= K::NBND; ++b)
    if (M::X(K::IATB(1, b)) != -999.0f && M::X(K::IATB(2, b)) != -999.0f)
      bonds.push_back(distance(K::IATB(1, b), K::IATB(2, b)));
  std::vector<float> chi1, phi;
  // Type 5 is chi1, the angle to be turned, and type 2 is phi, which serves as the control that
  // nothing else moved.
  for (int r = 1; r <= M::NRES; ++r) chi1.push_back(dihedral(r, 5)), phi.push_back(dihedral(r, 2));
  set_strings(32, {"chi1"});
  set_strings(39, {"randomize"});
  // Real variable 43 is the largest turn in degrees, and the negative seed starts a fresh random
  // sequence.
  set_reals(43, {30.0f});
  set_int(37, -8123);
  TOP_ACT1_ROUTINES::ACT43();
  int turned = 0;
  for (int r = 1; r <= M::NRES; ++r) {
    const float was = chi1[static_cast<std::size_t>(r - 1)], now = dihedral(r, 5);
    EXPECT_NEAR(dihedral(r, 2), phi[static_cast<std::size_t>(r - 1)], 0.01f) << "phi of " << r;
    if (was == -999.0f) continue;
    float d = std::fabs(now - was);
    // Angles jump at 180 degrees, so the shorter way round is taken: from 179 to -179 the plain
    // difference is 358, and the turn is 2.
    d = std::min(d, 360.0f - d);
    // The side chain of proline closes a ring with the backbone, so turning chi1 would break it.
    // The command has to leave it alone even though the residue is selected.
    if (M::IRESTYP(r) == RESIDUES_COMMON::IPROTYP) {
      EXPECT_LT(d, 0.01f) << "proline chi1 of " << r;
      continue;
    }
    EXPECT_LE(d, 30.01f) << r;
    turned += d > 0.01f;
  }
  // The limits above would also hold if nothing had turned, so a good number of real turns is
  // asked for as well.
  EXPECT_GT(turned, 50);
  std::size_t k = 0;
  for (int b = 1; b <= K::NBND; ++b)
    if (M::X(K::IATB(1, b)) != -999.0f && M::X(K::IATB(2, b)) != -999.0f) {
      ASSERT_NEAR(distance(K::IATB(1, b), K::IATB(2, b)), bonds[k++], 2e-3) << "bond " << b;
    }
  EXPECT_EQ(count_msg(247), 0);
  EXPECT_EQ(count_msg(516), 1);
  EXPECT_GT(velk::frame::ivar(37), 0);
}

TEST_F(ModelEdits, DihedralsSetToTheirRestraintMeans) {
  load_il2();
  const int leu = residue_of_type("LEU"), lys = residue_of_type("LYS"), glu = residue_of_type("GLU");
  // residue_of_type gives 0 for a type that is absent, so the product is positive only if all
  // three were found.
  ASSERT_GT(leu * lys * glu, 0);
  auto atoms_of = [](int r, int k) {
    std::vector<int> a;
    for (int j = 1; j <= 4; ++j) a.push_back(M::IDIHRES(j, k, r));
    return a;
  };
  // Restraints by columns: form, modality, feature, group, atoms, params, 0.
  std::vector<int> itcsr, iatm, indatm, ipcsr, indcsr;
  std::vector<float> pcsr;
  // Appends one restraint. The start positions of its atoms and parameters count from 1 and must
  // be taken before the lists grow. The three calls below have 4, 4 and 8 atoms and 2, 9 and 12
  // parameters, so the atoms start at 1, 5 and 9 and the parameters at 1, 3 and 12.
  auto add = [&](int form, int nmod, int feat, std::vector<int> atoms, std::vector<float> prm) {
    itcsr.insert(itcsr.end(), {form, nmod, feat, 1, static_cast<int>(atoms.size()), static_cast<int>(prm.size()), 0});
    iatm.push_back(static_cast<int>(indatm.size()) + 1);
    ipcsr.push_back(static_cast<int>(pcsr.size()) + 1);
    indatm.insert(indatm.end(), atoms.begin(), atoms.end());
    pcsr.insert(pcsr.end(), prm.begin(), prm.end());
    indcsr.push_back(static_cast<int>(iatm.size()));
  };
  const float deg = kPi / 180.0f;
  // Harmonic on LEU chi1, atoms stored in reverse order.
  auto rev = atoms_of(leu, 5);
  // A dihedral angle has the same value read from either end, so the restraint must be found
  // although its atoms run the other way.
  std::reverse(rev.begin(), rev.end());
  add(3, 1, 3, rev, {60.0f * deg, 0.1f});
  // Multiple Gaussian on LYS chi1: equal largest weights, the first wins.
  add(4, 3, 3, atoms_of(lys, 5), {0.2f, 0.4f, 0.4f, -60.0f * deg, 180.0f * deg, 60.0f * deg, 0.1f, 0.1f, 0.1f});
  // Binormal pair matched on its second dihedral (GLU chi1): the second
  // mean of the heaviest component.
  auto pair = atoms_of(glu, 2);
  // The eight atoms are those of phi followed by those of chi1, so chi1 is the second dihedral of
  // the pair.
  for (int a : atoms_of(glu, 5)) pair.push_back(a);
  // The parameters are two weights, the two means of phi, the two means of chi1, and then the
  // widths and correlations. The second component weighs 0.7, so chi1 should become -170 and not
  // -70; 50 would be the mean for phi.
  add(9, 2, 4, pair,
      {0.3f, 0.7f, -60.0f * deg, 50.0f * deg, -70.0f * deg, -170.0f * deg, 0.1f, 0.1f, 0.1f, 0.1f, 0.0f, 0.0f});
  std::vector<std::string> names = {velk::fit("chi1", 150)};
  int seed = 1;
  using velk::frame::all;
  // Passing a smaller ncsr hides restraints without rebuilding the lists, which is how the call
  // with none is made.
  auto run = [&](int ncsr) {
    ROTATE_DIHEDRALS_MODULE::ROTATE_DIHEDRALS(
        ncsr, indatm, iatm, static_cast<int>(indatm.size()), M::NRES, names, 1, all(M::X), all(M::Y), all(M::Z),
        indcsr, ncsr, std::span<const int>(M::IDIHRES.data(), M::IDIHRES.size()), DIHLIB_COMMON::NDIHT, 9, seed,
        0.0f, "RESTRAINT", std::span<const bool>(M::PICRES.column(1), static_cast<std::size_t>(M::NRES)),
        std::span<const std::string>(DIHLIB_COMMON::DIHNAM.data(), DIHLIB_COMMON::DIHNAM.size()),
        std::span<const int>(M::IRESTYP.data(), M::IRESTYP.size()), M::NATM,
        std::span<const int>(K::NATC.data(), K::NATC.size()), std::span<const int>(K::IATC.data(), K::IATC.size()),
        std::span<const int>(M::IRESATM.data(), M::IRESATM.size()), itcsr, pcsr, ipcsr, 7, 5,
        static_cast<int>(pcsr.size()));
  };
  const float phi_glu = dihedral(glu, 2);
  const auto before = coordinates(M::NATM);
  // With no restraints there is no mean to set, so the command reports it and leaves every
  // coordinate as it was.
  run(0);
  EXPECT_EQ(count_msg(513), 1);
  for (int i = 1; i <= M::NATM; ++i) ASSERT_EQ(M::X(i), before[static_cast<std::size_t>(i - 1)].x);
  run(3);
  EXPECT_NEAR(dihedral(leu, 5), 60.0f, 0.05f);
  // 180 and -180 degrees are the same angle, so the expected value takes the sign of the result.
  EXPECT_NEAR(dihedral(lys, 5), 180.0f * (dihedral(lys, 5) > 0 ? 1.0f : -1.0f), 0.05f);
  EXPECT_NEAR(dihedral(glu, 5), -170.0f, 0.05f);
  EXPECT_NEAR(dihedral(glu, 2), phi_glu, 0.01f) << "only chi1 was asked for";
  EXPECT_EQ(count_msg(247), 0);
  EXPECT_EQ(count_msg(515), 1);
}

TEST_F(ModelEdits, RandomTurnByZeroDeviationChangesNothing) {
  load_il2();
  const auto before = coordinates(M::NATM);
  // One string holds two dihedral names, and message 519 comes once for each. The mode is given in
  // capitals here and in small letters in the test above; both are understood.
  set_strings(32, {"phi psi"});
  set_strings(39, {"RANDOMIZE"});
  set_reals(43, {0.0f});
  TOP_ACT1_ROUTINES::ACT43();
  EXPECT_EQ(count_msg(519), 2);
  for (int i = 1; i <= M::NATM; ++i) ASSERT_EQ(M::X(i), before[static_cast<std::size_t>(i - 1)].x);
}

// Atoms moved by a turn about a bond: bonds to residues two or more apart
// (a disulfide) are not followed.
TEST(Movind, StaysWithinNeighbouringResidues) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> neighbours;  // per atom
    std::vector<int> residue;
    int a, b;
    std::vector<int> moved;
  };
  // In the branch case atom 2 leads to 3 and 5, and 3 leads on to 4, yet the result is in
  // ascending order. In the third case atoms 3 and 4 are in residues 2 and 5, so the walk ends at
  // 3. In the ring it comes back to atom 1, which is on the axis and is not listed.
  const std::vector<Case> cases = {
      {"chain", {{2}, {1, 3}, {2, 4}, {3}}, {1, 1, 2, 2}, 2, 3, {4}},
      {"branch, ascending", {{2}, {1, 3, 5}, {2, 4}, {3}, {2}}, {1, 1, 1, 1, 1}, 1, 2, {3, 4, 5}},
      {"bond across three residues", {{2}, {1, 3}, {2, 4}, {3}}, {1, 1, 2, 5}, 1, 2, {3}},
      {"ring closes on the first atom", {{2, 4}, {1, 3}, {2, 4}, {3, 1}}, {1, 1, 1, 1}, 1, 2, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.residue.size());
    // Each atom has five places for its neighbours, so those of atom i (from 0) begin at 5 * i.
    // natc says how many are in use; the rest stay 0.
    std::vector<int> natc(static_cast<std::size_t>(n)), iatc(static_cast<std::size_t>(5 * n), 0);
    for (int i = 0; i < n; ++i) {
      natc[static_cast<std::size_t>(i)] = static_cast<int>(c.neighbours[static_cast<std::size_t>(i)].size());
      for (std::size_t j = 0; j < c.neighbours[static_cast<std::size_t>(i)].size(); ++j)
        iatc[static_cast<std::size_t>(5 * i) + j] = c.neighbours[static_cast<std::size_t>(i)][j];
    }
    std::vector<int> moved;
    ROTATE_DIHEDRALS_MODULE::MOVIND(c.a, c.b, moved, n, natc, iatc, c.residue, 5);
    EXPECT_EQ(moved, c.moved);
  }
}

// ---------------------------------------------------------------------------
// Chain files

class ChainFiles : public velk_test::IoTest {
 protected:
  // Only the residue types are read: these tests build their own short residue lists and need
  // neither topology nor model.
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, kLib + "/restyp.lib");
  }
  // Residues from "chain:name" items, numbered from 1 per model.
  void model(const std::vector<std::string>& items) {
    // The lists are emptied first, so a test can call this again for another model. In an item the
    // first character is the chain and the name begins at the third, after the colon.
    num.clear(), chain.clear(), res.clear();
    for (const auto& it : items) {
      chain.push_back(it.substr(0, 1));
      res.push_back(velk::fit(it.substr(2), 4));
      num.push_back(velk::fmt_I(static_cast<int>(num.size()) + 1, 4) + " ");
    }
  }
  void run(std::string_view file, std::string_view type, float resol, float cutoff, int minlen, bool trim,
           std::string_view form = "PIR") {
    MAKE_CHAINS_MODULE::MAKE_CHAINS(14, 6, num, chain, res, static_cast<int>(res.size()), file, type, "name",
                                    "source", resol, 0.2f, "structure", cutoff, minlen, 10, trim, 1, form);
  }
  std::vector<std::string> num, chain, res;
};

TEST_F(ChainFiles, CodeChainNamesAndRepeatedChains) {
  // Chain A comes back after B and makes a third stretch. It gets a file of its own, with the
  // number of the stretch added to the name, as 1abcA3, so that the first file is not overwritten.
  model({"A:ALA", "A:CYS", "A:ASP", "B:GLY", "B:GLY", "A:LYS", "A:LYS"});
  run("/some/dir/pdb1abc.ent", "structureX", 2.5f, 3.0f, 1, false);
  // The code 1abc is what remains of the path without the directory, the "pdb" in front and the
  // extension.
  auto a = lines_of(read_file("1abcA.chn"));
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[0], "C; Produced by VELKORAN");
  EXPECT_EQ(a[2], ">P1;1abcA");
  // After the type and the code come the first and last residue with their chains, then name,
  // source, resolution and the remaining value 0.2, each number with two decimals.
  EXPECT_EQ(a[3], "structureX:1abc:   1 :A:   3 :A:name:source: 2.50: 0.20");
  EXPECT_EQ(a[4], "ACD*");
  EXPECT_EQ(lines_of(read_file("1abcB.chn")).back(), "GG*");
  EXPECT_EQ(lines_of(read_file("1abcA3.chn")).back(), "KK*");
  EXPECT_EQ(count_msg(649), 1);
}

TEST_F(ChainFiles, ResolutionAndTypeFilters) {
  struct Case {
    const char* what;
    const char* type;
    float resol, cutoff;
    bool written;
  };
  // A cut-off of 9 switches the test off, so 12.0 and even -1.0 pass. Otherwise a resolution of
  // 0.0 counts as not given and fails, although 0.0 is below 3.0.
  const std::vector<Case> cases = {
      {"X-ray within the cut-off", "structureX", 2.5f, 3.0f, true},
      {"X-ray beyond the cut-off", "structureX", 2.5f, 2.0f, false},
      {"cut-off of 9 takes every X-ray model", "structureX", 12.0f, 9.0f, true},
      {"X-ray without resolution", "structureX", 0.0f, 3.0f, false},
      {"X-ray without resolution, cut-off 9", "structureX", -1.0f, 9.0f, true},
      {"NMR has no resolution test", "structureN", 0.0f, 2.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same file name is used by all the cases, so a file from an earlier one must go before
    // its existence can say anything about this one.
    std::filesystem::remove("2xyzA.chn");
    model({"A:ALA", "A:GLY"});
    run("2xyz.pdb", c.type, c.resol, c.cutoff, 1, false);
    EXPECT_EQ(std::filesystem::exists("2xyzA.chn"), c.written);
  }
  // The first argument is the list of wanted types and the second the type of the entry. Naming
  // one kind of structure shuts out the other, while the bare word "structure" lets even a
  // "sequence" through.
  EXPECT_TRUE(MAKE_CHAINS_MODULE::PASS_PROTTYPE("structureX structureN", "structureN"));
  EXPECT_FALSE(MAKE_CHAINS_MODULE::PASS_PROTTYPE("structureX", "structureN"));
  EXPECT_TRUE(MAKE_CHAINS_MODULE::PASS_PROTTYPE("structure", "sequence"));
}

TEST_F(ChainFiles, TrimmingLengthsAndUnsafeChainIdentifiers) {
  // A chain ending in a water loses that residue only with trimming on.
  model({"A:ALA", "A:GLY", "A:TIP3"});
  // The water is taken off before the length is compared, so three residues count as two.
  run("3abc.pdb", "structureN", 0.0f, 0.0f, 3, true);
  EXPECT_FALSE(std::filesystem::exists("3abcA.chn")) << "two residues are below the minimum of three";
  // The FASTA form has just a name line and the sequence, without the closing "*" of the PIR form.
  run("3abc.pdb", "structureN", 0.0f, 0.0f, 2, true, "FASTA");
  EXPECT_EQ(lines_of(read_file("3abcA.chn")), (std::vector<std::string>{">3abcA", "AG"}));
  // A chain of one non-standard residue trimmed to nothing writes nothing.
  model({"A:TIP3"});
  // Even with a minimum length of 0 an empty chain must not leave a file behind.
  run("4abc.pdb", "structureN", 0.0f, 0.0f, 0, true);
  EXPECT_FALSE(std::filesystem::exists("4abcA.chn"));
  // A "/" from a chain identifier does not lead the file into a directory.
  model({"/:ALA"});
  // The character is replaced by "_" in the file name, so the file lands in the working directory.
  run("5abc.pdb", "structureN", 0.0f, 0.0f, 1, false);
  EXPECT_TRUE(std::filesystem::exists("5abc_.chn"));
}

}  // namespace

// The forward-or-reversed series test, the fixed-dihedral rule and the
// exchange of two atoms' per-atom values.
TEST(DihedralHelpers, SeriesRuleAndAtomExchange) {
  const std::vector<int> a{3, 5, 7, 9}, fwd{3, 5, 7, 9}, rev{9, 7, 5, 3}, other{3, 5, 7, 8};
  const std::vector<int> wide{3, 0, 5, 0, 7, 0, 9};
  // b is read in steps of s, and from its far end when s is negative. With s = 2, wide gives 3, 5,
  // 7, 9 and matches, while fwd gives 3 and then 7 where 5 is wanted. With n = 3 the differing
  // fourth element is not reached, and n = 0 matches as nothing is compared.
  struct Case {
    const std::vector<int>* b;
    int n, s;
    bool expected;
  } cases[] = {
      {&fwd, 4, 1, true},  {&rev, 4, -1, true},  {&rev, 4, 1, false}, {&other, 4, 1, false},
      {&other, 3, 1, true}, {&wide, 4, 2, true}, {&fwd, 4, 2, false}, {&fwd, 0, 1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ROTATE_DIHEDRALS_MODULE::SERIES(a, *c.b, c.n, c.s), c.expected) << "n " << c.n << " s " << c.s;

  // The two type codes are globals. They are saved, set to fixed values that need no library, and
  // put back after the rule table; the checks in between do not stop the test, so the restoring
  // lines are reached.
  const int cys = RESIDUES_COMMON::ICYSTYP, pro = RESIDUES_COMMON::IPROTYP;
  RESIDUES_COMMON::ICYSTYP = 5;
  RESIDUES_COMMON::IPROTYP = 15;
  const std::vector<int> types{1, 5, 15};
  // Residue 2 is the cysteine, with type 5 free and 6 fixed. Residue 3 is the proline, with 2 and
  // 5 fixed and 4 free. Residue 4 is beyond the list of three and counts as not fixed.
  struct Rule {
    int r, k;
    bool fixed;
  } rules[] = {{1, 2, false}, {2, 5, false}, {2, 6, true}, {3, 4, false}, {3, 2, true}, {3, 5, true}, {4, 2, false}};
  for (const Rule& c : rules)
    EXPECT_EQ(ROTATE_DIHEDRALS_MODULE::RNGSTR(c.r, c.k, types), c.fixed) << "residue " << c.r << " type " << c.k;
  RESIDUES_COMMON::ICYSTYP = cys;
  RESIDUES_COMMON::IPROTYP = pro;

  std::array<std::vector<float>, 9> v;
  // Each of the nine arrays gets its own values, for example 2, 11, 101 for k = 1, so a value that
  // ended up in the wrong array would be noticed as well as one not exchanged.
  for (int k = 0; k < 9; ++k) v[static_cast<std::size_t>(k)] = {1.0f + k, 10.0f + k, 100.0f + k};
  IUPAC_MODEL_MODULE::SWAPATM(1, 3, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(v[static_cast<std::size_t>(k)][0], 100.0f + k);
    EXPECT_EQ(v[static_cast<std::size_t>(k)][1], 10.0f + k);
    EXPECT_EQ(v[static_cast<std::size_t>(k)][2], 1.0f + k);
  }
  IUPAC_MODEL_MODULE::SWAPATM(2, 4, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);  // 4 is past the arrays
  // The whole exchange is dropped when one of the two indices is out of range, so atom 2 keeps its
  // value.
  EXPECT_EQ(v[0][1], 10.0f);
}

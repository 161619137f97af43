// Atom selection (pick_atoms search, loops of an alignment, list rebuild)
// and the restraint editing commands that read or write selections:
// pick_restraints, add_restraint, reindex_restraints, define_symmetry and
// make_region.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "commands/add_restraint_module.h"
#include "commands/define_symmetry_module.h"
#include "commands/make_region_module.h"
#include "commands/pick_atoms_module.h"
#include "commands/pick_restraints_module.h"
#include "commands/reindex_restraints_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/restr_common.h"
#include "io_test_support.h"
#include "routines/alloc_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fixed_text.h"

namespace {

using PICK_ATOMS_MODULE::Keywords;

// Three residues on the x axis, one angstrom apart: ALA 1:A (N CA C O CB,
// atoms 1-5), GLY 2:A (N CA C OT1 OT2, atoms 6-10), TIP3 3:A (OH2, atom
// 11, a hetero residue).  z is 0 except for atom 2 (z = 1).
struct Mini {
  std::vector<std::string> atmnam = {"N", "CA", "C", "O", "CB", "N", "CA", "C", "OT1", "OT2", "OH2"};
  std::vector<std::string> resnam = {"ALA", "GLY", "TIP3"}, resnum = {"1", "2", "3"}, chain = {"A", "A", "A"};
  std::vector<int> iatmr1 = {1, 6, 11}, iresatm = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3};
  std::vector<float> x, y, z;
  Mini() {
    for (auto& s : atmnam) s = velk::fit(s, 4);
    for (auto& s : resnam) s = velk::fit(s, 4);
    for (auto& s : resnum) s = velk::fit(s, 5);
    for (int a = 0; a < 11; ++a) {
      x.push_back(static_cast<float>(a));
      y.push_back(0.0f);
      z.push_back(a == 1 ? 1.0f : 0.0f);
    }
  }
  PICK_ATOMS_MODULE::ModelView view() const {
    return {11, 3, x, y, z, atmnam, resnam, resnum, chain, iresatm, iatmr1};
  }
};

class AtomSelection : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 99);  // errors are counted, not fatal
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  }
  // One search on a set that starts as `members`; the atoms selected after.
  std::vector<int> pick(const Keywords& kw, std::vector<int> members = {},
                        const PICK_ATOMS_MODULE::AlignmentView& aln = {}) {
    std::vector<int> indats(12, 0);
    bool picatm[12] = {};
    bool picres[3] = {};
    std::copy(members.begin(), members.end(), indats.begin());
    int natms = static_cast<int>(members.size());
    PICK_ATOMS_MODULE::PICK_ATOMS(6, kw, mini.view(), aln, indats, picatm, natms, picres);
    return {indats.begin(), indats.begin() + natms};
  }
  static Keywords words(std::string search = "SEGMENT") {
    Keywords kw;
    kw.status = "INITIALIZE";
    kw.from = "ALL";
    kw.search = search;
    kw.segment1 = "FIRST:";
    kw.segment2 = "LAST:";
    kw.res_types = "ALL";
    kw.atom_types = "ALL";
    kw.slab = {-99.0f, 99.0f, 0.0f, 0.0f, 0.0f};
    kw.loop_max = 9999;
    return kw;
  }
  Mini mini;
};

using V = std::vector<int>;

TEST_F(AtomSelection, ClassesNamesAndStatusWords) {
  struct Case {
    const char* what;
    std::string status, from, res_types, atom_types, seg1, seg2, mode;
    V members, want;
  };
  const std::vector<Case> cases = {
      {"every atom", "INITIALIZE", "ALL", "ALL", "ALL", "", "", "", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"main chain, any case", "INITIALIZE", "ALL", "ALL", "mnch", "", "", "", {}, {1, 2, 3, 4, 6, 7, 8, 9, 10}},
      {"side chain", "INITIALIZE", "ALL", "ALL", "SDCH", "", "", "", {}, {5, 11}},
      {"O also finds OT1, not OT2", "INITIALIZE", "ALL", "ALL", "O", "", "", "", {}, {4, 9}},
      {"atom names in exact case", "INITIALIZE", "ALL", "ALL", "ca", "", "", "", {}, {}},
      {"STD leaves the hetero water", "INITIALIZE", "ALL", "STD", "CA OH2", "", "", "", {}, {2, 7}},
      {"HET takes the water", "INITIALIZE", "ALL", "HET", "ALL", "", "", "", {}, {11}},
      {"residue names", "INITIALIZE", "ALL", "GLY", "CA", "", "", "", {}, {7}},
      {"residue range", "INITIALIZE", "ALL", "ALL", "CA", "2:A", "3:A", "", {}, {7}},
      {"range naming no residue: whole model", "INITIALIZE", "ALL", "ALL", "CA", "99:A", "98:A", "", {}, {2, 7}},
      {"range in reverse order: nothing", "INITIALIZE", "ALL", "ALL", "ALL", "3:A", "1:A", "", {}, {}},
      {"adds to the set", "", "ALL", "ALL", "CA", "", "", "", {11}, {2, 7, 11}},
      {"remove, any case", "remove", "ALL", "ALL", "CA", "", "", "", {1, 2, 7}, {1}},
      {"members only, adding: unchanged", "", "", "ALL", "CA", "", "", "", {1, 2}, {1, 2}},
      {"members only, initialize: found members", "INITIALIZE", "", "ALL", "CA", "", "", "", {1, 2}, {2}},
      {"both words: emptied, then removed", "INITIALIZE REMOVE", "ALL", "ALL", "ALL", "", "", "", {1, 2}, {}},
      {"whole residues", "INITIALIZE", "ALL", "ALL", "CB", "", "", "RESIDUE", {}, {1, 2, 3, 4, 5}},
      {"whole residue of the candidates only", "INITIALIZE", "", "ALL", "CB", "", "", "RESIDUE", {2, 5, 7},
       {2, 5}},
      {"stale entries beyond the model are dropped", "", "", "ALL", "ALL", "", "", "", {3, 40}, {3}},
  };
  for (const auto& c : cases) {
    Keywords kw = words();
    kw.status = c.status;
    kw.from = c.from;
    kw.res_types = c.res_types;
    kw.atom_types = c.atom_types;
    if (!c.seg1.empty()) kw.segment1 = c.seg1;
    if (!c.seg2.empty()) kw.segment2 = c.seg2;
    kw.mode = c.mode;
    EXPECT_EQ(pick(kw, c.members), c.want) << c.what;
  }
  EXPECT_EQ(count_msg(580), 1);
}

TEST_F(AtomSelection, TheTerminalOxygenOfTheTopologyIsMainChain) {
  // The topology library names the C-terminal oxygens O and OXT (PDB
  // names): OXT is main chain, not side chain.
  mini.atmnam[8] = velk::fit("O", 4);
  mini.atmnam[9] = velk::fit("OXT", 4);
  Keywords kw = words();
  kw.atom_types = "MNCH";
  EXPECT_EQ(pick(kw), (V{1, 2, 3, 4, 6, 7, 8, 9, 10}));
  kw.atom_types = "SDCH";
  EXPECT_EQ(pick(kw), (V{5, 11}));
}

TEST_F(AtomSelection, SpheresSlabsAndCentralAtom) {
  struct Case {
    const char* what;
    std::string search, c1, c2;
    float radius;
    std::array<float, 5> slab;
    V want;
  };
  const std::vector<Case> cases = {
      // Around CA of residue 2 (atom 7, x = 6): distance 2 is not inside.
      {"sphere, open boundary", "SPHERE", "2:A", "CA", 2.0f, {-99, 99, 0, 0, 0}, {6, 7, 8}},
      {"INDEX names the atom", "SPHERE", "INDEX", "11", 1.5f, {-99, 99, 0, 0, 0}, {10, 11}},
      {"index in lower case is a residue identifier", "SPHERE", "index", "11", 1.5f, {-99, 99, 0, 0, 0}, {}},
      {"index outside the model", "SPHERE", "INDEX", "12", 5.0f, {-99, 99, 0, 0, 0}, {}},
      {"no such atom in the residue", "SPHERE", "2:A", "CB", 5.0f, {-99, 99, 0, 0, 0}, {}},
      // Slab bounds are closed: atom 2 at z = 1 with the upper bound 1.
      {"slab keeps z in [lo, hi]", "SPHERE", "1:A", "N", 3.0f, {0.5f, 1.0f, 0, 0, 0}, {2}},
      {"centre moved along x", "SPHERE", "1:A", "N", 1.5f, {-99, 99, 10.0f, 0, 0}, {10, 11}},
      {"both words: single sphere", "SPHERE_SEGMENT SPHERE", "1:A", "N", 1.5f, {-99, 99, 0, 0, 0}, {1, 2}},
  };
  for (const auto& c : cases) {
    Keywords kw = words(c.search);
    kw.centre1 = c.c1;
    kw.centre2 = c.c2;
    kw.radius = c.radius;
    kw.slab = c.slab;
    EXPECT_EQ(pick(kw), c.want) << c.what;
  }
  EXPECT_EQ(count_msg(460), 2);
  EXPECT_EQ(count_msg(461), 1);

  // Spheres of 1.5 around every atom of residue 3 (x = 10): atoms 10, 11.
  Keywords kw = words("SPHERE_SEGMENT");
  kw.segment1 = kw.segment2 = "3:A";
  kw.radius = 1.5f;
  EXPECT_EQ(pick(kw), (V{10, 11}));
}

TEST_F(AtomSelection, LoopsOfTheAlignment) {
  // Model entry 2 with residues 1..3 at positions 1, 2, 4; the template
  // (entry 1) only at positions 3 and 4.
  const int maxres = 5;
  std::vector<int> ialn(maxres * 2, 0);
  auto set = [&](int p, int e, int r) { ialn[static_cast<std::size_t>(p - 1 + maxres * (e - 1))] = r; };
  set(3, 1, 1);
  set(4, 1, 2);
  set(1, 2, 1);
  set(2, 2, 2);
  set(4, 2, 3);
  const PICK_ATOMS_MODULE::AlignmentView aln{ialn, maxres, 4, 2, 2, false};
  struct Case {
    const char* what;
    int e1, e2, lmin, lmax;
    V want;
  };
  const std::vector<Case> cases = {
      // Residues 1-2 stand before the first anchored position (4): a loop of
      // 2 residues; the model gap between positions 2 and 4 flags residues
      // 2 and 3 with e2 = 1.
      {"inserted loop at the start", 0, 0, 1, 9999, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"loop too long for the length range", 0, 0, 3, 9999, {}},
      {"deletion widened by one", 0, 1, 3, 9999, {6, 7, 8, 9, 10, 11}},
  };
  for (const auto& c : cases) {
    Keywords kw = words();
    kw.segment1 = "LOOPS";
    kw.widen_insert = c.e1;
    kw.widen_delete = c.e2;
    kw.loop_min = c.lmin;
    kw.loop_max = c.lmax;
    EXPECT_EQ(pick(kw, {}, aln), c.want) << c.what;
  }
  // Without an alignment there is no model column: nothing, message 587.
  Keywords kw = words();
  kw.segment1 = "LOOPS";
  EXPECT_EQ(pick(kw, {}, {}), V{});
  EXPECT_EQ(count_msg(587), 1);
  EXPECT_TRUE(PICK_ATOMS_MODULE::ONLYGAPS(ialn, maxres, 1, 1, 1));
  EXPECT_TRUE(PICK_ATOMS_MODULE::ONLYGAPS(ialn, maxres, 3, 2, 1)) << "last < first";
  EXPECT_FALSE(PICK_ATOMS_MODULE::ONLYGAPS(ialn, maxres, 4, 1, 2));
}

TEST_F(AtomSelection, LoopsAtTemplateChainBreaks) {
  // Model residues 1..3 aligned to template residues 1..3 without a gap;
  // the template's chain is broken between its residues 2 and 3 when
  // broken_after says so, and the join is then a deletion.
  const int maxres = 4;
  std::vector<int> ialn(maxres * 2, 0);
  for (int p = 1; p <= 3; ++p) {
    ialn[static_cast<std::size_t>(p - 1)] = p;
    ialn[static_cast<std::size_t>(p - 1 + maxres)] = p;
  }
  struct Case {
    const char* what;
    std::function<bool(int, int)> broken_after;
    int e2;
    V want;
  };
  const std::vector<Case> cases = {
      {"no structure given: no deletion", {}, 1, {}},
      {"an unbroken template: no deletion", [](int, int) { return false; }, 1, {}},
      {"broken after residue 2, widened by one: residues 2-3", [](int e, int r) { return e == 1 && r == 2; }, 1,
       {6, 7, 8, 9, 10, 11}},
      {"broken after residue 3, the last: nothing follows", [](int e, int r) { return e == 1 && r == 3; }, 1, {}},
      {"a break in the model's own entry is not the template's", [](int e, int) { return e == 2; }, 1, {}},
  };
  for (const auto& c : cases) {
    const PICK_ATOMS_MODULE::AlignmentView aln{ialn, maxres, 3, 2, 2, false, c.broken_after};
    Keywords kw = words();
    kw.segment1 = "LOOPS";
    kw.widen_insert = 0;
    kw.widen_delete = c.e2;
    kw.loop_min = 1;
    kw.loop_max = 0;
    EXPECT_EQ(pick(kw, {}, aln), c.want) << c.what;
  }
}

TEST_F(AtomSelection, LoopsAtTheChainEndsOnly) {
  // Model residues 1..3 (atoms 1-5, 6-10, 11) and the template (entry 1)
  // along the alignment positions of each case (0: a gap).  'LOOPS' 'ENDS'
  // takes the uncovered stretches at the model's start and end alone: no
  // inserted loop between covered residues, no deletion.
  struct Case {
    const char* what;
    std::vector<int> tpl, model;
    V all, ends;
  };
  const V res1 = {1, 2, 3, 4, 5}, res23 = {6, 7, 8, 9, 10, 11};
  const std::vector<Case> cases = {
      {"uncovered start", {0, 1, 2}, {1, 2, 3}, res1, res1},
      {"uncovered end", {1, 0, 0}, {1, 2, 3}, res23, res23},
      {"an inserted loop is no end", {1, 0, 2}, {1, 2, 3}, {6, 7, 8, 9, 10}, {}},
      // A model gap at position 3: a deletion between model residues 2
      // and 3, which the deletion widening of one flags.
      {"a deletion is no end", {1, 2, 3, 4}, {1, 2, 0, 3}, res23, {}},
  };
  const int maxres = 5;
  for (const auto& c : cases) {
    std::vector<int> ialn(maxres * 2, 0);
    const int naln = static_cast<int>(c.tpl.size());
    for (int p = 1; p <= naln; ++p) {
      ialn[static_cast<std::size_t>(p - 1)] = c.tpl[static_cast<std::size_t>(p - 1)];
      ialn[static_cast<std::size_t>(p - 1 + maxres)] = c.model[static_cast<std::size_t>(p - 1)];
    }
    const PICK_ATOMS_MODULE::AlignmentView aln{ialn, maxres, naln, 2, 2, false};
    Keywords kw = words();
    kw.segment1 = "LOOPS";
    kw.widen_insert = 0;
    kw.widen_delete = 1;
    kw.loop_min = 1;
    kw.loop_max = 9999;
    EXPECT_EQ(pick(kw, {}, aln), c.all) << c.what;
    kw.segment2 = "ENDS";
    EXPECT_EQ(pick(kw, {}, aln), c.ends) << c.what << ", ENDS";
  }
}

TEST_F(AtomSelection, SegmentListingAndPseudoAtomsFollowingTheSet) {
  Keywords kw = words();
  kw.atom_types = "CB OH2";
  std::vector<int> indats(12, 0);
  bool picatm[12] = {};
  bool picres[3] = {};
  int natms = 0;
  PICK_ATOMS_MODULE::PICK_ATOMS(6, kw, mini.view(), {}, indats, picatm, natms, picres);
  PICK_ATOMS_MODULE::DISPSEL(6, std::span<const bool>(picres, 3), 3, mini.resnam, mini.resnum, mini.chain);
  const auto log = unit6();
  EXPECT_NE(std::find(log.begin(), log.end(), "SEGMENT  RESNUM   AA ---  RESNUM   AA    LEN"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "      1 1    :A ALA  --- 1    :A ALA       1"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "      2 3    :A TIP3 --- 3    :A TIP3      1"), log.end());
  EXPECT_EQ(count_msg(462), 1);

  // Pseudo atom 1 defined on atoms 6, 7; pseudo atom 2 on atom 5: only 2
  // follows the set {5, 11}.
  const std::vector<int> ndef = {2, 1}, ipsd = {1, 3}, indpsd = {6, 7, 5};
  int natmsp = 0;
  PICK_ATOMS_MODULE::ADDPSD(indats, natms, natmsp, 11, 2, ndef, ipsd, indpsd, 12);
  EXPECT_EQ(natmsp, 3);
  EXPECT_EQ(indats[2], 13);
}

// ---------------------------------------------------------------------------
// Restraint editing on a store of the shared state.

class RestraintEditing : public AtomSelection {
 protected:
  void SetUp() override {
    AtomSelection::SetUp();
    using namespace MODEL_COMMON;
    NATM = 11;
    NRES = 3;
    for (auto* a : {&ATMNAM}) a->resize1(1, 11, false);
    IRESATM.resize1(1, 11, false);
    RESNUM.resize1(1, 3, false);
    CHAIN.resize1(1, 3, false);
    IATMR1.resize1(1, 4, false);
    for (int a = 1; a <= 11; ++a) {
      ATMNAM(a) = mini.atmnam[static_cast<std::size_t>(a - 1)];
      IRESATM(a) = mini.iresatm[static_cast<std::size_t>(a - 1)];
    }
    for (int r = 1; r <= 3; ++r) {
      RESNUM(r) = mini.resnum[static_cast<std::size_t>(r - 1)];
      CHAIN(r) = "A";
      IATMR1(r) = mini.iatmr1[static_cast<std::size_t>(r - 1)];
    }
    clear_store();
    RESTR_COMMON::NMTHCNS = 10;
    RESTR_COMMON::NFEATS = 12;
    RESTR_COMMON::NPHYCNS = 30;
    DYNAMIC_ALLOCATION_COMMON::MAXATM = 11;
    ALLOC_ROUTINES::UPDATE_MAXCNS(0, 20);
    DYNAMIC_ALLOCATION_COMMON::MATMCNS = DYNAMIC_ALLOCATION_COMMON::MPRMCNS = 100;
    ALLOC_ROUTINES::AMATMCNS(0, 100, RESTR_COMMON::INDATM);
    ALLOC_ROUTINES::AMPRMCNS(0, 100, RESTR_COMMON::PCSR);
  }
  void TearDown() override {
    MODEL_COMMON::NATM = MODEL_COMMON::NRES = 0;
    clear_store();
    // SetUp sized the atom and residue arrays by hand: drop the limits so the
    // next fixture's growth reallocates them instead of trusting the old size.
    DYNAMIC_ALLOCATION_COMMON::MAXATM = DYNAMIC_ALLOCATION_COMMON::MAXRES = 0;
    IoTest::TearDown();
  }
  static void clear_store() {
    RESTR_COMMON::NCSR = RESTR_COMMON::NICSR = RESTR_COMMON::NATMCNS = RESTR_COMMON::NPRMCNS = 0;
    RESTR_COMMON::NEXCL = PSEUDO_COMMON::NPSEUDO = PSEUDO_COMMON::NPSDATM = 0;
  }
  static void add(std::vector<float> v, std::vector<std::string> ids) {
    for (auto& s : ids) s = velk::fit(s, 150);
    ADD_RESTRAINT_MODULE::ADD_RESTRAINT(ids, static_cast<int>(ids.size()), v, static_cast<int>(v.size()));
  }
  static std::vector<int> selected() {
    return {RESTR_COMMON::INDCSR.data(), RESTR_COMMON::INDCSR.data() + RESTR_COMMON::NICSR};
  }
};

TEST_F(RestraintEditing, AddRestraintKindsAndRefusals) {
  // Excluded pair, stored in ascending order; 0.4 rounds to 0.
  add({0.4f, 5.0f, 9.0f}, {"CA:2:A", "N:1:A"});
  ASSERT_EQ(RESTR_COMMON::NEXCL, 1);
  EXPECT_EQ(RESTR_COMMON::IEXCL(1, 1), 1);
  EXPECT_EQ(RESTR_COMMON::IEXCL(2, 1), 7);
  // Pseudo atom: index, kind, defining atoms.
  add({12.0f, 1.0f, 2.0f}, {"N:1:A", "CA:1:A"});
  ASSERT_EQ(PSEUDO_COMMON::NPSEUDO, 1);
  EXPECT_EQ(PSEUDO_COMMON::IATPSD(1), 12);
  EXPECT_EQ(PSEUDO_COMMON::NPSDEF(1), 2);
  EXPECT_EQ(PSEUDO_COMMON::NPSDATM, 2);
  EXPECT_EQ(PSEUDO_COMMON::INDPSD(2), 2);
  // Restraint: harmonic distance, descriptor fields to the nearest integer.
  add({3, 1, 1, 5, 2.4f, 2, 0, 3.8f, 0.1f}, {"CA:1:A", "CA:2:A"});
  ASSERT_EQ(RESTR_COMMON::NCSR, 1);
  EXPECT_EQ(selected(), V{1});
  EXPECT_EQ(RESTR_COMMON::ITCSR(4, 1), 5);
  EXPECT_EQ(RESTR_COMMON::ITCSR(5, 1), 2);
  EXPECT_FLOAT_EQ(RESTR_COMMON::PCSR(1), 3.8f);
  EXPECT_EQ(RESTR_COMMON::INDATM(2), 7);

  // Refused items leave every table as it was.
  struct Case {
    const char* what;
    std::vector<float> v;
    std::vector<std::string> ids;
    int message;
  };
  const std::vector<Case> refused = {
      {"fits no form", {3, 1, 1, 5, 2, 3, 0, 3.8f, 0.1f}, {"CA:1:A", "CA:2:A"}, 399},
      {"negative parameter count", {3, 1, 1, 5, 2, -1}, {"CA:1:A", "CA:2:A"}, 399},
      {"unknown atom in a restraint", {3, 1, 1, 5, 2, 2, 0, 3.8f, 0.1f}, {"CA:1:A", "CB:2:A"}, 442},
      {"identifiers fewer than atoms", {3, 1, 1, 5, 2, 2, 0, 3.8f, 0.1f}, {"CA:1:A"}, 971},
      {"feature type out of range", {3, 1, 99, 5, 2, 2, 0, 3.8f, 0.1f}, {"CA:1:A", "CA:2:A"}, 960},
      {"group out of range", {3, 1, 1, 99, 2, 2, 0, 3.8f, 0.1f}, {"CA:1:A", "CA:2:A"}, 960},
      {"form out of range", {33, 1, 1, 5, 2, 2, 0, 3.8f, 0.1f}, {"CA:1:A", "CA:2:A"}, 960},
      {"unknown atom in a pair", {0, 0}, {"CA:1:A", "XX:2:A"}, 445},
      {"pair with one identifier", {0, 0}, {"CA:1:A"}, 445},
      {"unknown atom in a pseudo atom", {13, 1, 2}, {"CA:1:A", "ZZ:1:A"}, 442},
  };
  for (const auto& c : refused) {
    const int before = count_msg(c.message);
    add(c.v, c.ids);
    EXPECT_EQ(count_msg(c.message), before + 1) << c.what;
    EXPECT_EQ(RESTR_COMMON::NCSR, 1) << c.what;
    EXPECT_EQ(RESTR_COMMON::NATMCNS, 2) << c.what;
    EXPECT_EQ(RESTR_COMMON::NPRMCNS, 2) << c.what;
    EXPECT_EQ(RESTR_COMMON::NICSR, 1) << c.what;
    EXPECT_EQ(RESTR_COMMON::NEXCL, 1) << c.what;
    EXPECT_EQ(PSEUDO_COMMON::NPSEUDO, 1) << c.what;
    EXPECT_EQ(PSEUDO_COMMON::NPSDATM, 2) << c.what;
  }
  // A full pair table refuses the 101st pair.
  RESTR_COMMON::NEXCL = 100;
  add({0, 0}, {"N:1:A", "C:1:A"});
  EXPECT_EQ(RESTR_COMMON::NEXCL, 100);
}

TEST_F(RestraintEditing, PickRestraintsTests) {
  using PICK_RESTRAINTS_MODULE::CSRSTD;
  // Form test: strict comparisons.
  const std::vector<float> sd = {3.8f, 0.5f}, gauss2 = {0.5f, 0.5f, 1, 2, 0.9f, 0.2f};
  EXPECT_FALSE(CSRSTD(3, 1, sd, 2, 0.5f)) << "sd equal to the cutoff";
  EXPECT_TRUE(CSRSTD(3, 1, sd, 2, 0.6f));
  EXPECT_FALSE(CSRSTD(7, 1, sd, 2, 0.5f)) << "force constant equal to the cutoff";
  EXPECT_TRUE(CSRSTD(7, 1, sd, 2, 0.4f));
  EXPECT_TRUE(CSRSTD(4, 2, gauss2, 6, 0.3f)) << "only the second sd is below";
  EXPECT_TRUE(CSRSTD(10, 2, sd, 2, -5.0f));
  EXPECT_FALSE(CSRSTD(12, 1, sd, 2, 1.0f));
  EXPECT_EQ(count_msg(235), 1);

  // Store: 1 CA1-CA2 (residue span 1), 2 N1-CA1 (span 0), 3 one atom,
  // 4 a four-atom restraint over residues 1 and 2 with two atoms in 1.
  add({3, 1, 1, 1, 2, 2, 0, 3.8f, 0.1f}, {"CA:1:A", "CA:2:A"});
  add({3, 1, 1, 1, 2, 2, 0, 1.5f, 0.9f}, {"N:1:A", "CA:1:A"});
  add({3, 1, 1, 1, 1, 2, 0, 1.5f, 0.9f}, {"N:1:A"});
  add({3, 1, 3, 1, 4, 2, 0, 1.5f, 0.1f}, {"N:1:A", "CA:1:A", "N:2:A", "CA:2:A"});
  ASSERT_EQ(RESTR_COMMON::NCSR, 3);  // the one-atom distance is refused when added
  // Rebuild the one-atom restraint by hand to see that it is never picked.
  add({3, 1, 1, 1, 2, 2, 0, 1.5f, 0.9f}, {"N:1:A", "CA:1:A"});
  RESTR_COMMON::ITCSR(5, 4) = 1;
  bool pick[12] = {};
  pick[1] = pick[6] = true;  // CA of residues 1 and 2 selected
  auto run = [&](std::vector<float> cut, int n1, int n2, int minimum, bool addmode, std::vector<int> before) {
    using namespace RESTR_COMMON;
    std::copy(before.begin(), before.end(), INDCSR.data());
    NICSR = static_cast<int>(before.size());
    PICK_RESTRAINTS_MODULE::PICK_RESTRAINTS(2, NCSR, {ITCSR.data(), ITCSR.size()}, {INDCSR.data(), INDCSR.size()},
                                            NICSR, {INDATM.data(), INDATM.size()}, {IATM.data(), IATM.size()}, cut,
                                            {MODEL_COMMON::IRESATM.data(), 11}, 11, n1, n2,
                                            {PCSR.data(), PCSR.size()}, {IPCSR.data(), IPCSR.size()}, minimum,
                                            addmode, pick, 7);
    return selected();
  };
  struct Case {
    const char* what;
    std::vector<float> cut;
    int n1, n2, minimum;
    bool add;
    V before, want;
  };
  const std::vector<Case> cases = {
      {"span 1, at least one atom", {9999.0f}, 1, 1, 1, false, {}, {1, 3}},
      {"span 0 only", {9999.0f}, 0, 0, 1, false, {}, {2, 3}},
      {"sd cutoff 0.5", {0.5f}, 0, 9, 1, false, {}, {1, 3}},
      {"no cutoff value for group 1", {}, 0, 9, 1, false, {}, {1, 2, 3}},
      {"two selected of four needs minimum 2", {9999.0f}, 0, 9, 3, false, {}, {1}},
      {"add mode keeps and sorts", {0.01f}, 0, 9, 1, true, {4, 2}, {2, 4}},
      {"nothing meets the tests", {0.01f}, 5, 9, 1, false, {1, 2}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.cut, c.n1, c.n2, c.minimum, c.add, c.before), c.want) << c.what;
  EXPECT_EQ(count_msg(613), 1);
  EXPECT_EQ(count_msg(612), static_cast<int>(cases.size()));
}

TEST_F(RestraintEditing, ReindexMovesFullyMappedRestraints) {
  // The second model: residue 1 with CA, N, CB (another order), residue 2
  // with N and XX, which the current model lacks.
  const std::vector<std::string> names2 = {"CA  ", "N   ", "CB  ", "N   ", "XX  "};
  const std::vector<int> katmr1 = {1, 4, 6};
  std::vector<int> table(5, -1);
  REINDEX_RESTRAINTS_MODULE::EQVIND({MODEL_COMMON::ATMNAM.data(), 11}, {MODEL_COMMON::IATMR1.data(), 4}, 11, names2,
                                    5, {MODEL_COMMON::IRESATM.data(), 11}, katmr1, 3, 2, table);
  EXPECT_EQ(table, (V{2, 1, 5, 6, 0}));

  // Restraints in second-model indices: 1 on (1, 4), 2 on (3, 5), 3 on a
  // pseudo atom 6 of the second model; restraint 1 was not selected.
  using namespace RESTR_COMMON;
  NCSR = 3;
  NATMCNS = 6;
  const int atoms[6] = {1, 4, 3, 5, 2, 6};
  for (int k = 1; k <= 3; ++k) {
    ITCSR(5, k) = 2;
    IATM(k) = 2 * k - 1;
  }
  std::copy(atoms, atoms + 6, INDATM.data());
  NICSR = 1;
  INDCSR(1) = 2;
  REINDEX_RESTRAINTS_MODULE::REINDEX_RESTRAINTS(3, 2, {MODEL_COMMON::ATMNAM.data(), 11},
                                                {MODEL_COMMON::IATMR1.data(), 4}, 11, names2, 5,
                                                {MODEL_COMMON::IRESATM.data(), 11}, katmr1, NICSR, NCSR,
                                                {ITCSR.data(), ITCSR.size()}, {IATM.data(), IATM.size()},
                                                {INDATM.data(), INDATM.size()}, {INDCSR.data(), INDCSR.size()}, 7);
  EXPECT_EQ(selected(), V{1});
  EXPECT_EQ(std::vector<int>(INDATM.data(), INDATM.data() + 6), (V{2, 6, 3, 5, 2, 6}))
      << "only restraint 1 is rewritten";
  EXPECT_EQ(count_msg(500), 1);
}

TEST_F(RestraintEditing, SymmetrySegmentsAndPairs) {
  int nseg = 0, npair = 0;
  std::vector<int> iseg(3, 0), a1(8, 0), a2(8, 0);
  std::vector<float> w(6, 0.0f);  // the weights bound the pairs to 6
  const std::vector<int> s2 = {1, 2, 3, 4, 5}, s3 = {6, 7, 8, 9, 10};
  auto call = [&](int n2, int n3, bool add, bool cont, float weight) {
    DEFINE_SYMMETRY_MODULE::DEFINE_SYMMETRY(n2, n3, nseg, npair, iseg, a1, s2, s3, a2, w, add, cont, weight, 3);
  };
  call(2, 2, false, false, 1.0f);
  EXPECT_EQ(nseg, 1);
  EXPECT_EQ(npair, 2);
  call(3, 2, true, false, 2.0f);  // sizes differ: the common 2 are paired
  EXPECT_EQ(nseg, 2);
  EXPECT_EQ(iseg[1], 3);
  EXPECT_EQ(npair, 4);
  EXPECT_EQ(a2[3], 7);
  EXPECT_FLOAT_EQ(w[0], 1.0f);
  EXPECT_FLOAT_EQ(w[3], 2.0f);
  call(5, 5, true, true, 3.0f);  // into segment 2, stopped at 6 pairs
  EXPECT_EQ(nseg, 2);
  EXPECT_EQ(npair, 6);
  call(0, 0, true, false, 1.0f);  // an empty segment is still opened
  EXPECT_EQ(nseg, 3);
  call(0, 0, true, false, 1.0f);  // a fourth segment does not fit
  EXPECT_EQ(nseg, 3);
  call(1, 1, false, true, 1.0f);  // emptied, then segment 1 from pair 1
  EXPECT_EQ(nseg, 1);
  EXPECT_EQ(iseg[0], 1);
  EXPECT_EQ(npair, 1);
  EXPECT_EQ(count_msg(595), 1);
  EXPECT_EQ(count_msg(223), 2);
}

TEST_F(RestraintEditing, RegionGrowsFromTheSeedAndOnlyOverAccessibleAtoms) {
  // Eleven atoms on the x axis; atom 4 is not accessible.
  std::vector<float> acc(11, 5.0f), biso(11, 7.0f);
  acc[3] = 1.0f;
  auto region = [&](int size, int seed) {
    std::fill(biso.begin(), biso.end(), 7.0f);
    MAKE_REGION_MODULE::MAKE_REGION(11, biso, mini.x, mini.y, mini.z, acc, 1.0f, size, seed);
    std::vector<int> in;
    for (int a = 1; a <= 11; ++a)
      if (biso[static_cast<std::size_t>(a - 1)] == 1.0f) in.push_back(a);
      else EXPECT_EQ(biso[static_cast<std::size_t>(a - 1)], 0.0f);
    return in;
  };
  const V first = region(4, -17);
  EXPECT_EQ(first.size(), 4u);
  EXPECT_EQ(region(4, -17), first) << "the same negative seed gives the same region";
  EXPECT_EQ(std::count(first.begin(), first.end(), 4), 0);
  EXPECT_EQ(region(1, -17).size(), 1u);
  // Ten eligible atoms for a region of 12: message 647, all ten taken.
  EXPECT_EQ(region(12, -5).size(), 10u);
  EXPECT_EQ(count_msg(647), 1);
  // No eligible atom: B factors untouched.
  std::fill(acc.begin(), acc.end(), 0.0f);
  std::fill(biso.begin(), biso.end(), 7.0f);
  int seed = -3;
  MAKE_REGION_MODULE::MAKE_REGION(11, biso, mini.x, mini.y, mini.z, acc, 1.0f, 3, seed);
  EXPECT_EQ(biso[0], 7.0f);
  // Tie at the centroid: from atom 6 (x = 5) alone, atoms 5 and 7 are both
  // one away; the lower number joins first.
  std::fill(acc.begin(), acc.end(), 0.0f);
  acc[4] = acc[5] = acc[6] = 5.0f;
  for (int s = -1; s >= -40; --s) {
    int sd = s;
    std::fill(biso.begin(), biso.end(), 0.0f);
    MAKE_REGION_MODULE::MAKE_REGION(11, biso, mini.x, mini.y, mini.z, acc, 1.0f, 2, sd);
    if (biso[5] == 1.0f) {
      EXPECT_EQ(biso[4], 1.0f);
      EXPECT_EQ(biso[6], 0.0f);
      return;
    }
  }
  ADD_FAILURE() << "no seed started at atom 6";
}

}  // namespace

// Tests of the template structures of alignment entries: read once while an
// entry's keys stay the same, read again after a failure or a change of
// keys, and derived data made once per kind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "definitions/charmm_constants.h"
#include "commands/delete_alignment_module.h"
#include "definitions/mem_common.h"
#include "definitions/pdbnam_common.h"
#include "definitions/radii_common.h"
#include "routines/alloc_routines.h"
#include "routines/getdata_routines.h"
#include "routines/psa_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "structdata_test_support.h"

namespace {

using namespace GETDATA_ROUTINES;
using structdata_test::Mol;

constexpr int MAXATM = 200, MAXRES = 20, NSEQ = 3;

// The per-entry arrays, owned here.
struct Store {
  std::vector<float> xn, yn, zn, bison, dih, acc, curv;
  std::vector<std::string> atmnam, resnum, resnam, chain, caln;
  std::vector<int> iresatm, iatmr1, natmn, nresn, ialn, invaln, irestyp, neigh, ineigh, isstruc;
  ENTRY_ARRAYS A;
  Store()
      : xn(MAXATM * NSEQ), yn(MAXATM * NSEQ), zn(MAXATM * NSEQ), bison(MAXATM * NSEQ), dih(MAXRES * 9 * NSEQ),
        acc(MAXRES * NSEQ), curv(MAXRES * NSEQ), atmnam(MAXATM * NSEQ, "    "), resnum(MAXRES * NSEQ, "     "),
        resnam(MAXRES * NSEQ, "    "), chain(MAXRES * NSEQ, " "), caln(MAXRES * NSEQ, "-"), iresatm(MAXATM * NSEQ),
        iatmr1(MAXRES * NSEQ), natmn(NSEQ), nresn(NSEQ), ialn(MAXRES * NSEQ), invaln(MAXRES * NSEQ),
        irestyp(MAXRES * NSEQ), neigh(MAXRES * NSEQ), ineigh(MNEIGH * MAXRES * NSEQ), isstruc(MAXRES * NSEQ) {
    A = {MAXATM, MAXRES, xn, yn, zn, bison, atmnam, iresatm, resnum, resnam, chain, iatmr1, natmn, nresn,
         ialn, invaln, irestyp, caln, dih, acc, curv, neigh, ineigh, isstruc};
  }
};

void write_pdb(const std::string& path, const Mol& m) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (int a = 1; a <= m.natm(); ++a) {
    const int r = m.iresatm[a - 1];
    std::fprintf(f, "ATOM  %5d  %-3s %-3s A%4d    %8.3f%8.3f%8.3f  1.00 10.00\n", a, std::string(velk::trimmed(m.atm[a - 1])).c_str(),
                 std::string(velk::trimmed(m.resnam[r - 1])).c_str(), r, m.x[a - 1], m.y[a - 1], m.z[a - 1]);
  }
  std::fclose(f);
}

// The shipped radius library in RADII_COMMON while it lives, the library
// the test found there put back after it; set2() gives the radii of set 2.
struct ShippedRadii {
  decltype(RADII_COMMON::VDWATM) names = RADII_COMMON::VDWATM;
  decltype(RADII_COMMON::VDWCNT) radii = RADII_COMMON::VDWCNT;
  int ntyp = RADII_COMMON::NVDWTYP, nmod = RADII_COMMON::NVDWMOD;
  ShippedRadii() {
    RDLIB_ROUTINES::RDVDW(11, std::string(VELK_LIB_DIR) + "/radii.lib", RADII_COMMON::VDWATM, RADII_COMMON::VDWCNT,
                          RADII_COMMON::NVDWTYP, CHARMM_CONSTANTS::MATTYP, CHARMM_CONSTANTS::MAXMOD,
                          RADII_COMMON::NVDWMOD);
  }
  ~ShippedRadii() {
    RADII_COMMON::VDWATM = names;
    RADII_COMMON::VDWCNT = radii;
    RADII_COMMON::NVDWTYP = ntyp;
    RADII_COMMON::NVDWMOD = nmod;
  }
  std::vector<float> set2() const {
    return {RADII_COMMON::VDWCNT.column(2), RADII_COMMON::VDWCNT.column(2) + RADII_COMMON::NVDWTYP};
  }
};

class TemplateEntries : public velk_test::IoTest {
 protected:
  Store s;
  bool accept[NSEQ] = {};
  std::vector<std::string> codes = {velk::fit("tpl1", 150), velk::fit("tpl2", 150), velk::fit("seq3", 150)};
  std::vector<std::string> kinds = {velk::fit("structure", 80), velk::fit("structureX", 80), velk::fit("sequence", 80)};
  std::vector<std::string> full = std::vector<std::string>(NSEQ, std::string(256, ' '));
  std::vector<std::string> range = {"FIRST", "LAST ", "FIRST", "LAST ", "FIRST", "LAST "};
  std::vector<std::string> chains = {"@", "@", "@", "@", "@", "@"};
  bool needed[13] = {true, false, false, false, false, false, false, false, false, false, false, false, true};
  structdata_test::DihLib lib = structdata_test::standard_dihlib();
  DERIVE_SETTINGS S;
  Mol m1 = structdata_test::build_chain({{"ALA"}, {"SER", -60, -45, 180, {{"OG", 60.0}}}, {"GLY"}, {"ALA"}});
  Mol m2 = structdata_test::build_chain({{"GLY"}, {"ALA"}, {"ALA"}});
  int count = 0, total = 0, naln = 4;
  velk::FArray<std::string, 3> saved_range_, saved_chn_;
  velk::FArray<std::string, 2> saved_full_;

  void SetUp() override {
    IoTest::SetUp();
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
    S.NDIHLIB = lib.ndihlib;
    S.DIHLIB = lib.dihlib;
    // The alignment's residues of the two structure entries.
    s.nresn = {4, 3, 3};
    const int t1[4] = {1, 16, 6, 1}, t2[3] = {6, 1, 1};
    for (int i = 0; i < 4; ++i) s.irestyp[i] = t1[i];
    for (int i = 0; i < 3; ++i) s.irestyp[MAXRES + i] = t2[i];
    write_pdb("tpl1.pdb", m1);
    write_pdb("tpl2.pdb", m2);
    // Keys for the entries, with nothing in memory from earlier tests.
    saved_range_ = MEM_COMMON::MEMRANGE;
    saved_chn_ = MEM_COMMON::MEMALNCHN;
    saved_full_ = MEM_COMMON::MEMATMFULL;
    ALLOC_ROUTINES::AMAXSEQ(0, NSEQ, MAXRES, MAXATM);
    for (int k = 1; k <= 6; ++k)
      for (int e = 1; e <= NSEQ; ++e) SETMEM(k, e, 0, full, range, chains);
  }
  void TearDown() override {
    MEM_COMMON::MEMRANGE = saved_range_;
    MEM_COMMON::MEMALNCHN = saved_chn_;
    MEM_COMMON::MEMATMFULL = saved_full_;
    IoTest::TearDown();
  }

  void getdata() {
    GETDATA(21, false, "", NSEQ, naln, std::span<bool>(accept, NSEQ), std::span<const bool>(needed, 13), count,
            codes, total, kinds, codes, full, range, chains, s.A, S);
  }
  int messages(const std::string& tag) {
    int n = 0;
    for (const auto& l : unit6()) n += l.find(tag) != std::string::npos;
    return n;
  }
  float phi(int entry, int res) { return s.dih[(res - 1) + MAXRES * (1 + 9 * (entry - 1))]; }
};

TEST_F(TemplateEntries, StructuresAreReadOnceAndDerivedDataMadeOnce) {
  getdata();
  EXPECT_TRUE(accept[0]);
  EXPECT_TRUE(accept[1]);   // structureX reads like structure
  EXPECT_FALSE(accept[2]);  // a sequence is never read
  EXPECT_EQ(count, 2);
  EXPECT_EQ(total, 2);
  EXPECT_EQ(s.natmn[0], m1.natm());
  EXPECT_NEAR(phi(1, 2), -60.0f, 0.1f);
  EXPECT_EQ(messages("643_>"), 2);
  EXPECT_EQ(messages("289_>"), 1);

  // With the files spoilt, a second call still has both structures:
  // nothing is read again and the angles are not made again.
  velk_test::write_file("tpl1.pdb", "not a structure\n");
  velk_test::write_file("tpl2.pdb", "not a structure\n");
  s.dih[(2 - 1) + MAXRES * 1] = 12345.0f;
  getdata();
  EXPECT_TRUE(accept[0]);
  EXPECT_TRUE(accept[1]);
  EXPECT_EQ(phi(1, 2), 12345.0f);
  EXPECT_EQ(total, 4);

  // A changed range reads that entry again (its file is spoilt: not
  // accepted); the other entry stays in memory.
  range[2] = "    1";
  range[3] = "    2";
  getdata();
  EXPECT_TRUE(accept[0]);
  EXPECT_FALSE(accept[1]);
  EXPECT_GE(messages("288W>"), 2);
}

TEST_F(TemplateEntries, AFailedReadIsTriedAgain) {
  // An unreadable file: not accepted, reported.
  velk_test::write_file("tpl1.pdb", "not a structure\n");
  getdata();
  EXPECT_FALSE(accept[0]);
  EXPECT_TRUE(accept[1]);
  // The file is mended: the next call reads it.
  write_pdb("tpl1.pdb", m1);
  getdata();
  EXPECT_TRUE(accept[0]);
  EXPECT_NEAR(phi(1, 2), -60.0f, 0.1f);

  // A structure that differs from the alignment is not accepted, and is
  // read again once the alignment agrees.  (The check reports the
  // difference as an error; the run is kept going to see the recovery.)
  IO_ROUTINES::set_control_value(7, 1, 99);
  SETMEM(KIND_COORDINATES, 1, 0, full, range, chains);
  s.nresn[0] = 5;
  getdata();
  EXPECT_FALSE(accept[0]);
  s.nresn[0] = 4;
  getdata();
  EXPECT_TRUE(accept[0]);
}

// A template whose atom file is found nowhere ends the run with message
// 217: no model is built without it.
TEST_F(TemplateEntries, AMissingTemplateFileEndsTheRun) {
  std::remove("tpl1.pdb");
  EXPECT_EXIT(getdata(), ::testing::ExitedWithCode(1), "");
}

TEST_F(TemplateEntries, TheStateArraysServeAsEntryArrays) {
  ALLOC_ROUTINES::AMAXSEQ(0, NSEQ, MAXRES, MAXATM);
  const ENTRY_ARRAYS A = entry_arrays_of_state();
  EXPECT_EQ(A.MAXATM, MAXATM);
  EXPECT_EQ(A.MAXRES, MAXRES);
  EXPECT_EQ(A.XN.size(), static_cast<std::size_t>(MAXATM * NSEQ));
  EXPECT_EQ(A.DIH.size(), static_cast<std::size_t>(MAXRES * 9 * NSEQ));
  EXPECT_EQ(A.INEIGH.size(), static_cast<std::size_t>(MNEIGH * MAXRES * NSEQ));
  EXPECT_EQ(A.NRESN.size(), static_cast<std::size_t>(NSEQ));
  EXPECT_EQ(A.CALN.size(), static_cast<std::size_t>(MAXRES * NSEQ));
}

TEST_F(TemplateEntries, NewEntriesHaveMarkerKeys) {
  // A new entry's keys are markers: nothing counts as in memory for it.
  ALLOC_ROUTINES::AMAXSEQ(0, NSEQ + 1, MAXRES, MAXATM);
  std::vector<std::string> f4 = full, r4 = range, c4 = chains;
  f4.push_back(std::string(256, ' '));
  r4.insert(r4.end(), {"FIRST", "LAST "});
  c4.insert(c4.end(), {"@", "@"});
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(NOTMEM(k, NSEQ + 1, f4, r4, c4));
  SETMEM(KIND_NEIGHBOURS, NSEQ + 1, 1, f4, r4, c4);
  EXPECT_FALSE(NOTMEM(KIND_NEIGHBOURS, NSEQ + 1, f4, r4, c4));
  // Entries beyond the keys are never in memory.
  EXPECT_TRUE(NOTMEM(KIND_NEIGHBOURS, NSEQ + 5, f4, r4, c4));
}

TEST_F(TemplateEntries, ForgottenKindsAreMadeAgain) {
  getdata();
  s.dih[(2 - 1) + MAXRES * 1] = 12345.0f;
  SETMEM(KIND_DIHEDRALS, 1, 0, full, range, chains);
  getdata();
  EXPECT_NEAR(phi(1, 2), -60.0f, 0.1f);
  EXPECT_TRUE(NOTMEM(KIND_CURVATURE, 1, full, range, chains));
  bool ok[NSEQ] = {true, true, false};
  MKAMCC(NSEQ, std::span<const bool>(ok, NSEQ), full, range, chains, s.A, S);
  EXPECT_FALSE(NOTMEM(KIND_CURVATURE, 1, full, range, chains));
  EXPECT_EQ(s.curv[0], 40.0f);
}

TEST_F(TemplateEntries, AccessibilityAndNeighboursOnRequest) {
  // The shipped radius library; without a topology library every atom takes
  // the default type of its name (message 280 once per structure), looked up among the
  // library's types: C* -> CT2, N -> N, O -> O, radius set 2.
  const ShippedRadii shipped;
  ASSERT_GT(RADII_COMMON::NVDWTYP, 80);
  const std::vector<float> radii = shipped.set2();
  S.NVDWTYP = RADII_COMMON::NVDWTYP;
  S.RADII = radii;
  S.PROBE = 0.0f;  // the default is taken, the setting stays
  S.STEP = 0.0f;
  S.KACC = 1;
  needed[2] = needed[3] = true;
  getdata();
  EXPECT_EQ(S.PROBE, 0.0f);
  EXPECT_EQ(messages("293W>"), 1);  // no topology library
  EXPECT_EQ(messages("280W>"), 2);  // once for each structure
  EXPECT_EQ(messages("281"), 0);    // every default type is in the library

  // The same areas from the accessibility routine with the element radii
  // of the library's set 2.
  std::vector<int> radtyp(m1.natm()), restyp = {1, 16, 6, 1};
  std::vector<float> table = {1.70f, 1.55f, 1.52f}, r(m1.natm()), area(m1.natm()), rec(10 * m1.nres());
  for (int a = 0; a < m1.natm(); ++a) radtyp[a] = m1.atm[a][0] == 'C' ? 1 : m1.atm[a][0] == 'N' ? 2 : 3;
  float probe = 1.4f, step = 0.05f;
  PSA_ROUTINES::PSA(2, probe, step, m1.x, m1.y, m1.z, m1.natm(), m1.nres(), m1.iatmr1, radtyp, restyp, m1.atm, 4,
                    table, 3, r, area, rec);
  // (the file holds the coordinates to 0.001 A)
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.acc[i], rec[10 * i], 0.05f) << i;
  for (int i = 0; i < 3; ++i) EXPECT_GT(s.acc[MAXRES + i], 10.0f) << i;
  EXPECT_EQ(s.acc[2 * MAXRES], 0.0f);  // the sequence entry
  // Neighbours of residue 2 of entry 1 within 6 A: residues 1 and 3.
  EXPECT_GE(s.neigh[1], 2);
  EXPECT_EQ(s.ineigh[MNEIGH * 1], 1);
  EXPECT_EQ(s.ineigh[MNEIGH * 1 + 1], 3);
  EXPECT_FALSE(NOTMEM(KIND_ACCESSIBILITY, 2, full, range, chains));
  EXPECT_TRUE(NOTMEM(KIND_SECONDARY, 2, full, range, chains));
}

// Accessibilities in memory are taken again only when they were made with
// the same settings: ALIGN2D asks for the contact surface where the
// restraint commands made the accessible surface of the same template, and
// each must get its own values.
TEST_F(TemplateEntries, AccessibilitiesOfOtherSettingsAreMadeAgain) {
  const ShippedRadii shipped;
  const std::vector<float> radii = shipped.set2();
  S.NVDWTYP = RADII_COMMON::NVDWTYP;
  S.RADII = radii;
  S.KACC = 1;
  needed[2] = true;
  constexpr float kMark = 12345.0f;  // a value no accessibility has
  struct Case {
    const char* what;
    int type, kacc;
    float step;
    bool made_again;
  };
  const Case cases[] = {
      {"the first request", 2, 1, 0.05f, true},
      {"the same settings", 2, 1, 0.05f, false},
      {"the contact surface", 1, 1, 0.05f, true},
      {"the contact surface again", 1, 1, 0.05f, false},
      {"another residue value", 1, 2, 0.05f, true},
      {"another step", 1, 2, 0.1f, true},
  };
  for (const Case& c : cases) {
    S.IACCTYP = c.type;
    S.KACC = c.kacc;
    S.STEP = c.step;
    s.acc[1] = kMark;
    getdata();
    EXPECT_EQ(s.acc[1] != kMark, c.made_again) << c.what;
  }
  // The two surfaces differ on the serine's side chain.
  S.IACCTYP = 2, S.KACC = 1, S.STEP = 0.05f;
  getdata();
  const float accessible = s.acc[1];
  S.IACCTYP = 1;
  getdata();
  EXPECT_NE(s.acc[1], accessible);
}

TEST_F(TemplateEntries, AtomFilesAreFoundAlongDirectoriesAndInTheEntryList) {
  // tpl1 along the directories (extension .pdb); "1abc" through the
  // structure entry list; "none" nowhere: message 217, not the end of the
  // run, and its entry is not read.
  const int saved_n = PDBNAM_COMMON::NPDBFIL;
  const auto saved_fil = PDBNAM_COMMON::PDBFIL;
  const auto saved_lst = PDBNAM_COMMON::PDBLST;
  std::filesystem::create_directory("store");
  write_pdb("store/pdb1abc.ent", m2);
  const std::string listed = (std::filesystem::current_path() / "store/pdb1abc.ent").string();
  ALLOC_ROUTINES::UPDATE_NPDBFIL(0, 1, PDBNAM_COMMON::PDBFIL, PDBNAM_COMMON::PDBLST);
  PDBNAM_COMMON::NPDBFIL = 1;
  PDBNAM_COMMON::PDBFIL(1) = velk::fit(listed, 128);
  PDBNAM_COMMON::PDBLST(1) = velk::fit("1abc", 5);
  const std::vector<std::string> lookup = {velk::fit("tpl1", 150), velk::fit("1abc", 150), velk::fit("none", 150)};
  std::vector<std::string> out(3, std::string(256, ' '));
  ATMDEF(3, lookup, "", out);
  EXPECT_EQ(velk::trimmed(out[0]), "tpl1.pdb");
  EXPECT_EQ(velk::trimmed(out[1]), listed);
  EXPECT_EQ(velk::trimmed(out[2]), "file-not-found");
  EXPECT_EQ(messages("217E>"), 1);

  codes = lookup;
  getdata();
  EXPECT_TRUE(accept[0]);
  EXPECT_TRUE(accept[1]);  // read from the listed file
  EXPECT_EQ(s.natmn[1], m2.natm());
  PDBNAM_COMMON::NPDBFIL = saved_n;
  PDBNAM_COMMON::PDBFIL = saved_fil;
  PDBNAM_COMMON::PDBLST = saved_lst;
}

TEST_F(TemplateEntries, EmptyingTheAlignmentForgetsEveryKindOfEverySlot) {
  // Every kind of every slot in memory under the entries' keys.
  for (int k = 1; k <= 6; ++k)
    for (int e = 1; e <= NSEQ; ++e) SETMEM(k, e, 1, full, range, chains);
  ASSERT_FALSE(NOTMEM(KIND_CURVATURE, NSEQ, full, range, chains));

  velk::FArray<std::string, 2> RANGE(5), ALNCHN(1);
  velk::FArray<std::string, 1> ATMFULL(256);
  RANGE.resize2(1, 2, 1, NSEQ, false);
  ALNCHN.resize2(1, 2, 1, NSEQ, false);
  ATMFULL.resize1(1, NSEQ, false);
  for (int e = 1; e <= NSEQ; ++e) {
    RANGE(1, e) = range[2 * (e - 1)];
    RANGE(2, e) = range[2 * (e - 1) + 1];
    ALNCHN(1, e) = ALNCHN(2, e) = "@";
  }
  velk::FArray<int, 2> IALN;
  IALN.resize2(1, MAXRES, 1, NSEQ, false);
  IALN.fill(7);
  TYPES::STRVARS codes_var;
  ALLOC_ROUTINES::SETDIM1STRVARS(codes_var, 3, "test");
  int NALN = 5;
  bool NOALN = false;
  DELETE_ALIGNMENT_MODULE::DELETE_ALIGNMENT(codes_var, NALN, IALN, NOALN, RANGE, 5, ALNCHN, 1, ATMFULL, 256, MAXRES,
                                            NSEQ, true);
  EXPECT_EQ(NALN, 0);
  EXPECT_TRUE(NOALN);
  for (int v : IALN) EXPECT_EQ(v, 0);
  EXPECT_EQ(ALLOC_ROUTINES::GETDIM1STRVARS(codes_var), 0);
  // The marker keys of a forgotten kind, and no kind left in memory.
  for (int e = 1; e <= NSEQ; ++e)
    for (int k = 1; k <= 6; ++k) {
      EXPECT_TRUE(NOTMEM(k, e, full, range, chains)) << k << " " << e;
      EXPECT_EQ(MEM_COMMON::MEMRANGE(1, k, e), "12@  ");
      EXPECT_EQ(MEM_COMMON::MEMRANGE(2, k, e), "23@  ");
      EXPECT_EQ(MEM_COMMON::MEMALNCHN(1, k, e), "#");
      EXPECT_EQ(MEM_COMMON::MEMALNCHN(2, k, e), "=");
      EXPECT_EQ(velk::trimmed(MEM_COMMON::MEMATMFULL(k, e)), "56@");
    }
}

}  // namespace

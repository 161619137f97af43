// Tests of the atom-class library reader, the class lookups, and the
// structure entry list with the atom-file lookup by entry code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "definitions/atmcls_common.h"
#include "definitions/pdbnam_common.h"
#include "io_test_support.h"
#include "routines/pdbnam_routines.h"
#include "routines/read_atom_classes_module.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fixed_array.h"
#include "support/fixed_text.h"

namespace {

using velk::FArray;
using velk_test::write_file;

// The shipped libraries are read from this directory; the small ones are written by the tests that
// use them, under relative names.
const std::string kLib = VELK_LIB_DIR;

// The class tables and the entry list are namespace variables that outlive a test, so each test
// begins by reading the residue-type library and ends with the counts set back. The lookups work
// on that shared state, so load has to run before them.
class Classes : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, kLib + "/restyp.lib");
  }
  void TearDown() override {
    // Only the counts are set back here. The tables keep the bounds and contents of the last load,
    // so a test has to load its own library before it indexes them.
    ATMCLS_COMMON::NGRPATM = 0;
    ATMCLS_COMMON::NATTMOD = 0;
    PDBNAM_COMMON::NPDBFIL = 1;
    IoTest::TearDown();
  }
  // Loads a class library into ATMCLS_COMMON in the two passes of start-up,
  // sizing the tables to the counts plus 10.
  void load(const std::string& fname) {
    using namespace ATMCLS_COMMON;
    // The counting pass is told that the tables hold 0 entries and gets -1 as its mode; the two
    // counts it hands back size the tables below.
    READ_ATOM_CLASSES_MODULE::READ_ATOM_CLASSES(11, GRPATM, 0, NGRPATM, ATTMOD, 0, NATTMOD, IATTMOD, IATMGRP, -1, fname);
    // The spare entries also keep the tables from being empty: 3 classes give bounds 1..13, and no
    // classes give 1..10.
    const int mg = NGRPATM + 10, mm = NATTMOD + 10;
    GRPATM.resize1(1, mg, false);
    IATTMOD.resize1(1, mg, false);
    ATTMOD.resize1(1, mm, false);
    IATMGRP.resize1(1, mm, false);
    // Mode 0 stores the entries. It must follow the resizes, because mg and mm tell it how much
    // room the tables have.
    READ_ATOM_CLASSES_MODULE::READ_ATOM_CLASSES(11, GRPATM, mg, NGRPATM, ATTMOD, mm, NATTMOD, IATTMOD, IATMGRP, 0, fname);
  }
};

// ATOMS and lower-case atom are not the keyword ATOM, so alanine CB never becomes a member. What
// counts is 3 classes and the 3 members O, OXT and CA.
TEST_F(Classes, FiveLineLibrary) {
  write_file("c.lib",
             "ATMGRP OC\nATOM  ALA O\nATOM  ALA OXT\nATMGRP CA\nATOM  ALA CA\n"
             "ATOMS ALA CB\natom  ALA CB\nATMGRP CARBONYL\n");
  load("c.lib");
  using namespace ATMCLS_COMMON;
  ASSERT_EQ(NGRPATM, 3);
  ASSERT_EQ(NATTMOD, 3);
  // Class names are held in 5 characters: OC is filled with blanks, CARBONYL is cut to CARBO.
  EXPECT_EQ(GRPATM(1), "OC   ");
  EXPECT_EQ(GRPATM(3), "CARBO");
  EXPECT_EQ(IATTMOD(1), 1);
  // IATTMOD gives the first member of a class. Class 1 owns members 1 and 2, so class 2 starts at
  // 3.
  EXPECT_EQ(IATTMOD(2), 3);
  EXPECT_EQ(ATTMOD(2), "ALA:OXT  ");
  EXPECT_EQ(IATMGRP(1), 1);
  EXPECT_EQ(IATMGRP(2), 1);
  EXPECT_EQ(IATMGRP(3), 2);
  EXPECT_EQ(GRPATM.ubound(), 13);
  EXPECT_EQ(ATTMOD.ubound(), 13);
}

TEST_F(Classes, EmptyLibraryAndMembersBeforeTheFirstClass) {
  write_file("e.lib", "# nothing\n");
  load("e.lib");
  EXPECT_EQ(ATMCLS_COMMON::NGRPATM, 0);
  EXPECT_EQ(ATMCLS_COMMON::GRPATM.ubound(), 10);
  // The member line stands before any class line; it is still counted and stored.
  write_file("m.lib", "ATOM  GLY CA\nATMGRP X\n");
  load("m.lib");
  EXPECT_EQ(ATMCLS_COMMON::NATTMOD, 1);
  EXPECT_EQ(ATMCLS_COMMON::IATMGRP(1), 0);  // class 0: no class
}

TEST_F(Classes, FillingPassStopsAtTheCapacities) {
  write_file("c.lib", "ATMGRP A\nATOM  ALA CA\nATOM  ALA CB\nATMGRP B\nATOM  ALA N\n");
  IO_ROUTINES::set_control_value(7, 1, 2);  // a full table is an error: let it pass
  FArray<std::string, 1> grp = velk::fixed1<std::string>(1, 5), mem = velk::fixed1<std::string>(1, 9);
  FArray<int, 1> first = velk::fixed1<int>(1), cls = velk::fixed1<int>(1);
  int ng = 0, nm = 0;
  // The filling pass runs alone, with room for 1 class and 1 member against the library's 2 and 3,
  // so both counts must end at the capacities and not at the library's totals.
  READ_ATOM_CLASSES_MODULE::READ_ATOM_CLASSES(11, grp, 1, ng, mem, 1, nm, first, cls, 0, "c.lib");
  EXPECT_EQ(ng, 1);
  EXPECT_EQ(nm, 1);
  EXPECT_EQ(mem(1), "ALA:CA   ");
  // Member CB has no room; class B has none, and its member is skipped.
  auto lines = unit6();
  int full = 0;
  for (const auto& l : lines) full += l.find("223E> ") != std::string::npos;
  EXPECT_EQ(full, 2);
}

TEST_F(Classes, LookupOfOneAtom) {
  load(kLib + "/atmcls.lib");
  // Blanks on either side of a name do not matter: these 4-character fields and the bare names
  // below are both accepted.
  const int ca = ATOM_RESIDUE_ROUTINES::IATMCLS("ALA ", " CA ");
  EXPECT_GT(ca, 0);
  EXPECT_EQ(velk::trimmed(ATMCLS_COMMON::GRPATM(ca)), "CT1");
  // Output only accumulates, so comparing line counts shows whether a lookup wrote anything.
  const std::size_t before = unit6().size();
  EXPECT_EQ(ATOM_RESIDUE_ROUTINES::IATMCLS("ALA", "HA"), 0);    // hydrogen: silent
  EXPECT_EQ(ATOM_RESIDUE_ROUTINES::IATMCLS("TIP3", "OH2"), 0);  // water is HETATM: silent
  EXPECT_EQ(unit6().size(), before);
  // An unknown atom that is neither a hydrogen nor a HETATM also gives class 0, but with one
  // warning.
  EXPECT_EQ(ATOM_RESIDUE_ROUTINES::IATMCLS("ALA", "CG"), 0);
  EXPECT_EQ(unit6().size(), before + 1);
  EXPECT_NE(unit6().back().find("286W> "), std::string::npos);
}

TEST_F(Classes, DisulfideCysteinesTakeTheirOwnClasses) {
  load(kLib + "/atmcls.lib");
  // Three residues: CYS 1, ALA 2, CYS 3, a bridge between 1 and 3.
  std::vector<std::string> res = {"CYS", "ALA", "CYS"};
  std::vector<std::string> atoms = {"N", "CA", "SG", "N", "CA", "N", "CA", "SG"};
  std::vector<int> resatm = {1, 1, 1, 2, 2, 3, 3, 3}, first = {1, 4, 6};
  // A column of ss is one bridge, and its two rows are the residue numbers of the partners.
  FArray<int, 2> ss = velk::fixed2<int>(2, 50);
  ss(1, 1) = 1;
  ss(2, 1) = 3;
  std::vector<int> cls(8, -1);
  ATOM_RESIDUE_ROUTINES::ATMCLS(res, atoms, 8, 3, resatm, 1, first, ss, cls);
  // Entries 2 and 7, counted from 0, are the SG atoms of residues 1 and 3. Both partners must get
  // the bridged class.
  const int sm = cls[2];
  EXPECT_EQ(velk::trimmed(ATMCLS_COMMON::GRPATM(sm)), "SM");
  EXPECT_EQ(cls[7], sm);
  std::vector<int> plain(8, -1);
  // The same table with a bridge count of 0: the stored pair must be ignored, so SG falls back to
  // its plain class, while CA of the alanine is the same either way.
  ATOM_RESIDUE_ROUTINES::ATMCLS(res, atoms, 8, 3, resatm, 0, first, ss, plain);
  EXPECT_EQ(velk::trimmed(ATMCLS_COMMON::GRPATM(plain[2])), "S");
  EXPECT_EQ(plain[4], cls[4]);
}

// A model's atoms take the class of their own residue and atom names, as
// one look-up each gives it, whatever the names that came before them
// (fields of 4 characters, shorter names, repeated pairs); every atom that
// has no class is reported, not only the first of its names.
TEST_F(Classes, ModelAtomsTakeTheClassOfTheirNamesAndEachUnknownIsReported) {
  load(kLib + "/atmcls.lib");
  const std::vector<std::string> res = {"ALA ", "GLY ", "ALA ", "SER", "ALA "};
  const std::vector<std::string> atoms = {"N   ", "CA  ", "CG  ", "N   ", "CA  ", "CA  ",
                                          "CG  ", "N   ", "CA",   "OG",   "CA  ", "CG  "};
  const std::vector<int> resatm = {1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5}, first = {1, 4, 6, 9, 11};
  const FArray<int, 2> ss = velk::fixed2<int>(2, 50);
  std::vector<int> cls(atoms.size(), -1);
  const std::size_t before = unit6().size();
  ATOM_RESIDUE_ROUTINES::ATMCLS(res, atoms, 12, 5, resatm, 0, first, ss, cls);
  // Taken before the loop, because IATMCLS writes its own warning for each of the three ALA:CG
  // atoms and would inflate the count.
  const std::size_t reported = unit6().size() - before;
  for (std::size_t j = 0; j < atoms.size(); ++j) {
    SCOPED_TRACE(res[static_cast<std::size_t>(resatm[j] - 1)] + ":" + atoms[j]);
    EXPECT_EQ(cls[j], ATOM_RESIDUE_ROUTINES::IATMCLS(res[static_cast<std::size_t>(resatm[j] - 1)], atoms[j]));
  }
  EXPECT_GT(cls[1], 0);
  EXPECT_NE(cls[1], cls[4]);  // CA of ALA and of GLY
  EXPECT_EQ(cls[1], cls[5]);
  EXPECT_GT(cls[8], 0);       // SER:CA, 3-character names
  EXPECT_EQ(cls[2], 0);       // ALA:CG, three times
  EXPECT_EQ(reported, 3u);
}

// ---------------------------------------------------------------------------
// Structure entry list

struct EntryList {
  FArray<std::string, 1> files{128}, codes{5};
  int n = 0;
  void load(const std::string& fname) {
    // The counting call sets n; the lists are then sized to it and filled by the second call, with
    // the last argument false.
    IO_ROUTINES::IPDBNAM(11, fname, n, files, codes, true);
    // At least one element is kept, so an empty or missing list file still leaves valid bounds
    // 1..1.
    files.resize1(1, std::max(n, 1), false);
    codes.resize1(1, std::max(n, 1), false);
    IO_ROUTINES::IPDBNAM(11, fname, n, files, codes, false);
  }
};

// A code is the file name without directory, extension and leading "pdb". Comment and blank lines
// take no entry, which leaves 3.
TEST_F(Classes, EntryListCodesCommentsAndBlankLines) {
  write_file("pdbent.lib", "# entries\n/data/pdb/pdb1abc.ent\n\n2xyzA.atm\n#/x/pdb9zzz.ent\nab.pdb\n");
  EntryList e;
  e.load("pdbent.lib");
  ASSERT_EQ(e.n, 3);
  EXPECT_EQ(e.codes(1), "1abc ");
  EXPECT_EQ(e.codes(2), "2xyzA");
  EXPECT_EQ(e.codes(3), "ab   ");
  EXPECT_EQ(velk::trimmed(e.files(1)), "/data/pdb/pdb1abc.ent");
  int shortcode = 0;
  for (const auto& l : unit6()) shortcode += l.find("220W> ") != std::string::npos;
  // The one warning belongs to "ab", the only code shorter than 4 characters.
  EXPECT_EQ(shortcode, 1);
  EntryList none;
  none.load("missing.lib");
  EXPECT_EQ(none.n, 0);
}

TEST_F(Classes, EntryListThatGrowsBetweenThePasses) {
  write_file("l.lib", "a/1abc.pdb\n");
  EntryList e;
  IO_ROUTINES::IPDBNAM(11, "l.lib", e.n, e.files, e.codes, true);
  e.files.resize1(1, e.n, false);
  e.codes.resize1(1, e.n, false);
  // The file gains a line after the lists were sized for one entry, so the filling pass meets more
  // than it has room for.
  write_file("l.lib", "a/1abc.pdb\nb/2abc.pdb\n");
  IO_ROUTINES::IPDBNAM(11, "l.lib", e.n, e.files, e.codes, false);
  EXPECT_EQ(e.n, 1);  // never more than the lists hold
  int changed = 0;
  for (const auto& l : unit6()) changed += l.find("219W> ") != std::string::npos;
  EXPECT_GE(changed, 1);
}

TEST_F(Classes, AtomFileByDirectorySearchOrByEntryList) {
  std::filesystem::create_directories("d1");
  std::filesystem::create_directories("d2");
  std::filesystem::create_directories("elsewhere");
  write_file("d2/pdb1abc.ent", "ATOM\n");
  write_file("elsewhere/3def.pdb", "ATOM\n");
  write_file("elsewhere/4ghi.pdb", "ATOM\n");
  write_file("pdbent.lib", "elsewhere/3def.pdb\nelsewhere/4ghi.pdb.Z\n");
  EntryList e;
  e.load("pdbent.lib");
  // PDBNAM takes the entry list from these shared variables and not from an argument.
  PDBNAM_COMMON::NPDBFIL = e.n;
  PDBNAM_COMMON::PDBFIL = e.files;
  PDBNAM_COMMON::PDBLST = e.codes;
  // The notfound result tells where the file came from: 0 for the directory search, -1 for the
  // entry list, 1 for neither.
  struct Case {
    const char* code;
    int notfound;
    const char* name;
  } cases[] = {
      {"1abc", 0, "d2/pdb1abc.ent"},
      {"3defA", -1, "elsewhere/3def.pdb"},  // the list by the first 4 characters
      {"4ghi", -1, "elsewhere/4ghi.pdb"},   // ".Z" dropped: the plain file exists
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    std::string full;
    // Start values that no case expects, so an output left unset fails the checks.
    int notfound = 9;
    bool compressed = true;
    IO_ROUTINES::PDBNAM("d1:d2", c.code, full, notfound, compressed, 0, 0);
    EXPECT_EQ(notfound, c.notfound);
    EXPECT_NE(full.find(c.name), std::string::npos) << full;
    EXPECT_FALSE(compressed);
  }
  std::string full;
  int notfound = 0;
  bool compressed = false;
  IO_ROUTINES::PDBNAM("d1:d2", "9xyz", full, notfound, compressed, 0, 0);
  EXPECT_EQ(notfound, 1);
  EXPECT_EQ(full, "file-not-found");
  int missing = 0;
  for (const auto& l : unit6()) missing += l.find("217E> ") != std::string::npos;
  // Of the four lookups only the last one fails, and only it may write the error.
  EXPECT_EQ(missing, 1);
}

}  // namespace

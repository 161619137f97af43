// Tests of the start-up library readers: each reader's format edge cases,
// its capacity guards, and the project's own library files loading cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "io_test_support.h"
#include "routines/io_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fixed_array.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"

namespace {

using velk::FArray;
using velk_test::write_file;
using namespace RDLIB_ROUTINES;

const std::string kLib = VELK_LIB_DIR;
const std::string kData = std::string(VELK_TEST_DATA) + "/startlibs";

// Each test in its own directory, with the project's residue-type library
// loaded (the readers find residue types by name and code).
class LibReader : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    // A table over its limit is an error (message 223); let errors pass so
    // that what the reader keeps and drops afterwards can be seen.
    IO_ROUTINES::set_control_value(7, 1, 2);
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, kLib + "/restyp.lib");
    mark_ = unit6().size();
  }
  // Messages written since SetUp with this number (any level).
  int count(int number) {
    const std::string n = std::to_string(number);
    int c = 0;
    auto lines = unit6();
    for (std::size_t i = mark_; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      for (const char* lv : {"_> ", "W> ", "E> "}) {
        const std::string key = "_" + n + lv;
        const auto p = l.find(key);
        if (p != std::string::npos && p + key.size() == 14) ++c;
      }
    }
    return c;
  }
  // Warnings or errors since SetUp.
  int problems() {
    int c = 0;
    auto lines = unit6();
    for (std::size_t i = mark_; i < lines.size(); ++i) {
      if (lines[i].size() >= 14 && (lines[i].compare(11, 3, "W> ") == 0 || lines[i].compare(11, 3, "E> ") == 0)) ++c;
    }
    return c;
  }
  std::vector<std::string> messages() {
    auto lines = unit6();
    return {lines.begin() + static_cast<long>(mark_), lines.end()};
  }
  std::size_t mark_ = 0;
};

::testing::AssertionResult near(float a, float b, float tol = 1e-4f) {
  if (std::fabs(a - b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " is not " << b;
}

// ---------------------------------------------------------------------------
// Radii

struct Radii {
  FArray<std::string, 1> names = velk::fixed1<std::string>(170, 4);
  FArray<float, 2> radii = velk::fixed2<float>(170, 11);
  int ntyp = -1, nmod = -1;
  void read(const std::string& f) { RDVDW(11, f, names, radii, ntyp, 170, 11, nmod); }
};

std::string radii_file(int ntypes, int nsets = 2) {
  std::string s = "# comment\n# START:\n " + std::to_string(nsets) + "\n    type  set1  set2\n";
  for (int t = 1; t <= ntypes; ++t) s += "    T" + std::to_string(t % 1000) + std::string(3 - std::to_string(t % 1000).size(), ' ') + "  1.50  2.00\n";
  return s;
}

TEST_F(LibReader, RadiiFixedColumnsImpliedDecimalsAndBlankFields) {
  write_file("r.lib",
             "# START:\n 3\n    type  set1  set2  set3\n"
             "    C     1.70   170  1.7\n"  // no point: two implied decimals
             "    UNDF  1.00  2.00  3.00\n"
             "    O     1.52  1.52  1.52\n");
  Radii r;
  r.read("r.lib");
  EXPECT_EQ(r.ntyp, 3);
  EXPECT_EQ(r.nmod, 3);
  EXPECT_EQ(r.names(2), "UNDF");
  EXPECT_TRUE(near(r.radii(1, 1), 1.70f));
  EXPECT_TRUE(near(r.radii(1, 2), 1.70f));
  EXPECT_TRUE(near(r.radii(1, 3), 1.70f));
  EXPECT_TRUE(near(r.radii(2, 3), 3.0f));
  // A blank radius field, in the middle of the line or where the line ends
  // short, is a radius of 0, without a message; the fields after it are
  // read where they stand.
  const struct {
    const char* line;
    float set1, set2, set3;
  } blanks[] = {
      {"    C     1.70   170\n", 1.70f, 1.70f, 0.0f},
      {"    C     1.70   170      \n", 1.70f, 1.70f, 0.0f},
      {"    C           1.70  1.70\n", 0.0f, 1.70f, 1.70f},
  };
  for (const auto& c : blanks) {
    SCOPED_TRACE(c.line);
    mark_ = unit6().size();
    write_file("blank.lib", std::string("# START:\n 3\n    type  set1  set2  set3\n") + c.line +
                                "    O     1.52  1.52  1.52\n");
    r.radii.fill(9.0f);
    r.read("blank.lib");
    EXPECT_EQ(r.ntyp, 2);
    EXPECT_TRUE(near(r.radii(1, 1), c.set1));
    EXPECT_TRUE(near(r.radii(1, 2), c.set2));
    EXPECT_TRUE(near(r.radii(1, 3), c.set3));
    EXPECT_TRUE(near(r.radii(2, 3), 1.52f));
    EXPECT_EQ(problems(), 0);
  }
  // A radius that does not read stops the run, naming the file and the line.
  write_file("bad.lib", "# START:\n 3\n    type  set1  set2  set3\n    C     1.70  1.7x  1.70\n");
  EXPECT_EXIT(r.read("bad.lib"), ::testing::ExitedWithCode(1), "rdvdw: input error in file .*bad\\.lib: radius");
}

TEST_F(LibReader, RadiiWithoutStartLineReadNothing) {
  write_file("r.lib", "    C     1.70\n");
  Radii r;
  r.read("r.lib");
  EXPECT_EQ(r.ntyp, 0);
}

TEST_F(LibReader, RadiiStopAtTheTypeCapacity) {
  Radii r;
  write_file("r170.lib", radii_file(170));
  r.read("r170.lib");
  EXPECT_EQ(r.ntyp, 170);
  EXPECT_EQ(count(223), 0);
  write_file("r171.lib", radii_file(171));
  r.read("r171.lib");
  EXPECT_EQ(r.ntyp, 170);
  EXPECT_EQ(count(223), 1);
}

TEST_F(LibReader, RadiusSetsBeyondTheTableAndNameLists) {
  std::string c = "    C   ";
  for (int k = 0; k < 12; ++k) c += "  1.70";
  write_file("r.lib", "# START:\n12\nheading\n" + c + "\n");
  Radii r;
  r.read("r.lib");
  EXPECT_EQ(r.nmod, 11);
  EXPECT_EQ(r.ntyp, 1);
  EXPECT_EQ(count(223), 1);
  write_file("p.lib", "3\nPS1 first\nPS2\nPS3\n");
  FArray<std::string, 1> names = velk::fixed1<std::string>(2, 4);
  int n = 0;
  RDPSDLIB(11, "p.lib", names, n, 2);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(names(1), "PS1 ");
  EXPECT_EQ(count(223), 2);
}

TEST_F(LibReader, RadiusScaling) {
  const float radii[] = {1.5f, 2.0f};
  float scaled[2] = {};
  float largest = 0.0f;
  SCALVDW(radii, 2, 0.5f, scaled, largest);
  EXPECT_FLOAT_EQ(scaled[0], 0.75f);
  EXPECT_FLOAT_EQ(scaled[1], 1.0f);
  EXPECT_FLOAT_EQ(largest, 2.0f);
  SCALVDW(radii, 0, 0.5f, scaled, largest);
  EXPECT_FLOAT_EQ(largest, -2.0f);
}

// ---------------------------------------------------------------------------
// Secondary structure

struct SsLib {
  FArray<float, 3> dst = velk::fixed3<float>(11, 11, 5);
  FArray<int, 1> ityp = velk::fixed1<int>(5), nres = velk::fixed1<int>(5);
  FArray<float, 1> cut = velk::fixed1<float>(30);
  int n = -1;
  void read(const std::string& f) { RDSSLIB(11, f, dst, 11, 5, ityp, n, nres, cut); }
};

TEST_F(LibReader, SecondaryStructureEntriesAndFreeFormatRows) {
  write_file("ss.lib",
             "text before\n"
             "ENTRY:  2  4 0.10 0.20 0.30 0.40 0.50 0.60\n"
             "0 1 2 3\n1 0\n1 2\n2 1 0 1\n3 2 1 0\n"  // row 2 over two lines
             "between entries\n"
             "ENTRY:  1  2 0.80  150 1.00 1.00 1.00 1.00\n0 3.8\n3.8 0\n");
  SsLib s;
  s.read("ss.lib");
  ASSERT_EQ(s.n, 2);
  EXPECT_EQ(s.ityp(1), 2);
  EXPECT_EQ(s.nres(1), 4);
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(near(s.cut(k), 0.1f * k));
  EXPECT_EQ(s.dst(2, 1, 1), 1.0f);
  EXPECT_EQ(s.dst(2, 4, 1), 2.0f);
  EXPECT_EQ(s.dst(3, 1, 1), 2.0f);
  EXPECT_EQ(s.dst(4, 1, 1), 3.0f);
  EXPECT_EQ(s.ityp(2), 1);
  EXPECT_TRUE(near(s.cut(7), 0.80f));
  EXPECT_TRUE(near(s.cut(8), 1.50f));
  EXPECT_TRUE(near(s.dst(1, 2, 2), 3.8f));
}

// An entry line that ends after its two counts has six cut-offs of 0.0, and
// one that ends among them 0.0 for those it lacks; the matrix rows follow
// as usual.  A cut-off that does not read still stops the run.
TEST_F(LibReader, SecondaryStructureEntryLinesCutShort) {
  write_file("full.lib", "ENTRY:  1  1 1.00 1.00 1.00 1.00 1.00 1.00\n0\n"
                         "ENTRY:  1  1 1.00 1.00 1.00 1.00 1.00 1.00\n0\n");
  SsLib s;
  s.read("full.lib");
  ASSERT_TRUE(near(s.cut(12), 1.0f));  // the table held cut-offs before
  write_file("cut.lib", "ENTRY:  2  4\n0 1 2 3\n1 0 1 2\n2 1 0 1\n3 2 1 0\nENTRY:  1  1 0.10 0.20\n0\n");
  s.read("cut.lib");
  ASSERT_EQ(s.n, 2);
  EXPECT_EQ(s.ityp(1), 2);
  EXPECT_EQ(s.nres(1), 4);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(s.cut(k), 0.0f) << k;
  EXPECT_EQ(s.dst(4, 1, 1), 3.0f);
  EXPECT_EQ(s.dst(3, 4, 1), 1.0f);
  EXPECT_TRUE(near(s.cut(7), 0.10f));
  EXPECT_TRUE(near(s.cut(8), 0.20f));
  for (int k = 9; k <= 12; ++k) EXPECT_EQ(s.cut(k), 0.0f) << k;
  EXPECT_EQ(problems(), 0);
  write_file("bad.lib", "ENTRY:  2  1 0.10 0.2x\n0\n");
  EXPECT_EXIT(s.read("bad.lib"), ::testing::ExitedWithCode(1), "rdsslib: input error in file .*bad\\.lib: entry line");
}

TEST_F(LibReader, SecondaryStructureCapacities) {
  std::string f;
  for (int e = 1; e <= 6; ++e) f += "ENTRY:  1  1 1.00 1.00 1.00 1.00 1.00 1.00\n0\n";
  f += "";
  write_file("ss6.lib", f + "ENTRY:  2 12 1.00 1.00 1.00 1.00 1.00 1.00\n" + [] {
    std::string rows;
    for (int i = 0; i < 12; ++i) rows += "1 1 1 1 1 1 1 1 1 1 1 1\n";
    return rows;
  }());
  SsLib s;
  s.read("ss6.lib");
  EXPECT_EQ(s.n, 5);
  EXPECT_EQ(count(223), 3);  // entries 6 and 7, and 12 residues above 11
}

// ---------------------------------------------------------------------------
// Statistical table list, feature catalogue, sigma models, residue groups

TEST_F(LibReader, TableListTakesTheThirdAndFourthWords) {
  write_file("mdt.lib", "# a b c d\n1 kind table.mdt bins.lib\n\n1 2 3\n");
  FArray<std::string, 1> files = velk::fixed1<std::string>(20, 256);
  int n = -1;
  RDMDTFIL(11, "mdt.lib", files, 10, n);
  ASSERT_EQ(n, 3);  // the blank line counts
  EXPECT_EQ(velk::trimmed(files(1)), "table.mdt");
  EXPECT_EQ(velk::trimmed(files(2)), "bins.lib");
  EXPECT_EQ(velk::len_trim(files(4)), 0);
  EXPECT_EQ(velk::trimmed(files(5)), "3");
  EXPECT_EQ(velk::len_trim(files(6)), 0);
  std::string many;
  for (int i = 0; i < 11; ++i) many += "a b c d\n";
  write_file("many.lib", many);
  RDMDTFIL(11, "many.lib", files, 10, n);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(count(223), 1);
}

TEST_F(LibReader, FeatureCatalogueReadsExactlyItsGroupNames) {
  write_file("f.lib", "10\n12\n3\n skipped line\n  1  bond\n  2  angle\n  3  dihedral\n  4  not read\n");
  FArray<std::string, 1> names = velk::fixed1<std::string>(35, 40);
  int nm = 0, nf = 0, np = 0;
  RDFEATS(11, "f.lib", names, nm, nf, np, 10, 12, 35);
  EXPECT_EQ(nm, 10);
  EXPECT_EQ(nf, 12);
  EXPECT_EQ(np, 3);
  EXPECT_EQ(velk::trimmed(names(1)), "bond");
  EXPECT_EQ(velk::trimmed(names(3)), "dihedral");
  EXPECT_EQ(velk::len_trim(names(4)), 0);
  write_file("g.lib", "11\n12\n2\nx\n  1  a\n  2  b\n");
  RDFEATS(11, "g.lib", names, nm, nf, np, 10, 12, 35);
  EXPECT_EQ(nm, 10);
  EXPECT_EQ(count(223), 1);
}

TEST_F(LibReader, SigmaModelsAndTheirCountCheck) {
  write_file("m.lib", "# models\n2 3 0.1 0.2 0.3\n2 2 0.1 0.2 0.3\n\n");
  FArray<int, 1> nx = velk::fixed1<int>(8), na = velk::fixed1<int>(8);
  FArray<float, 2> a = velk::fixed2<float>(50, 8);
  int nmod = 0;
  RDAMOD(11, "m.lib", nx, na, a, nmod, 50, 10, 8);
  EXPECT_EQ(nmod, 3);  // the blank line is a model
  EXPECT_EQ(nx(1), 2);
  EXPECT_EQ(na(1), 3);
  EXPECT_TRUE(near(a(3, 1), 0.3f));
  EXPECT_EQ(na(2), 2);  // a word more than announced: reported, kept
  EXPECT_TRUE(near(a(2, 2), 0.2f));
  EXPECT_EQ(count(259), 2);  // the second line and the blank one

  // A line whose count disagrees with its numbers (259) is a model all the
  // same, in its place: the coefficients the line holds are read, one it
  // announces and does not hold is 0 (not what the table held), and the
  // next line is the next model.
  struct Case {
    const char* line;
    int na;
    std::vector<float> coef;
    int reported;
  };
  const Case cases[] = {
      {"2 4 0.1 0.2 0.3", 4, {0.1f, 0.2f, 0.3f, 0.0f}, 1},
      {"2 3 0.1 x 0.3", 3, {0.1f, 0.0f, 0.0f}, 1},
      {"2 3 0.1 0.2", 3, {0.1f, 0.2f, 0.0f}, 1},
      {"2 3 0.1 0.2 0.3", 3, {0.1f, 0.2f, 0.3f}, 0},  // whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    mark_ = unit6().size();
    for (int i = 1; i <= 4; ++i) a(i, 2) = 9.0f;
    write_file("short.lib", std::string("2 3 0.1 0.2 0.3\n") + c.line + "\n1 1 0.7\n");
    RDAMOD(11, "short.lib", nx, na, a, nmod, 50, 10, 8);
    ASSERT_EQ(nmod, 3);
    EXPECT_EQ(count(259), c.reported);
    EXPECT_EQ(nx(2), 2);
    ASSERT_EQ(na(2), c.na);
    for (int i = 1; i <= c.na; ++i) EXPECT_TRUE(near(a(i, 2), c.coef[static_cast<std::size_t>(i - 1)])) << i;
    EXPECT_EQ(na(3), 1);
    EXPECT_TRUE(near(a(1, 3), 0.7f));
  }

  // Counts an integer cannot hold are over the limits, not wrapped.
  std::string big = "3e9 3e9";
  for (int k = 0; k < 50; ++k) big += " 0.1";
  write_file("big.lib", big + "\n");
  RDAMOD(11, "big.lib", nx, na, a, nmod, 50, 10, 8);
  EXPECT_EQ(nmod, 1);
  EXPECT_EQ(nx(1), 10);
  EXPECT_EQ(na(1), 50);
  EXPECT_EQ(count(223), 2);
}

TEST_F(LibReader, ResidueGroups) {
  write_file("g.lib", "# groups\nBEGIN_GROUP\nALA GLY\nSER\nEND_GROUP\nbetween\nBEGIN_GROUP\nLYS ARG\nHIS\n");
  FArray<std::string, 2> grp = velk::fixed2<std::string>(22, 5, 64);
  FArray<int, 1> ncls = velk::fixed1<int>(5);
  int n = 0;
  RDRESGRP(11, "g.lib", grp, 5, 22, n, ncls);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(ncls(1), 2);
  EXPECT_EQ(ncls(2), 2);  // no END_GROUP: the classes run to the end of the file
  EXPECT_EQ(velk::trimmed(grp(1, 2)), "LYS ARG");
  EXPECT_EQ(count(266), 1);
  std::string six;
  for (int g = 0; g < 6; ++g) six += "BEGIN_GROUP\nALA\nEND_GROUP\n";
  write_file("six.lib", six);
  RDRESGRP(11, "six.lib", grp, 5, 22, n, ncls);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(count(223), 1);
}

// ---------------------------------------------------------------------------
// Atom equivalences

TEST_F(LibReader, AtomEquivalencesDropPairsWithADash) {
  std::string f;
  for (int a = 1; a <= 19; ++a) {
    for (int b = a + 1; b <= 20; ++b) {
      if (a == 1 && b == 2) {
        f += "ALA CYS      3\n  N    CA   -\n  N    CA   CB\n";
      } else {
        f += "             1\n  N\n  N\n";
      }
    }
  }
  write_file("e.lib", f);
  FArray<int, 2> n = velk::fixed2<int>(20, 20);
  FArray<std::string, 3> names = velk::fixed3<std::string>(30, 20, 20, 4);
  RDATMEQV(11, "e.lib", 20, 30, n, names);
  EXPECT_EQ(n(1, 2), 2);
  EXPECT_EQ(n(2, 1), 2);
  EXPECT_EQ(names(2, 1, 2), "CA  ");
  EXPECT_EQ(names(2, 2, 1), "CA  ");
  EXPECT_EQ(n(19, 20), 1);
  EXPECT_EQ(n(5, 5), 0);
}

// ---------------------------------------------------------------------------
// Residue dihedral library

struct DihLib {
  FArray<std::string, 1> nam = velk::fixed1<std::string>(9, 4);
  int ndiht = -1, ndihc = -1;
  FArray<int, 1> ndihlib = velk::fixed1<int>(150);
  FArray<std::string, 3> dihlib = velk::fixed3<std::string>(4, 9, 150, 4);
  FArray<int, 2> ndihopt = velk::fixed2<int>(9, 150);
  FArray<float, 3> w = velk::fixed3<float>(4, 9, 150), a = velk::fixed3<float>(4, 9, 150),
                   s = velk::fixed3<float>(4, 9, 150), cls = velk::fixed3<float>(2, 4, 9 * 150);
  void read(const std::string& f, bool keepdeg = false) {
    RDRDIH(11, f, keepdeg, nam, ndiht, ndihc, ndihlib, dihlib, ndihopt, w, a, s, cls, 150, 9, 4);
  }
  float lo(int o, int d, int t) { return cls(1, o, d + 9 * (t - 1)); }
  float hi(int o, int d, int t) { return cls(2, o, d + 9 * (t - 1)); }
};

std::string dih_file(const std::string& names, const std::string& blocks, int nblocks) {
  return "# header\n# START:\n" + names + "\n" + std::to_string(nblocks) + "\n" + blocks;
}

TEST_F(LibReader, DihedralOptimaWeightsAndUnits) {
  write_file("d.lib", dih_file("alpha phi",
                               "ALA 2\n"
                               "-CA CA +CA #CA 2 3 1 60 -60 10 10 0 120 -120 0\n"
                               "-C N CA C 1 1 180 10 150 210\n",
                               1));
  DihLib d;
  d.read("d.lib");
  EXPECT_EQ(d.nam(1), "alph");
  EXPECT_EQ(d.ndiht, 2);
  EXPECT_EQ(d.ndihc, 2);
  EXPECT_EQ(d.ndihlib(1), 2);
  EXPECT_EQ(d.dihlib(4, 1, 1), "#CA ");
  EXPECT_TRUE(near(d.w(1, 1, 1), 0.75f));
  EXPECT_TRUE(near(d.w(2, 1, 1), 0.25f));
  EXPECT_EQ(count(265), 1);  // 3 + 1
  EXPECT_TRUE(near(d.a(1, 2, 1), 3.14159f));
  EXPECT_TRUE(near(d.s(1, 2, 1), 0.174533f));
  EXPECT_TRUE(near(d.lo(1, 2, 1), 2.61799f));
  EXPECT_TRUE(near(d.hi(1, 2, 1), 3.66519f));  // not wrapped
  for (int o = 2; o <= 4; ++o) {
    EXPECT_EQ(d.w(o, 2, 1), 0.0f);
    EXPECT_EQ(d.a(o, 2, 1), -999.0f);
  }
  EXPECT_EQ(count(263), 1);
  EXPECT_EQ(count(242), 0);
}

TEST_F(LibReader, DihedralChecks) {
  struct Case {
    const char* name;
    std::string file;
    int message;
    int times;
  } cases[] = {
      {"mean outside its class", dih_file("phi", "ALA 1\nN CA C +N 1 1 60 10 90 150\n", 1), 223, 1},
      {"no optima: zero sum", dih_file("phi", "ALA 1\nN CA C +N 0\n", 1), 264, 1},
      {"word count", dih_file("phi", "ALA 1\nN CA C +N 1 1 60 10 0 120 extra\n", 1), 250, 1},
      {"residue line of three words", dih_file("phi", "ALA 1 x\nN CA C +N 1 1 60 10 0 120\n", 1), 259, 1},
      {"unknown residue", dih_file("phi", "XYZ 1\nN CA C +N 1 1 60 10 0 120\n", 1), 260, 1},
      {"names and dihedrals disagree", dih_file("a b c d e f g", "ALA 1\nN CA C +N 1 1 60 10 0 120\n", 1), 242, 1},
      {"blocks missing", dih_file("phi", "ALA 1\nN CA C +N 1 1 60 10 0 120\n", 2), 261, 1},
      {"four optima", dih_file("phi", "ALA 1\nN CA C +N 4 1 1 1 1 1 2 3 4 5 5 5 5 0 9 0 9 0 9 0 9\n", 1), 223, 1},
      {"no start line", "phi\n1\n", 258, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mark_ = unit6().size();
    write_file("d.lib", c.file);
    DihLib d;
    d.read("d.lib");
    EXPECT_EQ(count(c.message), c.times);
  }
}

// A dihedral line whose words do not match its count of optima (250) is
// used all the same: each value takes its word by the count's positions,
// and a value whose word is missing or does not read stays as it was.
TEST_F(LibReader, DihedralLinesShortOfWordsAreUsed) {
  struct Case {
    const char* row;
    int nopt;
    float w1, w2, mean1, dev1, lo1, hi1;
    int reported;
  };
  constexpr float kWas = 77.0f;  // what every slot held before the read
  const Case cases[] = {
      {"N CA C +N 1 1 60 10 0", 1, 1.0f, 0.0f, 60.0f, 10.0f, 0.0f, kWas, 1},
      {"N CA C +N 2 3 1", 2, 0.75f, 0.25f, kWas, kWas, kWas, kWas, 1},
      {"N CA C +N 1 1 60 x 0 120", 1, 1.0f, 0.0f, 60.0f, kWas, 0.0f, 120.0f, 1},
      {"N CA C +N 1 1 60 10 0 120", 1, 1.0f, 0.0f, 60.0f, 10.0f, 0.0f, 120.0f, 0},  // whole
      // A count of optima that does not read is 0: no optimum is kept,
      // whether or not the line's word count gives it away.
      {"N CA C +N x 1 60 10 0 120", 0, 0.0f, 0.0f, -999.0f, -999.0f, kWas, kWas, 1},
      {"N CA C +N x", 0, 0.0f, 0.0f, -999.0f, -999.0f, kWas, kWas, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    mark_ = unit6().size();
    DihLib d;
    for (int o = 1; o <= 4; ++o) {
      d.w(o, 1, 1) = d.a(o, 1, 1) = d.s(o, 1, 1) = kWas;
      d.cls(1, o, 1) = d.cls(2, o, 1) = kWas;
    }
    write_file("d.lib", dih_file("phi", std::string("ALA 1\n") + c.row + "\n", 1));
    d.read("d.lib", true);
    EXPECT_EQ(count(250), c.reported);
    EXPECT_EQ(d.ndihopt(1, 1), c.nopt);
    EXPECT_EQ(d.dihlib(4, 1, 1), "+N  ");
    EXPECT_TRUE(near(d.w(1, 1, 1), c.w1));
    EXPECT_TRUE(near(d.w(2, 1, 1), c.w2));
    EXPECT_TRUE(near(d.a(1, 1, 1), c.mean1));
    EXPECT_TRUE(near(d.s(1, 1, 1), c.dev1));
    EXPECT_TRUE(near(d.lo(1, 1, 1), c.lo1));
    EXPECT_TRUE(near(d.hi(1, 1, 1), c.hi1));
    EXPECT_EQ(count(263), 1);  // the file is read to its end
  }
}

TEST_F(LibReader, DihedralSlotsAndCapacities) {
  write_file("d.lib", dih_file("phi", "ALA 1\nN CA C +N 0\n", 1));
  DihLib d;
  d.read("d.lib");
  EXPECT_EQ(d.ndihopt(1, 1), 0);
  for (int o = 1; o <= 4; ++o) {
    EXPECT_EQ(d.w(o, 1, 1), 0.0f);
    EXPECT_EQ(d.a(o, 1, 1), -999.0f);
    EXPECT_EQ(d.s(o, 1, 1), -999.0f);
  }
  EXPECT_EQ(count(265), 1);
  // Four optima: three are kept and slot 4 stays empty.
  write_file("d4.lib", dih_file("phi", "GLY 1\nN CA C +N 4 1 1 1 1 10 20 30 40 5 5 5 5 0 90 0 90 0 90 0 90\n", 1));
  d.read("d4.lib");
  EXPECT_EQ(d.ndihopt(1, 6), 3);
  EXPECT_EQ(d.ndihc, 3);
  EXPECT_TRUE(near(d.w(3, 1, 6), 1.0f / 3.0f));
  EXPECT_EQ(d.a(4, 1, 6), -999.0f);
  // Ten dihedrals of a residue: nine kept, the tenth read and dropped.
  std::string ten = "CYS 10\n";
  for (int i = 0; i < 10; ++i) ten += "N CA C +N 1 1 60 10 0 120\n";
  write_file("d10.lib", dih_file("a b c d e f g h i", ten + "SER 1\nN CA CB OG 1 1 60 10 0 120\n", 2));
  d.read("d10.lib");
  EXPECT_EQ(d.ndihlib(2), 9);
  EXPECT_EQ(d.ndiht, 9);
  EXPECT_EQ(d.ndihlib(16), 1);  // the next block is still in step
}

TEST_F(LibReader, WeightNormalisation) {
  float w[3] = {1.0f, 1.0f, 2.0f};
  WGHNORM(w, 3, 1, 2);
  EXPECT_FLOAT_EQ(w[2], 0.5f);
  EXPECT_EQ(count(265), 1);
  float z[2] = {0.0f, 0.0f};
  WGHNORM(z, 2, 1, 2);  // nothing to normalise: left as it is
  EXPECT_EQ(z[0], 0.0f);
  EXPECT_FALSE(std::isnan(z[1]));
  EXPECT_EQ(count(264), 1);
  float ok[2] = {0.6f, 0.4f};
  mark_ = unit6().size();
  WGHNORM(ok, 2, 1, 2);
  EXPECT_EQ(problems(), 0);
}

// ---------------------------------------------------------------------------
// Main-chain class map, class parameters and weights

std::string map_block(const std::string& res, char fill, const std::string& first_line = "") {
  std::string b = "RESIDUE " + res + "\nheading\n";
  for (int i = 1; i <= 36; ++i) {
    std::string row(36, fill);
    if (i == 1 && !first_line.empty()) row.replace(0, first_line.size(), first_line);
    b += "  " + row + "\n";
  }
  return b;
}

struct Map {
  FArray<int, 3> map = velk::fixed3<int>(21, 36, 36);
  int n2 = -1;
  std::string letters = std::string(64, ' ');
  void read(const std::string& f) { RDWILMOT(11, f, map, n2, letters, 21); }
};

TEST_F(LibReader, ClassMapCells) {
  const char* names[] = {"ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS", "ILE", "LYS", "LEU",
                         "MET", "ASN", "PRO", "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR"};
  std::string f = "ABCDE\ncomment\n" + map_block("ALA", 'A', "CX ");
  for (int t = 1; t < 20; ++t) f += map_block(names[t], 'B');
  write_file("map.lib", f);
  Map m;
  m.read("map.lib");
  EXPECT_EQ(m.n2, 5);
  EXPECT_EQ(m.map(1, 1, 1), 3);  // C
  EXPECT_EQ(m.map(1, 2, 1), 0);  // X
  EXPECT_EQ(m.map(1, 3, 1), 0);  // blank: no class
  EXPECT_EQ(m.map(1, 4, 1), 1);
  EXPECT_EQ(m.map(20, 36, 36), 2);
  EXPECT_EQ(count(271), 2);
  EXPECT_EQ(count(272), 0);
  EXPECT_EQ(count(274), 1);
}

TEST_F(LibReader, ClassMapBlockCountAndUnknownResidue) {
  std::string f = "AB\n";
  for (int t = 1; t <= 18; ++t) f += map_block("ALA", 'A');
  f += map_block("XYZ", 'B');
  write_file("map.lib", f);
  Map m;
  m.read("map.lib");
  EXPECT_EQ(count(272), 1);  // 19 blocks
  EXPECT_EQ(count(255), 1);
  EXPECT_EQ(m.map(1, 1, 1), 1);  // the unknown block is stored nowhere
}

struct Classes {
  FArray<float, 3> a = velk::fixed3<float>(2, 6, 150), s = velk::fixed3<float>(2, 6, 150);
  FArray<float, 2> r = velk::fixed2<float>(6, 150);
  int n = -1;
  void read(const std::string& f) { RDCLASS(11, f, a, s, r, n, 6, 150, false); }
};

TEST_F(LibReader, ClassParameters) {
  write_file("c.lib", "text\n# START:\n2 2\nALA\n270 -60\n-40 140\n20 10\n10 10\n1.0 0.99\nXYZ\n0 0\n0 0\n1 1\n1 1\n0 0\n");
  Classes c;
  c.read("c.lib");
  EXPECT_EQ(c.n, 2);
  EXPECT_TRUE(near(c.a(1, 1, 1), -1.5708f));  // 270 wraps
  EXPECT_TRUE(near(c.a(2, 2, 1), 2.44346f));
  EXPECT_TRUE(near(c.s(1, 1, 1), 0.349066f));
  EXPECT_EQ(c.a(1, 3, 1), -999.0f);
  EXPECT_EQ(c.a(1, 1, 2), -999.0f);
  EXPECT_EQ(count(256), 1);  // 1.0, not 0.99
  EXPECT_EQ(count(255), 1);
  EXPECT_EQ(count(257), 1);
}

TEST_F(LibReader, ClassWeights) {
  write_file("w1.lib", "# START:\n3\nALA 1 1 2\nGLY 0.2 0.3 0.5 extra\n");
  FArray<float, 2> w1 = velk::fixed2<float>(6, 150);
  int n = 0;
  RDRWGH1(11, w1, 6, 21, n, "w1.lib");
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(near(w1(1, 1), 0.25f));
  EXPECT_TRUE(near(w1(3, 1), 0.5f));
  EXPECT_TRUE(near(w1(3, 6), 0.5f));  // stored despite the extra word
  EXPECT_EQ(count(265), 1);
  EXPECT_EQ(count(259), 1);

  write_file("w2.lib", "# START:\n2\nALA GLY 0.5 0.5\nALA 7 0.5 0.5\n");
  FArray<float, 3> w2 = velk::fixed3<float>(6, 21, 21);
  RDRWGH2(11, w2, 6, 21, n, "w2.lib");
  EXPECT_EQ(n, 2);
  EXPECT_TRUE(near(w2(2, 1, 6), 0.5f));
  EXPECT_EQ(count(260), 1);

  write_file("w0.lib", "no start line\n");
  RDRWGH1(11, w1, 6, 21, n, "w0.lib");
  EXPECT_EQ(count(258), 1);
  EXPECT_EQ(count(261), 1);

  // A line whose word count disagrees (259), or with a weight that does not
  // read (259 too), is used: the weights read as far as they go, the
  // others stay as they were (0.25, 0.25, 0.5 from the first line), and the
  // entry is normalised.
  struct Case {
    const char* line;
    float w1, w2, w3;
    int reported;
  };
  const Case cases[] = {
      {"ALA 0.5 0.5", 1.0f / 3, 1.0f / 3, 1.0f / 3, 1},
      {"ALA 1 x 1", 1.0f / 2.25f, 0.25f / 2.25f, 1.0f / 2.25f, 1},
      {"ALA 1 1 1 1", 1.0f / 3, 1.0f / 3, 1.0f / 3, 1},
      {"ALA 0.2 0.3 0.5", 0.2f, 0.3f, 0.5f, 0},  // whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    mark_ = unit6().size();
    write_file("ws.lib", std::string("# START:\n3\nALA 1 1 2\n") + c.line + "\n");
    RDRWGH1(11, w1, 6, 21, n, "ws.lib");
    EXPECT_EQ(count(259), c.reported);
    EXPECT_TRUE(near(w1(1, 1), c.w1));
    EXPECT_TRUE(near(w1(2, 1), c.w2));
    EXPECT_TRUE(near(w1(3, 1), c.w3));
  }

  write_file("w7.lib", "# START:\n7\nALA 1 1 1 1 1 1 1\n");
  RDRWGH1(11, w1, 6, 21, n, "w7.lib");
  EXPECT_EQ(n, 6);  // kept to the table
  EXPECT_EQ(count(223), 1);
}

// ---------------------------------------------------------------------------
// Residue score matrices

struct Matrix {
  FArray<float, 2> t = velk::fixed2<float>(150, 150);
  float kind = 0.0f;
  void read(const std::string& f, int n = 150) { RDRRWGHT(11, f, t, n, kind); }
};

TEST_F(LibReader, ScoreMatrixHeadersAndGapRow) {
  Matrix m;
  write_file("s.mat", "#SIMILARITY\n# comment\nAC\n11 -4\n-4 9\n");
  m.read("s.mat");
  EXPECT_EQ(m.kind, -1.0f);
  EXPECT_EQ(m.t(1, 2), -4.0f);
  EXPECT_EQ(m.t(21, 1), -4.0f);  // gap pairs: the smallest similarity
  EXPECT_EQ(m.t(3, 21), -4.0f);
  EXPECT_EQ(m.t(21, 21), 11.0f);
  EXPECT_EQ(m.t(3, 3), 0.0f);
  write_file("d.mat", "#distance\nAC\n0 2\n3 0\n");
  m.read("d.mat");
  EXPECT_EQ(m.kind, 1.0f);
  EXPECT_EQ(m.t(1, 2), 2.0f);
  EXPECT_EQ(m.t(2, 1), 3.0f);  // rows are not assumed symmetric
  EXPECT_EQ(m.t(21, 5), 3.0f);
  EXPECT_EQ(m.t(21, 21), 0.0f);
  write_file("g.mat", "#DISTANCE\nA-\n0 1\n1 5\n");
  m.read("g.mat");
  EXPECT_EQ(m.t(21, 21), 5.0f);  // the file's own gap row
  EXPECT_EQ(m.t(2, 21), 0.0f);
  mark_ = unit6().size();
  write_file("x.mat", "#SIMILARITY MATRIX\nA\n1\n");
  m.kind = 7.0f;
  m.read("x.mat");
  EXPECT_EQ(count(267), 1);
  EXPECT_EQ(m.kind, 7.0f);
}

TEST_F(LibReader, ScoreMatrixCodesAndRows) {
  Matrix m;
  write_file("c.mat", "#DISTANCE\nA1C\n0 9 1\n9 9 9\n1 9 0\n");
  m.read("c.mat");
  EXPECT_EQ(count(269), 1);
  EXPECT_EQ(m.t(1, 2), 1.0f);  // the "1" column is dropped
  std::string codes = "ACDEFGHIKLMNPQRSTVWY-";
  std::string f = "#DISTANCE\n" + codes + "\n";
  for (int r = 0; r < 21; ++r) f += "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
  write_file("big.mat", f);
  Matrix small;
  small.t = velk::fixed2<float>(20, 20);
  small.read("big.mat", 20);
  EXPECT_EQ(count(223), 2);  // 21 columns, and the gap code beyond 20
  write_file("short.mat", "#DISTANCE\nAC\n0 1\n");
  m.read("short.mat");
  EXPECT_EQ(count(892), 1);
  EXPECT_EQ(m.t(1, 2), 1.0f);  // the rows read so far stay
  EXPECT_EQ(m.t(21, 1), 0.0f);  // no gap step
}

// A value that does not read, an empty one, one beyond single precision or
// rows cut short: an error naming the file and the line, and no gap row
// built on a half-read table.  The same file whole reads without a word.
TEST_F(LibReader, ScoreMatrixRowsThatDoNotReadAreErrors) {
  struct Case {
    const char* rows;
    int line;
    const char* problem;
  };
  const Case cases[] = {
      {"4 -1 0\n-1 5 -3\n0 -3 6\n", 0, ""},
      {"4 -1 0\n-1 5 -3O\n0 -3 6\n", 5, "value 3: -3O"},
      {"4 -1 0\n-1 5\n-3\n0 -3 6x\n", 7, "value 3: 6x"},  // a row over two lines
      {"4 -1 0\n-1 5 -3\n0 1e999 6\n", 6, "value 2: 1e999"},
      {"4 -1 0\n-1,,-3\n0 -3 6\n", 5, "value 2: (empty)"},
      {"4 -1 0\n-1 5 -3\n", 5, "end of file after 2 of 3 rows"},
      {"4 -1 0\n-1 5 -3\n0 -3\n", 6, "end of file after 2 of 3 rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    mark_ = unit6().size();
    IO_ROUTINES::set_control_value(8, 1, 0);
    write_file("m.mat", std::string("#SIMILARITY\n# rows\nACD\n") + c.rows);
    Matrix m;
    m.read("m.mat");
    if (c.line == 0) {
      EXPECT_EQ(problems(), 0);
      EXPECT_EQ(m.t(21, 21), 6.0f);
      continue;
    }
    EXPECT_EQ(count(892), 1);
    EXPECT_GT(IO_ROUTINES::control_value(8, 1), 0);
    EXPECT_EQ(m.t(21, 21), 0.0f);  // no gap step
    const auto lines = messages();
    const std::string want = velk::fmt_I(c.line, 8) + " m.mat " + c.problem;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.size() >= want.size() && l.compare(l.size() - want.size(), want.size(), want) == 0;
    })) << want;
  }
  IO_ROUTINES::set_control_value(8, 1, 0);
}

TEST_F(LibReader, ZalignMatricesAndBackgroundFrequencies) {
  Matrix m;
  write_file("g.mat", "#GENERALIZED RESIDUE DISTANCE\nAC\nALA01 CYS01\nA1 C1\n0 1\n1 0\n");
  RDRRWGHT_AZ(11, "g.mat", m.t, 2, m.kind);
  EXPECT_EQ(m.kind, 1.0f);  // codes without a place: nothing stored
  EXPECT_EQ(count(267), 0);
  write_file("p.mat", "#SIMILARITY\nAC\n1 2\n3 4\n");
  RDRRWGHT_AZ(11, "p.mat", m.t, 150, m.kind);
  EXPECT_EQ(m.t(2, 1), 3.0f);
  std::vector<float> f(20, -1.0f);
  write_file("bg.txt", "title\nACD\n0.1 0.2\n0.3\n");
  RDBKGRND(11, "bg.txt", f);
  EXPECT_FLOAT_EQ(f[0], 0.1f);
  EXPECT_FLOAT_EQ(f[2], 0.3f);  // D
  EXPECT_EQ(f[3], -1.0f);       // not on the code line
  EXPECT_EQ(count(892), 0);
  // Values that end early or do not read: the file is not used at all.
  for (const char* values : {"0.5 0.5\n", "0.5 x 0.5\n", "0.5,,0.5\n"}) {
    std::vector<float> g(20, -1.0f);
    write_file("bg2.txt", std::string("title\nACD\n") + values);
    RDBKGRND(11, "bg2.txt", g);
    EXPECT_EQ(g[0], -1.0f) << values;
    EXPECT_EQ(g[2], -1.0f) << values;
  }
  EXPECT_EQ(count(892), 3);
}

TEST_F(LibReader, PairCoefficients) {
  FArray<float, 2> c12 = velk::fixed2<float>(2, 2), c6 = velk::fixed2<float>(2, 2);
  const float r[] = {1.0f, 2.0f}, p[] = {1.0f, 2.0f}, e[] = {4.0f, 8.0f};
  GETLNRD(0.0f, r, p, e, c12, c6, 2);
  EXPECT_EQ(c6(1, 2), 0.0f);  // f = 0: untouched
  GETLNRD(1.0f, r, p, e, c12, c6, 2);
  const float c = 1.0f * 1.0f * 2.5174497e-33f * 6.022045e23f * 3162.2776f / (0.5f + 0.5f);
  EXPECT_TRUE(near(c6(1, 1), c, 1e-9f));
  EXPECT_TRUE(near(c12(1, 1), 0.5f * c * 64.0f, 1e-7f));
  FArray<float, 2> ta = velk::fixed2<float>(2, 2), tb = velk::fixed2<float>(2, 2);
  const float a[] = {1.0f, 2.0f}, b[] = {-999.0f, 1.0f};
  LNRDIJ(2.0f, a, b, 2, ta, tb);
  EXPECT_TRUE(near(ta(1, 2), 2.0f * 4.1868f / 2.0f));
  EXPECT_TRUE(near(tb(2, 2), 4.1868f / 2.0f));
}

// The heavy-atom radius set (set 3, the one the examples' heavy-atom models
// use), scaled by the RADII_FACTOR of the modelling protocol's last
// minimisation, is the soft-sphere contact distance of two atoms in the
// model written.  It must keep carbon and sulphur contacts
// out of a steric overlap (0.4 A or more inside the sum of the elements'
// van der Waals radii: C 1.70, N 1.55, O 1.52, S 1.80 A), above all the
// main-chain O against a carbon, while hydrogen-bonded N/O pairs can still
// come to 2.8 A.
TEST_F(LibReader, HeavyAtomRadiiKeepContactsOutOfOverlap) {
  Radii r;
  r.read(kLib + "/radii.lib");
  const std::string job = velk_test::read_file(kLib + "/model_protocol.top");
  const auto at = job.rfind("RADII_FACTOR = ");  // the final minimisation's
  ASSERT_NE(at, std::string::npos);
  const float factor = std::stof(job.substr(at + 15));
  auto radius = [&](const std::string& type) {
    for (int t = 1; t <= r.ntyp; ++t)
      if (velk::trimmed(r.names(t)) == type) return r.radii(t, 3);
    ADD_FAILURE() << "no atom type " << type;
    return 0.0f;
  };
  auto vdw = [](char element) {
    switch (element) {
      case 'C': return 1.70f;
      case 'N': return 1.55f;
      case 'O': return 1.52f;
      default: return 1.80f;  // S
    }
  };
  // Type pairs of the twenty residues' heavy atoms and their elements:
  // carbonyl and side-chain O, amide and amine N against every kind of
  // carbon (CH, CH2, CH3, aromatic, carbonyl), carbon-carbon and sulphur
  // contacts.
  struct Pair {
    const char *a, *b;
    char ea, eb;
  };
  const Pair apart[] = {
      {"O", "C", 'O', 'C'},      {"O", "CT1", 'O', 'C'},   {"O", "CT2", 'O', 'C'},   {"O", "CT3", 'O', 'C'},
      {"O", "CA", 'O', 'C'},     {"O", "CP1", 'O', 'C'},   {"OC", "CC", 'O', 'C'},   {"OH1", "CT3", 'O', 'C'},
      {"NH1", "C", 'N', 'C'},    {"NH1", "CT1", 'N', 'C'}, {"NH3", "CT2", 'N', 'C'}, {"NC2", "CA", 'N', 'C'},
      {"C", "C", 'C', 'C'},      {"CA", "CA", 'C', 'C'},   {"CT3", "CT3", 'C', 'C'}, {"CT2", "CA", 'C', 'C'},
      {"S", "CT3", 'S', 'C'},    {"SM", "O", 'S', 'O'},    {"S", "NH1", 'S', 'N'},   {"CPH1", "CY", 'C', 'C'},
  };
  for (const Pair& p : apart) {
    const float contact = factor * (radius(p.a) + radius(p.b));
    EXPECT_GE(contact, vdw(p.ea) + vdw(p.eb) - 0.4f) << p.a << "-" << p.b << ": " << contact << " A";
  }
  const Pair hbond[] = {{"O", "NH1", 'O', 'N'}, {"OC", "NH3", 'O', 'N'}, {"OH1", "O", 'O', 'O'}, {"O", "NC2", 'O', 'N'}};
  for (const Pair& p : hbond) {
    const float contact = factor * (radius(p.a) + radius(p.b));
    EXPECT_LE(contact, 2.8f) << p.a << "-" << p.b << ": " << contact << " A";
  }
}

// ---------------------------------------------------------------------------
// The project's own libraries load without a warning

TEST_F(LibReader, ProjectLibrariesLoadCleanly) {
  Radii r, r14;
  r.read(kLib + "/radii.lib");
  r14.read(kLib + "/radii14.lib");
  EXPECT_GT(r.ntyp, 90);
  EXPECT_EQ(r.ntyp, r14.ntyp);
  EXPECT_EQ(r.nmod, 6);  // one radius set per topology model of models.lib
  EXPECT_EQ(r.names(r.ntyp), "UNDF");
  for (int t = 1; t <= r.ntyp; ++t) EXPECT_EQ(r.names(t), r14.names(t));

  DihLib d;
  d.read(kLib + "/resdih.lib");
  EXPECT_EQ(d.ndiht, 9);
  EXPECT_EQ(d.ndihlib(15), 9);  // arginine: chi1 to chi5
  EXPECT_EQ(d.ndihlib(6), 4);   // glycine
  EXPECT_TRUE(near(d.a(1, 4, 1), 3.14159f));  // omega trans
  EXPECT_EQ(d.a(2, 4, 1), 0.0f);              // cis exactly 0

  Map m;
  m.read(kLib + "/mnchdef.lib");
  Classes c;
  c.read(kLib + "/mnch.lib");
  EXPECT_EQ(c.n, m.n2);
  EXPECT_NE(m.letters.find('A'), std::string::npos);
  EXPECT_NE(m.letters.find('B'), std::string::npos);
  EXPECT_NE(m.letters.find('P'), std::string::npos);
  FArray<float, 2> w1 = velk::fixed2<float>(6, 150);
  FArray<float, 3> w2 = velk::fixed3<float>(6, 21, 21), w3 = velk::fixed3<float>(6, 21, 21);
  int n = 0;
  RDRWGH1(11, w1, 6, 21, n, kLib + "/mnch1.lib");
  EXPECT_EQ(n, m.n2);
  RDRWGH2(11, w2, 6, 21, n, kLib + "/mnch2.lib");
  EXPECT_EQ(n, m.n2);
  RDRWGH2(11, w3, 6, 21, n, kLib + "/mnch3.lib");
  EXPECT_EQ(n, m.n2);

  Matrix dist, sim;
  dist.read(kLib + "/rrdist.mat");
  EXPECT_EQ(dist.kind, 1.0f);
  EXPECT_EQ(dist.t(1, 1), 0.0f);
  sim.read(kLib + "/blosum62.mat");
  EXPECT_EQ(sim.kind, -1.0f);
  EXPECT_EQ(sim.t(19, 19), 11.0f);  // W-W

  SsLib s;
  s.read(kLib + "/sstruc.lib");
  EXPECT_EQ(s.n, 2);
  FArray<std::string, 1> names = velk::fixed1<std::string>(35, 40);
  int nm = 0, nf = 0, np = 0;
  RDFEATS(11, kLib + "/feats.lib", names, nm, nf, np, 10, 12, 35);
  EXPECT_EQ(np, 35);
  EXPECT_EQ(nm, 10);
  EXPECT_EQ(nf, 12);
  FArray<int, 2> neq = velk::fixed2<int>(20, 20);
  FArray<std::string, 3> eq = velk::fixed3<std::string>(30, 20, 20, 4);
  RDATMEQV(11, kLib + "/atmeqv.lib", 20, 30, neq, eq);
  EXPECT_EQ(neq(1, 6), 4);  // ALA-GLY: main chain only
  EXPECT_EQ(neq(5, 20), 11);  // PHE-TYR: main chain, CB and the ring
  FArray<int, 1> nx = velk::fixed1<int>(8), na = velk::fixed1<int>(8);
  FArray<float, 2> a = velk::fixed2<float>(50, 8);
  int nmod = 0;
  RDAMOD(11, kLib + "/modprm.lib", nx, na, a, nmod, 50, 10, 8);
  EXPECT_EQ(nmod, 7);
  FArray<std::string, 2> grp = velk::fixed2<std::string>(22, 5, 64);
  FArray<int, 1> ncls = velk::fixed1<int>(5);
  int ngrp = 0;
  RDRESGRP(11, kLib + "/resgrp.lib", grp, 5, 22, ngrp, ncls);
  EXPECT_EQ(ngrp, 3);
  FArray<std::string, 1> files = velk::fixed1<std::string>(20, 256);
  int nfiles = -1;
  RDMDTFIL(11, kLib + "/mdt.lib", files, 10, nfiles);
  // One line per template-derived kind, table then bin library.
  EXPECT_EQ(nfiles, 9);
  EXPECT_EQ(velk::trimmed(files(1)), "${VELK_LIB}/mdt_phi.mdt");
  EXPECT_EQ(velk::trimmed(files(18)), "${VELK_LIB}/mdt_bins.lib");

  EXPECT_EQ(problems(), 0) << [&] {
    std::string all;
    for (const auto& l : messages()) all += l + "\n";
    return all;
  }();
}

}  // namespace

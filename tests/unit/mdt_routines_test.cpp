// Tests of the statistical tables: the bin library, table file and ini
// readers on small fixture files, the table check, bins and table
// addressing, the feature indices on a small alignment, the odometer steps,
// the shipped tables at the start of a restraint kind, and a table written
// by the project's tool, read back and looked up.
#include "routines/mdt_routines.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "commands/template_restraints_module.h"
#include "definitions/align_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/mdt_rd_common.h"
#include "definitions/mem_common.h"
#include "definitions/model_common.h"
#include "definitions/resgrp_common.h"
#include "definitions/restr_common.h"
#include "definitions/residues_common.h"
#include "definitions/residues_constants.h"
#include "io_test_support.h"
#include "routines/alloc_routines.h"
#include "routines/check_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "structdata_test_support.h"
#include "support/fixed_array.h"
#include "support/fixed_text.h"
#include "support/process.h"

namespace {

using velk::FArray;
using velk_test::write_file;
using namespace MDT_ROUTINES;
namespace T = MDT_MDT_COMMON;
namespace R = MDT_RD_COMMON;

const std::string kLib = VELK_LIB_DIR;

class Mdt : public velk_test::IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    // Errors are counted here, not obeyed.
    IO_ROUTINES::set_control_value(7, 1, 99);
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, kLib + "/restyp.lib");
    setenv("VELK_LIB", kLib.c_str(), 1);
    mark_ = unit6().size();
  }
  // Messages of this number since SetUp.
  int count(int number) {
    const std::string n = "_" + std::to_string(number);
    int c = 0;
    auto lines = unit6();
    for (std::size_t i = mark_; i < lines.size(); ++i)
      if (lines[i].size() >= 14 && lines[i].compare(11 - n.size(), n.size(), n) == 0) ++c;
    return c;
  }
  // Warnings and errors since SetUp.
  std::string problems() {
    std::string all;
    auto lines = unit6();
    for (std::size_t i = mark_; i < lines.size(); ++i)
      if (lines[i].size() >= 14 && (lines[i].compare(11, 3, "W> ") == 0 || lines[i].compare(11, 3, "E> ") == 0))
        all += lines[i] + "\n";
    return all;
  }
  std::size_t mark_ = 0;

  // The bin library arrays of a fresh read.
  FArray<int, 1> ndimen = velk::fixed1<int>(78), ndecpl = velk::fixed1<int>(78), itsymb = velk::fixed1<int>(78);
  FArray<std::string, 2> symb1 = velk::fixed2<std::string>(37, 78, 5), symb2 = velk::fixed2<std::string>(37, 78, 5);
  FArray<std::string, 1> featnam = velk::fixed1<std::string>(78, 50);
  FArray<float, 2> rang1 = velk::fixed2<float>(37, 78), rang2 = velk::fixed2<float>(37, 78);
  bool read_bins(const std::string& text, int groups = 6, int nmnch = 5) {
    write_file("bins.lib", text);
    return RDBIN(11, "bins.lib", ndimen, 78, 37, symb1, symb2, featnam, rang1, rang2, ndecpl, itsymb, groups, nmnch,
                 "ABPLE");
  }

  // The start-up libraries the set-up relies on.
  void load_startup_libraries() {
    using namespace DIHLIB_COMMON;
    RDLIB_ROUTINES::RDRDIH(11, kLib + "/resdih.lib", false, DIHNAM, NDIHT, NDIHC, NDIHLIB, DIHLIB, NDIHOPT, WDIHLIB,
                           ADIHLIB, SDIHLIB, DIHCLS, RESIDUES_CONSTANTS::MRESTYP, RESIDUES_CONSTANTS::MDIHTYP,
                           RESIDUES_CONSTANTS::MDIHOPT);
    RDLIB_ROUTINES::RDRESGRP(11, kLib + "/resgrp.lib", RESGRP_COMMON::RESGRP, RESIDUES_CONSTANTS::MRESGRP,
                             RESIDUES_CONSTANTS::MRESCLS, RESGRP_COMMON::NRESGRP, RESGRP_COMMON::NRESCLS);
    RDLIB_ROUTINES::RDWILMOT(11, kLib + "/mnchdef.lib", T::IWILMOT, T::NMNCH2, T::MNCHCLS,
                             RESIDUES_CONSTANTS::MWRESTYP);
    T::INIFILE = velk::fit(kLib + "/mdt.ini", 256);
    mark_ = unit6().size();
  }
};

// ---------------------------------------------------------------------------
// Bin library

struct BinCase {
  const char* what;
  std::string text;
  bool ok;
  int message;                                                   // expected message number, 0 for none
  int f;                                                         // feature checked
  int nb;                                                        // its bins
  std::vector<std::tuple<int, float, float>> ranges;             // bin, lower, upper
  std::vector<std::tuple<int, std::string, std::string>> texts;  // bin, lower text, upper text
  int ndec = -1;
};

TEST_F(Mdt, BinLibraryRecords) {
  const std::vector<BinCase> cases = {
      {"no bins: name and counts, then the next record",
       "FEATURE 7\nseven\n0 0\nFEATURE 8\neight\n3 0\n",
       true,
       0,
       8,
       3,
       {{1, 0.0f, 1.0f}, {2, 1.0f, 2.0f}},
       {}},
      {"symbol type 0",
       "FEATURE 9\nnine\n5 0\n",
       true,
       0,
       9,
       5,
       {{1, 0.0f, 1.0f}, {4, 3.0f, 4.0f}},
       {{1, "1    ", "1    "}, {4, "4    ", "4    "}, {5, "U    ", "U    "}}},
      {"symbol type 3 in degrees",
       "FEATURE 10\nten\n13 3\n-180 30\n",
       true,
       0,
       10,
       13,
       {{1, -180.0f, -150.0f}, {12, 150.0f, 180.0f}},
       {{13, "U    ", "U    "}},
       0},
      {"symbol type 3, fine step", "FEATURE 10\nten\n5 3\n0 0.05\n", true, 0, 10, 5, {{2, 0.05f, 0.1f}}, {}, 2},
      {"symbol type 2: limits read, the undefined bin repeats the last",
       "FEATURE 12\ntwelve\n3 2\n  0.0  1.5          low       high\n  1.5  "
       "4.0          mid       top\n"
       "  x  y              undef     undef\n",
       true,
       0,
       12,
       3,
       {{1, 0.0f, 1.5f}, {2, 1.5f, 4.0f}, {3, 1.5f, 4.0f}},
       {{1, "low  ", "high "}, {3, "undef", "undef"}}},
      {"feature outside 1..78 is skipped", "FEATURE 99\nbad\n3 0\nFEATURE 11\neleven\n4 0\n", true, 413, 11, 4, {}, {}},
      {"more than 37 bins is skipped", "FEATURE 14\nfourteen\n40 0\n", true, 223, 14, 0, {}, {}},
      {"the file ends inside a record", "FEATURE 16\nsixteen\n3 2\n  0.0 1.0\n", false, 270, 16, 3, {}, {}},
      {"an empty value is no 0", "FEATURE 16\nsixteen\n3 2\n  0.0,,1.0\n", false, 270, 16, 3, {}, {}},
      {"END stops the reading", "FEATURE 17\nseventeen\n2 0\nEND\nFEATURE 18\nx\n9 0\n", true, 0, 18, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mark_ = unit6().size();
    for (int f = 1; f <= 78; ++f) ndimen(f) = ndecpl(f) = 0;
    EXPECT_EQ(read_bins(c.text), c.ok);
    EXPECT_EQ(ndimen(c.f), c.nb);
    for (auto [b, lo, hi] : c.ranges) {
      EXPECT_FLOAT_EQ(rang1(b, c.f), lo) << "bin " << b;
      EXPECT_FLOAT_EQ(rang2(b, c.f), hi) << "bin " << b;
    }
    for (const auto& [b, s1, s2] : c.texts) {
      EXPECT_EQ(symb1(b, c.f), s1) << "bin " << b;
      EXPECT_EQ(symb2(b, c.f), s2) << "bin " << b;
    }
    if (c.ndec >= 0) {
      EXPECT_EQ(ndecpl(c.f), c.ndec);
    }
    if (c.message != 0) {
      EXPECT_EQ(count(c.message), 1);
    } else {
      EXPECT_EQ(problems(), "");
    }
  }
}

TEST_F(Mdt, BinLibraryBuiltInFeatures) {
  // Whatever the file says, the residue-type, residue-group and
  // main-chain class features take their bins from the libraries.
  ASSERT_TRUE(read_bins("FEATURE 43\nclass\n2 0\nFEATURE 71\ngroup\n2 0\n", 6, 5));
  EXPECT_EQ(ndimen(43), 6);
  EXPECT_EQ(ndimen(44), 6);
  EXPECT_EQ(symb1(3, 43), "P    ");
  EXPECT_FLOAT_EQ(rang1(5, 44), 4.0f);
  EXPECT_EQ(ndimen(71), 7);
  EXPECT_EQ(symb1(6, 72), "6    ");
  EXPECT_EQ(symb1(1, 1), "A    ");
  EXPECT_EQ(symb1(22, 69), "u    ");
}

TEST_F(Mdt, ValueToBinTakesTheFirstClosedRange) {
  const float lo[] = {0.0f, 1.0f}, hi[] = {1.0f, 2.0f};
  struct {
    float x;
    int bin;
  } const cases[] = {{0.0f, 1}, {1.0f, 1}, {1.5f, 2}, {2.0f, 2}, {2.5f, 3}, {-0.1f, 3}, {std::nanf(""), 3}};
  for (auto c : cases) {
    mark_ = unit6().size();
    EXPECT_EQ(ICLSBIN(c.x, lo, hi, 2), c.bin) << c.x;
    EXPECT_EQ(count(412), c.bin == 3 ? 1 : 0) << c.x;
  }
}

// ---------------------------------------------------------------------------
// Table file

std::string table_text(const std::vector<std::pair<int, int>>& feats, const std::vector<std::array<int, 3>>& ranges,
                       const std::vector<float>& values, const std::string& program = "test",
                       const std::string& check = "      12.0", int nvalues = -1) {
  std::string s = "OUTPUT OF PROGRAM: " + program + "\n\n  #  FEATURE NBINS NAME\n";
  char buf[200];
  int n = 0;
  for (auto [f, nb] : feats) {
    std::snprintf(buf, sizeof buf, "%6d%6d%6d %-10s%-50s\n", ++n, f, nb, "", "feature");
    s += buf;
  }
  s += "\n  # ISTART   IEND  ISTEP  NBINS\n";
  n = 0;
  for (auto r : ranges) {
    std::snprintf(buf, sizeof buf, "%6d%7d%7d%7d\n", ++n, r[0], r[1], r[2]);
    s += buf;
  }
  s += "\nNumber of alignments                                 3\n";
  s += "Number of proteins                                    4\n";
  s += "Number of proteins in alignments                      4\n";
  s += "Number of data points                              12.0\n";
  s += "Number of data points (check)                " + check + "\n\n";
  std::snprintf(buf, sizeof buf, "MDT TABLE START:%9d\n", nvalues < 0 ? static_cast<int>(values.size()) : nvalues);
  s += buf;
  for (float v : values) {
    std::snprintf(buf, sizeof buf, "%.6f\n", v);
    s += buf;
  }
  s += "MDT TABLE END: PDF\n";
  return s;
}

struct TableRead {
  FArray<float, 1> rmdt = velk::fixed1<float>(70000);
  FArray<int, 1> ndmen2 = velk::fixed1<int>(16), ifeat2 = velk::fixed1<int>(16);
  FArray<int, 1> i1 = velk::fixed1<int>(16), i2 = velk::fixed1<int>(16), id = velk::fixed1<int>(16);
  FArray<std::string, 1> names = velk::fixed1<std::string>(16, 50);
  int nfeat2 = 0, nelms2 = 0, nalns = 0, nprots = 0, naprots = 0;
  float points = 0.0f;
  bool pdf = false;
  bool read(const std::string& file, const std::string& form = "formatted") {
    return RDMDT(11, file, rmdt, ndmen2, ifeat2, nfeat2, nelms2, 70000, 16, pdf, i1, i2, id, form, nalns, nprots,
                 naprots, points, names);
  }
};

TEST_F(Mdt, TableFiles) {
  const std::vector<float> six = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    int message;
    int nelms2;
    float value2;  // RMDT(2) afterwards
  };
  std::vector<std::pair<int, int>> seventeen;
  for (int k = 1; k <= 17; ++k) seventeen.push_back({k, 2});
  const std::vector<std::pair<int, int>> two = {{1, 3}, {2, 2}};
  const std::vector<std::array<int, 3>> bins = {{1, 3, 1}, {1, 2, 1}};
  std::string cut = table_text(two, bins, {0.9f, 0.9f}, "test", "      12.0", 6);
  cut = cut.substr(0, cut.find("MDT TABLE END"));
  std::string bad = table_text(two, bins, six);
  bad.replace(bad.find("0.300000"), 8, "0.3x0000");
  std::string nan = table_text(two, bins, six);
  nan.replace(nan.find("0.400000"), 8, "nan");
  const std::vector<Case> cases = {
      {"a table of two features", table_text(two, bins, six), true, 0, 6, 0.2f},
      {"a table that carries no values is uniform over the last feature's bins",
       table_text(two, bins, {}, "FAKE test", "      12.0", 6), true, 954, 6, 0.5f},
      {"the file ends inside the values", cut, false, 953, 6, 0.9f},
      {"more than 16 features", table_text(seventeen, {}, {}), false, 223, 0, -1.0f},
      {"no feature list: nothing of an earlier table stands", "MDT TABLE START:        2\n0.5\n0.5\n", false, 270, 0,
       0.5f},
      {"a check value that differs", table_text(two, bins, six, "test", "      11.0"), true, 415, 6, 0.2f},
      {"a value that does not read ends the table as a cut file does", bad, false, 953, 6, 0.2f},
      {"a value \"nan\" likewise", nan, false, 953, 6, 0.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mark_ = unit6().size();
    TableRead t;
    t.rmdt(2) = -1.0f;
    write_file("t.mdt", c.text);
    EXPECT_EQ(t.read("t.mdt"), c.ok);
    if (c.message != 0) {
      EXPECT_EQ(count(c.message), 1);
    } else {
      EXPECT_EQ(problems(), "");
    }
    if (c.nelms2 > 0) {
      EXPECT_EQ(t.nelms2, c.nelms2);
    }
    EXPECT_FLOAT_EQ(t.rmdt(2), c.value2);
    if (c.ok) {
      EXPECT_EQ(t.nfeat2, 2);
      EXPECT_EQ(t.ifeat2(2), 2);
      EXPECT_EQ(t.ndmen2(1), 3);
      EXPECT_EQ(t.nalns, 3);
      EXPECT_FLOAT_EQ(t.points, 12.0f);
      EXPECT_TRUE(t.pdf);
      EXPECT_EQ(velk::trimmed(t.names(1)), "feature");
    }
  }
}

TEST_F(Mdt, UnformattedTableReadsLikeTheTextForm) {
  // Sequential records framed by their 4-byte lengths.
  std::string bytes;
  auto record = [&](const std::string& body) {
    const std::int32_t n = static_cast<std::int32_t>(body.size());
    bytes.append(reinterpret_cast<const char*>(&n), 4);
    bytes += body;
    bytes.append(reinterpret_cast<const char*>(&n), 4);
  };
  auto w = [](auto... v) {
    std::string s;
    ((s.append(reinterpret_cast<const char*>(&v), 4)), ...);
    return s;
  };
  record(w(std::int32_t{0}));
  record(w(std::int32_t{2}));
  record(w(std::int32_t{1}, std::int32_t{1}, std::int32_t{3}) + velk::fit("first", 50));
  record(w(std::int32_t{2}, std::int32_t{2}, std::int32_t{2}) + velk::fit("second", 50));
  record(w(std::int32_t{1}, std::int32_t{1}, std::int32_t{3}, std::int32_t{1}));
  record(w(std::int32_t{2}, std::int32_t{1}, std::int32_t{2}, std::int32_t{1}));
  record(w(std::int32_t{3}, std::int32_t{4}, std::int32_t{4}, 12.0f, 12.0f));
  record(w(std::int32_t{6}));
  record(w(0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f));
  record(w(std::int32_t{-1}));
  write_file("t.unf", bytes);
  TableRead t;
  ASSERT_TRUE(t.read("t.unf", "UNFORMATTED"));
  EXPECT_EQ(t.nfeat2, 2);
  EXPECT_EQ(t.nelms2, 6);
  EXPECT_FLOAT_EQ(t.rmdt(6), 0.6f);
  EXPECT_EQ(velk::trimmed(t.names(2)), "second");
  EXPECT_TRUE(t.pdf);
  // Cut inside the values: refused.
  write_file("cut.unf", bytes.substr(0, bytes.size() - 20));
  TableRead u;
  EXPECT_FALSE(u.read("cut.unf", "UNFORMATTED"));
  // A length beyond the end of the file (a text table read as unformatted
  // begins with one of 2e9 bytes): refused without sizing a buffer by it.
  for (const std::string& damaged : {std::string("MDT TABLE START: 6\n"), bytes.substr(0, 8) + "\xff\xff\xff\x7f"}) {
    write_file("damaged.unf", damaged);
    TableRead d;
    EXPECT_FALSE(d.read("damaged.unf", "UNFORMATTED"));
  }
}

// ---------------------------------------------------------------------------
// Check, strides, addressing

TEST_F(Mdt, CheckDerivesStridesAndRepairsTheBinsInUse) {
  FArray<int, 1> nd2 = velk::fixed1<int>(16), nd = velk::fixed1<int>(78), if1 = velk::fixed1<int>(16),
                 if2 = velk::fixed1<int>(16), np = velk::fixed1<int>(16), indi = velk::fixed1<int>(16),
                 st = velk::fixed1<int>(16), en = velk::fixed1<int>(16), sp = velk::fixed1<int>(16),
                 nbins = velk::fixed1<int>(16), nbinm = velk::fixed1<int>(16), i1 = velk::fixed1<int>(16),
                 i2 = velk::fixed1<int>(16), id = velk::fixed1<int>(16);
  const int f[3] = {1, 3, 5}, n[3] = {22, 11, 37};
  for (int i = 1; i <= 3; ++i) {
    if1(i) = if2(i) = f[i - 1];
    nd2(i) = nd(f[i - 1]) = n[i - 1];
    i1(i) = 1;
    i2(i) = n[i - 1];
    id(i) = 1;
    st(i) = i1(i);
    en(i) = i2(i);
    sp(i) = 1;
  }
  int nelems = 8954;
  EXPECT_TRUE(ICHKMDT(nd2, nd, if1, if2, np, 3, 3, nelems, 8954, 78, indi, st, en, sp, nbins, nbinm, i1, i2, id, 16));
  EXPECT_EQ(np(1), 1);
  EXPECT_EQ(np(2), 22);
  EXPECT_EQ(np(3), 242);
  EXPECT_EQ(nelems, 8954);
  EXPECT_EQ(problems(), "");
  // Position of a bin vector: first feature fastest.
  const int ind[3] = {2, 3, 4};
  EXPECT_EQ(INDMDT(ind, np, 3, indi, i1, id), 1 + 1 + 2 * 22 + 3 * 242);

  // A first bin in use off the grid of a table of step 3 goes back to its
  // first bin; a size other than the file's values makes the table unusable.
  id(2) = 3;
  st(2) = 2;
  sp(2) = 3;
  EXPECT_FALSE(ICHKMDT(nd2, nd, if1, if2, np, 3, 3, nelems, 8954, 78, indi, st, en, sp, nbins, nbinm, i1, i2, id, 16));
  EXPECT_EQ(st(2), 1);
  EXPECT_EQ(count(406), 1);
  EXPECT_EQ(count(410), 1);
  // A table whose bins the library counts differently.
  mark_ = unit6().size();
  id(2) = 1;
  nd(3) = 12;
  EXPECT_FALSE(ICHKMDT(nd2, nd, if1, if2, np, 3, 3, nelems, 8954, 78, indi, st, en, sp, nbins, nbinm, i1, i2, id, 16));
  EXPECT_EQ(count(223), 1);
  // A file feature the table lacks.
  mark_ = unit6().size();
  if2(3) = 7;
  EXPECT_FALSE(ICHKMDT(nd2, nd, if1, if2, np, 3, 3, nelems, 8954, 78, indi, st, en, sp, nbins, nbinm, i1, i2, id, 16));
  EXPECT_EQ(count(411), 1);
}

TEST_F(Mdt, RequirementsSymmetryAndProteinsCompared) {
  FArray<bool, 1> readin = velk::fixed1<bool>(14);
  FArray<int, 1> ndat = velk::fixed1<int>(78), ifeat = velk::fixed1<int>(16), ires = velk::fixed1<int>(78),
                 isym = velk::fixed1<int>(78), known = velk::fixed1<int>(78);
  FArray<int, 2> idat = velk::fixed2<int>(14, 78);
  ndat(3) = 2;
  idat(1, 3) = 1;
  idat(2, 3) = 13;
  struct {
    std::vector<int> categories;
    int nprotcmp;
  } const cases[] = {{{1, 2}, 2}, {{1, 2, 4}, 3}, {{4}, 1}, {{3}, 2}, {{2, 5}, 3}, {{1}, 1}};
  for (const auto& c : cases) {
    const int nf = static_cast<int>(c.categories.size());
    for (int i = 1; i <= nf; ++i) {
      ifeat(i) = i + 2;
      known(i + 2) = c.categories[static_cast<std::size_t>(i - 1)];
    }
    int nresfeat = 0, nprot = 0;
    bool sym = false;
    IRDDATA(readin, nf, ndat, ifeat, idat, ires, isym, nresfeat, sym, 1, known, nprot, 78, 14);
    EXPECT_EQ(nprot, c.nprotcmp) << c.categories.size();
    EXPECT_TRUE(readin(1) && readin(13) && !readin(3));
    EXPECT_TRUE(sym);
  }
  // One asymmetric feature makes the table asymmetric, unless the setting
  // says otherwise.
  isym(3) = 1;
  int nresfeat = 0, nprot = 0;
  bool sym = true;
  IRDDATA(readin, 1, ndat, ifeat, idat, ires, isym, nresfeat, sym, 1, known, nprot, 78, 14);
  EXPECT_FALSE(sym);
  IRDDATA(readin, 1, ndat, ifeat, idat, ires, isym, nresfeat, sym, 3, known, nprot, 78, 14);
  EXPECT_TRUE(sym);
}

TEST(MdtSteps, OdometerAndCombinations) {
  int ind[2] = {1, 1};
  const int low[2] = {1, 1}, high[2] = {2, 3}, step[2] = {1, 1};
  std::vector<std::pair<int, int>> seen;
  while (ROLL_IND(ind, low, high, step, 2) == 0) seen.push_back({ind[0], ind[1]});
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}));
  EXPECT_EQ(ind[0], 2);  // exhausted: position 1 unchanged, the rest at LOW
  EXPECT_EQ(ind[1], 1);
  EXPECT_EQ(ROLL_IND(ind, low, high, step, 0), -1);

  int c[2] = {0, 0};
  EXPECT_EQ(ROLL2_IND(c, 2, 4, true), -1);
  seen.clear();
  while (ROLL2_IND(c, 2, 4, false) == 0) seen.push_back({c[0], c[1]});
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}));
}

TEST(MdtSteps, WeightSplit) {
  float w1 = 0, w2 = 0;
  WEIGHTS(2.0f, 3, 6.0f, w1, w2);
  EXPECT_FLOAT_EQ(w1, 0.5f);
  EXPECT_FLOAT_EQ(w2, 0.5f);
  WEIGHTS(0.0f, 3, 6.0f, w1, w2);
  EXPECT_FLOAT_EQ(w1, 0.0f);
}

// ---------------------------------------------------------------------------
// Feature indices on a small alignment

class MdtIndices : public Mdt {
 protected:
  static constexpr int kRes = 12, kSeq = 3;
  void SetUp() override {
    Mdt::SetUp();
    ALLOC_ROUTINES::AMAXSEQ(0, kSeq, kRes, 40);
    ALLOC_ROUTINES::AMAXRES(0, kRes, kSeq, 9, 4, 50);
    namespace AL = ALIGN_COMMON;
    // Entries 1 and 2 over 8 positions; 0 is a gap.
    //   position   1 2 3 4 5 6 7 8
    //   entry 1    1 2 - 3 4 5 6 -
    //   entry 2    1 2 3 4 - - 5 6
    const int e1[8] = {1, 2, 0, 3, 4, 5, 6, 0}, e2[8] = {1, 2, 3, 4, 0, 0, 5, 6};
    AL::NALN = 8;
    for (int p = 1; p <= 8; ++p) {
      AL::IALN(p, 1) = e1[p - 1];
      AL::IALN(p, 2) = e2[p - 1];
      if (e1[p - 1]) AL::INVALN(e1[p - 1], 1) = p;
      if (e2[p - 1]) AL::INVALN(e2[p - 1], 2) = p;
    }
    AL::NRESN(1) = 6;
    AL::NRESN(2) = 6;
    for (int r = 1; r <= 6; ++r) AL::IRESTYPN(r, 1) = AL::IRESTYPN(r, 2) = r;
    AL::IRESTYPN(6, 2) = 21;  // the gap type stands where a residue should
    for (int f = 1; f <= 78; ++f) T::NDIMEN(f) = 22;
    T::NDIMEN(51) = 4;
    for (int b = 1; b <= 3; ++b) {
      T::RANG1(b, 51) = static_cast<float>(b - 1);
      T::RANG2(b, 51) = static_cast<float>(b);
    }
    for (int i = 1; i <= 16; ++i) {
      T::I1MDT(i) = 1;
      T::I2MDT(i) = 22;
    }
  }
};

TEST_F(MdtIndices, GapDistance) {
  // Forward from position 1: 1 and 2 paired, 3 one-sided: 2; backward: 1.
  struct {
    int p, gap;
  } const cases[] = {{1, 1}, {2, 1}, {3, 0}, {4, 1}, {7, 1}, {8, 0}};
  for (auto c : cases) EXPECT_EQ(IGAP(c.p, 1, 2, 8), c.gap) << c.p;
  // Positions where both entries have gaps do not end a run.
  ALIGN_COMMON::IALN(3, 2) = 0;
  EXPECT_EQ(IGAP(2, 1, 2, 8), 2);
}

TEST_F(MdtIndices, FeatureIndicesStopAtTheFirstIndexOutsideTheTable) {
  FArray<int, 1> ifeat = velk::fixed1<int>(16);
  ifeat(1) = 1;
  ifeat(2) = 2;
  ifeat(3) = 51;
  int ind[3] = {0, 0, 0}, status = 9;
  // Residue types at a position and the residue separation.
  INDICES(status, 3, ifeat, ind, {.IP1 = 1, .IP2 = 2, .IR1 = 2, .IR2 = 2, .JR1 = 4, .IPOS = 2}, 2, 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ind[0], 2);
  EXPECT_EQ(ind[1], 2);
  EXPECT_EQ(ind[2],
            2);  // separation 2 lies on the limit of [1, 2] and [2, 3]: the lower bin
  // A gap of entry 1 gives the gap type; the gap type in a residue gives
  // the undefined bin with message 402.
  INDICES(status, 2, ifeat, ind, {.IP1 = 1, .IP2 = 2, .IPOS = 3}, 2, 1);
  EXPECT_EQ(ind[0], RESIDUES_COMMON::IGAPTYP);
  INDICES(status, 2, ifeat, ind, {.IP1 = 1, .IP2 = 2, .IPOS = 8}, 2, 1);
  EXPECT_EQ(ind[1], 22);
  EXPECT_EQ(count(402), 1);
  // Second residue absent: the undefined bin.
  INDICES(status, 3, ifeat, ind, {.IP1 = 1, .IP2 = 2, .IR1 = 0, .JR1 = 0, .IPOS = 1}, 2, 1);
  EXPECT_EQ(ind[2], 4);
  // Out of range at position 1: positions 2 and 3 are not computed.
  T::I2MDT(1) = 1;
  ind[1] = ind[2] = -7;
  INDICES(status, 3, ifeat, ind, {.IP1 = 1, .IP2 = 2, .IR1 = 2, .JR1 = 4, .IPOS = 2}, 2, 1);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(ind[1], -7);
  EXPECT_EQ(ind[2], -7);
  // A feature without an index rule is refused with its number.
  ifeat(1) = 31;
  T::I2MDT(1) = 22;
  INDICES(status, 1, ifeat, ind, {.IP1 = 1, .IP2 = 2, .IPOS = 1}, 2, 1);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(count(955), 1);
}

// ---------------------------------------------------------------------------
// The set-up with the shipped files

struct Kind {
  int kind;
  std::string table;
  int classes;  // classes of the dependent feature in use
};

const std::vector<Kind> kKinds = {{1, "phi", 2},  {2, "psi", 2},  {3, "omega", 2}, {4, "chi1", 3}, {5, "chi2", 3},
                                  {6, "chi3", 3}, {7, "chi4", 3}, {8, "chi5", 3},  {9, "mnch", 5}};

TEST_F(Mdt, ShippedTablesLoadAndPassTheKindCheck) {
  load_startup_libraries();
  ASSERT_EQ(problems(), "");
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.table);
    mark_ = unit6().size();
    ASSERT_TRUE(INITUSEMDT(11, kLib + "/mdt_" + k.table + ".mdt", kLib + "/mdt_bins.lib", "CA", "CA", 1));
    EXPECT_EQ(T::NFEAT, 4);
    EXPECT_EQ(T::NBINX, k.classes);
    EXPECT_EQ(T::NPROTCMP, 2);
    EXPECT_TRUE(T::READIN(1) && T::READIN(13));  // structures and dihedral angles
    // Two entries: one template and the model.
    CHECK_ROUTINES::CHK_RSR_MDT(k.kind, T::NPROTCMP, 2, T::NBINX, DIHLIB_COMMON::NDIHC, T::NMNCH2, "mdtrsr", 50);
    EXPECT_EQ(problems(), "");
    // Every row of every cell sums to 1 over the classes in use.
    const int stride = R::NBINM(1) * R::NBINM(2) * R::NBINM(3);
    for (int p = 1; p <= stride; ++p) {
      float s = 0.0f;
      for (int c = 0; c < T::NBINX; ++c) s += T::RMDT(p + c * stride);
      ASSERT_NEAR(s, 1.0f, 1e-4f) << "cell " << p;
    }
  }
  // Without a template the kind check reports a table that compares two
  // proteins.
  CHECK_ROUTINES::CHK_RSR_MDT(1, T::NPROTCMP, 1, T::NBINX, DIHLIB_COMMON::NDIHC, T::NMNCH2, "mdtrsr", 50);
  EXPECT_EQ(count(386), 1);
}

TEST_F(Mdt, KindsWithoutTablesOrCodesEndAfterTheirMessage) {
  load_startup_libraries();
  T::N_MDTFILES = 2;
  T::MDTFILES(1) = velk::fit(kLib + "/mdt_phi.mdt", 256);
  T::MDTFILES(2) = velk::fit(kLib + "/mdt_bins.lib", 256);
  T::MDTFILES(3) = velk::fit("missing.mdt", 256);
  T::MDTFILES(4) = velk::fit(kLib + "/mdt_bins.lib", 256);
  MODEL_COMMON::NRES = 0;
  MODEL_COMMON::NATM = 0;
  ALLOC_ROUTINES::AMAXSEQ(0, 2, 10, 40);
  const int slot0 = MDT_DAT_COMMON::NATMN(1);
  EXPECT_EQ(PREPARE_TEMPLATE_STATISTICS(1, 0, {}), 1);
  EXPECT_EQ(count(584), 1);
  EXPECT_EQ(MDT_DAT_COMMON::NATMN(1), slot0);
  EXPECT_EQ(PREPARE_TEMPLATE_STATISTICS(4, 2, {}),
            1);  // no list line for kind 4
  EXPECT_EQ(count(957), 1);
  EXPECT_EQ(PREPARE_TEMPLATE_STATISTICS(2, 2, {}),
            1);  // the table cannot be opened
  T::N_MDTFILES = 0;
}

TEST_F(Mdt, TablesWithFeaturesWithoutRulesAreRefused) {
  load_startup_libraries();
  write_file("bins.lib", "FEATURE 31\nno rule\n3 0\nFEATURE 2\ntype\n22 0\nFEATURE 1\ntype\n22 0\n");
  // Feature 31 has no index rule; feature 1 of precalculation type 6 (set
  // in a copy of the ini file) has no precalculation rule.
  std::string ini = velk_test::read_file(kLib + "/mdt.ini");
  const std::string type5 = " 1 residue type, protein 1\n0 5 1 1 0";
  ini.replace(ini.find(type5), type5.size(), " 1 residue type, protein 1\n0 6 1 1 0");
  write_file("type6.ini", ini);
  struct {
    std::string ini;
    int f;
  } const cases[] = {{kLib + "/mdt.ini", 31}, {"type6.ini", 1}};
  for (const auto& c : cases) {
    mark_ = unit6().size();
    T::INIFILE = velk::fit(c.ini, 256);
    write_file("t.mdt", table_text({{2, 22}, {c.f, c.f == 1 ? 22 : 3}}, {{1, 22, 1}, {1, c.f == 1 ? 22 : 3, 1}},
                                   std::vector<float>(c.f == 1 ? 484 : 66, 0.5f)));
    EXPECT_FALSE(INITUSEMDT(11, "t.mdt", "bins.lib", "CA", "CA", 1)) << c.f;
    EXPECT_EQ(count(955), 1) << c.f;
    EXPECT_NE(unit6().back().find(std::to_string(c.f)), std::string::npos) << unit6().back();
  }
  T::INIFILE = velk::fit(kLib + "/mdt.ini", 256);
}

// ---------------------------------------------------------------------------
// A table written by the project's tool, read back and looked up

TEST_F(Mdt, ToolTableReadsBackAndLooksUpTheAnalyticCell) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  load_startup_libraries();
  const std::string tool = kLib + "/../tools/make_mdt_tables.py";
  std::filesystem::create_directory("out");
  ASSERT_EQ(velk::process::run({"/usr/bin/python3", tool, kLib, "--out", "out"}), 0);
  ASSERT_TRUE(INITUSEMDT(11, "out/mdt_phi.mdt", "out/mdt_bins.lib", "CA", "CA", 1));
  EXPECT_EQ(problems(), "");

  // Template residue 1 of entry 1 in phi class 1, target residue of type
  // 1 at the same position, identity bin 5 (40-50%).
  namespace AL = ALIGN_COMMON;
  namespace M = MDT_DAT_COMMON;
  ALLOC_ROUTINES::AMAXSEQ(0, 2, 5, 40);
  ALLOC_ROUTINES::AMAXRES(0, 5, 2, 9, 4, 50);
  AL::NALN = 1;
  AL::IALN(1, 1) = AL::IALN(1, 2) = 1;
  AL::NRESN(1) = AL::NRESN(2) = 1;
  AL::IRESTYPN(1, 1) = 3;
  AL::IRESTYPN(1, 2) = 1;
  M::IDIHC(1, 2, 1) = 1;
  M::IGLBSIM(1, 2) = 5;
  std::vector<int> ind(16, 0);
  int status = 9;
  INDICES(status, T::NFEAT - 1, T::IFEAT, ind, {.IP1 = 1, .IP2 = 2, .IR1 = 1, .IR2 = 1, .IPOS = 1}, 2, 1);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ind[0], 1);
  EXPECT_EQ(ind[1], 1);
  EXPECT_EQ(ind[2], 5);
  const float lambda = 0.9f * (1.0f - std::exp(-3.0f * 0.45f));
  const float w1 = DIHLIB_COMMON::WDIHLIB(1, 2, 1), w2 = DIHLIB_COMMON::WDIHLIB(2, 2, 1);
  for (int c = 1; c <= 2; ++c) {
    ind[3] = c;
    const int p = INDMDT(ind, T::NPRODP, T::NFEAT, T::INDI, T::I1MDT, T::IDMDT);
    ASSERT_GE(p, 1);
    ASSERT_LE(p, T::NELEMS);
    const float expect = (c == 1 ? lambda : 0.0f) + (1.0f - lambda) * (c == 1 ? w1 : w2) / (w1 + w2);
    EXPECT_NEAR(T::RMDT(p), expect, 2e-4f) << "class " << c;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Precalculation and identity

namespace {

class MdtPrecalc : public Mdt {
 protected:
  static constexpr int kRes = 80;
  void SetUp() override {
    Mdt::SetUp();
    ALLOC_ROUTINES::AMAXSEQ(0, 3, kRes, 40);
    ALLOC_ROUTINES::AMAXRES(0, kRes, 3, 9, 4, 50);
    T::NFEAT = 0;
  }
  // One table feature f of precalculation type t with the given bins.
  void feature(int i, int f, int t, std::vector<std::pair<float, float>> bins) {
    T::NFEAT = std::max(T::NFEAT, i);
    T::IFEAT(i) = f;
    T::IDATFEAT(f) = t;
    T::NDIMEN(f) = static_cast<int>(bins.size()) + 1;
    for (std::size_t b = 0; b < bins.size(); ++b) {
      T::RANG1(static_cast<int>(b) + 1, f) = bins[b].first;
      T::RANG2(static_cast<int>(b) + 1, f) = bins[b].second;
    }
  }
};

TEST_F(MdtPrecalc, DistanceTypeFromTheTwoWords) {
  load_startup_libraries();
  struct {
    const char *w1, *w2;
    int type;
  } const cases[] = {
      {"CA", "CB", 1},       {"SDCH", "MNCH", 1}, {"SDCH_MNCH", "MNCH_SDCH", 3}, {"SDCH_ALL", "ALL_SDCH", 4},
      {"SDCH", "xSDCHx", 2}, {"sdch", "sdch", 1}};
  for (auto c : cases) {
    ASSERT_TRUE(INITMDTDAT(11, kLib + "/mdt_bins.lib", c.w1, c.w2, 1));
    EXPECT_EQ(T::IDSTYP1, c.type) << c.w1 << " " << c.w2;
  }
}

TEST_F(MdtPrecalc, ClassesBinsAndResolutionOncePerTypeAndTemplate) {
  load_startup_libraries();
  namespace AL = ALIGN_COMMON;
  namespace M = MDT_DAT_COMMON;
  // Two templates of serines; chi1 classes of the library: 0..120,
  // 120..240, -120..0.
  AL::NRESN(1) = 3;
  AL::NRESN(2) = 2;
  for (int r = 1; r <= 3; ++r) AL::IRESTYPN(r, 1) = AL::IRESTYPN(r, 2) = 16;
  const float chi1[3] = {60.0f, 180.0f, -60.0f};
  for (int r = 1; r <= 3; ++r) M::DIH(r, 5, 1) = chi1[r - 1];
  M::DIH(1, 5, 2) = M::DIH(2, 5, 2) = -999.0f;
  M::DIH(1, 2, 1) = 60.0f;  // phi
  AL::RESOL(1) = -1.0f;
  AL::RESOL(2) = -0.999f;
  feature(1, 18, 18, {});                               // chi1 class of protein 1
  feature(2, 7, 3, {{-180.0f, 0.0f}, {0.0f, 180.0f}});  // phi bins
  feature(3, 8, 3, {{-180.0f, 180.0f}});                // same type, other bins
  feature(4, 35, 8, {{0.0f, 1.0f}, {1.0f, 2.0f}});      // resolution
  PRECALC(2, 3, "CA", "CA");
  EXPECT_EQ(M::IDIHC(1, 5, 1), 1);
  EXPECT_EQ(M::IDIHC(2, 5, 1), 2);
  EXPECT_EQ(M::IDIHC(3, 5, 1), 3);
  EXPECT_EQ(M::IDIHC(1, 5, 2), DIHLIB_COMMON::NDIHC + 1);  // undefined angle
  EXPECT_EQ(M::IDIH(1, 2, 1), 2);                          // the first feature's bins
  EXPECT_FLOAT_EQ(AL::RESOL(1), 0.45f);
  EXPECT_EQ(M::IRESOL(1), 1);
  EXPECT_FLOAT_EQ(AL::RESOL(2), -0.999f);
  EXPECT_EQ(M::IRESOL(2), 3);
}

TEST_F(MdtPrecalc, IdentityOverTheShorterSequence) {
  namespace AL = ALIGN_COMMON;
  namespace M = MDT_DAT_COMMON;
  // Entries of 50 and 80 residues with 40 identical aligned positions, and
  // an entry without residues.
  AL::NALN = 80;
  for (int p = 1; p <= 80; ++p) {
    AL::CALN(p, 1) = p <= 50 ? (p <= 40 ? "A" : "C") : "-";
    AL::CALN(p, 2) = p <= 40 ? "A" : "G";
    AL::CALN(p, 3) = "-";
  }
  AL::NRESN(1) = 50;
  AL::NRESN(2) = 80;
  AL::NRESN(3) = 0;
  const float lo[10] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
  const float hi[10] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
  IDBIN(3, lo, hi, 10);
  EXPECT_FLOAT_EQ(M::FRACTGLSIM(1, 2), 0.8f);
  EXPECT_FLOAT_EQ(M::FRACTGLSIM(2, 1), 0.8f);
  EXPECT_FLOAT_EQ(M::FRACTGLSIM(1, 3), 0.0f);
  EXPECT_FLOAT_EQ(M::FRACTGLSIM(3, 3), 1.0f);
  EXPECT_EQ(M::IGLBSIM(1, 2), 8);  // 0.8 on a shared limit: the lower bin
  EXPECT_EQ(M::IGLBSIM(3, 3), 10);
}

}  // namespace

// ---------------------------------------------------------------------------
// The whole set-up: two template structures and the model

namespace {

void write_pdb(const std::string& path, const structdata_test::Mol& m) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  for (int a = 1; a <= m.natm(); ++a) {
    const int r = m.iresatm[a - 1];
    std::fprintf(f, "ATOM  %5d  %-3s %-3s A%4d    %8.3f%8.3f%8.3f  1.00 10.00\n", a,
                 std::string(velk::trimmed(m.atm[a - 1])).c_str(), std::string(velk::trimmed(m.resnam[r - 1])).c_str(),
                 r, m.x[a - 1], m.y[a - 1], m.z[a - 1]);
  }
  std::fclose(f);
}

// MEM_COMMON's ranges, which reading the templates sets, put back at the
// end of a test.
struct SavedMemRanges {
  const decltype(MEM_COMMON::MEMRANGE) range = MEM_COMMON::MEMRANGE;
  const decltype(MEM_COMMON::MEMALNCHN) chains = MEM_COMMON::MEMALNCHN;
  const decltype(MEM_COMMON::MEMATMFULL) full = MEM_COMMON::MEMATMFULL;
  ~SavedMemRanges() {
    MEM_COMMON::MEMRANGE = range;
    MEM_COMMON::MEMALNCHN = chains;
    MEM_COMMON::MEMATMFULL = full;
  }
};

// Two template tripeptides of one residue type (written as tpl1.pdb and
// tpl2.pdb) and a model of three residues of that type aligned to both,
// entry 3 (6 atoms a residue, named by `atoms`), read as the templates of
// the chi1 tables: the set-up of the template-derived dihedral restraints.
// The caller keeps MEM_COMMON's ranges (SavedMemRanges).
int read_three_residue_job(const std::vector<structdata_test::ResidueSpec>& t1,
                           const std::vector<structdata_test::ResidueSpec>& t2, int type, const char* code,
                           const std::array<const char*, 6>& atoms) {
  namespace AL = ALIGN_COMMON;
  namespace MC = MODEL_COMMON;
  constexpr int kSeq = 3, kRes = 10, kAtm = 100;
  ALLOC_ROUTINES::AMAXSEQ(0, kSeq, kRes, kAtm);
  ALLOC_ROUTINES::AMAXRES(0, kRes, kSeq, 9, 4, 50);
  ALLOC_ROUTINES::AMAXATM(0, kAtm, kSeq, 5);
  write_pdb("tpl1.pdb", structdata_test::build_chain(t1));
  write_pdb("tpl2.pdb", structdata_test::build_chain(t2));
  std::vector<std::string> codes = {velk::fit("tpl1", 150), velk::fit("tpl2", 150), velk::fit("model", 150)};
  std::vector<std::string> kinds = {velk::fit("structure", 80), velk::fit("structure", 80), velk::fit("sequence", 80)};
  std::vector<std::string> full(kSeq, std::string(256, ' '));
  std::vector<std::string> range = {"FIRST", "LAST ", "FIRST", "LAST ", "FIRST", "LAST "};
  std::vector<std::string> chains = {"@", "@", "@", "@", "@", "@"};
  for (int k = 1; k <= 6; ++k)
    for (int e = 1; e <= kSeq; ++e) GETDATA_ROUTINES::SETMEM(k, e, 0, full, range, chains);
  AL::NALN = 3;
  for (int e = 1; e <= kSeq; ++e) {
    AL::NRESN(e) = 3;
    for (int p = 1; p <= 3; ++p) {
      AL::IALN(p, e) = p;
      AL::INVALN(p, e) = p;
      AL::IRESTYPN(p, e) = type;
      AL::CALN(p, e) = code;
    }
  }
  MC::NRES = 3;
  MC::NATM = 18;
  for (int r = 1; r <= 3; ++r) {
    MC::IATMR1(r) = 6 * (r - 1) + 1;
    MC::RESNUM(r) = velk::fit(std::to_string(r), 5);
    MC::IRESTYP(r) = type;
  }
  for (int a = 1; a <= 18; ++a) MC::ATMNAM(a) = velk::fit(atoms[static_cast<std::size_t>((a - 1) % 6)], 4);

  MDT_SETUP s;
  s.kind = 4;
  s.SLOT = 3;
  s.table_file = kLib + "/mdt_chi1.mdt";
  s.bin_file = kLib + "/mdt_bins.lib";
  s.dist_word1 = s.dist_word2 = "CA";
  s.reading.CODES = codes;
  s.reading.PROTTYP = kinds;
  s.reading.ATMCODES = codes;
  s.reading.ATMFULL = full;
  s.reading.RANGE = range;
  s.reading.ALNCHN = chains;
  s.reading.A = GETDATA_ROUTINES::entry_arrays_of_state();
  s.reading.S.NDIHLIB = std::span<const int>(DIHLIB_COMMON::NDIHLIB.data(), DIHLIB_COMMON::NDIHLIB.size());
  s.reading.S.DIHLIB = std::span<const std::string>(DIHLIB_COMMON::DIHLIB.data(), DIHLIB_COMMON::DIHLIB.size());
  return MDTRSR(11, s);
}

TEST_F(Mdt, SetUpReadsTheTemplatesAndPutsTheModelLast) {
  load_startup_libraries();
  namespace AL = ALIGN_COMMON;
  namespace M = MDT_DAT_COMMON;
  namespace MC = MODEL_COMMON;
  const SavedMemRanges saved;
  // Two serine tripeptides with known chi1 angles.
  const int nprots = T::NPROTS;
  EXPECT_EQ(read_three_residue_job({{"SER", -60, -45, 180, {{"OG", -60.0}}},
                                    {"SER", -60, -45, 180, {{"OG", 60.0}}},
                                    {"SER", -60, -45, 180, {{"OG", 180.0}}}},
                                   {{"SER", -60, -45, 180, {{"OG", 60.0}}},
                                    {"SER", -60, -45, 180, {{"OG", 180.0}}},
                                    {"SER", -60, -45, 180, {{"OG", -60.0}}}},
                                   16, "S", {"X", "X", "X", "X", "X", "X"}),
            0);
  EXPECT_EQ(problems(), "");
  // The model is entry 3.
  EXPECT_EQ(AL::NRESN(3), 3);
  EXPECT_EQ(M::NATMN(3), 18);
  EXPECT_EQ(M::IATMR1N(3, 3), 13);
  EXPECT_EQ(M::ATMNAMN(18, 3), "X   ");
  // Both templates read; their chi1 classes (60 -> 1, 180 -> 2, -60 -> 3).
  EXPECT_EQ(count(643), 2);
  EXPECT_EQ(T::NPROTS, nprots + 2);
  const int expect[2][3] = {{3, 1, 2}, {1, 2, 3}};
  for (int e = 1; e <= 2; ++e)
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(M::IDIHC(r, 5, e), expect[e - 1][r - 1]) << e << " " << r;
  EXPECT_EQ(M::IDIHC(1, 5, 3), 0);  // the model gets no classes
  // Identity of every pair, the model included, and its bins.
  EXPECT_FLOAT_EQ(M::FRACTGLSIM(1, 3), 1.0f);
  EXPECT_EQ(M::IGLBSIM(1, 2), 10);
  EXPECT_EQ(M::IGLBSIM(2, 3), 10);

  // Chi1 restraints of the model from the first template alone (the second
  // is made a gap): the dominant class of every residue is the template's.
  namespace R = RESTR_COMMON;
  ALLOC_ROUTINES::UPDATE_MAXCNS(0, 0);
  R::NCSR = R::NICSR = R::NATMCNS = R::NPRMCNS = 0;
  for (int r = 1; r <= 3; ++r) {
    for (int k = 1; k <= 4; ++k) MC::IDIHRES(k, 5, r) = 6 * (r - 1) + k;
    AL::IALN(r, 2) = 0;
  }
  for (int a = 1; a <= 18; ++a) MC::PICATM(a, 1) = true;
  R_DIHEDRAL_MODULE::Settings d;
  d.d = 5;
  d.group = 14;
  d.spline = false;
  R_DIHEDRAL_MODULE::R_DIHEDRAL(d, 3);
  ASSERT_EQ(R::NCSR, 3);
  for (int r = 1; r <= 3; ++r) {
    const int p = R::IPCSR(r), n = R::ITCSR(2, r);
    float mean = R::PCSR(p);
    if (R::ITCSR(1, r) == 4) {
      int best = 0;
      for (int k = 1; k < n; ++k)
        if (R::PCSR(p + k) > R::PCSR(p + best)) best = k;
      mean = R::PCSR(p + n + best);
    }
    EXPECT_EQ(R::ITCSR(4, r), 14);
    EXPECT_FLOAT_EQ(mean, DIHLIB_COMMON::ADIHLIB(M::IDIHC(r, 5, 1), 5, 16)) << r;
  }
  R::NCSR = R::NICSR = R::NATMCNS = R::NPRMCNS = 0;

}

// A proline under template prolines is held at the templates' own ring
// dihedrals, one Gaussian per template: a nearly flat template ring (chi1
// 5 degrees) stays flat instead of being drawn to its class's mean (+26).
TEST_F(Mdt, ProlineRingHeldAtTheTemplatesOwnDihedrals) {
  const SavedMemRanges saved;
  load_startup_libraries();
  namespace AL = ALIGN_COMMON;
  namespace MC = MODEL_COMMON;
  namespace RS = RESTR_COMMON;
  // chi1 and chi2 (degrees) of the two templates' three prolines.
  const double chi[2][2][3] = {{{5, -28, 30}, {-8, 35, -36}}, {{-10, 25, -30}, {12, -30, 38}}};
  std::vector<structdata_test::ResidueSpec> tpl[2];
  for (int t = 0; t < 2; ++t)
    for (int r = 0; r < 3; ++r) tpl[t].push_back({"PRO", -65, 140, 180, {{"CG", chi[t][0][r]}, {"CD", chi[t][1][r]}}});
  ASSERT_EQ(read_three_residue_job(tpl[0], tpl[1], RESIDUES_COMMON::IPROTYP, "P", {"N", "CA", "CB", "CG", "CD", "C"}),
            0);
  ALLOC_ROUTINES::UPDATE_MAXCNS(0, 0);
  for (int a = 1; a <= 18; ++a) MC::PICATM(a, 1) = true;
  constexpr float kRad = 3.14159265f / 180.0f;
  struct Case {
    int d;          // chi1 (5) or chi2 (6)
    int templates;  // the second template aligned too
  };
  for (const Case c : {Case{5, 1}, Case{5, 2}, Case{6, 1}, Case{6, 2}}) {
    RS::NCSR = RS::NICSR = RS::NATMCNS = RS::NPRMCNS = 0;
    for (int r = 1; r <= 3; ++r) {
      for (int k = 1; k <= 4; ++k) MC::IDIHRES(k, c.d, r) = 6 * (r - 1) + k + (c.d - 5);
      AL::IALN(r, 2) = c.templates == 2 ? r : 0;
    }
    R_DIHEDRAL_MODULE::Settings d;
    d.d = c.d;
    d.group = c.d + 9;
    d.spline = false;
    R_DIHEDRAL_MODULE::R_DIHEDRAL(d, 3);
    ASSERT_EQ(RS::NCSR, 3) << c.d;
    for (int r = 1; r <= 3; ++r) {
      const int p = RS::IPCSR(r), n = RS::ITCSR(2, r);
      ASSERT_EQ(RS::ITCSR(1, r), 4);
      ASSERT_EQ(n, c.templates) << c.d << " " << r;
      for (int t = 0; t < n; ++t) {
        EXPECT_FLOAT_EQ(RS::PCSR(p + t), 1.0f / static_cast<float>(n));
        // (The files hold coordinates to 0.001 A: a few tenths of a degree.)
        EXPECT_NEAR(RS::PCSR(p + n + t), static_cast<float>(chi[t][c.d - 5][r - 1]) * kRad, 0.5f * kRad)
            << c.d << " " << r << " " << t;
        // The deviation of a ring class (9-10 degrees), not the rare
        // 180-degree class's.
        EXPECT_LT(RS::PCSR(p + 2 * n + t), 11.0f * kRad);
      }
    }
  }
  EXPECT_EQ(problems(), "");
  RS::NCSR = RS::NICSR = RS::NATMCNS = RS::NPRMCNS = 0;
}

}  // namespace

// Model coordinate files: PDB reading (atom filter, residue ranges, first
// model only, segments, entry data), PDB/mmCIF/CHARMM/UHBD/GRASP writing,
// and the round trips between them, on real structures cut to the records
// that show each case (tests/data/modelfiles, origins in tests/data/README.md).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <filesystem>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "commands/read_model_module.h"
#include "commands/write_model_module.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "io_test_support.h"
#include "model_arrays.h"
#include "routines/alloc_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/process.h"

using namespace velk_test;
namespace fs = std::filesystem;

namespace {

const std::string kData = std::string(VELK_TEST_DATA) + "/modelfiles/";


struct Range {
  std::vector<std::string> rng{"FIRST", "END  "};
  std::vector<std::string> chn{"@", "@"};
};

struct Switches {
  bool water = true, het = true, hyd = true;
};

void call_read(Model& m, const std::string& file, const std::string& format, const Range& r, Switches s,
               bool counting) {
  READ_MODEL_MODULE::READ_MODEL(11, file, m.x, m.y, m.z, m.maxatm, m.maxres, m.natm, m.nres, m.resnam, m.resnum,
                                m.atmnam, m.iatmr1, m.iresatm, m.charge, format, m.irestyp, s.water, s.het, s.hyd,
                                m.chain, m.header, r.rng, r.chn, m.biso, m.iress1, m.iress2, 60, m.nsegm, m.iatms2,
                                counting, &m.prottyp, &m.name, &m.source, &m.resol, &m.rfactr);
}

// The front-end's two calls: count, size the arrays, read.
Model read_model(const std::string& file, const std::string& format = "PDB", const Range& r = {}, Switches s = {}) {
  Model m;
  call_read(m, file, format, r, s, true);
  m.size(m.natm, m.nres);
  call_read(m, file, format, r, s, false);
  return m;
}

void write_model(const Model& m, const std::string& file, const std::string& format, bool noter = false,
                 std::vector<int> list = {}) {
  if (list.empty()) {
    list.resize(m.natm);
    std::iota(list.begin(), list.end(), 1);
  }
  const std::vector<int> natms{static_cast<int>(list.size()), 0, 0};
  WRITE_MODEL_MODULE::WRITE_MODEL(14, file, m.x, m.y, m.z, m.natm, m.nres, m.resnam, m.resnum, m.atmnam, m.iresatm,
                                  m.charge, format, m.chain, m.biso, m.iatms2, m.nsegm, m.radii, std::string(80, ' '),
                                  list, natms, noter);
}

bool is_atom(const std::string& l) { return l.rfind("ATOM  ", 0) == 0 || l.rfind("HETATM", 0) == 0; }

// The atom records of the first model that the reader keeps with every
// switch on: alternate location blank, "A" or "1".
std::vector<std::string> first_model_atoms(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& l : lines_of(read_file(path))) {
    if (l.rfind("ENDMDL", 0) == 0) break;
    if (!is_atom(l)) continue;
    const char alt = velk::ch(l, 17);
    if (alt == ' ' || alt == 'A' || alt == '1') out.push_back(velk::fit(l, 80));
  }
  return out;
}

std::vector<std::string> atoms_of(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& l : lines_of(read_file(path)))
    if (is_atom(l)) out.push_back(velk::fit(l, 80));
  return out;
}

bool known_residue(const std::string& name) {
  static const char* known[] = {"ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HIS", "ILE", "LYS", "LEU", "MET",
                                "ASN", "PRO", "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR", "HOH"};
  return std::find(std::begin(known), std::end(known), name) != std::end(known);
}

int error_status() { return IO_ROUTINES::control_value(8, 1); }

class ModelFiles : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    // Errors are counted but do not end the test program.
    IO_ROUTINES::set_control_value(7, 1, 100);
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  }
  bool unit6_has(const std::string& s) {
    for (const auto& l : unit6())
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
};

// ---------------------------------------------------------------------------
// PDB read, then write

TEST_F(ModelFiles, PdbReadWriteKeepsNamesNumbersChainsCoordinates) {
  for (const char* f : {"1tii_cut.pdb", "1fx2_cut.pdb", "2n0n_cut.pdb", "1tos_cut.pdb"}) {
    SCOPED_TRACE(f);
    const Model m = read_model(kData + f);
    write_model(m, "out.pdb", "PDB");
    const auto in = first_model_atoms(kData + f);
    const auto out = atoms_of("out.pdb");
    ASSERT_GT(m.natm, 0);
    ASSERT_EQ(m.natm, static_cast<int>(in.size()));
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t k = 0; k < in.size(); ++k) {
      SCOPED_TRACE(in[k]);
      // The record follows the residue library: amino acids and water as in
      // the input; groups the library does not know are written as atoms.
      // Residue names that the library does not know become "UNK".
      if (known_residue(velk::cols(in[k], 18, 20))) {
        EXPECT_EQ(velk::cols(out[k], 1, 6), velk::cols(in[k], 1, 6));
        EXPECT_EQ(velk::cols(out[k], 18, 20), velk::cols(in[k], 18, 20));
      }
      EXPECT_EQ(velk::cols(out[k], 13, 16), velk::cols(in[k], 13, 16));   // atom name
      EXPECT_EQ(velk::cols(out[k], 22, 27), velk::cols(in[k], 22, 27));   // chain, residue number
      EXPECT_EQ(velk::cols(out[k], 31, 54), velk::cols(in[k], 31, 54));   // coordinates
      EXPECT_EQ(velk::cols(out[k], 61, 66), velk::cols(in[k], 61, 66));   // B factor
    }
    // Read back, the written file gives the same model.
    const Model b = read_model("out.pdb");
    EXPECT_EQ(b.natm, m.natm);
    EXPECT_EQ(b.nres, m.nres);
    EXPECT_EQ(b.nsegm, m.nsegm);
    EXPECT_EQ(b.resnum, m.resnum);
    EXPECT_EQ(b.atmnam, m.atmnam);
  }
  EXPECT_EQ(error_status(), 0);
}

// ---------------------------------------------------------------------------
// Residue ranges

TEST_F(ModelFiles, ResidueRanges) {
  struct Case {
    const char *from, *to, *c1, *c2;
    int nres;
    const char *first, *last;
  };
  const Case cases[] = {
      {"FIRST", "LAST", "@", "@", 3, "   1 D", "   3 D"},      // the first chain only
      {"FIRST", "END", "@", "@", 34, "   1 D", "   5  "},      // everything, waters last
      {"10", "20", "A", "A", 11, "  10 A", "  20 A"},         // residues 10 to 20 of chain A
      {"FIRST", "LAST", "A", "A", 24, "   1 A", "  24 A"},    // chain A from its first residue
      {"  10", "  12", "A", "A", 3, "  10 A", "  12 A"},      // leading blanks skipped
      {"2", "3", "@", "@", 2, "   2 D", "   3 D"},            // any chain: the first match
  };
  const std::string file = kData + "1tii_cut.pdb";
  const auto atoms = atoms_of(file);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ".." + c.to);
    Range r;
    r.rng = {velk::fit(c.from, 5), velk::fit(c.to, 5)};
    r.chn = {c.c1, c.c2};
    const Model m = read_model(file, "PDB", r);
    ASSERT_EQ(m.nres, c.nres);
    EXPECT_EQ(m.resnum[0] + m.chain[0], c.first);
    EXPECT_EQ(m.resnum[m.nres - 1] + m.chain[m.nres - 1], c.last);
    // The end residue is read whole, and nothing after it.
    const std::string last_id = std::string(c.last).substr(0, 5), last_chain = std::string(c.last).substr(5, 1);
    int want_last = 0;
    for (const auto& l : atoms)
      if (velk::cols(l, 23, 27) == last_id && velk::cols(l, 22, 22) == last_chain) ++want_last;
    EXPECT_EQ(m.natm - m.iatmr1[m.nres - 1] + 1, want_last);
  }
  EXPECT_EQ(error_status(), 0);
}

TEST_F(ModelFiles, RangeStartNeverMetReadsNothing) {
  Range r;
  r.rng = {"999  ", "END  "};
  r.chn = {"A", "A"};
  Model m;
  int ierr = -1;
  std::string pdbres[2] = {"   ", "   "}, pdbatm[2] = {"    ", "    "};
  READ_MODEL_MODULE::RDPDB(11, kData + "1tii_cut.pdb", true, true, true, m.x, m.y, m.z, 1, 1, m.natm, m.nres, pdbres,
                           m.resnum, pdbatm, m.iatmr1, m.chain, m.header, r.rng, r.chn, m.iresatm, m.biso, ierr,
                           m.iress1, m.iress2, 60, m.nsegm, false);
  EXPECT_EQ(ierr, 4);
  EXPECT_EQ(m.natm, 0);
  // A warning: the caller decides from the status whether the run goes on
  // (template entries are retried later, for instance).
  EXPECT_TRUE(unit6_has("303W>"));
  EXPECT_EQ(error_status(), 0);
}

TEST_F(ModelFiles, TableLimitsGiveStatusAndMessage) {
  Model m;
  m.size(10, 100);
  int ierr = -1;
  std::vector<std::string> pdbres(100, "   "), pdbatm(10, "    ");
  Range r;
  READ_MODEL_MODULE::RDPDB(11, kData + "1tii_cut.pdb", true, true, true, m.x, m.y, m.z, 10, 100, m.natm, m.nres,
                           pdbres, m.resnum, pdbatm, m.iatmr1, m.chain, m.header, r.rng, r.chn, m.iresatm, m.biso, ierr,
                           m.iress1, m.iress2, 60, m.nsegm, false);
  EXPECT_EQ(ierr, 2);
  m.size(1000, 2);
  pdbres.assign(2, "   ");
  pdbatm.assign(1000, "    ");
  READ_MODEL_MODULE::RDPDB(11, kData + "1tii_cut.pdb", true, true, true, m.x, m.y, m.z, 1000, 2, m.natm, m.nres,
                           pdbres, m.resnum, pdbatm, m.iatmr1, m.chain, m.header, r.rng, r.chn, m.iresatm, m.biso, ierr,
                           m.iress1, m.iress2, 60, m.nsegm, false);
  EXPECT_EQ(ierr, 3);
  EXPECT_TRUE(unit6_has("MAXATM"));
  EXPECT_TRUE(unit6_has("MAXRES"));
}

// ---------------------------------------------------------------------------
// Models, alternate locations, insertion codes, switches

TEST_F(ModelFiles, OnlyTheFirstModelIsRead) {
  const Model m = read_model(kData + "1tos_cut.pdb");
  EXPECT_EQ(m.natm, static_cast<int>(first_model_atoms(kData + "1tos_cut.pdb").size()));
  EXPECT_LT(m.natm, static_cast<int>(atoms_of(kData + "1tos_cut.pdb").size()));
  EXPECT_EQ(velk::trimmed(m.prottyp), "structureN");
}

TEST_F(ModelFiles, AlternateLocationsInsertionCodesAndSwitches) {
  struct Case {
    const char* file;
    Switches s;
    int natm;
  };
  // Counts from the fixtures: altlocs B dropped; 1fx2 has 3 waters and a
  // sulphate; 2n0n has 3 hetero groups (AIB, PH8, NH2).
  auto count = [](const std::string& f, auto pred) {
    int n = 0;
    for (const auto& l : first_model_atoms(kData + f)) n += pred(l) ? 1 : 0;
    return n;
  };
  auto is_h = [](const std::string& l) {
    const std::string a = std::string(velk::trimmed(velk::cols(l, 13, 16)));
    const std::string t = a.substr(a.find_first_not_of(' '));
    return t[0] == 'H' || (std::isdigit(static_cast<unsigned char>(t[0])) && t[1] == 'H');
  };
  auto water = [](const std::string& l) { return velk::cols(l, 18, 20) == "HOH"; };
  auto het = [&](const std::string& l) { return l.rfind("HETATM", 0) == 0 && !water(l); };
  const Case cases[] = {
      {"1fx2_cut.pdb", {true, true, true}, count("1fx2_cut.pdb", [](auto&) { return true; })},
      {"1fx2_cut.pdb", {false, true, true}, count("1fx2_cut.pdb", [&](auto& l) { return !water(l); })},
      {"1fx2_cut.pdb", {true, false, true}, count("1fx2_cut.pdb", [&](auto& l) { return !het(l); })},
      {"2n0n_cut.pdb", {true, true, false}, count("2n0n_cut.pdb", [&](auto& l) { return !is_h(l); })},
      {"2n0n_cut.pdb", {true, false, true}, count("2n0n_cut.pdb", [&](auto& l) { return !het(l); })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " water " + std::to_string(c.s.water) + " het " + std::to_string(c.s.het) +
                 " hyd " + std::to_string(c.s.hyd));
    const Model m = read_model(kData + c.file, "PDB", {}, c.s);
    EXPECT_EQ(m.natm, c.natm);
  }
  // The insertion code is part of the residue number.
  const Model m = read_model(kData + "2n0n_cut.pdb");
  EXPECT_NE(std::find(m.resnum.begin(), m.resnum.end(), "   9A"), m.resnum.end());
  EXPECT_NE(std::find(m.resnum.begin(), m.resnum.end(), "   9 "), m.resnum.end());
}

TEST_F(ModelFiles, AtomLineFilter) {
  struct Case {
    const char *rec, *res, *alt, *atm;
    Switches s;
    bool use;
    const char *rec2, *res2, *atm2;
  };
  const Case cases[] = {
      {"HETATM", "MSE", " ", "SE  ", {}, true, "ATOM  ", "MET", " SD "},
      {"HETATM", "MSE", " ", " CA ", {}, true, "ATOM  ", "MET", " CA "},
      {"HETATM", "ABU", " ", " CB ", {true, false, true}, true, "ATOM  ", "CYS", " CB "},
      {"ATOM  ", "GLU", " ", " OE ", {}, true, "ATOM  ", "GLU", " OE1"},
      {"ATOM  ", "ALA", "B", " CA ", {}, false, "ATOM  ", "ALA", " CA "},
      {"ATOM  ", "ALA", "A", " CA ", {}, true, "ATOM  ", "ALA", " CA "},
      {"ATOM  ", "ALA", "1", " CA ", {}, true, "ATOM  ", "ALA", " CA "},
      {"ATOM  ", "ALA", " ", " UNK", {}, false, "ATOM  ", "ALA", " UNK"},
      {"ATOM  ", "ALA", " ", " QB ", {}, false, "ATOM  ", "ALA", " QB "},
      {"ATOM  ", "ALA", " ", " HA ", {true, true, false}, false, "ATOM  ", "ALA", " HA "},
      {"ATOM  ", "ALA", " ", "1HB ", {true, true, false}, false, "ATOM  ", "ALA", "1HB "},
      {"HETATM", "HOH", " ", " O  ", {false, true, true}, false, "HETATM", "HOH", " O  "},
      {"ATOM  ", "HOH", " ", " O  ", {false, true, true}, false, "ATOM  ", "HOH", " O  "},
      {"HETATM", "HOH", " ", " O  ", {true, false, true}, true, "HETATM", "HOH", " O  "},
      {"HETATM", "SO4", " ", " S  ", {true, false, true}, false, "HETATM", "SO4", " S  "},
      {"ANISOU", "ALA", " ", " CA ", {}, false, "ANISOU", "ALA", " CA "},
  };
  for (const auto& c : cases) {
    std::string rec = c.rec, res = c.res, alt = c.alt, atm = c.atm;
    SCOPED_TRACE(rec + res + alt + atm);
    EXPECT_EQ(READ_MODEL_MODULE::PDBLIN(rec, res, alt, atm, c.s.water, c.s.hyd, c.s.het), c.use);
    EXPECT_EQ(rec, c.rec2);
    EXPECT_EQ(res, c.res2);
    EXPECT_EQ(atm, c.atm2);
  }
}

// Records as files hold them around the atoms: a short line, a line ended
// by a carriage return, columns beyond 80, ANISOU records, a record name in
// lower case, alternate locations, renamed residues and atoms, signs and
// blanks inside the numbers, an insertion code, a second model.
TEST_F(ModelFiles, OddRecordsAroundTheAtoms) {
  // Fields by column: record 1-6, serial 7-11, atom 13-16, alternate
  // location 17, residue 18-20, chain 22, number 23-27, x y z 31-54,
  // occupancy 55-60, B 61-66.
  auto rec = [](std::string r, int serial, std::string atom, char alt, std::string res, char chain,
                std::string num, std::string xyz, std::string b) {
    std::string l = velk::fit(r, 6) + velk::fmt_I(serial, 5) + " " + velk::fit(atom, 4) + std::string(1, alt) +
                    velk::fit(res, 3) + " " + std::string(1, chain) + velk::fit(num, 5) + "   " + xyz;
    return b.empty() ? l : velk::fit(l, 54) + "  1.00" + velk::fit(b, 6);
  };
  const std::string xyz = "   1.000   2.000   3.000";
  const std::string file =
      velk::fit("HEADER    ODD RECORDS", 80) + "BEYOND COLUMN 80\n" +
      "REMARK   2 RESOLUTION. 1.90 ANGSTROMS.\n" +
      "ATOM      1  N   ALA A   1       0.000   0.000   0.000\r\n" +
      "ANISOU    1  N   ALA A   1     1234   5678   9012      0      0      0\n" +
      rec("ATOM", 2, " CA ", ' ', "ALA", 'A', "   1 ", "  +1.500  1 .250    -0.5", " 10.00") + "  C  EXTRA\n" +
      rec("HETATM", 3, "SE  ", ' ', "MSE", 'A', "   2 ", xyz, " 20.00") + "\n" +
      rec("HETATM", 4, " CA ", 'B', "MSE", 'A', "   2 ", xyz, " 20.00") + "\n" +
      rec("HETATM", 5, " CA ", 'A', "MSE", 'A', "   2 ", xyz, " 20.00") + "\n" +
      rec("ATOM", 6, " OE ", ' ', "GLU", 'A', "   3 ", xyz, " 30.00") + "\n" +
      rec("atom", 7, " CA ", ' ', "GLY", 'A', "   4 ", xyz, " 30.00") + "\n" +
      "TER\n" +
      rec("ATOM", 8, " CA ", ' ', "GLY", 'B', "   5A", xyz, "  5.5") + "\n" +
      "ENDMDL\n" +
      rec("ATOM", 9, " CA ", ' ', "GLY", 'B', "   6 ", xyz, " 40.00") + "\n";
  write_file("odd.pdb", file);
  const Model m = read_model("odd.pdb");
  ASSERT_EQ(m.natm, 6);
  ASSERT_EQ(m.nres, 4);
  const std::vector<std::string> atoms = {"N   ", "CA  ", "SD  ", "CA  ", "OE1 ", "CA  "};
  const std::vector<int> residue = {1, 1, 2, 2, 3, 4};
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(m.atmnam[j], atoms[j]) << j;
    EXPECT_EQ(m.iresatm[j], residue[j]) << j;
  }
  const std::vector<std::string> names = {"ALA", "MET", "GLU", "GLY"}, numbers = {"   1 ", "   2 ", "   3 ", "   5A"};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(velk::trimmed(m.resnam[r]), names[r]) << r;
    EXPECT_EQ(m.resnum[r], numbers[r]) << r;
    EXPECT_EQ(m.chain[r], r < 3 ? "A" : "B") << r;
  }
  EXPECT_EQ(m.iatmr1[3], 6);
  // The short line ends after its coordinates: its B factor is blank, zero.
  EXPECT_EQ(m.x[0], 0.0f);
  EXPECT_EQ(m.biso[0], 0.0f);
  EXPECT_FLOAT_EQ(m.x[1], 1.5f);
  EXPECT_FLOAT_EQ(m.y[1], 1.25f);
  EXPECT_FLOAT_EQ(m.z[1], -0.5f);
  EXPECT_FLOAT_EQ(m.biso[1], 10.0f);
  EXPECT_FLOAT_EQ(m.biso[5], 5.5f);
  // The segment that the TER record ends; the header cut to 80 columns.
  EXPECT_EQ(m.nsegm, 2);
  EXPECT_EQ(m.iress2[0], 3);
  EXPECT_EQ(m.iress1[1], 4);
  EXPECT_EQ(m.header, velk::fit("HEADER    ODD RECORDS", 80));
  EXPECT_FLOAT_EQ(m.resol, 1.9f);
}

// ---------------------------------------------------------------------------
// Segments

TEST_F(ModelFiles, SegmentsStartAtTerRecords) {
  const Model m = read_model(kData + "1tii_cut.pdb");
  // Chain D (3 residues), TER, chain A (24), TER, chain C (2), TER, waters (5).
  ASSERT_EQ(m.nsegm, 4);
  const int first[] = {1, 4, 28, 30}, last[] = {3, 27, 29, 34};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(m.iress1[s], first[s]);
    EXPECT_EQ(m.iress2[s], last[s]);
    const int next = s < 3 ? m.iatmr1[last[s]] - 1 : m.natm;
    EXPECT_EQ(m.iatms2[s], next);
  }
  EXPECT_TRUE(unit6_has("297_>"));
}

TEST_F(ModelFiles, TerBeforeTheFirstResidueAndSegmentTableFull) {
  auto atom = [](int serial, int resseq) {
    std::string l = "ATOM  " + velk::fmt_I(serial, 5) + "  CA  ALA A" + velk::fmt_I(resseq, 4) +
                    "       1.000   2.000   3.000  1.00 10.00";
    return l + "\n";
  };
  std::string one = "TER\n" + atom(1, 1) + atom(2, 2);
  write_file("one.pdb", one);
  Model m = read_model("one.pdb");
  EXPECT_EQ(m.nsegm, 1);
  EXPECT_EQ(m.iress2[0], 2);

  // 62 residues, each ended by a TER record: the table holds 60 segments.
  std::string many;
  for (int r = 1; r <= 62; ++r) many += atom(r, r) + "TER\n";
  write_file("many.pdb", many);
  m = read_model("many.pdb");
  EXPECT_EQ(m.nres, 62);
  EXPECT_EQ(m.nsegm, 60);
  EXPECT_EQ(m.iress1[59], 60);
  EXPECT_EQ(m.iress2[59], 62);
  EXPECT_EQ(m.iatms2[59], 62);
  EXPECT_TRUE(unit6_has("MAXSEG"));
}

// ---------------------------------------------------------------------------
// Entry data

TEST_F(ModelFiles, HeaderKindResolutionAndNames) {
  const Model x = read_model(kData + "1fx2_cut.pdb");
  EXPECT_EQ(x.header, velk::fit(lines_of(read_file(kData + "1fx2_cut.pdb"))[0], 80));
  EXPECT_EQ(velk::trimmed(x.prottyp), "structureX");
  EXPECT_FLOAT_EQ(x.resol, 1.46f);
  EXPECT_FLOAT_EQ(x.rfactr, -1.0f);
  // Column 10 on, colons blanked; a continuation record's text starts in
  // column 12, so its piece starts with two blanks.  At most 80 columns.
  EXPECT_EQ(velk::trimmed(x.name), " MOL_ID  1;  MOLECULE  RECEPTOR-TYPE ADENYLATE CYCLASE GRESAG 4.1;  CHAIN  A;");
  EXPECT_EQ(x.source, " MOL_ID  1;  ORGANISM_SCIENTIFIC  TRYPANOSOMA BRUCEI;  ORGANISM_COMMON  TRYPANOS");
  EXPECT_EQ(x.name.size(), 80u);

  const Model n = read_model(kData + "2n0n_cut.pdb");
  EXPECT_EQ(velk::trimmed(n.prottyp), "structureN");
  EXPECT_FLOAT_EQ(n.resol, -1.0f);

  struct Case {
    const char* expdta;
    const char* kind;
    float resol;
  };
  const Case cases[] = {
      {"X-RAY DIFFRACTION", "structureX", 2.5f},        {"SOLUTION NMR", "structureN", -1.0f},
      {"ELECTRON MICROSCOPY", "structureE", 2.5f},      {"FIBER DIFFRACTION", "structureF", 2.5f},
      {"NEUTRON DIFFRACTION", "structureU", 2.5f},      {"THEORETICAL MODEL", "structureM", -1.0f},
      {"X-RAY DIFFRACTION; SOLUTION NMR", "structureN", -1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expdta);
    write_file("e.pdb", "REMARK   2 RESOLUTION. 2.50 ANGSTROMS.\nEXPDTA    " + std::string(c.expdta) +
                            "\nATOM      1  CA  ALA A   1       1.000   2.000   3.000  1.00 10.00\n");
    const Model m = read_model("e.pdb");
    EXPECT_EQ(velk::trimmed(m.prottyp), c.kind);
    EXPECT_FLOAT_EQ(m.resol, c.resol);
  }
  write_file("r.pdb", "REMARK   2 RESOLUTION. NOT APPLICABLE.\nATOM      1  CA  ALA A   1       1.000   2.000   3.000\n");
  EXPECT_FLOAT_EQ(read_model("r.pdb").resol, -1.0f);
}

// ---------------------------------------------------------------------------
// Bad input

TEST_F(ModelFiles, UnreadableNumberIsAnInputError) {
  // A coordinate that does not read, or a line cut before its last
  // coordinate (a blank field is no coordinate of 0).
  for (const char* atom : {"ATOM      1  CA  ALA A   1       1.000   2.x00   3.000  1.00 10.00\n",
                           "ATOM      1  CA  ALA A   1       1.000   2.000\n",
                           "ATOM      1  CA  ALA A   1       1.000           3.000  1.00 10.00\n"}) {
    SCOPED_TRACE(atom);
    IO_ROUTINES::set_control_value(8, 1, 0);
    write_file("bad.pdb", atom);
    const Model m = read_model("bad.pdb");
    EXPECT_EQ(m.natm, 0);
    EXPECT_TRUE(unit6_has("864E>"));
    EXPECT_FALSE(unit6_has("297_>"));
    EXPECT_EQ(error_status(), 1);
  }
}

TEST_F(ModelFiles, UndefinedCoordinatesAndAlphaCarbonModelsAreReported) {
  write_file("u.pdb",
             "ATOM      1  CA  ALA A   1    -999.000   2.000   3.000  1.00 10.00\n"
             "ATOM      2  CA  GLY A   2       1.000   2.000   3.000  1.00 10.00\n");
  const Model m = read_model("u.pdb");
  EXPECT_EQ(m.natm, 2);
  EXPECT_TRUE(unit6_has("301W>"));
  EXPECT_TRUE(unit6_has("302W>"));
  EXPECT_TRUE(unit6_has("297_>"));
  EXPECT_EQ(error_status(), 0);
}

TEST_F(ModelFiles, CoordinatesWithoutPointHaveImpliedDecimals) {
  write_file("p.pdb", "ATOM      1  CA  ALA A   1        1000   -2500       0  1.00    25\n");
  const Model m = read_model("p.pdb");
  ASSERT_EQ(m.natm, 1);
  EXPECT_FLOAT_EQ(m.x[0], 1.0f);
  EXPECT_FLOAT_EQ(m.y[0], -2.5f);
  EXPECT_FLOAT_EQ(m.z[0], 0.0f);
  EXPECT_FLOAT_EQ(m.biso[0], 0.25f);
}

TEST_F(ModelFiles, UnknownFormatWordsAreErrors) {
  const Model m = read_model(kData + "1tii_cut.pdb", "XYZ");
  EXPECT_EQ(m.natm, 0);
  EXPECT_TRUE(unit6_has("861E>"));
  EXPECT_FALSE(unit6_has("297_>"));
  EXPECT_EQ(error_status(), 1);

  IO_ROUTINES::set_control_value(8, 1, 0);
  const Model p = read_model(kData + "1tii_cut.pdb");
  write_model(p, "x.out", "XYZ");
  EXPECT_FALSE(fs::exists("x.out"));
  EXPECT_TRUE(unit6_has("862E>"));
  EXPECT_EQ(error_status(), 1);
}

TEST_F(ModelFiles, SeveralFormatsToOneNameWriteTheFirstAndWarn) {
  const Model m = read_model(kData + "1tii_cut.pdb");
  write_model(m, "two.out", "PDB CHARMM");
  EXPECT_TRUE(unit6_has("863W>"));
  const auto lines = lines_of(read_file("two.out"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("EXPDTA    MODEL, VELKORAN Version  7v7 ", 0), 0u);
  EXPECT_EQ(static_cast<int>(atoms_of("two.out").size()), m.natm);
}

TEST_F(ModelFiles, FailedOpenWritesNothing) {
  const Model m = read_model(kData + "1tii_cut.pdb");
  for (const char* f : {"PDB", "MMCIF", "GRASP", "CHARMM", "UHBD"}) {
    SCOPED_TRACE(f);
    write_model(m, "no/such/dir/out.x", f);
    EXPECT_FALSE(fs::exists("no/such/dir/out.x"));
  }
  EXPECT_TRUE(unit6_has("228E>"));
  EXPECT_EQ(error_status(), 1);
  EXPECT_FALSE(unit6_has("568_>"));
  EXPECT_FALSE(unit6_has("566_>"));
}

TEST_F(ModelFiles, CompressedInputIsReadAndItsCopyDeleted) {
  fs::copy_file(kData + "1tii_cut.pdb", "packed.pdb");
  const int fd = ::open("packed.pdb.Z", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(velk::process::run({"gzip", "-c", "packed.pdb"}, fd), 0);
  ::close(fd);
  fs::remove("packed.pdb");
  for (const char* format : {"PDB", "CHARMM", "UHBD"}) {
    SCOPED_TRACE(format);
    if (std::string(format) != "PDB") {
      // Make the file of that format, pack it, and drop the plain one.
      const Model p = read_model(kData + "1tii_cut.pdb");
      fs::remove("packed.pdb.Z");
      write_model(p, "packed.pdb", format);
      const int f2 = ::open("packed.pdb.Z", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_EQ(velk::process::run({"gzip", "-c", "packed.pdb"}, f2), 0);
      ::close(f2);
      fs::remove("packed.pdb");
    }
    const Model m = read_model("packed.pdb", format);
    EXPECT_EQ(m.natm, static_cast<int>(first_model_atoms(kData + "1tii_cut.pdb").size()));
    EXPECT_FALSE(fs::exists("packed.pdb"));
    EXPECT_TRUE(fs::exists("packed.pdb.Z"));
  }
}

// ---------------------------------------------------------------------------
// PDB writer records

Model small_model(int natm) {
  Model m;
  m.size(natm, natm);
  m.natm = m.nres = natm;
  for (int i = 0; i < natm; ++i) {
    m.x[i] = static_cast<float>(i);
    m.y[i] = -1.5f;
    m.z[i] = 100.25f;
    m.biso[i] = 10.0f;
    m.atmnam[i] = "CA  ";
    m.resnam[i] = "ALA ";
    m.resnum[i] = velk::fmt_I(i + 1, 4) + " ";
    m.chain[i] = "A";
    m.iatmr1[i] = i + 1;
    m.iresatm[i] = i + 1;
  }
  m.nsegm = 1;
  m.iress1[0] = 1;
  m.iress2[0] = natm;
  m.iatms2[0] = natm;
  return m;
}

TEST_F(ModelFiles, WriterSerialsSegmentsElementsAndTerRecords) {
  Model m = small_model(10);
  write_model(m, "sel.pdb", "PDB", false, {5, 6, 7});
  auto rec = atoms_of("sel.pdb");
  ASSERT_EQ(rec.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(velk::cols(rec[k], 7, 11), velk::fmt_I(5 + k, 5));
    // Segment identifier, element right-justified, no charge.
    EXPECT_EQ(rec[k].size(), 80u);
    EXPECT_EQ(velk::cols(rec[k], 67, 80), "       1SG C  ");
  }
  EXPECT_TRUE(unit6_has("568_>"));

  // Two segments ending at atoms 4 and 10: one TER after atom 4.
  m.nsegm = 2;
  m.iress2[0] = 4;
  m.iress1[1] = 5;
  m.iress2[1] = 10;
  m.iatms2[0] = 4;
  m.iatms2[1] = 10;
  write_model(m, "seg.pdb", "PDB");
  auto lines = lines_of(read_file("seg.pdb"));
  // A blank remark writes no line: the header is followed by atom 1.
  ASSERT_EQ(lines.size(), 1u + 10u + 1u + 1u);
  EXPECT_EQ(lines[1].substr(0, 6), "ATOM  ");
  EXPECT_EQ(lines[5].substr(0, 11), "TER       4");
  EXPECT_EQ(velk::cols(lines[5], 73, 80), " 1SG    ");
  EXPECT_EQ(velk::cols(lines[4], 73, 76), " 1SG");
  EXPECT_EQ(velk::cols(lines[6], 73, 80), " 2SG C  ");
  EXPECT_EQ(lines[11].substr(0, 6), "ATOM  ");
  EXPECT_EQ(lines.back(), "END" + std::string(77, ' '));
  write_model(m, "noter.pdb", "PDB", true);
  for (const auto& l : lines_of(read_file("noter.pdb"))) EXPECT_NE(l.substr(0, 3), "TER");

  // A B factor beyond the field is capped.
  m.biso[0] = 1234.5f;
  write_model(m, "b.pdb", "PDB");
  EXPECT_EQ(velk::cols(atoms_of("b.pdb")[0], 61, 66), "999.99");
}

// Past 99 segments the counter takes all four columns of the segment
// identifier (PDB 73-76, CHARMM 52-55): every segment keeps an identifier of
// its own, and no record holds asterisks.
TEST_F(ModelFiles, SegmentIdentifiersPastNinetyNineStayDistinct) {
  constexpr int kSegments = 130;
  Model m = small_model(kSegments);
  m.nsegm = kSegments;
  for (auto* v : {&m.iress1, &m.iress2, &m.iatms2}) v->resize(kSegments);
  for (int s = 0; s < kSegments; ++s) m.iress1[s] = m.iress2[s] = m.iatms2[s] = s + 1;
  write_model(m, "segs.pdb", "PDB");
  write_model(m, "segs.crd", "CHARMM");
  const auto pdb = atoms_of("segs.pdb");
  auto crd = lines_of(read_file("segs.crd"));
  ASSERT_EQ(pdb.size(), static_cast<std::size_t>(kSegments));
  ASSERT_EQ(crd.size(), static_cast<std::size_t>(kSegments) + 3u);
  crd.erase(crd.begin(), crd.begin() + 3);  // the title and the count
  std::vector<std::string> pdb_ids, crd_ids;
  for (int k = 0; k < kSegments; ++k) {
    EXPECT_EQ(pdb[k].find('*'), std::string::npos) << pdb[k];
    EXPECT_EQ(crd[k].find('*'), std::string::npos) << crd[k];
    pdb_ids.push_back(velk::cols(pdb[k], 73, 76));
    crd_ids.push_back(velk::cols(crd[k], 52, 55));
  }
  EXPECT_EQ(pdb_ids[98], "99SG");
  EXPECT_EQ(pdb_ids[99], " 100");
  EXPECT_EQ(pdb_ids, crd_ids);
  std::sort(pdb_ids.begin(), pdb_ids.end());
  EXPECT_EQ(std::unique(pdb_ids.begin(), pdb_ids.end()), pdb_ids.end());
  // The TER record after segment 100 carries its identifier too.
  bool ter100 = false;
  for (const auto& l : lines_of(read_file("segs.pdb")))
    ter100 = ter100 || (l.rfind("TER", 0) == 0 && velk::cols(l, 73, 76) == " 100");
  EXPECT_TRUE(ter100);
}

// Coordinates and B factors beyond their fields are written with fewer
// decimals and read back; a value that no form fits (1e30, not a number)
// leaves no file at all, with message 830: the writer never writes what
// the reader refuses.
TEST_F(ModelFiles, ValuesBeyondTheirFieldsAreWrittenShorterOrRefused) {
  Model m = small_model(4);
  const float x[] = {10000.0f, -1000.0f, -99999.0f, 1234567.0f};
  for (int i = 0; i < 4; ++i) m.x[i] = x[i];
  m.biso[1] = -1000.0f;
  write_model(m, "wide.pdb", "PDB");
  const auto rec = atoms_of("wide.pdb");
  ASSERT_EQ(rec.size(), 4u);
  EXPECT_EQ(velk::cols(rec[0], 31, 38), "10000.00");
  EXPECT_EQ(velk::cols(rec[1], 31, 38), "-1000.00");
  EXPECT_EQ(velk::cols(rec[1], 61, 66), "-1000.");
  const Model r = read_model("wide.pdb");
  ASSERT_EQ(r.natm, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.x[i], x[i]) << i;
  EXPECT_EQ(r.biso[1], -1000.0f);
  EXPECT_EQ(error_status(), 0);

  for (float bad : {1e30f, std::nanf("")}) {
    m.z[2] = bad;
    write_model(m, "refused.pdb", "PDB");
    EXPECT_FALSE(fs::exists("refused.pdb"));
    EXPECT_TRUE(unit6_has("830E>"));
    EXPECT_EQ(error_status(), 1);
    IO_ROUTINES::set_control_value(8, 1, 0);
  }

  // mmCIF has no fixed width: 1e30 is written and reads back, while a value
  // that is not a number (coordinate or B factor) leaves no file.
  m.z[2] = 1e30f;
  write_model(m, "wide.cif", "MMCIF");
  EXPECT_EQ(error_status(), 0);
  EXPECT_TRUE(fs::exists("wide.cif"));
  for (int which : {0, 1}) {
    Model bad = small_model(4);
    (which == 0 ? bad.y[1] : bad.biso[3]) = which == 0 ? std::nanf("") : std::numeric_limits<float>::infinity();
    write_model(bad, "refused.cif", "MMCIF");
    EXPECT_FALSE(fs::exists("refused.cif")) << which;
    EXPECT_TRUE(unit6_has("830E>"));
    EXPECT_EQ(error_status(), 1);
    IO_ROUTINES::set_control_value(8, 1, 0);
  }
}

// The same rule for the CHARMM card, UHBD and GRASP writers: a coordinate,
// charge or radius beyond its field is written with fewer decimals (and the
// CHARMM and UHBD files read back); a value that no form fits, or a residue
// index beyond its columns, gives 830, and an earlier file of the name stays
// as it was.
TEST_F(ModelFiles, CharmmUhbdGraspFieldsNeverHoldAsterisks) {
  struct Case {
    const char* format;
    int first, last;         // columns of x
    const char* wide_field;  // -1000.0 written there
    bool reads_back;
    float too_wide;          // fits no form of the field
  };
  const Case cases[] = {
      {"CHARMM", 21, 30, "-1000.0000", true, -1e9f},
      {"UHBD", 22, 29, "-1000.00", true, 1e8f},
      {"GRASP", 31, 38, "-1000.00", false, 1e8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Model m = small_model(3);
    m.x[1] = -1000.0f;
    m.charge = {-1000.0f, 0.5f, 0.0f};
    m.radii = {1000.0f, 1.5f, 1.5f};
    write_model(m, "wide.out", c.format);
    EXPECT_EQ(error_status(), 0);
    // The atom records (of a CHARMM card file: the lines after the title
    // lines, which start with "*", and the count line).
    std::vector<std::string> rec;
    for (const auto& l : lines_of(read_file("wide.out")))
      if (is_atom(l) || (c.format == std::string("CHARMM") && l.size() > 5 && l[0] != '*')) rec.push_back(l);
    ASSERT_EQ(rec.size(), 3u);
    for (const auto& l : rec) EXPECT_EQ(l.find('*'), std::string::npos) << l;
    EXPECT_EQ(velk::cols(rec[1], c.first, c.last), c.wide_field);
    if (c.reads_back) {
      const Model r = read_model("wide.out", c.format);
      ASSERT_EQ(r.natm, 3);
      EXPECT_EQ(r.x[1], -1000.0f);
      if (c.format == std::string("CHARMM")) EXPECT_EQ(r.charge[0], -1000.0f);
    }

    write_file("refused.out", "earlier file\n");
    for (float bad : {c.too_wide, std::nanf("")}) {
      m.z[2] = bad;
      write_model(m, "refused.out", c.format);
      EXPECT_EQ(read_file("refused.out"), "earlier file\n");
      EXPECT_TRUE(unit6_has("830E>"));
      EXPECT_EQ(error_status(), 1);
      IO_ROUTINES::set_control_value(8, 1, 0);
    }
  }

  // UHBD writes the residue index in four columns: the 10000th residue has
  // none.
  const Model big = small_model(10000);
  write_model(big, "big.uhbd", "UHBD");
  EXPECT_FALSE(fs::exists("big.uhbd"));
  EXPECT_TRUE(unit6_has("830E>"));
  EXPECT_EQ(error_status(), 1);
}

// A model of more atoms and residues than five and four decimal columns
// hold: serials go on in hybrid-36 and every residue keeps its own number,
// so the file reads back whole.
TEST_F(ModelFiles, SerialsOfHugeModelsReadBack) {
  constexpr int n = 100001;
  Model m = small_model(n);
  for (int i = 0; i < n; ++i) m.resnum[i] = velk::fmt_hybrid36(i + 1, 4) + " ";
  write_model(m, "huge.pdb", "PDB");
  const auto rec = atoms_of("huge.pdb");
  ASSERT_EQ(rec.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(velk::cols(rec[99998], 7, 11), "99999");
  EXPECT_EQ(velk::cols(rec[99999], 7, 11), "A0000");
  EXPECT_EQ(velk::cols(rec[9999], 23, 26), "A000");
  for (const auto& l : rec) ASSERT_EQ(l.find('*'), std::string::npos) << l;
  const Model r = read_model("huge.pdb");
  EXPECT_EQ(r.natm, n);
  EXPECT_EQ(r.nres, n);
}

// A file without a single atom record is reported (826) and, read by the
// command, an error (832), never an empty model; a file with lines ended by
// a lone carriage return reads as the same file with line feeds.
TEST_F(ModelFiles, NoAtomRecordIsAnErrorAndCarriageReturnsEndLines) {
  write_file("none.pdb", "HEADER    NOTHING\nEND\n");
  const Model m = read_model("none.pdb");
  EXPECT_EQ(m.natm, 0);
  EXPECT_TRUE(unit6_has("826W>"));
  EXPECT_TRUE(unit6_has("832E>"));
  EXPECT_EQ(error_status(), 1);
  IO_ROUTINES::set_control_value(8, 1, 0);

  std::string text = read_file(kData + "1tii_cut.pdb");
  std::replace(text.begin(), text.end(), '\n', '\r');
  write_file("cr.pdb", text);
  const Model cr = read_model("cr.pdb"), lf = read_model(kData + "1tii_cut.pdb");
  ASSERT_GT(lf.natm, 0);
  EXPECT_EQ(cr.natm, lf.natm);
  EXPECT_EQ(cr.nres, lf.nres);
  EXPECT_EQ(error_status(), 0);
}

TEST_F(ModelFiles, ElementSymbolsOfAtomNames) {
  struct Case {
    const char *name, *res;
    bool het;
    const char* element;
  } cases[] = {{"CA  ", "ALA", false, "C"}, {"CA  ", "MSE", true, "C"},  {"SE  ", "MSE", true, "SE"},
               {"CA  ", "CA", true, "CA"},  {"FE  ", "HEM", true, "FE"}, {"NA  ", "HEM", true, "N"},
               {"NA  ", "NA", true, "NA"},  {"CD  ", "MLY", true, "C"},  {"1HB ", "ALA", false, "H"},
               {"HD21", "ASN", false, "H"}, {"OH2 ", "HOH", true, "O"},  {"CL1 ", "LIG", true, "CL"},
               {"CLA ", "LIG", true, "C"},  {"    ", "ALA", false, ""},  {"SG  ", "CYS", false, "S"}};
  for (const auto& c : cases)
    EXPECT_EQ(WRITE_MODEL_MODULE::pdb_element(c.name, c.res, c.het), c.element) << c.name << " " << c.res;
}

TEST_F(ModelFiles, AtomNamesAreNeverCut) {
  struct Case {
    const char *name, *field;
  };
  const Case cases[] = {{"CA  ", " CA "}, {"OXT ", " OXT"}, {"HD21", "HD21"}, {"HH31", "HH31"},
                        {"1HB ", "1HB "}, {"HB  ", " HB "}, {"FE  ", " FE "}, {"N   ", " N  "}};
  Model m = small_model(std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(WRITE_MODEL_MODULE::pdb_atom_field(cases[k].name), cases[k].field);
    m.atmnam[k] = cases[k].name;
    m.iresatm[k] = 1;
  }
  write_model(m, "names.pdb", "PDB");
  const Model b = read_model("names.pdb");
  ASSERT_EQ(b.natm, m.natm);
  for (int k = 0; k < b.natm; ++k) EXPECT_EQ(b.atmnam[k], m.atmnam[k]);
}

// ---------------------------------------------------------------------------
// mmCIF

TEST_F(ModelFiles, MmcifBlockItemsAndValues) {
  Model m = read_model(kData + "2n0n_cut.pdb");
  m.x[0] = -1234.567f;  // wider than the fixed columns
  write_model(m, "m.cif", "MMCIF");
  const auto lines = lines_of(read_file("m.cif"));
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[0], "data_m");
  EXPECT_EQ(lines[1].rfind("_exptl.method 'model, VELKORAN Version   7v7 ", 0), 0u);
  std::vector<std::string> items;
  std::size_t k = 3;
  ASSERT_EQ(lines[k++], "loop_");
  while (k < lines.size() && lines[k].rfind("_atom_site.", 0) == 0) items.push_back(lines[k++]);
  ASSERT_EQ(items.size(), 17u);
  std::vector<std::vector<std::string>> rows;
  for (; k < lines.size(); ++k) {
    std::vector<std::string> w;
    std::stringstream ss(lines[k]);
    for (std::string t; ss >> t;) w.push_back(t);
    rows.push_back(w);
  }
  ASSERT_EQ(static_cast<int>(rows.size()), m.natm);
  for (const auto& r : rows) EXPECT_EQ(r.size(), items.size()) << r[0];
  EXPECT_EQ(rows[0][9], "-1234.567");
  bool ins = false, h4 = false;
  for (const auto& r : rows) {
    ins = ins || (r[7] == "9" && r[8] == "A");
    h4 = h4 || (r[2] == "HB11" && r[1] == "H");
  }
  EXPECT_TRUE(ins);
  EXPECT_TRUE(h4);
}

// ---------------------------------------------------------------------------
// CHARMM card, UHBD and GRASP

TEST_F(ModelFiles, CharmmWriteReadPdbWriteKeepsCoordinates) {
  const std::string file = kData + "1tii_cut.pdb";
  const Model p = read_model(file);
  write_model(p, "m.crd", "CHARMM");
  EXPECT_TRUE(unit6_has("566_>"));
  const Model c = read_model("m.crd", "CHARMM");
  ASSERT_EQ(c.natm, p.natm);
  ASSERT_EQ(c.nres, p.nres);
  EXPECT_EQ(c.resnum, p.resnum);
  EXPECT_EQ(c.resnam, p.resnam);
  EXPECT_EQ(c.atmnam, p.atmnam);
  EXPECT_EQ(c.iresatm, p.iresatm);
  // The segment identifiers written give back the segments.
  ASSERT_EQ(c.nsegm, p.nsegm);
  for (int s = 0; s < c.nsegm; ++s) {
    EXPECT_EQ(c.iress1[s], p.iress1[s]);
    EXPECT_EQ(c.iress2[s], p.iress2[s]);
  }
  for (const auto& ch : c.chain) EXPECT_EQ(ch, " ");
  // PDB from the CHARMM model: the coordinate columns of the input.
  write_model(c, "back.pdb", "PDB");
  const auto in = first_model_atoms(file), out = atoms_of("back.pdb");
  ASSERT_EQ(in.size(), out.size());
  for (std::size_t k = 0; k < in.size(); ++k) EXPECT_EQ(velk::cols(out[k], 31, 54), velk::cols(in[k], 31, 54));
  EXPECT_EQ(error_status(), 0);
}

TEST_F(ModelFiles, CharmmResidueIdentifiersAndRunningResidueIndex) {
  // Residue sequence numbers 101.. in the file; the model counts from 1.
  auto card = [](int i, int seq, const char* res, const char* atm, float x, const char* seg, const char* id,
                 float w) {
    return velk::fmt_I(i, 5) + velk::fmt_I(seq, 5) + " " + velk::fit(res, 4) + " " + velk::fit(atm, 4) +
           velk::fmt_F(x, 10, 5) + velk::fmt_F(2, 10, 5) + velk::fmt_F(3, 10, 5) + " " + velk::fit(seg, 4) + " " +
           velk::fit(id, 4) + velk::fmt_F(w, 10, 5) + "\n";
  };
  const std::string text = "* title\n*\n    5\n" + card(1, 101, "ALA", "N", 1, " 1SG", "10", 0.5f) +
                           card(2, 101, "ALA", "CA", 2, " 1SG", "10", -0.25f) +
                           card(3, 102, "TIP3", "OH2", 3, " 2SG", "100A", 0) +
                           card(4, 103, "GLY", "HA", 4, " 2SG", "1000", 0) +
                           card(5, 103, "GLY", "CA", 5, " 2SG", "1000", 0);
  write_file("r.crd", text);
  Model m = read_model("r.crd", "CHARMM");
  ASSERT_EQ(m.natm, 5);
  ASSERT_EQ(m.nres, 3);
  EXPECT_EQ(m.resnum[0], "  10 ");
  EXPECT_EQ(m.resnum[1], " 100A");
  EXPECT_EQ(m.resnum[2], "1000 ");
  EXPECT_EQ(m.iresatm[4], 3);
  EXPECT_FLOAT_EQ(m.charge[1], -0.25f);
  EXPECT_EQ(m.nsegm, 2);
  EXPECT_EQ(m.iress2[0], 1);
  // Waters and hydrogens switched off; the limits after the counting pass
  // are exactly the atoms kept, with no limit message.
  m = read_model("r.crd", "CHARMM", {}, {false, true, false});
  EXPECT_EQ(m.natm, 3);
  EXPECT_EQ(m.nres, 2);
  EXPECT_EQ(m.maxatm, 3);
  EXPECT_FALSE(unit6_has("223"));
  // Written again, the identifiers come back.
  Model w = read_model("r.crd", "CHARMM");
  write_model(w, "w.crd", "CHARMM");
  EXPECT_EQ(read_model("w.crd", "CHARMM").resnum, w.resnum);
}

TEST_F(ModelFiles, CharmmSegmentTableFull) {
  // 62 residues, each in a segment of its own: the table holds 60.
  std::string text = "*\n   62\n";
  for (int i = 1; i <= 62; ++i)
    text += velk::fmt_I(i, 5) + velk::fmt_I(i, 5) + " ALA  CA  " + velk::fmt_F(i, 10, 5) + velk::fmt_F(0, 10, 5) +
            velk::fmt_F(0, 10, 5) + " " + velk::fmt_I(i, 2) + "SG " + velk::fit(std::to_string(i), 4) +
            velk::fmt_F(0, 10, 5) + "\n";
  write_file("s.crd", text);
  const Model m = read_model("s.crd", "CHARMM");
  EXPECT_EQ(m.nres, 62);
  EXPECT_EQ(m.nsegm, 60);
  EXPECT_EQ(m.iress1[59], 60);
  EXPECT_EQ(m.iress2[59], 62);
  EXPECT_EQ(m.iatms2[59], 62);
  EXPECT_TRUE(unit6_has("MAXSEG"));
}

TEST_F(ModelFiles, UhbdWriteAndRead) {
  const Model p = read_model(kData + "1tii_cut.pdb");
  write_model(p, "m.uhbd", "UHBD");
  EXPECT_TRUE(unit6_has("567_>"));
  const auto lines = lines_of(read_file("m.uhbd"));
  ASSERT_EQ(static_cast<int>(lines.size()), p.natm);
  EXPECT_EQ(velk::cols(lines.back(), 7, 10), velk::fmt_I(p.nres, 4));  // the residue index
  const Model u = read_model("m.uhbd", "UHBD");
  ASSERT_EQ(u.natm, p.natm);
  ASSERT_EQ(u.nres, p.nres);
  EXPECT_EQ(u.nsegm, 1);
  EXPECT_EQ(u.iress2[0], u.nres);
  EXPECT_EQ(u.resnum[0], "   1 ");
  EXPECT_EQ(u.atmnam, p.atmnam);
  for (int i = 0; i < u.natm; ++i) EXPECT_NEAR(u.x[i], p.x[i], 5e-4);

  // Residues by the number column, counted from 1 whatever the numbers.
  write_file("h.uhbd",
             "ATOM   500 ALA  N     1.000   2.000   3.000   0.000\n"
             "ATOM   500 GLY  CA    1.000   2.000   3.000   0.000\n"
             "ATOM   900 GLY  CA    1.000   2.000   3.000   0.000\n");
  const Model h = read_model("h.uhbd", "UHBD");
  EXPECT_EQ(h.nres, 2);
  EXPECT_EQ(h.iresatm[2], 2);
  EXPECT_EQ(h.resnum[1], " 900 ");
}

TEST_F(ModelFiles, GraspFileAndTotalCharge) {
  Model m = small_model(3);
  m.charge = {0.5f, -0.5f, 0.0f};
  m.radii = {1.9f, 1.5f, 1.2f};
  m.nsegm = 2;
  m.iatms2[0] = 1;
  m.iatms2[1] = 3;
  write_model(m, "g.pdb", "GRASP");
  const auto lines = lines_of(read_file("g.pdb"));
  ASSERT_EQ(lines.size(), 3u + 3u + 1u + 1u);
  EXPECT_EQ(lines[0], "GRASP PDB FILE");
  EXPECT_EQ(lines[1], "FORMAT NUMBER= 1");
  EXPECT_EQ(lines[3].substr(54), "  1.90  0.500");
  EXPECT_EQ(lines[4].substr(0, 11), "TER       1");
  EXPECT_EQ(lines.back(), "END");
  EXPECT_FLOAT_EQ(WRITE_MODEL_MODULE::TOTCHRG(m.charge, 3), 0.0f);
  EXPECT_TRUE(unit6_has("566_>"));
}

TEST_F(ModelFiles, CopyWithTransformedCoordinates) {
  // A rotation by 90 degrees about z and a shift along x.
  const float M[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  const float T[3] = {10, 0, 0};
  write_file("in.pdb",
             "HEADER    TEST\n"
             "ATOM      1  CA  ALA A   1       1.000   2.000   3.000  1.00 10.00           C\n"
             "HETATM    2  O   HOH     2       0.000   0.000   0.000\n"
             "ATOM      3  FE  HEM     3       0.000   0.000   0.000  1.00 10.00      1CRJ 161\n"
             "HETATM    4 FE   HEM     3       0.000   0.000   0.000  1.00 10.00      SEG1FE2+\n"
             "END\n");
  WRITE_MODEL_MODULE::WRPDB3(11, 14, "in.pdb", "out.pdb", M, T);
  const auto lines = lines_of(read_file("out.pdb"));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "HEADER    TEST");
  // An element and charge in 77-80 are kept; a serial number there (older
  // files) gives way to the element of the atom name, the segment stays.
  EXPECT_EQ(lines[2], "ATOM      1  CA  ALA A   1       8.000   1.000   3.000  1.00 10.00           C");
  EXPECT_EQ(lines[3], "HETATM    2  O   HOH     2      10.000   0.000   0.000                       O");
  EXPECT_EQ(lines[4], "ATOM      3  FE  HEM     3      10.000   0.000   0.000  1.00 10.00      1CRJ F");
  EXPECT_EQ(lines[5], "HETATM    4 FE   HEM     3      10.000   0.000   0.000  1.00 10.00      SEG1FE2+");
  EXPECT_EQ(lines[6], "END   ");
}

}  // namespace

namespace {

// The shared model's arrays bind to the routines as the front-ends will
// pass them: counting pass, resize through the allocation routines, read,
// then a PDB write of the selected atoms (column 1 of INDATS).
TEST_F(ModelFiles, SharedModelArraysBindToTheRoutines) {
  using namespace MODEL_COMMON;
  const std::string file = kData + "1tii_cut.pdb";
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, 1, 1, 1.0f);
  auto read = [&](bool counting) {
    READ_MODEL_MODULE::READ_MODEL(11, file, X, Y, Z, DYNAMIC_ALLOCATION_COMMON::MAXATM,
                                  DYNAMIC_ALLOCATION_COMMON::MAXRES, NATM, NRES, RESNAM, RESNUM, ATMNAM, IATMR1,
                                  IRESATM, CHARGE, "PDB", IRESTYP, true, true, true, CHAIN, HEADER, RNG, CHNRNG, BISO,
                                  IRESS1, IRESS2, MOST_CONSTANTS::MAXSEG, NSEGM, IATMS2, counting, &PROTTYPMOD,
                                  &NAMEMOD, &SOURCEMOD, &RESOLMOD, &RFACTRMOD);
  };
  RNG(1) = "FIRST";
  RNG(2) = "END  ";
  CHNRNG(1) = "@";
  CHNRNG(2) = "@";
  read(true);
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, NRES, NATM, 1.0f);
  read(false);
  EXPECT_EQ(NATM, static_cast<int>(first_model_atoms(file).size()));
  EXPECT_EQ(NSEGM, 4);
  EXPECT_FLOAT_EQ(RESOLMOD, 2.25f);
  for (int i = 1; i <= NATM; ++i) INDATS(i, 1) = i;
  NATMS(1) = NATM;
  WRITE_MODEL_MODULE::WRITE_MODEL(14, "shared.pdb", X, Y, Z, NATM, NRES, RESNAM, RESNUM, ATMNAM, IRESATM, CHARGE, "PDB",
                                  CHAIN, BISO, IATMS2, NSEGM, RADII, REMARK,
                                  std::span<const int>(INDATS.column(1), static_cast<std::size_t>(INDATS.extent(1))),
                                  NATMS, false);
  EXPECT_EQ(static_cast<int>(atoms_of("shared.pdb").size()), NATM);
}

// A pseudo-atom definition line: kind in columns 6-8, count in 10-12, then
// each atom number 4 wide and a blank from column 14.
std::string pseudo_line(int kind, std::vector<int> atoms) {
  std::string l = std::string(5, ' ') + velk::fmt_I(kind, 3) + " " + velk::fmt_I(static_cast<int>(atoms.size()), 3) + " ";
  for (int a : atoms) l += velk::fmt_I(a, 4) + " ";
  return l + "\n";
}

struct PseudoRead {
  int natmp = 0, npseudo = 0, npsdatm = 0, ierr = -1;
  std::vector<int> ipstyp = std::vector<int>(4, 0), npsdef = ipstyp, ipsd = ipstyp, indpsd = std::vector<int>(12, 0);
  std::vector<int> iresatm;
  std::vector<std::string> atmnam;
  // Ten real atoms, two to a residue, and room for `room` more.
  explicit PseudoRead(int room) : iresatm(10 + room, 0), atmnam(10 + room, "CA  ") {
    for (int i = 1; i <= 10; ++i) iresatm[i - 1] = (i + 1) / 2;
  }
  void read(const std::string& file, int maxpsd = 4, int mpsdatm = 12) {
    READ_MODEL_MODULE::RDPSEUDO(11, file, 10, natmp, npseudo, ipstyp, npsdef, ipsd, indpsd, npsdatm, maxpsd, mpsdatm,
                                iresatm, atmnam, "PS", &ierr);
  }
};

TEST_F(ModelFiles, PseudoAtomDefinitionFile) {
  write_file("p.def", pseudo_line(2, {1, 2, 3, 4}) + "\n" + pseudo_line(6, {10, 9}) + pseudo_line(1, {3, 4, 5}));
  PseudoRead r(3);
  r.read("p.def");
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(r.npseudo, 3);
  EXPECT_EQ(r.natmp, 13);
  EXPECT_EQ(r.npsdatm, 9);
  EXPECT_EQ(r.ipstyp, (std::vector<int>{2, 6, 1, 0}));
  EXPECT_EQ(r.npsdef, (std::vector<int>{4, 2, 3, 0}));
  EXPECT_EQ(r.ipsd, (std::vector<int>{1, 5, 7, 0}));
  EXPECT_EQ(r.indpsd, (std::vector<int>{1, 2, 3, 4, 10, 9, 3, 4, 5, 0, 0, 0}));
  // After the real atoms, each in the residue of its first atom.
  EXPECT_EQ(std::vector<int>(r.iresatm.begin() + 10, r.iresatm.end()), (std::vector<int>{1, 5, 2}));
  EXPECT_EQ(r.atmnam[10], "PS  ");
  EXPECT_EQ(r.atmnam[9], "CA  ");
  EXPECT_EQ(count_msg(885), 1);

  // Each refusal keeps the definitions before the line at fault.
  struct Case {
    const char* what;
    std::string text;
    int room, maxpsd, mpsdatm;
    int message, npseudo;
  };
  const Case cases[] = {
      {"atom outside the model", pseudo_line(1, {1, 2}) + pseudo_line(2, {1, 11, 3, 4}), 3, 4, 12, 299, 1},
      {"atom number 0", pseudo_line(6, {0, 2}), 3, 4, 12, 299, 0},
      {"too many pseudo atoms", pseudo_line(1, {1}) + pseudo_line(1, {2}) + pseudo_line(1, {3}), 3, 2, 12, 223, 2},
      {"too many atom entries", pseudo_line(2, {1, 2, 3, 4}) + pseudo_line(2, {5, 6, 7, 8}), 3, 4, 6, 223, 1},
      {"no room in the atom arrays", pseudo_line(1, {1}) + pseudo_line(1, {2}), 1, 4, 12, 223, 1},
      {"unreadable count", pseudo_line(1, {1}) + std::string(5, ' ') + "  1   x\n", 3, 4, 12, 864, 1},
      {"negative count", std::string(5, ' ') + "  1  -2\n", 3, 4, 12, 864, 0},
  };
  for (const Case& c : cases) {
    write_file("bad.def", c.text);
    PseudoRead b(c.room);
    const int before = count_msg(c.message);
    b.read("bad.def", c.maxpsd, c.mpsdatm);
    EXPECT_GT(b.ierr, 0) << c.what;
    EXPECT_EQ(count_msg(c.message), before + 1) << c.what;
    EXPECT_EQ(b.npseudo, c.npseudo) << c.what;
    EXPECT_EQ(b.natmp, 10 + c.npseudo) << c.what;
    if (c.npseudo > 0) {
      EXPECT_EQ(b.npsdatm, b.ipsd[c.npseudo - 1] + b.npsdef[c.npseudo - 1] - 1) << c.what;
    }
  }
  // A missing file: nothing read.
  PseudoRead m(3);
  m.read("missing.def");
  EXPECT_GT(m.ierr, 0);
  EXPECT_EQ(m.npseudo, 0);
  EXPECT_EQ(m.natmp, 10);
}

}  // namespace

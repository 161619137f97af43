// Test support for the alignment methods: a fixture that loads the residue-
// type library, writes a small residue-residue matrix file and builds an
// alignment from rows of one-letter codes ("-" for a gap) into position,
// residue-type and character tables shaped like the shared alignment state.
#pragma once

#include "varstore_test_support.h"

#include <string>
#include <vector>

#include "io_test_support.h"
#include "definitions/align_common.h"
#include "definitions/top_common.h"
#include "routines/alloc_routines.h"
#include "routines/top_routines_vars.h"
#include "support/fixed_text.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/farray.h"

namespace velk_test {

struct Alignment {
  int maxres = 0, maxseq = 0, nseq = 0, naln = 0;
  bool noaln = true;
  velk::FArray<int, 2> IALN, INVALN, IRESTYPN;
  velk::FArray<std::string, 2> CCALN{1}, CALN{1};
  std::vector<int> NRESN;

  Alignment(const std::vector<std::string>& rows, int maxres_ = 60, int maxseq_ = 8)
      : maxres(maxres_), maxseq(maxseq_), nseq(static_cast<int>(rows.size())) {
    IALN.resize2(1, maxres, 1, maxseq, false);
    INVALN.resize2(1, maxres, 1, maxseq, false);
    IRESTYPN.resize2(1, maxres, 1, maxseq, false);
    CCALN.resize2(1, maxres, 1, maxseq, false);
    CALN.resize2(1, maxres, 1, maxseq, false);
    NRESN.assign(maxseq, 0);
    for (int s = 1; s <= nseq; ++s) {
      const std::string& row = rows[s - 1];
      naln = std::max(naln, static_cast<int>(row.size()));
      int r = 0;
      for (int p = 1; p <= static_cast<int>(row.size()); ++p) {
        if (row[p - 1] == '-') continue;
        ++r;
        IALN(p, s) = r;
        INVALN(r, s) = p;
        CCALN(r, s) = std::string(1, row[p - 1]);
        IRESTYPN(r, s) = ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, row[p - 1]));
      }
      NRESN[s - 1] = r;
    }
    noaln = false;
  }

  // Entry s as one-letter codes over positions 1..naln, "-" for a gap.
  std::string row(int s) const {
    std::string out;
    for (int p = 1; p <= naln; ++p) out += IALN(p, s) > 0 ? CCALN(IALN(p, s), s) : "-";
    return out;
  }
  // Entry s without its gaps.
  std::string sequence(int s) const {
    std::string out;
    for (int p = 1; p <= naln; ++p)
      if (IALN(p, s) > 0) out += CCALN(IALN(p, s), s);
    return out;
  }
};

// Residues in the tables' order; identity scores 5, others -1 (gap row and
// column made by the reader: the worst score, 5 for gap against gap).
inline const std::string kAminoAcids = "ACDEFGHIKLMNPQRSTVWY";

inline std::string identity_matrix_text(const std::string& header = "#SIMILARITY") {
  std::string t = header + "\n" + kAminoAcids + "\n";
  for (std::size_t a = 0; a < kAminoAcids.size(); ++a) {
    for (std::size_t b = 0; b < kAminoAcids.size(); ++b) t += a == b ? "  5" : " -1";
    t += "\n";
  }
  return t;
}

class AlignmentTest : public IoTest {
 protected:
  void SetUp() override {
    IoTest::SetUp();
    IO_ROUTINES::set_control_value(7, 1, 100);  // errors are checked, not fatal
    READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
    write_file("id.mat", identity_matrix_text());
  }
  int error_status() { return IO_ROUTINES::control_value(8, 1); }
  bool logged(const std::string& part) {
    for (const auto& l : unit6())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

// The alignment fixture with the keyword store of the project's top.ini, for
// the command front-ends on the shared alignment state; the residue-residue
// matrix (string 63) is the identity matrix of AlignmentTest.
class AlignmentStateTest : public AlignmentTest {
 protected:
  void SetUp() override {
    AlignmentTest::SetUp();
    saved_vars_ = TOP_COMMON::VARS;
    saved_libdir_ = TOP_COMMON::LIBDIR;
    load_project_store();
    IO_ROUTINES::set_control_value(7, 1, 100);
    TOP_COMMON::LIBDIR = velk::fit(std::string(VELK_LIB_DIR) + "/", 256);
    set_string(63, dir_ + "/id.mat");
  }
  void TearDown() override {
    TOP_COMMON::VARS = saved_vars_;
    TOP_COMMON::LIBDIR = saved_libdir_;
    ALIGN_COMMON::NALN = 0;
    ALIGN_COMMON::NOALN = true;
    AlignmentTest::TearDown();
  }

  void set_string(int k, const std::string& v, int i = 1) {
    ALLOC_ROUTINES::SET1STRVARS(TOP_COMMON::VARS.STRS.DAT(k), i, velk::fit(v, 150), "test");
  }
  // Entry s of ALIGN_COMMON as one-letter codes, "-" for a gap.
  std::string row(int s) {
    using namespace ALIGN_COMMON;
    std::string out;
    for (int p = 1; p <= NALN; ++p) out += IALN(p, s) > 0 ? CCALN(IALN(p, s), s) : "-";
    return out;
  }

  TYPES::VARSTORE saved_vars_;
  std::string saved_libdir_;
};

}  // namespace velk_test

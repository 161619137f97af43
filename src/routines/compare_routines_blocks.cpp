// The block alignment driver ALNSEQ and the spreading of a pairwise
// alignment over the entries of a block (DISPERSE, DISPERSE2).
#include "routines/compare_routines_blocks.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "routines/compare_routines.h"
#include "routines/compare_routines_dp.h"
#include "routines/compare_routines_scores.h"
#include "routines/io_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"
#include "support/whole_number.h"

namespace COMPARE_ROUTINES {

namespace {

constexpr int kTypes = 21;  // residue types of the residue-residue tables

// Works in place: walks the pairwise alignment once and, at each position where IA is 0, opens a
// row in all NCOL columns. With IA = {1, 0, 2} and rows a, b, the column becomes a, inserted, b
// and LEN goes from 2 to 3, which equals NALN.
template <typename T>
void spread(std::span<const int> IA, std::span<T> TAB, int NALN, int LD, int NCOL, int& LEN, T inserted,
            const char* tag) {
  // Counting the gaps first lets an oversized result be refused before any row has moved.
  const int gaps = static_cast<int>(std::count(IA.begin(), IA.begin() + std::max(NALN, 0), 0));
  if (LEN + gaps > LD) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = LEN + gaps, .I2 = LD, .S1 = "MAXRES"});
    return;
  }
  for (int p = 1; p <= NALN; ++p) {
    if (IA[p - 1] != 0) continue;
    for (int c = 1; c <= NCOL; ++c) {
      T* col = TAB.data() + static_cast<std::size_t>(c - 1) * LD;
      // Runs from the last row upwards so that no value is overwritten before it is copied.
      for (int q = LEN; q >= p; --q) col[q] = col[q - 1];
      col[p - 1] = inserted;
    }
    // LEN grows only after the last column is shifted, because each column must be moved with the
    // same old length.
    ++LEN;
  }
  if (LEN != NALN) IO_ROUTINES::WRTMSG(981, tag, {.I1 = NALN, .I2 = LEN});
}

// Reads an external score matrix: its stated lengths must be the blocks'.
bool read_score_matrix(int unit, const std::string& file, int L1, int L2, std::vector<float>& M) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, file, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return false;
  std::string line, problem;
  std::vector<float> values;
  // Values of one list-directed read of n reals, from as many lines as needed.
  auto read_reals = [&](std::size_t n) {
    // Each call starts on a fresh line, so values left over at the end of the previous line are
    // dropped. A call for 0 values reads no line at all.
    values.clear();
    while (values.size() < n) {
      if (velk::units::read_line(unit, line) != 0) return false;
      for (const auto& v : velk::list_values(line)) {
        double x = 0.0;
        // An omitted value in the list counts as a failure, unlike a Fortran read, which would
        // keep the old value.
        if (v.null || !velk::parse_real(v.text, x)) return false;
        values.push_back(static_cast<float>(x));
      }
    }
    return true;
  };
  // The stated lengths are compared as the reals read, so that no number
  // of the file is converted to an integer it cannot be.
  if (!read_reals(2)) {
    problem = "no lengths";
  } else if (values[0] != static_cast<float>(L1) || values[1] != static_cast<float>(L2)) {
    problem = "lengths " + velk::number_text(values[0]) + " x " + velk::number_text(values[1]) + ", blocks " +
              std::to_string(L1) + " x " + std::to_string(L2);
  } else {
    for (int i = 1; i <= L1 && problem.empty(); ++i) {
      if (!read_reals(static_cast<std::size_t>(L2))) {
        problem = "row " + std::to_string(i) + " short or unreadable";
        break;
      }
      for (int j = 1; j <= L2 && problem.empty(); ++j) {
        const float x = values[j - 1];
        if (!std::isfinite(x))
          problem = "row " + std::to_string(i) + ", column " + std::to_string(j) + " is " + velk::number_text(x);
        // Stored by columns: with L1 = 3, row 2 of column 3 lands at index 2 * 3 + 1 = 7. After a
        // failure M is only partly filled, so the caller must not use it.
        M[static_cast<std::size_t>(j - 1) * L1 + (i - 1)] = x;
      }
    }
  }
  velk::units::close(unit);
  if (problem.empty()) return true;
  IO_ROUTINES::WRTMSG(983, "alnseq", {.S1 = velk::trimmed(file), .S2 = problem});
  if (compressed) IO_ROUTINES::UNPREPFIL(file, compressed);
  return false;
}

}  // namespace

ErrorWatch::ErrorWatch() : before_(IO_ROUTINES::control_value(8, 1)) { IO_ROUTINES::set_control_value(8, 1, 0); }

ErrorWatch::~ErrorWatch() {
  // Taking the larger value lets watches nest: an error raised under an inner watch stays visible
  // to the outer one, and an earlier error is not lost.
  IO_ROUTINES::set_control_value(8, 1, std::max(before_, IO_ROUTINES::control_value(8, 1)));
}

bool ErrorWatch::raised() const { return IO_ROUTINES::control_value(8, 1) > 0; }

void write_score_matrix(int unit, const std::string& file, int L1, int L2, std::span<const float> M) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, file, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;
  velk::units::write_line(unit, velk::fmt_I(L1, 6) + velk::fmt_I(L2, 6));
  std::string row;
  for (int i = 1; i <= L1; ++i) {
    row.clear();
    // Steps across the columns of M with stride L1. Two decimals are kept, so 1.234 comes back as
    // 1.23 when the file is read again.
    for (int j = 1; j <= L2; ++j) row += velk::fmt_F(M[static_cast<std::size_t>(j - 1) * L1 + (i - 1)], 8, 2);
    velk::units::write_line(unit, row);
  }
  velk::units::close(unit);
}

int comparison_mode(const std::string& comparison_type) {
  // Later tests override earlier ones: a type holding both ALIGNMENT and PROFILE gives
  // MODE_PROFILE, and one with none of the words compares all pairs.
  int mode = MODE_ALL_PAIRS;
  if (STRING_ROUTINES::STRGIN(comparison_type, "ALIGNMENT")) mode = MODE_ALIGNMENT;
  if (STRING_ROUTINES::STRGIN(comparison_type, "LAST")) mode = MODE_LAST;
  if (STRING_ROUTINES::STRGIN(comparison_type, "PROFILE")) mode = MODE_PROFILE;
  return mode;
}

void DISPERSE(std::span<const int> IA, std::span<int> TAB, int NALN, int LD, int NCOL, int& LEN) {
  spread<int>(IA, TAB, NALN, LD, NCOL, LEN, 0, "disperse");
}

void DISPERSE2(std::span<const int> IA, std::span<float> TAB, int NALN, int LD, int NCOL, int& LEN) {
  spread<float>(IA, TAB, NALN, LD, NCOL, LEN, -1.0f, "disperse2");
}

void ALNSEQ(int LOGU, int INU, int OUTU, const std::string& RRFILE, int& ALIGN_BLOCK, float GO, float GE,
            float GAPDIAG, int DIAG, int& OVERHANG, bool LOCAL, float MATRIX_OFFSET, const std::string& COMPTYPE,
            std::span<int> IA, std::span<int> IB, float& SCORE, int MAXGAP, int& NALN, velk::FArray<int, 2>& IALN,
            int NSEQ, const velk::FArray<int, 2>& IRESTYPN, const velk::FArray<std::string, 2>& CCALN,
            velk::FArray<int, 2>& INVALN, velk::FArray<std::string, 2>& CALN, bool& NOALN, int MAXRES, int MAXSEQ,
            bool READ_MATRIX, bool WRITE_MATRIX, const std::string& MATFILE_IN, const std::string& MATFILE_OUT,
            int N_SUBOPT, float SUBOPT_OFFSET, bool USE_WEIGHTS, float PSEUDO, const std::string& MATKIND,
            const velk::FArray<float, 2>* GAPDIST, const velk::FArray<float, 2>* FIXPOS) {
  // Errors raised before this call do not stop it; errors raised by it do.
  const ErrorWatch watch;
  auto failed = [&] { return watch.raised(); };
  const int n = ALIGN_BLOCK;
  // Both blocks need at least one entry: with NSEQ = 5, ALIGN_BLOCK may be 1 to 4.
  if (n < 1 || n >= NSEQ) {
    IO_ROUTINES::WRTMSG(276, "alnseq");
    return;
  }
  if (DIAG <= OVERHANG) IO_ROUTINES::WRTMSG(248, "alnseq", {.I1 = DIAG, .I2 = OVERHANG});

  // Residue-residue table and its sense.
  velk::FArray<float, 2> RR;
  RR.resize2(1, kTypes, 1, kTypes, false);
  float sense = 0.0f;
  // The table is read even when the scores come from a file, so a failure here ends the call in
  // either case. A negative sense means larger scores are better, a positive one that smaller are.
  RDLIB_ROUTINES::RDRRWGHT(INU, RRFILE, RR, kTypes, sense);
  if (failed()) return;

  // Empty positions of each block removed.
  int L1 = NALN, L2 = NALN;
  // IALN is stored by columns, so one span covers all entries of a block. Each block shrinks on
  // its own, so equal row numbers in the two blocks no longer belong together until both are
  // spread again.
  RM3EMPTY(std::span<int>(IALN.column(1), static_cast<std::size_t>(MAXRES) * n), MAXRES, n, L1);
  RM3EMPTY(std::span<int>(IALN.column(n + 1), static_cast<std::size_t>(MAXRES) * (NSEQ - n)), MAXRES, NSEQ - n, L2);

  // Score matrix.
  if (!DP_ROOM(L1, L2, "alnseq")) return;
  std::vector<float> M(static_cast<std::size_t>(L1) * L2);
  auto m = [&](int i, int j) -> float& { return M[static_cast<std::size_t>(j - 1) * L1 + (i - 1)]; };
  const int mode = comparison_mode(COMPTYPE);
  if (READ_MATRIX) {
    if (velk::eq_trim(MATKIND, "SIMILAR")) {
      sense = -1.0f;
    } else if (velk::eq_trim(MATKIND, "DISTANCE")) {
      sense = 1.0f;
    } else {
      IO_ROUTINES::WRTMSG(982, "alnseq", {.S1 = velk::trimmed(MATKIND)});
      return;
    }
    IO_ROUTINES::WRTMSG(655, "compare_routines");
    // The lengths in the file must match the compacted blocks, L1 and L2, not the alignment length
    // on entry.
    if (!read_score_matrix(INU, MATFILE_IN, L1, L2, M)) return;
  } else {
    if (sense == 0.0f) {
      IO_ROUTINES::WRTMSG(982, "alnseq", {.S1 = velk::trimmed(RRFILE)});
      return;
    }
    std::vector<float> W(static_cast<std::size_t>(std::max(NSEQ, 1)), 1.0f);
    // Only these two modes pass W on to their scoring; the others would ignore it.
    if ((mode == MODE_ALL_PAIRS || mode == MODE_PROFILE) && USE_WEIGHTS) {
      SEQ_WEIGHT(IRESTYPN, IALN, MAXRES, NSEQ, 1, n, L1, W, 20);
      SEQ_WEIGHT(IRESTYPN, IALN, MAXRES, NSEQ, n + 1, NSEQ, L2, W, 20);
      for (int s = 1; s <= NSEQ; ++s)
        velk::units::write_line(LOGU, "alnseq_sw___> Sequence weights " + velk::fmt_I(s, 6) + ":" +
                                          velk::fmt_G(W[s - 1], 12, 4));
    }
    switch (mode) {
      case MODE_ALL_PAIRS:
        for (int j = 1; j <= L2; ++j)
          for (int i = 1; i <= L1; ++i)
            m(i, j) = DISTSEQ2(IALN, MAXRES, 1, n, n + 1, NSEQ, i, j, IRESTYPN, RR, kTypes, W, NSEQ);
        break;
      case MODE_ALIGNMENT:
        if (n != NSEQ - n) IO_ROUTINES::WRTMSG(235, "alnseq", {.I1 = n, .I2 = NSEQ - n});
        for (int j = 1; j <= L2; ++j)
          for (int i = 1; i <= L1; ++i) m(i, j) = DISTSEQ3(IALN, MAXRES, 1, n, n + 1, NSEQ, i, j, IRESTYPN, RR, kTypes);
        break;
      case MODE_LAST:
        for (int j = 1; j <= L2; ++j)
          for (int i = 1; i <= L1; ++i) m(i, j) = DISTSEQ4(IALN, MAXRES, n, NSEQ, i, j, IRESTYPN, RR, kTypes);
        break;
      // Reached only for MODE_PROFILE, the one value of comparison_mode without a case. The
      // residue table affects this mode only through its sense.
      default: {
        velk::FArray<float, 2> P1, P2;
        P1.resize2(1, std::max(L1, 1), 1, kTypes, false);
        P2.resize2(1, std::max(L2, 1), 1, kTypes, false);
        SEQ_PROFILE(IRESTYPN, IALN, MAXRES, NSEQ, 1, n, L1, W, PSEUDO, P1, true);
        // Block 2 positions are read from its own columns.
        SEQ_PROFILE(IRESTYPN, IALN, MAXRES, NSEQ, n + 1, NSEQ, L2, W, PSEUDO, P2, true);
        // Only the first 20 of the kTypes profile columns are compared.
        std::vector<float> r1(20), r2(20);
        for (int j = 1; j <= L2; ++j) {
          for (int t = 1; t <= 20; ++t) r2[t - 1] = P2(j, t);
          for (int i = 1; i <= L1; ++i) {
            for (int t = 1; t <= 20; ++t) r1[t - 1] = P1(i, t);
            m(i, j) = DISTSEQ5(r1, r2);
          }
        }
        break;
      }
    }
    if (failed()) return;
  }
  // Added to computed and file scores alike, and before the matrix is written, so the written file
  // already contains these terms. MATRIX_OFFSET is not in it, since the cores add that themselves.
  if (FIXPOS)
    for (int j = 1; j <= L2; ++j)
      for (int i = 1; i <= L1; ++i) m(i, j) += (*FIXPOS)(i, j);
  if (WRITE_MATRIX) write_score_matrix(OUTU, MATFILE_OUT, L1, L2, M);

  // Pairwise alignment of the two blocks.
  int newlen = 0;
  if (GAPDIST) {
    // GAPPEN looks up G with stride L1 + 2, including the virtual ends 0 and L1 + 1, so the larger
    // GAPDIST is repacked. With L1 = 3, GAPDIST(1, 4) goes to index 4 * 5 + 1 = 21.
    std::vector<float> G(static_cast<std::size_t>(L1 + 2) * (L1 + 2));
    for (int i = 0; i <= L1 + 1; ++i)
      for (int i0 = 0; i0 <= L1 + 1; ++i0) G[static_cast<std::size_t>(i) * (L1 + 2) + i0] = (*GAPDIST)(i0, i);
    ALIGN_VARGP(M, L1, L2, GO, GE, GAPDIAG, SCORE, IA, IB, newlen, MAXRES, DIAG, sense, OVERHANG, LOCAL,
                MATRIX_OFFSET, G, MAXGAP, N_SUBOPT, SUBOPT_OFFSET, true);
  } else {
    ALIGN_LINGP(M, L1, L2, GO, GE, SCORE, IA, IB, newlen, MAXRES, DIAG, sense, OVERHANG, LOCAL, MATRIX_OFFSET,
                N_SUBOPT, SUBOPT_OFFSET, true);
  }
  // When N_SUBOPT is above 1, the length, SCORE, IA and IB are those of the last alignment of the
  // series, and that is the one spread below.
  NALN = newlen;
  if (failed()) return;

  // Spread the blocks over the new alignment.
  DISPERSE(IA, std::span<int>(IALN.column(1), static_cast<std::size_t>(MAXRES) * n), NALN, MAXRES, n, L1);
  DISPERSE(IB, std::span<int>(IALN.column(n + 1), static_cast<std::size_t>(MAXRES) * (NSEQ - n)), NALN, MAXRES,
           NSEQ - n, L2);
  if (failed()) return;
  // Must follow both spreads, since only then do all columns of IALN share the length NALN.
  RSTALN(IALN, MAXRES, NSEQ, NALN, CCALN, INVALN, CALN);
  // Cleared only here, so a call that returns early leaves NOALN as it was.
  NOALN = false;
}

}  // namespace COMPARE_ROUTINES

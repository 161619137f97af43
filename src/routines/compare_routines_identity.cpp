// Sequence identity counts and the square-matrix printers.
#include "routines/compare_routines_identity.h"

#include <algorithm>
#include <cmath>

#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"
#include "support/whole_number.h"

namespace COMPARE_ROUTINES {

namespace {

// Both indices count from 1 and the result from 0, column by column: at(2, 3, 10) is 1 + 10 * 2 =
// 21. Each factor is widened before the product, so a large table does not overflow int.
inline std::size_t at(int i, int j, int ld) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ld) * static_cast<std::size_t>(j - 1);
}

// Column i of a character alignment.
std::span<const std::string> column(std::span<const std::string> caln, int ld, int i) {
  // The view spans all ld rows, not just the positions in use, so the table must hold full
  // columns, the last entry's included.
  return caln.subspan(at(1, i, ld), static_cast<std::size_t>(ld));
}

// The label with its leading blanks moved to its end.
std::string left_adjusted(std::string_view s) {
  // A label of blanks only has no first non-blank; it comes back as blanks of the same length.
  const std::size_t b = s.find_first_not_of(' ');
  std::string t = b == std::string_view::npos ? std::string() : std::string(s.substr(b));
  t.resize(s.size(), ' ');
  return t;
}

// The label's first max(L, w - 1) characters right-adjusted in w columns,
// L being the position of its last non-blank character.
std::string right_aligned(std::string_view s, int w) {
  const int l = velk::len_trim(s);
  // With w = 8 the label "ABC" is fitted to 7 characters, and its 4 trailing blanks then move to
  // the front. Stopping at w - 1 leaves a blank column between neighbouring labels unless a label
  // is longer than that.
  std::string t = velk::fit(s, std::max(l, w - 1));
  const int k = velk::len_trim(t);
  t = std::string(t.size() - static_cast<std::size_t>(k), ' ') + t.substr(0, static_cast<std::size_t>(k));
  return velk::fmt_A(t, w);
}

// Rows of "label + values", at most 999 values a line; further lines of a
// row carry no label.
template <typename Value>
void rows(int unit, std::span<const std::string> labels, int n, int ld, std::span<const Value> m,
          std::string_view sep, auto label, auto value) {
  for (int i = 1; i <= n; ++i) {
    std::string line = label(labels[static_cast<std::size_t>(i - 1)]) + std::string(sep);
    for (int j = 1; j <= n; ++j) {
      // The test runs before a value is added, so 999 values stay on one line and value 1000
      // starts the second. Without j > 1 the label would be written on a line of its own.
      if (j > 1 && (j - 1) % 999 == 0) {
        velk::units::write_line(unit, line);
        line.clear();
      }
      line += value(m[at(i, j, ld)]);
    }
    velk::units::write_line(unit, line);
  }
}

}  // namespace

int NRESA(std::span<const std::string> S, int N) {
  int n = 0;
  // Each entry is cut to one character before the test. With N <= 0 the loop does not run and the
  // count is 0.
  for (int k = 0; k < N; ++k) n += ATOM_RESIDUE_ROUTINES::NOTAA1(velk::fit(S[static_cast<std::size_t>(k)], 1)) ? 0 : 1;
  return n;
}

int NIDC(std::span<const std::string> S1, std::span<const std::string> S2, int N) {
  int n = 0;
  // A negative N is raised to 0 first, since its conversion to an unsigned type would give a huge
  // bound.
  for (std::size_t k = 0; k < static_cast<std::size_t>(std::max(N, 0)); ++k) {
    const std::string a = velk::fit(S1[k], 1), b = velk::fit(S2[k], 1);
    // Testing one of the two characters is enough, as they are equal by then; a gap facing the
    // same gap is not counted.
    if (a == b && !ATOM_RESIDUE_ROUTINES::NOTAA1(a)) ++n;
  }
  return n;
}

int NIDC2(std::span<const int> IA, std::span<const int> IB, std::span<const int> TA, std::span<const int> TB,
          int /*LA*/, int /*LB*/, int N) {
  int n = 0;
  // Residue indices count from 1 and 0 means no residue, so both are tested before 1 is
  // subtracted: IA[k] = 3 reads TA[2]. Types are compared as numbers, with no gap test.
  for (std::size_t k = 0; k < static_cast<std::size_t>(std::max(N, 0)); ++k)
    if (IA[k] != 0 && IB[k] != 0 && TA[static_cast<std::size_t>(IA[k] - 1)] == TB[static_cast<std::size_t>(IB[k] - 1)])
      ++n;
  return n;
}

void FIDBIN(std::span<const std::string> CALN, int N, int LD, int NSEQ, int LDF, std::span<const int> NRES,
            std::span<float> F) {
  for (int i = 1; i <= NSEQ; ++i) {
    F[at(i, i, LDF)] = 1.0f;
    for (int j = i + 1; j <= NSEQ; ++j) {
      // The divisor is the shorter entry's residue count as the caller gives it in NRES: 40
      // identical residues between entries of 120 and 80 give 40 / 80 = 0.5. The lower bound of 1
      // keeps an empty entry from dividing by zero.
      const int m = std::max(1, std::min(NRES[static_cast<std::size_t>(i - 1)], NRES[static_cast<std::size_t>(j - 1)]));
      const float f = static_cast<float>(static_cast<double>(NIDC(column(CALN, LD, i), column(CALN, LD, j), N)) / m);
      F[at(i, j, LDF)] = F[at(j, i, LDF)] = f;
    }
  }
}

void GETIDTABLE(std::span<const std::string> CALN, int N, int LD, int LDT, int NSEQ, std::span<int> T) {
  // The whole diagonal is filled first because the pair loop below reads the counts of both
  // entries, and j is always ahead of i.
  for (int i = 1; i <= NSEQ; ++i) T[at(i, i, LDT)] = NRESA(column(CALN, LD, i), N);
  for (int i = 1; i <= NSEQ; ++i)
    for (int j = i + 1; j <= NSEQ; ++j) {
      const int id = NIDC(column(CALN, LD, i), column(CALN, LD, j), N);
      const int m = std::min(T[at(i, i, LDT)], T[at(j, j, LDT)]);
      // The two triangles hold different things: with 45 identical residues between entries of 60
      // and 90, T(i, j) becomes 45 and T(j, i) 100 * 45 / 60 = 75.
      T[at(i, j, LDT)] = id;
      // An entry without residues shares none: 0 percent.
      T[at(j, i, LDT)] = m > 0 ? static_cast<int>(std::lround(100.0 * id / m)) : 0;
    }
}

void WRIT5MAT(int IUNIT, std::string_view FNAME, std::span<const std::string> LABELS, int N, int LD,
              std::span<float> M) {
  // This changes the caller's matrix: whatever stood below the diagonal is overwritten before
  // printing.
  for (int i = 1; i <= N; ++i)
    for (int j = i + 1; j <= N; ++j) M[at(j, i, LD)] = M[at(i, j, LD)];
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(IUNIT, FNAME, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  velk::units::write_line(IUNIT, velk::fmt_I(N, 4));
  rows<float>(IUNIT, LABELS, N, LD, M, "", [](std::string_view l) { return right_aligned(l, 10); },
              [](float v) { return velk::fmt_F(v, 10, 4); });
  velk::units::close(IUNIT);
}

void WRIT3MAT(int IUNIT, std::span<const std::string> LABELS, int N, int LD, std::span<const float> M) {
  velk::units::write_line(IUNIT, velk::fmt_I(N, 4));
  // Each row is one line of any length, so that the matrix reader finds row
  // i on line i + 1.  A value that fills its 8 columns (<= -1000 or
  // >= 10000) would run into its neighbour, and a wider one would print as
  // asterisks: such a value is written after one blank in as many columns
  // as it needs, so that every value reads back as written.
  for (int i = 1; i <= N; ++i) {
    std::string line = velk::fmt_A(left_adjusted(LABELS[static_cast<std::size_t>(i - 1)]), 10);
    for (int j = 1; j <= N; ++j) {
      const float v = M[at(i, j, LD)];
      std::string f = velk::fmt_F(v, 8, 2);
      // A first column that is not blank means the field is full, by digits, a sign or asterisks.
      // -1000.00 takes all 8 columns and is written as a blank and 8 characters.
      if (f.front() != ' ') {
        // The largest finite float has 39 digits before the point; with sign, point and two
        // decimals that makes 43 characters, so 48 columns hold any finite value.
        f = velk::fmt_F(v, 48, 2);
        const std::size_t k = f.find_first_not_of(' ');
        f = ' ' + (k == std::string::npos ? f : f.substr(k));
      }
      line += f;
    }
    velk::units::write_line(IUNIT, line);
  }
}

void WRITI3MAT(int IUNIT, std::span<const std::string> LABELS, int N, int LD, std::span<const int> M) {
  velk::units::write_line(IUNIT, velk::fmt_I(N, 4));
  rows<int>(IUNIT, LABELS, N, LD, M, "", [](std::string_view l) { return velk::fmt_A(left_adjusted(l), 10); },
            [](int v) { return velk::fmt_I(v, 4); });
}

namespace {
// A header of n labels after `lead` blanks, at most 999 labels a line.
void header(int unit, std::span<const std::string> labels, int n, int lead, auto label) {
  std::string line(static_cast<std::size_t>(lead), ' ');
  for (int j = 1; j <= n; ++j) {
    // Lines break at the same column counts as in rows, and further lines start without the lead
    // just as further row lines start without a label, so labels stay above their values.
    if (j > 1 && (j - 1) % 999 == 0) {
      velk::units::write_line(unit, line);
      line.clear();
    }
    line += label(labels[static_cast<std::size_t>(j - 1)]);
  }
  velk::units::write_line(unit, line);
}
void header8(int unit, std::span<const std::string> labels, int n) {
  // The lead of 9 covers the 8-column row label and the one-blank separator that the callers pass
  // to rows.
  header(unit, labels, n, 9, [](std::string_view l) { return right_aligned(l, 8); });
}
}  // namespace

void WRITMAT(int IUNIT, std::span<const std::string> LABELS, int N, int LD, std::span<const float> M) {
  header8(IUNIT, LABELS, N);
  rows<float>(IUNIT, LABELS, N, LD, M, " ", [](std::string_view l) { return velk::fmt_A(left_adjusted(l), 8); },
              [](float v) { return velk::fmt_F(v, 8, 3); });
}

void WRITI2MAT(int IUNIT, std::span<const std::string> LABELS, int N, int LD, std::span<const int> M) {
  header8(IUNIT, LABELS, N);
  rows<int>(IUNIT, LABELS, N, LD, M, " ", [](std::string_view l) { return velk::fmt_A(left_adjusted(l), 8); },
            [](int v) { return velk::fmt_I(v, 8); });
}

void WRIT4MAT(int IUNIT, std::span<const std::string> LABELS, int N, int LD, std::span<const float> M) {
  // The lead is 8 here, not 9, because these rows put no separator after the label.
  header(IUNIT, LABELS, N, 8, [](std::string_view l) { return velk::fmt_A(left_adjusted(l), 8); });
  for (int i = 1; i <= N; ++i) {
    // The row is built whole, so any N fits (no fixed line buffer).
    std::string line = velk::fmt_A(left_adjusted(LABELS[static_cast<std::size_t>(i - 1)]), 8);
    for (int j = 1; j <= N; ++j) {
      const float v = M[at(i, j, LD)];
      if (j >= i) {
        line += velk::fmt_F(v, 8, 3);
      } else {
        int r = 0;
        // When nearest_int reports failure, eight asterisks take the place of the value, so the
        // columns after it stay aligned.
        line += velk::nearest_int(v, r) ? velk::fmt_I(r, 8) : std::string(8, '*');
      }
    }
    velk::units::write_line(IUNIT, velk::trimmed(left_adjusted(line)));
  }
}

void WRITIMAT(int IUNIT, std::span<const std::string> LABELS, int N, int LD, std::span<const int> M, int K,
              std::span<int> S) {
  auto label7 = [](std::string_view l) { return velk::fmt_A(left_adjusted(l), 7); };
  const auto diag = [&](int i) { return M[at(i, i, LD)]; };
  for (int i = 1; i <= N; ++i) {
    int s = 0;
    // The sum runs over all N columns, so a row of the first N - K classes also counts its pairs
    // with the last K. S must have room for N sums.
    for (int j = 1; j <= N; ++j)
      if (j != i) s += M[at(i, j, LD)];
    S[static_cast<std::size_t>(i - 1)] = s;
  }
  // A negative K counts as 0 and a K above N leaves no class: N = 21 with K = 1 gives the first
  // 20.
  const int ndef = std::max(0, N - std::max(K, 0));
  double t = 0.0;
  for (int i = 1; i <= ndef; ++i) t += diag(i) + S[static_cast<std::size_t>(i - 1)];
  // p is one hundredth of the total, so count / p is a percentage: for a total of 250, p is 2.5
  // and a count of 50 prints as 20.0. The bound of 1 avoids division by zero when the table is
  // empty.
  const double p = 0.01 * std::max(t, 1.0);

  header(IUNIT, LABELS, N, 8, label7);
  rows<int>(IUNIT, LABELS, N, LD, M, " ", label7, [](int v) { return velk::fmt_I(v, 7); });

  velk::units::write_line(IUNIT, "");
  velk::units::write_line(IUNIT, "");
  velk::units::write_line(IUNIT, "   Summary (% does not count undefined):");
  velk::units::write_line(IUNIT, "");
  velk::units::write_line(IUNIT, velk::fmt_A("CODE", 7) + " " + velk::fmt_A("# ID", 6) + velk::fmt_A("# NID", 6) +
                                     velk::fmt_A("# TOT", 6) + velk::fmt_A("% ID", 7) + velk::fmt_A("% NID", 7) +
                                     velk::fmt_A("% TOT", 7));
  const auto summary = [&](std::string_view name, int id, int nid, double pc) {
    velk::units::write_line(IUNIT, velk::fmt_A(name, 7) + " " + velk::fmt_I(id, 6) + velk::fmt_I(nid, 6) +
                                       velk::fmt_I(id + nid, 6) + velk::fmt_F(id / pc, 7, 1) +
                                       velk::fmt_F(nid / pc, 7, 1) + velk::fmt_F((id + nid) / pc, 7, 1));
  };
  int sid = 0, snid = 0;
  // The sums cover the same rows as t, so the total percentage on the SUMS line is 100.0 whenever
  // t is at least 1.
  for (int i = 1; i <= ndef; ++i) {
    summary(left_adjusted(LABELS[static_cast<std::size_t>(i - 1)]), diag(i), S[static_cast<std::size_t>(i - 1)], p);
    sid += diag(i);
    snid += S[static_cast<std::size_t>(i - 1)];
  }
  // The 3 blanks and 44 dashes match the 47 columns of a summary line: 7 + 1 + 3 * 6 + 3 * 7.
  const std::string dashes = "   " + std::string(44, '-');
  velk::units::write_line(IUNIT, dashes);
  summary("SUMS", sid, snid, p);
  velk::units::write_line(IUNIT, dashes);
  // Only class N gets this line, even when K is above 1. Its divisor includes the last K classes,
  // so its percentages have another base than those above and stay out of SUMS.
  if (K >= 1 && N >= 1) {
    double t2 = 0.0;
    for (int i = 1; i <= N; ++i) t2 += diag(i) + S[static_cast<std::size_t>(i - 1)];
    summary(left_adjusted(LABELS[static_cast<std::size_t>(N - 1)]), diag(N), S[static_cast<std::size_t>(N - 1)],
            0.01 * std::max(t2, 1.0));
  }
}

}  // namespace COMPARE_ROUTINES

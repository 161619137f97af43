// The sequence_comparison command: pair score table (log "(A8 1X 999(F8.3))",
// distance matrix file "(I4)" then "(A10 999(F8.2))"), variability file
// "(I5,F8.2,I6)" per position, and B factors from the variability.
#include "commands/sequence_comparison_module.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "definitions/residues_common.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/compare_routines_identity.h"
#include "routines/io_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace SEQUENCE_COMPARISON_MODULE {

namespace {

// Scores every pair of aligned sequences from a residue-residue table, then turns the spread of
// those scores at each alignment position into a variability file and model B factors. The table
// is read first and, when it holds distances, converted in place, so everything after that works
// on similarities. Alignment columns give residue numbers, and type_at maps these to table types
// for both the pair means and the position scores. Both output files go through the same unit one
// after the other, so the first is closed before the second is opened.
constexpr std::string_view kTag = "sequence_comparison";

// Offset of the 1-based element (i, j) in column storage: at(2, 3, 5) is 1 + 5 * 2 = 11. Both
// indices must be at least 1, since a smaller one wraps to a huge unsigned value.
std::size_t at(int i, int j, int ld) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ld) * static_cast<std::size_t>(j - 1);
}

// Residue type of entry column (alignment column aln, types typ) at
// position k: the gap type at a gap and for a type outside the table.
int type_at(std::span<const int> aln, std::span<const int> typ, int k, int ntab) {
  const int r = aln[static_cast<std::size_t>(k - 1)];
  // The sign test comes first because a negative r cast to unsigned would be a large number.
  if (r <= 0 || static_cast<std::size_t>(r) > typ.size()) return RESIDUES_COMMON::IGAPTYP;
  const int t = typ[static_cast<std::size_t>(r - 1)];
  return t >= 1 && t <= ntab ? t : RESIDUES_COMMON::IGAPTYP;
}

// "code@resolution": the first six characters of the code, "@", |RESOL|
// capped at 9.9 in F3.1, every blank removed.
std::string label(std::string_view code, float resol) {
  std::string l = velk::fit(velk::fit(code, 6) + "@" + velk::fmt_F(std::min(std::fabs(resol), 9.9f), 3, 1), 150);
  STRING_ROUTINES::RMBLANKS(l);
  return l;
}

}  // namespace

int NGAP(int ta, int tb, int gaptype) { return (ta == gaptype ? 1 : 0) + (tb == gaptype ? 1 : 0); }

float PAIR_SCORE(std::span<const int> TYPI, int /*NRESI*/, std::span<const int> TYPJ, int /*NRESJ*/,
                 std::span<const int> ALNI, std::span<const int> ALNJ, int NALN, std::span<const float> TABLE, int LD,
                 int NGAPS) {
  const int gap = RESIDUES_COMMON::IGAPTYP;
  float sum = 0.0f;
  int count = 0;
  for (int k = 1; k <= NALN; ++k) {
    const int ti = type_at(ALNI, TYPI, k, LD), tj = type_at(ALNJ, TYPJ, k, LD);
    // With NGAPS 0 a single gap drops the position, with 1 a residue against a gap still counts,
    // and with 2 so does a gap against a gap. The tests against 1 keep a gap type below 1 from
    // indexing the table.
    if (NGAP(ti, tj, gap) > NGAPS || ti < 1 || tj < 1) continue;
    sum += TABLE[at(ti, tj, LD)];
    ++count;
  }
  // The divisor counts scored positions, not NALN: scores 4 and 1 plus one skipped position give
  // 2.5.
  return sum / static_cast<float>(std::max(count, 1));
}

// IALN and IRESTYPN must hold MAXRES entries for each of the n sequences, and NALN must not exceed
// MAXRES.
void SEQUENCE_COMPARISON(int IUNIT, int IOUT, int IOLOG, std::string_view MATFILE, int n,
                         std::span<const std::string> CODES, std::span<const float> RESOL,
                         std::span<const int> IRESTYPN, std::span<const int> NRESN, std::span<const int> IALN,
                         int NALN, std::span<float> BISO, std::span<const int> IATMR1, int NRES, int NATM, int NTAB,
                         std::string_view CMPFILE, std::string_view VARFILE, int NGAPS, int MAXRES) {
  const int gap = RESIDUES_COMMON::IGAPTYP;
  // Each view is MAXRES long, so the size test in type_at compares a residue number with MAXRES,
  // not with the entry's own NRESN.
  auto column = [&](std::span<const int> t, int i) {
    return t.subspan(at(1, i, MAXRES), static_cast<std::size_t>(MAXRES));
  };

  // 1. Labels.
  std::vector<std::string> labels(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 1; i <= n; ++i)
    labels[static_cast<std::size_t>(i - 1)] =
        label(CODES[static_cast<std::size_t>(i - 1)], static_cast<std::size_t>(i) <= RESOL.size() ? RESOL[static_cast<std::size_t>(i - 1)] : -1.0f);

  // 2-3. The score table, as similarities.
  velk::FArray<float, 2> table;
  ALLOC_ROUTINES::ALLOC2REAL(table, 1, NTAB, 1, NTAB, false, kTag, "rrwght");
  float kind = 0.0f;
  // The reader returns no status, so a rise in this control value is taken as failure. The return
  // then comes before either output file is opened or BISO is changed.
  const int errors = IO_ROUTINES::control_value(8, 1);
  RDLIB_ROUTINES::RDRRWGHT(IUNIT, std::string(MATFILE), table, NTAB, kind);
  // A matrix that did not read is not used: no scores from its zeros.
  if (IO_ROUTINES::control_value(8, 1) > errors) return;
  if (kind > 0.0f) {
    IO_ROUTINES::WRTMSG(384, kTag);
    // The maximum is taken before any entry changes. Distances 0, 2 and 5 become 5, 3 and 0, so
    // the closest pair scores highest.
    const float top = *std::max_element(table.data(), table.data() + table.size());
    std::for_each(table.data(), table.data() + table.size(), [top](float& s) { s = top - s; });
  }
  const std::span<const float> tab(table.data(), table.size());

  // 4. Pair scores, symmetric, each sequence's self score on the diagonal.
  const int ld = std::max(n, 1);
  std::vector<float> pairs(static_cast<std::size_t>(ld) * static_cast<std::size_t>(ld), 0.0f);
  // Only j >= i is computed and then mirrored. If the table is not symmetric, the lower-numbered
  // sequence selects the row.
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j)
      pairs[at(i, j, ld)] = pairs[at(j, i, ld)] =
          PAIR_SCORE(column(IRESTYPN, i), NRESN[static_cast<std::size_t>(i - 1)], column(IRESTYPN, j),
                     NRESN[static_cast<std::size_t>(j - 1)], column(IALN, i), column(IALN, j), NALN, tab, NTAB, NGAPS);

  // 5. The table in the log.
  COMPARE_ROUTINES::WRITMAT(IOLOG, labels, n, ld, pairs);

  // 6. The comparison matrix file.
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(IOUT, CMPFILE, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios == IO_ROUTINES::OPEN_OK) {
    COMPARE_ROUTINES::WRIT3MAT(IOUT, labels, n, ld, pairs);
    velk::units::close(IOUT);
  }

  // 7. Variability of the pair scores at each position, and the B factors
  // of the model residue of sequence 1 there.
  IO_ROUTINES::OPENF4(IOUT, VARFILE, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  // A failed open only suppresses the lines of this file; the loop still runs because the B
  // factors depend on it.
  const bool write_var = ios == IO_ROUTINES::OPEN_OK;
  std::vector<float> scores;
  scores.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(std::max(n - 1, 0)) / 2);
  std::vector<int> types(static_cast<std::size_t>(std::max(n, 0)));
  for (int p = 1; p <= NALN; ++p) {
    for (int i = 1; i <= n; ++i)
      types[static_cast<std::size_t>(i - 1)] = type_at(column(IALN, i), column(IRESTYPN, i), p, NTAB);
    scores.clear();
    // Self pairs are left out here, unlike in the pair matrix, so four sequences give at most 6
    // scores.
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j) {
        const int ti = types[static_cast<std::size_t>(i - 1)], tj = types[static_cast<std::size_t>(j - 1)];
        if (NGAP(ti, tj, gap) <= NGAPS && ti >= 1 && tj >= 1) scores.push_back(tab[at(ti, tj, NTAB)]);
      }
    const int m = static_cast<int>(scores.size());
    const float v = ALGEBRA_ROUTINES::RMSQ5(scores, m);
    if (write_var) velk::units::write_line(IOUT, velk::fmt_I(p, 5) + velk::fmt_F(v, 8, 2) + velk::fmt_I(m, 6));
    // The line for this position is already written, so a gap in sequence 1 skips only the B
    // factors.
    const int r = n >= 1 ? IALN[at(p, 1, MAXRES)] : 0;
    if (r <= 0) continue;
    if (r > NRES) {
      IO_ROUTINES::WRTMSG(384, kTag, {.I1 = p, .I2 = r, .I3 = NRES, .S1 = velk::trimmed(CODES[0])});
      continue;
    }
    const int last = ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1, NRES, NATM, r);
    // All atoms of the residue get the same value, 0.25 for a variability of 2.5. Atoms of model
    // residues that no position reaches keep their old B factors.
    for (int a = IATMR1[static_cast<std::size_t>(r - 1)]; a <= last; ++a)
      if (a >= 1 && static_cast<std::size_t>(a) <= BISO.size()) BISO[static_cast<std::size_t>(a - 1)] = 0.1f * v;
  }
  if (write_var) velk::units::close(IOUT);

  // 8. Summary.
  const int gly = RESIDUES_COMMON::IGLYTYP;
  // Read after the conversion, so a distance matrix is reported here as similarities. The IGLYTYP
  // row alone supplies the residue-gap figure, and a type outside the table gives 0.0.
  const float resgap = gly >= 1 && gly <= NTAB && gap >= 1 && gap <= NTAB ? table(gly, gap) : 0.0f;
  const float gapgap = gap >= 1 && gap <= NTAB ? table(gap, gap) : 0.0f;
  for (const std::string& l :
       {std::string(), std::string(), std::string(), std::string("SEQCOMP: Sequence comparison : "),
        "         Residue-residue weights: " + std::string(velk::trimmed(MATFILE)),
        "         Residue - gap score    : " + velk::fmt_F(resgap, 8, 2),
        "         Gap - gap score        : " + velk::fmt_F(gapgap, 8, 2),
        "         Number of allowed gaps : " + velk::fmt_I(NGAPS, 8),
        "         Comparison matrix file : " + std::string(velk::trimmed(CMPFILE)),
        "         Variability file       : " + std::string(velk::trimmed(VARFILE)), std::string(), std::string()})
    velk::units::write_line(IOLOG, l);
}

}  // namespace SEQUENCE_COMPARISON_MODULE

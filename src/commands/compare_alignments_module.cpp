// COMPARE_ALIGNMENTS_MODULE: evaluation of a pairwise alignment against a
// reference alignment, with the report written to the log.
#include "commands/compare_alignments_module.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "routines/io_routines.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace COMPARE_ALIGNMENTS_MODULE {

namespace {

// Indices count from 1 and columns follow each other: with ld = 100, element (3, 2) is t[2 + 100]
// = t[102].
inline int at(std::span<const int> t, int ld, int i, int j) {
  return t[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ld) * static_cast<std::size_t>(j - 1)];
}

// Flags the SEQ1 residues of every window of three consecutive positions at
// which both entries have a residue.
void core_flags(std::span<const int> ialn, int ld, int naln, int nres, std::vector<int>& flag) {
  // The windows overlap, so longer segments are flagged whole, while runs of one or two aligned
  // positions stay unflagged. With naln = 5 the windows start at 1, 2 and 3.
  for (int k = 1; k + 2 <= naln; ++k) {
    bool aligned = true;
    for (int d = 0; d < 3 && aligned; ++d) aligned = at(ialn, ld, k + d, 1) > 0 && at(ialn, ld, k + d, 2) > 0;
    if (!aligned) continue;
    // The window's first and last residue of entry 1 bound the range. Residues past nres are left
    // out because flag covers only those that both alignments hold.
    for (int r = at(ialn, ld, k, 1); r <= at(ialn, ld, k + 2, 1); ++r)
      if (r >= 1 && r <= nres) flag[static_cast<std::size_t>(r - 1)] = 1;
  }
}

// The partner in entry 2 of residue r of entry 1, 0 for a gap.
int partner(std::span<const int> ialn, std::span<const int> invaln, int ld, int naln, int r) {
  const int p = invaln[static_cast<std::size_t>(r - 1)];
  return p >= 1 && p <= naln ? at(ialn, ld, p, 2) : 0;
}

}  // namespace

// Inconsistencies between the alignments are reported but do not stop the comparison; only a
// missing second entry does, and then the returned counts are all zero and no report is written.
// Further entries are checked for consistency but not compared.
Counts COMPARE_ALIGNMENTS(int unit, int nseq, int nseq2, std::span<const int> NRESN, std::span<const int> NRESN2,
                          std::span<const int> IRESTYPN, std::span<const int> IRESTYPN2, int NALN2,
                          std::span<const int> IALN2, int NALN, std::span<const int> IALN, std::span<const int> INVALN,
                          std::span<const int> INVALN2, int LD, int LD2) {
  constexpr std::string_view tag = "compare_alignments";
  Counts c;
  // Consistency of the two alignments.
  if (nseq != nseq2) IO_ROUTINES::WRTMSG(352, tag, {.I1 = nseq, .I2 = nseq2});
  if (nseq != 2) IO_ROUTINES::WRTMSG(315, tag, {.I1 = nseq});
  for (int e = 1; e <= std::min(nseq, nseq2); ++e) {
    const int n1 = NRESN[static_cast<std::size_t>(e - 1)], n2 = NRESN2[static_cast<std::size_t>(e - 1)];
    if (n1 != n2) IO_ROUTINES::WRTMSG(351, tag, {.I1 = e, .I2 = n1, .I3 = n2});
    for (int r = 1; r <= std::min(n1, n2); ++r) {
      const int t1 = at(IRESTYPN, LD, r, e), t2 = at(IRESTYPN2, LD2, r, e);
      if (t1 != t2) IO_ROUTINES::WRTMSG(350, tag, {.I1 = r, .I2 = t1, .I3 = t2});
    }
  }
  // Both alignments need the second sequence.
  if (nseq < 2 || nseq2 < 2) return c;

  // Only the residues of SEQ1 that both alignments hold are compared.
  const int nres = std::min(NRESN[0], NRESN2[0]);
  // pseudo is copied while core still holds zeros, which gives it the same length and a clean
  // start.
  std::vector<int> core(static_cast<std::size_t>(std::max(nres, 0)), 0), pseudo(core);
  // core comes from the reference A2 and pseudo from A. Only core decides how a residue is split
  // in the counters; pseudo feeds a single total in the report.
  core_flags(IALN2, LD2, NALN2, nres, core);
  core_flags(IALN, LD, NALN, nres, pseudo);
  // Index 0 and exactly one of 1 and 2 go up together, so in each counter the first number equals
  // the sum of the other two.
  auto count = [&](int (&counter)[3], int r) {
    ++counter[0];
    ++counter[core[static_cast<std::size_t>(r - 1)] ? 1 : 2];
  };
  for (int r = 1; r <= nres; ++r) {
    const int q = partner(IALN, INVALN, LD, NALN, r), q2 = partner(IALN2, INVALN2, LD2, NALN2, r);
    c.core += core[static_cast<std::size_t>(r - 1)];
    c.pseudo_core += pseudo[static_cast<std::size_t>(r - 1)];
    // P counts the residues that A2 pairs, whether or not A pairs them, so P equals GR plus the
    // sum of all shifts in H. A residue paired in A alone goes to RG, and one with a gap in both
    // is not counted.
    if (q <= 0 && q2 > 0) {
      count(c.P, r);
      count(c.GR, r);
    } else if (q > 0 && q2 <= 0) {
      count(c.RG, r);
    } else if (q > 0 && q2 > 0) {
      count(c.P, r);
      // The shift is the distance between the two partners in SEQ2: partners 25 and 25 go to H[0],
      // the correct pairs, and 25 and 38 are 13 apart and go to H[10].
      count(c.H[std::min(std::abs(q - q2), 10)], r);
    }
  }

  // The report.
  auto w = [&](const std::string& l) { velk::units::write_line(unit, l); };
  auto three = [](const int (&v)[3]) { return velk::fmt_I(v[0], 6) + velk::fmt_I(v[1], 6) + velk::fmt_I(v[2], 6); };
  w("COMPARE_ALIGNMENTS: Evaluate an alignment of a sequence.");
  w("");
  w("   ALIGNMENT (A) of residues in SEQ1 with residues of SEQ2");
  w("   is evaluated with respect to ALIGNMENT2 (A2).");
  w("");
  w("   ALL         ... all residue pairs");
  w("   CORE        ... res. pairs in segms of at least 3aa in A2");
  w("   NON-CORE    ... ALL - CORE");
  w("   Delta       ...  from correct position");
  w("   pseudo core ... core defined based on A, not A2");
  w("");
  w("                                              ALL CORE NON-CORE");
  w("   ------------------------------------------------------------");
  w("   All     res-res -> res-res pairs (A->A2): " + three(c.P));
  w("   Correct res-res -> res-res pairs (A->A2): " + three(c.H[0]));
  w("   All     res-res -> res-gap pairs (A->A2): " + three(c.RG));
  w("   All     res-gap -> res-res pairs (A->A2): " + three(c.GR));
  w("");
  w("");
  w("                ALL             CORE          NON-CORE");
  w("          --------------- --------------- ---------------");
  w("   Delta  Number        % Number        %   Number      %");
  for (int d = 0; d <= 10; ++d) {
    std::string l = "   " + velk::fmt_I(d, 5) + " ";
    // Percentages are taken of P: 60 correct pairs out of P[0] = 80 print as 75.0. Pairs that A
    // misses are in P but in no shift, so a column can add up to less than 100. The lower bound of
    // 1 makes an empty class print 0.0 instead of dividing by zero.
    for (int k = 0; k < 3; ++k)
      l += velk::fmt_I(c.H[d][k], 7) + " " + velk::fmt_F(100.0 * c.H[d][k] / std::max(1, c.P[k]), 8, 1);
    w(l);
  }
  w("");
  w("   total number of res-res pairs in core regions (A2)   :" + velk::fmt_I(c.core, 6));
  w("   total number of res-res->res-res pairs (core regions):" + velk::fmt_I(c.P[1], 6));
  w("   number of correct res-res pairs in core regions      :" + velk::fmt_I(c.H[0][1], 6));
  w("   number of res-res pairs in pseudo-core regions (A)   :" + velk::fmt_I(c.pseudo_core, 6));
  // Core residues that A sets opposite a gap count as incorrect here, along with the shifted ones.
  w("   number of incorrect pairs in core regions            :" + velk::fmt_I(c.core - c.H[0][1], 6));
  w("");
  w("");
  return c;
}

}  // namespace COMPARE_ALIGNMENTS_MODULE

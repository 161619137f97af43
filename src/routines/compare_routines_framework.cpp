// The structural framework (see the header).
#include "routines/compare_routines_framework.h"

#include <cmath>
#include <span>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace COMPARE_ROUTINES {

// Fits the four-argument test MKFRW calls, so MAXRES is accepted but not read. With m = 0 the loop
// never runs and the position passes, whereas ONEHERE rejects it.
bool ALLHERE(int i, const velk::FArray<int, 2>& IALN, int /*MAXRES*/, int m) {
  for (int j = 1; j <= m; ++j)
    if (IALN(i, j) <= 0) return false;
  return true;
}

bool ONEHERE(int i, const velk::FArray<int, 2>& IALN, int /*MAXRES*/, int m) {
  for (int j = 1; j <= m; ++j)
    if (IALN(i, j) > 0) return true;
  return false;
}

// K is the column that receives the framework, while columns 1..m are the entries it is built
// from. K must lie outside 1..m, because step 1 overwrites IALN(i, K) before step 2 reads the
// entry columns. The means use coordinates as they stand, so the entries must already share one
// frame.
void MKFRW(velk::FArray<float, 2>& XN, velk::FArray<float, 2>& YN, velk::FArray<float, 2>& ZN, int MAXATM, int K,
           velk::FArray<int, 2>& IALN, velk::FArray<int, 2>& INVALN, int NALN, int MAXRES,
           velk::FArray<int, 1>& NRESN, velk::FArray<int, 2>& IDSTA1, int m, PositionTest test) {
  // 1. The framework's positions; a framework residue is also its own atom,
  // so there can be no more of them than atom rows.
  int n = 0;
  bool full = false;
  for (int i = 1; i <= NALN; ++i) {
    // With NALN = 5 and positions 2, 3 and 5 accepted, IALN(1..5, K) becomes 0, 1, 2, 0, 3 and
    // INVALN(1..3, K) becomes 2, 3, 5. The two maps stay inverse to each other.
    if (test(i, IALN, MAXRES, m) && n < MAXATM) {
      ++n;
      IALN(i, K) = n;
      INVALN(n, K) = i;
      IDSTA1(n, K) = n;
    } else {
      // Accepted positions beyond MAXATM become gaps in column K; the flag makes the message
      // appear once rather than per position.
      if (test(i, IALN, MAXRES, m)) full = true;
      IALN(i, K) = 0;
    }
  }
  NRESN(K) = n;
  if (full) IO_ROUTINES::WRTMSG(223, "mkfrw", {.I1 = NALN, .I2 = MAXATM, .S1 = " MAXATM"});

  // 2. The mean of the entries' representative atoms.
  for (int r = 1; r <= n; ++r) {
    const int i = INVALN(r, K);
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    int c = 0;
    for (int j = 1; j <= m; ++j) {
      const int res = IALN(i, j);
      if (res <= 0) continue;
      const int a = IDSTA1(res, j);
      if (a <= 0) continue;
      sx += XN(a, j);
      sy += YN(a, j);
      sz += ZN(a, j);
      ++c;
    }
    if (c >= 1) {
      const float fc = static_cast<float>(c);
      XN(r, K) = sx / fc;
      YN(r, K) = sy / fc;
      ZN(r, K) = sz / fc;
    } else {
      // Only X carries the undefined marker; step 3 tests X alone, so Y and Z just need some
      // value.
      XN(r, K) = ALGEBRA_ROUTINES::UNDEF_R;
      YN(r, K) = 0.0f;
      ZN(r, K) = 0.0f;
    }
  }

  // 3. Residues without atoms take the mean of their nearest defined
  // neighbours, or the one neighbour there is; repaired residues count as
  // defined for the ones after them.
  auto defined = [&](int r) { return ALGEBRA_ROUTINES::DEFINED_R(XN(r, K)); };
  // Going upwards makes repairs build on each other. If residues 3 and 4 are undefined between x =
  // 1.0 and x = 4.0, residue 3 gets 2.5 and residue 4 then gets (2.5 + 4.0) / 2 = 3.25, not an
  // even spacing.
  for (int r = 1; r <= n; ++r) {
    if (defined(r)) continue;
    IO_ROUTINES::WRTMSG(326, "mkfrw", {.I1 = r});
    int before = 0, after = 0;
    for (int q = r - 1; q >= 1 && before == 0; --q)
      if (defined(q)) before = q;
    for (int q = r + 1; q <= n && after == 0; ++q)
      if (defined(q)) after = q;
    if (before > 0 && after > 0) {
      XN(r, K) = (XN(before, K) + XN(after, K)) * 0.5f;
      YN(r, K) = (YN(before, K) + YN(after, K)) * 0.5f;
      ZN(r, K) = (ZN(before, K) + ZN(after, K)) * 0.5f;
    } else if (before > 0 || after > 0) {
      const int q = before > 0 ? before : after;
      XN(r, K) = XN(q, K);
      YN(r, K) = YN(q, K);
      ZN(r, K) = ZN(q, K);
    } else {
      IO_ROUTINES::WRTMSG(325, "mkfrw", {.I1 = r});
      XN(r, K) = 0.0f;
      YN(r, K) = 0.0f;
      ZN(r, K) = 0.0f;
    }
  }
}

// True where a run of consecutive alignment positions begins. For INVALN values 2, 3, 5 it holds
// at k = 1 and k = 3. Testing k == 1 first keeps row 0 from being read.
bool FRWBRK(const velk::FArray<int, 2>& INVALN, int K, int k) {
  return k == 1 || INVALN(k, K) - INVALN(k - 1, K) > 1;
}

void WRVERTALN(int u, int m, int /*MAXRES*/, const velk::FArray<int, 1>& NRESN, int K,
               const velk::FArray<int, 2>& INVALN, const velk::FArray<int, 2>& IALN, const velk::FArray<float, 2>& XN,
               const velk::FArray<float, 2>& YN, const velk::FArray<float, 2>& ZN, std::span<const std::string> codes,
               const velk::FArray<std::string, 2>& CALN, const velk::FArray<std::string, 2>& RESNUMN,
               const velk::FArray<int, 2>& IDSTA1, int /*MAXATM*/) {
  using velk::units::write_line;
  write_line(u, "# Sequence alignment of the structurally conserved regions");
  write_line(u, "# [average distance and standard deviation are with respect");
  write_line(u, "#  to the framework (i.e., average structure)]");
  write_line(u, "#");
  std::string head = "#  N av ds st dv   ";
  for (int j = 1; j <= m; ++j)
    head += velk::fit(j <= static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(j - 1)] : "", 6) + " ";
  write_line(u, head);
  // The 2 leading characters plus 7m + 17 match the header and the rows, which take 19 characters
  // and 7 per entry; m = 3 gives 40.
  const std::string separator = "# " + std::string(static_cast<std::size_t>(7 * m + 17), '=');

  std::vector<float> d;
  for (int k = 1; k <= NRESN(K); ++k) {
    const int i = INVALN(k, K);
    if (FRWBRK(INVALN, K, k)) write_line(u, separator);
    bool same = true;
    for (int j = 2; j <= m; ++j)
      if (velk::ch(CALN(i, j), 1) != velk::ch(CALN(i, 1), 1)) same = false;
    d.clear();
    std::string residues;
    for (int j = 1; j <= m; ++j) {
      const int r = IALN(i, j);
      const int a = r > 0 ? IDSTA1(r, j) : 0;
      // Entries without a representative atom add no distance, yet their residue is still printed
      // below.
      if (a > 0) d.push_back(std::hypot(XN(a, j) - XN(k, K), YN(a, j) - YN(k, K), ZN(a, j) - ZN(k, K)));
      residues += velk::fit(CALN(i, j), 1) + velk::fit(r > 0 ? RESNUMN(r, j) : "", 5) + " ";
    }
    std::string row = velk::fmt_I(k, 4) + " ";
    const int n = static_cast<int>(d.size());
    if (n > 0) {
      row += velk::fmt_F(ALGEBRA_ROUTINES::AVER1(d, n), 5, 3) + " " +
             velk::fmt_F(ALGEBRA_ROUTINES::RMSQ5(d, n), 5, 3) + " ";
    } else {
      // Twelve characters, the same width as the two numbers and their spaces, so the residue
      // columns stay aligned.
      row += "NO SEL ATMS ";
    }
    row += std::string(same ? "*" : " ") + " " + residues;
    write_line(u, row);
  }
  write_line(u, separator);
}

// Swaps a matching suffix and otherwise appends: with ".pdb" and ".out", "a.pdb" gives "a.out" but
// "a.txt" gives "a.txt.out". An empty old suffix matches every name and so also appends.
void EDIT_FILE_EXTENSION(std::string_view name, std::string_view old_suffix, std::string_view new_suffix,
                         std::string& result) {
  const std::string_view base = velk::trimmed(name);
  const std::string_view old = velk::trimmed(old_suffix);
  std::string_view stem = base;
  if (old.size() <= base.size() && base.substr(base.size() - old.size()) == old)
    stem = base.substr(0, base.size() - old.size());
  result = std::string(velk::trimmed(stem)) + std::string(velk::trimmed(new_suffix));
}

}  // namespace COMPARE_ROUTINES

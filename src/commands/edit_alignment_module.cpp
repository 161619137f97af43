// EDIT_ALIGNMENT_MODULE: overhangs of alignment entries cut to the stretch
// that reference entries cover.
#include "commands/edit_alignment_module.h"

#include <algorithm>

#include "commands/read_alignment_module.h"
#include "definitions/align_common.h"
#include "definitions/residues_common.h"
#include "routines/compare_routines.h"
#include "routines/io_routines.h"
#include "routines/pdbnam_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace EDIT_ALIGNMENT_MODULE {

namespace {
// Trims chosen alignment entries at both ends and then restores the data that depends on their
// residues. EDIT_ALIGNMENT has entry_list turn the user's words into entry numbers, and
// covered_stretch turns the reference entries into a range of positions. All cuts are made first;
// each edited entry then has its range updated, its residues renumbered and the shared alignment
// tables rebuilt. The range update relies on the old residue numbers, so it has to come before the
// renumbering.
constexpr int kMaxSeg = 60;
}  // namespace

std::vector<int> entry_list(std::span<const std::string> values, std::string_view second_word,
                            std::span<const std::string> codes, int n, const std::vector<int>& edited) {
  std::vector<int> out;
  const std::string first = values.empty() ? std::string() : values[0];
  if (STRING_ROUTINES::STRGIN(first, "all")) {
    for (int k = 1; k <= n; ++k) out.push_back(k);
  } else if (STRING_ROUTINES::STRGIN(first, second_word)) {
    // The word itself selects the meaning: "last" gives the final entry, and any other second word
    // gives the entries not in edited.
    if (second_word == "last") {
      if (n >= 1) out.push_back(n);
    } else {
      for (int k = 1; k <= n; ++k)
        if (std::find(edited.begin(), edited.end(), k) == edited.end()) out.push_back(k);
    }
  } else {
    for (const auto& v : values) {
      const int k = STRING_ROUTINES::IFIND2WORD(v, codes, n);
      // Values keep the order given, and an entry named twice is listed twice, up to n in total.
      if (k > 0 && static_cast<int>(out.size()) < n) out.push_back(k);
    }
  }
  return out;
}

void covered_stretch(std::span<const int> IALN, int LD, int NALN, const std::vector<int>& ref, int c, int& start,
                     int& end) {
  // Walks from one end and counts the reference entries that have shown a residue so far, each
  // once. If three entries begin at 3, 5 and 9 and c is 2, the start is 5; if they end at 40, 50
  // and 60, the walk from the right stops at 50.
  auto scan = [&](int from, int to, int step, int fallback) {
    std::vector<char> seen(ref.size(), 0);
    int count = 0;
    // Stopping at to + step includes the position to itself in both directions.
    for (int p = from; p != to + step; p += step) {
      for (std::size_t i = 0; i < ref.size(); ++i) {
        if (seen[i]) continue;
        if (IALN[static_cast<std::size_t>(p - 1) + static_cast<std::size_t>(LD) * (ref[i] - 1)] > 0) {
          seen[i] = 1;
          ++count;
        }
      }
      // With c at 0 the first position visited already passes, so the whole alignment is kept.
      if (count >= c) return p;
    }
    return fallback;
  };
  // An alignment without positions gives start 1 and end 0, an empty stretch.
  start = NALN >= 1 ? scan(1, NALN, 1, 1) : 1;
  end = NALN >= 1 ? scan(NALN, 1, -1, NALN) : NALN;
}

void EDIT_ALIGNMENT(int unit, std::span<const std::string> codes, std::span<const std::string> atmcodes,
                    std::span<const std::string> edit_values, std::span<const std::string> ref_values,
                    int& coverage, int margin, std::string_view dirs, bool water, bool hetatm, bool hydrogen) {
  using namespace ALIGN_COMMON;
  const int LD = IALN.extent(1);
  const int n = std::min(static_cast<int>(codes.size()), IALN.extent(2));
  const std::vector<int> edited = entry_list(edit_values, "last", codes, n, {});
  const std::vector<int> ref = entry_list(ref_values, "rest", codes, n, edited);
  if (coverage < 0) coverage = static_cast<int>(ref.size());
  int start = 1, end = NALN;
  // The stretch is measured before any cut, because an entry can be both edited and a reference,
  // and its gaps would change the coverage.
  covered_stretch(all(IALN), LD, NALN, ref, coverage, start, end);
  const int m = std::max(margin, 0);
  // With a margin of 5, a start of 12 becomes 7 and a start of 3 becomes 1.
  const int s = std::max(start - m, 1), e = std::min(end + m, NALN);

  // Residues outside the kept stretch become gaps.
  const std::string gap = velk::fit(RESIDUES_COMMON::GAP1, 1);
  // Every cut is made before the next loop starts, since s and e refer to the current positions
  // and RMEMPTY may shift these.
  for (int k : edited)
    for (int p = 1; p <= NALN; ++p)
      if (p < s || p > e) {
        IALN(p, k) = 0;
        CALN(p, k) = gap;
      }

  for (int k : edited) {
    // A structure's range: its first and last residue kept, from its file.
    if (velk::trimmed(PROTTYP(k)).find("structure") != std::string_view::npos) {
      std::string full;
      int notfound = 0, count = 0, status = 0;
      bool compressed = false;
      const std::string atm = static_cast<std::size_t>(k) <= atmcodes.size() ? atmcodes[k - 1] : codes[k - 1];
      IO_ROUTINES::PDBNAM(dirs, velk::trimmed(atm), full, notfound, compressed, 1, 0);
      const int maxres = LD;
      std::vector<std::string> chars(static_cast<std::size_t>(maxres), " "), ids(chars.size(), std::string(5, ' ')),
          chains(chars.size(), " ");
      // Copies of the old range and chains go to the reader, as the entry's own values are
      // overwritten further down.
      const std::string rng[2] = {RANGE(1, k), RANGE(2, k)}, chn[2] = {ALNCHN(1, k), ALNCHN(2, k)};
      if (notfound <= 0)
        READ_ALIGNMENT_MODULE::RDSEQPDB(unit, velk::trimmed(full), maxres, count, chars, ids, chains, rng, chn, water,
                                        hetatm, hydrogen, status, false);
      // r1 and r2 are the first and last residue numbers kept. They still follow the numbering
      // before the cut, so they can index the list read from the file.
      int r1 = 0, r2 = 0;
      for (int p = 1; p <= NALN; ++p)
        if (IALN(p, k) > 0) {
          if (r1 == 0) r1 = IALN(p, k);
          r2 = IALN(p, k);
        }
      // Only residues the reader returned are read; otherwise the range
      // stays as it was.
      count = std::min(count, maxres);
      // If the file was not found, status is still 0 but count is 0 as well, so the test fails and
      // the old range stays.
      if (status == 0 && r1 >= 1 && r2 >= 1 && r1 <= count && r2 <= count) {
        RANGE(1, k) = velk::fit(ids[static_cast<std::size_t>(r1 - 1)], 5);
        ALNCHN(1, k) = velk::fit(chains[static_cast<std::size_t>(r1 - 1)], 1);
        RANGE(2, k) = velk::fit(ids[static_cast<std::size_t>(r2 - 1)], 5);
        ALNCHN(2, k) = velk::fit(chains[static_cast<std::size_t>(r2 - 1)], 1);
      }
    }
    // Residues numbered from 1 in alignment order.
    int r0 = 0;
    for (int p = 1; p <= NALN && r0 == 0; ++p)
      if (IALN(p, k) > 0) r0 = IALN(p, k);
    // If the first kept residue is 14, then 14 becomes 1 and 80 becomes 67. Gaps stay 0.
    for (int p = 1; p <= NALN; ++p)
      if (IALN(p, k) > 0) IALN(p, k) = IALN(p, k) - r0 + 1;

    // Segments, gap-only positions and residue tables of the alignment.
    COMPARE_ROUTINES::DEFSEG(all(CALN), all(ALNCHN), all(IRESS1N), all(IRESS2N), kMaxSeg, n, all(NSEGMN),
                             all(SEGIDN), LD, all(IALN), NALN);
    COMPARE_ROUTINES::RMEMPTY(all(IALN), all(CALN), LD, n, NALN);
    // Runs after RMEMPTY so that the residue tables describe the positions that remain.
    COMPARE_ROUTINES::NINVTYP(all(IALN), all(CALN), LD, all(INVALN), all(IRESTYPN), all(CCALN), NALN, n, all(NRESN));
  }
}

}  // namespace EDIT_ALIGNMENT_MODULE

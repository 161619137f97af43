// EDIT_ALIGNMENT_MODULE: cuts the overhangs of chosen entries of the
// current alignment to the stretch of positions that enough reference
// entries cover, widened by a margin; then renumbers the edited entries'
// residues from 1, narrows the ranges of edited structure entries to the
// residues kept, and brings segments, gap-only positions and residue tables
// of the alignment up to date.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace EDIT_ALIGNMENT_MODULE {

// Entry numbers named by a list of values: the word "all" in the first
// value gives 1..n, `second_word` ("last": n; "rest": 1..n not in
// `edited`), otherwise each value's entry (IFIND2WORD in codes), values
// that name none skipped.  At most n entries are taken.
std::vector<int> entry_list(std::span<const std::string> values, std::string_view second_word,
                            std::span<const std::string> codes, int n, const std::vector<int>& edited);

// The covered stretch [start, end]: the first position by which c of the
// reference entries have begun and the last from which c still have
// residues (1 and NALN when fewer ever do); column-stored IALN, leading
// dimension LD.
void covered_stretch(std::span<const int> IALN, int LD, int NALN, const std::vector<int>& ref, int c, int& start,
                     int& end);

// The command routine on ALIGN_COMMON.  coverage is integer 89 (a negative
// value becomes the number of reference entries and is written back); a
// negative margin counts as 0.  Structure entries' atom files are found
// along `dirs` and read on `unit` with the water, HETATM and hydrogen
// switches.
void EDIT_ALIGNMENT(int unit, std::span<const std::string> codes, std::span<const std::string> atmcodes,
                    std::span<const std::string> edit_values, std::span<const std::string> ref_values,
                    int& coverage, int margin, std::string_view dirs, bool water, bool hetatm, bool hydrogen);

}  // namespace EDIT_ALIGNMENT_MODULE

// COMPARE_ALIGNMENTS_MODULE: how well an alignment of two sequences (the
// current alignment, A) reproduces a reference alignment of the same two
// sequences (the second alignment, A2): correct, shifted and gapped pairs,
// over all residues and split into core and non-core.
#pragma once

#include <span>

namespace COMPARE_ALIGNMENTS_MODULE {

// Counts of one comparison; index 0 all residues, 1 core, 2 non-core.
struct Counts {
  int P[3] = {}, RG[3] = {}, GR[3] = {};
  int H[11][3] = {};  // shifts 0..9 and 10 or more
  int core = 0, pseudo_core = 0;
};

// Compares the two alignments (tables column-stored with leading
// dimensions LD and LD2) over the residues of SEQ1 that both hold, writes
// the report to the unit and returns the counts.  Alignments without a
// second entry are reported (messages 352, 315) and not compared.
Counts COMPARE_ALIGNMENTS(int unit, int nseq, int nseq2, std::span<const int> NRESN, std::span<const int> NRESN2,
                          std::span<const int> IRESTYPN, std::span<const int> IRESTYPN2, int NALN2,
                          std::span<const int> IALN2, int NALN, std::span<const int> IALN, std::span<const int> INVALN,
                          std::span<const int> INVALN2, int LD, int LD2);

}  // namespace COMPARE_ALIGNMENTS_MODULE

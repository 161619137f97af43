// The sequence_comparison command routine: mean residue-residue scores of
// every pair of aligned sequences (the log table and the distance matrix
// file that the dendrogram command reads), the per-position variability of
// the pair scores (variability file) and that variability as B factors of
// the current model.
//
// Position tables are column-stored with leading dimension MAXRES: the
// residue of entry i at position k is IALN[(k-1) + MAXRES*(i-1)] (0 for a
// gap) and the type of its residue r is IRESTYPN[(r-1) + MAXRES*(i-1)].
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace SEQUENCE_COMPARISON_MODULE {

// Number of the two residue types that are the gap type (0, 1 or 2).
int NGAP(int ta, int tb, int gaptype);

// Mean score, over the positions 1..NALN where at most NGAPS of the two
// residues are gaps, of TABLE(ti, tj) (leading dimension LD); 0.0 when no
// position counts.  A residue whose type lies outside the table scores as
// a gap.  The residue counts are not used.
float PAIR_SCORE(std::span<const int> TYPI, int NRESI, std::span<const int> TYPJ, int NRESJ,
                 std::span<const int> ALNI, std::span<const int> ALNJ, int NALN, std::span<const float> TABLE, int LD,
                 int NGAPS);

// The whole command for the first n entries (codes) of the alignment.  The
// score matrix file is read on IUNIT; a distance matrix is turned into
// similarities (message 384).  The two output files are written on IOUT.
// BISO of the atoms of model residue r := 0.1 x the variability of the
// position where entry 1 has residue r.
void SEQUENCE_COMPARISON(int IUNIT, int IOUT, int IOLOG, std::string_view MATFILE, int n,
                         std::span<const std::string> CODES, std::span<const float> RESOL,
                         std::span<const int> IRESTYPN, std::span<const int> NRESN, std::span<const int> IALN,
                         int NALN, std::span<float> BISO, std::span<const int> IATMR1, int NRES, int NATM, int NTAB,
                         std::string_view CMPFILE, std::string_view VARFILE, int NGAPS, int MAXRES);

}  // namespace SEQUENCE_COMPARISON_MODULE

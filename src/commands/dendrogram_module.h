// Weighted pair-group average clustering of N entries from their pairwise
// distances (WPGA), the text tree of its merge list (PRNDND), the cut of the
// list into clusters at a level (SIZE_CLUSTERS), and the dendrogram command
// that reads a distance matrix file and runs all three (DENDROGRAM).
//
// Arrays are spans over the caller's elements, element k being a[k-1];
// matrices are stored by columns: the distance (j, i) of a matrix with
// leading dimension M is D[(j-1) + M*(i-1)], merge K's pair is
// P[2*(K-1)] < P[2*(K-1)+1] with its level L[K-1], and member r of cluster
// k is MEMBERS[(r-1) + N*(k-1)].
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace DENDROGRAM_MODULE {

// Level of a merge that was never made (see WPGA).
inline constexpr float NO_MERGE_LEVEL = 1.0e35f;

// Clusters the N entries of the distance matrix D (leading dimension M,
// overwritten as work space) and writes the merge list in the order the
// merges were made: each merge joins two clusters represented by their
// smallest entries; the first member represents the joined cluster after
// it.  DMIN (N values) receives the nearest distances of the last pass.
// Returns the number of merges made: N - 1 for a symmetric matrix whose
// distances are below 1.0e35; otherwise the clustering stops at the first
// pass that merges nothing, and the merges not made are left as the pair
// (0, 0) at NO_MERGE_LEVEL.
int WPGA(std::span<float> D, int M, int N, std::span<int> P, std::span<float> L, std::span<float> DMIN);

// Cuts the merge list of WPGA at CUT: starting from N clusters of one
// entry, every merge whose level is strictly below CUT joins its clusters.
// NC receives the number of clusters, SIZES their sizes and MEMBERS their
// members in increasing order, the clusters ordered by decreasing size.
// Merges that were never made are skipped.
void SIZE_CLUSTERS(int N, float CUT, int& NC, std::span<int> SIZES, std::span<int> MEMBERS, std::span<const float> L,
                   std::span<const int> P);

// Writes the merge list (N - 1 merges of WPGA) on unit IOUT as a text tree:
// one row per entry in tree order with its code (its index when the code is
// blank) and the level at which it joins, joins drawn on a 61-column scale
// from the highest level on the left, then the axis.  Message 247 when no
// merge heads the tree (fewer than two entries), 353 when all levels are
// equal and N > 2; nothing is drawn then, nor for N = 2 with equal levels.
void PRNDND(int IOUT, std::span<const int> P, std::span<const float> L, int N, std::span<const std::string> CODES);

// The dendrogram command: reads the distance matrix file FNAME on unit
// IUNIT (line 1 the entry count N; then per entry i a line with its code in
// columns 1-10 and its distances to entries 1..N as words from column 11,
// unreadable words taken as 0.0), clusters it, writes the tree on IOUT and,
// when CUT > 0, the clusters at that level, largest first.  A count that is
// not a positive number (923), fewer entry lines than the count (924), a
// failed open, or a matrix whose clustering stops before joining every entry
// (925) end the command with a message before anything is drawn.
void DENDROGRAM(int IUNIT, int IOUT, std::string_view FNAME, float CUT);

}  // namespace DENDROGRAM_MODULE

// Sequence identity of aligned sequences (residue counts, identical-residue
// counts, the fractional identity matrix and the identity table) and the
// printers of square matrices with one labelled row per entry (identity
// tables in the log, distance matrix files).
//
// A character alignment is a span over a column-stored table with leading
// dimension LD: character (k, i) of entry i at position k is
// CALN[(k-1) + LD*(i-1)].  Square matrices are stored the same way.  A
// non-residue character is one of the gap or chain-break type.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace COMPARE_ROUTINES {

// Positions 1..N of one entry's column holding a residue.
int NRESA(std::span<const std::string> S, int N);
// Positions 1..N where both columns hold the same residue character.
int NIDC(std::span<const std::string> S1, std::span<const std::string> S2, int N);
// Positions 1..N where both residue indices are set and their types agree.
int NIDC2(std::span<const int> IA, std::span<const int> IB, std::span<const int> TA, std::span<const int> TB, int LA,
          int LB, int N);
// Fractional identity: identical / max(1, min(NRES(i), NRES(j))), 1 on the
// diagonal.
void FIDBIN(std::span<const std::string> CALN, int N, int LD, int NSEQ, int LDF, std::span<const int> NRES,
            std::span<float> F);
// Identity table: residues on the diagonal, identical residues above it,
// percent identity (of the shorter entry, 0 when it has no residue) below.
void GETIDTABLE(std::span<const std::string> CALN, int N, int LD, int LDT, int NSEQ, std::span<int> T);

// Distance matrix files: the count "(I4)", then rows "(A10 999(F10.4))"
// with the label right-aligned (WRIT5MAT opens and closes FNAME itself and
// makes M symmetric from its upper triangle), "(A10 999(F8.2))" and
// "(A10 999(I4))" with the label left-adjusted.  WRIT3MAT writes each row
// on one line and a value too wide for its 8 columns after a blank in the
// columns it needs.
void WRIT5MAT(int IUNIT, std::string_view FNAME, std::span<const std::string> LABELS, int N, int LD,
              std::span<float> M);
void WRIT3MAT(int IUNIT, std::span<const std::string> LABELS, int N, int LD, std::span<const float> M);
void WRITI3MAT(int IUNIT, std::span<const std::string> LABELS, int N, int LD, std::span<const int> M);
// Log tables: a header of labels right-aligned in 8 columns, then rows
// "(A8 1X 999(F8.3))" or "(A8 1X 999(I8))" with the label left-adjusted.
void WRITMAT(int IUNIT, std::span<const std::string> LABELS, int N, int LD, std::span<const float> M);
void WRITI2MAT(int IUNIT, std::span<const std::string> LABELS, int N, int LD, std::span<const int> M);
// A header of labels left-adjusted in 8 columns after 8 blanks, then rows of
// the left-adjusted label and 8-column values: left of the diagonal the
// value rounded to the nearest integer, on and right of it "(F8.3)"; each
// row is written without its leading and trailing blanks.
void WRIT4MAT(int IUNIT, std::span<const std::string> LABELS, int N, int LD, std::span<const float> M);
// Class substitution table: labels left-adjusted in 7 columns, rows
// "(A7 1X 999(I7))", then a summary per class of identical (diagonal), not
// identical (S, the row sums off the diagonal) and total counts with their
// percentages of the total over the first N - K classes; when K >= 1 one
// more line for class N as a percentage of the total over all classes.
void WRITIMAT(int IUNIT, std::span<const std::string> LABELS, int N, int LD, std::span<const int> M, int K,
              std::span<int> S);

}  // namespace COMPARE_ROUTINES

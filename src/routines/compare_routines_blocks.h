// The block alignment driver ALNSEQ: the first ALIGN_BLOCK entries of the
// alignment (block 1) are aligned as a whole against the rest (block 2),
// each block keeping its own alignment.  It removes the positions empty
// within each block, scores every block-1 position against every block-2
// position (residue-residue averages, paired entries, last entries or
// profiles; or reads that matrix from a file), optionally writes the score
// matrix, runs one of the dynamic-programming cores and spreads the pairwise
// result back over all entries.  DISPERSE and DISPERSE2 insert the gap rows
// of one block into an integer or real per-position table.
//
// Score matrix files: a record with L1 and L2 (list-directed on reading,
// 2I6 on writing), then L1 records of L2 reals (F8.2 on writing, up to 9999
// per record; on reading a row may continue on further lines).
#pragma once

#include <span>
#include <string>

#include "support/farray.h"

namespace COMPARE_ROUTINES {

// Watches for errors raised while it lives: the error status is set to 0
// on construction and raised back to at least its old value on
// destruction, so that raised() tells this command's own errors from
// earlier ones of the run.  Stopping is unaffected: every stop value is 1.
class ErrorWatch {
 public:
  ErrorWatch();
  ~ErrorWatch();
  ErrorWatch(const ErrorWatch&) = delete;
  ErrorWatch& operator=(const ErrorWatch&) = delete;
  bool raised() const;

 private:
  int before_;
};

// Comparison modes chosen by words of the comparison type.
inline constexpr int MODE_ALL_PAIRS = 1;
inline constexpr int MODE_ALIGNMENT = 2;
inline constexpr int MODE_LAST = 3;
inline constexpr int MODE_PROFILE = 4;
int comparison_mode(const std::string& comparison_type);

// GAPDIST, when given, is indexed 0..MAXRES+1 in both dimensions and selects
// the position-dependent core; FIXPOS (MAXRES x MAXRES) is added to the
// scores.  The result is spread over the entries in every comparison mode,
// unless this call raised an error; then IALN holds the compacted blocks.
void ALNSEQ(int LOGU, int INU, int OUTU, const std::string& RRFILE, int& ALIGN_BLOCK, float GO, float GE,
            float GAPDIAG, int DIAG, int& OVERHANG, bool LOCAL, float MATRIX_OFFSET, const std::string& COMPTYPE,
            std::span<int> IA, std::span<int> IB, float& SCORE, int MAXGAP, int& NALN, velk::FArray<int, 2>& IALN,
            int NSEQ, const velk::FArray<int, 2>& IRESTYPN, const velk::FArray<std::string, 2>& CCALN,
            velk::FArray<int, 2>& INVALN, velk::FArray<std::string, 2>& CALN, bool& NOALN, int MAXRES, int MAXSEQ,
            bool READ_MATRIX, bool WRITE_MATRIX, const std::string& MATFILE_IN, const std::string& MATFILE_OUT,
            int N_SUBOPT, float SUBOPT_OFFSET, bool USE_WEIGHTS, float PSEUDO, const std::string& MATKIND,
            const velk::FArray<float, 2>* GAPDIST = nullptr, const velk::FArray<float, 2>* FIXPOS = nullptr);

// TAB holds NCOL columns of LD rows, LEN of them used (position p of column
// c at TAB[(c-1) LD + p-1]).  Every position p of the pairwise alignment
// with IA[p-1] = 0 gets an inserted row (0, or -1.0 in DISPERSE2); LEN
// becomes NALN.  A table that would outgrow LD is not changed (message
// 223); a length that does not end equal to NALN is an error.
void DISPERSE(std::span<const int> IA, std::span<int> TAB, int NALN, int LD, int NCOL, int& LEN);
void DISPERSE2(std::span<const int> IA, std::span<float> TAB, int NALN, int LD, int NCOL, int& LEN);

// Writes an L1 x L2 matrix (by columns, leading dimension L1) to a new
// file: L1 and L2 (I6 each), then one record per row (F8.2 each).
void write_score_matrix(int unit, const std::string& file, int L1, int L2, std::span<const float> M);

}  // namespace COMPARE_ROUTINES

// The align command: entries 1..ALIGN_BLOCK of the current alignment are
// realigned as one block against the remaining entries by the block driver
// with affine gap penalties, and a summary goes to the log.
#pragma once

#include <string>

#include "support/farray.h"

namespace ALIGN_MODULE {

// Score of the last run.
float last_score();

// A run that raises an error gives the alignment back as it was.
void ALIGN(int LOGU, int INU, int OUTU, int& NALN, velk::FArray<int, 2>& IALN, int N,
           const velk::FArray<int, 2>& IRESTYPN, const velk::FArray<std::string, 2>& CCALN,
           velk::FArray<int, 2>& INVALN, velk::FArray<std::string, 2>& CALN, bool& NOALN, const std::string& RRFILE,
           int DIAG, int& OVERHANG, int MAXGAP, bool LOCAL, float MATRIX_OFFSET, int& ALIGN_BLOCK, float GO, float GE,
           float GAPDIAG, int MAXRES, int MAXSEQ, const std::string& COMPTYPE, bool READ_MATRIX, bool WRITE_MATRIX,
           const std::string& MATFILE_IN, const std::string& MATFILE_OUT, int N_SUBOPT, float SUBOPT_OFFSET,
           bool USE_WEIGHTS, float PSEUDO, const std::string& MATKIND);

}  // namespace ALIGN_MODULE

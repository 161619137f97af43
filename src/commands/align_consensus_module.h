// The align_consensus command: block 1 (entries 1..ALIGN_BLOCK) is aligned
// with block 2 (the rest) 32 times, with two residue-residue similarity
// matrices and sixteen pairs of gap penalties; the fraction of runs that
// aligned each pair of positions becomes the score of a last dynamic-
// programming alignment, and for each position of that consensus the
// fraction of runs that agreed with it is stored in ALNACC.
#pragma once

#include <string>

#include "support/farray.h"

namespace ALIGN_CONSENSUS_MODULE {

// Gap opening and extension penalties of the runs, on the scale of the two
// consensus matrices (similarities times 100).
inline constexpr float GINI[4] = {-600.0f, -400.0f, -200.0f, 0.0f};
inline constexpr float GEXT[4] = {-600.0f, -400.0f, -200.0f, -50.0f};
// The two matrices; "$(LIB)" is the library directory.
inline constexpr const char* MATRICES[2] = {"$(LIB)/as1.sim.mat", "$(LIB)/gonnet.sim.mat"};

// The runs compare paired entries, so both blocks must hold as many
// entries.  A run that raises an error is not counted; a command that
// raises an error gives the alignment back as it was.
void ALIGN_CONSENSUS(int LOGU, int INU, int OUTU, int& NALN, velk::FArray<int, 2>& IALN, int N,
                     velk::FArray<float, 1>& ALNACC, const velk::FArray<std::string, 2>& CCALN,
                     velk::FArray<int, 2>& INVALN, velk::FArray<std::string, 2>& CALN,
                     const velk::FArray<int, 2>& IRESTYPN, bool& NOALN, int MAXRES, int MAXSEQ, int& ALIGN_BLOCK,
                     float GO, float GE, int MAXGAP, const std::string& LIBDIR, bool READ_MATRIX, bool WRITE_MATRIX,
                     const std::string& MATFILE_IN, const std::string& MATFILE_OUT, bool USE_WEIGHTS, float PSEUDO,
                     const std::string& MATKIND);

}  // namespace ALIGN_CONSENSUS_MODULE

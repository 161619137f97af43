// The pairwise dynamic-programming cores of the alignment methods: the
// affine-gap core ALIGN_LINGP with its traceback PNTDP (global or local,
// free end overhangs, series of suboptimal alignments written to
// "suboptimal_alignments.out"), the integer-score local variant
// ALIGN_LINGP_PROF2 with PNTDP_I, and the position-dependent gap core
// ALIGN_VARGP with its jump cost GAPPEN and traceback PNTDP2 (series file
// "suboptimal_alignments2d.out").
//
// Conventions shared by the cores.  The score matrix M holds N1 x N2 reals
// by columns (element (i, j) is M[(j-1) N1 + i-1]).  The score sense S is
// -1 for similarities (largest total best) and +1 for distances (smallest
// total best); gap penalties are added as given (negative with
// similarities).  A gap of L residues costs GO + L GE.  The result is two
// position lists: IA[p-1] and IB[p-1] are the residues of block 1 and block
// 2 at alignment position p (0 for a gap), NALN positions long; a list
// never holds more than MAXALN - 1 positions (message 252 otherwise).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace COMPARE_ROUTINES {

// Trace code of a cell where a local alignment starts.
inline constexpr int LOCAL_START = -99999;

// Most cells of one dynamic-programming matrix: a cell costs a score and a
// trace code (8 bytes or more), so this limit keeps a pairwise alignment
// within some 9 GB; two 32,000-residue blocks still fit.
inline constexpr long long MAX_DP_CELLS = 1LL << 30;

// True when an N1 x N2 matrix fits MAX_DP_CELLS; otherwise message 828 (the
// two lengths and the limit) and false, before anything is allocated.
bool DP_ROOM(int N1, int N2, std::string_view tag);

void ALIGN_LINGP(std::span<const float> M, int N1, int N2, float GO, float GE, float& SCORE, std::span<int> IA,
                 std::span<int> IB, int& NALN, int MAXALN, int DIAG, float S, int& OVERHANG, bool LOCAL,
                 float MATRIX_OFFSET, int N_SUBOPT, float SUBOPT_OFFSET, bool TRACE_LAST);

// Alignment lists of the path that ends at (BI, BJ) through the trace
// matrix T (N1 x N2 by columns): 0 a pair, +L a vertical gap of L residues,
// -L a horizontal gap of L residues, LOCAL_START the start of a local path.
void PNTDP(int N1, int N2, std::span<int> IA, std::span<int> IB, int& NALN, std::span<const int> T, int BI, int BJ,
           int MAXALN);

// Integer scores, always local and maximising; M has leading dimension LD.
void ALIGN_LINGP_PROF2(std::span<const std::int16_t> M, int LD, int unused, int N1, int N2, int GO, int GE,
                       int& SCORE, std::span<int> IA, std::span<int> IB, int& NALN, int MAXALN, int OFFSET,
                       bool TRACE);
// PNTDP over a 16-bit trace matrix whose local start code is -30000.
void PNTDP_I(int N1, int N2, std::span<int> IA, std::span<int> IB, int& NALN, std::span<const std::int16_t> T,
             int BI, int BJ, int MAXALN);

// G is the gap-distance matrix over block-1 positions 0..N1+1 (both
// indices), stored by columns with leading dimension N1 + 2.
void ALIGN_VARGP(std::span<const float> M, int N1, int N2, float WG, float GE, float C, float& SCORE,
                 std::span<int> IA, std::span<int> IB, int& NALN, int MAXALN, int DIAG, float S, int& OVERHANG,
                 bool LOCAL, float MATRIX_OFFSET, std::span<const float> G, int MAXGAP, int N_SUBOPT,
                 float SUBOPT_OFFSET, bool TRACE_LAST);

// Whether ALIGN_VARGP looks for a longer gap that its cap cut (message
// 969); on unless switched off, which benchmarks do to time the alignment
// alone beside it.
void SET_CAP_CHECK(bool on);

// Cost of the jump from the pair (I0, J0) to the pair (I, J).
float GAPPEN(int I, int J, int I0, int J0, int N1, int N2, int OVERHANG, float WG, float GE, float C,
             std::span<const float> G);

// TI, TJ: (N1+1) x (N2+1) by columns (indices 1..N1+1, 1..N2+1).
void PNTDP2(int N1, int N2, std::span<const int> TI, std::span<const int> TJ, int BI, int BJ, int MAXALN,
            std::span<int> IA, std::span<int> IB, int& NALN, bool LOCAL);

}  // namespace COMPARE_ROUTINES

// The segment_matching command: the segments marked by the last alignment
// entry are taken from block 1 (entries 1..B) and placed at every allowed
// start on block 2 (entries B+1..N-1), with optional growth at their ends;
// every placement is scored from a residue-residue similarity matrix, the
// scores are counted in a 1000-bin distribution file, and each placement
// scoring at or above a cut-off is written as a PAP and a PIR alignment.
//
// Position tables are column-stored with leading dimension MAXRES: the
// residue of entry e at position p is IALN[(p-1) + MAXRES*(e-1)] (0 for a
// gap), the type of its residue r is IRESTYPN[(r-1) + MAXRES*(e-1)] and the
// position of residue r is INVALN[(r-1) + MAXRES*(e-1)].  The score table
// SC holds column i (segment i) from SC[MAXRES*(i-1)].  Lists are 1-based
// in the text and 0-based in the spans: P(i) is P[i-1].
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "support/farray.h"

namespace SEGMENT_MATCHING_MODULE {

inline constexpr int MBLK = 15;  // most segments

// SC(p, i) := the sum over the segment's residues k of the residue-residue
// scores RRWGHT(t2, t1) of block-2 residue p + k - 1 against block-1
// residue SBEG(i) + k - 1, averaged over the B x (NL - B) entry pairs, for
// p = 1..MAXPOS - SLEN(i) + 1; SMIN and SMAX add up each segment's lowest
// and highest score.  Gaps, positions outside the alignment and types
// outside the matrix score as the gap type.
void PREPSCORE(std::span<float> SC, std::span<const int> IRESTYPN, std::span<const int> IALN, int MAXPOS, int MAXRES,
               std::span<const int> SLEN, int K, std::span<const float> RRWGHT, int NRR, float& SMAX, float& SMIN,
               int B, int NL, std::span<const int> SBEG);

// The placement odometer.  The first mode puts every segment at its
// earliest start (at least D(k) after the one before and at LO(k)) and
// returns -1.  A step advances the last segment that can still move within
// HI and puts the ones after it at their earliest starts; when such a reset
// start lies beyond its HI, no placement with this or a later start of the
// advanced segment fits, and the search goes on to the left.  Returns 0
// after a step to a placement within bounds, -1 when none is left.
int ROLL3_IND(std::span<int> P, std::span<const int> D, std::span<const int> HI, std::span<const int> LO, int K,
              bool first);

// Appends input columns A..B of entries E1..E2 to the output alignment
// (input columns outside 1..MAXRES are gaps).  Returns false after message
// 223 when the output would exceed MAXRES positions; nothing is appended
// then.
bool CPALNBLK(std::span<const std::string> IN, std::span<std::string> OUT, int MAXRES, int A, int B, int E1, int E2,
              int& LEN);

// The output alignment of placement P: the stretches before, between and
// after the segments one after the other, block 1 first, and each segment's
// block-1 and block-2 columns side by side.  False when it does not fit.
bool ALNBLK(std::span<const std::string> IN, std::span<std::string> OUT, int MAXRES, int B, int NL, int NALN,
            int& LEN, std::span<const int> P, std::span<const int> SBEG, std::span<const int> SLEN, int K);

// SC(P(1), 1) + ... + SC(P(K), K), summed from 0.0.
float ALNSCORE(std::span<const float> SC, int LD, int K, std::span<const int> P);

// The command; the per-entry header fields are passed to the PIR writer
// unchanged.  RRWGHT (NRR x NRR) receives the score matrix.
void SEGMENT_MATCHING(int IUNIT, int IOUT, int IOLOG, std::string_view MATFILE, std::string_view DISTFILE,
                      std::span<const int> IRESTYPN, int MAXRES, int N, int B, velk::FArray<float, 2>& RRWGHT,
                      int NRR, std::span<const int> INVALN, std::span<const int> NRESN, std::span<const int> IALN,
                      int NALN, std::span<const int> LOOPS, int NLOOPS, std::span<const int> SHIFTS, int NSHIFTS,
                      std::span<const std::string> CALN, std::span<const std::string> CODES,
                      std::span<const std::string> PROTTYP, std::span<const std::string> ATMCODES,
                      std::span<const std::string> NAME, std::span<const std::string> SOURCE,
                      std::span<const std::string> RANGE, std::span<const std::string> ALNCHN,
                      std::span<const float> RESOL, std::span<const float> RFACTR,
                      std::span<const std::string> COMMENT, int NCOMMENT, std::string_view DIR,
                      std::string_view ROOT, std::string_view ID, std::string_view EXT, float CUTOFF, int TRACE,
                      std::span<const int> NGROW, int NNGROW, std::span<const int> CGROW, int NCGROW);

}  // namespace SEGMENT_MATCHING_MODULE

// Position-position scores between two blocks of an alignment, position-
// based sequence weights and residue profiles: the residue-residue averages
// DISTSEQ2 (all entry pairs, weighted), DISTSEQ3 (paired entries), DISTSEQ4
// (one entry each), the squared cosines DISTSEQ5 and DISTSEQ6 of profiles,
// DISTSEQ7 (ave, sum or max of two pair tables), SEQ_WEIGHT and
// WEIGHT_SEQUENCES (Henikoff position-based weights), SEQ_PROFILE (mixed
// residue frequencies or their log-odds), WEIGHTS (the two mixing weights)
// and SEQ_PROFILE_GEN (pair-frequency profiles).
//
// IALN(p, s) is the residue of entry s at position p (0 for a gap) and
// RTYP(r, s) the type of residue r of entry s.  The type of entry s at
// position p is min(RTYP(IALN(p, s), s), IGAPTYP), or IGAPTYP at a gap
// (RESIDUES_COMMON::IGAPTYP).  RR is an NRT x NRT residue-residue table.
// Weight lists are indexed by entry number (W[s-1]).
#pragma once

#include <span>
#include <string_view>

#include "support/farray.h"

namespace COMPARE_ROUTINES {

// A-priori frequencies of the first 20 residue types.
extern const float APRIORI_AA[20];

float DISTSEQ2(const velk::FArray<int, 2>& IALN, int MAXRES, int k1, int k2, int k3, int k4, int i, int j,
               const velk::FArray<int, 2>& RTYP, const velk::FArray<float, 2>& RR, int NRT, std::span<const float> W,
               int NSEQ);
// Blocks of different sizes are paired up to the smaller one.
float DISTSEQ3(const velk::FArray<int, 2>& IALN, int MAXRES, int k1, int k2, int k3, int k4, int i, int j,
               const velk::FArray<int, 2>& RTYP, const velk::FArray<float, 2>& RR, int NRT);
float DISTSEQ4(const velk::FArray<int, 2>& IALN, int MAXRES, int ka, int kb, int i, int j,
               const velk::FArray<int, 2>& RTYP, const velk::FArray<float, 2>& RR, int NRT);
// (sum P Q)^2 / (sum P^2 sum Q^2) over 20 (DISTSEQ5) or 400 (DISTSEQ6)
// values; 0 when a vector is zero everywhere.
float DISTSEQ5(std::span<const float> P, std::span<const float> Q);
float DISTSEQ6(std::span<const float> P, std::span<const float> Q);
// TYPES (LD x entries); R1, R2 the residue of each entry (index s - 1); P
// and Q are NRT x NRT tables.
float DISTSEQ7(std::string_view WORD, const velk::FArray<int, 2>& TYPES, std::span<const int> R1,
               std::span<const int> R2, int LD, int k1, int k2, int k3, int k4, int unused,
               const velk::FArray<float, 2>& P, const velk::FArray<float, 2>& Q, int NRT);

void SEQ_WEIGHT(const velk::FArray<int, 2>& RTYP, const velk::FArray<int, 2>& IALN, int MAXRES, int NSEQ, int k1,
                int k2, int L, std::span<float> W, int NRT);
void WEIGHT_SEQUENCES(const velk::FArray<int, 2>& RTYP, const velk::FArray<int, 2>& IALN, int MAXRES, int NSEQ,
                      int k1, int k2, int L, std::span<float> W);
// PROF(p, T) for p = 1..L and T = 1..20.  A position without any residue of
// the first 20 types takes the a-priori frequencies; log-odds are taken of
// values floored at 1e-10.
void SEQ_PROFILE(const velk::FArray<int, 2>& RTYP, const velk::FArray<int, 2>& IALN, int MAXRES, int NSEQ, int k1,
                 int k2, int L, std::span<const float> W, float PSEUDO, velk::FArray<float, 2>& PROF, bool TAKE_LOG);
void WEIGHTS(float PSEUDO, int K, int N, float& W1, float& W2);
// PROF2(p, a, b) for p = 1..L and a, b = 1..NRT; PRIOR is NRT x NRT.
void SEQ_PROFILE_GEN(const velk::FArray<int, 2>& RTYP, const velk::FArray<int, 2>& IALN, int MAXRES, int NSEQ,
                     int k1, int k2, int L, std::span<const float> W, float PSEUDO, velk::FArray<float, 3>& PROF2,
                     int NRT, bool TAKE_LOG, const velk::FArray<float, 2>& PRIOR);

}  // namespace COMPARE_ROUTINES

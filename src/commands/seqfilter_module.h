// Grouping the sequence database by identity: the seqfilter routine (group
// and representatives files) and its integer local alignment (Smith-Waterman
// with affine gaps over a residue-residue matrix), the traceback, the
// identity count and the limits of an alignment.
//
// Sequences are residue type codes indexed from 1 (s[0] is s(1)); the
// matrix S is (1..M, 1..M); a code outside 1..M is scored as type M.
// Alignment arrays hold pair k at A1[k-1], A2[k-1]; 0 stands for a gap.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/farray.h"

namespace SEQFILTER_MODULE {

// Best local score of s1 against s2 (pair score S(s1(i), s2(j)) + o, gap
// of length k costs g + k e); with trace, the alignment of the best cell
// into A1, A2 (room entries) and n.  Message 251 when nothing scores above
// zero (n = 0 then).
void ALIGN_LINGP_SW(const velk::FArray<int, 2>& S, int M, int o, int g, int e, std::span<const std::int8_t> s1,
                    std::span<const std::int8_t> s2, int L1, int L2, int& score, std::span<int> A1,
                    std::span<int> A2, int& n, int room, bool trace);

// The same alignment computed cell by cell, one column at a time: the
// reference the vector fill of ALIGN_LINGP_SW is held to (equal scores,
// best cells and alignments, ties included).
void align_lingp_sw_cells(const velk::FArray<int, 2>& S, int M, int o, int g, int e, std::span<const std::int8_t> s1,
                          std::span<const std::int8_t> s2, int L1, int L2, int& score, std::span<int> A1,
                          std::span<int> A2, int& n, int room, bool trace);

// Traceback from the cell (iend, jend) of T, (L1+1) x (L2+1) stored by
// columns; pairs in increasing order.  Message 252 when room is reached.
void PNTDP_I_EN(int L1, int L2, std::span<int> A1, std::span<int> A2, int& n, std::span<const std::int32_t> T,
                int iend, int jend, int room);

// Aligned pairs (both non-zero), identical pairs among them, and the
// identity in percent of the shorter sequence (0 when a sequence is empty).
void GET_ID_EQV(std::span<const int> A1, std::span<const int> A2, int n, std::span<const std::int8_t> s1, int L1,
                std::span<const std::int8_t> s2, int L2, int& nid, int& neqv, float& identity);

// First and last non-zero entries of a(1..n); both 0 when there is none.
void GET_RANGE(std::span<const int> a, int n, int& first, int& last);

// Residue ranges of the aligned part (first and last pairs with both
// entries non-zero); outputs unchanged when there is no such pair.
void GET_ALN_LIMITS(std::span<const int> A1, std::span<const int> A2, int n, int& first1, int& last1, int& first2,
                    int& last2);

// Groups chains 1..n of the store and writes the group file (unit ugrp:
// "representative : members") and the representatives file (unit urep).
// gap1, gap2 and offset are rounded to integers; idcut is the least
// identity (percent), lcut the length test bound and ccut the coverage
// tolerance (residues, and percent).
void SEQFILTER(int unit, int logunit, int ugrp, int urep, float gap1, float gap2, float offset,
               std::string_view rrfile, int idcut, int lcut, int ccut, const velk::FArray<int, 1>& ISEQDB,
               const velk::FArray<int, 1>& NSEQDB, const velk::FArray<std::int8_t, 1>& SEQDB, int n,
               std::span<const std::string> codes, const velk::FArray<float, 1>& RESOLDB, int NRESDB, int nrr,
               std::string_view grpfile, std::string_view repfile, bool word_filter = true);

// The short-word bound of the seqfilter comparisons: the least number of
// shared words of kWord residues (multiset intersection of the two chains'
// words) that two chains of lengths l1 and l2 must have for a local
// alignment with at least the identity cut idcut (percent of the shorter
// chain, as GET_ID_EQV computes it).  An alignment with nid identical pairs
// falls into at most 1 + (l1 - nid) + (l2 - nid) runs of consecutive
// identical pairs, and a run of length r holds r - kWord + 1 words common to
// both chains.  A value of 0 or less filters nothing.
inline constexpr int kWord = 3;
long long least_shared_words(int l1, int l2, int idcut);

}  // namespace SEQFILTER_MODULE

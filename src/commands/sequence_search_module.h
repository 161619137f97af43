// sequence_search: one target sequence against every chain of the sequence
// database store, with pairwise affine-gap alignment, identity counts,
// significance estimates (length windows and shuffled sequences), a ranked
// report, the optional result table "seqsearch.dat" and the codes of the
// groups related to the best hits, read from a group file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/types.h"
#include "support/farray.h"

namespace SEQUENCE_SEARCH_MODULE {

// 100 x nid over the larger length (flag true) or the smaller one; a
// divisor below 1 counts as 1.
float SORTSCORE(bool flag, int nid, int len1, int len2);

// P = 1..N, then its first T places ordered by decreasing key list K
// (1 A, 2 B, 3 C, 4 D, 5 E) by selection; another key: message 235.
void SORTLIST(int T, int N, int K, std::span<const float> A, std::span<const float> B, std::span<const float> C,
              std::span<const float> D, std::span<const int> E, std::span<int> P);

// Mean (over NREF) and standard deviation of X(I1..I2) without X(IMID);
// places outside 1..N are left out.
void AVGSD(std::span<const float> X, int N, int IMID, int NREF, int I1, int I2, float& AVG, float& SD);

// Shuffles the first len elements of row in place, advancing the seed.
void SEQSHUFFL(std::span<int> row, int len, int& seed);

struct Settings {
  float gap_open = 0.0f, gap_extend = 0.0f, matrix_offset = 0.0f;
  int band = 0, overhang = 0;
  bool local = false, shorter = false, long_out = false, very_long = false;
  int randomizations = 0, listed = 0;
  float prefilter = -999.0f;
  bool windows = false, write_table = false;
  int work_length = 0;
};

// One entry per database chain.  NID and PID are those of every chain
// when the length windows or the LONG records need them, else those of the
// T listed chains (0 for the others, which nothing reads).
struct Results {
  std::vector<float> SCORE, PID, SIGNI, SIGNI2, SIGNI3;
  std::vector<int> NID, P;
  int K = 2, T = 0;
};

// Header texts of the report.
struct ReportNames {
  std::string target_file, chains_list, rr_file;
  float cutoff[2] = {0.0f, 0.0f};
  int listed_setting = 0;
};

// Comparison pass, significance estimates, ranking and the reports.  target
// holds the target's residue types, table the 21 x 21 score matrix of sense
// sign.  Returns false when an error stopped the command (nothing reported).
bool SEQUENCE_SEARCH(int logunit, int tabunit, std::span<const int> target, const std::string& target_code,
                     const velk::FArray<float, 2>& table, float sign, const Settings& s, int& seed,
                     const velk::FArray<int, 1>& ISEQDB, const velk::FArray<int, 1>& NSEQDB,
                     const velk::FArray<std::int8_t, 1>& SEQDB, std::span<const std::string> codes, int N,
                     const ReportNames& names, Results& r);

// Group file (unit, opened "OLD"): the first line whose part before its
// first ":" equals code (trailing blanks ignored, letter case kept) names the
// related codes, the words after that ":".  They are appended to codes,
// leaving out those the list holds already; the list keeps at most
// MAXSEQ - 1 codes (message 223 for the rest).  Returns the number added.
int ADDGRP(int unit, std::string_view code, TYPES::STRVARS& codes, int MAXSEQ, std::string_view grpfile);

// The related-group step: codes is emptied, then ADDGRP runs for every
// listed hit whose significance (ranking key r.K) is above cutoff[0] and
// less than cutoff[1] below the top hit's.  Returns the number of codes
// collected.
int collect_related(int unit, const Results& r, const float cutoff[2], std::span<const std::string> dbcodes,
                    TYPES::STRVARS& codes, int MAXSEQ, std::string_view grpfile);

}  // namespace SEQUENCE_SEARCH_MODULE

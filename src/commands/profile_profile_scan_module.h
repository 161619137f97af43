// Profile-profile scan: one query profile against every profile of a list
// file.  Two profile positions score by the Pearson correlation of their
// scoring-matrix rows, standardised over all position pairs and scaled by
// 500; a local affine-gap alignment scores each pair of profiles, the scores
// become length-corrected z-scores and E-values, and the profiles under an
// E-value cut are aligned again and merged with the query into alignment
// profiles (profile text files "<prefix>_NNNN.ali").  The module also owns
// the profile list file (one name of 120 characters a line) and the scan
// score file (one ">SCORE: " line per list entry).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/farray.h"

namespace PROFILE_PROFILE_SCAN_MODULE {

// Length of a profile list entry.
inline constexpr int LIST_NAME_LENGTH = 120;

// Compares the query profile file with every profile of the list file.
// switches: the five output-level switches (the fifth is the memory report
// level); format: "binary" selects the binary profile form for every
// profile read; the matrix offset and the gap values are rounded for the
// scoring and written as given into the alignment profile files; pcscale
// goes unchanged to the scoring-matrix builder.  nrr: residue types (order
// of the matrix), ncol: leading scoring-matrix columns compared.  `unused`
// is not read.  score_pass runs the scoring pass with its statistics and
// lets only entries with E-value <= evcut into the alignment pass; without
// it every entry is aligned with z-score and E-value 0.  The scan ends
// early when the matrix or the query cannot be read, the list file cannot
// be opened, or the statistics are undefined.
void PROFILE_PROFILE_SCAN(std::span<const int> switches, std::string_view qfile, std::string_view listfile,
                          std::string_view format, std::string_view rrfile, float offset, float gap1, float gap2,
                          float pcscale, int nrr, int ncol, int unused, float evcut, std::string_view prefix,
                          bool score_pass, bool write_profiles, bool write_scores, std::string_view score_file);

// Z-scores and E-values of n scores with their lengths, the fit report
// (message 660) and, at output level 1 and above, the z-score histogram.
// False (message 995 from the regression, outputs left as they were) when
// the statistics cannot be made.
bool PROCESS_SCORES(std::span<const int> switches, std::span<const float> scores, std::span<const int> lengths,
                    int n, std::span<double> zsc, std::span<double> evalue);

// ---- Alignment of two scoring matrices ---------------------------------------

// Mean of the first n values (summed in 32 bits); 0 for n < 1.
float GETMEAN(int n, std::span<const std::int16_t> x);

// Pearson correlation of the first n values of x and y about the given
// means; 0 when either row is constant (no spread to correlate).
float CORRCOEFF(std::span<const std::int16_t> x, float xmean, std::span<const std::int16_t> y, float ymean, int n);

// Local alignment of two profiles through their scoring matrices.  A mean
// cell score S + ioffset above 0, or a profile without positions, gives
// message 251 with score 0 and no pairs.  IALN1/IALN2 (room maxaln) get the
// pairs in forward order when trace is true, 0 marking a gap.
void PROFILE_PROFILE_ALN(int n1, const velk::FArray<std::int16_t, 2>& PSSM1, int n2,
                         const velk::FArray<std::int16_t, 2>& PSSM2, int nrr, int ncol, int igap1, int igap2,
                         int ioffset, int maxaln, bool trace, velk::FArray<int, 1>& IALN1,
                         velk::FArray<int, 1>& IALN2, int& naln, int& score);

// The local affine-gap alignment of the position score matrix S (n1 x n2);
// nrr is not used.  The recurrence, tie rules and traceback are those of the
// profile-sequence aligner, with S(i, j) as the diagonal score.
void ALIGN_LINGP_PROF_PROF(const velk::FArray<std::int16_t, 2>& S, int n1, int n2, int igap1, int igap2, int& score,
                           velk::FArray<int, 1>& IALN1, velk::FArray<int, 1>& IALN2, int& naln, int maxaln,
                           int ioffset, int nrr, bool trace);

// ---- Alignment profile and list file -------------------------------------------

// Merges profile 1 (rows 1..nseq1) and profile 2 (rows nseq1+1..nseq1+nseq2)
// along the alignment into PROFILEA (room for npos1 + npos2 positions):
// profile 1's positions before and after its aligned stretch stand alone,
// with gaps in profile 2's rows.  The stretch is bounded by the first and
// last aligned positions of each profile.  Profile 2's rows get the
// stretch's bounds as I1RES, I2RES (profile 1) and J1RES, J2RES (profile 2);
// profile 1's rows get 0.
void CREATE_ALNPROF(const velk::FArray<int, 2>& PROFILE1, int npos1, int nseq1, const velk::FArray<int, 2>& PROFILE2,
                    int npos2, int nseq2, const velk::FArray<int, 1>& IALN1, const velk::FArray<int, 1>& IALN2,
                    int naln, velk::FArray<int, 2>& PROFILEA, velk::FArray<int, 1>& I1RES,
                    velk::FArray<int, 1>& I2RES, velk::FArray<int, 1>& J1RES, velk::FArray<int, 1>& J2RES,
                    int& nposa, int& nseqa);

// Identity of rows iseq1 and iseq2 of the alignment profile: fid is the
// percentage of identical residues over the span of profile 2's aligned
// positions (0 when the alignment holds none), neqv the positions where both
// rows hold a residue (a code strictly between 0 and nrr).
void GET_SEQID(const velk::FArray<int, 2>& PROFILEA, int nposa, const velk::FArray<int, 1>& IALN2, int naln,
               int iseq1, int iseq2, int nrr, float& fid, int& neqv);

// Reads the list file on unit 11: every line is one entry, cut or padded to
// 120 characters (an empty line is a blank entry).  False (n = 0) when the
// file cannot be opened.
bool READ_PROFILE_LIST(std::string_view file, velk::FArray<std::string, 1>& LIST, int& n);

// "<prefix>_NNNN.ali": the prefix without trailing blanks and the entry
// number with at least four digits (more past 9999, so names never
// collide), never cut.
std::string alignment_profile_name(std::string_view prefix, int entry);

}  // namespace PROFILE_PROFILE_SCAN_MODULE

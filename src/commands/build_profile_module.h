// Profile search routines: sequence weights and the position-specific
// scoring matrix, the profile-sequence local aligners (score only, and with
// traceback), writing an aligned hit into the profile, and the score
// statistics (length regression, z-scores, extreme-value E-values, the
// z-score histogram, chi-square and Kolmogorov-Smirnov checks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/profile_common.h"
#include "support/farray.h"
#include "support/striped_fill.h"

namespace BUILD_PROFILE_MODULE {

// Background frequencies of the amino-acid types 1..20 (A C D E F G H I K L
// M N P Q R S T V W Y).
inline constexpr float BACK_PROB[20] = {0.074f, 0.025f, 0.054f, 0.054f, 0.047f, 0.074f, 0.026f,
                                        0.068f, 0.058f, 0.099f, 0.025f, 0.045f, 0.039f, 0.034f,
                                        0.052f, 0.057f, 0.051f, 0.073f, 0.013f, 0.032f};

// Start code of the traceback matrix: the local alignment starts here.
inline constexpr int TRACE_START = -2147483647 - 1;

// ---- Weights and scoring matrix --------------------------------------------

// Position-based weights W (nseq), A and B (npos; B = amino-acid types
// present) and weighted frequencies F (npos x nrr) of the first nseq rows
// and npos positions.  Cells outside 1..nrr count nowhere.  All outputs are
// sized here.
void GET_SEQ_WGHT(const velk::FArray<int, 2>& PROFILE, int nseq, int npos, velk::FArray<float, 1>& W,
                  velk::FArray<float, 1>& A, velk::FArray<float, 1>& B, int nrr, velk::FArray<float, 2>& F,
                  bool gap_as_residue);

// The scoring matrix PSSM (npos x nrr, sized here); the gap column nrr is 0.
// A combined frequency of 0 (a position without amino acids) gives the
// lowest 16-bit score; scores beyond 16 bits saturate; x = 0 leaves the
// matrix 0.
void GET_PSSM_PC1(velk::FArray<std::int16_t, 2>& PSSM, int npos, int nseq, const velk::FArray<int, 2>& IRR,
                  int nrr, const velk::FArray<int, 2>& PROFILE, int ioffset, float x);

// ---- Profile-sequence alignment ----------------------------------------------

// Best local alignment score in linear memory, borders charged with gap
// costs.  seq(1..len) holds residue types 1..nrr.
void FASTLDP_SCOREONLY(const velk::FArray<std::int16_t, 2>& PSSM, std::span<const int> seq, int npos, int len,
                       int igap1, int igap2, int nrr, int ioffset, int& score);

// FASTLDP_SCOREONLY for many sequences against one scoring matrix: the
// offset scores striped over vector lanes once, then each sequence scanned
// in 16-bit lanes (32-bit ones when the score may have wrapped).  Gap
// values above 0 and very large values take FASTLDP_SCOREONLY itself.  The
// matrix must outlive the object.
class FastldpProfile {
 public:
  FastldpProfile(const velk::FArray<std::int16_t, 2>& PSSM, int npos, int nrr, int ioffset, int igap1, int igap2);
  // FASTLDP_SCOREONLY's score of seq (residue types); allow_narrow false
  // keeps to 32-bit lanes.
  int score(std::span<const int> seq, bool allow_narrow = true) const;
  // score() of many sequences held in one array of residue types: sequence
  // k is res[start[k]] .. res[start[k] + length[k] - 1], its score goes to
  // out[k].  In 16-bit lanes, several sequences at a time when the lanes
  // allow it.
  void score_many(std::span<const std::int8_t> res, std::span<const std::size_t> start, std::span<const int> length,
                  std::span<int> out) const;

 private:
  template <typename E>
  int run(std::span<const int> seq) const;
  const velk::FArray<std::int16_t, 2>* pssm_;
  int npos_, nrr_, ioffset_, g_, e_, seg8_ = 1, seg16_ = 1;
  long long smax_ = 0;
  bool lanes_ = false, narrow_ = false;
  std::vector<std::int16_t> prof16_;
  std::vector<int> prof8_;
  velk::striped::Profile16 striped16_;  // the saturating 16-bit lanes
};

// Best local alignment score and, when trace is true, the alignment in
// IALN1/IALN2 (capacity maxaln).
void ALIGN_LINGP_PROF5(const velk::FArray<std::int16_t, 2>& PSSM, std::span<const int> seq, int npos, int len,
                       int igap1, int igap2, int& score, velk::FArray<int, 1>& IALN1, velk::FArray<int, 1>& IALN2,
                       int& naln, int maxaln, int ioffset, int nrr, bool trace);

// ALIGN_LINGP_PROF5 with the alignment, the same score, pairs and messages,
// for the hits of the database scan: the cells are chosen without branches
// and only two columns of scores are kept (the trace codes are kept whole).
void align_hit(const velk::FArray<std::int16_t, 2>& PSSM, std::span<const int> seq, int npos, int len, int igap1,
               int igap2, int& score, velk::FArray<int, 1>& IALN1, velk::FArray<int, 1>& IALN2, int& naln,
               int maxaln, int ioffset, int nrr);

// Traceback through T(0..npos, 0..len) from the best cell.
void PNTDP_I_EN(int npos, int len, velk::FArray<int, 1>& IALN1, velk::FArray<int, 1>& IALN2, int& naln,
                const velk::FArray<int, 2>& T, int ibest, int jbest, int maxaln);

// PNTDP_I_EN over trace codes laid out in any order: the code of cell
// (i, j) is T00[i si + j sj].
void trace_codes(const int* T00, std::ptrdiff_t si, std::ptrdiff_t sj, velk::FArray<int, 1>& IALN1,
                 velk::FArray<int, 1>& IALN2, int& naln, int ibest, int jbest, int maxaln);

// The alignments of the hits of one scan against one scoring matrix, as
// align_hit gives them, filled several hits at a time: each vector lane
// fills a hit of its own, column by column, with the same choices in the
// same order (the trace codes of every lane kept whole).  Hits whose trace
// codes would take too much room are aligned alone by align_hit.  The
// matrix must outlive the object.
class HitLanes {
 public:
  HitLanes(const velk::FArray<std::int16_t, 2>& PSSM, int npos, int nrr, int ioffset, int igap1, int igap2);
  // Hits filled together.
  static constexpr int WIDTH = 16;
  // Fills up to WIDTH sequences (they must stay in place until the last
  // result() of them).
  void fill(std::span<const std::span<const int>> seqs);
  // align_hit's results for sequence k of the last fill, messages included.
  void result(int k, int& score, velk::FArray<int, 1>& IALN1, velk::FArray<int, 1>& IALN2, int& naln, int maxaln);

 private:
  const velk::FArray<std::int16_t, 2>* pssm_;
  int npos_, nrr_, ioffset_, g_, e_;
  std::vector<std::span<const int>> seqs_;
  // (len + 1) x (npos + 1) x WIDTH trace codes; every code read is written
  // first, so the room is taken without clearing and kept between fills.
  std::unique_ptr<int[]> codes_;
  std::size_t room_ = 0;
  std::vector<int> bytype_;  // position i's pair scores by type from element 32 i
  int score_[WIDTH] = {}, ibest_[WIDTH] = {}, jbest_[WIDTH] = {};
  bool filled_[WIDTH] = {};
};

// Writes the aligned sequence into row n without new columns.// Writes the aligned sequence into row n without new columns.
void DISPERSE6_EN(velk::FArray<int, 2>& PROFILE, int n, int npos, std::span<const int> seq, int len,
                  const velk::FArray<int, 1>& IALN1, const velk::FArray<int, 1>& IALN2, int naln, int& npos_out,
                  int& k_out);

// Writes the aligned sequence into row n, opening columns for its
// insertions (marked -1 in rows 1..n-1).  npos: the current length, grown
// here; the pair lists grow when pairs (0, 0) must be added.  PROFILE must
// have room for npos + COUNT_GAPS positions.  False (row left untouched)
// when the alignment has no pairs or its first position is not in row 1.
bool DISPERSE_PROFILE(velk::FArray<int, 2>& PROFILE, int& npos, int n, std::span<const int> seq, int len,
                      velk::FArray<int, 1>& IALN1, velk::FArray<int, 1>& IALN2, int naln, int& k_out);

// Every -1 in the first npos positions of the first nseq rows becomes the
// gap type.
void PROFILE_CONVERT(velk::FArray<int, 2>& PROFILE, int nseq, int npos);

// Number of pairs (0, residue).
void COUNT_GAPS(const velk::FArray<int, 1>& IALN1, int naln, int& count);

// Identity of row n to row 1 over npos positions, as a percentage of the
// sequence stretch IALN2(1)..IALN2(k) (0 when that stretch is empty).
void GET_ID_EQV(const velk::FArray<int, 2>& PROFILE, int n, int npos, const velk::FArray<int, 1>& IALN2, int k,
                int nrr, int& nid, int& neqv, float& fid);

bool IS_SEQ_IN_PROFILE(const velk::FArray<int, 1>& IPROFILE, int nseq, int index);

// ---- Score statistics --------------------------------------------------------

// Straight-line fit of the scores on ln(length), pruned and filtered, with
// the residual spread.  False (message 995, a, b, sigma left 0) when the
// fit is undefined: fewer than 2 scores, fewer than 2 usable length bins, a
// singular fit or a zero or undefined spread.
bool REGRESS_PARAM(std::span<const int> switches, std::span<const float> scores, std::span<const int> lengths,
                   int n, float& a, float& b, float& sigma);
void GET_ZSCORE(std::span<const float> scores, std::span<const int> lengths, int n, float a, float b, float sigma,
                std::span<double> zsc);
void GET_EVALUE(std::span<const double> zsc, int n, std::span<double> evalue);
float EVD(double z);
// Histogram of m bins from zmin with width dz; x: bin centres, y: densities
// (both sized here).  n = 0 leaves the densities 0.
void GET_ZHIST(std::span<const double> zsc, int n, float zmin, float dz, int m, velk::FArray<float, 1>& x,
               velk::FArray<float, 1>& y);
void GET_ZDISTR(const velk::FArray<float, 1>& x, int m, velk::FArray<float, 1>& y);
// Bins where both densities are 0 add nothing.
void GET_CHISQ(int m, const velk::FArray<float, 1>& h, const velk::FArray<float, 1>& g, float& chisq);
// Sorts the values ascending; fewer than 2 values give d = 0, p = 1.
void KSSTAT(std::span<double> data, int n, float& d, float& prob);
void HEAPSORT(int n, std::span<double> ra);
float PROBKS(float alam);

// Weighted least-squares line y = a + b x.  False when the system is
// singular (results left 0).
bool FIT(std::span<const float> x, std::span<const float> y, int n, std::span<const float> sig, float& a, float& b,
         float& siga, float& sigb, float& chi2, float& rab);
void GET_STAT(std::span<const float> v, int n, float& mean, float& sdev, float& serr);
void GET_AV_RSE(int n, std::span<const float> y, std::span<const float> x, float a, float b, float& avrse);
void GET_STDDEV(std::span<const float> v, int n, float mean, float& sdev);

// The usable bins of a binning of the scores along the log lengths.
struct BinTable {
  int n = 0;                        // usable bins
  velk::FArray<float, 2> sc, xl;    // (kmax, n) member scores and log lengths, a bin's members together
  velk::FArray<int, 1> count;       // (n)
  velk::FArray<float, 1> mean, sdev, serr, centre;
};
void BIN_SCORES(std::span<const float> scores, std::span<const float> xl, int n, float width, BinTable& t);
// Members within -3..5 deviations of the line (a, b) at their bin centre.
void PRUNE_BY_ZSC(int& k, const BinTable& t, float a, float b, std::span<float> kept_sc, std::span<float> kept_xl);

// One line of a score file: ">SCORE: ", n (I8), two blanks, the name's
// first 20 characters, the length L (I8), ln L (F10.2), the score (F10.2),
// the z-score (F10.4), two blanks and the E-value (G10.4).
std::string score_file_line(int n, std::string_view name, int length, float score, double zsc, double evalue);

}  // namespace BUILD_PROFILE_MODULE

namespace BUILD_PROFILE_MODULE {

// ---- The build_profile command -------------------------------------------------

// The sequence database as the command reads it: chain starts, lengths and
// residue types (1..nrr) of ndb chains, their codes and entry types.
struct Database {
  const velk::FArray<int, 1>& ISEQDB;
  const velk::FArray<int, 1>& NSEQDB;
  const velk::FArray<std::int8_t, 1>& SEQDB;
  int ndb;
  std::span<const std::string> codes;
  const velk::FArray<std::string, 1>& PROTTYPDB;
};

// The integer settings of one command: the rescaled matrix and values.
struct ScoreWorld {
  velk::FArray<int, 2> IRR;
  int igap1 = 0, igap2 = 0, ioffset = 0;
  float x = 0.0f;
};

// Reads the matrix file and maps it onto 0..1000, the settings by the
// map's factor (pcscale 0: the matrix's own log-odds scale).  False
// (message 996 or 997) when the matrix is flat or the gap values do not
// come out negative.
bool rescale(std::string_view rrfile, int nrr, float gap1, float gap2, float offset, float pcscale, ScoreWorld& w);

// Grows the profile by iterated search of the database.  switches: the
// five output-level switches.
void BUILD_PROFILE(std::span<const int> switches, float gap1, float gap2, float offset, std::string_view rrfile,
                   const Database& db, const velk::ProfileRef& p, int niter, float evcut, int nrr, float pcscale,
                   bool ksstop, bool write_scores, std::string_view score_file, bool grow);

// One iteration; cont receives the number of sequences added (0 ends the
// command).
void PROFILE_ITERATION(std::span<const int> switches, bool write_scores, int nseq0, const velk::ProfileRef& p,
                       const Database& db, const ScoreWorld& w, int nrr, int maxlen, float evcut, int& cont,
                       bool ksstop, int iter, bool grow);

}  // namespace BUILD_PROFILE_MODULE

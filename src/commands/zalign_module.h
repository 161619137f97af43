// The multi-feature alignment driver: aligns every entry of the current
// alignment (sequences and structures together) by joining groups of
// entries two at a time.  Each join aligns, by dynamic programming, a
// position-position dissimilarity matrix that is a weighted sum of up to six
// features (residue type or profile, distance after superposition,
// accessibility class, secondary-structure class, local conformation and an
// external matrix read from a file).  The joins follow the input order, a
// guide tree clustered from pair scores, or a split into two blocks.  Then
// the structures can be superposed, written as fitted coordinate files, and
// the result scored by its structurally equivalent residue pairs.
//
// Groups: a member list (entry indices) whose rows of ALIGN_COMMON::IALN over
// positions 1..L are the group's own alignment.  Position matrices are
// stored by columns with leading dimension L1 (entry (i, j) at
// [(i-1) + L1*(j-1)]).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/types.h"
#include "support/farray.h"

namespace ZALIGN_MODULE {

// Every setting of one run (the keyword each comes from is in the
// front-end).
struct Options {
  std::string FIT_ATOMS = "CA";
  bool FIT = true;
  bool IMPROVE_ALIGNMENT = true;
  std::string ATOM_FILES_DIRECTORY;
  bool WATER_IO = false, HETATM_IO = false, HYDROGEN_IO = false;
  bool NO_TER = false;
  std::string OUTPUT;
  bool FIT_ON_FIRST = false;
  bool WRITE_FIT = false;
  bool FIT_PDBNAM = true;
  bool WRITE_WHOLE_PDB = true;
  bool CURRENT_DIRECTORY = true;
  std::vector<float> FEATURE_WEIGHTS = {1, 0, 0, 0, 0, 0};
  bool NORMALIZE_PP_SCORES = false;
  float GAP_PENALTIES[2] = {-450.0f, -50.0f};
  bool gap_function = false;
  float GAP_PENALTIES_2D[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  float GAP_GAP_SCORE = -999.0f, GAP_RESIDUE_SCORE = -999.0f;  // -999: undefined, no gap correction
  std::string RR_FILE;
  int OFF_DIAGONAL = 100;
  int OVERHANG = 0;
  bool LOCAL_ALIGNMENT = false;
  float MATRIX_OFFSET = 0.0f;
  int N_SUBOPT = 1;
  float SUBOPT_OFFSET = 0.0f;
  float GAP_PENALTIES_3D[2] = {0.0f, 1.75f};
  bool ALIGN3D_TRF = false;
  std::vector<float> RMS_CUTOFFS = {3.5f};
  int ALIGN_BLOCK = 1;
  std::string ALIGNMENT_MODE;
  int MAX_GAP_LENGTH = 20;
  std::string EXTERNAL_MATRIX_FILE;
  std::string EXTERNAL_MATRIX_KIND = "SIMILAR";
  bool RR_MATRIX_AS_READ = false;
  std::string FIT_FILE_EXTENSIONS[2] = {".pdb", ".fit"};
  int OUTPUT_LEVEL = 1;  // element 2 of the output levels: > 0 writes the report and the log
  // The residue/profile feature.
  std::string COMPARISON;       // "ALIGNMENT", "LAST", "PROFILE" or other words
  std::string PROFILE_KIND;     // "PSSM" or "MAT"
  std::string TABLE_COMPARISON; // "CC", "MAX" or "AVE"
  std::string BACKGROUND_FILE;  // amino-acid background frequencies
  std::string PROFILE_FILE;     // 21 x 21 scores from which the pseudocounts are derived
  float BETA = 10.0f;           // pseudocount weight of the profiles
  bool MULTIPLY = false;        // profile score times the first members' residue score
  std::vector<float> FIX_OFFSETS = {0, 0, 0, 0, 0};  // values of the "_fix_pos" levels
  // Position-matrix files: the residue feature's matrix read from
  // MATRIX_FILE_IN instead of computed; the matrix of each join written to
  // MATRIX_FILE_OUT.
  bool READ_MATRIX = false, WRITE_MATRIX = false;
  std::string MATRIX_FILE_IN, MATRIX_FILE_OUT;
};

// A group of entries joined so far.
struct Group {
  std::vector<int> members;
  int L = 0;  // length of the group's own alignment
};

// The last superposition of the module: rotation R (3 x 3 by columns),
// translation T and its statistics.  It stays until the next one.
struct Superposition {
  float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, T[3] = {0, 0, 0};
  float rms_before = 0, rms_after = 0, rms_cut = 0, drms = 0, drms_cut = 0;
  int nrms = 0, ndrms = 0;
};
inline Superposition LAST_FIT;

// Profile kind (41 "PSSM", 42 "MAT") and table comparison (421 "CC", 422
// "MAX", 423 "AVE") of the residue feature: each code is kept from call to
// call and replaced only when its word is given.
inline int PROFILE_KIND_CODE = 0;
inline int TABLE_COMPARISON_CODE = 0;

// Writes the parameter report (the weights as given).
void OP_PARAMETERS(int LOGU, std::span<const std::string> codes, const Options& o);

// D := D + w M over L1 x L2 (both with leading dimension L1); with normalise
// M is standardised first.
void UPDATE_RRDIST(float w, std::span<float> M, std::span<float> D, int L1, int L2, bool normalise);
// M := (M - mean) / s, s the standard deviation floored at 0.0001.
void NORMALIZE_MATRIX(std::span<float> M, int L1, int L2);
// M := (M - lo) / (hi - lo) x 1000 with its smallest and largest values
// truncated toward zero to integers; equal truncated ends leave M as it is.
void RESCALE_RR(std::span<float> M, int L1, int L2);
// 1 below 15, 2 below 30, else 3.
int ACCESS_CLASS(float a);
// Reads an external matrix of the two groups' lengths; false (message 915,
// nothing stored) when the file's sizes differ from L1, L2 or it ends early.
bool READ_EXTERNAL_MATRIX(int unit, std::span<float> M, int L1, int L2, const std::string& fname);
// Members of the group with a residue at each position 1..n.
void GET_NPOS(const Group& g, std::span<int> npos, int n);
// D(map1(k), map2(k)) when flag and both positions are > 0, else 0.
float PAIR_RR_SCORE(bool flag, int k, std::span<const int> map1, std::span<const int> map2, std::span<const float> D,
                    int L1);
// True when some member of the group has a residue at position p.
bool ONEHERE2(int p, const Group& g);
// Removes the positions where no member has a residue; map (when not
// empty) receives the new position of each old one, 0 when removed.
void RM3EMPTY_AZ(Group& g, std::span<int> map);
// Spreads one side of a pair alignment over the members; the annotation
// table (rows of K columns, row p at [(p-1)*K .. ]) moves along, new rows -1.
void DISPERSE3(std::span<const int> IA, int NALN, Group& g, std::vector<float>* annotation, int K);
// The same without an annotation table.
void DISPERSE4(std::span<const int> IA, int NALN, Group& g);

// Residue scores of the member pairs of two groups at positions i (group 1)
// and j (group 2), from the residue-type matrix R (side x side by columns;
// a gap or an unknown type scores as the gap type).  DISTSEQ2Z weighs pair
// (a, b) by w(a) w(b) (w indexed by entry); DISTSEQ3_ZA does not.  Both
// divide by the number of member pairs and stop when the side is smaller
// than the gap type.
float DISTSEQ2Z(const Group& g1, const Group& g2, int i, int j, std::span<const float> R, int side,
                std::span<const float> w);
float DISTSEQ3_ZA(const Group& g1, const Group& g2, int i, int j, std::span<const float> R, int side);

// DISTSEQ3_ZA for every position pair of two groups into M (g1.L x g2.L by
// columns), through the residue-type counts of each position: the mean over
// the member pairs is the sum over type pairs of count x count x R, divided
// by the number of member pairs, so the cost grows with the number of
// members and not with the number of member pairs.  Stops as DISTSEQ3_ZA.
void MEMBER_PAIR_MEANS(const Group& g1, const Group& g2, std::span<const float> R, int side, std::span<float> M);
// Comparison of per-position tables A (group 1 at i) and B (group 2 at j),
// side x side by columns: over the member pairs x = A(ta, tb) and
// y = B(tb, ta); the word, compared whole, gives "max" the largest, "sum"
// the sum and "ave" the mean of all x and y; another word gives 0.
float DISTSEQ7_ZA(std::string_view word, const Group& g1, const Group& g2, int i, int j, std::span<const float> A,
                  std::span<const float> B, int side);

// The residue-type matrix (21 x 21 by columns) of the residue feature.
struct ResidueMatrix {
  std::vector<float> R;
  float sense = 1.0f;  // +1 distances (minimised), -1 similarities
};

// Everything a run keeps between its steps.
struct Job {
  Options o;
  float sense = 1.0f;
  float GO = 0.0f, GE = 0.0f;  // the run's own (rescaled) gap penalties
  bool fixed = false;          // a "_fix_pos" pseudo-entry follows the entries
  bool structures = false;     // structure data are used
  int NSEQ = 0;
  int NALN0 = 0;
  velk::FArray<int, 2> IALN0;  // the alignment as the run began
  std::vector<float> R;        // 21 x 21 residue-type matrix
  std::vector<float> G;        // gap-distance matrix of group 1 (0..L1+1 squared)
  int IOUNIT = 11, OUNIT = 14, LOGU = 6;
  // The last dynamic-programming step.
  std::vector<int> IA, IB;
  std::vector<float> D;
  float score = 0.0f;
};

// Fills the L1 x L2 dissimilarity matrix of two groups (after removing their
// gap-only positions); false after an error.
bool RR_DISTANCE_MATRIX(Job& job, Group& g1, Group& g2, std::vector<float>& D);
// The residue/profile feature.
void RR_DISTANCE_MATRIX1_ZA(Job& job, const Group& g1, const Group& g2, std::span<float> M);
// The superposed-distance feature; group 2's members are moved onto group 1.
bool RR_DISTANCE_MATRIX2(Job& job, const Group& g1, const Group& g2, std::span<float> M);
// Accessibility class, secondary-structure class and local conformation.
void RR_DISTANCE_MATRIX3(const Group& g1, const Group& g2, std::span<float> M);
void RR_DISTANCE_MATRIX4(const Group& g1, const Group& g2, std::span<float> M);
void RR_DISTANCE_MATRIX5(const Group& g1, const Group& g2, std::span<float> M);

// Position-specific score table (21 x L by columns) of a group.
void SEQ_PROFILE_ZA(const Job& job, const Group& g, std::vector<float>& PSSM);

// Mean FIT_ATOMS position of the members at each position (-999 x where none).
void MKFRW2(const Group& g, std::vector<float>& x, std::vector<float>& y, std::vector<float>& z);
// idx(p) = p where x(p) is defined, else 0, for p = 1..n.
void GET_IDSTA(std::span<const float> x, int n, std::span<int> idx);
// Superposes the n points of set 2 onto set 1 (pairs in order), replaces
// set 2 by its superposed coordinates and keeps the motion in LAST_FIT.
void FIT2(std::span<const float> X1, std::span<const float> Y1, std::span<const float> Z1, std::span<float> X2,
          std::span<float> Y2, std::span<float> Z2, int n);
// M(i, j) = distance (or its bounded transform) of two point sets, 0 where a
// point is undefined.
void DST_MATRIX(std::span<float> M, std::span<const float> x1, std::span<const float> y1, std::span<const float> z1,
                int L1, std::span<const float> x2, std::span<const float> y2, std::span<const float> z2, int L2,
                bool transformed);

// One dynamic-programming alignment of an L1 x L2 matrix with the given
// gap penalties; false after an error.
bool ALIGN_TYPE(Job& job, bool gap_function, bool local, int L1, int L2, std::span<const float> D, float GO, float GE,
                int& overhang, float matrix_offset, std::vector<int>& IA, std::vector<int>& IB, int& NALN,
                float& score);
// Gap-distance matrix of group 1 (the structure-dependent gap cost).
void CALC_GAPDST(Job& job, const Group& g1, std::vector<float>& annotation);
// Merge list of the joins from pair scores; false after an error.
bool BUILD_TREE(Job& job, bool block, std::span<const std::string> codes, std::vector<int>& P);

// Writes the n x n matrix M (leading dimension ld) with one label per row
// and column: a header of right-adjusted labels (A10 after 11 blanks), then
// per row its label left-adjusted (A10), a blank and the values in F10.3.
void WRIT6MAT(int unit, std::span<const std::string> labels, int n, int ld, std::span<const float> M);

// The alignment log of one join.
void WRVERTALN3(int LOGU, int NSEQ, std::span<const std::string> codes, const Group& g1, const Group& g2,
                const Job& job, int NALN);

// The whole procedure on the shared alignment and structures.
void ZALIGN(int IOUNIT, int OUNIT, int LOGU, std::span<const std::string> codes, TYPES::STRVARS& atmcodes,
            Options& o, float& total_score);

}  // namespace ZALIGN_MODULE

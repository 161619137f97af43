// The align2d command: the template entries of the current alignment
// (block 1) are realigned as one block against the remaining entries
// (block 2) by the position-dependent gap core, with a gap cost that the
// template structures scale.  Its pieces:
//  - the structural profile of block 1 (per block-1 position: helix and
//    strand fractions, buriedness 1 - accessibility/100 and straightness
//    1 - curvature/180, averaged over the templates with a residue there);
//  - the gap function G over block-1 positions 0..L1+1, where G(p, q) is the
//    factor of a gap between positions p and q:
//      1 + r1 Hmin + r2 Emin + r3 Bmean + r4 Smean + r5 D + r9 Wmean
//    over the span p..q (minima of the helix and strand fractions, means of
//    buriedness, straightness and position weights), D = max(d - r6, 0)^r7
//    with d the mean CA-CA distance of p and q over the templates (15 A when
//    no template has both), and the end rows G(0, t) and G(t, L1+1) from the
//    first and last positions' buriedness and straightness; the span of two
//    neighbouring positions across a chain break (neighbouring residues
//    whose CA atoms lie more than 4.2 A apart) of every template that has
//    both flanks gets G(p, q) = 0, so that target residues set between the
//    flanks pay their length alone; a longer span across the break keeps
//    its whole factor;
//  - the position-weight file: a count m, then m records "position weight"
//    (list-directed), positions in the numbering of the compacted block 1;
//  - the gap-matrix file: (L1+2)^2 lines
//      "GAPDST(I,J)2 : " p (I5) q (I5) G(p, q) (G12.4) "--> " r9 (G12.4) W(L1) (G12.4);
//  - fixed positions: a last entry code "_fix_pos" names an alignment entry
//    whose characters give each position a class (blank and other
//    characters 1, "1" 2, "2" 3, "3" 4, "4" to "9" 5); the pair aligned
//    there gets the class's FIX_OFFSETS value added to its score.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/types.h"
#include "support/farray.h"

namespace ALIGN2D_MODULE {

// The nine structure gap parameters r1..r9: weights of the helix, strand,
// buriedness, straightness and distance terms, the distance offset (A) and
// exponent, the gap diagonal penalty (passed to the core) and the weight of
// the position-weight term (also the switch for reading the weight file).
using GapParameters = std::array<float, 9>;

// The code that marks the fixed-position entry.
inline constexpr std::string_view FIX_POS_CODE = "_fix_pos";

// Fixed-position class (1..5) of an alignment character.
int fix_position_class(std::string_view c);

// Structural profile of block-1 positions 1..L1 into PROF(p, 1..4).  IALN
// holds the compacted block 1 in its columns 1..n; entries with ACCEPTS
// false are skipped.
void STRUCTURE_PROFILE(int L1, int n, const velk::FArray<int, 2>& IALN, std::span<const bool> ACCEPTS,
                       const velk::FArray<int, 2>& ISSTRUC, std::span<const int> NRESN,
                       const velk::FArray<float, 2>& ACC, const velk::FArray<float, 2>& CURVN,
                       velk::FArray<float, 2>& PROF);

// Reads the position-weight file into W (W[p-1] is the weight of position
// p).  Positions outside 1..W.size() are ignored with a warning.  False when
// the file cannot be opened or read (the weights read before stay).
bool READ_POSITION_WEIGHTS(int unit, int log_unit, const std::string& file, std::vector<float>& W);

// The gap function over 0..L1+1 (G must be indexed 0..L1+1 at least; every
// element is written).  IDSTA1 holds the CA atom of each residue of the
// accepted entries (0 without one); X, Y, Z the entries' coordinates.
void GAP_FUNCTION(int L1, int n, const velk::FArray<int, 2>& IALN, std::span<const bool> ACCEPTS,
                  const velk::FArray<int, 2>& IDSTA1, const velk::FArray<float, 2>& X, const velk::FArray<float, 2>& Y,
                  const velk::FArray<float, 2>& Z, const velk::FArray<float, 2>& PROF, std::span<const float> W,
                  const GapParameters& r, velk::FArray<float, 2>& G);

// Writes the gap-matrix file.
void WRITE_GAP_MATRIX(int unit, const std::string& file, int L1, const velk::FArray<float, 2>& G, float r9,
                      float last_weight);

// Keyword values of one run.
struct Keywords {
  std::string rrfile;                        // residue-residue matrix file (resolved)
  std::string comparison_type;               // words selecting the comparison mode
  std::string directories;                   // atom-file directories
  int diag = 100, overhang = 0, max_gap = 20;
  bool local = false;
  float matrix_offset = 0.0f;
  int block = 1;                             // in/out: corrected when out of range
  float gap_open = -450.0f, gap_extend = -50.0f;
  GapParameters gap2d{};
  int surface_type = 1;
  bool align = true;                         // false: stop after the structural profile
  std::array<float, 5> fix_offsets{};
  bool read_matrix = false, write_matrix = false;
  std::string matrix_in, matrix_out;
  int n_subopt = 1;
  float subopt_offset = 0.0f;
  bool read_weights = false;
  std::string weights_file;
  bool write_gap_matrix = false;
  std::string gap_matrix_file;
  bool use_weights = false;
  float pseudo = 10.0f;
  std::string matrix_kind = "SIMILAR";
};

// Score of the last run.
float last_score();

// The command on the current alignment (ALIGN_COMMON), the template
// structures (MDT_DAT_COMMON) and the start-up libraries (SSTRUC_COMMON,
// RADII_COMMON, TOPOL_COMMON).  codes is the entry-code variable; a last
// value "_fix_pos" is removed from it.  A run that raises an error gives
// the alignment back as it was.
void ALIGN2D(int in_unit, int out_unit, int log_unit, TYPES::STRVARS& codes, TYPES::STRVARS& atom_files, Keywords& kw);

}  // namespace ALIGN2D_MODULE

// The align3d command: aligns two protein structures by their coordinates,
// alternating least-squares superposition of the second onto the first with
// dynamic programming over the distances of the residues' representative
// atoms, optionally also from three ungapped starting alignments (N
// termini, C termini and centres together), keeping the result with the
// most aligned residues.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/types.h"
#include "support/farray.h"

namespace ALIGN3D_MODULE {

// Results of the latest superposition and dynamic-programming step of the
// run, kept between the calls of one command.
struct LastFit {
  float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float T[3] = {0, 0, 0};
  float rms_before = 0, rms_after = 0, drms = 0, rms_cut = 0, drms_cut = 0;
  int nrms = 0, ndrms = 0;
};
inline LastFit LAST;
inline float SCORE = 0.0f;

// The settings of one alignment run.
struct Settings {
  float GO = 0.0f, GE = 1.75f;  // gap introduction and extension penalties (distance units)
  bool ALIGN = true;            // realign by dynamic programming in every cycle
  std::string FIT_ATOMS = "CA";
  int DIAG = 100;
  int OVERHANG = 0;
  bool LOCAL = false;
  float MATRIX_OFFSET = 0.0f;
  bool TRF = false;  // bounded transform 20 - 20 / (5 d^2 + 1) of the distance
};

// An ungapped alignment in which entry 1 starts at position s1 and entry 2
// at s2; an alignment longer than MAXRES is refused (223) and nothing is
// written.
void INITALN(int MAXRES, int& NALN, const velk::FArray<int, 1>& NRESN, velk::FArray<int, 2>& IALN, int s1, int s2);

// Stores columns 1 and 2 of the current alignment as the best one.
void BSTALN(const velk::FArray<int, 2>& IALN, int NALN, int count, int& best_len, std::vector<int>& best,
            int& best_count, int MAXRES);

// The least-squares dynamic programming alignment of entries 1 and 2 of the
// shared alignment and structures; entry 2 is moved onto entry 1.  With the
// summary switch it writes the summary, rebuilds the alignment tables and
// builds the framework in column 3; with the listing switch also the
// conserved-region listing.
void INIALIGN3D(int LOGU, bool summary, bool listing, int& naligned, Settings& s, std::span<const std::string> codes,
                float& drms_all);

// The command on the shared state.
// codes: the entry codes; atmcodes: the atom-file variable (completed by
// the entry set-up when no alignment exists).  Any number of entries other
// than 2 ends the command after message 319.
void ALIGN3D(int IOUNIT, int LOGU, std::span<const std::string> codes, TYPES::STRVARS& atmcodes,
             std::string_view DIRS, Settings& s, std::string_view OUTPUT, bool REPEAT);

// Superposes entry `moving` onto entry `fixed` (its residue and atom
// counts given) over their alignment columns with the equivalence cut-off;
// every atom of the moving entry is moved and LAST receives the results.
void superpose(int fixed, int moving, float cut, int nres_fixed, int natm_fixed);

// Reads the structures of entries 1..n of the shared alignment (laying them
// out ungapped when no alignment was defined) and fills column j of IDSTA1
// with each residue's atom named FIT_ATOMS.  Shared with malign3d.
void read_entries(int IOUNIT, int n, TYPES::STRVARS& atmcodes, std::string_view DIRS, std::string_view FIT_ATOMS,
                  bool noaln);

}  // namespace ALIGN3D_MODULE

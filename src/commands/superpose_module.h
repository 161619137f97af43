// SUPERPOSE_MODULE: least-squares fit of the second model onto the current
// model over name-matched atoms of aligned residues, with the exchange of
// equivalent side-chain atoms before the fit, the refinement over the pairs
// within a distance cutoff, and the report of the fit in the log.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "support/farray.h"

namespace SUPERPOSE_MODULE {

// The result of the last fit; each fit overwrites it.
struct RESULT {
  float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // by columns: x_new = R x + T
  float T[3] = {0, 0, 0};
  float C1[3] = {0, 0, 0}, C2[3] = {0, 0, 0};  // centroids of the paired atoms
  int npairs = 0;
  float rms_before = 0, rms_after = 0, drms = 0;
  int ncut_pairs = 0;
  float rms_cut = 0;
  int ncut_distances = 0;
  float drms_cut = 0;
  int fits = 0;  // fits made by the last call (first fit plus refinement cycles)
};
inline RESULT LAST;

// Fits the second model (X2, Y2, Z2, moved in place) onto the current model.
// IALN holds the residue of alignment entry 1 (current model) and entry 2
// (second model) per position; without an alignment (NOALN) its first two
// columns and NALN are set to pair the residues one by one.  Positions whose
// residue index lies beyond a model's residues take no part in the fit.
void SUPERPOSE(int IOUT, velk::FArray<int, 2>& IALN, const velk::FArray<std::string, 2>& CALN, int& NALN,
               std::string_view code1, std::string_view code2, std::span<const float> X, std::span<const float> Y,
               std::span<const float> Z, std::span<float> X2, std::span<float> Y2, std::span<float> Z2, int NATM,
               int NRES, int NATM2, int NRES2, std::span<const std::string> ATMNAM,
               std::span<const std::string> ATM2NAM, std::span<const int> IATMR1, std::span<const int> KATMR1,
               std::span<const int> IRESTYP, std::span<const int> KRESTYP, std::span<const bool> PICATM,
               float CUTOFF, int NATMS, bool NOALN, bool REFINE, bool FIT, std::string_view SWAPRES, int MAXRES,
               std::string_view REPNAME, float REPCUT);

// Exchanges equivalent atoms of the second model where that brings a residue
// of a type named in SWAPRES (one-letter codes) closer to the current model.
void MATCH(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
           std::span<const int> IATMR1, std::span<const int> IRESTYP, std::span<const std::string> ATMNAM, int NRES,
           int NATM, std::span<float> X2, std::span<float> Y2, std::span<float> Z2, std::span<const int> KATMR1,
           std::span<const std::string> ATM2NAM, int NRES2, int NATM2, std::string_view SWAPRES);

// The exchanges of residue type `restyp` (types 1..20 in the order of the
// one-letter codes ACDEFGHIKLMNPQRSTVWY) on one residue whose coordinates
// and names start at the spans' first elements.
void SWAPATS(std::span<float> x, std::span<float> y, std::span<float> z, std::span<const std::string> names,
             int natm, int restyp);

// Exchanges the coordinates of the atoms named n1 and n2 among names(1..natm);
// nothing when either is missing.
void SWAPAT(std::span<float> x, std::span<float> y, std::span<float> z, std::span<const std::string> names, int natm,
            std::string_view n1, std::string_view n2);

}  // namespace SUPERPOSE_MODULE

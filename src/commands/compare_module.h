// COMPARE_MODULE: comparison of several structures position by position:
// superposition onto the first, position and distance variability, the
// pairwise position, distance, sequence and dihedral tables, class
// substitution tables, the detailed per-position listing, the comparison
// matrix file and the four plot data tables ("posdif.grevo",
// "dpsdif.grevo", "poscmp.grevo", "dihs.grevo").
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "definitions/types.h"

namespace COMPARE_MODULE {

// The command's keywords.  The structures, the alignment and the libraries
// are the shared state: ALIGN_COMMON (alignment and entry descriptions),
// MDT_DAT_COMMON (the structures read, their dihedral angles and classes,
// which the command recomputes), DIHLIB_COMMON, CMPCSR_COMMON::NMNCH and
// MDT_MDT_COMMON's main-chain map.
struct KEYWORDS {
  bool fit = true;                   // superpose every structure onto the first
  std::string_view fit_atoms;        // atom names of the fits, or ALL
  int variability = 1;               // 1 spread, else mean pairwise difference
  std::string_view options;          // RMS, DRMS (any case), SHORT
  std::span<const float> cutoffs;    // position, distance, then one per dihedral type
  float distance_limit = 0.0f;       // per-position distance limit of the fits
  bool plots = false;                // write the four plot data tables
  std::string_view matrix_file;      // comparison matrix file
  std::string_view distance_atom;    // atom averaged per position
  std::string_view directories;      // atom-file directories
};

// The structures are the NVAL entries of `codes` (string variable 36),
// read from the atom files of `atmcodes` (string variable 37) on unit IN;
// files are written on unit OUT, tables on unit LOG.  Blank codes become the
// entry number (right-adjusted in 7 characters).
void COMPARE(int IN, int OUT, int LOG, const KEYWORDS& kw, TYPES::STRVARS& codes, TYPES::STRVARS& atmcodes);

// a when mode is 1, else b.
float VARFUN(float a, float b, int mode);
// 0.0 for an undefined value, else x.
float CHK999(float x);

// The columns of structure s at alignment position p in the detailed
// listing: residue index, dihedral classes (NDIHT characters), main-chain
// class, residue number (5 characters) and one-letter code.
struct LISTING_COLUMNS {
  int residue = 0;
  std::string dihedral_classes;
  char mainchain_class = '-';
  std::string residue_number;
  char residue_type = '-';
};
LISTING_COLUMNS CMPASS(int p, int s, int NDIHT);

}  // namespace COMPARE_MODULE

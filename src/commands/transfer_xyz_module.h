// Transfer of template coordinates: every model atom takes the mean
// position and temperature factor of the atoms of the same name in the
// template residues aligned to its residue (weighted towards the template
// more alike the target in sequence where the templates place the residue
// more than 1 A apart); optionally, residue by residue,
// only the largest cluster of mutually similar templates is averaged, and
// the clusters are recorded in "nmemb.dat" and "occupancy.dat".
//
// The alignment holds the templates as entries 1 to N-1 and the model's own
// sequence as entry N.  Entry arrays are those of GETDATA_ROUTINES
// (column-stored: atom a of entry e at [(a-1) + MAXATM*(e-1)], residue or
// position r at [(r-1) + MAXRES*(e-1)]).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "routines/getdata_routines.h"

namespace TRANSFER_XYZ_MODULE {

// The model's atoms as the transfer reads them and the coordinates and
// temperature factors it writes (element k of the model is a[k-1]).
struct MODEL_ATOMS {
  int NRES = 0, NATM = 0;
  std::span<const int> IRESTYP, IATMR1;
  std::span<const std::string> ATMNAM;
  std::span<float> X, Y, Z, BISO;
};

// The transfer_xyz command on the shared state (ALIGN_COMMON,
// MDT_DAT_COMMON, MODEL_COMMON): reads the template structures of entries 1
// to N-1 (codes ATMCODES, searched along DIRS, on unit IOUNIT), then
// transfers.  Without an alignment (message 335) or with fewer than two
// entries (336) nothing is read and every model atom becomes undefined
// (message 511 counts them).  A model whose residue count differs from the
// last entry's is reported (507) and transferred all the same.
void TRANSFER_XYZ(int IOUNIT, float CUT, std::string_view MEASURE, bool NOALN, int N,
                  std::span<const std::string> ATMCODES, std::string_view DIRS);

// The transfer once the templates are in the entry arrays.  ACCEPT(j) is
// true for the templates whose structure is in memory; the others give
// nothing.  CUT above 0 clusters the templates residue by residue with the
// measure MEASURE ("RMSD", else the largest atom distance).  A model whose
// residue count differs from entry N's is reported (507) and left as it
// was.
void TRANSFER(float CUT, std::string_view MEASURE, int N, int NALN, const MODEL_ATOMS& M,
              const GETDATA_ROUTINES::ENTRY_ARRAYS& A, std::span<const bool> ACCEPT);

// Clusters the NTEMPL templates by their coordinates of residue I (same
// atom numbering in every template) and cuts the tree at CUT: NCLUS
// clusters, SIZES(k) members each, members of cluster k in MEMBERS column k
// (leading dimension NTEMPL), the largest cluster first.
void RESCLUST(const GETDATA_ROUTINES::ENTRY_ARRAYS& A, int I, int NTEMPL, float CUT, int& NCLUS,
              std::span<int> SIZES, std::span<int> MEMBERS, std::string_view MEASURE);

}  // namespace TRANSFER_XYZ_MODULE

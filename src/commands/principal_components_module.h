// Principal coordinates (classical scaling): a distance matrix file of N
// labelled objects is embedded in NDIM dimensions; the coordinates are
// written as a plot data table, the eigen analysis and the input, recreated
// and difference matrices go to the log.
//
// Arrays are FArrays with the system's 1-based indices.
#pragma once

#include <string>
#include <string_view>

#include "support/farray.h"

namespace PRINCIPAL_COMPONENTS_MODULE {

// The whole command: reads the matrix on IUNIT, reports on LUNIT and writes
// the coordinates on OUNIT.  A matrix that cannot be embedded (N < 1,
// N < NDIM, more than 999 objects, a short or missing record, eigenvalues
// summing to 0) is reported with message 966 and nothing is written.
void PRINCIPAL_COMPONENTS(int IUNIT, int LUNIT, int OUNIT, std::string_view INFIL, std::string_view OUTFIL,
                          int NDIM);

// Reads N labels (columns 1-10) and N x N distances (free format from
// column 11).  Returns false after message 966 for a missing record or a
// record with fewer than N numbers; a second object count different from N
// is reported (614) and N is kept.
bool RDDIST(int IUNIT, std::string_view FNAME, velk::FArray<float, 2>& DIST, int N, int LD,
            velk::FArray<std::string, 1>& LABLS);
// G = -1/2 of the doubly centred squared distances.
void GET_METRIC(const velk::FArray<float, 2>& DIST, int N, int LD, velk::FArray<float, 1>& D,
                velk::FArray<float, 2>& G);
// CARTES(k, i) = sqrt(EVAL(k)) EVEC(i, k) for eigenvalues above 1e-8, else 0.
void GET_CARTES(const velk::FArray<float, 1>& EVAL, const velk::FArray<float, 2>& EVEC, int N, int LD,
                velk::FArray<float, 2>& CARTES, int NDIM);
// Euclidean distances between the coordinate columns.
void GET_DIST(const velk::FArray<float, 2>& CARTES, velk::FArray<float, 2>& DCOMP, int N, int NDIM, int LD);

}  // namespace PRINCIPAL_COMPONENTS_MODULE

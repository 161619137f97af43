// Readers of the data libraries loaded at start-up: radii, secondary
// structure, restraint feature catalogue, atom equivalences, sigma models,
// residue groups, statistical-table list, residue dihedral library,
// main-chain class map, class parameters and weights, residue score matrices.
//
// Every reader opens its file on the given unit through IO_ROUTINES::OPENF4
// (status "OLD", sequential, formatted), fills the tables passed to it and
// closes the unit before it returns, also when it returns early.  A count
// beyond a table's capacity is reported (message 223 with the capacity's
// name) and the entry that does not fit is skipped, never stored outside
// the table.  Angles are read in degrees and stored in radians unless the
// keep-degrees switch is set.
//
// Table layouts (column order, all 1-based):
//   SSCUT(k + 6 (e - 1))              cut-off k of secondary-structure entry e
//   MDTFILES(2n - 1), MDTFILES(2n)    third and fourth word of list line n
//   DIHCLS(b, o, d + mdihtyp (t - 1)) bound b of optimum o, dihedral d, type t
//   IWILMOT(t, j, i)                  class of map cell j (phi bin) of line i
//                                     (psi row) of residue type t
//   AMNCH(a, c, t), SMNCH(a, c, t)    angle a (1 phi, 2 psi) of class c, type t
//   WMNCH4(c, t1, t2 + mw (t3 - 1))   triple weights
#pragma once

#include <span>
#include <string>

#include "support/farray.h"

namespace RDLIB_ROUTINES {

void RDSSLIB(int unit, const std::string& fname, velk::FArray<float, 3>& DSTSS, int mres, int mtyp,
             velk::FArray<int, 1>& ITYPSS, int& NSSTYP, velk::FArray<int, 1>& NRESSS, velk::FArray<float, 1>& SSCUT);

void RDMDTFIL(int unit, const std::string& fname, velk::FArray<std::string, 1>& MDTFILES, int maxfiles, int& N_MDTFILES);

void RDFEATS(int unit, const std::string& fname, velk::FArray<std::string, 1>& CSRNAM, int& NMTHCNS, int& NFEATS,
             int& NPHYCNS, int mmthcns, int mfeats, int mphycns);

void RDATMEQV(int unit, const std::string& fname, int mres, int meqv, velk::FArray<int, 2>& NATMEQV,
              velk::FArray<std::string, 3>& ATMEQV);

void RDAMOD(int unit, const std::string& fname, velk::FArray<int, 1>& NX, velk::FArray<int, 1>& NA,
            velk::FArray<float, 2>& A, int& NMOD, int maxna, int maxnx, int maxamod);

void RDRESGRP(int unit, const std::string& fname, velk::FArray<std::string, 2>& RESGRP, int mresgrp, int mrescls,
              int& NRESGRP, velk::FArray<int, 1>& NRESCLS);

void RDVDW(int unit, const std::string& fname, velk::FArray<std::string, 1>& names, velk::FArray<float, 2>& radii,
           int& ntyp, int mattyp, int maxmod, int& nmod);

void RDPSDLIB(int unit, const std::string& fname, velk::FArray<std::string, 1>& names, int& n, int capacity);

// scaled(i) := factor * radii(i); largest := twice the largest scaled radius
// (-2.0 for n = 0).
void SCALVDW(std::span<const float> radii, int n, float factor, std::span<float> scaled, float& largest);

void RDRDIH(int unit, const std::string& fname, bool keepdeg, velk::FArray<std::string, 1>& DIHNAM, int& NDIHT,
            int& NDIHC, velk::FArray<int, 1>& NDIHLIB, velk::FArray<std::string, 3>& DIHLIB,
            velk::FArray<int, 2>& NDIHOPT, velk::FArray<float, 3>& WDIHLIB, velk::FArray<float, 3>& ADIHLIB,
            velk::FArray<float, 3>& SDIHLIB, velk::FArray<float, 3>& DIHCLS, int mrestyp, int mdihtyp, int mdihopt);

// Normalises w(1..n) to sum 1; i1, i2 only label the messages.  A sum of
// exactly zero leaves the weights unchanged.
void WGHNORM(std::span<float> w, int n, int i1, int i2);

void RDWILMOT(int unit, const std::string& fname, velk::FArray<int, 3>& IWILMOT, int& NMNCH2, std::string& MNCHCLS,
              int mwrestyp);

void RDCLASS(int unit, const std::string& fname, velk::FArray<float, 3>& AMNCH, velk::FArray<float, 3>& SMNCH,
             velk::FArray<float, 2>& RMNCH, int& NMNCH, int maxmnch, int mrestyp, bool keepdeg);

void RDRWGH1(int unit, velk::FArray<float, 2>& WMNCH, int maxmnch, int mwrestyp, int& NMNCH, const std::string& fname);
void RDRWGH2(int unit, velk::FArray<float, 3>& WMNCH2, int maxmnch, int mwrestyp, int& NMNCH, const std::string& fname);
void RDRWGH3(int unit, velk::FArray<float, 3>& WMNCH4, int maxmnch, int mwrestyp, int& NMNCH, const std::string& fname);

// Reads a residue score matrix into table(1..n, 1..n); kind := -1.0 for
// "#SIMILARITY", +1.0 for "#DISTANCE" (unchanged for another header).
void RDRRWGHT(int unit, const std::string& fname, velk::FArray<float, 2>& table, int n, float& kind);

// The same for the ZALIGN module, which also takes the headers
// "#GENERALIZED RESIDUE SIMILARITY" and "#GENERALIZED RESIDUE DISTANCE":
// after the code line (used only to test for the gap code) n row codes of 5
// and n column codes of 2 characters, looked up among the extended residue
// codes (RESIDUES_COMMON::EDSM_RES), then n rows of n values.
void RDRRWGHT_AZ(int unit, const std::string& fname, velk::FArray<float, 2>& table, int n, float& kind);

// Background frequencies: line 2 holds the codes, then one value per code.
void RDBKGRND(int unit, const std::string& fname, std::span<float> frequencies);

// Slater-Kirkwood dispersion and repulsion coefficients of all type pairs
// (nothing written when f <= 1.0E-6).
void GETLNRD(float f, std::span<const float> R, std::span<const float> P, std::span<const float> E,
             velk::FArray<float, 2>& C12, velk::FArray<float, 2>& C6, int n);

// TA(i, j) := JOULES(A(i) A(j)) / f and TB(i, j) := JOULES(B(i) B(j)) / f
// (nothing written when f <= 1.0E-6).
void LNRDIJ(float f, std::span<const float> A, std::span<const float> B, int n, velk::FArray<float, 2>& TA,
            velk::FArray<float, 2>& TB);

}  // namespace RDLIB_ROUTINES

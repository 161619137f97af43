// RESTRAINT_ROUTINES: the restraint store (appending one restraint, compacting
// the selection, the multiple-Gaussian parameter accessors), the conversions
// between force constants and standard deviations, the residue-separation
// tests of the non-bonded pair search, the Lennard-Jones coefficient tables,
// small list utilities, and the excluded-atom-pair hash.
//
// Arrays are spans over the caller's elements with the system's 1-based
// indices (element k of A is A[k-1]).  The descriptor array ITCSR(LD, *) is
// stored by columns: field f of restraint i is ITCSR[(i-1)*LD + f-1].  The
// hash arrays: NENTRIES(NBUCKETS) pairs per bucket; bucket b owns slots
// (b-1)*MAXBCK + 1 .. (b-1)*MAXBCK + MAXBCK of IENTRY and JENTRY.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "definitions/restr_common.h"
#include "definitions/special_common.h"

namespace RESTRAINT_ROUTINES {

// Energy unit of the statistical forms and the conversion constant between
// a force constant and a standard deviation, sqrt(RT / 2).
constexpr float RT = 0.5900991f;
constexpr float FORCE_TO_SD = 0.54318464f;

// ---------------------------------------------------------------------------
// The store

// Appends one restraint (atoms ATOMS(1..NATOMS), parameters PRM(1..NPRM))
// after the used parts of INDATM and PCSR and selects it.  Nothing is
// written when the capacities would be exceeded (message 223 through
// CHECK_ROUTINES::CHK_RSR_SPACE) or when the restraint does not fit its form
// and feature type (CHECK_ROUTINES::CHK_RSR_SHAPE); then false is returned
// and NCSR is unchanged.
bool ADDONE(int& NCSR, int& NATMCNS, int& NPRMCNS, std::span<int> ITCSR, std::span<int> INDATM, std::span<int> IATM,
            std::span<float> PCSR, std::span<int> IPCSR, int MAXCNS, int MATMCNS, int MPRMCNS, std::span<int> INDCSR,
            int& NICSR, int LD, std::span<const int> ATOMS, int NATOMS, std::span<const float> PRM, int NPRM,
            int IFORM, int NMOD, int IFEAT, int IGROUP, int NPHYCNS = RESTR_COMMON::NPHYCNS);

// Drops the entries <= 0 of LIST(1..N), keeping the order of the others.
void RMRSRS(std::span<int> LIST, int& N);

// Multiple-Gaussian accessors of restraint I, component K.
float RWGHT1(int I, int K, std::span<const float> PCSR, std::span<const int> IPCSR, int, int);
float RMEAN1(int I, int K, std::span<const float> PCSR, std::span<const int> IPCSR, std::span<const int> ITCSR, int,
             int LD, int);
float RSTDV1(int I, int K, std::span<const float> PCSR, std::span<const int> IPCSR, std::span<const int> ITCSR, int,
             int LD, int);
int IMING1(int I, std::span<const int> ITCSR, std::span<const int> IPCSR, std::span<const float> PCSR, int, int LD,
           int);
int IMAXG1(int I, std::span<const int> ITCSR, std::span<const int> IPCSR, std::span<const float> PCSR, int, int LD,
           int);
int IMING2(std::span<const float> PRM, int NPRM);
int IMAXG2(std::span<const float> PRM, int NPRM);
float RMING1(std::span<const float> PRM, int NPRM);
float RMAXG1(std::span<const float> PRM, int NPRM);
// Number of values of a feature type: 2 for the dihedral pair (4), else 1.
int NUMBFEAT(int IFEAT);

// Dimension test of an MDT table for restraints.  Code 2: true when N3
// equals N4, N5 and N6 are positive, and either N1 > 1 and N4 > 1, or
// N1 = 1 and N2 = N4.  Code 3: the same and N7, N8 positive.  Another code:
// message 394 and false.
bool USEPDF(int code, int N1, int N2, int N3, int N4, int N5, int N6, int N7, int N8);

// ---------------------------------------------------------------------------
// Force constants and standard deviations (messages 438 and 437 below 1e-6).

float FOR2ST(float k);
float ST2FOR(float s);

// ---------------------------------------------------------------------------
// Residue separations.

// A residue-separation test handed to the non-bonded pair search.
using CovalentDistFn = bool (*)(int r1, int r2, int nmin, int nmax, std::span<const int> ISS, int NSS);

bool COVALENT_DIST_PEPT(int r1, int r2, int nmin, int nmax, std::span<const int> ISS, int NSS);
// The separation counting disulfide bridges ISS(2, NSS) as one step.
bool COVALENT_DIST_SS(int r1, int r2, int nmin, int nmax, std::span<const int> ISS, int NSS);
bool COVALENT_DIST_PEPT2(int r1, int r2, bool signed_diff, int nmin, int nmax);

// ---------------------------------------------------------------------------
// Lennard-Jones tables A(N, N) and B(N, N) from per-type minimum energies
// and radii (message 275 for a positive minimum energy).
void LNRDCRM(float scale, std::span<const float> EMIN, std::span<const float> RMIN, std::span<float> A,
             std::span<float> B, int N);

// ---------------------------------------------------------------------------
// Lists.

bool CNSIN1(std::span<const int> A, int NA, std::span<const int> B, int NB);
bool CNSIN2(std::span<const int> A, int NA, std::span<const int> B, int NB);
// Atoms of ATOMS(1..N) whose PICK flag is set (message 596 for an index
// outside 1..NATM, which is not counted).
int NSELAT(std::span<const int> ATOMS, int N, std::span<const bool> PICK, int NATM);

// A comparison of a table element with a key element.
using MatchFn = bool (*)(std::string_view table_element, std::string_view key_element);
// First entry j in FIRST..LAST of TABLE(M, *) equal to KEY(1..M) forwards
// or backwards; 0 when none.
int IFNDPRMS(std::span<const std::string> KEY, int M, std::span<const std::string> TABLE, int FIRST, int LAST,
             MatchFn match);

// ---------------------------------------------------------------------------
// The excluded-atom-pair hash.

// Bucket 1..NBUCKETS of the pair (i, j), i < j, with multiplier MULT.
int INDHASH(int i, int j, int MULT, int NBUCKETS);
void INTSRT(int a, int b, int& lo, int& hi);
// True when the pair (i, j), i < j, is not in the hash.
bool GETHASH2(int i, int j, std::span<const int> NENTRIES, std::span<const int> IENTRY, std::span<const int> JENTRY,
              int, int NBUCKETS, int MAXBCK, int MULT);
// True when atoms i < j may interact: two atoms of the undefined type IATUND
// may exactly when they lie in different residues; others when the pair is
// not in the hash.
bool GETHASH(int i, int j, std::span<const int> IATTYP, std::span<const int> IRESATM, int,
             std::span<const int> NENTRIES, std::span<const int> IENTRY, std::span<const int> JENTRY, int,
             int NBUCKETS, int MAXBCK, int MULT, int IATUND = SPECIAL_COMMON::IATUND);
// Stores the pair (i, j), i < j (messages 388 and 223 when it cannot).
void PUTHASH(int i, int j, std::span<int> NENTRIES, std::span<int> IENTRY, std::span<int> JENTRY, int,
             int NBUCKETS, int MULT, int MAXBCK);
// Rebuilds the hash from the 1-2 pairs of the bonds IATB(2, NBND), the 1-3
// pairs of the angles IATA(3, NANG), the 1-4 pairs of the dihedrals
// IATD(4, NDIH) and the explicit exclusions IEXCL(2, NEXCL), each set when
// its switch is on.
void MKEXCL(int NEXCL, std::span<const int> IEXCL, std::span<const int> IATB, int NBND, std::span<const int> IATA,
            int NANG, std::span<const int> IATD, int NDIH, bool use_bonds, bool use_angles, bool use_dihedrals,
            bool use_exclusions, std::span<int> NENTRIES, std::span<int> IENTRY, std::span<int> JENTRY,
            std::span<const int> IATTYP, std::span<const int> IRESATM, int, int, int NBUCKETS, int MAXBCK, int MULT,
            int IATUND = SPECIAL_COMMON::IATUND);

}  // namespace RESTRAINT_ROUTINES

// MDT_ROUTINES: the statistical (MDT) tables of restraint derivation.
//
// Owns three read-only file formats: the ini file (per feature number the
// data kinds it needs and how its bins are precalculated), the bin library
// (per feature number its bins: ranges and texts) and the table file (text
// form, or the unformatted sequential form with 4-byte record markers).
// Also the feature indices that turn one data point (two aligned entries,
// a residue of each, optional second residues, one or two alignment
// positions) into the bins of a table, the position of a bin vector in the
// table, and the set-up that loads a restraint kind's table and prepares the
// template data its features read.
//
// Table layout: value p of RMDT holds bins b(1..NFEAT) with
//   p = 1 + sum_i ((b(i) - I1MDT(i)) / IDMDT(i)) * NPRODP(i),
// NPRODP(1) = 1, NPRODP(i+1) = NPRODP(i) * NBINM(INDI(i)): the first
// feature varies fastest, the last (dependent) feature slowest.
//
// The last bin of every feature (NDIMEN(f)) is its undefined bin; a value
// goes to the first bin whose closed range holds it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "routines/getdata_routines.h"
#include "support/farray.h"

namespace MDT_ROUTINES {

using velk::FArray;

// ---------------------------------------------------------------------------
// Files.  Each reader opens its file on `unit` through IO_ROUTINES::OPENF4
// and closes it before returning; false when the file could not be opened
// or read to its end (the reason is reported by message).

bool RDINI(int unit, const std::string& fname, FArray<int, 1>& NDATFIL, FArray<int, 1>& IDATFEAT,
           FArray<int, 1>& IKNOWN, FArray<int, 1>& IRESFEAT, FArray<int, 1>& ISYMM, FArray<int, 2>& IDATFIL, int nfeat,
           int ndata);

// NRESCLS_G: classes of the selected residue grouping (features 71, 72);
// NMNCH2 and MNCHCLS: main-chain classes and their letters (features 43, 44).
bool RDBIN(int unit, const std::string& fname, FArray<int, 1>& NDIMEN, int nfeat, int maxrng,
           FArray<std::string, 2>& SYMB1, FArray<std::string, 2>& SYMB2, FArray<std::string, 1>& FEATNAM,
           FArray<float, 2>& RANG1, FArray<float, 2>& RANG2, FArray<int, 1>& NDECPL, FArray<int, 1>& ITSYMB,
           int NRESCLS_G, int NMNCH2, std::string_view MNCHCLS);

// form "FORMATTED" (any case) reads the text form, any other word the
// unformatted form.
bool RDMDT(int unit, const std::string& fname, FArray<float, 1>& RMDT, FArray<int, 1>& NDMEN2, FArray<int, 1>& IFEAT2,
           int& NFEAT2, int& NELMS2, int maxelems, int mfeatcorr, bool& PDFMDT, FArray<int, 1>& I1MDT,
           FArray<int, 1>& I2MDT, FArray<int, 1>& IDMDT, std::string form, int& NALNS, int& NPROTS, int& NAPROTS,
           float& RNPOINTS, FArray<std::string, 1>& FEATNAM2);

// Checks the table against the bin library, repairs the bins in use and
// derives bins, strides and size.  False when the table cannot be used
// (features that differ, a feature the library lacks, a wrong size).
bool ICHKMDT(const FArray<int, 1>& NDMEN2, const FArray<int, 1>& NDIMEN, const FArray<int, 1>& IFEAT,
             const FArray<int, 1>& IFEAT2, FArray<int, 1>& NPRODP, int NFEAT, int NFEAT2, int& NELEMS, int NELMS2,
             int nfeat, FArray<int, 1>& INDI, FArray<int, 1>& ISTART, FArray<int, 1>& IEND, FArray<int, 1>& ISTEP,
             FArray<int, 1>& NBINS, FArray<int, 1>& NBINM, FArray<int, 1>& I1MDT, FArray<int, 1>& I2MDT,
             FArray<int, 1>& IDMDT, int mfeatcorr);

// INDI(n) := the first j with IFEAT(j) = IFEAT2(n); false (message 411) at
// the first file feature without a match.
bool GETIND(const FArray<int, 1>& IFEAT2, const FArray<int, 1>& IFEAT, int NFEAT2, int NFEAT, FArray<int, 1>& INDI);

// Data kinds to read, residue-level rank, symmetry and proteins compared.
void IRDDATA(FArray<bool, 1>& READIN, int NFEAT, const FArray<int, 1>& NDATFIL, const FArray<int, 1>& IFEAT,
             const FArray<int, 2>& IDATFIL, const FArray<int, 1>& IRESFEAT, const FArray<int, 1>& ISYMM, int& NRESFEAT,
             bool& SYMMETRIC, int IUSRSYM, const FArray<int, 1>& IKNOWN, int& NPROTCMP, int nfeat, int ndata);

// ---------------------------------------------------------------------------
// Bins and table positions.

// The first i in 1..NB with lower(i) <= x <= upper(i); otherwise message
// 412 and NB + 1, the undefined bin.
int ICLSBIN(float x, std::span<const float> lower, std::span<const float> upper, int NB);
void ALLICLSBIN(int N, std::span<const float> values, std::span<int> bins, std::span<const float> lower,
                std::span<const float> upper, int NB);
// array(index) when index is in 1..count and the element in 1..def; else def.
int ITABLE(std::span<const int> array, int count, int index, int def);
int INDMDT(std::span<const int> ind, const FArray<int, 1>& NPRODP, int NFEAT, const FArray<int, 1>& INDI,
           const FArray<int, 1>& I1MDT, const FArray<int, 1>& IDMDT);
void PINDMDT(std::span<const int> bins, const FArray<int, 1>& INDI, int NFEAT, FArray<int, 1>& NPRODP, int& NELEMS);

// One odometer step over IND(1..N), the last position fastest; 0, or -1
// when exhausted.
int ROLL_IND(std::span<int> IND, std::span<const int> LOW, std::span<const int> HIGH, std::span<const int> STEP, int N);
// The next strictly increasing combination of N numbers out of 1..M; with
// start set, the first combination and -1.
int ROLL2_IND(std::span<int> IND, int N, int M, bool start);
int ISBEG(int N, int NPOS, int mode);
// Bins of the residues' mean side-chain B factors.
void BISOIND(std::span<const float> BISO, std::span<const int> IATMR1, std::span<const std::string> ATMNAM, int NATM,
             int NRES, std::span<int> bins, std::span<const float> lower, std::span<const float> upper, int NB);

// ---------------------------------------------------------------------------
// Feature indices.  They read the alignment (ALIGN_COMMON), the template
// data (MDT_DAT_COMMON), the bins (MDT_MDT_COMMON) and the residue groups
// (RESGRP_COMMON).  A residue number outside 1..NRESN of its entry counts
// as absent.

// One data point: protein 1 and 2 (alignment entries), a residue of each,
// second residues (0 when the caller looks up single residues), positions.
struct MDT_POINT {
  int IP1 = 0, IP2 = 0;
  int IR1 = 0, IR2 = 0;
  int JR1 = 0, JR2 = 0;
  int IPOS = 0, JPOS = 0;
};

// Fills ind(1..nindep) for the table features IFEAT(1..nindep); status 0,
// or -1 at the first index outside I1MDT(i)..I2MDT(i).  NSEQ: alignment
// entries; igroup: the selected residue grouping.
void INDICES(int& status, int nindep, const FArray<int, 1>& IFEAT, std::span<int> ind, const MDT_POINT& p, int NSEQ,
             int igroup);

// Residue type at position p with offset o (by residue, or by position
// with PDELTA); IGAPTYP outside the alignment or at a gap.
int IRESTAB(std::span<const int> IALN, std::span<const int> IRESTYPN, int NALN, int nres, int p, int o, bool PDELTA,
            int ndimen);
// Mean score of the neighbours of a protein-1 residue against the
// protein-2 residues aligned with them.
float SIMLOC(int n, std::span<const int> neighbours, int IP1, int IP2);
// Gap distance at position p between the two entries.
int IGAP(int p, int IP1, int IP2, int NALN);
// Group of a one-letter code in residue grouping g; ndim when in none.
int INDRESGRP(std::string_view c, int ndim, int g);

// Per-feature bins (the feature f gives the bins).
int IFLOCSIM(int f, const MDT_POINT& p);
int IFLOCSIM2(int f, const MDT_POINT& p);
int IDIST(int f, int ip, int ir, int jr);
int IDIST1(int f, int ip, int ir, int jr);
int IDIST2(int f, int ip, int ir, int jr);
int IDIST3(int f, int ip, int ir, int jr);
int IDIST4(int f, int ip, int ir, int jr);
int IDDIST(int f, const MDT_POINT& p);
int IACC2(int f, const MDT_POINT& p);
int IDIFFC(int f, int d, const MDT_POINT& p);
int INDGAP(int f, const MDT_POINT& p, int NALN);
int INDGPA(int f, const MDT_POINT& p, int NALN);
int IDRES(int f, int ip, int ir, int jr);

// ---------------------------------------------------------------------------
// Set-up of a restraint kind's table and the template data it reads.

// What the template reading (GETDATA_ROUTINES::GETDATA) needs beside the
// data-kind flags, from the command's settings.
struct TEMPLATE_READING {
  bool LSEQ = false;
  std::string_view DIRS;
  std::span<const std::string> CODES, PROTTYP, ATMCODES;
  std::span<std::string> ATMFULL;
  std::span<const std::string> RANGE, ALNCHN;
  GETDATA_ROUTINES::ENTRY_ARRAYS A;
  GETDATA_ROUTINES::DERIVE_SETTINGS S;
};

struct MDT_SETUP {
  int kind = 0;  // restraint kind 1..9
  int SLOT = 0;  // alignment codes; the model's entry
  std::string table_file, bin_file;
  std::string dist_word1, dist_word2;  // the two distance-atom words
  int igroup = 1;                      // residue grouping
  TEMPLATE_READING reading;
};

// The model (MODEL_COMMON) becomes entry SLOT of the template data: first
// atoms, residue numbers, atom names and counts; false (message 223) when
// the entry or the model does not fit the arrays.
bool MODEL_TO_ENTRY(int SLOT, std::string_view tag);

// Loads the kind's table and prepares the template data; 0 when the table
// is ready for look-ups, 1 when the kind must end (reported by message).
int MDTRSR(int unit, const MDT_SETUP& s);

// The preparation of a template-derived kind: the file names of the
// kind's line of the table list, then MDTRSR.  ncodes: alignment codes.
int PREPARE_TEMPLATE_STATISTICS(int kind, int ncodes, MDT_SETUP s);

bool INITUSEMDT(int unit, const std::string& table_file, const std::string& bin_file, std::string_view w1,
                std::string_view w2, int igroup);
bool INITMDTDAT(int unit, const std::string& bin_file, std::string_view w1, std::string_view w2, int igroup);
// Per-template bins and classes of the table features, for templates
// 1..ntpl; nent entries take part in the identity.
void PRECALC(int ntpl, int nent, std::string_view w1, std::string_view w2);
int IACONTENT(std::span<const int> classes, int N, std::span<const float> lower, std::span<const float> upper, int NB);
// Pairwise identity of entries 1..M and its bins.
void IDBIN(int M, std::span<const float> lower, std::span<const float> upper, int NB);
// w1 = n r1 / (n r1 + r2), w2 = 1 - w1.
void WEIGHTS(float r1, int n, float r2, float& w1, float& w2);

// Features with no index rule (13, 31-34) or whose precalculation type has
// no rule (6, 10), or outside 1..78: the table that holds one is refused.
bool feature_usable(int f);

}  // namespace MDT_ROUTINES

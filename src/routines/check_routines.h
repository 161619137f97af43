// CHECK_ROUTINES: the checks that guard the restraint store, the schedule,
// the model and the alignment before other routines rely on them.  Each
// reports through numbered messages under the caller's routine name (tag);
// the message library decides whether the run stops.
//
// Arrays are spans with the system's 1-based indices; ITCSR(LD, *) and the
// other two-dimensional arrays are stored by columns.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace CHECK_ROUTINES {

// A schedule step outside 1 to nsteps becomes nsteps (message 451); an
// empty schedule (nsteps below 1) is reported with message 452.
void CHK_SCHEDULE(int& step, int nsteps, std::string_view tag);

// The counts of the statistical-table setup of a restraint kind KIND
// (messages 386, 446, 223, 447, 235).
void CHK_RSR_MDT(int KIND, int NA, int NB, int N, int NLIM, int NREF, std::string_view tag, int NMAX);

// Negative weights and standard deviations (message 448 for form 4, 962
// for form 3) and atoms outside 1..NATM (message 299) of restraint I.
void CHK_RSR_CONSISTENCY(std::span<const int> INDATM, int NATM, int, std::span<const int> ITCSR, int I,
                         std::span<const int> IATM, std::span<const float> PCSR, int, std::span<const int> IPCSR,
                         int LD, std::string_view tag);

// Room for NADD more restraints (one descriptor slot always stays free),
// NPRM more parameters and NATOMS more atom entries (message 223 for each
// capacity exceeded).  True when everything fits.
bool CHK_RSR_SPACE(int NCSR, int NADD, int MAXCNS, int NPRMCNS, int NPRM, int MPRMCNS, int NATMCNS, int NATOMS,
                   int MATMCNS, std::string_view tag);

// The first standard deviation of a restraint of form IFORM and modality
// NMOD (forms 1-4 and 9; parameters PRM(1..NPRM)) that no energy can use:
// zero, not a number, infinite, or so small that its square underflows
// (the reduced deviation and its square overflow for any deviation).
// Its parameter number, 0 when every one is usable.
int UNUSABLE_SD(int IFORM, int NMOD, std::span<const float> PRM, int NPRM);

// Why a cubic-spline restraint (form 10; parameters scale, minimum,
// maximum, step, two end slopes, then the NMOD values) cannot be used: its
// minimum and maximum are not finite, its step is not positive and finite,
// or its range is not NMOD - 1 steps long (beyond what written digits
// explain, a hundredth of the count); nullptr when it can, and for every
// other form.
const char* BAD_SPLINE_GRID(int IFORM, int NMOD, std::span<const float> PRM, int NPRM);

// True when a restraint of form IFORM (1-7, 9 or 10) would read past its
// own values: fewer atoms than its feature type IFEAT measures, fewer
// parameters than the form reads for its modality NMOD (2; 3 NMOD for
// form 4; 6 NMOD for form 9; 6 + 2 NMOD for form 10), or no component
// (a modality below 1 for forms 4 and 9).  Other forms and feature types
// are left to their own checks, and a spline of fewer than 2 points to
// BAD_SPLINE_GRID.
bool SHORT_RECORD(int IFORM, int NMOD, int IFEAT, int NATOMS, int NPRM);

// A restraint about to be stored whose form and feature type would misread
// it: form outside 1..10, feature type outside 1..12 or not measurable
// (5), physical group outside 1..NPHYCNS, fewer atoms than the feature
// uses, fewer parameters than the form reads, a dihedral pair (4) with any
// form but 8 and 9 or form 9 on any other feature, a standard deviation or
// spline spacing that is not positive, a standard deviation that
// UNUSABLE_SD refuses, a spline of fewer than 2 points, a
// binormal correlation outside (-1, 1).  Message 960 names the reason; true
// when the restraint is sound.
bool CHK_RSR_SHAPE(int IFORM, int NMOD, int IFEAT, int IGROUP, int NATOMS, std::span<const float> PRM, int NPRM,
                   int NPHYCNS, std::string_view tag);

// No atoms selected (449), and no atoms at all (450).
void CHK_MODEL(int NSEL, int NATM, std::string_view tag);

// Coordinates of atoms 1..N that are not finite (an overflow in some
// earlier arithmetic): message 880 names the first such atom, and the
// result is false.  Grids and cell counts built from such coordinates
// would have no size.
bool CHK_XYZ_FINITE(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int N,
                    std::string_view tag);

// True when every value of items 1..N of the columns given fits a fixed
// field of width W with D decimals, or with fewer decimals while that is
// what fits (-1495.33 in eight columns); else message 830 names the first
// item that does not (items in order, each item's columns in order), its
// value and the file, and the result is false.  A writer of fixed columns
// checks before it opens its file: a field of asterisks, or a number wider
// than its columns, makes a record that no column reader takes.
bool CHK_FIELDS_FIT(std::initializer_list<std::span<const float>> columns, int N, int W, int D,
                    std::string_view file, std::string_view tag);
bool CHK_FIELDS_FIT(std::initializer_list<std::span<const double>> columns, int N, int W, int D,
                    std::string_view file, std::string_view tag);

// No restraints selected (453), and none stored (454).
void CHK_RSR(int NCSR, int NICSR, std::string_view tag);

// The dynamic soft-sphere, Lennard-Jones and statistical-potential switches:
// none on (455) or two of them on (456, 457, 458).
void CHK_RSR_COMBINATION(bool SPHERE, bool LENNARD, bool STATPOT, std::string_view tag);

// Widens the standard deviations of the multiple-Gaussian restraint I so
// that no two components lie more than CUTOFF of their standard deviations
// apart (message 644 for each pair widened).
void CHK_RSR_MEAN(std::span<const int> ITCSR, std::span<float> PCSR, int I, int, std::span<const int> IPCSR,
                  float CUTOFF, int LD, std::string_view tag);

// Compares the residues RESNAM(1..NRES) of a structure read from a file of
// kind SOURCE with alignment entry ISEQ: IERR 2 when the counts differ
// (message 290), 1 at the first residue-type mismatch (message 291 and a
// table row), else 0.  IRESTYPN(LDRES, *) and ALNCHR(LDRES, *) hold the
// entries' residue types and one-letter codes.  RESNUM and CHAIN, when
// given, are the structure's residue numbers and chains as its file writes
// them, so that message 291 names the residue in the file.
void CHK_SEQUENCE(std::string_view SOURCE, int ISEQ, int NRES, std::span<const std::string> RESNAM, int& IERR,
                  std::span<const int> NRESN, std::span<const int> IRESTYPN, int, std::span<const std::string> ALNCHR,
                  int LDRES, int, std::string_view tag, std::span<const std::string> RESNUM = {},
                  std::span<const std::string> CHAIN = {});

// The model's residue IRES(p) at alignment position p against the
// alignment's one-letter code ALNCHR(p) (messages 340 and 339).
void CHK_ALN_MODEL(std::span<const int> IRES, int NPOS, std::span<const std::string> ALNCHR,
                   std::span<const int> IRESTYP, int NRES, std::string_view tag);

// Form, feature type and physical group of restraint IREST read from a file
// (messages 309, 310, 311).
void CHK_RSR_TYPE(int IFORM, int IFEAT, int IGROUP, int NMTHCNS, int NFEATS, int NPHYCNS, int IREST,
                  std::string_view tag);

// True for the angular feature types: angle (2), dihedral (3), dihedral
// pair (4).
inline bool ISANGLE(int IFEAT) { return IFEAT == 2 || IFEAT == 3 || IFEAT == 4; }

}  // namespace CHECK_ROUTINES

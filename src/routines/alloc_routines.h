// Creation and resizing of the growable arrays of the shared state, the
// twenty array limits with their growth rules, and the memory allocation
// report.
//
// Every resize member gives the array exactly the requested bounds, keeps
// the overlap of old and new bounds index by index when asked, and sets
// every other element to its type's initial value.  A failure is reported
// through message 215 under the caller's routine label, naming the array.
//
// Limits: each limit of DYNAMIC_ALLOCATION_COMMON sizes a group of arrays;
// a group resizer (AMAXATM, AMAXRES, ...) resizes its whole group to a
// limit, and the growth rules (UPDATE_*) compute a limit from the data held
// and call the resizers.  Resizes are exact, with fixed margins.  A report
// switch above 0 makes a resizer or growth rule end with the memory report
// (MEM_ALLOCATED): 1 the total line only, 2 or more the table as well.
// Start-up and the command front-ends pass the fifth output-level switch,
// IO_ROUTINES::control_value(6, 5), as the report switch.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/types.h"
#include "routines/algebra_routines.h"
#include "support/farray.h"

namespace ALLOC_ROUTINES {

// Stage codes of message 215.
enum AllocStage : int {
  ALLOC_RELEASE_FAILED = 1,
  ALLOC_NO_STORAGE = 2,
  ALLOC_BAD_BOUNDS = 3,
  ALLOC_NO_TEMP_STORAGE = 4,
  ALLOC_TEMP_RELEASE_FAILED = 5,
};

// Reports message 215; a failure that leaves the array without storage ends
// the run, so such an array is never used afterwards.
void alloc_failed(int stage, std::string_view label, std::string_view name);

// The one resize behind every named member.
template <typename T, int R>
void resize_array(velk::FArray<T, R>& a, const typename velk::FArray<T, R>::Bounds& lo,
                  const typename velk::FArray<T, R>::Bounds& hi, bool keep, std::string_view label,
                  std::string_view name) {
  unsigned long long n = 1;
  for (int d = 0; d < R; ++d) {
    if (hi[d] < lo[d]) {
      alloc_failed(ALLOC_BAD_BOUNDS, label, name);
      return;
    }
    n *= static_cast<unsigned long long>(static_cast<long long>(hi[d]) - lo[d] + 1);
    if (n > (1ULL << 40)) break;
  }
  // A request whose byte count does not fit in 32 bits fails like any other.
  unsigned long long bytes = n * sizeof(T);
  if (n > (1ULL << 40) || bytes > 0x7fffffffULL) {
    a.release();
    alloc_failed(ALLOC_NO_STORAGE, label, name);
    return;
  }
  if (!a.resize(lo, hi, keep)) alloc_failed(ALLOC_NO_STORAGE, label, name);
}

// Rank 1 to 3, per element type.
void ALLOC1INT(velk::FArray<int, 1>& a, int l1, int u1, bool keep, std::string_view label, std::string_view name);
void ALLOC11INT(velk::FArray<std::int8_t, 1>& a, int l1, int u1, bool keep, std::string_view label, std::string_view name);
void ALLOC2INT(velk::FArray<int, 2>& a, int l1, int u1, int l2, int u2, bool keep, std::string_view label,
               std::string_view name);
void ALLOC22INT(velk::FArray<std::int16_t, 2>& a, int l1, int u1, int l2, int u2, bool keep, std::string_view label,
                std::string_view name);
void ALLOC3INT(velk::FArray<int, 3>& a, int l1, int u1, int l2, int u2, int l3, int u3, bool keep,
               std::string_view label, std::string_view name);
void ALLOC1REAL(velk::FArray<float, 1>& a, int l1, int u1, bool keep, std::string_view label, std::string_view name);
void ALLOC2REAL(velk::FArray<float, 2>& a, int l1, int u1, int l2, int u2, bool keep, std::string_view label,
                std::string_view name);
void ALLOC3REAL(velk::FArray<float, 3>& a, int l1, int u1, int l2, int u2, int l3, int u3, bool keep,
                std::string_view label, std::string_view name);
void ALLOC1REAL8(velk::FArray<double, 1>& a, int l1, int u1, bool keep, std::string_view label, std::string_view name);
void ALLOC1CHR(velk::FArray<std::string, 1>& a, int l1, int u1, bool keep, std::string_view label,
               std::string_view name);
void ALLOC2CHR(velk::FArray<std::string, 2>& a, int l1, int u1, int l2, int u2, bool keep, std::string_view label,
               std::string_view name);
void ALLOC3CHR(velk::FArray<std::string, 3>& a, int l1, int u1, int l2, int u2, int l3, int u3, bool keep,
               std::string_view label, std::string_view name);
void ALLOC1LOG(velk::FArray<bool, 1>& a, int l1, int u1, bool keep, std::string_view label, std::string_view name);
void ALLOC2LOG(velk::FArray<bool, 2>& a, int l1, int u1, int l2, int u2, bool keep, std::string_view label,
               std::string_view name);
void ALLOC3LOG(velk::FArray<bool, 3>& a, int l1, int u1, int l2, int u2, int l3, int u3, bool keep,
               std::string_view label, std::string_view name);

// ---------------------------------------------------------------------------
// Start-up.
// ---------------------------------------------------------------------------

// Sets every limit (and PDBNAM_COMMON::NPDBFIL) to 1 and leaves every
// growable array of the shared modules, the profile arrays included,
// without storage.
void NULALLOC();

// Releases the growable arrays of the shared modules (the limits stay).
// The sequence database's per-chain resolution and kind lists and the
// variable tables keep their storage.
void DEALLOC();

// The first allocation of every group at the current limits, in a fixed
// order; the "amaxres" and "amaxseq" fill rules apply.  Writes the report
// after "amresdb" and after "amaxchn" when report > 0.
void INIALLOC(int report);

// ---------------------------------------------------------------------------
// Group resizers.  Each resizes its arrays to the given limit keeping the
// overlap, and writes the memory report under its label when report > 0.
// The three large groups work on the module arrays they are documented to
// own; the others take their arrays as arguments.
// ---------------------------------------------------------------------------

// "amaxatm": every per-atom array (MAXATM, and MAXSEQ for the template
// structures); width is the row length of MKILST_COMMON::IATC (5).
void AMAXATM(int report, int maxatm, int maxseq, int width);
// "amaxres": every per-residue and per-position array.  New positions of
// ALIGN_COMMON::CALN (rows above the old upper bound, every entry) become
// "-".
void AMAXRES(int report, int maxres, int maxseq, int ndih, int nprof, int nneigh);
// "amaxseq": every per-entry array.  New entries of MEM_COMMON get the
// marker keys "12@", "#" and "56@".
void AMAXSEQ(int report, int maxseq, int maxres, int maxatm);
void AMAXLIC(int report, int maxlic, velk::FArray<int, 1>& IAR, velk::FArray<int, 1>& JAR,
             velk::FArray<int, 1>& KAR, velk::FArray<int, 1>& LAR, velk::FArray<float, 1>& B1IC,
             velk::FArray<float, 1>& B2IC, velk::FArray<float, 1>& T1IC, velk::FArray<float, 1>& T2IC,
             velk::FArray<float, 1>& PIC, velk::FArray<bool, 1>& TAR);
void AMAXBND(int report, int maxbnd, velk::FArray<int, 2>& IATB);
void AMAXANG(int report, int maxang, velk::FArray<int, 2>& IATA);
void AMAXDIH(int report, int maxdih, velk::FArray<int, 2>& IATD);
void AMAXIMP(int report, int maximp, velk::FArray<int, 2>& IATI);
void AMAXCNS(int report, int maxcns, int width, velk::FArray<int, 2>& ITCSR, velk::FArray<int, 1>& IATM,
             velk::FArray<int, 1>& IPCSR, velk::FArray<int, 1>& INDCSR);
void AMATMCNS(int report, int matmcns, velk::FArray<int, 1>& INDATM);
void AMPRMCNS(int report, int mprmcns, velk::FArray<float, 1>& PCSR);
void AMAXACNS(int report, int maxacns, int width, velk::FArray<int, 2>& ITACSR, velk::FArray<int, 1>& IATT,
              velk::FArray<int, 1>& IPACSR);
void AMATTACNS(int report, int mattacns, velk::FArray<int, 1>& INDATT);
void AMPRMACNS(int report, int mprmacns, velk::FArray<float, 1>& PACSR);
void AMPAIRS(int report, int mpairs, velk::FArray<int, 2>& IAPAIRS);
// Sets the entry count to depth * nbuckets, then resizes the hash.
void ANBUCKETS(int report, int nbuckets, int depth, velk::FArray<int, 1>& IENTRY, velk::FArray<int, 1>& JENTRY,
               velk::FArray<int, 1>& NENTRIES, int& mijentry);
void AMGRPATM(int report, int mgrpatm, velk::FArray<int, 1>& IATTMOD, velk::FArray<int, 2>& IARSR2,
              velk::FArray<int, 1>& IARSR, velk::FArray<std::string, 1>& GRPATM);
void AMATTMOD(int report, int mattmod, velk::FArray<int, 1>& IATMGRP, velk::FArray<std::string, 1>& ATTMOD);
void AMAXCHN(int report, int maxchn, velk::FArray<int, 1>& ISEQDB, velk::FArray<int, 1>& NSEQDB,
             velk::FArray<float, 1>& RESOLDB, velk::FArray<std::string, 1>& PROTTYPDB);
void AMRESDB(int report, int mresdb, velk::FArray<std::int8_t, 1>& SEQDB);
// The profile arrays, sized by positions and sequences; the character
// arrays keep the field length the caller gave them.
void AMAXPROFILE(int report, int positions, int sequences, velk::FArray<int, 1>& IPROFILE,
                 velk::FArray<int, 2>& PROFILE, velk::FArray<std::string, 1>& CODE_PROFILE,
                 velk::FArray<std::string, 1>& PROTTYP_PROFILE, velk::FArray<int, 1>& ITER_PROFILE,
                 velk::FArray<int, 1>& I1RES_PROFILE, velk::FArray<int, 1>& I2RES_PROFILE,
                 velk::FArray<int, 1>& J1RES_PROFILE, velk::FArray<int, 1>& J2RES_PROFILE,
                 velk::FArray<int, 1>& NEQV_PROFILE, velk::FArray<int, 1>& NRES_PROFILE,
                 velk::FArray<float, 1>& FID_PROFILE, velk::FArray<double, 1>& EVALUE_PROFILE);

// ---------------------------------------------------------------------------
// Derived limits.  Every result is at least 1; products are formed in 64
// bits and a result beyond the 32-bit range is held at its largest value
// (the resize of such a size then fails with message 215).
// ---------------------------------------------------------------------------

// Atoms expected for n residues under the atoms-per-residue model of the
// job (first value of integer keyword 40).  A model outside 1..9 writes
// message 235 and returns the model number.
int MAXRES2MAXATM(int n, int atom_model);
int MAXRES2MAXIMP(int n);
// natm * min(k, natm) / 2 with k = 2 (shell / 1.5)**3 truncated; shell in
// angstroms.
int NATM2MPAIRS(int natm, float shell);
int MAXATM2NBUCKETS(int n, int depth);
int MAXATM2MAXBND(int n);
int MAXATM2MAXANG(int n);
int MAXATM2MAXDIH(int n);
int MAXATM2MAXCNS(int n);
int MAXATM2MAXLIC(int n);
int MAXCNS2MPRMCNS(int n);
int MAXCNS2MATMCNS(int n);
int MATTMOD2MGRPATM(int n);
int MATTMOD2MAXACNS(int n);

// ---------------------------------------------------------------------------
// Growth rules, called by the command front-ends before their command.  The
// keyword values a rule depends on are passed by the front-end, which reads
// them from the variable store.
// ---------------------------------------------------------------------------

// Keyword values that decide the radius of the non-bonded pair list.
struct PairShellKeywords {
  float contact_shell = ALGEBRA_ROUTINES::UNDEF_R;  // CONTACT_SHELL (real 62, value 1)
  float lennard_jones_switch2 = 0.0f;    // LENNARD_JONES_SWITCH, value 2 (real 48)
  float coulomb_jones_switch2 = 0.0f;    // COULOMB_JONES_SWITCH, value 2 (real 49)
  bool dynamic_sphere = false;           // logical 35
  bool dynamic_lennard = false;          // logical 36
  bool dynamic_coulomb = false;          // logical 37
  bool dynamic_statistical = false;      // logical 65
};

// The radius (angstroms) that sizes the pair list: CONTACT_SHELL when it is
// defined, else the largest of 0 and the radii of the dynamic terms that
// are on (soft sphere 2.0, the two switch distances, STATPOTMAX).
float PAIR_SHELL(const PairShellKeywords& kw, float statpotmax);

// MAXRES from the longest model or alignment (times factor, plus 60), then
// MAXATM (never lowered) and the limits that follow it.  atom_model is the
// first value of integer keyword 40.
void UPDATE_MAXRES_MAXATM(int report, int residues_needed, int atoms_needed, float factor, int atom_model,
                          const PairShellKeywords& shell);
// Grows MAXRES to at least residues_needed (never lowers it) with the
// arrays that follow it, but not MAXATM: for a command whose alignment
// outgrows the tables while it runs.
void GROW_MAXRES(int report, int residues_needed);
// MAXSEQ := max(counted + 2, entries_needed, 2), where counted is the
// largest of the value counts of string keywords 78, 60, 37, 36 and the
// first values of integer keywords 77 and 49.  When MAXSEQ changes, the
// size field of the string-variable table becomes max(MAXSEQ, 120).
void UPDATE_MAXSEQ(int report, int entries_needed, int counted, int& string_table_size);
void UPDATE_MPAIRS(int report, int pairs_needed, const PairShellKeywords& shell);
void UPDATE_MAXCNS(int report, int restraints_needed);
// Grows the restraint store (MAXCNS with the selected list, MATMCNS,
// MPRMCNS) so that `restraints` more restraints with `atoms` atoms and
// `parameters` parameters fit after what it holds; nothing shrinks.
void ROOM_FOR_RESTRAINTS(int report, int restraints, int atoms, int parameters);
void UPDATE_MAXACNS(int report, int restraints_needed, int parameters_needed, int atom_types_needed);
void UPDATE_MATTMOD_MGRPATM(int report, int members_needed, int groups_needed);
void UPDATE_MRESDB(int report, int floor, int& limit, int needed, velk::FArray<std::int8_t, 1>& store);
void UPDATE_MAXCHN(int report, int& limit, int needed, velk::FArray<int, 1>& ISEQDB, velk::FArray<int, 1>& NSEQDB,
                   velk::FArray<float, 1>& RESOLDB, velk::FArray<std::string, 1>& PROTTYPDB);
void UPDATE_NPDBFIL(int report, int count, velk::FArray<std::string, 1>& PDBFIL,
                    velk::FArray<std::string, 1>& PDBLST);

// The same rules reading their keyword values from the variable store
// (TOP_COMMON::VARS) by index, as the front-ends call them: integer 40 (the
// atoms-per-residue model); string 78, 60, 37, 36 and integer 77, 49 (the
// entry counts) with the string table's size field; real 62, 48, 49 and
// logical 35, 36, 37, 65 (the pair-list radius).  A variable the store does
// not hold reads as 0, 0.0 or false.
int MAXRES2MAXATM(int n);
PairShellKeywords pair_shell_keywords();
void UPDATE_MAXRES_MAXATM(int report, int residues_needed, int atoms_needed, float factor);
void UPDATE_MAXSEQ(int report, int entries_needed);
void UPDATE_MPAIRS(int report, int pairs_needed);

// Room for what a command adds to the model as it goes (topology generation,
// patches, added segments, atoms taken from templates): each call makes sure
// the limit holds the given total.  A limit that is too small grows to at
// least twice its value, so adding one atom or feature at a time costs
// amortised constant time; nothing shrinks, and what is stored is kept.
// MAXATM grows through UPDATE_MAXRES_MAXATM, with the lists that follow it.
enum class TOPOLOGY_LIST { BONDS, ANGLES, DIHEDRALS, IMPROPERS, INTERNAL_COORDINATES };
void ROOM_FOR_RESIDUES(int report, int residues);
void ROOM_FOR_ATOMS(int report, int atoms);
void ROOM_FOR_TOPOLOGY(int report, TOPOLOGY_LIST list, int entries);

// ---------------------------------------------------------------------------
// Memory allocation report.
// ---------------------------------------------------------------------------

// Writes the report on unit 6 and returns its total in bytes: level 2 or
// more the heading, column header and one line per array that holds
// storage; level 1 the total line only; level 0 or less nothing.
long long MEM_ALLOCATED(int level, std::string_view label);

// Line writers: each returns the bytes of its entry and writes its line
// when level >= 2.  An array without storage counts 0 and has no line.
long long MEM1INT(const velk::FArray<int, 1>& a, std::string_view name, int level);
long long MEM2INT(const velk::FArray<int, 2>& a, std::string_view name, int level);
long long MEM3INT(const velk::FArray<int, 3>& a, std::string_view name, int level);
long long MEM11INT(const velk::FArray<std::int8_t, 1>& a, std::string_view name, int level);
long long MEM1REAL(const velk::FArray<float, 1>& a, std::string_view name, int level);
long long MEM2REAL(const velk::FArray<float, 2>& a, std::string_view name, int level);
long long MEM3REAL(const velk::FArray<float, 3>& a, std::string_view name, int level);
long long MEM1LOG(const velk::FArray<bool, 1>& a, std::string_view name, int level);
long long MEM2LOG(const velk::FArray<bool, 2>& a, std::string_view name, int level);
long long MEM3LOG(const velk::FArray<bool, 3>& a, std::string_view name, int level);
long long MEM1CHR(const velk::FArray<std::string, 1>& a, std::string_view name, int level);
long long MEM2CHR(const velk::FArray<std::string, 2>& a, std::string_view name, int level);
long long MEM3CHR(const velk::FArray<std::string, 3>& a, std::string_view name, int level);

// A script variable's value list as the report sees it: whether it holds
// storage and its bounds.
struct ValueListExtent {
  bool allocated = false;
  int lo = 1;
  int hi = 0;
};
// Bytes per value of each variable type's list (strings are 150 characters).
constexpr int STRING_VALUE_BYTES = 150;
constexpr int OTHER_VALUE_BYTES = 4;

// One variable record: 38 bytes plus its value list counted over its
// capacity.  Its line shows 1 and the capacity, the list bytes and the
// record bytes.
long long mem_record_line(const ValueListExtent& list, int value_bytes, std::string_view name, int level);
// One variable table of records 1..C: 8 bytes plus every record's bytes;
// its line shows 1 and C, the extreme bounds of the records' lists (taken
// together with 1), the largest record and the table's bytes.
long long mem_table_line(std::span<const ValueListExtent> records, int value_bytes, std::string_view name,
                         int level);

// Line writers of the script variables: one record (MEM1STRVARS for
// SEQSEARCH_COMMON::CODEP) or one table of records (the four tables of
// TOP_COMMON::VARS).
long long MEM1STRVARS(const TYPES::STRVARS& var, std::string_view name, int level);
long long MEM1INTVARS(const TYPES::INTVARS& var, std::string_view name, int level);
long long MEM1REALVARS(const TYPES::REALVARS& var, std::string_view name, int level);
long long MEM1LOGVARS(const TYPES::LOGVARS& var, std::string_view name, int level);
long long MEM1STRLIST(const TYPES::STRLIST& table, std::string_view name, int level);
long long MEM1INTLIST(const TYPES::INTLIST& table, std::string_view name, int level);
long long MEM1REALLIST(const TYPES::REALLIST& table, std::string_view name, int level);
long long MEM1LOGLIST(const TYPES::LOGLIST& table, std::string_view name, int level);
// Tables of script variable records.  A resize moves whole records: a kept
// record keeps its value list, flag, count and name; a new slot holds the
// empty record.
void ALLOC1STRVARS(velk::FArray<TYPES::STRVARS, 1>& a, int l1, int u1, bool keep, std::string_view label,
                   std::string_view name);
void ALLOC1INTVARS(velk::FArray<TYPES::INTVARS, 1>& a, int l1, int u1, bool keep, std::string_view label,
                   std::string_view name);
void ALLOC1REALVARS(velk::FArray<TYPES::REALVARS, 1>& a, int l1, int u1, bool keep, std::string_view label,
                    std::string_view name);
void ALLOC1LOGVARS(velk::FArray<TYPES::LOGVARS, 1>& a, int l1, int u1, bool keep, std::string_view label,
                   std::string_view name);

// ---------------------------------------------------------------------------
// Value lists of the script variables and the record counts of their tables.
//
// Every setter grows storage to max(m, 6c/5) when the count m it must hold
// exceeds the capacity c, and never shrinks it; a count set lower leaves the
// values above it in storage.  Resizes are reported under the caller's label
// as "vars%dat" (records) or "vars%val" (values).  String values are stored
// blank-padded to 150 characters (a longer one is refused).  Getters read storage as it is; an
// index outside the capacity reads the initial value (blank, 0, 0.0, false)
// and a setter stores nothing outside it.
void SETDIM1STRLIST(TYPES::STRLIST& table, int n, std::string_view label);
void SETDIM1INTLIST(TYPES::INTLIST& table, int n, std::string_view label);
void SETDIM1REALLIST(TYPES::REALLIST& table, int n, std::string_view label);
void SETDIM1LOGLIST(TYPES::LOGLIST& table, int n, std::string_view label);
int GETDIM1STRLIST(const TYPES::STRLIST& table);
int GETDIM1INTLIST(const TYPES::INTLIST& table);
int GETDIM1REALLIST(const TYPES::REALLIST& table);
int GETDIM1LOGLIST(const TYPES::LOGLIST& table);

void SETDIM1STRVARS(TYPES::STRVARS& var, int n, std::string_view label);
void SETDIM1INTVARS(TYPES::INTVARS& var, int n, std::string_view label);
void SETDIM1REALVARS(TYPES::REALVARS& var, int n, std::string_view label);
void SETDIM1LOGVARS(TYPES::LOGVARS& var, int n, std::string_view label);
int GETDIM1STRVARS(const TYPES::STRVARS& var);
int GETDIM1INTVARS(const TYPES::INTVARS& var);
int GETDIM1REALVARS(const TYPES::REALVARS& var);
int GETDIM1LOGVARS(const TYPES::LOGVARS& var);

// Value i := value; the count becomes max(count, i).  A string value longer
// than its 150-character field (trailing blanks aside) is refused with
// message 777 under the caller's label: nothing is stored and the result is
// false.
bool SET1STRVARS(TYPES::STRVARS& var, int i, std::string_view value, std::string_view label);
void SET1INTVARS(TYPES::INTVARS& var, int i, int value, std::string_view label);
void SET1REALVARS(TYPES::REALVARS& var, int i, float value, std::string_view label);
void SET1LOGVARS(TYPES::LOGVARS& var, int i, bool value, std::string_view label);

// Values i..j := src[0..j-i]; the count becomes max(count, j).  Nothing is
// copied when j < i; source elements beyond src's end are not read.
// The strings are refused together, as SET1STRVARS refuses one, when any
// of them is too long for its field.
bool SET11STRVARS(TYPES::STRVARS& var, int i, int j, std::span<const std::string> src, std::string_view label);
void SET11INTVARS(TYPES::INTVARS& var, int i, int j, std::span<const int> src, std::string_view label);
void SET11REALVARS(TYPES::REALVARS& var, int i, int j, std::span<const float> src, std::string_view label);
void SET11LOGVARS(TYPES::LOGVARS& var, int i, int j, std::span<const bool> src, std::string_view label);

std::string GET1STRVARS(const TYPES::STRVARS& var, int i);
int GET1INTVARS(const TYPES::INTVARS& var, int i);
float GET1REALVARS(const TYPES::REALVARS& var, int i);
bool GET1LOGVARS(const TYPES::LOGVARS& var, int i);

// Values i..j as an array indexed 1..j-i+1 (empty when j < i).
velk::FArray<std::string, 1> GET11STRVARS(const TYPES::STRVARS& var, int i, int j);
velk::FArray<int, 1> GET11INTVARS(const TYPES::INTVARS& var, int i, int j);
velk::FArray<float, 1> GET11REALVARS(const TYPES::REALVARS& var, int i, int j);
velk::FArray<bool, 1> GET11LOGVARS(const TYPES::LOGVARS& var, int i, int j);

}  // namespace ALLOC_ROUTINES

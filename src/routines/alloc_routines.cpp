// Named resize members over the one growable array; the array limits, their
// group resizers and growth rules; the memory allocation report.
#include "routines/alloc_routines.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "definitions/align2_common.h"
#include "definitions/align_common.h"
#include "definitions/atmcls_common.h"
#include "definitions/cmpcsr_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/hash_common.h"
#include "definitions/intcr_common.h"
#include "definitions/md_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mem_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model2_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/opt_common.h"
#include "definitions/pdbnam_common.h"
#include "definitions/profile_common.h"
#include "definitions/residues_constants.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "definitions/seqsearch_common.h"
#include "definitions/symmetry_common.h"
#include "definitions/top_common.h"
#include "definitions/alignment_constants.h"
#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

#include <type_traits>

namespace ALLOC_ROUTINES {

// Reports a failed resize with message 215, carrying the stage and the array name. Two stages end
// the run here. After any other stage control returns to the resizer, and the array may still have
// its old bounds. That is why the fill loops of AMAXRES and AMAXSEQ test the real bounds and not
// the limit they asked for.
void alloc_failed(int stage, std::string_view label, std::string_view name) {
  IO_ROUTINES::WRTMSG(215, label, {.I1 = stage, .S1 = name});
  // An array left without storage must never be used: end the run whatever
  // the stop threshold says.
  if (stage == ALLOC_RELEASE_FAILED || stage == ALLOC_NO_STORAGE) velk::end_run(1);
}

// These macros stamp out thin members with one lower and one upper bound per dimension, and
// resize_array does the work for each of them. They are undefined after the list below so that
// they cannot leak into the rest of the source.
#define VELK_ALLOC1(NAME, T)                                                                              \
  void NAME(velk::FArray<T, 1>& a, int l1, int u1, bool keep, std::string_view label, std::string_view name) { \
    resize_array(a, {l1}, {u1}, keep, label, name);                                                       \
  }
#define VELK_ALLOC2(NAME, T)                                                                            \
  void NAME(velk::FArray<T, 2>& a, int l1, int u1, int l2, int u2, bool keep, std::string_view label,   \
            std::string_view name) {                                                                    \
    resize_array(a, {l1, l2}, {u1, u2}, keep, label, name);                                             \
  }
#define VELK_ALLOC3(NAME, T)                                                                                   \
  void NAME(velk::FArray<T, 3>& a, int l1, int u1, int l2, int u2, int l3, int u3, bool keep,                  \
            std::string_view label, std::string_view name) {                                                   \
    resize_array(a, {l1, l2, l3}, {u1, u2, u3}, keep, label, name);                                            \
  }

// The digits in a name are not a reliable guide to the rank. ALLOC11INT is a rank 1 array of 8-bit
// integers and ALLOC22INT a rank 2 array of 16-bit integers, while ALLOC1INT and ALLOC2INT hold
// plain int.
VELK_ALLOC1(ALLOC1INT, int)
VELK_ALLOC1(ALLOC11INT, std::int8_t)
VELK_ALLOC2(ALLOC2INT, int)
VELK_ALLOC2(ALLOC22INT, std::int16_t)
VELK_ALLOC3(ALLOC3INT, int)
VELK_ALLOC1(ALLOC1REAL, float)
VELK_ALLOC2(ALLOC2REAL, float)
VELK_ALLOC3(ALLOC3REAL, float)
VELK_ALLOC1(ALLOC1REAL8, double)
VELK_ALLOC1(ALLOC1CHR, std::string)
VELK_ALLOC2(ALLOC2CHR, std::string)
VELK_ALLOC3(ALLOC3CHR, std::string)
VELK_ALLOC1(ALLOC1LOG, bool)
VELK_ALLOC2(ALLOC2LOG, bool)
VELK_ALLOC3(ALLOC3LOG, bool)

VELK_ALLOC1(ALLOC1STRVARS, TYPES::STRVARS)
VELK_ALLOC1(ALLOC1INTVARS, TYPES::INTVARS)
VELK_ALLOC1(ALLOC1REALVARS, TYPES::REALVARS)
VELK_ALLOC1(ALLOC1LOGVARS, TYPES::LOGVARS)

#undef VELK_ALLOC1
#undef VELK_ALLOC2
#undef VELK_ALLOC3

// ---------------------------------------------------------------------------
// Value lists of the script variables.

namespace {

// One field length serves the resize, the padding in stored, the blanks of initial and the length
// test of fits_field. They have to agree, because SET1STRVARS overwrites a field in place when its
// size equals LSTR.
constexpr int LSTR = TYPES_CONSTANTS::LENSTRVAL;

// Capacity of a 1-based list: its upper bound, 0 without storage.
template <typename T>
int capacity(const velk::FArray<T, 1>& a) {
  // The upper bound equals the number of elements only because these lists start at 1, as each
  // alloc_values overload below asks for.
  return a.allocated() ? a.ubound() : 0;
}

// The members that resize a value list, per element type.
void alloc_values(velk::FArray<std::string, 1>& a, int n, std::string_view label) {
  // The text length is set ahead of the resize, the same order that the group resizers follow for
  // their text arrays.
  a.set_text_length(LSTR);
  ALLOC1CHR(a, 1, n, true, label, "vars%val");
}
void alloc_values(velk::FArray<int, 1>& a, int n, std::string_view label) {
  ALLOC1INT(a, 1, n, true, label, "vars%val");
}
void alloc_values(velk::FArray<float, 1>& a, int n, std::string_view label) {
  ALLOC1REAL(a, 1, n, true, label, "vars%val");
}
void alloc_values(velk::FArray<bool, 1>& a, int n, std::string_view label) {
  ALLOC1LOG(a, 1, n, true, label, "vars%val");
}
// From here on the overloads resize tables of records and not lists of values. The element type
// picks the overload, so grow can serve both levels, and the name "vars%dat" tells them apart from
// "vars%val" in a failure message.
void alloc_values(velk::FArray<TYPES::STRVARS, 1>& a, int n, std::string_view label) {
  ALLOC1STRVARS(a, 1, n, true, label, "vars%dat");
}
void alloc_values(velk::FArray<TYPES::INTVARS, 1>& a, int n, std::string_view label) {
  ALLOC1INTVARS(a, 1, n, true, label, "vars%dat");
}
void alloc_values(velk::FArray<TYPES::REALVARS, 1>& a, int n, std::string_view label) {
  ALLOC1REALVARS(a, 1, n, true, label, "vars%dat");
}
void alloc_values(velk::FArray<TYPES::LOGVARS, 1>& a, int n, std::string_view label) {
  ALLOC1LOGVARS(a, 1, n, true, label, "vars%dat");
}

// Growth rule: nothing when m fits; else to max(m, 6c/5), keeping contents.
template <typename T>
void grow(velk::FArray<T, 1>& a, int m, std::string_view label) {
  // A fifth is added on top of the old capacity so that appending one value at a time does not
  // resize on each call. From c = 10, m = 11 gives 12 and m = 30 gives 30. Below c = 5 the fifth
  // rounds away and m decides. The product is formed in 64 bits because 6c could overflow an int.
  int c = capacity(a);
  if (m <= c) return;
  long long q = 6LL * c / 5;
  alloc_values(a, static_cast<int>(std::max<long long>(m, q)), label);
}

// The stored form of a value: strings are fields of 150 characters.
template <typename T>
T stored(const T& v) {
  return v;
}
// For a std::string argument overload resolution prefers this function to the template above, so
// set1 and set11 need no special case for text.
std::string stored(const std::string& v) { return velk::fit(v, LSTR); }

template <typename T>
T initial() {
  // This is what a reader gets for an element that has no storage: a blank field of full length
  // for text, and 0 or false for the other types.
  if constexpr (std::is_same_v<T, std::string>) return std::string(LSTR, ' ');
  else return T{};
}

template <typename T>
void set_dim_list(TYPES::VarTable<TYPES::VarRecord<T>>& t, int n, std::string_view label) {
  // Only the count follows n downwards. A smaller n lowers N while the records and their storage
  // stay, since grow does nothing when n fits.
  t.N = n;
  grow(t.DAT, n, label);
}

template <typename T>
void set_dim_vars(TYPES::VarRecord<T>& v, int n, std::string_view label) {
  // As for the tables, a smaller n lowers NVAL and leaves the old values in storage. get1 tests
  // against the capacity and not NVAL, so those values can still be read by index.
  v.NVAL = n;
  grow(v.VAL, n, label);
}

template <typename T, typename V>
void set1(TYPES::VarRecord<T>& v, int i, const V& value, std::string_view label) {
  // Writing past the end extends the list. With NVAL = 3 and capacity 3, i = 7 sets NVAL to 7 and
  // grows the storage to 7, and elements 4 to 6 are not written here. An index inside the list
  // leaves NVAL as it is.
  v.NVAL = std::max(v.NVAL, i);
  grow(v.VAL, v.NVAL, label);
  // The bounds are tested again after the growth. This drops an index below 1 and also covers a
  // resize that was refused and left the list short.
  if (i >= 1 && i <= capacity(v.VAL)) v.VAL(i) = stored(T(value));
}

template <typename T>
void set11(TYPES::VarRecord<T>& v, int i, int j, std::span<const T> src, std::string_view label) {
  // NVAL is raised to j even when src is shorter than the range. With i = 2, j = 5 and two source
  // values, elements 2 and 3 are written and the list still counts at least 5.
  v.NVAL = std::max(v.NVAL, j);
  grow(v.VAL, v.NVAL, label);
  int cap = capacity(v.VAL);
  for (int k = i; k <= j; ++k) {
    // The source position is counted from i, not from the first element that can be stored. With i
    // = 0 the first source value belongs to element 0 and is dropped, and the second goes to
    // element 1.
    std::size_t s = static_cast<std::size_t>(k - i);
    if (s >= src.size()) break;
    if (k >= 1 && k <= cap) v.VAL(k) = stored(src[s]);
  }
}

template <typename T>
T get1(const TYPES::VarRecord<T>& v, int i) {
  // The test is against the storage, not NVAL, so reading an index outside the list is allowed and
  // gives the initial value instead of an error.
  if (i >= 1 && i <= capacity(v.VAL)) return v.VAL(i);
  return initial<T>();
}

template <typename T>
velk::FArray<T, 1> get11(const TYPES::VarRecord<T>& v, int i, int j) {
  velk::FArray<T, 1> out;
  if constexpr (std::is_same_v<T, std::string>) out.set_text_length(LSTR);
  // The result is renumbered from 1 whatever i is: elements 3 to 5 come back as 1 to 3. A range
  // with j below i asks for no elements, and the loop below does not run. Positions outside the
  // stored list are filled by get1 with initial values.
  out.resize1(1, std::max(j - i + 1, 0), false);
  for (int k = i; k <= j; ++k) out(k - i + 1) = get1(v, k);
  return out;
}

}  // namespace

// The LIST forms work on a table of records (N and DAT), the VARS forms further down on the values
// of one record (NVAL and VAL). Both go through grow, so neither gives storage back.
void SETDIM1STRLIST(TYPES::STRLIST& t, int n, std::string_view label) { set_dim_list(t, n, label); }
void SETDIM1INTLIST(TYPES::INTLIST& t, int n, std::string_view label) { set_dim_list(t, n, label); }
void SETDIM1REALLIST(TYPES::REALLIST& t, int n, std::string_view label) { set_dim_list(t, n, label); }
void SETDIM1LOGLIST(TYPES::LOGLIST& t, int n, std::string_view label) { set_dim_list(t, n, label); }
// The count that was asked for is returned, which can be smaller than the storage after growth by
// a fifth or after a lowered count.
int GETDIM1STRLIST(const TYPES::STRLIST& t) { return t.N; }
int GETDIM1INTLIST(const TYPES::INTLIST& t) { return t.N; }
int GETDIM1REALLIST(const TYPES::REALLIST& t) { return t.N; }
int GETDIM1LOGLIST(const TYPES::LOGLIST& t) { return t.N; }

void SETDIM1STRVARS(TYPES::STRVARS& v, int n, std::string_view label) { set_dim_vars(v, n, label); }
void SETDIM1INTVARS(TYPES::INTVARS& v, int n, std::string_view label) { set_dim_vars(v, n, label); }
void SETDIM1REALVARS(TYPES::REALVARS& v, int n, std::string_view label) { set_dim_vars(v, n, label); }
void SETDIM1LOGVARS(TYPES::LOGVARS& v, int n, std::string_view label) { set_dim_vars(v, n, label); }
int GETDIM1STRVARS(const TYPES::STRVARS& v) { return v.NVAL; }
int GETDIM1INTVARS(const TYPES::INTVARS& v) { return v.NVAL; }
int GETDIM1REALVARS(const TYPES::REALVARS& v) { return v.NVAL; }
int GETDIM1LOGVARS(const TYPES::LOGVARS& v) { return v.NVAL; }

namespace {
// A value longer than its 150-character field is refused, never cut: a cut
// file name could name another file, even an input.  Message 777 gives the
// value's length, the field's and the variable's name.
bool fits_field(const TYPES::STRVARS& v, std::string_view value, std::string_view label) {
  // Trailing blanks do not count towards the length. A value of 200 characters whose last 50 are
  // blank passes, because storing it in the field loses nothing but blanks.
  const int n = velk::len_trim(value);
  if (n <= LSTR) return true;
  IO_ROUTINES::WRTMSG(777, label, {.I1 = n, .I2 = LSTR, .S1 = velk::trimmed(v.NAME)});
  return false;
}
}  // namespace

bool SET1STRVARS(TYPES::STRVARS& v, int i, std::string_view value, std::string_view label) {
  // The length is tested before the list is touched, so a refused value leaves NVAL, the storage
  // and the old element unchanged. The caller learns of it from the false result and message 777.
  if (!fits_field(v, value, label)) return false;
  // A list that must grow takes a copy of the value first (it may be one of
  // the list's own); otherwise the value goes into its field in place.
  if (std::max(v.NVAL, i) > capacity(v.VAL)) {
    // The temporary string matters: value is a view, and growing the list may move the text that
    // it points to. By the time set1 resizes, the copy no longer depends on the list.
    set1(v, i, std::string(value), label);
    return true;
  }
  v.NVAL = std::max(v.NVAL, i);
  // An index below 1 counts as success although nothing is stored, the same outcome that set1
  // gives for such an index.
  if (i < 1) return true;
  std::string& field = v.VAL(i);
  // A field that is already at full length can be overwritten without building a new string. Any
  // other size means that the element has not been filled as a field yet, so it is replaced by a
  // padded copy.
  if (field.size() == static_cast<std::size_t>(LSTR)) velk::assign_field(field, value);
  else field = velk::fit(value, LSTR);
  return true;
}
void SET1INTVARS(TYPES::INTVARS& v, int i, int value, std::string_view label) { set1(v, i, value, label); }
void SET1REALVARS(TYPES::REALVARS& v, int i, float value, std::string_view label) { set1(v, i, value, label); }
void SET1LOGVARS(TYPES::LOGVARS& v, int i, bool value, std::string_view label) { set1(v, i, value, label); }

bool SET11STRVARS(TYPES::STRVARS& v, int i, int j, std::span<const std::string> src, std::string_view label) {
  // Only the values that would be stored are tested, the smaller of the source size and j - i + 1.
  // They are all tested before the first is written, so a refusal halfway through the source
  // cannot leave the list partly changed.
  const std::size_t n = std::min<std::size_t>(src.size(), static_cast<std::size_t>(std::max(j - i + 1, 0)));
  for (std::size_t s = 0; s < n; ++s)
    if (!fits_field(v, src[s], label)) return false;
  set11(v, i, j, src, label);
  return true;
}
void SET11INTVARS(TYPES::INTVARS& v, int i, int j, std::span<const int> src, std::string_view label) {
  set11(v, i, j, src, label);
}
void SET11REALVARS(TYPES::REALVARS& v, int i, int j, std::span<const float> src, std::string_view label) {
  set11(v, i, j, src, label);
}
void SET11LOGVARS(TYPES::LOGVARS& v, int i, int j, std::span<const bool> src, std::string_view label) {
  set11(v, i, j, src, label);
}

// Text comes back padded with blanks to the field length, also for an element that does not exist,
// so a caller that compares or prints it has to trim it first.
std::string GET1STRVARS(const TYPES::STRVARS& v, int i) { return get1(v, i); }
int GET1INTVARS(const TYPES::INTVARS& v, int i) { return get1(v, i); }
float GET1REALVARS(const TYPES::REALVARS& v, int i) { return get1(v, i); }
bool GET1LOGVARS(const TYPES::LOGVARS& v, int i) { return get1(v, i); }

velk::FArray<std::string, 1> GET11STRVARS(const TYPES::STRVARS& v, int i, int j) { return get11(v, i, j); }
velk::FArray<int, 1> GET11INTVARS(const TYPES::INTVARS& v, int i, int j) { return get11(v, i, j); }
velk::FArray<float, 1> GET11REALVARS(const TYPES::REALVARS& v, int i, int j) { return get11(v, i, j); }
velk::FArray<bool, 1> GET11LOGVARS(const TYPES::LOGVARS& v, int i, int j) { return get11(v, i, j); }

}  // namespace ALLOC_ROUTINES

// ===========================================================================
// Array limits, group resizers and growth rules.
// ===========================================================================

namespace ALLOC_ROUTINES {

namespace {

namespace DA = DYNAMIC_ALLOCATION_COMMON;

// A size computed in 64 bits, held at 1..INT_MAX.
int clamp_size(long long v) {
  // The lower limit of 1 is as important as the upper one: these results become upper bounds of
  // arrays starting at 1, and bounds 1..0 would be refused. Zero and negative counts therefore
  // give a one-element array, and a count too large for an int becomes INT_MAX instead of wrapping
  // round.
  if (v > INT_MAX) return INT_MAX;
  return static_cast<int>(std::max(v, 1LL));
}

// f * n, at least 1.
int times(long long f, int n) { return clamp_size(f * static_cast<long long>(n)); }

// The name replaces a bare true in the calls below. The group resizers pass it throughout, so
// growing a limit is meant to carry the present contents over.
constexpr bool KEEP = true;

}  // namespace

// ---------------------------------------------------------------------------
// Derived limits.
// ---------------------------------------------------------------------------

int MAXRES2MAXATM(int n, int atom_model) {
  const long long m = n;
  // Each model has its own number of atoms per residue, and the smaller ones add a fixed reserve
  // so that short chains get some room as well. For 100 residues, model 1 gives 2000, model 4
  // gives 5 x 100 + 50 = 550 and models 5 and 8 give 4 x 100 + 200 = 600.
  switch (atom_model) {
    case 1: return clamp_size(20 * m);
    case 2: return clamp_size(16 * m);
    case 3: return clamp_size(12 * m);
    // The product is clamped before the reserve is added and the sum is clamped again. The
    // addition is done in 64 bits, so even a product held at INT_MAX cannot overflow when the
    // reserve goes on top.
    case 4: return clamp_size(static_cast<long long>(clamp_size(5 * m)) + 50);
    case 5:
    case 8: return clamp_size(static_cast<long long>(clamp_size(4 * m)) + 200);
    case 6: return clamp_size(static_cast<long long>(clamp_size(3 * m)) + 50);
    case 7: return clamp_size(static_cast<long long>(clamp_size(m)) + 50);
    case 9: return clamp_size(static_cast<long long>(clamp_size(3 * m)) + 100);
    default:
      // An unknown model is reported and its number is returned as the size. UPDATE_MAXRES_MAXATM
      // takes this result as one of several candidates in a maximum that includes the current
      // MAXATM, so it cannot lower the limit there.
      IO_ROUTINES::WRTMSG(235, "maxres2maxatm", {.I1 = atom_model});
      return atom_model;
  }
}

int MAXRES2MAXIMP(int n) { return times(5, n); }

int NATM2MPAIRS(int natm, float shell) {
  // Neighbours within the shell at protein density: 2 (shell / 1.5)**3.
  const float q = shell / 1.5f;
  // With a shell of 6 the ratio is 4 and the estimate 2 x 64 = 128 neighbours per atom. The cube
  // makes the result sensitive to the shell: doubling the shell multiplies the number of
  // neighbours by eight.
  const float kf = 2.0f * (q * q * q);
  long long k = 0;
  // Converting a float outside the range of the target integer is undefined in C++, so the size is
  // tested first. A zero or negative shell fails both tests, as does one that is not a number; k
  // then stays 0 and the final result is 1.
  if (kf >= static_cast<float>(INT_MAX)) k = INT_MAX;
  else if (kf > 0.0f) k = static_cast<long long>(kf);
  // An atom cannot have more neighbours than there are atoms, which is what limits small models.
  // For 100 atoms and a shell of 6, k falls from 128 to 100 and the result is 5000.
  k = std::min<long long>(k, natm);
  // The half is there because the pair i, j is counted once and not from both atoms. For 1000
  // atoms and 128 neighbours this gives 64000 pairs.
  return clamp_size(static_cast<long long>(natm) * k / 2);
}

int MAXATM2NBUCKETS(int n, int depth) { return clamp_size(2LL * n * depth); }
// The functions from here to MATTMOD2MGRPATM are fixed allowances per atom, per restraint or per
// type. They are starting sizes and not limits of the data: the growth rules below combine most of
// them with the use so far or the current limit.
int MAXATM2MAXBND(int n) { return times(1, n); }
int MAXATM2MAXANG(int n) { return times(2, n); }
int MAXATM2MAXDIH(int n) { return times(3, n); }
int MAXATM2MAXCNS(int n) { return times(20, n); }
int MAXATM2MAXLIC(int n) { return times(4, n); }
int MAXCNS2MPRMCNS(int n) { return times(20, n); }
int MAXCNS2MATMCNS(int n) { return times(3, n); }
int MATTMOD2MGRPATM(int n) { return times(1, n); }
// This is the number of unordered pairs of n types, with the pair of a type with itself included:
// 4 types give 4 x 5 / 2 = 10. The 64-bit product keeps a large n from overflowing before the
// clamp.
int MATTMOD2MAXACNS(int n) { return clamp_size(static_cast<long long>(n) * (static_cast<long long>(n) + 1) / 2); }

// ---------------------------------------------------------------------------
// Group resizers.
// ---------------------------------------------------------------------------

void AMAXATM(int report, int maxatm, int maxseq, int width) {
  using namespace MODEL_COMMON;
  using namespace MODEL2_COMMON;
  namespace M = MDT_DAT_COMMON;
  // The label goes along with every resize of the group and heads the report, so a failure message
  // or a report can be traced to the limit that was being changed.
  const std::string_view L = "amaxatm";
  const int nsel = MOST_CONSTANTS::NSELECT;
  // The two symmetry index lists hold up to two entries per atom, whereas the weights WGHSYM
  // further down hold one. A change of this factor must leave WGHSYM alone.
  const int two = times(2, maxatm);
  M::ATMNAMN.set_text_length(4);
  ATMNAM.set_text_length(4);
  ATM2NAM.set_text_length(4);

  // Arrays with both an atom and an entry dimension belong to two groups: AMAXSEQ resizes them as
  // well. Both routines therefore take both limits, and a caller has to pass the current value of
  // the one that is not changing, or the array would be cut in that direction.
  ALLOC2INT(M::IRESATMN, 1, maxatm, 1, maxseq, KEEP, L, "iresatmn");
  ALLOC3INT(M::INDATS2N, 1, 2, 1, maxatm, 1, maxseq, KEEP, L, "indats2n");
  // The bonded-neighbour width is the first dimension and the atom the second, so a new atom limit
  // changes the last dimension. INIALLOC and UPDATE_MAXRES_MAXATM both pass MBONDED as the width;
  // a smaller one would drop neighbours that are already listed.
  ALLOC2INT(MKILST_COMMON::IATC, 1, width, 1, maxatm, KEEP, L, "iatc");
  ALLOC1INT(MKILST_COMMON::NATC, 1, maxatm, KEEP, L, "natc");
  ALLOC1INT(IATTYP, 1, maxatm, KEEP, L, "iatttyp");
  ALLOC1INT(IRESATM, 1, maxatm, KEEP, L, "iresatm");
  ALLOC1INT(IATTA, 1, maxatm, KEEP, L, "iatta");
  ALLOC2INT(INDATS, 1, maxatm, 1, nsel, KEEP, L, "indats");
  ALLOC1INT(NATNGH, 1, maxatm, KEEP, L, "natngh");
  ALLOC1INT(KRESATM, 1, maxatm, KEEP, L, "kresatm");
  ALLOC1INT(SYMMETRY_COMMON::IATSYM1, 1, two, KEEP, L, "iatsym1");
  ALLOC1INT(SYMMETRY_COMMON::IATSYM2, 1, two, KEEP, L, "iatsym2");

  ALLOC1REAL(MD_COMMON::XMIN, 1, maxatm, KEEP, L, "xmin");
  ALLOC1REAL(MD_COMMON::YMIN, 1, maxatm, KEEP, L, "ymin");
  ALLOC1REAL(MD_COMMON::ZMIN, 1, maxatm, KEEP, L, "zmin");
  ALLOC2REAL(M::XN, 1, maxatm, 1, maxseq, KEEP, L, "xn");
  ALLOC2REAL(M::YN, 1, maxatm, 1, maxseq, KEEP, L, "yn");
  ALLOC2REAL(M::ZN, 1, maxatm, 1, maxseq, KEEP, L, "zn");
  ALLOC2REAL(M::BISON, 1, maxatm, 1, maxseq, KEEP, L, "bison");
  ALLOC1REAL(RADII, 1, maxatm, KEEP, L, "radii");
  ALLOC1REAL(CHARGE, 1, maxatm, KEEP, L, "charge");
  ALLOC1REAL(X, 1, maxatm, KEEP, L, "x");
  ALLOC1REAL(Y, 1, maxatm, KEEP, L, "y");
  ALLOC1REAL(Z, 1, maxatm, KEEP, L, "z");
  ALLOC1REAL(BISO, 1, maxatm, KEEP, L, "biso");
  ALLOC1REAL(VX, 1, maxatm, KEEP, L, "vx");
  ALLOC1REAL(VY, 1, maxatm, KEEP, L, "vy");
  ALLOC1REAL(VZ, 1, maxatm, KEEP, L, "vz");
  ALLOC1REAL(ATMACC, 1, maxatm, KEEP, L, "atmacc");
  ALLOC1REAL(X2, 1, maxatm, KEEP, L, "x2");
  ALLOC1REAL(Y2, 1, maxatm, KEEP, L, "y2");
  ALLOC1REAL(Z2, 1, maxatm, KEEP, L, "z2");
  ALLOC1REAL(CHARG2, 1, maxatm, KEEP, L, "charg2");
  ALLOC1REAL(BISO2, 1, maxatm, KEEP, L, "biso2");
  ALLOC1REAL(RADII2, 1, maxatm, KEEP, L, "radii2");
  ALLOC1REAL(OPT_COMMON::DVX, 1, maxatm, KEEP, L, "dvx");
  ALLOC1REAL(OPT_COMMON::DVY, 1, maxatm, KEEP, L, "dvy");
  ALLOC1REAL(OPT_COMMON::DVZ, 1, maxatm, KEEP, L, "dvz");
  ALLOC1REAL(SYMMETRY_COMMON::WGHSYM, 1, maxatm, KEEP, L, "wghsym");

  ALLOC2LOG(PICATM, 1, maxatm, 1, nsel, KEEP, L, "picatm");

  ALLOC2CHR(M::ATMNAMN, 1, maxatm, 1, maxseq, KEEP, L, "atmnamn");
  ALLOC1CHR(ATMNAM, 1, maxatm, KEEP, L, "atmnam");
  ALLOC1CHR(ATM2NAM, 1, maxatm, KEEP, L, "atm2nam");

  // The report comes after the last array of the group, so its sizes already show the new limit
  // throughout. A report argument of 0 lets a caller that resizes several groups print once at its
  // end.
  if (report > 0) MEM_ALLOCATED(report, L);
}

namespace {

void set_amaxres_lengths() {
  // The loop runs over pointers because an initializer list needs a single type. It can hold the
  // rank 2 arrays only; the rank 1 arrays have another type and are set one by one below.
  for (auto* a : {&ALIGN2_COMMON::CALN2, &ALIGN2_COMMON::CCALN2, &ALIGN_COMMON::CALN, &ALIGN_COMMON::CCALN,
                  &MDT_DAT_COMMON::CHAINN})
    a->set_text_length(1);
  MODEL_COMMON::CHAIN.set_text_length(1);
  MODEL2_COMMON::CHAIN2.set_text_length(1);
  MDT_DAT_COMMON::RESNUMN.set_text_length(5);
  MODEL_COMMON::RESNUM.set_text_length(5);
  MODEL2_COMMON::RES2NUM.set_text_length(5);
  MDT_DAT_COMMON::RESNAMN.set_text_length(4);
  MODEL_COMMON::RESNAM.set_text_length(4);
  MODEL2_COMMON::RES2NAM.set_text_length(4);
}

void set_amaxseq_lengths() {
  ALIGN2_COMMON::ALNCHN2.set_text_length(1);
  ALIGN_COMMON::ALNCHN.set_text_length(1);
  MEM_COMMON::MEMALNCHN.set_text_length(1);
  ALIGN2_COMMON::RANGE2.set_text_length(5);
  ALIGN_COMMON::RANGE.set_text_length(5);
  MEM_COMMON::MEMRANGE.set_text_length(5);
  // Descriptive texts of the entries share a length of 80. They are listed by pointer since the
  // arrays are all of rank 1 and text.
  for (auto* a : {&ALIGN2_COMMON::PROTTYP2, &ALIGN2_COMMON::SOURCE2, &ALIGN2_COMMON::NAME2, &ALIGN_COMMON::PROTTYP,
                  &ALIGN_COMMON::SOURCE, &ALIGN_COMMON::NAME})
    a->set_text_length(80);
  ALIGN2_COMMON::SEGIDN2.set_text_length(20);
  ALIGN_COMMON::SEGIDN.set_text_length(20);
  // This length, like the 5 of the ranges above, has to stay in step with the marker strings at
  // the end of AMAXSEQ, which are fitted to 256 and 5 characters before they are stored as keys.
  ALIGN_COMMON::ATMFULL.set_text_length(256);
  MEM_COMMON::MEMATMFULL.set_text_length(256);
  MEM_COMMON::MEMACCSET.set_text_length(40);
  // The arrays of the other groups that also have an entry dimension.
  MDT_DAT_COMMON::ATMNAMN.set_text_length(4);
  // AMAXSEQ also resizes the residue arrays that have an entry dimension, so their text lengths
  // must be in place for it too and not just for AMAXRES.
  set_amaxres_lengths();
}

}  // namespace

void AMAXRES(int report, int maxres, int maxseq, int ndih, int nprof, int nneigh) {
  using namespace ALIGN_COMMON;
  using namespace ALIGN2_COMMON;
  namespace M = MDT_DAT_COMMON;
  const std::string_view L = "amaxres";
  const int nsel = MOST_CONSTANTS::NSELECT;
  // The text lengths are set on every call, which makes the routine independent of whether AMAXSEQ
  // has run before it.
  set_amaxres_lengths();
  // Positions above the old length become gaps once CALN has grown.
  const int old_hi = CALN.allocated() ? CALN.ubound(1) : 0;

  ALLOC2INT(IALN2, 1, maxres, 1, maxseq, KEEP, L, "ialn2");
  ALLOC2INT(IRESTYPN2, 1, maxres, 1, maxseq, KEEP, L, "irestypn2");
  ALLOC2INT(INVALN2, 1, maxres, 1, maxseq, KEEP, L, "invaln2");
  ALLOC2INT(IALN, 1, maxres, 1, maxseq, KEEP, L, "ialn");
  ALLOC2INT(IRESTYPN, 1, maxres, 1, maxseq, KEEP, L, "irestypn");
  ALLOC2INT(INVALN, 1, maxres, 1, maxseq, KEEP, L, "invaln");
  ALLOC2INT(M::IATMR1N, 1, maxres, 1, maxseq, KEEP, L, "iatmrln");
  ALLOC2INT(M::ISSTRUC, 1, maxres, 1, maxseq, KEEP, L, "isstruc");
  ALLOC2INT(M::NEIGH, 1, maxres, 1, maxseq, KEEP, L, "neigh");
  ALLOC2INT(M::IMNCHW, 1, maxres, 1, maxseq, KEEP, L, "imnchw");
  ALLOC2INT(M::IDSTA1, 1, maxres, 1, maxseq, KEEP, L, "idsta1");
  ALLOC2INT(M::IDSTA2, 1, maxres, 1, maxseq, KEEP, L, "idsta2");
  // The last dimension is the entry and the middle one the dihedral type. The widths ndih, nprof
  // and nneigh come from the caller, and those in INIALLOC, UPDATE_MAXRES_MAXATM and GROW_MAXRES
  // are the same constants, so that a resize changes the residue direction alone.
  ALLOC3INT(M::IDIH, 1, maxres, 1, ndih, 1, maxseq, KEEP, L, "idih");
  ALLOC3INT(M::IDIHC, 1, maxres, 1, ndih, 1, maxseq, KEEP, L, "idihc");
  ALLOC3INT(M::INEIGH, 1, nneigh, 1, maxres, 1, maxseq, KEEP, L, "ineigh");
  ALLOC1INT(MODEL_COMMON::IATMR1, 1, maxres, KEEP, L, "iatmr1");
  ALLOC1INT(MODEL_COMMON::IRESTYP, 1, maxres, KEEP, L, "irestyp");
  ALLOC3INT(MODEL_COMMON::IDIHRES, 1, 4, 1, ndih, 1, maxres, KEEP, L, "idihres");
  ALLOC1INT(MODEL2_COMMON::KATMR1, 1, maxres, KEEP, L, "katmr1");
  ALLOC1INT(MODEL2_COMMON::KRESTYP, 1, maxres, KEEP, L, "krestyp");

  ALLOC2REAL(PROF, 1, maxres, 1, nprof, KEEP, L, "prof");
  // No command fills the square position table (align2d and zalign keep gap
  // tables of the size they need), so it keeps its start size instead of
  // growing with the square of MAXRES: a long alignment must not fail on it.
  ALLOC2REAL(GAPDST, 0, 2, 0, 2, KEEP, L, "gapdst");
  ALLOC3REAL(M::DIH, 1, maxres, 1, ndih, 1, maxseq, KEEP, L, "dih");
  ALLOC2REAL(M::ACC, 1, maxres, 1, maxseq, KEEP, L, "acc");
  ALLOC2REAL(M::CURVN, 1, maxres, 1, maxseq, KEEP, L, "curvn");
  ALLOC1REAL(ALNACC, 1, maxres, KEEP, L, "alnacc");

  ALLOC2LOG(MODEL_COMMON::PICRES, 1, maxres, 1, nsel, KEEP, L, "picres");

  ALLOC2CHR(CALN2, 1, maxres, 1, maxseq, KEEP, L, "caln2");
  ALLOC2CHR(CCALN2, 1, maxres, 1, maxseq, KEEP, L, "ccaln2");
  // The old length was read before this resize and the gap fill follows it. Reading it afterwards
  // would give the new bound and leave nothing to fill. With 100 positions grown to 150, positions
  // 101 to 150 become gaps. Of the text tables just CALN gets this fill, not CCALN or the second
  // alignment.
  ALLOC2CHR(CALN, 1, maxres, 1, maxseq, KEEP, L, "caln");
  ALLOC2CHR(CCALN, 1, maxres, 1, maxseq, KEEP, L, "ccaln");
  ALLOC2CHR(M::CHAINN, 1, maxres, 1, maxseq, KEEP, L, "chainn");
  ALLOC1CHR(MODEL_COMMON::CHAIN, 1, maxres, KEEP, L, "chain");
  ALLOC1CHR(MODEL2_COMMON::CHAIN2, 1, maxres, KEEP, L, "chain2");
  ALLOC2CHR(M::RESNUMN, 1, maxres, 1, maxseq, KEEP, L, "resnumn");
  ALLOC1CHR(MODEL_COMMON::RESNUM, 1, maxres, KEEP, L, "resnum");
  ALLOC1CHR(MODEL2_COMMON::RES2NUM, 1, maxres, KEEP, L, "res2num");
  ALLOC2CHR(M::RESNAMN, 1, maxres, 1, maxseq, KEEP, L, "resnamn");
  ALLOC1CHR(MODEL_COMMON::RESNAM, 1, maxres, KEEP, L, "resnam");
  ALLOC1CHR(MODEL2_COMMON::RES2NAM, 1, maxres, KEEP, L, "res2nam");

  // Fill rule: new positions of the alignment are gaps in every entry.  The
  // loops stay within the storage the array has (a refused resize leaves
  // the old bounds when the run goes on).
  if (CALN.allocated())
    for (int j = 1; j <= std::min(maxseq, CALN.ubound(2)); ++j)
      for (int i = old_hi + 1; i <= std::min(maxres, CALN.ubound(1)); ++i) CALN(i, j) = '-';

  if (report > 0) MEM_ALLOCATED(report, L);
}

void AMAXSEQ(int report, int maxseq, int maxres, int maxatm) {
  using namespace ALIGN_COMMON;
  using namespace ALIGN2_COMMON;
  namespace M = MDT_DAT_COMMON;
  namespace MEM = MEM_COMMON;
  // AMAXSEQ repeats many resizes of AMAXATM and AMAXRES because their arrays also have an entry
  // dimension. An array with that dimension added to one of those two belongs here as well, with
  // the same bounds, or its entry direction will not follow MAXSEQ.
  const std::string_view L = "amaxseq";
  // These fixed widths must be the ones that the callers of AMAXRES pass. Both routines resize
  // DIH, IDIH, IDIHC and INEIGH, and a different width here would change the shape of those
  // tables.
  const int ndih = RESIDUES_CONSTANTS::MDIHTYP;
  const int nneigh = RESIDUES_CONSTANTS::MNEIGH;
  const int nseg = MOST_CONSTANTS::MAXSEG;
  const int nkind = MOST_CONSTANTS::MMEMKIND;
  set_amaxseq_lengths();
  // Entries above the old count get marker keys once the keys have grown.
  const int old_hi = MEM::MEMRANGE.allocated() ? MEM::MEMRANGE.ubound(3) : 0;

  // Per-atom arrays of the template structures.
  ALLOC2INT(M::IRESATMN, 1, maxatm, 1, maxseq, KEEP, L, "iresatmn");
  ALLOC3INT(M::INDATS2N, 1, 2, 1, maxatm, 1, maxseq, KEEP, L, "indats2n");
  ALLOC2REAL(M::XN, 1, maxatm, 1, maxseq, KEEP, L, "xn");
  ALLOC2REAL(M::YN, 1, maxatm, 1, maxseq, KEEP, L, "yn");
  ALLOC2REAL(M::ZN, 1, maxatm, 1, maxseq, KEEP, L, "zn");
  ALLOC2REAL(M::BISON, 1, maxatm, 1, maxseq, KEEP, L, "bison");
  ALLOC2CHR(M::ATMNAMN, 1, maxatm, 1, maxseq, KEEP, L, "atmnamn");

  // Per-position and per-residue arrays of the entries.
  ALLOC2INT(IALN2, 1, maxres, 1, maxseq, KEEP, L, "ialn2");
  ALLOC2INT(IRESTYPN2, 1, maxres, 1, maxseq, KEEP, L, "irestypn2");
  ALLOC2INT(INVALN2, 1, maxres, 1, maxseq, KEEP, L, "invaln2");
  ALLOC2INT(IALN, 1, maxres, 1, maxseq, KEEP, L, "ialn");
  ALLOC2INT(IRESTYPN, 1, maxres, 1, maxseq, KEEP, L, "irestypn");
  ALLOC2INT(INVALN, 1, maxres, 1, maxseq, KEEP, L, "invaln");
  ALLOC2INT(M::IATMR1N, 1, maxres, 1, maxseq, KEEP, L, "iatmr1n");
  ALLOC2INT(M::ISSTRUC, 1, maxres, 1, maxseq, KEEP, L, "isstruc");
  ALLOC2INT(M::NEIGH, 1, maxres, 1, maxseq, KEEP, L, "neigh");
  ALLOC2INT(M::IMNCHW, 1, maxres, 1, maxseq, KEEP, L, "imnchw");
  ALLOC2INT(M::IDSTA1, 1, maxres, 1, maxseq, KEEP, L, "idsta1");
  ALLOC2INT(M::IDSTA2, 1, maxres, 1, maxseq, KEEP, L, "idsta2");
  ALLOC3INT(M::IDIH, 1, maxres, 1, ndih, 1, maxseq, KEEP, L, "idih");
  ALLOC3INT(M::IDIHC, 1, maxres, 1, ndih, 1, maxseq, KEEP, L, "idihc");
  ALLOC3INT(M::INEIGH, 1, nneigh, 1, maxres, 1, maxseq, KEEP, L, "ineigh");
  ALLOC3REAL(M::DIH, 1, maxres, 1, ndih, 1, maxseq, KEEP, L, "dih");
  ALLOC2REAL(M::ACC, 1, maxres, 1, maxseq, KEEP, L, "acc");
  ALLOC2REAL(M::CURVN, 1, maxres, 1, maxseq, KEEP, L, "curvn");
  ALLOC2CHR(CALN2, 1, maxres, 1, maxseq, KEEP, L, "caln2");
  ALLOC2CHR(CCALN2, 1, maxres, 1, maxseq, KEEP, L, "ccaln2");
  ALLOC2CHR(CALN, 1, maxres, 1, maxseq, KEEP, L, "caln");
  ALLOC2CHR(CCALN, 1, maxres, 1, maxseq, KEEP, L, "ccaln");
  ALLOC2CHR(M::CHAINN, 1, maxres, 1, maxseq, KEEP, L, "chainn");
  ALLOC2CHR(M::RESNUMN, 1, maxres, 1, maxseq, KEEP, L, "resnumn");
  ALLOC2CHR(M::RESNAMN, 1, maxres, 1, maxseq, KEEP, L, "resnamn");

  // Per-entry arrays.
  ALLOC1INT(NRESN2, 1, maxseq, KEEP, L, "nresn2");
  ALLOC1INT(NSEGMN2, 1, maxseq, KEEP, L, "nsegmn2");
  ALLOC1INT(NRESN, 1, maxseq, KEEP, L, "nresn");
  ALLOC1INT(NSEGMN, 1, maxseq, KEEP, L, "nsegmn");
  ALLOC1INT(M::NATMN, 1, maxseq, KEEP, L, "natmn");
  ALLOC1INT(M::IRESOL, 1, maxseq, KEEP, L, "iresol");
  ALLOC1INT(M::IACONT, 1, maxseq, KEEP, L, "iacont");
  ALLOC2INT(IRESS1N2, 1, nseg, 1, maxseq, KEEP, L, "iress1n2");
  ALLOC2INT(IRESS2N2, 1, nseg, 1, maxseq, KEEP, L, "iress2n2");
  ALLOC2INT(IRESS1N, 1, nseg, 1, maxseq, KEEP, L, "iress1n");
  ALLOC2INT(IRESS2N, 1, nseg, 1, maxseq, KEEP, L, "iress2n");
  // The two similarity tables, this one and FRACTGLSIM, are square in the number of entries. 1000
  // entries take a million elements in each, so they and not the per-entry lists decide the memory
  // cost when there are many entries but short sequences.
  ALLOC2INT(M::IGLBSIM, 1, maxseq, 1, maxseq, KEEP, L, "iglbsim");
  ALLOC1REAL(RESOL2, 1, maxseq, KEEP, L, "resol2");
  ALLOC1REAL(RFACTR2, 1, maxseq, KEEP, L, "rfactr2");
  ALLOC1REAL(RESOL, 1, maxseq, KEEP, L, "resol");
  ALLOC1REAL(RFACTR, 1, maxseq, KEEP, L, "rfactr");
  ALLOC2REAL(CMPCSR_COMMON::VAR, 1, maxseq, 1, ALIGNMENT_CONSTANTS::MVAR, KEEP, L, "var");
  ALLOC2REAL(CMPCSR_COMMON::PDF, 1, maxseq, 1, ALIGNMENT_CONSTANTS::MPDF, KEEP, L, "pdf");
  ALLOC2REAL(M::FRACTGLSIM, 1, maxseq, 1, maxseq, KEEP, L, "fractglsim");
  ALLOC1LOG(CODEIN, 1, maxseq, KEEP, L, "codein");
  ALLOC1LOG(CODEIN2, 1, maxseq, KEEP, L, "codein2");
  ALLOC1LOG(M::ACCEPTS, 1, maxseq, KEEP, L, "accepts");
  ALLOC2CHR(ALNCHN2, 1, 2, 1, maxseq, KEEP, L, "alnchn2");
  ALLOC2CHR(ALNCHN, 1, 2, 1, maxseq, KEEP, L, "alnchn");
  ALLOC3CHR(MEM::MEMALNCHN, 1, 2, 1, nkind, 1, maxseq, KEEP, L, "memalnchn");
  ALLOC2CHR(RANGE2, 1, 2, 1, maxseq, KEEP, L, "range2");
  ALLOC2CHR(RANGE, 1, 2, 1, maxseq, KEEP, L, "range");
  ALLOC3CHR(MEM::MEMRANGE, 1, 2, 1, nkind, 1, maxseq, KEEP, L, "memrange");
  ALLOC1CHR(PROTTYP2, 1, maxseq, KEEP, L, "prottyp2");
  ALLOC1CHR(SOURCE2, 1, maxseq, KEEP, L, "source2");
  ALLOC1CHR(NAME2, 1, maxseq, KEEP, L, "name2");
  ALLOC1CHR(PROTTYP, 1, maxseq, KEEP, L, "prottyp");
  ALLOC1CHR(SOURCE, 1, maxseq, KEEP, L, "source");
  ALLOC1CHR(NAME, 1, maxseq, KEEP, L, "name");
  ALLOC2CHR(SEGIDN2, 1, nseg, 1, maxseq, KEEP, L, "seqidn2");
  ALLOC2CHR(SEGIDN, 1, nseg, 1, maxseq, KEEP, L, "segidn");
  ALLOC1CHR(ATMFULL, 1, maxseq, KEEP, L, "atmfull");
  ALLOC2CHR(MEM::MEMATMFULL, 1, nkind, 1, maxseq, KEEP, L, "mematmfull");
  ALLOC1CHR(MEM::MEMACCSET, 1, maxseq, KEEP, L, "memaccset");

  // Fill rule: new entries get keys that match no real atom file, range or
  // chain, so no structure data count as already computed for them.
  const std::string range_marker = velk::fit("12@", 5);
  // Padding the markers to the text length of their arrays gives keys of the same form as real
  // ones, so that a comparison over the whole field sees a difference in the text and not in the
  // length.
  const std::string file_marker = velk::fit("56@", 256);
  // The three key arrays are resized separately, so the fill stops at the smallest entry bound
  // among them. If one of them has no storage its bound counts as 0 and the loop does not run.
  const int last = std::min({maxseq, MEM::MEMRANGE.allocated() ? MEM::MEMRANGE.ubound(3) : 0,
                             MEM::MEMALNCHN.allocated() ? MEM::MEMALNCHN.ubound(3) : 0,
                             MEM::MEMATMFULL.allocated() ? MEM::MEMATMFULL.ubound(2) : 0});
  // Keys of the old entries are left alone, because their structure data are still valid. Growing
  // from 10 to 12 entries marks 11 and 12, for all kinds and for both ends of the range. When the
  // table shrinks or keeps its size the loop is empty.
  for (int j = old_hi + 1; j <= last; ++j)
    for (int k = 1; k <= nkind; ++k) {
      for (int e = 1; e <= 2; ++e) {
        MEM::MEMRANGE(e, k, j) = range_marker;
        MEM::MEMALNCHN(e, k, j) = '#';
      }
      MEM::MEMATMFULL(k, j) = file_marker;
    }

  if (report > 0) MEM_ALLOCATED(report, L);
}

void AMAXLIC(int report, int maxlic, velk::FArray<int, 1>& IAR, velk::FArray<int, 1>& JAR,
             velk::FArray<int, 1>& KAR, velk::FArray<int, 1>& LAR, velk::FArray<float, 1>& B1IC,
             velk::FArray<float, 1>& B2IC, velk::FArray<float, 1>& T1IC, velk::FArray<float, 1>& T2IC,
             velk::FArray<float, 1>& PIC, velk::FArray<bool, 1>& TAR) {
  // All ten arrays get one length. The five real arrays have the same type, and so do the four
  // index arrays, so two arguments in the wrong order would compile. Callers have to keep the
  // order of the parameter list, where B2IC comes before T1IC.
  const std::string_view L = "amaxlic";
  ALLOC1INT(IAR, 1, maxlic, KEEP, L, "iar");
  ALLOC1INT(JAR, 1, maxlic, KEEP, L, "jar");
  ALLOC1INT(KAR, 1, maxlic, KEEP, L, "kar");
  ALLOC1INT(LAR, 1, maxlic, KEEP, L, "lar");
  ALLOC1REAL(B1IC, 1, maxlic, KEEP, L, "b1ic");
  ALLOC1REAL(B2IC, 1, maxlic, KEEP, L, "b2ic");
  ALLOC1REAL(T1IC, 1, maxlic, KEEP, L, "t1ic");
  ALLOC1REAL(T2IC, 1, maxlic, KEEP, L, "t2ic");
  ALLOC1REAL(PIC, 1, maxlic, KEEP, L, "pic");
  ALLOC1LOG(TAR, 1, maxlic, KEEP, L, "tar");
  if (report > 0) MEM_ALLOCATED(report, L);
}

namespace {
// A covalent list of n-atom entries: (natoms, limit).
void resize_list(int report, int natoms, int limit, velk::FArray<int, 2>& a, std::string_view label,
                 std::string_view name) {
  // The atoms of an entry are the first dimension and the entry the last, so that a(1..natoms, e)
  // is entry e and a new limit changes only the number of entries.
  ALLOC2INT(a, 1, natoms, 1, limit, KEEP, label, name);
  if (report > 0) MEM_ALLOCATED(report, label);
}
}  // namespace

// The first number passed on is the atoms per entry: 2 for a bond, 3 for an angle, 4 for dihedrals
// and impropers, and again 2 for the pairs. The limit itself is stored by the caller; these
// members change the array alone.
void AMAXBND(int report, int maxbnd, velk::FArray<int, 2>& IATB) { resize_list(report, 2, maxbnd, IATB, "amaxbnd", "iatb"); }
void AMAXANG(int report, int maxang, velk::FArray<int, 2>& IATA) { resize_list(report, 3, maxang, IATA, "amaxang", "iata"); }
void AMAXDIH(int report, int maxdih, velk::FArray<int, 2>& IATD) { resize_list(report, 4, maxdih, IATD, "amaxdih", "iatd"); }
void AMAXIMP(int report, int maximp, velk::FArray<int, 2>& IATI) { resize_list(report, 4, maximp, IATI, "amaximp", "iati"); }
void AMPAIRS(int report, int mpairs, velk::FArray<int, 2>& IAPAIRS) {
  resize_list(report, 2, mpairs, IAPAIRS, "ampairs", "ampairs");
}

void AMAXCNS(int report, int maxcns, int width, velk::FArray<int, 2>& ITCSR, velk::FArray<int, 1>& IATM,
             velk::FArray<int, 1>& IPCSR, velk::FArray<int, 1>& INDCSR) {
  // One slot per restraint is given to the four arrays of this group. The atom indices and
  // parameters are not here: a restraint may have any number of them, so INDATM and PCSR are
  // single running lists with limits of their own, resized by AMATMCNS and AMPRMCNS.
  const std::string_view L = "amaxcns";
  ALLOC2INT(ITCSR, 1, width, 1, maxcns, KEEP, L, "itcsr");
  ALLOC1INT(IATM, 1, maxcns, KEEP, L, "iatm");
  ALLOC1INT(IPCSR, 1, maxcns, KEEP, L, "ipcsr");
  ALLOC1INT(INDCSR, 1, maxcns, KEEP, L, "indcsr");
  if (report > 0) MEM_ALLOCATED(report, L);
}

void AMATMCNS(int report, int matmcns, velk::FArray<int, 1>& INDATM) {
  ALLOC1INT(INDATM, 1, matmcns, KEEP, "amatmcns", "indatm");
  if (report > 0) MEM_ALLOCATED(report, "amatmcns");
}

void AMPRMCNS(int report, int mprmcns, velk::FArray<float, 1>& PCSR) {
  ALLOC1REAL(PCSR, 1, mprmcns, KEEP, "amprmcns", "pcsr");
  if (report > 0) MEM_ALLOCATED(report, "amprmcns");
}

void AMAXACNS(int report, int maxacns, int width, velk::FArray<int, 2>& ITACSR, velk::FArray<int, 1>& IATT,
              velk::FArray<int, 1>& IPACSR) {
  // The layout repeats that of the restraints on single atoms: fixed-size data per entry here, and
  // the running lists INDATT and PACSR in separate resizers with their own limits.
  const std::string_view L = "amaxacns";
  ALLOC2INT(ITACSR, 1, width, 1, maxacns, KEEP, L, "itacsr");
  ALLOC1INT(IATT, 1, maxacns, KEEP, L, "iatt");
  ALLOC1INT(IPACSR, 1, maxacns, KEEP, L, "ipacsr");
  if (report > 0) MEM_ALLOCATED(report, L);
}

void AMATTACNS(int report, int mattacns, velk::FArray<int, 1>& INDATT) {
  ALLOC1INT(INDATT, 1, mattacns, KEEP, "amattacns", "indatt");
  if (report > 0) MEM_ALLOCATED(report, "amattacns");
}

void AMPRMACNS(int report, int mprmacns, velk::FArray<float, 1>& PACSR) {
  ALLOC1REAL(PACSR, 1, mprmacns, KEEP, "amprmacns", "pacsr");
  if (report > 0) MEM_ALLOCATED(report, "amprmacns");
}

void ANBUCKETS(int report, int nbuckets, int depth, velk::FArray<int, 1>& IENTRY, velk::FArray<int, 1>& JENTRY,
               velk::FArray<int, 1>& NENTRIES, int& mijentry) {
  const std::string_view L = "anbuckets";
  // The length of the two entry lists follows from the other two arguments and is handed back, so
  // that the caller's record of it cannot drift from the storage. With a depth of 10, 800 buckets
  // give 8000 entries. The product is formed in 64 bits and held at INT_MAX.
  mijentry = clamp_size(static_cast<long long>(depth) * nbuckets);
  ALLOC1INT(IENTRY, 1, mijentry, KEEP, L, "ientry");
  ALLOC1INT(JENTRY, 1, mijentry, KEEP, L, "jentry");
  // The counts take one element per bucket, in contrast to the entry lists above, which take depth
  // elements per bucket.
  ALLOC1INT(NENTRIES, 1, nbuckets, KEEP, L, "nentries");
  if (report > 0) MEM_ALLOCATED(report, L);
}

void AMGRPATM(int report, int mgrpatm, velk::FArray<int, 1>& IATTMOD, velk::FArray<int, 2>& IARSR2,
              velk::FArray<int, 1>& IARSR, velk::FArray<std::string, 1>& GRPATM) {
  const std::string_view L = "amgrpatm";
  GRPATM.set_text_length(5);
  ALLOC1INT(IATTMOD, 1, mgrpatm, KEEP, L, "iattmod");
  // The table is square in the number of groups, so its memory grows with the square of the limit:
  // 100 groups take 10000 elements, 200 take 40000.
  ALLOC2INT(IARSR2, 1, mgrpatm, 1, mgrpatm, KEEP, L, "iarsr2");
  ALLOC1INT(IARSR, 1, mgrpatm, KEEP, L, "iarsr");
  ALLOC1CHR(GRPATM, 1, mgrpatm, KEEP, L, "grpatm");
  if (report > 0) MEM_ALLOCATED(report, L);
}

void AMATTMOD(int report, int mattmod, velk::FArray<int, 1>& IATMGRP, velk::FArray<std::string, 1>& ATTMOD) {
  const std::string_view L = "amattmod";
  // The member names have nine characters here against five for the group names in AMGRPATM, so
  // the two text arrays are not interchangeable.
  ATTMOD.set_text_length(9);
  ALLOC1INT(IATMGRP, 1, mattmod, KEEP, L, "iatmgrp");
  ALLOC1CHR(ATTMOD, 1, mattmod, KEEP, L, "attmod");
  if (report > 0) MEM_ALLOCATED(report, L);
}

void AMAXCHN(int report, int maxchn, velk::FArray<int, 1>& ISEQDB, velk::FArray<int, 1>& NSEQDB,
             velk::FArray<float, 1>& RESOLDB, velk::FArray<std::string, 1>& PROTTYPDB) {
  const std::string_view L = "amaxchn";
  PROTTYPDB.set_text_length(1);
  ALLOC1INT(ISEQDB, 1, maxchn, KEEP, L, "iseqdb");
  ALLOC1INT(NSEQDB, 1, maxchn, KEEP, L, "nseqdb");
  ALLOC1REAL(RESOLDB, 1, maxchn, KEEP, L, "resoldb");
  ALLOC1CHR(PROTTYPDB, 1, maxchn, KEEP, L, "prottypdb");
  if (report > 0) MEM_ALLOCATED(report, L);
}

void AMRESDB(int report, int mresdb, velk::FArray<std::int8_t, 1>& SEQDB) {
  // The store is written whole by the read that sized it.
  SEQDB.set_dense(true);
  // The residues of the database are single bytes, a quarter of the size of an int, which matters
  // because there is one element for each residue of all chains together.
  ALLOC11INT(SEQDB, 1, mresdb, KEEP, "amresdb", "seqdb");
  if (report > 0) MEM_ALLOCATED(report, "amresdb");
}

void AMAXPROFILE(int report, int positions, int sequences, velk::FArray<int, 1>& IPROFILE,
                 velk::FArray<int, 2>& PROFILE, velk::FArray<std::string, 1>& CODE_PROFILE,
                 velk::FArray<std::string, 1>& PROTTYP_PROFILE, velk::FArray<int, 1>& ITER_PROFILE,
                 velk::FArray<int, 1>& I1RES_PROFILE, velk::FArray<int, 1>& I2RES_PROFILE,
                 velk::FArray<int, 1>& J1RES_PROFILE, velk::FArray<int, 1>& J2RES_PROFILE,
                 velk::FArray<int, 1>& NEQV_PROFILE, velk::FArray<int, 1>& NRES_PROFILE,
                 velk::FArray<float, 1>& FID_PROFILE, velk::FArray<double, 1>& EVALUE_PROFILE) {
  const std::string_view L = "amaxprofile";
  ALLOC1INT(IPROFILE, 1, sequences, KEEP, L, "iprofile");
  // Only this table depends on the alignment length; the other arrays have one element per
  // sequence. The text lengths of CODE_PROFILE and PROTTYP_PROFILE are not set here, in contrast
  // to the text arrays of the other groups, so they stay as the caller has them.
  ALLOC2INT(PROFILE, 1, positions, 1, sequences, KEEP, L, "profile");
  ALLOC1CHR(CODE_PROFILE, 1, sequences, KEEP, L, "code_profile");
  ALLOC1CHR(PROTTYP_PROFILE, 1, sequences, KEEP, L, "prottyp_profile");
  ALLOC1INT(ITER_PROFILE, 1, sequences, KEEP, L, "iter_profile");
  ALLOC1INT(I1RES_PROFILE, 1, sequences, KEEP, L, "i1res_profile");
  ALLOC1INT(I2RES_PROFILE, 1, sequences, KEEP, L, "i2res_profile");
  ALLOC1INT(J1RES_PROFILE, 1, sequences, KEEP, L, "j1res_profile");
  ALLOC1INT(J2RES_PROFILE, 1, sequences, KEEP, L, "j2res_profile");
  ALLOC1INT(NEQV_PROFILE, 1, sequences, KEEP, L, "neqv_profile");
  ALLOC1INT(NRES_PROFILE, 1, sequences, KEEP, L, "nres_profile");
  ALLOC1REAL(FID_PROFILE, 1, sequences, KEEP, L, "fid_profile");
  ALLOC1REAL8(EVALUE_PROFILE, 1, sequences, KEEP, L, "evalue_profile");
  if (report > 0) MEM_ALLOCATED(report, L);
}

// ---------------------------------------------------------------------------
// Start-up.
// ---------------------------------------------------------------------------

namespace {

// Releases every growable array of the shared modules; with keep_db_lists
// the per-chain resolution and kind lists of the sequence database stay.
void release_shared_arrays(bool keep_db_lists) {
  // A pack with a fold over the comma operator lets one call take arrays of different element
  // types and ranks. An array that is missing from the lists below keeps its storage through both
  // NULALLOC and DEALLOC, so a new shared array has to be added here.
  auto release = [](auto&... arrays) { (arrays.release(), ...); };
  {
    using namespace MODEL_COMMON;
    release(X, Y, Z, VX, VY, VZ, BISO, CHARGE, RADII, ATMACC, ATMNAM, IATTYP, IATTA, IRESATM, NATNGH, INDATS, PICATM,
            RESNUM, RESNAM, CHAIN, IRESTYP, IATMR1, PICRES, IDIHRES);
  }
  {
    using namespace MODEL2_COMMON;
    release(X2, Y2, Z2, BISO2, CHARG2, RADII2, ATM2NAM, KRESATM, RES2NUM, RES2NAM, CHAIN2, KRESTYP, KATMR1);
  }
  {
    using namespace MKILST_COMMON;
    release(IATB, IATA, IATD, IATI, NATC, IATC);
  }
  {
    using namespace INTCR_COMMON;
    release(IAR, JAR, KAR, LAR, TAR, B1IC, T1IC, PIC, T2IC, B2IC);
  }
  release(SYMMETRY_COMMON::IATSYM1, SYMMETRY_COMMON::IATSYM2, SYMMETRY_COMMON::WGHSYM);
  release(MD_COMMON::XMIN, MD_COMMON::YMIN, MD_COMMON::ZMIN);
  {
    using namespace ALIGN_COMMON;
    release(CODEIN, NAME, PROTTYP, SOURCE, ATMFULL, RANGE, ALNCHN, RESOL, RFACTR, NRESN, NSEGMN, SEGIDN, IRESS1N,
            IRESS2N, IALN, INVALN, IRESTYPN, CALN, CCALN, PROF, ALNACC, GAPDST);
  }
  {
    using namespace ALIGN2_COMMON;
    release(CODEIN2, NAME2, PROTTYP2, SOURCE2, RANGE2, ALNCHN2, RESOL2, RFACTR2, NRESN2, NSEGMN2, SEGIDN2, IRESS1N2,
            IRESS2N2, IALN2, INVALN2, IRESTYPN2, CALN2, CCALN2);
  }
  {
    using namespace MDT_DAT_COMMON;
    release(NATMN, IRESOL, IACONT, ACCEPTS, XN, YN, ZN, BISON, ATMNAMN, IRESATMN, INDATS2N, RESNUMN, RESNAMN, CHAINN,
            IATMR1N, ACC, NEIGH, INEIGH, DIH, IDIH, IDIHC, ISSTRUC, IMNCHW, CURVN, IDSTA1, IDSTA2, IGLBSIM,
            FRACTGLSIM);
  }
  release(CMPCSR_COMMON::VAR, CMPCSR_COMMON::PDF);
  release(MEM_COMMON::MEMRANGE, MEM_COMMON::MEMALNCHN, MEM_COMMON::MEMATMFULL, MEM_COMMON::MEMACCSET);
  {
    using namespace RESTR_COMMON;
    release(ITCSR, IATM, INDATM, IPCSR, PCSR, INDCSR, ITACSR, IATT, INDATT, IPACSR, PACSR, IARSR, IARSR2, IAPAIRS);
  }
  release(HASH_COMMON::NENTRIES, HASH_COMMON::IENTRY, HASH_COMMON::JENTRY);
  release(OPT_COMMON::DVX, OPT_COMMON::DVY, OPT_COMMON::DVZ);
  release(ATMCLS_COMMON::GRPATM, ATMCLS_COMMON::IATTMOD, ATMCLS_COMMON::ATTMOD, ATMCLS_COMMON::IATMGRP);
  {
    using namespace SEQSEARCH_COMMON;
    release(ISEQDB, NSEQDB, SEQDB);
    // The flag spares these two lists alone. The sequences and the chain index lists above are
    // released in either case, so what remains is readable per chain but no longer leads to any
    // residues.
    if (!keep_db_lists) release(RESOLDB, PROTTYPDB);
  }
  release(PDBNAM_COMMON::PDBFIL, PDBNAM_COMMON::PDBLST);
  {
    using namespace PROFILE_COMMON;
    release(PROFILE, IPROFILE, CODE_PROFILE, PROTTYP_PROFILE, ITER_PROFILE, I1RES_PROFILE, I2RES_PROFILE,
            J1RES_PROFILE, J2RES_PROFILE, NEQV_PROFILE, NRES_PROFILE, FID_PROFILE, EVALUE_PROFILE);
  }
}

}  // namespace

void NULALLOC() {
  // All limits go to 1, not 0, because INIALLOC passes them on as upper bounds and an array needs
  // at least one element. The values are set together with the release, so the limits and the
  // storage agree again once INIALLOC has run.
  for (int* limit : {&DA::MAXRES, &DA::MAXATM, &DA::MAXSEQ, &DA::MAXCNS, &DA::MATMCNS, &DA::MPRMCNS, &DA::MAXACNS,
                     &DA::MATTACNS, &DA::MPRMACNS, &DA::MAXBND, &DA::MAXANG, &DA::MAXDIH, &DA::MAXIMP, &DA::MAXLIC,
                     &DA::MAXCHN, &DA::MRESDB, &DA::MPAIRS, &DA::NBUCKETS, &DA::MATTMOD, &DA::MGRPATM})
    *limit = 1;
  PDBNAM_COMMON::NPDBFIL = 1;
  release_shared_arrays(false);
}

// The storage goes but the limits keep their last values. A growth rule that compares a new size
// with its limit alone would then see no change; UPDATE_MAXCNS tests for storage as well for this
// reason.
void DEALLOC() { release_shared_arrays(true); }

void INIALLOC(int report) {
  using namespace RESTR_COMMON;
  const int width = RESTRAINT_CONSTANTS::NCSRDESC;
  // MAXRES is the one limit that is set here. The others are taken as they stand, so NULALLOC or
  // another setter must have given them values first.
  DA::MAXRES = 1;
  AMATMCNS(0, DA::MATMCNS, INDATM);
  AMATTACNS(0, DA::MATTACNS, INDATT);
  AMATTMOD(0, DA::MATTMOD, ATMCLS_COMMON::IATMGRP, ATMCLS_COMMON::ATTMOD);
  AMAXACNS(0, DA::MAXACNS, width, ITACSR, IATT, IPACSR);
  AMAXANG(0, DA::MAXANG, MKILST_COMMON::IATA);
  // The entry limit is passed here and the atom limit to AMAXSEQ below, both unchanged in between.
  // The arrays that the two groups share are therefore resized twice to the same bounds, and the
  // order of the calls does not affect the result.
  AMAXATM(0, DA::MAXATM, DA::MAXSEQ, MOST_CONSTANTS::MBONDED);
  AMAXBND(0, DA::MAXBND, MKILST_COMMON::IATB);
  AMAXCNS(0, DA::MAXCNS, width, ITCSR, IATM, IPCSR, INDCSR);
  AMAXDIH(0, DA::MAXDIH, MKILST_COMMON::IATD);
  AMAXIMP(0, DA::MAXIMP, MKILST_COMMON::IATI);
  {
    using namespace INTCR_COMMON;
    AMAXLIC(0, DA::MAXLIC, IAR, JAR, KAR, LAR, B1IC, B2IC, T1IC, T2IC, PIC, TAR);
  }
  AMAXRES(0, DA::MAXRES, DA::MAXSEQ, RESIDUES_CONSTANTS::MDIHTYP, ALIGNMENT_CONSTANTS::MPROF,
          RESIDUES_CONSTANTS::MNEIGH);
  AMAXSEQ(0, DA::MAXSEQ, DA::MAXRES, DA::MAXATM);
  AMGRPATM(0, DA::MGRPATM, ATMCLS_COMMON::IATTMOD, IARSR2, IARSR, ATMCLS_COMMON::GRPATM);
  AMPAIRS(0, DA::MPAIRS, IAPAIRS);
  UPDATE_NPDBFIL(0, PDBNAM_COMMON::NPDBFIL, PDBNAM_COMMON::PDBFIL, PDBNAM_COMMON::PDBLST);
  AMPRMACNS(0, DA::MPRMACNS, PACSR);
  AMPRMCNS(0, DA::MPRMCNS, PCSR);
  // MIJENTRY is an output of this call, which is why it is not among the limits that NULALLOC sets
  // to 1.
  ANBUCKETS(0, DA::NBUCKETS, MOST_CONSTANTS::MAXBCK, HASH_COMMON::IENTRY, HASH_COMMON::JENTRY,
            HASH_COMMON::NENTRIES, HASH_COMMON::MIJENTRY);
  // The report argument is 0 in the calls before this one and reaches just the last two, so
  // start-up prints two reports and not one for each group. The second is made when the whole set
  // of arrays has been sized.
  AMRESDB(report, DA::MRESDB, SEQSEARCH_COMMON::SEQDB);
  AMAXCHN(report, DA::MAXCHN, SEQSEARCH_COMMON::ISEQDB, SEQSEARCH_COMMON::NSEQDB, SEQSEARCH_COMMON::RESOLDB,
          SEQSEARCH_COMMON::PROTTYPDB);
}

// ---------------------------------------------------------------------------
// Growth rules.
// ---------------------------------------------------------------------------

float PAIR_SHELL(const PairShellKeywords& kw, float statpotmax) {
  // A contact shell given by the user wins over the terms below, even if it is smaller than they
  // need. Undefined means one of the three marker values of DEFINED_R; 0.0 is an ordinary value
  // and is returned.
  if (ALGEBRA_ROUTINES::DEFINED_R(kw.contact_shell)) return kw.contact_shell;
  // The soft-sphere radius of the dynamic sphere term.
  constexpr float SPHERE_RADIUS = 2.0f;
  // Otherwise the widest of the terms that are switched on decides, because the pair list has to
  // serve them all. Sphere and Lennard-Jones terms with an outer switch of 8 give 8, the sphere
  // alone gives 2. With no term on the result is 0, for which NATM2MPAIRS gives the minimum of 1.
  float s = 0.0f;
  if (kw.dynamic_sphere) s = std::max(s, SPHERE_RADIUS);
  if (kw.dynamic_lennard) s = std::max(s, kw.lennard_jones_switch2);
  if (kw.dynamic_coulomb) s = std::max(s, kw.coulomb_jones_switch2);
  if (kw.dynamic_statistical) s = std::max(s, statpotmax);
  return s;
}

void UPDATE_MAXRES_MAXATM(int report, int residues_needed, int atoms_needed, float factor, int atom_model,
                          const PairShellKeywords& shell) {
  using MODEL_COMMON::NATM;
  using MODEL_COMMON::NRES;
  using MODEL2_COMMON::NATM2;
  using MODEL2_COMMON::NRES2;
  using ALIGN_COMMON::NALN;
  using ALIGN2_COMMON::NALN2;

  // 1-2. Residues: the longest model or alignment times the factor, plus 60.
  const int n = std::max({NRES, NRES2, NALN2, NALN});
  // The product in single precision, rounded half away from zero; a
  // product beyond any array size is held at a size that fails cleanly.
  const float scaled = static_cast<float>(n) * factor;
  // Rounding a value that is not a number, or one too large for the result type, has no defined
  // outcome, so both are dealt with first. The limit of 4.0e9 lies above INT_MAX on purpose:
  // clamp_size then turns it into INT_MAX.
  const double bounded = std::isnan(scaled) ? 0.0 : std::clamp(static_cast<double>(scaled), -4.0e9, 4.0e9);
  // A longest length of 300 and a factor of 1.5 give 450 + 60 = 510. The reserve is added after
  // the scaling, so it is 60 whatever the factor.
  long long r = std::llround(bounded) + 60;
  // The caller's need is a floor under the estimate and gets neither the factor nor the reserve.
  // Callers that must not lose room pass the current MAXRES here, as ROOM_FOR_ATOMS does.
  r = std::max<long long>(r, residues_needed);
  const int rr = clamp_size(r);

  // 3. MAXRES follows the data both ways; impropers follow MAXRES.
  if (rr != DA::MAXRES) {
    // The limit is stored before the resize because the impropers and the atom estimate further
    // down are computed from it. Since it may also fall, MAXRES is not a high-water mark, in
    // contrast to MAXATM.
    DA::MAXRES = rr;
    AMAXRES(0, DA::MAXRES, DA::MAXSEQ, RESIDUES_CONSTANTS::MDIHTYP, ALIGNMENT_CONSTANTS::MPROF,
            RESIDUES_CONSTANTS::MNEIGH);
    // Impropers already listed are kept when MAXRES shrinks.
    DA::MAXIMP = std::max(MAXRES2MAXIMP(DA::MAXRES), MKILST_COMMON::NIMP);
    AMAXIMP(0, DA::MAXIMP, MKILST_COMMON::IATI);
  }

  // 4-5. Atoms: never below the current MAXATM.
  const int m = std::max({NALN, NALN2, NRES2, NRES, DA::MAXRES, residues_needed, 1});
  // The atom count is the largest of an estimate from the residues, the atoms present plus 200,
  // the old limit and the caller's need. With MAXRES at 510 and model 4 the estimate is 2600; a
  // model of 3000 atoms asks for 3200 and wins. The residue count m includes the MAXRES just set.
  const int a = std::max({MAXRES2MAXATM(m, atom_model), clamp_size(static_cast<long long>(std::max(NATM, NATM2)) + 200),
                          DA::MAXATM, atoms_needed, 1});

  // 6. A new MAXATM resizes the atom arrays and every list that follows it.
  if (a == DA::MAXATM) return;
  // Since the old limit took part in the maximum, reaching this line means that MAXATM grows. The
  // lists that follow it are resized here and nowhere else in this routine, so a call that changes
  // MAXRES alone leaves them untouched.
  DA::MAXATM = a;
  AMAXATM(0, DA::MAXATM, DA::MAXSEQ, MOST_CONSTANTS::MBONDED);
  // The pair list is sized from the atoms present and not from MAXATM, and it has its own test for
  // a change. The report is switched off here so that one report at the end covers the whole chain
  // of resizes.
  UPDATE_MPAIRS(0, 0, shell);
  // Eight buckets per atom are taken, and ANBUCKETS multiplies that again by the bucket depth for
  // its two entry lists. An increase of MAXATM therefore costs 8 x MAXBCK elements per atom in
  // each of them.
  DA::NBUCKETS = clamp_size(8LL * DA::MAXATM);
  ANBUCKETS(0, DA::NBUCKETS, MOST_CONSTANTS::MAXBCK, HASH_COMMON::IENTRY, HASH_COMMON::JENTRY, HASH_COMMON::NENTRIES,
            HASH_COMMON::MIJENTRY);
  // A list that has grown on its own (ROOM_FOR_TOPOLOGY) is never cut.
  DA::MAXDIH = std::max(MAXATM2MAXDIH(DA::MAXATM), DA::MAXDIH);
  AMAXDIH(0, DA::MAXDIH, MKILST_COMMON::IATD);
  // Internal coordinates, angles and bonds follow the same rule as the dihedrals: the allowance
  // per atom or the present limit, whichever is larger. For 1000 atoms the allowances are 4000,
  // 2000 and 1000, and a list already grown to 5000 stays at 5000.
  DA::MAXLIC = std::max(MAXATM2MAXLIC(DA::MAXATM), DA::MAXLIC);
  {
    using namespace INTCR_COMMON;
    AMAXLIC(0, DA::MAXLIC, IAR, JAR, KAR, LAR, B1IC, B2IC, T1IC, T2IC, PIC, TAR);
  }
  DA::MAXANG = std::max(MAXATM2MAXANG(DA::MAXATM), DA::MAXANG);
  AMAXANG(0, DA::MAXANG, MKILST_COMMON::IATA);
  DA::MAXBND = std::max(MAXATM2MAXBND(DA::MAXATM), DA::MAXBND);
  AMAXBND(0, DA::MAXBND, MKILST_COMMON::IATB);
  // Reaching the end means that MAXATM has changed. If it has not, the routine returned earlier
  // without a report, even when the residue arrays were resized.
  if (report > 0) MEM_ALLOCATED(report, "amaxbnd");
}

void GROW_MAXRES(int report, int residues_needed) {
  // In contrast to UPDATE_MAXRES_MAXATM this rule neither shrinks MAXRES nor looks at the atoms.
  // From a limit of 400, a need of 401 gives 600 and a need of 1000 gives 1000.
  if (residues_needed <= DA::MAXRES) return;
  // At least half as much again, so that a growing alignment resizes a few
  // times only.
  DA::MAXRES = clamp_size(std::max<long long>(residues_needed, DA::MAXRES + DA::MAXRES / 2LL));
  AMAXRES(0, DA::MAXRES, DA::MAXSEQ, RESIDUES_CONSTANTS::MDIHTYP, ALIGNMENT_CONSTANTS::MPROF,
          RESIDUES_CONSTANTS::MNEIGH);
  DA::MAXIMP = MAXRES2MAXIMP(DA::MAXRES);
  AMAXIMP(0, DA::MAXIMP, MKILST_COMMON::IATI);
  if (report > 0) MEM_ALLOCATED(report, "amaxres");
}

void UPDATE_MAXSEQ(int report, int entries_needed, int counted, int& string_table_size) {
  const int k = std::max({clamp_size(static_cast<long long>(counted) + 2), entries_needed, 2});
  // The test is for a difference, not for growth, so a smaller count also resizes the entry
  // arrays, down to a minimum of two entries. Callers that hold more entries than they count have
  // to say so in entries_needed.
  if (k == DA::MAXSEQ) return;
  DA::MAXSEQ = k;
  // The string table follows MAXSEQ but does not go below 120. For 5 counted entries MAXSEQ is 7
  // and the table size 120; for 200 they are both 202. It is written only when MAXSEQ changes.
  string_table_size = std::max(DA::MAXSEQ, 120);
  AMAXSEQ(report, DA::MAXSEQ, DA::MAXRES, DA::MAXATM);
}

void UPDATE_MPAIRS(int report, int pairs_needed, const PairShellKeywords& shell) {
  // The shell is worked out on each call from the switches and the largest range of the
  // statistical potential, so turning on a longer-ranged term enlarges the list even if the number
  // of atoms is the same.
  const float s = PAIR_SHELL(shell, OPT_COMMON::STATPOTMAX);
  const int p = std::max(NATM2MPAIRS(MODEL_COMMON::NATM, s), pairs_needed);
  // The limit follows the estimate down as well as up. pairs_needed is the floor for a caller that
  // has pairs to keep or knows their number; with 0 the estimate alone decides.
  if (p == DA::MPAIRS) return;
  DA::MPAIRS = p;
  AMPAIRS(0, DA::MPAIRS, RESTR_COMMON::IAPAIRS);
  if (report > 0) MEM_ALLOCATED(report, "ampairs");
}

void UPDATE_MAXCNS(int report, int restraints_needed) {
  using namespace RESTR_COMMON;
  // The store only grows here.  Every command that makes or reads
  // restraints comes through this, and a store already large enough is
  // kept as it is: shrinking it to the restraints held (plus the
  // per-restraint allowances) and growing it again by doubling as the
  // next command appends copied and refilled tens of megabytes per command
  // on a job of a few hundred thousand template distances.
  const int cns = std::max({MAXATM2MAXCNS(DA::MAXATM), restraints_needed, clamp_size(NCSR + 10LL), 1});
  // The storage is tested along with the limit because DEALLOC releases the arrays without
  // lowering MAXCNS. In that case the old limit is used again for the new storage, as the maximum
  // below does not let it fall.
  if (cns > DA::MAXCNS || !ITCSR.allocated()) {
    DA::MAXCNS = std::max(cns, DA::MAXCNS);
    AMAXCNS(0, DA::MAXCNS, RESTRAINT_CONSTANTS::NCSRDESC, ITCSR, IATM, IPCSR, INDCSR);
  }
  // Restraints of many atoms or parameters (splines) may fill more than
  // the per-restraint allowance: the lists never shrink below their use.
  const int atm = std::max(MAXCNS2MATMCNS(cns), NATMCNS);
  // The allowance is taken from cns and not from MAXCNS. A restraint store that
  // ROOM_FOR_RESTRAINTS has doubled beyond cns therefore does not pull the atom list up with it.
  if (atm > DA::MATMCNS || !INDATM.allocated()) {
    DA::MATMCNS = std::max(atm, DA::MATMCNS);
    AMATMCNS(0, DA::MATMCNS, INDATM);
  }
  const int prm = std::max(MAXCNS2MPRMCNS(cns), NPRMCNS);
  // For 1000 atoms cns is at least 20000, which gives 60000 atom slots and 400000 parameter slots.
  // The parameters are thus the largest of the three allowances, and the number in use, NPRMCNS,
  // can push the list further.
  if (prm > DA::MPRMCNS || !PCSR.allocated()) {
    DA::MPRMCNS = std::max(prm, DA::MPRMCNS);
    AMPRMCNS(0, DA::MPRMCNS, PCSR);
  }
  if (report > 0) MEM_ALLOCATED(report, "amprmcns");
}

void ROOM_FOR_RESTRAINTS(int report, int restraints, int atoms, int parameters) {
  using namespace RESTR_COMMON;
  // Each limit at least doubles when it grows, so appending one restraint
  // at a time costs amortised constant time.  The atom and parameter lists
  // grow by their own use below, not by the per-restraint allowances of
  // UPDATE_MAXCNS: twenty parameters for every restraint slot would make a
  // store of millions of two-parameter distance restraints ten times its
  // size, most of the time of a large job going to filling fresh memory.
  if (NCSR + static_cast<long long>(restraints) >= DA::MAXCNS || NICSR + static_cast<long long>(restraints) > DA::MAXCNS) {
    // From a limit of 1000 with 990 restraints held, 20 more give 2000, while 5000 more give 990 +
    // 5000 + 10 = 6000. The larger of the two counters is used because both index arrays of this
    // group. The test on NCSR above also keeps one slot free beyond the new restraints.
    DA::MAXCNS = clamp_size(std::max(2LL * DA::MAXCNS, std::max(NCSR, NICSR) + restraints + 10LL));
    AMAXCNS(report, DA::MAXCNS, RESTRAINT_CONSTANTS::NCSRDESC, ITCSR, IATM, IPCSR, INDCSR);
  }
  // The three limits are tested one by one, so many-atom restraints can enlarge this list while
  // the store itself stays. The call has to come before the new entries are written, since the
  // counters are taken as the use so far.
  if (NATMCNS + static_cast<long long>(atoms) > DA::MATMCNS) {
    DA::MATMCNS = clamp_size(std::max(2LL * DA::MATMCNS, NATMCNS + static_cast<long long>(atoms)));
    AMATMCNS(report, DA::MATMCNS, INDATM);
  }
  if (NPRMCNS + static_cast<long long>(parameters) > DA::MPRMCNS) {
    // A doubling that is still too small gives way to the exact need, so one call is enough
    // whatever the number of parameters. The sums are 64-bit and clamped, which keeps doubling a
    // large limit from wrapping to a negative size.
    DA::MPRMCNS = clamp_size(std::max(2LL * DA::MPRMCNS, NPRMCNS + static_cast<long long>(parameters)));
    AMPRMCNS(report, DA::MPRMCNS, PCSR);
  }
}

void UPDATE_MAXACNS(int report, int restraints_needed, int parameters_needed, int atom_types_needed) {
  using namespace RESTR_COMMON;
  // These lists follow their use closely, with ten spare slots, and may shrink again. There is no
  // test for a change, so each call resizes all of them; the rule suits occasional calls and not
  // appending one entry at a time.
  DA::MAXACNS = std::max({clamp_size(NACSR + 10LL), restraints_needed, 1});
  AMAXACNS(0, DA::MAXACNS, RESTRAINT_CONSTANTS::NCSRDESC, ITACSR, IATT, IPACSR);
  // No explicit 1 is needed in this maximum or the next, because clamp_size already returns at
  // least 1.
  DA::MPRMACNS = std::max(clamp_size(NPRMACNS + 10LL), parameters_needed);
  AMPRMACNS(0, DA::MPRMACNS, PACSR);
  DA::MATTACNS = std::max(clamp_size(NATTACNS + 10LL), atom_types_needed);
  AMATTACNS(0, DA::MATTACNS, INDATT);
  if (report > 0) MEM_ALLOCATED(report, "amattacns");
}

void UPDATE_MATTMOD_MGRPATM(int report, int members_needed, int groups_needed) {
  using namespace ATMCLS_COMMON;
  // Like UPDATE_MAXACNS this sizes to the use plus ten and can go down as well as up. Ten spare
  // groups are not cheap, as IARSR2 is square: 90 groups in use mean a limit of 100 and 10000
  // elements.
  DA::MGRPATM = std::max({clamp_size(NGRPATM + 10LL), groups_needed, 1});
  AMGRPATM(0, DA::MGRPATM, IATTMOD, RESTR_COMMON::IARSR2, RESTR_COMMON::IARSR, GRPATM);
  // Members are counted apart from their groups, because a group can have many of them. Each of
  // the two limits has its own counter and its own floor from the caller.
  DA::MATTMOD = std::max({clamp_size(NATTMOD + 10LL), members_needed, 1});
  AMATTMOD(0, DA::MATTMOD, IATMGRP, ATTMOD);
  if (report > 0) MEM_ALLOCATED(report, "amattmod");
}

void UPDATE_MRESDB(int report, int floor, int& limit, int needed, velk::FArray<std::int8_t, 1>& store) {
  // An empty database still gets the one-element store that a resize can
  // give; bounds 1..0 would be refused and end the run.
  limit = std::max({needed, floor, 1});
  // The old limit plays no part in the maximum above, so the store shrinks when a smaller database
  // is read. UPDATE_MAXCHN differs in this: its limit does not fall.
  AMRESDB(report, limit, store);
}

void UPDATE_MAXCHN(int report, int& limit, int needed, velk::FArray<int, 1>& ISEQDB, velk::FArray<int, 1>& NSEQDB,
                   velk::FArray<float, 1>& RESOLDB, velk::FArray<std::string, 1>& PROTTYPDB) {
  // The limit is left at 0 if both values are 0, and the correction to one element applies to the
  // array bounds alone. A caller can therefore still tell an empty database by its limit.
  limit = std::max(needed, limit);
  // An empty database keeps one-element tables; bounds 1..0 would be
  // refused and end the run.
  AMAXCHN(report, std::max(limit, 1), ISEQDB, NSEQDB, RESOLDB, PROTTYPDB);
}

void UPDATE_NPDBFIL(int report, int count, velk::FArray<std::string, 1>& PDBFIL,
                    velk::FArray<std::string, 1>& PDBLST) {
  const std::string_view L = "anpdbfil";
  PDBFIL.set_text_length(128);
  PDBLST.set_text_length(5);
  // An empty entry list keeps one blank entry rather than refused bounds.
  ALLOC1CHR(PDBFIL, 1, std::max(count, 1), KEEP, L, "pdbfil");
  // The same correction as for the file names keeps the two lists equally long. count itself is
  // not changed, so it remains the true number of entries.
  ALLOC1CHR(PDBLST, 1, std::max(count, 1), KEEP, L, "pdblst");
  if (report > 0) MEM_ALLOCATED(report, L);
}

// ---------------------------------------------------------------------------
// Growth rules reading their keyword values from the variable store.
// ---------------------------------------------------------------------------

namespace {

// Record i of a variable table, or nullptr when the table has no such record.
template <typename Rec>
const Rec* store_record(const velk::FArray<Rec, 1>& dat, int i) {
  // The bounds are tested as well as the storage, so a record number beyond the table gives
  // nullptr and not an access outside the array. The readers below turn that into 0, false or an
  // empty count, the same result as for a missing value in an existing record.
  return (dat.allocated() && i >= dat.lbound() && i <= dat.ubound()) ? &dat(i) : nullptr;
}
// The first argument is the record number in the table of this type and the second the value
// within the record, both counted from 1. Numbers are separate per type: record 49 is read from
// the integer table in UPDATE_MAXSEQ and from the real table for the Coulomb switch.
int int_value(int ivar, int k) {
  const auto* r = store_record(TOP_COMMON::VARS.INTS.DAT, ivar);
  return r ? GET1INTVARS(*r, k) : 0;
}
float real_value(int ivar, int k) {
  const auto* r = store_record(TOP_COMMON::VARS.REALS.DAT, ivar);
  return r ? GET1REALVARS(*r, k) : 0.0f;
}
bool log_value(int ivar, int k) {
  const auto* r = store_record(TOP_COMMON::VARS.LOGS.DAT, ivar);
  return r ? GET1LOGVARS(*r, k) : false;
}
// This gives the length of a list variable and not one of its values. UPDATE_MAXSEQ counts entries
// by the length of several such lists.
int string_count(int ivar) {
  const auto* r = store_record(TOP_COMMON::VARS.STRS.DAT, ivar);
  return r ? GETDIM1STRVARS(*r) : 0;
}

}  // namespace

// The atom model is read from integer variable 40 at the time of the call, so the result can
// change between two calls with the same n.
int MAXRES2MAXATM(int n) { return MAXRES2MAXATM(n, int_value(40, 1)); }

PairShellKeywords pair_shell_keywords() {
  PairShellKeywords kw;
  // The record numbers must match the order of the variables in the store, since nothing here
  // checks the name of a record. A record that is missing reads as 0.0, which PAIR_SHELL takes as
  // a defined shell and not as an undefined one.
  kw.contact_shell = real_value(62, 1);
  // The second value of the two switch variables is taken, the outer end of the switching range.
  // Up to there the term still contributes, so the pair list has to reach that far.
  kw.lennard_jones_switch2 = real_value(48, 2);
  kw.coulomb_jones_switch2 = real_value(49, 2);
  kw.dynamic_sphere = log_value(35, 1);
  kw.dynamic_lennard = log_value(36, 1);
  kw.dynamic_coulomb = log_value(37, 1);
  kw.dynamic_statistical = log_value(65, 1);
  return kw;
}

void UPDATE_MAXRES_MAXATM(int report, int residues_needed, int atoms_needed, float factor) {
  // The forms with explicit keyword values do the work, and these short forms only read the store
  // and pass the values on. A rule should be changed in the explicit form, which then applies to
  // both.
  UPDATE_MAXRES_MAXATM(report, residues_needed, atoms_needed, factor, int_value(40, 1), pair_shell_keywords());
}

void UPDATE_MAXSEQ(int report, int entries_needed) {
  // The largest of four list lengths and two integer values counts as the number of entries,
  // because any one of these variables may be the one that names or numbers them. Lists of 3 and 8
  // codes give 8, and MAXSEQ then becomes 10 unless entries_needed is larger.
  const int counted = std::max({string_count(78), string_count(60), string_count(37), string_count(36),
                                int_value(77, 1), int_value(49, 1)});
  UPDATE_MAXSEQ(report, entries_needed, counted, TOP_COMMON::VARS.STRS.MVPRM);
}

void UPDATE_MPAIRS(int report, int pairs_needed) { UPDATE_MPAIRS(report, pairs_needed, pair_shell_keywords()); }

// ---------------------------------------------------------------------------
// Room for a model that grows while a command runs.
// ---------------------------------------------------------------------------

namespace {
// The grown size of a limit that must hold `needed`.
int grown(int limit, int needed) { return clamp_size(std::max(2LL * limit, static_cast<long long>(needed))); }
}  // namespace

void ROOM_FOR_RESIDUES(int report, int residues) {
  // Nothing happens while the residues fit, so the call is cheap enough to be made for each
  // residue added. From a limit of 500, residue 501 asks for 1000, and doubling keeps the number
  // of resizes small. The atom limit may rise along with it through the estimate in
  // UPDATE_MAXRES_MAXATM.
  if (residues <= DA::MAXRES) return;
  // MAXRES takes part as residues needed, so no other limit of the
  // command's sizing is lowered.
  UPDATE_MAXRES_MAXATM(report, grown(DA::MAXRES, residues), 0, 1.0f);
}

void ROOM_FOR_ATOMS(int report, int atoms) {
  if (atoms <= DA::MAXATM) return;
  // The current MAXRES is passed as the residues needed. A 0 here would let UPDATE_MAXRES_MAXATM
  // size the residue arrays to the data so far and could shrink them in the middle of a command.
  // The factor of 1.0 adds no room beyond the reserve of 60.
  UPDATE_MAXRES_MAXATM(report, DA::MAXRES, grown(DA::MAXATM, atoms), 1.0f);
}

void ROOM_FOR_TOPOLOGY(int report, TOPOLOGY_LIST list, int entries) {
  namespace K = MKILST_COMMON;
  // Each list has its own limit and grows alone, without touching MAXATM. UPDATE_MAXRES_MAXATM
  // takes the larger of its allowance and the present limit for bonds, angles, dihedrals and
  // internal coordinates, so room gained here survives a later growth of the atoms.
  switch (list) {
    case TOPOLOGY_LIST::BONDS:
      if (entries <= DA::MAXBND) return;
      // The limit is updated before the resize and passed on from there. From 1000, entry 1001
      // gives 2000 and a need of 5000 gives 5000; the other cases work the same way.
      DA::MAXBND = grown(DA::MAXBND, entries);
      AMAXBND(report, DA::MAXBND, K::IATB);
      return;
    case TOPOLOGY_LIST::ANGLES:
      if (entries <= DA::MAXANG) return;
      DA::MAXANG = grown(DA::MAXANG, entries);
      AMAXANG(report, DA::MAXANG, K::IATA);
      return;
    case TOPOLOGY_LIST::DIHEDRALS:
      if (entries <= DA::MAXDIH) return;
      DA::MAXDIH = grown(DA::MAXDIH, entries);
      AMAXDIH(report, DA::MAXDIH, K::IATD);
      return;
    case TOPOLOGY_LIST::IMPROPERS:
      if (entries <= DA::MAXIMP) return;
      DA::MAXIMP = grown(DA::MAXIMP, entries);
      AMAXIMP(report, DA::MAXIMP, K::IATI);
      return;
    // This case has a block of its own so that the using directive for the ten arrays stays inside
    // it.
    case TOPOLOGY_LIST::INTERNAL_COORDINATES: {
      if (entries <= DA::MAXLIC) return;
      DA::MAXLIC = grown(DA::MAXLIC, entries);
      using namespace INTCR_COMMON;
      AMAXLIC(report, DA::MAXLIC, IAR, JAR, KAR, LAR, B1IC, B2IC, T1IC, T2IC, PIC, TAR);
      return;
    }
  }
}

}  // namespace ALLOC_ROUTINES

// ===========================================================================
// Memory allocation report: one line per array that holds storage (name,
// type letter, 1 and the extent of each dimension, elements, bytes) and a
// closing total line, on unit 6.
// ===========================================================================

namespace ALLOC_ROUTINES {

namespace {

std::string_view strip(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  // The last non-blank is certain to exist at this point, as the search from the front has found
  // one. A text of blanks alone has already returned an empty view.
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Columns 1-17: the name right-aligned in 15 columns, the type letter in 17.
std::string line_start(std::string_view name, char letter) {
  std::string line = velk::fmt_A(strip(name), 15);
  line += ' ';
  line += letter;
  return line;
}

// One dimension: "1" in columns 19-22 (and so on), the extent in 24-30.
void add_dimension(std::string& line, long long lo, long long hi) {
  line += ' ' + velk::fmt_I(lo, 4) + ' ' + velk::fmt_I(hi, 7);
}

// The 13 columns equal the width of a real dimension, 1 + 4 + 1 + 7. Three dimensions after the 17
// columns of name and letter end at column 56 for arrays of any rank, so the totals line up. A
// change of width in add_dimension has to be repeated here.
void add_blank_dimension(std::string& line) { line += std::string(13, ' '); }

// Columns 58-65 the elements, 67-75 the bytes.
void add_totals(std::string& line, long long elements, long long bytes) {
  line += ' ' + velk::fmt_I(elements, 8) + ' ' + velk::fmt_I(bytes, 9);
}

template <typename T, int R>
long long array_line(const velk::FArray<T, R>& a, char letter, long long element_bytes, std::string_view name,
                     int level) {
  // An array without storage gives no line and counts as 0 bytes, so the report lists only what is
  // in memory.
  if (!a.allocated()) return 0;
  const long long elements = static_cast<long long>(a.size());
  // The size per element is the caller's figure and not sizeof. Logicals are counted at 4 bytes
  // and text at its field length, so the bytes are a nominal size of the data and not what the
  // containers take from the system.
  const long long bytes = elements * element_bytes;
  if (level >= 2) {
    std::string line = line_start(name, letter);
    for (int d = 1; d <= 3; ++d) {
      // Dimensions are printed as 1 and the extent, whatever the real lower bound. GAPDST with
      // bounds 0..2 in both directions appears as 1 to 3 twice, with 9 elements and 36 bytes.
      if (d <= R) add_dimension(line, 1, a.extent(d));
      else add_blank_dimension(line);
    }
    add_totals(line, elements, bytes);
    velk::units::write_line(6, line);
  }
  return bytes;
}

template <int R>
long long text_line(const velk::FArray<std::string, R>& a, std::string_view name, int level) {
  // The bytes of a text array are its elements times the field length: 1000 atom names of 4
  // characters count as 4000.
  return array_line(a, 'S', a.text_length(), name, level);
}

// Bytes of a variable record of the report: the record and its value list.
constexpr long long RECORD_BYTES = 38;
constexpr long long TABLE_BYTES = 8;

long long list_values(const ValueListExtent& list) {
  // A list with storage but an upper bound below the lower one counts as empty, not as a negative
  // number of values.
  return list.allocated ? std::max(0LL, static_cast<long long>(list.hi) - list.lo + 1) : 0;
}

}  // namespace

// The members differ in the rank they accept, the type letter and the bytes per element. Each
// prints its line at level 2 or more and returns the bytes at any level, so MEM_ALLOCATED gets its
// total even when no lines are wanted.
long long MEM1INT(const velk::FArray<int, 1>& a, std::string_view name, int level) { return array_line(a, 'I', 4, name, level); }
long long MEM2INT(const velk::FArray<int, 2>& a, std::string_view name, int level) { return array_line(a, 'I', 4, name, level); }
long long MEM3INT(const velk::FArray<int, 3>& a, std::string_view name, int level) { return array_line(a, 'I', 4, name, level); }
long long MEM11INT(const velk::FArray<std::int8_t, 1>& a, std::string_view name, int level) {
  return array_line(a, 'I', 1, name, level);
}
long long MEM1REAL(const velk::FArray<float, 1>& a, std::string_view name, int level) { return array_line(a, 'R', 4, name, level); }
long long MEM2REAL(const velk::FArray<float, 2>& a, std::string_view name, int level) { return array_line(a, 'R', 4, name, level); }
long long MEM3REAL(const velk::FArray<float, 3>& a, std::string_view name, int level) { return array_line(a, 'R', 4, name, level); }
long long MEM1LOG(const velk::FArray<bool, 1>& a, std::string_view name, int level) { return array_line(a, 'L', 4, name, level); }
long long MEM2LOG(const velk::FArray<bool, 2>& a, std::string_view name, int level) { return array_line(a, 'L', 4, name, level); }
long long MEM3LOG(const velk::FArray<bool, 3>& a, std::string_view name, int level) { return array_line(a, 'L', 4, name, level); }
long long MEM1CHR(const velk::FArray<std::string, 1>& a, std::string_view name, int level) { return text_line(a, name, level); }
long long MEM2CHR(const velk::FArray<std::string, 2>& a, std::string_view name, int level) { return text_line(a, name, level); }
long long MEM3CHR(const velk::FArray<std::string, 3>& a, std::string_view name, int level) { return text_line(a, name, level); }

long long mem_record_line(const ValueListExtent& list, int value_bytes, std::string_view name, int level) {
  const long long values = list_values(list);
  // Ten values of 4 bytes give 40 bytes for the list and 78 with the record. The elements column
  // of this line shows the 40 bytes and not the count of 10, which stands in the dimension column.
  const long long list_bytes = values * value_bytes;
  if (level >= 2) {
    std::string line = line_start(name, 's');
    add_dimension(line, 1, values);
    add_blank_dimension(line);
    add_blank_dimension(line);
    add_totals(line, list_bytes, list_bytes + RECORD_BYTES);
    velk::units::write_line(6, line);
  }
  // A record is counted even when its list has no storage. That differs from array_line, where
  // nothing is counted without storage.
  return list_bytes + RECORD_BYTES;
}

long long mem_table_line(std::span<const ValueListExtent> records, int value_bytes, std::string_view name,
                         int level) {
  long long total = TABLE_BYTES, largest = 0;
  long long lo = 1, hi = 1;
  for (const auto& r : records) {
    // Level 0 is passed to get the bytes without printing a line for each record; a table is
    // reported as one line. Two records of 4-byte values, one with 10 values and one without
    // storage, give 78 + 38 + 8 = 124 bytes.
    const long long b = mem_record_line(r, value_bytes, "", 0);
    total += b;
    largest = std::max(largest, b);
    if (r.allocated) {
      // The second dimension of the line spans the widest list in the table. Both ends start at 1,
      // so a table without stored values shows 1 to 1.
      lo = std::min<long long>(lo, r.lo);
      hi = std::max<long long>(hi, r.hi);
    }
  }
  if (level >= 2) {
    std::string line = line_start(name, 's');
    add_dimension(line, 1, static_cast<long long>(records.size()));
    add_dimension(line, lo, hi);
    add_blank_dimension(line);
    // The elements column holds the bytes of the largest single record here, 78 in the example
    // above, while the last column holds the whole table.
    add_totals(line, largest, total);
    velk::units::write_line(6, line);
  }
  return total;
}

namespace {

template <typename T>
ValueListExtent extent_of(const velk::FArray<T, 1>& list) {
  // The bounds mean something only together with the first field; list_values and mem_table_line
  // look at that flag before they use them.
  return {list.allocated(), list.lbound(), list.ubound()};
}

template <typename Table>
long long table_line(const Table& table, int value_bytes, std::string_view name, int level) {
  std::vector<ValueListExtent> records;
  // The loop covers each record that has storage and not just the N in use, since the report is
  // about memory. A table without storage leaves the vector empty and is counted as the fixed
  // table bytes alone.
  if (table.DAT.allocated())
    for (int i = table.DAT.lbound(); i <= table.DAT.ubound(); ++i) records.push_back(extent_of(table.DAT(i).VAL));
  return mem_table_line(records, value_bytes, name, level);
}

}  // namespace

long long MEM1STRVARS(const TYPES::STRVARS& var, std::string_view name, int level) {
  // The extent of the list is taken and not NVAL, so spare capacity from growing by a fifth is
  // part of the figure.
  return mem_record_line(extent_of(var.VAL), STRING_VALUE_BYTES, name, level);
}
long long MEM1INTVARS(const TYPES::INTVARS& var, std::string_view name, int level) {
  return mem_record_line(extent_of(var.VAL), OTHER_VALUE_BYTES, name, level);
}
long long MEM1REALVARS(const TYPES::REALVARS& var, std::string_view name, int level) {
  return mem_record_line(extent_of(var.VAL), OTHER_VALUE_BYTES, name, level);
}
long long MEM1LOGVARS(const TYPES::LOGVARS& var, std::string_view name, int level) {
  return mem_record_line(extent_of(var.VAL), OTHER_VALUE_BYTES, name, level);
}
long long MEM1STRLIST(const TYPES::STRLIST& table, std::string_view name, int level) {
  return table_line(table, STRING_VALUE_BYTES, name, level);
}
long long MEM1INTLIST(const TYPES::INTLIST& table, std::string_view name, int level) {
  return table_line(table, OTHER_VALUE_BYTES, name, level);
}
long long MEM1REALLIST(const TYPES::REALLIST& table, std::string_view name, int level) {
  return table_line(table, OTHER_VALUE_BYTES, name, level);
}
long long MEM1LOGLIST(const TYPES::LOGLIST& table, std::string_view name, int level) {
  return table_line(table, OTHER_VALUE_BYTES, name, level);
}

// Level 0 or less prints nothing and returns 0, level 1 prints the closing line with the total,
// and level 2 or more adds the heading and one line per array. The resizers hand their report
// argument straight through as this level.
long long MEM_ALLOCATED(int level, std::string_view label) {
  // 1. Nothing below level 1.
  if (level <= 0) return 0;

  // 2. Heading, column header and rule.
  const std::string_view lab = strip(label);
  if (level >= 2) {
    velk::units::write_line(6, "");
    velk::units::write_line(6, "Status of dynamic memory allocation in routine: " + std::string(lab));
    velk::units::write_line(6, "       Variable T   L1      U1   L2      U2   L3      U3     Size     Bytes");
    velk::units::write_line(6, std::string(75, '-'));
  }

  // 3. Every entry in report order.
  long long total = 0;
  {
    using namespace SEQSEARCH_COMMON;
    // Printing and adding up happen in the same call, so the order of these statements is the
    // order of the report. An array left out of the list is missing from both the lines and the
    // total.
    total += MEM1INT(ISEQDB, "iseqdb", level);
    total += MEM1INT(NSEQDB, "nseqdb", level);
    total += MEM11INT(SEQDB, "seqdb", level);
    total += MEM1REAL(RESOLDB, "resoldb", level);
    total += MEM1CHR(PROTTYPDB, "prottypdb", level);
    // This entry is a single variable record and not an array, so its line has the type letter s
    // and its bytes include the fixed size of the record.
    total += MEM1STRVARS(CODEP, "codep", level);
  }
  {
    using namespace ALIGN2_COMMON;
    total += MEM2INT(IALN2, "ialn2", level);
    total += MEM1INT(NRESN2, "nresn2", level);
    total += MEM2INT(IRESTYPN2, "irestypn2", level);
    total += MEM2INT(INVALN2, "invaln2", level);
    total += MEM1INT(NSEGMN2, "nsegmn2", level);
    total += MEM2INT(IRESS1N2, "iress1n2", level);
    total += MEM2INT(IRESS2N2, "iress2n2", level);
    total += MEM1REAL(RESOL2, "resol2", level);
    total += MEM1REAL(RFACTR2, "rfactr2", level);
    total += MEM2CHR(CALN2, "caln2", level);
    total += MEM2CHR(CCALN2, "ccaln2", level);
    total += MEM2CHR(ALNCHN2, "alnchn2", level);
    total += MEM1CHR(PROTTYP2, "prottyp2", level);
    total += MEM1CHR(SOURCE2, "source2", level);
    total += MEM2CHR(RANGE2, "range2", level);
    total += MEM1CHR(NAME2, "name2", level);
    total += MEM2CHR(SEGIDN2, "segidn2", level);
    total += MEM1LOG(CODEIN2, "codein2", level);
  }
  {
    using namespace ATMCLS_COMMON;
    total += MEM1INT(IATTMOD, "iattmod", level);
    total += MEM1INT(IATMGRP, "iatmgrp", level);
    total += MEM1CHR(GRPATM, "grpatm", level);
    total += MEM1CHR(ATTMOD, "attmod", level);
  }
  total += MEM2REAL(CMPCSR_COMMON::VAR, "var", level);
  total += MEM2REAL(CMPCSR_COMMON::PDF, "pdf", level);
  total += MEM1INT(HASH_COMMON::IENTRY, "ientry", level);
  total += MEM1INT(HASH_COMMON::JENTRY, "jentry", level);
  total += MEM1INT(HASH_COMMON::NENTRIES, "nentries", level);
  {
    using namespace INTCR_COMMON;
    total += MEM1INT(IAR, "iar", level);
    total += MEM1INT(JAR, "jar", level);
    total += MEM1INT(KAR, "kar", level);
    total += MEM1INT(LAR, "lar", level);
    total += MEM1REAL(B1IC, "b1ic", level);
    total += MEM1REAL(B2IC, "b2ic", level);
    total += MEM1REAL(T1IC, "t1ic", level);
    total += MEM1REAL(T2IC, "t2ic", level);
    total += MEM1REAL(PIC, "pic", level);
    total += MEM1LOG(TAR, "tar", level);
  }
  total += MEM1REAL(MD_COMMON::XMIN, "xmin", level);
  total += MEM1REAL(MD_COMMON::YMIN, "ymin", level);
  total += MEM1REAL(MD_COMMON::ZMIN, "zmin", level);
  {
    using namespace ALIGN_COMMON;
    total += MEM2INT(IALN, "ialn", level);
    total += MEM1INT(NRESN, "nresn", level);
    total += MEM2INT(IRESTYPN, "irestypn", level);
    total += MEM2INT(INVALN, "invaln", level);
    total += MEM1INT(NSEGMN, "nsegmn", level);
    total += MEM2INT(IRESS1N, "iress1n", level);
    total += MEM2INT(IRESS2N, "iress2n", level);
    total += MEM1REAL(RESOL, "resol", level);
    total += MEM1REAL(RFACTR, "rfactr", level);
    total += MEM1REAL(ALNACC, "alnacc", level);
    total += MEM2REAL(PROF, "prof", level);
    total += MEM2REAL(GAPDST, "gapdst", level);
    total += MEM2CHR(CALN, "caln", level);
    total += MEM2CHR(CCALN, "ccaln", level);
    total += MEM2CHR(ALNCHN, "alnchn", level);
    total += MEM1CHR(PROTTYP, "prottyp", level);
    total += MEM1CHR(SOURCE, "source", level);
    total += MEM2CHR(RANGE, "range", level);
    total += MEM1CHR(NAME, "name", level);
    total += MEM2CHR(SEGIDN, "segidn", level);
    total += MEM1CHR(ATMFULL, "atmfull", level);
    total += MEM1LOG(CODEIN, "codein", level);
  }
  {
    using namespace MDT_DAT_COMMON;
    total += MEM2INT(IRESATMN, "iresatmn", level);
    total += MEM1INT(NATMN, "natmn", level);
    total += MEM2INT(IATMR1N, "iatmr1n", level);
    total += MEM3INT(IDIH, "idih", level);
    total += MEM3INT(IDIHC, "idihc", level);
    total += MEM2INT(IGLBSIM, "iglbsim", level);
    total += MEM2INT(ISSTRUC, "isstruc", level);
    total += MEM2INT(NEIGH, "neigh", level);
    total += MEM3INT(INEIGH, "ineigh", level);
    total += MEM1INT(IRESOL, "iresol", level);
    total += MEM3INT(INDATS2N, "indats2n", level);
    total += MEM2INT(IMNCHW, "imnchw", level);
    total += MEM1INT(IACONT, "iacont", level);
    total += MEM2INT(IDSTA1, "idsta1", level);
    total += MEM2INT(IDSTA2, "idsta2", level);
    total += MEM2REAL(FRACTGLSIM, "fractglsim", level);
    total += MEM2REAL(XN, "xn", level);
    total += MEM2REAL(YN, "yn", level);
    total += MEM2REAL(ZN, "zn", level);
    total += MEM3REAL(DIH, "dih", level);
    total += MEM2REAL(ACC, "acc", level);
    total += MEM2REAL(BISON, "bison", level);
    total += MEM2REAL(CURVN, "curvn", level);
    total += MEM2CHR(ATMNAMN, "atmnamn", level);
    total += MEM2CHR(RESNUMN, "resnumn", level);
    total += MEM2CHR(RESNAMN, "resnamn", level);
    total += MEM2CHR(CHAINN, "chainn", level);
    total += MEM1LOG(ACCEPTS, "accepts", level);
  }
  // The keys are text, so their size depends on the field lengths set in set_amaxseq_lengths: a
  // range key counts 5 bytes, an atom file key 256.
  total += MEM3CHR(MEM_COMMON::MEMRANGE, "memrange", level);
  total += MEM3CHR(MEM_COMMON::MEMALNCHN, "memalnchn", level);
  total += MEM2CHR(MEM_COMMON::MEMATMFULL, "mematmfull", level);
  total += MEM1CHR(MEM_COMMON::MEMACCSET, "memaccset", level);
  {
    using namespace MKILST_COMMON;
    total += MEM2INT(IATC, "iatc", level);
    total += MEM1INT(NATC, "natc", level);
    total += MEM2INT(IATA, "iata", level);
    total += MEM2INT(IATD, "iatd", level);
    total += MEM2INT(IATB, "iatb", level);
    total += MEM2INT(IATI, "iati", level);
  }
  {
    using namespace MODEL_COMMON;
    total += MEM1INT(IATMR1, "iatmr1", level);
    total += MEM1INT(IATTYP, "iattyp", level);
    total += MEM1INT(IRESATM, "iresatm", level);
    total += MEM1INT(IATTA, "iatta", level);
    total += MEM2INT(INDATS, "indats", level);
    total += MEM1INT(IRESTYP, "irestyp", level);
    total += MEM3INT(IDIHRES, "idihres", level);
    total += MEM1INT(NATNGH, "natngh", level);
    total += MEM1REAL(RADII, "radii", level);
    total += MEM1REAL(CHARGE, "charge", level);
    total += MEM1REAL(X, "x", level);
    total += MEM1REAL(Y, "y", level);
    total += MEM1REAL(Z, "z", level);
    total += MEM1REAL(BISO, "biso", level);
    total += MEM1REAL(VX, "vx", level);
    total += MEM1REAL(VY, "vy", level);
    total += MEM1REAL(VZ, "vz", level);
    total += MEM1REAL(ATMACC, "atmacc", level);
    total += MEM1CHR(RESNAM, "resnam", level);
    total += MEM1CHR(ATMNAM, "atmnam", level);
    total += MEM1CHR(RESNUM, "resnum", level);
    total += MEM1CHR(CHAIN, "chain", level);
    total += MEM2LOG(PICRES, "picres", level);
    total += MEM2LOG(PICATM, "picatm", level);
  }
  {
    using namespace MODEL2_COMMON;
    total += MEM1INT(KATMR1, "katmr1", level);
    total += MEM1INT(KRESATM, "kresatm", level);
    total += MEM1INT(KRESTYP, "krestyp", level);
    total += MEM1REAL(X2, "x2", level);
    total += MEM1REAL(Y2, "y2", level);
    total += MEM1REAL(Z2, "z2", level);
    total += MEM1REAL(CHARG2, "charg2", level);
    total += MEM1REAL(BISO2, "biso2", level);
    total += MEM1REAL(RADII2, "radii2", level);
    total += MEM1CHR(ATM2NAM, "atm2nam", level);
    total += MEM1CHR(RES2NAM, "res2nam", level);
    total += MEM1CHR(CHAIN2, "chain2", level);
    total += MEM1CHR(RES2NUM, "res2num", level);
  }
  total += MEM1REAL(OPT_COMMON::DVX, "dvx", level);
  total += MEM1REAL(OPT_COMMON::DVY, "dvy", level);
  total += MEM1REAL(OPT_COMMON::DVZ, "dvz", level);
  total += MEM1CHR(PDBNAM_COMMON::PDBFIL, "pdbfil", level);
  total += MEM1CHR(PDBNAM_COMMON::PDBLST, "pdblst", level);
  {
    using namespace RESTR_COMMON;
    total += MEM1INT(INDATM, "indatm", level);
    total += MEM2INT(ITCSR, "itcsr", level);
    total += MEM1INT(IATM, "iatm", level);
    total += MEM1INT(IPCSR, "ipcsr", level);
    total += MEM1INT(INDATT, "indatt", level);
    total += MEM2INT(ITACSR, "itacsr", level);
    total += MEM1INT(IATT, "iatt", level);
    total += MEM1INT(IPACSR, "ipacsr", level);
    total += MEM2INT(IAPAIRS, "iapairs", level);
    total += MEM2INT(IARSR2, "iarsr2", level);
    total += MEM1INT(IARSR, "iarsr", level);
    total += MEM1INT(INDCSR, "indcsr", level);
    total += MEM1REAL(PCSR, "pcsr", level);
    total += MEM1REAL(PACSR, "pacsr", level);
  }
  total += MEM1INT(SYMMETRY_COMMON::IATSYM1, "iatsym1", level);
  total += MEM1INT(SYMMETRY_COMMON::IATSYM2, "iatsym2", level);
  total += MEM1REAL(SYMMETRY_COMMON::WGHSYM, "wghsym", level);
  // The four variable tables come last. Each counts as one line whatever the number of its
  // records, and contributes at least its fixed table bytes even without storage.
  total += MEM1STRLIST(TOP_COMMON::VARS.STRS, "strs", level);
  total += MEM1INTLIST(TOP_COMMON::VARS.INTS, "ints", level);
  total += MEM1REALLIST(TOP_COMMON::VARS.REALS, "reals", level);
  total += MEM1LOGLIST(TOP_COMMON::VARS.LOGS, "logs", level);

  // 4. The total in bytes, kilobytes and megabytes (single precision).
  const float fb = static_cast<float>(total);
  velk::units::write_line(6, "");
  // The byte count is printed exactly from the 64-bit integer, and the other two figures come from
  // its single-precision copy. 10485760 bytes appear as 10240.000 kB and 10.000 MB. Beyond 2^24
  // bytes the copy may be rounded, which affects just these two figures.
  velk::units::write_line(6, "Dynamically allocated memory at " + velk::fmt_A(lab, 15) + " [B,kB,MB]: " +
                                 velk::fmt_I(total, 12) + velk::fmt_F(fb * (1.0f / 1024.0f), 12, 3) +
                                 velk::fmt_F(fb * (1.0f / 1048576.0f), 10, 3));
  // 5.
  return total;
}

}  // namespace ALLOC_ROUTINES

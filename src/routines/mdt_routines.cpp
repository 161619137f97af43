// MDT_ROUTINES, set-up: loads a restraint kind's statistical table with its
// bin library and ini file, puts the model into the template data as the
// last entry, reads the templates the table needs, precalculates their bins
// and classes, and computes the pairwise identity of all entries.
#include "routines/mdt_routines.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "definitions/align_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/mdt_rd_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/resgrp_common.h"
#include "definitions/residues_constants.h"
#include "routines/atom_residue_routines.h"
#include "routines/check_routines.h"
#include "routines/compare_routines_identity.h"
#include "routines/dihedral_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace MDT_ROUTINES {

namespace {

namespace M = MDT_DAT_COMMON;
namespace T = MDT_MDT_COMMON;
namespace R = MDT_RD_COMMON;
namespace AL = ALIGN_COMMON;

constexpr int kFeat = MOST_CONSTANTS::MAXFEAT;
// Entries 1 to 14 of the data-file and requirement arrays; MDTRSR's need[] holds one flag for
// each.
constexpr int kData = 14;
constexpr int kTypes = 28;  // precalculation types

// The span aliases the array's own storage, so a callee that writes through it changes the common
// data.
template <typename A>
auto whole(A& a) {
  return std::span(a.data(), a.size());
}

// Column s of a rank-3 per-residue array at dihedral d.
template <typename V>
std::span<V> residues_of(velk::FArray<V, 3>& a, int d, int s) {
  // Relies on the first index being the contiguous one: the span runs over residues from residue 1
  // at fixed d and s. Its length is the array's full extent, not the entry's residue count, so
  // callers pass residues(s) beside it.
  return {&a(1, d, s), static_cast<std::size_t>(a.extent(1))};
}
template <typename V>
std::span<V> residues_of(velk::FArray<V, 2>& a, int s) {
  return {a.column(s), static_cast<std::size_t>(a.extent(1))};
}

std::span<const float> lower_of(int f) {
  // A feature has NDIMEN - 1 ranges, one fewer than its classes. The max turns an NDIMEN of 0 into
  // an empty span; without it, -1 would become a huge unsigned length.
  return {T::RANG1.column(f), static_cast<std::size_t>(std::max(0, T::NDIMEN(f) - 1))};
}
std::span<const float> upper_of(int f) {
  return {T::RANG2.column(f), static_cast<std::size_t>(std::max(0, T::NDIMEN(f) - 1))};
}

// Residues of entry s that its arrays hold.
int residues(int s) { return std::clamp(AL::NRESN(s), 0, M::DIH.extent(1)); }

}  // namespace

// ---------------------------------------------------------------------------
// Reading

bool INITMDTDAT(int unit, const std::string& bin_file, std::string_view w1, std::string_view w2, int igroup) {
  // 1-2. Ini file.
  for (int f = 1; f <= kFeat; ++f) T::NDATFIL(f) = 0;
  // NDATFIL is cleared over all features first, so no count from an earlier table survives where
  // the ini file sets none.
  if (!RDINI(unit, T::INIFILE, T::NDATFIL, T::IDATFEAT, T::IKNOWN, T::IRESFEAT, T::ISYMM, T::IDATFIL, kFeat, kData))
    return false;
  // 3. Bin library, with the class count of the selected residue grouping.
  const int G = (igroup >= 1 && igroup <= RESGRP_COMMON::NRESCLS.ubound()) ? RESGRP_COMMON::NRESCLS(igroup) : 0;
  if (!RDBIN(unit, bin_file, T::NDIMEN, kFeat, 37, T::SYMB1, T::SYMB2, T::FEATNAM, T::RANG1, T::RANG2, T::NDECPL,
             T::ITSYMB, G, T::NMNCH2, T::MNCHCLS))
    return false;
  // 4-5. Distance type: the later marker that both words hold wins.
  auto both = [&](std::string_view m) {
    // A marker counts only when it occurs somewhere in both words: "ALL" in w1 alone leaves the
    // type as it was.
    return w1.find(m) != std::string_view::npos && w2.find(m) != std::string_view::npos;
  };
  // The tests run from weakest to strongest and each overwrites the last, so their order is the
  // priority. Words that both hold SDCH and MNCH give 2, then 3; words that share no marker keep
  // 1.
  T::IDSTYP1 = 1;
  if (both("SDCH")) T::IDSTYP1 = 2;
  if (both("MNCH")) T::IDSTYP1 = 3;
  if (both("ALL")) T::IDSTYP1 = 4;
  IO_ROUTINES::WRTMSG(400, "initmdtd", {.I1 = T::IDSTYP1});
  return true;
}

// Loads everything that describes the table, in an order the steps depend on: the ini file and bin
// library first, then the table, whose features are copied to the working set, tested, checked
// against the bins and finally turned into the READIN requirements. A false return can leave the
// common data partly replaced, so the table must not be used after it.
bool INITUSEMDT(int unit, const std::string& table_file, const std::string& bin_file, std::string_view w1,
                std::string_view w2, int igroup) {
  constexpr int mfeat = MOST_CONSTANTS::MAXDIM;
  // 1-2. Ini file, bin library, table.
  if (!INITMDTDAT(unit, bin_file, w1, w2, igroup)) return false;
  // The table's own description goes to the R variables, while its index ranges land directly in
  // T::I1MDT, I2MDT and IDMDT; the loop below copies those ranges back to R.
  if (!RDMDT(unit, table_file, T::RMDT, R::NDMEN2, R::IFEAT2, R::NFEAT2, R::NELMS2, MOST_CONSTANTS::MAXMDT, mfeat,
             R::PDFMDT, T::I1MDT, T::I2MDT, T::IDMDT, "FORMATTED", T::NALNS, T::NPROTS, T::NAPROTS, T::RNPOINTS,
             R::FEATNAM2))
    return false;
  // 3. The file's features become the table's.
  T::NELEMS = R::NELMS2;
  for (int i = 1; i <= R::NFEAT2; ++i) {
    T::IFEAT(i) = R::IFEAT2(i);
    R::ISTART(i) = T::I1MDT(i);
    R::IEND(i) = T::I2MDT(i);
    R::ISTEP(i) = T::IDMDT(i);
  }
  T::NFEAT = R::NFEAT2;
  // Features that no rule can index or precalculate refuse the table here,
  // before anything reads it.
  for (int i = 1; i <= T::NFEAT; ++i) {
    // IFEAT serves as an index into NDIMEN, IDATFEAT and the range tables later on, so the test
    // has to come before ICHKMDT and IRDDATA.
    if (!feature_usable(T::IFEAT(i))) {
      IO_ROUTINES::WRTMSG(955, "initusemdt", {.I1 = T::IFEAT(i)});
      return false;
    }
  }
  // 4. Check.
  if (!ICHKMDT(R::NDMEN2, T::NDIMEN, T::IFEAT, R::IFEAT2, T::NPRODP, T::NFEAT, R::NFEAT2, T::NELEMS, R::NELMS2, kFeat,
               T::INDI, R::ISTART, R::IEND, R::ISTEP, T::NBINS, R::NBINM, T::I1MDT, T::I2MDT, T::IDMDT, mfeat))
    return false;
  // 5-6. Classes of the dependent feature.
  T::NBINX = T::NBINS(T::NFEAT);
  // The dependent feature is the last of the table. More than 50 bins are only reported here; the
  // set-up goes on.
  if (R::NBINM(T::NFEAT) > 50)
    IO_ROUTINES::WRTMSG(223, "initusemdt", {.I1 = R::NBINM(T::NFEAT), .I2 = 50, .S1 = "MRNGCORR"});
  // 7. Requirements.
  IRDDATA(T::READIN, T::NFEAT, T::NDATFIL, T::IFEAT, T::IDATFIL, T::IRESFEAT, T::ISYMM, T::NRESFEAT, T::SYMMETRIC,
          M::IUSRSYM, T::IKNOWN, T::NPROTCMP, kFeat, kData);
  return true;
}

// ---------------------------------------------------------------------------
// Precalculation

int IACONTENT(std::span<const int> classes, int N, std::span<const float> lower, std::span<const float> upper, int NB) {
  // Leaves before the division by N. The NaN still goes through ICLSBIN, so the class for "no
  // value" is chosen in one place.
  if (N < 1) {
    // No fraction: it lies in no bin.
    IO_ROUTINES::WRTMSG(416, "iacontent", {.I1 = N});
    return ICLSBIN(std::numeric_limits<float>::quiet_NaN(), lower, upper, NB);
  }
  int n = 0;
  // Counts the residues of class 1, stopping at the end of the span, while the divisor stays N.
  // With 12 residues of which 3 are in class 1, the fraction binned is 0.25.
  for (int r = 1; r <= N && static_cast<std::size_t>(r) <= classes.size(); ++r) n += classes[r - 1] == 1;
  return ICLSBIN(static_cast<float>(n) / static_cast<float>(N), lower, upper, NB);
}

// Fills the symmetric identity matrix of the first M_ entries, and their bins when NB is not
// negative. The residue counts and the alignment must be in place before the call.
void IDBIN(int M_, std::span<const float> lower, std::span<const float> upper, int NB) {
  auto& F = M::FRACTGLSIM;
  // The entry count is cut silently to what the arrays hold; MDTRSR therefore checks SLOT against
  // FRACTGLSIM beforehand, so that the model's row is not dropped.
  const int n = std::min({M_, F.extent(1), AL::CALN.extent(2)});
  // 1-2. Identity: identical aligned residues over the shorter sequence.
  for (int i = 1; i <= n; ++i) {
    F(i, i) = 1.0f;
    for (int j = i + 1; j <= n; ++j) {
      const int same = COMPARE_ROUTINES::NIDC(residues_of(AL::CALN, i), residues_of(AL::CALN, j),
                                              std::min(AL::NALN, AL::CALN.extent(1)));
      // The max keeps the divisor above 0 for an entry without residues. With 45 identical
      // positions and lengths of 90 and 120, the identity is 45 / 90 = 0.5.
      const int m = std::max(1, std::min(AL::NRESN(i), AL::NRESN(j)));
      F(i, j) = F(j, i) = static_cast<float>(same) / static_cast<float>(m);
    }
  }
  // 3. Bins, column by column (NB < 0: the identity alone).
  if (NB < 0) return;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) M::IGLBSIM(i, j) = ICLSBIN(F(i, j), lower, upper, NB);
}

// Walks every template and every table feature, and lets the feature's data type decide which
// per-residue array is filled. The ntpl templates get their own bins and classes; nent, which may
// also count the model, matters only for the identity matrix.
void PRECALC(int ntpl, int nent, std::string_view w1, std::string_view w2) {
  namespace D = DIHLIB_COMMON;
  // One row per template and one flag per type, both used from index 1, hence the extra element in
  // each; all flags start false.
  std::vector<std::array<bool, kTypes + 1>> done(static_cast<std::size_t>(std::max(1, ntpl) + 1));
  auto dihclass = [&](int s, int d) {
    DIHEDRAL_ROUTINES::DIHCLSN(residues(s), residues_of(M::DIH, d, s), residues_of(AL::IRESTYPN, s), d,
                               residues_of(M::IDIHC, d, s), true, false, whole(D::NDIHOPT), whole(D::DIHCLS), D::NDIHC,
                               4, 9, RESIDUES_CONSTANTS::MRESTYP);
  };
  // Feature f supplies only the bin bounds; the dihedral column d comes from the type. As the work
  // is done once per type, features that share a type share the bins made with the bounds of the
  // first one in the table.
  auto binned = [&](int s, int d, int f) {
    ALLICLSBIN(residues(s), residues_of(M::DIH, d, s), residues_of(M::IDIH, d, s), lower_of(f), upper_of(f),
               T::NDIMEN(f) - 1);
  };
  auto mnch = [&](int s) {
    DIHEDRAL_ROUTINES::MCCNFWBIN(residues(s), residues_of(M::DIH, 2, s), residues_of(M::DIH, 3, s),
                                 residues_of(M::IMNCHW, s), residues_of(AL::IRESTYPN, s), whole(T::IWILMOT),
                                 RESIDUES_CONSTANTS::MWRESTYP, T::NMNCH2);
  };
  for (int s = 1; s <= ntpl; ++s) {
    auto& flag = done[static_cast<std::size_t>(s)];
    for (int i = 1; i <= T::NFEAT; ++i) {
      const int f = T::IFEAT(i);
      // 1-2. Feature and its type.
      if (f < 1 || f > kFeat) {
        // A feature outside 1 to MAXFEAT is reported and skipped before it can index IDATFEAT; the
        // other features are still handled.
        IO_ROUTINES::WRTMSG(247, "precalc");
        continue;
      }
      const int t = T::IDATFEAT(f);
      if (t < 1 || t > kTypes) {
        IO_ROUTINES::WRTMSG(414, "precalc");
        IO_ROUTINES::WRTMSG(235, "precalc", {.I1 = t});
        continue;
      }
      // 3. Once per type and template (type 7 once for all entries).
      bool& once = t == 7 ? done[1][7] : flag[static_cast<std::size_t>(t)];
      if (once) continue;
      switch (t) {
        // The types that call binned and those that call dihclass each cover dihedral columns 2 to
        // 9: type 22 bins column 4, for instance, and type 25 assigns classes to the same column.
        case 1: binned(s, 5, f); break;
        case 2: binned(s, 6, f); break;
        case 3: binned(s, 2, f); break;
        case 4: binned(s, 3, f); break;
        case 15: binned(s, 7, f); break;
        case 16: binned(s, 8, f); break;
        case 22: binned(s, 4, f); break;
        case 26: binned(s, 9, f); break;
        case 7: IDBIN(nent, lower_of(f), upper_of(f), T::NDIMEN(f) - 1); break;
        case 8:
          // A resolution of exactly -1 is replaced in the shared array itself, so later readers
          // see 0.45 as well.
          if (AL::RESOL(s) == -1.0f) AL::RESOL(s) = 0.45f;
          M::IRESOL(s) = ICLSBIN(AL::RESOL(s), lower_of(f), upper_of(f), T::NDIMEN(f) - 1);
          break;
        case 12: mnch(s); break;
        case 14:
          // IACONTENT counts classes in IMNCHW, so these must be made first. The call is repeated
          // here because a table may hold type 14 without type 12, or before it.
          mnch(s);
          M::IACONT(s) = IACONTENT(residues_of(M::IMNCHW, s), residues(s), lower_of(f), upper_of(f), T::NDIMEN(f) - 1);
          break;
        case 17: {
          const std::span<const std::string> names = residues_of(M::ATMNAMN, s);
          const std::span<const int> first = residues_of(M::IATMR1N, s);
          // Keeps the atom search within the names the array can hold. Each distance word then
          // gets its own per-residue atom index, IDSTA1 for w1 and IDSTA2 for w2.
          const int natm = std::min(M::NATMN(s), M::ATMNAMN.extent(1));
          ATOM_RESIDUE_ROUTINES::FNDATMI(residues(s), natm, names, first, velk::trimmed(w1), residues_of(M::IDSTA1, s));
          ATOM_RESIDUE_ROUTINES::FNDATMI(residues(s), natm, names, first, velk::trimmed(w2), residues_of(M::IDSTA2, s));
          break;
        }
        case 18: dihclass(s, 5); break;
        case 19: dihclass(s, 6); break;
        case 20: dihclass(s, 7); break;
        case 21: dihclass(s, 8); break;
        case 23: dihclass(s, 2); break;
        case 24: dihclass(s, 3); break;
        case 25: dihclass(s, 4); break;
        case 27: dihclass(s, 9); break;
        case 13:
        case 28: IO_ROUTINES::WRTMSG(202, "precalc"); break;
        default: break;  // 5, 9, 11: nothing; 6, 10 are refused before
      }
      // Types that computed nothing stay unmarked, so for 13 and 28 message 202 is issued again
      // for each such feature and template.
      const bool sets = !(t == 5 || t == 9 || t == 11 || t == 6 || t == 10 || t == 13 || t == 28);
      if (sets) once = true;
    }
  }
}

void WEIGHTS(float r1, int n, float r2, float& w1, float& w2) {
  // Equals n r1 / (n r1 + r2), so for positive r2 the first weight grows with n: r1 = 0.5 and r2 =
  // 5 give 0.5 at n = 10 and 0.75 at n = 30. A tiny r1 skips the division and leaves all the
  // weight to w2.
  w1 = r1 <= 1.0e-10f ? 0.0f : 1.0f / (r2 / (static_cast<float>(n) * r1) + 1.0f);
  w2 = 1.0f - w1;
}

// ---------------------------------------------------------------------------
// The set-up

bool MODEL_TO_ENTRY(int SLOT, std::string_view tag) {
  namespace MC = MODEL_COMMON;
  // Slot and sizes are all tested before the first write, so a refused model leaves the entry as
  // it was.
  if (SLOT < 1 || !M::IATMR1N.allocated() || SLOT > M::IATMR1N.ubound(2) || !AL::NRESN.allocated() ||
      SLOT > AL::NRESN.ubound() || !M::ATMNAMN.allocated() || SLOT > M::ATMNAMN.ubound(2)) {
    IO_ROUTINES::WRTMSG(223, tag,
                        {.I1 = SLOT, .I2 = M::IATMR1N.allocated() ? M::IATMR1N.ubound(2) : 0, .S1 = "MAXSEQ"});
    return false;
  }
  if (MC::NRES > M::IATMR1N.extent(1) || MC::NATM > M::ATMNAMN.extent(1)) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = std::max(MC::NRES, MC::NATM), .I2 = M::IATMR1N.extent(1), .S1 = "MAXRES"});
    return false;
  }
  for (int r = 1; r <= MC::NRES; ++r) {
    M::IATMR1N(r, SLOT) = MC::IATMR1(r);
    M::RESNUMN(r, SLOT) = velk::fit(MC::RESNUM(r), 5);
  }
  for (int a = 1; a <= MC::NATM; ++a) M::ATMNAMN(a, SLOT) = velk::fit(MC::ATMNAM(a), 4);
  M::NATMN(SLOT) = MC::NATM;
  // IDBIN reads this count for the shorter-sequence divisor, so the model must be entered before
  // its identities are computed.
  AL::NRESN(SLOT) = MC::NRES;
  return true;
}

// Returns 0 when all is set up and 1 on a refusal. The order matters: INITUSEMDT sets the READIN
// flags that GETDATA is given, and PRECALC works on the template data read after that. With SLOT 1
// there are no templates: reading is skipped, PRECALC has nothing to loop over and IDBIN sets only
// the model's identity with itself.
int MDTRSR(int unit, const MDT_SETUP& s) {
  constexpr std::string_view tag = "mdtrsr";
  const int SLOT = s.SLOT;
  // There is no model entry without alignment codes: nothing to set up.
  if (SLOT < 1) return 1;
  if (!M::IATMR1N.allocated() || SLOT > M::IATMR1N.ubound(2) || !AL::NRESN.allocated() || SLOT > AL::NRESN.ubound() ||
      !M::FRACTGLSIM.allocated() || SLOT > M::FRACTGLSIM.ubound(1)) {
    IO_ROUTINES::WRTMSG(223, tag,
                        {.I1 = SLOT, .I2 = M::IATMR1N.allocated() ? M::IATMR1N.ubound(2) : 0, .S1 = "MAXSEQ"});
    return 1;
  }
  // 1. The model becomes entry SLOT.
  if (!MODEL_TO_ENTRY(SLOT, tag)) return 1;
  // 2-3. Table, bins and requirements.
  if (!INITUSEMDT(unit, s.table_file, s.bin_file, s.dist_word1, s.dist_word2, s.igroup)) return 1;
  T::NFEAT1 = T::NFEAT - 1;
  // 4. The table against the kind and the templates present.
  CHECK_ROUTINES::CHK_RSR_MDT(s.kind, T::NPROTCMP, SLOT, T::NBINX, DIHLIB_COMMON::NDIHC, T::NMNCH2, tag, 50);
  // 5. Template structures and the data the table needs.
  if (SLOT > 1) {
    const TEMPLATE_READING& r = s.reading;
    // One acceptance flag is needed for each of the SLOT - 1 templates.
    if (!M::ACCEPTS.allocated() || M::ACCEPTS.extent() < SLOT - 1) {
      IO_ROUTINES::WRTMSG(223, tag, {.I1 = SLOT - 1, .I2 = M::ACCEPTS.extent(), .S1 = "MAXSEQ"});
      return 1;
    }
    bool need[kData];
    // Moves the flags from numbering from 1 to the plain array from 0 that the span passed to
    // GETDATA views.
    for (int k = 1; k <= kData; ++k) need[k - 1] = T::READIN(k);
    GETDATA_ROUTINES::GETDATA(unit, r.LSEQ, r.DIRS, SLOT - 1, AL::NALN,
                              std::span<bool>(M::ACCEPTS.data(), M::ACCEPTS.size()), std::span<const bool>(need, kData),
                              M::NSEQACC, r.CODES, T::NPROTS, r.PROTTYP, r.ATMCODES, r.ATMFULL, r.RANGE, r.ALNCHN, r.A,
                              r.S);
  }
  // 6. Bins and classes of the templates.
  PRECALC(SLOT - 1, SLOT, s.dist_word1, s.dist_word2);
  // 7. Identity of every pair of entries, the model included; the identity
  // bins stay as the table's identity feature made them.
  IDBIN(SLOT, {}, {}, -1);
  return 0;
}

// The last alignment code is the model, so ncodes becomes its slot and codes 1 to ncodes - 1 are
// the templates. The set-up is taken by value: the kind, slot and file names filled in here do not
// reach the caller's copy.
int PREPARE_TEMPLATE_STATISTICS(int kind, int ncodes, MDT_SETUP s) {
  constexpr std::string_view tag = "make_restraints";
  if (ncodes <= 0) {
    IO_ROUTINES::WRTMSG(584, tag, {.I1 = ncodes});
    return 1;
  }
  // The kind's line of the table list names its table and bin library.
  if (kind < 1 || kind > T::N_MDTFILES || velk::len_trim(T::MDTFILES(2 * kind - 1)) == 0 ||
      velk::len_trim(T::MDTFILES(2 * kind)) == 0) {
    IO_ROUTINES::WRTMSG(957, tag, {.I1 = kind, .I2 = T::N_MDTFILES, .S1 = velk::trimmed(T::MDTLIB)});
    return 1;
  }
  s.kind = kind;
  s.SLOT = ncodes;
  // The list holds two names per kind, table then bin library: kind 3 uses entries 5 and 6. The
  // range test above comes first in its condition, so no entry is read for a kind outside the
  // list.
  s.table_file = T::MDTFILES(2 * kind - 1);
  s.bin_file = T::MDTFILES(2 * kind);
  return MDTRSR(11, s);
}

}  // namespace MDT_ROUTINES

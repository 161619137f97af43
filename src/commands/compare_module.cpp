// COMPARE_MODULE: the compare command.  Reads the structures of the
// alignment entries (or of the atom files, residue by residue), prepares
// their dihedral angles and classes, superposes all onto the first, and
// writes the comparison tables to the log, the optional comparison matrix
// file and the plot data tables (rows "(I4,1X,F7.3)", "(I4,1X,999F7.3)",
// "(I4,999F7.1)", no title lines).
#include "commands/compare_module.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <vector>

#include "definitions/align_common.h"
#include "definitions/cmpcsr_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/mdt_mdt_common.h"
#include "definitions/residues_common.h"
#include "definitions/residues_constants.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/compare_routines.h"
#include "routines/compare_routines_identity.h"
#include "routines/dihedral_routines.h"
#include "routines/fit_routines.h"
#include "routines/getdata_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace COMPARE_MODULE {

namespace {

namespace AL = ALIGN_COMMON;
namespace MD = MDT_DAT_COMMON;
namespace DL = DIHLIB_COMMON;
using ALGEBRA_ROUTINES::UNDEF_R;

constexpr std::string_view kTag = "compare";
// Class k is shown by character k - 1 of these strings, both in the listing and as row and column
// labels of the substitution tables, so their order must follow the class numbers.
constexpr std::string_view DIHCOD = "1234-";
constexpr std::string_view MCCOD = "APBLEU";
// Bounds the loops over dihedral types and is also passed to DIHCLSN as a table dimension. The
// listing head has the same nine titles.
constexpr int kMaxDihedralTypes = 9;

// Column j of a two-dimensional array.
template <typename U>
std::span<U> col(velk::FArray<U, 2>& a, int j) {
  // An unallocated array or a column outside it gives an empty span, so the callee gets length 0
  // instead of a stray pointer.
  if (!a.allocated() || j < 1 || j > a.extent(2)) return {};
  return {a.column(j), static_cast<std::size_t>(a.extent(1))};
}
// Column (t, k) of a three-dimensional array.
template <typename U>
std::span<U> col(velk::FArray<U, 3>& a, int t, int k) {
  if (!a.allocated() || t < 1 || t > a.extent(2) || k < 1 || k > a.extent(3)) return {};
  return {&a(1, t, k), static_cast<std::size_t>(a.extent(1))};
}

void line(int u, std::string_view s) { velk::units::write_line(u, s); }
void blank(int u, int n) {
  for (int i = 0; i < n; ++i) line(u, "");
}
// A text left-adjusted and without trailing blanks.
std::string left(std::string_view s) {
  const std::string_view t = velk::trimmed(s);
  const std::size_t a = t.find_first_not_of(' ');
  return a == std::string_view::npos ? std::string() : std::string(t.substr(a));
}

// Square table n x n by columns, indexed from 1.
template <typename U>
struct Square {
  // n must stay declared before v, because the constructor sizes v from the n it has just clamped.
  // The elements start at zero, and v is handed to the table writers as it is.
  int n = 0;
  std::vector<U> v;
  explicit Square(int size) : n(std::max(size, 0)), v(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), U{}) {}
  // With n = 4, element (2, 3) is v[1 + 4 * 2] = v[9]. Nothing is checked here; indices that come
  // from data have to pass holds() first.
  U& operator()(int i, int j) { return v[static_cast<std::size_t>((i - 1) + n * (j - 1))]; }
  bool holds(int i, int j) const { return i >= 1 && i <= n && j >= 1 && j <= n; }
};

// The chi2/chi3 angles (degrees) of symmetric side-chain ends onto their
// unique range; undefined angles keep their marker.
void unique_range(std::span<float> angles, std::span<const std::string> resnam, int n, int idih) {
  // The stored angles are in degrees and DIHUNQ works in radians, so each angle is divided by this
  // factor on the way in and multiplied by it on the way out.
  constexpr float kDeg = 180.0f / std::numbers::pi_v<float>;
  for (int r = 0; r < n; ++r) {
    float& a = angles[static_cast<std::size_t>(r)];
    // Scaling the marker would turn it into an ordinary number that later tests for undefined
    // angles could miss.
    if (ALGEBRA_ROUTINES::UNDEFINED_R(a)) continue;
    a = DIHEDRAL_ROUTINES::DIHUNQ(a / kDeg, resnam[static_cast<std::size_t>(r)], idih) * kDeg;
  }
}

// Fit flags of one structure's atoms.
struct Flags {
  // A plain bool array, since std::vector<bool> packs its bits and cannot be viewed as a span of
  // bool.
  std::unique_ptr<bool[]> f;
  std::size_t n = 0;
  bool& operator[](std::size_t i) { return f[i]; }
  std::span<const bool> span() const { return {f.get(), n}; }
};

// Fit flags: atom names that are whole words of the fit-atom list, or all.
Flags fit_flags(int k, int natm, std::string_view fit_atoms, bool all_any_case) {
  Flags f;
  // With no atoms the length is 0 and the loop below does not run. make_unique sets all flags to
  // false at the start.
  f.n = static_cast<std::size_t>(std::max(natm, 0));
  f.f = std::make_unique<bool[]>(f.n);
  const bool every = all_any_case ? STRING_ROUTINES::STRGIN(fit_atoms, "ALL")
                                  : (STRING_ROUTINES::INDEXW(fit_atoms, "ALL") > 0 ||
                                     STRING_ROUTINES::INDEXW(fit_atoms, "all") > 0);
  for (int j = 1; j <= natm; ++j)
    f[static_cast<std::size_t>(j - 1)] = every || STRING_ROUTINES::INDEXW(fit_atoms, velk::trimmed(MD::ATMNAMN(j, k))) > 0;
  return f;
}

// The results of one fit that compare uses.
struct FitOut {
  // dave and drmspos hold one value per alignment position; the other members describe the pair as
  // a whole.
  float rms_cut = 0, drms_cut = 0;
  int nrms = 0, ndrms = 0;
  std::vector<float> dave, drmspos;
};

// Fits structure b onto structure a (b's coordinates are moved by the fit).
FitOut fit_pair(int a, int b, bool fit, const Flags& flags, const KEYWORDS& kw, int naln) {
  FitOut o;
  // Positions that the fit does not fill keep the undefined marker, which the sums in COMPARE skip
  // and CHK999 prints as zero.
  o.dave.assign(static_cast<std::size_t>(std::max(naln, 1)), UNDEF_R);
  o.drmspos.assign(o.dave.size(), UNDEF_R);
  const std::span<const bool> picks = flags.span();
  float rb = 0, ra = 0, drms = 0, R[9], T[3], C1[3], C2[3];
  int npairs = 0;
  // The counts are cut to the rows of the store, so the fit cannot index past the end of a column.
  const int natm_a = std::min(MD::NATMN(a), MD::XN.extent(1)), natm_b = std::min(MD::NATMN(b), MD::XN.extent(1));
  const int nres_a = std::min(AL::NRESN(a), MD::IATMR1N.extent(1)), nres_b = std::min(AL::NRESN(b), MD::IATMR1N.extent(1));
  // Alignment columns with residues beyond a structure taken as gaps.
  std::vector<int> ia(static_cast<std::size_t>(naln)), ib(static_cast<std::size_t>(naln));
  for (int p = 1; p <= naln; ++p) {
    const int r1 = AL::IALN(p, a), r2 = AL::IALN(p, b);
    // If either residue lies past its structure, both sides become gaps. With nres_b = 120 and r2
    // = 125 the whole column is dropped, even when r1 is valid. A gap is 0, passes the test and
    // stays 0.
    const bool inside = r1 <= nres_a && r2 <= nres_b;
    ia[static_cast<std::size_t>(p - 1)] = inside ? r1 : 0;
    ib[static_cast<std::size_t>(p - 1)] = inside ? r2 : 0;
  }
  FIT_ROUTINES::FITXYZ(fit, col(MD::XN, a), col(MD::YN, a), col(MD::ZN, a), col(MD::XN, b), col(MD::YN, b),
                       col(MD::ZN, b), col(MD::ATMNAMN, a), natm_a, col(MD::ATMNAMN, b), natm_b, nres_a, nres_b, rb,
                       ra, R, T, C1, C2, drms, ia, ib, naln, col(MD::IATMR1N, a), col(MD::IATMR1N, b), o.dave,
                       o.drmspos, npairs, kw.cutoffs[0], kw.cutoffs[1], kw.distance_limit, o.rms_cut, o.drms_cut,
                       o.nrms, o.ndrms, picks, false, std::string(4, ' '), 0.0f);
  return o;
}

// A plot data table: opened, written row by row, closed.
template <typename Rows>
void plot_table(int unit, std::string_view name, Rows rows) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, name, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  // A file that cannot be opened costs only its own table; the caller goes on with the next one.
  if (ios != 0) return;
  // rows receives a function that writes one line, so the callers need to know neither the unit
  // nor when it is closed.
  rows([&](const std::string& s) { velk::units::write_line(unit, s); });
  // The plot tables are written one after another on the same unit, so each must be closed before
  // the next is opened.
  velk::units::close(unit);
}

}  // namespace

// Mode 1 takes the first value, other modes the second. The position table passes the RMS about
// the mean first and the average over pairs second.
float VARFUN(float a, float b, int mode) { return mode == 1 ? a : b; }

// Keeps the undefined marker out of the narrow plot columns. A printed zero can therefore mean
// that there is no value.
float CHK999(float x) { return ALGEBRA_ROUTINES::UNDEFINED_R(x) ? 0.0f : x; }

// Fills the listing fields of structure s at alignment position p. A residue and a gap give fields
// of the same width, so the columns of the listing stay in line.
LISTING_COLUMNS CMPASS(int p, int s, int NDIHT) {
  LISTING_COLUMNS c;
  const int r = AL::IALN(p, s);
  c.residue = r;
  // The same limits as in COMPARE, so dihedral_classes has one character for each type that the
  // listing asks for.
  const int nd = std::clamp(NDIHT, 0, kMaxDihedralTypes);
  // Classes count from 1: in "APBLEU" class 3 is 'B', and classes 0 and 7 give '?'.
  auto code = [](std::string_view codes, int k) { return k >= 1 && k <= static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(k - 1)] : '?'; };
  // A residue past the rows of the store is shown like a gap, although c.residue keeps its number.
  if (r > 0 && r <= MD::RESNUMN.extent(1)) {
    c.residue_number = velk::fit(MD::RESNUMN(r, s), 5);
    // The residue's own one-letter code; readers that leave CCALN blank
    // still give the residue type.
    c.residue_type = velk::ch(AL::CCALN(r, s), 1);
    if (c.residue_type == ' ') c.residue_type = velk::ch(ATOM_RESIDUE_ROUTINES::INT2CHR(AL::IRESTYPN(r, s)), 1);
    c.mainchain_class = code(MCCOD, MD::IMNCHW(r, s));
    for (int t = 1; t <= nd; ++t) c.dihedral_classes += code(DIHCOD, MD::IDIHC(r, t, s));
  } else {
    c.residue_number = " ----";
    c.residue_type = velk::ch(RESIDUES_COMMON::GAP1, 1);
    c.mainchain_class = '-';
    c.dihedral_classes.assign(static_cast<std::size_t>(nd), '-');
  }
  return c;
}

// Runs in a fixed order: check the input, read the structures, derive angles and classes,
// superpose onto structure 1, gather position and pair statistics, then write. Both the position
// averages and the pair comparisons rely on the moved coordinates, so the superposition must come
// before them. It changes the coordinates in the shared store, and blank entries of codes are
// filled in for the caller too.
void COMPARE(int IN, int OUT, int LOG, const KEYWORDS& kw, TYPES::STRVARS& codes, TYPES::STRVARS& atmcodes) {
  IO_ROUTINES::WRTMSG(343, kTag);
  const int NDIHT = std::clamp(DL::NDIHT, 0, kMaxDihedralTypes);

  // The cutoff list: extra values are ignored; a short one leaves a
  // comparison without its cutoff, so nothing is compared.
  const int ncut = static_cast<int>(kw.cutoffs.size());
  // The list holds the position cutoff, the distance cutoff and then one cutoff per dihedral type,
  // so nine types need eleven values.
  if (ncut != NDIHT + 2) IO_ROUTINES::WRTMSG(348, kTag, {.I1 = ncut, .I2 = NDIHT + 2});
  if (ncut < NDIHT + 2) {
    IO_ROUTINES::WRTMSG(931, kTag, {.I1 = ncut, .I2 = NDIHT + 2});
    return;
  }

  // The structures: one per entry code, each with its atom-file code.
  const int NSEQ = std::min(codes.NVAL, AL::IALN.extent(2));
  if (NSEQ < 1 || atmcodes.NVAL < NSEQ) {
    IO_ROUTINES::WRTMSG(932, kTag, {.I1 = atmcodes.NVAL, .I2 = codes.NVAL});
    return;
  }
  const int MAXRES = DYNAMIC_ALLOCATION_COMMON::MAXRES, MAXSEQ = DYNAMIC_ALLOCATION_COMMON::MAXSEQ;
  std::span<const std::string> code_values(codes.VAL.data(), static_cast<std::size_t>(NSEQ));

  // Default entry descriptions without an alignment; then the structures.
  COMPARE_ROUTINES::DEFALI(AL::NOALN, NSEQ, code_values, all(AL::PROTTYP), atmcodes, all(AL::NAME), all(AL::SOURCE),
                           all(AL::RANGE), all(AL::ALNCHN), all(AL::RESOL), all(AL::RFACTR), all(AL::CALN),
                           all(AL::IRESS1N), all(AL::IRESS2N), all(AL::NSEGMN), all(AL::SEGIDN), all(AL::IALN),
                           AL::NALN, MAXRES, MAXSEQ);
  // RDABRK gets this copy, taken after DEFALI has had atmcodes in hand, and leaves the caller's
  // list alone.
  std::vector<std::string> files(atmcodes.VAL.data(), atmcodes.VAL.data() + NSEQ);
  const auto A = GETDATA_ROUTINES::entry_arrays_of_state();
  GETDATA_ROUTINES::RDABRK(IN, AL::NOALN, kw.directories, NSEQ, AL::NALN, all(MD::ACCEPTS), all(AL::PROTTYP), files,
                           all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN), A);
  for (int i = 1; i <= NSEQ; ++i) {
    // A single rejected structure ends the command before any table is written.
    if (!MD::ACCEPTS(i)) {  // every comparison needs every structure
      IO_ROUTINES::WRTMSG(337, kTag, {.I1 = i});
      return;
    }
  }
  GETDATA_ROUTINES::DERIVE_SETTINGS S;
  S.NDIHLIB = std::span<const int>(DL::NDIHLIB.data(), DL::NDIHLIB.size());
  S.DIHLIB = std::span<const std::string>(DL::DIHLIB.data(), DL::DIHLIB.size());
  const std::span<const bool> accepts(MD::ACCEPTS.data(), MD::ACCEPTS.size());
  // Needs the coordinates read above, and must run before the angles are reduced and classified
  // below.
  GETDATA_ROUTINES::MKADIH(NSEQ, accepts, all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN), A, S);
  COMPARE_ROUTINES::FIDBIN(all(AL::CALN), AL::NALN, AL::CALN.extent(1), NSEQ, MD::FRACTGLSIM.extent(1), all(AL::NRESN),
                           all(MD::FRACTGLSIM));
  // Taken only now because DEFALI and RDABRK are handed AL::NALN itself. The upper limit keeps
  // each position inside IALN.
  const int NALN = std::clamp(AL::NALN, 0, AL::IALN.extent(1));

  // Per entry: the averaging atom, unique side-chain ends, classes.
  for (int i = 1; i <= NSEQ; ++i) {
    const int nres = std::clamp(AL::NRESN(i), 0, MD::IDSTA1.extent(1));
    // The reduced count is stored back, since later loops test residue numbers against NRESN
    // before they index the per-residue arrays.
    AL::NRESN(i) = nres;
    ATOM_RESIDUE_ROUTINES::FNDATMI(nres, MD::NATMN(i), col(MD::ATMNAMN, i), col(MD::IATMR1N, i), kw.distance_atom,
                                   col(MD::IDSTA1, i));
    // Types 6 and 7 are chi2 and chi3. They are reduced before DIHCLSN and RMS2VEC see them, so
    // two equivalent orientations of a symmetric end do not count as a difference.
    unique_range(col(MD::DIH, 6, i), col(MD::RESNAMN, i), nres, 6);
    unique_range(col(MD::DIH, 7, i), col(MD::RESNAMN, i), nres, 7);
    for (int t = 1; t <= NDIHT; ++t)
      DIHEDRAL_ROUTINES::DIHCLSN(nres, col(MD::DIH, t, i), col(AL::IRESTYPN, i), t, col(MD::IDIHC, t, i), true, false,
                                 std::span<const int>(DL::NDIHOPT.data(), DL::NDIHOPT.size()),
                                 std::span<const float>(DL::DIHCLS.data(), DL::DIHCLS.size()), DL::NDIHC,
                                 RESIDUES_CONSTANTS::MDIHOPT, kMaxDihedralTypes, RESIDUES_CONSTANTS::MRESTYP);
    // Types 2 and 3 are phi and psi, from which the main-chain class of each residue is set in
    // IMNCHW.
    DIHEDRAL_ROUTINES::MCCNFWBIN(nres, col(MD::DIH, 2, i), col(MD::DIH, 3, i), col(MD::IMNCHW, i),
                                 col(AL::IRESTYPN, i), all(MDT_MDT_COMMON::IWILMOT), RESIDUES_CONSTANTS::MWRESTYP,
                                 MDT_MDT_COMMON::NMNCH2);
  }

  // Blank entry codes become the entry number.
  for (int i = 1; i <= NSEQ; ++i)
    if (velk::len_trim(codes.VAL(i)) == 0) codes.VAL(i) = velk::fit(velk::fmt_I(i, 7), TYPES_CONSTANTS::LENSTRVAL);
  // Copied after blank codes have been replaced, so the tables carry the entry number where there
  // was no code.
  std::vector<std::string> labels(codes.VAL.data(), codes.VAL.data() + NSEQ);

  // Header: the entries and their atom files.
  blank(LOG, 4);
  line(LOG, "COMPARISON OF SEVERAL 3D STRUCTURES:");
  blank(LOG, 2);
  line(LOG, velk::fmt_A("#", 3) + "  ALGNMT CODE      ATOM FILE                          ");
  blank(LOG, 1);
  for (int i = 1; i <= NSEQ; ++i)
    line(LOG, velk::fmt_I(i, 3) + "  " + velk::fit(left(labels[static_cast<std::size_t>(i - 1)]), 15) + "  " +
                  left(AL::ATMFULL(i)));

  // The variability note.
  blank(LOG, 3);
  line(LOG, "Variability at a given position is calculated as: ");
  if (kw.variability == 1) {
    line(LOG, "RMS = sqrt( sum_i (feat_i - aver) )");
    line(LOG, "sum runs over all proteins with a residue present.");
    blank(LOG, 1);
    line(LOG, "Warning: this measure does not make sense for angles!");
  } else {
    line(LOG, kw.variability == 2 ? "VAR = 1/Nij * sum_ij |feat_i - feat_j|" : "VAR = 1/Nij * sum_ij (feat_i - feat_j)");
    line(LOG, "sum runs over all pairs of proteins with residues present.");
  }

  // Superposition onto the first structure and the position sums.
  const std::size_t npos = static_cast<std::size_t>(std::max(NALN, 0));
  // n counts, for each position, the structures that have an averaging atom there. It serves as
  // divisor for the averages and decides which positions enter the plot tables.
  std::vector<int> n(npos, 0);
  std::vector<float> sx(npos, 0.0f), sy(npos, 0.0f), sz(npos, 0.0f), V(npos, 0.0f), PD(npos, 0.0f), DD(npos, 0.0f);
  std::vector<float> E(npos * static_cast<std::size_t>(NSEQ), 0.0f);  // (position, structure)
  auto e = [&](int p, int k) -> float& { return E[static_cast<std::size_t>((p - 1) + NALN * (k - 1))]; };
  // Returns 0 for a gap, for a residue past the structure and for a residue without the chosen
  // atom, so callers need one test only.
  auto averaging_atom = [&](int p, int k) {
    const int r = AL::IALN(p, k);
    return r > 0 && r <= AL::NRESN(k) ? MD::IDSTA1(r, k) : 0;
  };
  // Structure 1 is the reference of every fit in the loop below, so its flags are built once.
  const Flags flags1 = fit_flags(1, std::min(MD::NATMN(1), MD::XN.extent(1)), kw.fit_atoms, true);
  // Structure k is fitted before its atoms are added, so all sums are taken in the frame of
  // structure 1. Structure 1 itself is not fitted, and its column of E stays zero.
  for (int k = 1; k <= NSEQ; ++k) {
    if (k >= 2) {
      const FitOut f = fit_pair(1, k, kw.fit, flags1, kw, NALN);
      for (int p = 1; p <= NALN; ++p) e(p, k) = f.dave[static_cast<std::size_t>(p - 1)];
    }
    for (int p = 1; p <= NALN; ++p) {
      const int a = averaging_atom(p, k);
      if (a <= 0) continue;
      const std::size_t up = static_cast<std::size_t>(p - 1);
      ++n[up];
      sx[up] += MD::XN(a, k);
      sy[up] += MD::YN(a, k);
      sz[up] += MD::ZN(a, k);
    }
  }
  for (int p = 1; p <= NALN; ++p) {
    const std::size_t up = static_cast<std::size_t>(p - 1);
    // A position where no structure has the atom is reported and keeps a zero sum. It adds nothing
    // to V, since the next loop skips the same atoms.
    if (n[up] > 0) {
      sx[up] /= static_cast<float>(n[up]);
      sy[up] /= static_cast<float>(n[up]);
      sz[up] /= static_cast<float>(n[up]);
    } else {
      IO_ROUTINES::WRTMSG(349, kTag, {.I1 = NALN, .I2 = p});
    }
  }
  // A second pass is needed because the deviations are taken from the finished average, which
  // depends on all structures.
  for (int k = 1; k <= NSEQ; ++k)
    for (int p = 1; p <= NALN; ++p) {
      const int a = averaging_atom(p, k);
      if (a <= 0) continue;
      const std::size_t up = static_cast<std::size_t>(p - 1);
      V[up] += ALGEBRA_ROUTINES::DIST1SQ(sx[up], sy[up], sz[up], MD::XN(a, k), MD::YN(a, k), MD::ZN(a, k));
    }
  // Sample deviation with n - 1 in the divisor: squared distances 1, 1 and 2 from three structures
  // give sqrt(4 / 2) = 1.414. A single structure would divide by zero, so it gets 0.
  for (std::size_t up = 0; up < npos; ++up)
    V[up] = n[up] > 1 ? std::sqrt(V[up] / static_cast<float>(n[up] - 1)) : 0.0f;

  // All pairs: positions, distances, dihedral angles and classes.
  Square<float> P(NSEQ), D(NSEQ);
  std::vector<Square<float>> DIHT(static_cast<std::size_t>(NDIHT), Square<float>(NSEQ));
  // Sized for the larger of the two main-chain class counts plus one further class, so class
  // numbers from either scheme find a place.
  const int nmc = std::max(CMPCSR_COMMON::NMNCH, MDT_MDT_COMMON::NMNCH2) + 1;
  const int ndc = std::max(DL::NDIHC, 0) + 1;
  Square<int> MC(nmc);
  std::vector<Square<int>> DC(static_cast<std::size_t>(NDIHT), Square<int>(ndc));
  // Each pair is visited once with i < j, which the split of the tables into upper and lower
  // halves relies on. With one structure the loop does not run and the tables stay zero.
  for (int i = 1; i <= NSEQ - 1; ++i) {
    // The flags belong to the atoms of the first structure of the pair, so they are rebuilt for
    // each i and shared by all j.
    const Flags flags = fit_flags(i, std::min(MD::NATMN(i), MD::XN.extent(1)), kw.fit_atoms, false);
    for (int j = i + 1; j <= NSEQ; ++j) {
      // Called with fit off: the pairs are compared as they lie after the superposition onto
      // structure 1, not fitted anew to each other.
      const FitOut f = fit_pair(i, j, false, flags, kw, NALN);
      P(i, j) = f.rms_cut;
      P(j, i) = static_cast<float>(f.nrms);
      D(i, j) = f.drms_cut;
      D(j, i) = static_cast<float>(f.ndrms);
      for (int p = 1; p <= NALN; ++p) {
        const std::size_t up = static_cast<std::size_t>(p - 1);
        // A position that this pair does not share is undefined and must not enter the sums.
        if (ALGEBRA_ROUTINES::DEFINED_R(f.dave[up])) PD[up] += f.dave[up];
        if (ALGEBRA_ROUTINES::DEFINED_R(f.drmspos[up])) DD[up] += f.drmspos[up];
      }
      // Class substitutions of the aligned residues.
      for (int p = 1; p <= NALN; ++p) {
        const int ri = AL::IALN(p, i), rj = AL::IALN(p, j);
        // The residue limits are tested before the class arrays are read, since the alignment may
        // name residues beyond a shortened structure.
        if (!ALGEBRA_ROUTINES::SELECT(ri, rj) || ri > AL::NRESN(i) || rj > AL::NRESN(j)) continue;
        for (int t = 1; t <= NDIHT; ++t) {
          auto& tab = DC[static_cast<std::size_t>(t - 1)];
          // The class in structure i picks the row and the class in j the column, matching the
          // \"prot 1 --> prot 2\" note above the printed tables. A class number outside the table
          // is left out of the count.
          const int ci = MD::IDIHC(ri, t, i), cj = MD::IDIHC(rj, t, j);
          if (tab.holds(ci, cj)) ++tab(ci, cj);
        }
        const int mi = MD::IMNCHW(ri, i), mj = MD::IMNCHW(rj, j);
        if (MC.holds(mi, mj)) ++MC(mi, mj);
      }
      // Dihedral RMS of each type over the aligned residues.
      std::vector<int> ai(npos), aj(npos);
      for (int p = 1; p <= NALN; ++p) {
        const int ri = AL::IALN(p, i), rj = AL::IALN(p, j);
        // The same rule as in fit_pair: if one residue is out of range, the whole column becomes a
        // gap.
        const bool inside = ri <= AL::NRESN(i) && rj <= AL::NRESN(j);
        ai[static_cast<std::size_t>(p - 1)] = inside ? ri : 0;
        aj[static_cast<std::size_t>(p - 1)] = inside ? rj : 0;
      }
      for (int t = 1; t <= NDIHT; ++t) {
        int used = 0;
        // Type t uses cutoffs[1 + t], because the first two entries belong to positions and
        // distances: type 1 reads cutoffs[2]. The length check at the start of COMPARE guarantees
        // that the entry exists.
        const float rms = ALGEBRA_ROUTINES::RMS2VEC(col(MD::DIH, t, i), col(MD::DIH, t, j), MD::DIH.extent(1),
                                                    MD::DIH.extent(1), ai, aj, NALN, used, ALGEBRA_ROUTINES::DIFFDEG,
                                                    kw.cutoffs[static_cast<std::size_t>(1 + t)]);
        DIHT[static_cast<std::size_t>(t - 1)](i, j) = rms;
        DIHT[static_cast<std::size_t>(t - 1)](j, i) = static_cast<float>(used);
      }
    }
  }
  for (std::size_t up = 0; up < npos; ++up) {
    if (n[up] > 1) {
      // Turns the sums into averages over pairs: four structures at a position make 4 * 3 / 2 = 6
      // pairs. With fewer than two there is no pair, and both values are set to zero.
      const int pairs = n[up] * (n[up] - 1) / 2;
      PD[up] /= static_cast<float>(pairs);
      DD[up] /= static_cast<float>(pairs);
    } else {
      PD[up] = DD[up] = 0.0f;
    }
  }

  // Superposition settings and the position comparison table.
  blank(LOG, 3);
  line(LOG, ">> Least-squares superposition (FIT)           : " + velk::fmt_L(kw.fit, 7));
  blank(LOG, 1);
  line(LOG, "   Atom types for superposition/RMS (FIT_ATOMS): " + left(kw.fit_atoms));
  line(LOG, "   Atom type for position average/variability (DISTANCE_ATOMS[1]): " + left(kw.distance_atom));
  blank(LOG, 2);
  line(LOG, "   Position comparison (FIT_ATOMS): ");
  blank(LOG, 1);
  line(LOG, "       Cutoff for RMS calculation: " + velk::fmt_F(kw.cutoffs[0], 10, 4));
  blank(LOG, 1);
  line(LOG, "       Upper = RMS, Lower = numb equiv positions");
  blank(LOG, 1);
  COMPARE_ROUTINES::WRIT4MAT(LOG, labels, NSEQ, NSEQ, P.v);
  const bool want_rms = STRING_ROUTINES::STRGIN(kw.options, "RMS");
  const bool want_drms = STRING_ROUTINES::STRGIN(kw.options, "DRMS");
  // Both matrices go to the same file name, so asking for the two together is reported.
  if (want_rms && want_drms) IO_ROUTINES::WRTMSG(933, kTag, {.S1 = velk::trimmed(kw.matrix_file)});
  if (want_rms) {
    std::vector<float> m = P.v;
    COMPARE_ROUTINES::WRIT5MAT(OUT, kw.matrix_file, labels, NSEQ, NSEQ, m);
  }

  // Distance comparison table.
  blank(LOG, 3);
  line(LOG, "   Distance comparison (FIT_ATOMS): ");
  blank(LOG, 1);
  line(LOG, "       Cutoff for rms calculation: " + velk::fmt_F(kw.cutoffs[1], 10, 4));
  blank(LOG, 1);
  line(LOG, "       Upper = Distance RMS, Lower = numb equiv distances");
  blank(LOG, 1);
  COMPARE_ROUTINES::WRIT4MAT(LOG, labels, NSEQ, NSEQ, D.v);

  // Sequence identity table.
  blank(LOG, 3);
  line(LOG, ">> Sequence comparison: ");
  blank(LOG, 1);
  line(LOG, "       Diag=numb res, Upper=numb equiv res, Lower = % seq ID");
  blank(LOG, 2);
  Square<int> TI(NSEQ);
  COMPARE_ROUTINES::GETIDTABLE(all(AL::CALN), NALN, AL::CALN.extent(1), NSEQ, NSEQ, TI.v);
  COMPARE_ROUTINES::WRITI2MAT(LOG, labels, NSEQ, NSEQ, TI.v);
  if (want_drms) {
    std::vector<float> m = D.v;
    COMPARE_ROUTINES::WRIT5MAT(OUT, kw.matrix_file, labels, NSEQ, NSEQ, m);
  }

  // Plot data tables.
  if (kw.plots) {
    // Turns a function that formats one position into a writer for a whole table. Positions with
    // fewer than two structures are left out, so the position numbers in the file can skip. row is
    // captured by value because the inner function outlives this call; the rest is captured by
    // reference and lives until COMPARE ends.
    auto rows_with_pairs = [&](auto&& row) {
      return [&, row](auto&& put) {
        for (int p = 1; p <= NALN; ++p)
          if (n[static_cast<std::size_t>(p - 1)] > 1) put(velk::fmt_I(p, 4) + " " + row(p));
      };
    };
    plot_table(OUT, "posdif.grevo", rows_with_pairs([&](int p) {
                 const std::size_t up = static_cast<std::size_t>(p - 1);
                 return velk::fmt_F(VARFUN(V[up], PD[up], kw.variability), 7, 3);
               }));
    // The same value is passed for both modes, so this table does not depend on the variability
    // setting.
    plot_table(OUT, "dpsdif.grevo", rows_with_pairs([&](int p) {
                 const std::size_t up = static_cast<std::size_t>(p - 1);
                 return velk::fmt_F(VARFUN(DD[up], DD[up], kw.variability), 7, 3);
               }));
    // One column per structure with its distance from structure 1. The first column is zero, since
    // structure 1 is not compared with itself.
    plot_table(OUT, "poscmp.grevo", rows_with_pairs([&](int p) {
                 std::string s;
                 for (int k = 1; k <= NSEQ; ++k) s += velk::fmt_F(CHK999(e(p, k)), 7, 3);
                 return s;
               }));
    // The angles of the last two structures; with one structure its own.
    plot_table(OUT, "dihs.grevo", [&](auto&& put) {
      // With a single structure a is 0, which is no valid column; residue() and the test in the
      // loop both allow for it.
      const int a = NSEQ - 1, b = NSEQ;
      auto angles = [&](int r, int k) {
        // Residue 0 gives a full set of zeros, so a row keeps its width when one of the two
        // structures has a gap.
        std::string s;
        for (int t = 1; t <= NDIHT; ++t) s += velk::fmt_F(r > 0 ? CHK999(MD::DIH(r, t, k)) : 0.0, 7, 1);
        return s;
      };
      auto residue = [&](int p, int k) {
        // k is tested first so that IALN is not read at column 0.
        const int r = k >= 1 ? AL::IALN(p, k) : 0;
        return r > 0 && r <= AL::NRESN(k) ? r : 0;
      };
      for (int p = 1; p <= NALN; ++p) {
        const int ra = residue(p, a), rb = residue(p, b);
        if (a < 1) {
          if (rb > 0) put(velk::fmt_I(p, 4) + angles(rb, b));
          continue;
        }
        // A row is written when at least one of the two has a residue. With nine types it is 4 + 2
        // * 9 * 7 = 130 characters wide.
        if (ra > 0 || rb > 0) put(velk::fmt_I(p, 4) + angles(ra, a) + angles(rb, b));
      }
    });
  }

  // Dihedral angle comparison and the class substitution tables.
  for (int t = 1; t <= NDIHT; ++t) {
    const std::string name = velk::fit(DL::DIHNAM(t), 4);
    blank(LOG, 2);
    line(LOG, ">> Dihedral angle comparison: " + name);
    blank(LOG, 2);
    line(LOG, "       Cutoff for rms comparison: " + velk::fmt_F(kw.cutoffs[static_cast<std::size_t>(1 + t)], 10, 4));
    blank(LOG, 1);
    line(LOG, "       Upper = RMS " + name + ", Lower = numb of equiv angles");
    blank(LOG, 1);
    COMPARE_ROUTINES::WRIT4MAT(LOG, labels, NSEQ, NSEQ, DIHT[static_cast<std::size_t>(t - 1)].v);
  }
  // Classes past the end of the code string are labelled by their number: eight main-chain classes
  // give the six letters, then 7 and 8.
  auto class_labels = [](std::string_view codes, int count) {
    std::vector<std::string> l;
    for (int k = 1; k <= count; ++k)
      l.push_back(k <= static_cast<int>(codes.size()) ? std::string(1, codes[static_cast<std::size_t>(k - 1)])
                                                       : std::to_string(k));
    return l;
  };
  blank(LOG, 3);
  line(LOG, ">> Ramachandran mainchain class substitution");
  line(LOG, "   prot 1 --> prot 2; class on vert --> class on horiz");
  blank(LOG, 1);
  {
    // Only this many classes are printed, while nmc is still passed as the table's dimension
    // because the columns of MC are nmc apart.
    const int shown = std::clamp(CMPCSR_COMMON::NMNCH + 1, 1, nmc);
    std::vector<int> work(static_cast<std::size_t>(nmc));
    COMPARE_ROUTINES::WRITIMAT(LOG, class_labels(MCCOD, nmc), shown, nmc, MC.v, 1, work);
  }
  for (int t = 1; t <= NDIHT; ++t) {
    blank(LOG, 3);
    line(LOG, ">> Dihedral class substitution: " + velk::fit(DL::DIHNAM(t), 4));
    line(LOG, "   prot 1 --> prot 2; class on vert --> class on horiz");
    blank(LOG, 1);
    std::vector<int> work(static_cast<std::size_t>(ndc));
    COMPARE_ROUTINES::WRITIMAT(LOG, class_labels(DIHCOD, ndc), ndc, ndc, DC[static_cast<std::size_t>(t - 1)].v, 1,
                               work);
  }

  // The detailed per-position listing of the last (at most three) structures.
  if (STRING_ROUTINES::INDEXW(kw.options, "SHORT") < 1) {
    // Five structures give first = 3 and M = 3, two give first = 1 and M = 2. With one structure M
    // is 1, and only the heading is written.
    const int first = std::max(NSEQ - 2, 1), M = NSEQ - first + 1;
    blank(LOG, 3);
    line(LOG, ">> Detailed comparison:");
    blank(LOG, 2);
    for (int s = first; s <= NSEQ; ++s)
      line(LOG, "       Structure :" + velk::fmt_I(s, 3) + " " + left(AL::ATMFULL(s)));
    line(LOG, "       ALN      ... alignment position");
    line(LOG, "       RESID... ... residue numbers 1/2/3");
    line(LOG, "       AAA      ... amino acid types 1/2/3");
    line(LOG, "       MNC      ... mainchain classes 1/2/3");
    line(LOG, "       ALP...   ... dihedral angle classes (alpha,phi,psi,...)");
    blank(LOG, 1);
    std::string head = "ALN RESIDUE_NUMBERS AAA MNC ";
    for (std::string_view h : {"ALP", "PHI", "PSI", "OMG", "CH1", "CH2", "CH3", "CH4", "CH5"}) head += std::string(h) + " ";
    line(LOG, head);
    line(LOG, std::string(63, '-'));
    if (M >= 2) {
      for (int p = 1; p <= NALN; ++p) {
        std::vector<LISTING_COLUMNS> c;
        for (int s = first; s <= NSEQ; ++s) c.push_back(CMPASS(p, s, NDIHT));
        // Separators depend on M so that the rows stay under the same heading. Each group is 4
        // wide, as 3 + 1 or 2 + 2 characters, and the classes start after 19 characters, as 3 + 1
        // + 15 or 3 + 6 + 10.
        const std::string sep = M == 3 ? " " : "  ";
        std::string l = velk::fmt_I(p, 4 - 1) + (M == 3 ? " " : "      ");
        for (const auto& x : c) l += velk::fmt_A(x.residue_number, 5);
        l += sep;
        for (const auto& x : c) l += x.residue_type;
        l += sep;
        for (const auto& x : c) l += x.mainchain_class;
        // Each type forms one group with a character from each structure. CMPASS fills NDIHT
        // characters for gaps as well, so the index is valid in each row.
        for (int t = 1; t <= NDIHT; ++t) {
          l += sep;
          for (const auto& x : c) l += x.dihedral_classes[static_cast<std::size_t>(t - 1)];
        }
        line(LOG, l);
      }
    }
  }
  IO_ROUTINES::WRTMSG(344, kTag);
}

}  // namespace COMPARE_MODULE

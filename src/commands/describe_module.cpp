// Structure description: the disulfide finder and the describe command's
// per-entry report in the log.
#include "commands/describe_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "definitions/align_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/residues_common.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/compare_routines.h"
#include "routines/getdata_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace DESCRIBE_MODULE {

// Reports on each alignment entry in turn, writing to one log unit and working on the shared
// alignment and structure arrays. DESCRIBE drives the work: it sets up default entries, has the
// structures and dihedral angles read in, stores the CA and SG atom numbers in IDSTA1 and IDSTA2,
// and only then prints. The cysteine and charge sections need just the alignment, while the
// disulfide, omega and chain break sections need those arrays filled for the entry. FNDSS supplies
// the disulfide list by comparing pairs of sulfur atoms. Residue, atom and entry numbers count
// from 1, so access through a span subtracts 1.
void FNDSS(std::span<int> ISS, int mss, int& nss, int n, int natm, std::span<const int> sulfur,
           std::span<const float> X, std::span<const float> Y, std::span<const float> Z, float cutoff) {
  nss = 0;
  // The three limits are cut to what the spans really hold, so the indexing below stays inside
  // them whatever the caller passes. An ISS of 100 integers, for instance, has room for 50 pairs
  // even if mss is larger.
  mss = std::min(mss, static_cast<int>(ISS.size() / 2));
  n = std::min(n, static_cast<int>(sulfur.size()));
  natm = std::min({natm, static_cast<int>(X.size()), static_cast<int>(Y.size()), static_cast<int>(Z.size())});
  auto usable = [&](int a) {
    // This bound must be tested before the coordinates are read, because a - 1 indexes them
    // directly. Callers of the lambda have already excluded numbers of 0 or less.
    if (a > natm) {
      IO_ROUTINES::WRTMSG(299, "fndss", {.I1 = a, .I2 = natm});
      return false;
    }
    const std::size_t k = static_cast<std::size_t>(a - 1);
    return !ALGEBRA_ROUTINES::UNDEFINED_R(X[k]) && !ALGEBRA_ROUTINES::UNDEFINED_R(Y[k]) &&
           !ALGEBRA_ROUTINES::UNDEFINED_R(Z[k]);
  };
  bool full = false;
  // The last position is never an i, since it has no later partner. A list of fewer than two
  // positions therefore gives no pairs.
  for (int i = 1; i < n; ++i) {
    const int a = sulfur[static_cast<std::size_t>(i - 1)];
    if (a <= 0 || !usable(a)) continue;
    for (int j = i + 1; j <= n; ++j) {
      const int b = sulfur[static_cast<std::size_t>(j - 1)];
      if (b <= 0) continue;
      if (!usable(b)) continue;
      const std::size_t ka = static_cast<std::size_t>(a - 1), kb = static_cast<std::size_t>(b - 1);
      // A distance exactly equal to the cutoff does not count as a bond.
      if (ALGEBRA_ROUTINES::DIST1(X[ka], Y[ka], Z[ka], X[kb], Y[kb], Z[kb]) >= cutoff) continue;
      // Once the list is full the search goes on without storing, and nss stays at mss. The full
      // flag limits the message to one per call, however many further pairs turn up.
      if (nss >= mss) {
        if (!full) IO_ROUTINES::WRTMSG(223, "fndss", {.I1 = nss + 1, .I2 = mss, .S1 = "MSS"});
        full = true;
        continue;
      }
      ++nss;
      // Pair nss takes two neighbouring slots, so pair 3 goes to ISS[4] and ISS[5]. The values are
      // positions in the sulfur list, not atom numbers; a caller gets the atoms by looking them up
      // in that list.
      ISS[static_cast<std::size_t>(2 * (nss - 1))] = i;
      ISS[static_cast<std::size_t>(2 * (nss - 1) + 1)] = j;
    }
  }
}

}  // namespace DESCRIBE_MODULE

namespace DESCRIBE_MODULE {

namespace {

namespace AL = ALIGN_COMMON;
namespace MD = MDT_DAT_COMMON;

// Sets both the size of the pair buffer in structure_sections and the limit passed to FNDSS, so
// the two stay in step.
constexpr int kMaxPairs = 50;
constexpr float kSsCut = 2.5f;
constexpr float kOmegaDeviation = 30.0f;
constexpr float kBreakDistance = 5.0f;

void blank_lines(int u, int n) {
  for (int k = 0; k < n; ++k) velk::units::write_line(u, "");
}

// The count must not be negative: the cast would turn it into a huge length and the string
// constructor would throw.
std::string b(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Sections 1-3, for every entry.
void heading_and_sequence_sections(int u, int i, bool structure, const std::string& code) {
  using velk::fmt_A;
  using velk::fmt_I;
  using velk::units::write_line;
  const int nres = AL::NRESN(i);
  blank_lines(u, 3);
  if (structure) {
    write_line(u, "Characterization of structure: " + fmt_I(i, 4) + " " + code);
    write_line(u, "Atom file                    : " + fmt_I(i, 4) + " " +
                      std::string(velk::trimmed(AL::ATMFULL(i))));
  } else {
    write_line(u, "Characterization of sequence : " + fmt_I(i, 4) + " " + code);
  }
  blank_lines(u, 2);

  // Cysteine positions.
  blank_lines(u, 2);
  write_line(u, ">> Positions of CYS residues: ");
  blank_lines(u, 1);
  write_line(u, b(11) + fmt_A("#", 5) + b(3) + "RESPDB" + b(1) + fmt_A("RES", 4));
  write_line(u, b(10) + std::string(20, '-'));
  for (int k = 1; k <= nres; ++k) {
    // Residues are picked by their integer type, so the letter printed for a sequence entry plays
    // no part in the choice.
    if (AL::IRESTYPN(k, i) != RESIDUES_COMMON::ICYSTYP) continue;
    if (structure)
      write_line(u, b(11) + fmt_I(k, 5) + b(5) + fmt_A(MD::RESNUMN(k, i), 5) + b(1) + fmt_A(MD::RESNAMN(k, i), 4));
    else
      write_line(u, b(11) + fmt_I(k, 5) + b(4) + b(5) + b(2) + velk::fit(AL::CCALN(k, i), 1));
  }

  // Charges over the aligned row: only D, E, K and R count.
  int acidic = 0, basic = 0;
  // The loop runs over alignment positions, not residues, so gaps are visited too and match none
  // of the four letters. An empty cell is read as a blank, which avoids indexing into an empty
  // string.
  for (int p = 1; p <= AL::NALN; ++p) {
    const char c = AL::CALN(p, i).empty() ? ' ' : AL::CALN(p, i)[0];
    acidic += (c == 'D' || c == 'E');
    basic += (c == 'K' || c == 'R');
  }
  blank_lines(u, 2);
  write_line(u, ">> Charges: ");
  blank_lines(u, 1);
  write_line(u, b(10) + "Number of ASP & GLU residues : " + fmt_I(acidic, 5));
  write_line(u, b(10) + "Number of LYS & ARG residues : " + fmt_I(basic, 5));
  // With 15 acidic and 12 basic residues this prints -3.
  write_line(u, b(10) + "Total charge                 : " + fmt_I(basic - acidic, 5));
  blank_lines(u, 1);
}

// Sections 4-6, for entries with a structure.
void structure_sections(int u, int i) {
  using velk::fmt_A;
  using velk::fmt_F;
  using velk::fmt_I;
  using velk::units::write_line;
  const int nres = AL::NRESN(i), natm = MD::NATMN(i);
  const int ma = MD::XN.extent(1);
  // Gives a view of column i and copies nothing, so the coordinate arrays must not be resized
  // while x, y and z are in use.
  const auto col = [&](velk::FArray<float, 2>& a) {
    return std::span<const float>(a.column(i), static_cast<std::size_t>(ma));
  };
  const auto x = col(MD::XN), y = col(MD::YN), z = col(MD::ZN);
  const auto xyz = [&](int a) { return std::array<float, 3>{x[a - 1], y[a - 1], z[a - 1]}; };

  // Disulfides.
  blank_lines(u, 2);
  write_line(u, ">> CYS--CYS disulfides [defined by SG-SG < " + fmt_F(kSsCut, 4, 2) + "A]: ");
  blank_lines(u, 1);
  write_line(u, b(10) + fmt_A("#", 3) + fmt_A("IR1", 5) + fmt_A("NUM1", 5) + b(1) + fmt_A("RES1", 4) + b(3) +
                    fmt_A("IR2", 5) + fmt_A("NUM2", 5) + b(1) + fmt_A("RES2", 4) + b(3) + fmt_A("IA1", 5) + b(1) +
                    fmt_A("ATM1", 4) + b(4) + fmt_A("IA2", 5) + b(1) + fmt_A("ATM2", 4));
  write_line(u, b(10) + std::string(63, '-'));
  std::array<int, 2 * kMaxPairs> iss{};
  int nss = 0;
  // The view is cut to the rows that IDSTA2 has, and FNDSS then lowers its own n to the size of
  // this view. List positions equal residue numbers here, which is why the results can index the
  // residue tables directly.
  const std::span<const int> sg(MD::IDSTA2.column(i), static_cast<std::size_t>(std::min(nres, MD::IDSTA2.extent(1))));
  FNDSS(iss, kMaxPairs, nss, nres, natm, sg, x, y, z, kSsCut);
  for (int k = 1; k <= nss; ++k) {
    // Pair 1 is read from iss[0] and iss[1], pair 2 from iss[2] and iss[3], matching the way FNDSS
    // stores them.
    const int r1 = iss[static_cast<std::size_t>(2 * (k - 1))], r2 = iss[static_cast<std::size_t>(2 * k - 1)];
    // Both atom numbers lie between 1 and natm, because FNDSS pairs no others, so they can index
    // the atom names below.
    const int s1 = MD::IDSTA2(r1, i), s2 = MD::IDSTA2(r2, i);
    write_line(u, b(10) + fmt_I(k, 3) + fmt_I(r1, 5) + fmt_A(MD::RESNUMN(r1, i), 5) + b(1) +
                      fmt_A(MD::RESNAMN(r1, i), 4) + " -- " + fmt_I(r2, 5) + fmt_A(MD::RESNUMN(r2, i), 5) + b(1) +
                      fmt_A(std::string_view(MD::RESNAMN(r2, i)).substr(0, 3), 3) + b(3) + fmt_I(s1, 5) + b(1) +
                      fmt_A(MD::ATMNAMN(s1, i), 4) + " -- " + fmt_I(s2, 5) + b(1) + fmt_A(MD::ATMNAMN(s2, i), 4));
  }

  // Peptide bonds whose omega is more than 30 degrees from trans.
  blank_lines(u, 3);
  write_line(u, ">> Omega deviations from 180 larger than [degrees]: " + fmt_F(kOmegaDeviation, 8, 3));
  blank_lines(u, 1);
  write_line(u, b(10) + fmt_A("RES-RES", 9) + b(1) + fmt_A("#", 4) + b(4) + fmt_A("PDBNO-PDBNO", 11) + b(2) +
                    fmt_A("OMEGA", 8));
  write_line(u, b(10) + std::string(39, '-'));
  for (int k = 1; k <= nres; ++k) {
    const float w = MD::DIH(k, 4, i);
    // Taking the absolute value first treats both signs alike: -170 is 10 degrees from trans and
    // is passed over, while 20 is 160 degrees away and is listed. The negated comparison also
    // skips a value that is not a number.
    if (!ALGEBRA_ROUTINES::DEFINED_R(w) || !(std::abs(180.0f - std::abs(w)) > kOmegaDeviation)) continue;
    // The last residue has no k + 1 to name, so it gets a shorter row of its own.
    if (k < nres)
      write_line(u, b(10) + fmt_A(MD::RESNAMN(k, i), 4) + "-" + fmt_A(MD::RESNAMN(k + 1, i), 4) + b(1) +
                        fmt_I(k, 5) + b(4) + fmt_A(MD::RESNUMN(k, i), 5) + "-" + fmt_A(MD::RESNUMN(k + 1, i), 5) +
                        b(1) + fmt_F(w, 8, 1));
    else
      write_line(u, fmt_A(MD::RESNAMN(k, i), 4) + b(2) + fmt_I(k, 4) + b(1) + fmt_F(w, 8, 1));
  }

  // Chain breaks between consecutive residues that have CA atoms.
  blank_lines(u, 3);
  write_line(u, ">> Chain breaks [A]: " + fmt_F(kBreakDistance, 8, 2));
  blank_lines(u, 1);
  for (int k = 1; k < nres; ++k) {
    const int a = MD::IDSTA1(k, i);
    // A residue without a usable CA cannot start a comparison; the search for m below also steps
    // over it as a partner.
    if (a <= 0 || a > natm) continue;
    // Finds the next residue with a usable CA, which need not be k + 1. If residues 11 and 12 have
    // none, residue 10 is compared with 13, so a stretch without CA atoms can show up as one
    // break.
    int m = k + 1;
    while (m <= nres && !(MD::IDSTA1(m, i) > 0 && MD::IDSTA1(m, i) <= natm)) ++m;
    if (m > nres) continue;
    const auto p = xyz(a), q = xyz(MD::IDSTA1(m, i));
    const float d = ALGEBRA_ROUTINES::DIST1(p[0], p[1], p[2], q[0], q[1], q[2]);
    if (!(d > kBreakDistance)) continue;
    blank_lines(u, 1);
    write_line(u, b(10) + "Break [A]: " + fmt_F(d, 8, 2));
    // Lists up to three residues on either side of k, clipped to the chain: for k = 2 in a chain
    // of 100 the rows are 1 to 5. The residues on the two sides of the break are marked with "<".
    for (int r = std::max(k - 3, 1); r <= std::min(k + 3, nres); ++r)
      write_line(u, b(10) + fmt_I(r, 5) + b(2) + fmt_A(MD::RESNAMN(r, i), 4) + b(2) + fmt_A(MD::RESNUMN(r, i), 5) +
                        b(1) + (r == k || r == m ? "<" : " "));
  }
}

}  // namespace

void DESCRIBE(int LOGU, TYPES::STRVARS& codes, TYPES::STRVARS& atmcodes, std::string_view DIRS) {
  const int MAXRES = DYNAMIC_ALLOCATION_COMMON::MAXRES, MAXSEQ = DYNAMIC_ALLOCATION_COMMON::MAXSEQ;
  // The entry count is held to MAXSEQ, the same limit that is handed to DEFALI.
  const int n = std::min(ALLOC_ROUTINES::GETDIM1STRVARS(codes), MAXSEQ);
  std::vector<std::string> code_values;
  for (int k = 1; k <= n; ++k) code_values.push_back(ALLOC_ROUTINES::GET1STRVARS(codes, k));

  // 1. Default entries when no alignment is in memory.
  COMPARE_ROUTINES::DEFALI(AL::NOALN, n, code_values, all(AL::PROTTYP), atmcodes, all(AL::NAME), all(AL::SOURCE),
                           all(AL::RANGE), all(AL::ALNCHN), all(AL::RESOL), all(AL::RFACTR), all(AL::CALN),
                           all(AL::IRESS1N), all(AL::IRESS2N), all(AL::NSEGMN), all(AL::SEGIDN), all(AL::IALN),
                           AL::NALN, MAXRES, MAXSEQ);
  // With no entries there is nothing to read or report, so only the two closing blank lines are
  // written.
  if (n < 1) {
    blank_lines(LOGU, 2);
    return;
  }

  // 2-3. Structures and their dihedral angles.
  std::vector<std::string> atm;
  // Fetched after DEFALI, which is handed atmcodes, so that any names it sets there are the ones
  // used for reading.
  for (int k = 1; k <= n; ++k) atm.push_back(velk::fit(ALLOC_ROUTINES::GET1STRVARS(atmcodes, k), 150));
  const auto A = GETDATA_ROUTINES::entry_arrays_of_state();
  GETDATA_ROUTINES::RDABRK(11, AL::NOALN, DIRS, n, AL::NALN, all(MD::ACCEPTS), all(AL::PROTTYP), atm,
                           all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN), A);
  GETDATA_ROUTINES::DERIVE_SETTINGS S;
  S.NDIHT = DIHLIB_COMMON::NDIHT;
  // The library spans point into DIHLIB_COMMON and own nothing, so that storage must stay in place
  // while S is used.
  S.NDIHLIB = std::span<const int>(DIHLIB_COMMON::NDIHLIB.data(), DIHLIB_COMMON::NDIHLIB.size());
  S.DIHLIB = std::span<const std::string>(DIHLIB_COMMON::DIHLIB.data(), DIHLIB_COMMON::DIHLIB.size());
  const std::span<const bool> accepts(MD::ACCEPTS.data(), MD::ACCEPTS.size());
  GETDATA_ROUTINES::MKADIH(n, accepts, all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN), A, S);

  // 4. CA and SG atoms of every residue of every structure.
  const auto structure = [&](int i) {
    // The order of the tests matters: the size check guards accepts[i - 1], and allocated() comes
    // before the extents are asked for. An entry that fails any test is reported as a sequence.
    return static_cast<std::size_t>(i) <= accepts.size() && accepts[i - 1] && MD::IDSTA1.allocated() &&
           i <= MD::IDSTA1.extent(2) && i <= MD::IDSTA2.extent(2) && i <= MD::DIH.extent(3);
  };
  for (int i = 1; i <= n; ++i) {
    if (!structure(i)) continue;
    const int ma = MD::ATMNAMN.extent(1), mr = MD::IATMR1N.extent(1);
    const std::span<const std::string> names(MD::ATMNAMN.column(i), static_cast<std::size_t>(ma));
    const std::span<const int> first(MD::IATMR1N.column(i), static_cast<std::size_t>(mr));
    // The residue count is limited to the rows of IATMR1N, so the search does not ask for more
    // residues than the first-atom column holds.
    const int nres = std::min(AL::NRESN(i), mr);
    ATOM_RESIDUE_ROUTINES::FNDATMI(nres, MD::NATMN(i), names, first, "CA",
                                   std::span<int>(MD::IDSTA1.column(i), static_cast<std::size_t>(MD::IDSTA1.extent(1))));
    ATOM_RESIDUE_ROUTINES::FNDATMI(nres, MD::NATMN(i), names, first, "SG",
                                   std::span<int>(MD::IDSTA2.column(i), static_cast<std::size_t>(MD::IDSTA2.extent(1))));
  }

  // 5. The report of every entry.
  for (int i = 1; i <= n; ++i) {
    const std::string code(velk::trimmed(ALLOC_ROUTINES::GET1STRVARS(atmcodes, i)));
    heading_and_sequence_sections(LOGU, i, structure(i), code);
    // Uses the same test that decided whether the atom search ran for this entry, so IDSTA1 and
    // IDSTA2 are filled by the time they are read.
    if (structure(i)) structure_sections(LOGU, i);
  }
  blank_lines(LOGU, 2);
}

}  // namespace DESCRIBE_MODULE

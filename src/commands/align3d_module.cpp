// The align3d command (see the header).
#include "commands/align3d_module.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "commands/alignment_state.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/most_constants.h"
#include "commands/read_model_module.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/compare_routines.h"
#include "routines/compare_routines_blocks.h"
#include "routines/compare_routines_dp.h"
#include "routines/compare_routines_framework.h"
#include "routines/fit_routines.h"
#include "routines/getdata_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace ALIGN3D_MODULE {

namespace {
namespace AL = ALIGN_COMMON;
namespace MD = MDT_DAT_COMMON;

// Alternates superposition and dynamic programming on two structures held in shared state. ALIGN3D
// sets up the entries, read_entries loads them and fills IDSTA1, and INIALIGN3D then cycles
// superpose and ALIGN_LINGP until the fit settles. Rotation, RMS values and pair counts pass
// between steps through LAST, the alignment through AL::IALN and the coordinates through MD::XN,
// YN and ZN. With repeats, INITALN lays out each start, BSTALN keeps the alignment with the most
// aligned residues, and a last INIALIGN3D run refines it. read_entries must come first, because
// superpose needs the representative atoms and the tables may grow while reading.
int maxres() { return DYNAMIC_ALLOCATION_COMMON::MAXRES; }

}  // namespace

// Hands whole columns of the shared arrays to FIT2XYZ, which writes its results straight into
// LAST. Each call therefore overwrites the rotation and pair counts of the one before, so a caller
// that compares two fits must copy the old values first, as INIALIGN3D does.
void superpose(int fixed, int moving, float cut, int nres_fixed, int natm_fixed) {
  // The column lengths come from the arrays themselves, atoms for ma and residues for mr, so they
  // stay right after the tables have grown.
  const std::size_t ma = static_cast<std::size_t>(MD::XN.extent(1));
  const std::size_t mr = static_cast<std::size_t>(MD::IDSTA1.extent(1));
  auto col = [&](velk::FArray<float, 2>& a, int j) { return std::span<float>(a.column(j), ma); };
  auto icol = [&](velk::FArray<int, 2>& a, int j) {
    return std::span<const int>(a.column(j), static_cast<std::size_t>(a.extent(1)));
  };
  float C1[3], C2[3];
  LastFit& f = LAST;
  FIT_ROUTINES::FIT2XYZ(true, col(MD::XN, fixed), col(MD::YN, fixed), col(MD::ZN, fixed), col(MD::XN, moving),
                        col(MD::YN, moving), col(MD::ZN, moving), std::span<const int>(MD::IDSTA1.column(fixed), mr),
                        std::span<const int>(MD::IDSTA1.column(moving), mr), natm_fixed, MD::NATMN(moving), nres_fixed,
                        AL::NRESN(moving), f.rms_before, f.rms_after, f.R, f.T, C1, C2, f.drms, icol(AL::IALN, fixed),
                        icol(AL::IALN, moving), AL::NALN, f.rms_cut, f.drms_cut, f.nrms, f.ndrms, cut);
}

// L1 and L2 are the first positions past each entry, so the alignment ends at the larger one less
// 1. With 5 and 3 residues and starts 1 and 3, both are 6 and n is 5: entry 1 fills positions 1 to
// 5, and entry 2 has gaps (0) at 1 and 2 and residues 1 to 3 at positions 3 to 5.
void INITALN(int MAXRES, int& NALN, const velk::FArray<int, 1>& NRESN, velk::FArray<int, 2>& IALN, int s1, int s2) {
  const int L1 = NRESN(1) + s1, L2 = NRESN(2) + s2;
  const int n = std::max(L1, L2) - 1;
  if (MAXRES < n) {
    IO_ROUTINES::WRTMSG(223, "initaln", {.I1 = n, .I2 = MAXRES, .S1 = " MAXRES"});
    return;
  }
  NALN = n;
  for (int i = 1; i <= n; ++i) {
    IALN(i, 1) = (i >= s1 && i < L1) ? i - s1 + 1 : 0;
    IALN(i, 2) = (i >= s2 && i < L2) ? i - s2 + 1 : 0;
  }
}

// Packs both columns into one vector, entry 1 from element 0 and entry 2 from element MAXRES.
// ALIGN3D unpacks it with the same offset, so MAXRES must not change between storing and
// restoring.
void BSTALN(const velk::FArray<int, 2>& IALN, int NALN, int count, int& best_len, std::vector<int>& best,
            int& best_count, int MAXRES) {
  best_count = count;
  best_len = NALN;
  // Refilling with zeros removes the tail of a longer alignment stored earlier.
  best.assign(2 * static_cast<std::size_t>(MAXRES), 0);
  for (int i = 1; i <= NALN; ++i) {
    best[static_cast<std::size_t>(i - 1)] = IALN(i, 1);
    best[static_cast<std::size_t>(MAXRES + i - 1)] = IALN(i, 2);
  }
}

// Each cycle measures distances in the current coordinates, realigns when s.ALIGN is set, counts
// the pairs and superposes again. Entry 2 really moves, so each cycle's matrix depends on the fit
// of the cycle before.
void INIALIGN3D(int LOGU, bool summary, bool listing, int& naligned, Settings& s, std::span<const std::string> codes,
                float& drms_all) {
  const COMPARE_ROUTINES::ErrorWatch watch;
  const int MAXRES = maxres();
  // The equivalence cut-off is twice the extension penalty, 3.5 for the default GE of 1.75.
  // Transformed distances put GE on another scale, so that mode uses 999, which in practice lets
  // every pair through.
  const float cut = s.TRF ? 999.0f : 2.0f * s.GE;
  const int n1 = AL::NRESN(1), n2 = AL::NRESN(2);

  // The first superposition over the given alignment.
  superpose(1, 2, cut, n1, MD::NATMN(1));
  drms_all = LAST.drms;
  if (watch.raised()) return;

  std::vector<float> M;
  int npairs = 0;
  for (int t = 1;; ++t) {
    float kept[9];
    // superpose overwrites LAST further down, so the rotation and the pair count are copied here
    // for the convergence test.
    std::copy(std::begin(LAST.R), std::end(LAST.R), kept);
    const int kept_nrms = LAST.nrms;

    // Distances of the representative atoms in the current coordinates.
    M.assign(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2), 0.0f);
    for (int b = 1; b <= n2; ++b) {
      const int jb = MD::IDSTA1(b, 2);
      if (jb <= 0) continue;
      for (int a = 1; a <= n1; ++a) {
        const int ia = MD::IDSTA1(a, 1);
        if (ia <= 0) continue;
        const float d = std::hypot(MD::XN(ia, 1) - MD::XN(jb, 2), MD::YN(ia, 1) - MD::YN(jb, 2),
                                   MD::ZN(ia, 1) - MD::ZN(jb, 2));
        // Residues of entry 1 run fastest in M, so pair (a, b) sits at (b-1)*n1 + a-1. The
        // transform gives 0 at d = 0, about 16.7 at d = 1 and about 19.0 at d = 2, and never
        // exceeds 20, so far pairs all cost nearly the same.
        M[static_cast<std::size_t>(b - 1) * n1 + (a - 1)] = s.TRF ? 20.0f - 20.0f / (5.0f * d * d + 1.0f) : d;
      }
    }

    if (s.ALIGN) {
      const int old = AL::NALN;
      // The spans lie directly over the shared alignment columns, so the new alignment is in place
      // for the counts and for superpose without a copy.
      std::span<int> ia(AL::IALN.column(1), static_cast<std::size_t>(MAXRES));
      std::span<int> ib(AL::IALN.column(2), static_cast<std::size_t>(MAXRES));
      int len = 0;
      // The 1.0f goes with a matrix of distances, where small values are good; align_consensus
      // passes -1.0f in the same place for its frequencies.
      COMPARE_ROUTINES::ALIGN_LINGP(M, n1, n2, s.GO, s.GE, SCORE, ia, ib, len, MAXRES, s.DIAG, 1.0f, s.OVERHANG,
                                    s.LOCAL, s.MATRIX_OFFSET, 1, 0.0f, true);
      if (watch.raised()) return;
      AL::NALN = len;
      // A shorter new alignment would otherwise leave residues of the old one past its end: going
      // from 120 to 110 positions clears 111 to 120.
      for (int i = len + 1; i <= std::min(old, MAXRES); ++i) ia[i - 1] = ib[i - 1] = 0;
    }

    // naligned counts positions with a residue in both entries, while npairs also asks for a
    // representative atom in both. The first decides which start wins in ALIGN3D; the second is
    // reported as the number of possible atom pairs.
    naligned = 0;
    npairs = 0;
    for (int i = 1; i <= AL::NALN; ++i) {
      const int a = AL::IALN(i, 1), b = AL::IALN(i, 2);
      if (a <= 0 || b <= 0) continue;
      ++naligned;
      if (MD::IDSTA1(a, 1) > 0 && MD::IDSTA1(b, 2) > 0) ++npairs;
    }

    superpose(1, 2, cut, n1, MD::NATMN(1));
    drms_all = LAST.drms;
    if (watch.raised()) return;
    const float change = ALGEBRA_ROUTINES::RMSQ1(std::span<const float>(LAST.R, 3), std::span<const float>(kept, 3), 3);
    IO_ROUTINES::WRTMSG(318, "inialig",
                        {.I1 = t, .I2 = LAST.nrms, .I3 = npairs, .R1 = LAST.rms_cut, .R2 = LAST.rms_after,
                         .R3 = change});
    // Cycles 1 and 2 always lead to another one, and cycle 30 is the last. In between, the loop
    // goes on while the compared rotation elements still change by more than 0.0001 or the count
    // in LAST.nrms differs from the previous fit.
    if (!(t < 30 && (t < 3 || change > 0.0001f || LAST.nrms != kept_nrms))) break;
  }

  // Leaving here skips RSTALN and the framework, so after a run without the summary only IALN and
  // NALN are current, not the tables derived from them.
  if (!summary) return;
  using velk::fmt_F;
  using velk::fmt_I;
  auto line = [&](const char* label, const std::string& v) { velk::units::write_line(LOGU, label + v); };
  velk::units::write_line(LOGU, "");
  velk::units::write_line(LOGU, "");
  velk::units::write_line(LOGU, "Least-squares dynamic programming alignment: ");
  velk::units::write_line(LOGU, "");
  line("     FIT_ATOMS atoms for alignment    : ", velk::both_trimmed(s.FIT_ATOMS));
  line("     Numb of residues/atoms in STR1   : ", fmt_I(n1, 9) + fmt_I(MD::NATMN(1), 9));
  line("     Numb of residues/atoms in STR2   : ", fmt_I(n2, 9) + fmt_I(MD::NATMN(2), 9));
  line("     Maximal distance for equivalence : ", fmt_F(cut, 9, 4));
  line("     Gap introduction penalty         : ", fmt_F(s.GO, 9, 4));
  line("     Gap extension penalty            : ", fmt_F(s.GE, 9, 4));
  line("     Alignment score                  : ", fmt_F(SCORE, 12, 4));
  line("     Numb of aligned residues         : ", fmt_I(naligned, 9));
  line("     Numb of aligned atoms            : ", fmt_I(LAST.nrms, 9) + fmt_I(npairs, 9));
  // The second number is the count of distinct distances among the pairs: 5 pairs give 5*4/2 = 10.
  line("     Numb of aligned atom-atom distanc: ", fmt_I(LAST.ndrms, 9) + fmt_I(npairs * (npairs - 1) / 2, 9));
  line("     RMS after superposition          : ", fmt_F(LAST.rms_cut, 9, 4) + fmt_F(LAST.rms_after, 9, 4));
  line("     DRMS                             : ", fmt_F(LAST.drms_cut, 9, 4) + fmt_F(LAST.drms, 9, 4));
  velk::units::write_line(LOGU, "");
  velk::units::write_line(LOGU, "");

  // The tables have to be rebuilt before MKFRW, which reads INVALN, and the framework has to exist
  // before the listing, which prints three columns.
  COMPARE_ROUTINES::RSTALN(all(AL::IALN), MAXRES, 2, AL::NALN, all(AL::CCALN), all(AL::INVALN), all(AL::CALN));
  AL::NOALN = false;
  COMPARE_ROUTINES::MKFRW(MD::XN, MD::YN, MD::ZN, MD::XN.extent(1), 3, AL::IALN, AL::INVALN, AL::NALN, MAXRES,
                          AL::NRESN, MD::IDSTA1, 2, COMPARE_ROUTINES::ALLHERE);
  if (listing)
    COMPARE_ROUTINES::WRVERTALN(LOGU, 2, MAXRES, AL::NRESN, 3, AL::INVALN, AL::IALN, MD::XN, MD::YN, MD::ZN, codes,
                                AL::CALN, MD::RESNUMN, MD::IDSTA1, MD::XN.extent(1));
}

// Works in two passes: RDPDB only counts atoms and residues so that the tables can be grown, then
// RDABRK reads the structures into them. The representative atoms are looked up last, from the
// atom names just read.
void read_entries(int IOUNIT, int n, TYPES::STRVARS& atmcodes, std::string_view DIRS, std::string_view FIT_ATOMS,
                  bool noaln) {
  std::vector<std::string> files(static_cast<std::size_t>(n));
  for (int j = 1; j <= n; ++j)
    files[static_cast<std::size_t>(j - 1)] = velk::fit(ALLOC_ROUTINES::GET1STRVARS(atmcodes, j), 150);
  // The tables must hold the largest structure and the longest alignment
  // the entries can make (all their residues unpaired): the atoms and
  // residues are counted first and the limits grown.
  int most_atoms = 0, all_residues = 0;
  const GETDATA_ROUTINES::READING_SWITCHES reading = GETDATA_ROUTINES::reading_switches_of_state();
  for (int j = 1; j <= n; ++j) {
    // A sequence entry has no atom file to look for.
    if (!GETDATA_ROUTINES::IS_STRUCTURE_ENTRY(AL::PROTTYP(j))) continue;
    GETDATA_ROUTINES::ATMDEF(1, std::span<const std::string>(&files[static_cast<std::size_t>(j - 1)], 1), DIRS,
                             std::span<std::string>(&AL::ATMFULL(j), 1), 1);
    // A file that is not found adds nothing to the counts; its entry still goes to RDABRK with the
    // others.
    if (!IO_ROUTINES::FILEXS(velk::trimmed(AL::ATMFULL(j)))) continue;
    int natm = 0, nres = 0, ierr = 0, nsegm = 0;
    std::string header;
    std::vector<int> s1(MOST_CONSTANTS::MAXSEG), s2(MOST_CONSTANTS::MAXSEG);
    // RANGE and ALNCHN hold two values per entry, so those of entry 2 start at offset 2.
    const std::size_t e2 = 2 * static_cast<std::size_t>(j - 1);
    // Counted with the reading switches the structures are read with below.
    READ_MODEL_MODULE::RDPDB(IOUNIT, AL::ATMFULL(j), reading.water, reading.hetatm, reading.hydrogen, {}, {}, {}, 0, 0,
                             natm, nres, {}, {}, {}, {},
                             {}, header, all(AL::RANGE).subspan(e2, 2), all(AL::ALNCHN).subspan(e2, 2), {}, {}, ierr,
                             s1, s2, MOST_CONSTANTS::MAXSEG, nsegm, true);
    most_atoms = std::max(most_atoms, natm);
    all_residues += nres;
  }
  // Structures of 150 and 200 residues ask for 150 + 200 + 60 = 410 positions. Taking the maximum
  // with the present MAXRES means that small structures never shrink the limit.
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(0, std::max(all_residues + 60, DYNAMIC_ALLOCATION_COMMON::MAXRES), most_atoms,
                                       2.0f);
  int naln = AL::NALN;
  GETDATA_ROUTINES::RDABRK(IOUNIT, noaln, DIRS, n, naln, all(MD::ACCEPTS), all(AL::PROTTYP), files, all(AL::ATMFULL),
                           all(AL::RANGE), all(AL::ALNCHN), GETDATA_ROUTINES::entry_arrays_of_state(), reading);
  AL::NALN = naln;
  const std::size_t ma = static_cast<std::size_t>(MD::ATMNAMN.extent(1));
  const std::size_t mr = static_cast<std::size_t>(MD::IATMR1N.extent(1));
  for (int j = 1; j <= n; ++j) {
    // Laid out from the structure: the residue letters follow the positions.
    if (noaln)
      for (int r = 1; r <= AL::NRESN(j); ++r) AL::CCALN(r, j) = AL::CALN(AL::INVALN(r, j), j);
    // Clearing comes before the ACCEPTS test, so an entry without a structure ends with zeros and
    // not with atoms of an earlier one.
    std::span<int> atoms(MD::IDSTA1.column(j), mr);
    std::fill(atoms.begin(), atoms.end(), 0);
    // An entry without a structure has no representative atoms.
    if (!MD::ACCEPTS(j)) continue;
    ATOM_RESIDUE_ROUTINES::FNDATMI(AL::NRESN(j), MD::NATMN(j), std::span<const std::string>(MD::ATMNAMN.column(j), ma),
                                   std::span<const int>(MD::IATMR1N.column(j), mr), FIT_ATOMS, atoms);
  }
}

void ALIGN3D(int IOUNIT, int LOGU, std::span<const std::string> codes, TYPES::STRVARS& atmcodes,
             std::string_view DIRS, Settings& s, std::string_view OUTPUT, bool REPEAT) {
  const int m = static_cast<int>(codes.size());
  if (s.DIAG <= s.OVERHANG) IO_ROUTINES::WRTMSG(316, "align3d", {.I1 = s.DIAG, .I2 = s.OVERHANG});
  // The transform is meant for GO 0 and GE 10, where twice GE equals its upper limit of 20. Other
  // values only bring message 317, and the run goes on with them.
  if (s.TRF && !(ALGEBRA_ROUTINES::EQUAL(s.GO, 0.0f) && ALGEBRA_ROUTINES::EQUAL(s.GE, 10.0f)))
    IO_ROUTINES::WRTMSG(317, "initaln", {.R1 = s.GO, .R2 = s.GE});
  const bool LONG = STRING_ROUTINES::STRGIN(OUTPUT, "LONG");
  const bool VERY_LONG = STRING_ROUTINES::STRGIN(OUTPUT, "VERY_LONG");
  // Copied before DEFALI receives the flag, so that read_entries acts on the state the command
  // started with.
  const bool noaln = AL::NOALN;
  COMPARE_ROUTINES::DEFALI(AL::NOALN, m, codes, all(AL::PROTTYP), atmcodes, all(AL::NAME), all(AL::SOURCE),
                           all(AL::RANGE), all(AL::ALNCHN), all(AL::RESOL), all(AL::RFACTR), all(AL::CALN),
                           all(AL::IRESS1N), all(AL::IRESS2N), all(AL::NSEGMN), all(AL::SEGIDN), all(AL::IALN),
                           AL::NALN, maxres(), DYNAMIC_ALLOCATION_COMMON::MAXSEQ);
  // The framework takes column 3: with any other number of entries than two
  // it would overwrite an entry, so the command ends here.
  if (m != 2) {
    IO_ROUTINES::WRTMSG(319, "align3d");
    return;
  }
  if (DYNAMIC_ALLOCATION_COMMON::MAXSEQ < 3) {
    IO_ROUTINES::WRTMSG(223, "align3d", {.I1 = 3, .I2 = DYNAMIC_ALLOCATION_COMMON::MAXSEQ, .S1 = " MAXSEQ"});
    return;
  }
  read_entries(IOUNIT, 2, atmcodes, DIRS, s.FIT_ATOMS, noaln);
  const int MAXRES = maxres();  // grown for the structures
  // Both structures must be in memory before anything is superposed.
  for (int j = 1; j <= 2; ++j)
    if (!MD::ACCEPTS(j)) {
      IO_ROUTINES::WRTMSG(984, "align3d", {.I1 = j});
      return;
    }
  if (!s.ALIGN) IO_ROUTINES::WRTMSG(320, "align3d");

  // Without realignment nothing sets the score, and the summary would show that of an earlier
  // command.
  SCORE = 0.0f;
  int count = 0;
  float drms = 0.0f;
  // Run 1 writes the summary and the listing unless further runs follow
  // (the starts are tried only when the alignment is made, not kept).
  const bool more = REPEAT && s.ALIGN;
  INIALIGN3D(LOGU, !more || LONG, !more || VERY_LONG, count, s, codes, drms);
  if (!more) return;

  int best_len = 0, best_count = 0;
  std::vector<int> best;
  // Run 1 on the given alignment is the first candidate, so the three starts have to beat it.
  BSTALN(AL::IALN, AL::NALN, count, best_len, best, best_count, MAXRES);
  const int N1 = AL::NRESN(1), N2 = AL::NRESN(2), N = std::max(N1, N2);
  // With 100 and 80 residues, N is 100. The second row gives starts 1 and 21, so both entries end
  // at position 100; the third gives 1 and 11, which leaves 10 free positions on either side of
  // entry 2.
  const int starts[3][2] = {{1, 1}, {N - N1 + 1, N - N2 + 1}, {(N - N1) / 2 + 1, (N - N2) / 2 + 1}};
  const int messages[3] = {322, 323, 324};
  for (int r = 0; r < 3; ++r) {
    INITALN(MAXRES, AL::NALN, AL::NRESN, AL::IALN, starts[r][0], starts[r][1]);
    COMPARE_ROUTINES::RSTALN(all(AL::IALN), MAXRES, 2, AL::NALN, all(AL::CCALN), all(AL::INVALN), all(AL::CALN));
    // Entry 2 still lies where the previous run left it, but INIALIGN3D first superposes over the
    // new start, which sets the orientation afresh.
    INIALIGN3D(LOGU, LONG, VERY_LONG, count, s, codes, drms);
    IO_ROUTINES::WRTMSG(messages[r], "align3d", {.I1 = count});
    // The strict comparison keeps the earlier alignment on a tie, so the given one wins over an
    // equally good start.
    if (count > best_count) BSTALN(AL::IALN, AL::NALN, count, best_len, best, best_count, MAXRES);
  }
  const int old = AL::NALN;
  AL::NALN = best_len;
  // Runs to the longer of the two lengths, so that leftovers of the last run are zeroed: with a
  // best length of 90 after a run of 110, positions 91 to 110 become 0.
  for (int i = 1; i <= std::max(best_len, std::min(old, MAXRES)); ++i) {
    AL::IALN(i, 1) = i <= best_len ? best[static_cast<std::size_t>(i - 1)] : 0;
    AL::IALN(i, 2) = i <= best_len ? best[static_cast<std::size_t>(MAXRES + i - 1)] : 0;
  }
  COMPARE_ROUTINES::RSTALN(all(AL::IALN), MAXRES, 2, AL::NALN, all(AL::CCALN), all(AL::INVALN), all(AL::CALN));
  // The coordinates still belong to the last start tried, so the best alignment needs a run of its
  // own to move entry 2 to match it. The summary and listing are always written here.
  INIALIGN3D(LOGU, true, true, count, s, codes, drms);
}

}  // namespace ALIGN3D_MODULE

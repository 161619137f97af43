// The malign3d command (see the header).
#include "commands/malign3d_module.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "commands/alignment_state.h"
#include "commands/write_model_module.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mdt_dat_common.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/compare_routines.h"
#include "routines/compare_routines_blocks.h"
#include "routines/compare_routines_dp.h"
#include "routines/compare_routines_framework.h"
#include "routines/getdata_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace MALIGN3D_MODULE {

namespace {
namespace AL = ALIGN_COMMON;
namespace MD = MDT_DAT_COMMON;

// Writes the superposed structures (see FitFiles); nothing is written when
// a file name would replace an atom file that is read or the file of
// another entry.
void write_fit_files(int IOUNIT, int OUNIT, int m, int K, float cut, TYPES::STRVARS& atmcodes, std::string_view DIRS,
                     const FitFiles& f) {
  // The names are settled and checked before any atom is reread or file opened, so a clash stops
  // the whole set, not just one entry.
  const std::vector<std::string> names = fit_file_names(m, atmcodes, all(AL::ATMFULL), f);
  if (!names_are_free(names, m, "malign3d")) return;
  const COMPARE_ROUTINES::ErrorWatch watch;
  if (f.copy_atom_file) {
    // The structures are read again in the frames of their files and each
    // is superposed onto the framework; the copy moves every coordinate.
    for (int j = 1; j <= m; ++j)
      GETDATA_ROUTINES::SETMEM(GETDATA_ROUTINES::KIND_COORDINATES, j, 0, all(AL::ATMFULL), all(AL::RANGE),
                               all(AL::ALNCHN));
    std::vector<std::string> files(static_cast<std::size_t>(m));
    for (int j = 1; j <= m; ++j)
      files[static_cast<std::size_t>(j - 1)] = velk::fit(ALLOC_ROUTINES::GET1STRVARS(atmcodes, j), 150);
    // RDABRK gets a copy, so nothing it does to this argument reaches the alignment length in
    // AL::NALN.
    int naln = AL::NALN;
    GETDATA_ROUTINES::RDABRK(IOUNIT, false, DIRS, m, naln, all(MD::ACCEPTS), all(AL::PROTTYP), files,
                             all(AL::ATMFULL), all(AL::RANGE), all(AL::ALNCHN),
                             GETDATA_ROUTINES::entry_arrays_of_state());
    // Column K still serves as the fit target, because the loops above reset and name entries 1..m
    // only. LAST describes the latest superposition, so each file has to be written before the
    // next entry is superposed.
    for (int j = 1; j <= m; ++j) {
      ALIGN3D_MODULE::superpose(K, j, cut, AL::NRESN(K), AL::NRESN(K));
      // An error ends the run here; files of the entries before j have already been written by
      // then.
      if (watch.raised()) return;
      const auto& L = ALIGN3D_MODULE::LAST;
      WRITE_MODEL_MODULE::WRPDB3(IOUNIT, OUNIT, velk::trimmed(AL::ATMFULL(j)), names[static_cast<std::size_t>(j - 1)],
                                 std::span<const float, 9>(L.R), std::span<const float, 3>(L.T));
    }
    return;
  }
  // The atoms held in memory, under their PDB names.
  for (int j = 1; j <= m; ++j) write_entry_atoms(OUNIT, j, names[static_cast<std::size_t>(j - 1)], f.no_ter);
}

}  // namespace

std::vector<std::string> fit_file_names(int n, TYPES::STRVARS& atmcodes, std::span<const std::string> ATMFULL,
                                        const FitFiles& files) {
  // With old_suffix ".pdb" and new_suffix "_fit.pdb", the code "1abc.pdb" gives "1abc_fit.pdb".
  // The name of entry j ends up at index j - 1, which both callers of the list rely on.
  std::vector<std::string> names;
  for (int j = 1; j <= n; ++j) {
    std::string name;
    COMPARE_ROUTINES::EDIT_FILE_EXTENSION(ALLOC_ROUTINES::GET1STRVARS(atmcodes, j), files.old_suffix,
                                          files.new_suffix, name);
    if (!files.current_dir) {
      // The directory and the name are widened to 256-character fields for the string routines,
      // which work on fixed-width text; the padding is trimmed off again below.
      std::string dir = velk::fit("", 256);
      STRING_ROUTINES::DIRECT(ATMFULL[static_cast<std::size_t>(j - 1)], dir);
      name = velk::fit(name, 256);
      STRING_ROUTINES::ADD3STR(dir, name);
    }
    names.emplace_back(velk::trimmed(name));
  }
  return names;
}

bool names_are_free(std::span<const std::string> names, int n, std::string_view tag, std::span<const bool> written) {
  // An empty mask selects every name. With a mask, an index past its end counts as not written:
  // three names with a mask of two leave the third out of both checks.
  auto writes = [&](std::size_t i) { return written.empty() || (i < written.size() && written[i]); };
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!writes(i)) continue;
    // Each name is compared with the atom files of all n entries, not just its own, since the
    // output of one entry could replace the input of another. The paths come from AL::ATMFULL, so
    // that state must already describe these entries.
    for (int j = 1; j <= n; ++j)
      if (velk::units::same_file(names[i], std::string(velk::trimmed(AL::ATMFULL(j))))) {
        IO_ROUTINES::WRTMSG(985, tag, {.S1 = names[i]});
        return false;
      }
  }
  // Two entries of one atom-file code (two chains of one file), or codes
  // that differ only in the suffix that is replaced, give one name: the
  // second file would replace the first.
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t k = i + 1; k < names.size(); ++k)
      if (writes(i) && writes(k) && (names[i] == names[k] || velk::units::same_file(names[i], names[k]))) {
        IO_ROUTINES::WRTMSG(871, tag, {.I1 = static_cast<int>(i + 1), .I2 = static_cast<int>(k + 1), .S1 = names[i]});
        return false;
      }
  return true;
}

void write_entry_atoms(int OUNIT, int j, const std::string& name, bool no_ter) {
  const int ma = MD::XN.extent(1), mr = MD::RESNUMN.extent(1);
  const int natm = MD::NATMN(j), nres = AL::NRESN(j);
  auto scol = [&](velk::FArray<std::string, 2>& a, int n) {
    return std::span<const std::string>(a.column(j), static_cast<std::size_t>(n));
  };
  // Coordinate spans cover the whole column of ma atoms; natm, passed separately to WRPDB, tells
  // how many are in use.
  auto fcol = [&](velk::FArray<float, 2>& a) { return std::span<const float>(a.column(j), static_cast<std::size_t>(ma)); };
  std::span<const int> iresatm(MD::IRESATMN.column(j), static_cast<std::size_t>(ma));
  std::span<const int> first(MD::IATMR1N.column(j), static_cast<std::size_t>(mr));
  std::vector<std::string> res3(static_cast<std::size_t>(nres), std::string(3, ' '));
  std::vector<std::string> atm4(static_cast<std::size_t>(natm), std::string(4, ' '));
  ATOM_RESIDUE_ROUTINES::CRM2PDB(scol(MD::RESNAMN, nres), iresatm, scol(MD::ATMNAMN, natm), natm, nres, res3, atm4);
  // Chain breaks after the last atom of every chain but the last.
  std::vector<int> ends;
  // Residue numbers start at 1 but the span at 0, so first[r] is the first atom of residue r + 1,
  // and one less is the last atom of residue r. If residue 121 opens a new chain at atom 951, then
  // r = 120 adds 950.
  for (int r = 1; r < nres; ++r)
    if (MD::CHAINN(r, j) != MD::CHAINN(r + 1, j)) ends.push_back(first[static_cast<std::size_t>(r)] - 1);
  WRITE_MODEL_MODULE::WRPDB(OUNIT, name, fcol(MD::XN), fcol(MD::YN), fcol(MD::ZN), natm, nres, res3,
                            scol(MD::RESNUMN, nres), atm4, iresatm, scol(MD::CHAINN, nres), ends,
                            static_cast<int>(ends.size()), no_ter);
}

void MALIGN3D(int IOUNIT, int OUNIT, int LOGU, std::span<const std::string> codes, TYPES::STRVARS& atmcodes,
              std::string_view DIRS, ALIGN3D_MODULE::Settings& s, std::string_view OUTPUT, const FitFiles& files) {
  int MAXRES = DYNAMIC_ALLOCATION_COMMON::MAXRES;
  // The framework is stored as one more entry, in column K = m + 1 of the same arrays, so the
  // routines that handle entries can handle it too.
  const int m = static_cast<int>(codes.size()), K = m + 1;
  // The settings belong to the caller, which therefore sees the raised value. The message below is
  // a notice only; the run goes on.
  s.OVERHANG = std::max(s.OVERHANG, 0);
  if (s.DIAG <= s.OVERHANG) IO_ROUTINES::WRTMSG(316, "malign3d", {.I1 = s.DIAG, .I2 = s.OVERHANG});
  // Taken before DEFALI receives AL::NOALN, so that read_entries is told the state at the start of
  // the command.
  const bool noaln = AL::NOALN;
  COMPARE_ROUTINES::DEFALI(AL::NOALN, m, codes, all(AL::PROTTYP), atmcodes, all(AL::NAME), all(AL::SOURCE),
                           all(AL::RANGE), all(AL::ALNCHN), all(AL::RESOL), all(AL::RFACTR), all(AL::CALN),
                           all(AL::IRESS1N), all(AL::IRESS2N), all(AL::NSEGMN), all(AL::SEGIDN), all(AL::IALN),
                           AL::NALN, MAXRES, DYNAMIC_ALLOCATION_COMMON::MAXSEQ);
  if (m < 2) {
    IO_ROUTINES::WRTMSG(327, "malign3d");
    return;
  }
  // The framework needs the column after the entries.
  if (DYNAMIC_ALLOCATION_COMMON::MAXSEQ < K) {
    IO_ROUTINES::WRTMSG(223, "malign3d", {.I1 = K, .I2 = DYNAMIC_ALLOCATION_COMMON::MAXSEQ, .S1 = " MAXSEQ"});
    return;
  }
  ALIGN3D_MODULE::read_entries(IOUNIT, m, atmcodes, DIRS, s.FIT_ATOMS, noaln);
  MAXRES = DYNAMIC_ALLOCATION_COMMON::MAXRES;  // grown for the structures
  for (int j = 1; j <= m; ++j)
    if (!MD::ACCEPTS(j)) {
      IO_ROUTINES::WRTMSG(984, "malign3d", {.I1 = j});
      return;
    }
  const COMPARE_ROUTINES::ErrorWatch watch;
  // Derived once from the gap extension penalty and used for every superposition, also when files
  // are written: GE = 1.75 gives 3.5. The log prints it as the maximum distance for equivalence.
  const float cut = 2.0f * s.GE;
  const int MAXATM = MD::XN.extent(1);
  // Rebuilds column K from the first n entries at the positions that pass the test. NRESN(K)
  // changes with it, so a size needed later must be copied first.
  auto frame = [&](int n, COMPARE_ROUTINES::PositionTest test) {
    COMPARE_ROUTINES::MKFRW(MD::XN, MD::YN, MD::ZN, MAXATM, K, AL::IALN, AL::INVALN, AL::NALN, MAXRES, AL::NRESN,
                            MD::IDSTA1, n, test);
  };
  auto listing = [&](int o) {
    IO_ROUTINES::WRTMSG(332, "malign3d", {.I1 = o});
    COMPARE_ROUTINES::WRVERTALN(LOGU, m, MAXRES, AL::NRESN, K, AL::INVALN, AL::IALN, MD::XN, MD::YN, MD::ZN, codes,
                                AL::CALN, MD::RESNUMN, MD::IDSTA1, MAXATM);
  };
  // The starting framework comes from entry 1 alone; from the first superposition round on it is
  // built from all m entries.
  frame(1, COMPARE_ROUTINES::ALLHERE);
  IO_ROUTINES::WRTMSG(328, "malign3d", {.I1 = AL::NRESN(K)});
  // Fewer than three points do not fix a rotation.
  if (AL::NRESN(K) < 3) {
    IO_ROUTINES::WRTMSG(329, "malign3d");
    return;
  }
  // The search is for substrings, so VERY_LONG also satisfies the LONG test and turns on both
  // kinds of listing.
  const bool very_long = OUTPUT.find("VERY_LONG") != std::string_view::npos;
  const bool is_long = OUTPUT.find("LONG") != std::string_view::npos;
  const bool level1 = IO_ROUTINES::WRT_LEVEL(1);

  std::vector<float> sx, sy, sz, D;
  int o = 0;
  for (;;) {
    ++o;
    // The size before this pass, compared at the end of the pass to decide whether the alignment
    // has settled.
    const int size = AL::NRESN(K);
    int t = 0;
    float change = 0.0f;
    do {
      ++t;
      const int n = AL::NRESN(K);
      // The old framework is copied because frame() below overwrites column K, and the change is
      // measured between the two.
      sx.assign(MD::XN.column(K), MD::XN.column(K) + n);
      sy.assign(MD::YN.column(K), MD::YN.column(K) + n);
      sz.assign(MD::ZN.column(K), MD::ZN.column(K) + n);
      // Every entry is fitted to the same framework, which is rebuilt only after the loop, so no
      // entry is fitted to a half-updated average.
      for (int j = 1; j <= m; ++j) {
        ALIGN3D_MODULE::superpose(K, j, cut, AL::NRESN(K), AL::NRESN(K));
        if (watch.raised()) return;
      }
      frame(m, COMPARE_ROUTINES::ALLHERE);
      // Compared index by index over the sizes both frameworks have.
      const int nn = std::min(AL::NRESN(K), n);
      change = ALGEBRA_ROUTINES::RMSQ3(std::span<const float>(MD::XN.column(K), nn),
                                       std::span<const float>(MD::YN.column(K), nn),
                                       std::span<const float>(MD::ZN.column(K), nn), sx, sy, sz, nn);
    } while (t < 20 && change >= 1e-5f);
    IO_ROUTINES::WRTMSG(330, "malign3d", {.I1 = o, .I2 = t, .R1 = change});
    if (t >= 20 && change >= 1e-5f) IO_ROUTINES::WRTMSG(331, "malign3d");
    if (very_long && level1) listing(o);
    // Without realignment one round of superposition is the whole job; the summary and the files
    // still follow.
    if (!s.ALIGN) break;

    // The alignment whose framework the entries are superposed on now: the
    // one kept when the realignment leaves too small a framework.
    velk::AlignmentState superposed;
    superposed.save(AL::NALN, AL::IALN, AL::INVALN, AL::CALN, AL::NOALN);
    // Entries join one at a time: with m = 3, entry 2 is aligned to entry 1, then entry 3 to the
    // block of 1 and 2. The block is always the contiguous columns 1..k, which lets one span cover
    // it.
    for (int k = 1; k <= m - 1; ++k) {
      const int j = k + 1;
      COMPARE_ROUTINES::RM3EMPTY(std::span<int>(AL::IALN.column(1), static_cast<std::size_t>(MAXRES) * k), MAXRES,
                                 k, AL::NALN);
      // Once empty positions are gone, each remaining one has a residue in the block, so framework
      // residue r should stand for alignment position r. DISPERSE depends on that numbering; a
      // mismatch in size is reported below.
      frame(k, COMPARE_ROUTINES::ONEHERE);
      const int nf = AL::NRESN(K), nj = AL::NRESN(j);
      if (AL::NALN != nf) IO_ROUTINES::WRTMSG(316, "malign3d", {.I1 = AL::NALN, .I2 = nf});
      // The framework index runs fastest: with nf = 100, framework residue 5 against residue 3 of
      // entry j is element 2 * 100 + 4 = 204.
      D.assign(static_cast<std::size_t>(nf) * static_cast<std::size_t>(nj), 0.0f);
      for (int b = 1; b <= nj; ++b) {
        const int a = MD::IDSTA1(b, j);
        // Without a positive atom index there are no coordinates to look up, so the zeros set
        // above stay for this residue.
        if (a <= 0) continue;
        for (int r = 1; r <= nf; ++r)
          D[static_cast<std::size_t>(b - 1) * nf + (r - 1)] =
              std::hypot(MD::XN(r, K) - MD::XN(a, j), MD::YN(r, K) - MD::YN(a, j), MD::ZN(r, K) - MD::ZN(a, j));
      }
      // Column K is free to hold the framework's side of the pairwise alignment, as entries use
      // only columns 1..m. The side of entry j goes straight into its own column.
      std::span<int> ia(AL::IALN.column(K), static_cast<std::size_t>(MAXRES));
      std::span<int> ib(AL::IALN.column(j), static_cast<std::size_t>(MAXRES));
      int len = 0;
      float score = 0.0f;
      COMPARE_ROUTINES::ALIGN_LINGP(D, nf, nj, s.GO, s.GE, score, ia, ib, len, MAXRES, s.DIAG, 1.0f, s.OVERHANG,
                                    s.LOCAL, s.MATRIX_OFFSET, 1, 0.0f, true);
      if (watch.raised()) return;
      // Residue numbers from a longer earlier alignment would otherwise remain beyond len.
      std::fill(ib.begin() + len, ib.end(), 0);
      // Entry j is already in the new numbering; the k block columns are still in the old one and
      // are spread out to match ia. If ia begins 1, 0, 2, old position 2 moves to 3 and the block
      // gets a gap at 2.
      COMPARE_ROUTINES::DISPERSE(ia, std::span<int>(AL::IALN.column(1), static_cast<std::size_t>(MAXRES) * k), len,
                                 MAXRES, k, AL::NALN);
      if (watch.raised()) return;
      for (int i = 1; i <= AL::NALN; ++i)
        if (!COMPARE_ROUTINES::ONEHERE(i, AL::IALN, MAXRES, j)) IO_ROUTINES::WRTMSG(247, "malign3d");
    }
    frame(m, COMPARE_ROUTINES::ALLHERE);
    // Fewer than 3 positions where every entry has a residue cannot carry
    // the next superposition: the run ends on the last alignment that could.
    if (AL::NRESN(K) < 3) {
      // Reported before the restore, since the rebuild after it replaces NRESN(K).
      IO_ROUTINES::WRTMSG(730, "malign3d", {.I1 = AL::NRESN(K), .I2 = o});
      // Only the alignment needs restoring: realignment moves no coordinates, so the entries still
      // lie as they were superposed when it was saved.
      superposed.restore(AL::NALN, AL::IALN, AL::INVALN, AL::CALN, AL::NOALN);
      frame(m, COMPARE_ROUTINES::ALLHERE);
      COMPARE_ROUTINES::RSTALN(all(AL::IALN), MAXRES, m, AL::NALN, all(AL::CCALN), all(AL::INVALN), all(AL::CALN));
      if (is_long && level1) listing(o);
      break;
    }
    // Brings INVALN and CALN into line with the new IALN before the listing and the next pass use
    // them.
    COMPARE_ROUTINES::RSTALN(all(AL::IALN), MAXRES, m, AL::NALN, all(AL::CCALN), all(AL::INVALN), all(AL::CALN));
    if (is_long && level1) listing(o);
    // At least 3 passes run and at most 20; between those limits an unchanged framework size ends
    // the loop. A pass 3 going from 118 to 121 residues leads to pass 4, which stops if the size
    // is still 121.
    if (!(o < 20 && (o < 3 || AL::NRESN(K) != size))) {
      if (o >= 20 && AL::NRESN(K) != size) IO_ROUTINES::WRTMSG(334, "malign3d");
      break;
    }
  }

  if (level1) {
    auto line = [&](const char* label, const std::string& v) { velk::units::write_line(LOGU, label + v); };
    velk::units::write_line(LOGU, "");
    velk::units::write_line(LOGU, "Least-squares dynamic programming alignment:");
    line("     FIT_ATOMS atoms for alignment     : ", velk::both_trimmed(s.FIT_ATOMS));
    line("     Max dist from frw for equivalence : ", velk::fmt_F(cut, 9, 4));
    line("     Gap introduction penalty          : ", velk::fmt_F(s.GO, 9, 4));
    line("     Gap extension penalty             : ", velk::fmt_F(s.GE, 9, 4));
    line("     Numb of residues in framework     : ", velk::fmt_I(AL::NRESN(K), 9));
    if (!is_long) listing(o);
  }
  // Reached only when the run completes, and set before the files, so a name clash there does not
  // undo the alignment.
  AL::NOALN = false;
  if (files.write) write_fit_files(IOUNIT, OUNIT, m, K, cut, atmcodes, DIRS, files);
}

}  // namespace MALIGN3D_MODULE

// PICK_ATOMS_MODULE: the atom selections of the model, the pick_atoms search
// (residue ranges, alignment loops, spheres, residue and atom classes), the
// pseudo atoms that follow a selection and the listing of selected segments.
#include "commands/pick_atoms_module.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace PICK_ATOMS_MODULE {

namespace {

// Tables are numbered from 1 as in the callers' indices. An index of 0 would wrap to a huge
// offset, so loops clamp their start with max(..., 1) or test the index first.
inline std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }

// A text value left-adjusted and trimmed, as the log lines print it.
std::string bare(std::string_view s) {
  // An all-blank value gives an empty string, which the name tests below check for before they
  // search a word list.
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(velk::trimmed(s.substr(b)));
}

// The class words of one search (step 4 of the search).
struct Classes {
  bool res_all, std, het, blk, atom_all, mnch, sdch;
};

// Limits of one pass: a sphere with an optional slab along z.
struct Sphere {
  // While this is false, pass() skips both the distance and the slab test, so a default Sphere{}
  // means no spatial limit. The slab bounds are offsets from z, not absolute coordinates.
  bool limited = false;
  float x = 0, y = 0, z = 0, radius = 0, slab_lo = 0, slab_hi = 0;
};

// Main-chain atom names; the C-terminal oxygen is OXT in the topology
// library (the PDB name), OT1 and OT2 in files that keep the CHARMM names.
constexpr std::string_view kMainChain = "O OT1 OT2 OXT C CA N";

// The tests are alternatives: one match is enough. Class words and plain residue names share the
// same string, so "STD HEM" accepts the standard residues and also those named HEM. STD leaves out
// BLK residues, which need BLK, ALL, their own name or, if they count as HETATM, HET.
bool residue_qualifies(const Classes& c, std::string_view res_types, std::string_view resnam) {
  const std::string name = bare(resnam);
  const bool het = ATOM_RESIDUE_ROUTINES::IS_HETATM4(velk::fit(resnam, 4));
  if (c.std && !het && name != "BLK") return true;
  if (c.het && het) return true;
  if (c.res_all) return true;
  if (!name.empty() && STRING_ROUTINES::INDEXW(res_types, name) > 0) return true;
  return c.blk && name == "BLK";
}

// Side chain means whatever is not in kMainChain, so CB qualifies under SDCH and so does an atom
// with a blank name. As with residues, one matching class or name is enough.
bool atom_qualifies(const Classes& c, std::string_view atom_types, std::string_view atmnam) {
  const std::string name = bare(atmnam);
  const bool mnch = !name.empty() && STRING_ROUTINES::INDEXW(kMainChain, name) > 0;
  if (c.mnch && mnch) return true;
  if (c.sdch && !mnch) return true;
  if (c.atom_all) return true;
  if (!name.empty() && STRING_ROUTINES::INDEXW(atom_types, name) > 0) return true;
  // A C-terminal residue with CHARMM names has OT1 in place of O, so a request for O by name also
  // finds OT1.
  return name == "OT1" && STRING_ROUTINES::INDEXW(atom_types, "O") > 0;
}

// One pass of the atom tests over the flagged residues (SELATM2): a found
// atom (or, in RESIDUE mode, every candidate of its residue) gets `value`.
void pass(const ModelView& md, std::span<const bool> resflag, std::span<const bool> cand, const Sphere& s,
          const Classes& c, const Keywords& kw, bool value, bool whole_residue, std::span<bool> PICATM) {
  // Only atoms that pass the tests are written and the others keep their flag. Repeated passes
  // therefore add up, which the SPHERE_SEGMENT search relies on to join its spheres.
  for (int r = 1; r <= md.NRES; ++r) {
    if (!resflag[ix(r)] || !residue_qualifies(c, kw.res_types, md.RESNAM[ix(r)])) continue;
    const int a1 = md.IATMR1[ix(r)], a2 = ATOM_RESIDUE_ROUTINES::IATMR2(md.IATMR1, md.NRES, md.NATM, r);
    for (int a = std::max(a1, 1); a <= std::min(a2, md.NATM); ++a) {
      if (!cand[ix(a)]) continue;
      if (s.limited) {
        const float d = ALGEBRA_ROUTINES::DIST1(s.x, s.y, s.z, md.X[ix(a)], md.Y[ix(a)], md.Z[ix(a)]);
        // An atom at exactly the radius is outside. The negated form also rejects a distance that
        // is not a number.
        if (!(d < s.radius)) continue;
        // With the centre at z = 10 and bounds -5 and 5, atoms from z = 5 to z = 15 are kept, both
        // limits included.
        if (!(md.Z[ix(a)] >= s.z + s.slab_lo && md.Z[ix(a)] <= s.z + s.slab_hi)) continue;
      }
      if (!atom_qualifies(c, kw.atom_types, md.ATMNAM[ix(a)])) continue;
      if (!whole_residue) {
        PICATM[ix(a)] = value;
        continue;
      }
      // In RESIDUE mode one hit is enough for the whole residue: its other candidates get the
      // value even if they lie outside the sphere or have another atom type.
      const int r2 = md.IRESATM[ix(a)];
      if (r2 < 1 || r2 > md.NRES) continue;
      const int b2 = ATOM_RESIDUE_ROUTINES::IATMR2(md.IATMR1, md.NRES, md.NATM, r2);
      for (int b = std::max(md.IATMR1[ix(r2)], 1); b <= std::min(b2, md.NATM); ++b)
        if (cand[ix(b)]) PICATM[ix(b)] = value;
    }
  }
}

// Flags are only set, never cleared, so ranges may overlap. The ends are clamped to the model, and
// a range with first > last flags nothing.
void flag_range(std::span<bool> resflag, int first, int last, int nres) {
  for (int r = std::max(first, 1); r <= std::min(last, nres); ++r) resflag[ix(r)] = true;
}

// Residues of the model's inserted loops and of its deletions relative to
// the templates (entries 1..m-1).  With ends_only (the word ENDS in the
// second value), only the uncovered stretches at the model's two ends.
void loops(const AlignmentView& al, const Keywords& kw, int nres, bool ends_only, std::span<bool> resflag) {
  const int m = al.m;
  auto iali = [&](int p, int e) { return al.IALN[ix(p) + static_cast<std::size_t>(al.MAXRES) * ix(e)]; };
  const int e1 = kw.widen_insert, e2 = kw.widen_delete;
  // Model residue at the last anchored position, 0 before the first one. The residues between prev
  // and the next anchored r form one inserted stretch.
  int prev = 0;
  for (int p = 1; p <= al.NALN; ++p) {
    const int r = iali(p, m);
    // Anchored means that at least one template has a residue at this position. With no templates
    // (m = 1) no position is anchored, and a model residue in the last column closes a single
    // stretch over the whole model.
    const bool anchored = !ONLYGAPS(al.IALN, al.MAXRES, p, 1, m - 1);
    if (r <= 0 || !(anchored || p == al.NALN)) continue;
    // A stretch is at an end of the model when no anchor came before it, or when the alignment
    // runs out without a closing anchor.
    const bool end = prev == 0 || (p == al.NALN && !anchored);
    if (r - prev > 1 && (end || !ends_only)) {
      // With prev = 10, r = 15 and e1 = 1, residues 11 to 14 are inserted and 10 to 15 are
      // flagged. The length tested against loop_min and loop_max is the widened one, here 6.
      const int first = std::max(1, prev + 1 - e1);
      const int last = (p == al.NALN && !anchored) ? nres : std::min(nres, r - 1 + e1);
      const int len = last - first + 1;
      if (len >= kw.loop_min && len <= kw.loop_max) flag_range(resflag, first, last, nres);
    }
    prev = r;
  }
  // Deletions: two residues of the model that follow each other aligned to
  // template residues that do not, because the alignment puts template
  // residues between them or because a template's chain is broken between
  // the two (residues missing from its structure, numbered on regardless).
  auto broken = [&](int q, int p) {
    // Without the callback only deletions visible as extra alignment columns are found.
    if (!al.broken_after) return false;
    for (int e = 1; e < m; ++e) {
      const int a = iali(q, e), b = iali(p, e);
      // Only template residues numbered in succession are asked about, since the callback
      // describes the link between a and a + 1.
      if (a > 0 && b == a + 1 && al.broken_after(e, a)) return true;
    }
    return false;
  };
  // Deletions lie between two model residues, so a search limited to the ends is finished here.
  if (ends_only) return;
  int q = 0;
  for (int p = 1; p <= al.NALN; ++p) {
    const int r = iali(p, m);
    if (r <= 0) continue;
    // Suppose model residues 30 and 31 stand in columns 20 and 24. With e2 = 1 the range is 30 to
    // 31, with e2 = 2 it is 29 to 32, and with e2 = 0 it is empty, so deletions are then ignored.
    if (q > 0 && (p - q > 1 || broken(q, p)))
      flag_range(resflag, std::max(1, iali(q, m) + 1 - e2), std::min(nres, r - 1 + e2), nres);
    q = p;
  }
}

}  // namespace

bool ONLYGAPS(std::span<const int> IALN, int MAXRES, int p, int first, int last) {
  for (int e = first; e <= last; ++e)
    if (IALN[ix(p) + static_cast<std::size_t>(MAXRES) * ix(e)] > 0) return false;
  return true;
}

// On entry INDATS and NATMS must still describe the old set, because the candidates and the start
// flags are taken from it. The passes change only PICATM, and the list is rebuilt from those flags
// at the end, so duplicates in the old list disappear.
void SELATM(int unit, const Keywords& kw, const ModelView& md, const AlignmentView& aln, std::span<int> INDATS,
            std::span<bool> PICATM, int& NATMS) {
  using STRING_ROUTINES::STRGIN;
  const int natm = md.NATM, nres = md.NRES;

  // Words of the search.
  const bool sphere = STRGIN(kw.search, "SPHERE");
  // The words match whole, so SPHERE_SEGMENT does not also set sphere. It takes the segment
  // branch, where the range or the loops supply its centres.
  const bool sphere_segment = STRGIN(kw.search, "SPHERE_SEGMENT");
  const bool use_loops = STRGIN(kw.segment1, "LOOPS");
  const bool from_all = STRGIN(kw.from, "ALL");
  const bool remove = STRGIN(kw.status, "REMOVE");
  const bool initialize = STRGIN(kw.status, "INITIALIZE");
  // The run goes on after this message. The set is emptied and the passes then only clear flags,
  // so the result is an empty selection.
  if (remove && initialize) IO_ROUTINES::WRTMSG(580, "selatm");

  // A stored list may name atoms of an earlier, larger model: such entries
  // are dropped rather than used as indices.
  std::vector<int> members;
  for (int i = 1; i <= NATMS; ++i)
    if (INDATS[ix(i)] >= 1 && INDATS[ix(i)] <= natm) members.push_back(INDATS[ix(i)]);

  // Candidates.
  std::unique_ptr<bool[]> cand(new bool[static_cast<std::size_t>(std::max(natm, 1))]());
  for (int a = 1; a <= natm; ++a) cand[ix(a)] = from_all;
  if (!from_all)
    for (int a : members) cand[ix(a)] = true;
  const int ncand = static_cast<int>(std::count(cand.get(), cand.get() + std::max(natm, 0), true));

  // Start flags: the current set unless it is emptied first.
  for (int a = 1; a <= natm; ++a) PICATM[ix(a)] = false;
  // Without INITIALIZE the search edits the existing set. If it holds atoms 3 and 4 and the search
  // finds 4 and 9, the result is 3, 4 and 9, or just 3 with REMOVE.
  if (!initialize)
    for (int a : members) PICATM[ix(a)] = true;

  // The values are matched to the fields by position, so this order must follow the declaration of
  // Classes.
  const Classes cls{STRGIN(kw.res_types, "ALL"), STRGIN(kw.res_types, "STD"), STRGIN(kw.res_types, "HET"),
                    STRGIN(kw.res_types, "BLK"), STRGIN(kw.atom_types, "ALL"), STRGIN(kw.atom_types, "MNCH"),
                    STRGIN(kw.atom_types, "SDCH")};
  const bool whole_residue = STRGIN(kw.mode, "RESIDUE");
  const bool value = !remove;
  const bool level2 = IO_ROUTINES::WRT_LEVEL(2);
  auto log = [&](const std::string& line) {
    if (level2) velk::units::write_line(unit, line);
  };

  // Settings.
  log("");
  log("Number of atoms to choose from, total          : " + velk::fmt_I(ncand, 6) + velk::fmt_I(natm, 6));
  log("Atom types to be searched for (ATOM_TYPES)     : " + bare(kw.atom_types));
  log("Residue types to be searched for (RES_TYPES)   : " + bare(kw.res_types));
  log("Selection mode (SELECTION_MODE)                : " + bare(kw.mode));
  log("What to do with atoms & sets (SELECTION_STATUS): " + bare(kw.status));

  // The flag tables are plain bool arrays because std::vector<bool> packs its bits and cannot be
  // viewed as a span of bool.
  const std::span<const bool> candidates(cand.get(), static_cast<std::size_t>(std::max(natm, 0)));
  std::unique_ptr<bool[]> resflag(new bool[static_cast<std::size_t>(std::max(nres, 1))]());
  const std::span<bool> flags(resflag.get(), static_cast<std::size_t>(std::max(nres, 0)));

  if (sphere) {
    // The central atom: "INDEX" and an atom index, or a residue and a name.
    int c = 0, cres = 0;
    // Both sides are brought to the same width, so trailing blanks do not matter, but the whole
    // value must be INDEX.
    if (velk::fit(kw.centre1, 150) == velk::fit("INDEX", 150)) {
      int ierr = 0;
      STRING_ROUTINES::STR_I(kw.centre2, c, ierr);
      if (ierr != 0 || c < 1 || c > natm) {
        IO_ROUTINES::WRTMSG(460, "selatm", {.S1 = velk::trimmed(kw.centre1)});
        c = 0;
      } else {
        cres = md.IRESATM[ix(c)];
      }
    } else {
      cres = ATOM_RESIDUE_ROUTINES::IRESIND(kw.centre1, md.RESNUM, md.CHAIN, nres);
      if (cres < 1) {
        IO_ROUTINES::WRTMSG(460, "selatm", {.S1 = velk::trimmed(kw.centre1)});
      } else {
        const int a1 = md.IATMR1[ix(cres)];
        const int n = ATOM_RESIDUE_ROUTINES::NATMRES(md.IATMR1, cres, nres, natm);
        // k is the 1-based place of the atom within its residue, so a residue starting at atom 100
        // with k = 2 gives atom 101. A residue without atoms yields 0 and is reported like an
        // unknown name.
        const int k = a1 >= 1 && n > 0 ? STRING_ROUTINES::IFIND2WORD(kw.centre2, md.ATMNAM.subspan(ix(a1)), n) : 0;
        if (k < 1)
          IO_ROUTINES::WRTMSG(461, "selatm", {.S1 = velk::trimmed(kw.centre2)});
        else
          c = a1 + k - 1;
      }
    }
    log("SPHERE search; Central atom (2i,2a)            : " + velk::fmt_I(cres, 6) + velk::fmt_I(c, 6) + "  " +
        velk::fmt_A(velk::fit(kw.centre1, 150), 6) + velk::fmt_A(velk::fit(kw.centre2, 150), 6));
    std::string slab = "Slab, sphere center translation (SLAB)         : ";
    for (float v : kw.slab) slab += velk::fmt_F(v, 9, 3);
    log(slab);
    // Without a central atom there is no sphere: nothing is found.
    if (c >= 1) {
      // The translation moves the centre before the slab is applied. For an atom at z = 12, a z
      // shift of 3 and bounds -2 and 2, the slab runs from 13 to 17.
      const Sphere s{true, md.X[ix(c)] + kw.slab[2], md.Y[ix(c)] + kw.slab[3], md.Z[ix(c)] + kw.slab[4],
                     kw.radius, kw.slab[0], kw.slab[1]};
      // A sphere may reach any residue, so the residue flags must not restrict this pass.
      std::fill(flags.begin(), flags.end(), true);
      pass(md, flags, candidates, s, cls, kw, value, whole_residue, PICATM);
    }
  } else {
    if (use_loops) {
      // The flags stay empty after this message, so the passes find nothing and the set keeps its
      // start flags.
      if (aln.NOALN || aln.m < 1 || aln.m > aln.NSEQ)
        IO_ROUTINES::WRTMSG(587, "selatm");  // no model column to read loops from
      else
        loops(aln, kw, nres, STRGIN(kw.segment2, "ENDS"), flags);
      log("SEGMENT search; residues in LOOPS only: " + bare(kw.segment1));
    } else {
      int first = ATOM_RESIDUE_ROUTINES::IRESIND(kw.segment1, md.RESNUM, md.CHAIN, nres);
      int last = ATOM_RESIDUE_ROUTINES::IRESIND(kw.segment2, md.RESNUM, md.CHAIN, nres);
      // An identifier that is not found leaves its end of the range open: the first falls back to
      // residue 1, the last to the end of the model.
      if (first < 1) first = 1;
      if (last < 1) last = nres;
      flag_range(flags, first, last, nres);
      auto id = [&](int r) {
        return r >= 1 && r <= nres ? ATOM_RESIDUE_ROUTINES::RNUMCHN(velk::trimmed(md.RESNUM[ix(r)]), md.CHAIN[ix(r)])
                                   : std::string();
      };
      log("SEGMENT search; residue range (2i5,2a5)        : " + velk::fmt_I(first, 6) + velk::fmt_I(last, 6) + "  " +
          velk::fmt_A(velk::fit(id(first), 7), 7) + " " + velk::fmt_A(velk::fit(id(last), 7), 7) + " ");
    }
    if (sphere_segment) {
      // Every atom of a flagged residue is a centre, candidate or not.
      std::vector<char> centres(flags.begin(), flags.end());
      // The range now lives in centres, so the flags can be opened to the whole model. Without the
      // copy, neighbours outside the range could not be found.
      std::fill(flags.begin(), flags.end(), true);
      for (int r = 1; r <= nres; ++r) {
        if (!centres[ix(r)]) continue;
        const int a2 = ATOM_RESIDUE_ROUTINES::IATMR2(md.IATMR1, nres, natm, r);
        for (int a = std::max(md.IATMR1[ix(r)], 1); a <= std::min(a2, natm); ++a) {
          // The huge slab bounds leave the radius as the only spatial limit. Each centre costs a
          // full pass over the model, so a long range is slow on a large structure.
          const Sphere s{true, md.X[ix(a)], md.Y[ix(a)], md.Z[ix(a)], kw.radius, -1.0e32f, 1.0e32f};
          pass(md, flags, candidates, s, cls, kw, value, whole_residue, PICATM);
        }
      }
    } else {
      pass(md, flags, candidates, Sphere{}, cls, kw, value, whole_residue, PICATM);
    }
  }

  // The list in ascending atom order.
  NATMS = 0;
  // INDATS needs room for as many entries as there are flags set.
  for (int a = 1; a <= natm; ++a)
    if (PICATM[ix(a)]) INDATS[ix(++NATMS)] = a;
  IO_ROUTINES::WRTMSG(462, "selatm", {.I1 = NATMS});
}

void PICKA2(std::span<const int> IATMR1, std::span<bool> PICATM, int NATM, std::span<int> INDATS, int& NATMS,
            std::span<bool> PICRES, int NRES) {
  // SELATM's count is kept for the check at the end. If it found 5 atoms and one of them lies in
  // two residue ranges, this loop counts 6 and the run stops.
  const int before = NATMS;
  NATMS = 0;
  for (int r = 1; r <= NRES; ++r) {
    PICRES[ix(r)] = false;
    const int a2 = ATOM_RESIDUE_ROUTINES::IATMR2(IATMR1, NRES, NATM, r);
    for (int a = std::max(IATMR1[ix(r)], 1); a <= std::min(a2, NATM); ++a) {
      if (!PICATM[ix(a)]) continue;
      PICRES[ix(r)] = true;
      if (NATMS >= static_cast<int>(INDATS.size())) velk::fixed_stop("picka2, internal");
      INDATS[ix(++NATMS)] = a;
    }
  }
  if (NATMS != before) velk::fixed_stop("picka2, internal");
}

void PICK_ATOMS(int unit, const Keywords& kw, const ModelView& model, const AlignmentView& aln,
                std::span<int> INDATS, std::span<bool> PICATM, int& NATMS, std::span<bool> PICRES) {
  // SELATM must come first, since PICKA2 reads its flags and compares its own count with the NATMS
  // left here.
  SELATM(unit, kw, model, aln, INDATS, PICATM, NATMS);
  PICKA2(model.IATMR1, PICATM, model.NATM, INDATS, NATMS, PICRES, model.NRES);
}

void PICKALL(int NATM, int NATMP, int NRES, std::span<int> INDATS, std::span<bool> PICATM, std::span<bool> PICRES,
             int& NATMS, int& NATMSP) {
  // NATMP counts real and pseudo atoms together. With NATM = 100 and NATMP = 103 the list is 1 to
  // 103, NATMS is 100 and NATMSP is 103, so INDATS and PICATM must both hold NATMP entries.
  for (int i = 1; i <= NATMP; ++i) {
    INDATS[ix(i)] = i;
    PICATM[ix(i)] = true;
  }
  for (int r = 1; r <= NRES; ++r) PICRES[ix(r)] = true;
  NATMS = NATM;
  NATMSP = NATMP;
}

void ADDPSD(std::span<int> INDATS, int NATMS, int& NATMSP, int NATM, int NPSEUDO, std::span<const int> NPSDEF,
            std::span<const int> IPSD, std::span<const int> INDPSD, int MAXATM) {
  NATMSP = NATMS;
  // The view covers the real atoms only and does not grow with the list, so an appended pseudo
  // atom cannot bring in another one.
  const auto real = INDATS.first(static_cast<std::size_t>(std::max(NATMS, 0)));
  for (int k = 1; k <= NPSEUDO; ++k) {
    bool hit = false;
    for (int j = 0; j < NPSDEF[k - 1] && !hit; ++j) {
      // IPSD holds the 1-based start of each pseudo atom's run in INDPSD. A start of 4 with 2
      // defining atoms reads offsets 3 and 4.
      const int a = INDPSD[static_cast<std::size_t>(IPSD[k - 1] - 1 + j)];
      hit = std::find(real.begin(), real.end(), a) != real.end();
    }
    if (!hit) continue;
    // The first pseudo atom that does not fit ends the whole step. Those already appended stay in
    // the list and are counted in NATMSP.
    if (NATMSP + 1 > MAXATM || static_cast<std::size_t>(NATMSP) >= INDATS.size()) {
      IO_ROUTINES::WRTMSG(223, "addpsd", {.I1 = NATMSP + 1, .I2 = MAXATM, .S1 = "MAXATM"});
      return;
    }
    INDATS[static_cast<std::size_t>(NATMSP++)] = NATM + k;
  }
}

void DISPSEL(int unit, std::span<const bool> PICRES, int NRES, std::span<const std::string> RESNAM,
             std::span<const std::string> RESNUM, std::span<const std::string> CHAIN) {
  if (!IO_ROUTINES::WRT_LEVEL(2)) return;
  auto w = [&](const std::string& l) { velk::units::write_line(unit, l); };
  w("");
  w("");
  w("List of segments of contiguous residues with at least one selected atom: ");
  w("");
  w(velk::fmt_A("SEGMENT", 7) + " " + velk::fmt_A("RESNUM", 7) + " " + velk::fmt_A("AA", 4) + " " + "---" + " " +
    velk::fmt_A("RESNUM", 7) + " " + velk::fmt_A("AA", 4) + "   " + velk::fmt_A("LEN", 4));
  auto end_of = [&](int r) {
    return velk::fmt_A(velk::fit(RESNUM[ix(r)], 5), 5) + ":" + velk::fit(CHAIN[ix(r)], 1) + " " +
           velk::fmt_A(velk::fit(RESNAM[ix(r)], 4), 4);
  };
  int n = 0;
  for (int r = 1; r <= NRES; ++r) {
    // A segment starts at a selected residue whose predecessor is not selected; residues inside a
    // run are skipped. Runs follow the residue index alone, so a segment can continue from one
    // chain into the next.
    if (!PICRES[ix(r)] || (r > 1 && PICRES[ix(r - 1)])) continue;
    int last = r;
    while (last < NRES && PICRES[ix(last + 1)]) ++last;
    // Both ends count towards the length: residues 5 to 9 give 5.
    w(velk::fmt_I(++n, 7) + " " + end_of(r) + " --- " + end_of(last) + "   " + velk::fmt_I(last - r + 1, 4));
  }
  w("");
}

}  // namespace PICK_ATOMS_MODULE

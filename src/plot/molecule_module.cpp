// The molecule commands of the plotting program: reading and atom typing,
// atom sets, bonds and type colours, moves and writing.  The drawing is in
// molecule_draw.cpp.
#include "plot/molecule_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "definitions/residues_constants.h"
#include "main/top_frame.h"
#include "plot/grevo_frame.h"
#include "plot/mol_common.h"
#include "plot/plot_records.h"
#include "plot/table_common.h"
#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"
#include "support/whole_number.h"

namespace MOLECULE_MODULE {

namespace {

using namespace MOL_COMMON;
using STRING_ROUTINES::IFIND2WORD;
using STRING_ROUTINES::INDEXW;
using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::svar;

constexpr int LOG = 6;

void log(std::string_view text) { velk::units::write_line(LOG, text); }

[[noreturn]] void fail(std::string_view text) {
  log(text);
  velk::end_run(1);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Takes off leading blanks only; trailing ones stay, and a blank text becomes empty.
std::string left_justified(std::string_view s) {
  const std::size_t p = s.find_first_not_of(' ');
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

// The n first elements of a 1-based text table as a span.
std::span<const std::string> texts(const velk::FArray<std::string, 1>& a, int n) {
  // A negative count gives an empty span rather than a huge unsigned length.
  return {a.data(), static_cast<std::size_t>(std::max(n, 0))};
}
// The span covers the whole block; callers pass NATM separately to say how much of it is in use.
std::span<float> reals(velk::FArray<float, 1>& a) { return {a.data(), static_cast<std::size_t>(MAXATM)}; }

// The molecule file name of the keywords (default name with the letter B).
std::string molecule_file_name() {
  std::string name = velk::fit(svar(12), 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), "B", ivar(2), ivar(3), name, svar(17));
  return name;
}

// Residue names of the fixed table, in type order, and their codes.
constexpr auto& RESIDUES = RESIDUES_CONSTANTS::STANDARD_NAMES;
// Parallel to RESIDUES: the code at index i belongs to the name at index i, and the type number is
// i + 1.
constexpr std::string_view CODES = RESIDUES_CONSTANTS::STANDARD_CODES;

}  // namespace

// ---------------------------------------------------------------------------
// Reading and typing.

int residue_type(std::string_view name) {
  // Returns the 1-based place of the name in the fixed table, or 0. ATMTYPE uses this number as an
  // index into the residue name library, so the residue blocks of that file must stand in the
  // table's order. The three names tested after the loop borrow the type of another residue.
  const std::string n(velk::trimmed(left_justified(name)));
  for (std::size_t i = 0; i < RESIDUES.size(); ++i)
    if (n == RESIDUES[i]) return static_cast<int>(i) + 1;
  if (n == "ASX") return 12;
  if (n == "GLX") return 14;
  if (n == "UNK") return 6;
  return 0;
}

// The inverse of the code table: the 1-based type of a one-letter code, and 0 for a text of
// another length or an unknown letter. Lower case is not converted.
int ICHR2INT(std::string_view code) {
  if (code.size() != 1) return 0;
  const std::size_t k = CODES.find(code[0]);
  return k == std::string_view::npos ? 0 : static_cast<int>(k) + 1;
}

// Only names in the table have a code; there is no fallback as in residue_type, and the rest give
// "#".
std::string residue_code(std::string_view name) {
  const std::string n(velk::trimmed(left_justified(name)));
  for (std::size_t i = 0; i < RESIDUES.size(); ++i)
    if (n == RESIDUES[i]) return std::string(1, CODES[i]);
  return "#";
}

// Accepts names whose first non-blank character is H, such as " HA ", and names with a digit in
// the first column followed by H, such as "1HB ". The padding to 5 makes l[0] and l[1] exist even
// for an empty name.
bool ISHYDROGEN(std::string_view name) {
  const std::string l = velk::fit(left_justified(name), 5);
  if (l[0] == 'H') return true;
  return !name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) && l[1] == 'H';
}

// Reads the fixed columns of the ATOM records and skips other records. A residue starts whenever
// columns 23-27 differ from those of the atom before, so the atoms of a residue must stand
// together; this is what lets IATMR1 and IATMR2 describe it as a range.
void READBRK(int iu, int iout, std::string_view file) {
  IO_ROUTINES::OPENF(iu, velk::trimmed(file), "OLD");
  NATM = NRES = 0;
  // Matches no ordinary residue number, so the first atom opens residue 1.
  std::string last = "@@@@@";
  std::string rec;
  int line = 0;
  while (velk::units::read_line(iu, rec) == 0) {
    ++line;
    rec = velk::fit(rec, 60);
    if (rec.compare(0, 6, "ATOM  ") != 0) continue;
    // A blank field is no coordinate: a line cut short would give 0.
    float xyz[3];
    // x, y and z stand in columns 31-38, 39-46 and 47-54.
    for (int k = 0; k < 3; ++k)
      if (const std::string f = velk::cols(rec, 31 + 8 * k, 38 + 8 * k);
          velk::len_trim(f) == 0 || !PLOT_RECORDS::fixed_real(f, 3, xyz[k])) {
        velk::units::close(iu);
        fail("readbrk__E> not a coordinate in line " + std::to_string(line) + " of " +
             std::string(velk::trimmed(file)) + ": " + std::string(velk::trimmed(rec)));
      }
    // The limits are tested before anything of the atom is stored, and the unit is closed before
    // the run ends.
    if (NATM >= MAXATM) {
      velk::units::close(iu);
      fail("readbrk__E> more atoms than the molecule holds (" + std::to_string(MAXATM) +
           "): " + std::string(velk::trimmed(file)));
    }
    const std::string resnum = velk::cols(rec, 23, 27);
    if (resnum != last) {
      if (NRES >= MAXRES) {
        velk::units::close(iu);
        fail("readbrk__E> more residues than the molecule holds (" + std::to_string(MAXRES) +
             "): " + std::string(velk::trimmed(file)));
      }
      ++NRES;
      MRESNAM(NRES) = velk::cols(rec, 18, 20);
      MRESNUM(NRES) = resnum;
      // NATM does not count the present atom yet: if the residue before ended with atom 5, this
      // one starts at 6 and the one before is closed at 5.
      IATMR1(NRES) = NATM + 1;
      if (NRES > 1) IATMR2(NRES - 1) = NATM;
      last = resnum;
    }
    ++NATM;
    ATMNAM(NATM) = velk::cols(rec, 13, 16);
    X(NATM) = xyz[0], Y(NATM) = xyz[1], Z(NATM) = xyz[2];
    IRESATM(NATM) = NRES;
  }
  // The loop closes a residue only when the next one begins, so the last is closed here.
  if (NRES > 0) IATMR2(NRES) = NATM;
  velk::units::close(iu);
  velk::units::write_line(iout, "readbrk__> residues, atoms: " + velk::fmt_I(NRES, 6) + velk::fmt_I(NATM, 6));
}

// Reads bare points and makes each one a CA atom in a GLY residue of its own, so that typing,
// selection and bonding work as for a PDB file. One residue per point means that MAXRES, 400, is
// the limit that counts.
void RDXYZ(int iu, int iout, std::string_view file) {
  IO_ROUTINES::OPENF(iu, velk::trimmed(file), "OLD");
  NATM = NRES = 0;
  // Free-format numbers across records, three per atom; a number beyond
  // single precision is none.
  std::vector<float> v;
  std::string rec;
  while (velk::units::read_line(iu, rec) == 0) {
    for (const velk::ListValue& lv : velk::list_values(rec)) {
      float x = 0.0f;
      if (lv.null || !velk::parse_real(lv.text, x) || !std::isfinite(x)) {
        velk::units::close(iu);
        fail("rdxyz____E> not a coordinate in " + std::string(velk::trimmed(file)) + ": " + lv.text);
      }
      v.push_back(x);
      // The values gather until three are together, so a point may be spread over several records.
      if (v.size() < 3) continue;
      if (NATM >= MAXATM || NRES >= MAXRES) {
        velk::units::close(iu);
        fail("rdxyz____E> more points than the molecule holds (" + std::to_string(std::min(MAXATM, MAXRES)) +
             "): " + std::string(velk::trimmed(file)));
      }
      ++NATM, ++NRES;
      X(NATM) = v[0], Y(NATM) = v[1], Z(NATM) = v[2];
      v.clear();
      ATMNAM(NATM) = "CA  ";
      MRESNAM(NRES) = "GLY";
      // Four columns of number and a blank fifth, the layout of columns 23-27 that READBRK stores.
      MRESNUM(NRES) = velk::fmt_I(NRES, 4) + " ";
      IATMR1(NRES) = IATMR2(NRES) = NATM;
      IRESATM(NATM) = NRES;
    }
  }
  velk::units::close(iu);
  velk::units::write_line(iout, "rdxyz____> residues, atoms: " + velk::fmt_I(NRES, 6) + velk::fmt_I(NATM, 6));
}

// Gives each atom its contact-radius type in two lookups: the PDB name in the residue's library
// entry yields the GROMOS name at the same place, and that name is then sought among the radius
// types. Atoms that fail either lookup end with type 1 and a warning, except hydrogens missing
// from the residue entry, which first try the type "H".
void ATMTYPE() {
  const auto types = texts(VDWNAM, NVDWTYP);
  for (int i = 1; i <= NATM; ++i) {
    const int ir = IRESATM(i);
    const std::string& rn = MRESNAM(ir);
    int irest = residue_type(rn);
    if (irest == 0) {
      log("atmtype_W> residue type not recognized (set to 1): " + rn);
      irest = 1;
    }
    int type = 0;
    // A residue type beyond the library has no names to search, so its atoms go on to the hydrogen
    // test.
    const int nlib = irest <= NRESTYP ? NATRES(irest) : 0;
    const std::span<const std::string> pdb(&PDBNAM(1, irest), static_cast<std::size_t>(MAPRES));
    const std::string name(velk::trimmed(left_justified(ATMNAM(i))));
    const int k = name.empty() ? 0 : IFIND2WORD(name, pdb, nlib);
    if (k > 0) {
      type = IFIND2WORD(GRONAM(k, irest), types, NVDWTYP);
    } else if (ISHYDROGEN(ATMNAM(i))) {
      type = IFIND2WORD("H", types, NVDWTYP);
    } else {
      log("atmtype_W> PDB atom not in GRO<->BRK file: " + ATMNAM(i));
      log("           ires,irest,resnam: " + velk::fmt_I(ir, 4) + velk::fmt_I(irest, 4) + " " + rn);
    }
    // Reached both by an unmatched PDB name and by a GROMOS name without a radius type. Type 1 is
    // stored even when the radius library is empty; the radius lookups elsewhere compare the type
    // with NVDWTYP and then take 0.
    if (type == 0) {
      log("atmtype__W> Atom type not found in VDW.LIB: ");
      log("    Atom, residue in BRK file  : " + velk::fmt_A(ATMNAM(i), 4) + "  " + velk::fmt_I(ir, 3) + " " +
          velk::fmt_A(rn, 3));
      log("    Radius arbitrarilly set to : " + velk::fmt_F(NVDWTYP > 0 ? VDWRAD(1) : 0.0f, 6, 2));
      log("");
      type = 1;
    }
    IATTYP(i) = type;
  }
}

// Finds the file, reads it and types its atoms. The path found goes back into variable 12, which
// molecule_file_name reads again for later commands. Typing has to follow the reading because it
// needs the atom and residue names.
void ACT48() {
  // The file along the directories.
  const std::string name = molecule_file_name();
  int notfound = 0;
  bool compressed = false;
  const std::string path = IO_ROUTINES::FULLFN(svar(5), name, ":.atm:.pdb:.crd", notfound, compressed, 1, 0);
  velk::frame::set_svar(12, path, "act48");
  // The reader by format (case-sensitive substring).
  if (svar(56).find("PDB") != std::string::npos)
    READBRK(11, LOG, path);
  else
    RDXYZ(11, LOG, path);
  TABLE_COMMON::DATA_SOURCE = 3;
  ATMTYPE();
  // The sets hold atom numbers, which mean nothing for the newly read molecule.
  NSEL[0] = NSEL[1] = NSEL[2] = 0;
}

// ---------------------------------------------------------------------------
// Atom sets.

namespace {

// Sets are numbered from 0 here, but the columns of ISEL from 1, hence the set + 1 in the code
// below.
constexpr const char* SET_NAMES[3] = {"DISPLAYING", "BONDING", "LABELLING"};

// Membership flags of the three sets and of the atoms to choose from,
// rebuilt from the lists at every selection.
std::vector<char> MEMBER[3], CHOOSE;

// Only raises flags and clears none, so calls for several sets give their union.
void INISELS(std::vector<char>& flags, int set) {
  for (int k = 1; k <= NSEL[set]; ++k) flags[static_cast<std::size_t>(ISEL(k, set + 1))] = 1;
}

// Starts a set for a selection, either empty or with its present atoms, and brings its flags into
// step with the list so that ADDSEL can trust them.
void INISEL(bool keep, int set) {
  std::vector<char>& f = MEMBER[set];
  std::fill(f.begin(), f.end(), 0);
  if (!keep)
    NSEL[set] = 0;
  else
    INISELS(f, set);
}

// The flag keeps an atom from entering a set twice. This also bounds the list: with at most MAXATM
// different atoms, NSEL cannot run past the column of ISEL.
void ADDSEL(int set, int atom) {
  char& f = MEMBER[set][static_cast<std::size_t>(atom)];
  if (f) return;
  f = 1;
  ISEL(++NSEL[set], set + 1) = atom;
}

}  // namespace

// Gathers the keyword values in one place, so that SELATM depends on its argument and the molecule
// but not on the variable numbers. Of the five slab values, the first two are z limits around the
// sphere's centre and the last three shift that centre.
Selection selection_keywords() {
  Selection s;
  s.sphere_radius = rvar(60);
  s.centre_residue = svar(39, 1), s.centre_atom = svar(39, 2);
  s.search = svar(51);
  s.segment_first = svar(43, 1), s.segment_last = svar(43, 2);
  s.step = ivar(65);
  for (int k = 0; k < 5; ++k) s.slab[k] = rvar(69, k + 1);
  s.res_type = svar(44), s.atom_type = svar(45), s.mode = svar(35);
  s.for_sets = svar(38), s.from_sets = svar(52), s.status = svar(53);
  s.pen = ivar(67), s.grey = rvar(74), s.radius = rvar(51), s.scale = rvar(47);
  return s;
}

// An atom is selected when it is in a FROM set, lies in the segment or sphere, and matches both
// the residue and the atom types. It is then added to the FOR sets, or leaves them with REMOVE.
// The order matters: FROM is evaluated before the FOR sets are emptied, so that one set can serve
// as both.
void SELATM(const Selection& s) {
  // The words, left-justified and upper case.
  const std::string mode = upper(left_justified(velk::fit(s.mode, 20)));
  const std::string fors = upper(left_justified(velk::fit(s.for_sets, 50)));
  const std::string from = upper(left_justified(velk::fit(s.from_sets, 50)));
  const std::string search = upper(left_justified(velk::fit(s.search, 50)));
  const std::string status = upper(left_justified(velk::fit(s.status, 50)));
  const bool initialize = INDEXW(status, "INITIALIZE") > 0, remove = INDEXW(status, "REMOVE") > 0;
  if (initialize && remove) log("selatm__W> weird SELECTION_STATUS: both initialization and removing.");
  // The atoms to choose from.
  const std::size_t nflag = static_cast<std::size_t>(MAXATM) + 1;
  CHOOSE.assign(nflag, 0);
  for (auto& m : MEMBER) m.assign(nflag, 0);
  if (INDEXW(from, "ALL") > 0) {
    std::fill(CHOOSE.begin() + 1, CHOOSE.begin() + 1 + NATM, 1);
  } else {
    for (int set = 0; set < 3; ++set)
      if (INDEXW(from, SET_NAMES[set]) > 0) INISELS(CHOOSE, set);
  }
  const int nchoose = static_cast<int>(std::count(CHOOSE.begin() + 1, CHOOSE.begin() + 1 + NATM, 1));
  // The sets to change.
  bool named[3];
  for (int set = 0; set < 3; ++set) {
    named[set] = INDEXW(fors, SET_NAMES[set]) > 0;
    // INITIALIZE empties only the sets named in FOR. With DISPLAYING as both FROM and FOR, the new
    // set is a part of the old one, since CHOOSE already holds the old members.
    if (named[set]) INISEL(!initialize, set);
  }
  const bool sdch = INDEXW(s.atom_type, "SDCH") > 0, mnch = INDEXW(s.atom_type, "MNCH") > 0;
  const bool allatm = INDEXW(s.atom_type, "ALL") > 0, allres = INDEXW(s.res_type, "ALL") > 0;
  const bool residue_mode = INDEXW(mode, "RESIDUE") > 0;
  log("selatm___> Number of atoms to choose from, total: " + velk::fmt_I(nchoose, 6) + velk::fmt_I(NATM, 6));
  log("selatm___> Atoms are selected from the follow. sets (FROM): " + std::string(velk::trimmed(from)));
  log("selatm___> Atom sets to be modified (FOR): " + std::string(velk::trimmed(fors)));
  log("selatm___> Atom types to be searched for (ATOM_TYPE): " + std::string(velk::trimmed(s.atom_type)));
  log("selatm___> Residue types to be searched for (RES_TYPE): " + std::string(velk::trimmed(s.res_type)));
  log("selatm___> Selection mode (SELECTION_MODE): " + std::string(velk::trimmed(mode)));
  log("selatm___> What to do with atoms & sets (SELECTION_STATUS):" + std::string(velk::trimmed(status)));
  // The search region.
  const auto resnum = texts(MRESNUM, NRES);
  const bool sphere = INDEXW(search, "SPHERE") > 0;
  // These defaults serve the sphere search, which visits every residue and leaves the choice to
  // the distance test.
  int ires1 = 1, ires2 = NRES, step = 1;
  float cx = 0, cy = 0, cz = 0;
  if (!sphere) {
    // An end that matches no residue number widens the segment to the first or last residue
    // instead of stopping the run.
    ires1 = IFIND2WORD(s.segment_first, resnum, NRES);
    ires2 = IFIND2WORD(s.segment_last, resnum, NRES);
    if (ires1 == 0) ires1 = 1;
    if (ires2 == 0) ires2 = NRES;
    step = s.step;
    log("selatm___> SEGMENT search; residue range (2i5,2a5): " + velk::fmt_I(ires1, 6) + velk::fmt_I(ires2, 6) +
        "  " + velk::fmt_A(s.segment_first, 6) + velk::fmt_A(s.segment_last, 6));
    log("selatm___> Selection residue step (SELECTION_STEP): " + velk::fmt_I(step, 6));
    // The residue loop needs a step of at least 1.
    if (step < 1) fail("selatm__E> SELECTION_STEP must be at least 1: " + std::to_string(step));
  } else {
    int ic = 0, ires = 0;
    // With the word INDEX, the second text is an atom number; otherwise the two texts are a
    // residue number and an atom name within that residue.
    if (velk::trimmed(s.centre_residue) == "INDEX") {
      int i = 0, ierr = 0;
      STRING_ROUTINES::STR_I(s.centre_atom, i, ierr);
      if (ierr != 0 || i < 1 || i > NATM || IRESATM(i) == 0)
        fail("selatm__E> center residue not found: " + s.centre_residue);
      ic = i, ires = IRESATM(i);
    } else {
      ires = IFIND2WORD(s.centre_residue, resnum, NRES);
      if (ires == 0) fail("selatm__E> center residue not found: " + s.centre_residue);
      const int n = IATMR2(ires) - IATMR1(ires) + 1;
      const std::span<const std::string> names(&ATMNAM(IATMR1(ires)), static_cast<std::size_t>(n));
      const int k = IFIND2WORD(s.centre_atom, names, n);
      if (k == 0) fail("selatm__E> center atom not found: " + s.centre_atom);
      // k counts from 1 within the residue: a residue starting at atom 21 with the name found
      // third gives atom 23.
      ic = IATMR1(ires) + k - 1;
    }
    log("selatm___> SPHERE search; Central atom (2i,2a): " + velk::fmt_I(ires, 6) + velk::fmt_I(ic, 6) + "  " +
        velk::fmt_A(s.centre_residue, 6) + velk::fmt_A(s.centre_atom, 6));
    std::string slab = "selatm___> Slab, sphere center translation (SLAB): ";
    for (float v : s.slab) slab += velk::fmt_F(v, 7, 3);
    log(slab);
    // The shifted centre is used for the distance and for the slab's z limits alike.
    cx = X(ic) + s.slab[2], cy = Y(ic) + s.slab[3], cz = Z(ic) + s.slab[4];
  }
  // Besides a segment given backwards, this stops a selection on an empty molecule, where ires2 is
  // 0.
  if (ires2 < ires1) fail("selatm__E> ires2 < ires1 : " + velk::fmt_I(ires2, 6) + velk::fmt_I(ires1, 6));

  // Features of an atom added to "DISPLAYING".
  auto feature = [&](int a) {
    PEN(a) = s.pen, GREY(a) = s.grey;
    // The value -999 asks for the atom's contact radius instead of a fixed one. Either is
    // multiplied by the scale: a contact radius of 1.8 with scale 0.2 gives 0.36.
    if (std::fabs(s.radius + 999.0f) < 0.001f)
      RADIUS(a) = (IATTYP(a) >= 1 && IATTYP(a) <= NVDWTYP ? VDWRAD(IATTYP(a)) : 0.0f) * s.scale;
    else
      RADIUS(a) = s.radius * s.scale;
  };
  // With REMOVE the atoms are only noted during the search and taken out after it.
  std::vector<int> removed;
  auto add = [&](int a) {
    if (remove) {
      removed.push_back(a);
      return;
    }
    for (int set = 0; set < 3; ++set)
      if (named[set]) ADDSEL(set, a);
    // Also done for an atom already in the set, so selecting it again changes its pen, grey and
    // radius without a second entry.
    if (named[0]) feature(a);
  };
  for (int ir = ires1; ir <= ires2; ir += step) {
    if (!allres && INDEXW(s.res_type, MRESNAM(ir)) == 0) continue;
    for (int a = IATMR1(ir); a <= IATMR2(ir); ++a) {
      if (!CHOOSE[static_cast<std::size_t>(a)]) continue;
      if (sphere) {
        const float d = DIST(X(a), Y(a), Z(a), cx, cy, cz);
        // The sphere's surface is excluded while both slab limits are included.
        if (!(d < s.sphere_radius && Z(a) >= cz + s.slab[0] && Z(a) <= cz + s.slab[1])) continue;
      }
      const std::string& nm = ATMNAM(a);
      // Compares all four columns, blanks included: " CA " is main chain, but "CA  ", the name
      // RDXYZ gives, is not. The word test on the next lines uses the bare name and accepts both.
      const bool mc = nm == " N  " || nm == " CA " || nm == " C  " || nm == " O  ";
      const std::string bare(velk::trimmed(left_justified(nm)));
      // An atom without a name passes whatever types were asked for.
      const bool selected = (sdch && !mc) || (mnch && mc) || allatm || bare.empty() || INDEXW(s.atom_type, bare) > 0;
      if (!selected) continue;
      if (!residue_mode) {
        add(a);
      } else {
        // One matching atom brings in its whole residue, including atoms outside the sphere, as
        // long as they are in CHOOSE. Several matches repeat this without effect, because ADDSEL
        // and the removal flags ignore duplicates.
        for (int b = IATMR1(ir); b <= IATMR2(ir); ++b)
          if (CHOOSE[static_cast<std::size_t>(b)]) add(b);
      }
    }
  }
  // Removal: the selected atoms leave the named sets, which keep their order.
  if (remove && !removed.empty()) {
    std::vector<char> gone(static_cast<std::size_t>(MAXATM) + 1, 0);
    for (int a : removed) gone[static_cast<std::size_t>(a)] = 1;
    for (int set = 0; set < 3; ++set) {
      if (!named[set]) continue;
      // Closes the gaps in place; n never passes k, so no entry is overwritten before it is read.
      // A list 4, 7, 9 that loses 7 becomes 4, 9 with a count of 2.
      int n = 0;
      for (int k = 1; k <= NSEL[set]; ++k)
        if (!gone[static_cast<std::size_t>(ISEL(k, set + 1))]) ISEL(++n, set + 1) = ISEL(k, set + 1);
      NSEL[set] = n;
    }
  }
  log("selatm___> Number of selected atoms in DISPLAYING set: " + velk::fmt_I(NSEL[0], 6));
  log("selatm___> Number of selected atoms in BONDING set   : " + velk::fmt_I(NSEL[1], 6));
  log("selatm___> Number of selected atoms in LABELLING set : " + velk::fmt_I(NSEL[2], 6));
}

void ACT71() { SELATM(selection_keywords()); }

// ---------------------------------------------------------------------------
// Bonds and colours.

float DIST(float x1, float y1, float z1, float x2, float y2, float z2) {
  return ALGEBRA_ROUTINES::DIST1(x1, y1, z1, x2, y2, z2);
}

namespace {

// Cleared at the start of CALC_CONN, so each bonding command can warn once.
bool BOND_LIMIT_WARNED = false;

// The length test of a pair (list positions p, q; atoms a, b).
bool bonded(int a, int b, float dmin, float dmax) {
  // The keyword limits count only when both are defined. Otherwise the upper limit is 0.55 times
  // the sum of the two contact radii and the lower one half of that: two radii of 1.7 accept
  // distances from 0.935 to 1.87.
  const float d = DIST(X(a), Y(a), Z(a), X(b), Y(b), Z(b));
  if (ALGEBRA_ROUTINES::DEFD(dmin) && ALGEBRA_ROUTINES::DEFD(dmax)) return dmin <= d && d <= dmax;
  auto radius = [](int t) { return t >= 1 && t <= NVDWTYP ? VDWRAD(t) : 0.0f; };
  const float l = 0.55f * (radius(IATTYP(a)) + radius(IATTYP(b)));
  return 0.5f * l <= d && d <= l;
}

// Appends the bond of list entries a (earlier) and b (later), smaller z
// first; for equal z the later entry first.  Bonds beyond the limit are
// dropped with one warning.
void add_bond(int a, int b) {
  if (NBND >= MAXBND) {
    if (!BOND_LIMIT_WARNED) log("calc_conn_W> bond limit reached (" + std::to_string(MAXBND) + "); further bonds ignored");
    BOND_LIMIT_WARNED = true;
    return;
  }
  ++NBND;
  // The first place matters later: DRAW_BALL_STICK draws the stick right after the atom in
  // IBND(1).
  const bool a_first = Z(a) < Z(b);
  IBND(1, NBND) = a_first ? a : b;
  IBND(2, NBND) = a_first ? b : a;
}

}  // namespace

// Tests every pair of the list once, so the work grows with the square of its length: 4000 atoms
// make 7,998,000 tests.
void GETCOV(std::span<const int> list, float dmin, float dmax) {
  for (std::size_t p = 0; p < list.size(); ++p)
    for (std::size_t q = p + 1; q < list.size(); ++q)
      if (bonded(list[p], list[q], dmin, dmax)) add_bond(list[p], list[q]);
}

// Joins only neighbours in the list, so the order in which atoms were added to the set decides the
// chain. Writing p + 1 < size, not p < size - 1, keeps an empty list from wrapping the unsigned
// size.
void GETSEQ(std::span<const int> list, float dmin, float dmax) {
  for (std::size_t p = 0; p + 1 < list.size(); ++p)
    if (bonded(list[p], list[p + 1], dmin, dmax)) add_bond(list[p], list[p + 1]);
}

// Ignores radii and keyword limits: a pair is joined when its atom numbers differ by less than 50
// and its distance is at most 4.5.
void GETSEQ2(std::span<const int> list) {
  for (std::size_t p = 0; p < list.size(); ++p)
    for (std::size_t q = p + 1; q < list.size(); ++q) {
      const int a = list[p], b = list[q];
      if (std::abs(a - b) < 50 && DIST(X(a), Y(a), Z(a), X(b), Y(b), Z(b)) <= 4.5f) add_bond(a, b);
    }
}

// Makes bonds among the atoms of the BONDING set and returns the number of the first new one,
// which the caller needs to style only these. Without append the numbering starts again at 1. Both
// kinds may be asked for in one call; their bonds follow each other, and the count logged is the
// running total.
int CALC_CONN(bool append, std::string_view kinds, float dmin, float dmax) {
  if (!append) NBND = 0;
  const int first = NBND + 1;
  BOND_LIMIT_WARNED = false;
  const std::span<const int> list(&ISEL(1, 2), static_cast<std::size_t>(NSEL[1]));
  if (INDEXW(kinds, "COVALENT") > 0) {
    GETCOV(list, dmin, dmax);
    log("calc_conn> Selctd atoms, COVALENT bonds calculated: " + velk::fmt_I(NSEL[1], 6) + velk::fmt_I(NBND, 6));
  }
  if (INDEXW(kinds, "SEQUENTIAL") > 0) {
    GETSEQ(list, dmin, dmax);
    log("calc_conn> Selctd atoms, SEQUENTIAL bonds used: " + velk::fmt_I(NSEL[1], 6) + velk::fmt_I(NBND, 6));
  }
  return first;
}

// Sets the drawing features of the bonds just made; bonds kept from earlier commands keep theirs.
// If no bond was added, first is NBND + 1 and the loop does not run.
void ACT51() {
  const int first = CALC_CONN(lvar(38), svar(46), rvar(52, 1), rvar(52, 2));
  for (int b = first; b <= NBND; ++b) {
    BGREY(b) = rvar(73);
    BWIDTH(b) = rvar(48);
    BTAPER(b) = rvar(70);
    BPEN(b) = ivar(66);
  }
}

// Gives the atoms after the first skip ones the pen and grey of their radius type. An atom whose
// type lies outside the library keeps what it had.
void SETDCOL(int skip) {
  for (int i = skip + 1; i <= NATM; ++i) {
    const int t = IATTYP(i);
    if (t < 1 || t > NVDWTYP) continue;
    GREY(i) = ATMGREY(t);
    PEN(i) = ATMPEN(t);
  }
}

void ACT52() { SETDCOL(0); }

// The count is cut to the span's length, so an n larger than the array stops at its end.
void SETIFEAT2(std::span<int> a, int n, int value) { std::fill_n(a.begin(), std::min<std::size_t>(n, a.size()), value); }
void SETRFEAT2(std::span<float> a, int n, float value) {
  std::fill_n(a.begin(), std::min<std::size_t>(n, a.size()), value);
}
// The list holds atom numbers from 1, hence the - 1. Nothing is checked here: n must not exceed
// the list, and each number must lie within a.
void SETIFEAT(std::span<int> a, std::span<const int> list, int n, int value) {
  for (int k = 0; k < n; ++k) a[static_cast<std::size_t>(list[static_cast<std::size_t>(k)] - 1)] = value;
}
void SETRFEAT(std::span<float> a, std::span<const int> list, int n, float value) {
  for (int k = 0; k < n; ++k) a[static_cast<std::size_t>(list[static_cast<std::size_t>(k)] - 1)] = value;
}
void SETRAD(std::span<float> r, std::span<const int> list, int n, float value, float scale) {
  SETRFEAT(r, list, n, value * scale);
}
// Ball radii from the contact radii, as in SELATM for the value -999; an atom without a valid type
// gets 0 and so no ball. Element i - 1 of r must belong to atom i, since the type comes from
// IATTYP.
void SETDRAD(std::span<float> r, int natm, float scale) {
  for (int i = 1; i <= natm; ++i) {
    const int t = IATTYP(i);
    r[static_cast<std::size_t>(i - 1)] = (t >= 1 && t <= NVDWTYP ? VDWRAD(t) : 0.0f) * scale;
  }
}
// nbefore is the bond count before an addition: with 10 before and last = 14, bonds 11 to 14 get
// type 1.
void BNDTYP(std::span<int> type, int last, int nbefore) {
  for (int b = nbefore + 1; b <= last; ++b) type[static_cast<std::size_t>(b - 1)] = 1;
}

// ---------------------------------------------------------------------------
// Moving and writing.

namespace {
// Element of row i and column j, both from 1, stored column by column: (2,3) is at index 7. The
// index formulas in RENORM follow the same layout.
float& m(std::span<float, 9> r, int i, int j) { return r[static_cast<std::size_t>((j - 1) * 3 + i - 1)]; }
}  // namespace

// Replaces r by the orthogonal matrix nearest to it, spreading the correction over all rows
// instead of trusting one of them. A rotation scaled by 2 gives S = 4 I, so the factor is 1/2 and
// the pure rotation comes back. The sign of the determinant is kept, so a reflection stays one.
void RENORM(std::span<float, 9> r) {
  // S = R Rt, its eigen decomposition S = V D Vt; the new matrix is
  // V D^(-1/2) Vt R.
  std::array<float, 9> s{}, d{}, v{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float t = 0.0f;
      for (int k = 1; k <= 3; ++k) t += m(r, i, k) * m(r, j, k);
      s[static_cast<std::size_t>((j - 1) * 3 + i - 1)] = t;
    }
  ALGEBRA_ROUTINES::MEIGN(s, std::span<float>(d.data(), 3), v, 3, 3);
  // The next step divides by the square roots of the eigenvalues, so each must exceed a millionth
  // of the largest. The negated comparison also stops a NaN, and the test on dmax a zero matrix.
  const float dmax = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])});
  for (int k = 0; k < 3; ++k)
    if (!(d[static_cast<std::size_t>(k)] > 1.0e-6f * dmax) || dmax <= 0.0f)
      fail("orthog___E> singular rotation matrix: no rotation lies near it");
  auto V = [&](int i, int j) { return v[static_cast<std::size_t>((j - 1) * 3 + i - 1)]; };
  std::array<float, 9> vtr{}, out{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float t = 0.0f;
      // The eigenvectors are the columns of v, so V(k, i) with k summed is the transpose times r.
      for (int k = 1; k <= 3; ++k) t += V(k, i) * m(r, k, j);
      vtr[static_cast<std::size_t>((j - 1) * 3 + i - 1)] = t;
    }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      float t = 0.0f;
      for (int k = 1; k <= 3; ++k)
        t += V(i, k) / std::sqrt(d[static_cast<std::size_t>(k - 1)]) * vtr[static_cast<std::size_t>((j - 1) * 3 + k - 1)];
      out[static_cast<std::size_t>((j - 1) * 3 + i - 1)] = t;
    }
  // Copied back only now because r was still being read for the products above.
  std::copy(out.begin(), out.end(), r.begin());
}

// The determinant decides only whether the report is printed; RENORM runs in either case, since a
// matrix can have determinant 1 and still not be orthogonal. The report lists the elements whose
// row and column both have a sum of squares off 1 by more than 1e-4.
void ORTHOG(std::span<float, 9> r) {
  const float det = m(r, 1, 1) * (m(r, 2, 2) * m(r, 3, 3) - m(r, 2, 3) * m(r, 3, 2)) -
                    m(r, 1, 2) * (m(r, 2, 1) * m(r, 3, 3) - m(r, 2, 3) * m(r, 3, 1)) +
                    m(r, 1, 3) * (m(r, 2, 1) * m(r, 3, 2) - m(r, 2, 2) * m(r, 3, 1));
  if (std::fabs(det - 1.0f) > 1.0e-4f) {
    log("");
    log("");
    log("Determinant " + velk::fmt_F(det, 10, 5) + " for rotation matrix :");
    log("");
    for (int i = 1; i <= 3; ++i)
      log("   " + velk::fmt_F(m(r, i, 1), 8, 4) + velk::fmt_F(m(r, i, 2), 8, 4) + velk::fmt_F(m(r, i, 3), 8, 4));
    log("");
    log(velk::fit(" matrix element", 19) + velk::fit("sum of squares for row", 28) + "sum of squares for column");
    log("");
    // Indexed from 1 like the matrix, so element 0 is unused.
    float row[4], col[4];
    for (int i = 1; i <= 3; ++i) {
      row[i] = col[i] = 0.0f;
      for (int k = 1; k <= 3; ++k) row[i] += m(r, i, k) * m(r, i, k), col[i] += m(r, k, i) * m(r, k, i);
    }
    for (int i = 1; i <= 3; ++i) {
      if (std::fabs(row[i] - 1.0f) <= 1.0e-4f) continue;
      for (int j = 1; j <= 3; ++j) {
        if (std::fabs(col[j] - 1.0f) <= 1.0e-4f) continue;
        log("     " + velk::fmt_I(i, 2) + "," + velk::fmt_I(j, 2) + std::string(15, ' ') + velk::fmt_F(row[i], 10, 5) +
            std::string(18, ' ') + velk::fmt_F(col[j], 10, 5));
      }
    }
    log("");
    log("Error[orthog]: orthogonality error in rotation matrix - check if serious");
  }
  RENORM(r);
}

// Rounding can push a cosine slightly past 1, for which acos gives NaN. The clamped value is also
// left in the caller's x.
float ACOSFIX(float& x) {
  x = std::clamp(x, -1.0f, 1.0f);
  return std::acos(x);
}

// Writes the layout that READBRK reads: atom name in columns 13-16, residue name in 18-20, number
// in 23-27 and coordinates from 31. All coordinates are tested in a first pass, so a failure
// leaves an existing file untouched.
void WRITBRK(int unit, std::string_view file) {
  // A coordinate in its eight columns: three decimals, or fewer while that
  // is what fits (12345.0 as 12345.00); a value that fits in no form stops
  // the run before the file is opened, since asterisks read back as no
  // coordinate.
  auto coordinate = [](float v) { return velk::fmt_F_fitting(v, 8, 3); };
  for (int i = 1; i <= NATM; ++i)
    for (float v : {X(i), Y(i), Z(i)})
      if (coordinate(v).empty())
        fail("writbrk__E> a coordinate does not fit its 8 columns; the file is not written (atom, value, file): " +
             std::to_string(i) + " " + velk::number_text(v) + " " + std::string(velk::trimmed(file)));
  IO_ROUTINES::OPENF(unit, velk::trimmed(file), "UNKNOWN");
  for (int i = 1; i <= NATM; ++i)
    velk::units::write_line(unit, "ATOM  " + velk::fmt_I(i, 5) + " " + velk::fmt_A(ATMNAM(i), 4) + " " +
                                      velk::fmt_A(MRESNAM(IRESATM(i)), 3) + "  " + velk::fmt_A(MRESNUM(IRESATM(i)), 5) +
                                      "   " + coordinate(X(i)) + coordinate(Y(i)) + coordinate(Z(i)));
  velk::units::close(unit);
  log("Message[writbrk]; fname, res, atms: " + velk::fit(velk::trimmed(file), 25) + velk::fmt_I(NRES, 5) +
      velk::fmt_I(NATM, 5));
}

void ACT54() {
  float c[3];
  if (NATM > 0) ALGEBRA_ROUTINES::CENTR3(reals(X), reals(Y), reals(Z), NATM, c);
}

// The nine keyword values come row by row while m stores by column, so the second value, element
// (1,2), lands at index 3. ORTHOG must run before the rotation, or a matrix typed with few
// decimals would stretch the molecule.
void ACT56() {
  std::array<float, 9> r{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(r, i, j) = rvar(53, (i - 1) * 3 + j);
  ORTHOG(r);
  ALGEBRA_ROUTINES::ROTAT1(reals(X), reals(Y), reals(Z), NATM, r);
}

// The angle is given in degrees and converted for SCROT1. It has no default, so an undefined one
// ends the run before any coordinate changes.
void ACT57() {
  const float angle = rvar(55);
  if (ALGEBRA_ROUTINES::UNDEFD(angle)) fail("act57___E> the rotation angle is undefined");
  ALGEBRA_ROUTINES::SCROT1(reals(X), reals(Y), reals(Z), NATM, rvar(54, 1), rvar(54, 2), rvar(54, 3),
                           ALGEBRA_ROUTINES::RADIANS(angle));
}

void ACT58() { ALGEBRA_ROUTINES::TRANS1(reals(X), reals(Y), reals(Z), NATM, rvar(56, 1), rvar(56, 2), rvar(56, 3)); }

// Builds the name as ACT48 does, starting from variable 12, which holds the path of the file last
// read; PREFIX is then applied to it before writing.
void ACT64() {
  std::string name = molecule_file_name();
  IO_ROUTINES::PREFIX(svar(18), name);
  WRITBRK(17, name);
}

}  // namespace MOLECULE_MODULE

// PICK_ATOMS_MODULE: the three atom selections of the model.  Set 1 lists
// the selected real atoms, then the selected pseudo atoms (as NATM + k);
// sets 2 and 3 are read in pairs by define_symmetry.  The search of
// pick_atoms finds atoms by residue range, alignment loops, one sphere or
// spheres around every atom of a range, filtered by residue and atom
// classes or names.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>

namespace PICK_ATOMS_MODULE {

// Keyword values of one search (the words are tested as whole words).
struct Keywords {
  std::string status;                  // SELECTION_STATUS: INITIALIZE, REMOVE
  std::string from;                    // ALL: every atom is a candidate
  std::string search;                  // SPHERE or SPHERE_SEGMENT
  std::string segment1, segment2;      // residue range, or LOOPS in the first (ENDS in the second: the model's ends only)
  std::string centre1, centre2;        // residue identifier and atom name, or INDEX and an index
  float radius = 0.0f;                 // sphere radius (angstroms)
  std::array<float, 5> slab{};         // z slab bounds, centre translation x, y, z
  std::string res_types, atom_types;   // RES_TYPES, ATOM_TYPES
  std::string mode;                    // SELECTION_MODE: RESIDUE
  int widen_insert = 0, widen_delete = 0;  // residues added beside inserted loops and deletions
  int loop_min = 0, loop_max = 0;          // accepted lengths of inserted loops
};

// The model data a search reads (1-based tables as 0-based spans).
struct ModelView {
  int NATM = 0, NRES = 0;
  std::span<const float> X, Y, Z;
  std::span<const std::string> ATMNAM, RESNAM, RESNUM, CHAIN;
  std::span<const int> IRESATM, IATMR1;
};

// The alignment a LOOPS search reads: IALN(p, e) = IALN[(p-1) + MAXRES*(e-1)];
// m is the model's entry (the templates are 1..m-1).  broken_after(e, r),
// when given, is true where residue r of template e is not joined to its
// next residue r + 1 in the template's structure (a chain break between
// two residues that follow each other in its sequence).
struct AlignmentView {
  std::span<const int> IALN;
  int MAXRES = 0, NALN = 0, NSEQ = 0, m = 0;
  bool NOALN = true;
  std::function<bool(int, int)> broken_after;
};

// One search on a set (INDATS, PICATM, NATMS of that set), then the list
// rebuilt by residues with PICRES.
void PICK_ATOMS(int unit, const Keywords& kw, const ModelView& model, const AlignmentView& aln,
                std::span<int> INDATS, std::span<bool> PICATM, int& NATMS, std::span<bool> PICRES);

// The search itself: PICATM(1..NATM), INDATS(1..NATMS) ascending, NATMS.
void SELATM(int unit, const Keywords& kw, const ModelView& model, const AlignmentView& aln, std::span<int> INDATS,
            std::span<bool> PICATM, int& NATMS);

// True when IALN(p, e) <= 0 for every entry e = first..last (true when
// last < first).
bool ONLYGAPS(std::span<const int> IALN, int MAXRES, int p, int first, int last);

// Rebuilds INDATS and PICRES of a set from PICATM residue by residue.  A
// count that differs from NATMS (residue atom ranges not covering the atoms
// once each) stops the run.
void PICKA2(std::span<const int> IATMR1, std::span<bool> PICATM, int NATM, std::span<int> INDATS, int& NATMS,
            std::span<bool> PICRES, int NRES);

// Every atom and pseudo atom into set 1.
void PICKALL(int NATM, int NATMP, int NRES, std::span<int> INDATS, std::span<bool> PICATM, std::span<bool> PICRES,
             int& NATMS, int& NATMSP);

// NATMSP := NATMS, then appends behind INDATS(1..NATMS) every pseudo atom
// k = 1..NPSEUDO one of whose defining atoms is among those atoms, as
// NATM + k, in pseudo-atom order.  INDATS holds at most MAXATM entries;
// pseudo atoms beyond them are not appended (message 223, "MAXATM").
void ADDPSD(std::span<int> INDATS, int NATMS, int& NATMSP, int NATM, int NPSEUDO, std::span<const int> NPSDEF,
            std::span<const int> IPSD, std::span<const int> INDPSD, int MAXATM);

// Lists the segments of contiguous residues with a selected atom (output
// level 2).
void DISPSEL(int unit, std::span<const bool> PICRES, int NRES, std::span<const std::string> RESNAM,
             std::span<const std::string> RESNUM, std::span<const std::string> CHAIN);

}  // namespace PICK_ATOMS_MODULE

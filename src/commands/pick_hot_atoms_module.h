// PICK_HOT_ATOMS_MODULE: the pick_hot_atoms command.  Narrows the first
// atom selection of the model to the hot atoms (selected real atoms of
// selected restraints violated beyond their group's cutoff) and the
// initially selected atoms near them, optionally widened to whole residues
// and their sequence neighbours.  On the way it evaluates the objective
// function once and prints the run report, as the energy command does.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "routines/objective_function_routines.h"
#include "routines/violations_routines.h"

namespace PICK_HOT_ATOMS_MODULE {

// The keyword values of one pick_hot_atoms command.
struct HotSettings {
  OBJECTIVE_FUNCTION_ROUTINES::RunSettings run;  // the objective function's keywords
  std::vector<float> cut;  // violation cutoff of each physical restraint group (real 34)
  float radius = 0.0f;     // neighbourhood radius, angstroms (real 58)
  int extension = 0;       // residues added on each side in RESIDUE mode (integer 39)
  std::string mode;        // the word RESIDUE switches the residue step on (string 55); the word
                           // CHAIN_FAULTS adds the atoms of the model's chain faults to the hot ones
  std::vector<int> fault_atoms;  // atoms (1-based) hot besides the violated restraints' when selected
  int id1 = 0, id2 = 0;    // ID1, ID2 of the run report
};

// The model data the selection reads: NATMP real and pseudo atoms with
// their coordinates, accessibility and neighbour counts; NATM real atoms
// in NRES residues (IRESATM, IATMR1).  Tables are 1-based in the model and
// 0-based here.
struct ModelData {
  int NATM = 0, NATMP = 0, NRES = 0;
  std::span<const float> X, Y, Z, ATMACC;
  std::span<const int> NATNGH, IRESATM, IATMR1;
};

// The selected restraints: INDCSR(1..NICSR) into the store; descriptor
// field f of restraint k is ITCSR[(f-1) + NDESC*(k-1)].
struct RestraintData {
  int NICSR = 0, NDESC = 7;
  std::span<const int> INDCSR, ITCSR, IATM, INDATM, IPCSR;
  std::span<const float> PCSR;
};

// Runs the command on the shared state: preparation, one evaluation, the
// run report, then the new first selection with its pseudo atoms and
// listing.  Output on unit `log`.
void PICK_HOT_ATOMS(int log, HotSettings& s);

// The selection steps of the command on the given set (INDATS, PICATM,
// NATMS, PICRES): hot atoms, neighbourhood, residue step and the rebuilt
// list of real atoms.  The PICATM flags of pseudo atoms are left alone.
void SELECT_HOT(int log, const HotSettings& s, const ModelData& m, const RestraintData& r,
                const VIOLATIONS_ROUTINES::NonBonded& nb, std::span<int> INDATS, std::span<bool> PICATM, int& NATMS,
                std::span<bool> PICRES);

// Rebuilds INDATS(1..NATMS) and PICRES(1..NRES) from the flags PICATM of
// the real atoms, residue by residue: the list is in ascending atom order
// and PICRES flags exactly the residues that hold a selected atom.  The
// list may grow beyond its old length; it holds at most INDATS.size()
// atoms (message 223, "MAXATM", beyond that).
void PICKA3(std::span<const int> IATMR1, std::span<const bool> PICATM, int NATM, std::span<int> INDATS, int& NATMS,
            std::span<bool> PICRES, int NRES);

}  // namespace PICK_HOT_ATOMS_MODULE

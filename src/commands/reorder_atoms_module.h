// Atoms of every residue of the model put into the order of the residue
// topology library.
#pragma once

namespace REORDER_ATOMS_MODULE {

// Works on the shared model (MODEL_COMMON) with the residue topology
// library (TOPOL_COMMON).  For each residue of a known type the atoms named
// in the library's order are moved to the library's positions (messages 490
// for a count mismatch, 489/488 for a library atom the residue lacks);
// every per-atom array goes with its atom, and the dihedral atom table is
// made again.  Residues of unknown type (message 255) keep their order.
// When the new order differs and restraints, topology lists, internal
// coordinates or pseudo atoms refer to the present atom indices, nothing is
// changed (message 930): those lists would name the wrong atoms.
void REORDER_ATOMS();

}  // namespace REORDER_ATOMS_MODULE

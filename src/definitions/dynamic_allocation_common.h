// DYNAMIC_ALLOCATION_COMMON: the twenty limits that size the growable arrays
// of the shared state.  Each is 1 at start and changes only through the
// growth rules and group resizers of ALLOC_ROUTINES.
#pragma once

namespace DYNAMIC_ALLOCATION_COMMON {
inline int MAXRES = 1;    // residues of a model; positions of an alignment
inline int MAXATM = 1;    // atoms of a model or a template structure (never lowered)
inline int MAXSEQ = 1;    // entries of an alignment
inline int MAXCNS = 1;    // restraints
inline int MATMCNS = 1;   // atom indices of all restraints
inline int MPRMCNS = 1;   // parameters of all restraints
inline int MAXACNS = 1;   // atom-type restraints
inline int MATTACNS = 1;  // atom types of all atom-type restraints
inline int MPRMACNS = 1;  // parameters of all atom-type restraints
inline int MAXBND = 1;    // bonds of the model
inline int MAXANG = 1;    // angles of the model
inline int MAXDIH = 1;    // dihedrals of the model
inline int MAXIMP = 1;    // impropers of the model
inline int MAXLIC = 1;    // rows of the internal-coordinate table
inline int MAXCHN = 1;    // chains of the in-memory sequence database
inline int MRESDB = 1;    // residue codes of the in-memory sequence database
inline int MPAIRS = 1;    // non-bonded atom pairs
inline int NBUCKETS = 1;  // buckets of the atom-pair hash
inline int MATTMOD = 1;   // atom-class members
inline int MGRPATM = 1;   // atom-class groups
}  // namespace DYNAMIC_ALLOCATION_COMMON

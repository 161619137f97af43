// Stand-ins for the services of other modules that the structure-derived
// data routines (dihedral angles, secondary structure, curvature,
// neighbours, accessibility) use, one function per service, each named after
// the routine it stands for.  When that routine lands in the tree its body
// here becomes a call to it, so the callers keep one call site per service.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace structdata_pending {

// ATOM_RESIDUE_ROUTINES::IATMR2: the last atom of residue i (the next
// residue's first atom less one, NATM for the last residue).
inline int iatmr2(std::span<const int> IATMR1, int NRES, int NATM, int i) {
  return i < NRES ? IATMR1[i] - 1 : NATM;
}

// ALGEBRA_ROUTINES angle units: DEGREES (radians to degrees in [-180, 180]),
// DEGREES2 (not wrapped), RADIANS (degrees to radians in [-pi, pi]),
// ANGDEG (degrees wrapped into [-180, 180]), ANGRAD (radians into [-pi, pi]).
// Undefined values pass unchanged.
float degrees(float x);
float degrees2(float x);
float radians(float x);
float angdeg(float x);
float angrad(float x);

// ALGEBRA_ROUTINES::ANGLE2: the angle between two vectors in radians (0 for
// a zero vector).
float angle2(const float a[3], const float b[3]);

// FIT_ROUTINES::LSQLIN: the direction of the least-squares line through n
// points, oriented from the first point towards the last.
void lsqlin(const float* x, const float* y, const float* z, int n, float dir[3]);

// ATOM_RESIDUE_ROUTINES::ICRM2INT: the residue type of a 4-character
// topology residue name in the residue library, 0 if none.
int icrm2int(std::string_view name);
// RESIDUES_COMMON::ICYSTYP: the residue type of cysteine.
int icystyp();

// ATOM_RESIDUE_ROUTINES::ISALPHACARBON: the left-adjusted name is "CA".
bool isalphacarbon(std::string_view name);

// ATOM_RESIDUE_ROUTINES::INDXATM: index of the atom called name in residue i,
// 0 if none.
int indxatm(std::string_view name, int i, std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NRES,
            int NATM);

// ATOM_RESIDUE_ROUTINES::FNDATMS on a residue list: the atoms of the n
// references relative to the residues of list(1..m).  A reference may carry
// a prefix: "-" the residue before list(1), "+" the one after, a digit k the
// k-th residue of the list.  atoms(k) is 0 for a reference not found;
// allfound tells whether every one was found.
void fndatms(std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NATM, int NRES,
             std::span<const std::string> refs, int n, std::span<const int> list, int m, std::span<int> atoms,
             bool& allfound);

}  // namespace structdata_pending

namespace structdata_pending {

// ATOM_RESIDUE_ROUTINES::RESPARSE2: one bound of a residue range ("number",
// "number:chain", or "!index"); when a residue of the model matches it, the
// model's own number and chain are returned.
void resparse2(std::string_view word, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN,
               int NRES, std::string& number, std::string& chain);

}  // namespace structdata_pending

// Dihedral angles of the selected residues turned by rigid rotation of the
// atoms beyond the central bond: at random within a deviation, or to the
// mean of the dihedral restraint on the same four atoms.
//
// Tables by columns: IDIHRES (4, ndih, *), ITCSR (ldt, *), IATC (ldc, *).
// Atom and parameter starts (IATM, IPCSR) and atom indices are 1-based.
// Angles are radians inside the module, degrees in the driver's deviation.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ROTATE_DIHEDRALS_MODULE {

// For every dihedral type k whose name DIHNAM(k) is a word of one of the
// requested names: RANDOMIZE mode turns each dihedral of the type by a
// uniform angle in [-deviation, deviation) from RAN4(seed) (messages 518,
// 519, 516); any other mode sets it to its restraint's mean (517, 513, 514,
// 515).  Cysteines change only types 1-5, prolines only type 4.
void ROTATE_DIHEDRALS(int NCSR, std::span<const int> INDATM, std::span<const int> IATM, int NATMCNS, int NRES,
                      std::span<const std::string> names, int nnames, std::span<float> X, std::span<float> Y,
                      std::span<float> Z, std::span<const int> INDCSR, int NICSR, std::span<const int> IDIHRES,
                      int NDIHT, int ndih, int& seed, float deviation, std::string_view mode,
                      std::span<const bool> PICRES, std::span<const std::string> DIHNAM,
                      std::span<const int> IRESTYP, int NATM, std::span<const int> NATC, std::span<const int> IATC,
                      std::span<const int> IRESATM, std::span<const int> ITCSR, std::span<const float> PCSR,
                      std::span<const int> IPCSR, int ldt, int ldc, int NPRMCNS);

// True when the n integers of a equal those of b taken with step s: from
// b's first element for s >= 0, from its n-th for s < 0 (so -1 compares
// with b reversed).  False when a step leaves b.
bool SERIES(std::span<const int> a, std::span<const int> b, int n, int s);

// True when dihedral type k of residue r is to be left alone: a proline's
// dihedrals other than omega (4), a cysteine's beyond chi1 (k > 5).
bool RNGSTR(int r, int k, std::span<const int> IRESTYP);

// The selected restraint on the dihedral a(1..4), in order or reversed:
// its number for a one-dihedral restraint or the first dihedral of a
// two-dihedral one, its number negated for the second dihedral; 0 if none.
int IFNDCSR(std::span<const int, 4> a, std::span<const int> INDATM, int NATMCNS, std::span<const int> IATM,
            int NCSR, std::span<const int> INDCSR, int NICSR, std::span<const int> ITCSR, int ldt);

// The mean dihedral (radians) of restraint |ic| (the largest-weight
// component of a multi-modal one; the second dihedral's for ic < 0);
// -999 for a form without one (messages 202, 235).
float BIGMEAN(int ic, std::span<const int> ITCSR, std::span<const float> PCSR, std::span<const int> IPCSR, int NCSR,
              int NPRMCNS, int ldt);

// The atoms moved when the bond a-b turns: every atom reached from b over
// bonds without passing a, between residues at most one apart, ascending.
void MOVIND(int a, int b, std::vector<int>& moved, int NATM, std::span<const int> NATC, std::span<const int> IATC,
            std::span<const int> IRESATM, int ldc);

// Sets the dihedral a(1..4) to target (radians) by turning the moved atoms.
void SETIDIH(std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, float target,
             std::span<const int, 4> a, const std::vector<int>& moved);

// Turns the dihedral a(1..4) by a uniform angle in [-d, d) from RAN4(seed).
void RANDIH(std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, float d, int& seed,
            std::span<const int, 4> a, const std::vector<int>& moved);

// Rotates the moved atoms by angle about the axis (ax, ay, az) through the
// point (px, py, pz).
void TRISCR(std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, float px, float py, float pz,
            float ax, float ay, float az, float angle, const std::vector<int>& moved);

// Turns the moved atoms about the axis a2 -> a3 through a3 by change and
// checks that the dihedral a(1..4) moved by change (message 247 if not).
void CHGIDIH(float current, std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, float change,
             std::span<const int, 4> a, const std::vector<int>& moved);

}  // namespace ROTATE_DIHEDRALS_MODULE

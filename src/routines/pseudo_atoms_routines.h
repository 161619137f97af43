// PSEUDO_ATOMS_ROUTINES: pseudo atoms, points computed from real atoms that
// restraints address like atoms (atom NATM + k is pseudo atom k): their
// place in the model's atom arrays, their positions, and the chain rule that
// moves the gradient collected on them onto their defining atoms.
//
// Kinds (r1 the anchor, s the direction, P = r1 + d s / |s|):
//   1 gravity centre of n atoms          P = mean
//   2 VCH1   4 atoms  s = 3 r1 - r2 - r3 - r4   d = 1.0
//   3 VCH1A  3 atoms  s = 2 r1 - r2 - r3        d = 1.0
//   4 PCH2   3 atoms  s = 2 r1 - r2 - r3        d = 0.5772164
//   5 VCH2   3 atoms  s as 4, w = (r1 - r2) x (r1 - r3),
//                     P = r1 + 0.5772164 s/|s| + 0.8165912 w/|w|
//   6 PCH31  2 atoms  s = r1 - r2               d = 0.3333333
//   7 PCH32  3 atoms  s = 2 r1 - r2 - r3        d = -1.0758121
// The position pass saves s, |s| (and w, |w| for kind 5) per selected
// pseudo atom in PSDSV for the gradient pass of the same evaluation.
//
// Arrays are spans with the system's 1-based indices (X(i) is X[i-1]).
#pragma once

#include <span>
#include <string>

namespace PSEUDO_ATOMS_ROUTINES {

// Number of defining atoms a kind needs (0: any number, at least one; -1:
// not a kind).
int NDEF_OF_KIND(int kind);

// Appends the pseudo atoms to the atom arrays: NATMP := NATM + NPSEUDO;
// atom NATM + k takes the residue of its anchor, the name "PSD " and type 0.
void PSDJOB(int& NATMP, int NATM, int NPSEUDO, std::span<const int> INDPSD, std::span<const int> IPSD,
            std::span<int> IRESATM, std::span<std::string> ATMNAM, std::span<int> IATTYP, int);

// Positions of the pseudo atoms.  The selected ones, INDATS(NATMS+1 ..
// NATMSP), save their blocks (message 223 when fewer than 20 of the MPSDSV
// reals are left); every other pseudo atom 1..NPSEUDO is placed too, so
// that no restraint reads a stale point.  A kind outside 1..7 (message 235
// from "pseudo") or a definition with the wrong number of atoms or a
// vanishing direction (message 247 from the construction routine) leaves
// that pseudo atom where it was and gives it no block (IPSDSV 0).
void PSEUDO(std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, int NATMP, int NATMS, int NATMSP,
            std::span<const int> INDATS, int& NPSDSV, std::span<const int> IPSTYP, std::span<const int> NPSDEF,
            std::span<const int> IPSD, std::span<const int> INDPSD, std::span<float> PSDSV, std::span<int> IPSDSV,
            int NPSEUDO, int NPSDATM, int MPSDSV);

// Adds the gradient of every selected pseudo atom to its defining atoms
// (the product of the transposed Jacobian of its position with the
// gradient); the pseudo atom's own gradient stays.  Relies on the blocks of
// the PSEUDO call of the same evaluation.
void DPSEUDO(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
             std::span<float> DVX, std::span<float> DVY, std::span<float> DVZ, std::span<const int> INDATS, int NATMS,
             int NATMP, int NATMSP, std::span<const int> IPSTYP, std::span<const int> NPSDEF,
             std::span<const int> IPSD, std::span<const int> IPSDSV, std::span<const int> INDPSD,
             std::span<const float> PSDSV, int, int, int);

// Construction routines: s of the kinds (4, 3 or 2 defining atoms) and w of
// kind 5, with their lengths.  False (message 247 from "gets4", "gets3",
// "gets2", "getw3") for the wrong number of atoms or a length below
// 1.2e-7 A; the vector is then not usable.
bool GETS4(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int N,
           std::span<const int> IDEF, int NDEF, float& SX, float& SY, float& SZ, float& SLEN);
bool GETS3(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int N,
           std::span<const int> IDEF, int NDEF, float& SX, float& SY, float& SZ, float& SLEN);
bool GETS2(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int N,
           std::span<const int> IDEF, int NDEF, float& SX, float& SY, float& SZ, float& SLEN);
bool GETW3(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int N,
           std::span<const int> IDEF, int NDEF, float& SX, float& SY, float& SZ, float& SLEN);

// Position routines of kinds 2-7 (VCH1, VCH1A, PCH2, VCH2, PCH31, PCH32):
// pseudo atom IPS (its own atom number) from its defining atoms IDEF(1 ..
// NDEF).  SV is the next free place of the saved-value array, NSV reals long
// (4, 8 for VCH2), or empty when no block is kept; a kept block sets IPSDSV
// to NPSDSV + 1 and adds NSV to NPSDSV.  False, with the point left where
// it was and no block, when the construction routine refuses the definition.
bool VCH1(std::span<float> X, std::span<float> Y, std::span<float> Z, int N, int IPS, std::span<const int> IDEF,
          int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV);
bool VCH1A(std::span<float> X, std::span<float> Y, std::span<float> Z, int N, int IPS, std::span<const int> IDEF,
           int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV);
bool PCH2(std::span<float> X, std::span<float> Y, std::span<float> Z, int N, int IPS, std::span<const int> IDEF,
          int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV);
bool VCH2(std::span<float> X, std::span<float> Y, std::span<float> Z, int N, int IPS, std::span<const int> IDEF,
          int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV);
bool PCH31(std::span<float> X, std::span<float> Y, std::span<float> Z, int N, int IPS, std::span<const int> IDEF,
           int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV);
bool PCH32(std::span<float> X, std::span<float> Y, std::span<float> Z, int N, int IPS, std::span<const int> IDEF,
           int NDEF, std::span<float> SV, int NSV, int& NPSDSV, int& IPSDSV);
// P = r1 + F s into (XP, YP, ZP); when SV holds NSV reals (at least 4),
// s and |s| go to SV(1..4), IPSDSV := NPSDSV + 1 and NPSDSV grows by NSV.
void UPDTSV(float& XP, float& YP, float& ZP, float X1, float Y1, float Z1, float F, float SX, float SY, float SZ,
            float SLEN, int& IPSDSV, int& NPSDSV, int NSV, std::span<float> SV);

// Derivative routines: the gradient on pseudo atom IPS added to its
// defining atoms IDEF(1 .. NDEF) by the chain rule; SV is its saved block.
// Kind 1 (DPCNT): g / n to each atom.  A definition of the wrong length or
// a block too short adds nothing.
void DPCNT(int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
           std::span<float> DVZ);
void DVCH1(int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
           std::span<float> DVZ, std::span<const float> SV);
void DVCH1A(int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
            std::span<float> DVZ, std::span<const float> SV);
void DPCH2(int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
           std::span<float> DVZ, std::span<const float> SV);
void DPCH31(int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
            std::span<float> DVZ, std::span<const float> SV);
void DPCH32(int IPS, std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY,
            std::span<float> DVZ, std::span<const float> SV);
void DVCH2(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int IPS,
           std::span<const int> IDEF, int NDEF, std::span<float> DVX, std::span<float> DVY, std::span<float> DVZ,
           std::span<const float> SV);

// The symmetric matrices of the direction derivative, six elements each
// (11, 12, 13, 22, 23, 33): M1 = I + (A/|s|^3)(|s|^2 I - s s^T) for the
// anchor, M2 = -(C/|s|^3)(|s|^2 I - s s^T) for the other atoms.
void PMATRICES(float A, float C, float SX, float SY, float SZ, float SLEN, std::span<float> M1,
               std::span<float> M2);
// The full matrix of kind 5 for one defining atom (rows stored first):
// M(i, j) = S(i, j) + c1 X(i) w(j) + c2 K(i, j), e = ra - rb, X = w x e,
// K rows (0, ez, -ey), (-ez, 0, ex), (ey, -ex, 0); S symmetric, six elements.
void ABCMAT(const float RA[3], const float RB[3], float C1, float C2, const float W[3], std::span<const float> S,
            float M[3][3]);
// G := M g for a symmetric matrix of six elements.
void DDERV(std::span<const float> M, float GX, float GY, float GZ, float G[3]);
// G := M g for a full matrix.
void DDERV2(const float M[3][3], float GX, float GY, float GZ, float G[3]);
// Adds G to the gradient of atom I.
void DERV(int I, const float G[3], std::span<float> DVX, std::span<float> DVY, std::span<float> DVZ);

}  // namespace PSEUDO_ATOMS_ROUTINES

// Residue dihedral angles (alpha, phi, psi, omega, chi1..chi5) of a
// structure from the residue dihedral library, with the naming check, the
// unique range of symmetric side chains and the angles across disulfide
// bridges; the model's dihedral atom index table; the per-residue dihedral
// file (.dih); and the discrete features of the angles: dihedral classes and
// main-chain regions.
//
// Arrays are spans over the caller's elements, element k of the system being
// a[k-1]; two- and more-dimensional arrays are stored by columns:
//   angle array DIH (LDA, 9): angle of residue i, type d at [(i-1) + LDA*(d-1)];
//   DIHLIB (4, MDIH, MRES) names: atom a of type d of residue type t at
//     [(a-1) + 4*((d-1) + MDIH*(t-1))];
//   NDIHOPT (MDIH, MRES) at [(d-1) + MDIH*(t-1)];
//   DIHCLS (2, MOPT, MDIH*MRES): bound b of class o of type d of residue
//     type t at [(b-1) + 2*((o-1) + MOPT*((d-1) + MDIH*(t-1)))];
//   IDIHRES (4, 9, NRES): atom a of type d of residue i at
//     [(a-1) + 4*((d-1) + 9*(i-1))];
//   IWILMOT (MGRP, 36, 36): region of group g, phi bin p, psi row q at
//     [(g-1) + MGRP*((p-1) + 36*(q-1))].
// Angles are radians unless a degrees flag says otherwise; an angle that
// cannot be computed is -999.0.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "definitions/residues_constants.h"

namespace DIHEDRAL_ROUTINES {

inline constexpr int NDIHTYP = RESIDUES_CONSTANTS::MDIHTYP;  // alpha, phi, psi, omega, chi1..chi5
inline constexpr float UNDEF = -999.0f;
inline constexpr int MAXCYS = 100;      // cysteines with SG examined for bridges
inline constexpr float SSBOND = 2.4f;   // SG-SG distance below which a bridge is taken

// Dihedral statuses.
inline constexpr int DIH_OK = 0;
inline constexpr int DIH_DEGENERATE = 1;
inline constexpr int DIH_UNDEF_COORD = 2;
inline constexpr int DIH_MISSING_ATOM = 6;
inline constexpr int DIH_UNKNOWN_RESIDUE = 7;
inline constexpr int DIH_RENAMED = 8;
inline constexpr int DIH_SS_MISSING = 10;

// The dihedral of four points (radians, [-pi, pi]); status 1 and -999 when
// the points are collinear or coincide.
float DIHEDRAL2(std::span<const float> x, std::span<const float> y, std::span<const float> z, int& status);
// DIHEDRAL2 after the checks of statuses 2 (undefined coordinate) and 3..5
// (bond 1-2, 2-3 or 3-4 longer than 2.4).
float DIHEDRAL4(std::span<const float> x, std::span<const float> y, std::span<const float> z, int& status);
// The coordinates of the four atoms IATM(1..4).
void GXYZ(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
          std::span<const int> IATM, std::span<float> x, std::span<float> y, std::span<float> z);
// The dihedral of the four indexed atoms (radians).
float DIHEDRAL(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
               std::span<const int> IATM, int n);
float DIHEDRAL7(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
                std::span<const int> IATM, int n, int& status);
// DIHEDRAL of four atom indices that may be absent: -999 when an index lies
// outside 1..NATM (a dihedral the residue does not have) or an atom has no
// coordinates, so that neither is measured from marker values.
float DIHEDRAL_OF_ATOMS(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
                        std::span<const int, 4> IATM);

// Four atom names relative to residue ires: finds the atoms (IATM) and
// measures the angle; status 6 and -999 when one is missing.
float DIHEDRAL6(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NRES, int NATM, int ires,
                std::span<const std::string> names, std::span<int> IATM, int& status);
// DIHEDRAL6 on the library's four names of dihedral type idih of residue
// type irestyp.
float DIHEDRAL5(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NRES, int NATM, int ires,
                int idih, int irestyp, std::span<const std::string> DIHLIB, int MDIH, int MRES, std::span<int> IATM,
                int& status);

// The residue as its structure file names it: the number (with insertion
// code), then ":" and the chain identifier when there is one; the running
// index when the caller has no numbers.
std::string residue_label(int ires, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN);

// One angle of one residue (steps of the per-residue computation); the
// status is reported through ERRDIH.  RESNUM and CHAIN, the residue numbers
// and chain identifiers of the structure (empty when the caller has none),
// only name the residue in those reports.
float DIHEDRAL3(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
                std::span<const int> IRESATM, std::span<const int> IATMR1, std::span<const std::string> ATMNAM,
                std::span<const std::string> RESNAM, int NRES, int NATM, int IUNIQ, bool LDEG, bool LCHK,
                std::span<const int> NDIHLIB, std::span<const std::string> DIHLIB, int MDIH, int MRES, int idih,
                int ires, int& status, std::span<const std::string> RESNUM = {},
                std::span<const std::string> CHAIN = {}, std::string_view STRUCTURE = {});
// One column (dihedral type idih) for residues 1..NRES.
void DIHEDN(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
            std::span<const int> IRESATM, std::span<const int> IATMR1, std::span<const std::string> ATMNAM,
            std::span<const std::string> RESNAM, int NRES, int NATM, int IUNIQ, bool LDEG, bool LCHK,
            std::span<const int> NDIHLIB, std::span<const std::string> DIHLIB, int MDIH, int MRES, int idih,
            std::span<float> column, std::span<const std::string> RESNUM = {},
            std::span<const std::string> CHAIN = {}, std::string_view STRUCTURE = {});
// All types 1..NDIHT for all residues, then the disulfide angles.
void DIHEDS(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
            std::span<const int> IRESATM, std::span<const int> IATMR1, std::span<const std::string> ATMNAM,
            std::span<const std::string> RESNAM, int NRES, int NATM, int IUNIQ, bool LDEG, bool LCHK, int NDIHT,
            int LDA, std::span<float> DIH, std::span<const int> NDIHLIB, std::span<const std::string> DIHLIB,
            int MDIH, int MRES, std::span<const std::string> RESNUM = {}, std::span<const std::string> CHAIN = {},
            std::string_view STRUCTURE = {});

// The naming check of branched side chains (VAL, THR, ILE chi1; LEU chi2):
// returns the angle to use, status 8 when the other branch atom's angle is
// taken.
float DIHCHK(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
             std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NRES, int NATM,
             std::string_view resnam, int ires, int idih, float value, int& status);
// The unique range of symmetric side-chain ends (ASP, TYR, PHE chi2; GLU
// chi3): pi added to a negative angle (radians).
float DIHUNQ(float value, std::string_view resnam, int idih);
void DIHUNQN(std::span<float> angles, std::span<const std::string> RESNAM, int n, int idih);
// With b' = b + p when b < a, else b: b' - a > h.
bool CLOCK180(float a, float b, float h, float p);

// Reports a nonzero status of one angle (messages 642, 641, 640, 638, 639,
// 235), except the missing atoms that the chain ends and cysteines explain.
// A bond too long (640) and a missing atom or unknown residue (638) name the
// residue by its number and chain from RESNUM and CHAIN, or by its index
// when they are not given, and the structure by STRUCTURE (its file, or
// "model"; "?" when not given).  Message 638 comes once per residue and
// angle of a structure with truncated side chains, so it goes through the
// counted messages: written once per command, then counted (message 815).
void ERRDIH(int status, int ires, std::span<const std::string> RESNAM, int NRES, int idih,
            std::span<const std::string> RESNUM = {}, std::span<const std::string> CHAIN = {},
            std::string_view STRUCTURE = {});

// Angles across disulfide bridges: chi2..chi5 of both cysteines (columns
// 5..9 of DIH).
void DIHDISN(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
             std::span<const int> IATMR1, std::span<const std::string> ATMNAM, std::span<const std::string> RESNAM,
             int NRES, int NATM, bool LDEG, int LDA, std::span<float> DIH);
// The three angles chi2, chi3, chi4 of r1 across the bridge r1-r2 (radians).
void DIHDIS(std::span<const float> X, std::span<const float> Y, std::span<const float> Z,
            std::span<const int> IATMR1, std::span<const std::string> ATMNAM, int NRES, int NATM, int r1, int r2,
            int status[3], float angles[3]);

// The model's dihedral atom index table.
void INDDIHS(int NRES, std::span<int> IDIHRES, std::span<const int> IRESTYP, std::span<const int> NDIHLIB,
             std::span<const std::string> ATMNAM, std::span<const int> IRESATM, std::span<const int> IATMR1, int NATM,
             std::span<const std::string> DIHLIB, int NSS, std::span<const int> ISS, int MDIH, int MRES);
void INDDIHSSS(int NSS, std::span<const int> ISS, std::span<const std::string> ATMNAM, std::span<const int> IATMR1,
               int NRES, int NATM, std::span<int> IDIHRES);

// Writes the .dih file on unit IOUNIT.
void WRDIH(int IOUNIT, std::string_view FNAME, std::span<const float> DIH, std::span<const std::string> RESNAM,
           int LDA, int NRES, int NCOL);

// ---------------------------------------------------------------------------
// Dihedral classes and main-chain regions.

// Class 1..NDIHC of an angle among the library's classes of the residue
// type and dihedral type; NDIHC + 1 when none takes it.
int IDIHCLS(float angle, int irestyp, int idih, bool indeg, bool bounddeg, std::span<const int> NDIHOPT,
            std::span<const float> DIHCLS, int NDIHC, int MOPT, int MDIH, int MRES);
void DIHCLSN(int n, std::span<const float> angles, std::span<const int> IRESTYP, int idih, std::span<int> classes,
             bool indeg, bool bounddeg, std::span<const int> NDIHOPT, std::span<const float> DIHCLS, int NDIHC,
             int MOPT, int MDIH, int MRES);
// Combined chi1/chi2 class bin 1..16.
void SC12DIHBIN(int n, std::span<const float> chi1, std::span<const float> chi2, std::span<const int> IRESTYP,
                std::span<int> bins, bool indeg, bool bounddeg, std::span<const int> NDIHOPT,
                std::span<const float> DIHCLS, int NDIHC, int MOPT, int MDIH, int MRES, int ichi1, int ichi2);
// Main-chain region of each residue from phi and psi (degrees).
void MCCNFWBIN(int n, std::span<const float> phi, std::span<const float> psi, std::span<int> regions,
               std::span<const int> igroup, std::span<const int> IWILMOT, int MGRP, int NMNCH2);
// The region of one residue on a single 36 x 36 map (phi bin, psi row).
int IWCLSMCBIN(float phi, float psi, std::span<const int> map, int nregions);
// Coarse main-chain class 1..4 from phi (degrees) and a DSSP-like letter.
int ICLSMCBIN(float phi, std::string_view ss);
void MCCNFBIN(int n, std::span<const float> phi, std::span<const std::string> ss, std::span<int> regions);

}  // namespace DIHEDRAL_ROUTINES

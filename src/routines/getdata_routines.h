// Structure-derived data: secondary structure from the CA geometry (.ssm
// file), main-chain curvature, residue neighbours (.ngh file), and the
// template structures of alignment entries with their derived data, each
// kind made once per entry as long as the entry's atom file, residue range
// and chains stay the same.
//
// Arrays are spans over the caller's elements, element k of the system being
// a[k-1]; arrays of more dimensions are stored by columns:
//   DSTSS (MDIM, MDIM, NSSTYP): ideal distance (i, j) of type U at
//     [(i-1) + MDIM*((j-1) + MDIM*(U-1))];
//   SSCUT (6, NSSTYP): cut-off k of type U at [(k-1) + 6*(U-1)];
//   P (3, LDP, NSSTYP): fit measure m at CA position k for type U at
//     [(m-1) + 3*((k-1) + LDP*(U-1))];
//   INEIGH (MAXN, NRES): neighbour k of residue i at [(k-1) + MAXN*(i-1)].
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "definitions/residues_constants.h"

namespace GETDATA_ROUTINES {

// Secondary-structure codes.
inline constexpr int SS_NONE = 0;
inline constexpr int SS_STRAND = 1;
inline constexpr int SS_HELIX = 2;
inline constexpr int SS_TERMINUS = -1;
inline constexpr int SS_KINK = -2;

// Curvature of residues where none is computed (degrees).
inline constexpr float CURV_DEFAULT = 40.0f;

// Assigns a code to every residue from its CA atoms against the library's
// ideal segments; P receives the fit measures, ICARES the CA position of
// each residue (0 without CA).
void DEFSS(std::span<int> ISS, int NRES, std::span<const float> DSTSS, std::span<const float> SSCUT,
           std::span<const int> ITYPSS, int NSSTYP, std::span<const int> NRESSS, std::span<const float> X,
           std::span<const float> Y, std::span<const float> Z, std::span<const int> IRESATM,
           std::span<const std::string> ATMNAM, int NAMLEN, int NATM, std::span<float> P, int LDP, int MDIM,
           int ISTRAND, std::span<int> ICARES);
// Residue i belongs to an element of code c.
bool SSTYP(std::span<const int> ISS, int i, int NRES, int c);
// Residue i ends an element of code c.
bool ENDSEG(std::span<const int> ISS, int i, int NRES, int c);
// Writes the .ssm file.
void WRSS(int IOUNIT, std::string_view FNAME, std::span<const int> ISS, int NRES, std::span<const std::string> RESNUM,
          std::span<const std::string> RESNAM, std::span<const float> P, int NSSTYP, std::span<const int> ICARES,
          int ISTRAND, int IHELIX, int LDP);

// Main-chain curvature (degrees) from least-squares lines through the CAs
// of residues i..i+3 and i+3..i+6.
void DEFMCC(std::span<float> CURV, int NRES, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, std::span<const int> IATMR1, std::span<const std::string> ATMNAM, int NAMLEN,
            int NATM);

// Alternative curvature (degrees): the angle at each CA between the CAs two
// before and two after it in atom order, smoothed over neighbouring
// residues.  IRESATM gives the residue of each atom.
void DEFMCC2(std::span<float> CURV, int NRES, std::span<const float> X, std::span<const float> Y,
             std::span<const float> Z, std::span<const int> IRESATM, std::span<const std::string> ATMNAM, int NATM);
// Copies the coordinates of atoms IND(I1..I2) that are above 0, in that
// order, into XP, YP, ZP and returns their number.
int MKPNTS(std::span<const int> IND, int I1, int I2, std::span<const float> X, std::span<const float> Y,
           std::span<const float> Z, std::span<float> XP, std::span<float> YP, std::span<float> ZP);
// V := CA(J) - CA(I) of a list of NCA points; the zero vector when I or J
// is outside 1..NCA.
void VECIJ(int I, int J, std::span<const float> XCA, std::span<const float> YCA, std::span<const float> ZCA, int NCA,
           std::span<float, 3> V);

// Residues with an atom within the contact distance of a residue's atoms.
void NEIGHS(std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NRES, int NATM,
            std::span<const int> IATMR1, float CUT, std::span<int> NEIGH, std::span<int> INEIGH, int MAXN,
            bool SDCH);
// Writes the .ngh file.
void WRNGH(int IOUNIT, std::string_view FNAME, std::span<const int> NEIGH, std::span<const int> INEIGH,
           std::span<const std::string> RESNUM, std::span<const std::string> RESNAM, int NRES, int MAXN, bool SDCH,
           float CUT);

// ---------------------------------------------------------------------------
// Template structures of alignment entries.

// Data kinds of the memory of keys.
inline constexpr int KIND_COORDINATES = 1;
inline constexpr int KIND_ACCESSIBILITY = 2;
inline constexpr int KIND_NEIGHBOURS = 3;
inline constexpr int KIND_DIHEDRALS = 4;
inline constexpr int KIND_SECONDARY = 5;
inline constexpr int KIND_CURVATURE = 6;
inline constexpr int MNEIGH = RESIDUES_CONSTANTS::MNEIGH;  // neighbours kept per residue of an entry

// The per-entry arrays of the template structures and of the alignment, as
// spans over column-stored arrays: per atom (MAXATM, entries), per residue
// (MAXRES, entries), DIH (MAXRES, 9, entries), INEIGH (MNEIGH, MAXRES,
// entries), NATMN and NRESN one value per entry.
struct ENTRY_ARRAYS {
  int MAXATM = 0, MAXRES = 0;
  std::span<float> XN, YN, ZN, BISON;
  std::span<std::string> ATMNAMN;
  std::span<int> IRESATMN;
  std::span<std::string> RESNUMN, RESNAMN, CHAINN;
  std::span<int> IATMR1N, NATMN, NRESN;
  std::span<int> IALN, INVALN, IRESTYPN;
  std::span<std::string> CALN;
  std::span<float> DIH, ACC, CURVN;
  std::span<int> NEIGH, INEIGH, ISSTRUC;
};

// The spans of ENTRY_ARRAYS over the template-structure arrays of
// MDT_DAT_COMMON and the entry arrays of ALIGN_COMMON, as the allocation
// routines have sized them; for the command front-ends.
ENTRY_ARRAYS entry_arrays_of_state();

// RDABRK on the shared state: the structures of entries 1..n (atom-file
// codes ATMCODES, blank beyond their number) into MDT_DAT_COMMON, with the
// alignment's entry data of ALIGN_COMMON and its ACCEPTS flags.
void read_structures_of_state(int IOUNIT, int n, std::span<const std::string> ATMCODES, std::string_view DIRS);

// Libraries and settings of the derived data.
struct DERIVE_SETTINGS {
  // residue dihedral library
  int NDIHT = RESIDUES_CONSTANTS::MDIHTYP, MDIH = RESIDUES_CONSTANTS::MDIHTYP, MRES = RESIDUES_CONSTANTS::MRESTYP;
  std::span<const int> NDIHLIB;
  std::span<const std::string> DIHLIB;
  // accessibility: residue types of the topology library, the number of
  // radius types and the radii of the chosen set (by the types of
  // RADII_COMMON::VDWATM), probe, step, type, and which of the ten residue
  // values is kept
  int NRESRT = 0;
  int NVDWTYP = 0;
  std::span<const float> RADII;
  float PROBE = 1.4f, STEP = 0.05f;
  int IACCTYP = 2, KACC = 8;
  // neighbours
  float DISTNGH = 6.0f;
  bool SDCHNGH = false;
  // secondary-structure library
  std::span<const float> DSTSS, SSCUT;
  std::span<const int> ITYPSS, NRESSS;
  int NSSTYP = 0, MSSRES = RESIDUES_CONSTANTS::MSSRES;
};

// The settings of the derived data from the loaded libraries (residue
// types, radii of the first set, secondary-structure library): probe 1.4 A,
// 1, the given surface type, residue value 8 kept.
DERIVE_SETTINGS derive_settings_of_state(int surface_type);

// True unless the stored keys of this kind and entry equal the entry's
// current keys (ATMFULL per entry, RANGE and ALNCHN two per entry).
bool NOTMEM(int kind, int entry, std::span<const std::string> ATMFULL, std::span<const std::string> RANGE,
            std::span<const std::string> ALNCHN);
// Stores the entry's current keys for the kind (set not 0) or forgets them.
void SETMEM(int kind, int entry, int set, std::span<const std::string> ATMFULL, std::span<const std::string> RANGE,
            std::span<const std::string> ALNCHN);
// The full names of the atom files of the first n entry codes, searched
// along DIRS and then in the structure entry list (IO_ROUTINES::PDBNAM); a
// code found nowhere gets "file-not-found" and message 217, which ends the
// run with STOP 1 (RDABRK passes 1: a job never goes on without a template).
void ATMDEF(int n, std::span<const std::string> ATMCODES, std::string_view DIRS, std::span<std::string> ATMFULL,
            int STOP = 0);

// True when an entry of this kind ("structure", "structureX", "structureN",
// "structureM") has an atom file to read.
bool IS_STRUCTURE_ENTRY(std::string_view prottyp);

// The reading switches of template structures: water, HETATM records of
// other residues and hydrogen atoms (WATER_IO, HETATM_IO, HYDROGEN_IO,
// logical keywords 45, 46, 47), as the alignment reader honours them, so that
// an alignment with a ligand "." or a water "w" matches its template.
struct READING_SWITCHES {
  bool water = false;
  bool hetatm = false;
  bool hydrogen = false;
};
// The switches' current values in the variable store (off when absent).
READING_SWITCHES reading_switches_of_state();

// Reads every structure entry that is not in memory.  ACCEPT(e) is true
// exactly when the entry's structure is in memory afterwards; a structure
// counts as in memory only after a successful read that matches the
// alignment, so a missing file or a failed read is tried again next time.
void RDABRK(int IOUNIT, bool LSEQ, std::string_view DIRS, int NSEQ, int& NALN, std::span<bool> ACCEPT,
            std::span<const std::string> PROTTYP, std::span<const std::string> ATMCODES,
            std::span<std::string> ATMFULL, std::span<const std::string> RANGE, std::span<const std::string> ALNCHN,
            const ENTRY_ARRAYS& A, const READING_SWITCHES& S = reading_switches_of_state());

// One kind of derived data for every accepted entry that needs it.
void MKADIH(int NSEQ, std::span<const bool> ACCEPT, std::span<const std::string> ATMFULL,
            std::span<const std::string> RANGE, std::span<const std::string> ALNCHN, const ENTRY_ARRAYS& A,
            const DERIVE_SETTINGS& S);
void MKAPSA(int NSEQ, std::span<const bool> ACCEPT, std::span<const std::string> ATMFULL,
            std::span<const std::string> RANGE, std::span<const std::string> ALNCHN, const ENTRY_ARRAYS& A,
            const DERIVE_SETTINGS& S);
void MKANGH(int NSEQ, std::span<const bool> ACCEPT, std::span<const std::string> ATMFULL,
            std::span<const std::string> RANGE, std::span<const std::string> ALNCHN, const ENTRY_ARRAYS& A,
            const DERIVE_SETTINGS& S);
void MKASS(int NSEQ, std::span<const bool> ACCEPT, std::span<const std::string> ATMFULL,
           std::span<const std::string> RANGE, std::span<const std::string> ALNCHN, const ENTRY_ARRAYS& A,
           const DERIVE_SETTINGS& S);
void MKAMCC(int NSEQ, std::span<const bool> ACCEPT, std::span<const std::string> ATMFULL,
            std::span<const std::string> RANGE, std::span<const std::string> ALNCHN, const ENTRY_ARRAYS& A,
            const DERIVE_SETTINGS& S);

// The statistical tables' driver: reads the structures (needed element 1)
// and makes accessibility (3), neighbours (4) and dihedral angles (13);
// COUNT is the number of entries with a structure, TOTAL grows by it.
void GETDATA(int IOUNIT, bool LSEQ, std::string_view DIRS, int NSEQ, int& NALN, std::span<bool> ACCEPT,
             std::span<const bool> NEEDED, int& COUNT, std::span<const std::string> CODES, int& TOTAL,
             std::span<const std::string> PROTTYP, std::span<const std::string> ATMCODES,
             std::span<std::string> ATMFULL, std::span<const std::string> RANGE, std::span<const std::string> ALNCHN,
             const ENTRY_ARRAYS& A, const DERIVE_SETTINGS& S);

}  // namespace GETDATA_ROUTINES

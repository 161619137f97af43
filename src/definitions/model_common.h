// MODEL_COMMON: the current model (counts, per-atom and per-residue data,
// segments, disulfides, selections and the model file's header).
#pragma once

#include <string>

#include "definitions/most_constants.h"
#include "support/farray.h"
#include "support/fixed_array.h"

namespace MODEL_COMMON {
inline int NATM = 0;    // atoms of the model
inline int NRES = 0;    // residues of the model
inline int NSEGM = 0;   // segments (chains), at most MAXSEG
inline int NSS = 0;     // disulfide bridges in ISS, at most MAXSS
inline int NATMP = 0;   // atoms including the pseudo atoms appended after NATM
inline velk::FArray<int, 1> NATMS = velk::fixed1<int>(MOST_CONSTANTS::NSELECT);  // atoms of each selection
inline int NATMSP = 0;  // first selection list with the selected pseudo atoms appended
inline std::string HEADER = velk::blank_field(80);
inline std::string REMARK = velk::blank_field(80);
inline std::string NAMEMOD = velk::blank_field(80);
inline std::string SOURCEMOD = velk::blank_field(80);
inline std::string PROTTYPMOD = velk::blank_field(80);
inline float RESOLMOD = 0.0f;
inline float RFACTRMOD = 0.0f;
inline velk::FArray<std::string, 1> SEGID = velk::fixed1<std::string>(MOST_CONSTANTS::MAXSEG, 20);
inline velk::FArray<int, 1> IRESS1 = velk::fixed1<int>(MOST_CONSTANTS::MAXSEG);  // first residue of each segment
inline velk::FArray<int, 1> IRESS2 = velk::fixed1<int>(MOST_CONSTANTS::MAXSEG);  // last residue of each segment
inline velk::FArray<int, 1> IATMS2 = velk::fixed1<int>(MOST_CONSTANTS::MAXSEG);  // last atom of each segment
inline velk::FArray<std::string, 1> RNG = velk::fixed1<std::string>(2, 5);     // residue numbers of the range to read
inline velk::FArray<std::string, 1> CHNRNG = velk::fixed1<std::string>(2, 1);  // chains of those two residues
inline velk::FArray<int, 2> ISS = velk::fixed2<int>(2, MOST_CONSTANTS::MAXSS);  // the two cysteines of each bridge

// Per atom (MAXATM).
inline velk::FArray<float, 1> X, Y, Z;        // coordinates (angstroms)
inline velk::FArray<float, 1> VX, VY, VZ;     // velocities of molecular dynamics
inline velk::FArray<float, 1> BISO;           // isotropic temperature factor
inline velk::FArray<float, 1> CHARGE;         // partial charge
inline velk::FArray<float, 1> RADII;          // atom radius
inline velk::FArray<float, 1> ATMACC;         // solvent accessibility
inline velk::FArray<std::string, 1> ATMNAM{4};  // atom name
inline velk::FArray<int, 1> IATTYP;           // force-field atom type
inline velk::FArray<int, 1> IATTA;            // atom class
inline velk::FArray<int, 1> IRESATM;          // residue index of each atom
inline velk::FArray<int, 1> NATNGH;           // neighbour count kept by the optimiser
inline velk::FArray<int, 2> INDATS;           // (MAXATM, 3) atoms of each selection
inline velk::FArray<bool, 2> PICATM;          // (MAXATM, 3) selection membership

// Per residue (MAXRES).
inline velk::FArray<std::string, 1> RESNUM{5};  // residue number with insertion code
inline velk::FArray<std::string, 1> RESNAM{4};  // residue name
inline velk::FArray<std::string, 1> CHAIN{1};   // chain identifier
inline velk::FArray<int, 1> IRESTYP;            // residue type
inline velk::FArray<int, 1> IATMR1;             // first atom of each residue
inline velk::FArray<bool, 2> PICRES;            // (MAXRES, 3) selection membership
inline velk::FArray<int, 3> IDIHRES;            // (4, 9, MAXRES) atoms of each dihedral kind
}  // namespace MODEL_COMMON

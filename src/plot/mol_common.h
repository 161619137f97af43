// The molecule state of the plotting program, in three fixed blocks: CMOL1
// (texts), RMOL1 (reals) and IMOL1 (integers).  It holds the molecule libraries,
// read at start-up and read-only afterwards (the residue name library of
// GROMOS and PDB atom names per residue type, the contact-radius types, and
// the drawing library of pen and grey per radius type and per bond type),
// and the one molecule that the molecule commands read, type, select, bond,
// move and draw.  MOL_COMMON holds the limits and names the three blocks
// together, so that MOL_COMMON::NATM is IMOL1::NATM.
#pragma once

#include <string>

#include "support/fixed_array.h"

namespace MOL_COMMON {

inline constexpr int MRESTYP = 50;  // residue types of the name library
inline constexpr int MAPRES = 50;   // atoms per residue type
inline constexpr int MATTYP = 40;   // contact-radius types
inline constexpr int MBNDTYP = 20;  // bond drawing types
inline constexpr int MAXATM = 4000;  // atoms
inline constexpr int MAXRES = 400;   // residues
inline constexpr int MAXBND = 8000;  // bonds

}  // namespace MOL_COMMON

// ---------------------------------------------------------------------------
// CMOL1: texts.

namespace CMOL1 {

using MOL_COMMON::MAPRES, MOL_COMMON::MATTYP, MOL_COMMON::MAXATM, MOL_COMMON::MAXRES, MOL_COMMON::MRESTYP;

// Library file names (library directory + name), 80 characters each.
inline std::string BRKLIB(256, ' ');
inline std::string VDWLIB(256, ' ');
inline std::string DRAWLIB(256, ' ');

// Residue name library: per type its name and per atom the GROMOS and PDB
// names (4 characters, left-justified).
inline velk::FArray<std::string, 1> RESNAM = velk::fixed1<std::string>(MRESTYP, 3);
inline velk::FArray<std::string, 2> GRONAM = velk::fixed2<std::string>(MAPRES, MRESTYP, 4);
inline velk::FArray<std::string, 2> PDBNAM = velk::fixed2<std::string>(MAPRES, MRESTYP, 4);

// Contact-radius type names.
inline velk::FArray<std::string, 1> VDWNAM = velk::fixed1<std::string>(MATTYP, 4);

// The molecule: atom names, residue names and residue numbers (the PDB
// number with its insertion code).
inline velk::FArray<std::string, 1> ATMNAM = velk::fixed1<std::string>(MAXATM, 4);
inline velk::FArray<std::string, 1> MRESNAM = velk::fixed1<std::string>(MAXRES, 3);
inline velk::FArray<std::string, 1> MRESNUM = velk::fixed1<std::string>(MAXRES, 5);

// Labels, one per entry of the "LABELLING" set.
inline velk::FArray<std::string, 1> LABEL = velk::fixed1<std::string>(MAXATM, 20);

}  // namespace CMOL1

// ---------------------------------------------------------------------------
// RMOL1: reals.

namespace RMOL1 {

using MOL_COMMON::MATTYP, MOL_COMMON::MAXATM, MOL_COMMON::MAXBND, MOL_COMMON::MBNDTYP;

// Contact-radius types: radius and the two further reals of the file.
inline velk::FArray<float, 1> VDWRAD = velk::fixed1<float>(MATTYP);
inline velk::FArray<float, 2> VDWEXTRA = velk::fixed2<float>(2, MATTYP);

// Drawing library: grey per radius type and per bond type.
inline velk::FArray<float, 1> ATMGREY = velk::fixed1<float>(MATTYP);
inline velk::FArray<float, 1> BNDGREY = velk::fixed1<float>(MBNDTYP);

// The molecule's coordinates.
inline velk::FArray<float, 1> X = velk::fixed1<float>(MAXATM);
inline velk::FArray<float, 1> Y = velk::fixed1<float>(MAXATM);
inline velk::FArray<float, 1> Z = velk::fixed1<float>(MAXATM);

// Drawing features per atom: ball radius (0: no ball), grey.
inline velk::FArray<float, 1> RADIUS = velk::fixed1<float>(MAXATM);
inline velk::FArray<float, 1> GREY = velk::fixed1<float>(MAXATM);

// Per bond: grey, width factor and depth taper factor.
inline velk::FArray<float, 1> BGREY = velk::fixed1<float>(MAXBND);
inline velk::FArray<float, 1> BWIDTH = velk::fixed1<float>(MAXBND);
inline velk::FArray<float, 1> BTAPER = velk::fixed1<float>(MAXBND);

}  // namespace RMOL1

// ---------------------------------------------------------------------------
// IMOL1: integers.

namespace IMOL1 {

using MOL_COMMON::MATTYP, MOL_COMMON::MAXATM, MOL_COMMON::MAXBND, MOL_COMMON::MAXRES, MOL_COMMON::MBNDTYP,
    MOL_COMMON::MRESTYP;

// Residue name library: number of types, atoms per type.
inline int NRESTYP = 0;
inline velk::FArray<int, 1> NATRES = velk::fixed1<int>(MRESTYP);

// Number of contact-radius types.
inline int NVDWTYP = 0;

// Drawing library: pen per radius type and per bond type.
inline int NBNDTYP = 0;
inline velk::FArray<int, 1> ATMPEN = velk::fixed1<int>(MATTYP);
inline velk::FArray<int, 1> BNDPEN = velk::fixed1<int>(MBNDTYP);

// The molecule: counts, residue index and contact-radius type per atom,
// first and last atom per residue.
inline int NATM = 0;
inline int NRES = 0;
inline velk::FArray<int, 1> IRESATM = velk::fixed1<int>(MAXATM);
inline velk::FArray<int, 1> IATTYP = velk::fixed1<int>(MAXATM);
inline velk::FArray<int, 1> IATMR1 = velk::fixed1<int>(MAXRES);
inline velk::FArray<int, 1> IATMR2 = velk::fixed1<int>(MAXRES);

// Outline pen per atom.
inline velk::FArray<int, 1> PEN = velk::fixed1<int>(MAXATM);

// The three atom sets, as lists in the order atoms were added:
// 1 "DISPLAYING", 2 "BONDING", 3 "LABELLING".
inline int NSEL[3] = {0, 0, 0};
inline velk::FArray<int, 2> ISEL = velk::fixed2<int>(MAXATM, 3);

// Bonds: atom pairs (first the one of smaller z when made) and per bond the
// outline pen.
inline int NBND = 0;
inline velk::FArray<int, 2> IBND = velk::fixed2<int>(2, MAXBND);
inline velk::FArray<int, 1> BPEN = velk::fixed1<int>(MAXBND);

}  // namespace IMOL1

namespace MOL_COMMON {
using namespace CMOL1;
using namespace RMOL1;
using namespace IMOL1;
}  // namespace MOL_COMMON

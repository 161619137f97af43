// Building the model's missing atoms (x coordinate undefined): from the
// internal-coordinate table of the topology, completed from the parameter
// library's bond and angle rows (BUILD_MODEL), or by laying runs of missing
// atoms along straight sticks between or out from their placed flanks
// (BUILD_INTERPOLATION).
//
// Arrays are spans with the system's 1-based indices (X(i) is X[i-1]).
// Internal-coordinate row l holds atoms IAR, JAR, KAR, LAR (0 when missing)
// and, for an ordinary row, B1IC = |I-J|, T1IC = angle I-J-K, PIC =
// dihedral I-J-K-L, T2IC = angle J-K-L, B2IC = |K-L|; for an improper row
// (TAR, K central) B1IC = |I-K| and T1IC = angle I-K-J.  Lengths in
// angstroms, angles in degrees.  Parameter rows: BNDPF two and ANGPF three
// 4-character atom types per row, ABNDPF and AANGPF their values.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

namespace BUILD_MODEL_MODULE {

// Builds from internal coordinates: the table's zero lengths and angles are
// filled from the parameter rows, then up to four build passes sweep the
// table; with BUILD every segment is first wiped and grown from three seed
// atoms.  Atoms that nothing builds end next to a placed atom of a close
// index, at a random offset drawn from RAN3 with SEED.
void BUILD_MODEL(bool BUILD, int& SEED, int NSEGM, std::span<const int> IATMR1, std::span<const int> IRESS1, int NRES,
                 int NATM, std::span<const int> IRESS2, std::span<float> X, std::span<float> Y, std::span<float> Z,
                 std::span<const int> IAR, std::span<const int> JAR, std::span<const int> KAR, int LENIC,
                 std::span<const int> LAR, std::span<float> B1IC, std::span<float> B2IC, std::span<float> T1IC,
                 std::span<float> T2IC, std::span<const bool> TAR, std::span<const float> PIC,
                 std::span<const std::string> BNDPF, int NBNDPF, std::span<const float> ABNDPF,
                 std::span<const std::string> ANGPF, int NANGPF, std::span<const float> AANGPF,
                 std::span<const int> IATTYP);

// Fills the zero bond lengths and angles of the table from the parameter
// rows of the atoms' types (message 475 for a type tuple without a row).
void FILLIC(int LENIC, std::span<const bool> TAR, std::span<float> B1IC, std::span<const int> IAR,
            std::span<const int> JAR, std::span<const std::string> BNDPF, int NBNDPF, std::span<const float> ABNDPF,
            std::span<float> B2IC, std::span<const int> KAR, std::span<const int> LAR, std::span<float> T1IC,
            std::span<const std::string> ANGPF, int NANGPF, std::span<const float> AANGPF, std::span<float> T2IC,
            std::span<const int> IATTYP, int NATM);

// Seed atoms of a segment: the first ordinary row whose atoms in columns
// A, B, C are all set and within FIRST..LAST (message 465 when none).
void GETIJK(std::span<const int> A, std::span<const int> B, std::span<const int> C, std::span<const bool> TAR,
            int LENIC, int FIRST, int LAST, int& I, int& J, int& K, bool& FOUND);

// Places seed atoms I, J, K at the origin O: J along x at the bond I-J, K
// in the xy plane at the bond J-K and angle I-J-K taken from the table.
void SEEDC(float OX, float OY, float OZ, int I, int J, int K, std::span<float> X, std::span<float> Y,
           std::span<float> Z, int NATM, int LENIC, std::span<const float> B1IC, std::span<const float> B2IC,
           std::span<const float> T1IC, std::span<const float> T2IC, std::span<const int> IAR,
           std::span<const int> JAR, std::span<const int> KAR, std::span<const int> LAR, std::span<const bool> TAR);

// Sweeps the table forwards and backwards, building every atom whose three
// reference atoms are placed, until a sweep finds nothing unplaced or two
// sweeps in a row place nothing.  DONE when no model atom is left unplaced;
// LASTPASS writes the pass's closing messages.
void BUILDC(int FIRST, int LENIC, std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM,
            std::span<const float> B1IC, std::span<const float> B2IC, std::span<const float> T1IC,
            std::span<const float> T2IC, std::span<const float> PIC, std::span<const int> IAR,
            std::span<const int> JAR, std::span<const int> KAR, std::span<const int> LAR, std::span<const bool> TAR,
            bool LASTPASS, bool& DONE);

// Places atom L from placed atoms I, J, K with the bond K-L, the angle
// J-K-L and the dihedral I-J-K-L (degrees).  False, and L untouched, when an
// index is outside the model or the reference atoms give no plane (message
// 470).
bool CARTCV(std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM, int I, int J, int K, int L,
            float BOND, float ANGLE, float DIHEDRAL);

// Method numbers of BUILD_INTERPOLATION.
inline constexpr int INTERPOLATION_3D = 1;
inline constexpr int ONE_STICK = 2;
inline constexpr int TWO_STICKS = 3;
inline constexpr int FREE_SPACE = 4;

// Places every run of consecutive unplaced atoms on sticks between or out
// from its placed flanks (method 1, 2 or 3); with BUILD every atom is
// unplaced first.  Random shifts come from RAN3 with SEED.  Method 4 lays a
// run of FREE_SPACE_MIN_ATOMS or more atoms between two placed flanks into
// the empty space nearest both of them (FREE_SPACE_PATH); other runs get two
// sticks.
void BUILD_INTERPOLATION(bool BUILD, int& SEED, std::span<float> X, std::span<float> Y, std::span<float> Z, int NATM,
                         int METHOD);

// Runs shorter than this keep two sticks under method 4.
inline constexpr int FREE_SPACE_MIN_ATOMS = 40;

// The empty space between two placed flank atoms LO and HI: a grid of cubes
// of CELL angstroms over the placed atoms (and a margin), a cube free when
// no placed atom lies within CLEARANCE of its centre.  Distances from each
// flank are walked through free cubes only (from the free cubes within
// 5 A of the flank), so that a cube behind a wall of placed atoms is far.
// The COUNT reachable cubes with the smallest sum of the two walks are
// returned in the order of the walk from LO to HI (the walk from LO over
// the sum), as cube centres in X, Y, Z order.  Empty when fewer than COUNT
// cubes are reachable from both flanks.
std::vector<std::array<float, 3>> FREE_SPACE_PATH(std::span<const float> X, std::span<const float> Y,
                                                  std::span<const float> Z, int NATM, int LO, int HI, int COUNT,
                                                  float CELL = 2.0f, float CLEARANCE = 3.0f);

// True when 1 <= I <= NATM and atom I is placed.
bool POS_DEFINED(std::span<const float> X, int I, int NATM);

}  // namespace BUILD_MODEL_MODULE

// State of density-map fitting: the target map and the work maps on a cubic
// grid of N points per axis (every map indexed (z, y, x) from 1, z fastest
// in storage), the atoms and per-protein data of the proteins being fitted,
// and the list of best solutions kept per protein.
#pragma once

#include <array>
#include <string>

#include "support/farray.h"

namespace EM_COMMON {

using Vec3 = std::array<double, 3>;

// One atom of a protein being fitted.  Positions are in the grid frame
// (angstroms; grid point i of an axis lies at i times the grid unit).
struct EM_ATOM {
  std::string name = "    ";     // columns 13-16 of the atom line
  std::string resname = "    ";  // columns 18-21
  std::string resnum = "    ";   // columns 24-27, kept as text
  std::string segment = "    ";  // columns 73-76
  std::string element = "  ";     // columns 77-78: tells neon from nitrogen in NE names
  Vec3 ref{};     // reference pose: orientations are generated from it
  Vec3 work{};    // pose being scored
  Vec3 obest{};   // best pose of the current orientation search
  Vec3 best{};    // best pose of the current search
  Vec3 start{};   // reference pose saved at the start of a translation step
  Vec3 input{};   // position as read from the coordinate file
  double mass = 0.0;    // daltons
  double radius = 0.0;  // angstroms
  int serial = 0;
  int z = 0;  // atomic number
};

struct EM_PROTEIN {
  int natm = 0;
  Vec3 com{};
  Vec3 max{};
  Vec3 min{};
  double mass = 0.0;
  double extent = 0.0;
  std::string file = std::string(80, ' ');
  Vec3 voxel_shift{};  // grid steps; read by the map-against-map score only
};

inline int PROTS_NUM = 0;
inline int MODELS_NUM = 0;
inline int ITER_NUM = 0;
inline int STEPS_NUM = 0;
inline int FILTER_TYPE = -1;
inline int NX = 0, NY = 0, NZ = 0;
inline double MAXT = 0.0;
inline double VAL1 = 0.0, VAL2 = 0.0;
inline double BEST_TMP_PHI = 0.0, BEST_TMP_TETA = 0.0, BEST_TMP_PSI = 0.0;
inline double BEST_TMP_DX = 0.0, BEST_TMP_DY = 0.0, BEST_TMP_DZ = 0.0;

// The seed of the fitting run's random numbers; 0 takes a seed from the
// clock.  The generator is seeded once, at the first draw after
// RANDOM_SEEDED is cleared, so that draws never repeat within a run.
inline int RANDOM_SEED = 0;
inline bool RANDOM_SEEDED = false;

// GRIDDOCK(map, z, y, x) and NEWGRIDDOCK(protein, z, y, x) have four
// dimensions: one 3-D array per map number.
inline velk::FArray<velk::FArray<double, 3>, 1> GRIDDOCK;
inline velk::FArray<velk::FArray<double, 3>, 1> NEWGRIDDOCK;
inline velk::FArray<double, 3> GRID;
inline velk::FArray<double, 3> GRIDPROT;
inline velk::FArray<double, 3> NEWGRIDPROT;
inline velk::FArray<int, 3> GRIDFLAG;
inline velk::FArray<float, 3> BEST_MODEL_X, BEST_MODEL_Y, BEST_MODEL_Z;  // (protein, slot, atom)
inline velk::FArray<double, 2> BEST_CCF;                                  // (protein, rank)
inline velk::FArray<int, 2> RANK;                                         // (protein, slot)
inline velk::FArray<EM_ATOM, 2> PROT;                                     // (protein, atom)
inline velk::FArray<EM_PROTEIN, 1> PDB;                                   // (protein)

}  // namespace EM_COMMON

// Cavity volume by brick counting with a probe: while the atoms are marked
// into the brick grid, every atom keeps a list of its border bricks, and
// crevices narrower than the probe diameter between facing border bricks of
// nearby atoms are closed (state -2, excluded volume) before the flood fill
// of the volume command's grid routines runs.  On request the cavity bricks
// are grouped into clusters with water positions, and each trial is written
// to the ".cav" file as layer pictures and pseudo-atom records.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/volume_module.h"

namespace VOLUME_CAVITY_MODULE {

using VOLUME_MODULE::Grid;
inline constexpr std::int8_t CLOSURE_BRICK = -2;

using Brick = std::array<int, 3>;
// Face values of a brick in the order +x, +y, +z, -x, -y, -z: +1 open
// (neighbour empty), -1 closed, all 0 in the outer shell.
using Faces = std::array<std::int8_t, 6>;

void OCCUPY_CLOSURE(std::int8_t& state);
// True for an empty brick (state above 0).
bool UNOCCUPIED(std::int8_t state);

// Everything one trial's protein bricks and gap closure work on.  The
// neighbour lists hold atom indices from 0, in increasing order, each
// atom included in its own lists.
struct Trial {
  int NX = 0, NY = 0, NZ = 0;
  float u = 0, P = 0;
  bool shell = false;
  Grid brick;
  std::vector<Faces> side;                      // stored face record per brick
  std::vector<std::vector<Brick>> border;       // per atom; {0,0,0} = removed
  const std::vector<std::vector<int>>* shortn = nullptr;
  const std::vector<std::vector<int>>* longn = nullptr;

  bool inner(int i, int j, int k) const;
  // Offset of brick (i, j, k) in the grid's storage and in side.
  std::size_t at(int i, int j, int k) const;
  // The grid's storage, read and written through at() in the closure loops:
  // the checked element access of the array template costs there, in the
  // sanitizer build, many times the work of the loops themselves.  The
  // sanitizers still check every access against the storage.
  std::int8_t* cells() { return brick.data(); }
  const std::int8_t* cells() const { return brick.data(); }
  void BRICK_ENV(int i, int j, int k);
  bool BRICK_BORDER(int i, int j, int k) const;
};

// Border bricks of each atom (Trial::border), with an index from brick to
// the atoms whose lists hold it, so that the "already listed nearby" test
// does not scan every neighbour's list.  A removed entry is {0, 0, 0}.
struct BorderLists {
  Trial& t;
  std::unordered_map<std::size_t, std::vector<int>> holders;

  // Whether an atom of a's short-range list (a included) lists brick b.
  bool listed_near(int a, const Brick& b) const;
  // Adds b to atom a's list unless listed_near; the list grows as needed.
  void PUSH_BORDER(int a, const Brick& b);
  // Appends b to atom a's list without the search.
  void PUSH_BORDER_NOCHECK(int a, const Brick& b);
  // Removes entry p (from 0) of atom a's list, leaving {0, 0, 0}.
  void POP_BORDER_NOCHECK(int a, std::size_t p);
  // The same, and the given brick state becomes -1 (occupied).
  void POP_BORDER_ENGULFED(int a, std::size_t p, std::int8_t& state);
  // Compacts atom a's list: the entries not removed keep their order.
  void POP_BORDER_REDUCTION(int a);
};

// Marks atom by atom the bricks whose centres lie inside the atoms (inner
// region only), keeps the border lists and closes narrow gaps.  x, y, z are
// grid coordinates, R the radii.
void PROTEIN_BRICKS(Trial& t, std::span<const float> x, std::span<const float> y, std::span<const float> z,
                    std::span<const float> R);

// Atoms within `cutoff` of each atom (distance at most the cut-off).
std::vector<std::vector<int>> NEIGHBOURS(std::span<const float> x, std::span<const float> y,
                                         std::span<const float> z, float cutoff);

// Clusters of the cavity bricks (state 6) in list order i, j, k innermost.
struct Clusters {
  std::vector<Brick> cavity;                // the cavity list
  std::vector<std::vector<int>> ball;       // members: positions in the cavity list
  std::vector<std::vector<int>> water;      // per cluster: member numbers (0-based)
  long long clustered = 0, waters = 0;
};
// Links cavity bricks whose centres are at most W apart, keeps the
// connected groups of at least NMIN bricks (never empty ones), members in
// depth-first order from the lowest-numbered brick, and marks the water
// positions.
Clusters CLUSTER_CAVITIES(const Grid& brick, int NX, int NY, int NZ, float u, float W, int NMIN);
// The clusters of a link graph (links[p]: the bricks linked to brick p, in
// increasing order, p itself included): each connected group of at least
// NMIN bricks (never an empty one), found from its lowest-numbered brick,
// members in depth-first pre-order.
void CHAINLINKAGE(const std::vector<std::vector<int>>& links, int n, int NMIN, std::vector<std::vector<int>>& ball);
// The depth-first walk from `node` that appends every unvisited brick it
// reaches to members.
void LINKER(const std::vector<std::vector<int>>& links, int node, std::vector<int>& members,
            std::vector<char>& visited);
// Whether member q (from 0) of a cluster is a water position: at least 5 of
// the six bricks r = (0.5 u + W) / u steps away along the axes are members
// (always when r < 1).  bricks: the member bricks in member order; sorted:
// the same bricks in increasing order.
bool WATER_SPACE(std::span<const Brick> bricks, std::span<const Brick> sorted, int q, float u, float W);

// The cavity volume command.  RADTAB holds the radii of the chosen set by
// radius type (unscaled); an atom outside it has radius 0.  The caller's
// coordinates are not changed.
struct Settings {
  float GRID_UNIT = 0.5f, PROBE_RADIUS = 1.4f, RADII_FACTOR = 1.0f, SHORT_CUTOFF = 6.0f, LONG_CUTOFF = 8.0f,
        MIN_CLUSTER = 0.0f, LINK = 1.4f;
  int NUMBER_OF_STEPS = 1;
  bool ORIENT = false, SHELL = false;
};
struct AtomLabels {
  std::span<const std::string_view> ATMNAM;   // per atom
  std::span<const std::string_view> RESNAM;   // per atom: residue name
  std::span<const std::string_view> RESNUM;   // per atom: residue number text
};
void VOLUME_CAVITY(int LOGU, int CAVU, std::string_view CAVFIL, std::string_view WORDS, const Settings& s,
                   std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
                   std::span<const int> IRADTYP, std::span<const float> RADTAB, const AtomLabels& labels);

}  // namespace VOLUME_CAVITY_MODULE

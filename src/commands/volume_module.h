// Protein and cavity volume by brick counting: a grid of cubic bricks over
// the model, bricks whose centres lie inside atoms marked as protein, and a
// depth-first flood fill with explicit stacks from the grid's corner; the
// empty bricks it cannot reach are cavity.  The count is averaged over
// NUMBER_OF_STEPS^3 sub-brick shifts of the model.  The optional picture
// file (".cav") shows every z layer of every trial's grid.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "support/farray.h"

namespace VOLUME_MODULE {

// Brick states: 6 empty and not yet reached, 1-5 reached with that many
// face directions left to try, 0 reached and explored, -1 protein.
inline constexpr std::int8_t UNREACHED = 6;
inline constexpr std::int8_t PROTEIN = -1;

using Grid = velk::FArray<std::int8_t, 3>;
using Stack = velk::FArray<int, 1>;

void OCCUPY(std::int8_t& state);
// True for every state other than protein.
bool UNOCCUPIED(std::int8_t state);
bool WITHIN_BOUNDARIES(int i, int j, int k, int NX, int NY, int NZ);
bool UNVISITED_UNOCCUPIED(std::int8_t state, int v);
// Centre of brick (i, j, k) of edge u.
void BRICK_POSITION(int i, int j, int k, float u, float& x, float& y, float& z);
// The brick holding a point; a point on a face belongs to the brick above.
void BRICK_INDS(float x, float y, float z, float u, int& i, int& j, int& k);
void PUSH_STACK(int i, int j, int k, Stack& stackx, Stack& stacky, Stack& stackz, int& n, int size);
// Drops the top entry; (i, j, k) become the new top when the stack is not
// empty, else they stay.
void POP_STACK(Stack& stackx, Stack& stacky, Stack& stackz, int& n, int size, int& i, int& j, int& k);

// Flood fill from brick (1, 1, 1) over bricks in state 6, faces tried in
// the order +x, +y, +z, -x, -y, -z; brick (1, 1, 1) must be empty.  The
// stacks must hold NX*NY*NZ entries.
void FLOOD_FILL(Grid& brick, int NX, int NY, int NZ, Stack& stackx, Stack& stacky, Stack& stackz);

// Creates the NX x NY x NZ grid with every brick 6 and the three stacks of
// the fill; a failure is reported (215 from "volume" with the array name).
bool CREATE_GRID(Grid& brick, int NX, int NY, int NZ, Stack& stackx, Stack& stacky, Stack& stackz);

// Writes trial (ti, tj, tk)'s z layers: "*" protein and gap closure, "."
// reached empty, "o" cavity.
void WRITE_PICTURES(int u, const Grid& brick, int NX, int NY, int NZ, int ti, int tj, int tk);

// The volume command.  RADTAB holds the radii of the chosen set by radius
// type (unscaled); an atom whose type lies outside it has radius 0.  The
// caller's coordinates are not changed.  A grid unit not above 0, a step
// count below 1 or a model without atoms is reported (967) and nothing is
// counted; a grid that cannot be created ends the command after 215.
void VOLUME(int LOGU, int PICU, std::string_view PICFIL, std::string_view WORDS, float GRID_UNIT,
            int NUMBER_OF_STEPS, float RADII_FACTOR, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, int NATM, std::span<const int> IRADTYP, std::span<const float> RADTAB,
            int NRADTYP, bool ORIENT);

}  // namespace VOLUME_MODULE

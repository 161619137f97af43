// Cavity volume with gap closure, cavity clusters, water positions and the
// ".cav" listing, on the grid routines and flood fill of the volume command.
#include "commands/volume_cavity_module.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/orient_model_module.h"
#include "routines/algebra_routines.h"
#include "routines/check_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace VOLUME_CAVITY_MODULE {

using VOLUME_MODULE::BRICK_INDS;
using VOLUME_MODULE::BRICK_POSITION;
using VOLUME_MODULE::OCCUPY;
using VOLUME_MODULE::PROTEIN;
using VOLUME_MODULE::UNREACHED;
using VOLUME_MODULE::WITHIN_BOUNDARIES;

// The state is overwritten whatever it held, so the caller has to rule out protein first, as
// CLOSURE does, or solid bricks would be counted as closure.
void OCCUPY_CLOSURE(std::int8_t& state) { state = CLOSURE_BRICK; }

// Strictly positive states count as empty. A state of 0 is neither open here nor solid in
// BRICK_BORDER, which wants a negative one.
bool UNOCCUPIED(std::int8_t state) { return state > 0; }

namespace {

// Face offsets in the order +x, +y, +z, -x, -y, -z.
constexpr int FX[6] = {1, 0, 0, -1, 0, 0};
constexpr int FY[6] = {0, 1, 0, 0, -1, 0};
constexpr int FZ[6] = {0, 0, 1, 0, 0, -1};

// An entry of {0, 0, 0} marks a removed border brick. Brick indices start at 1, so no real brick
// can look like it, and such an entry must never reach Trial::at, where 0 - 1 would wrap round.
bool is_zero(const Brick& b) { return b[0] == 0 && b[1] == 0 && b[2] == 0; }

// Distance from the centre of brick b to the point (x, y, z), which may be an atom or another
// brick's centre.
float brick_dist(const Brick& b, float u, float x, float y, float z) {
  float bx, by, bz;
  BRICK_POSITION(b[0], b[1], b[2], u, bx, by, bz);
  return ALGEBRA_ROUTINES::DIST1(bx, by, bz, x, y, z);
}

}  // namespace

// True when an atom on a's short-range list already holds brick b. The holders map leads from the
// brick to its atoms, so no border list is searched. NEIGHBOURS puts each atom on its own list for
// a cut-off of zero or more, so a brick already held by a itself is found too.
bool BorderLists::listed_near(int a, const Brick& b) const {
  const auto it = holders.find(t.at(b[0], b[1], b[2]));
  if (it == holders.end()) return false;
  // The binary search below needs this list in increasing order, which NEIGHBOURS provides by
  // sorting it.
  const auto& near = (*t.shortn)[static_cast<std::size_t>(a)];
  for (int h : it->second)
    if (std::binary_search(near.begin(), near.end(), h)) return true;
  return false;
}

void BorderLists::PUSH_BORDER(int a, const Brick& b) {
  if (listed_near(a, b)) return;
  PUSH_BORDER_NOCHECK(a, b);
}

// The border list and the holders map describe the same facts from two sides and must change
// together, otherwise listed_near would answer from outdated entries.
void BorderLists::PUSH_BORDER_NOCHECK(int a, const Brick& b) {
  t.border[static_cast<std::size_t>(a)].push_back(b);
  holders[t.at(b[0], b[1], b[2])].push_back(a);
}

// Blanks the entry instead of erasing it, so that the positions a caller has noted for other
// entries of the list stay valid. A second call for the same position finds the blank and does
// nothing, which BORDER relies on when it marks an entry twice.
void BorderLists::POP_BORDER_NOCHECK(int a, std::size_t p) {
  Brick& e = t.border[static_cast<std::size_t>(a)][p];
  if (is_zero(e)) return;
  auto& h = holders[t.at(e[0], e[1], e[2])];
  if (auto it = std::find(h.begin(), h.end(), a); it != h.end()) h.erase(it);
  // This comes last because e is a reference into the list and its indices were needed above to
  // find the holders.
  e = {0, 0, 0};
}

void BorderLists::POP_BORDER_ENGULFED(int a, std::size_t p, std::int8_t& state) {
  POP_BORDER_NOCHECK(a, p);
  state = -1;
}

// Squeezes out the blanked entries. Positions noted earlier are void afterwards, so it may run
// only when all pops for the list are done. The holders map stores atoms and not positions, so it
// needs no update.
void BorderLists::POP_BORDER_REDUCTION(int a) {
  auto& l = t.border[static_cast<std::size_t>(a)];
  l.erase(std::remove_if(l.begin(), l.end(), is_zero), l.end());
}

namespace {

// Two border bricks open towards each other and closed on their far sides
// along at least one axis, with different indices along such an axis.
bool CLOSE_UP(const Trial& t, const Brick& b1, const Brick& b2, bool test) {
  if (!test) return false;
  const std::size_t c1 = t.at(b1[0], b1[1], b1[2]), c2 = t.at(b2[0], b2[1], b2[2]);
  const std::int8_t* g = t.cells();
  // Closure bricks are left out here: a gap is spanned only between two protein bricks, never from
  // an earlier closure.
  if (g[c1] != PROTEIN || g[c2] != PROTEIN) return false;
  // The faces come from the side array, so both bricks need a BRICK_ENV call beforehand.
  // PROTEIN_BRICKS makes it for b1 and CLOSURE for b2.
  const Faces& e1 = t.side[c1];
  const Faces& e2 = t.side[c2];
  bool facing_differ = false;
  for (int ax = 0; ax < 3; ++ax) {
    const int p = ax, m = ax + 3;
    // Example along x: b1 at index 5 is open on +x and closed on -x, b2 at index 9 is open on -x
    // and closed on +x, and 5 <= 9, so they face each other across the gap. The next line is the
    // same case with the roles swapped. Faces of value 0, from the grid edge, satisfy neither.
    const bool up = e1[p] == 1 && e1[m] == -1 && e2[m] == 1 && e2[p] == -1 && b1[ax] <= b2[ax];
    const bool down = e1[m] == 1 && e1[p] == -1 && e2[p] == 1 && e2[m] == -1 && b2[ax] <= b1[ax];
    // With equal indices there is no gap to span along this axis, so such a pair counts only if
    // another axis qualifies.
    if ((up || down) && b1[ax] != b2[ax]) facing_differ = true;
  }
  return facing_differ;
}

// Appends the empty inner bricks on the straight line between two inner
// bricks, one point per brick step along the axis of largest difference.
void SPIDERWEB(const Trial& t, const Brick& b1, const Brick& b2, std::vector<Brick>& knots) {
  if (!t.inner(b1[0], b1[1], b1[2]) || !t.inner(b2[0], b2[1], b2[2])) return;
  const int d[3] = {std::abs(b1[0] - b2[0]), std::abs(b1[1] - b2[1]), std::abs(b1[2] - b2[2])};
  const int m = std::max({0, d[0], d[1], d[2]});
  if (m == 0) return;
  // On a tie the earlier axis wins, x before y before z.
  const int ax = d[0] == m ? 0 : d[1] == m ? 1 : 2;
  // S is the end with the lower index on the marching axis, so the steps below can always go in
  // the positive direction.
  const Brick& S = b1[ax] < b2[ax] ? b1 : b2;
  const Brick& E = b1[ax] < b2[ax] ? b2 : b1;
  float s[3], e[3];
  BRICK_POSITION(S[0], S[1], S[2], t.u, s[0], s[1], s[2]);
  BRICK_POSITION(E[0], E[1], E[2], t.u, e[0], e[1], e[2]);
  // The marching index runs exactly m brick steps, up to the end brick's
  // centre, without relying on a rounded coordinate comparison.
  for (int step = 1; step <= m; ++step) {
    const float f = static_cast<float>(step) / static_cast<float>(m);
    float p[3];
    // The marching axis advances by one whole brick while the other two are interpolated. From (2,
    // 5, 5) to (6, 7, 5), m is 4 along x, and step 2 has f = 0.5 and lands in brick (4, 6, 5).
    for (int c = 0; c < 3; ++c) p[c] = c == ax ? s[c] + static_cast<float>(step) * t.u : s[c] + (e[c] - s[c]) * f;
    Brick w;
    BRICK_INDS(p[0], p[1], p[2], t.u, w[0], w[1], w[2]);
    // Only empty bricks become knots, so protein met on the way, the end brick included, is left
    // as it is. The same brick may be added by several lines; CLOSURE copes with that.
    if (t.inner(w[0], w[1], w[2]) && UNOCCUPIED(t.cells()[t.at(w[0], w[1], w[2])])) knots.push_back(w);
  }
}

// Closes the gaps between the new border brick b0 of atom a and the facing
// border bricks of a's short-range neighbours.
void CLOSURE(Trial& t, BorderLists& bl, int a, const Brick& b0) {
  // Knots are gathered first and filled after the scan. Filling at once would let PUSH_BORDER grow
  // a's own list while it is being walked, since a is on its own neighbour list, and would change
  // the faces that later pairs are judged by.
  std::vector<Brick> knots;
  float q[3];
  BRICK_POSITION(b0[0], b0[1], b0[2], t.u, q[0], q[1], q[2]);
  // Distance window for a pair. With P = 1.4 and u = 0.5 the shell form accepts distances between
  // 2.3 and 3.3, and the other form those above 0 and below 2.8. Both ends are exclusive.
  const float lo = t.shell ? 2 * t.P - t.u : 0.0f, hi = t.shell ? 2 * t.P + t.u : 2 * t.P;
  for (int m : (*t.shortn)[static_cast<std::size_t>(a)]) {
    const auto& list = t.border[static_cast<std::size_t>(m)];
    for (std::size_t p = 0; p < list.size(); ++p) {
      const Brick b = list[p];
      if (is_zero(b)) continue;
      // The stored faces may predate bricks filled since this entry was listed, so they are
      // renewed before the border and facing tests.
      t.BRICK_ENV(b[0], b[1], b[2]);
      if (t.cells()[t.at(b[0], b[1], b[2])] != PROTEIN || !t.BRICK_BORDER(b[0], b[1], b[2])) continue;
      const float d = brick_dist(b, t.u, q[0], q[1], q[2]);
      const bool test = d > 0 && d > lo && d < hi;
      if (CLOSE_UP(t, b0, b, test)) SPIDERWEB(t, b0, b, knots);
    }
  }
  for (const Brick& w : knots) {
    if (!t.inner(w[0], w[1], w[2])) continue;
    std::int8_t& s = t.cells()[t.at(w[0], w[1], w[2])];
    if (s != PROTEIN) OCCUPY_CLOSURE(s);
    // The faces are taken after the brick is filled, and it is listed only if one of them is still
    // open. For a repeated knot PUSH_BORDER finds a as holder and adds nothing.
    t.BRICK_ENV(w[0], w[1], w[2]);
    if (t.BRICK_BORDER(w[0], w[1], w[2])) bl.PUSH_BORDER(a, w);
  }
}

// Settles the border lists around atom a: a brick listed by two long-range
// neighbours stays with the nearer atom (a on ties), and bricks that are no
// longer on a border leave their lists as protein.
void BORDER(Trial& t, BorderLists& bl, int a, std::span<const float> x, std::span<const float> y,
            std::span<const float> z) {
  const auto ka = static_cast<std::size_t>(a);
  // The long-range list includes a itself, which the first loop has to skip, as each brick would
  // match its own entry, and which the second loop needs in order to check a's own bricks.
  const auto& near = (*t.longn)[ka];
  std::vector<std::pair<int, std::size_t>> marked;
  std::unordered_map<std::size_t, std::size_t> mine;  // brick -> entry of a
  for (std::size_t p = 0; p < t.border[ka].size(); ++p)
    if (!is_zero(t.border[ka][p])) mine.emplace(t.at(t.border[ka][p][0], t.border[ka][p][1], t.border[ka][p][2]), p);
  for (int m : near) {
    if (m == a) continue;
    const auto km = static_cast<std::size_t>(m);
    for (std::size_t q = 0; q < t.border[km].size(); ++q) {
      const Brick& b = t.border[km][q];
      if (is_zero(b)) continue;
      const auto it = mine.find(t.at(b[0], b[1], b[2]));
      if (it == mine.end()) continue;
      const float da = brick_dist(b, t.u, x[ka], y[ka], z[ka]);
      const float dm = brick_dist(b, t.u, x[km], y[km], z[km]);
      // Example: with da = 1.8 and dm = 1.5 atom a gives the brick up; with 1.5 against 1.5 the
      // neighbour does. The same entry of a can be marked once for each nearer neighbour, and the
      // repeated pop is harmless.
      if (da > dm) marked.emplace_back(a, it->second);
      else marked.emplace_back(m, q);
    }
  }
  auto settle = [&](bool to_protein) {
    for (const auto& [m, q] : marked) {
      // A copy is needed, because the pop below blanks the entry in place.
      const Brick b = t.border[static_cast<std::size_t>(m)][q];
      if (to_protein && !is_zero(b)) t.cells()[t.at(b[0], b[1], b[2])] = PROTEIN;
      bl.POP_BORDER_NOCHECK(m, q);
    }
    // Compaction waits until all marked entries are popped, since removing elements earlier would
    // shift the positions still stored in marked.
    for (const auto& [m, q] : marked) bl.POP_BORDER_REDUCTION(m);
    marked.clear();
  };
  // The duplicates have to be gone and the lists compacted before the next scan, which notes fresh
  // positions in the same lists.
  settle(false);
  for (int m : near) {
    const auto& list = t.border[static_cast<std::size_t>(m)];
    for (std::size_t q = 0; q < list.size(); ++q) {
      const Brick& b = list[q];
      if (is_zero(b) || t.cells()[t.at(b[0], b[1], b[2])] >= 0) continue;
      t.BRICK_ENV(b[0], b[1], b[2]);
      // A brick with no open face left is buried. Settling it sets its state to PROTEIN, so a
      // closure brick that has been engulfed is later counted as protein and not as closure.
      if (!t.BRICK_BORDER(b[0], b[1], b[2])) marked.emplace_back(m, q);
    }
  }
  settle(true);
}

}  // namespace

// Bricks that can be filled. For NX = 10 the range is 2 to 8, which leaves an unfilled layer
// around the grid and guarantees that all six face neighbours exist. BRICK_ENV uses the same
// limits.
bool Trial::inner(int i, int j, int k) const {
  return i >= 2 && i <= NX - 2 && j >= 2 && j <= NY - 2 && k >= 2 && k <= NZ - 2;
}

// Offset of a brick from its 1-based indices, with i running fastest. For NX = 4 and NY = 3, brick
// (2, 1, 3) is at 1 + 4 * (0 + 3 * 2) = 25. There is no range check.
std::size_t Trial::at(int i, int j, int k) const {
  return static_cast<std::size_t>(i - 1) +
         static_cast<std::size_t>(NX) * (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(NY) * (k - 1));
}

// Stores the brick's six faces in side: 1 for an open face, -1 for a closed one, 0 for all six at
// the grid edge. This is a snapshot: filling a neighbour later does not update it, so callers
// renew it before relying on it.
void Trial::BRICK_ENV(int i, int j, int k) {
  const std::size_t c = at(i, j, k);
  Faces& f = side[c];
  if (i == 1 || j == 1 || k == 1 || i >= NX - 1 || j >= NY - 1 || k >= NZ - 1) {
    f = {0, 0, 0, 0, 0, 0};
    return;
  }
  // The six face neighbours, all inside the grid here, one step apart along
  // i, NX along j and NX * NY along k.
  const std::int8_t* g = cells() + c;
  const std::ptrdiff_t sj = NX, sk = static_cast<std::ptrdiff_t>(NX) * NY;
  const std::ptrdiff_t step[6] = {1, sj, sk, -1, -sj, -sk};
  for (int d = 0; d < 6; ++d) f[d] = UNOCCUPIED(g[step[d]]) ? 1 : -1;
}

// Judges by the stored faces, so BRICK_ENV has to be called first for the same brick. Bricks with
// a state of 0 or more are never border bricks.
bool Trial::BRICK_BORDER(int i, int j, int k) const {
  const std::size_t c = at(i, j, k);
  if (cells()[c] >= 0) return false;
  const Faces& f = side[c];
  return std::any_of(f.begin(), f.end(), [](std::int8_t v) { return v == 1; });
}

// Adds the atoms one at a time: fill the bricks within the radius, list the exposed ones, close
// gaps towards the neighbours already placed, then tidy the lists with BORDER. The grid, side and
// border must be freshly sized, and both neighbour lists must be set.
void PROTEIN_BRICKS(Trial& t, std::span<const float> x, std::span<const float> y, std::span<const float> z,
                    std::span<const float> R) {
  BorderLists bl{t, {}};
  const int natm = static_cast<int>(R.size());
  for (int a = 0; a < natm; ++a) {
    const auto ka = static_cast<std::size_t>(a);
    const float r = R[ka];
    Brick lo, hi;
    // Box of bricks around the atom's sphere, clamped to the grid in the loops, so only a small
    // part of the grid is visited for each atom.
    BRICK_INDS(x[ka] - r, y[ka] - r, z[ka] - r, t.u, lo[0], lo[1], lo[2]);
    BRICK_INDS(x[ka] + r, y[ka] + r, z[ka] + r, t.u, hi[0], hi[1], hi[2]);
    for (int i = std::max(lo[0], 1); i <= std::min(hi[0], t.NX); ++i)
      for (int j = std::max(lo[1], 1); j <= std::min(hi[1], t.NY); ++j)
        for (int k = std::max(lo[2], 1); k <= std::min(hi[2], t.NZ); ++k) {
          std::int8_t& state = t.cells()[t.at(i, j, k)];
          // A brick is filled when its centre lies strictly inside the sphere, so an atom of
          // radius 0 fills nothing.
          if (t.inner(i, j, k) && brick_dist({i, j, k}, t.u, x[ka], y[ka], z[ka]) < r) OCCUPY(state);
          // Protein left by earlier atoms inside the box passes as well, so its faces are judged
          // again after this atom's filling.
          if (state != PROTEIN) continue;
          t.BRICK_ENV(i, j, k);
          // The verdict is provisional. k runs fastest, so brick (5, 5, 5) may look open towards
          // (5, 5, 6) only because that one is filled a moment later. BORDER removes such entries
          // once the atom is complete.
          if (!t.BRICK_BORDER(i, j, k)) continue;
          bl.PUSH_BORDER(a, {i, j, k});
          // Runs even when PUSH_BORDER declined the brick because a neighbour already holds it, as
          // the gap tests depend on the brick and not on who lists it.
          CLOSURE(t, bl, a, {i, j, k});
        }
    BORDER(t, bl, a, x, y, z);
  }
}

// Returns for each atom the indices within the cut-off, itself included, in increasing order. The
// relation is symmetric: each pair is measured once and entered on both lists.
std::vector<std::vector<int>> NEIGHBOURS(std::span<const float> x, std::span<const float> y,
                                         std::span<const float> z, float cutoff) {
  const std::size_t n = x.size();
  std::vector<std::vector<int>> out(n);
  // Atoms sorted by x: only those within the cut-off along x are measured.
  std::vector<std::size_t> order(n);
  for (std::size_t a = 0; a < n; ++a) order[a] = a;
  // The comparison is a valid ordering only for finite coordinates, which VOLUME_CAVITY checks
  // before calling.
  std::sort(order.begin(), order.end(), [&](std::size_t p, std::size_t q) { return x[p] < x[q]; });
  for (std::size_t s = 0; s < n; ++s) {
    const std::size_t a = order[s];
    // Sorted order lets the scan stop at the first atom too far along x. With x values 1, 4 and 20
    // and a cut-off of 6, atom 1 is measured against itself and the second, and the third ends the
    // loop.
    for (std::size_t e = s; e < n && x[order[e]] - x[a] <= cutoff; ++e) {
      const std::size_t b = order[e];
      if (ALGEBRA_ROUTINES::DIST1(x[a], y[a], z[a], x[b], y[b], z[b]) > cutoff) continue;
      out[a].push_back(static_cast<int>(b));
      // Without this test the atom would be entered on its own list twice.
      if (b != a) out[b].push_back(static_cast<int>(a));
    }
  }
  for (auto& l : out) std::sort(l.begin(), l.end());
  return out;
}

// Collects the UNREACHED bricks in i, j, k order, links those whose centres are within W, chains
// them into clusters of at least NMIN bricks, and picks water positions in each cluster. The grid
// has to be flood-filled already.
Clusters CLUSTER_CAVITIES(const Grid& brick, int NX, int NY, int NZ, float u, float W, int NMIN) {
  Clusters c;
  std::unordered_map<std::size_t, int> pos;  // brick -> position in the cavity list
  auto key = [&](int i, int j, int k) {
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(NX) * (static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(NY) * (k - 1));
  };
  for (int i = 1; i <= NX; ++i)
    for (int j = 1; j <= NY; ++j)
      for (int k = 1; k <= NZ; ++k)
        if (brick(i, j, k) == UNREACHED) {
          pos.emplace(key(i, j, k), static_cast<int>(c.cavity.size()));
          c.cavity.push_back({i, j, k});
        }
  const int n = static_cast<int>(c.cavity.size());
  // Links by neighbour search over the bricks within W, each list in
  // increasing cavity-list order (the order the walk scans candidates).
  const int reach = W >= 0 ? static_cast<int>(W / u) + 1 : -1;
  // reach is a generous search range in bricks: W = 1.2 and u = 0.5 give 2 + 1 = 3, and the
  // distance test below drops what is too far. A negative W gives empty loops and so no links.
  std::vector<std::vector<int>> links(static_cast<std::size_t>(n));
  for (int p = 0; p < n; ++p) {
    const Brick& b = c.cavity[static_cast<std::size_t>(p)];
    float bx, by, bz;
    BRICK_POSITION(b[0], b[1], b[2], u, bx, by, bz);
    for (int di = -reach; di <= reach; ++di)
      for (int dj = -reach; dj <= reach; ++dj)
        for (int dk = -reach; dk <= reach; ++dk) {
          const int i = b[0] + di, j = b[1] + dj, k = b[2] + dk;
          // The boundary test comes first, because the grid may be read only at valid indices.
          if (!WITHIN_BOUNDARIES(i, j, k, NX, NY, NZ) || brick(i, j, k) != UNREACHED) continue;
          if (brick_dist({i, j, k}, u, bx, by, bz) > W) continue;
          // The zero offset passes too, so each brick is linked to itself. LINKER needs this link
          // to collect its start brick.
          links[static_cast<std::size_t>(p)].push_back(pos.at(key(i, j, k)));
        }
    std::sort(links[static_cast<std::size_t>(p)].begin(), links[static_cast<std::size_t>(p)].end());
  }
  CHAINLINKAGE(links, n, NMIN, c.ball);
  // Water positions: room for the water probe, judged by the cluster's
  // members r bricks away along the axes.
  for (std::size_t cl = 0; cl < c.ball.size(); ++cl) {
    c.water.emplace_back();
    std::vector<Brick> bricks;
    for (int m : c.ball[cl]) bricks.push_back(c.cavity[static_cast<std::size_t>(m)]);
    // Two copies are kept: bricks in walk order, which the water indices refer to, and a sorted
    // one for the binary search in WATER_SPACE.
    std::vector<Brick> sorted = bricks;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t q = 0; q < bricks.size(); ++q) {
      // q is a position within this cluster, not in the cavity list. Readers have to go through
      // ball to reach the brick.
      if (WATER_SPACE(bricks, sorted, static_cast<int>(q), u, W)) c.water[cl].push_back(static_cast<int>(q));
      ++c.clustered;
    }
    c.waters += static_cast<long long>(c.water[cl].size());
  }
  return c;
}

// The start brick is neither marked nor collected on entry; it is picked up through its link to
// itself. With links 0:{0,1}, 1:{0,1,2}, 2:{1,2} and start 0, members becomes 0, 1, 2. If
// everything linked to the start has been visited, members stays as it was.
void LINKER(const std::vector<std::vector<int>>& links, int node, std::vector<int>& members,
            std::vector<char>& visited) {
  // Depth-first pre-order with an explicit stack of (brick, next link to
  // scan): the first unvisited linked brick is entered at once, and the
  // scan resumes after it when the walk comes back.
  std::vector<std::pair<int, std::size_t>> stack(1, {node, 0});
  while (!stack.empty()) {
    auto& [at, next] = stack.back();
    const auto& l = links[static_cast<std::size_t>(at)];
    while (next < l.size() && visited[static_cast<std::size_t>(l[next])]) ++next;
    if (next == l.size()) {
      stack.pop_back();
      continue;
    }
    // The link is copied and next advanced before the push below. That push may move the stack's
    // storage, after which at and next no longer refer to anything valid.
    const int m = l[next++];
    visited[static_cast<std::size_t>(m)] = 1;
    members.push_back(m);
    stack.emplace_back(m, 0);
  }
}

void CHAINLINKAGE(const std::vector<std::vector<int>>& links, int n, int NMIN, std::vector<std::vector<int>>& ball) {
  ball.clear();
  // Shared by all starts, so a brick belongs to at most one cluster.
  std::vector<char> visited(static_cast<std::size_t>(n), 0);
  for (int s = 0; s < n; ++s) {
    std::vector<int> members;
    LINKER(links, s, members, visited);
    // A start brick taken by an earlier cluster collects nothing.
    if (members.empty() || static_cast<int>(members.size()) < NMIN) continue;
    // A cluster dropped for its size stays marked as visited, so its other bricks do not start it
    // again. The separate test for an empty list matters when NMIN is 0, where the size test alone
    // would keep it.
    ball.push_back(std::move(members));
  }
}

bool WATER_SPACE(std::span<const Brick> bricks, std::span<const Brick> sorted, int q, float u, float W) {
  // Probe distance in whole bricks, rounded down: u = 0.5 and W = 1.4 give 1.65 / 0.5 = 3.3, so 3.
  // With W below half a brick, such as 0.4 for u = 1, r is 0 and any member qualifies.
  const int r = static_cast<int>((0.5f * u + W) / u);
  if (r < 1) return true;
  const Brick& b = bricks[static_cast<std::size_t>(q)];
  int found = 0;
  for (int d = 0; d < 6; ++d) {
    // Only the brick exactly r steps away is looked up, not those between, and it must belong to
    // the same cluster.
    const Brick shifted = {b[0] + FX[d] * r, b[1] + FY[d] * r, b[2] + FZ[d] * r};
    found += std::binary_search(sorted.begin(), sorted.end(), shifted);
  }
  // One of the six directions may be missing.
  return found >= 5;
}

namespace {

// Block number 1 to 9 of an index along an axis of n bricks. For n = 90 the blocks are ten wide,
// so 9 gives 1 and 10 gives 2, while 90 would give 10 and is held at 9 to stay one character wide.
int block_digit(int i, int n) { return std::min(9, i / std::max(1, n / 9) + 1); }

std::string digits(int a, int b, int c) { return velk::fmt_I(a, 1) + velk::fmt_I(b, 1) + velk::fmt_I(c, 1); }

// Coordinates in F8.3, with fewer decimals where three do not fit (a model
// far from the origin, -1495.33): PDB columns 31-54 whatever the values,
// which cavity_file_fits has checked before the file was opened.
std::string xyz(float x, float y, float z) {
  return velk::fmt_F_fitting(x, 8, 3) + velk::fmt_F_fitting(y, 8, 3) + velk::fmt_F_fitting(z, 8, 3);
}

// True when every coordinate the cavity file can hold fits its eight
// columns, else message 830 and false.  The file holds the atoms and brick
// centres near them: a protein brick (and a surface brick, one of them)
// lies within an atom's radius of its centre, and closure and cavity
// bricks lie among protein bricks; rmax and two bricks more, and a margin
// for the rounding of single precision far from the origin, cover them all.
bool cavity_file_fits(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z,
                      float rmax, float u, std::string_view file) {
  const int n = static_cast<int>(x.size());
  if (!CHECK_ROUTINES::CHK_FIELDS_FIT({x, y, z}, n, 8, 3, file, "volume_cavity")) return false;
  std::vector<float> reach[6];
  for (int a = 0; a < n; ++a) {
    int k = 0;
    for (float v : {x[a], y[a], z[a]}) {
      // Example: for v = 100, rmax = 2 and u = 0.5, r is 3.0001 and both 96.9999 and 103.0001 have
      // to fit.
      const float r = rmax + 2.0f * u + 1.0e-6f * std::fabs(v);
      reach[k++].push_back(v - r);
      reach[k++].push_back(v + r);
    }
  }
  return CHECK_ROUTINES::CHK_FIELDS_FIT({reach[0], reach[1], reach[2], reach[3], reach[4], reach[5]}, n, 8, 3, file,
                                        "volume_cavity");
}

}  // namespace

// Measures the model in n * n * n trials, each with the atoms shifted by a fraction of a brick,
// and logs means and standard errors, which evens out the effect of where the grid happens to
// fall. Each trial fills the grid, flood-fills it, counts states and, on request, writes pictures
// and brick records.
void VOLUME_CAVITY(int LOGU, int CAVU, std::string_view CAVFIL, std::string_view WORDS, const Settings& s,
                   std::span<const float> X, std::span<const float> Y, std::span<const float> Z, int NATM,
                   std::span<const int> IRADTYP, std::span<const float> RADTAB, const AtomLabels& labels) {
  using velk::fmt_A;
  using velk::fmt_F;
  using velk::fmt_I;
  using velk::units::write_line;
  const float u = s.GRID_UNIT;
  const int n = s.NUMBER_OF_STEPS;
  // Written as a negated comparison so that a grid unit that is not a number is refused as well.
  if (!(u > 0.0f) || n < 1 || NATM < 1) {
    IO_ROUTINES::WRTMSG(967, "volume_cavity", {.I1 = n, .I2 = NATM, .R1 = u});
    return;
  }
  // A coordinate that is not finite gives a grid of no size.
  if (!CHECK_ROUTINES::CHK_XYZ_FINITE(X, Y, Z, NATM, "volume_cavity")) return;
  // Negative lengths make the closure and link tests meaningless.
  if (s.PROBE_RADIUS < 0 || s.SHORT_CUTOFF < 0 || s.LONG_CUTOFF < 0 || s.LINK < 0) {
    IO_ROUTINES::WRTMSG(968, "volume_cavity",
                        {.R1 = s.PROBE_RADIUS, .R2 = s.SHORT_CUTOFF, .R3 = s.LONG_CUTOFF, .R4 = s.LINK});
    return;
  }

  // 1. The words that ask for the cavity file.  It is opened once its
  // coordinates are known (after the orientation of step 3), so that one
  // that fits no form of its columns is refused before the file is touched.
  const bool sections = STRING_ROUTINES::STRGIN(WORDS, "CROSS-SECTIONS");
  const bool surf = STRING_ROUTINES::STRGIN(WORDS, "SURF");
  const bool inner = STRING_ROUTINES::STRGIN(WORDS, "INNER-CAVITY");
  bool file_open = false;

  // 2. Radii and the margin.
  const auto na = static_cast<std::size_t>(NATM);
  std::vector<float> R(na, 0.0f);
  float rmax = 0.0f;
  for (std::size_t a = 0; a < na; ++a) {
    // Radius types are 1-based. A type outside the table leaves the radius at 0, so the atom fills
    // no bricks but still counts for the extent of the model.
    const int t = IRADTYP[a];
    if (t >= 1 && static_cast<std::size_t>(t) <= RADTAB.size()) R[a] = s.RADII_FACTOR * RADTAB[static_cast<std::size_t>(t - 1)];
    rmax = std::max(rmax, R[a]);
  }
  const float margin = 2 * s.PROBE_RADIUS + rmax;

  // 3-4. Working copy, optionally oriented, and its neighbour lists.
  std::vector<float> x(X.begin(), X.begin() + NATM), y(Y.begin(), Y.begin() + NATM), z(Z.begin(), Z.begin() + NATM);
  if (s.ORIENT) ORIENT_MODEL_MODULE::ORIENT_MODEL(LOGU, x, y, z, NATM);
  const std::vector<float> x0 = x, y0 = y, z0 = z;  // the frame the file is written in
  if ((surf || inner) && !cavity_file_fits(x0, y0, z0, rmax, u, CAVFIL)) return;
  if (sections || surf || inner) {
    int ios = 0;
    bool compressed = false;
    IO_ROUTINES::OPENF4(CAVU, CAVFIL, "UNKNOWN", "SEQUENTIAL", "FORMATTED", 1, 1, ios, compressed);
    // If the file cannot be opened the trials still run and the log is still written; only the
    // output to CAVU is left out.
    file_open = ios == IO_ROUTINES::OPEN_OK;
  }
  // Built once for all trials: the trials only translate the model, which leaves distances
  // unchanged.
  const auto shortn = NEIGHBOURS(x, y, z, s.SHORT_CUTOFF);
  const auto longn = NEIGHBOURS(x, y, z, s.LONG_CUTOFF);

  const double N = static_cast<double>(n) * n * n;
  const float v = u * u * u;
  // Converts a volume into a brick count, rounding down: a minimum of 10 with u = 0.5 is 10 /
  // 0.125 = 80 bricks.
  const int NMIN = static_cast<int>(s.MIN_CLUSTER / v);
  double sp = 0, sp2 = 0, sc = 0, sc2 = 0;
  float se = 0, se2 = 0, sk = 0, sk2 = 0, ss = 0;
  Trial t;
  t.u = u;
  t.P = s.PROBE_RADIUS;
  t.shell = s.SHELL;
  t.shortn = &shortn;
  t.longn = &longn;
  VOLUME_MODULE::Stack stx, sty, stz;
  bool failed = false;
  for (int t1 = 1; t1 <= n && !failed; ++t1)
    for (int t2 = 1; t2 <= n && !failed; ++t2)
      for (int t3 = 1; t3 <= n && !failed; ++t3) {
        // 1-3. Placement and grid.
        const float ox = u * (static_cast<float>(t1 - 1) / n + 1.05f);
        // The offsets run from 1.05 u in steps of u / n. With n = 4 they are 1.05, 1.30, 1.55 and
        // 1.80 bricks, so a full brick is sampled without repeating a placement.
        const float oy = u * (static_cast<float>(t2 - 1) / n + 1.05f);
        const float oz = u * (static_cast<float>(t3 - 1) / n + 1.05f);
        // Taken anew in each trial, because the copy still carries the previous shift. Subtracting
        // the current minimum makes each placement independent of the one before.
        const float xmin = *std::min_element(x.begin(), x.end()), ymin = *std::min_element(y.begin(), y.end()),
                    zmin = *std::min_element(z.begin(), z.end());
        ALGEBRA_ROUTINES::TRANS1(x, y, z, NATM, margin + ox - xmin, margin + oy - ymin, margin + oz - zmin);
        const float xmax = *std::max_element(x.begin(), x.end()), ymax = *std::max_element(y.begin(), y.end()),
                    zmax = *std::max_element(z.begin(), z.end());
        // The same room is kept above the highest atom as below the lowest. For xmax = 20, margin
        // = 4.8, ox = 0.525 and u = 0.5 this is 25.325 / 0.5 + 1 = 51.65, so 51 bricks.
        t.NX = static_cast<int>((xmax + margin + ox) / u + 1.0f);
        t.NY = static_cast<int>((ymax + margin + oy) / u + 1.0f);
        t.NZ = static_cast<int>((zmax + margin + oz) / u + 1.0f);
        const int NX = t.NX, NY = t.NY, NZ = t.NZ;
        // 4. Arrays of the trial.
        if (!VOLUME_MODULE::CREATE_GRID(t.brick, NX, NY, NZ, stx, sty, stz)) {
          // The break leaves only the innermost loop; the flag is what ends the other two.
          failed = true;
          break;
        }
        try {
          // Zeroed faces mean neither open nor closed, so a brick whose faces are never taken
          // cannot pass as open in the surface records below.
          t.side.assign(t.brick.size(), Faces{});
          t.border.assign(na, {});
        } catch (const std::bad_alloc&) {
          IO_ROUTINES::WRTMSG(215, "volume", {.I1 = 2, .S1 = "brick_side"});
          failed = true;
          break;
        }
        // 5-6. Protein bricks with gap closure, then the fill.
        PROTEIN_BRICKS(t, x, y, z, R);
        // Counts list entries, closure bricks included, which is why the closure count is
        // subtracted where this number is printed.
        long long border_total = 0;
        for (const auto& l : t.border) border_total += static_cast<long long>(l.size());
        // Whatever is still UNREACHED after the fill is counted as cavity, so protein and closure
        // bricks must be in place before it; a gap closed later would not hold the fill back.
        VOLUME_MODULE::FLOOD_FILL(t.brick, NX, NY, NZ, stx, sty, stz);
        // 7. Pictures.
        if (file_open && sections) VOLUME_MODULE::WRITE_PICTURES(CAVU, t.brick, NX, NY, NZ, t1, t2, t3);
        // 8. Counts.
        long long cavity = 0, empty = 0, protein = 0, closure = 0;
        // Each comparison adds 0 or 1. The four classes are meant to cover each brick exactly
        // once, and the sum is compared with the grid size below. A mismatch is reported and the
        // trial goes on.
        for (std::size_t b = 0; b < t.brick.size(); ++b) {
          const std::int8_t st = t.brick.data()[b];
          cavity += st == UNREACHED;
          empty += st >= 0 && st <= 5;
          protein += st == PROTEIN;
          closure += st == CLOSURE_BRICK;
        }
        const long long total = static_cast<long long>(NX) * NY * NZ;
        if (cavity + empty + protein + closure != total) {
          write_line(LOGU, "volume___E> Internal error. Sum of cavity, occupied and empty bricks is not");
          write_line(LOGU, "            equal to the number of all bricks: " + fmt_F(cavity, 10, 2) +
                               fmt_F(protein, 10, 2) + fmt_F(empty, 10, 2) + fmt_F(closure, 10, 2) + fmt_F(total, 10, 2));
        }
        // 9. Clusters and water positions.
        Clusters cl;
        // Without INNER-CAVITY the result stays empty, so the cluster and water counts print as 0.
        if (inner) cl = CLUSTER_CAVITIES(t.brick, NX, NY, NZ, u, s.LINK, NMIN);
        // 10. Model block and records, in the frame of the copy as handed in.
        long long nS = 0, nB = 0, nE = 0, nX = 0;
        if (file_open && (surf || inner)) {
          // Total shift of the copy since x0, read off the first atom, as all atoms move alike.
          // Subtracting it puts the brick centres of all trials in the same frame as the atom
          // records.
          const float tx = x[0] - x0[0], ty = y[0] - y0[0], tz = z[0] - z0[0];
          auto centre = [&](int i, int j, int k) {
            float bx, by, bz;
            BRICK_POSITION(i, j, k, u, bx, by, bz);
            return xyz(bx - tx, by - ty, bz - tz);
          };
          const long long nclusters = static_cast<long long>(cl.ball.size());
          const std::string L = "REMARK: volume_c__> ";
          write_line(CAVU, "MODEL    " + fmt_I(static_cast<long long>(N), 10));
          write_line(CAVU, L + "RADII_FACTOR                                : " + fmt_F(s.RADII_FACTOR, 10, 3));
          write_line(CAVU, L + "PROBE_RADIUS                                : " + fmt_F(s.PROBE_RADIUS, 10, 3));
          write_line(CAVU, L + "CUT-OFF (short/long range)                  : " + fmt_F(s.SHORT_CUTOFF, 10, 3) +
                               fmt_F(s.LONG_CUTOFF, 10, 3));
          write_line(CAVU, L + "GRID_UNIT (ie, brick size) [A]              : " + fmt_F(u, 10, 3));
          write_line(CAVU, L + "NUMBER_OF_STEPS                             : " + fmt_I(n, 10));
          write_line(CAVU, L + "Number of grid units                        : " + fmt_I(NX, 10) + fmt_I(NY, 10) + fmt_I(NZ, 10));
          write_line(CAVU, L + "Entire grid size                            : " + fmt_F(NX * u, 10, 2) +
                               fmt_F(NY * u, 10, 2) + fmt_F(NZ * u, 10, 2));
          write_line(CAVU, L + "Number of trials                            : " + fmt_I(static_cast<long long>(N), 10));
          write_line(CAVU, L + "Average num. of protein bricks              : " + velk::fmt_F_wide(protein, 10, 2));
          write_line(CAVU, L + "Average num. of cavity bricks      (Chain I): " + velk::fmt_F_wide(cavity, 10, 2));
          write_line(CAVU, L + "Average of border-surface bricks   (Chain S): " + velk::fmt_F_wide(border_total - closure, 10, 2));
          write_line(CAVU, L + "Average of excluded-surface bricks (Chain E): " + velk::fmt_F_wide(closure, 10, 2));
          write_line(CAVU, L + "Av.num. of cavity bricks clustered (Chain J): " + fmt_I(cl.clustered, 10));
          write_line(CAVU, L + "Av.num. of intra-water positions   (Chain W): " + fmt_I(cl.waters, 10));
          write_line(CAVU, L + "Average num. of clusters of cavities        : " + fmt_I(nclusters, 10));
          // Percentages are relative to the protein bricks; the floor of 1 avoids dividing by zero
          // when no brick was filled.
          const double per = 100.0 / std::max<double>(static_cast<double>(protein), 1.0);
          write_line(CAVU, L + "Cavity volume                               : " + velk::fmt_F_wide(v * cavity, 10, 4));
          write_line(CAVU, L + "Volume of clustered internal cavities       : " + velk::fmt_F_wide(v * cl.clustered, 10, 4));
          write_line(CAVU, L + "Volume of intra-water internal cavities     : " + velk::fmt_F_wide(v * cl.waters, 10, 4));
          write_line(CAVU, L + "Relative cavity volume                      : " + velk::fmt_F_wide(per * cavity, 10, 4) + " %");
          write_line(CAVU, L + "Excluded volume                             : " + velk::fmt_F_wide(v * (cavity + closure), 10, 4));
          write_line(CAVU, L + "Relative excluded volume                    : " + velk::fmt_F_wide(per * (cavity + closure), 10, 4) + " %");
          write_line(CAVU, L + "Protein volume                              : " + velk::fmt_F_wide(v * protein, 10, 4));
          for (std::size_t a = 0; a < na; ++a) {
            // The label lists may be shorter than the atom list, and missing names are written as
            // blanks.
            const std::string_view name = a < labels.ATMNAM.size() ? labels.ATMNAM[a] : "";
            const std::string_view res = a < labels.RESNAM.size() ? labels.RESNAM[a].substr(0, 3) : "";
            const std::string_view num = a < labels.RESNUM.size() ? labels.RESNUM[a] : "";
            write_line(CAVU, "ATOM  " + velk::fmt_hybrid36(static_cast<long long>(a + 1), 5) + " " + fmt_A(name, 4) + " " +
                                 fmt_A(res, 3) + " P" + fmt_A(num, 5) + "   " + xyz(x0[a], y0[a], z0[a]));
          }
          // The serial is supplied by the caller, which numbers each chain from 1.
          auto brick_record = [&](long long serial, std::string_view group, char chain, const std::string& dg, int i,
                                  int j, int k) {
            write_line(CAVU, "ATOM  " + velk::fmt_hybrid36(serial, 5) + "  CA  " + fmt_A(group, 3) + " " + std::string(1, chain) +
                                 " " + dg + "    " + centre(i, j, k));
          };
          // True when one of the six face neighbours is a cavity brick. It is meaningful only
          // after the flood fill.
          auto cavity_near = [&](int i, int j, int k) {
            for (int d = 0; d < 6; ++d) {
              const int a = i + FX[d], b = j + FY[d], c = k + FZ[d];
              if (WITHIN_BOUNDARIES(a, b, c, NX, NY, NZ) && t.brick(a, b, c) == UNREACHED) return true;
            }
            return false;
          };
          if (surf) {
            // Thins the surface records on fine grids to about one per 0.5 along each axis: u =
            // 0.2 gives every second brick, u = 1 every brick.
            const int step = std::max(1, static_cast<int>(0.5f / u));
            // Block width for the nine blocks per axis. For NX = 90 and step 1 it is 11, and 9 *
            // 11 = 99 covers the whole axis. With a larger step the blocks are wider and the last
            // ones may start beyond NX and stay empty.
            const int BX = std::max(1, NX / 9 * step + 1), BY = std::max(1, NY / 9 * step + 1),
                      BZ = std::max(1, NZ / 9 * step + 1);
            for (int a = 1; a <= 9; ++a)
              for (int b = 1; b <= 9; ++b)
                for (int c = 1; c <= 9; ++c)
                  for (int i = 1 + (a - 1) * BX; i <= std::min(a * BX, NX); i += step)
                    for (int j = 1 + (b - 1) * BY; j <= std::min(b * BY, NY); j += step)
                      for (int k = 1 + (c - 1) * BZ; k <= std::min(c * BZ, NZ); k += step) {
                        const std::int8_t st = t.brick(i, j, k);
                        const Faces& f = t.side[t.at(i, j, k)];
                        const bool open = std::any_of(f.begin(), f.end(), [](std::int8_t e) { return e == 1; });
                        if (st == PROTEIN && open) {
                          // Bricks next to a cavity go to their own chain, B for protein and X for
                          // closure; the rest go to S and E.
                          if (cavity_near(i, j, k)) brick_record(++nB, "SRI", 'B', digits(a, b, c), i, j, k);
                          else brick_record(++nS, "SRF", 'S', digits(a, b, c), i, j, k);
                        } else if (st == CLOSURE_BRICK) {
                          if (cavity_near(i, j, k)) brick_record(++nX, "EXI", 'X', digits(a, b, c), i, j, k);
                          else brick_record(++nE, "EXC", 'E', digits(a, b, c), i, j, k);
                        }
                      }
          }
          if (inner) {
            auto grid_digits = [&](const Brick& b) {
              return digits(block_digit(b[0], NX), block_digit(b[1], NY), block_digit(b[2], NZ));
            };
            for (std::size_t p = 0; p < cl.cavity.size(); ++p) {
              const Brick& b = cl.cavity[p];
              brick_record(static_cast<long long>(p + 1), "CAV", 'I', grid_digits(b), b[0], b[1], b[2]);
            }
            long long nJ = 0, nW = 0;
            auto member_record = [&](long long serial, std::string_view name, char chain, std::size_t c, const Brick& b) {
              write_line(CAVU, "ATOM  " + velk::fmt_hybrid36(serial, 5) + " " + std::string(name) + " " + grid_digits(b) + " " +
                                   std::string(1, chain) + fmt_I(static_cast<long long>(c + 1), 4) + "    " +
                                   centre(b[0], b[1], b[2]));
            };
            for (std::size_t c = 0; c < cl.ball.size(); ++c) {
              for (int m : cl.ball[c]) member_record(++nJ, " CAV", 'J', c, cl.cavity[static_cast<std::size_t>(m)]);
              for (int q : cl.water[c])
                member_record(++nW, " CAW", 'W', c,
                              cl.cavity[static_cast<std::size_t>(cl.ball[c][static_cast<std::size_t>(q)])]);
            }
          }
        }
        // 11. Accumulators.
        sp += static_cast<double>(protein);
        sp2 += static_cast<double>(protein) * static_cast<double>(protein);
        sc += static_cast<double>(cavity);
        sc2 += static_cast<double>(cavity) * static_cast<double>(cavity);
        se += static_cast<float>(closure);
        se2 += static_cast<float>(closure) * static_cast<float>(closure);
        ss += static_cast<float>(nS + nE);
        if (inner) {
          sk += static_cast<float>(cl.clustered);
          sk2 += static_cast<float>(cl.clustered) * static_cast<float>(cl.clustered);
        }
      }
  if (file_open) velk::units::close(CAVU);
  // After a failure the sums cover only some of the trials while N counts all of them, so no means
  // are printed.
  if (failed) return;

  // 8. Means and standard errors; a negative variance from rounding is 0.
  auto stderr_of = [N](double sum, double sum2) {
    // Standard error of the mean from the sum and the sum of squares. With N = 8, a sum of 40 and
    // squares of 208, the mean is 5, the variance 26 - 25 = 1 and the result sqrt(1 / 8), about
    // 0.354. A single trial gives 0.
    const double m = sum / N;
    return std::sqrt(std::max(0.0, (sum2 / N - m * m) / N));
  };
  const double mp = sp / N, mc = sc / N, me = se / N, mk = sk / N, ms = ss / N;
  const double ep = stderr_of(sp, sp2), ec = stderr_of(sc, sc2), ee = stderr_of(se, se2), ek = stderr_of(sk, sk2);
  const double per = 100.0 / std::max(mp, 1.0);
  const std::string L = "volume_c__> ";
  write_line(LOGU, "");
  write_line(LOGU, L + "RADII_FACTOR                           : " + fmt_F(s.RADII_FACTOR, 10, 3));
  write_line(LOGU, L + "PROBE_RADIUS                           : " + fmt_F(s.PROBE_RADIUS, 10, 3));
  write_line(LOGU, L + "CUT-OFF (short/long range)             : " + fmt_F(s.SHORT_CUTOFF, 10, 3) + fmt_F(s.LONG_CUTOFF, 10, 3));
  write_line(LOGU, L + "GRID_UNIT (ie, brick size) [A]         : " + fmt_F(u, 10, 3));
  write_line(LOGU, L + "NUMBER_OF_STEPS                        : " + fmt_I(n, 10));
  // The grid size can differ between placements; these numbers are those of the last trial.
  write_line(LOGU, L + "Number of grid units                   : " + fmt_I(t.NX, 10) + fmt_I(t.NY, 10) + fmt_I(t.NZ, 10));
  write_line(LOGU, L + "Entire grid size                       : " + fmt_F(t.NX * u, 10, 2) + fmt_F(t.NY * u, 10, 2) +
                       fmt_F(t.NZ * u, 10, 2));
  write_line(LOGU, L + "Number of trials                       : " + fmt_I(static_cast<long long>(N), 10));
  write_line(LOGU, L + "Average num. of protein bricks         : " + fmt_F(mp, 10, 2));
  write_line(LOGU, L + "Average num. of cavity bricks          : " + fmt_F(mc, 10, 2));
  write_line(LOGU, L + "Average num. of int.cavity bricks      : " + fmt_F(mk, 10, 2));
  write_line(LOGU, L + "Average of border-surface bricks       : " + fmt_F(ms, 10, 2));
  write_line(LOGU, L + "Average of excluded-surface bricks     : " + fmt_F(me, 10, 2));
  write_line(LOGU, L + "Cavity volume, std.err. [A^3]          : " + fmt_F(mc * v, 10, 4) + fmt_F(ec * v, 10, 4));
  write_line(LOGU, L + "Clustered Cavity volume, std.err. [A^3]: " + fmt_F(mk * v, 10, 4) + fmt_F(ek * v, 10, 4));
  write_line(LOGU, L + "Relative cavity volume                 : " + fmt_F(per * mc, 10, 4) + " %");
  write_line(LOGU, L + "Excluded volume, std.err. [A^3]        : " + fmt_F((mc + me) * v, 10, 4) +
                       fmt_F((ec + ee) * v, 10, 4));
  write_line(LOGU, L + "Relative excluded volume               : " + fmt_F(per * (mc + me), 10, 4) + " %");
  write_line(LOGU, L + "Protein volume, std.err. [A^3]         : " + fmt_F(mp * v, 10, 4) + fmt_F(ep * v, 10, 4));
}

}  // namespace VOLUME_CAVITY_MODULE

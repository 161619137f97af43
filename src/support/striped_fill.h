// Local alignment scores in 16-bit vector lanes: one query's scores by
// sequence type striped once over the lanes (lane r of segment k holds
// query row r s + k + 1 of s = ceil(n / W) segments), then each sequence
// filled one column at a time with saturating arithmetic, the vertical gap
// state carried across lanes by correction sweeps that stop as soon as it
// can no longer raise a cell.  Only the best cell value is kept.
//
// The instruction set is chosen when the program runs: AVX-512BW (32 lanes),
// AVX2 (16) or SSE2 (8), the widest the processor has and the instruction
// set chosen for the numerical kernels allows (support/instruction_sets.h,
// VELK_ISA); other processors get no lanes (lanes() is 0) and keep to
// their callers' plain fills.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velk::striped {

// Lanes of the instruction set in use: 32, 16, 8, or 0 for none.
int lanes();
// Keeps to at most w lanes (0: none) until called with a negative w, which
// restores the processor's widest.  For tests of every instruction set.
void limit_lanes(int w);

// One query striped for the lanes in use when it is built.  The recurrence,
// values growing with similarity (H >= 0 inside, E along the sequence, F
// along the query, a gap of length L adding open + L ext):
//   E(i, j) = max(E(i, j-1) + ext, H(i, j-1) + open + ext)
//   F(i, j) = max(F(i-1, j) + ext, H(i-1, j) + open + ext)
//   H(i, j) = max(0, H(i-1, j-1) + score(i, t_j), E(i, j), F(i, j))
// with H(i, 0) = H(0, j) = 0, or when the borders are charged
// H(0, 0) = 0, H(i, 0) = open + i ext, H(0, j) = open + j ext.  Gap states
// of the borders are below 0 and never matter.
class Profile16 {
 public:
  Profile16() = default;
  // rows((t * n) + i - 1): the score of query row i against sequence type t
  // (0..ntypes; type 0 stands for every type outside 1..ntypes).  Unusable
  // (usable() false) without lanes, with an empty query, or when a score,
  // open or ext lies outside -8000..8000 or open or ext is above 0.
  Profile16(int n, int ntypes, std::span<const std::int16_t> rows, int open, int ext, bool charged);

  bool usable() const { return W_ > 0; }
  int length() const { return n_; }
  // The best cell value (0 when none is above 0), or -1 when a value may
  // have left the 16-bit range.
  int best(std::span<const int> seq) const;
  // best() of many sequences held in one array of residue types: sequence
  // k is res[start[k]] .. res[start[k] + length[k] - 1], its value goes to
  // out[k].  With 32 lanes and at most 32 sequence types, each lane fills
  // a sequence of its own, one residue of it per step, the query running
  // down the lanes, and takes the next sequence when its own ends: no
  // correction sweeps, every lane busy.  Otherwise best() of each.
  void best_many(std::span<const std::int8_t> res, std::span<const std::size_t> start, std::span<const int> length,
                 std::span<int> out) const;

 private:
  int n_ = 0, ntypes_ = 0, W_ = 0, seg_ = 0, open_ = 0, ext_ = 0, limit_ = 0;
  bool charged_ = false;
  // (ntypes + 1) profiles of W x seg from element at_ of store_, aligned
  // to 64 bytes there when built; a copy may lose the alignment, so the
  // fills load without assuming it.
  std::vector<std::int16_t> store_;
  std::size_t at_ = 0;
  // For the lanes that each fill a sequence: row i's scores by type at
  // elements (i - 1) 32 + t, aligned like store_ (empty when unused).
  std::vector<std::int16_t> bytype_;
  std::size_t bytype_at_ = 0;
};

}  // namespace velk::striped

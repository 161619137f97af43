// Score-and-identity scan of the affine-gap core: for one query block and
// many chains whose pair scores come from a residue-residue table, the total
// that ALIGN_LINGP gives and the number of identical residue pairs on the
// path its traceback would follow, without the pair score matrix or the
// trace matrix.  The query's scores by residue type are built once (a query
// profile, striped over the vector lanes); each scan then fills one column
// of the chain at a time in linear memory.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/farray.h"
#include "support/striped_fill.h"

namespace COMPARE_ROUTINES {

struct LingpScan {
  float score = 0.0f;   // SCORE of ALIGN_LINGP
  int nid = 0;          // identical types at the aligned pairs of its path
  bool narrow = false;  // the 16-bit fill gave the result
};

// One query prepared for scans.  Pair (i, k) scores table(query(i),
// chain(k)), 0 when either type is outside 1..ntypes; GO, GE, S, OVERHANG,
// LOCAL and MATRIX_OFFSET mean what they mean to ALIGN_LINGP (a negative
// overhang counts as 0).
class LingpQuery {
 public:
  LingpQuery(const velk::FArray<float, 2>& table, int ntypes, std::span<const int> query, float GO, float GE, float S,
             int OVERHANG, bool LOCAL, float MATRIX_OFFSET);

  int length() const { return n_; }
  // True when every pair score and gap value is a small integer, so that
  // the 16-bit fill gives the float fill's totals exactly until a total
  // leaves its range.
  bool narrow() const { return narrow_; }

 private:
  friend struct LingpScanner;
  friend struct LingpScan lingp_scan(const LingpQuery& q, std::span<const int> chain, bool count, bool allow_narrow,
                                     bool messages);
  int n_ = 0, seg8_ = 0, seg16_ = 0, ntypes_ = 0, oh_ = 0, overhang_ = 0;
  bool local_ = false, narrow_ = false;
  float sense_ = -1.0f, sgo_ = 0.0f, sge_ = 0.0f, goe_ = 0.0f, offset_ = 0.0f;
  int big16_ = 0, lim16_ = 0;
  std::vector<int> query_;
  // (ntypes + 1) profiles, type 0 covering every type outside the
  // table; each striped over 8 float lanes and, when narrow, 16 int16 lanes.
  std::vector<float> prof8_, bcol8_, padlo8_;
  std::vector<std::int16_t> prof16_, bcol16_, padlo16_, padhi16_, qt16_;
  std::vector<int> qt8_;
  // The score-only local fill in saturating 16-bit lanes, when the scores
  // are small integers and no gap opens cheaper than it extends.
  velk::striped::Profile16 local16_;
};

// The scan of one chain of residue types.  Issues the messages ALIGN_LINGP
// issues for the same call (980 for a local alignment with an overhang, 251
// when a local alignment finds no positive total; none with messages
// false).  count false leaves the identity count 0 (a faster fill: for a
// local alignment with small integer scores, the saturating 16-bit lanes);
// allow_narrow false forces the float fill.
LingpScan lingp_scan(const LingpQuery& q, std::span<const int> chain, bool count = true, bool allow_narrow = true,
                     bool messages = true);

}  // namespace COMPARE_ROUTINES

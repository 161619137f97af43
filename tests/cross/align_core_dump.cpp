// Runs the affine-gap core on a score matrix read from standard input and
// prints the total and the alignment, for the cross-checks against EMBOSS.
//   input:  GO GE LOCAL(0|1) N1 N2, then N1 x N2 scores by columns
//   output: "score <total>", then one line "<block-1 residue> <block-2
//           residue>" per alignment position (0 for a gap)
#include <cstdio>
#include <iostream>
#include <vector>

#include "routines/compare_routines_dp.h"

int main() {
  float go = 0.0f, ge = 0.0f;
  int local = 0, n1 = 0, n2 = 0;
  if (!(std::cin >> go >> ge >> local >> n1 >> n2) || n1 < 0 || n2 < 0) return 2;
  std::vector<float> m(static_cast<size_t>(n1) * n2);
  for (float& x : m)
    if (!(std::cin >> x)) return 2;
  const int cap = n1 + n2 + 2;
  std::vector<int> ia(cap), ib(cap);
  int naln = 0, oh = 0;
  float score = 0.0f;
  COMPARE_ROUTINES::ALIGN_LINGP(m, n1, n2, go, ge, score, ia, ib, naln, cap, 99999, -1.0f, oh, local != 0, 0.0f, 1,
                                0.0f, true);
  std::printf("score %.4f\n", score);
  for (int p = 0; p < naln; ++p) std::printf("%d %d\n", ia[p], ib[p]);
  return 0;
}

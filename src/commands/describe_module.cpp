// Structure description: the disulfide bridges of one structure.
#include "commands/describe_module.h"

#include <algorithm>

#include "routines/algebra_routines.h"
#include "routines/io_routines.h"

namespace DESCRIBE_MODULE {

void FNDSS(std::span<int> ISS, int mss, int& nss, int n, int natm, std::span<const int> sulfur,
           std::span<const float> X, std::span<const float> Y, std::span<const float> Z, float cutoff) {
  nss = 0;
  mss = std::min(mss, static_cast<int>(ISS.size() / 2));
  n = std::min(n, static_cast<int>(sulfur.size()));
  natm = std::min({natm, static_cast<int>(X.size()), static_cast<int>(Y.size()), static_cast<int>(Z.size())});
  auto usable = [&](int a) {
    if (a > natm) {
      IO_ROUTINES::WRTMSG(299, "fndss", {.I1 = a, .I2 = natm});
      return false;
    }
    const std::size_t k = static_cast<std::size_t>(a - 1);
    return !ALGEBRA_ROUTINES::UNDEFINED_R(X[k]) && !ALGEBRA_ROUTINES::UNDEFINED_R(Y[k]) &&
           !ALGEBRA_ROUTINES::UNDEFINED_R(Z[k]);
  };
  bool full = false;
  for (int i = 1; i < n; ++i) {
    const int a = sulfur[static_cast<std::size_t>(i - 1)];
    if (a <= 0 || !usable(a)) continue;
    for (int j = i + 1; j <= n; ++j) {
      const int b = sulfur[static_cast<std::size_t>(j - 1)];
      if (b <= 0) continue;
      if (!usable(b)) continue;
      const std::size_t ka = static_cast<std::size_t>(a - 1), kb = static_cast<std::size_t>(b - 1);
      if (ALGEBRA_ROUTINES::DIST1(X[ka], Y[ka], Z[ka], X[kb], Y[kb], Z[kb]) >= cutoff) continue;
      if (nss >= mss) {
        if (!full) IO_ROUTINES::WRTMSG(223, "fndss", {.I1 = nss + 1, .I2 = mss, .S1 = "MSS"});
        full = true;
        continue;
      }
      ++nss;
      ISS[static_cast<std::size_t>(2 * (nss - 1))] = i;
      ISS[static_cast<std::size_t>(2 * (nss - 1) + 1)] = j;
    }
  }
}

}  // namespace DESCRIBE_MODULE

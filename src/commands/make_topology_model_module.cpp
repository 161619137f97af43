// Topology models: the residue topology library reduced in place to the
// atoms that one model of the topology model library keeps.
#include "commands/make_topology_model_module.h"

#include <cmath>

#include "definitions/charmm_constants.h"
#include "definitions/residues_constants.h"
#include "definitions/topol_common.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace MAKE_TOPOLOGY_MODEL_MODULE {

namespace {

// The atom name of a reference, without its residue prefix ("2:SG" -> "SG",
// "-C" -> "C", "*CA" -> "CA"), as a 7-character field.
std::string bare_name(std::string_view ref) {
  std::string name(7, ' ');
  int k = 0, shift = 0;
  ATOM_RESIDUE_ROUTINES::ATMPARSE2(velk::fit(ref, 7), name, k, shift);
  return name;
}

}  // namespace

bool BNDIN(const std::vector<std::string>& kept, std::span<const std::string> entry,
           const std::vector<std::string>& kept1, bool patch) {
  for (const std::string& ref : entry) {
    const std::string name = bare_name(ref);
    if (STRING_ROUTINES::IFINDWORD(name, kept, static_cast<int>(kept.size())) > 0) continue;
    if (patch && STRING_ROUTINES::IFINDWORD(name, kept1, static_cast<int>(kept1.size())) > 0) continue;
    return false;
  }
  return true;
}

void RMBND(velk::FArray<std::string, 3>& list, int k, int& N, int t, const std::vector<std::string>& kept,
           const std::vector<std::string>& kept1, bool patch, std::vector<int>& kept_at) {
  kept_at.clear();
  std::vector<std::string> entry(static_cast<std::size_t>(k));
  for (int i = 1; i <= N; ++i) {
    for (int j = 1; j <= k; ++j) entry[static_cast<std::size_t>(j - 1)] = list(j, i, t);
    if (!BNDIN(kept, entry, kept1, patch)) continue;
    kept_at.push_back(i);
    const int n = static_cast<int>(kept_at.size());
    for (int j = 1; j <= k; ++j) list(j, n, t) = entry[static_cast<std::size_t>(j - 1)];
  }
  N = static_cast<int>(kept_at.size());
}

void MAKE_TOPOLOGY_MODEL(int M, int NRESRT) {
  using namespace TOPOL_COMMON;
  constexpr std::string_view tag = "make_topology_model";
  IO_ROUTINES::WRTMSG(521, tag, {.I1 = M});
  // The models table has no entries beyond its limit.
  if (M < 1 || M > CHARMM_CONSTANTS::MAXMOD) return;

  std::vector<std::string> kept, kept1;
  std::vector<int> kept_at;
  for (int t = 1; t <= std::min(NRESRT, RESIDUES_CONSTANTS::MRESTYP); ++t) {
    // Atoms: the kept ones move up in order.
    int n = 0;
    for (int i = 1; i <= NATMRT(t); ++i) {
      if (velk::eq_trim(ATMMOD(i, t, M), "####")) continue;
      ++n;
      ATIUPRT(n, t) = ATIUPRT(i, t);
      ATRESRT(n, t) = ATRESRT(i, t);
      ACRESRT(n, t) = ACRESRT(i, t);
    }
    NATMRT(t) = n;

    // Charges: each kept charge moves in proportion to its absolute value
    // so that they add up to the residue's total charge.
    float sum = 0.0f, abs_sum = 0.0f;
    for (int i = 1; i <= n; ++i) {
      sum += ACRESRT(i, t);
      abs_sum += std::fabs(ACRESRT(i, t));
    }
    if (abs_sum > 1e-6f) {
      const float f = (TCHGRT(t) - sum) / abs_sum;
      float new_sum = 0.0f;
      for (int i = 1; i <= n; ++i) {
        ACRESRT(i, t) += std::fabs(ACRESRT(i, t)) * f;
        new_sum += ACRESRT(i, t);
      }
      if (std::fabs(new_sum - TCHGRT(t)) > 1e-4f)
        IO_ROUTINES::WRTMSG(520, tag, {.I1 = t, .R1 = new_sum, .R2 = TCHGRT(t)});
    }

    // Kept names of the residue; those of type 1 serve every patch.
    kept.clear();
    for (int i = 1; i <= n; ++i) kept.push_back(bare_name(ATIUPRT(i, t)));
    if (t == 1) kept1 = kept;

    // Lists: an entry stays when all its atoms stay.
    const bool patch = PATCHR(t);
    RMBND(BNDRT, 2, NBNDRT(t), t, kept, kept1, patch, kept_at);
    RMBND(ANGRT, 3, NANGRT(t), t, kept, kept1, patch, kept_at);
    RMBND(DIHRT, 4, NDIHRT(t), t, kept, kept1, patch, kept_at);
    RMBND(IMPRT, 4, NIMPRT(t), t, kept, kept1, patch, kept_at);
    RMBND(DELBRT, 2, NDELBRT(t), t, kept, kept1, patch, kept_at);
    RMBND(DELGRT, 3, NDELGRT(t), t, kept, kept1, patch, kept_at);
    RMBND(DELDRT, 4, NDELDRT(t), t, kept, kept1, patch, kept_at);
    RMBND(DELIRT, 4, NDELIRT(t), t, kept, kept1, patch, kept_at);
    RMBND(ICART, 4, NICRT(t), t, kept, kept1, patch, kept_at);
    for (int e = 1; e <= NICRT(t); ++e)
      for (int v = 1; v <= 5; ++v) RICRT(v, e, t) = RICRT(v, kept_at[static_cast<std::size_t>(e - 1)], t);
  }
}

}  // namespace MAKE_TOPOLOGY_MODEL_MODULE

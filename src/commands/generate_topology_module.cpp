// Topology generation of the model from the target sequence of the
// current alignment, and the disulfide patch commands.
#include "commands/generate_topology_module.h"

#include <algorithm>
#include <vector>

#include "commands/describe_module.h"
#include "definitions/align_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/residues_common.h"
#include "definitions/residues_constants.h"
#include "definitions/topol_common.h"
#include "definitions/types.h"
#include "routines/atom_residue_routines.h"
#include "routines/dihedral_routines.h"
#include "routines/getdata_routines.h"
#include "routines/io_routines.h"
#include "routines/patch_module.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace {

namespace M = MODEL_COMMON;
namespace AL = ALIGN_COMMON;

// "DISU" patches of the pairs, then the report and the dihedral table.
void patch_pairs(int log_unit, const std::vector<std::pair<int, int>>& pairs, int radii_set, std::string_view tag) {
  for (const auto& [a, b] : pairs) {
    const int list[2] = {a, b};
    PATCH_MODULE::PATCH(log_unit, list, "DISU", radii_set);
  }
  if (M::NSS >= 1) IO_ROUTINES::WRTMSG(522, tag, {.I1 = M::NSS});
  PATCH_MODULE::index_dihedrals();
}

}  // namespace

namespace GENERATE_TOPOLOGY_MODULE {

void GENERATE_TOPOLOGY(int structure_unit, int log_unit, const Keywords& kw) {
  // 1. An alignment is needed.
  if (AL::NOALN) {
    IO_ROUTINES::WRTMSG(654, "gener");
    return;
  }
  // 2. The target entry: the last code holding the target code as a word.
  const int n = static_cast<int>(kw.codes.size());
  const int e = n > 0 ? STRING_ROUTINES::IFIND6WORD(velk::trimmed(kw.target), kw.codes, n) : 0;
  if (e < 1 || e > AL::NRESN.extent()) {
    IO_ROUTINES::WRTMSG(593, "gener", {.S1 = velk::trimmed(kw.target)});
    return;
  }
  // A letter of no residue type, or of a type whose library entry has no
  // atoms (X, B, Z, U with the library as shipped), would give a residue
  // without atoms: the job would go on to write a model that is not the
  // target, with a gap in its chain.  A block residue takes its atoms from
  // the templates.  Without a library (message 589 let pass) nothing can be
  // told apart, and the empty model is reported after generation.
  for (int r = 1; r <= AL::NRESN(e); ++r) {
    const int t = AL::IRESTYPN(r, e);
    const bool modelled = t >= 1 && (t == RESIDUES_COMMON::IBLKTYP || TOPOL_COMMON::NRESRT == 0 ||
                                     (t <= TOPOL_COMMON::NATMRT.extent() && TOPOL_COMMON::NATMRT(t) > 0));
    if (modelled) continue;
    const int p = r <= AL::INVALN.extent(1) ? AL::INVALN(r, e) : 0;
    const std::string code = p >= 1 && p <= AL::CALN.extent(1) ? AL::CALN(p, e) : std::string(" ");
    if (t < 1)
      IO_ROUTINES::WRTMSG(702, "gener", {.I1 = e, .I2 = r, .I3 = p, .S1 = code});
    else
      IO_ROUTINES::WRTMSG(795, "gener", {.I1 = e, .I2 = r, .I3 = p, .S1 = code, .S2 = ATOM_RESIDUE_ROUTINES::INT2STR(t)});
    return;
  }
  // 3. Templates, when the target has block residues.
  std::vector<int> templates;
  bool block = false;
  for (int r = 1; r <= AL::NRESN(e); ++r)
    block = block || (RESIDUES_COMMON::IBLKTYP > 0 && AL::IRESTYPN(r, e) == RESIDUES_COMMON::IBLKTYP);
  if (block) {
    if (n < 2) IO_ROUTINES::WRTMSG(477, "gener", {.I1 = n});
    if (e != n) IO_ROUTINES::WRTMSG(478, "gener");
    for (int k = 1; k < n; ++k) templates.push_back(k);
    GETDATA_ROUTINES::read_structures_of_state(structure_unit, n - 1, kw.atom_files, kw.directories);
  }
  // 4. One model segment per segment of the target.
  for (int s = 1; s <= std::min(AL::NSEGMN(e), MOST_CONSTANTS::MAXSEG); ++s) {
    const int r1 = AL::IRESS1N(s, e), r2 = AL::IRESS2N(s, e);
    std::vector<std::string> names;
    for (int r = r1; r <= r2; ++r) {
      const int t = AL::IRESTYPN(r, e);
      if (t >= 1 && t <= TOPOL_COMMON::PATCHR.extent() && TOPOL_COMMON::PATCHR(t))
        IO_ROUTINES::WRTMSG(479, "gener", {.I1 = t, .I2 = e});
      names.push_back(ATOM_RESIDUE_ROUTINES::INT2CRM(t));
    }
    const bool append = s > 1 || kw.append;
    PATCH_MODULE::GENSEG(log_unit, append, kw.patch_default, templates, e, static_cast<int>(names.size()), names,
                         kw.radii_set);
  }
  // 5. The last atom of every segment.
  auto c = [](auto& a) { return std::span<const int>(a.data(), a.size()); };
  ATOM_RESIDUE_ROUTINES::NEWIATMS2(c(M::IRESS2), M::NSEGM, c(M::IATMR1), M::NRES, M::NATM, all(M::IATMS2));
}

}  // namespace GENERATE_TOPOLOGY_MODULE

namespace PATCH_SS_MODEL_MODULE {

void PATCH_SS_MODEL(int log_unit, int radii_set) {
  // 1. The SG atom of every residue.
  std::vector<int> sg(static_cast<std::size_t>(std::max(M::NRES, 0)), 0);
  for (int r = 1; r <= M::NRES; ++r)
    sg[static_cast<std::size_t>(r - 1)] =
        ATOM_RESIDUE_ROUTINES::INDXATM("SG", r, std::span<const std::string>(M::ATMNAM.data(), M::ATMNAM.size()),
                                      std::span<const int>(M::IATMR1.data(), M::IATMR1.size()), M::NRES, M::NATM);
  // 2. Bridges.
  std::vector<int> iss(2 * MOST_CONSTANTS::MAXSS, 0);
  int nss = 0;
  const auto sx = std::span<const float>(M::X.data(), M::X.allocated() ? M::X.size() : 0);
  const auto sy = std::span<const float>(M::Y.data(), M::Y.allocated() ? M::Y.size() : 0);
  const auto sz = std::span<const float>(M::Z.data(), M::Z.allocated() ? M::Z.size() : 0);
  DESCRIBE_MODULE::FNDSS(iss, MOST_CONSTANTS::MAXSS, nss, M::NRES, M::NATM, sg, sx, sy, sz, 2.5f);
  std::vector<std::pair<int, int>> pairs;
  for (int k = 0; k < nss; ++k) pairs.emplace_back(iss[2 * k], iss[2 * k + 1]);
  // 3. Residues in more than one bridge.
  for (std::size_t p = 0; p < pairs.size(); ++p)
    for (std::size_t q = p + 1; q < pairs.size(); ++q)
      if (pairs[p].first == pairs[q].first || pairs[p].first == pairs[q].second ||
          pairs[p].second == pairs[q].first || pairs[p].second == pairs[q].second)
        IO_ROUTINES::WRTMSG(523, "patch_ss_model");
  // 4-6. Patches, report, dihedral table.
  patch_pairs(log_unit, pairs, radii_set, "patch_ss_model");
}

}  // namespace PATCH_SS_MODEL_MODULE

namespace PATCH_SS_TEMPLATES_MODULE {

void PATCH_SS_TEMPLATES(int structure_unit, int log_unit, std::span<const std::string> codes,
                        std::span<const std::string> atom_files, std::string_view directories, int radii_set, std::string& work1, std::string& work2) {
  const int n = static_cast<int>(codes.size());
  const int nt = n - 1;
  if (AL::NOALN) IO_ROUTINES::WRTMSG(335, "patch_ss_templates");
  if (n < 2) IO_ROUTINES::WRTMSG(336, "patch_ss_templates");
  work1 = velk::fit("CA", TYPES_CONSTANTS::LENSTRVAL);
  work2 = velk::fit("SG", TYPES_CONSTANTS::LENSTRVAL);
  std::vector<std::pair<int, int>> pairs;
  // Without an alignment the residues have no positions to map through.
  if (!AL::NOALN && n >= 2 && n <= AL::IALN.extent(2)) {
    GETDATA_ROUTINES::read_structures_of_state(structure_unit, nt, atom_files, directories);
    namespace MD = MDT_DAT_COMMON;
    for (int e = 1; e <= nt; ++e) {
      if (e > MD::ACCEPTS.extent() || !MD::ACCEPTS(e) || e > MD::NATMN.extent()) continue;
      const int nres = std::min(AL::NRESN(e), MD::IATMR1N.extent(1));
      const auto names = std::span<const std::string>(MD::ATMNAMN.column(e), MD::ATMNAMN.extent(1));
      const auto first = std::span<const int>(MD::IATMR1N.column(e), MD::IATMR1N.extent(1));
      std::vector<int> sg(static_cast<std::size_t>(std::max(nres, 0)), 0);
      for (int r = 1; r <= nres; ++r) {
        const int ca = ATOM_RESIDUE_ROUTINES::INDXATM("CA", r, names, first, nres, MD::NATMN(e));
        const int s = ATOM_RESIDUE_ROUTINES::INDXATM("SG", r, names, first, nres, MD::NATMN(e));
        if (r <= MD::IDSTA1.extent(1) && e <= MD::IDSTA1.extent(2)) MD::IDSTA1(r, e) = ca;
        if (r <= MD::IDSTA2.extent(1) && e <= MD::IDSTA2.extent(2)) MD::IDSTA2(r, e) = s;
        sg[static_cast<std::size_t>(r - 1)] = s;
      }
      std::vector<int> iss(2 * MOST_CONSTANTS::MAXSS, 0);
      int nss = 0;
      DESCRIBE_MODULE::FNDSS(iss, MOST_CONSTANTS::MAXSS, nss, nres, MD::NATMN(e), sg,
                             std::span<const float>(MD::XN.column(e), MD::XN.extent(1)),
                             std::span<const float>(MD::YN.column(e), MD::YN.extent(1)),
                             std::span<const float>(MD::ZN.column(e), MD::ZN.extent(1)), 2.5f);
      for (int k = 0; k < nss; ++k) {
        const int i = iss[2 * k], j = iss[2 * k + 1];
        const int p = AL::INVALN(i, e), q = AL::INVALN(j, e);
        if (p < 1 || q < 1 || p > AL::IALN.extent(1) || q > AL::IALN.extent(1)) continue;
        const int a = AL::IALN(p, n), b = AL::IALN(q, n);
        if (a < 1 || b < 1 || a > M::NRES || b > M::NRES) continue;
        if (M::IRESTYP(a) != RESIDUES_COMMON::ICYSTYP || M::IRESTYP(b) != RESIDUES_COMMON::ICYSTYP) continue;
        bool used = false;
        for (const auto& [c, d] : pairs) used = used || c == a || c == b || d == a || d == b;
        if (used) continue;
        if (static_cast<int>(pairs.size()) >= MOST_CONSTANTS::MAXSS) {
          IO_ROUTINES::WRTMSG(223, "patch_ss_templates",
                              {.I1 = static_cast<int>(pairs.size()) + 1, .I2 = MOST_CONSTANTS::MAXSS, .S1 = "MAXSS"});
          continue;
        }
        pairs.emplace_back(a, b);
      }
    }
  }
  patch_pairs(log_unit, pairs, radii_set, "patch_ss_templates");
}

}  // namespace PATCH_SS_TEMPLATES_MODULE

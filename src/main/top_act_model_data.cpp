// Command front-end 85, the per-model data files: solvent
// accessibility (.sol, .psa), residue neighbours (.ngh), dihedral angles
// (.dih), secondary structure (.ssm) and main-chain curvature, each copying
// one value per residue (or per atom) into the model's B-factor column.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "definitions/dihlib_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/model_common.h"
#include "definitions/residues_constants.h"
#include "definitions/sstruc_common.h"
#include "definitions/topol_common.h"
#include "definitions/types.h"
#include "main/model_radii.h"
#include "main/model_views.h"
#include "main/top_frame.h"
#include "routines/dihedral_routines.h"
#include "routines/getdata_routines.h"
#include "routines/io_routines.h"
#include "routines/psa_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace {

using velk::frame::all;
using velk::frame::ivar;
using velk::frame::rvar;
using velk::frame::svar;

constexpr int kFileUnit = 14;
// Row length of the flat neighbour list. NEIGHS fills the list and WRNGH reads it back with this
// same stride, so both must be given the same value.
constexpr int kMaxNeighbours = 50;

// Helix and strand type indices of the secondary-structure library found by
// the last run; a library without one of the codes keeps the earlier index.
int g_helix_type = 0;
int g_strand_type = 0;

// An unallocated array gives an empty span, so its data pointer is not touched. The span only
// borrows the array's storage and must not be kept across a reallocation.
template <typename T, int R>
std::span<const T> view(velk::FArray<T, R>& a) {
  return a.allocated() ? std::span<const T>(a.data(), a.size()) : std::span<const T>();
}

// The root, trimmed, followed by the extension.
std::string file_name(const std::string& root, const char* ext) {
  // The buffer is sized before CONCAT fills it, with 8 characters beyond LENSTRVAL as room for the
  // extension; the blanks left over are trimmed on return.
  std::string name(TYPES_CONSTANTS::LENSTRVAL + 8, ' ');
  STRING_ROUTINES::CONCAT(root, ext, name);
  return std::string(velk::trimmed(name));
}

// Spreads one value per residue over the atoms through IRESATM. Atoms whose residue index falls
// outside the span get 0, so a short or empty span clears B factors instead of being read past its
// end. With factor 0.1, a residue value of 25 is stored as 2.5.
void set_bfactors_by_residue(int natm, std::span<const float> per_residue, float factor = 1.0f) {
  namespace M = MODEL_COMMON;
  for (int a = 1; a <= natm; ++a) {
    // Residue indices start at 1 and the span at 0, so residue 3 reads element 2. The test against
    // 1 is needed because index 0 would pass the size test and then read before the first element.
    const int r = M::IRESATM(a);
    M::BISO(a) = (r >= 1 && static_cast<std::size_t>(r) <= per_residue.size())
                     ? factor * per_residue[static_cast<std::size_t>(r - 1)]
                     : 0.0f;
  }
}

// Solvent accessibility: both files, then the chosen value into the B factors.
void accessibility(const std::string& root, const std::string& words) {
  namespace M = MODEL_COMMON;
  const int natm = M::NATM, nres = M::NRES;
  if (TOPOL_COMMON::NRESRT == 0) IO_ROUTINES::WRTMSG(637, "act85");

  // The two references below point into this object, so it has to stay alive until PSA has run.
  const auto radii_of = velk::frame::model_radii(natm, ivar(40), rvar(47), "act85");
  const auto& radtyp = radii_of.type;
  const auto& radtab = radii_of.table;
  const int ntyp = static_cast<int>(radtab.size());

  // Areas; a probe or step of 0 becomes its default in the script too.
  int acctyp = ivar(90);
  // These are local variables because PSA may replace them; the values it settles on go back to
  // the script and into both output files.
  float probe = rvar(81), step = rvar(79);
  std::vector<float> radii(static_cast<std::size_t>(natm), 0.0f), area(static_cast<std::size_t>(natm), 0.0f);
  // Ten values per residue, stored residue by residue. The max keeps a negative residue count from
  // turning into a huge size in the cast.
  std::vector<float> rec(10 * static_cast<std::size_t>(std::max(nres, 0)), 0.0f);
  PSA_ROUTINES::PSA(acctyp, probe, step, view(M::X), view(M::Y), view(M::Z), natm, nres, view(M::IATMR1), radtyp,
                    view(M::IRESTYP), view(M::ATMNAM), 4, radtab, ntyp, radii, area, rec);
  velk::frame::set_rvar(81, probe, "act85");
  velk::frame::set_rvar(79, step, "act85");
  // The atomic areas are kept in ATMACC whichever value is later chosen for the B factors, so they
  // survive when another kind overwrites BISO.
  for (int a = 1; a <= natm; ++a) M::ATMACC(a) = area[static_cast<std::size_t>(a - 1)];

  PSA_ROUTINES::WRSOL(kFileUnit, file_name(root, ".sol"), view(M::RESNUM), view(M::RESNAM), nres, view(M::ATMNAM),
                      natm, view(M::IRESATM), view(M::CHAIN), area, radii, view(M::X), view(M::Y), view(M::Z), probe,
                      step, acctyp);
  PSA_ROUTINES::WRPSA(kFileUnit, file_name(root, ".psa"), rec, nres, view(M::RESNUM), view(M::RESNAM), probe, step,
                      acctyp, view(M::CHAIN));

  if (STRING_ROUTINES::STRGIN(words, "ATOMIC_SOL")) {
    for (int a = 1; a <= natm; ++a) M::BISO(a) = area[static_cast<std::size_t>(a - 1)];
  } else {
    // Out-of-range choices go to the nearest column: 0 becomes 1 and 15 becomes 10.
    const int k = std::clamp(ivar(44), 1, 10);
    std::vector<float> value(static_cast<std::size_t>(std::max(nres, 0)));
    // Picks column k of each residue's ten; for residue 3 and k = 7 the element is 10 * 2 + 6 =
    // 26.
    for (int r = 1; r <= nres; ++r)
      value[static_cast<std::size_t>(r - 1)] = rec[static_cast<std::size_t>(10 * (r - 1) + k - 1)];
    set_bfactors_by_residue(natm, value);
  }
}

// Residue neighbours within the contact distance.
void neighbours(const std::string& root) {
  namespace M = MODEL_COMMON;
  const int nres = M::NRES;
  std::vector<int> count(static_cast<std::size_t>(std::max(nres, 0)), 0);
  std::vector<int> list(static_cast<std::size_t>(kMaxNeighbours) * std::max(nres, 0), 0);
  // Read once so that the search and the written file use the same cutoff.
  const float cut = rvar(85);
  GETDATA_ROUTINES::NEIGHS(view(M::X), view(M::Y), view(M::Z), nres, M::NATM, view(M::IATMR1), cut, count, list,
                           kMaxNeighbours, MDT_DAT_COMMON::SDCHNGH);
  GETDATA_ROUTINES::WRNGH(kFileUnit, file_name(root, ".ngh"), count, list, view(M::RESNUM), view(M::RESNAM), nres,
                          kMaxNeighbours, MDT_DAT_COMMON::SDCHNGH, cut);
  // The B factors take the number of neighbours, not their indices; the copy converts the counts
  // to the float type the helper expects.
  std::vector<float> value(count.begin(), count.end());
  set_bfactors_by_residue(M::NATM, value);
}

// The nine dihedral angles of every residue (degrees).
void dihedrals(const std::string& root) {
  namespace M = MODEL_COMMON;
  namespace D = DIHLIB_COMMON;
  // The leading dimension stays at least 1 even for an empty model, so the table still has a valid
  // column stride.
  const int nres = M::NRES, lda = std::max(nres, 1);
  std::vector<float> dih(static_cast<std::size_t>(lda) * RESIDUES_CONSTANTS::MDIHTYP, 0.0f);
  DIHEDRAL_ROUTINES::DIHEDS(view(M::X), view(M::Y), view(M::Z), view(M::IRESATM), view(M::IATMR1), view(M::ATMNAM),
                            view(M::RESNAM), nres, M::NATM, 0, true, true, D::NDIHT, lda, dih, view(D::NDIHLIB),
                            view(D::DIHLIB), RESIDUES_CONSTANTS::MDIHTYP, RESIDUES_CONSTANTS::MRESTYP,
                            view(M::RESNUM), view(M::CHAIN), "model");
  DIHEDRAL_ROUTINES::WRDIH(kFileUnit, file_name(root, ".dih"), dih, view(M::RESNAM), lda, nres,
                           RESIDUES_CONSTANTS::MDIHTYP);
  // The inner clamp holds the upper limit between 1 and MDIHTYP, so the outer one has a valid
  // range even when NDIHT is 0, and k then becomes 1.
  const int k = std::clamp(ivar(44), 1, std::clamp(D::NDIHT, 1, RESIDUES_CONSTANTS::MDIHTYP));
  // Angles are stored one type after another, so type k starts at lda * (k - 1). With 120 residues
  // and k = 3 the span covers elements 240 to 359.
  set_bfactors_by_residue(M::NATM, std::span<const float>(dih).subspan(static_cast<std::size_t>(lda) * (k - 1),
                                                                        static_cast<std::size_t>(std::max(nres, 0))));
}

// Secondary-structure codes from the CA geometry.
void secondary_structure(const std::string& root) {
  namespace M = MODEL_COMMON;
  namespace S = SSTRUC_COMMON;
  // The first dimension of p counts atoms, not residues; 1000 atoms and 2 types need 3 * 1000 * 2
  // = 6000 values.
  const int nres = M::NRES, ldp = std::max(M::NATM, 1);
  // Limits the type count to the entries ITYPSS holds, so the loop below cannot index past its
  // end.
  const int nsstyp = std::clamp(S::NSSTYP, 0, S::ITYPSS.extent(1));
  std::vector<int> code(static_cast<std::size_t>(std::max(nres, 0)), 0), icares(code.size(), 0);
  std::vector<float> p(3 * static_cast<std::size_t>(ldp) * std::max(nsstyp, 1), 0.0f);
  // If several entries carry the same code, the last one sets the index.
  for (int u = 1; u <= nsstyp; ++u) {
    if (S::ITYPSS(u) == GETDATA_ROUTINES::SS_HELIX) g_helix_type = u;
    if (S::ITYPSS(u) == GETDATA_ROUTINES::SS_STRAND) g_strand_type = u;
  }
  // Must run before WRSS, which writes the code, p and icares arrays passed here.
  GETDATA_ROUTINES::DEFSS(code, nres, view(S::DSTSS), view(S::SSCUT), view(S::ITYPSS), nsstyp, view(S::NRESSS),
                          view(M::X), view(M::Y), view(M::Z), view(M::IRESATM), view(M::ATMNAM), 4, M::NATM, p, ldp,
                          RESIDUES_CONSTANTS::MSSRES, GETDATA_ROUTINES::SS_STRAND, icares);
  GETDATA_ROUTINES::WRSS(kFileUnit, file_name(root, ".ssm"), code, nres, view(M::RESNUM), view(M::RESNAM), p, nsstyp,
                         icares, g_strand_type, g_helix_type, ldp);
  std::vector<float> value(code.begin(), code.end());
  set_bfactors_by_residue(M::NATM, value);
}

// Main-chain curvature; no file.
void curvature() {
  namespace M = MODEL_COMMON;
  std::vector<float> curv(static_cast<std::size_t>(std::max(M::NRES, 0)), 0.0f);
  GETDATA_ROUTINES::DEFMCC(curv, M::NRES, view(M::X), view(M::Y), view(M::Z), view(M::IATMR1), view(M::ATMNAM), 4,
                           M::NATM);
  // The curvature is stored at a tenth of its value, so 60 becomes 6.
  set_bfactors_by_residue(M::NATM, curv, 0.1f);
}

}  // namespace

namespace TOP_ACT2_ROUTINES {

// Per-model data files; the B factors hold the values of the last kind run.
void ACT85() {
  const std::string words = svar(38);
  const std::string root = svar(12);
  auto chosen = [&](const char* w) {
    return STRING_ROUTINES::STRGIN(words, w) || STRING_ROUTINES::STRGIN(words, "ALL");
  };
  // The tests are independent, so one command can run several kinds, each overwriting BISO in this
  // fixed order whatever the order of the words. PSA with NGH leaves neighbour counts, and ALL
  // leaves the scaled curvature. ATOMIC_SOL is looked at only inside accessibility, so it has no
  // effect unless PSA or ALL is also given.
  if (chosen("PSA")) accessibility(root, words);
  if (chosen("NGH")) neighbours(root);
  if (chosen("DIH")) dihedrals(root);
  if (chosen("SSM")) secondary_structure(root);
  if (chosen("CRV")) curvature();
}

}  // namespace TOP_ACT2_ROUTINES

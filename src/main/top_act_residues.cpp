// Command front-ends that relabel, reorder or edit the model's residues and
// write listings of them: 43 ROTATE_DIHEDRALS, 48 TRANSFER_RES_NUMB,
// 62 REORDER_ATOMS, 83 MUTATE_MODEL, 92 RENAME_SEGMENTS, 98 IUPAC_MODEL,
// 105 WRITE_PDB_XREF and 107 MAKE_CHAINS.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "commands/iupac_model_module.h"
#include "commands/make_chains_module.h"
#include "commands/mutate_model_module.h"
#include "commands/rename_segments_module.h"
#include "commands/reorder_atoms_module.h"
#include "commands/rotate_dihedrals_module.h"
#include "commands/transfer_res_numb_module.h"
#include "commands/write_pdb_xref_module.h"
#include "definitions/align_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/model2_common.h"
#include "definitions/model_common.h"
#include "definitions/restr_common.h"
#include "definitions/top_common.h"
#include "main/model_views.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/check_routines.h"
#include "routines/io_routines.h"
#include "routines/top_velk_keywords.h"
#include "support/fixed_text.h"

namespace {

using velk::frame::all;
using velk::frame::ivalues;
using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::strvar;
using velk::frame::svalues;
using velk::frame::svar;

constexpr int kLogUnit = 6;
constexpr int kOutUnit = 14;

template <typename T, int Rank>
std::span<const T> call(const velk::FArray<T, Rank>& a) {
  return a.allocated() ? std::span<const T>(a.data(), a.size()) : std::span<const T>();
}

// Column 1 of a (n, 3) selection table.
std::span<const bool> first_column(const velk::FArray<bool, 2>& a) {
  return a.allocated() ? std::span<const bool>(a.column(1), static_cast<std::size_t>(a.extent(1)))
                       : std::span<const bool>();
}

}  // namespace

namespace TOP_ACT1_ROUTINES {

// ROTATE_DIHEDRALS: dihedral types of the selected residues turned at
// random or to their restraints' means.
void ACT43() {
  namespace M = MODEL_COMMON;
  namespace R = RESTR_COMMON;
  if (!TOP_COMMON::CALLED(54)) IO_ROUTINES::WRTMSG(583, "act43");
  CHECK_ROUTINES::CHK_MODEL(M::NATMSP, M::NATM, "act43");
  const auto names = svalues(32);
  int seed = ivar(37);
  ROTATE_DIHEDRALS_MODULE::ROTATE_DIHEDRALS(
      R::NCSR, call(R::INDATM), call(R::IATM), R::NATMCNS, M::NRES, names, static_cast<int>(names.size()), all(M::X),
      all(M::Y), all(M::Z), call(R::INDCSR), R::NICSR, call(M::IDIHRES), DIHLIB_COMMON::NDIHT, 9, seed, rvar(43),
      svar(39), first_column(M::PICRES), call(DIHLIB_COMMON::DIHNAM), call(M::IRESTYP), M::NATM,
      call(MKILST_COMMON::NATC), call(MKILST_COMMON::IATC), call(M::IRESATM), call(R::ITCSR), call(R::PCSR),
      call(R::IPCSR), 7, 5, R::NPRMCNS);
  velk::frame::set_ivar(37, seed, "act43");
}

// TRANSFER_RES_NUMB: residue numbers and chains of the second model copied
// onto the model through the alignment (or residue by residue without one).
void ACT48() {
  namespace M = MODEL_COMMON;
  namespace M2 = MODEL2_COMMON;
  namespace A = ALIGN_COMMON;
  // Without an alignment the routine pairs residues in two columns of IALN.
  if (A::NOALN && (A::IALN.extent(2) < 2 || A::IALN.extent(1) < std::min(M::NRES, M2::NRES2)))
    ALLOC_ROUTINES::UPDATE_MAXSEQ(0, 2);
  const int ld = A::IALN.extent(1);
  TRANSFER_RES_NUMB_MODULE::TRANSFER_RES_NUMB(
      kLogUnit, all(A::IALN), call(A::CALN), A::NALN, ld, svar(36, 1), svar(36, 2), M::NATM, M::NRES, M2::NATM2,
      M2::NRES2, call(M::ATMNAM), call(M2::ATM2NAM), call(M::IRESTYP), call(M2::KRESTYP), all(M::RESNUM),
      call(M2::RES2NUM), A::NOALN, all(M::CHAIN), call(M2::CHAIN2));
}

// REORDER_ATOMS: the atoms of every residue in the library's order.
void ACT62() {
  if (!TOP_COMMON::CALLED(34) && !TOP_COMMON::CALLED(53)) IO_ROUTINES::WRTMSG(586, "act62");
  if (!TOP_COMMON::CALLED(56)) IO_ROUTINES::WRTMSG(583, "act62");
  REORDER_ATOMS_MODULE::REORDER_ATOMS();
}

}  // namespace TOP_ACT1_ROUTINES

namespace TOP_ACT2_ROUTINES {

// MUTATE_MODEL: the selected residues take the residue type named by
// string keyword 47.
void ACT83() {
  namespace M = MODEL_COMMON;
  MUTATE_MODEL_MODULE::MUTATE_MODEL(M::NRES, first_column(M::PICRES), all(M::IRESTYP), call(M::RESNUM),
                                    call(M::RESNAM), svar(47));
}

// RENAME_SEGMENTS: new segment identifiers and residue numbers; the
// identifiers as completed by the routine go back to string keyword 71.
void ACT92() {
  namespace M = MODEL_COMMON;
  const auto given = svalues(71);
  std::vector<std::string> ids(given.begin(), given.end());
  const std::vector<int> starts = ivalues(41);
  RENAME_SEGMENTS_MODULE::RENAME_SEGMENTS(M::NSEGM, ids, all(M::SEGID), call(M::IRESS1), call(M::IRESS2),
                                          all(M::RESNUM), all(M::CHAIN), TOP_COMMON::VARS.STRS.MVPRM, starts, M::NRES);
  TYPES::STRVARS& var = strvar(71);
  if (&var == &strvar(0)) return;
  ALLOC_ROUTINES::SETDIM1STRVARS(var, static_cast<int>(ids.size()), "act92");
  for (std::size_t k = 0; k < ids.size(); ++k)
    ALLOC_ROUTINES::SET1STRVARS(var, static_cast<int>(k + 1), ids[k], "act92");
}

// IUPAC_MODEL: symmetric side-chain pairs named by the IUPAC rule.
void ACT98() {
  namespace M = MODEL_COMMON;
  IUPAC_MODEL_MODULE::IUPAC_MODEL(ivar(40), M::NRES, call(M::RESNAM), all(M::X), all(M::Y), all(M::Z), M::NATM,
                                  call(M::IDIHRES), call(M::RESNUM), call(M::ATMNAM), call(M::IATMR1), all(M::VX),
                                  all(M::VY), all(M::VZ), all(M::BISO), all(M::RADII), all(M::CHARGE), 9);
}

// WRITE_PDB_XREF: the cross-reference of residue indices and numbers of the
// range in string keyword 65, written to the file of string keyword 12.
void ACT105() {
  namespace M = MODEL_COMMON;
  namespace A = ALIGN_COMMON;
  std::string name = velk::fit(svar(12), 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".X", ivar(2), ivar(3), name, svar(17));
  IO_ROUTINES::PREFIX(svar(18), name);
  std::string first = svar(65, 1), last = svar(65, 2);
  // The companion text of an entry code is not wanted here: the output
  // file name stays as the script gave it.
  std::string companion(TYPES_CONSTANTS::LENSTRVAL, ' ');
  const auto codes = svalues(36);
  TOP_VELK_ROUTINES::GETCHNRNG(first, last, A::NOALN, codes, svalues(37), call(A::RANGE), call(A::ALNCHN),
                               static_cast<int>(codes.size()), all(M::RNG), all(M::CHNRNG), companion,
                               call(M::RESNUM), call(M::CHAIN), M::NRES);
  WRITE_PDB_XREF_MODULE::WRITE_PDB_XREF(kOutUnit, name, call(M::RESNUM), call(M::CHAIN), call(M::RESNAM), M::NRES,
                                        first, last);
  TYPES::STRVARS& var = strvar(65);
  if (&var == &strvar(0)) return;
  if (ALLOC_ROUTINES::GETDIM1STRVARS(var) < 2) ALLOC_ROUTINES::SETDIM1STRVARS(var, 2, "act105");
  ALLOC_ROUTINES::SET1STRVARS(var, 1, first, "act105");
  ALLOC_ROUTINES::SET1STRVARS(var, 2, last, "act105");
}

// MAKE_CHAINS: one sequence file per chain that passes the filters.
void ACT107() {
  namespace M = MODEL_COMMON;
  MAKE_CHAINS_MODULE::MAKE_CHAINS(kOutUnit, kLogUnit, call(M::RESNUM), call(M::CHAIN), call(M::RESNAM), M::NRES,
                                  svar(12), M::PROTTYPMOD, M::NAMEMOD, M::SOURCEMOD, M::RESOLMOD, M::RFACTRMOD,
                                  svar(83), rvar(86), ivar(81), ivar(94), lvar(82), ivar(82), svar(44));
}

}  // namespace TOP_ACT2_ROUTINES

// Command front-ends of the model files and model building: read_model (34)
// and read_model2 (41), write_model (37) and write_model2 (38),
// transfer_xyz (67) and build_model (53).
//
// Keywords by type and index: file name string 12 (DEFAULT builds it from
// strings 4, 6, 17 and integers 2, 3), output directory string 18, format
// words string 41, residue ranges string 65 (model) and 66 (second model),
// entry codes string 36 and atom files string 37, atom-file directories
// string 67, water, HETATM and hydrogen switches logicals 45, 46, 47,
// residues needed integer 78; write every atom logical 61, no TER records
// logical 75; cluster cut-off real 72 and measure string 74; building
// method string 31, build from scratch logical 48, random seed integer 37.
#include <algorithm>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "commands/build_model_module.h"
#include "commands/pick_atoms_module.h"
#include "commands/read_model_module.h"
#include "commands/side_chain_start.h"
#include "commands/transfer_xyz_module.h"
#include "commands/write_model_module.h"
#include "definitions/align_common.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/intcr_common.h"
#include "definitions/model2_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/param_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/top_common.h"
#include "definitions/types.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/patch_module.h"
#include "routines/pdbnam_routines.h"
#include "routines/pseudo_atoms_routines.h"
#include "routines/read_atom_classes_module.h"
#include "routines/string_routines.h"
#include "routines/top_velk_keywords.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace {

using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::svalues;
using velk::frame::svar;

constexpr int kInputUnit = 11;
constexpr int kOutputUnit = 14;
constexpr int kSegments = MOST_CONSTANTS::MAXSEG;

// Column 1 of a selection array (MAXATM or MAXRES rows).
template <class T>
std::span<T> first_column(velk::FArray<T, 2>& a) {
  return a.allocated() ? std::span<T>(a.data(), static_cast<std::size_t>(a.extent(1))) : std::span<T>();
}

// The file name of string keyword 12 with a DEFAULT expanded; fallback is
// the identifier piece used when string keyword 6 holds DEFAULT too.
std::string default_name(std::string_view fallback) {
  std::string name = velk::fit(svar(12), TYPES_CONSTANTS::LENSTRVAL);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), fallback, ivar(2), ivar(3), name, svar(17));
  return name;
}

// The model file to read: default name, residue range (bounds and the atom
// file of an entry code given as the last bound), then the atom-file
// search.  String keyword 12 holds the name found afterwards.
std::string model_file(std::string_view fallback, int range_keyword, std::span<std::string> rng,
                       std::span<std::string> chnrng, std::span<const std::string> resnum,
                       std::span<const std::string> chain, int nres, std::string_view tag) {
  namespace AL = ALIGN_COMMON;
  // 1. Default name.
  std::string name = default_name(fallback);
  // 2. Range and alignment codes.  Only entries that have a code, an atom
  // file and a range slot can be looked up.
  const auto codes = svalues(36), files = svalues(37);
  const int ranges = AL::RANGE.allocated() ? AL::RANGE.extent(2) : 0;
  const int nentries = std::min({static_cast<int>(codes.size()), static_cast<int>(files.size()), ranges});
  TOP_VELK_ROUTINES::GETCHNRNG(svar(range_keyword, 1), svar(range_keyword, 2), AL::NOALN, codes, files,
                               all(AL::RANGE), all(AL::ALNCHN), nentries, rng, chnrng, name, resnum, chain, nres);
  // 3. Atom file.
  std::string full(256, ' ');
  int notfound = 0;
  bool compressed = false;
  IO_ROUTINES::PDBNAM(svar(67), velk::trimmed(name), full, notfound, compressed, 1, 0);
  velk::frame::set_svar(12, velk::trimmed(full), tag);
  return std::string(velk::trimmed(full));
}

}  // namespace

namespace TOP_ACT1_ROUTINES {

// READ_MODEL: the model from a PDB, CHARMM or UHBD file.
void ACT34() {
  namespace M = MODEL_COMMON;
  namespace P = PSEUDO_COMMON;
  const std::string file =
      model_file("B", 65, all(M::RNG), all(M::CHNRNG), all(M::RESNUM), all(M::CHAIN), M::NRES, "act34");
  const std::string format = svar(41);
  const bool water = lvar(45), hetatm = lvar(46), hydrogen = lvar(47);
  // Counting pass, sizing, reading pass: the arrays are bound after the
  // sizing, which may move them.
  auto read = [&](bool counting) {
    READ_MODEL_MODULE::READ_MODEL(
        kInputUnit, file, all(M::X), all(M::Y), all(M::Z), DYNAMIC_ALLOCATION_COMMON::MAXATM,
        DYNAMIC_ALLOCATION_COMMON::MAXRES, M::NATM, M::NRES, all(M::RESNAM), all(M::RESNUM), all(M::ATMNAM),
        all(M::IATMR1), all(M::IRESATM), all(M::CHARGE), format, all(M::IRESTYP), water, hetatm, hydrogen,
        all(M::CHAIN), M::HEADER, all(M::RNG), all(M::CHNRNG), all(M::BISO), all(M::IRESS1), all(M::IRESS2),
        kSegments, M::NSEGM, all(M::IATMS2), counting, &M::PROTTYPMOD, &M::NAMEMOD, &M::SOURCEMOD, &M::RESOLMOD,
        &M::RFACTRMOD);
  };
  read(true);
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(ivar(6, 5), ivar(78), 0, 1.0f);
  read(false);

  // Pseudo atoms follow the real atoms; the sizing leaves room for them.
  const auto room = std::min({M::IRESATM.size(), M::ATMNAM.size(), M::IATTYP.size()});
  if (static_cast<std::size_t>(M::NATM + P::NPSEUDO) <= room) {
    PSEUDO_ATOMS_ROUTINES::PSDJOB(M::NATMP, M::NATM, P::NPSEUDO, all(P::INDPSD), all(P::IPSD), all(M::IRESATM),
                                  all(M::ATMNAM), all(M::IATTYP), P::NPSDATM);
  } else {
    IO_ROUTINES::WRTMSG(223, "act34", {.I1 = M::NATM + P::NPSEUDO, .I2 = static_cast<int>(room), .S1 = "MAXATM"});
    M::NATMP = M::NATM;
  }
  for (int i = 1; i <= P::NPSDATM; ++i)
    if (P::INDPSD(i) < 1 || P::INDPSD(i) > M::NATM) IO_ROUTINES::WRTMSG(581, "act34", {.I1 = P::INDPSD(i), .I2 = M::NATM});

  // A fresh model has no disulfides; atom classes, whole selection and the
  // dihedral atom table follow.
  M::NSS = 0;
  ATOM_RESIDUE_ROUTINES::ATMCLS(all(M::RESNAM), all(M::ATMNAM), M::NATM, M::NRES, all(M::IRESATM), M::NSS,
                                all(M::IATMR1), M::ISS, all(M::IATTA));
  PICK_ATOMS_MODULE::PICKALL(M::NATM, M::NATMP, M::NRES, first_column(M::INDATS), first_column(M::PICATM),
                             first_column(M::PICRES), M::NATMS(1), M::NATMSP);
  PATCH_MODULE::index_dihedrals();
}

// READ_MODEL2: the second model; nothing follows the read.
void ACT41() {
  namespace M2 = MODEL2_COMMON;
  const std::string file =
      model_file(".B", 66, all(M2::RNG2), all(M2::CHNRNG2), all(M2::RES2NUM), all(M2::CHAIN2), M2::NRES2, "act41");
  const std::string format = svar(41);
  const bool water = lvar(45), hetatm = lvar(46), hydrogen = lvar(47);
  auto read = [&](bool counting) {
    READ_MODEL_MODULE::READ_MODEL(
        kInputUnit, file, all(M2::X2), all(M2::Y2), all(M2::Z2), DYNAMIC_ALLOCATION_COMMON::MAXATM,
        DYNAMIC_ALLOCATION_COMMON::MAXRES, M2::NATM2, M2::NRES2, all(M2::RES2NAM), all(M2::RES2NUM),
        all(M2::ATM2NAM), all(M2::KATMR1), all(M2::KRESATM), all(M2::CHARG2), format, all(M2::KRESTYP), water,
        hetatm, hydrogen, all(M2::CHAIN2), M2::HEADER2, all(M2::RNG2), all(M2::CHNRNG2), all(M2::BISO2),
        all(M2::KRESS1), all(M2::KRESS2), kSegments, M2::NSEGM2, all(M2::KATMS2), counting);
  };
  read(true);
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(ivar(6, 5), ivar(78), 0, 1.0f);
  read(false);
}

// WRITE_MODEL: the model, every atom or the selected ones.
void ACT37() {
  namespace M = MODEL_COMMON;
  if (!TOP_COMMON::CALLED(67) && !TOP_COMMON::CALLED(34) && !TOP_COMMON::CALLED(53))
    IO_ROUTINES::WRTMSG(582, "act37");
  std::string name = default_name(".B");
  IO_ROUTINES::PREFIX(svar(18), name);
  velk::frame::set_svar(12, velk::trimmed(name), "act37");
  // The atom list: 1..NATM, or the first selection.
  std::vector<int> list;
  int count[1] = {0};
  if (lvar(61)) {
    list.resize(static_cast<std::size_t>(std::max(M::NATM, 0)));
    std::iota(list.begin(), list.end(), 1);
    count[0] = M::NATM;
  } else {
    const auto sel = first_column(M::INDATS);
    count[0] = std::clamp(M::NATMS(1), 0, static_cast<int>(sel.size()));
    list.assign(sel.begin(), sel.begin() + count[0]);
  }
  WRITE_MODEL_MODULE::WRITE_MODEL(kOutputUnit, velk::trimmed(name), all(M::X), all(M::Y), all(M::Z), M::NATM, M::NRES,
                                  all(M::RESNAM), all(M::RESNUM), all(M::ATMNAM), all(M::IRESATM), all(M::CHARGE),
                                  svar(41), all(M::CHAIN), all(M::BISO), all(M::IATMS2), M::NSEGM, all(M::RADII),
                                  M::REMARK, list, count, lvar(75));
}

// WRITE_MODEL2: every atom of the second model, radii zero.
void ACT38() {
  namespace M2 = MODEL2_COMMON;
  std::string name = default_name(".B");
  IO_ROUTINES::PREFIX(svar(18), name);
  velk::frame::set_svar(12, velk::trimmed(name), "act38");
  for (int i = 1; i <= std::min(M2::NATM2, static_cast<int>(M2::RADII2.size())); ++i) M2::RADII2(i) = 0.0f;
  std::vector<int> list(static_cast<std::size_t>(std::max(M2::NATM2, 0)));
  std::iota(list.begin(), list.end(), 1);
  const int count[1] = {M2::NATM2};
  WRITE_MODEL_MODULE::WRITE_MODEL(kOutputUnit, velk::trimmed(name), all(M2::X2), all(M2::Y2), all(M2::Z2), M2::NATM2,
                                  M2::NRES2, all(M2::RES2NAM), all(M2::RES2NUM), all(M2::ATM2NAM), all(M2::KRESATM),
                                  all(M2::CHARG2), svar(41), all(M2::CHAIN2), all(M2::BISO2), all(M2::KATMS2),
                                  M2::NSEGM2, all(M2::RADII2), " ", list, count, lvar(75));
}

// TRANSFER_XYZ: template coordinates averaged into the model.
void ACT67() {
  TRANSFER_XYZ_MODULE::TRANSFER_XYZ(kInputUnit, rvar(72), svar(74), ALIGN_COMMON::NOALN,
                                    static_cast<int>(svalues(36).size()), svalues(37), svar(67));
}

// BUILD_MODEL: coordinates for the atoms that have none.
void ACT53() {
  namespace M = MODEL_COMMON;
  namespace IC = INTCR_COMMON;
  namespace PA = PARAM_COMMON;
  if (!TOP_COMMON::CALLED(54) || !TOP_COMMON::CALLED(57)) IO_ROUTINES::WRTMSG(588, "act53");
  // A model made by topology generation has no pseudo atoms attached: its
  // count with pseudo atoms is then its atom count, not a value left from
  // an earlier model.
  if (M::NATMP < M::NATM || M::NATMP > M::NATM + PSEUDO_COMMON::NPSEUDO) M::NATMP = M::NATM;
  const std::string method = svar(31);
  const bool build = lvar(48);
  // The seed is handed by reference: the generator's restart sets it to 1.
  int seed = ivar(37);
  if (STRING_ROUTINES::STRGIN(method, "INTERNAL_COORDINATES")) {
    BUILD_MODEL_MODULE::BUILD_MODEL(build, seed, M::NSEGM, all(M::IATMR1), all(M::IRESS1), M::NRES, M::NATM,
                                    all(M::IRESS2), all(M::X), all(M::Y), all(M::Z), all(IC::IAR), all(IC::JAR),
                                    all(IC::KAR), IC::LENIC, all(IC::LAR), all(IC::B1IC), all(IC::B2IC),
                                    all(IC::T1IC), all(IC::T2IC), all(IC::TAR), all(IC::PIC), all(PA::BNDPF),
                                    PA::NBNDPF, all(PA::ABNDPF), all(PA::ANGPF), PA::NANGPF, all(PA::AANGPF),
                                    all(M::IATTYP));
  } else if (STRING_ROUTINES::STRGIN(method, "SUBSTITUTED_SIDE_CHAINS")) {
    // Side chains of residues whose template residue is of another type,
    // built again past CB at the chi1 class that fits (the number rebuilt
    // goes to the log); every other atom stays as it is.
    const int rebuilt = SIDE_CHAIN_START_MODULE::REBUILD_SUBSTITUTED(static_cast<int>(svalues(36).size()));
    velk::units::write_line(6, "build_model_> side chains of substituted residues built again: " +
                                   std::to_string(rebuilt));
  } else {
    static const std::string methods[4] = {velk::fit("3D_INTERPOLATION", 16), velk::fit("ONE_STICK", 16),
                                           velk::fit("TWO_STICKS", 16), velk::fit("FREE_SPACE", 16)};
    const int n = STRING_ROUTINES::IFIND5WORD(velk::trimmed(method), methods, 4);
    BUILD_MODEL_MODULE::BUILD_INTERPOLATION(build, seed, all(M::X), all(M::Y), all(M::Z), M::NATM, n == 0 ? 1 : n);
  }
  velk::frame::set_ivar(37, seed, "act53");
  PICK_ATOMS_MODULE::PICKALL(M::NATM, M::NATMP, M::NRES, first_column(M::INDATS), first_column(M::PICATM),
                             first_column(M::PICRES), M::NATMS(1), M::NATMSP);
}

}  // namespace TOP_ACT1_ROUTINES

// make_restraints: recognises the kind word, empties the store unless
// restraints are added, runs the kind's preparation and generator, and
// appends the new restraints to the selected ones in the order made.
#include "commands/make_restraints_module.h"

#include <algorithm>
#include <vector>

#include "commands/restraint_generators.h"
#include "commands/template_restraints_module.h"
#include "definitions/align_common.h"
#include "definitions/dihlib_common.h"
#include "definitions/hash_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/opt_common.h"
#include "definitions/radii_common.h"
#include "definitions/sstruc_common.h"
#include "definitions/topol_common.h"
#include "definitions/types.h"
#include "routines/getdata_routines.h"
#include "routines/mdt_routines.h"
#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/restraint_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace MAKE_RESTRAINTS_MODULE {

namespace {

namespace R = RESTR_COMMON;
namespace DA = DYNAMIC_ALLOCATION_COMMON;
namespace M = MODEL_COMMON;

// The residue range of ALPHA and STRAND: the first two identifiers
// resolved in the model.  One that names no residue is reported (277) and
// gives index 0, which the generators skip as outside the model; with fewer
// than two identifiers there is no range end to read (message 945, false).
bool residue_range(const Settings& s, int& first, int& last) {
  const int n = static_cast<int>(s.range_ids.size());
  std::vector<int> index(static_cast<std::size_t>(std::max(n, 1)), 0);
  if (n > 0) ATOM_RESIDUE_ROUTINES::IRESINDA(s.range_ids, n, csp(M::RESNUM), csp(M::CHAIN), M::NRES, index);
  if (n < 2) {
    IO_ROUTINES::WRTMSG(945, "make_restraints", {.I1 = n});
    return false;
  }
  first = index[0];
  last = index[1];
  return true;
}

MDT_ROUTINES::TEMPLATE_READING template_reading(const Settings& s);

// The settings every template-derived generator shares: local weights, the
// thinning cutoff and the spline conversion.
template <class Generator>
void template_settings(const Settings& s, Generator& d) {
  d.local = s.local;
  d.cutoff = s.weight_cutoff;
  d.spline = s.spline_on_site;
  d.nb = {s.lj_switch[0], s.lj_switch[1], OPT_COMMON::RLNRD3, s.coulomb_switch[0], s.coulomb_switch[1],
          OPT_COMMON::RELCT3, OPT_COMMON::COULCNV};
  d.spline_range = s.spline_range;
  d.spline_min_points = s.spline_min_points;
  d.spline_dx = s.spline_dx;
}

// The statistical table of kind 1..9 and the template data it reads; 0
// when the generator may run.
int prepare_statistics(int kind, const Settings& s) {
  namespace AL = ALIGN_COMMON;
  namespace MD = MDT_DAT_COMMON;
  const int ncodes = static_cast<int>(s.codes.size());
  MDT_ROUTINES::MDT_SETUP setup;
  setup.dist_word1 = s.distance_atoms[0];
  setup.dist_word2 = s.distance_atoms[1];
  setup.igroup = s.residue_grouping;
  setup.reading = template_reading(s);
  return MDT_ROUTINES::PREPARE_TEMPLATE_STATISTICS(kind, ncodes, setup);
}

// How the template structures and their derived data are read, from the
// command's settings.
MDT_ROUTINES::TEMPLATE_READING template_reading(const Settings& s) {
  namespace AL = ALIGN_COMMON;
  namespace MD = MDT_DAT_COMMON;
  MDT_ROUTINES::TEMPLATE_READING r;
  r.DIRS = s.directories;
  r.CODES = s.codes;
  r.PROTTYP = csp(AL::PROTTYP);
  r.ATMCODES = s.atom_files.empty() ? s.codes : s.atom_files;
  r.ATMFULL = sp(AL::ATMFULL);
  r.RANGE = csp(AL::RANGE);
  r.ALNCHN = csp(AL::ALNCHN);
  r.A = GETDATA_ROUTINES::entry_arrays_of_state();
  auto& S = r.S;
  S.NDIHLIB = csp(DIHLIB_COMMON::NDIHLIB);
  S.DIHLIB = csp(DIHLIB_COMMON::DIHLIB);
  S.NRESRT = TOPOL_COMMON::NRESRT;
  S.NVDWTYP = RADII_COMMON::NVDWTYP;
  S.RADII = std::span<const float>(RADII_COMMON::VDWCNT.column(1), static_cast<std::size_t>(std::max(S.NVDWTYP, 0)));
  S.KACC = s.accessibility;
  S.DISTNGH = MD::DISTNGH;
  S.SDCHNGH = MD::SDCHNGH;
  S.DSTSS = csp(SSTRUC_COMMON::DSTSS);
  S.SSCUT = csp(SSTRUC_COMMON::SSCUT);
  S.ITYPSS = csp(SSTRUC_COMMON::ITYPSS);
  S.NRESSS = csp(SSTRUC_COMMON::NRESSS);
  S.NSSTYP = SSTRUC_COMMON::NSSTYP;
  return r;
}

// Kind 10: the excluded pairs of the model as the switches ask, then one
// distance restraint per selected atom pair that the templates bring close.
void template_distances(const Settings& s) {
  namespace K = MKILST_COMMON;
  const int ncodes = static_cast<int>(s.codes.size());
  // With fewer than two codes there is no template; the kind still runs.
  if (ncodes < 2) IO_ROUTINES::WRTMSG(477, "make_restraints", {.I1 = ncodes});
  RESTRAINT_ROUTINES::MKEXCL(R::NEXCL, csp(R::IEXCL), csp(K::IATB), K::NBND, csp(K::IATA), K::NANG, csp(K::IATD),
                             K::NDIH, s.exclude[0], s.exclude[1], s.exclude[2], s.exclude[3],
                             sp(HASH_COMMON::NENTRIES), sp(HASH_COMMON::IENTRY), sp(HASH_COMMON::JENTRY),
                             csp(M::IATTYP), csp(M::IRESATM), M::NATM, 0, DA::NBUCKETS, 4, DA::MAXATM);
  R_DISTANCE_MODULE::Settings d;
  template_settings(s, d);
  d.group = s.distance_group;
  d.model = s.stdev_model;
  d.limit = s.distance_limit;
  d.signed_span = s.signed_span;
  d.merge_spread = s.merge_agreeing ? kMergeSpread : 0.0f;
  d.same_shape_side_chains = s.same_shape_side_chains;
  d.sd.a[0] = s.stdev_scale[0];
  d.sd.a[1] = s.stdev_scale[1];
  for (int k = 0; k < 3; ++k) d.sd.b[k] = s.stdev_gaps[k];
  d.reading = template_reading(s);
  R_DISTANCE_MODULE::R_DISTANCE(d, ncodes);
}

// Kinds 1 to 8: one dihedral type each, kind 9 the phi/psi pairs; omega frames its generator with the
// deletion of the selected omega restraints and the cis check.
void template_dihedrals(int kind, const Settings& s, int ncsr_base, int& nicsr_base) {
  // The statistics are set up first, then the omega deletion runs (the
  // log shows them in this order); the generator needs the statistics.
  const int prepared = prepare_statistics(kind, s);
  if (kind == 3) {
    OMGDEL();
    nicsr_base = RESTR_COMMON::NICSR;
  }
  if (prepared != 0) return;
  R_DIHEDRAL_MODULE::Settings d;
  template_settings(s, d);
  d.d = kind + 1;
  d.group = kind == 8 ? 24 : kind + 10;
  d.min_selected = s.min_selected;
  d.ignore_templates = s.ignore_templates;
  d.igroup = s.residue_grouping;
  if (kind == 9) {
    d.group = 25;
    R_PHI_PSI_BINORMAL_MODULE::R_PHI_PSI_BINORMAL(d, s.mnch_weight_mode, static_cast<int>(s.codes.size()));
    return;
  }
  R_DIHEDRAL_MODULE::R_DIHEDRAL(d, static_cast<int>(s.codes.size()));
  if (kind == 3) OMGCHK(ncsr_base);
}

}  // namespace

const std::array<std::string, NRSRTYP>& RSRLST() {
  static const std::array<std::string, NRSRTYP> words = [] {
    const char* w[NRSRTYP] = {"PHI_DIHEDRAL",  "PSI_DIHEDRAL",  "OMEGA_DIHEDRAL", "CHI1_DIHEDRAL", "CHI2_DIHEDRAL",
                              "CHI3_DIHEDRAL", "CHI4_DIHEDRAL", "CHI5_DIHEDRAL",  "PHI-PSI_BINORMAL", "DISTANCE",
                              "STEREO",        "BOND",          "ANGLE",          "IMPROPER",      "DIHEDRAL",
                              "MRFP_STEREO",   "MRFP_BOND",     "MRFP_ANGLE",     "MRFP_DIHEDRAL", "SPHERE",
                              "SPHERE14",      "LJ",            "LJ14",           "COULOMB",       "COULOMB14",
                              "ALPHA",         "STRAND",        "SHEET",          "USER_DISTANCE", "ONE_ATOM"};
    std::array<std::string, NRSRTYP> out;
    for (int k = 0; k < NRSRTYP; ++k) out[k] = velk::fit(w[k], LENRSRTYP);
    return out;
  }();
  return words;
}

bool append_restraint(std::span<const int> atoms, std::span<const float> prm, int form, int nmod, int feat,
                      int group) {
  const int natoms = static_cast<int>(atoms.size()), nprm = static_cast<int>(prm.size());
  ALLOC_ROUTINES::ROOM_FOR_RESTRAINTS(0, 1, natoms, nprm);
  return RESTRAINT_ROUTINES::ADDONE(R::NCSR, R::NATMCNS, R::NPRMCNS, sp(R::ITCSR), sp(R::INDATM), sp(R::IATM),
                                    sp(R::PCSR), sp(R::IPCSR), DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, sp(R::INDCSR),
                                    R::NICSR, RESTRAINT_CONSTANTS::NCSRDESC, atoms, natoms, prm, nprm, form, nmod,
                                    feat, group);
}

bool local_mode(std::span<const std::string> options) {
  return std::any_of(options.begin(), options.end(),
                     [](const std::string& o) { return STRING_ROUTINES::STRGIN("LOCAL", o); });
}

bool merge_mode(std::span<const std::string> options) {
  return std::any_of(options.begin(), options.end(),
                     [](const std::string& o) { return STRING_ROUTINES::STRGIN("MERGE_AGREEING", o); });
}

bool same_shape_mode(std::span<const std::string> options) {
  return std::any_of(options.begin(), options.end(),
                     [](const std::string& o) { return STRING_ROUTINES::STRGIN("SAME_SHAPE_SIDE_CHAINS", o); });
}

void MAKE_RESTRAINTS(const Settings& s) {
  constexpr std::string_view tag = "make_restraints";
  // The kind.
  IO_ROUTINES::WRTMSG(417, tag, {.S1 = velk::trimmed(s.kind)});
  const auto& words = RSRLST();
  const int kind = STRING_ROUTINES::IFIND5WORD(s.kind, words, NRSRTYP);

  // The counts at entry, the optional emptying, the base.
  const int ncsr_entry = R::NCSR, nicsr_entry = R::NICSR;
  if (!s.add) R::NCSR = R::NPRMCNS = R::NATMCNS = R::NICSR = 0;
  const int ncsr_base = R::NCSR;
  int nicsr_base = R::NICSR;

  // A word that is no kind is reported by both dispatches.
  if (kind < 1 || kind > NRSRTYP) {
    IO_ROUTINES::WRTMSG(235, tag, {.I1 = kind});
    IO_ROUTINES::WRTMSG(235, tag, {.I1 = kind});
  }

  // Preparation; the non-bonded switches of kinds 20 to 25.
  if (kind >= 20 && kind <= 25) {
    NONB_SWITCH[0] = kind == 20 || kind == 21;
    NONB_SWITCH[1] = kind == 22 || kind == 23;
    NONB_SWITCH[2] = kind == 24 || kind == 25;
    NONB_SWITCH[3] = kind == 21 || kind == 23 || kind == 25;
  }

  // The generator.
  if (kind >= 1 && kind <= 9) {
    template_dihedrals(kind, s, ncsr_base, nicsr_base);
  } else if (kind == 10) {
    template_distances(s);
  } else if (kind >= 11 && kind <= 15) {
    const bool bonds = STRING_ROUTINES::STRGIN(s.kind, "STEREO") || STRING_ROUTINES::STRGIN(s.kind, "BOND");
    const bool angles = STRING_ROUTINES::STRGIN(s.kind, "STEREO") || STRING_ROUTINES::STRGIN(s.kind, "ANGLE");
    const bool dihedrals = STRING_ROUTINES::STRGIN(s.kind, "STEREO") || STRING_ROUTINES::STRGIN(s.kind, "DIHEDRAL");
    const bool impropers = STRING_ROUTINES::STRGIN(s.kind, "STEREO") || STRING_ROUTINES::STRGIN(s.kind, "IMPROPER");
    if (!s.called56) IO_ROUTINES::WRTMSG(419, tag);
    if (!s.called57) IO_ROUTINES::WRTMSG(420, tag);
    if (!s.called54) IO_ROUTINES::WRTMSG(421, tag);
    R_STEREO_MODULE::R_STEREO(bonds, angles, dihedrals, impropers, s.min_selected);
  } else if (kind >= 20 && kind <= 25) {
    R_NONB_PAIR_MODULE::Settings nb;
    nb.sphere = NONB_SWITCH[0];
    nb.lennard = NONB_SWITCH[1];
    nb.coulomb = NONB_SWITCH[2];
    nb.only14 = NONB_SWITCH[3];
    nb.intersegment = s.intersegment;
    nb.radii_factor = s.radii_factor;
    nb.radii_set = s.radii_set;
    nb.nonbonded_sel_atoms = s.nonbonded_sel_atoms;
    nb.contact_shell = s.contact_shell;
    nb.signed_span = s.signed_span;
    R_NONB_PAIR_MODULE::R_NONB_PAIR(nb);
  } else if (kind == 26 || kind == 27) {
    int first = 0, last = 0;
    if (residue_range(s, first, last)) {
      if (kind == 26)
        R_ALPHA_MODULE::R_ALPHA(first, last);
      else
        R_STRAND_MODULE::R_STRAND(first, last);
    }
  } else if (kind == 28) {
    const int n = static_cast<int>(s.sheet_atoms.size());
    if (n != 2) IO_ROUTINES::WRTMSG(426, tag, {.I1 = n});
    // A missing identifier is blank and resolves to no atom (message 432).
    const std::string a = n >= 1 ? s.sheet_atoms[0] : std::string(), b = n >= 2 ? s.sheet_atoms[1] : std::string();
    R_SHEET_MODULE::R_SHEET(a, b, s.sheet_hbonds);
  } else if (kind == 29) {
    R_USER_DISTANCE_MODULE::R_USER_DISTANCE(s.user_definition, s.signed_span);
  } else if (kind == 30) {
    R_ONE_ATOM_MODULE::R_ONE_ATOM();
  }

  // The new restraints join the selected ones in the order made.
  const int n = R::NCSR - ncsr_base;
  if (nicsr_base + n > DA::MAXCNS) ALLOC_ROUTINES::UPDATE_MAXCNS(0, nicsr_base + n + 10);
  R::NICSR = nicsr_base + n;
  for (int k = 1; k <= n; ++k) R::INDCSR(nicsr_base + k) = ncsr_base + k;

  // The closing counts.
  IO_ROUTINES::WRTMSG(422, tag, {.I1 = ncsr_entry, .I2 = R::NCSR});
  IO_ROUTINES::WRTMSG(423, tag, {.I1 = nicsr_entry, .I2 = R::NICSR});
}

}  // namespace MAKE_RESTRAINTS_MODULE

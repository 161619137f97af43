// Test support for the objective function's users: restraints stored from a
// table, the restraint-side state cleared, two atom types of radii and
// Lennard-Jones parameters, and a two-step schedule.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "definitions/dynamic_allocation_common.h"
#include "definitions/mkilst_common.h"
#include "definitions/param_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/radii_common.h"
#include "definitions/restr_common.h"
#include "definitions/sched_common.h"
#include "definitions/symmetry_common.h"
#include "routines/restraint_routines.h"

namespace velk_test {

// A restraint to store: form, modality, feature type, group, atoms, parameters.
struct Rsr {
  int form, nmod, feat, group;
  std::vector<int> atoms;
  std::vector<float> prm;
};

inline void store_restraints(const std::vector<Rsr>& list) {
  namespace RC = RESTR_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  for (const Rsr& r : list)
    EXPECT_TRUE(RESTRAINT_ROUTINES::ADDONE(RC::NCSR, RC::NATMCNS, RC::NPRMCNS, RC::ITCSR, RC::INDATM, RC::IATM,
                                           RC::PCSR, RC::IPCSR, DA::MAXCNS, DA::MATMCNS, DA::MPRMCNS, RC::INDCSR,
                                           RC::NICSR, 7, r.atoms, static_cast<int>(r.atoms.size()), r.prm,
                                           static_cast<int>(r.prm.size()), r.form, r.nmod, r.feat, r.group, 35))
        << "form " << r.form;
}

// No restraints, explicit exclusions, topology lists, pseudo atoms or
// symmetry term; residue span nrang1..9999; 35 groups.
inline void clear_restraint_state(int nrang1) {
  namespace RC = RESTR_COMMON;
  RC::NCSR = RC::NICSR = RC::NATMCNS = RC::NPRMCNS = 0;
  RC::NEXCL = 0;
  RC::NRANG1 = nrang1;
  RC::NRANG2 = 9999;
  RC::NPHYCNS = 35;
  MKILST_COMMON::NBND = MKILST_COMMON::NANG = MKILST_COMMON::NDIH = 0;
  PSEUDO_COMMON::NPSEUDO = 0;
  SYMMETRY_COMMON::NSEGSYM = 0;
}

// Two atom types: soft-sphere radii r1, r2 (radius set 1) and Lennard-Jones
// well depths -0.2, -0.1 at radii rmin1, rmin2.
inline void two_atom_types(float r1, float r2, float rmin1, float rmin2) {
  RADII_COMMON::NVDWTYP = 2;
  RADII_COMMON::VDWCNT(1, 1) = r1;
  RADII_COMMON::VDWCNT(2, 1) = r2;
  PARAM_COMMON::EMINAT(1) = -0.2f;
  PARAM_COMMON::EMINAT(2) = -0.1f;
  PARAM_COMMON::RMINAT(1) = rmin1;
  PARAM_COMMON::RMINAT(2) = rmin2;
}

// Step 1 weighs every group 1, step 2 weighs group g by g / 4; both
// minimise.
inline void two_step_schedule() {
  for (int g = 1; g <= 35; ++g) {
    SCHED_COMMON::SCALN(g, 1) = 1.0f;
    SCHED_COMMON::SCALN(g, 2) = g / 4.0f;
  }
  SCHED_COMMON::IMETHN(1) = SCHED_COMMON::IMETHN(2) = 1;
}

}  // namespace velk_test

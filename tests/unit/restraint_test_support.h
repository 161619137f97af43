// Test support for the restraint features and forms: eight atoms of a
// twisted chain (two dihedrals with distinct, well-defined values) and two
// spare atoms, with per-atom values for the feature types that read them.
#pragma once

#include <vector>

#include "definitions/mkilst_common.h"
#include "definitions/param_common.h"
#include "definitions/pseudo_common.h"
#include "definitions/radii_common.h"
#include "definitions/symmetry_common.h"

namespace velk_test {

struct ChainModel {
  std::vector<double> x = {0.1, 1.5, 2.1, 3.4, -0.8, 0.3, 0.9, 2.2, 5.0, 6.0};
  std::vector<double> y = {0.2, 0.1, 1.4, 1.6, 2.0, 2.9, 3.1, 3.9, 0.0, 1.0};
  std::vector<double> z = {0.05, -0.2, 0.3, 1.2, 1.1, 0.7, 2.0, 1.8, 0.0, 1.0};
  std::vector<double> acc = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  std::vector<int> ngh = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  int natm = 10;
};

// The shared state of an objective-function test besides the model: no
// bonds, pseudo atoms or symmetry; two atom types with soft-sphere radii
// 1.4 and 1.7 (radius set 1) and Lennard-Jones minima.
inline void two_atom_types() {
  MKILST_COMMON::NBND = MKILST_COMMON::NANG = MKILST_COMMON::NDIH = 0;
  PSEUDO_COMMON::NPSEUDO = 0;
  SYMMETRY_COMMON::NSEGSYM = 0;
  RADII_COMMON::NVDWTYP = 2;
  RADII_COMMON::VDWCNT(1, 1) = 1.4f;
  RADII_COMMON::VDWCNT(2, 1) = 1.7f;
  PARAM_COMMON::EMINAT(1) = -0.2f;
  PARAM_COMMON::EMINAT(2) = -0.1f;
  PARAM_COMMON::RMINAT(1) = 0.8f;
  PARAM_COMMON::RMINAT(2) = 0.9f;
}

}  // namespace velk_test

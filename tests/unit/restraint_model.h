// A model of two residues of chain A, 1:A (N CA HB1 HB2 HB3) and 2:A (N
// CA), put into MODEL_COMMON for the restraint readers that resolve atom
// identifiers.  Shared by the restraint-file tests and fuzz targets.
#pragma once

#include <string>
#include <vector>

#include "definitions/model_common.h"
#include "support/fixed_text.h"

namespace velk_test {

inline void two_residue_model() {
  using namespace MODEL_COMMON;
  const std::vector<std::string> names = {"N", "CA", "HB1", "HB2", "HB3", "N", "CA"};
  NATM = 7;
  NRES = 2;
  ATMNAM.resize1(1, 20, false);
  IRESATM.resize1(1, 20, false);
  IATTYP.resize1(1, 20, false);
  RESNUM.resize1(1, 2, false);
  CHAIN.resize1(1, 2, false);
  IATMR1.resize1(1, 3, false);
  for (int a = 1; a <= 7; ++a) {
    ATMNAM(a) = velk::fit(names[static_cast<std::size_t>(a - 1)], 4);
    IRESATM(a) = a <= 5 ? 1 : 2;
  }
  RESNUM(1) = velk::fit("1", 5);
  RESNUM(2) = velk::fit("2", 5);
  CHAIN(1) = CHAIN(2) = "A";
  IATMR1(1) = 1;
  IATMR1(2) = 6;
  IATMR1(3) = 8;
}

}  // namespace velk_test

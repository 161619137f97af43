// Interleukin-2's heavy atoms (tests/data/structdata/il2_heavy.pdb, from
// il2.pdb of Debian's pymol-data): the residue names as the topology
// library names them (HIS as HSD) and every atom with its residue (1-based,
// in file order), name and coordinates.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "structdata_test_support.h"

namespace velk_test {

using Il2Atom = structdata_test::PdbAtom;

// False when the fixture cannot be read.
inline bool read_il2(std::vector<std::string>& names, std::vector<Il2Atom>& atoms) {
  const std::string path = std::string(VELK_TEST_DATA) + "/structdata/il2_heavy.pdb";
  if (!std::ifstream(path)) return false;
  structdata_test::read_pdb_atoms(path, names, atoms);
  return true;
}

}  // namespace velk_test

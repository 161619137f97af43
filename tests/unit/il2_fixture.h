// Interleukin-2's heavy atoms (tests/data/structdata/il2_heavy.pdb, from
// il2.pdb of Debian's pymol-data): the residue names as the topology
// library names them (HIS as HSD) and every atom with its residue (1-based,
// in file order), name and coordinates.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace velk_test {

struct Il2Atom {
  int residue;
  std::string name;
  float x, y, z;
};

// False when the fixture cannot be read.
inline bool read_il2(std::vector<std::string>& names, std::vector<Il2Atom>& atoms) {
  std::ifstream pdb(std::string(VELK_TEST_DATA) + "/structdata/il2_heavy.pdb");
  if (!pdb) return false;
  std::string line, last_id;
  while (std::getline(pdb, line)) {
    if (line.rfind("ATOM", 0) != 0 || line.size() < 54) continue;
    const std::string id = line.substr(22, 5);
    if (id != last_id) {
      const std::string res = line.substr(17, 3);
      names.push_back(res == "HIS" ? "HSD" : res);
      last_id = id;
    }
    std::string name = line.substr(12, 4);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    atoms.push_back({static_cast<int>(names.size()), name, std::stof(line.substr(30, 8)),
                     std::stof(line.substr(38, 8)), std::stof(line.substr(46, 8))});
  }
  return true;
}

}  // namespace velk_test

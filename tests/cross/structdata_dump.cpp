// Writes what the structure-derived data routines compute for a PDB file,
// for the cross-checks against independent tools:
//   structdata_dump dih <pdb>          chain, number, name and the nine angles
//   structdata_dump psa <pdb> <out>    atom serial and accessible surface; the
//                                      atoms with their radii in the occupancy
//                                      columns go to <out>
//   structdata_dump ss <pdb>           chain, number, name and the code
// The reader here is a plain one for clean test files (first model, first
// alternate location, no hydrogens); it is not the system's model reader.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../unit/structdata_test_support.h"
#include "routines/dihedral_routines.h"
#include "routines/getdata_routines.h"
#include "definitions/top_common.h"
#include "routines/psa_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"
#include "support/units.h"

namespace {

struct Structure {
  structdata_test::Mol mol;
  std::vector<std::string> lines, chain, element;
};

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool read_pdb(const std::string& path, Structure& s) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line, key;
  while (std::getline(in, line)) {
    if (line.rfind("ENDMDL", 0) == 0) break;
    if (line.rfind("ATOM  ", 0) != 0 || line.size() < 54) continue;
    const char alt = line[16];
    if (alt != ' ' && alt != 'A') continue;
    const std::string name = trim(line.substr(12, 4));
    std::string elem = line.size() >= 78 ? trim(line.substr(76, 2)) : "";
    if (elem.empty()) elem = name.substr(0, 1);
    if (elem == "H" || elem == "D") continue;
    const std::string k = line.substr(21, 6);
    if (k != key) {
      key = k;
      std::string res = trim(line.substr(17, 3));
      if (res == "HIS") res = "HSD";
      s.mol.begin_residue(res);
      s.mol.resnum.back() = line.substr(22, 5);
      s.chain.push_back(line[21] == ' ' ? "_" : line.substr(21, 1));
    }
    s.mol.add(name, std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8)));
    s.lines.push_back(line);
    s.element.push_back(elem);
  }
  return s.mol.natm() > 0;
}

float radius_of(const std::string& elem) {
  if (elem == "C") return 1.80f;
  if (elem == "N") return 1.65f;
  if (elem == "O") return 1.50f;
  if (elem == "S") return 1.85f;
  return 1.80f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: structdata_dump dih|psa|ss <pdb> [out]\n");
    return 2;
  }
  const std::string mode = argv[1];
  // The routines' messages go to standard error, the results to standard
  // output.
  velk::units::attach(6, stderr, "stderr", false);
  TOP_VELK_ROUTINES::RDMSG(6, 11, std::string(VELK_LIB_DIR) + "/messages.lib", TOP_COMMON::MSG_LEVEL,
                           TOP_COMMON::MSG_STOP, TOP_COMMON::MSG_I1, TOP_COMMON::MSGS, 1, TOP_COMMON::MSG_LEN,
                           TOP_COMMON::MAXMSG, TOP_COMMON::MAXMSGCHR);
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  Structure s;
  if (!read_pdb(argv[2], s)) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  const auto& m = s.mol;

  if (mode == "dih") {
    const auto lib = structdata_test::standard_dihlib();
    std::vector<float> dih(static_cast<std::size_t>(m.nres()) * 9);
    DIHEDRAL_ROUTINES::DIHEDS(m.x, m.y, m.z, m.iresatm, m.iatmr1, m.atm, m.resnam, m.nres(), m.natm(), 0, true,
                              false, 9, m.nres(), dih, lib.ndihlib, lib.dihlib, 9, 150);
    for (int i = 1; i <= m.nres(); ++i) {
      std::printf("%s %s %s", s.chain[i - 1].c_str(), trim(m.resnum[i - 1]).c_str(), trim(m.resnam[i - 1]).c_str());
      for (int d = 1; d <= 9; ++d) std::printf(" %.4f", dih[(i - 1) + m.nres() * (d - 1)]);
      std::printf("\n");
    }
    return 0;
  }

  if (mode == "psa") {
    if (argc < 4) return 2;
    std::vector<float> table, radii(m.natm()), area(m.natm()), rec(10 * m.nres());
    std::vector<int> radtyp(m.natm()), restyp(m.nres(), 0);
    for (int a = 0; a < m.natm(); ++a) {
      table.push_back(radius_of(s.element[a]));
      radtyp[a] = a + 1;
    }
    float probe = 1.4f, step = 0.05f;
    PSA_ROUTINES::PSA(2, probe, step, m.x, m.y, m.z, m.natm(), m.nres(), m.iatmr1, radtyp, restyp, m.atm, 4, table,
                      static_cast<int>(table.size()), radii, area, rec);
    std::ofstream out(argv[3]);
    for (int a = 0; a < m.natm(); ++a) {
      std::string l = s.lines[a];
      l.resize(80, ' ');
      char occ[16];
      std::snprintf(occ, sizeof occ, "%6.2f", radii[a]);
      l.replace(54, 6, occ);
      out << l << "\n";
      std::printf("%d %.4f\n", a + 1, area[a]);
    }
    out << "END\n";
    return 0;
  }

  if (mode == "ss") {
    // The secondary-structure library's two types: helix (code 2, five
    // residues) and strand (code 1, four residues), ideal CA-CA distances.
    const std::vector<int> itypss = {2, 1}, nresss = {5, 4};
    const std::vector<float> sscut = {0.80f, 1.50f, 1.20f, 2.00f, 99.0f, 4.0f,
                                      0.60f, 1.00f, 1.00f, 1.50f, 5.50f, 3.0f};
    std::vector<float> dstss(11 * 11 * 2, 0.0f);
    const float helix[5] = {0.0f, 3.830f, 5.433f, 5.054f, 6.203f}, strand[4] = {0.0f, 3.825f, 6.640f, 10.140f};
    for (int i = 1; i <= 5; ++i)
      for (int j = 1; j <= 5; ++j) dstss[(i - 1) + 11 * (j - 1)] = helix[std::abs(i - j)];
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= 4; ++j) dstss[(i - 1) + 11 * ((j - 1) + 11)] = strand[std::abs(i - j)];
    std::vector<int> codes(m.nres()), icares(m.nres());
    std::vector<float> p(3 * m.natm() * 2);
    GETDATA_ROUTINES::DEFSS(codes, m.nres(), dstss, sscut, itypss, 2, nresss, m.x, m.y, m.z, m.iresatm, m.atm, 4,
                            m.natm(), p, m.natm(), 11, 1, icares);
    for (int i = 1; i <= m.nres(); ++i)
      std::printf("%s %s %s %d\n", s.chain[i - 1].c_str(), trim(m.resnum[i - 1]).c_str(),
                  trim(m.resnam[i - 1]).c_str(), codes[i - 1]);
    return 0;
  }
  return 2;
}

// Writes what the structure-derived data routines compute for a PDB file,
// for the cross-checks against independent tools:
//   structdata_dump dih <pdb>          chain, number, name and the nine angles
//   structdata_dump psa <pdb> <out>    atom serial and accessible surface; the
//                                      atoms with their radii in the occupancy
//                                      columns go to <out>
//   structdata_dump ss <pdb> [sslib]   chain, number, name and the code, with
//                                      the shipped (or the given) library
// The reader is the plain one of the test support (first model, first
// alternate location, no hydrogens); it is not the system's model reader.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "../unit/structdata_test_support.h"
#include "routines/dihedral_routines.h"
#include "routines/getdata_routines.h"
#include "definitions/residues_constants.h"
#include "definitions/sstruc_common.h"
#include "definitions/top_common.h"
#include "routines/psa_routines.h"
#include "routines/rdlib_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"
#include "support/units.h"

namespace {

struct Structure {
  structdata_test::Mol mol;
  std::vector<std::string> lines, chain;
};

using structdata_test::trim;

bool read_pdb(const std::string& path, Structure& s) {
  return structdata_test::read_pdb(path, s.mol, &s.lines, &s.chain);
}

// The element of a protein atom: the first letter of its name.
std::string element_of(const std::string& name) { return name.substr(0, 1); }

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
                              true, 9, m.nres(), dih, lib.ndihlib, lib.dihlib, 9, 150);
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
      table.push_back(radius_of(element_of(trim(m.atm[a]))));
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
    // The shipped secondary-structure library, through its reader (the
    // library file may be given as a fourth argument).
    namespace SS = SSTRUC_COMMON;
    const std::string sslib = argc >= 4 ? argv[3] : std::string(VELK_LIB_DIR) + "/sstruc.lib";
    RDLIB_ROUTINES::RDSSLIB(11, sslib, SS::DSTSS, RESIDUES_CONSTANTS::MSSRES, RESIDUES_CONSTANTS::MSSTYP, SS::ITYPSS,
                            SS::NSSTYP, SS::NRESSS, SS::SSCUT);
    if (SS::NSSTYP < 1) {
      std::fprintf(stderr, "no secondary-structure types in %s\n", sslib.c_str());
      return 2;
    }
    const std::span<const float> dstss(SS::DSTSS.data(), SS::DSTSS.size()), sscut(SS::SSCUT.data(), SS::SSCUT.size());
    const std::span<const int> itypss(SS::ITYPSS.data(), SS::ITYPSS.size()), nresss(SS::NRESSS.data(), SS::NRESSS.size());
    std::vector<int> codes(m.nres()), icares(m.nres());
    std::vector<float> p(3 * static_cast<std::size_t>(m.natm()) * SS::NSSTYP);
    GETDATA_ROUTINES::DEFSS(codes, m.nres(), dstss, sscut, itypss, SS::NSSTYP, nresss, m.x, m.y, m.z, m.iresatm,
                            m.atm, 4, m.natm(), p, m.natm(), RESIDUES_CONSTANTS::MSSRES, 1, icares);
    for (int i = 1; i <= m.nres(); ++i)
      std::printf("%s %s %s %d\n", s.chain[i - 1].c_str(), trim(m.resnum[i - 1]).c_str(),
                  trim(m.resnam[i - 1]).c_str(), codes[i - 1]);
    return 0;
  }
  return 2;
}

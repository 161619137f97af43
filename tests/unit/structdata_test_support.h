// Test support for the structure-derived data: small structures built from
// internal coordinates (so their dihedral angles are known), the residue
// dihedral library of the twenty standard residues, and plain arrays.
#pragma once

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/fixed_text.h"

namespace structdata_test {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

struct Mol {
  std::vector<float> x, y, z;
  std::vector<std::string> atm;  // 4-character names, left-adjusted
  std::vector<int> iresatm;       // residue of each atom
  std::vector<int> iatmr1;        // first atom of each residue
  std::vector<std::string> resnam, resnum;
  int natm() const { return static_cast<int>(x.size()); }
  int nres() const { return static_cast<int>(resnam.size()); }

  void begin_residue(const std::string& name) {
    resnam.push_back(velk::fit(name, 4));
    resnum.push_back(velk::fit(std::to_string(nres()), 5));
    iatmr1.push_back(natm() + 1);
  }
  int add(const std::string& name, double px, double py, double pz) {
    x.push_back(static_cast<float>(px));
    y.push_back(static_cast<float>(py));
    z.push_back(static_cast<float>(pz));
    atm.push_back(velk::fit(name, 4));
    iresatm.push_back(nres());
    return natm();
  }
  // Places an atom from three earlier atoms a, b, c (1-based): bond c-new,
  // angle b-c-new and dihedral a-b-c-new (degrees).
  int place(const std::string& name, int a, int b, int c, double bond, double angle, double torsion) {
    const double ax = x[a - 1], ay = y[a - 1], az = z[a - 1];
    const double bx = x[b - 1], by = y[b - 1], bz = z[b - 1];
    const double cx = x[c - 1], cy = y[c - 1], cz = z[c - 1];
    double bc[3] = {cx - bx, cy - by, cz - bz};
    double l = std::sqrt(bc[0] * bc[0] + bc[1] * bc[1] + bc[2] * bc[2]);
    for (double& v : bc) v /= l;
    double ab[3] = {bx - ax, by - ay, bz - az};
    double n[3] = {ab[1] * bc[2] - ab[2] * bc[1], ab[2] * bc[0] - ab[0] * bc[2], ab[0] * bc[1] - ab[1] * bc[0]};
    l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& v : n) v /= l;
    double m[3] = {n[1] * bc[2] - n[2] * bc[1], n[2] * bc[0] - n[0] * bc[2], n[0] * bc[1] - n[1] * bc[0]};
    const double th = angle * kDeg, ph = torsion * kDeg;
    const double d2[3] = {-bond * std::cos(th), bond * std::sin(th) * std::cos(ph), bond * std::sin(th) * std::sin(ph)};
    return add(name, cx + d2[0] * bc[0] + d2[1] * m[0] + d2[2] * n[0], cy + d2[0] * bc[1] + d2[1] * m[1] + d2[2] * n[1],
               cz + d2[0] * bc[2] + d2[1] * m[2] + d2[2] * n[2]);
  }
};

// A chain of residues with the given phi, psi, omega (degrees); every
// residue but glycine gets a CB, and side-chain atoms named in sc with
// their chi angles (each placed from the three atoms before it).
struct ResidueSpec {
  std::string name;
  double phi = -60, psi = -45, omega = 180;
  std::vector<std::pair<std::string, double>> sc;  // atom name, chi that places it
};

inline Mol build_chain(const std::vector<ResidueSpec>& spec) {
  Mol m;
  int n = 0, ca = 0, c = 0;
  for (std::size_t i = 0; i < spec.size(); ++i) {
    const ResidueSpec& r = spec[i];
    m.begin_residue(r.name);
    if (i == 0) {
      n = m.add("N", 0, 0, 0);
      ca = m.add("CA", 1.458, 0, 0);
      c = m.add("C", 1.458 + 1.525 * std::cos(69 * kDeg), 1.525 * std::sin(69 * kDeg), 0);
    } else {
      const int pn = n, pca = ca, pc = c;
      n = m.place("N", pn, pca, pc, 1.329, 116.2, spec[i - 1].psi);
      ca = m.place("CA", pca, pc, n, 1.458, 121.7, spec[i - 1].omega);
      c = m.place("C", pc, n, ca, 1.525, 111.2, r.phi);
    }
    m.place("O", n, ca, c, 1.231, 120.5, r.psi + 180.0);
    if (r.name != "GLY") {
      const int cb = m.place("CB", c, n, ca, 1.53, 110.5, -122.5);
      int a1 = n, a2 = ca, a3 = cb;
      for (const auto& [nm, chi] : r.sc) {
        const int at = m.place(nm, a1, a2, a3, 1.52, 113.0, chi);
        a1 = a2;
        a2 = a3;
        a3 = at;
      }
    }
  }
  return m;
}

// A clean PDB file (first model, blank or "A" alternate locations, no
// hydrogens) as a Mol with topology residue names (HIS as HSD); each atom's
// record goes to lines, each residue's chain to chain.  Not the system's
// model reader: a plain one for the fixtures and cross-checks.
inline std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
inline bool read_pdb(const std::string& path, Mol& m, std::vector<std::string>* lines = nullptr,
                     std::vector<std::string>* chain = nullptr) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line, key;
  while (std::getline(in, line)) {
    if (line.rfind("ENDMDL", 0) == 0) break;
    if (line.rfind("ATOM  ", 0) != 0 || line.size() < 54) continue;
    const char alt = line[16];
    if (alt != ' ' && alt != 'A') continue;
    const std::string name = trim(line.substr(12, 4));
    if (name.empty() || name[0] == 'H' || name[0] == 'D' || (std::isdigit(name[0]) && name.size() > 1 && name[1] == 'H'))
      continue;
    const std::string k = line.substr(21, 6);
    if (k != key) {
      key = k;
      std::string res = trim(line.substr(17, 3));
      if (res == "HIS") res = "HSD";
      m.begin_residue(res);
      m.resnum.back() = line.substr(22, 5);
      if (chain) chain->push_back(line[21] == ' ' ? "_" : line.substr(21, 1));
    }
    m.add(name, std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8)));
    if (lines) lines->push_back(line);
  }
  return m.natm() > 0;
}

// The residue dihedral library of the twenty standard residues (topology
// names, HSD for histidine) in the layout DIHLIB(4, 9, 150), NDIHLIB(150).
struct DihLib {
  std::vector<int> ndihlib = std::vector<int>(150, 0);
  std::vector<std::string> dihlib = std::vector<std::string>(4 * 9 * 150, std::string(4, ' '));
};

inline DihLib standard_dihlib() {
  static const char* kOrder[20] = {"ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HSD", "ILE", "LYS", "LEU",
                                   "MET", "ASN", "PRO", "GLN", "ARG", "SER", "THR", "VAL", "TRP", "TYR"};
  static const std::map<std::string, std::vector<std::string>> kSide = {
      {"CYS", {"SG"}},         {"ASP", {"CG", "OD1"}},      {"GLU", {"CG", "CD", "OE1"}},
      {"PHE", {"CG", "CD1"}},  {"HSD", {"CG", "ND1"}},      {"ILE", {"CG1", "CD1"}},
      {"LYS", {"CG", "CD", "CE", "NZ"}},                    {"LEU", {"CG", "CD1"}},
      {"MET", {"CG", "SD", "CE"}},                          {"ASN", {"CG", "OD1"}},
      {"PRO", {"CG", "CD"}},   {"GLN", {"CG", "CD", "OE1"}}, {"ARG", {"CG", "CD", "NE", "CZ", "NH1"}},
      {"SER", {"OG"}},         {"THR", {"OG1"}},            {"VAL", {"CG1"}},
      {"TRP", {"CG", "CD1"}},  {"TYR", {"CG", "CD1"}}};
  DihLib lib;
  auto set = [&](int t, int d, std::vector<std::string> names) {
    for (int a = 0; a < 4; ++a) lib.dihlib[a + 4 * ((d - 1) + 9 * (t - 1))] = velk::fit(names[a], 4);
  };
  for (int t = 1; t <= 20; ++t) {
    set(t, 1, {"-CA", "CA", "+CA", "#CA"});
    set(t, 2, {"-C", "N", "CA", "C"});
    set(t, 3, {"N", "CA", "C", "+N"});
    set(t, 4, {"CA", "C", "+N", "+CA"});
    std::vector<std::string> chain = {"N", "CA", "CB"};
    auto it = kSide.find(kOrder[t - 1]);
    int nd = 4;
    if (it != kSide.end()) {
      for (const std::string& s : it->second) {
        chain.push_back(s);
        ++nd;
        set(t, nd, {chain[chain.size() - 4], chain[chain.size() - 3], chain[chain.size() - 2], chain.back()});
      }
    }
    lib.ndihlib[t - 1] = nd;
  }
  return lib;
}

inline double angle_diff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

// The ATOM records of a PDB file: residue names in order (HIS as HSD, the
// topology's neutral histidine) and each atom's residue position, name
// (left-adjusted, trimmed) and coordinates.
struct PdbAtom {
  int residue;
  std::string name;
  float x, y, z;
};
inline void read_pdb_atoms(const std::string& path, std::vector<std::string>& names, std::vector<PdbAtom>& atoms) {
  std::ifstream pdb(path);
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
    atoms.push_back({static_cast<int>(names.size()), std::string(velk::trimmed(name)), std::stof(line.substr(30, 8)),
                     std::stof(line.substr(38, 8)), std::stof(line.substr(46, 8))});
  }
}

}  // namespace structdata_test

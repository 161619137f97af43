// Stand-ins for services of other modules used by the structure-derived data
// routines; see structdata_pending.h.
#include "routines/structdata_pending.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "support/fixed_text.h"

namespace structdata_pending {

namespace {

std::string_view left_adjusted(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}
}  // namespace

int icrm2int(std::string_view name) {
  static const std::array<const char*, 20> kNames = {"ALA", "CYS", "ASP", "GLU", "PHE", "GLY", "HSD",
                                                     "ILE", "LYS", "LEU", "MET", "ASN", "PRO", "GLN",
                                                     "ARG", "SER", "THR", "VAL", "TRP", "TYR"};
  const std::string_view n = left_adjusted(name);
  for (std::size_t k = 0; k < kNames.size(); ++k)
    if (n == kNames[k]) return static_cast<int>(k) + 1;
  return 0;
}

int icystyp() { return 2; }

bool isalphacarbon(std::string_view name) { return left_adjusted(name) == "CA"; }

int indxatm(std::string_view name, int i, std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NRES,
            int NATM) {
  if (i < 1 || i > NRES) return 0;
  const int first = IATMR1[i - 1], last = iatmr2(IATMR1, NRES, NATM, i);
  for (int a = std::max(first, 1); a <= std::min(last, NATM); ++a)
    if (velk::eq_trim(ATMNAM[a - 1], name)) return a;
  return 0;
}

void fndatms(std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NATM, int NRES,
             std::span<const std::string> refs, int n, std::span<const int> list, int m, std::span<int> atoms,
             bool& allfound) {
  allfound = true;
  for (int k = 0; k < n; ++k) {
    std::string_view ref = left_adjusted(refs[k]);
    int pos = 1, shift = 0;
    if (!ref.empty() && ref[0] >= '1' && ref[0] <= '9' && ref.size() > 1) {
      pos = ref[0] - '0';
      ref.remove_prefix(ref[1] == ':' ? 2 : 1);
    }
    if (!ref.empty() && ref[0] == '-') {
      shift = -1;
      ref.remove_prefix(1);
    } else if (!ref.empty() && ref[0] == '+') {
      shift = 1;
      ref.remove_prefix(1);
    } else if (!ref.empty() && ref[0] == '#') {
      shift = 2;
      ref.remove_prefix(1);
    }
    int atom = 0;
    if (pos >= 1 && pos <= m) atom = indxatm(ref, list[pos - 1] + shift, ATMNAM, IATMR1, NRES, NATM);
    atoms[k] = atom;
    if (atom == 0) allfound = false;
  }
}

}  // namespace structdata_pending

namespace structdata_pending {

void resparse2(std::string_view word, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN,
               int NRES, std::string& number, std::string& chain) {
  std::string_view w = left_adjusted(word);
  // "!index": the residue of that index.
  if (!w.empty() && w[0] == '!') {
    int i = 0;
    for (char c : w.substr(1)) {
      if (c < '0' || c > '9') break;
      i = std::min(i * 10 + (c - '0'), 1000000);
    }
    if (i >= 1 && i <= NRES) {
      velk::assign_field(number, RESNUM[i - 1]);
      velk::assign_field(chain, CHAIN[i - 1]);
      return;
    }
  }
  const std::size_t colon = w.find(':');
  const std::string_view num = left_adjusted(w.substr(0, colon));
  const std::string_view ch = colon == std::string_view::npos ? std::string_view() : left_adjusted(w.substr(colon + 1));
  for (int i = 1; i <= NRES; ++i) {
    if (left_adjusted(RESNUM[i - 1]) == num && (ch.empty() || left_adjusted(CHAIN[i - 1]) == ch)) {
      velk::assign_field(number, RESNUM[i - 1]);
      velk::assign_field(chain, CHAIN[i - 1]);
      return;
    }
  }
  velk::assign_field(number, num);
  velk::assign_field(chain, ch.empty() ? std::string_view(" ") : ch.substr(0, 1));
}

}  // namespace structdata_pending

#include <fstream>

#include "routines/io_routines.h"

namespace structdata_pending {

std::string atmdef(std::string_view code, std::string_view dirs, int fatal) {
  int notfound = 0;
  bool compressed = false;
  const std::string full =
      IO_ROUTINES::FULLFN(dirs, velk::trimmed(code), ":.pdb:.ent", notfound, compressed, fatal, 0);
  return velk::fit(notfound == 0 ? std::string_view(full) : velk::trimmed(code), 256);
}

void rdpdb(int IOUNIT, std::string_view FNAME, std::span<float> X, std::span<float> Y, std::span<float> Z,
           std::span<float> B, std::span<std::string> ATMNAM, std::span<int> IRESATM, std::span<std::string> RESNUM,
           std::span<std::string> RESNAM, std::span<std::string> CHAIN, std::span<int> IATMR1, int MAXATM, int MAXRES,
           std::span<const std::string> RNG, std::span<const std::string> CHNRNG, int& NATM, int& NRES, int& IERR) {
  NATM = NRES = 0;
  IERR = 0;
  std::string expanded;
  IO_ROUTINES::EXPAND(velk::trimmed(FNAME), expanded);
  std::ifstream in(std::string(velk::trimmed(expanded)));
  if (!in) {
    IERR = 1;
    return;
  }
  auto open_bound = [](std::string_view w) {
    const std::string_view t = left_adjusted(w);
    return t.empty() || t == "FIRST" || t == "LAST" || t == "END";
  };
  auto matches = [](std::string_view resnum, std::string_view chain, std::string_view num, std::string_view ch) {
    const std::string_view c = left_adjusted(ch);
    return left_adjusted(resnum) == left_adjusted(num) && (c.empty() || c == "@" || left_adjusted(chain) == c);
  };
  bool started = open_bound(RNG[0]), done = false;
  std::string line, key;
  while (!done && std::getline(in, line)) {
    if (line.rfind("ENDMDL", 0) == 0) break;
    if (line.rfind("ATOM  ", 0) != 0 || line.size() < 54) continue;
    if (line[16] != ' ' && line[16] != 'A') continue;
    const std::string name(left_adjusted(line.substr(12, 4)));
    if (!name.empty() && (name[0] == 'H' || (name.size() > 1 && name[0] >= '0' && name[0] <= '9' && name[1] == 'H')))
      continue;
    const std::string num = line.substr(22, 5), chain = line.substr(21, 1);
    if (line.substr(21, 6) != key) {
      if (!started && matches(num, chain, RNG[0], CHNRNG[0])) started = true;
      if (started && NRES > 0 && !open_bound(RNG[1]) && matches(RESNUM[NRES - 1], CHAIN[NRES - 1], RNG[1], CHNRNG[1])) {
        done = true;
        break;
      }
      if (!started) continue;
      key = line.substr(21, 6);
      if (NRES >= MAXRES) {
        IERR = 3;
        return;
      }
      ++NRES;
      velk::assign_field(RESNUM[NRES - 1], num);
      velk::assign_field(RESNAM[NRES - 1], line.substr(17, 3));
      velk::assign_field(CHAIN[NRES - 1], chain);
      IATMR1[NRES - 1] = NATM + 1;
    }
    if (!started) continue;
    if (NATM >= MAXATM) {
      IERR = 2;
      return;
    }
    ++NATM;
    X[NATM - 1] = std::stof(line.substr(30, 8));
    Y[NATM - 1] = std::stof(line.substr(38, 8));
    Z[NATM - 1] = std::stof(line.substr(46, 8));
    B[NATM - 1] = line.size() >= 66 ? std::stof(line.substr(60, 6)) : 0.0f;
    velk::assign_field(ATMNAM[NATM - 1], name);
    IRESATM[NATM - 1] = NRES;
  }
  if (NATM == 0) IERR = 4;
}

void rdseqpdb(std::string_view FNAME, int& NRES, int& IERR) {
  NRES = 0;
  IERR = 0;
  std::string expanded;
  IO_ROUTINES::EXPAND(velk::trimmed(FNAME), expanded);
  std::ifstream in(std::string(velk::trimmed(expanded)));
  if (!in) {
    IERR = 1;
    return;
  }
  std::string line, key;
  while (std::getline(in, line)) {
    if (line.rfind("ENDMDL", 0) == 0) break;
    if (line.rfind("ATOM  ", 0) != 0 || line.size() < 27) continue;
    if (line.substr(21, 6) != key) {
      key = line.substr(21, 6);
      ++NRES;
    }
  }
}

void pdb2crm(std::span<std::string> RESNAM, int NRES) {
  for (int i = 0; i < NRES; ++i)
    if (left_adjusted(RESNAM[i]) == "HIS") velk::assign_field(RESNAM[i], "HSD");
}

std::string crm2chr(std::string_view name) {
  static const char kCodes[] = "ACDEFGHIKLMNPQRSTVWY";
  const int t = icrm2int(name);
  return t >= 1 ? std::string(1, kCodes[t - 1]) : std::string("X");
}

int ichr2int(std::string_view code) {
  static const std::string_view kCodes = "ACDEFGHIKLMNPQRSTVWY";
  const std::string_view c = left_adjusted(code);
  if (c.size() != 1) return 0;
  const std::size_t p = kCodes.find(c[0]);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int chk_sequence(int nres_read, std::span<const std::string> RESNAM, int nres_aln, std::span<const int> IRESTYP) {
  if (nres_read != nres_aln) return 1;
  for (int i = 0; i < nres_read; ++i) {
    const int t = icrm2int(RESNAM[i]);
    if (t >= 1 && IRESTYP[i] >= 1 && t != IRESTYP[i]) return 1;
  }
  return 0;
}

int iup2crm(std::string_view atmnam, std::span<const std::string> VDWATM, int NVDWTYP) {
  std::string_view n = left_adjusted(atmnam);
  while (!n.empty() && n[0] >= '0' && n[0] <= '9') n.remove_prefix(1);
  if (n.empty()) return 0;
  for (int t = 1; t <= NVDWTYP; ++t) {
    const std::string_view v = left_adjusted(VDWATM[t - 1]);
    if (!v.empty() && v[0] == n[0]) return t;
  }
  return 0;
}

}  // namespace structdata_pending

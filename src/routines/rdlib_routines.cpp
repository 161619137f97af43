// Readers of the start-up data libraries (radii, secondary structure, feature
// catalogue, atom equivalences, sigma models, residue groups, table list,
// residue dihedrals, main-chain classes and weights, score matrices).
#include "routines/rdlib_routines.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "definitions/residues_common.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"
#include "support/whole_number.h"

namespace RDLIB_ROUTINES {

namespace {

using velk::FArray;
using IO_ROUTINES::WRTMSG;

// Opens a library file for reading; false when it could not be opened
// (OPENF4 has reported it).
bool open_lib(int unit, const std::string& fname) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, fname, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  return ios == IO_ROUTINES::OPEN_OK;
}

bool next_line(int unit, std::string& line) { return velk::units::read_line(unit, line) == 0; }

// Reads up to and including the line that begins "# START:", where the
// data of a library begin; false at the end of the file.  last receives the
// last line read.
bool skip_to_start(int unit, std::string& last) {
  std::string line;
  while (next_line(unit, line)) {
    last = line;
    if (line.rfind("# START:", 0) == 0) return true;
  }
  return false;
}

// A number that does not read, or a file that ends where the format needs
// more: the run stops, naming the reader, the file and what was wrong.
[[noreturn]] void input_error(std::string_view tag, int unit, std::string_view what) {
  std::string text = std::string(tag) + ": input error in file " + velk::units::name(unit) + ": " + std::string(what);
  velk::fixed_stop(text);
}

bool starts_with(std::string_view line, std::string_view key) {
  return line.size() >= key.size() && line.substr(0, key.size()) == key;
}

// Free-format read of n values: begins on a new line and takes as many lines
// as it needs.  Returns false at the end of the file.  lines, when given,
// counts the lines read.
bool read_values(int unit, int n, std::vector<velk::ListValue>& out, int* lines = nullptr) {
  out.clear();
  std::string line;
  while (static_cast<int>(out.size()) < n) {
    if (!next_line(unit, line)) return false;
    if (lines) ++*lines;
    for (auto& v : velk::list_values(line)) {
      if (static_cast<int>(out.size()) < n) out.push_back(std::move(v));
    }
  }
  return true;
}

// A null value leaves the target as it was.
bool value_real(const velk::ListValue& v, float& x) {
  if (v.null) return true;
  double d = 0.0;
  if (!velk::parse_real(v.text, d)) return false;
  x = static_cast<float>(d);
  return true;
}

bool value_int(const velk::ListValue& v, int& i) {
  if (v.null) return true;
  long long k = 0;
  if (!velk::parse_int(v.text, k) || k < INT32_MIN || k > INT32_MAX) return false;
  i = static_cast<int>(k);
  return true;
}

// Reals of one free-format read; the run stops when a value does not read
// or the file ends.
void read_reals(std::string_view tag, int unit, int n, std::vector<float>& x) {
  std::vector<velk::ListValue> v;
  if (!read_values(unit, n, v)) input_error(tag, unit, "end of file in a list of numbers");
  x.assign(static_cast<std::size_t>(n), 0.0f);
  for (int i = 0; i < n; ++i) {
    if (!value_real(v[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i)])) {
      input_error(tag, unit, "not a number: " + v[static_cast<std::size_t>(i)].text);
    }
  }
}

void read_ints(std::string_view tag, int unit, int n, std::vector<int>& x) {
  std::vector<velk::ListValue> v;
  if (!read_values(unit, n, v)) input_error(tag, unit, "end of file in a list of numbers");
  x.assign(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    if (!value_int(v[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i)])) {
      input_error(tag, unit, "not an integer: " + v[static_cast<std::size_t>(i)].text);
    }
  }
}

std::string without_blanks(std::string_view field) {
  std::string s;
  for (char c : field)
    if (c != ' ') s += c;
  return s;
}

// Fixed-column integer field: blanks are ignored, a blank field is 0.
bool fixed_int(std::string_view field, int& i) {
  std::string s = without_blanks(field);
  if (s.empty()) {
    i = 0;
    return true;
  }
  long long k = 0;
  if (!velk::parse_int(s, k) || k < INT32_MIN || k > INT32_MAX) return false;
  i = static_cast<int>(k);
  return true;
}

// Fixed-column real field with d implied decimals (Fw.d): blanks ignored, a
// blank field is 0, a field without a point is divided by 10**d.
bool fixed_real(std::string_view field, int d, float& x) {
  std::string s = without_blanks(field);
  if (s.empty()) {
    x = 0.0f;
    return true;
  }
  double v = 0.0;
  if (!velk::parse_real(s, v)) return false;
  if (s.find_first_of(".eEdDqQ") == std::string::npos) v /= std::pow(10.0, d);
  x = static_cast<float>(v);
  return true;
}

// Blank-separated words of a line (a quoted string is one word), at most
// maxw words of at most wlen characters.
std::vector<std::string> words_of(std::string_view line, int maxw, int wlen, int& nw) {
  std::vector<std::string> w(static_cast<std::size_t>(maxw), std::string(static_cast<std::size_t>(wlen), ' '));
  STRING_ROUTINES::STR_SN2(line, w, maxw, nw);
  return w;
}

// Word k (1-based) or a blank word beyond the ones read.
// A view into w: valid until w changes.
std::string_view word_at(const std::vector<std::string>& w, int nw, int k) {
  if (k < 1 || k > nw) return std::string_view();
  return velk::trimmed(w[static_cast<std::size_t>(k - 1)]);
}

void report_full(std::string_view tag, int count, int capacity, std::string_view name) {
  WRTMSG(223, tag, {.I1 = count, .I2 = capacity, .S1 = name});
}

std::string trim_str(std::string_view s) { return std::string(velk::trimmed(s)); }

}  // namespace

// ---------------------------------------------------------------------------
// Secondary-structure library

void RDSSLIB(int unit, const std::string& fname, FArray<float, 3>& DSTSS, int mres, int mtyp,
             FArray<int, 1>& ITYPSS, int& NSSTYP, FArray<int, 1>& NRESSS, FArray<float, 1>& SSCUT) {
  constexpr std::string_view tag = "rdsslib";
  NSSTYP = 0;
  if (!open_lib(unit, fname)) return;
  std::string line;
  std::vector<float> row;
  while (next_line(unit, line)) {
    line = velk::fit(line, 50);
    if (!starts_with(line, "ENTRY:")) continue;
    // Entry line: type (columns 7-9), residues (10-12), six F5.2 cut-offs.
    bool store = true;
    if (NSSTYP + 1 > mtyp) {
      report_full(tag, NSSTYP + 1, mtyp, "MSSTYP");
      store = false;
    } else {
      ++NSSTYP;
    }
    int ityp = 0, nres = 0;
    float cut[6] = {};
    if (!fixed_int(velk::cols(line, 7, 9), ityp) || !fixed_int(velk::cols(line, 10, 12), nres)) {
      input_error(tag, unit, "entry line: " + trim_str(line));
    }
    // Six cut-offs; a blank field (the line ends after its counts) is 0.
    for (int k = 0; k < 6; ++k) {
      if (!fixed_real(velk::cols(line, 13 + 5 * k, 17 + 5 * k), 2, cut[k])) {
        input_error(tag, unit, "entry line: " + trim_str(line));
      }
    }
    if (nres > mres) report_full(tag, nres, mres, "MRESSS");
    const int e = NSSTYP;
    const int kept = std::clamp(nres, 0, mres);
    if (store) {
      ITYPSS(e) = ityp;
      NRESSS(e) = kept;
      for (int k = 0; k < 6; ++k) SSCUT(k + 1 + 6 * (e - 1)) = cut[k];
    }
    // One free-format read per matrix row; rows beyond the table are read
    // and dropped so that the file stays in step.
    for (int i = 1; i <= nres; ++i) {
      read_reals(tag, unit, nres, row);
      if (!store || i > mres) continue;
      for (int j = 1; j <= kept; ++j) DSTSS(i, j, e) = row[static_cast<std::size_t>(j - 1)];
    }
  }
  velk::units::close(unit);
}

// ---------------------------------------------------------------------------
// Statistical table list

void RDMDTFIL(int unit, const std::string& fname, FArray<std::string, 1>& MDTFILES, int maxfiles, int& N_MDTFILES) {
  N_MDTFILES = 0;
  if (!open_lib(unit, fname)) return;
  std::string line;
  while (next_line(unit, line)) {
    line = velk::fit(line, 4096);
    if (line[0] == '#') continue;
    if (N_MDTFILES + 1 > maxfiles) {
      report_full("rdmdtfil", N_MDTFILES + 1, maxfiles, "MAX_MDTFILES");
      continue;
    }
    ++N_MDTFILES;
    std::vector<std::string> w(4, std::string(256, ' '));
    int nw = 0;
    STRING_ROUTINES::STR_SN3(line, w, 4, nw);
    // The third and fourth words; blank when the line has fewer.
    MDTFILES(2 * N_MDTFILES - 1) = nw >= 3 ? velk::fit(w[2], 256) : std::string(256, ' ');
    MDTFILES(2 * N_MDTFILES) = nw >= 4 ? velk::fit(w[3], 256) : std::string(256, ' ');
  }
  velk::units::close(unit);
}

// ---------------------------------------------------------------------------
// Restraint feature catalogue

void RDFEATS(int unit, const std::string& fname, FArray<std::string, 1>& CSRNAM, int& NMTHCNS, int& NFEATS,
             int& NPHYCNS, int mmthcns, int mfeats, int mphycns) {
  constexpr std::string_view tag = "rdfeats";
  if (!open_lib(unit, fname)) return;
  std::vector<int> v;
  // Three counts, each on its own line, each tested as soon as it is read.
  struct Count {
    int& value;
    int capacity;
    std::string_view name;
  } counts[] = {{NMTHCNS, mmthcns, "MMTHCNS"}, {NFEATS, mfeats, "MFEATS"}, {NPHYCNS, mphycns, "MPHYCNS"}};
  for (auto& c : counts) {
    read_ints(tag, unit, 1, v);
    c.value = v[0];
    if (c.value > c.capacity) {
      report_full(tag, c.value, c.capacity, c.name);
      c.value = c.capacity;
    }
    c.value = std::max(c.value, 0);
  }
  std::string line;
  if (!next_line(unit, line)) input_error(tag, unit, "end of file before the group names");
  for (int i = 1; i <= NPHYCNS; ++i) {
    if (!next_line(unit, line)) input_error(tag, unit, "end of file in the group names");
    CSRNAM(i) = velk::fit(velk::cols(line, 6, 45), CSRNAM.text_length());
  }
  velk::units::close(unit);
}

// ---------------------------------------------------------------------------
// Atom equivalences

void RDATMEQV(int unit, const std::string& fname, int mres, int meqv, FArray<int, 2>& NATMEQV,
              FArray<std::string, 3>& ATMEQV) {
  constexpr std::string_view tag = "rdatmeqv";
  if (!open_lib(unit, fname)) return;
  std::string line;
  // Names of a list line: 2 columns skipped, then 4 columns per name and one
  // column between names.
  auto read_names = [&](std::vector<std::string>& names, int n) {
    if (!next_line(unit, line)) input_error(tag, unit, "end of file in the equivalence blocks");
    names.assign(static_cast<std::size_t>(n), std::string());
    for (int k = 1; k <= n; ++k) names[static_cast<std::size_t>(k - 1)] = velk::cols(line, 3 + 5 * (k - 1), 6 + 5 * (k - 1));
  };
  std::vector<std::string> na, nb;
  for (int a = 1; a <= mres - 1; ++a) {
    for (int b = a + 1; b <= mres; ++b) {
      if (!next_line(unit, line)) input_error(tag, unit, "end of file in the equivalence blocks");
      int n = 0;
      if (!fixed_int(velk::cols(line, 11, 14), n)) input_error(tag, unit, "pair count: " + trim_str(line));
      n = std::max(n, 0);
      if (n > meqv) report_full(tag, n, meqv, "MAXEQV");
      const int m = std::min(n, meqv);
      read_names(na, m);
      read_names(nb, m);
      // Pairs with "-" on either side are dropped; the rest move down in order.
      int kept = 0;
      for (int k = 0; k < m; ++k) {
        if (velk::eq_trim(na[static_cast<std::size_t>(k)], "-") || velk::eq_trim(nb[static_cast<std::size_t>(k)], "-")) continue;
        ++kept;
        ATMEQV(kept, a, b) = velk::fit(na[static_cast<std::size_t>(k)], 4);
        ATMEQV(kept, b, a) = velk::fit(nb[static_cast<std::size_t>(k)], 4);
      }
      NATMEQV(a, b) = kept;
      NATMEQV(b, a) = kept;
    }
  }
  velk::units::close(unit);
}

// ---------------------------------------------------------------------------
// Sigma models

void RDAMOD(int unit, const std::string& fname, FArray<int, 1>& NX, FArray<int, 1>& NA, FArray<float, 2>& A,
            int& NMOD, int maxna, int maxnx, int maxamod) {
  constexpr std::string_view tag = "rdamod";
  NMOD = 0;
  if (!open_lib(unit, fname)) return;
  std::string line;
  std::vector<float> r(100, 0.0f);
  while (next_line(unit, line)) {
    line = velk::fit(line, 1024);
    if (line[0] == '#') continue;
    if (NMOD + 1 > maxamod) {
      report_full(tag, NMOD + 1, maxamod, "MAXAMOD");
      continue;
    }
    const int n = ++NMOD;
    std::fill(r.begin(), r.end(), 0.0f);
    int m = 0, ierr = 0;
    STRING_ROUTINES::STR_RN2(line, r, 100, m, ierr);
    if (r[1] != static_cast<float>(m - 2)) WRTMSG(259, tag, {.S1 = trim_str(line)});
    // A count beyond the integer range is over every limit, never wrapped.
    int nx = 0, na = 0;
    if (!velk::nearest_int(r[0], nx)) nx = r[0] > 0.0f ? INT_MAX : INT_MIN;
    if (!velk::nearest_int(r[1], na)) na = r[1] > 0.0f ? INT_MAX : INT_MIN;
    if (nx > maxnx) {
      report_full(tag, nx, maxnx, "MAXNX");
      nx = maxnx;
    }
    if (na > maxna) {
      report_full(tag, na, maxna, "MAXNA");
      na = maxna;
    }
    // The model is stored whatever message 259 said.  Only the numbers the
    // line holds are read: a coefficient it announces and does not hold is 0.
    NX(n) = nx;
    NA(n) = na;
    const int have = std::min(na, std::max(m - 2, 0));
    for (int i = 1; i <= na; ++i) A(i, n) = i <= have ? r[static_cast<std::size_t>(i + 1)] : 0.0f;
  }
  velk::units::close(unit);
}

// ---------------------------------------------------------------------------
// Residue groups

void RDRESGRP(int unit, const std::string& fname, FArray<std::string, 2>& RESGRP, int mresgrp, int mrescls,
              int& NRESGRP, FArray<int, 1>& NRESCLS) {
  constexpr std::string_view tag = "rdresgrp";
  NRESGRP = 0;
  if (!open_lib(unit, fname)) return;
  std::string line;
  bool inside = false, store = false;
  while (next_line(unit, line)) {
    line = velk::fit(line, 256);
    if (!inside) {
      if (!starts_with(line, "BEGIN_GROUP")) continue;
      inside = true;
      store = NRESGRP + 1 <= mresgrp;
      if (!store) {
        report_full(tag, NRESGRP + 1, mresgrp, "MRESGRP");
        continue;
      }
      ++NRESGRP;
      NRESCLS(NRESGRP) = 0;
      continue;
    }
    if (starts_with(line, "END_GROUP")) {
      inside = false;
      continue;
    }
    if (!store) continue;
    const int g = NRESGRP;
    if (NRESCLS(g) + 1 > mrescls) {
      report_full(tag, NRESCLS(g) + 1, mrescls, "MRESCLS");
      continue;
    }
    ++NRESCLS(g);
    RESGRP(NRESCLS(g), g) = velk::fit(line, RESGRP.text_length() > 0 ? RESGRP.text_length() : 64);
  }
  velk::units::close(unit);
  WRTMSG(266, tag, {.I1 = NRESGRP});
}

// ---------------------------------------------------------------------------
// Radii

void RDVDW(int unit, const std::string& fname, FArray<std::string, 1>& names, FArray<float, 2>& radii, int& ntyp,
           int mattyp, int maxmod, int& nmod) {
  constexpr std::string_view tag = "rdvdw";
  ntyp = 0;
  if (!open_lib(unit, fname)) return;
  std::string line;
  const bool started = skip_to_start(unit, line);
  if (!started) {
    velk::units::close(unit);
    return;
  }
  std::vector<int> v;
  read_ints(tag, unit, 1, v);
  nmod = v[0];
  if (nmod > maxmod) {
    report_full(tag, nmod, maxmod, "MAXMOD");
    nmod = maxmod;
  }
  nmod = std::max(nmod, 0);
  if (next_line(unit, line)) {  // the heading
    while (next_line(unit, line)) {
      if (ntyp + 1 > mattyp) {
        report_full(tag, ntyp + 1, mattyp, "MATTYP");
        break;
      }
      const int t = ++ntyp;
      names(t) = velk::fit(velk::cols(line, 5, 8), 4);
      for (int s = 1; s <= nmod; ++s) {
        // A blank field (a line cut short) is a radius of 0; one that does
        // not read stops the run.
        const std::string field = velk::cols(line, 10 + 6 * (s - 1), 14 + 6 * (s - 1));
        float x = 0.0f;
        if (!fixed_real(field, 2, x)) {
          input_error(tag, unit, "radius " + std::to_string(s) + " of type " + trim_str(names(t)) + ": " +
                                     trim_str(line));
        }
        radii(t, s) = x;
      }
    }
  }
  velk::units::close(unit);
}

void RDPSDLIB(int unit, const std::string& fname, FArray<std::string, 1>& names, int& n, int capacity) {
  constexpr std::string_view tag = "rdpsdlib";
  n = 0;
  if (!open_lib(unit, fname)) return;
  std::vector<int> v;
  read_ints(tag, unit, 1, v);
  int count = v[0];
  if (count > capacity) {
    report_full(tag, count, capacity, "MPSDALIB");
    count = capacity;
  }
  std::string line;
  for (int i = 1; i <= count; ++i) {
    if (!next_line(unit, line)) break;
    names(i) = velk::fit(velk::fit(line, 4), names.text_length());
    n = i;
  }
  velk::units::close(unit);
}

void SCALVDW(std::span<const float> radii, int n, float factor, std::span<float> scaled, float& largest) {
  float big = -1.0f;
  for (int i = 0; i < n; ++i) {
    scaled[static_cast<std::size_t>(i)] = factor * radii[static_cast<std::size_t>(i)];
    if (scaled[static_cast<std::size_t>(i)] > big) big = scaled[static_cast<std::size_t>(i)];
  }
  largest = 2.0f * big;
}

// ---------------------------------------------------------------------------
// Residue dihedral library

void WGHNORM(std::span<float> w, int n, int i1, int i2) {
  constexpr std::string_view tag = "wghnorm";
  n = std::min(n, static_cast<int>(w.size()));
  float sum = 0.0f;
  for (int k = 0; k < n; ++k) sum += w[static_cast<std::size_t>(k)];
  if (std::fabs(sum) < 0.01f) WRTMSG(264, tag, {.I1 = i1, .I2 = i2, .R1 = sum});
  if (std::fabs(sum - 1.0f) > 0.01f) {
    WRTMSG(265, tag, {.I1 = i1, .I2 = i2, .R1 = sum, .r1 = std::span<const float>(w.data(), static_cast<std::size_t>(std::max(n, 0)))});
  }
  // A sum of zero has no normalised form: the weights stay as they are.
  if (sum == 0.0f) return;
  for (int k = 0; k < n; ++k) w[static_cast<std::size_t>(k)] /= sum;
}

void RDRDIH(int unit, const std::string& fname, bool keepdeg, FArray<std::string, 1>& DIHNAM, int& NDIHT,
            int& NDIHC, FArray<int, 1>& NDIHLIB, FArray<std::string, 3>& DIHLIB, FArray<int, 2>& NDIHOPT,
            FArray<float, 3>& WDIHLIB, FArray<float, 3>& ADIHLIB, FArray<float, 3>& SDIHLIB, FArray<float, 3>& DIHCLS,
            int mrestyp, int mdihtyp, int mdihopt) {
  constexpr std::string_view tag = "rdrdih";
  if (!open_lib(unit, fname)) return;
  // Skip to "# START:".
  std::string line, last;
  const bool started = skip_to_start(unit, last);
  if (!started) {
    WRTMSG(258, tag, {.S1 = trim_str(last)});
    WRTMSG(261, tag, {.S1 = trim_str(fname)});
    velk::units::close(unit);
    return;
  }
  // Names of the dihedral types.
  if (!next_line(unit, line)) input_error(tag, unit, "end of file before the dihedral names");
  int k = 0;
  std::vector<std::string> names = words_of(line, mdihtyp, 15, k);
  for (int i = 1; i <= k; ++i) DIHNAM(i) = velk::fit(names[static_cast<std::size_t>(i - 1)], 4);
  // Number of residue blocks.
  std::vector<int> v;
  read_ints(tag, unit, 1, v);
  const int nblocks = v[0];
  if (nblocks > mrestyp) report_full(tag, nblocks, mrestyp, "MRESTYP");
  // Counts of the dihedral types and optima in use.
  NDIHT = 0;
  NDIHC = 0;
  auto eof_in_blocks = [&]() {
    WRTMSG(261, tag, {.S1 = trim_str(fname)});
    velk::units::close(unit);
  };
  // The blocks.
  for (int blk = 1; blk <= nblocks; ++blk) {
    if (!next_line(unit, line)) return eof_in_blocks();
    int nw = 0;
    std::vector<std::string> w = words_of(line, 50, 15, nw);
    if (nw != 2) WRTMSG(259, tag, {.S1 = trim_str(line)});
    const std::string name = velk::fit(word_at(w, nw, 1), 4);
    int ndih = 0, ierr = 0;
    STRING_ROUTINES::STR_I(word_at(w, nw, 2), ndih, ierr);
    // Without its count the block's lines cannot be told from the next block.
    if (ierr != 0) input_error(tag, unit, "dihedral count of a residue block: " + trim_str(line));
    if (ndih > mdihtyp) report_full(tag, ndih, mdihtyp, "MDIHTYP");
    const int kept = std::clamp(ndih, 0, mdihtyp);
    NDIHT = std::max(NDIHT, kept);
    int t = ATOM_RESIDUE_ROUTINES::ICRM2INT(name);
    if (t == 0) WRTMSG(260, tag, {.S1 = name});
    const bool store_t = t >= 1 && t <= mrestyp;
    if (store_t) NDIHLIB(t) = kept;
    for (int d = 1; d <= ndih; ++d) {
      if (!next_line(unit, line)) return eof_in_blocks();
      w = words_of(line, 50, 15, nw);
      // A count of optima that does not read is 0: the dihedral keeps no
      // optimum.  The line is reported when its word count does not say so.
      int nopt = 0;
      STRING_ROUTINES::STR_I(word_at(w, nw, 5), nopt, ierr);
      const bool count_unread = ierr != 0;
      if (nopt > mdihopt - 1) report_full(tag, nopt, mdihopt, "MDIHOPT");
      const int nk = std::clamp(nopt, 0, mdihopt - 1);
      NDIHC = std::max(NDIHC, nk);
      if (nw != 5 + 5 * nopt || count_unread) WRTMSG(250, tag, {.S1 = trim_str(line)});
      if (!store_t || d > mdihtyp) continue;
      for (int a = 1; a <= 4; ++a) DIHLIB(a, d, t) = velk::fit(word_at(w, nw, a), 4);
      const int dt = d + mdihtyp * (t - 1);
      // Word positions follow the file's own count of optima.  A word that
      // is missing leaves its value as it was; one that does not read leaves
      // it too and is reported when the count of words did not already say
      // that the line is wrong.
      NDIHOPT(d, t) = nk;
      bool unread = false;
      for (int o = 1; o <= nk; ++o) {
        float* slot[5] = {&WDIHLIB(o, d, t), &ADIHLIB(o, d, t), &SDIHLIB(o, d, t), &DIHCLS(1, o, dt),
                          &DIHCLS(2, o, dt)};
        const int at[5] = {5 + o, 5 + nopt + o, 5 + 2 * nopt + o, 5 + 3 * nopt + 2 * o - 1, 5 + 3 * nopt + 2 * o};
        for (int q = 0; q < 5; ++q) {
          STRING_ROUTINES::STR_R(word_at(w, nw, at[q]), *slot[q], ierr);
          unread = unread || (ierr != 0 && at[q] <= nw);
        }
      }
      if (unread && nw == 5 + 5 * nopt) WRTMSG(250, tag, {.S1 = trim_str(line)});
      if (!keepdeg) {
        for (int o = 1; o <= nk; ++o) {
          ADIHLIB(o, d, t) = ALGEBRA_ROUTINES::RADIANS2(ADIHLIB(o, d, t));
          SDIHLIB(o, d, t) = ALGEBRA_ROUTINES::RADIANS2(SDIHLIB(o, d, t));
          DIHCLS(1, o, dt) = ALGEBRA_ROUTINES::RADIANS2(DIHCLS(1, o, dt));
          DIHCLS(2, o, dt) = ALGEBRA_ROUTINES::RADIANS2(DIHCLS(2, o, dt));
        }
      }
      for (int o = 1; o <= nk; ++o) {
        const float mean = ADIHLIB(o, d, t), lo = DIHCLS(1, o, dt), hi = DIHCLS(2, o, dt);
        if (mean > hi || mean < lo) WRTMSG(223, tag, {.I1 = o, .I2 = d, .R1 = mean, .R2 = lo, .R3 = hi, .S1 = name});
      }
      WGHNORM(std::span<float>(&WDIHLIB(1, d, t), static_cast<std::size_t>(mdihopt)), nk, d, t);
      for (int o = nk + 1; o <= mdihopt; ++o) {
        WDIHLIB(o, d, t) = 0.0f;
        ADIHLIB(o, d, t) = -999.0f;
        SDIHLIB(o, d, t) = -999.0f;
      }
    }
  }
  // Close and summarise.
  velk::units::close(unit);
  if (k != NDIHT) WRTMSG(242, tag, {.I1 = k, .I2 = NDIHT});
  std::vector<std::string> list;
  for (int i = 1; i <= k; ++i) list.push_back(DIHNAM(i));
  WRTMSG(263, tag, {.I1 = NDIHT, .I2 = NDIHC, .s1 = std::span<const std::string>(list)});
}

// ---------------------------------------------------------------------------
// Main-chain classes

void RDWILMOT(int unit, const std::string& fname, FArray<int, 3>& IWILMOT, int& NMNCH2, std::string& MNCHCLS,
              int mwrestyp) {
  constexpr std::string_view tag = "rdwilmot";
  if (!open_lib(unit, fname)) return;
  std::string line;
  // The class letters.
  if (!next_line(unit, line)) input_error(tag, unit, "no class letters on line 1");
  MNCHCLS = velk::fit(line, 64);
  NMNCH2 = velk::len_trim(MNCHCLS);
  WRTMSG(274, tag, {.S1 = MNCHCLS});
  // The class of every character, looked up once: the first place of the
  // character among the letters, 0 for a blank or a character not there.
  int class_of[256] = {};
  for (int k = NMNCH2; k >= 1; --k) {
    const unsigned char c = static_cast<unsigned char>(MNCHCLS[static_cast<std::size_t>(k - 1)]);
    if (c != ' ') class_of[c] = k;
  }
  int blocks = 0;
  std::string cells;
  while (true) {
    // Next block.
    bool found = false;
    while (next_line(unit, line)) {
      line = velk::fit(line, 20);
      if (starts_with(line, "RESIDUE")) {
        found = true;
        break;
      }
    }
    if (!found) break;
    // Its residue type; a block that has no place in the map is read and dropped.
    const int t = ATOM_RESIDUE_ROUTINES::ISTR2INT(trim_str(velk::cols(line, 9, 20)));
    if (t < 1) WRTMSG(255, tag, {.S1 = velk::cols(line, 9, 11)});
    if (t > mwrestyp) report_full(tag, t, mwrestyp, "MWRESTYP");
    const bool store = t >= 1 && t <= mwrestyp;
    ++blocks;
    // One line skipped, then 36 map lines of 36 cells from column 3.
    if (!next_line(unit, line)) input_error(tag, unit, "end of file in a map block");
    for (int i = 1; i <= 36; ++i) {
      if (!next_line(unit, line)) input_error(tag, unit, "end of file in a map block");
      cells = velk::cols(line, 3, 38);
      // The row's cells (t, 1..36, i), one column stride apart.
      int* row = store ? &IWILMOT(t, 1, i) : nullptr;
      const std::ptrdiff_t stride = store ? &IWILMOT(t, 2, i) - row : 0;
      for (int j = 1; j <= 36; ++j) {
        const char c = cells[static_cast<std::size_t>(j - 1)];
        // A blank cell has no class, whatever blanks the letters hold.
        const int cls = class_of[static_cast<unsigned char>(c)];
        if (cls < 1) WRTMSG(271, tag, {.S1 = std::string(1, c)});
        if (store) row[(j - 1) * stride] = cls;
      }
    }
  }
  if (blocks != 20) WRTMSG(272, tag);
  velk::units::close(unit);
}

void RDCLASS(int unit, const std::string& fname, FArray<float, 3>& AMNCH, FArray<float, 3>& SMNCH,
             FArray<float, 2>& RMNCH, int& NMNCH, int maxmnch, int mrestyp, bool keepdeg) {
  constexpr std::string_view tag = "rdclass";
  // Means and deviations start undefined.
  AMNCH.fill(-999.0f);
  SMNCH.fill(-999.0f);
  if (!open_lib(unit, fname)) return;
  // Skip to "# START:".
  std::string line;
  const bool started = skip_to_start(unit, line);
  if (!started) {
    WRTMSG(258, tag, {.S1 = trim_str(fname)});
    velk::units::close(unit);
    return;
  }
  // Block count and class count.
  std::vector<int> v;
  read_ints(tag, unit, 2, v);
  const int nblocks = v[0];
  const int nfile = v[1];
  if (nblocks > mrestyp) report_full(tag, nblocks, mrestyp, "MRESTYP");
  if (nfile > maxmnch) report_full(tag, nfile, maxmnch, "MAXMNCH");
  NMNCH = std::clamp(nfile, 0, maxmnch);
  // Per block: name, then five lists of the file's class count.
  std::vector<float> x[5];
  for (int blk = 1; blk <= nblocks; ++blk) {
    if (!next_line(unit, line)) input_error(tag, unit, "end of file in the class blocks");
    const std::string name = velk::cols(line, 1, 3);
    const int t = ATOM_RESIDUE_ROUTINES::ISTR2INT(name);
    if (t == 0) WRTMSG(255, tag, {.S1 = name});
    for (auto& list : x) read_reals(tag, unit, std::max(nfile, 0), list);
    if (t < 1 || t > mrestyp) continue;
    for (int c = 1; c <= NMNCH; ++c) {
      const std::size_t i = static_cast<std::size_t>(c - 1);
      AMNCH(1, c, t) = x[0][i];
      AMNCH(2, c, t) = x[1][i];
      SMNCH(1, c, t) = x[2][i];
      SMNCH(2, c, t) = x[3][i];
      RMNCH(c, t) = x[4][i];
      if (!keepdeg) {
        for (int a = 1; a <= 2; ++a) {
          AMNCH(a, c, t) = ALGEBRA_ROUTINES::RADIANS(AMNCH(a, c, t));
          SMNCH(a, c, t) = ALGEBRA_ROUTINES::RADIANS(SMNCH(a, c, t));
        }
        if (RMNCH(c, t) <= -1.0f || RMNCH(c, t) >= 1.0f) WRTMSG(256, tag, {.I1 = c, .I2 = t, .R1 = RMNCH(c, t)});
      }
    }
  }
  // Close and summarise.
  velk::units::close(unit);
  WRTMSG(257, tag, {.I1 = NMNCH});
}

namespace {

// The weight readers of one, two or three residue types per entry.  slot
// gives the weights of an entry (its types t(1..r)); tags are those of the
// reader (the first one's messages 258 and 261 carry a tag of their own).
template <typename Slot>
void read_weights(int unit, const std::string& fname, int r, int maxmnch, int mwrestyp, int& NMNCH,
                  std::string_view tag, std::string_view eoftag, Slot slot) {
  if (!open_lib(unit, fname)) return;
  std::string line, last;
  const bool started = skip_to_start(unit, last);
  if (!started) {
    WRTMSG(258, eoftag, {.S1 = trim_str(last)});
    WRTMSG(261, eoftag, {.S1 = trim_str(fname)});
    velk::units::close(unit);
    return;
  }
  std::vector<velk::ListValue> v;
  if (!read_values(unit, 1, v)) {
    WRTMSG(261, eoftag, {.S1 = trim_str(fname)});
    velk::units::close(unit);
    return;
  }
  int nfile = 0;
  if (!value_int(v[0], nfile)) input_error(tag, unit, "class count: " + v[0].text);
  if (nfile > maxmnch) report_full(tag, nfile, maxmnch, "MAXMNCH");
  NMNCH = std::clamp(nfile, 0, maxmnch);
  // One word list for all lines: only the first nw words are read.
  std::vector<std::string> w(20, std::string(20, ' '));
  // The file names few residue types, each on many lines: each name is
  // looked up in the residue-type library once.
  // Entries come sorted by their first type, so each place also keeps the
  // last word it saw and its type.
  std::unordered_map<std::string, int> type_of;
  std::string last_word[3];
  int last_type[3] = {0, 0, 0};
  while (next_line(unit, line)) {
    int nw = 0;
    STRING_ROUTINES::STR_SN2(line, w, 20, nw);
    if (nw != nfile + r) WRTMSG(259, tag, {.S1 = trim_str(line)});
    int t[3] = {0, 0, 0};
    bool ok = true;
    for (int k = 1; k <= r; ++k) {
      const std::string_view word = word_at(w, nw, k);
      if (last_word[k - 1].empty() || word != last_word[k - 1]) {
        last_word[k - 1].assign(word);
        auto it = type_of.find(last_word[k - 1]);
        if (it == type_of.end())
          it = type_of.emplace(last_word[k - 1], ATOM_RESIDUE_ROUTINES::ISTR2INT(word)).first;
        last_type[k - 1] = it->second;
      }
      t[k - 1] = last_type[k - 1];
      if (t[k - 1] < 1 || t[k - 1] > mwrestyp) {
        WRTMSG(260, tag, {.S1 = word});
        ok = false;
      }
    }
    if (!ok) continue;  // an entry without a place in the table
    // A weight whose word is missing or does not read is left as it was;
    // a word that does not read is reported when the count of words did not
    // already say that the line is wrong.
    float* weights = slot(t);
    bool unread = false;
    for (int c = 1; c <= NMNCH; ++c) {
      int ierr = 0;
      STRING_ROUTINES::STR_R(word_at(w, nw, r + c), weights[c - 1], ierr);
      unread = unread || (ierr != 0 && r + c <= nw);
    }
    if (unread && nw == nfile + r) WRTMSG(259, tag, {.S1 = trim_str(line)});
    WGHNORM(std::span<float>(weights, static_cast<std::size_t>(maxmnch)), NMNCH, t[0], r == 1 ? t[0] : t[1]);
  }
  velk::units::close(unit);
}

}  // namespace

void RDRWGH1(int unit, FArray<float, 2>& WMNCH, int maxmnch, int mwrestyp, int& NMNCH, const std::string& fname) {
  read_weights(unit, fname, 1, maxmnch, mwrestyp, NMNCH, "rdrwgh1", "rdwgh1",
               [&](const int* t) { return &WMNCH(1, t[0]); });
}

void RDRWGH2(int unit, FArray<float, 3>& WMNCH2, int maxmnch, int mwrestyp, int& NMNCH, const std::string& fname) {
  read_weights(unit, fname, 2, maxmnch, mwrestyp, NMNCH, "rdrwgh2", "rdrwgh2",
               [&](const int* t) { return &WMNCH2(1, t[0], t[1]); });
}

void RDRWGH3(int unit, FArray<float, 3>& WMNCH4, int maxmnch, int mwrestyp, int& NMNCH, const std::string& fname) {
  read_weights(unit, fname, 3, maxmnch, mwrestyp, NMNCH, "rdrwgh3", "rdrwgh3",
               [&](const int* t) { return &WMNCH4(1, t[0], t[1] + mwrestyp * (t[2] - 1)); });
}

// ---------------------------------------------------------------------------
// Residue score matrices

namespace {

// The matrix readers.  az: the reader of the ZALIGN module, which also takes
// the generalized headers and gives some messages tags of its own.
void read_matrix(int unit, const std::string& fname, FArray<float, 2>& table, int n, float& kind, bool az) {
  const std::string_view tag223 = az ? "rdrrwght_az" : "rdrrwght";
  const std::string_view tag268 = az ? "rdrrwght_az" : "rdrrwgh";
  const std::string_view tag269 = az ? "rdrrwgh_az" : "rdrrwgh";
  const std::string_view tag892 = az ? "rdrrwght_az" : "rdrrwgh";
  // The table starts empty: rows 1 to n of columns 1 to n, a column at a
  // time (the first and last element of each column are bounds-checked).
  for (int j = 1; j <= n; ++j) {
    float* column = &table(1, j);
    (void)table(n, j);
    std::fill_n(column, n, 0.0f);
  }
  // Header.
  if (!open_lib(unit, fname)) return;
  std::string line;
  if (!next_line(unit, line)) input_error("rdrrwgh", unit, "empty matrix file");
  int lineno = 1;  // lines read, for the message of a row that does not read
  std::string head = line;
  STRING_ROUTINES::UPPER(head);
  bool generalized = false;
  if (velk::eq_trim(head, "#SIMILARITY")) {
    kind = -1.0f;
  } else if (velk::eq_trim(head, "#DISTANCE")) {
    kind = 1.0f;
  } else if (az && velk::eq_trim(head, "#GENERALIZED RESIDUE SIMILARITY")) {
    kind = -1.0f;
    generalized = true;
  } else if (az && velk::eq_trim(head, "#GENERALIZED RESIDUE DISTANCE")) {
    kind = 1.0f;
    generalized = true;
  } else {
    WRTMSG(267, "rdrrwgh", {.S1 = trim_str(line)});
  }
  // Comments, then the code line.
  do {
    if (!next_line(unit, line)) input_error("rdrrwgh", unit, "end of file before the code line");
    ++lineno;
  } while (!line.empty() && line[0] == '#');
  const std::string codes(velk::trimmed(line));
  const char gap = RESIDUES_COMMON::GAP1.empty() ? '-' : RESIDUES_COMMON::GAP1[0];
  const bool has_gap = codes.find(gap) != std::string::npos;
  float hi = -1.0e32f, lo = 1.0e32f;
  std::vector<velk::ListValue> v;
  std::vector<int> rowtype, coltype;
  int nrow = 0, ncol = 0;
  if (!generalized) {
    ncol = static_cast<int>(codes.size());
    if (ncol > n) report_full(tag223, ncol, n, "MRESTYP");
    WRTMSG(268, tag268, {.I1 = ncol});
    // Residue type of each column; a code without a place is dropped.
    for (int i = 0; i < ncol; ++i) {
      const std::string c(1, codes[static_cast<std::size_t>(i)]);
      int t = ATOM_RESIDUE_ROUTINES::ICHR2INT(c);
      if (t > n) {
        report_full(tag223, t, n, "MRESTYP");
        t = 0;
      } else if (t == 0) {
        WRTMSG(269, tag269, {.S1 = c});
      }
      coltype.push_back(t);
    }
    rowtype = coltype;
    nrow = ncol;
  } else {
    // Row codes of 5 and column codes of 2 characters, looked up among the
    // extended residue codes; a code that is not there has no place.
    nrow = ncol = n;
    std::vector<velk::ListValue> rc, cc;
    if (!read_values(unit, n, rc, &lineno) || !read_values(unit, n, cc, &lineno))
      input_error(tag892, unit, "end of file in the codes");
    for (const auto& c : rc) rowtype.push_back(ATOM_RESIDUE_ROUTINES::IEDSM2INT(velk::fit(c.text, 5)));
    for (const auto& c : cc) coltype.push_back(ATOM_RESIDUE_ROUTINES::IEDSM2INT(velk::fit(c.text, 2)));
  }
  // The rows.  A row cut short by the end of the file, or a value that is
  // empty or not a finite number, is an error that names the file and the
  // line: the pairs not read would score 0 and shift every alignment made
  // with the matrix.
  for (int r = 0; r < nrow; ++r) {
    const bool whole = read_values(unit, ncol, v, &lineno);
    std::vector<float> row(static_cast<std::size_t>(ncol), 0.0f);
    std::string bad = whole ? std::string() : "end of file after " + std::to_string(r) + " of " +
                                                  std::to_string(nrow) + " rows";
    for (int c = 0; whole && bad.empty() && c < ncol; ++c) {
      const velk::ListValue& x = v[static_cast<std::size_t>(c)];
      float& y = row[static_cast<std::size_t>(c)];
      if (x.null || !value_real(x, y) || !std::isfinite(y))
        bad = "value " + std::to_string(c + 1) + ": " + (x.null ? std::string("(empty)") : x.text);
    }
    if (!bad.empty()) {
      velk::units::close(unit);
      WRTMSG(892, tag892, {.I1 = lineno, .S1 = trim_str(fname), .S2 = bad});
      return;
    }
    for (int c = 0; c < ncol; ++c) {
      const float x = row[static_cast<std::size_t>(c)];
      hi = std::max(hi, x);
      lo = std::min(lo, x);
      const int a = rowtype[static_cast<std::size_t>(r)], b = coltype[static_cast<std::size_t>(c)];
      if (a >= 1 && a <= n && b >= 1 && b <= n) table(a, b) = x;
    }
  }
  // Close.
  velk::units::close(unit);
  // Gap row and column when the file has none.
  if (has_gap) return;
  const float worst = kind > 0.0f ? hi : lo;
  const float best = kind > 0.0f ? lo : hi;
  const int g = RESIDUES_COMMON::IGAPTYP;
  if (g < 1 || g > n) return;
  for (int i = 1; i <= n; ++i) {
    table(i, g) = worst;
    table(g, i) = worst;
  }
  table(g, g) = best;
}

}  // namespace

void RDRRWGHT(int unit, const std::string& fname, FArray<float, 2>& table, int n, float& kind) {
  read_matrix(unit, fname, table, n, kind, false);
}

void RDRRWGHT_AZ(int unit, const std::string& fname, FArray<float, 2>& table, int n, float& kind) {
  read_matrix(unit, fname, table, n, kind, true);
}

void RDBKGRND(int unit, const std::string& fname, std::span<float> frequencies) {
  constexpr std::string_view tag = "rdbkgrnd";
  if (!open_lib(unit, fname)) return;
  std::string line;
  if (!next_line(unit, line) || !next_line(unit, line)) input_error(tag, unit, "end of file before the code line");
  // At most 20 codes.
  const std::string codes(velk::trimmed(velk::fit(line, std::min(velk::len_trim(line), 20))));
  const int ncol = static_cast<int>(codes.size());
  std::vector<velk::ListValue> v;
  if (ncol > 0) {
    // Every value is read before any is stored: a list cut short or a value
    // that does not read would leave frequencies of 0 that the profile
    // scores then take the logarithm of.
    int lineno = 2;
    const bool whole = read_values(unit, ncol, v, &lineno);
    std::vector<float> x(static_cast<std::size_t>(ncol), 0.0f);
    std::string bad = whole ? std::string() : "end of file after " + std::to_string(v.size()) + " of " +
                                                  std::to_string(ncol) + " values";
    for (std::size_t i = 0; whole && bad.empty() && i < v.size(); ++i)
      if (v[i].null || !value_real(v[i], x[i]) || !std::isfinite(x[i]))
        bad = "value " + std::to_string(i + 1) + ": " + (v[i].null ? std::string("(empty)") : v[i].text);
    velk::units::close(unit);
    if (!bad.empty()) {
      WRTMSG(892, tag, {.I1 = lineno, .S1 = trim_str(fname), .S2 = bad});
      return;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
      const int t = ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, codes[i]));
      if (t >= 1 && static_cast<std::size_t>(t) <= frequencies.size()) frequencies[static_cast<std::size_t>(t - 1)] = x[i];
    }
    return;
  }
  velk::units::close(unit);
}

void GETLNRD(float f, std::span<const float> R, std::span<const float> P, std::span<const float> E,
             FArray<float, 2>& C12, FArray<float, 2>& C6, int n) {
  if (!(f > 1.0e-6f)) return;
  constexpr float k1 = 2.5174497e-33f, k2 = 6.022045e23f, k3 = 3162.2776f;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const std::size_t a = static_cast<std::size_t>(i - 1), b = static_cast<std::size_t>(j - 1);
      const float si = std::sqrt(P[a] / E[a]);
      const float sj = std::sqrt(P[b] / E[b]);
      const float c6 = P[a] * P[b] * k1 * k2 * k3 / (si + sj);
      const float rs = R[a] + R[b];
      const float c12 = 0.5f * c6 * std::pow(rs, 6.0f);
      C6(i, j) = c6 / f;
      C12(i, j) = c12 / f;
    }
  }
}

void LNRDIJ(float f, std::span<const float> A, std::span<const float> B, int n, FArray<float, 2>& TA,
            FArray<float, 2>& TB) {
  if (!(f > 1.0e-6f)) return;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const std::size_t a = static_cast<std::size_t>(i - 1), b = static_cast<std::size_t>(j - 1);
      TA(i, j) = ALGEBRA_ROUTINES::JOULES(A[a] * A[b]) / f;
      TB(i, j) = ALGEBRA_ROUTINES::JOULES(B[a] * B[b]) / f;
    }
  }
}

}  // namespace RDLIB_ROUTINES

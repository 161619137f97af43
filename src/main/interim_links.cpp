// INTERIM: minimal stand-ins for routines being built on other branches.
// Removed when those modules are merged.
#include "main/interim_links.h"

#include <sys/time.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace {
std::vector<std::string> split_words(std::string_view s) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 33) ++i;
    if (i >= s.size()) break;
    if (s[i] == '\'') {
      std::size_t j = s.find('\'', i + 1);
      if (j == std::string_view::npos) j = s.size();
      w.emplace_back(s.substr(i + 1, j - i - 1));
      i = j + 1;
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && static_cast<unsigned char>(s[j]) >= 33) ++j;
    w.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}
template <typename T>
void ensure(T& table, int k) {
  if (!table.DAT.allocated() || table.DAT.ubound() < k) table.DAT.resize1(1, std::max(k, 64), true);
  table.N = std::max(table.N, k);
}
template <typename R>
void make(R& rec, int size, int textlen) {
  rec.VAL = {};
  if (textlen) rec.VAL.set_text_length(textlen);
  rec.FIXSIZE = size > 0;
  rec.NVAL = size > 0 ? size : 1;
  rec.VAL.resize1(1, rec.NVAL, false);
}
}  // namespace

namespace ALLOC_ROUTINES {
std::string GET1STRVARS(const TYPES::STRVARS& v, int i) {
  if (!v.VAL.allocated() || i < 1 || i > v.VAL.ubound()) return std::string(150, ' ');
  return v.VAL(i);
}
int GET1INTVARS(const TYPES::INTVARS& v, int i) {
  if (!v.VAL.allocated() || i < 1 || i > v.VAL.ubound()) return 0;
  return v.VAL(i);
}
float GET1REALVARS(const TYPES::REALVARS& v, int i) {
  if (!v.VAL.allocated() || i < 1 || i > v.VAL.ubound()) return 0;
  return v.VAL(i);
}
void SET1INTVARS(TYPES::INTVARS& v, int i, int value, std::string_view) {
  if (!v.VAL.allocated() || v.VAL.ubound() < i) v.VAL.resize1(1, i, true);
  v.VAL(i) = value;
  v.NVAL = std::max(v.NVAL, i);
}
void SET1REALVARS(TYPES::REALVARS& v, int i, float value, std::string_view) {
  if (!v.VAL.allocated() || v.VAL.ubound() < i) v.VAL.resize1(1, i, true);
  v.VAL(i) = value;
  v.NVAL = std::max(v.NVAL, i);
}
void NULALLOC() {}
void INIALLOC(int) {}
void UPDATE_MAXSEQ(int, int) {}
int MEM_ALLOCATED(int, std::string_view) { return 0; }
}  // namespace ALLOC_ROUTINES

namespace TOP_ROUTINES {
using namespace TOP_COMMON;

void NEW_INTVAR(TYPES::INTLIST& t, int& index, int size) {
  if (index == 0) index = t.N + 1;
  ensure(t, index);
  make(t.DAT(index), size, 0);
}
void NEW_REALVAR(TYPES::REALLIST& t, int& index, int size) {
  if (index == 0) index = t.N + 1;
  ensure(t, index);
  make(t.DAT(index), size, 0);
}
static void new_str(int& index, int size) {
  if (index == 0) index = VARS.STRS.N + 1;
  ensure(VARS.STRS, index);
  make(VARS.STRS.DAT(index), size, 150);
}
static void new_log(int& index, int size) {
  if (index == 0) index = VARS.LOGS.N + 1;
  ensure(VARS.LOGS, index);
  make(VARS.LOGS.DAT(index), size, 0);
}

void init_store(TYPES::VARSTORE&) {
  for (int k : {6, 7, 8}) {
    int idx = k;
    NEW_INTVAR(VARS.INTS, idx, k == 6 ? 5 : 1);
    for (int v = 1; v <= VARS.INTS.DAT(k).NVAL; ++v) VARS.INTS.DAT(k).VAL(v) = k == 8 ? 0 : 1;
  }
}

void VARTYP(int& type, std::string_view name, int& index, const TYPES::VARSTORE&) {
  type = 0;
  index = 0;
  std::string n = velk::fit(name, 30);
  for (int i = 1; i <= VARS.REALS.N; ++i)
    if (VARS.REALS.DAT(i).NAME == n) { type = 1; index = i; return; }
  for (int i = 1; i <= VARS.INTS.N; ++i)
    if (VARS.INTS.DAT(i).NAME == n) { type = 2; index = i; return; }
  for (int i = 1; i <= VARS.STRS.N; ++i)
    if (VARS.STRS.DAT(i).NAME == n) { type = 3; index = i; return; }
  for (int i = 1; i <= VARS.LOGS.N; ++i)
    if (VARS.LOGS.DAT(i).NAME == n) { type = 4; index = i; return; }
}

template <typename R, typename F>
static void store_values(R& rec, const std::vector<std::string>& w, F conv) {
  rec.VAL.resize1(1, std::max<int>(1, static_cast<int>(w.size())), false);
  for (std::size_t i = 0; i < w.size(); ++i) rec.VAL(static_cast<int>(i) + 1) = conv(w[i]);
  rec.NVAL = static_cast<int>(w.size());
}

void RDITOP(int unit, velk::FArray<std::string, 1>&, std::string_view inifil, int&, TYPES::VARSTORE&, velk::FArray<bool, 1>&, std::string_view, std::string_view, int mode) {
  for (int i = 1; i <= MTYPCOM; ++i) CMDLST(i) = velk::fit("undefinedC", LENCMD);
  if (!velk::units::open(unit, std::string(velk::trimmed(inifil)), velk::units::Access::Read)) {
    IO_ROUTINES::WRTMSG(225, "rditop", {.S1 = inifil});
    FINISH_ERROR();
  }
  std::string line;
  velk::units::read_line(unit, line);
  NTYPCOM = 0;
  while (velk::units::read_line(unit, line) == 0 && line.rfind("KEYWORDS:", 0) != 0) {
    long long n = 0;
    if (!velk::parse_int(velk::trimmed(velk::cols(line, 1, 4)).substr(velk::cols(line, 1, 4).find_first_not_of(' ') == std::string::npos ? 0 : velk::cols(line, 1, 4).find_first_not_of(' ')), n)) continue;
    if (n < 1 || n > MTYPCOM) continue;
    NTYPCOM = std::max<int>(NTYPCOM, static_cast<int>(n));
    CMDLST(static_cast<int>(n)) = velk::cols(line, 5, 29);
  }
  while (velk::units::read_line(unit, line) == 0 && line.rfind("END OF FILE", 0) != 0) {
    std::size_t h = line.find('#');
    if (h != std::string::npos) line.resize(h);
    std::string type = velk::cols(line, 5, 12);
    std::string idxs = velk::cols(line, 1, 4);
    long long idx = 0;
    std::size_t f = idxs.find_first_not_of(' ');
    if (f != std::string::npos) velk::parse_int(velk::trimmed(idxs.substr(f)), idx);
    auto w = split_words(line.size() > 12 ? std::string_view(line).substr(12) : std::string_view());
    if (w.empty()) continue;
    std::string name = w[0];
    long long size = 0;
    std::size_t first = 1;
    if (w.size() > 1 && velk::parse_int(w[1], size)) first = 2;
    std::vector<std::string> d(w.begin() + static_cast<long>(std::min(first, w.size())), w.end());
    int index = static_cast<int>(idx);
    if (type == "REAL    ") {
      NEW_REALVAR(VARS.REALS, index, static_cast<int>(size));
      auto& r = VARS.REALS.DAT(index);
      if (!d.empty()) store_values(r, d, [](const std::string& s) { double x = 0; velk::parse_real(s, x); return static_cast<float>(x); });
      r.NAME = velk::fit(name, 30);
    } else if (type == "INTEGER ") {
      NEW_INTVAR(VARS.INTS, index, static_cast<int>(size));
      auto& r = VARS.INTS.DAT(index);
      if (!d.empty()) store_values(r, d, [](const std::string& s) { double x = 0; velk::parse_real(s, x); return static_cast<int>(std::lround(x)); });
      r.NAME = velk::fit(name, 30);
    } else if (type == "STRING  ") {
      new_str(index, static_cast<int>(size));
      auto& r = VARS.STRS.DAT(index);
      if (!d.empty()) store_values(r, d, [](const std::string& s) { return velk::fit(s, 150); });
      r.NAME = velk::fit(name, 30);
    } else if (type == "LOGICAL ") {
      new_log(index, static_cast<int>(size));
      auto& r = VARS.LOGS.DAT(index);
      if (!d.empty()) store_values(r, d, [](const std::string& s) { return s == "ON" || s == "on"; });
      r.NAME = velk::fit(name, 30);
    }
  }
  velk::units::close(unit);
  CALLED.fill(false);
  (void)mode;
}

void ASSGN(int cmd, std::string_view action, int stop, int& ierr, bool store, TYPES::VARSTORE&, std::string_view, std::string_view) {
  ierr = 0;
  if ((cmd >= 3 && cmd <= 9) || cmd == 15 || cmd == 16 || cmd == 18) return;
  std::size_t b = action.find(' ');
  if (b == std::string_view::npos) return;
  std::string w(velk::trimmed(action.substr(b)));
  // Split at commas outside quotes.
  std::vector<std::string> parts;
  std::string cur;
  bool q = false;
  for (char c : w) {
    if (c == '\'') q = !q;
    if (c == ',' && !q) { parts.push_back(cur); cur.clear(); continue; }
    cur.push_back(c);
  }
  parts.push_back(cur);
  for (auto& p : parts) {
    auto words = split_words(p);
    if (words.empty()) continue;
    std::string key = words[0];
    std::vector<std::string> vals;
    for (std::size_t i = 1; i < words.size(); ++i)
      if (words[i] != "=") vals.push_back(words[i][0] == '=' ? words[i].substr(1) : words[i]);
    int type = 0, index = 0;
    VARTYP(type, key, index, VARS);
    if (type == 0) {
      IO_ROUTINES::WRTMSG(544, "assgn", {.stop = 0, .S1 = key, .S2 = action});
      ierr = 1;
      IO_ROUTINES::WRTMSG(525, "assgn", {.stop = stop});
      return;
    }
    if (!store) continue;
    if (type == 1) store_values(VARS.REALS.DAT(index), vals, [](const std::string& s) { double x = 0; velk::parse_real(s, x); return static_cast<float>(x); });
    if (type == 2) store_values(VARS.INTS.DAT(index), vals, [](const std::string& s) { double x = 0; velk::parse_real(s, x); return static_cast<int>(std::lround(x)); });
    if (type == 3) store_values(VARS.STRS.DAT(index), vals, [](const std::string& s) { return velk::fit(s, 150); });
    if (type == 4) store_values(VARS.LOGS.DAT(index), vals, [](const std::string& s) { return s == "ON"; });
  }
  if (store) TOP_VELK_ROUTINES::SPEC_PRM();
}

void DEFV(int, const velk::FArray<int, 1>&, const velk::FArray<std::string, 1>&, TYPES::VARSTORE&, std::string_view, std::string_view) {
  for (int i = 1; i <= NACTIONS; ++i) {
    int c = IACTION(i);
    if (c != 6 && c != 7 && c != 15 && c != 16) continue;
    int ierr = 0;
    ASSGN(9999, ACTION(i), 1, ierr, true, VARS, LIBDIR, JOB);
    auto& names = VARS.STRS.DAT(2);
    for (int v = 1; v <= names.NVAL; ++v) {
      int index = 0;
      if (c == 6) { NEW_INTVAR(VARS.INTS, index, 0); VARS.INTS.DAT(index).NAME = velk::fit(names.VAL(v), 30); }
      if (c == 7) { NEW_REALVAR(VARS.REALS, index, 0); VARS.REALS.DAT(index).NAME = velk::fit(names.VAL(v), 30); }
      if (c == 15) { new_str(index, 0); VARS.STRS.DAT(index).NAME = velk::fit(names.VAL(v), 30); }
      if (c == 16) { new_log(index, 0); VARS.LOGS.DAT(index).NAME = velk::fit(names.VAL(v), 30); }
    }
  }
}
}  // namespace TOP_ROUTINES


// The variable-store half of TOP_ROUTINES: the top.ini reader (command
// words and keyword variables with defaults), variable creation, lookup and
// classification, the keyword assignment of an action, and the macros of
// string values.
#include "routines/top_routines_vars.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "definitions/most_constants.h"
#include "definitions/top_common.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"
#include "support/whole_number.h"

namespace TOP_ROUTINES {

namespace {

constexpr int LSTR = TYPES_CONSTANTS::LENSTRVAL;
constexpr int LNAM = TYPES_CONSTANTS::LENVARNAM;
constexpr int LENLINE = 700;  // characters of a top.ini line and of an action

// Value 1 of variable `idx` of a table as storage holds it, or the initial
// value when the table or the variable has no storage there.  The macros and
// the number format read their sources this way, also before top.ini has
// defined them.
template <typename T>
T first_value(const TYPES::VarTable<TYPES::VarRecord<T>>& t, int idx) {
  if (t.DAT.allocated() && idx >= 1 && idx <= t.DAT.ubound()) {
    const auto& v = t.DAT(idx).VAL;
    if (v.allocated() && v.ubound() >= 1) return v(1);
  }
  if constexpr (std::is_same_v<T, std::string>) return std::string(LSTR, ' ');
  else return T{};
}

// Value k of integer variable 4 (the number format of string keywords).
int number_format(const TYPES::VARSTORE& VARS, int k) {
  const auto& t = VARS.INTS;
  if (t.DAT.allocated() && t.DAT.ubound() >= 4) {
    const auto& v = t.DAT(4).VAL;
    if (v.allocated() && v.ubound() >= k) return v(k);
  }
  return 0;
}

std::string expand(std::string_view value, std::string_view dir, std::string_view libdir, std::string_view job,
                   std::string_view root, int id1, int id2, std::string_view ext, std::string_view ident);

// The value with its macros replaced, at its full length.
std::string expand_macros(std::string_view value, const TYPES::VARSTORE& VARS, std::string_view LIBDIR,
                          std::string_view JOB) {
  return expand(value, first_value(VARS.STRS, 5), LIBDIR, JOB, first_value(VARS.STRS, 4), first_value(VARS.INTS, 2),
                first_value(VARS.INTS, 3), first_value(VARS.STRS, 17), first_value(VARS.STRS, 6));
}

// Integer of a number column (blank = 0).  false when the text holds
// something that is not an integer.
bool column_int(std::string_view text, int& n) {
  std::string_view t = velk::trimmed(text);
  std::size_t b = t.find_first_not_of(' ');
  if (b == std::string_view::npos) {
    n = 0;
    return true;
  }
  long long v = 0;
  if (!velk::parse_int(t.substr(b), v) || v < -2147483647LL || v > 2147483647LL) return false;
  n = static_cast<int>(v);
  return true;
}

// The size word's number, read free-form from the columns between the name
// and column 37; 0 when nothing readable stands there.
int size_field(std::string_view text) {
  auto vals = velk::list_values(text);
  if (vals.empty() || vals[0].null) return 0;
  long long v = 0;
  if (!velk::parse_int(vals[0].text, v) || v < 0 || v > 2147483647LL) return 0;
  return static_cast<int>(v);
}

// A top.ini that ends early or holds no number where a number column is
// cannot be read on: the run ends with the closing lines.
[[noreturn]] void bad_ini(std::string_view what, std::string_view path) {
  velk::units::write_line(6, std::string("rditop_____E> ") + std::string(what) + ": " +
                                 std::string(velk::trimmed(path)));
  velk::end_run(1);
}

// Variable record of type `type` at index `idx` (1 real, 2 integer, 3
// string, 4 logical): name, count and fixed-size flag.
struct VarInfo {
  std::string name;
  int nval = 0;
  bool fixsize = false;
  int mvprm = 0;
};
VarInfo var_info(const TYPES::VARSTORE& VARS, int type, int idx) {
  auto get = [&](const auto& t) {
    const auto& r = t.DAT(idx);
    return VarInfo{r.NAME, r.NVAL, r.FIXSIZE, t.MVPRM};
  };
  switch (type) {
    case ITYP_REAL: return get(VARS.REALS);
    case ITYP_INT: return get(VARS.INTS);
    case ITYP_STR: return get(VARS.STRS);
    default: return get(VARS.LOGS);
  }
}

template <typename R>
int find_name(const TYPES::VarTable<R>& t, std::string_view name) {
  for (int i = 1; i <= t.N && i <= (t.DAT.allocated() ? t.DAT.ubound() : 0); ++i)
    if (velk::eq_trim(t.DAT(i).NAME, name)) return i;
  return 0;
}

// Work list of n elements indexed 1..n (at least one).
template <typename T>
void work_list(velk::FArray<T, 1>& a, int n) {
  if constexpr (std::is_same_v<T, std::string>) a.set_text_length(LSTR);
  n = std::max(n, 1);
  if (!a.allocated() || a.ubound() < n) a.resize1(1, n, false);
}

// Creates or defines again one variable (NEW_*VAR).
template <typename T>
void new_var(TYPES::VarTable<TYPES::VarRecord<T>>& t, int& index, int size, std::string_view label,
             std::string_view valname) {
  if (index < 0) {
    IO_ROUTINES::WRTMSG(543, label, {.I1 = index, .S1 = "variable index"});
    return;
  }
  // The index and the record count; the table grows as needed.
  if (index == 0) index = t.N + 1;
  int n = std::max(t.N, index);
  if constexpr (std::is_same_v<T, std::string>) ALLOC_ROUTINES::SETDIM1STRLIST(t, n, label);
  else if constexpr (std::is_same_v<T, int>) ALLOC_ROUTINES::SETDIM1INTLIST(t, n, label);
  else if constexpr (std::is_same_v<T, float>) ALLOC_ROUTINES::SETDIM1REALLIST(t, n, label);
  else ALLOC_ROUTINES::SETDIM1LOGLIST(t, n, label);
  if (!t.DAT.allocated() || index > t.DAT.ubound()) return;
  auto& r = t.DAT(index);
  // A new value list of the declared size (one value when free).
  r.VAL.release();
  r.FIXSIZE = size > 0;
  r.NVAL = size > 0 ? size : 1;
  if constexpr (std::is_same_v<T, std::string>) {
    r.VAL.set_text_length(LSTR);
    ALLOC_ROUTINES::ALLOC1CHR(r.VAL, 1, r.NVAL, false, label, valname);
  } else if constexpr (std::is_same_v<T, int>) {
    ALLOC_ROUTINES::ALLOC1INT(r.VAL, 1, r.NVAL, false, label, valname);
  } else if constexpr (std::is_same_v<T, float>) {
    ALLOC_ROUTINES::ALLOC1REAL(r.VAL, 1, r.NVAL, false, label, valname);
  } else {
    ALLOC_ROUTINES::ALLOC1LOG(r.VAL, 1, r.NVAL, false, label, valname);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Variable creation and lookup

void NEW_STRVAR(TYPES::STRLIST& t, int& index, int size) { new_var(t, index, size, "new_strvar", "vars%strs(val)"); }
void NEW_INTVAR(TYPES::INTLIST& t, int& index, int size) { new_var(t, index, size, "new_intvar", "vars%ints(val)"); }
void NEW_REALVAR(TYPES::REALLIST& t, int& index, int size) {
  new_var(t, index, size, "new_realvar", "vars%reals(val)");
}
void NEW_LOGVAR(TYPES::LOGLIST& t, int& index, int size) { new_var(t, index, size, "new_logvar", "vars%logs(val)"); }

void init_store(TYPES::VARSTORE& VARS) {
  VARS.STRS.MVPRM = VARS.INTS.MVPRM = VARS.REALS.MVPRM = VARS.LOGS.MVPRM = TYPES_CONSTANTS::MVPRM0;
  VARS.STRS.N = VARS.INTS.N = VARS.REALS.N = VARS.LOGS.N = 0;
  ALLOC_ROUTINES::ALLOC1STRVARS(VARS.STRS.DAT, 1, TYPES_CONSTANTS::NVARS0, false, "velkoran_init", "vars%strs%dat");
  ALLOC_ROUTINES::ALLOC1INTVARS(VARS.INTS.DAT, 1, TYPES_CONSTANTS::NVARS0, false, "velkoran_init", "vars%ints%dat");
  ALLOC_ROUTINES::ALLOC1REALVARS(VARS.REALS.DAT, 1, TYPES_CONSTANTS::NVARS0, false, "velkoran_init",
                                 "vars%reals%dat");
  ALLOC_ROUTINES::ALLOC1LOGVARS(VARS.LOGS.DAT, 1, TYPES_CONSTANTS::NVARS0, false, "velkoran_init", "vars%logs%dat");
  // The message writer's controls: five output-level switches, STOP_ON_ERROR
  // and ERROR_STATUS.
  int i6 = 6, i7 = 7, i8 = 8;
  NEW_INTVAR(VARS.INTS, i6, 5);
  NEW_INTVAR(VARS.INTS, i7, 1);
  NEW_INTVAR(VARS.INTS, i8, 1);
  for (int k = 1; k <= 5; ++k) ALLOC_ROUTINES::SET1INTVARS(VARS.INTS.DAT(6), k, 1, "velkoran_init");
  ALLOC_ROUTINES::SET1INTVARS(VARS.INTS.DAT(7), 1, 1, "velkoran_init");
  ALLOC_ROUTINES::SET1INTVARS(VARS.INTS.DAT(8), 1, 0, "velkoran_init");
}

void VARTYP(int& type, std::string_view name, int& index, const TYPES::VARSTORE& VARS) {
  type = 0;
  index = 0;
  if (int i = find_name(VARS.REALS, name)) {
    type = ITYP_REAL, index = i;
  } else if ((i = find_name(VARS.INTS, name))) {
    type = ITYP_INT, index = i;
  } else if ((i = find_name(VARS.STRS, name))) {
    type = ITYP_STR, index = i;
  } else if ((i = find_name(VARS.LOGS, name))) {
    type = ITYP_LOG, index = i;
  }
}

void ETYPE(std::string_view word, std::string& refname, int& ielmtp, int& ivar, velk::FArray<int, 1>& ivals,
           velk::FArray<float, 1>& rvals, velk::FArray<std::string, 1>& svals, velk::FArray<bool, 1>& lvals,
           int& nvals, const TYPES::VARSTORE& VARS) {
  // The word itself as the one string value.
  work_list(ivals, 1);
  work_list(rvals, 1);
  work_list(svals, 1);
  work_list(lvals, 1);
  const std::string w = velk::fit(word, LSTR);
  svals(1) = w;
  nvals = 1;
  ivar = 0;
  refname = std::string(LSTR, ' ');
  std::string_view wt = velk::trimmed(w);

  // A blank word or a lone minus sign is a string.
  if (wt.empty() || wt == "-") {
    ielmtp = ITYP_STR;
    return;
  }

  // A word naming a variable, with an optional minus sign.
  const bool neg = wt.front() == '-';
  std::string_view cand = neg ? wt.substr(1) : wt;
  int type = 0, idx = 0;
  VARTYP(type, cand, idx, VARS);
  if (type != 0) {
    ielmtp = type;
    ivar = idx;
    refname = velk::fit(cand, LSTR);
    auto copy = [&](const auto& r, auto& out, auto conv) {
      nvals = r.NVAL;
      work_list(out, nvals);
      const int cap = r.VAL.allocated() ? r.VAL.ubound() : 0;
      for (int k = 1; k <= nvals; ++k) out(k) = k <= cap ? conv(r.VAL(k)) : conv(out.fill_value());
    };
    const int isign = neg ? -1 : 1;
    switch (type) {
      case ITYP_REAL: copy(VARS.REALS.DAT(idx), rvals, [&](float x) { return isign * x; }); break;
      case ITYP_INT:
        // The one integer without a negative keeps its value.
        copy(VARS.INTS.DAT(idx), ivals, [&](int x) { return isign < 0 && x != INT_MIN ? -x : x; });
        break;
      case ITYP_STR: copy(VARS.STRS.DAT(idx), svals, [](const std::string& x) { return x; }); break;
      case ITYP_LOG: copy(VARS.LOGS.DAT(idx), lvals, [](bool x) { return x; }); break;
      default: IO_ROUTINES::WRTMSG(235, "etype", {.I1 = type}); break;
    }
    return;
  }

  // A literal value.
  float x = 0.0f;
  int i = 0, ierr_r = 0, ierr_i = 0;
  STRING_ROUTINES::STR_I(w, i, ierr_i);
  STRING_ROUTINES::STR_R(w, x, ierr_r);
  if (ierr_i == 0 && ierr_r == 0 && x == static_cast<float>(i) && wt.find('.') == std::string_view::npos) {
    ielmtp = ITYP_INT;
    ivals(1) = i;
    rvals(1) = x;
  } else if (ierr_r == 0) {
    ielmtp = ITYP_REAL;
    rvals(1) = x;
  } else {
    std::string up(wt);
    STRING_ROUTINES::UPPER(up);
    if (up == "ON" || up == "OFF") {
      ielmtp = ITYP_LOG;
      lvals(1) = up == "ON";
    } else {
      ielmtp = ITYP_STR;
    }
  }
}

void CHK_TOP_VAR(int nbefore, bool fixsize, int nafter, std::string_view name, int mvprm, bool store) {
  if (nafter >= mvprm) IO_ROUTINES::WRTMSG(223, "chk_top_var", {.I1 = nafter, .I2 = mvprm, .S1 = "MVPRM"});
  if (fixsize && store && nafter != nbefore)
    IO_ROUTINES::WRTMSG(540, "chk_top_var", {.stop = 0, .I1 = nbefore, .I2 = nafter, .S1 = velk::trimmed(name)});
}

int CHKNUM(int size, bool fixsize, int count, std::string_view name, int mvprm) {
  if (count > mvprm) velk::fixed_stop("chknum__E> too many elements; increase MVPRM: " + velk::fmt_I(count, 5));
  if (!fixsize) return count;
  if (count != size) {
    velk::units::write_line(6, "chknum__E> # expected arguments <> # actual args: " + velk::fmt_I(size, 5) +
                                   velk::fmt_I(count, 5));
    velk::units::write_line(6, "           in line: " + std::string(velk::trimmed(name)));
  }
  return size;
}

void DEFVAR(std::span<std::string> names, std::string_view name, std::span<int> itab1, std::span<int> itab2, int& n,
            int maxn) {
  if (n + 1 > maxn) {
    IO_ROUTINES::WRTMSG(223, "defvar", {.I1 = n + 1, .I2 = maxn, .S1 = "MPRM"});
    return;
  }
  const std::size_t k = static_cast<std::size_t>(n);
  if (k >= names.size() || k >= itab1.size() || k >= itab2.size()) {
    IO_ROUTINES::WRTMSG(223, "defvar", {.I1 = n + 1, .I2 = static_cast<int>(names.size()), .S1 = "MPRM"});
    return;
  }
  ++n;
  velk::assign_field(names[k], name);
  itab1[k] = 0;
  itab2[k] = 0;
}

bool SYMASS(int cmd, int ivar) { return ivar == 8 && (cmd == 13 || cmd == 14); }

// ---------------------------------------------------------------------------
// Script-defined variables

void DEFV(int nactions, const velk::FArray<int, 1>& IACTION, const velk::FArray<std::string, 1>& ACTION,
          TYPES::VARSTORE& VARS, std::string_view LIBDIR, std::string_view JOB) {
  for (int a = 1; a <= nactions; ++a) {
    const int cmd = IACTION(a);
    if (cmd != 6 && cmd != 7 && cmd != 15 && cmd != 16) continue;
    // String variable 2 receives the names given.
    int ierr = 0;
    ASSGN(9999, ACTION(a), 1, ierr, true, VARS, LIBDIR, JOB);
    if (!VARS.STRS.DAT.allocated() || VARS.STRS.DAT.ubound() < 2) continue;
    // One free-size variable per name, at the next free index.
    const auto names = ALLOC_ROUTINES::GET11STRVARS(VARS.STRS.DAT(2), 1, VARS.STRS.DAT(2).NVAL);
    for (const std::string& nm : names) {
      auto define = [&](auto& table, auto make) {
        int idx = 0;
        make(table, idx, 0);
        if (idx > 0) table.DAT(idx).NAME = velk::fit(nm, LNAM);
      };
      switch (cmd) {
        case 6: define(VARS.INTS, NEW_INTVAR); break;
        case 7: define(VARS.REALS, NEW_REALVAR); break;
        case 15: define(VARS.STRS, NEW_STRVAR); break;
        default: define(VARS.LOGS, NEW_LOGVAR); break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// top.ini

void RDITOP(int unit, velk::FArray<std::string, 1>& CMDLST, std::string_view INIFIL, int& NTYPCOM,
            TYPES::VARSTORE& VARS, velk::FArray<bool, 1>& CALLED, std::string_view LIBDIR, std::string_view JOB,
            int msgmode) {
  const int ncmd = CMDLST.allocated() ? CMDLST.ubound() : 0;
  const int lencmd = CMDLST.text_length() > 0 ? CMDLST.text_length() : TOP_COMMON::LENCMD;

  // No command has a word yet.
  for (int n = 1; n <= ncmd; ++n) CMDLST(n) = velk::fit("undefinedC", lencmd);

  // Open the file.
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, INIFIL, "OLD", "SEQUENTIAL", "FORMATTED", msgmode, 1, ios, compressed);
  // Without its command table no script can run: a top.ini that cannot be
  // opened ends the run also when the opening wrote no message (start-up)
  // or its message did not end the run.
  if (ios != IO_ROUTINES::OPEN_OK) bad_ini("cannot open top.ini", INIFIL);

  auto next_line = [&](std::string& line, std::string_view until) {
    std::string raw;
    if (velk::units::read_line(unit, raw) != 0) {
      velk::units::close(unit);
      bad_ini(std::string("top.ini ends before \"") + std::string(until) + "\"", INIFIL);
    }
    line = velk::fit(raw, LENLINE);
  };

  // The title.
  std::string line;
  next_line(line, "KEYWORDS:");
  NTYPCOM = 0;

  // Command lines.
  for (;;) {
    next_line(line, "KEYWORDS:");
    if (line.compare(0, 9, "KEYWORDS:") == 0) break;
    int n = 0;
    if (!column_int(velk::cols(line, 1, 4), n)) {
      velk::units::close(unit);
      bad_ini("no command number in columns 1-4 of \"" + std::string(velk::trimmed(line)) + "\" in", INIFIL);
    }
    // A number beyond the table is refused: nothing is stored outside it.
    if (n > ncmd) IO_ROUTINES::WRTMSG(223, "rditop", {.I1 = n, .I2 = ncmd, .S1 = "mtypcom"});
    if (n < 1 || n > ncmd) {
      IO_ROUTINES::WRTMSG(543, "rditop", {.I1 = n, .S1 = "command number", .S2 = velk::trimmed(line)});
      continue;
    }
    NTYPCOM = std::max(NTYPCOM, n);
    CMDLST(n) = velk::fit(velk::cols(line, 5, 29), lencmd);
  }

  // Every table starts over; records and their storage stay.
  VARS.REALS.N = VARS.INTS.N = VARS.STRS.N = VARS.LOGS.N = 0;

  // Keyword lines.
  std::vector<std::string> swork;
  std::vector<float> rwork;
  std::vector<int> iwork;
  std::unique_ptr<bool[]> lwork;
  for (;;) {
    next_line(line, "END OF FILE");
    if (line.compare(0, 11, "END OF FILE") == 0) break;
    const std::string whole(velk::trimmed(line));

    // a. Comment, type word, index.
    if (auto h = line.find('#'); h != std::string::npos) std::fill(line.begin() + static_cast<long>(h), line.end(), ' ');
    const std::string tword = velk::cols(line, 5, 12);
    int type = 0;
    if (tword == "REAL    ") type = ITYP_REAL;
    else if (tword == "INTEGER ") type = ITYP_INT;
    else if (tword == "STRING  ") type = ITYP_STR;
    else if (tword == "LOGICAL ") type = ITYP_LOG;
    if (type == 0) continue;
    int index = 0;
    if (!column_int(velk::cols(line, 1, 4), index)) {
      velk::units::close(unit);
      bad_ini("no variable index in columns 1-4 of \"" + whole + "\" in", INIFIL);
    }
    if (index < 0) {
      IO_ROUTINES::WRTMSG(543, "rditop", {.I1 = index, .S1 = "variable index", .S2 = whole});
      continue;
    }

    // b. The name ends before the first blank after column 13; the size is
    // read from the rest of the columns up to 37.
    const std::string from13 = line.substr(12);
    const int L = STRING_ROUTINES::INDEXB(from13);
    const std::string name = velk::fit(std::string_view(from13).substr(0, static_cast<std::size_t>(L)), LNAM);
    const int size = 13 + L <= 37 ? size_field(velk::cols(line, 13 + L, 37)) : 0;
    // The defaults follow the size word, the first word after the name.
    const std::string after_name = line.substr(static_cast<std::size_t>(12 + L));
    const int send = STRING_ROUTINES::INDEXB(after_name);
    const std::string defaults = after_name.substr(static_cast<std::size_t>(send));

    // c-f. Create the variable, convert and store its defaults.
    auto check_count = [&](int k, bool fixsize) {
      if (fixsize && k != size) IO_ROUTINES::WRTMSG(540, "rditop", {.I1 = size, .I2 = k, .S1 = whole});
    };
    // Defaults beyond the table's size field are refused.
    auto cap_defaults = [&](int& k, int mvprm) {
      if (k > mvprm) {
        const std::string what = "number of defaults above the size field " + std::to_string(mvprm) + ":";
        IO_ROUTINES::WRTMSG(543, "rditop", {.I1 = k, .S1 = what, .S2 = whole});
        k = mvprm;
      }
    };
    int ierr = 0, k = 0;
    switch (type) {
      case ITYP_REAL: {
        NEW_REALVAR(VARS.REALS, index, size);
        auto& r = VARS.REALS.DAT(index);
        r.NAME = name;
        const int nw = std::max(STRING_ROUTINES::NSTR(defaults), 1);
        rwork.assign(static_cast<std::size_t>(nw), 0.0f);
        STRING_ROUTINES::STR_RN2(defaults, rwork, nw, k, ierr);
        check_count(k, r.FIXSIZE);
        cap_defaults(k, VARS.REALS.MVPRM);
        ALLOC_ROUTINES::SET11REALVARS(r, 1, k, rwork, "rditop");
        break;
      }
      case ITYP_INT: {
        NEW_INTVAR(VARS.INTS, index, size);
        auto& r = VARS.INTS.DAT(index);
        r.NAME = name;
        const int nw = std::max(STRING_ROUTINES::NSTR(defaults), 1);
        iwork.assign(static_cast<std::size_t>(nw), 0);
        STRING_ROUTINES::STR_IN2(defaults, iwork, nw, k, ierr);
        check_count(k, r.FIXSIZE);
        cap_defaults(k, VARS.INTS.MVPRM);
        ALLOC_ROUTINES::SET11INTVARS(r, 1, k, iwork, "rditop");
        break;
      }
      case ITYP_STR: {
        NEW_STRVAR(VARS.STRS, index, size);
        auto& r = VARS.STRS.DAT(index);
        r.NAME = name;
        // Primes also separate words: room for every word and prime.
        const int nw = STRING_ROUTINES::NSTR(defaults) +
                       static_cast<int>(std::count(defaults.begin(), defaults.end(), '\'')) + 1;
        // Each word at its full length, so that a default too long for its
        // field is refused rather than cut.
        swork.assign(static_cast<std::size_t>(nw), std::string(std::max<std::size_t>(LSTR, defaults.size()), ' '));
        STRING_ROUTINES::STR_SN2(defaults, swork, nw, k);
        check_count(k, r.FIXSIZE);
        cap_defaults(k, VARS.STRS.MVPRM);
        ALLOC_ROUTINES::SET11STRVARS(r, 1, k, swork, "rditop");
        // g. Macros in the defaults of string variables above 17 only.
        if (index > 17) {
          for (int v = 1; v <= k; ++v) {
            const std::string val =
                expand_macros(ALLOC_ROUTINES::GET1STRVARS(VARS.STRS.DAT(index), v), VARS, LIBDIR, JOB);
            ALLOC_ROUTINES::SET1STRVARS(VARS.STRS.DAT(index), v, val, "rditop");
          }
        }
        break;
      }
      default: {
        NEW_LOGVAR(VARS.LOGS, index, size);
        auto& r = VARS.LOGS.DAT(index);
        r.NAME = name;
        const int nw = std::max(STRING_ROUTINES::NSTR(defaults), 1);
        lwork.reset(new bool[static_cast<std::size_t>(nw)]());
        STRING_ROUTINES::STR_LN2(defaults, std::span<bool>(lwork.get(), static_cast<std::size_t>(nw)), nw, k, "O",
                                 ierr);
        check_count(k, r.FIXSIZE);
        cap_defaults(k, VARS.LOGS.MVPRM);
        ALLOC_ROUTINES::SET11LOGVARS(r, 1, k, std::span<const bool>(lwork.get(), static_cast<std::size_t>(k)),
                                     "rditop");
        break;
      }
    }
  }

  // Close; no command has run since this table was read.
  velk::units::close(unit);
  if (CALLED.allocated()) CALLED.fill(false);

  // The counts.
  const int counts[5] = {NTYPCOM, VARS.REALS.N, VARS.INTS.N, VARS.STRS.N, VARS.LOGS.N};
  IO_ROUTINES::WRTMSG(541, "rditop", {.i1 = std::span<const int>(counts, 5)});
}

// ---------------------------------------------------------------------------
// Keyword assignment

void ASSGN(int cmd, std::string_view action, int stop, int& ierr, bool store, TYPES::VARSTORE& VARS,
           std::string_view LIBDIR, std::string_view JOB) {
  // Work lists of ETYPE, kept between calls.
  static velk::FArray<int, 1> ivals;
  static velk::FArray<float, 1> rvals;
  static velk::FArray<std::string, 1> svals;
  static velk::FArray<bool, 1> lvals;

  const std::string act(velk::trimmed(action));
  auto fail = [&](int number, const IO_ROUTINES::MsgArgs& args) {
    IO_ROUTINES::WRTMSG(number, "assgn", args);
    // Closing of an error: message 525 with the caller's stop value.
    ierr = 1;
    IO_ROUTINES::WRTMSG(525, "assgn", {.stop = stop});
  };

  // The text after the command word.
  ierr = 0;
  const std::size_t blank = action.find(' ');
  if (blank == std::string_view::npos) return;
  const std::string W(action.substr(blank));

  // The string table's size field must be the largest.
  const int msize = std::max({VARS.REALS.MVPRM, VARS.INTS.MVPRM, VARS.STRS.MVPRM, VARS.LOGS.MVPRM});
  if (msize != VARS.STRS.MVPRM)
    IO_ROUTINES::WRTMSG(542, "assgn",
                        {.I1 = VARS.REALS.MVPRM, .I2 = VARS.INTS.MVPRM, .I3 = VARS.STRS.MVPRM, .I4 = VARS.LOGS.MVPRM});

  // Commands whose words are no keyword assignments.
  if ((cmd >= 3 && cmd <= 9) || cmd == 15 || cmd == 16 || cmd == 18) return;

  const int E = velk::len_trim(W);
  auto at = [&](int i) { return velk::ch(W, i); };
  int p = 1;
  while (E >= 2 && p < E) {
    // The keyword.
    std::string kw(LSTR, ' ');
    const std::string rest = W.substr(static_cast<std::size_t>(p - 1));
    STRING_ROUTINES::STR_S(rest, kw);
    int ktype = 0, kidx = 0;
    VARTYP(ktype, kw, kidx, VARS);
    if (ktype == 0) {
      const std::string_view now =
          TOP_COMMON::PROFILE.renamed_keyword ? TOP_COMMON::PROFILE.renamed_keyword(velk::trimmed(kw)) : "";
      if (!now.empty()) return fail(845, {.stop = 0, .S1 = velk::trimmed(kw), .S2 = now, .S3 = act});
      return fail(544, {.stop = 0, .S1 = velk::trimmed(kw), .S2 = act});
    }

    // Past the keyword, blanks and "=" signs.
    int q = p + STRING_ROUTINES::INDEXR(rest, velk::trimmed(kw));
    while (q <= E && (at(q) == ' ' || at(q) == '=')) ++q;
    if (q > E || at(q) == ',') return fail(545, {.stop = 0, .S1 = velk::trimmed(kw), .S2 = act});

    // The value part ends before the first comma outside quotes.
    const std::string tail = W.substr(static_cast<std::size_t>(q - 1), static_cast<std::size_t>(E - q + 1));
    const int c = STRING_ROUTINES::INDEXS(tail, ",");
    const int ve = c > 0 ? q + c - 2 : E;
    if (ve < q) {
      IO_ROUTINES::WRTMSG(546, "assgn", {.S1 = act});
      ierr = 1;
      IO_ROUTINES::WRTMSG(525, "assgn", {.stop = stop});
      return;
    }

    // The words of the value part.
    const std::string vpart = W.substr(static_cast<std::size_t>(q - 1), static_cast<std::size_t>(ve - q + 1));
    // Room for every word (primes also separate words), at most the string
    // table's size field; words beyond it are reported and not assigned.
    const int maxw = std::max(VARS.STRS.MVPRM, 1);
    const int room = std::min<long long>(
        maxw, STRING_ROUTINES::NSTR(vpart) + static_cast<long long>(std::count(vpart.begin(), vpart.end(), '\'')) + 1);
    // Each word at its full length, so that a string value too long for its
    // field is seen as such.
    const std::size_t wlen = std::max<std::size_t>(LSTR, vpart.size());
    std::vector<std::string> words(static_cast<std::size_t>(room), std::string(wlen, ' '));
    int nw = 0;
    const int dropped = STRING_ROUTINES::STR_SN6(vpart, words, maxw, nw);
    if (dropped > 0) IO_ROUTINES::WRTMSG(223, "assgn", {.I1 = nw + dropped, .I2 = maxw, .S1 = "MVPRM"});

    const VarInfo kv = var_info(VARS, ktype, kidx);
    const int nbefore = store ? kv.nval : 0;
    int cnt = 0;

    // Each word by the keyword's type.
    std::string refname;
    int ielmtp = 0, ivar = 0, nv = 0;
    for (int iw = 0; iw < nw; ++iw) {
      const std::string& word = words[static_cast<std::size_t>(iw)];
      ETYPE(word, refname, ielmtp, ivar, ivals, rvals, svals, lvals, nv, VARS);
      if (ielmtp < 1 || ielmtp > 4) return fail(235, {.stop = 0, .I1 = ielmtp});
      // A word the program's commands compare as written keeps its text.
      if (ivar > 0 && ktype == ITYP_STR && TOP_COMMON::PROFILE.word_as_written &&
          TOP_COMMON::PROFILE.word_as_written(kidx, velk::trimmed(word)))
        ivar = 0;
      auto wrong = [&] {
        fail(547, {.stop = 0, .I1 = ielmtp, .S1 = velk::trimmed(kw), .S2 = velk::trimmed(word), .S3 = act});
      };
      switch (ktype) {
        case ITYP_REAL: {
          if (ielmtp != ITYP_REAL && ielmtp != ITYP_INT) return wrong();
          std::vector<float> v(static_cast<std::size_t>(nv));
          for (int k = 1; k <= nv; ++k) v[static_cast<std::size_t>(k - 1)] = ielmtp == ITYP_REAL ? rvals(k) : static_cast<float>(ivals(k));
          // A negative contact shell (other than the undefined value, which
          // asks for the shell the terms need) would leave every non-bonded
          // pair out and so switch the dynamic terms off unseen.
          if (store && velk::eq_trim(kv.name, "CONTACT_SHELL"))
            for (const float x : v)
              if (x < 0.0f && ALGEBRA_ROUTINES::DEFINED_R(x))
                return fail(814, {.stop = 0, .R1 = x, .S1 = velk::trimmed(kw), .S2 = act});
          if (store) ALLOC_ROUTINES::SET11REALVARS(VARS.REALS.DAT(kidx), cnt + 1, cnt + nv, v, "assgn");
          cnt += nv;
          break;
        }
        case ITYP_INT: {
          if (ielmtp != ITYP_REAL && ielmtp != ITYP_INT) return wrong();
          std::vector<int> v(static_cast<std::size_t>(nv));
          for (int k = 1; k <= nv; ++k) {
            // Reals go to the nearest integer, halves away from zero; one
            // outside the integer range is refused rather than wrapped.
            int& out = v[static_cast<std::size_t>(k - 1)];
            if (ielmtp == ITYP_INT)
              out = ivals(k);
            else if (!velk::nearest_int(rvals(k), out))
              return fail(891, {.stop = 0, .S1 = velk::number_text(rvals(k)), .S2 = velk::trimmed(kw), .S3 = act});
          }
          // The number of schedule steps selects columns of the schedule's
          // arrays: no step, or more than they hold, would send every later
          // objective-function run outside them.  The schedule stays as it was.
          if (store && velk::eq_trim(kv.name, "N_SCHEDULE"))
            for (const int n : v)
              if (n < 1 || n > MOST_CONSTANTS::MAXSCH)
                return fail(789, {.stop = 0, .I1 = n, .I2 = MOST_CONSTANTS::MAXSCH, .S1 = act});
          if (store) ALLOC_ROUTINES::SET11INTVARS(VARS.INTS.DAT(kidx), cnt + 1, cnt + nv, v, "assgn");
          cnt += nv;
          break;
        }
        case ITYP_LOG: {
          if (ielmtp != ITYP_LOG) return wrong();
          if (store)
            ALLOC_ROUTINES::SET11LOGVARS(VARS.LOGS.DAT(kidx), cnt + 1, cnt + nv,
                                         std::span<const bool>(lvals.data(), static_cast<std::size_t>(nv)), "assgn");
          cnt += nv;
          break;
        }
        case ITYP_STR: {
          std::vector<std::string> v;
          if (SYMASS(cmd, kidx)) {
            // The name of a variable, kept as a name.
            if (velk::len_trim(refname) == 0) return fail(548, {.stop = 0, .S1 = velk::trimmed(refname), .S2 = act});
            v.push_back(refname);
          } else if (ivar > 0 && ielmtp == ITYP_STR) {
            for (int k = 1; k <= nv; ++k) v.push_back(svals(k));
          } else if (ivar > 0 && ielmtp == ITYP_LOG) {
            v.push_back(lvals(1) ? "ON" : "OFF");
          } else if (ivar > 0 && ielmtp == ITYP_INT) {
            std::string s(LSTR, ' ');
            STRING_ROUTINES::I_STR(ivals(1), s, number_format(VARS, 1));
            v.push_back(s);
          } else if (ivar > 0 && ielmtp == ITYP_REAL) {
            std::string s(LSTR, ' ');
            STRING_ROUTINES::R_STR(rvals(1), s, number_format(VARS, 1), number_format(VARS, 2));
            v.push_back(s);
          } else {
            // A value longer than the field is refused, never cut: a cut
            // file name could name another file, even the input.
            std::string s(velk::trimmed(word));
            if (store) s = expand_macros(s, VARS, LIBDIR, JOB);
            if (velk::len_trim(s) > LSTR)
              return fail(777, {.stop = 0, .I1 = velk::len_trim(s), .I2 = LSTR, .S1 = velk::trimmed(kw), .S2 = act});
            v.push_back(velk::fit(s, LSTR));
          }
          const int n = static_cast<int>(v.size());
          if (store) ALLOC_ROUTINES::SET11STRVARS(VARS.STRS.DAT(kidx), cnt + 1, cnt + n, v, "assgn");
          cnt += n;
          break;
        }
        default:
          return fail(235, {.stop = 0, .I1 = ktype});
      }
    }

    // A fixed-size string keyword keeps its size with blanks at the
    // end; the count becomes what was assigned; then the count check.
    if (ktype == ITYP_STR && kv.fixsize) {
      const int have = store ? VARS.STRS.DAT(kidx).NVAL : kv.nval;
      if (cnt < have) {
        if (store)
          for (int k = cnt + 1; k <= have; ++k) ALLOC_ROUTINES::SET1STRVARS(VARS.STRS.DAT(kidx), k, "", "assgn");
        cnt = have;
      }
    }
    if (store) {
      switch (ktype) {
        case ITYP_REAL: ALLOC_ROUTINES::SETDIM1REALVARS(VARS.REALS.DAT(kidx), cnt, "assgn"); break;
        case ITYP_INT: ALLOC_ROUTINES::SETDIM1INTVARS(VARS.INTS.DAT(kidx), cnt, "assgn"); break;
        case ITYP_STR: ALLOC_ROUTINES::SETDIM1STRVARS(VARS.STRS.DAT(kidx), cnt, "assgn"); break;
        default: ALLOC_ROUTINES::SETDIM1LOGVARS(VARS.LOGS.DAT(kidx), cnt, "assgn"); break;
      }
    }
    CHK_TOP_VAR(nbefore, kv.fixsize, cnt, kv.name, kv.mvprm, store);
    p = ve + 2;
  }

  if (store) TOP_VELK_ROUTINES::SPEC_PRM();
}

// ---------------------------------------------------------------------------
// Macros

namespace {

std::string expand(std::string_view value, std::string_view dir, std::string_view libdir, std::string_view job,
                   std::string_view root, int id1, int id2, std::string_view ext, std::string_view ident) {
  // The work field is widened before each replacement to hold its result,
  // so a long directory or job name never overflows it; the value is cut to
  // 150 characters by MACROS.
  std::string buf(value);
  auto sub = [&](std::string_view macro, std::string_view repl) {
    std::size_t count = 0;
    for (std::size_t pos = buf.find(macro); pos != std::string::npos; pos = buf.find(macro, pos + macro.size()))
      ++count;
    if (count == 0) return;
    const std::size_t need = static_cast<std::size_t>(velk::len_trim(buf)) + count * velk::trimmed(repl).size() + 1;
    if (buf.size() < need) buf.resize(need, ' ');
    STRING_ROUTINES::SUBMAC(buf, macro, repl);
  };
  sub("${LIB}", libdir);
  sub("$(LIB)", libdir);
  sub("${DIR}", dir);
  sub("$(DIR)", dir);
  sub("${JOB}", job);
  sub("$(JOB)", job);
  if (buf.find("$(DEFAULT)") != std::string::npos || buf.find("${DEFAULT}") != std::string::npos) {
    std::string fname = velk::fit("default", 256);
    IO_ROUTINES::GENNAM2(root, ident, "X", id1, id2, fname, ext);
    sub("${DEFAULT}", fname);
    sub("$(DEFAULT)", fname);
  }
  return std::string(velk::trimmed(buf));
}

}  // namespace

void MACROS(std::string& value, std::string_view dir, std::string_view libdir, std::string_view job,
            std::string_view root, int id1, int id2, std::string_view ext, std::string_view ident) {
  value = velk::fit(expand(value, dir, libdir, job, root, id1, id2, ext, ident), LSTR);
}

}  // namespace TOP_ROUTINES

// The executor defines the hook; this empty weak default serves builds without it.
namespace TOP_VELK_ROUTINES {
[[gnu::weak]] void SPEC_PRM() {}
}  // namespace TOP_VELK_ROUTINES

namespace STRING_ROUTINES {

void SUBMAC(std::string& s, std::string_view macro, std::string_view repl) {
  std::string_view r = velk::trimmed(repl);
  if (r.empty()) RMSTRS(s, macro);
  else SUBS2(s, macro, r);
}

}  // namespace STRING_ROUTINES

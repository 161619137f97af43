// The language commands on values and text files (12, 13, 14, 21 to 28)
// and the arithmetic routines SUMF, PRODF, DIVF, EXPF and MODF.  Every
// command reads its operands from keyword variables at fixed indices of the
// variable store; text files live on the script's units 21 to 89, and the
// action-list file on unit 14.
#include "main/top_language_io.h"

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "routines/top_routines_vars.h"
#include "support/fixed_text.h"
#include "support/whole_number.h"
#include "support/units.h"

namespace TOP_ROUTINES {

using namespace TOP_COMMON;
using IO_ROUTINES::WRTMSG;
using velk::frame::ivar;
using velk::frame::set_svar;
using velk::frame::svar;

namespace {

constexpr int LSTR = TYPES_CONSTANTS::LENSTRVAL;
constexpr int LENF = 256;  // characters of a file name

// The script's own text units.
constexpr int FIRST_TEXT_UNIT = 21;
constexpr int LAST_TEXT_UNIT = 89;
// Unit of the action-list file of command 25.
constexpr int ACTION_LIST_UNIT = 14;
// The log: command 12 may write a script's own lines to it.
constexpr int LOG_UNIT = 6;
// Values written on one line by command 12 (its format repeats 999 pairs).
constexpr int VALUES_PER_LINE = 999;
// Tolerance of the numeric conditions: the single-precision 1E-10.
constexpr float IF_TOL = 1e-10f;
// Divisors below this magnitude are refused by DIVF.
constexpr float DIV_MIN = 1e-20f;
// An action text run by an IF command may itself be an IF; this bounds the
// nesting so that an IF that runs itself cannot exhaust the stack.
constexpr int MAXIFNEST = 100;
int if_depth = 0;

// The variable of string index k, or nullptr when the store does not hold it.
TYPES::STRVARS* str_record(int k) {
  if (k < 1 || k > VARS.STRS.N || k > VARS.STRS.DAT.ubound()) return nullptr;
  return &VARS.STRS.DAT(k);
}

int str_count(int k) {
  const TYPES::STRVARS* r = str_record(k);
  return r ? ALLOC_ROUTINES::GETDIM1STRVARS(*r) : 0;
}

// A value left-adjusted and without trailing blanks.
std::string_view adjusted(std::string_view s) {
  s = velk::trimmed(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

std::string upper_of(std::string_view s) {
  std::string u(s);
  STRING_ROUTINES::UPPER(u);
  return u;
}

// Unit checks of commands 12 and 21: a unit outside 21 to 89, or one that
// command 22 has not opened (or that has been closed since), is refused so
// that no command reads the log or standard input, or writes another file
// of the program, through it.  (Command 12 takes the log, unit 6, before
// this check.)
bool text_unit_usable(int u, std::string_view tag) {
  if (u < FIRST_TEXT_UNIT || u > LAST_TEXT_UNIT) {
    WRTMSG(554, tag, {.I1 = u});
    return false;
  }
  if (!IOOPND(u - 20) || !velk::units::is_open(u)) {
    WRTMSG(553, tag, {.I1 = u});
    return false;
  }
  return true;
}

// The real result of an arithmetic routine, or the undefined real with
// message 558 when it has no finite single-precision value.
void finish_result(double value, std::string_view tag, float& result) {
  if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX)) {
    WRTMSG(558, tag, {.S1 = tag});
    result = ALGEBRA_ROUTINES::UNDEF_R;
    return;
  }
  result = static_cast<float>(value);
}

// Resolves the name held in string variable 8 to a variable's type and
// index; index 0 when the name is no variable.
void result_variable(int& type, int& index, std::string& name) {
  velk::FArray<int, 1> ivals;
  velk::FArray<float, 1> rvals;
  velk::FArray<std::string, 1> svals(LSTR);
  velk::FArray<bool, 1> lvals;
  std::string refname;
  int nvals = 0;
  name = std::string(adjusted(svar(8)));
  ETYPE(svar(8), refname, type, index, ivals, rvals, svals, lvals, nvals, VARS);
  if (index == 0) type = 0;
}

// Runs an action text given to an IF command: a blank text or one whose
// first word is no command word (message 534) runs nothing.
void run_action_text(const std::string& text) {
  const int n = INDACT(text);
  if (n < 2) return;
  if (if_depth >= MAXIFNEST) {
    WRTMSG(223, "act24", {.I1 = if_depth + 1, .I2 = MAXIFNEST, .S1 = "MAXIFNEST"});
    FINISH_ERROR();
  }
  ++if_depth;
  CMDEXEC(n, text);
  --if_depth;
}

// Upper-cases the first value of string variable 7 in place and returns it.
std::string operator_word(std::string_view tag) {
  std::string op = svar(7);
  STRING_ROUTINES::UPPER(op);
  set_svar(7, op, tag);
  return op;
}

// The default file name of commands 25 and 27 in string variable 12, with
// the output directory in front; the name is stored back into the variable.
std::string output_file_name(std::string_view default_id, std::string_view tag) {
  std::string fname = velk::fit(svar(12), LENF);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), default_id, ivar(2), ivar(3), fname, svar(17));
  IO_ROUTINES::PREFIX(svar(18), fname);
  set_svar(12, fname, tag);
  return fname;
}

}  // namespace

// ---------------------------------------------------------------------------
// Arithmetic routines

void SUMF(const TYPES::REALVARS& x, float& result) {
  const int k = ALLOC_ROUTINES::GETDIM1REALVARS(x);
  if (k == 0) WRTMSG(559, "sumf");
  long double sum = 0.0L;
  for (int i = 1; i <= k; ++i) sum += ALLOC_ROUTINES::GET1REALVARS(x, i);
  finish_result(static_cast<double>(sum), "sumf", result);
}

void PRODF(const TYPES::REALVARS& x, float& result) {
  const int k = ALLOC_ROUTINES::GETDIM1REALVARS(x);
  if (k == 0) {
    // No operands define no product: the undefined real.
    WRTMSG(559, "prodf");
    result = ALGEBRA_ROUTINES::UNDEF_R;
    return;
  }
  float prod = 1.0f;
  for (int i = 1; i <= k; ++i) prod *= ALLOC_ROUTINES::GET1REALVARS(x, i);
  finish_result(prod, "prodf", result);
}

void DIVF(const TYPES::REALVARS& x, float& result) {
  const int k = ALLOC_ROUTINES::GETDIM1REALVARS(x);
  result = ALGEBRA_ROUTINES::UNDEF_R;
  if (k != 2) {
    WRTMSG(560, "divf", {.I1 = k});
    return;
  }
  const float x1 = ALLOC_ROUTINES::GET1REALVARS(x, 1);
  const float x2 = ALLOC_ROUTINES::GET1REALVARS(x, 2);
  // A divisor this small gives no usable quotient: the result stays
  // undefined instead of a huge or infinite number.
  if (std::fabs(x2) < DIV_MIN) {
    WRTMSG(561, "divf", {.R1 = x2});
    return;
  }
  finish_result(x1 / x2, "divf", result);
}

void EXPF(const TYPES::REALVARS& x, float& result) {
  const int k = ALLOC_ROUTINES::GETDIM1REALVARS(x);
  result = ALGEBRA_ROUTINES::UNDEF_R;
  if (k != 2) {
    WRTMSG(564, "expf", {.I1 = k});
    return;
  }
  const float x1 = ALLOC_ROUTINES::GET1REALVARS(x, 1);
  const float x2 = ALLOC_ROUTINES::GET1REALVARS(x, 2);
  // A negative base has no real power with a fractional exponent, and zero
  // has none with a negative exponent.
  if ((x1 < 0.0f && std::trunc(x2) != x2) || (x1 == 0.0f && x2 < 0.0f)) {
    WRTMSG(558, "expf", {.S1 = "expf"});
    return;
  }
  finish_result(std::pow(x1, x2), "expf", result);
}

void MODF(const TYPES::REALVARS& x, float& result) {
  const int k = ALLOC_ROUTINES::GETDIM1REALVARS(x);
  result = ALGEBRA_ROUTINES::UNDEF_R;
  if (k != 2) {
    WRTMSG(562, "modf", {.I1 = k});
    return;
  }
  const float x2 = ALLOC_ROUTINES::GET1REALVARS(x, 2);
  // Nearest whole numbers, halves away from zero; the remainder keeps the
  // sign of the dividend.
  const double n1 = std::round(static_cast<double>(ALLOC_ROUTINES::GET1REALVARS(x, 1)));
  const double n2 = std::round(static_cast<double>(x2));
  if (n2 == 0.0) {
    WRTMSG(561, "modf", {.R1 = x2});
    return;
  }
  finish_result(std::fmod(n1, n2), "modf", result);
}

// ---------------------------------------------------------------------------
// Commands

void ACT12() {
  // Unit 6 is the log: a script writes its own lines there (a job's
  // verdict on what it kept), always open, so it needs no OPEN.
  const int u = ivar(1);
  if (u != LOG_UNIT && !text_unit_usable(u, "act12")) return;
  // A text unit opened OLD to read becomes its file's writer here.
  if (u != LOG_UNIT && !IO_ROUTINES::start_writing(u, "act12")) return;
  // Each value left-adjusted, without trailing blanks, and one blank.
  const TYPES::STRVARS* values = str_record(1);
  const int n = str_count(1);
  int k = 1;
  do {
    std::string line;
    for (int j = 0; j < VALUES_PER_LINE && k <= n; ++j, ++k) {
      line.append(adjusted(ALLOC_ROUTINES::GET1STRVARS(*values, k)));
      line.push_back(' ');
    }
    // A unit that could be opened only to read has had its message (896).
    if (!velk::units::write_line(u, line)) return;
  } while (k <= n);
}

void ACT13() {
  // Exactly one result name.
  const int nres = str_count(8);
  if (nres != 1) {
    WRTMSG(549, "act13", {.I1 = nres});
    return;
  }
  // The result variable and the operator.
  int type = 0, index = 0;
  std::string name;
  result_variable(type, index, name);
  static const std::array<std::string, 5> OPERATORS = {"SUM", "MULTIPLY", "DIVIDE", "POWER", "MOD"};
  const int op = STRING_ROUTINES::IFIND5WORD(svar(7), OPERATORS, 5);
  // Only a real or an integer variable takes the result.
  if (type != ITYP_REAL && type != ITYP_INT) {
    WRTMSG(556, "act13", {.I1 = type, .S1 = name});
    return;
  }
  // The arithmetic on the values of real variable 1.
  static const TYPES::REALVARS NO_OPERANDS;
  const TYPES::REALVARS& operands =
      (VARS.REALS.N >= 1 && VARS.REALS.DAT.ubound() >= 1) ? VARS.REALS.DAT(1) : NO_OPERANDS;
  float result = 0.0f;
  switch (op) {
    case 1: SUMF(operands, result); break;
    case 2: PRODF(operands, result); break;
    case 3: DIVF(operands, result); break;
    case 4: EXPF(operands, result); break;
    case 5: MODF(operands, result); break;
    default:
      WRTMSG(235, "act13", {.I1 = op});
      return;
  }
  // The first value of the result variable; an integer takes the
  // nearest whole number (halves away from zero), the undefined integer
  // for an undefined or out-of-range result.
  if (type == ITYP_REAL) {
    ALLOC_ROUTINES::SET1REALVARS(VARS.REALS.DAT(index), 1, result, "act13");
    return;
  }
  int whole = ALGEBRA_ROUTINES::UNDEF_I;
  if (!velk::nearest_int(result, whole)) {
    whole = ALGEBRA_ROUTINES::UNDEF_I;
    WRTMSG(558, "act13", {.S1 = "act13"});
  }
  ALLOC_ROUTINES::SET1INTVARS(VARS.INTS.DAT(index), 1, whole, "act13");
}

void ACT14() {
  // Exactly one result name.
  const int nres = str_count(8);
  if (nres != 1) {
    WRTMSG(549, "act14", {.I1 = nres});
    return;
  }
  // The result variable and the operator (case counts).
  int type = 0, index = 0;
  std::string name;
  result_variable(type, index, name);
  static const std::array<std::string, 1> OPERATORS = {"CONCATENATE"};
  const int op = STRING_ROUTINES::IFIND2WORD(svar(7), OPERATORS, 1);
  if (type != ITYP_STR) {
    WRTMSG(557, "act14", {.I1 = type, .S1 = name});
    return;
  }
  if (op != 1) {
    WRTMSG(235, "act14", {.I1 = op});
    return;
  }
  // The values joined without their trailing blanks; "@" is the
  // way to write a blank into the result.
  const TYPES::STRVARS* parts = str_record(9);
  const int n = str_count(9);
  // The work field holds the whole join, so that a result longer than the
  // variable's field is refused when stored instead of being cut.
  std::vector<std::string> values;
  for (int k = 1; k <= n; ++k) values.push_back(ALLOC_ROUTINES::GET1STRVARS(*parts, k));
  std::string joined(static_cast<std::size_t>(std::max(n, 1)) * LSTR, ' ');
  STRING_ROUTINES::CONCAT3(values, n, joined);
  for (char& c : joined)
    if (c == '@') c = ' ';
  ALLOC_ROUTINES::SET1STRVARS(VARS.STRS.DAT(index), 1, joined, "act14");
}

void ACT21() {
  const int u = ivar(1);
  if (!text_unit_usable(u, "act21")) return;
  // A script reads at most the lines that command 22 counted: a read past
  // the end of the file ends the run.
  std::string line;
  if (velk::units::read_line(u, line) != 0) {
    WRTMSG(555, "act21", {.I1 = u});
    FINISH_ERROR();
  }
  set_svar(13, line, "act21");
}

void ACT22() {
  // The unit.  A unit outside the script's range is refused.
  const int u = ivar(1);
  if (u < FIRST_TEXT_UNIT || u > LAST_TEXT_UNIT) {
    WRTMSG(554, "act22", {.I1 = u});
    return;
  }
  // The file name in string variable 10.
  std::string fname = velk::fit(svar(10), LENF);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), "TOP", ivar(2), ivar(3), fname, svar(17));
  IO_ROUTINES::PREFIX(svar(18), fname);
  set_svar(10, fname, "act22");

  // The opening.
  const std::string status = svar(20);
  const std::string access = svar(19);
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(u, fname, status, access, "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) {
    velk::frame::set_ivar(9, 0, "act22");
    return;
  }
  IOOPND(u - 20) = true;

  // Count the lines, then open the file again so that the next
  // read gets its first line.  Nothing has been written: the close between
  // the two openings puts no output in place, so a file that existed keeps
  // what it holds until the unit writes and is closed.  A file that status
  // NEW made and that still exists (appending) is opened again as an old one.
  int nlines = 0;
  std::string line;
  while (velk::units::read_line(u, line) == 0) ++nlines;
  velk::frame::set_ivar(9, nlines, "act22");
  velk::units::drop_output(u);
  velk::units::close(u);
  const bool made = velk::eq_trim(upper_of(adjusted(status)), "NEW") && IO_ROUTINES::FILEXS(fname);
  const std::string again = made ? std::string("OLD") : status;
  IO_ROUTINES::OPENF4(u, fname, again, access, "FORMATTED", 1, 1, ios, compressed);
  // Opened NEW, the unit stays the file's writer.
  if (made && ios == IO_ROUTINES::OPEN_OK) velk::units::mark_writer(u);
}

void ACT23() {
  const int u = ivar(1);
  // Only the script's own text units are closed; the flag stays set.
  if (u < FIRST_TEXT_UNIT || u > LAST_TEXT_UNIT) {
    WRTMSG(554, "act23", {.I1 = u});
    return;
  }
  velk::units::close(u);
}

void ACT24() {
  // The operator and the condition.
  const std::string op(velk::trimmed(operator_word("act24")));
  const float a = velk::frame::rvar(1, 1);
  const float b = velk::frame::rvar(1, 2);
  bool holds = false;
  if (op == "NE") holds = std::fabs(a - b) > IF_TOL;
  else if (op == "EQ") holds = std::fabs(a - b) < IF_TOL;
  else if (op == "GT") holds = a > b;
  else if (op == "LT") holds = a < b;
  else if (op == "GE") holds = a >= b - IF_TOL;
  else if (op == "LE") holds = a <= b + IF_TOL;
  // The action text of the branch taken.
  run_action_text(svar(holds ? 14 : 15));
}

void ACT25() {
  const std::string fname = output_file_name("top", "act25");
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(ACTION_LIST_UNIT, fname, "UNKNOWN", svar(19), "FORMATTED", 3, 1, ios, compressed);
  if (ios != IO_ROUTINES::OPEN_OK) return;
  for (int i = 1; i <= NACTIONS; ++i) velk::units::write_line(ACTION_LIST_UNIT, adjusted(ACTION(i)));
  velk::units::close(ACTION_LIST_UNIT);
}

void ACT26() {
  // Running the command line is the job of this command, so it goes to the
  // shell as it stands; the log names it first.
  const std::string command(adjusted(svar(16)));
  WRTMSG(701, "act26", {.S1 = command});
  IO_ROUTINES::MYSYSTEM(command);
}

void ACT27() {
  const std::string fname = output_file_name(".B", "act27");
  velk::frame::set_ivar(5, IO_ROUTINES::FILEXS(fname) ? 1 : 0, "act27");
}

void ACT28() {
  const std::string op(velk::trimmed(operator_word("act28")));
  const std::string s1 = velk::fit(svar(9, 1), LSTR);
  const std::string s2 = velk::fit(svar(9, 2), LSTR);
  bool holds = false;
  if (op == "EQ") holds = s1 == s2;
  else if (op == "NE") holds = s1 != s2;
  else if (op == "INDEX") holds = s1.find(velk::trimmed(s2)) != std::string::npos;
  run_action_text(svar(holds ? 14 : 15));
}

}  // namespace TOP_ROUTINES

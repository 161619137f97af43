// The language commands that move through a script: stop, jump to a label,
// DO and END_DO, routine call, routine block skip and routine return.  Each
// sets the action pointer to the action before the one that runs next,
// since the main loop adds 1 after every action.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "routines/time_mark_module.h"
#include "routines/top_routines_vars.h"
#include "support/fixed_text.h"
#include "support/whole_number.h"

namespace TOP_ROUTINES {

using namespace TOP_COMMON;
using IO_ROUTINES::WRTMSG;

namespace {

// Loop tolerance: the single-precision number nearest to 0.00001.
constexpr float LOOP_TOL = 0.00001f;

// Index of the routine whose name holds the given name as a whole word
// (routine 1 is the main program); 0 when none.
int find_routine(std::string_view name) {
  return STRING_ROUTINES::IFIND2WORD(velk::trimmed(name), std::span<const std::string>(ROUT.data(), PROFILE.maxrout), NROUT);
}

// The loop controls were bound to their records when the script was
// compiled.  Re-reading top.ini (command 11) lowers the record counts below
// the script's own variables but keeps their records, so the loops read and
// write the records by index within the storage, not within the count.
bool int_record(int k) { return k >= 1 && k <= VARS.INTS.DAT.ubound(); }
bool real_record(int k) { return k >= 1 && k <= VARS.REALS.DAT.ubound(); }

// Name of the loop variable of loop j, for messages.
std::string loop_variable_name(int j) {
  const int k = ICTRLOOP(1, j);
  if (TCNTRL(1, j) == 'I') return int_record(k) ? std::string(velk::trimmed(VARS.INTS.DAT(k).NAME)) : std::string();
  return real_record(k) ? std::string(velk::trimmed(VARS.REALS.DAT(k).NAME)) : std::string();
}

// Stores a loop value into the loop variable of loop j: its nearest whole
// number (halves away from zero) for an integer variable.  A value outside
// the integer range is refused with a message and the variable keeps its
// value; false then.
bool store_loop_variable(int j, float x, std::string_view tag) {
  const int k = ICTRLOOP(1, j);
  if (TCNTRL(1, j) != 'I') {
    if (real_record(k)) ALLOC_ROUTINES::SET1REALVARS(VARS.REALS.DAT(k), 1, x, tag);
    return true;
  }
  int whole = 0;
  if (!velk::nearest_int(x, whole)) {
    WRTMSG(891, tag, {.S1 = velk::number_text(x), .S2 = loop_variable_name(j), .S3 = velk::trimmed(ACTION(INDXCA))});
    return false;
  }
  if (int_record(k)) ALLOC_ROUTINES::SET1INTVARS(VARS.INTS.DAT(k), 1, whole, tag);
  return true;
}

// True when adding the step changes the loop variable as it is stored: a
// step of 0, or one lost in single precision or in the rounding to a whole
// number, leaves it where it is and the loop would never end.
bool step_moves(int j, float x, float step) {
  const float next = x + step;
  if (TCNTRL(1, j) != 'I') return next != x;
  int before = 0, after = 0;
  if (!velk::nearest_int(x, before) || !velk::nearest_int(next, after)) return true;
  return after != before;
}

// Reports a loop whose step does not move its variable.
void report_stalled_loop(int j, float x, float step, std::string_view tag) {
  WRTMSG(890, tag,
         {.S1 = loop_variable_name(j) + " = " + velk::number_text(x), .S2 = velk::number_text(step),
          .S3 = velk::trimmed(ACTION(INDXCA))});
}

}  // namespace

float SELCT(int k, int ivar, int j) {
  if (TCNTRL(k, j) == 'I')
    return int_record(ivar) ? static_cast<float>(ALLOC_ROUTINES::GET1INTVARS(VARS.INTS.DAT(ivar), 1)) : 0.0f;
  return real_record(ivar) ? ALLOC_ROUTINES::GET1REALVARS(VARS.REALS.DAT(ivar), 1) : 0.0f;
}

void ACT3() {
  WRTMSG(529, "act3");
  FINISH_OK();
}

void ACT5(std::string_view action) {
  const int p = STRING_ROUTINES::INDEXWR(action, CMDLST(5));
  if (p == 0) {
    WRTMSG(549, "act5");
    return;
  }
  // The label name: the rest of the action, without its surrounding blanks.
  std::string rest(velk::trimmed(action.substr(static_cast<std::size_t>(p))));
  rest.erase(0, std::min(rest.find_first_not_of(' '), rest.size()));
  const int l = rest.empty() ? 0
                             : STRING_ROUTINES::IFIND2WORD(rest, std::span<const std::string>(LBL.data(), PROFILE.maxlbl), NLBL);
  if (l == 0) {
    WRTMSG(550, "act5", {.S1 = rest});
    return;
  }
  INDXCA = ILBL(l);
}

void ACT9() {
  const int j = INDDO(INDXCA);
  // A DO run by an IF before any DO action of the script has no loop.
  if (j == 0) return;
  // The loop variable starts at the start value; a start that an
  // integer variable cannot hold leaves the loop out.
  const float start = SELCT(2, ICTRLOOP(2, j), j);
  if (!store_loop_variable(j, start, "act9")) {
    INDXCA = IENDLOOP(j);
    return;
  }
  // An empty loop goes on after its END_DO.
  const float end = SELCT(3, ICTRLOOP(3, j), j);
  const float step = SELCT(4, ICTRLOOP(4, j), j);
  if ((step <= 0.0f && start + LOOP_TOL < end) || (step > 0.0f && end < start - LOOP_TOL)) {
    INDXCA = IENDLOOP(j);
    return;
  }
  // A loop that would run with a step that never moves its variable (a
  // step of 0 above all) is refused before its body runs.
  if (!step_moves(j, start, step)) {
    report_stalled_loop(j, start, step, "act9");
    INDXCA = IENDLOOP(j);
  }
}

void ACT8() {
  const int j = INDENDDO(INDXCA);
  if (j == 0) return;
  // The next value of the loop variable.
  const float x = SELCT(1, ICTRLOOP(1, j), j);
  const float end = SELCT(3, ICTRLOOP(3, j), j);
  const float step = SELCT(4, ICTRLOOP(4, j), j);
  const float next = x + step;
  // Back to the DO action while the end is not passed; the test
  // uses the unrounded value.
  const bool again = (step > 0.0f && next - LOOP_TOL <= end) || (step <= 0.0f && next + LOOP_TOL >= end);
  // A step that no longer moves the variable (set to 0 by the body, or lost
  // in single precision) would repeat the body for ever: the loop is left.
  if (again && !step_moves(j, x, step)) {
    report_stalled_loop(j, x, step, "act8");
    return;
  }
  if (store_loop_variable(j, next, "act8") && again) INDXCA = IBEGLOOP(j);
}

void ACT10() {
  const std::string name = velk::frame::svar(3);
  const int r = find_routine(name);
  if (r == 0) {
    WRTMSG(551, "act10", {.S1 = name});
    return;
  }
  // The call stack holds a bounded number of return addresses.
  if (ILEVEL > PROFILE.maxlev) {
    WRTMSG(223, "act10", {.I1 = ILEVEL, .I2 = PROFILE.maxlev, .S1 = "MAXLEV"});
    FINISH_ERROR();
  }
  INDLEV(ILEVEL) = INDXCA;
  ++ILEVEL;
  INDXCA = INDROUT(1, r);
}

void ACT17(const std::string& action) {
  if (ILEVEL > 1) {
    WRTMSG(549, "act17");
    return;
  }
  // The main program runs into a routine block: skip it.
  int ierr = 0;
  ASSGN(17, action, 1, ierr, true, VARS, LIBDIR, JOB);
  const std::string name = velk::frame::svar(3);
  const int r = find_routine(name);
  if (r == 0) {
    WRTMSG(551, "act17", {.S1 = name});
    return;
  }
  INDXCA = INDROUT(2, r);
}

namespace {

// Back to the action after the call.  A return with no active call has no
// caller to go back to.
void return_to_caller(const char* tag) {
  if (ILEVEL <= 1) {
    WRTMSG(575, tag, {.S1 = ACTION(INDXCA)});
    FINISH_ERROR();
  }
  --ILEVEL;
  INDXCA = INDLEV(ILEVEL);
}

}  // namespace

void ACT18() { return_to_caller("act18"); }

void ACT20() { return_to_caller("act20"); }

void ACT29() {
  if (PROFILE.time_marks) TIME_MARK_MODULE::TIME_MARK();
}

// Command 30 stands for a declaration that the compilation has done.
void ACT30() {}

}  // namespace TOP_ROUTINES

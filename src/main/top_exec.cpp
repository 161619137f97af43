// Running one action: its keyword assignments, the bookkeeping before every
// command, the jump on the command number (the language's own commands 1
// to 30 and the front-ends 31 to 122), the executed-command flags, and the
// echo of an action in the log.
#include <algorithm>
#include <string>
#include <vector>

#include "definitions/restr_common.h"
#include "definitions/sched_common.h"
#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "main/top_language_io.h"
#include "routines/algebra_routines.h"
#include "routines/alloc_routines.h"
#include "routines/check_routines.h"
#include "routines/counted_messages.h"
#include "routines/io_routines.h"
#include "routines/time_mark_module.h"
#include "routines/top_routines_vars.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace TOP_ROUTINES {

using namespace TOP_COMMON;
using IO_ROUTINES::WRTMSG;

// Cuts the action into pieces of up to 57 characters and writes each on its own line. An action of
// 120 characters gives columns 1-57, 58-114 and 115-120; the first two lines end in ";" and the
// last in a blank. Only the first line carries the prefix and the two numbers, and an empty line
// closes the echo.
void WRACT(int u, int k, int index, std::string_view action) {
  // The text in pieces of 57 characters; ";" marks a piece that continues.
  constexpr int PIECE = 57;
  // The lower limit of 1 lets a blank action still go through the loop once, so its numbers appear
  // in the log.
  const int L = std::max(velk::len_trim(action), 1);
  for (int start = 1; start <= L; start += PIECE) {
    const int end = std::min(start + PIECE - 1, L);
    const char mark = end < L ? ';' : ' ';
    std::string line;
    // The two number fields and the blank take 12 columns after the prefix, so the 22 blanks of a
    // continuation line bring its text under the first piece when the prefix has 10 characters. A
    // prefix of another length needs another indent.
    if (start == 1)
      line = PROFILE.echo_prefix + velk::fmt_I(k, 6) + velk::fmt_I(index, 5) + " ";
    else
      line = std::string(22, ' ');
    line += velk::cols(action, start, end);
    line.push_back(mark);
    velk::units::write_line(u, line);
  }
  velk::units::write_line(u, "");
}

// A number outside 1 to MTYPCOM is reported with an empty word, so that CMDLST is not read beyond
// the command list. The closing FINISH_ERROR does not return, which is what lets this function be
// declared noreturn.
[[noreturn]] void command_not_built(int n) {
  std::string word = (n >= 1 && n <= MTYPCOM) ? std::string(velk::trimmed(CMDLST(n))) : std::string();
  WRTMSG(571, "cmdexec", {.I1 = n, .S1 = word});
  FINISH_ERROR();
}

// The order of the steps matters: the assignments come first because the bookkeeping and the
// front-ends read their settings from the variable store, then the command runs, is marked in
// CALLED, and the closing hook follows. No branch of the dispatch returns early, so a command that
// returns normally passes through all of these later steps, even one that does nothing itself.
void CMDEXEC(int n, const std::string& action) {
  // The action's keyword assignments; errors count towards the end
  // of the run, the command runs unless the message writer has ended it.
  int ierr = 0;
  // Here the flag true stores the values; COMPILE makes the same call with false, which only
  // checks them.
  ASSGN(n, action, 1, ierr, true, VARS, LIBDIR, JOB);

  // Bookkeeping before every command.
  if (PROFILE.before_command)
    PROFILE.before_command();
  else
    TOP_VELK_ROUTINES::TOPAPPL1();

  // The jump on the command number; numbers above the program's
  // highest and its own front-ends are decided before the language's.
  if (n > PROFILE.highest_code) {
    WRTMSG(235, "cmdexec", {.I1 = n});
  } else if (n >= 31 && PROFILE.front_end) {
    // A program with its own front-ends takes over the numbers from 31 up to its highest code. The
    // language's commands below 31 still go to the switch, so loops and labels work the same for
    // every profile.
    PROFILE.front_end(n);
  } else switch (n) {
    case 1: case 2: case 4: case 6: case 7: case 15: case 16: case 19:
      // Declarations, labels and includes were done before the run.
      break;
    case 3: ACT3(); break;
    // ACT5 and ACT17 are handed the action text itself. The other ACT routines in this switch take
    // no argument and depend on the shared state, which the assignments above have just updated.
    case 5: ACT5(action); break;
    // Numbers 8 and 9 are END_DO and DO, the same numbers that DOENDDO looks for when it pairs the
    // loops before the run.
    case 8: ACT8(); break;
    case 9: ACT9(); break;
    case 10: ACT10(); break;
    case 11: RDITOP(11, CMDLST, INIFIL, NTYPCOM, VARS, CALLED, LIBDIR, JOB, 3); break;
    case 17: ACT17(action); break;
    case 18: ACT18(); break;
    case 20: ACT20(); break;
    case 29: ACT29(); break;
    case 30: ACT30(); break;
    case 12: ACT12(); break; case 13: ACT13(); break; case 14: ACT14(); break; case 21: ACT21(); break;
    case 22: ACT22(); break; case 23: ACT23(); break; case 24: ACT24(); break; case 25: ACT25(); break;
    case 26: ACT26(); break; case 27: ACT27(); break; case 28: ACT28(); break;
    // These cases are reached only when the profile has no front_end of its own. Numbers 31 to 79
    // belong to TOP_ACT1_ROUTINES and 80 to 122 to TOP_ACT2_ROUTINES. A new number needs its case
    // here and a highest_code at least as large, since the test above turns larger numbers away
    // first.
    case 31: TOP_ACT1_ROUTINES::ACT31(); break;
    case 32: TOP_ACT1_ROUTINES::ACT32(); break;
    case 33: TOP_ACT1_ROUTINES::ACT33(); break;
    case 34: TOP_ACT1_ROUTINES::ACT34(); break;
    case 35: TOP_ACT1_ROUTINES::ACT35(); break;
    case 36: TOP_ACT1_ROUTINES::ACT36(); break;
    case 37: TOP_ACT1_ROUTINES::ACT37(); break;
    case 38: TOP_ACT1_ROUTINES::ACT38(); break;
    case 39: TOP_ACT1_ROUTINES::ACT39(); break;
    case 40: TOP_ACT1_ROUTINES::ACT40(); break;
    case 41: TOP_ACT1_ROUTINES::ACT41(); break;
    case 42: TOP_ACT1_ROUTINES::ACT42(); break;
    case 43: TOP_ACT1_ROUTINES::ACT43(); break;
    case 44: TOP_ACT1_ROUTINES::ACT44(); break;
    case 45: TOP_ACT1_ROUTINES::ACT45(); break;
    case 46: TOP_ACT1_ROUTINES::ACT46(); break;
    case 47: TOP_ACT1_ROUTINES::ACT47(); break;
    case 48: TOP_ACT1_ROUTINES::ACT48(); break;
    case 49: TOP_ACT1_ROUTINES::ACT49(); break;
    case 50: TOP_ACT1_ROUTINES::ACT50(); break;
    case 51: TOP_ACT1_ROUTINES::ACT51(); break;
    case 52: TOP_ACT1_ROUTINES::ACT52(); break;
    case 53: TOP_ACT1_ROUTINES::ACT53(); break;
    case 54: TOP_ACT1_ROUTINES::ACT54(); break;
    case 55: TOP_ACT1_ROUTINES::ACT55(); break;
    case 56: TOP_ACT1_ROUTINES::ACT56(); break;
    case 57: TOP_ACT1_ROUTINES::ACT57(); break;
    case 58: TOP_ACT1_ROUTINES::ACT58(); break;
    case 59: TOP_ACT1_ROUTINES::ACT59(); break;
    case 60: TOP_ACT1_ROUTINES::ACT60(); break;
    case 61: TOP_ACT1_ROUTINES::ACT61(); break;
    case 62: TOP_ACT1_ROUTINES::ACT62(); break;
    case 63: TOP_ACT1_ROUTINES::ACT63(); break;
    case 64: TOP_ACT1_ROUTINES::ACT64(); break;
    case 65: TOP_ACT1_ROUTINES::ACT65(); break;
    case 66: TOP_ACT1_ROUTINES::ACT66(); break;
    case 67: TOP_ACT1_ROUTINES::ACT67(); break;
    case 68: TOP_ACT1_ROUTINES::ACT68(); break;
    case 69: TOP_ACT1_ROUTINES::ACT69(); break;
    case 70: TOP_ACT1_ROUTINES::ACT70(); break;
    case 71: TOP_ACT1_ROUTINES::ACT71(); break;
    case 72: TOP_ACT1_ROUTINES::ACT72(); break;
    case 73: TOP_ACT1_ROUTINES::ACT73(); break;
    case 74: TOP_ACT1_ROUTINES::ACT74(); break;
    case 75: TOP_ACT1_ROUTINES::ACT75(); break;
    case 76: TOP_ACT1_ROUTINES::ACT76(); break;
    case 77: TOP_ACT1_ROUTINES::ACT77(); break;
    case 78: TOP_ACT1_ROUTINES::ACT78(); break;
    case 79: TOP_ACT1_ROUTINES::ACT79(); break;
    case 80: TOP_ACT2_ROUTINES::ACT80(); break;
    case 81: TOP_ACT2_ROUTINES::ACT81(); break;
    case 82: TOP_ACT2_ROUTINES::ACT82(); break;
    case 83: TOP_ACT2_ROUTINES::ACT83(); break;
    case 84: TOP_ACT2_ROUTINES::ACT84(); break;
    case 85: TOP_ACT2_ROUTINES::ACT85(); break;
    case 86: TOP_ACT2_ROUTINES::ACT86(); break;
    case 87: TOP_ACT2_ROUTINES::ACT87(); break;
    case 88: TOP_ACT2_ROUTINES::ACT88(); break;
    case 89: TOP_ACT2_ROUTINES::ACT89(); break;
    case 90: TOP_ACT2_ROUTINES::ACT90(); break;
    case 91: TOP_ACT2_ROUTINES::ACT91(); break;
    case 92: TOP_ACT2_ROUTINES::ACT92(); break;
    case 93: TOP_ACT2_ROUTINES::ACT93(); break;
    case 94: TOP_ACT2_ROUTINES::ACT94(); break;
    case 95: TOP_ACT2_ROUTINES::ACT95(); break;
    case 96: TOP_ACT2_ROUTINES::ACT96(); break;
    case 97: TOP_ACT2_ROUTINES::ACT97(); break;
    case 98: TOP_ACT2_ROUTINES::ACT98(); break;
    case 99: TOP_ACT2_ROUTINES::ACT99(); break;
    case 100: TOP_ACT2_ROUTINES::ACT100(); break;
    case 101: TOP_ACT2_ROUTINES::ACT101(); break;
    case 102: TOP_ACT2_ROUTINES::ACT102(); break;
    case 103: TOP_ACT2_ROUTINES::ACT103(); break;
    case 104: TOP_ACT2_ROUTINES::ACT104(); break;
    case 105: TOP_ACT2_ROUTINES::ACT105(); break;
    case 106: TOP_ACT2_ROUTINES::ACT106(); break;
    case 107: TOP_ACT2_ROUTINES::ACT107(); break;
    case 108: TOP_ACT2_ROUTINES::ACT108(); break;
    case 109: TOP_ACT2_ROUTINES::ACT109(); break;
    case 110: TOP_ACT2_ROUTINES::ACT110(); break;
    case 111: TOP_ACT2_ROUTINES::ACT111(); break;
    case 112: TOP_ACT2_ROUTINES::ACT112(); break;
    case 113: TOP_ACT2_ROUTINES::ACT113(); break;
    case 114: TOP_ACT2_ROUTINES::ACT114(); break;
    case 115: TOP_ACT2_ROUTINES::ACT115(); break;
    case 116: TOP_ACT2_ROUTINES::ACT116(); break;
    case 117: TOP_ACT2_ROUTINES::ACT117(); break;
    case 118: TOP_ACT2_ROUTINES::ACT118(); break;
    case 119: TOP_ACT2_ROUTINES::ACT119(); break;
    case 120: TOP_ACT2_ROUTINES::ACT120(); break;
    case 121: TOP_ACT2_ROUTINES::ACT121(); break;
    case 122: TOP_ACT2_ROUTINES::ACT122(); break;
    // Catches numbers that are within highest_code but have no case, as well as zero and negative
    // ones.
    default:
      WRTMSG(235, "cmdexec", {.I1 = n});
      break;
  }

  // The command has run; a warning it gave many times is counted
  // once.
  if (n >= 1 && n <= MCALLED) CALLED(n) = true;
  IO_ROUTINES::FLUSH_COUNTED();

  // The profile's hook replaces TOPAPPL2 and is not run in addition to it; the same holds for
  // before_command and TOPAPPL1.
  if (PROFILE.after_command)
    PROFILE.after_command();
  else
    TOP_VELK_ROUTINES::TOPAPPL2();
}

// The text does not pass through COMPILE, so a label or DO in it is not entered in the label and
// loop tables. Its keyword assignments are stored as for a script action, and they stay in force
// afterwards.
void TOPCOMMAND(const std::string& action) { CMDEXEC(INDACT(action), action); }

// Call it before the script is read and compiled, because those steps fill the tables that are set
// up anew here. LBLGOTO and DOENDDO test their counts against the same PROFILE limits before they
// write, so the limits and the table bounds must change together.
void USE_PROFILE(const Profile& p) {
  PROFILE = p;
  // The script tables take the profile's capacities (the action list one
  // entry more, for the action being read); a text array makes its storage
  // when first written.
  ACTION.set_text_length(p.lenact);
  ACTION.defer({1}, {p.maxact + 1});
  IACTION.defer({1}, {p.maxact + 1});
  ROUT.defer({1}, {p.maxrout});
  INDROUT.defer({1, 1}, {2, p.maxrout});
  LBL.defer({1}, {p.maxlbl});
  ILBL.defer({1}, {p.maxlbl});
  IBEGLOOP.defer({1}, {p.maxloop});
  IENDLOOP.defer({1}, {p.maxloop});
  // The first index is the loop control: 1 variable, 2 start, 3 end, 4 step. ICTRLOOP holds the
  // index of the variable for that control and TCNTRL its type, "I" or "R"; both are needed to
  // find the value.
  ICTRLOOP.defer({1, 1}, {4, p.maxloop});
  TCNTRL.defer({1, 1}, {4, p.maxloop});
  // Blank is the mark of a control not yet resolved, the same state that DOENDDO gives a new loop.
  TCNTRL.fill(' ');
  INDLEV.defer({1}, {p.maxlev});
}

}  // namespace TOP_ROUTINES

namespace velk::frame {

using namespace TOP_COMMON;

// The index is tested against both the number of variables in use and the bound of the array, so
// neither an unused entry nor one beyond the storage is read. The caller cannot tell a missing
// variable from a stored 0.
int ivar(int k, int v) {
  if (k < 1 || k > VARS.INTS.N || k > VARS.INTS.DAT.ubound()) return 0;
  return ALLOC_ROUTINES::GET1INTVARS(VARS.INTS.DAT(k), v);
}

// Returns a copy, so a later set_ivar does not change a list already taken; svalues below gives a
// view instead.
std::vector<int> ivalues(int k) {
  std::vector<int> out;
  if (k < 1 || k > VARS.INTS.N || k > VARS.INTS.DAT.ubound()) return out;
  const int n = ALLOC_ROUTINES::GETDIM1INTVARS(VARS.INTS.DAT(k));
  for (int v = 1; v <= n; ++v) out.push_back(ivar(k, v));
  return out;
}

float rvar(int k, int v) {
  if (k < 1 || k > VARS.REALS.N || k > VARS.REALS.DAT.ubound()) return 0.0f;
  return ALLOC_ROUTINES::GET1REALVARS(VARS.REALS.DAT(k), v);
}

// A missing variable gives a full-width blank field and not an empty string, so callers must trim
// before they test for "no value".
std::string svar(int k, int v) {
  if (k < 1 || k > VARS.STRS.N || k > VARS.STRS.DAT.ubound()) return std::string(TYPES_CONSTANTS::LENSTRVAL, ' ');
  return ALLOC_ROUTINES::GET1STRVARS(VARS.STRS.DAT(k), v);
}

// A switch that the store does not hold reads as off.
bool lvar(int k, int v) {
  if (k < 1 || k > VARS.LOGS.N || k > VARS.LOGS.DAT.ubound()) return false;
  return ALLOC_ROUTINES::GET1LOGVARS(VARS.LOGS.DAT(k), v);
}

// An index that is not held is skipped without a message, so a caller that needs the value stored
// cannot learn of it here.
void set_ivar(int k, int value, std::string_view tag, int v) {
  if (k < 1 || k > VARS.INTS.N || k > VARS.INTS.DAT.ubound()) return;
  ALLOC_ROUTINES::SET1INTVARS(VARS.INTS.DAT(k), v, value, tag);
}

void set_rvar(int k, float value, std::string_view tag, int v) {
  if (k < 1 || k > VARS.REALS.N || k > VARS.REALS.DAT.ubound()) return;
  ALLOC_ROUTINES::SET1REALVARS(VARS.REALS.DAT(k), v, value, tag);
}

bool set_svar(int k, std::string_view value, std::string_view tag) {
  if (k < 1 || k > VARS.STRS.N || k > VARS.STRS.DAT.ubound()) return false;
  return ALLOC_ROUTINES::SET1STRVARS(VARS.STRS.DAT(k), 1, value, tag);
}

// Every failed lookup returns the same static object, so it must be treated as read-only: a value
// written there would show up in later failed lookups.
TYPES::STRVARS& strvar(int k) {
  static TYPES::STRVARS none;
  if (k < 1 || k > VARS.STRS.N || k > VARS.STRS.DAT.ubound()) return none;
  return VARS.STRS.DAT(k);
}

std::span<const std::string> svalues(int k) { return svalues(strvar(k)); }

// The result is a view of the variable's own storage and must not be kept across a change of that
// variable; ACT122 copies the strings before it runs its command.
std::span<const std::string> svalues(const TYPES::STRVARS& v) {
  const int n = ALLOC_ROUTINES::GETDIM1STRVARS(v);
  if (n < 1 || !v.VAL.allocated()) return {};
  // The smaller of the count and the storage is taken: a count of 5 over 3 stored strings gives 3.
  return {v.VAL.data(), static_cast<std::size_t>(std::min(n, v.VAL.extent()))};
}

}  // namespace velk::frame

namespace TOP_VELK_ROUTINES {

void TOPAPPL1() {
  using namespace TOP_COMMON;
  using velk::frame::ivar;
  // CPU time at the start of the command.
  TIME_START_COMMAND = TIME_MARK_MODULE::cpu_clock();

  // Room for the sequences that the command needs.
  ALLOC_ROUTINES::UPDATE_MAXSEQ(ivar(6, 5), ivar(87));

  // The residue range of the restraints in force: the keyword's
  // values where defined, else the range of the current schedule step
  // (a step outside the schedule is corrected in the keyword itself).
  for (int k = 1; k <= 2; ++k) {
    // The two ends of the range are settled separately, so one may come from the keyword and the
    // other from the schedule.
    int& nrang = k == 1 ? RESTR_COMMON::NRANG1 : RESTR_COMMON::NRANG2;
    const int v = ivar(45, k);
    if (ALGEBRA_ROUTINES::DEFINED_I(v)) {
      nrang = v;
      continue;
    }
    int step = ivar(31);
    CHECK_ROUTINES::CHK_SCHEDULE(step, ivar(42), "top_velk");
    // Writing the step back lets the second pass and the command itself read the corrected value.
    // If the step still lies outside the schedule, this end of the range keeps its earlier value.
    velk::frame::set_ivar(31, step, "top_velk");
    // An empty schedule has no step whose range could be taken.
    if (step >= 1 && step <= SCHED_COMMON::NRANGN.ubound(2)) nrang = SCHED_COMMON::NRANGN(k, step);
  }
}

// The default when the profile sets no after_command; nothing has to be done then.
void TOPAPPL2() {}

void SPEC_PRM() {}

}  // namespace TOP_VELK_ROUTINES

// Compiling a TOP script before its first action runs: command numbers,
// the script's own variables, labels, the pairing of DO and END_DO with the
// loop controls resolved to variables, and the check of every action's
// keyword assignments.
#include <cmath>
#include <string>
#include <vector>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "routines/top_routines_vars.h"
#include "support/fixed_text.h"
#include "support/whole_number.h"

namespace TOP_ROUTINES {

namespace {

using namespace TOP_COMMON;
using IO_ROUTINES::WRTMSG;

// Type numbers of the variable store.
constexpr int TYPE_REAL = 1;
constexpr int TYPE_INT = 2;

// End position of the word of command n in the action (0 when absent).
int command_word_end(std::string_view action, int n) {
  return STRING_ROUTINES::INDEXWR(action, CMDLST(n));
}

// The first blank-delimited word of s, cut to 30 characters.
std::string word30(std::string_view s) {
  std::string w(30, ' ');
  STRING_ROUTINES::STR_S(s, w);
  return w;
}

// Resolves one loop control word (start, end or step) of loop j into
// control k: a number becomes a new variable "doloopvar" holding it, a name
// must be an integer or real variable.
void loop_control(int j, int k, std::string_view word, std::string_view action) {
  float x = 0.0f;
  int ierr = 0;
  STRING_ROUTINES::STR_R(word, x, ierr);
  if (ierr == 0) {
    int index = 0, whole = 0;
    // A whole number beyond the integer range stays a real, so that it is
    // not wrapped; an integer loop variable cannot start from it or step by
    // it.
    const bool in_range = velk::nearest_int(x, whole);
    if (x == std::round(x) && !in_range && k != 3 && TCNTRL(1, j) == 'I')
      WRTMSG(891, "doenddo", {.S1 = velk::number_text(x), .S2 = velk::trimmed(word), .S3 = velk::trimmed(action)});
    if (x == std::round(x) && in_range) {
      NEW_INTVAR(VARS.INTS, index, 0);
      velk::assign_field(VARS.INTS.DAT(index).NAME, "doloopvar");
      ALLOC_ROUTINES::SET1INTVARS(VARS.INTS.DAT(index), 1, whole, "doenddo");
      TCNTRL(k, j) = 'I';
    } else {
      NEW_REALVAR(VARS.REALS, index, 0);
      velk::assign_field(VARS.REALS.DAT(index).NAME, "doloopvar");
      ALLOC_ROUTINES::SET1REALVARS(VARS.REALS.DAT(index), 1, x, "doenddo");
      TCNTRL(k, j) = 'R';
    }
    ICTRLOOP(k, j) = index;
    return;
  }
  int type = 0, index = 0;
  VARTYP(type, word, index, VARS);
  if (type != TYPE_INT && type != TYPE_REAL) {
    WRTMSG(537, "doenddo", {.S1 = word, .S2 = action});
    FINISH_ERROR();
  }
  TCNTRL(k, j) = type == TYPE_INT ? 'I' : 'R';
  ICTRLOOP(k, j) = index;
}

}  // namespace

void LBLGOTO() {
  NLBL = 0;
  for (int i = 1; i <= NACTIONS; ++i) {
    if (IACTION(i) != 4) continue;
    const std::string& a = ACTION(i);
    const int p = command_word_end(a, 4);
    const int L = velk::len_trim(a);
    if (L <= p) WRTMSG(536, "lblgoto", {.S1 = a});
    if (NLBL >= PROFILE.maxlbl) {
      WRTMSG(223, "lblgoto", {.I1 = NLBL + 1, .I2 = PROFILE.maxlbl, .S1 = "MAXLBL"});
      FINISH_ERROR();
    }
    ++NLBL;
    LBL(NLBL) = word30(std::string_view(a).substr(static_cast<std::size_t>(p)));
    ILBL(NLBL) = i;
  }
}

void DOENDDO() {
  NLOOP = 0;
  // Open loops, innermost last.
  std::vector<int> open(static_cast<std::size_t>(PROFILE.maxloop));
  int nopen = 0;
  for (int i = 1; i <= NACTIONS; ++i) {
    const std::string& a = ACTION(i);
    if (IACTION(i) == 9) {
      // A new loop, numbered by the order of its DO action.
      if (NLOOP >= PROFILE.maxloop) {
        WRTMSG(223, "doenddo", {.I1 = NLOOP + 1, .I2 = PROFILE.maxloop, .S1 = "MAXLOOP"});
        FINISH_ERROR();
      }
      ++NLOOP;
      const int j = NLOOP;
      open[nopen++] = j;
      IBEGLOOP(j) = i;
      IENDLOOP(j) = 0;
      for (int k = 1; k <= 4; ++k) {
        TCNTRL(k, j) = ' ';
        ICTRLOOP(k, j) = 0;
      }

      // The parts of "DO var = start, end, step".
      const int p = command_word_end(a, 9);
      const std::size_t eq = a.find('=');
      const int L = velk::len_trim(a);
      if (eq == std::string::npos) {
        WRTMSG(535, "doenddo", {.S1 = a});
        FINISH_ERROR();
      }
      const int e = static_cast<int>(eq) + 1;
      if (e - p < 2) {
        WRTMSG(536, "doenddo", {.S1 = a});
        FINISH_ERROR();
      }

      // The loop variable: an integer or real variable, declared again as a
      // free-size variable of one value.
      std::string between = velk::cols(a, p + 1, e - 1);
      std::string cleaned;
      for (char c : between)
        if (c != ',') cleaned.push_back(c);
      std::string name = word30(cleaned);
      int type = 0, index = 0;
      VARTYP(type, name, index, VARS);
      if (type == TYPE_INT) {
        TCNTRL(1, j) = 'I';
        NEW_INTVAR(VARS.INTS, index, 0);
      } else if (type == TYPE_REAL) {
        TCNTRL(1, j) = 'R';
        NEW_REALVAR(VARS.REALS, index, 0);
      } else {
        WRTMSG(537, "doenddo", {.S1 = name, .S2 = a});
        FINISH_ERROR();
      }
      ICTRLOOP(1, j) = index;

      // Start, end and step: the first three words after "=", commas and
      // blanks both separating them.
      if (L - e < 1) {
        WRTMSG(536, "doenddo", {.S1 = a});
        FINISH_ERROR();
      }
      std::string rest = velk::cols(a, e + 1, L);
      for (char& c : rest)
        if (c == ',') c = ' ';
      std::string_view r = rest;
      for (int k = 2; k <= 4; ++k) {
        std::string w(30, ' ');
        int iend = 0;
        STRING_ROUTINES::STR_S2(r, w, iend);
        loop_control(j, k, w, a);
        r = iend > 0 ? r.substr(static_cast<std::size_t>(iend)) : std::string_view();
      }
      // An integer loop variable takes a real end, but no real start or step.
      if (TCNTRL(1, j) == 'I' && (TCNTRL(2, j) == 'R' || TCNTRL(4, j) == 'R')) WRTMSG(538, "doenddo", {.S1 = a});
    } else if (IACTION(i) == 8) {
      // An END_DO closes the innermost open loop; one without an open loop
      // would leave its jump target undefined.
      if (nopen == 0) {
        WRTMSG(574, "doenddo", {.S1 = velk::trimmed(CMDLST(8)), .S2 = velk::trimmed(CMDLST(9)), .S3 = a});
        FINISH_ERROR();
      }
      IENDLOOP(open[--nopen]) = i;
    }
  }
  // A DO whose END_DO never comes would leave its empty-loop jump undefined.
  if (nopen > 0) {
    const std::string& a = ACTION(IBEGLOOP(open[nopen - 1]));
    WRTMSG(574, "doenddo", {.S1 = velk::trimmed(CMDLST(9)), .S2 = velk::trimmed(CMDLST(8)), .S3 = a});
    FINISH_ERROR();
  }
}

int INDDO(int i) {
  int n = 0;
  for (int k = 1; k <= i && k <= NACTIONS; ++k)
    if (IACTION(k) == 9) ++n;
  return n;
}

int INDENDDO(int i) {
  std::vector<int> stack(static_cast<std::size_t>(PROFILE.maxloop));
  int nopen = 0, nloop = 0, closed = 0;
  for (int k = 1; k <= i && k <= NACTIONS; ++k) {
    if (IACTION(k) == 9) {
      ++nloop;
      if (nopen < PROFILE.maxloop) stack[nopen++] = nloop;
    } else if (IACTION(k) == 8) {
      if (nopen == 0) {
        WRTMSG(552, "indenddo");
        return 0;
      }
      closed = stack[--nopen];
    }
  }
  return closed;
}

void COMPILE() {
  // Command numbers.
  for (int i = 1; i <= NACTIONS; ++i) IACTION(i) = INDACT(ACTION(i));

  // The script's own variables, known to every action.
  DEFV(NACTIONS, IACTION, ACTION, VARS, LIBDIR, JOB);

  // Labels and loops.
  LBLGOTO();
  DOENDDO();

  // Check every action's assignments without storing; errors are
  // reported here and counted once by message 563.
  bool any = false;
  for (int i = 1; i <= NACTIONS; ++i) {
    int ierr = 0;
    ASSGN(IACTION(i), ACTION(i), 0, ierr, false, VARS, LIBDIR, JOB);
    if (ierr != 0) any = true;
  }
  if (any) WRTMSG(563, "compile");
}

}  // namespace TOP_ROUTINES

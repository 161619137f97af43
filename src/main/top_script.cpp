// Reading a TOP script: lines into actions (continuation with ";", comments
// with "#", quoted text kept as written), include files on units 25 to 99,
// the cut into routines, and the command number of an action's first word.
#include <string>
#include <vector>

#include "definitions/top_common.h"
#include "main/top_frame.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "routines/top_routines_vars.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace TOP_ROUTINES {

namespace {

using namespace TOP_COMMON;
using IO_ROUTINES::WRTMSG;

constexpr int LENLINE = 700;  // characters of a script line

using velk::frame::ivar;
using velk::frame::svar;

// The word of command n without its blanks.
std::string command_word(int n) {
  std::string w(LENCMD, ' ');
  STRING_ROUTINES::STR_S(CMDLST(n), w);
  return std::string(velk::trimmed(w));
}

// The first word of an action.
std::string first_word(std::string_view action) {
  std::string w(PROFILE.lenact, ' ');
  STRING_ROUTINES::STR_S(action, w);
  return std::string(velk::trimmed(w));
}

// True when the first word of the action is the word of command n.  The
// include and routine words count only there, so that the same word inside
// a quoted value or as a keyword value does not open a file or a routine.
bool starts_with_command(std::string_view action, int n) {
  std::string w = first_word(action);
  return !w.empty() && w == command_word(n);
}

// Completes an action: blanks after its L characters, letters outside
// quotes in upper case, left-adjusted, a blank before each "=".
void complete_action(std::string& a, int L) {
  for (int i = L + 1; i <= PROFILE.lenact; ++i) a[static_cast<std::size_t>(i - 1)] = ' ';
  STRING_ROUTINES::UPPERP(a);
  std::size_t first = a.find_first_not_of(' ');
  if (first != std::string::npos && first > 0) a = velk::fit(std::string_view(a).substr(first), PROFILE.lenact);
  EQNBLN(a);
}

// Refuses an action that does not fit its field.
[[noreturn]] void action_too_long(int length) {
  WRTMSG(223, "rdactions", {.I1 = length, .I2 = PROFILE.lenact - 1, .S1 = "LEN(ACTION)"});
  FINISH_ERROR();
}

}  // namespace

bool COMMNT(std::string_view line, char comment) {
  std::size_t p = line.find(comment);
  if (p == std::string_view::npos) return false;
  return line.find_first_not_of(' ') == p;
}

void EQNBLN(std::string& action) {
  const int n = velk::len_trim(action);
  std::string out;
  out.reserve(static_cast<std::size_t>(n) + 16);
  bool quoted = false;
  for (int i = 1; i <= n; ++i) {
    char c = action[static_cast<std::size_t>(i - 1)];
    if (c == '\'' && STRING_ROUTINES::ISPRIME(action, i)) quoted = !quoted;
    if (c == '=' && !quoted && i > 1 && action[static_cast<std::size_t>(i - 2)] != ' ') out.push_back(' ');
    out.push_back(c);
  }
  const int len = static_cast<int>(out.size());
  if (len > static_cast<int>(action.size())) {
    WRTMSG(223, "rdactions", {.I1 = len, .I2 = static_cast<int>(action.size()), .S1 = "LEN(ACTION)"});
    FINISH_ERROR();
  }
  velk::assign_field(action, out);
}

int INDACT(std::string_view action) {
  std::string w = first_word(action);
  for (int i = 1; i <= NTYPCOM && i <= MTYPCOM; ++i)
    if (!w.empty() && w == command_word(i)) return i;
  if (!w.empty()) WRTMSG(534, "rdactions", {.S1 = action});
  return 1;
}

void OPENTOP(int u, std::string& f) {
  // A name holding DEFAULT becomes a generated name.
  std::string name = velk::fit(f, 256);
  IO_ROUTINES::GENNAM2(svar(4), svar(6), ".top", ivar(2), ivar(3), name, svar(17));

  // Search the name with ".top", then as given, along string variable 5 and
  // the program directory; a file found nowhere ends the run (message 230).
  std::string dirs = std::string(velk::trimmed(svar(5))) + ":" + std::string(velk::trimmed(BINDIR));
  int notfound = 0;
  bool compressed = false;
  std::string found = IO_ROUTINES::FULLFN(dirs, std::string(velk::trimmed(name)) + ".top", " ", notfound,
                                          compressed, 0, 0);
  if (notfound != 0) found = IO_ROUTINES::FULLFN(dirs, name, ".top:", notfound, compressed, 1, 0);
  velk::assign_field(f, found);

  int ios = 0;
  IO_ROUTINES::OPENF4(u, found, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  // A script that is not open is never read, whatever STOP_ON_ERROR allows.
  if (ios != 0) FINISH_ERROR();
  // No output of the run takes its place.
  IO_ROUTINES::keep_script_file(std::string(velk::trimmed(found)));
}

void RDACTIONS() {
  // The main script on unit 5 (standard input for "(stdin)").
  int u = 5;
  std::string f = COMMFILE;
  if (!velk::eq_trim(COMMFILE, "(stdin)")) OPENTOP(5, f);

  // The name and the lines read so far of the file on each unit, for the
  // reports that name a script line.
  std::vector<std::string> file_name(100);
  std::vector<int> line_no(100, 0);
  file_name[5] = std::string(velk::trimmed(f));

  // The action being filled and its length so far.
  NACTIONS = 1;
  ACTION(1) = std::string(PROFILE.lenact, ' ');
  int L = 0;
  std::string line;
  for (;;) {
    std::string& act = ACTION(NACTIONS);

    // Next line; at the end of a file go back to the file
    // that included it, or end when the main script has ended.
    int rc = velk::units::read_line(u, line);
    if (rc != 0) {
      velk::units::close(u);
      u = (u == 25) ? 5 : u - 1;
      if (u < 5) {
        if (L == 0) {
          --NACTIONS;
        } else {
          // An action left open by a last line ending in ";" is kept,
          // completed like any other.
          complete_action(act, L);
          if (NACTIONS > PROFILE.maxact) {
            WRTMSG(223, "rdactions", {.I1 = NACTIONS, .I2 = PROFILE.maxact, .S1 = "MAXACT"});
            FINISH_ERROR();
          }
        }
        return;
      }
      continue;
    }
    ++line_no[static_cast<std::size_t>(u)];
    if (static_cast<int>(line.size()) > LENLINE) line.resize(LENLINE);

    // Comment lines and blank lines.
    if (COMMNT(line) || velk::len_trim(line) == 0) continue;

    // Tabs to blanks, then copy the characters up to a ";"
    // (continued action) or "#" (comment) outside quotes.
    const int n = velk::len_trim(line);
    for (char& c : line)
      if (c == '\t') c = ' ';
    bool continued = false;
    bool quoted = false;
    for (int i = 1; i <= n; ++i) {
      char c = line[static_cast<std::size_t>(i - 1)];
      if (c == '\'' && STRING_ROUTINES::ISPRIME(line, i)) quoted = !quoted;
      if (!quoted && c == ';') {
        continued = true;
        break;
      }
      if (!quoted && c == '#') break;
      if (L >= PROFILE.lenact - 1) action_too_long(L + n - i + 1);
      act[static_cast<std::size_t>(L)] = c;
      ++L;
    }
    // A quote left open at the end of the line: its text and everything
    // after it would run together, so the script is refused here, where
    // its line is known.
    if (quoted) {
      const auto k = static_cast<std::size_t>(u);
      WRTMSG(798, "rdactions", {.I1 = line_no[k], .S1 = file_name[k], .S2 = velk::trimmed(line)});
      FINISH_ERROR();
    }

    // An action is complete when its last line did not continue it.
    if (continued || L < 1) continue;

    // Complete the action; a complete action beyond the capacity
    // is refused (the entry after the last holds only the one being read).
    complete_action(act, L);
    if (NACTIONS > PROFILE.maxact) {
      WRTMSG(223, "rdactions", {.I1 = NACTIONS, .I2 = PROFILE.maxact, .S1 = "MAXACT"});
      FINISH_ERROR();
    }

    // An include action opens its file on the next unit and is
    // not kept; the next action takes its place.
    if (starts_with_command(act, 19)) {
      int ierr = 0;
      ASSGN(19, act, 1, ierr, true, VARS, LIBDIR, JOB);
      std::string file = velk::fit(svar(11), 256);
      if (velk::len_trim(file) == 0) {
        WRTMSG(532, "rdactions", {.S1 = act});
        FINISH_ERROR();
      }
      u = (u == 5) ? 25 : u + 1;
      if (u > 99) {
        WRTMSG(533, "rdactions");
        FINISH_ERROR();
      }
      OPENTOP(u, file);
      file_name[static_cast<std::size_t>(u)] = std::string(velk::trimmed(file));
      line_no[static_cast<std::size_t>(u)] = 0;
      act = std::string(PROFILE.lenact, ' ');
      L = 0;
      continue;
    }

    // Keep the action.
    ++NACTIONS;
    ACTION(NACTIONS) = std::string(PROFILE.lenact, ' ');
    L = 0;
  }
}

void GETPROGRAM() {
  // The actions.
  RDACTIONS();

  // Routine 1 is the main program.
  NROUT = 1;
  INDROUT.fill(0);
  velk::assign_field(ROUT(1), COMMFILE);

  int from = 1;
  for (;;) {
    // The next routine begin action.
    int k = from;
    while (k <= NACTIONS && !starts_with_command(ACTION(k), 17)) ++k;
    if (k > NACTIONS) break;

    // Its name, from string variable 3.
    int ierr = 0;
    ASSGN(17, ACTION(k), 1, ierr, true, VARS, LIBDIR, JOB);
    std::string name = velk::fit(svar(3), 150);
    if (velk::len_trim(name) == 0) {
      WRTMSG(526, "getprog", {.S1 = ACTION(k)});
      FINISH_ERROR();
    }

    // A new entry of the routine table.
    if (NROUT >= PROFILE.maxrout) {
      WRTMSG(223, "getprog", {.I1 = NROUT, .I2 = PROFILE.maxrout, .S1 = "MAXROUT"});
      FINISH_ERROR();
    }
    ++NROUT;
    velk::assign_field(ROUT(NROUT), name);

    // A routine of the same name defined earlier is removed; the
    // later definition wins.  The main program (routine 1) is not compared.
    int j = 0;
    for (int r = 2; r < NROUT; ++r)
      if (velk::eq_trim(ROUT(r), name)) {
        j = r;
        break;
      }
    if (j > 0) {
      WRTMSG(531, "getprog", {.S1 = name});
      const int first = INDROUT(1, j), last = INDROUT(2, j);
      const int n = last - first + 1;
      for (int i = last + 1; i <= NACTIONS; ++i) ACTION(i - n) = ACTION(i);
      for (int i = NACTIONS - n + 1; i <= NACTIONS; ++i) ACTION(i) = std::string(PROFILE.lenact, ' ');
      for (int r = j + 1; r <= NROUT; ++r) {
        ROUT(r - 1) = ROUT(r);
        INDROUT(1, r - 1) = INDROUT(1, r) - n;
        INDROUT(2, r - 1) = INDROUT(2, r) - n;
      }
      ROUT(NROUT) = std::string(256, ' ');
      INDROUT(1, NROUT) = 0;
      INDROUT(2, NROUT) = 0;
      NACTIONS -= n;
      k -= n;
      --NROUT;
    }

    // The routine runs from its begin action to its end action.
    INDROUT(1, NROUT) = k;
    int e = k + 1;
    while (e <= NACTIONS && !starts_with_command(ACTION(e), 18)) ++e;
    if (e > NACTIONS) {
      WRTMSG(572, "getprog", {.S1 = name, .S2 = command_word(18)});
      FINISH_ERROR();
    }
    INDROUT(2, NROUT) = e;
    from = e + 1;
  }

  // The main program spans the whole list; its routine blocks are skipped
  // when it runs.
  INDROUT(1, 1) = 1;
  INDROUT(2, 1) = NACTIONS;
}

}  // namespace TOP_ROUTINES

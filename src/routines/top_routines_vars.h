// The variable-store half of TOP_ROUTINES: reading top.ini into the command
// table and the keyword variables, creating, finding and classifying
// variables, and the keyword assignment of an action with its macros.
//
// top.ini format (columns 1-based): a title line; command lines up to
// "KEYWORDS:" (columns 1-4 the command number, 5-29 the word); keyword lines
// up to "END OF FILE" (columns 1-4 the index, 0 or blank to append, 5-12 the
// type word "REAL    ", "INTEGER ", "STRING  " or "LOGICAL ", from 13 the
// name, then the size word ending by column 37, then the defaults; "#"
// starts a comment).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "definitions/types.h"
#include "support/farray.h"

namespace TOP_ROUTINES {

// Type numbers of variables and of value words.
constexpr int ITYP_REAL = 1;
constexpr int ITYP_INT = 2;
constexpr int ITYP_STR = 3;
constexpr int ITYP_LOG = 4;

// Reads top.ini from INIFIL on the unit: fills CMDLST (entries it does not
// define hold "undefinedC") and NTYPCOM, defines every keyword variable with
// its defaults, clears CALLED, and writes message 541 with the counts.
// msgmode is the file-opening message mode (0 at start-up, 3 when a script
// reads the file again).
void RDITOP(int unit, velk::FArray<std::string, 1>& CMDLST, std::string_view INIFIL, int& NTYPCOM,
            TYPES::VARSTORE& VARS, velk::FArray<bool, 1>& CALLED, std::string_view LIBDIR, std::string_view JOB,
            int msgmode);

// Create variable `index` of the table, or define it again (its old value
// list goes).  index 0 takes the next free index and hands it back.  size 0
// makes a free-size variable with one value, size > 0 a fixed-size variable
// of that many values; values are blank, 0, 0.0 or false.  The name is the
// caller's to set.
void NEW_STRVAR(TYPES::STRLIST& table, int& index, int size);
void NEW_INTVAR(TYPES::INTLIST& table, int& index, int size);
void NEW_REALVAR(TYPES::REALLIST& table, int& index, int size);
void NEW_LOGVAR(TYPES::LOGLIST& table, int& index, int size);

// The variable definitions of a script (command numbers 6, 7, 15, 16): each
// name given in string variable 2 becomes a new free-size variable of the
// command's type.  Actions and command numbers are indexed 1..nactions.
void DEFV(int nactions, const velk::FArray<int, 1>& IACTION, const velk::FArray<std::string, 1>& ACTION,
          TYPES::VARSTORE& VARS, std::string_view LIBDIR, std::string_view JOB);

// Creates the variable store of start-up: four empty tables with size
// field 120 and room for 64 records each, and integer variables 6 (five
// output-level switches, all 1), 7 (STOP_ON_ERROR, 1) and 8 (ERROR_STATUS, 0).
void init_store(TYPES::VARSTORE& VARS);

// Finds a variable by name (blank-padded to 30 characters, case counts):
// real, then integer, string and logical table.  type and index are 0 when
// no variable has the name.
void VARTYP(int& type, std::string_view name, int& index, const TYPES::VARSTORE& VARS);

// Classifies one value word of an assignment.  A word naming a variable
// (optionally after "-", which negates numeric values) gives that variable's
// type, index, name and values; otherwise the word is an integer, a real,
// ON/OFF (logical) or a string.  The value lists are resized to hold nvals.
void ETYPE(std::string_view word, std::string& refname, int& ielmtp, int& ivar, velk::FArray<int, 1>& ivals,
           velk::FArray<float, 1>& rvals, velk::FArray<std::string, 1>& svals, velk::FArray<bool, 1>& lvals,
           int& nvals, const TYPES::VARSTORE& VARS);

// Checks a variable's count after an assignment: message 223 when it reached
// the table's size field, message 540 (never fatal) when a fixed-size
// variable's count changed while storing.
void CHK_TOP_VAR(int nbefore, bool fixsize, int nafter, std::string_view name, int mvprm, bool store);
// The plotting program's count check of an assignment of `count` values to a
// variable of `size` values: more than mvprm values stops the program; a
// fixed-size variable given another count is reported on the log and keeps
// its size; a free-size variable takes the count.  Returns the count kept.
int CHKNUM(int size, bool fixsize, int count, std::string_view name, int mvprm);

// Appends a name to a fixed name table (entries 1..maxn, spans 0-based) and
// zeroes its two integer companions; past maxn, message 223 and nothing is
// stored.
void DEFVAR(std::span<std::string> names, std::string_view name, std::span<int> itab1, std::span<int> itab2, int& n,
            int maxn);

// Parses and performs the keyword assignments of one action.  ierr is 0
// after success, 1 after the first error (message 525 then carries `stop`
// as its stop override).  With store false only the checks run.
void ASSGN(int cmd, std::string_view action, int stop, int& ierr, bool store, TYPES::VARSTORE& VARS,
           std::string_view LIBDIR, std::string_view JOB);

// True where an assignment stores a variable's name instead of its values:
// string variable 8 of commands 13 and 14.
bool SYMASS(int cmd, int ivar);

// Replaces "${LIB}"/"$(LIB)", "${DIR}"/"$(DIR)", "${JOB}"/"$(JOB)" and
// "${DEFAULT}"/"$(DEFAULT)" in one string value; the result is cut to 150
// characters.
void MACROS(std::string& value, std::string_view dir, std::string_view libdir, std::string_view job,
            std::string_view root, int id1, int id2, std::string_view ext, std::string_view ident);

}  // namespace TOP_ROUTINES

namespace TOP_VELK_ROUTINES {
// Hook at the end of a stored keyword assignment (kept by the executor).
void SPEC_PRM();
}  // namespace TOP_VELK_ROUTINES

namespace STRING_ROUTINES {
// Replaces every occurrence of macro in s by repl without its trailing
// blanks, or removes them all when repl is blank.
void SUBMAC(std::string& s, std::string_view macro, std::string_view repl);
}  // namespace STRING_ROUTINES

// Numbered messages, the date-and-time text, file naming, searching and
// opening (with unpacking of compressed input).
//
// WRTMSG writes a numbered message of the message library with its
// placeholders filled from the values passed in MsgArgs; absent members are
// absent arguments.  Callers fill MsgArgs with designated initialisers in
// declaration order, e.g.  WRTMSG(215, "alloc1int", {.I1 = n, .S1 = name});
//
// File names handed back by these routines are 256-character fields,
// blank-padded; environment-variable references ("${NAME}", "$(NAME)") in a
// name are expanded when the file is tested or opened.  The directory
// separator is "/".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <new>
#include <stdexcept>
#include <string_view>

namespace IO_ROUTINES {

// ---------------------------------------------------------------------------
// Messages

struct MsgArgs {
  std::optional<int> stop{};  // stop override for level-4 messages (at most 1)
  std::optional<int> I1{}, I2{}, I3{}, I4{}, I5{};
  std::optional<std::span<const int>> i1{}, i2{}, i3{};
  std::optional<float> R1{}, R2{}, R3{}, R4{};
  std::optional<std::span<const float>> r1{}, r2{}, r3{};
  std::optional<std::string_view> S1{}, S2{}, S3{}, S4{};
  std::optional<std::span<const std::string>> s1{}, s2{}, s3{};
  std::optional<bool> L1{}, L2{}, L3{}, L4{};
  std::optional<std::span<const bool>> l1{}, l2{}, l3{};
};

// Writes message `number` on unit 6 under the 14-character prefix when its
// level is switched on, then applies its stop value through RECOVER.  An
// undefined number ends the run.
void WRTMSG(int number, std::string_view tag, const MsgArgs& args = {});

// Raises ERROR_STATUS to the stop value; ends the run when it has reached
// STOP_ON_ERROR; otherwise true when ERROR_STATUS > 0.
bool RECOVER(int stop);

// An allocation failed (std::bad_alloc or a size beyond a container's
// maximum) and reached the top of a program: message 829 and the end of
// the run with its closing lines and status 1.
[[noreturn]] void OUT_OF_MEMORY(std::string_view tag);

// Runs a program's body f: an allocation that fails anywhere in it (a table
// too large for the memory) ends the run through OUT_OF_MEMORY, never an
// abort.
template <class F>
int RUN_GUARDING_MEMORY(std::string_view tag, F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    OUT_OF_MEMORY(tag);
  } catch (const std::length_error&) {
    OUT_OF_MEMORY(tag);
  }
}

// True when output level L (1..5) is switched on.
bool WRT_LEVEL(int level);

// WRT_LEVEL of the level of message n.
bool WRT_MSG(int number);

// The plotting program's level test: true when output level L (1..4) is
// switched on; another level stops the program ("iowr____E> ...").
bool IOWR(int level);

// The control variables of the message writer: value k of integer variable
// 6 (the five output-level switches), 7 (STOP_ON_ERROR) or 8 (ERROR_STATUS).
// Every reader and writer of them goes through these two functions; until
// the variable store exists they hold the start values 1,1,1,1,1 / 1 / 0.
// Another variable or value number reads as 0 and is not stored.
int control_value(int ivar, int k);
void set_control_value(int ivar, int k, int value);

// ---------------------------------------------------------------------------
// Date and time

// Writes the local date and time as "YYYY/MM/DD  hh:mm:ss.sss" into the first
// 24 characters of datetime (message 223 when the field is shorter).
void DATTIM(std::string& datetime);

// ---------------------------------------------------------------------------
// File names

// The name with its environment-variable references replaced.  A name that
// the expansion makes longer than its 256 characters is refused with message
// 810 (the variable, the length): expanded is then blank and the result
// false, so that no existence test or opening finds a file by it.
bool EXPAND(std::string_view name, std::string& expanded);
// The name with and without a packed suffix (".Z" or ".gz"); a plain name
// gets ".Z".
void ZFNAM(std::string_view name, std::string& zname);
void NOZFNAM(std::string_view name, std::string& plain);
// True when the file named by the expanded name exists.
bool FILEXS(std::string_view name);
// Makes sure that the plain file exists, unpacking <name>.Z when only that
// exists.  compressed is true when this call made the plain file.  Returns
// false when the packed file exists but could not be unpacked (no plain
// file is then left behind).
bool PREPFIL(std::string_view name, bool& compressed, std::string& plain);
// Deletes the unpacked copy that PREPFIL made (compressed true).
void UNPREPFIL(std::string_view name, bool compressed);
// Deletes a file (name used as given); a file that cannot be written stays,
// and so does one that another run writes (message 888).
void DELETE_FILE(std::string_view name);

// Open status codes written by OPENF5 and OPENF4.
inline constexpr int OPEN_OK = 0;        // opened
inline constexpr int OPEN_MISSING = 1;   // status "OLD" and the file does not exist
inline constexpr int OPEN_EXISTS = 2;    // status "NEW" and the file exists
inline constexpr int OPEN_APPEND_UNF = 3;  // access "APPEND" without form "FORMATTED"
inline constexpr int OPEN_FAILED = 4;    // the open itself failed

// Opens unit `unit` on the file.  Message mode: 3 or more writes message 224
// first; 1 to 3 write the failure messages 225 to 228 (with stop value
// `stop`); 0 and below write nothing.  ios receives the open status code.
void OPENF5(int unit, std::string_view name, std::string_view status, std::string_view access,
            std::string_view form, int mode, int stop, int& ios);
// PREPFIL on the name, then OPENF5 on the plain name.
void OPENF4(int unit, std::string_view name, std::string_view status, std::string_view access,
            std::string_view form, int mode, int stop, int& ios, bool& compressed);
// OPENF5 with "SEQUENTIAL", "FORMATTED", mode 3 and stop value 1; the status
// code goes to OPENF_IOS.
void OPENF(int unit, std::string_view name, std::string_view status);
inline int OPENF_IOS = 0;

// The script and the files it includes are inputs of the run that no output
// takes the place of: a file so kept is refused to every opening that would
// write it (message 881).  The file is known by what it is (device and
// inode), so that another name or a link to it is refused too.
void keep_script_file(const std::string& path);
// Unit `unit`, open on a text file, is about to write it: true when it may
// (it becomes the file's writer), false after message 882 (another unit
// writes the file) or 881 (the file is the script or one it includes).
bool start_writing(int unit, std::string_view tag);

// The first existing file of the search of `name` along the directory list
// and the extension list (":"-separated).  notfound is 0 when a file was
// found, 1 otherwise (then the last candidate is returned); fatal 1 ends the
// run instead (message 230); trace 1 writes message 229 before every test.
std::string FULLFN(std::string_view dirs, std::string_view name, std::string_view exts,
                   int& notfound, bool& compressed, int fatal, int trace);

// The directories that FULLFN searches for `name` along `dirs`, for the
// not-found messages: the current directory (where the name itself is
// tried), then each directory of the list that is not blank, separated by
// ", "; only the name itself when it begins with "/".
std::string SEARCHED_DIRECTORIES(std::string_view dirs, std::string_view name);

// Replaces a file name that holds the word "DEFAULT" by root, identifier
// (or the default identifier when the identifier holds "DEFAULT"), the two
// numbers in zero-filled four-digit groups, and the extension.
void GENNAM2(std::string_view root, std::string_view id, std::string_view defid, int n1, int n2,
             std::string& fname, std::string_view ext);
// As GENNAM2, for a series of files numbered by a counter that may pass
// 9999 (the optimiser's snapshots): a number too wide for its group is
// written whole instead of refused, so that every name stays its own.
void GENNAM2_WIDE(std::string_view root, std::string_view id, std::string_view defid, int n1, int n2,
                  std::string& fname, std::string_view ext);
// Puts the directory in front of the file name.
void PREFIX(std::string_view dir, std::string& fname);
// Appends "/" to a directory that does not end in one.
void ADDDIR(std::string& dir);

// Runs a command line through the shell (/bin/sh -c) and waits for it; the
// script's own shell command goes this way.  Returns the exit status (-1
// when it could not be run).
int MYSYSTEM(std::string_view command);
// Runs a command line through the shell with its standard output sent to a
// private temporary file, and returns the first line of that output (blank
// when there is none); the file is removed.
std::string SYS(std::string_view command);

}  // namespace IO_ROUTINES

// Message writer and error bookkeeping, the date-and-time text, and the file
// routines: environment-variable expansion, default names, directory
// prefixes, the search along directory and extension lists, opening units
// with checked status words, and unpacking of compressed (".Z" or ".gz")
// input.
#include "routines/io_routines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "definitions/top_common.h"
#include "routines/counted_messages.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/output_claims.h"
#include "support/process.h"
#include "support/signal_end.h"
#include "support/stop.h"
#include "support/units.h"

namespace IO_ROUTINES {

namespace {

constexpr int LENF = 256;           // length of a file name
constexpr int MSG_BUFFER = 16384;   // length of the writer's line buffer
constexpr char SEPARATOR = '\r';    // joins the lines of a message text
constexpr int SCRATCH_UNIT = 90;
constexpr int MAX_LIST_FIELDS = 20;  // directories or extensions in a list
constexpr int MAX_EXPANSIONS = 256;  // replacements of one expansion pass

// Start values of the three control variables, used until the variable
// store holds them: integer variable 6 (5 values), 7 and 8 (1 value each).
int g_levels[5] = {1, 1, 1, 1, 1};
int g_stop_on_error = 1;
int g_error_status = 0;

// Value k of integer variable ivar in the variable store, or nullptr while
// the store has no storage for it.
int* stored_control(int ivar, int k) {
  auto& t = TOP_COMMON::VARS.INTS;
  if (!t.DAT.allocated() || ivar > t.DAT.ubound()) return nullptr;
  auto& v = t.DAT(ivar).VAL;
  if (!v.allocated() || k < 1 || k > v.ubound()) return nullptr;
  return &v(k);
}

bool holds_word(std::string_view text, std::string_view word) { return STRING_ROUTINES::STRGIN(text, word); }

// The fields of a ":"-separated list, each cut to `len` characters; a blank
// list is one blank field.  More than MAX_LIST_FIELDS fields is a fixed stop
// of the splitter.
std::vector<std::string> list_fields(std::string_view list, int len) {
  std::vector<std::string> fields(MAX_LIST_FIELDS, std::string(static_cast<std::size_t>(len), ' '));
  int n = 0;
  STRING_ROUTINES::STR_SN5(list, fields, MAX_LIST_FIELDS, n, ":");
  fields.resize(static_cast<std::size_t>(std::max(n, 1)));
  return fields;
}

std::string left_adjusted(std::string_view s) {
  std::size_t i = s.find_first_not_of(' ');
  return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

std::string trim_str(std::string_view s) { return std::string(velk::trimmed(s)); }

// The file a name stands for on disk, as the openers take it: without its
// leading and trailing blanks, so that ' x.ali' and 'x.ali' are one file
// for every command that writes, reads, tests or deletes it.
std::string disk_name(std::string_view s) { return trim_str(left_adjusted(s)); }

// The 7-character tag and 4-character number field of a message prefix.
std::string prefix_of(std::string_view tag, int number, int level) {
  std::string t = velk::fit(tag, 7);
  for (int i = velk::len_trim(t); i < 7; ++i) t[static_cast<std::size_t>(i)] = '_';
  // The short form: "__>", "_W>" or "_E>" after the seven characters.
  if (!TOP_COMMON::MSG_NUMBERED) return t + (level == 3 ? "_W> " : level == 4 ? "_E> " : "__> ");
  std::string num = velk::fmt_I(number, 4);
  for (int i = 0; i < 3; ++i)
    if (num[static_cast<std::size_t>(i)] == ' ') num[static_cast<std::size_t>(i)] = '_';
  const char* mark = level == 3 ? "W> " : level == 4 ? "E> " : "_> ";
  return t + num + mark;
}

// Appends text to the buffer without letting it grow past the buffer length.
void put(std::string& buf, std::string_view text) {
  std::size_t room = static_cast<std::size_t>(MSG_BUFFER) > buf.size() ? MSG_BUFFER - buf.size() : 0;
  buf.append(text.substr(0, std::min(room, text.size())));
}

void put_int(std::string& buf, const std::optional<int>& v) {
  put(buf, " ");
  put(buf, v ? velk::fmt_I(*v, 7) : std::string(7, ' '));
}
void put_real(std::string& buf, const std::optional<float>& v) {
  put(buf, " ");
  put(buf, v ? velk::fmt_F(*v, 12, 4) : std::string(12, ' '));
}
void put_log(std::string& buf, const std::optional<bool>& v) {
  put(buf, v ? (*v ? " T" : " F") : "  ");
}
void put_str(std::string& buf, const std::optional<std::string_view>& v) {
  if (v) {
    put(buf, " ");
    put(buf, velk::trimmed(*v));
  }
}

// The k-th of the given optional arguments (k from the digit '1', '2', ...);
// absent when the digit names none of them.
template <typename T, typename... U>
T pick(char digit, const T& first, const U&... rest) {
  const T* list[] = {&first, &rest...};
  const int k = digit - '1';
  return (k >= 0 && k < static_cast<int>(1 + sizeof...(rest))) ? *list[k] : T{};
}

// Fills one placeholder; letter and digit are the two characters after "@".
void fill(std::string& buf, char letter, char digit, const MsgArgs& a) {
  switch (letter) {
    case 'I': put_int(buf, pick(digit, a.I1, a.I2, a.I3, a.I4, a.I5)); break;
    case 'R': put_real(buf, pick(digit, a.R1, a.R2, a.R3, a.R4)); break;
    case 'L': put_log(buf, pick(digit, a.L1, a.L2, a.L3, a.L4)); break;
    case 'S': put_str(buf, pick(digit, a.S1, a.S2, a.S3, a.S4)); break;
    case 'i':
      if (auto v = pick(digit, a.i1, a.i2, a.i3))
        for (int x : *v) put_int(buf, x);
      break;
    case 'r':
      if (auto v = pick(digit, a.r1, a.r2, a.r3))
        for (float x : *v) put_real(buf, x);
      break;
    case 's':
      if (auto v = pick(digit, a.s1, a.s2, a.s3))
        for (const std::string& x : *v) put_str(buf, std::string_view(x));
      break;
    case 'l':
      if (auto v = pick(digit, a.l1, a.l2, a.l3))
        for (bool x : *v) put_log(buf, x);
      break;
    default: break;  // an unknown placeholder writes nothing
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Control variables

int control_value(int ivar, int k) {
  const bool control = (ivar == 6 && k >= 1 && k <= 5) || ((ivar == 7 || ivar == 8) && k == 1);
  if (!control) return 0;
  if (const int* p = stored_control(ivar, k)) return *p;
  if (ivar == 6) return g_levels[k - 1];
  if (ivar == 7 && k == 1) return g_stop_on_error;
  if (ivar == 8 && k == 1) return g_error_status;
  return 0;
}

void set_control_value(int ivar, int k, int value) {
  const bool control = (ivar == 6 && k >= 1 && k <= 5) || ((ivar == 7 || ivar == 8) && k == 1);
  if (!control) return;
  if (int* p = stored_control(ivar, k)) {
    *p = value;
    return;
  }
  if (ivar == 6) g_levels[k - 1] = value;
  if (ivar == 7 && k == 1) g_stop_on_error = value;
  if (ivar == 8 && k == 1) g_error_status = value;
}

// ---------------------------------------------------------------------------
// Messages

namespace {

// The lines of message `number` as the writer puts them out: the prefix in
// columns 1 to 14, the text with its placeholders filled, cut into lines
// at each separator (later lines indented).  The number and its level are
// valid.
std::vector<std::string> message_lines(int number, std::string_view tag, const MsgArgs& args) {
  using namespace TOP_COMMON;
  std::string buf = prefix_of(tag, number, MSG_LEVEL(number));
  const int first = MSG_I1(number);
  const int len = MSG_LEN(number);
  std::string_view text;
  if (first >= 1 && len > 0 && first - 1 + len <= static_cast<int>(MSGS.size()))
    text = std::string_view(MSGS).substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(len));
  // The text up to the next placeholder is copied in one piece: a reader
  // may write thousands of warnings on one bad file.  An "@" among the
  // last two characters is written as it stands.
  for (std::size_t i = 0; i < text.size() && buf.size() < static_cast<std::size_t>(MSG_BUFFER);) {
    const std::size_t at = text.find('@', i);
    if (at == std::string_view::npos || at + 2 >= text.size()) {
      put(buf, text.substr(i));
      break;
    }
    put(buf, text.substr(i, at - i));
    fill(buf, text[at + 1], text[at + 2], args);
    i = at + 3;
  }

  // The buffer up to its last non-blank character, cut into lines at each
  // separator; later lines start in column 15.
  std::vector<std::string> lines;
  std::string_view out(buf);
  out = out.substr(0, static_cast<std::size_t>(velk::len_trim(out)));
  while (true) {
    std::size_t p = out.find(SEPARATOR);
    std::string_view piece = out.substr(0, p);
    const std::size_t indent = MSG_NUMBERED ? 14 : 11;
    lines.push_back(lines.empty() ? std::string(piece) : std::string(indent, ' ') + std::string(piece));
    if (p == std::string_view::npos || p + 1 == out.size()) break;
    out.remove_prefix(p + 1);
  }
  return lines;
}

}  // namespace

void WRTMSG(int number, std::string_view tag, const MsgArgs& args) {
  using namespace TOP_COMMON;
  // Numbers and levels that the library does not define end the run, even
  // when the message's output level is switched off.
  if (number < 1 || number > MAXMSG) {
    velk::units::write_line(6, "wrtmsg____E> msg_index out of range");
    velk::end_run(1);
  }
  const int level = MSG_LEVEL(number);
  if (level < 1 || level > 4) {
    velk::units::write_line(6, "wrtmsg____E> msg_level out of range: " + velk::fmt_I(level, 6));
    velk::units::write_line(6, "             possibly because the message is undefined in messages.lib");
    velk::end_run(1);
  }

  // Stop value: errors count 1, or the caller's override up to 1.
  int stop = 0;
  if (level == 4) stop = args.stop ? std::min(*args.stop, 1) : 1;

  if (WRT_LEVEL(level))
    for (const std::string& line : message_lines(number, tag, args)) velk::units::write_line(6, line);

  RECOVER(stop);
}

bool RECOVER(int stop) {
  int status = std::max(control_value(8, 1), stop);
  set_control_value(8, 1, status);
  const int stop_on_error = control_value(7, 1);
  if (status >= stop_on_error) {
    velk::units::write_line(6, "recover____E> ERROR_STATUS >= STOP_ON_ERROR: " + velk::fmt_I(status, 8) +
                                   velk::fmt_I(stop_on_error, 8));
    velk::end_run(1);
  }
  return status > 0;
}

namespace {
// A file that cannot be read (the stream failed, or a line runs on without
// end) is an error, never the end of the file: message 825, which ends the
// run under the default STOP_ON_ERROR.
void report_read_error(const std::string& name, const char* what) {
  WRTMSG(825, "read_line", {.S1 = name, .S2 = what});
}
[[maybe_unused]] const bool kReadErrorsReported = (velk::units::set_read_error_hook(report_read_error), true);

// A message that the log cannot carry, written to standard error; before
// the message library is read, the fallback text.
void message_to_stderr(int number, std::string_view tag, const MsgArgs& args, const std::string& fallback) {
  const bool defined =
      number <= TOP_COMMON::MAXMSG && TOP_COMMON::MSG_LEVEL(number) >= 1 && TOP_COMMON::MSG_LEVEL(number) <= 4;
  if (!defined)
    std::fprintf(stderr, "%s\n", fallback.c_str());
  else if (WRT_MSG(number))
    for (const std::string& line : message_lines(number, tag, args)) std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// A file that could not be written whole is an error that names it
// (message 876; the unit table has already dropped the half-written
// output, and what the name held before stays).  A log that takes no more lines cannot carry its own message:
// message 877 goes to standard error, and the run ends as an error
// (STOP_ON_ERROR decides when; its end status is 1 in any case).
void report_write_error(int unit, const std::string& name, const char* what) {
  if (unit != 6) {
    WRTMSG(876, "close", {.S1 = name, .S2 = what});
    return;
  }
  const std::string_view log = name == "stdout" ? std::string_view("(standard output)") : std::string_view(name);
  message_to_stderr(877, "log", {.S1 = log, .S2 = what},
                    "log_____877E> The log cannot be written; the run ends as an error (log, cause): " +
                        std::string(log) + " " + what);
  RECOVER(1);
}
[[maybe_unused]] const bool kWriteErrorsReported = (velk::units::set_write_error_hook(report_write_error), true);

// An output whose file could not be kept safe: an opening or first write
// refused since it would have emptied the file (message 886), or a failed
// append left in the file since another run wrote after it (887).  Both are
// errors; the file named keeps what it held, or what the append left.
void report_unsafe_output(velk::units::Unsafe what, int unit, const std::string& name, const char* why) {
  (void)unit;
  if (what == velk::units::Unsafe::Refused) WRTMSG(886, "output", {.S1 = name, .S2 = why});
  else WRTMSG(887, "close", {.S1 = name, .S2 = why});
}
[[maybe_unused]] const bool kUnsafeOutputsReported =
    (velk::units::set_refused_output_hook(report_unsafe_output), true);
// A write to a file that could be opened only for reading (this user may
// not write it) is an error that names the file: message 896; the file
// keeps what it held.
void report_read_only_write(int unit, const std::string& name, const char* why) {
  WRTMSG(896, "write", {.I1 = unit, .S1 = name, .S2 = why});
}
[[maybe_unused]] const bool kReadOnlyWritesReported =
    (velk::units::set_read_only_write_hook(report_read_only_write), true);

// An output closed while the run stops on an error: kept (a new file put
// in place, or one written in place, as far as it got) is message 883,
// dropped (the file it would replace keeps what it held) message 884.
// Written without raising the error status: the run is ending already.
void report_stopped_output(int unit, const std::string& name, bool kept) {
  (void)unit;
  const int number = kept ? 883 : 884;
  if (WRT_MSG(number))
    for (const std::string& line : message_lines(number, "close", {.S1 = name})) velk::units::write_line(6, line);
}
[[maybe_unused]] const bool kStoppedOutputsReported =
    (velk::units::set_stopped_output_hook(report_stopped_output), true);
}  // namespace

[[noreturn]] void OUT_OF_MEMORY(std::string_view tag) {
  WRTMSG(829, tag);
  velk::end_run(1);
}

bool WRT_LEVEL(int level) { return level >= 1 && level <= 5 && control_value(6, level) != 0; }

bool IOWR(int level) {
  if (level < 1 || level > 4) velk::fixed_stop("iowr____E> iwhat out of range: " + velk::fmt_I(level, 5));
  return control_value(6, level) != 0;
}

bool WRT_MSG(int number) {
  if (number < 1 || number > TOP_COMMON::MAXMSG) return false;
  return WRT_LEVEL(TOP_COMMON::MSG_LEVEL(number));
}

// ---------------------------------------------------------------------------
// Counted warnings

namespace {
// Times each counted message came since the last flush, by number and tag.
std::map<std::pair<int, std::string>, int> counted_messages;
}  // namespace

void WRTMSG_COUNTED(int number, std::string_view tag, const MsgArgs& args) {
  int& times = counted_messages[{number, std::string(tag)}];
  if (times++ == 0) WRTMSG(number, tag, args);
  else RECOVER(0);
}

void FLUSH_COUNTED() {
  // Taken out first: message 815 may end the run.
  const auto counts = std::exchange(counted_messages, {});
  for (const auto& [key, times] : counts)
    if (times > 1) WRTMSG(815, key.second, {.I1 = key.first, .I2 = times});
}

// ---------------------------------------------------------------------------
// Date and time

void DATTIM(std::string& datetime) {
  if (datetime.size() < 24)
    WRTMSG(223, "dattim", {.I1 = 24, .I2 = static_cast<int>(datetime.size()), .S1 = "LEN(DATETIME)"});
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  std::time_t secs = tv.tv_sec;
  std::tm t{};
  ::localtime_r(&secs, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d  %02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  std::size_t n = std::min<std::size_t>(datetime.size(), 24);
  datetime.replace(0, n, text, n);
}

// ---------------------------------------------------------------------------
// File names

bool EXPAND(std::string_view name, std::string& expanded) {
  std::string s = velk::fit(name, LENF);
  // Two passes: "${NAME}" references, then "$(NAME)" references.  Each
  // reference is replaced everywhere by the variable's value (or removed),
  // then the text is searched again from its start, so values holding
  // references expand in turn; the number of replacements of a pass is
  // bounded so that a value referring to itself ends.  A name that grows
  // past its field is refused, never cut: the cut name could be another
  // file, even an input.
  for (const char* brackets : {"{}", "()"}) {
    const std::string open = std::string("$") + brackets[0];
    const char close = brackets[1];
    for (int round = 0; round < MAX_EXPANSIONS; ++round) {
      std::size_t i = s.find(open);
      std::size_t j = s.find(close);
      if (i == std::string::npos || j == std::string::npos || j < i) break;
      const std::string ref = s.substr(i, j - i + 1);
      const std::string var = s.substr(i + 2, j - i - 2);
      const char* v = std::getenv(var.c_str());
      const std::string value = v ? trim_str(v) : std::string();
      std::string out;
      for (std::size_t p = 0;;) {
        std::size_t q = s.find(ref, p);
        if (q == std::string::npos) {
          out.append(s, p, std::string::npos);
          break;
        }
        out.append(s, p, q - p);
        out.append(value);
        p = q + ref.size();
      }
      if (const int n = velk::len_trim(out); n > LENF) {
        WRTMSG(810, "expand", {.I1 = n, .I2 = LENF, .S1 = var, .S2 = trim_str(velk::fit(name, LENF))});
        expanded = std::string(LENF, ' ');
        return false;
      }
      s = velk::fit(out, LENF);
    }
  }
  expanded = s;
  return true;
}

namespace {
// Length of the packed suffix a name ends in: ".Z" (compress) or ".gz"
// (gzip, as structure files are distributed); 0 for a plain name.
int packed_suffix(const std::string& n, int l) {
  for (std::string_view suffix : {".Z", ".gz"}) {
    const int k = static_cast<int>(suffix.size());
    if (l >= k && std::string_view(n).substr(static_cast<std::size_t>(l - k), static_cast<std::size_t>(k)) == suffix)
      return k;
  }
  return 0;
}
}  // namespace

void ZFNAM(std::string_view name, std::string& zname) {
  std::string n = velk::fit(name, LENF);
  int l = velk::len_trim(n);
  if (packed_suffix(n, l) > 0) zname = n;
  else zname = velk::fit(n.substr(0, static_cast<std::size_t>(l)) + ".Z", LENF);
}

void NOZFNAM(std::string_view name, std::string& plain) {
  std::string n = velk::fit(name, LENF);
  int l = velk::len_trim(n);
  if (const int k = packed_suffix(n, l); k > 0)
    plain = velk::fit(n.substr(0, static_cast<std::size_t>(l - k)), LENF);
  else plain = n;
}

bool FILEXS(std::string_view name) {
  std::string e;
  EXPAND(name, e);
  return velk::units::exists(disk_name(e));
}

namespace {
// The packed form of a name that exists: the name itself when it ends in a
// packed suffix, else the name with ".Z", else with ".gz"; the ".Z" name
// when none exists.
std::string existing_packed(std::string_view name) {
  std::string zname;
  ZFNAM(name, zname);
  std::string e;
  EXPAND(zname, e);
  if (velk::units::exists(trim_str(e))) return zname;
  const std::string n = velk::fit(name, LENF);
  if (packed_suffix(n, velk::len_trim(n)) > 0) return zname;
  const std::string gz = velk::fit(trim_str(n) + ".gz", LENF);
  EXPAND(gz, e);
  return velk::units::exists(trim_str(e)) ? gz : zname;
}
}  // namespace

namespace {
// Unpacked copies that are still on disk: the expanded plain name a reader
// asked for, and the private temporary file that holds its contents.
struct Copy {
  std::string plain;
  std::string path;
};
std::vector<Copy>& copies() {
  static std::vector<Copy> c;
  return c;
}

// Removes the unpacked copy of this expanded plain name, if one is on disk.
void remove_copy(const std::string& plain) {
  auto& c = copies();
  auto it = std::find_if(c.begin(), c.end(), [&](const Copy& k) { return k.plain == plain; });
  if (it == c.end()) return;
  std::remove(it->path.c_str());
  velk::forget_at_end(it->path);
  c.erase(it);
}

// A new private file in TMPDIR (or the system's temporary directory) whose
// name ends in the plain file's own name, so that messages still tell the
// file; only letters, digits, ".", "_" and "-" of it are kept.
int private_file(const std::string& plain_path, std::string& path) {
  const char* t = std::getenv("TMPDIR");
  std::string dir = t && *t ? t : P_tmpdir;
  if (dir.back() != '/') dir.push_back('/');
  // The name must fit a file-name field with its 52 characters added.
  if (dir.size() > LENF - 52) dir = std::string(P_tmpdir) + "/";
  std::string base = plain_path.substr(plain_path.rfind('/') + 1);
  if (base.size() > 40) base.erase(0, base.size() - 40);
  for (char& ch : base)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '_' && ch != '-') ch = '_';
  path = dir + "velk-XXXXXX-" + base;
  const int fd = ::mkstemps(path.data(), static_cast<int>(base.size()) + 1);
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}
}  // namespace

bool PREPFIL(std::string_view name, bool& compressed, std::string& plain) {
  const std::string zname = existing_packed(name);
  NOZFNAM(name, plain);
  compressed = false;
  std::string eplain, ezname;
  EXPAND(plain, eplain);
  EXPAND(zname, ezname);
  const std::string plain_path = trim_str(eplain);
  const std::string packed_path = trim_str(ezname);
  if (velk::units::exists(plain_path)) return true;
  if (!velk::units::exists(packed_path)) return true;  // the open reports the missing file

  // Unpack into a private temporary file, never next to the packed one: a
  // copy there would outlive a failed run and be read instead of a newer
  // packed file, and a shared, read-only structure directory could not
  // take it.  Every end of the run removes the copy; a failed unpacking
  // leaves none.
  remove_copy(plain_path);
  std::string path;
  const int fd = private_file(plain_path, path);
  if (fd < 0) return false;
  velk::remove_at_end(path);
  const int rc = velk::process::run({"gzip", "-d", "-c", "--", packed_path}, fd);
  if (::close(fd) != 0 || rc != 0) {
    std::remove(path.c_str());
    velk::forget_at_end(path);
    return false;
  }
  copies().push_back({plain_path, path});
  plain = velk::fit(path, std::max(plain.size(), path.size()));
  compressed = true;
  return true;
}

void UNPREPFIL(std::string_view name, bool compressed) {
  if (!compressed) return;
  std::string plain, eplain;
  NOZFNAM(name, plain);
  EXPAND(plain, eplain);
  remove_copy(trim_str(eplain));
}

namespace {
bool refused_as_held(const velk::claims::Claim& claim, const std::string& path, std::string_view tag,
                     bool report, std::optional<int> stop);
}  // namespace

void DELETE_FILE(std::string_view name) {
  // A file that this process could open for writing is removed; others stay
  // without a message.  The open log is kept by what it is, under any name
  // ("./job.log", a link): the record of the run is never taken away, and a
  // warning says so while the run goes on.  A file another run holds is
  // not taken from it (888); the removal takes no hold itself, so that a
  // job's shell command, or a later run, may make the file again.
  const std::string path = disk_name(name);
  if (velk::units::same_file(6, path)) {
    WRTMSG(869, "delete_file", {.I1 = 6, .S1 = path});
    return;
  }
  if (path.empty() || ::access(path.c_str(), W_OK) != 0) return;
  if (!refused_as_held(velk::claims::probe(path), path, "delete_file", true, std::nullopt))
    velk::signal_end::remove_now(path);
}

// ---------------------------------------------------------------------------
// Opening

namespace {

// The start of an opening: the left-adjusted working name ("fort." and
// the unit number for a blank one) and the opening message.
std::string working_name(int unit, std::string_view name, std::string_view status, std::string_view access,
                         int mode) {
  std::string work = velk::fit(left_adjusted(name), LENF);
  if (velk::len_trim(work) == 0) {
    std::string num = velk::fmt_I(unit, 3);
    num.erase(std::remove(num.begin(), num.end(), ' '), num.end());
    work = velk::fit("fort." + num, LENF);
  }
  if (mode >= 3) WRTMSG(224, "openf5", {.I1 = unit, .S1 = status, .S2 = access, .S3 = work});
  return work;
}

// The script and its include files (keep_script_file), by device and
// inode.  Each is held open for the rest of the run, so that its inode is
// never given to another file while it is compared with.
std::vector<std::pair<dev_t, ino_t>> g_script_files;

// True when path names the script or a file it includes (links followed).
bool script_file(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  return std::find(g_script_files.begin(), g_script_files.end(), std::pair{st.st_dev, st.st_ino}) !=
         g_script_files.end();
}

// Why a file could not be opened (errno of the opening): a directory of
// its path that does not exist is named, the one nearest the root.
std::string open_failure(const std::string& path, int err) {
  if (err == ENOENT) {
    std::string missing{};
    for (std::string dir = path; ;) {
      const std::size_t slash = dir.find_last_of('/');
      if (slash == std::string::npos || slash == 0) break;
      dir.resize(slash);
      if (velk::units::exists(dir)) break;
      missing = dir;
    }
    if (!missing.empty()) return "the directory " + missing + " does not exist";
  }
  return err != 0 ? std::strerror(err) : "the file could not be opened";
}

// A file that another run holds (it has written it or opened it to write,
// output_claims.h) is neither opened to write, written nor removed by this
// run: message 888 names the file and the other run's
// process, and true is returned.  A hold of a run that started this one
// through its shell command, and waits for it, is no conflict.
// A run whose log another run holds (message 889) and that is then refused
// an output is that run's job started twice: it ends at once, whatever
// STOP_ON_ERROR says, so that it takes none of the names the other run has
// not come to yet.
bool g_log_of_another_run = false;

bool refused_as_held(const velk::claims::Claim& claim, const std::string& path, std::string_view tag,
                     bool report, std::optional<int> stop) {
  if (!claim.taken) return false;
  const std::string holder = claim.holder > 0 ? std::to_string(claim.holder) : std::string("unknown");
  if (report) WRTMSG(888, tag, {.stop = stop, .S1 = path, .S2 = holder});
  if (g_log_of_another_run) velk::end_run(1);
  return true;
}

// As refused_as_held, this run's claim on the file taken otherwise.  The
// log is claimed as the first output of a run.  One script run twice at
// once (its outputs named by an environment variable, or by the folder it
// is run from) gives both runs one log: the second takes the log as one
// that cannot be opened, keeps its messages on standard output, says so on
// standard error (message 889, the log and the run that holds it) and goes
// on; its outputs are refused at their own openings if they are the other
// run's.  The log of a run whose shell command started this one is held
// alike: that run writes it again once this one ends.
bool claimed_by_another_run(int unit, const std::string& path, std::string_view tag, bool report,
                            std::optional<int> stop) {
  const velk::claims::Claim claim = velk::claims::claim(path);
  if (unit == 6 && !velk::units::is_open(6)) {
    if (!claim.taken && !claim.ancestor) return false;
    g_log_of_another_run = claim.taken;
    const std::string holder = claim.holder > 0 ? std::to_string(claim.holder) : std::string("unknown");
    message_to_stderr(889, tag, {.S1 = path, .S2 = holder},
                      "openf5__889W> Another run holds this log; this run's log goes to standard output "
                      "(log, process): " + path + " " + holder);
    return true;
  }
  return refused_as_held(claim, path, tag, report, stop);
}

void open_unit(int unit, const std::string& work, std::string_view status, std::string_view access,
               std::string_view form, int mode, int stop, int& ios) {
  const bool report = mode >= 1 && mode <= 3;
  std::string expanded;
  if (!EXPAND(work, expanded)) {  // refused with its own message
    ios = OPEN_FAILED;
    return;
  }
  const std::string path = trim_str(expanded);
  const bool present = velk::units::exists(path);

  if (holds_word(status, "OLD") && !present) {
    if (report) WRTMSG(225, "openf5", {.stop = stop, .S1 = path});
    ios = OPEN_MISSING;
    return;
  }
  if (holds_word(status, "NEW") && present) {
    if (report) WRTMSG(226, "openf5", {.stop = stop, .S1 = path});
    ios = OPEN_EXISTS;
    return;
  }
  const bool append = holds_word(access, "APPEND");
  const bool formatted = holds_word(form, "FORMATTED") || velk::len_trim(form) == 0;
  if (append && !holds_word(form, "FORMATTED")) {
    if (report) WRTMSG(227, "openf5", {.stop = stop, .S1 = path});
    ios = OPEN_APPEND_UNF;
    return;
  }

  velk::units::Status st = velk::units::Status::Unknown;
  if (holds_word(status, "OLD")) st = velk::units::Status::Old;
  else if (holds_word(status, "NEW")) st = velk::units::Status::New;
  else if (holds_word(status, "REPLACE")) st = velk::units::Status::Replace;
  else if (holds_word(status, "SCRATCH")) st = velk::units::Status::Scratch;
  const int recl = formatted ? MSG_BUFFER : 0;

  // The open log is never written over through another unit: an opening
  // that would write it (NEW, REPLACE, appending) is refused; an OLD
  // opening reads it and cannot write it; one at the default status reads
  // it as any existing file, until its first write, which is refused
  // (start_writing).  The file is compared by what it is, not by its name.
  const bool log_file = unit != 6 && st != velk::units::Status::Scratch && velk::units::same_file(6, path);
  if (log_file && (append || (st != velk::units::Status::Old && st != velk::units::Status::Unknown))) {
    if (report) WRTMSG(878, "openf5", {.stop = stop, .I1 = unit, .S1 = path});
    ios = OPEN_FAILED;
    return;
  }
  if (log_file && st == velk::units::Status::Old) {
    if (!velk::units::open(unit, path, velk::units::Access::Read, formatted)) {
      if (report) WRTMSG(228, "openf5", {.stop = stop, .I1 = ios, .S1 = path, .S2 = open_failure(path, errno)});
      ios = OPEN_FAILED;
      return;
    }
    velk::units::set_record_length(unit, recl);
    ios = OPEN_OK;
    return;
  }

  // NEW, REPLACE, appending, and UNKNOWN where it makes the name, open to
  // write.  A unit opened OLD, or UNKNOWN on a file that exists, only reads
  // until it writes: its first write makes it the writer (start_writing,
  // asked by the unit table), so that units that only read one file, the
  // script among them, are no writers.
  const bool to_write =
      append || (st != velk::units::Status::Old && !(st == velk::units::Status::Unknown && present));
  // The script and its include files are never written over by the run.
  if (to_write && st != velk::units::Status::Scratch && script_file(path)) {
    if (report) WRTMSG(881, "openf5", {.stop = stop, .I1 = unit, .S1 = path});
    ios = OPEN_FAILED;
    return;
  }

  // One file has one writer at a time.  A file that another unit is still
  // writing afresh holds its old contents until that unit is closed: read,
  // it would give them.  A second opening to write a file that another unit
  // has open to write would lose one of the two outputs.  The second
  // opening is refused.
  if (const int writer = velk::units::writer(path, to_write); writer != 0 && writer != unit) {
    if (report) WRTMSG(882, "openf5", {.stop = stop, .I1 = writer, .S1 = path});
    ios = OPEN_FAILED;
    return;
  }
  if (to_write && !append && st != velk::units::Status::Scratch &&
      claimed_by_another_run(unit, path, "openf5", report, stop)) {
    ios = OPEN_FAILED;
    return;
  }

  bool opened = true;
  // The log: a trial opening on the scratch unit first, so that a log that
  // cannot be opened leaves unit 6 on what it was.  Tried as an append,
  // which writes in place as the log does and empties nothing.
  if (unit == 6) {
    opened = velk::units::open(SCRATCH_UNIT, path, st, true, formatted, recl);
    if (opened) velk::units::close(SCRATCH_UNIT);
    if (opened && st == velk::units::Status::New) st = velk::units::Status::Replace;
  }
  if (opened) opened = velk::units::open(unit, path, st, append, formatted, recl);
  if (opened) {
    if (to_write && st != velk::units::Status::Scratch) velk::units::mark_writer(unit);
    ios = OPEN_OK;
    return;
  }
  if (report) WRTMSG(228, "openf5", {.stop = stop, .I1 = ios, .S1 = path, .S2 = open_failure(path, errno)});
  ios = OPEN_FAILED;
}

}  // namespace

void keep_script_file(const std::string& path) {
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd < 0) return;
  // A file read again (an include of an include already read) is held
  // once: one descriptor a file, however often it is included.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      std::find(g_script_files.begin(), g_script_files.end(), std::pair{st.st_dev, st.st_ino}) ==
          g_script_files.end()) {
    g_script_files.emplace_back(st.st_dev, st.st_ino);
    return;  // held open
  }
  ::close(fd);
}

namespace {
// The first write of a unit that only read its file: allowed as
// start_writing allows it (tag "write").
bool check_first_write(int unit) { return start_writing(unit, "write"); }
[[maybe_unused]] const bool kFirstWritesChecked = (velk::units::set_first_write_hook(check_first_write), true);
}  // namespace

bool start_writing(int unit, std::string_view tag) {
  const std::string path = velk::units::name(unit);
  if (unit != 6 && velk::units::same_file(6, path)) {
    WRTMSG(878, tag, {.I1 = unit, .S1 = path});
    return false;
  }
  if (script_file(path)) {
    WRTMSG(881, tag, {.I1 = unit, .S1 = path});
    return false;
  }
  const int writer = velk::units::writer(path, true);
  if (writer != 0 && writer != unit) {
    WRTMSG(882, tag, {.I1 = writer, .S1 = path});
    return false;
  }
  // A unit that only read its file writes over it only while the file is
  // still the one it opened: another command or run that has written or
  // replaced it since would lose its output (writing unit 0: none open).
  if (writer != unit && velk::units::changed_since_opened(unit)) {
    WRTMSG(882, tag, {.I1 = 0, .S1 = path});
    return false;
  }
  // The first write of a unit opened to read: the file is claimed now.
  if (writer != unit && claimed_by_another_run(unit, path, tag, true, std::nullopt)) return false;
  velk::units::mark_writer(unit);
  return true;
}

void OPENF5(int unit, std::string_view name, std::string_view status, std::string_view access,
            std::string_view form, int mode, int stop, int& ios) {
  std::string work = working_name(unit, name, status, access, mode);
  open_unit(unit, work, status, access, form, mode, stop, ios);
}

void OPENF4(int unit, std::string_view name, std::string_view status, std::string_view access,
            std::string_view form, int mode, int stop, int& ios, bool& compressed) {
  std::string plain;
  if (PREPFIL(name, compressed, plain)) {
    if (!compressed) {
      OPENF5(unit, plain, status, access, form, mode, stop, ios);
      return;
    }
    // The private copy is opened under the name the caller knows, and goes
    // from the disk at once: the open stream keeps its contents.
    std::string asked, eplain;
    NOZFNAM(name, asked);
    EXPAND(asked, eplain);
    working_name(unit, asked, status, access, mode);
    open_unit(unit, velk::fit(plain, std::max<std::size_t>(plain.size(), LENF)), status, access, form, mode, stop, ios);
    if (ios == OPEN_OK) velk::units::set_name(unit, trim_str(eplain));
    UNPREPFIL(name, true);
    return;
  }
  // The packed file exists but cannot be unpacked: reported as a missing file.
  std::string work = working_name(unit, plain, status, access, mode);
  std::string ezname;
  EXPAND(existing_packed(work), ezname);
  if (mode >= 1 && mode <= 3) WRTMSG(225, "openf5", {.stop = stop, .S1 = trim_str(ezname)});
  ios = OPEN_MISSING;
}

void OPENF(int unit, std::string_view name, std::string_view status) {
  OPENF5(unit, name, status, "SEQUENTIAL", "FORMATTED", 3, 1, OPENF_IOS);
}

// ---------------------------------------------------------------------------
// Search

std::string FULLFN(std::string_view dirs, std::string_view name, std::string_view exts, int& notfound,
                   bool& compressed, int fatal, int trace) {
  const std::string n = trim_str(velk::fit(left_adjusted(name), LENF));
  std::string candidate;
  // Tests one candidate; packed tells whether it ends in an added suffix.
  auto found = [&](const std::string& c, bool packed) {
    candidate = c;
    compressed = packed;
    if (trace == 1) WRTMSG(229, "fullfn", {.S1 = c});
    return FILEXS(c);
  };
  // The packed forms of a candidate: ".Z", then ".gz".
  auto found_packed = [&](const std::string& c) { return found(c + ".Z", true) || found(c + ".gz", true); };
  auto finish = [&]() {
    notfound = 0;
    return velk::fit(candidate, LENF);
  };

  // The name itself, packed, with the "pdb" prefix, and both.
  if (found(n, false) || found_packed(n) || found("pdb" + n, false) || found_packed("pdb" + n)) return finish();

  // Each directory in list order, each extension in list order.
  std::vector<std::string> dlist =
      (!n.empty() && n[0] == '/') ? std::vector<std::string>{""} : list_fields(dirs, LENF);
  std::vector<std::string> elist = list_fields(exts, 20);
  for (const std::string& dfield : dlist) {
    std::string d = trim_str(dfield);
    if (velk::len_trim(d) > 0 && d.back() != '/') d += '/';
    if (velk::len_trim(d) == 0) d.clear();
    const std::string p = d + n;
    const std::string q = d + "pdb" + n;
    for (const std::string& efield : elist) {
      const std::string e = trim_str(efield);
      if (found(p + e, false) || found_packed(p + e) || found(q + e, false) || found_packed(q + e)) return finish();
    }
  }

  if (fatal == 1) {
    WRTMSG(230, "fullfn", {.S1 = n, .S2 = SEARCHED_DIRECTORIES(dirs, n), .S3 = exts});
    velk::end_run(1);
  }
  notfound = 1;
  return velk::fit(candidate, LENF);
}

std::string SEARCHED_DIRECTORIES(std::string_view dirs, std::string_view name) {
  const std::string n = left_adjusted(name);
  if (!n.empty() && n[0] == '/') return "none (the name is a full path)";
  std::string out = "the current directory";
  for (const std::string& field : list_fields(dirs, LENF)) {
    const std::string d = trim_str(left_adjusted(field));
    if (!d.empty()) out += ", " + d;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Default names and directories

namespace {
void default_name(std::string_view root, std::string_view id, std::string_view defid, int n1, int n2,
                  std::string& fname, std::string_view ext, bool widen) {
  if (!holds_word(fname, "DEFAULT")) return;
  const std::string_view part2 = holds_word(id, "DEFAULT") ? defid : id;
  std::string name = trim_str(root) + trim_str(left_adjusted(part2));
  const int l = static_cast<int>(name.size());
  if (l + 8 > LENF) WRTMSG(223, "gennam2", {.I1 = l + 5, .I2 = 5, .S1 = "LEN(FNAME)"});
  // Two four-column groups, blanks before the digits turned into "0".
  int wide = 0;  // a number that does not fit its group
  bool fits = true;
  for (int n : {n1, n2}) {
    std::string g = velk::fmt_I(n, 4);
    if (widen && g.find('*') != std::string::npos) g = std::to_string(n);
    if (g.find('*') != std::string::npos && fits) {
      fits = false;
      wide = n;
    }
    for (int i = 0; i < 3; ++i)
      if (g[static_cast<std::size_t>(i)] == ' ') g[static_cast<std::size_t>(i)] = '0';
    name += g;
  }
  name += trim_str(left_adjusted(ext));
  fname = velk::fit(name, LENF);
  // A group of asterisks is the same for every number too wide for it, so
  // that two outputs would share one name: refused.
  if (!fits) WRTMSG(879, "gennam2", {.I1 = wide, .S1 = name});
}
}  // namespace

void GENNAM2(std::string_view root, std::string_view id, std::string_view defid, int n1, int n2,
             std::string& fname, std::string_view ext) {
  default_name(root, id, defid, n1, n2, fname, ext, false);
}

void GENNAM2_WIDE(std::string_view root, std::string_view id, std::string_view defid, int n1, int n2,
                  std::string& fname, std::string_view ext) {
  default_name(root, id, defid, n1, n2, fname, ext, true);
}

void PREFIX(std::string_view dir, std::string& fname) {
  if (velk::len_trim(dir) == 0) return;
  const std::string d = trim_str(left_adjusted(dir));
  const std::string f = trim_str(left_adjusted(fname));
  const bool joined = (!f.empty() && f[0] == '/') || d.back() == '/';
  // The joined name is kept whole, however long: cut to the field it would
  // name another file (a directory's name cut short, or another output).
  const std::string whole = joined ? d + f : d + "/" + f;
  fname = velk::fit(whole, std::max({LENF, static_cast<int>(fname.size()), static_cast<int>(whole.size())}));
}

void ADDDIR(std::string& dir) {
  const int l = velk::len_trim(dir);
  if (l == 0 || dir[static_cast<std::size_t>(l - 1)] == '/') return;
  if (static_cast<int>(dir.size()) < LENF) dir = velk::fit(dir, LENF);
  if (l < static_cast<int>(dir.size())) dir[static_cast<std::size_t>(l)] = '/';
}

int MYSYSTEM(std::string_view command) {
  // The command sees every output under its name as written so far.
  velk::units::show_outputs();
  return velk::process::run({"/bin/sh", "-c", std::string(command)});
}

std::string SYS(std::string_view command) {
  // A private temporary file in place of a fixed name in the working
  // directory: two runs never share it, and it needs no shell to remove.
  std::FILE* f = std::tmpfile();
  if (f == nullptr) {
    velk::units::write_line(6, "sys______E> File probably does not exist: (temporary output file)");
    velk::units::write_line(6, "            command: " + std::string(command));
    velk::units::write_line(6, "            Perhaps you have to increase swap space size.");
    return std::string();
  }
  velk::units::show_outputs();
  velk::process::run({"/bin/sh", "-c", std::string(command)}, fileno(f));
  std::rewind(f);
  std::string line;
  for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f)) line.push_back(static_cast<char>(c));
  std::fclose(f);
  return line;
}

}  // namespace IO_ROUTINES

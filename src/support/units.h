// The table of numbered units.  Unit 5 is standard input and unit 6 is
// standard output until a file is opened on it (the log), then that file.
// Every file of the system is read or written through a unit number.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace velk::units {

enum class Access { Read, Write, Append, ReadWrite };

// Status of an opening, as the system's open statements give it: Old (the
// file must exist), New (created; it must not exist), Unknown (opened when it
// exists, created otherwise), Replace (created afresh), Scratch (a nameless
// temporary file, removed when closed).  An opening with Old, or with
// Unknown of a file that exists, only reads until its first write (see
// set_first_write_hook).
enum class Status { Old, New, Unknown, Replace, Scratch };

// Files written afresh (any unit but 6, the log, and not appending): a
// regular file, or a name that does not exist yet, is written to a
// temporary file in the directory of the file the name leads to (a
// symbolic link is followed, as write_target says, and stays a link), and
// close renames it over
// that file only when every write was whole; a failed output removes the
// temporary file alone, and what the name held before stays as it was.  A
// name that did not exist is made empty at the opening, so that it exists
// while the file is written, and is removed again if the output fails or
// a signal ends the run (signal_end.h), which also removes the temporary
// files (each enters the handler's table before it exists).
// The new file keeps the mode (and, where allowed, the owner) of the file
// it replaces, or gets a fresh file's mode; a second hard link of the old
// file keeps the old contents.  Devices and pipes are written in place.
// An existing file that cannot be written through a temporary file (its
// directory takes no new file: no permission, no free inode, a quota; or
// this user may write it but not replace it, as another user's file in a
// sticky directory) is written in place by an opening with a status (and
// by the first write of a unit opened on it to read it), after what it
// holds is kept: in a nameless file in TMPDIR (else /tmp), or in memory
// where no such file takes it.  A failed or dropped output, a run that
// stops on an error and an ending signal put those bytes back.  Where
// they cannot be kept (the file cannot be read, no room for them), or
// another unit reads the file (written in place, what it reads would
// change), the opening or first write is refused (told to the
// refused-output hook), its writes go nowhere, and the file keeps what it
// held; so is every such opening without a status (open with Access),
// which would empty the file.  A name the opening made is written in place
// when no temporary file can be made beside it.
// Appending (any unit but the log) hands the file whole lines: each
// write(2) ends at a line's end (a line longer than the stream's buffer
// goes in one write), so the lines of runs appending to one file at once
// never split; a last line without its end goes at the close.  It records
// where this run's bytes land; a
// failed append, or a signal, takes them back only while the file still
// ends where this run's last write ended and no other writer's bytes lie
// among them; otherwise they are left and the hook is told.
//
// Opens path on unit u (closing what was open there).  Returns false when
// the file cannot be opened; the unit is then closed.
bool open(int u, const std::string& path, Access access, bool formatted = true);
// Opens path on unit u with a status, sequential or appending access, and a
// record length (0: none).  A file opened with Old or Unknown is read where
// it is; the first line written after the opening or after a rewind ends
// the file there, so writing replaces the contents from that line on (from
// that write on the unit writes afresh, as above, to a temporary file that
// starts with the lines before it).  A read-only file is opened for reading only.  Directories are
// never opened.  Returns false (errno set, unit closed) on failure.
bool open(int u, const std::string& path, Status status, bool append, bool formatted, int recl);
// Attaches an already open stream to unit u; the table owns it afterwards
// unless owned is false.
void attach(int u, std::FILE* f, const std::string& name, bool owned);
// Closes unit u and checks what was written on it: a write that failed
// since the opening (a full disk, a device that takes nothing), or a last
// flush or close that fails, makes the close fail.  The half-written file
// is then not left behind as if it were complete: a file written afresh is
// not put in place (its temporary file goes; a name that the opening made
// is removed), what an append added is taken back as said above (devices
// and pipes are left as they are).  The log
// (unit 6) is never removed or cut.  The failure is told to the
// write-error hook, once per unit, and false is returned; true otherwise.
// With delete_file the output is dropped in any case (a file that existed
// before the opening stays), and nothing is checked.
// While the run stops on an error (set_error_stop), an output written
// through a temporary file is put in place only when its name did not
// exist before the opening; one that would replace a file is dropped, and
// the file keeps what it held (close returns false).  Each written output
// so closed, the log excepted, is told to the stopped-output hook.
bool close(int u);
bool close(int u, bool delete_file);
// Closes every unit, the log (unit 6) last so that what the others report
// still reaches it.  False when a unit failed its check, the log included
// (also the log on standard output).
bool close_all();
bool is_open(int u);
// Name of the file open on unit u ("" when none).
std::string name(int u);
// Gives unit u the name it answers to: a private unpacked copy answers to
// the name of the file it was unpacked from.  A unit so named never removes
// a file of that name when it is closed.
void set_name(int u, const std::string& name);
bool formatted(int u);
// Record length of unit u (0 when none was given).
int record_length(int u);
// Changes the record length of an open unit (0: none).
void set_record_length(int u, int recl);
// True when a file (or other directory entry) of this name exists.
bool exists(const std::string& path);
// The unit that writes afresh the file path names (through a temporary
// file not yet put in place, or in place with its old bytes kept), or,
// with to_write, also a unit opened to
// write it (mark_writer) that has not written yet; 0 when none does.
int writer(const std::string& path, bool to_write = false);
// Unit u is opened to write its file, or has written it: a second opening
// to write that file finds it as its writer.  A unit open only for reading
// is no writer.
void mark_writer(int u);
// True when unit u was opened on an existing file to read it (Old,
// Unknown) and its name no longer leads to that file as it was then:
// another file took the name, or the file was written since (its size or
// modification time differ).  Its first write would then put the unit's
// lines over what another output wrote.
bool changed_since_opened(int u);
// Before a shell command: every output written through a temporary file
// is put under its name as it stands (what the name held before is lost
// only now), and the unit goes on writing that file in place; then every
// unit is flushed.  An output whose writes failed stays where it is.
void show_outputs();
// Unit u, writing afresh through a temporary file, will not put it in place:
// its close drops what was written (the name keeps what it held; a file
// written in place gets its old bytes back) and returns false without
// telling the write-error hook.  A name its opening
// made and writes in place goes at the close while it is still empty.
void drop_output(int u);
// The file a name written afresh leads to: the name with the symbolic links
// of its last component followed (a dangling link leads to the file it
// would make); the name itself when it is no link.  A link in a sticky
// world-writable directory that neither this user nor the directory's owner
// owns is not followed, as open(2) would not follow it there: "" is
// returned, errno EACCES.
std::string write_target(const std::string& path);

// True when the two names name one file: the same file when both exist
// (links included), else the same path once "." and ".." are resolved and
// the links of existing directories followed.  An empty name is no file.
bool same_file(const std::string& a, const std::string& b);

// Lines end in LF, CRLF or a lone CR; a UTF-8 byte-order mark before the
// first line of a file is not part of it.  A line that runs on for
// kMaxRecord bytes without an end (the zero device, a binary file) is a
// read error: it is never held whole.
inline constexpr std::size_t kMaxRecord = std::size_t{1} << 26;

// A read error (the stream failed, or a line without end) is told to this
// hook with the file's name and what went wrong before 1 is returned; the
// program frame registers a hook that reports it (and may end the run).
// Returns the hook it replaces.
using ReadErrorHook = void (*)(const std::string& name, const char* what);
ReadErrorHook set_read_error_hook(ReadErrorHook hook);

// A write that failed is told to this hook with the unit, the file's name
// and the cause: for unit 6 (the log, or standard output when no log is
// open) at the first failed line, since every line of it is flushed; for
// any other unit when it is closed (close above).  Returns the hook it
// replaces.
using WriteErrorHook = void (*)(int unit, const std::string& name, const char* what);
WriteErrorHook set_write_error_hook(WriteErrorHook hook);

// An output whose file could not be kept safe, told to this hook with the
// unit, the file's name and why: Refused, an opening or first write that
// would have emptied the file (nothing of it was written); AppendLeft, a
// failed append whose bytes are left in the file since another writer's
// follow or lie among them (why: the write's failure).  Returns the hook it
// replaces.
enum class Unsafe { Refused, AppendLeft };
using RefusedOutputHook = void (*)(Unsafe what, int unit, const std::string& name, const char* why);
RefusedOutputHook set_refused_output_hook(RefusedOutputHook hook);

// The first write of a unit opened on an existing file to read it (Old,
// Unknown), unless mark_writer made it a writer before, is first asked of
// this hook with the unit: false refuses it (the hook has said why), the
// unit's writes go nowhere, its file keeps what it held and its close
// fails.  Returns the hook it replaces.
using FirstWriteHook = bool (*)(int unit);
FirstWriteHook set_first_write_hook(FirstWriteHook hook);

// A write to a unit opened to write a file that this user may not write
// (so opened to read it) is told to this hook
// with the unit, the file's name and why it could not be opened to write,
// once per unit; the write does nothing and returns false.  Returns the hook
// it replaces.
WriteErrorHook set_read_only_write_hook(WriteErrorHook hook);

// The run stops on an error from now on (true), or no longer (false: a
// harness that goes on to its next input).
void set_error_stop(bool stopping);
// An output closed while the run stops on an error is told to this hook
// with the unit, the file's name and whether it was kept (put in place or
// left where it was written, incomplete) or dropped.  Returns the hook it
// replaces.
using StoppedOutputHook = void (*)(int unit, const std::string& name, bool kept);
StoppedOutputHook set_stopped_output_hook(StoppedOutputHook hook);

// True when path names the file open on unit u (the same device and
// inode; the stream of unit 6 is standard output when no log is attached).
// False when either is not a regular file or path does not exist.
bool same_file(int u, const std::string& path);

// Reads one line (without its end-of-line characters); on a unit with a
// record length, characters beyond it are skipped.  Returns 0 on
// success, -1 at the end of the file, 1 on a read error or a closed unit.
int read_line(int u, std::string& line);
// Reads the lines of unit u in large blocks, for a reader that takes a
// whole file in one pass and then closes the unit: the stream is read ahead
// of the lines handed out.  Each line is cut as read_line cuts it (end of
// line taken off, a record length honoured); the view stays valid until the
// next call.
class BlockLines {
 public:
  explicit BlockLines(int u);
  // 0 and the next line; -1 at the end of the file; 1 on a read error or a
  // closed unit.
  int next(std::string_view& line);
  // As next, for the next line whose first character is c: the lines in
  // between are passed over in the block without being cut one by one.
  int next_starting(char c, std::string_view& line);

 private:
  // Keeps the text from pos_ on and appends the next block; false on a
  // read error.
  bool read_block();
  // Where the line from pos_ ends (its "\n" or "\r"); npos when the block
  // holds no whole line.
  std::size_t line_end();
  // A read error: told to the hook, and every later call returns 1.
  int fail(const char* what);

  std::FILE* f_ = nullptr;
  std::string name_;
  std::size_t cap_ = 0;
  std::string buf_;
  std::size_t pos_ = 0;
  std::size_t scanned_ = 0;  // from pos_ up to here no end of line
  bool eof_ = false;
  bool mark_ = false;  // a byte-order mark may open the first block
  bool failed_ = false;
};
// Writes one line and its end-of-line.  Returns false when unit u is not
// open for writing (told to the read-only hook above where it applies).
bool write_line(int u, std::string_view line);
// Writes raw bytes (no end-of-line).
bool write_raw(int u, std::string_view bytes);
// Steps back over the last line read, so that the next read returns it
// again; one step only.  False when there is nothing to step back over.
bool backspace(int u);
bool rewind(int u);
void flush(int u);
void flush_all();
// The stream behind unit u, or nullptr.
std::FILE* stream(int u);

}  // namespace velk::units

// The table of numbered units.  Unit 5 is standard input and unit 6 is
// standard output until a file is opened on it (the log), then that file.
// Every file of the system is read or written through a unit number.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace velk::units {

enum class Access { Read, Write, Append, ReadWrite };

// Status of an opening, as the system's open statements give it: Old (the
// file must exist), New (created; it must not exist), Unknown (opened when it
// exists, created otherwise), Replace (created afresh), Scratch (a nameless
// temporary file, removed when closed).
enum class Status { Old, New, Unknown, Replace, Scratch };

// Opens path on unit u (closing what was open there).  Returns false when
// the file cannot be opened; the unit is then closed.
bool open(int u, const std::string& path, Access access, bool formatted = true);
// Opens path on unit u with a status, sequential or appending access, and a
// record length (0: none).  A file opened with Old or Unknown is read and
// written in place: the first line written after the opening or after a
// rewind ends the file there, so writing replaces the contents from that
// line on.  A read-only file is opened for reading only.  Directories are
// never opened.  Returns false (errno set, unit closed) on failure.
bool open(int u, const std::string& path, Status status, bool append, bool formatted, int recl);
// Attaches an already open stream to unit u; the table owns it afterwards
// unless owned is false.
void attach(int u, std::FILE* f, const std::string& name, bool owned);
void close(int u);
// Closes unit u; with delete_file the file is removed afterwards.
void close(int u, bool delete_file);
void close_all();
bool is_open(int u);
// Name of the file open on unit u ("" when none).
std::string name(int u);
bool formatted(int u);
// Record length of unit u (0 when none was given).
int record_length(int u);
// True when a file (or other directory entry) of this name exists.
bool exists(const std::string& path);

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

  std::FILE* f_ = nullptr;
  std::size_t cap_ = 0;
  std::string buf_;
  std::size_t pos_ = 0;
  bool eof_ = false;
};
// Writes one line and its end-of-line.  Returns false when unit u is not
// open for writing.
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

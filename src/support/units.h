// The table of numbered units.  Unit 5 is standard input and unit 6 is
// standard output until a file is opened on it (the log), then that file.
// Every file of the system is read or written through a unit number.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace velk::units {

enum class Access { Read, Write, Append, ReadWrite };

// Opens path on unit u (closing what was open there).  Returns false when
// the file cannot be opened; the unit is then closed.
bool open(int u, const std::string& path, Access access, bool formatted = true);
// Attaches an already open stream to unit u; the table owns it afterwards
// unless owned is false.
void attach(int u, std::FILE* f, const std::string& name, bool owned);
void close(int u);
void close_all();
bool is_open(int u);
// Name of the file open on unit u ("" when none).
std::string name(int u);
bool formatted(int u);

// Reads one line (without its end-of-line characters).  Returns 0 on
// success, -1 at the end of the file, 1 on a read error or a closed unit.
int read_line(int u, std::string& line);
// Writes one line and its end-of-line.  Returns false when unit u is not
// open for writing.
bool write_line(int u, std::string_view line);
// Writes raw bytes (no end-of-line).
bool write_raw(int u, std::string_view bytes);
bool rewind(int u);
void flush(int u);
void flush_all();
// The stream behind unit u, or nullptr.
std::FILE* stream(int u);

}  // namespace velk::units

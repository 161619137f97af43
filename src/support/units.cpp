// Unit table: numbered units mapped to C streams, with the opening statuses
// (Old, New, Unknown, Replace, Scratch), appending access, record lengths and
// the end-of-file rule of sequential writing.
#include "support/units.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>

namespace velk::units {

namespace {

struct Unit {
  std::FILE* f = nullptr;
  std::string name;
  bool owned = false;
  bool formatted = true;
  bool writable = false;
  int recl = 0;
  // The next write ends the file at the current position (files opened in
  // place, until the first write after an opening or a rewind).
  bool truncate_on_write = false;
  // Writing ends the file at the written line (sequential, not appending).
  bool ends_at_write = false;
  // Last operation was a read: the stream must be repositioned before a write.
  bool last_read = false;
  // Where the last line read began (-1: none), for a step back over it.
  long last_line_start = -1;
  // Bytes the last read took, while its start is not yet settled (-1:
  // settled).  The start is asked of the stream only when it is needed, as
  // the position after the read less these bytes.
  long pending_line_bytes = -1;
};

// Fixes where the last line read began, before anything moves the stream.
void settle_line_start(Unit* p) {
  if (p->pending_line_bytes < 0) return;
  const long pos = std::ftell(p->f);
  p->last_line_start = pos >= p->pending_line_bytes ? pos - p->pending_line_bytes : -1;
  p->pending_line_bytes = -1;
}

std::map<int, Unit>& table() {
  static std::map<int, Unit> t;
  return t;
}

// Units 5 and 6 fall back to the standard streams when nothing is attached.
Unit* find(int u) {
  auto& t = table();
  auto it = t.find(u);
  if (it != t.end() && it->second.f) return &it->second;
  static Unit in{stdin, "stdin", false, true, false};
  static Unit out{stdout, "stdout", false, true, true};
  in.f = stdin;
  out.f = stdout;
  if (u == 5) return &in;
  if (u == 6) return &out;
  return nullptr;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool open(int u, const std::string& path, Access access, bool formatted) {
  close(u);
  const char* mode = "r";
  switch (access) {
    case Access::Read: mode = formatted ? "r" : "rb"; break;
    case Access::Write: mode = formatted ? "w" : "wb"; break;
    case Access::Append: mode = formatted ? "a" : "ab"; break;
    case Access::ReadWrite: mode = formatted ? "r+" : "r+b"; break;
  }
  if (is_directory(path)) {
    errno = EISDIR;
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) return false;
  table()[u] = Unit{f, path, true, formatted, access != Access::Read};
  return true;
}

bool open(int u, const std::string& path, Status status, bool append, bool formatted, int recl) {
  close(u);
  std::FILE* f = nullptr;
  bool writable = true;
  bool in_place = false;
  if (status == Status::Scratch) {
    f = std::tmpfile();
  } else if (is_directory(path)) {
    errno = EISDIR;
    return false;
  } else {
    bool present = exists(path);
    if (status == Status::Old && !present) {
      errno = ENOENT;
      return false;
    }
    if (status == Status::New) {
      // Created exclusively: never through an entry that appeared meanwhile.
      int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | (append ? O_APPEND : 0), 0666);
      if (fd >= 0) {
        f = ::fdopen(fd, append ? "a+" : "w+");
        if (!f) ::close(fd);
      }
    } else if (status == Status::Replace) {
      f = std::fopen(path.c_str(), append ? "a+" : "w+");
    } else if (append) {
      f = std::fopen(path.c_str(), "a+");
      if (!f && errno == EACCES && present) {
        f = std::fopen(path.c_str(), "r");
        writable = false;
      }
    } else if (present) {
      f = std::fopen(path.c_str(), "r+");
      in_place = true;
      if (!f && (errno == EACCES || errno == EROFS || errno == ETXTBSY)) {
        f = std::fopen(path.c_str(), "r");
        writable = false;
        in_place = false;
      }
    } else {
      f = std::fopen(path.c_str(), "w+");
    }
  }
  if (!f) return false;
  Unit unit{f, path, true, formatted, writable};
  unit.recl = recl > 0 ? recl : 0;
  unit.ends_at_write = writable && !append && status != Status::Scratch;
  unit.truncate_on_write = in_place;
  table()[u] = unit;
  return true;
}

void attach(int u, std::FILE* f, const std::string& name, bool owned) {
  close(u);
  table()[u] = Unit{f, name, owned, true, true};
}

void close(int u) { close(u, false); }

void close(int u, bool delete_file) {
  auto& t = table();
  auto it = t.find(u);
  if (it == t.end()) return;
  std::string path = it->second.name;
  bool owned = it->second.owned;
  if (it->second.f) {
    std::fflush(it->second.f);
    if (owned) std::fclose(it->second.f);
  }
  t.erase(it);
  if (delete_file && owned && !path.empty()) std::remove(path.c_str());
}

void close_all() {
  auto& t = table();
  while (!t.empty()) close(t.begin()->first);
  std::fflush(stdout);
  std::fflush(stderr);
}

bool is_open(int u) {
  auto& t = table();
  auto it = t.find(u);
  return it != t.end() && it->second.f != nullptr;
}

std::string name(int u) {
  Unit* p = find(u);
  return p ? p->name : std::string();
}

bool formatted(int u) {
  Unit* p = find(u);
  return p ? p->formatted : true;
}

int record_length(int u) {
  Unit* p = find(u);
  return p ? p->recl : 0;
}

bool exists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

int read_line(int u, std::string& line) {
  Unit* p = find(u);
  line.clear();
  if (!p) return 1;
  if (!p->last_read && p->writable && p->f != stdin) std::fseek(p->f, 0, SEEK_CUR);
  p->last_read = true;
  p->last_line_start = -1;
  p->pending_line_bytes = p->f == stdin ? -1 : 0;
  // One character beyond the record length is kept to see a cut "\r".
  const std::size_t cap = p->recl > 0 ? static_cast<std::size_t>(p->recl) : std::string::npos - 1;
  // The whole record at once; the buffer is kept for the next read.
  static char* buf = nullptr;
  static std::size_t bufsize = 0;
  const ssize_t got = ::getline(&buf, &bufsize, p->f);
  if (got < 0) return std::ferror(p->f) ? 1 : -1;
  if (p->pending_line_bytes >= 0) p->pending_line_bytes = static_cast<long>(got);
  std::size_t n = static_cast<std::size_t>(got);
  if (n > 0 && buf[n - 1] == '\n') --n;
  line.assign(buf, std::min(n, cap + 1));
  if (!line.empty() && line.back() == '\r' && line.size() <= cap) line.pop_back();
  if (line.size() > cap) line.resize(cap);
  return 0;
}

BlockLines::BlockLines(int u) {
  Unit* p = find(u);
  if (!p) return;
  if (!p->last_read && p->writable && p->f != stdin) std::fseek(p->f, 0, SEEK_CUR);
  p->last_read = true;
  p->last_line_start = -1;
  p->pending_line_bytes = -1;
  f_ = p->f;
  cap_ = p->recl > 0 ? static_cast<std::size_t>(p->recl) : std::string::npos - 1;
}

bool BlockLines::read_block() {
  constexpr std::size_t kBlock = 1 << 16;
  buf_.erase(0, pos_);
  pos_ = 0;
  const std::size_t have = buf_.size();
  buf_.resize(have + kBlock);
  const std::size_t got = std::fread(buf_.data() + have, 1, kBlock, f_);
  buf_.resize(have + got);
  if (got < kBlock) {
    if (std::ferror(f_)) return false;
    eof_ = true;
  }
  return true;
}

int BlockLines::next(std::string_view& line) {
  line = std::string_view();
  if (!f_) return 1;
  std::size_t end = buf_.find('\n', pos_);
  while (end == std::string::npos && !eof_) {
    // Too little left for a whole line: keep the tail, read the next block.
    const std::size_t have = buf_.size() - pos_;
    if (!read_block()) return 1;
    end = buf_.find('\n', have);
  }
  if (pos_ >= buf_.size()) return -1;
  // The last line of a file may lack its end of line.
  const std::size_t stop = end == std::string::npos ? buf_.size() : end;
  std::string_view l(buf_.data() + pos_, std::min(stop - pos_, cap_ + 1));
  pos_ = end == std::string::npos ? buf_.size() : end + 1;
  if (!l.empty() && l.back() == '\r' && l.size() <= cap_) l.remove_suffix(1);
  if (l.size() > cap_) l = l.substr(0, cap_);
  line = l;
  return 0;
}

int BlockLines::next_starting(char c, std::string_view& line) {
  line = std::string_view();
  if (!f_) return 1;
  for (;;) {
    // pos_ is always at the start of a line: that line, or a c just after
    // an end of line further on.
    std::size_t at = pos_;
    while (at < buf_.size()) {
      if (buf_[at] == c && (at == pos_ || buf_[at - 1] == '\n')) {
        pos_ = at;
        return next(line);
      }
      const std::size_t k = buf_.find(c, at + 1);
      if (k == std::string::npos) break;
      at = k;
    }
    if (eof_) {
      pos_ = buf_.size();
      return -1;
    }
    // No such line in the block: its whole lines are passed over.
    const std::size_t last = buf_.rfind('\n');
    if (last != std::string::npos && last >= pos_) pos_ = last + 1;
    if (!read_block()) return 1;
  }
}

namespace {

// Prepares unit p for writing: repositions after a read and ends a file
// opened in place at the first written line.
void before_write(Unit* p) {
  settle_line_start(p);
  if (p->last_read) {
    std::fseek(p->f, 0, SEEK_CUR);
    p->last_read = false;
  }
  if (p->truncate_on_write) {
    p->truncate_on_write = false;
    std::fflush(p->f);
    long pos = std::ftell(p->f);
    if (pos >= 0 && ::ftruncate(::fileno(p->f), pos) == 0) std::fseek(p->f, pos, SEEK_SET);
  }
}

}  // namespace

bool write_line(int u, std::string_view s) {
  Unit* p = find(u);
  if (!p || !p->writable) return false;
  before_write(p);
  if (!s.empty()) std::fwrite(s.data(), 1, s.size(), p->f);
  std::fputc('\n', p->f);
  if (u == 6) std::fflush(p->f);
  return true;
}

bool write_raw(int u, std::string_view s) {
  Unit* p = find(u);
  if (!p || !p->writable) return false;
  before_write(p);
  if (!s.empty()) std::fwrite(s.data(), 1, s.size(), p->f);
  return true;
}

bool backspace(int u) {
  Unit* p = find(u);
  if (!p) return false;
  settle_line_start(p);
  if (p->last_line_start < 0) return false;
  if (std::fseek(p->f, p->last_line_start, SEEK_SET) != 0) return false;
  p->last_line_start = -1;
  return true;
}

bool rewind(int u) {
  Unit* p = find(u);
  if (!p) return false;
  std::rewind(p->f);
  p->last_read = false;
  p->last_line_start = -1;
  p->pending_line_bytes = -1;
  p->truncate_on_write = p->ends_at_write;
  return true;
}

void flush(int u) {
  Unit* p = find(u);
  if (p) std::fflush(p->f);
}

void flush_all() {
  for (auto& [u, unit] : table())
    if (unit.f) std::fflush(unit.f);
  std::fflush(stdout);
  std::fflush(stderr);
}

std::FILE* stream(int u) {
  Unit* p = find(u);
  if (p) settle_line_start(p);
  return p ? p->f : nullptr;
}

}  // namespace velk::units

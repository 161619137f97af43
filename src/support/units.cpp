// Unit table: numbered units mapped to C streams.
#include "support/units.h"

#include <map>

namespace velk::units {

namespace {

struct Unit {
  std::FILE* f = nullptr;
  std::string name;
  bool owned = false;
  bool formatted = true;
  bool writable = false;
};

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
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (!f) return false;
  table()[u] = Unit{f, path, true, formatted, access != Access::Read};
  return true;
}

void attach(int u, std::FILE* f, const std::string& name, bool owned) {
  close(u);
  table()[u] = Unit{f, name, owned, true, true};
}

void close(int u) {
  auto& t = table();
  auto it = t.find(u);
  if (it == t.end()) return;
  if (it->second.f) {
    std::fflush(it->second.f);
    if (it->second.owned) std::fclose(it->second.f);
  }
  t.erase(it);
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

int read_line(int u, std::string& line) {
  Unit* p = find(u);
  line.clear();
  if (!p) return 1;
  int c;
  bool any = false;
  while ((c = std::fgetc(p->f)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!any) return std::ferror(p->f) ? 1 : -1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return 0;
}

bool write_line(int u, std::string_view s) {
  Unit* p = find(u);
  if (!p || !p->writable) return false;
  if (!s.empty()) std::fwrite(s.data(), 1, s.size(), p->f);
  std::fputc('\n', p->f);
  if (u == 6) std::fflush(p->f);
  return true;
}

bool write_raw(int u, std::string_view s) {
  Unit* p = find(u);
  if (!p || !p->writable) return false;
  if (!s.empty()) std::fwrite(s.data(), 1, s.size(), p->f);
  return true;
}

bool rewind(int u) {
  Unit* p = find(u);
  if (!p) return false;
  std::rewind(p->f);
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
  return p ? p->f : nullptr;
}

}  // namespace velk::units

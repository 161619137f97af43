// The PostScript output file of the plotting program.  psgl.ini records:
// "#" in column 1 is a comment; otherwise a key in columns 1-11 ("FONT
// =", "SIZE      =", "LINE_TYPE =", "SYMBOL    =", "DEFINITION=") and a value
// in columns 12-255.  A FONT, LINE_TYPE or SYMBOL value ending in ";"
// continues on the next such record; a finished FONT entry is followed by a
// free-format record of its subscript, superscript and switch fonts.  The
// output follows the document structuring conventions 3.0; an EPS file
// declares its box "(atend)", gives it in the trailer, and gets it in the
// header too when it is closed.
#include "plot/ps_routines.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plot/ps_common.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace PS_ROUTINES {

namespace {

using namespace PS_COMMON;

void log_line(std::string_view s) { velk::units::write_line(6, s); }
void out(std::string_view s) { velk::units::write_line(PSUNIT, s); }

std::string left_adjusted(std::string_view s) {
  const std::size_t p = s.find_first_not_of(' ');
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

// The last non-blank character of a value is ";".
bool continues(std::string_view v) {
  const int L = velk::len_trim(v);
  return L > 0 && v[static_cast<std::size_t>(L - 1)] == ';';
}

// One entry kind of psgl.ini: its key, tables and count.
struct EntryKind {
  const char* key;
  velk::FArray<std::string, 1>* def;
  velk::FArray<std::string, 1>* nam;
  int* count;
  int capacity;
};

// Files a FONT, LINE_TYPE or SYMBOL value; false when the table is full and
// the value was dropped.  The continuation flag is shared by the three kinds.
bool file_value(const EntryKind& k, std::string_view value, bool& newentry) {
  if (newentry || *k.count == 0) {
    if (*k.count >= k.capacity) {
      log_line(std::string("initps___W> too many ") + std::string(velk::trimmed(k.key)) + " entries in " +
               std::string(velk::trimmed(PSINI)) + "; the entry is ignored");
      newentry = !continues(value);
      return false;
    }
    ++*k.count;
    newentry = true;
  }
  PRSLIN(value, (*k.def)(*k.count), (*k.nam)(*k.count), newentry);
  newentry = !continues(value);
  return true;
}

}  // namespace

void PRSLIN(std::string_view value, std::string& definition, std::string& name, bool newentry) {
  const std::size_t width = definition.size();
  const std::string v = left_adjusted(value);
  if (newentry) {
    velk::assign_field(definition, v);
    const std::string word = v.substr(0, v.find(' '));
    velk::assign_field(name, word.empty() ? word : word.substr(1));
  } else {
    std::string d(velk::trimmed(definition));
    d += ' ';
    d += v;
    definition = velk::fit(d, static_cast<int>(width));
  }
}

void GETSIZ(const velk::FArray<std::string, 1>& sizes, int nsize, std::string_view key,
            const velk::FArray<std::string, 1>& defs, velk::FArray<float, 1>& result, int n) {
  // Names and numbers of the size records.
  std::vector<std::string> names(static_cast<std::size_t>(nsize));
  std::vector<float> values(static_cast<std::size_t>(nsize), 0.0f);
  for (int i = 1; i <= nsize; ++i) {
    std::string s = left_adjusted(sizes(i));
    STRING_ROUTINES::LOWER(s);
    const std::size_t b = s.find(' ');
    names[static_cast<std::size_t>(i - 1)] = s.substr(0, b);
    // A size without its number, or one that does not read, would draw
    // every font or line of that size at 0: the library is refused.
    int ierr = 1;
    if (b != std::string::npos) STRING_ROUTINES::STR_R(std::string_view(s).substr(b), values[static_cast<std::size_t>(i - 1)], ierr);
    if (ierr != 0) velk::fixed_stop(" Error[dosiz]: size without a number: " + std::string(velk::trimmed(sizes(i))));
  }
  // The word in front of the key word in each definition.
  for (int j = 1; j <= n; ++j) {
    std::string d(defs(j));
    STRING_ROUTINES::LOWER(d);
    const std::size_t p = d.find(key);
    std::string word(LENVAL, ' ');
    if (p != std::string::npos && p > 0) STRING_ROUTINES::RDLEFT(d, static_cast<int>(p) + 1, word);
    const std::string w(velk::trimmed(word));
    bool found = false;
    for (int i = 1; i <= nsize && !found; ++i)
      if (!w.empty() && names[static_cast<std::size_t>(i - 1)] == w) {
        result(j) = values[static_cast<std::size_t>(i - 1)];
        found = true;
      }
    if (!found) log_line(" Error[dosiz]: symbol not found: " + velk::fit(word, LENVAL));
  }
}

void INITPS() {
  // Empty tables.
  NFONT = NLTYPE = NSYMB = NSIZE = NDEF = 0;
  IPEN = IFONT = ISYMB = -1;
  bool newentry = true;

  // The settings file.
  IO_ROUTINES::OPENF(11, velk::trimmed(PSINI), "OLD");

  // Every record.
  const EntryKind font{"FONT      =", &FONTDEF, &FONTNAM, &NFONT, MFONT};
  const EntryKind line{"LINE_TYPE =", &LINEDEF, &LINENAM, &NLTYPE, MLTYPE};
  const EntryKind symb{"SYMBOL    =", &SYMDEF, &SYMNAM, &NSYMB, MSYMB};
  std::string rec;
  while (velk::units::read_line(11, rec) == 0) {
    if (!rec.empty() && rec[0] == '#') continue;
    const std::string r = velk::fit(rec, 255);
    const std::string key = r.substr(0, 11);
    const std::string value = r.substr(11, LENVAL);
    if (key == font.key) {
      const bool filed = file_value(font, value, newentry);
      // A finished font entry is followed by its three font numbers.
      if (newentry) {
        std::string nums;
        if (velk::units::read_line(11, nums) != 0) break;
        const auto vals = velk::list_values(nums);
        int f[3] = {0, 0, 0};
        for (std::size_t i = 0; i < 3 && i < vals.size(); ++i) {
          long long v = 0;
          if (!vals[i].null && velk::parse_int(vals[i].text, v) && v >= INT32_MIN && v <= INT32_MAX)
            f[i] = static_cast<int>(v);
        }
        if (filed) {
          IFSUB(NFONT) = f[0];
          IFSUP(NFONT) = f[1];
          IFSWITCH(NFONT) = f[2];
        }
      }
    } else if (key == "SIZE      =") {
      if (NSIZE >= MSIZE) {
        log_line("initps___W> too many SIZE entries in " + std::string(velk::trimmed(PSINI)) + "; the entry is ignored");
        continue;
      }
      ++NSIZE;
      velk::assign_field(SIZES(NSIZE), left_adjusted(value));
    } else if (key == line.key) {
      file_value(line, value, newentry);
    } else if (key == symb.key) {
      file_value(symb, value, newentry);
    } else if (key == "DEFINITION=") {
      if (NDEF >= MDEF) {
        log_line("initps___W> too many DEFINITION entries in " + std::string(velk::trimmed(PSINI)) +
                 "; the entry is ignored");
        continue;
      }
      ++NDEF;
      velk::assign_field(DEFS(NDEF), value.substr(0, LENDEF));
    }
  }

  // Line widths and font sizes.
  velk::units::close(11);
  GETSIZ(SIZES, NSIZE, "setlinewidth", LINEDEF, LINEWIDTH, NLTYPE);
  GETSIZ(SIZES, NSIZE, "scalefont", FONTDEF, FONTSIZE, NFONT);
}

void WRDEFS(const velk::FArray<std::string, 1>& texts, int n) {
  for (int i = 1; i <= n; ++i) {
    const std::string& t = texts(i);
    const int L = velk::len_trim(t);
    std::string piece;
    auto flush = [&] {
      out(left_adjusted(piece));
      piece.clear();
    };
    for (int k = 0; k < L; ++k) {
      if (t[static_cast<std::size_t>(k)] == ';')
        flush();
      else
        piece.push_back(t[static_cast<std::size_t>(k)]);
    }
    flush();
  }
}

void HEADPS(std::string_view file, std::string_view date) {
  IO_ROUTINES::OPENF(PSUNIT, velk::trimmed(file), "REPLACE");
  // The comments.
  out(LOGA ? "%!PS-Adobe-3.0 EPSF-3.0" : "%!PS-Adobe-3.0");
  out(LOGA ? "%%BoundingBox: (atend)" : "%%BoundingBox: 0 0 612 792");
  out("%%LanguageLevel: 2");
  out("%%Creator: GREVO 1.3.1, by the package's plotting team, Oct 08 2003");
  out("%%Title: " + velk::fit(file, 60));
  out("%%CreationDate: " + std::string(velk::trimmed(date)));
  out("%%EndComments");
  // Prolog and setup.
  if (!LOGA) out("%%BeginProlog");
  WRDEFS(SIZES, NSIZE);
  WRDEFS(FONTDEF, NFONT);
  WRDEFS(LINEDEF, NLTYPE);
  WRDEFS(SYMDEF, NSYMB);
  WRDEFS(DEFS, NDEF);
  if (!LOGA) {
    out("%%EndProlog");
    out("%%BeginSetup");
  }
  out("1 setlinejoin");
  out("0 setlinecap");
  if (!LOGA) out("%%EndSetup");
  // Page 1.
  IPAGE = 1;
  if (!LOGA) PSPAGE();
}

void PSPAGE() {
  if (LOGA) {
    log_line(" Warning[pspage]: cannot use SHOWPAGE when in EPS format.");
    return;
  }
  out("%%Page: " + velk::fmt_I(IPAGE, 4) + velk::fmt_I(IPAGE, 4));
}

void SHOWPAGE(int ncopies) {
  if (LOGA) {
    log_line("showpag_E> not allowed in encapsulated PS");
    velk::end_run(1);
  }
  UNDEFPS();
  out("/#copies " + velk::fmt_I(ncopies, 2) + " def gsave showpage grestore");
  ++IPAGE;
}

void CLOSEPS(int ncopies, std::string_view file, float xmin, float ymin, float xmax, float ymax) {
  // The box of an EPS file, clamped to the page.  An empty box (nothing
  // grew it) would come out inverted, which renderers refuse; the whole
  // page is declared instead.
  const bool empty = xmin > xmax || ymin > ymax;
  if (empty) xmin = 0.0f, ymin = 0.0f, xmax = PAGE_WIDTH, ymax = PAGE_HEIGHT;
  auto clamp = [](float v, float hi) { return v < 0.0f ? 0.0f : (v > hi ? hi : v); };
  const long b[4] = {std::lround(clamp(xmin, PAGE_WIDTH)), std::lround(clamp(ymin, PAGE_HEIGHT)),
                     std::lround(clamp(xmax, PAGE_WIDTH)), std::lround(clamp(ymax, PAGE_HEIGHT))};
  std::string log = "closeps__> %%BoundingBox: ", box = "%%BoundingBox: ";
  for (long v : b) {
    log += velk::fmt_I(v, 5);
    box += velk::fmt_I(v, 4);
  }

  // The last page and the trailer.  The header of an EPS file defers its
  // box "(atend)": the trailer gives it, so that the file is whole even
  // when the header cannot be rewritten below.
  if (!LOGA) SHOWPAGE(ncopies);
  out("%%Trailer");
  if (LOGA) out(box);
  out("%%EOF");
  // A file not written whole is reported and not kept: no box to put in.
  if (!velk::units::close(PSUNIT) || !LOGA) return;

  // The box also in the header, where most readers look for it.
  if (empty) log_line("closeps_W> the bounding box is empty; the whole page is declared");
  log_line(log);
  // A failed rewrite is a warning: the plot is whole, with its box in the
  // trailer, and the run goes on to its next plot.
  std::string why;
  if (!FIXBBOX(velk::trimmed(file), box, &why))
    log_line("closeps_W> the bounding box of " + std::string(velk::trimmed(file)) +
             " could not be written in its header; it stands in its trailer" + (why.empty() ? "" : " (" + why + ")"));
}

namespace {
// Why the copy of a box rewrite could not be written whole, as the write
// path's close reported it.  (An opening it refuses leaves its cause in
// errno.)
std::string g_rewrite_failure;
void rewrite_write_error(int, const std::string&, const char* what) {
  if (g_rewrite_failure.empty()) g_rewrite_failure = what;
}
void rewrite_refused(velk::units::Unsafe, int, const std::string&, const char*) {}

// For the length of a box rewrite, the write path's reports of a copy that
// cannot be made or written whole (no room for a second copy, no free
// inode) come here instead of being errors of the run: the plot they would
// replace stays as it is, and the caller warns.
class RewriteReports {
 public:
  RewriteReports()
      : write_(velk::units::set_write_error_hook(rewrite_write_error)),
        refused_(velk::units::set_refused_output_hook(rewrite_refused)) {
    g_rewrite_failure.clear();
  }
  ~RewriteReports() {
    velk::units::set_write_error_hook(write_);
    velk::units::set_refused_output_hook(refused_);
  }
  RewriteReports(const RewriteReports&) = delete;
  RewriteReports& operator=(const RewriteReports&) = delete;

 private:
  velk::units::WriteErrorHook write_;
  velk::units::RefusedOutputHook refused_;
};
}  // namespace

bool FIXBBOX(std::string_view file, std::string_view boxline, std::string* why) {
  auto failed = [why](const std::string& cause) {
    if (why) *why = cause;
    return false;
  };
  // The file itself is rewritten: a symbolic link to it stays a link.
  const std::string name = velk::units::write_target(std::string(file));
  if (name.empty()) return failed(std::strerror(errno));
  std::FILE* in = std::fopen(name.c_str(), "r");
  if (!in) return failed(std::strerror(errno));
  // Only a regular file is read back: a device would give no end.
  struct stat st;
  if (::fstat(::fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(in);
    return failed("not a regular file");
  }
  RewriteReports reports;
  // Written afresh on the plot's unit, as every output is: through a
  // temporary file beside it that a signal removes, put in place only when
  // written whole, with the plot's mode and owner.  The open stream keeps
  // reading the plot as it was.
  if (!velk::units::open(PSUNIT, name, velk::units::Access::Write)) {
    const int err = errno;
    std::fclose(in);
    return failed(std::strerror(err));
  }
  // Whole lines, whatever their length; trailing blanks dropped.
  char* buf = nullptr;
  std::size_t cap = 0;
  ssize_t n;
  bool ok = true;
  while ((n = ::getline(&buf, &cap, in)) >= 0) {
    std::string_view l(buf, static_cast<std::size_t>(n));
    if (!l.empty() && l.back() == '\n') l.remove_suffix(1);
    l = l.substr(0, static_cast<std::size_t>(velk::len_trim(l)));
    velk::units::write_line(PSUNIT, l == "%%BoundingBox: (atend)" ? boxline : l);
  }
  if (std::ferror(in)) ok = false;
  std::free(buf);
  std::fclose(in);
  // A plot not read back whole is not put in place.
  if (!ok) velk::units::drop_output(PSUNIT);
  if (velk::units::close(PSUNIT) && ok) return true;
  return failed(!ok ? std::string("the plot could not be read back") : g_rewrite_failure);
}

void INITBB() { BBOX = {9.0e9f, 9.0e9f, -9.0e9f, -9.0e9f}; }

void UNDEFPS() { IPEN = IFONT = ISYMB = -1; }

void SAVE() { out("save"); }
void RESTORE() { out("restore"); }

float CMPS(float x) { return x / 2.54f * 72.0f; }
float PSCM(float x) { return x * 2.54f / 72.0f; }

}  // namespace PS_ROUTINES

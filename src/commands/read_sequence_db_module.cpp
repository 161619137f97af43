// READ_SEQUENCE_DB_MODULE: fills the sequence database store from a text
// database (PIR or FASTA entries, read one entry at a time by the alignment
// file reader, in a counting and a storing pass) or from the binary
// database file (framed records: N and the residue total; starts; lengths;
// resolutions; entry types; one code record and one residue record a chain).
#include "commands/read_sequence_db_module.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "commands/read_alignment_module.h"
#include "commands/write_sequence_db_module.h"
#include "definitions/residues_common.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/pdbnam_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/unformatted.h"
#include "support/units.h"

namespace READ_SEQUENCE_DB_MODULE {

namespace {

constexpr int kCodeChars = 150;  // characters of a chain code
constexpr int kHeaderScan = 80;  // characters of a line read for its header
// Comment lines of a database are passed over: counted, never stored.
constexpr int kAnyComments = std::numeric_limits<int>::max();

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string left_adjusted(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

// Residue type index of every character, looked up once per read.  An index
// that a signed byte cannot hold is stored as 0 (unknown).
std::array<std::int8_t, 256> residue_codes() {
  std::array<std::int8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const int k = ATOM_RESIDUE_ROUTINES::ICHR2INT(std::string(1, static_cast<char>(c)));
    t[static_cast<std::size_t>(c)] = (k >= 0 && k <= 127) ? static_cast<std::int8_t>(k) : std::int8_t{0};
  }
  return t;
}

bool open_old(int unit, std::string_view fname, std::string_view form) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, fname, "OLD", "SEQUENTIAL", form, 3, 1, ios, compressed);
  // The unpacked copy is not needed once the stream is open.
  IO_ROUTINES::UNPREPFIL(fname, compressed);
  return ios == 0;
}

// Residue letters of a text database (every character but "-", "." and the
// other non-residue codes), looked up once per read.
std::array<bool, 256> residue_letters() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[static_cast<std::size_t>(c)] = !ATOM_RESIDUE_ROUTINES::NOTAA1(std::string(1, static_cast<char>(c)));
  return t;
}

// The entry of one code of a FASTA database, read on from where the last
// read stopped.  It makes the unit calls of the alignment file reader in the
// same order (open or step back over the line that ended the last entry,
// then line by line) and ends where that reader ends, so both leave the
// unit in the same place and give the same messages; it only keeps the
// characters of the sequence lines in one buffer instead of filling a
// one-entry alignment.  Codes that the alignment reader takes as requests
// for several entries ("all", "@oNe@") are left to it.
class FastaEntries {
 public:
  explicit FastaEntries(int unit, int atmunit, std::string_view fname) : unit_(unit), atmunit_(atmunit), fname_(fname) {}

  // True when this reader takes the request; false for the codes above.
  // Another reader moved the unit: the next read steps back for real.
  void forget() { replay_ = false; }

  // Every code of the pass is read here and the unit is closed after it:
  // nothing else reads the unit in between, so its lines may be read ahead
  // in blocks (a step back over the last line is then taken from memory or,
  // past the end, is none, as on the unit).  Set before the first read.
  void read_in_blocks() { in_blocks_ = true; }

  static bool takes(const std::string& code) {
    // The word "all" in any case can only be there when the letters are
    // (the usual code has none: the word look-up is skipped).
    const std::string_view head = std::string_view(code).substr(0, 512);
    const bool maybe_all = std::search(head.begin(), head.end(), std::begin("all"), std::end("all") - 1,
                                       [](char x, char y) { return (x | 0x20) == y; }) != head.end();
    return !(maybe_all && STRING_ROUTINES::STRGIN(code, "all")) && velk::trimmed(code) != "@oNe@";
  }

  // Reads the entry: nseq entries found (0 or more), naln the longest, the
  // characters of the last one in chars (with maxres room when storing),
  // its code in found_code.  False when the reader gave up on the file.
  bool read(const std::string& wanted, bool reopen, bool counting, int maxres, int& nseq, int& naln) {
    constexpr std::string_view tag = "rdpir";
    nseq = naln = 0;
    // The unit: open anew, or step back over the line that ended the last
    // entry.
    if (reopen || !open_on()) {
      close();
      int ios = 0;
      bool compressed = false;
      IO_ROUTINES::OPENF4(unit_, fname_, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
      if (ios != 0) {
        close();
        return false;
      }
      IO_ROUTINES::UNPREPFIL(fname_, compressed);
      // Without a record length: a sequence line is read whole.
      velk::units::set_record_length(unit_, 0);
      if (in_blocks_) blocks_.emplace(unit_);
    } else if (!replay_) {
      velk::units::backspace(unit_);
    }
    std::string list[1] = {wanted};
    // Stepping back over a line this reader has just read gives that line
    // again: it is taken from memory instead (a step back costs a seek and
    // a refill of the stream's buffer for every entry).
    bool pending = false, again = replay_ && !reopen && open_on();
    replay_ = false;
    for (;;) {
      // An entry line of the wanted code.
      if (again) {
        again = false;
        if (line_.empty() || line_[0] != '>') continue;
      } else if (!pending) {
        const int rc = next(line_);
        if (rc != 0) break;
        if (line_.empty() || line_[0] != '>') continue;
      }
      pending = false;
      const std::size_t e = line_.find(' ', 1);
      std::string code = left_adjusted(line_.substr(1, e == std::string_view::npos ? std::string_view::npos : e - 1));
      code = std::string(velk::trimmed(velk::fit(code, kEntryCodeLength)));
      if (STRING_ROUTINES::IFIND2WORD(code, list, 1) <= 0) continue;
      if (!counting) found_code = list[0] = code;
      ++nseq;
      chars.clear();
      count_ = 0;
      int nres = 0;  // 1 once a residue letter is seen
      // Sequence lines up to an empty line, a ">" line, a "C;" line or the
      // end of the file.
      bool at_end = false, next_entry = false, from_atoms = false;
      for (;;) {
        if (next(line_) != 0) {
          at_end = true;
          break;
        }
        if (velk::len_trim(line_) == 0 || line_[0] == '>' || starts(line_, "C;")) {
          next_entry = !line_.empty() && line_[0] == '>';
          break;
        }
        if (line_[0] == '*' && nres == 0) {
          // An entry without residues asks for its atom file's sequence;
          // a FASTA entry names none, as the alignment reader finds.
          from_atoms = true;
          if (!atom_sequence(counting, maxres, naln)) return false;
          break;
        }
        int last = velk::len_trim(line_);
        if (last > 0 && line_[static_cast<std::size_t>(last - 1)] == '*') --last;
        const std::string_view text(line_.data(), static_cast<std::size_t>(last));
        // Blanks inside a line are dropped; a line without them (the usual
        // case) goes in whole.  Only whether a residue letter was seen yet
        // matters (for a "*" line), so letters are looked at until one is.
        const std::size_t blanks = text.find(' ') == std::string_view::npos
                                       ? 0
                                       : static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
        const std::size_t kept = text.size() - blanks;
        if (nres == 0)
          nres = static_cast<int>(std::any_of(text.begin(), text.end(), [this](char ch) {
            return ch != ' ' && letters_[static_cast<unsigned char>(ch)];
          }));
        if (counting) {
          // The counting pass needs the length only.
          count_ += kept;
          continue;
        }
        if (chars.size() + kept > static_cast<std::size_t>(std::max(maxres, 0))) {
          const int at = std::max(maxres, static_cast<int>(chars.size())) + 1;
          IO_ROUTINES::WRTMSG(223, tag, {.I1 = at, .I2 = maxres, .S1 = "MAXRES"});
          close();
          IO_ROUTINES::RECOVER(1);
          return false;
        }
        if (blanks == 0) {
          chars.append(text);
        } else {
          for (const char ch : text)
            if (ch != ' ') chars.push_back(ch);
        }
      }
      if (from_atoms) continue;  // the rest of the entry is passed over
      naln = std::max(naln, static_cast<int>(counting ? count_ : chars.size()));
      if (at_end || nseq == 1) break;
      pending = next_entry;
    }
    // Places past the last entry read hold gaps, as in a cleared column.
    if (!counting && static_cast<int>(chars.size()) < naln)
      chars.resize(static_cast<std::size_t>(naln), velk::ch(RESIDUES_COMMON::GAP1, 1));
    return true;
  }

  std::string chars, found_code;

 private:
  static constexpr int kEntryCodeLength = 40;   // characters of an entry's code

  // The next line, whole (a chain is often one line); replay_ tells whether
  // line_ is the last line the unit gave (so that a step back over it may
  // be taken from memory).
  int next(std::string_view& l) {
    int rc = 0;
    if (blocks_) {
      rc = blocks_->next(l);
    } else {
      rc = velk::units::read_line(unit_, held_);
      l = held_;
    }
    replay_ = rc == 0;
    return rc;
  }
  void close() {
    // The last line outlives the block buffer.
    if (blocks_ && line_.data() != held_.data()) {
      held_.assign(line_);
      line_ = held_;
    }
    blocks_.reset();
    velk::units::close(unit_);
  }
  bool open_on() {
    if (!velk::units::is_open(unit_)) return false;
    // The file's name as the unit holds it, worked out once per read.
    if (!expanded_known_) {
      std::string plain, expanded;
      IO_ROUTINES::NOZFNAM(fname_, plain);
      IO_ROUTINES::EXPAND(plain, expanded);
      expanded_ = std::string(velk::trimmed(expanded));
      expanded_known_ = true;
    }
    return velk::units::name(unit_) == expanded_;
  }
  // The sequence of the entry's atom file (none is named): the counting or
  // storing read of the alignment reader, with its messages.
  bool atom_sequence(bool counting, int maxres, int& naln) {
    std::string full;
    int notfound = 0;
    bool compressed = false;
    IO_ROUTINES::PDBNAM("", "", full, notfound, compressed, 1, 0);
    full = std::string(velk::trimmed(full));
    const std::string rng[2] = {"", ""}, chn[2] = {"", ""};
    const int before = IO_ROUTINES::control_value(8, 1);
    int n = 0, st = 0;
    std::vector<std::string> cod, ids, chs;
    if (!counting) {
      cod.assign(static_cast<std::size_t>(maxres), std::string(1, ' '));
      ids.assign(static_cast<std::size_t>(maxres), std::string(5, ' '));
      chs.assign(static_cast<std::size_t>(maxres), std::string(1, ' '));
    }
    READ_ALIGNMENT_MODULE::RDSEQPDB(atmunit_, full, counting ? 0 : maxres, n, cod, ids, chs, rng, chn, false, false,
                                    false, st, counting);
    if (IO_ROUTINES::control_value(8, 1) > before) {
      close();
      return false;
    }
    if (st > 0) IO_ROUTINES::WRTMSG(378, "rdpir", {.I1 = st});
    if (!counting) n = std::min(n, maxres);
    naln = std::max(naln, n);
    chars.clear();
    for (int i = 0; i < n && !counting; ++i) chars.push_back(velk::ch(cod[static_cast<std::size_t>(i)], 1));
    return true;
  }

  int unit_, atmunit_;
  std::string fname_, held_;
  // The current line: in the block buffer or in held_; it stays valid
  // until the next line is read.
  std::string_view line_;
  std::size_t count_ = 0;  // characters of the entry, when only counted
  bool replay_ = false;
  std::string expanded_;
  bool expanded_known_ = false;
  bool in_blocks_ = false;
  std::optional<velk::units::BlockLines> blocks_;
  const std::array<bool, 256> letters_ = residue_letters();
};

// Shared steps of the two code-list readers; code_of gives the code of a
// line, or false for a line that gives none.  A lead character other than
// NUL says that only lines starting with it can give a code.
template <typename CodeOf>
void read_code_list(int unit, std::string_view fname, TYPES::STRVARS& CODEP, int& MAXCHN, bool count_only,
                    std::string_view tag, char lead, CodeOf code_of) {
  ALLOC_ROUTINES::SETDIM1STRVARS(CODEP, 0, tag);
  if (!open_old(unit, fname, "FORMATTED")) return;
  // The storing pass knows the count: the list gets its room at once, not
  // by the growth steps of one code at a time (each copies every code
  // stored so far).
  if (!count_only && MAXCHN > 0) {
    ALLOC_ROUTINES::SETDIM1STRVARS(CODEP, MAXCHN, tag);
    ALLOC_ROUTINES::SETDIM1STRVARS(CODEP, 0, tag);
  }
  // The list is read in one pass and the unit closed: the lines come in
  // blocks.
  velk::units::BlockLines lines(unit);
  std::string_view line;
  std::string code;
  int n = 0;
  while ((lead != '\0' ? lines.next_starting(lead, line) : lines.next(line)) == 0) {
    if (!code_of(line, code)) continue;
    ++n;
    if (count_only) continue;
    if (n > MAXCHN) IO_ROUTINES::WRTMSG(223, tag, {.I1 = n, .I2 = MAXCHN, .S1 = "MAXCHN"});
    ALLOC_ROUTINES::SET1STRVARS(CODEP, n, code, tag);
  }
  if (count_only) MAXCHN = n;
  velk::units::close(unit);
}

}  // namespace

void CLEAN_SEQ(std::span<std::int8_t> codes, int& n) {
  const int m = std::clamp(n, 0, static_cast<int>(codes.size()));
  int kept = 0;
  for (int i = 0; i < m; ++i) {
    int c = codes[static_cast<std::size_t>(i)];
    if (c == 22) c = 12;
    if (c == 23) c = 14;
    if (c >= 1 && c <= 20) codes[static_cast<std::size_t>(kept++)] = static_cast<std::int8_t>(c);
  }
  n = kept;
}

void READ_SEQUENCE_LIST1(int unit, std::string_view fname, TYPES::STRVARS& CODEP, int& MAXCHN, bool fasta,
                         bool count_only) {
  // Entry lines (">" or ">P1;") are the only lines that name a code.
  read_code_list(unit, fname, CODEP, MAXCHN, count_only, "read_sequence_list1", '>',
                 [fasta](std::string_view line, std::string& code) {
                   line = line.substr(0, kHeaderScan);
                   if (fasta) {
                     if (!starts(line, ">")) return false;
                     const std::size_t e = line.find(' ', 1);
                     code = left_adjusted(line.substr(1, e == std::string_view::npos ? e : e - 1));
                   } else {
                     if (!starts(line, ">P1;")) return false;
                     code = left_adjusted(line.substr(4));
                   }
                   return true;
                 });
}

void READ_SEQUENCE_LIST2(int unit, std::string_view fname, TYPES::STRVARS& CODEP, int& MAXCHN, bool count_only) {
  read_code_list(unit, fname, CODEP, MAXCHN, count_only, "read_sequence_list2", '\0',
                 [](std::string_view line, std::string& code) {
                   code = velk::fit(line, kCodeChars);
                   return true;
                 });
}

void READ_SEQUENCE_DB1(int unit, int unit2, std::string_view fname, velk::FArray<int, 1>& ISEQDB,
                       velk::FArray<int, 1>& NSEQDB, velk::FArray<std::int8_t, 1>& SEQDB, TYPES::STRVARS& CODEP,
                       velk::FArray<float, 1>& RESOLDB, velk::FArray<std::string, 1>& PROTTYPDB, int MAXCHN,
                       int buflen, int& NRESDB, int MRESDB, bool fasta, bool clean, int minlen, int maxlen,
                       bool count_only) {
  constexpr std::string_view tag = "read_sequence_db1";
  const int n = ALLOC_ROUTINES::GETDIM1STRVARS(CODEP);
  // Chains are stored only within the arrays as they are.
  const int maxchn = std::min({MAXCHN, ISEQDB.extent(), NSEQDB.extent(), RESOLDB.extent(), PROTTYPDB.extent()});
  const int mresdb = std::min(MRESDB, SEQDB.extent());
  NRESDB = 0;
  if (maxchn < 1) {
    ALLOC_ROUTINES::SETDIM1STRVARS(CODEP, 0, tag);
    return;
  }
  ISEQDB(1) = 1;
  const auto codes = residue_codes();

  // One entry at a time: a one-entry alignment buffer of buflen positions.
  const int maxres = std::max(buflen, 1);
  std::vector<int> ialn(static_cast<std::size_t>(maxres));
  std::vector<std::string> caln(static_cast<std::size_t>(maxres), std::string(1, ' '));
  std::string prottyp(80, ' '), name(80, ' '), source(80, ' ');
  std::array<std::string, 2> range{std::string(5, ' '), std::string(5, ' ')}, alnchn{" ", " "};
  std::array<float, 1> resol{-1.0f}, rfactr{-1.0f};
  std::array<std::string, 1> comment{std::string(80, ' ')};
  std::array<bool, 1> codein{false};
  TYPES::STRVARS wanted, atmcodes;

  FastaEntries fasta_entries(unit, unit2, fname);
  // The codes that the FASTA reader takes.
  std::vector<char> own_code(static_cast<std::size_t>(n), 0);
  // The codes are looked at in place where the list holds them: the list
  // keeps its room through the read (chains are stored at or before the
  // place of their code), and a code is read before its place is written.
  const int held = CODEP.VAL.allocated() ? CODEP.VAL.ubound() : 0;
  std::string spare;
  if (fasta) {
    for (int i = 1; i <= n; ++i)
      own_code[static_cast<std::size_t>(i - 1)] =
          FastaEntries::takes(i <= held ? CODEP.VAL(i) : ALLOC_ROUTINES::GET1STRVARS(CODEP, i));
    if (std::all_of(own_code.begin(), own_code.end(), [](char o) { return o != 0; })) fasta_entries.read_in_blocks();
  }
  // A code given to two entries: both are read, once each, in file order;
  // said once per code, on the storing pass.
  if (!count_only) {
    std::unordered_map<std::string, int> seen;
    for (int i = 1; i <= n; ++i) {
      const std::string c(velk::trimmed(ALLOC_ROUTINES::GET1STRVARS(CODEP, i)));
      if (++seen[c] == 2) IO_ROUTINES::WRTMSG(811, tag, {.S1 = c, .S2 = velk::trimmed(fname)});
    }
  }
  bool opened = false;
  int k = 1;  // next free chain slot
  for (int i = 1; i <= n && k <= maxchn; ++i) {
    // 1. The entry of code i, reading on from the current position; a code
    // earlier in the file is searched again from the start.
    const std::string& code = i <= held ? CODEP.VAL(i) : (spare = ALLOC_ROUTINES::GET1STRVARS(CODEP, i));
    int nseq = 0, naln = 0, ncomment = 0, ieof = 0;
    auto read_entry = [&](bool reopen) {
      ALLOC_ROUTINES::SETDIM1STRVARS(wanted, 0, tag);
      ALLOC_ROUTINES::SET1STRVARS(wanted, 1, code, tag);
      READ_ALIGNMENT_MODULE::RDPIR(unit, unit2, fname, 1, maxres, ialn, caln, nseq, naln, wanted,
                                   std::span<std::string>(&prottyp, 1), atmcodes, std::span<std::string>(&name, 1),
                                   std::span<std::string>(&source, 1), range, alnchn, resol, rfactr, comment,
                                   ncomment, kAnyComments, codein, "@", "", false, false, false, reopen, false, ieof, false,
                                   fasta, count_only);
    };
    // FASTA entries go through the dedicated reader, whose characters
    // stand in for the one-entry alignment's.
    const bool own = own_code[static_cast<std::size_t>(i - 1)] != 0;
    const int errors = IO_ROUTINES::control_value(8, 1);
    auto read_any = [&](bool reopen) {
      if (own) {
        fasta_entries.read(code, reopen, count_only, maxres, nseq, naln);
      } else {
        fasta_entries.forget();
        read_entry(reopen);
      }
    };
    read_any(!opened);
    opened = true;
    if (IO_ROUTINES::control_value(8, 1) > errors && IO_ROUTINES::RECOVER(0)) break;
    if (nseq == 0 && i > 1) {
      read_any(true);
      if (IO_ROUTINES::control_value(8, 1) > errors && IO_ROUTINES::RECOVER(0)) break;
    }
    const int length = nseq > 0 ? naln : 0;
    NSEQDB(k) = length;

    // 2. Counting: the chains long enough before cleaning.
    if (count_only) {
      if (length >= minlen) {
        // A code kept in its own place is already there.
        if (k != i) ALLOC_ROUTINES::SET1STRVARS(CODEP, k, code, tag);
        ++k;
      } else if (nseq > 0 && length == 0) {
        IO_ROUTINES::WRTMSG(812, tag, {.S1 = velk::trimmed(code), .S2 = velk::trimmed(fname)});
      }
      continue;
    }

    // 3. Storing.  A chain already shorter than the window is not stored
    // (cleaning only shortens), so a short chain at the end of the file
    // cannot reach past the sizes of the counting pass.
    if (length < minlen) continue;
    const long long end = static_cast<long long>(ISEQDB(k)) + length - 1;
    if (end > mresdb) {
      IO_ROUTINES::WRTMSG(223, tag, {.I1 = static_cast<int>(std::min<long long>(end, 0x7fffffff)), .I2 = MRESDB,
                                     .S1 = "MRESDB"});
      continue;
    }
    const std::size_t s = static_cast<std::size_t>(ISEQDB(k) - 1);
    std::int8_t* chain = SEQDB.data() + s;
    auto char_at = [&](int j) {
      return own ? fasta_entries.chars[static_cast<std::size_t>(j)] : velk::ch(caln[static_cast<std::size_t>(j)], 1);
    };
    for (int j = 0; j < length; ++j) chain[j] = codes[static_cast<unsigned char>(char_at(j))];
    // Characters of no residue type are kept as unknown residues (type 0,
    // written "X"): one warning per entry names them and counts them.
    if (std::find(chain, chain + length, std::int8_t{0}) != chain + length) {
      std::string odd;
      int count = 0;
      for (int j = 0; j < length; ++j)
        if (chain[j] == 0) {
          ++count;
          if (odd.find(char_at(j)) == std::string::npos) odd += char_at(j);
        }
      IO_ROUTINES::WRTMSG(813, tag, {.I1 = count, .S1 = velk::trimmed(code), .S2 = odd});
    }
    int kept = length;
    if (clean) CLEAN_SEQ(std::span<std::int8_t>(chain, static_cast<std::size_t>(length)), kept);
    NSEQDB(k) = kept;
    if (kept < minlen || kept > maxlen) continue;
    if (own) {
      // FASTA entries carry no header: a sequence of unknown resolution.
      ALLOC_ROUTINES::SET1STRVARS(CODEP, k, nseq > 0 ? fasta_entries.found_code : code, tag);
      RESOLDB(k) = -1.0f;
      velk::assign_field(PROTTYPDB(k), "S");
    } else {
      ALLOC_ROUTINES::SET1STRVARS(CODEP, k, ALLOC_ROUTINES::GET1STRVARS(wanted, 1), tag);
      RESOLDB(k) = resol[0];
      velk::assign_field(PROTTYPDB(k), prottyp.find("structure") != std::string::npos ? "X" : "S");
    }
    ++k;
    if (k <= maxchn) ISEQDB(k) = ISEQDB(k - 1) + NSEQDB(k - 1);
  }

  // 4. The accepted chains.
  velk::units::close(unit);
  ALLOC_ROUTINES::SETDIM1STRVARS(CODEP, k - 1, tag);
  long long total = 0;
  for (int j = 1; j < k; ++j) total += NSEQDB(j);
  NRESDB = static_cast<int>(std::min<long long>(total, 0x7fffffff));
}

bool READ_SEQUENCE_DB2(int unit, std::string_view fname, velk::FArray<int, 1>& ISEQDB, velk::FArray<int, 1>& NSEQDB,
                       velk::FArray<std::int8_t, 1>& SEQDB, TYPES::STRVARS& CODEP, velk::FArray<float, 1>& RESOLDB,
                       velk::FArray<std::string, 1>& PROTTYPDB, int MAXCHN, int& NRESDB, int MRESDB,
                       bool count_only) {
  namespace U = velk::unformatted;
  constexpr std::string_view tag = "read_sequence_db2";
  (void)MAXCHN;
  if (!open_old(unit, fname, "UNFORMATTED")) {
    ALLOC_ROUTINES::SETDIM1STRVARS(CODEP, 0, tag);
    NRESDB = 0;
    return false;
  }
  U::Reader in(velk::units::stream(unit));
  std::string rec;
  // A damaged file: message 986 with the record number and the value at
  // fault, an empty store.
  auto reject = [&](int record, long long value) {
    IO_ROUTINES::WRTMSG(986, tag,
                        {.I1 = record, .I2 = static_cast<int>(std::clamp<long long>(value, -0x7fffffff, 0x7fffffff)),
                         .S1 = velk::trimmed(fname)});
    velk::units::close(unit);
    ALLOC_ROUTINES::SETDIM1STRVARS(CODEP, 0, tag);
    NRESDB = 0;
    return false;
  };

  // 1. N and the residue total.
  if (!in.next(rec) || rec.size() != 8) return reject(1, static_cast<long long>(rec.size()));
  const int n = U::get_int(rec, 0), total = U::get_int(rec, 4);
  if (n < 0) return reject(1, n);
  if (total < 0) return reject(1, total);

  // 2. Starts and lengths: the index is checked before anything is stored.
  std::string starts_rec, lengths_rec;
  const std::size_t ints = 4 * static_cast<std::size_t>(n);
  if (!in.next(starts_rec) || starts_rec.size() != ints) return reject(2, static_cast<long long>(starts_rec.size()));
  if (!in.next(lengths_rec) || lengths_rec.size() != ints)
    return reject(3, static_cast<long long>(lengths_rec.size()));
  long long next = 1;
  for (int i = 0; i < n; ++i) {
    const int start = U::get_int(starts_rec, 4 * static_cast<std::size_t>(i));
    const int len = U::get_int(lengths_rec, 4 * static_cast<std::size_t>(i));
    if (start != next) return reject(2, start);
    if (len < 0) return reject(3, len);
    next += len;
  }
  if (next - 1 != total) {
    IO_ROUTINES::WRTMSG(650, tag, {.I1 = static_cast<int>(std::min<long long>(next - 1, 0x7fffffff)), .I2 = total});
    return reject(3, next - 1);
  }
  if (count_only) {
    velk::units::close(unit);
    ALLOC_ROUTINES::SETDIM1STRVARS(CODEP, n, tag);
    NRESDB = total;
    return true;
  }

  // 3. Room in the arrays the caller sized from the counting read.
  const int room = std::min({ISEQDB.extent(), NSEQDB.extent(), RESOLDB.extent(), PROTTYPDB.extent()});
  if (n > room) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = n, .I2 = room, .S1 = "MAXCHN"});
    return reject(1, n);
  }
  if (total > std::min(MRESDB, SEQDB.extent())) {
    IO_ROUTINES::WRTMSG(223, tag, {.I1 = total, .I2 = MRESDB, .S1 = "MRESDB"});
    return reject(1, total);
  }

  // 4. Resolutions, entry types, codes and residues, every record checked
  // for its size before it is stored.
  std::string resol_rec, types_rec;
  if (!in.next(resol_rec) || resol_rec.size() != ints) return reject(4, static_cast<long long>(resol_rec.size()));
  if (!in.next(types_rec) || types_rec.size() != static_cast<std::size_t>(n))
    return reject(5, static_cast<long long>(types_rec.size()));
  std::vector<std::string> codes(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    if (!in.next(rec) || rec.size() != kCodeChars) return reject(5 + i, static_cast<long long>(rec.size()));
    codes[static_cast<std::size_t>(i - 1)] = rec;
  }
  for (int i = 1; i <= n; ++i) {
    const std::size_t at = 4 * static_cast<std::size_t>(i - 1);
    const int start = U::get_int(starts_rec, at), len = U::get_int(lengths_rec, at);
    if (!in.next(rec) || rec.size() != static_cast<std::size_t>(len))
      return reject(5 + n + i, static_cast<long long>(rec.size()));
    std::copy(rec.begin(), rec.end(), reinterpret_cast<char*>(SEQDB.data()) + (start - 1));
    ISEQDB(i) = start;
    NSEQDB(i) = len;
    RESOLDB(i) = U::get_real(resol_rec, at);
    velk::assign_field(PROTTYPDB(i), std::string(1, types_rec[static_cast<std::size_t>(i - 1)]));
  }
  velk::units::close(unit);
  ALLOC_ROUTINES::SETDIM1STRVARS(CODEP, n, tag);
  for (int i = 1; i <= n; ++i) ALLOC_ROUTINES::SET1STRVARS(CODEP, i, codes[static_cast<std::size_t>(i - 1)], tag);
  NRESDB = total;
  return true;
}

void READ_SEQUENCE_DB(int unit, int unit2, int logunit, int report, std::string_view chains_list,
                      std::string_view fname, std::string_view format, int& MAXCHN, TYPES::STRVARS& CODEP,
                      velk::FArray<float, 1>& RESOLDB, velk::FArray<std::string, 1>& PROTTYPDB,
                      velk::FArray<std::int8_t, 1>& SEQDB, velk::FArray<int, 1>& ISEQDB,
                      velk::FArray<int, 1>& NSEQDB, int& NRESDB, int& MRESDB, bool clean, int minlen, int maxlen) {
  constexpr std::string_view tag = "read_sequence_db";
  const bool fasta = STRING_ROUTINES::STRGIN(format, "FASTA");
  const bool text = fasta || STRING_ROUTINES::STRGIN(format, "PIR");
  const int errors = IO_ROUTINES::control_value(8, 1);
  auto failed = [&]() { return IO_ROUTINES::control_value(8, 1) > errors && IO_ROUTINES::RECOVER(0); };

  if (text) {
    // 1. The codes: counted, the per-chain arrays sized, then stored.
    const bool all = STRING_ROUTINES::STRGIN(chains_list, "all");
    auto list = [&](bool count_only) {
      if (all)
        READ_SEQUENCE_LIST1(unit, fname, CODEP, MAXCHN, fasta, count_only);
      else
        READ_SEQUENCE_LIST2(unit, chains_list, CODEP, MAXCHN, count_only);
    };
    list(true);
    ALLOC_ROUTINES::UPDATE_MAXCHN(report, MAXCHN, ALLOC_ROUTINES::GETDIM1STRVARS(CODEP), ISEQDB, NSEQDB, RESOLDB,
                                  PROTTYPDB);
    if (!failed()) list(false);
    // A file that holds no entry at all is no database: an error, not an
    // empty database that a search or a written copy would take for one.
    if (all && !failed() && ALLOC_ROUTINES::GETDIM1STRVARS(CODEP) == 0)
      IO_ROUTINES::WRTMSG(833, tag, {.S1 = velk::trimmed(fname)});
    // 2. The entries: counted, the residue store sized, then stored.
    if (!failed())
      READ_SEQUENCE_DB1(unit, unit2, fname, ISEQDB, NSEQDB, SEQDB, CODEP, RESOLDB, PROTTYPDB, MAXCHN, 1, NRESDB,
                        MRESDB, fasta, clean, minlen, maxlen, true);
    // No chain of the list is in the database (a misspelt list, or the
    // database named as its own list): the store would have no room, which
    // is an error rather than an empty store that a later write takes for
    // the database.  With the shortest length 0 the codes that were not
    // found stay as chains of no residues: no residue read is the same
    // empty store.
    if (!failed() && (ALLOC_ROUTINES::GETDIM1STRVARS(CODEP) == 0 || NRESDB <= 0))
      ALLOC_ROUTINES::alloc_failed(ALLOC_ROUTINES::ALLOC_BAD_BOUNDS, tag,
                                   std::string(ALLOC_ROUTINES::GETDIM1STRVARS(CODEP) == 0 ? "SEQDB (no chain"
                                                                                          : "SEQDB (no residue") +
                                       " read from " + std::string(velk::trimmed(fname)) +
                                       " with CHAINS_LIST " + std::string(velk::trimmed(chains_list)) + ")");
    if (failed()) {
      ALLOC_ROUTINES::SETDIM1STRVARS(CODEP, 0, tag);
      NRESDB = 0;
    }
    const int ncount = ALLOC_ROUTINES::GETDIM1STRVARS(CODEP);
    int longest = 0;
    for (int i = 1; i <= ncount; ++i) longest = std::max(longest, NSEQDB(i));
    ALLOC_ROUTINES::UPDATE_MRESDB(report, 0, MRESDB, NRESDB, SEQDB);
    if (!failed())
      READ_SEQUENCE_DB1(unit, unit2, fname, ISEQDB, NSEQDB, SEQDB, CODEP, RESOLDB, PROTTYPDB, MAXCHN, longest,
                        NRESDB, MRESDB, fasta, clean, minlen, maxlen, false);
    if (failed()) {
      ALLOC_ROUTINES::SETDIM1STRVARS(CODEP, 0, tag);
      NRESDB = 0;
    }
  } else {
    // Binary form: every chain, as stored.
    if (READ_SEQUENCE_DB2(unit, fname, ISEQDB, NSEQDB, SEQDB, CODEP, RESOLDB, PROTTYPDB, MAXCHN, NRESDB, MRESDB,
                          true)) {
      ALLOC_ROUTINES::UPDATE_MAXCHN(report, MAXCHN, ALLOC_ROUTINES::GETDIM1STRVARS(CODEP), ISEQDB, NSEQDB, RESOLDB,
                                    PROTTYPDB);
      ALLOC_ROUTINES::UPDATE_MRESDB(report, 0, MRESDB, NRESDB, SEQDB);
      READ_SEQUENCE_DB2(unit, fname, ISEQDB, NSEQDB, SEQDB, CODEP, RESOLDB, PROTTYPDB, MAXCHN, NRESDB, MRESDB, false);
    }
  }

  // 3. The summary.
  namespace units = velk::units;
  units::write_line(logunit, "");
  units::write_line(logunit, "SEQ_DATABASE_FILE         : " + std::string(velk::trimmed(fname)));
  units::write_line(logunit, "SEQ_DATABASE_FORMAT       : " + std::string(velk::trimmed(format)));
  units::write_line(logunit, "CHAINS_LIST               : " + std::string(velk::trimmed(chains_list)));
  units::write_line(logunit, "CLEAN_SEQUENCES           : " + velk::fmt_L(clean, 9));
  units::write_line(logunit, "MINMAX_DB_SEQ_LEN         : " + velk::fmt_I(minlen, 9) + velk::fmt_I(maxlen, 9));
  WRITE_SEQUENCE_DB_MODULE::WRITE_STORE_COUNTS(logunit, NSEQDB, ALLOC_ROUTINES::GETDIM1STRVARS(CODEP));
}

}  // namespace READ_SEQUENCE_DB_MODULE

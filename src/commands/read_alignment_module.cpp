// Reading alignments: PIR and FASTA files (RDPIR), a structure's residue
// sequence from its PDB atom file (RDSEQPDB), and the read_alignment command
// routine that completes an alignment after reading.
//
// PIR: ">P1;code", a header line of ten ":"-separated fields (kind, atom
// file, first residue, its chain, last residue, its chain, name, source,
// resolution, R-factor), sequence lines ending with "*"; a first sequence
// line "*" takes the sequence from the atom file.  "C;" and "R;" lines
// between entries are comments.  FASTA: ">code" and sequence lines up to an
// empty line, the next ">" line or a "C;" line.  Blanks inside sequence
// lines are skipped (NBRF files group residues by tens).
#include "commands/read_alignment_module.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "definitions/residues_common.h"
#include "commands/read_model_module.h"
#include "routines/alloc_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/compare_routines.h"
#include "routines/counted_messages.h"
#include "routines/io_routines.h"
#include "routines/pdbnam_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/units.h"

namespace READ_ALIGNMENT_MODULE {

namespace {

constexpr int kCodeScan = 16384;   // columns scanned for a code width
constexpr int kCodeLength = 40;
constexpr int kFieldLength = 80;
constexpr int kMaxSeg = 60;

inline std::size_t at(int i, int j, int ld) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(ld) * static_cast<std::size_t>(j - 1);
}

// A line cut to the columns read; a shorter one is left as it is (the
// scans below treat the end of a line as blanks, so padding it would only
// fill thousands of columns per line).
void cut(std::string& line, int n) {
  if (line.size() > static_cast<std::size_t>(n)) line.resize(static_cast<std::size_t>(n));
}

std::string left_adjusted(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The code of an entry line (">P1;code" or FASTA ">code ..."): PIR takes
// the rest of the line, blanks inside it kept; FASTA the text up to the
// first blank.  Left-adjusted, cut to 40 characters and trimmed.
std::string entry_code(std::string_view line, bool fasta) {
  std::string code;
  if (fasta) {
    const std::size_t e = line.find(' ', 1);
    code = left_adjusted(line.substr(1, e == std::string_view::npos ? std::string_view::npos : e - 1));
  } else {
    code = left_adjusted(line.substr(4));
  }
  return std::string(velk::trimmed(velk::fit(code, kCodeLength)));
}

// True when an entry of the file (read from its start on unit u, which is
// closed afterwards) has a code that the requested value names as a word,
// as the reader matches codes.
bool file_has_code(int u, std::string_view fname, std::string_view wanted, bool fasta) {
  bool compressed = false;
  int ios = 0;
  IO_ROUTINES::OPENF4(u, fname, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  if (ios != 0) return false;
  const std::string list[1] = {std::string(wanted)};
  bool found = false;
  velk::units::BlockLines lines(u);
  std::string_view line;
  while (!found && lines.next_starting('>', line) == 0)
    if (starts(line, fasta ? ">" : ">P1;")) found = STRING_ROUTINES::IFIND2WORD(entry_code(line, fasta), list, 1) > 0;
  velk::units::close(u);
  IO_ROUTINES::UNPREPFIL(fname, compressed);
  return found;
}

// The fields of a header line between ":" separators, each left-adjusted
// and cut to 80 characters.  There is no limit on their number.
std::vector<std::string> header_fields(std::string_view line) {
  std::vector<std::string> out;
  std::size_t b = 0;
  for (;;) {
    const std::size_t e = line.find(':', b);
    out.push_back(velk::fit(left_adjusted(line.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b)),
                            kFieldLength));
    if (e == std::string_view::npos) break;
    b = e + 1;
  }
  return out;
}

// A real of a header field; -1.0 when the field does not read as a number.
float header_real(std::string_view field) {
  float x = -1.0f;
  int ierr = 0;
  STRING_ROUTINES::STR_R(field, x, ierr);
  return ierr == 0 ? x : -1.0f;
}

// The values of a string variable as a span (element k of the system at k-1).
std::span<const std::string> values(const TYPES::STRVARS& v) {
  const int n = ALLOC_ROUTINES::GETDIM1STRVARS(v);
  if (n < 1 || !v.VAL.allocated()) return {};
  return {v.VAL.data(), static_cast<std::size_t>(std::min(n, v.VAL.extent()))};
}

// True when unit u is open on the file that fname names.
bool open_on(int u, std::string_view fname) {
  if (!velk::units::is_open(u)) return false;
  std::string plain, expanded;
  IO_ROUTINES::NOZFNAM(fname, plain);
  IO_ROUTINES::EXPAND(plain, expanded);
  return velk::units::name(u) == velk::trimmed(expanded);
}

// Opens an input file on unit (status OLD); false when it failed.
bool open_input(int unit, std::string_view fname, bool& compressed) {
  int ios = 0;
  IO_ROUTINES::OPENF4(unit, fname, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  return ios == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Residue sequence of an atom file

void RDSEQPDB(int unit, std::string_view fname, int limit, int& c, std::span<std::string> codes,
              std::span<std::string> resids, std::span<std::string> chains, std::span<const std::string> rng,
              std::span<const std::string> chnrng, bool LWATER, bool LHETATM, bool LHYDROGEN, int& status,
              bool counting) {
  c = 0;
  // 1. Open (a packed file is unpacked first).
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, fname, "OLD", "SEQUENTIAL", "FORMATTED", 1, 1, ios, compressed);
  if (ios > 0) {
    status = RDSEQ_NO_FILE;
    IO_ROUTINES::UNPREPFIL(fname, compressed);
    return;
  }
  // The unit is closed and the unpacked copy removed on every way out.
  auto done = [&](int st) {
    velk::units::close(unit);
    IO_ROUTINES::UNPREPFIL(fname, compressed);
    status = st;
  };

  // 2. The kind of each bound.
  const bool from_first = STRING_ROUTINES::STRGIN(rng[0], "FIRST");
  const bool to_last = STRING_ROUTINES::STRGIN(rng[1], "LAST");
  const bool to_end = STRING_ROUTINES::STRGIN(rng[1], "END");
  const char first_chain = velk::ch(chnrng[0], 1), last_chain = velk::ch(chnrng[1], 1);
  const int room = std::min<int>({limit, static_cast<int>(codes.size()), static_cast<int>(resids.size()),
                                  static_cast<int>(chains.size())});
  std::string lname = "%%%", lchain = "%", lid = "%%%%%";
  bool started = false;

  std::string line;
  for (;;) {
    // 3. One line, first 30 columns; the first model only.
    const int rc = velk::units::read_line(unit, line);
    if (rc < 0) break;
    if (rc > 0) {
      done(RDSEQ_READ_ERROR);
      return;
    }
    line = velk::fit(line, 30);
    if (starts(line, "ENDMDL")) break;

    // 4. Accepted atoms only (names normalised by the atom filter).
    std::string rec = line.substr(0, 6), res = line.substr(17, 3), alt = line.substr(16, 1),
                atm = line.substr(12, 4);
    if (!READ_MODEL_MODULE::PDBLIN(rec, res, alt, atm, LWATER, LHYDROGEN, LHETATM)) continue;
    const std::string chain = line.substr(21, 1), id = line.substr(22, 5);

    // 5. The start of the range.
    if (!started) {
      started = from_first ? (first_chain == '@' || first_chain == chain[0])
                           : ATOM_RESIDUE_ROUTINES::RESEQV3(id, chain, rng[0], chnrng[0]);
      if (!started) continue;
    }

    // 6. A new residue, or the end of the range.
    if (res == lname && chain == lchain && id == lid) continue;
    bool stop = false;
    if (to_end) {
      stop = false;
    } else if (to_last) {
      stop = lchain != "%" && chain != lchain && (last_chain == '@' || lchain[0] == last_chain);
    } else {
      stop = ATOM_RESIDUE_ROUTINES::RESEQV3(lid, lchain, rng[1], chnrng[1]);
    }
    if (stop) break;

    // 7. Take the residue.
    ++c;
    if (!counting) {
      if (c > room) {
        IO_ROUTINES::WRTMSG(223, "rdseqpdb", {.I1 = c, .I2 = room, .S1 = "MAXRES"});
        done(RDSEQ_TOO_MANY);
        IO_ROUTINES::RECOVER(1);
        return;
      }
      const std::size_t k = static_cast<std::size_t>(c - 1);
      velk::assign_field(codes[k], ATOM_RESIDUE_ROUTINES::STR2CHR(res));
      velk::assign_field(resids[k], id);
      velk::assign_field(chains[k], chain);
    }
    lname = res;
    lchain = chain;
    lid = id;
  }
  // 8-9. Normal end.
  done(RDSEQ_OK);
}

// ---------------------------------------------------------------------------
// PIR and FASTA files

void RDPIR(int unit, int atmunit, std::string_view fname, int MAXSEQ, int MAXRES, std::span<int> IALN,
           std::span<std::string> CALN, int& NSEQ, int& NALN, TYPES::STRVARS& codes, std::span<std::string> PROTTYP,
           TYPES::STRVARS& atmcodes, std::span<std::string> NAME, std::span<std::string> SOURCE,
           std::span<std::string> RANGE, std::span<std::string> ALNCHN, std::span<float> RESOL,
           std::span<float> RFACTR, std::span<std::string> COMMENT, int& NCOMMENT, int MCOMMENT,
           std::span<bool> CODEIN, std::string_view ALNRDWHAT, std::string_view dirs, bool LWATER, bool LHETATM,
           bool LHYDROGEN, bool reopen, bool close, int& ieof, bool append, bool fasta, bool counting, int* IERR) {
  constexpr std::string_view tag = "rdpir";
  if (IERR) *IERR = 0;
  // Entries can be stored up to MAXSEQ and as far as the caller's tables go.
  const int maxseq = std::min<int>({MAXSEQ, static_cast<int>(CODEIN.size()), static_cast<int>(PROTTYP.size()),
                                    MAXRES > 0 ? static_cast<int>(IALN.size()) / MAXRES : 0});

  // 1. Start values and the kind of request.
  if (!append) {
    NSEQ = 0;
    NALN = 0;
    NCOMMENT = 0;
  }
  ieof = 0;
  const int nseq0 = NSEQ;
  const std::span<const std::string> requested0 = values(codes);
  const bool one = static_cast<int>(requested0.size()) > nseq0 && velk::trimmed(requested0[nseq0]) == "@oNe@";
  bool all = false;
  for (std::size_t i = static_cast<std::size_t>(nseq0); i < requested0.size(); ++i)
    all = all || STRING_ROUTINES::STRGIN(requested0[i], "all");
  for (int k = NSEQ + 1; k <= maxseq; ++k) CODEIN[static_cast<std::size_t>(k - 1)] = false;

  // A failed read: the unit is closed and the caller told.
  auto give_up = [&]() {
    velk::units::close(unit);
    if (IERR) *IERR = 1;
  };
  // A PIR entry without its header line or its closing "*" (the file ends,
  // cannot be read, or the next entry begins): the entry is not counted,
  // so that no empty or half-read entry stays in the alignment.
  auto cut_short = [&](std::string_view code, bool counted) {
    if (counted) --NSEQ;
    IO_ROUTINES::WRTMSG(776, tag, {.S1 = code, .S2 = velk::trimmed(fname)});
    if (one || all) ALLOC_ROUTINES::SETDIM1STRVARS(codes, NSEQ, tag);
    give_up();
  };

  // 2. The unit: open anew, or go on where an earlier call stopped (a FASTA
  // read stopped after the next entry's ">" line).  A unit open on another
  // file is opened anew.
  const bool opened = reopen || !open_on(unit, fname);
  if (opened) {
    velk::units::close(unit);
    int ios = 0;
    bool compressed = false;
    IO_ROUTINES::OPENF4(unit, fname, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
    if (ios != 0) {
      give_up();
      return;
    }
    // The unpacked copy is not needed once the stream is open.
    IO_ROUTINES::UNPREPFIL(fname, compressed);
    // Without a record length: a sequence line is read whole.
    velk::units::set_record_length(unit, 0);
  } else if (fasta) {
    velk::units::backspace(unit);
  }

  // Lines are taken whole (the unit has no record length): a sequence line
  // holds a whole chain in many FASTA files, and the fields that have a
  // width are cut where they are taken apart.
  auto read = [&](std::string& l) { return velk::units::read_line(unit, l); };
  // Position of an entry of this code: the first requested value holding
  // it as a word; with "all" or "@oNe@" otherwise the next free one.
  // When every entry is taken, the places this call has filled hold codes
  // of the file, not requests: they are passed over, so that a code holding
  // a blank ("a b") cannot take in another entry's code ("a") as a word and
  // that entry replace it.
  auto position = [&](std::string_view code) {
    const std::span<const std::string> v = values(codes);
    const int from = (one || all) ? std::max(NSEQ, nseq0) : nseq0;
    int i = 0;
    if (static_cast<int>(v.size()) > from)
      i = STRING_ROUTINES::IFIND2WORD(code, v.subspan(static_cast<std::size_t>(from)),
                                      static_cast<int>(v.size()) - from);
    if (i > 0) return from + i;
    return (one || all) ? NSEQ + 1 : 0;
  };
  // The atom file of an entry.
  auto atom_file = [&](std::string_view atm) {
    std::string full;
    int notfound = 0;
    bool compressed = false;
    IO_ROUTINES::PDBNAM(dirs, velk::trimmed(atm), full, notfound, compressed, 1, 0);
    return std::string(velk::trimmed(full));
  };

  std::string line;
  bool pending = false;  // FASTA: line holds the next entry's ">" line
  int entry_no = 0;      // entries of the file met by this call
  std::unordered_map<std::string, int> stored_codes;  // code -> its first entry
  for (;;) {
    // 3. Look for an entry.
    if (!pending) {
      const int rc = read(line);
      if (rc < 0) {
        ieof = 1;
        // A file that holds no entry at all is not an alignment: an
        // error, not an empty alignment.
        if (opened && entry_no == 0) {
          IO_ROUTINES::WRTMSG(827, tag, {.S1 = velk::trimmed(fname)});
          give_up();
          return;
        }
        break;
      }
      if (rc > 0) {
        if (fasta) break;
        IO_ROUTINES::WRTMSG(270, tag, {.S1 = velk::trimmed(fname)});
        give_up();
        return;
      }
      if (starts(line, "C;") || starts(line, "R;")) {
        if (NCOMMENT < MCOMMENT)
          ++NCOMMENT;
        else
          IO_ROUTINES::WRTMSG(223, tag, {.I1 = NCOMMENT, .I2 = MCOMMENT, .S1 = "MCOMMENT"});
        if (NCOMMENT >= 1 && NCOMMENT <= static_cast<int>(COMMENT.size()))
          velk::assign_field(COMMENT[static_cast<std::size_t>(NCOMMENT - 1)], velk::fit(line, 80));
        continue;
      }
      if (!starts(line, fasta ? ">" : ">P1;")) continue;
    }
    pending = false;

    // 4. The entry line: its code and its place.
    const std::string code = entry_code(line, fasta);
    ++entry_no;
    // A second entry of a code this call has read already: when every
    // entry is read ("all", "@oNe@") it stands beside the first one, at the
    // next free place; when codes are requested it takes the first one's
    // place, which is counted once.  Either way the file is not what its
    // author meant, so it is said, with both entries' places in the file.
    const auto seen = stored_codes.find(code);
    const bool again = seen != stored_codes.end();
    int k = again && (one || all) ? NSEQ + 1 : position(code);
    if (k > maxseq && !counting) {
      IO_ROUTINES::WRTMSG(223, tag, {.I1 = k, .I2 = MAXSEQ, .S1 = "MAXSEQ"});
      k = 0;  // never stored beyond the tables
    }
    if (k == 0) continue;
    const bool replaces = again && !(one || all);
    const std::size_t e = static_cast<std::size_t>(k - 1);
    auto clear_column = [&]() { COMPARE_ROUTINES::clear_cells(IALN, CALN, at(1, k, MAXRES), at(1, k + 1, MAXRES)); };

    // The header (PIR) or the FASTA defaults.
    std::string kind = "sequence", atm, r1, c1, r2, c2;
    if (!fasta) {
      if (read(line) != 0 || starts(line, ">P1;")) {
        cut_short(code, false);
        return;
      }
      std::vector<std::string> f = header_fields(line);
      const int nf = static_cast<int>(f.size());
      // Reported once, by the pass that stores the header.
      if (nf < 10 && !counting) IO_ROUTINES::WRTMSG(376, tag, {.I1 = nf, .I2 = 10, .S1 = velk::trimmed(line)});
      if (nf > 10 && !counting) IO_ROUTINES::WRTMSG(377, tag, {.I1 = nf, .I2 = 10, .S1 = velk::trimmed(line)});
      f.resize(std::max<std::size_t>(f.size(), 10), std::string(kFieldLength, ' '));
      kind = f[0];
      atm = f[1];
      r1 = velk::fit(f[2], 5);
      c1 = velk::fit(f[3], 1);
      r2 = velk::fit(f[4], 5);
      c2 = velk::fit(f[5], 1);
      if (!counting) {
        velk::assign_field(PROTTYP[e], kind);
        ALLOC_ROUTINES::SET1STRVARS(atmcodes, k, velk::trimmed(atm), tag);
        velk::assign_field(RANGE[2 * e], r1);
        velk::assign_field(ALNCHN[2 * e], c1);
        velk::assign_field(RANGE[2 * e + 1], r2);
        velk::assign_field(ALNCHN[2 * e + 1], c2);
        velk::assign_field(NAME[e], f[6]);
        velk::assign_field(SOURCE[e], f[7]);
        clear_column();
        RESOL[e] = header_real(f[8]);
        RFACTR[e] = header_real(f[9]);
      }
      // The kinds that reading accepts.
      if (STRING_ROUTINES::INDEXW(ALNRDWHAT, velk::trimmed(kind)) == 0 &&
          ALNRDWHAT.find('@') == std::string_view::npos)
        continue;
      if (!counting && STRING_ROUTINES::STRGIN(kind, "structure") && velk::len_trim(atm) == 0)
        IO_ROUTINES::WRTMSG(372, tag, {.S1 = velk::fit(code, kCodeLength), .S2 = velk::trimmed(line)});
    } else if (!counting) {
      velk::assign_field(PROTTYP[e], "sequence");
      ALLOC_ROUTINES::SET1STRVARS(atmcodes, k, "", tag);
      for (int b = 0; b < 2; ++b) {
        velk::assign_field(RANGE[2 * e + b], "");
        velk::assign_field(ALNCHN[2 * e + b], "");
      }
      velk::assign_field(NAME[e], "");
      velk::assign_field(SOURCE[e], "");
      clear_column();
      RESOL[e] = -1.0f;
      RFACTR[e] = -1.0f;
    }
    // 5. The code, and the count.
    if (again && !counting)
      IO_ROUTINES::WRTMSG(replaces ? 796 : 785, tag, {.I1 = seen->second, .I2 = entry_no, .S1 = code});
    // A blank splits a code into words wherever codes are requested or
    // looked up: said once, where the entry is read.
    if (!counting && code.find(' ') != std::string::npos) IO_ROUTINES::WRTMSG(874, tag, {.I1 = entry_no, .S1 = code});
    if (!again) stored_codes.emplace(code, entry_no);
    if (!counting) ALLOC_ROUTINES::SET1STRVARS(codes, k, code, tag);
    if (!replaces) ++NSEQ;
    int length = 0, nres = 0;

    // 6. Sequence lines.
    bool at_end = false;       // the end of the file ended the entry
    bool next_entry = false;   // a ">" line ended the entry (FASTA)
    bool from_atoms = false;   // the sequence came from the atom file
    for (;;) {
      const int rc = read(line);
      if (!fasta && (rc != 0 || starts(line, ">P1;"))) {
        cut_short(code, !replaces);
        return;
      }
      if (rc != 0) {
        at_end = true;
        if (rc < 0) ieof = 1;
        break;
      }
      if (fasta && (velk::len_trim(line) == 0 || starts(line, ">") || starts(line, "C;"))) {
        next_entry = starts(line, ">");
        break;
      }
      if (starts(line, "*") && nres == 0) {
        // The sequence of the atom file, from the entry's range.
        from_atoms = true;
        const std::string full = atom_file(atm);
        const std::string rng[2] = {r1, r2}, chn[2] = {c1, c2};
        const int before = IO_ROUTINES::control_value(8, 1);
        int n = 0, st = 0;
        if (counting) {
          RDSEQPDB(atmunit, full, 0, n, {}, {}, {}, rng, chn, LWATER, LHETATM, LHYDROGEN, st, true);
        } else {
          std::vector<std::string> ids(static_cast<std::size_t>(MAXRES), std::string(5, ' '));
          std::vector<std::string> chs(static_cast<std::size_t>(MAXRES), std::string(1, ' '));
          RDSEQPDB(atmunit, full, MAXRES, n, CALN.subspan(at(1, k, MAXRES), static_cast<std::size_t>(MAXRES)), ids,
                   chs, rng, chn, LWATER, LHETATM, LHYDROGEN, st, false);
        }
        if (IO_ROUTINES::control_value(8, 1) > before) {
          give_up();
          return;
        }
        if (st > 0) IO_ROUTINES::WRTMSG(378, tag, {.I1 = st});
        if (!counting) n = std::min(n, MAXRES);
        NALN = std::max(NALN, n);
        if (!counting) {
          for (int i = 1; i <= n; ++i) IALN[at(i, k, MAXRES)] = i;
          CODEIN[e] = true;
        }
        break;
      }
      int last = velk::len_trim(line);
      const bool star = last > 0 && line[static_cast<std::size_t>(last - 1)] == '*';
      if (star) --last;
      for (int i = 0; i < last; ++i) {
        const char ch = line[static_cast<std::size_t>(i)];
        if (ch == ' ') continue;
        ++length;
        if (!counting) {
          if (length > MAXRES) {
            IO_ROUTINES::WRTMSG(223, tag, {.I1 = length, .I2 = MAXRES, .S1 = "MAXRES"});
            give_up();
            IO_ROUTINES::RECOVER(1);
            return;
          }
          velk::assign_field(CALN[at(length, k, MAXRES)], std::string(1, ch));
        }
        if (!ATOM_RESIDUE_ROUTINES::NOTAA1(std::string(1, ch))) {
          ++nres;
          if (!counting) IALN[at(length, k, MAXRES)] = nres;
        }
      }
      if (!fasta && star) {
        // 6a. A structure entry whose range is not fully given is placed in
        // its atom file.
        if (nres >= 1 && kind.find("structure") != std::string::npos) {
          std::string f1 = velk::fit(left_adjusted(r1), 5), fc1 = c1;
          bool complete = false;
          if (velk::len_trim(f1) == 0 || f1[0] == '.') {
            f1 = velk::fit("FIRST", 5);
            complete = true;
          }
          if (fc1 == ".") {
            fc1 = "@";
            complete = true;
          }
          const std::string l2 = left_adjusted(r2);
          if (l2.empty() || l2[0] == '.' || c2 == "." || c2 == " ") complete = true;
          if (complete) {
            const std::string full = atom_file(atm);
            const std::string rng[2] = {f1, velk::fit("END", 5)}, chn[2] = {fc1, "@"};
            int nfile = 0, st = 0;
            RDSEQPDB(atmunit, full, 0, nfile, {}, {}, {}, rng, chn, LWATER, LHETATM, LHYDROGEN, st, true);
            if (counting) {
              length = std::max(length, nfile);
              NALN = std::max(NALN, length);
            } else {
              std::vector<std::string> cod(static_cast<std::size_t>(nfile), " "),
                  ids(static_cast<std::size_t>(nfile), "     "), chs(static_cast<std::size_t>(nfile), " ");
              RDSEQPDB(atmunit, full, nfile, nfile, cod, ids, chs, rng, chn, LWATER, LHETATM, LHYDROGEN, st, false);
              std::string s;
              for (int p = 1; p <= length; ++p)
                if (IALN[at(p, k, MAXRES)] > 0) s += velk::ch(CALN[at(p, k, MAXRES)], 1);
              const int m = static_cast<int>(s.size());
              int found = 0;
              for (int j = 1; j + m - 1 <= nfile && found == 0; ++j) {
                bool same = true;
                for (int q = 0; q < m && same; ++q) same = velk::ch(cod[static_cast<std::size_t>(j - 1 + q)], 1) == s[static_cast<std::size_t>(q)];
                if (same) found = j;
              }
              if (found > 0) {
                const std::size_t a = static_cast<std::size_t>(found - 1), b = a + static_cast<std::size_t>(m - 1);
                velk::assign_field(RANGE[2 * e], ids[a]);
                velk::assign_field(RANGE[2 * e + 1], ids[b]);
                velk::assign_field(ALNCHN[2 * e], chs[a]);
                velk::assign_field(ALNCHN[2 * e + 1], chs[b]);
              } else {
                IO_ROUTINES::WRTMSG(648, tag, {.I1 = k, .S1 = full});
              }
            }
          }
        }
        break;
      }
    }
    if (from_atoms) continue;  // the rest of the entry is passed over

    // 7. End of the entry.
    NALN = std::max(NALN, length);
    if (!counting) CODEIN[e] = true;
    if (at_end || one || (!all && ALLOC_ROUTINES::GETDIM1STRVARS(codes) == NSEQ)) break;
    pending = fasta && next_entry;
  }

  // 9. Finish.
  if (close) velk::units::close(unit);
  if (one || all) ALLOC_ROUTINES::SETDIM1STRVARS(codes, NSEQ, tag);
}

// ---------------------------------------------------------------------------
// PAP and INSIGHT files
//
// Blocks of lines "code characters"; the code field is the file's first W
// columns (the code width), the characters of a block follow it.  INSIGHT
// closes the code field with ":" and one blank.  Lines beginning "#" or ";"
// (the gap listing written after a PAP file too, whose lines begin " #") and
// annotation lines beginning " _" are not sequence lines.

bool SEQLIN(std::string_view line) {
  const std::size_t b = line.find_first_not_of(' ');
  if (b != std::string_view::npos && line[b] == '#') return false;
  if (!line.empty() && line[0] == ';') return false;
  return !starts(line, " _");
}

int LENCOD2(int unit, std::string_view fname) {
  constexpr std::string_view tag = "lencod2";
  bool compressed = false;
  if (!open_input(unit, fname, compressed)) return 0;
  std::string line;
  int rc = 0;
  while ((rc = velk::units::read_line(unit, line)) == 0) {
    cut(line, kCodeScan);
    STRING_ROUTINES::SUBSTAB(line);
    if (SEQLIN(line) && velk::len_trim(line) > 0) break;
  }
  velk::units::close(unit);
  IO_ROUTINES::UNPREPFIL(fname, compressed);
  if (rc != 0) {
    IO_ROUTINES::WRTMSG(381, tag, {.S1 = velk::trimmed(fname)});
    return 0;
  }
  // Blanks, the first word, the blanks after it: the columns passed.
  std::size_t i = line.find_first_not_of(' ');
  i = line.find(' ', i);
  if (i != std::string::npos) i = line.find_first_not_of(' ', i);
  if (i == std::string::npos) {
    IO_ROUTINES::WRTMSG(380, tag, {.S1 = velk::trimmed(line)});
    return 0;
  }
  return static_cast<int>(i);
}

int LENCOD(int unit, std::string_view fname) {
  constexpr std::string_view tag = "lencod";
  bool compressed = false;
  if (!open_input(unit, fname, compressed)) return 0;
  std::string line;
  const int rc = velk::units::read_line(unit, line);
  velk::units::close(unit);
  IO_ROUTINES::UNPREPFIL(fname, compressed);
  if (rc != 0) {
    IO_ROUTINES::WRTMSG(383, tag, {.S1 = velk::trimmed(fname)});
    return 0;
  }
  cut(line, kCodeScan);
  const std::size_t c = line.find(':');
  if (c == std::string::npos) {
    IO_ROUTINES::WRTMSG(382, tag, {.S1 = velk::trimmed(fname)});
    return 1;
  }
  return static_cast<int>(c) + 2;
}

void RDPAP(int unit, std::string_view fname, int MAXSEQ, int MAXRES, std::span<int> IALN, std::span<std::string> CALN,
           int& NSEQ, int& NALN, TYPES::STRVARS& codes, std::span<bool> CODEIN, bool insight, bool append,
           bool counting) {
  constexpr std::string_view tag = "rdpap";
  constexpr int kMaxCode = 11;
  // Entries can be stored up to MAXSEQ and as far as the caller's tables go.
  const int maxseq = std::min<int>(
      {MAXSEQ, static_cast<int>(CODEIN.size()), MAXRES > 0 ? static_cast<int>(IALN.size()) / MAXRES : 0,
       MAXRES > 0 ? static_cast<int>(CALN.size()) / MAXRES : 0});

  // 1. Start values.  A new entry's column is cleared (gaps, no residue)
  // when the entry is first filled, and the entries up to the last one
  // filled that no line reached at the end, as the PIR reader does: the
  // tables are as large as the room asked for, and clearing every entry
  // the room holds made the room's size, not the file's, the cost of a read.
  if (!append) {
    NSEQ = 0;
    NALN = 0;
  }
  const int nseq0 = NSEQ, naln0 = NALN;
  std::vector<int> counter(static_cast<std::size_t>(std::max(maxseq, 0)) + 1, 0);
  if (!counting && maxseq > nseq0) std::fill(CODEIN.begin() + nseq0, CODEIN.begin() + maxseq, false);
  auto clear_entry = [&](int e) { COMPARE_ROUTINES::clear_cells(IALN, CALN, at(1, e, MAXRES), at(1, e + 1, MAXRES)); };

  // 2. The code width; without one nothing can be read.
  const int W = insight ? LENCOD(unit, fname) : LENCOD2(unit, fname);
  if (W < 1) return;
  if (W > kMaxCode) IO_ROUTINES::WRTMSG(223, tag, {.I1 = W, .I2 = kMaxCode, .S1 = "LEN(CODE)"});

  // 3. "all", and the file.
  // The requested codes as they stand while reading (a counting pass keeps
  // the codes it meets here only).
  std::vector<std::string> req;
  {
    const std::span<const std::string> v = values(codes);
    if (static_cast<int>(v.size()) > nseq0) req.assign(v.begin() + nseq0, v.end());
  }
  bool all = false;
  for (const std::string& r : req) all = all || STRING_ROUTINES::STRGIN(r, "all");
  bool compressed = false;
  if (!open_input(unit, fname, compressed)) return;
  IO_ROUTINES::UNPREPFIL(fname, compressed);
  // Without a record length: a block's lines are read whole.
  velk::units::set_record_length(unit, 0);

  // 4-6. Blocks of lines; each line goes to the entry of its code.  A code
  // that no requested value holds starts a new entry after the highest one
  // filled (with "all"), so that no entry is overwritten by another's line.
  int pos = 0;         // positions of the file's blocks so far
  int first = 0;       // first position of the current block
  int w = 0;           // width of the current block
  bool inblock = false;
  int top = nseq0;     // highest entry filled
  std::string line;
  for (;;) {
    const int rc = velk::units::read_line(unit, line);
    if (rc < 0) break;
    if (rc > 0) {
      IO_ROUTINES::WRTMSG(270, tag, {.S1 = velk::trimmed(fname)});
      velk::units::close(unit);
      return;
    }
    STRING_ROUTINES::SUBSTAB(line);
    std::string code = velk::fit(left_adjusted(line.substr(0, static_cast<std::size_t>(W))), kMaxCode);
    if (insight) {
      // The field ends with its ":": the code is what stands before it.
      std::string_view t = velk::trimmed(code);
      if (!t.empty() && t.back() == ':') t.remove_suffix(1);
      code = velk::fit(velk::trimmed(t), kMaxCode);
    }
    if (!SEQLIN(line) || velk::len_trim(code) == 0) {
      inblock = false;
      continue;
    }
    if (!inblock) {
      inblock = true;
      w = std::max(0, velk::len_trim(line) - W);
      first = pos + 1;
      pos += w;
      if (!counting && pos > MAXRES) {
        IO_ROUTINES::WRTMSG(223, tag, {.I1 = pos, .I2 = MAXRES, .S1 = "MAXRES"});
        IO_ROUTINES::RECOVER(1);
        velk::units::close(unit);
        return;
      }
    }
    // The entry of the line.
    int e = nseq0 + STRING_ROUTINES::IFIND2WORD(velk::trimmed(code), req, static_cast<int>(req.size()));
    if (e == nseq0) e = all ? top + 1 : 0;
    if (e == 0) continue;
    if (e > maxseq && !counting) {
      IO_ROUTINES::WRTMSG(223, tag, {.I1 = e, .I2 = MAXSEQ, .S1 = "MAXSEQ"});
      continue;
    }
    top = std::max(top, e);
    if (req.size() < static_cast<std::size_t>(e - nseq0)) req.resize(static_cast<std::size_t>(e - nseq0));
    req[static_cast<std::size_t>(e - nseq0 - 1)] = velk::trimmed(code);
    if (counting) continue;
    ALLOC_ROUTINES::SET1STRVARS(codes, e, velk::trimmed(code), tag);
    if (!CODEIN[static_cast<std::size_t>(e - 1)]) clear_entry(e);
    CODEIN[static_cast<std::size_t>(e - 1)] = true;
    for (int j = 1; j <= w; ++j) {
      const int p = first + j - 1;
      // A line shorter than the block's first gives blanks.
      const std::size_t at_col = static_cast<std::size_t>(W + j - 1);
      const std::string c(1, at_col < line.size() ? line[at_col] : ' ');
      CALN[at(p, e, MAXRES)] = c;
      if (!ATOM_RESIDUE_ROUTINES::NOTAA1(c)) IALN[at(p, e, MAXRES)] = ++counter[static_cast<std::size_t>(e)];
    }
  }

  // 7. The counts: entries up to the highest one filled, positions of the
  // file from position 1 on (appended entries stand beside the earlier ones).
  velk::units::close(unit);
  if (!counting)
    for (int e = nseq0 + 1; e <= top; ++e)
      if (!CODEIN[static_cast<std::size_t>(e - 1)]) clear_entry(e);
  if (all && !counting) ALLOC_ROUTINES::SETDIM1STRVARS(codes, top, tag);
  NSEQ = top;
  NALN = std::max(append ? naln0 : 0, pos);
}

// ---------------------------------------------------------------------------
// The command routine

void READ_ALIGNMENT(int unit, int atmunit, std::string_view fname, int& NSEQ, TYPES::STRVARS& codes, int MAXRES,
                    int MAXSEQ, std::span<int> IALN, int& NALN, std::span<std::string> CALN, bool rmgaps,
                    std::string_view format, std::span<int> NRESN, std::span<int> IRESTYPN, std::span<int> INVALN,
                    std::span<std::string> CCALN, std::span<std::string> PROTTYP, TYPES::STRVARS& atmcodes,
                    std::span<std::string> NAME, std::span<std::string> SOURCE, std::span<std::string> RANGE,
                    std::span<std::string> ALNCHN, std::span<float> RESOL, std::span<float> RFACTR,
                    std::span<std::string> COMMENT, int& NCOMMENT, int MCOMMENT, std::span<bool> CODEIN,
                    std::string_view ALNRDWHAT, std::span<std::string> SEGIDN, std::span<int> IRESS1N,
                    std::span<int> IRESS2N, std::span<int> NSEGMN, std::string_view dirs, bool LWATER, bool LHETATM,
                    bool LHYDROGEN, bool append, bool reopen, bool close, int& ieof, bool counting) {
  constexpr std::string_view tag = "read_alignment";
  // 1. Where the new entries begin.
  const int first = append ? NSEQ + 1 : 1;

  // 2. The reader of the format.
  int ierr = 0;
  bool pap = false;
  const int status_before = IO_ROUTINES::control_value(8, 1);
  // A PIR or FASTA file still open from an earlier read is read on from
  // where that read stopped.
  const bool fasta = STRING_ROUTINES::STRGIN(format, "FASTA");
  const bool reading_on = !reopen && open_on(unit, fname);
  if (STRING_ROUTINES::STRGIN(format, "PIR") || fasta) {
    RDPIR(unit, atmunit, fname, MAXSEQ, MAXRES, IALN, CALN, NSEQ, NALN, codes, PROTTYP, atmcodes, NAME, SOURCE, RANGE,
          ALNCHN, RESOL, RFACTR, COMMENT, NCOMMENT, MCOMMENT, CODEIN, ALNRDWHAT, dirs, LWATER, LHETATM, LHYDROGEN,
          reopen, close, ieof, append, fasta, counting, &ierr);
  } else if (STRING_ROUTINES::STRGIN(format, "PAP") || STRING_ROUTINES::STRGIN(format, "INSIGHT")) {
    pap = true;
    RDPAP(unit, fname, MAXSEQ, MAXRES, IALN, CALN, NSEQ, NALN, codes, CODEIN,
          STRING_ROUTINES::STRGIN(format, "INSIGHT"), append, counting);
  } else {
    return;
  }

  // 3. A read that failed or raised an error is not completed.
  if (ierr > 0 || IO_ROUTINES::control_value(8, 1) > status_before) return;
  // 4. The sizing pass ends here.
  if (counting) return;

  // 5. PAP and INSIGHT files carry no header data: every entry gets the
  // defaults.
  if (pap) {
    const int n = std::min({NSEQ, static_cast<int>(PROTTYP.size()), static_cast<int>(CODEIN.size())});
    COMPARE_ROUTINES::DEFALN(true, "structureX", n, values(codes), PROTTYP, atmcodes, NAME, SOURCE, RANGE, ALNCHN,
                             RESOL, RFACTR);
  }

  const int maxseq = std::min<int>(MAXSEQ, static_cast<int>(CODEIN.size()));
  auto copy_entry = [&](int from, int to) {
    const std::size_t f = static_cast<std::size_t>(from - 1), t = static_cast<std::size_t>(to - 1);
    for (int i = 1; i <= MAXRES; ++i) {
      IALN[at(i, to, MAXRES)] = IALN[at(i, from, MAXRES)];
      velk::assign_field(CALN[at(i, to, MAXRES)], CALN[at(i, from, MAXRES)]);
    }
    velk::assign_field(PROTTYP[t], PROTTYP[f]);
    ALLOC_ROUTINES::SET1STRVARS(atmcodes, to, ALLOC_ROUTINES::GET1STRVARS(atmcodes, from), tag);
    velk::assign_field(NAME[t], NAME[f]);
    velk::assign_field(SOURCE[t], SOURCE[f]);
    RESOL[t] = RESOL[f];
    RFACTR[t] = RFACTR[f];
    for (int b = 0; b < 2; ++b) {
      velk::assign_field(RANGE[2 * t + b], RANGE[2 * f + b]);
      velk::assign_field(ALNCHN[2 * t + b], ALNCHN[2 * f + b]);
    }
    CODEIN[t] = CODEIN[f];
  };

  // 6. Requested entries the reader did not fill: a repeated code copies
  // the earlier entry; a code the file lacks (or a blank one) is reported
  // and dropped, so that no entry keeps the columns of an earlier alignment.
  const int nreq = std::min(ALLOC_ROUTINES::GETDIM1STRVARS(codes), maxseq);
  std::vector<char> drop(static_cast<std::size_t>(std::max(nreq, 0)) + 1, false);
  for (int i = first; i <= nreq; ++i) {
    if (CODEIN[static_cast<std::size_t>(i - 1)]) continue;
    const std::string code = ALLOC_ROUTINES::GET1STRVARS(codes, i);
    const int j = STRING_ROUTINES::IFIND2WORD(code, values(codes), nreq);
    if (j == 0) {
      IO_ROUTINES::WRTMSG(373, tag, {.I1 = i, .S1 = velk::trimmed(code)});
      drop[static_cast<std::size_t>(i)] = true;
    } else if (j >= i || !CODEIN[static_cast<std::size_t>(j - 1)]) {
      // A read that went on from an earlier one saw only the rest of the
      // file: a code before that place is said to be there, not missing.
      const bool before = reading_on && !pap && file_has_code(atmunit, fname, code, fasta);
      IO_ROUTINES::WRTMSG(before ? 872 : 940, tag, {.S1 = velk::trimmed(code), .S2 = velk::trimmed(fname)});
      drop[static_cast<std::size_t>(i)] = true;
    } else {
      copy_entry(j, i);
      CODEIN[static_cast<std::size_t>(i - 1)] = true;
    }
  }
  int kept = first - 1;
  for (int i = first; i <= nreq; ++i) {
    if (drop[static_cast<std::size_t>(i)]) continue;
    ++kept;
    if (kept != i) {
      copy_entry(i, kept);
      ALLOC_ROUTINES::SET1STRVARS(codes, kept, ALLOC_ROUTINES::GET1STRVARS(codes, i), tag);
    }
  }
  if (kept < nreq) {
    ALLOC_ROUTINES::SETDIM1STRVARS(codes, kept, tag);
    if (ALLOC_ROUTINES::GETDIM1STRVARS(atmcodes) > kept) ALLOC_ROUTINES::SETDIM1STRVARS(atmcodes, kept, tag);
  }

  // 7. The entry count.
  NSEQ = std::min(ALLOC_ROUTINES::GETDIM1STRVARS(codes), maxseq);

  // 8. Segments of the new entries.
  if (first <= NSEQ) {
    const std::size_t f = static_cast<std::size_t>(first - 1);
    COMPARE_ROUTINES::DEFSEG(CALN.subspan(f * static_cast<std::size_t>(MAXRES)), ALNCHN.subspan(2 * f),
                             IRESS1N.subspan(f * kMaxSeg), IRESS2N.subspan(f * kMaxSeg), kMaxSeg, NSEQ - first + 1,
                             NSEGMN.subspan(f), SEGIDN.subspan(f * kMaxSeg), MAXRES,
                             IALN.subspan(f * static_cast<std::size_t>(MAXRES)), NALN);
  }
  // 9-11. Breaks become gaps, gap-only positions go, residue tables.
  COMPARE_ROUTINES::CLEAN_BREAKS(CALN, MAXRES, NSEQ, NALN);
  if (rmgaps) COMPARE_ROUTINES::RMEMPTY(IALN, CALN, MAXRES, NSEQ, NALN);
  COMPARE_ROUTINES::NINVTYP(IALN, CALN, MAXRES, INVALN, IRESTYPN, CCALN, NALN, NSEQ, NRESN);

  // 12. Every residue character must name a standard residue type.  A file
  // read in the wrong format can give such a warning for most of its
  // characters: each is written once per command, then counted (815).
  for (int i = 1; i <= NSEQ; ++i) {
    if (velk::eq_trim(ALLOC_ROUTINES::GET1STRVARS(codes, i), "_fix_pos")) continue;
    for (int k = 1; k <= NALN; ++k) {
      const std::string& c = CALN[at(k, i, MAXRES)];
      const int t = ATOM_RESIDUE_ROUTINES::ICHR2INT(c);
      if (t > 20 && !velk::eq_trim(c, RESIDUES_COMMON::GAP1))
        IO_ROUTINES::WRTMSG_COUNTED(374, tag, {.I1 = k, .I2 = i, .S1 = c});
      else if (t <= 0)
        IO_ROUTINES::WRTMSG_COUNTED(375, tag, {.I1 = k, .I2 = i, .S1 = c});
    }
  }
}

}  // namespace READ_ALIGNMENT_MODULE

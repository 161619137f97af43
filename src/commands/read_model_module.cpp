// Reading model coordinate files: PDB atom records (first model only, with a
// residue range, segments at TER records and the entry data of the header),
// CHARMM card files and UHBD files.
#include "commands/read_model_module.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "commands/model_file_open.h"
#include "routines/atom_residue_routines.h"
#include "routines/algebra_routines.h"
#include "definitions/residues_common.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace READ_MODEL_MODULE {


namespace {

// Columns i..j (1-based) of a record already padded to at least j columns.
std::string_view field(std::string_view line, int i, int j) {
  return line.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - i + 1));
}

// A fixed-width real read as Fw.d: blanks are ignored, a blank field is 0,
// and a field without a decimal point has d implied decimals.
bool read_fixed_real(std::string_view f, int d, float& x) {
  // The characters without blanks go to the number reader, whose plain
  // decimal path reads the usual coordinate fields directly.
  char buf[40];
  std::size_t n = 0;
  bool point = false;
  for (char c : f) {
    if (c == ' ') continue;
    if (n + 1 >= sizeof buf) return false;
    if (c == '.') point = true;
    buf[n++] = c;
  }
  if (n == 0) {
    x = 0.0f;
    return true;
  }
  double v = 0.0;
  if (!velk::parse_real(std::string_view(buf, n), v)) return false;
  if (!point) v /= std::pow(10.0, d);
  if (!std::isfinite(v) || std::fabs(v) > 3.4e38) return false;
  x = static_cast<float>(v);
  return true;
}

// A coordinate field: as read_fixed_real, but a blank field (a line cut
// short) is no coordinate of 0 and does not read.
bool read_coordinate(std::string_view f, int d, float& x) {
  return f.find_first_not_of(' ') != std::string_view::npos && read_fixed_real(f, d, x);
}

// A fixed-width integer field (blanks ignored; a blank field is 0).
bool read_fixed_int(std::string_view f, int& i) {
  char buf[24];
  std::size_t n = 0;
  for (char c : f) {
    if (c == ' ') continue;
    if (n + 1 >= sizeof buf) return false;
    buf[n++] = c;
  }
  if (n == 0) {
    i = 0;
    return true;
  }
  long long v = 0;
  if (!velk::parse_int(std::string_view(buf, n), v) || v < -2147483647LL || v > 2147483647LL) return false;
  i = static_cast<int>(v);
  return true;
}

std::string left_adjusted(std::string_view s, int n) {
  const auto p = s.find_first_not_of(' ');
  return velk::fit(p == std::string_view::npos ? std::string_view() : s.substr(p), n);
}

// The smallest of a limit and the sizes of the arrays it bounds.
template <typename... S>
int usable(int limit, const S&... spans) {
  int m = limit;
  ((m = std::min<int>(m, static_cast<int>(spans.size()))), ...);
  return std::max(m, 0);
}

// Appends columns 10 onward of a COMPND or SOURCE record to an entry-data
// text: column 10 becomes a blank and colons become blanks, so each piece
// starts with one blank; the text never grows beyond 80 characters.
void append_entry_text(std::string_view line, std::string& text) {
  std::string t = velk::fit(text, 80);
  const int room = std::min(80 - velk::len_trim(t), 61);
  if (room <= 0) {
    text = t;
    return;
  }
  std::string piece = velk::cols(line, 10, 10 + room - 1);
  piece[0] = ' ';
  std::replace(piece.begin(), piece.end(), ':', ' ');
  STRING_ROUTINES::ADD2STR(t, piece);
  text = t;
}

}  // namespace

// ---------------------------------------------------------------------------
// PDBLIN

namespace {

// True when the n characters at p are the text t (n its length).
template <std::size_t N>
bool is(const char* p, const char (&t)[N]) {
  return std::memcmp(p, t, N - 1) == 0;
}
template <std::size_t N>
void put(char* p, const char (&t)[N]) {
  std::memcpy(p, t, N - 1);
}

// The atom filter on an atom record in place: columns 1-6 the record name,
// 13-16 the atom name, 17 the alternate location, 18-20 the residue name
// (p points at column 1; at least 20 columns).  Renamed residues and atoms
// are written back into their columns.  is_water answers for the residue
// name (3 characters) whether it is water, so that a reader can ask once
// per residue name.
template <typename IsWater>
bool filter_record(char* p, bool LWATER, bool LHYDROGEN, bool LHETATM, IsWater&& is_water) {
  char* const rec = p;
  char* const atm = p + 12;
  char* const res = p + 17;
  const char alt = p[16];
  const bool atom_or_het = is(rec, "ATOM  ") || is(rec, "HETATM");
  // Selenomethionine becomes methionine, its selenium the sulphur SD.
  if (atom_or_het && (is(res, "MET") || is(res, "MSE"))) {
    put(rec, "ATOM  ");
    put(res, "MET");
    if (is(atm, "SE  ") || is(atm, " SE ")) put(atm, " SD ");
  }
  // Aminobutyric acid and methylcysteine are read as cysteine.
  if (atom_or_het && (is(res, "ABU") || is(res, "MEX"))) {
    put(rec, "ATOM  ");
    put(res, "CYS");
  }
  if (is(res, "GLU") && is(atm, " OE ")) put(atm, " OE1");

  // Acceptance by record: water follows the water switch, other hetero
  // groups the hetero-atom switch.
  // Only atom records ask about water: header records hold any text there.
  bool use;
  if (is(rec, "ATOM  "))
    use = LWATER || !is_water(std::string_view(res, 3));
  else if (is(rec, "HETATM"))
    use = is_water(std::string_view(res, 3)) ? LWATER : LHETATM;
  else
    use = false;
  if (!LHYDROGEN && ATOM_RESIDUE_ROUTINES::ISHYDROGEN(std::string_view(atm, 4))) use = false;
  if (is(atm, " UNK") || atm[1] == 'Q') use = false;
  if (!(alt == ' ' || alt == '1' || alt == 'A')) use = false;
  return use;
}

}  // namespace

bool PDBLIN(std::string& REC, std::string& RESNAM, std::string& ALTLOC, std::string& ATMNAM, bool LWATER,
            bool LHYDROGEN, bool LHETATM) {
  // The fields (of their record widths) in their columns of a record, and
  // back.
  char r[20];
  std::memset(r, ' ', sizeof r);
  auto in = [&](const std::string& f, int col, std::size_t width) {
    std::memcpy(r + col - 1, f.data(), std::min(f.size(), width));
  };
  in(REC, 1, 6);
  in(ATMNAM, 13, 4);
  in(ALTLOC, 17, 1);
  in(RESNAM, 18, 3);
  const bool use = filter_record(r, LWATER, LHYDROGEN, LHETATM, [](std::string_view name) {
    return ATOM_RESIDUE_ROUTINES::ISTR2INT(name) == RESIDUES_COMMON::IWATTYP;
  });
  auto out = [&](std::string& f, int col, std::size_t width) {
    std::memcpy(f.data(), r + col - 1, std::min(f.size(), width));
  };
  out(REC, 1, 6);
  out(ATMNAM, 13, 4);
  out(RESNAM, 18, 3);
  return use;
}

// ---------------------------------------------------------------------------
// RDPDB

void RDPDB(int IOUNIT, std::string_view FNAME, bool LWATER, bool LHETATM, bool LHYDROGEN, std::span<float> X,
           std::span<float> Y, std::span<float> Z, int MAXATM, int MAXRES, int& NATM, int& NRES,
           std::span<std::string> RESNAM3, std::span<std::string> RESNUM, std::span<std::string> ATMNAM4,
           std::span<int> IATMR1, std::span<std::string> CHAIN, std::string& HEADER, std::span<const std::string> RNG,
           std::span<const std::string> CHNRNG, std::span<int> IRESATM, std::span<float> BISO, int& IERR,
           std::span<int> IRESS1, std::span<int> IRESS2, int MAXSEG, int& NSEGM, bool COUNTING,
           std::string* PROTTYPMOD, std::string* NAMEMOD, std::string* SOURCEMOD, float* RESOLMOD,
           float* RFACTRMOD) {
  // Open.
  bool compressed = false;
  if (model_file::open_file(IOUNIT, FNAME, "OLD", compressed) != 0) {
    IERR = 1;
    return;
  }

  // Range words, entry-data start values, counters.
  const std::string rng1 = RNG.size() > 0 ? RNG[0] : std::string(), rng2 = RNG.size() > 1 ? RNG[1] : std::string();
  const char chn1 = CHNRNG.size() > 0 ? velk::ch(CHNRNG[0], 1) : '@';
  const char chn2 = CHNRNG.size() > 1 ? velk::ch(CHNRNG[1], 1) : '@';
  const bool from_first = STRING_ROUTINES::STRGIN(rng1, "FIRST");
  const bool to_last = STRING_ROUTINES::STRGIN(rng2, "LAST");
  const bool to_end = STRING_ROUTINES::STRGIN(rng2, "END");
  if (PROTTYPMOD) *PROTTYPMOD = velk::fit("structureX", 80);
  if (NAMEMOD) *NAMEMOD = std::string(80, ' ');
  if (SOURCEMOD) *SOURCEMOD = std::string(80, ' ');
  if (RESOLMOD) *RESOLMOD = -1.0f;
  if (RFACTRMOD) *RFACTRMOD = -1.0f;
  NATM = 0;
  NRES = 0;
  // Segment tables are never written beyond their entries.
  const int maxseg = usable(MAXSEG, IRESS1, IRESS2);
  NSEGM = 1;
  if (maxseg >= 1) IRESS1[0] = 1;
  const int maxatm = COUNTING ? MAXATM : usable(MAXATM, X, Y, Z, ATMNAM4, IRESATM, BISO);
  const int maxres = COUNTING ? MAXRES : usable(MAXRES, RESNAM3, RESNUM, IATMR1, CHAIN);
  // The residue last opened: name (columns 18-20), chain (22), number
  // (23-27), side by side.
  char prev[9];
  std::memset(prev, '%', sizeof prev);
  const std::string_view prev_num(prev + 4, 5);
  bool in_range = false, ter = false, seg_full_reported = false;
  IERR = 0;

  // The records, one 80-column line at a time.
  // A file holds few distinct residue names: the residue-type lookup that
  // tells water is made once per name and file.  Atoms come residue by
  // residue, so the last name answers most asks.
  auto key3 = [](std::string_view n) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(n[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(n[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(n[2])) << 16;
  };
  std::vector<std::pair<std::uint32_t, bool>> water_of;
  std::uint32_t last_name = 0xFFFFFFFFu;  // no name of 3 characters
  bool last_water = false;
  auto is_water = [&](std::string_view name) {
    const std::uint32_t k = key3(name);
    if (k == last_name) return last_water;
    auto it = std::find_if(water_of.begin(), water_of.end(), [k](const auto& e) { return e.first == k; });
    if (it == water_of.end()) {
      water_of.emplace_back(k, ATOM_RESIDUE_ROUTINES::ISTR2INT(name) == RESIDUES_COMMON::IWATTYP);
      it = water_of.end() - 1;
    }
    last_name = k;
    last_water = it->second;
    return last_water;
  };
  int lineno = 0;
  int atom_records = 0;  // atom records met, read or not
  velk::units::BlockLines lines(IOUNIT);
  std::string_view read;
  char buf[80];  // the record cut or blank-padded to 80 columns
  const std::string_view line(buf, sizeof buf);
  for (;;) {
    const int rc = lines.next(read);
    if (rc < 0) break;
    if (rc > 0) {
      IERR = 5;
      break;
    }
    ++lineno;
    const std::size_t len = std::min(read.size(), sizeof buf);
    std::memcpy(buf, read.data(), len);
    std::memset(buf + len, ' ', sizeof buf - len);
    // Atom records first: the header records below have other names, and
    // the others (ANISOU, CONECT, ...) are passed at once.
    const bool atom_record = is(buf, "ATOM  ") || is(buf, "HETATM");
    atom_records += atom_record;
    if (!atom_record) {
      if (is(buf, "TER   ")) {
        ter = true;
        continue;
      }
      if (is(buf, "HEADER")) {
        HEADER.assign(line);
        continue;
      }
      if (NAMEMOD && is(buf, "COMPND")) {
        append_entry_text(line, *NAMEMOD);
        continue;
      }
      if (SOURCEMOD && is(buf, "SOURCE")) {
        append_entry_text(line, *SOURCEMOD);
        continue;
      }
      if (RESOLMOD && is(buf, "REMARK   2 RESOLUTION.")) {
        float r = -1.0f;
        int ierr = 0;
        STRING_ROUTINES::STR_R(field(line, 23, 27), r, ierr);
        *RESOLMOD = ierr == 0 ? r : -1.0f;
        continue;
      }
      if (PROTTYPMOD && is(buf, "EXPDTA")) {
        const char* kind = "structureM";
        if (line.find("NMR") != std::string_view::npos) kind = "structureN";
        else if (line.find("X-RAY") != std::string_view::npos) kind = "structureX";
        else if (line.find("ELECTRON") != std::string_view::npos) kind = "structureE";
        else if (line.find("FIBER") != std::string_view::npos) kind = "structureF";
        else if (line.find("NEUTRON") != std::string_view::npos) kind = "structureU";
        *PROTTYPMOD = velk::fit(kind, 80);
        if (velk::eq_trim(*PROTTYPMOD, "structureN") || velk::eq_trim(*PROTTYPMOD, "structureM")) {
          if (RESOLMOD) *RESOLMOD = -1.0f;
          if (RFACTRMOD) *RFACTRMOD = -1.0f;
        }
        continue;
      }
      // Only the first model of a file is read.
      if (is(buf, "ENDMDL")) break;
      continue;
    }

    // The atom filter works on the record's own columns.
    if (!filter_record(buf, LWATER, LHYDROGEN, LHETATM, is_water)) continue;

    // An accepted atom record.  The range tests come first, so that an
    // atom that is not read never counts against the atom table.
    ++NATM;
    const char chain = buf[21];
    const std::string_view resnum = field(line, 23, 27);
    const std::string_view resnam = field(line, 18, 20);

    // The start of the residue range.
    if (!in_range) {
      if (from_first)
        in_range = chn1 == '@' || chn1 == chain;
      else
        in_range = ATOM_RESIDUE_ROUTINES::RESEQV3(rng1, std::string_view(&chn1, 1), resnum, std::string_view(&chain, 1));
    }
    if (!in_range) {
      --NATM;
      ter = false;
      continue;
    }

    // A new residue: test the end of the range, then open the residue.
    char now[9];
    std::memcpy(now, buf + 17, 3);
    now[3] = chain;
    std::memcpy(now + 4, buf + 22, 5);
    if (std::memcmp(now, prev, sizeof now) != 0) {
      const char prev_chain = prev[3];
      bool ends = false;
      if (to_end)
        ends = false;
      else if (to_last)
        ends = NATM != 1 && chain != prev_chain && (chn2 == '@' || chn2 == prev_chain);
      else
        ends = ATOM_RESIDUE_ROUTINES::RESEQV3(rng2, std::string_view(&chn2, 1), prev_num, std::string_view(&prev_chain, 1));
      if (ends) {
        --NATM;
        break;
      }
      ++NRES;
      if (!COUNTING) {
        if (NRES > maxres) {
          IO_ROUTINES::WRTMSG(223, "rdpdb", {.I1 = NRES, .I2 = MAXRES, .S1 = "MAXRES"});
          IERR = 3;
          break;
        }
        const int r = NRES - 1;
        CHAIN[r].assign(1, chain);
        RESNAM3[r].assign(resnam);
        RESNUM[r].assign(resnum);
        IATMR1[r] = NATM;
      }
      std::memcpy(prev, now, sizeof prev);
      // A TER record before this residue ends the current segment.
      if (NRES > 1 && ter) {
        if (NSEGM + 1 > maxseg) {
          if (!seg_full_reported) IO_ROUTINES::WRTMSG(223, "rdpdb", {.I1 = NSEGM + 1, .I2 = MAXSEG, .S1 = "MAXSEG"});
          seg_full_reported = true;
        } else {
          IRESS2[NSEGM - 1] = NRES - 1;
          ++NSEGM;
          IRESS1[NSEGM - 1] = NRES;
        }
      }
    }
    // The atom itself.
    if (!COUNTING) {
      if (NATM > maxatm) {
        IO_ROUTINES::WRTMSG(223, "rdpdb", {.I1 = NATM, .I2 = MAXATM, .S1 = "MAXATM"});
        IERR = 2;
        break;
      }
      const int a = NATM - 1;
      float x = 0, y = 0, z = 0, b = 0;
      if (!read_coordinate(field(line, 31, 38), 3, x) || !read_coordinate(field(line, 39, 46), 3, y) ||
          !read_coordinate(field(line, 47, 54), 3, z) || !read_fixed_real(field(line, 61, 66), 2, b)) {
        IO_ROUTINES::WRTMSG(864, "rdpdb", {.I1 = lineno, .S1 = velk::trimmed(FNAME), .S2 = velk::trimmed(line)});
        --NATM;
        IERR = 5;
        break;
      }
      // The atom name left-adjusted in its 4 columns.
      const char* n = buf + 12;
      int lead = 0;
      while (lead < 4 && n[lead] == ' ') ++lead;
      char name[4] = {' ', ' ', ' ', ' '};
      std::memcpy(name, n + lead, static_cast<std::size_t>(4 - lead));
      ATMNAM4[a].assign(name, 4);
      X[a] = x;
      Y[a] = y;
      Z[a] = z;
      BISO[a] = b;
      IRESATM[a] = NRES;
      if (ALGEBRA_ROUTINES::UNDEFINED_R(x) || ALGEBRA_ROUTINES::UNDEFINED_R(y) || ALGEBRA_ROUTINES::UNDEFINED_R(z))
        IO_ROUTINES::WRTMSG(301, "rdpdb", {.S1 = velk::trimmed(line)});
      if (NATM == 2 && ATOM_RESIDUE_ROUTINES::ISALPHACARBON(ATMNAM4[0]) && ATOM_RESIDUE_ROUTINES::ISALPHACARBON(ATMNAM4[1]))
        IO_ROUTINES::WRTMSG(302, "rdpdb", {.S1 = velk::trimmed(FNAME)});
    }
    ter = false;
  }

  // Close, last segment, status, unpacked copy.
  velk::units::close(IOUNIT);
  if (NSEGM >= 1 && NSEGM <= maxseg) IRESS2[NSEGM - 1] = NRES;
  if (IERR == 0) {
    if (NATM > 0) {
      IERR = 0;
    } else if (atom_records == 0) {
      // Not a coordinate file at all (or an empty one); the caller decides
      // whether that ends the run (read_model: message 832).
      IO_ROUTINES::WRTMSG(826, "rdpdb", {.S1 = velk::trimmed(FNAME)});
      IERR = 4;
    } else {
      IO_ROUTINES::WRTMSG(303, "rdpdb", {.S1 = velk::trimmed(rng1), .S2 = std::string_view(&chn1, 1)});
      IERR = 4;
    }
  }
  IO_ROUTINES::UNPREPFIL(FNAME, compressed);
}

// ---------------------------------------------------------------------------
// RDCHRM

void RDCHRM(int IOUNIT, std::string_view FNAME, std::span<float> X, std::span<float> Y, std::span<float> Z,
            int MAXATM, int MAXRES, int& NATM, int& NRES, std::span<std::string> RESNAM,
            std::span<std::string> RESNUM, std::span<std::string> ATMNAM, std::span<int> IATMR1,
            std::span<int> IRESATM, std::span<float> CHARGE, std::span<int> IRESS1, std::span<int> IRESS2, int MAXSEG,
            int& NSEGM, bool LWATER, bool LHYDROGEN, bool COUNTING, int* IERR) {
  int ierr_local = 0;
  int& ierr = IERR ? *IERR : ierr_local;
  ierr = 0;
  // Open; counters.
  NATM = 0;
  NRES = 0;
  NSEGM = 0;
  bool compressed = false;
  if (model_file::open_file(IOUNIT, FNAME, "OLD", compressed) != 0) {
    ierr = 1;
    return;
  }
  const int maxseg = usable(MAXSEG, IRESS1, IRESS2);
  const int maxatm = COUNTING ? MAXATM : usable(MAXATM, X, Y, Z, ATMNAM, IRESATM, CHARGE);
  const int maxres = COUNTING ? MAXRES : usable(MAXRES, RESNAM, RESNUM, IATMR1);
  if (maxseg >= 1) IRESS1[0] = 1;
  NSEGM = 1;

  // Title lines, then the atom count.
  std::string line;
  int lineno = 0, n = 0, rc = 0;
  while ((rc = velk::units::read_line(IOUNIT, line)) == 0) {
    ++lineno;
    if (velk::ch(line, 1) == '*') continue;
    int e = 0;
    STRING_ROUTINES::STR_I(line, n, e);
    if (e != 0) n = 0;
    break;
  }

  // N atom lines.
  int prev_seq = 0;
  bool first = true, seg_full_reported = false;
  std::string prev_segid;
  for (int k = 1; k <= n; ++k) {
    rc = velk::units::read_line(IOUNIT, line);
    if (rc != 0) {
      if (rc > 0) ierr = 5;
      break;
    }
    ++lineno;
    line.resize(std::max<std::size_t>(line.size(), 70), ' ');
    int seq = 0;
    const std::string_view resn = field(line, 12, 15), atn = field(line, 17, 20), segid = field(line, 52, 55),
                           resid = field(line, 57, 60);
    float x = 0, y = 0, z = 0, w = 0;
    if (!read_fixed_int(field(line, 6, 10), seq) ||
        (!COUNTING && (!read_coordinate(field(line, 21, 30), 5, x) || !read_coordinate(field(line, 31, 40), 5, y) ||
                       !read_coordinate(field(line, 41, 50), 5, z) || !read_fixed_real(field(line, 61, 70), 5, w)))) {
      IO_ROUTINES::WRTMSG(864, "rdchrm", {.I1 = lineno, .S1 = velk::trimmed(FNAME), .S2 = velk::trimmed(line)});
      ierr = 5;
      break;
    }
    if ((!LHYDROGEN && ATOM_RESIDUE_ROUTINES::ISHYDROGEN(atn)) || (!LWATER && ATOM_RESIDUE_ROUTINES::ICRM2INT(resn) == RESIDUES_COMMON::IWATTYP)) continue;
    ++NATM;
    if (!COUNTING && NATM > maxatm) {
      IO_ROUTINES::WRTMSG(223, "rdchrm", {.I1 = NATM, .I2 = MAXATM, .S1 = "MAXATM"});
      --NATM;
      ierr = 2;
      break;
    }
    // A new residue starts where the residue sequence number changes.
    if (first || seq != prev_seq) {
      ++NRES;
      if (!COUNTING && NRES > maxres) {
        IO_ROUTINES::WRTMSG(223, "rdchrm", {.I1 = NRES, .I2 = MAXRES, .S1 = "MAXRES"});
        --NRES;
        --NATM;
        ierr = 3;
        break;
      }
      if (!COUNTING) {
        const int r = NRES - 1;
        RESNAM[r] = velk::fit(resn, 4);
        IATMR1[r] = NATM;
        // The identifier right-adjusted in 5 columns; a number keeps
        // column 5 (the insertion code) blank.
        const std::string_view id = velk::trimmed(resid.substr(std::min(resid.find_first_not_of(' '), resid.size())));
        std::string num(5, ' ');
        const std::size_t len = std::min<std::size_t>(id.size(), 5);
        num.replace(5 - len, len, id.substr(0, len));
        if (len > 0 && len < 5 && num[4] >= '0' && num[4] <= '9') num = num.substr(1) + " ";
        RESNUM[r] = num;
      }
      // A change of segment identifier starts a segment.
      if (NRES > 1 && segid != prev_segid) {
        if (NSEGM + 1 > maxseg) {
          if (!seg_full_reported) IO_ROUTINES::WRTMSG(223, "rdchrm", {.I1 = NSEGM + 1, .I2 = MAXSEG, .S1 = "MAXSEG"});
          seg_full_reported = true;
        } else {
          IRESS2[NSEGM - 1] = NRES - 1;
          ++NSEGM;
          IRESS1[NSEGM - 1] = NRES;
        }
      }
      prev_seq = seq;
      prev_segid.assign(segid);
      first = false;
    }
    if (!COUNTING) {
      const int a = NATM - 1;
      ATMNAM[a] = velk::fit(atn, 4);
      X[a] = x;
      Y[a] = y;
      Z[a] = z;
      CHARGE[a] = w;
      IRESATM[a] = NRES;
    }
  }

  // Close; segments end with the last residue.
  if (rc > 0 && ierr == 0) ierr = 5;
  velk::units::close(IOUNIT);
  if (NRES == 0) NSEGM = 0;
  if (NSEGM >= 1 && NSEGM <= maxseg) IRESS2[NSEGM - 1] = NRES;
  IO_ROUTINES::UNPREPFIL(FNAME, compressed);
}

// ---------------------------------------------------------------------------
// RDUHBD

void RDUHBD(int IOUNIT, std::string_view FNAME, std::span<float> X, std::span<float> Y, std::span<float> Z,
            int MAXATM, int MAXRES, int& NATM, int& NRES, std::span<std::string> RESNAM3,
            std::span<std::string> RESNUM, std::span<std::string> ATMNAM4, std::span<int> IATMR1,
            std::span<int> IRESATM, bool COUNTING, int* IERR) {
  int ierr_local = 0;
  int& ierr = IERR ? *IERR : ierr_local;
  ierr = 0;
  // Open; counters.
  NATM = 0;
  NRES = 0;
  bool compressed = false;
  if (model_file::open_file(IOUNIT, FNAME, "OLD", compressed) != 0) {
    ierr = 1;
    return;
  }
  const int maxatm = COUNTING ? MAXATM : usable(MAXATM, X, Y, Z, ATMNAM4, IRESATM);
  const int maxres = COUNTING ? MAXRES : usable(MAXRES, RESNAM3, RESNUM, IATMR1);

  // Every "ATOM  " line of up to 60 columns.
  std::string line;
  int lineno = 0, rc = 0, prev = 0;
  bool first = true;
  while ((rc = velk::units::read_line(IOUNIT, line)) == 0) {
    ++lineno;
    line.resize(60, ' ');
    if (field(line, 1, 6) != "ATOM  ") continue;
    int num = 0;
    float x = 0, y = 0, z = 0;
    if (!read_fixed_int(field(line, 7, 10), num) ||
        (!COUNTING && (!read_coordinate(field(line, 22, 29), 3, x) || !read_coordinate(field(line, 30, 37), 3, y) ||
                       !read_coordinate(field(line, 38, 45), 3, z)))) {
      IO_ROUTINES::WRTMSG(864, "rduhbd", {.I1 = lineno, .S1 = velk::trimmed(FNAME), .S2 = velk::trimmed(line)});
      ierr = 5;
      break;
    }
    ++NATM;
    if (!COUNTING && NATM > maxatm) {
      IO_ROUTINES::WRTMSG(223, "rduhbd", {.I1 = NATM, .I2 = MAXATM, .S1 = "MAXATM"});
      --NATM;
      ierr = 2;
      break;
    }
    // Consecutive atoms with one residue number form one residue.
    if (first || num != prev) {
      ++NRES;
      if (!COUNTING) {
        if (NRES > maxres) {
          IO_ROUTINES::WRTMSG(223, "rduhbd", {.I1 = NRES, .I2 = MAXRES, .S1 = "MAXRES"});
          --NRES;
          --NATM;
          ierr = 3;
          break;
        }
        RESNUM[NRES - 1] = velk::fmt_I(num, 4) + " ";
        RESNAM3[NRES - 1].assign(field(line, 12, 14));
        IATMR1[NRES - 1] = NATM;
      }
      prev = num;
      first = false;
    }
    if (!COUNTING) {
      const int a = NATM - 1;
      ATMNAM4[a] = left_adjusted(field(line, 16, 19), 4);
      X[a] = x;
      Y[a] = y;
      Z[a] = z;
      IRESATM[a] = NRES;
    }
  }
  if (rc > 0 && ierr == 0) ierr = 5;

  // Close and delete an unpacked copy.
  velk::units::close(IOUNIT);
  IO_ROUTINES::UNPREPFIL(FNAME, compressed);
}

// ---------------------------------------------------------------------------
// RDPSEUDO

void RDPSEUDO(int IOUNIT, std::string_view FNAME, int NATM, int& NATMP, int& NPSEUDO, std::span<int> IPSTYP,
              std::span<int> NPSDEF, std::span<int> IPSD, std::span<int> INDPSD, int& NPSDATM, int MAXPSD,
              int MPSDATM, std::span<int> IRESATM, std::span<std::string> ATMNAM, std::string_view PSDNAM,
              int* IERR) {
  int ierr_local = 0;
  int& ierr = IERR ? *IERR : ierr_local;
  ierr = 0;
  NPSEUDO = 0;
  NPSDATM = 0;
  NATMP = NATM;
  bool compressed = false;
  if (model_file::open_file(IOUNIT, FNAME, "OLD", compressed) != 0) {
    ierr = 1;
    return;
  }
  const int maxpsd = std::min({MAXPSD, static_cast<int>(IPSTYP.size()), static_cast<int>(NPSDEF.size()),
                               static_cast<int>(IPSD.size())});
  const int mpsdatm = std::min(MPSDATM, static_cast<int>(INDPSD.size()));

  // One definition a line.
  std::string line;
  int lineno = 0, rc = 0;
  while ((rc = velk::units::read_line(IOUNIT, line)) == 0) {
    ++lineno;
    if (velk::trimmed(line).empty()) continue;
    line.resize(std::max<std::size_t>(line.size(), 12), ' ');
    int kind = 0, n = 0;
    bool ok = read_fixed_int(field(line, 6, 8), kind) && read_fixed_int(field(line, 10, 12), n) && n >= 0;
    if (ok) line.resize(std::max<std::size_t>(line.size(), 13 + 5 * static_cast<std::size_t>(n)), ' ');
    std::vector<int> atoms(static_cast<std::size_t>(ok ? n : 0));
    for (int k = 0; ok && k < n; ++k) ok = read_fixed_int(field(line, 14 + 5 * k, 17 + 5 * k), atoms[k]);
    if (!ok) {
      IO_ROUTINES::WRTMSG(864, "rdpseudo", {.I1 = lineno, .S1 = velk::trimmed(FNAME), .S2 = velk::trimmed(line)});
      ierr = 5;
      break;
    }
    if (NPSEUDO + 1 > maxpsd) {
      IO_ROUTINES::WRTMSG(223, "rdpseudo", {.I1 = NPSEUDO + 1, .I2 = MAXPSD, .S1 = "MAXPSD"});
      ierr = 2;
      break;
    }
    if (NPSDATM + n > mpsdatm) {
      IO_ROUTINES::WRTMSG(223, "rdpseudo", {.I1 = NPSDATM + n, .I2 = MPSDATM, .S1 = "MPSDATM"});
      ierr = 2;
      break;
    }
    const auto outside = std::find_if(atoms.begin(), atoms.end(), [&](int a) { return a < 1 || a > NATM; });
    if (outside != atoms.end()) {
      IO_ROUTINES::WRTMSG(299, "rdpseudo", {.I1 = *outside, .I2 = NATM});
      ierr = 3;
      break;
    }
    IPSTYP[NPSEUDO] = kind;
    NPSDEF[NPSEUDO] = n;
    IPSD[NPSEUDO] = NPSDATM + 1;
    std::copy(atoms.begin(), atoms.end(), INDPSD.begin() + NPSDATM);
    NPSDATM += n;
    ++NPSEUDO;
  }
  if (rc > 0 && ierr == 0) ierr = 5;
  velk::units::close(IOUNIT);
  IO_ROUTINES::UNPREPFIL(FNAME, compressed);

  // The pseudo atoms after the real atoms, as far as the atom arrays reach.
  const int room = std::min(static_cast<int>(IRESATM.size()), static_cast<int>(ATMNAM.size())) - NATM;
  if (NPSEUDO > room) {
    IO_ROUTINES::WRTMSG(223, "rdpseudo", {.I1 = NATM + NPSEUDO, .I2 = NATM + std::max(room, 0), .S1 = "MAXATM"});
    NPSEUDO = std::max(room, 0);
    NPSDATM = NPSEUDO > 0 ? IPSD[NPSEUDO - 1] + NPSDEF[NPSEUDO - 1] - 1 : 0;
    if (ierr == 0) ierr = 2;
  }
  for (int k = 0; k < NPSEUDO; ++k) {
    const std::size_t u = static_cast<std::size_t>(NATM + k);
    IRESATM[u] = NPSDEF[k] > 0 ? IRESATM[static_cast<std::size_t>(INDPSD[IPSD[k] - 1] - 1)] : 0;
    ATMNAM[u] = velk::fit(PSDNAM, 4);
  }
  NATMP = NATM + NPSEUDO;
  IO_ROUTINES::WRTMSG(885, "rdpseudo", {.I1 = NPSEUDO});
}

// ---------------------------------------------------------------------------
// READ_MODEL

void READ_MODEL(int IOUNIT, std::string_view FNAME, std::span<float> X, std::span<float> Y, std::span<float> Z,
                int MAXATM, int MAXRES, int& NATM, int& NRES, std::span<std::string> RESNAM,
                std::span<std::string> RESNUM, std::span<std::string> ATMNAM, std::span<int> IATMR1,
                std::span<int> IRESATM, std::span<float> CHARGE, std::string_view FORMAT, std::span<int> IRESTYP,
                bool LWATER, bool LHETATM, bool LHYDROGEN, std::span<std::string> CHAIN, std::string& HEADER,
                std::span<const std::string> RNG, std::span<const std::string> CHNRNG, std::span<float> BISO,
                std::span<int> IRESS1, std::span<int> IRESS2, int MAXSEG, int& NSEGM, std::span<int> IATMS2,
                bool COUNTING, std::string* PROTTYPMOD, std::string* NAMEMOD, std::string* SOURCEMOD,
                float* RESOLMOD, float* RFACTRMOD) {
  const int maxseg = usable(MAXSEG, IRESS1, IRESS2, IATMS2);
  // Working arrays of the PDB names as read (real read only).
  std::vector<std::string> pdbres, pdbatm;
  auto make_work = [&](int nres, int natm) {
    if (COUNTING) return;
    pdbres.assign(static_cast<std::size_t>(std::max(nres, 0)), std::string(3, ' '));
    pdbatm.assign(static_cast<std::size_t>(std::max(natm, 0)), std::string(4, ' '));
  };
  const int maxatm = usable(MAXATM, X, Y, Z, ATMNAM, IRESATM, CHARGE, BISO);
  const int maxres = usable(MAXRES, RESNAM, RESNUM, IATMR1, IRESTYP, CHAIN);

  // The reader named by the format word.
  if (STRING_ROUTINES::STRGIN(FORMAT, "PDB")) {
    // PDB, then the names to the topology naming.
    make_work(maxres, maxatm);
    int ierr = 0;
    RDPDB(IOUNIT, FNAME, LWATER, LHETATM, LHYDROGEN, X, Y, Z, COUNTING ? MAXATM : maxatm,
          COUNTING ? MAXRES : maxres, NATM, NRES, pdbres, RESNUM, pdbatm, IATMR1, CHAIN, HEADER, RNG, CHNRNG,
          IRESATM, BISO, ierr, IRESS1, IRESS2, MAXSEG, NSEGM, COUNTING, PROTTYPMOD, NAMEMOD, SOURCEMOD, RESOLMOD,
          RFACTRMOD);
    // A file that gives no atom is an error of the command, never an empty
    // model that the script goes on with.
    if (!COUNTING && ierr == 4) IO_ROUTINES::WRTMSG(832, "rdatm", {.S1 = velk::trimmed(FNAME)});
    if (COUNTING || ierr != 0) return;
    ATOM_RESIDUE_ROUTINES::PDB2CRM(pdbres, IRESATM, pdbatm, NATM, NRES, RESNAM, ATMNAM);
  } else if (STRING_ROUTINES::STRGIN(FORMAT, "CHARMM")) {
    // CHARMM card (topology names already); no chains, no B.
    int ierr = 0;
    RDCHRM(IOUNIT, FNAME, X, Y, Z, MAXATM, MAXRES, NATM, NRES, RESNAM, RESNUM, ATMNAM, IATMR1, IRESATM, CHARGE,
           IRESS1, IRESS2, MAXSEG, NSEGM, LWATER, LHYDROGEN, COUNTING, &ierr);
    if (COUNTING || ierr != 0) return;
    for (int i = 0; i < NRES; ++i) CHAIN[i] = ' ';
    std::fill(BISO.begin(), BISO.begin() + NATM, 0.0f);
  } else if (STRING_ROUTINES::STRGIN(FORMAT, "UHBD")) {
    // UHBD: one segment, then the names to the topology naming.
    make_work(maxres, maxatm);
    int ierr = 0;
    RDUHBD(IOUNIT, FNAME, X, Y, Z, COUNTING ? MAXATM : maxatm, COUNTING ? MAXRES : maxres, NATM, NRES, pdbres,
           RESNUM, pdbatm, IATMR1, IRESATM, COUNTING, &ierr);
    NSEGM = NRES > 0 ? 1 : 0;
    if (maxseg >= 1) {
      IRESS1[0] = 1;
      IRESS2[0] = NRES;
    }
    if (COUNTING || ierr != 0) return;
    for (int i = 0; i < NRES; ++i) CHAIN[i] = ' ';
    std::fill(BISO.begin(), BISO.begin() + NATM, 0.0f);
    ATOM_RESIDUE_ROUTINES::PDB2CRM(pdbres, IRESATM, pdbatm, NATM, NRES, RESNAM, ATMNAM);
  } else {
    // An unknown format word reads nothing and says so.
    NATM = 0;
    NRES = 0;
    NSEGM = 0;
    IO_ROUTINES::WRTMSG(861, "rdatm", {.S1 = velk::trimmed(FORMAT)});
    return;
  }

  // Residue types.
  std::unordered_map<std::string, int> type_of;  // once per distinct name
  for (int i = 1; i <= NRES; ++i) {
    auto it = type_of.find(RESNAM[i - 1]);
    if (it == type_of.end()) it = type_of.emplace(RESNAM[i - 1], ATOM_RESIDUE_ROUTINES::ICRM2INT(RESNAM[i - 1])).first;
    IRESTYP[i - 1] = it->second;
    if (IRESTYP[i - 1] < 1) IO_ROUTINES::WRTMSG(260, "rdatm", {.I1 = i, .S1 = RESNAM[i - 1]});
  }

  // Last atom of each segment.
  NSEGM = std::min(NSEGM, maxseg);
  ATOM_RESIDUE_ROUTINES::NEWIATMS2(IRESS2, NSEGM, IATMR1, NRES, NATM, IATMS2);

  // The report.
  IO_ROUTINES::WRTMSG(297, "rdatm", {.I1 = NSEGM, .I2 = NRES, .I3 = NATM});
  for (int s = 1; s <= NSEGM; ++s) {
    const int r1 = IRESS1[s - 1], r2 = IRESS2[s - 1];
    if (r1 < 1 || r2 < 1) continue;
    const int n = s == 1 ? IATMS2[0] : IATMS2[s - 1] - IATMS2[s - 2];
    const std::string first = RESNUM[r1 - 1] + CHAIN[r1 - 1], last = RESNUM[r2 - 1] + CHAIN[r2 - 1];
    IO_ROUTINES::WRTMSG(298, "rdatm", {.I1 = s, .I2 = n, .S1 = first, .S2 = last});
  }
}

}  // namespace READ_MODEL_MODULE

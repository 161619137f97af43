// Residue types, residue codes, atom and residue lookup, atom naming.
// Reads the residue-type library (RESIDUES_COMMON), the residue topology
// library (TOPOL_COMMON) and the atom-type names (RADII_COMMON); every model
// array comes in as an argument.
#include "routines/atom_residue_routines.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <unordered_map>

#include "definitions/radii_common.h"
#include "definitions/residues_common.h"
#include "definitions/special_common.h"
#include "definitions/topol_common.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"

namespace ATOM_RESIDUE_ROUTINES {

namespace {

using STRING_ROUTINES::INDEXW;

// List searches of the string library over a whole span.
int IFINDWORD(std::span<const std::string> list, std::string_view word) {
  return STRING_ROUTINES::IFINDWORD(word, list, static_cast<int>(list.size()));
}
int IFIND2WORD(std::span<const std::string> list, std::string_view word) {
  return STRING_ROUTINES::IFIND2WORD(word, list, static_cast<int>(list.size()));
}

// Main-chain atom names warned about when missing, and terminal oxygens.
constexpr std::string_view kMainChain = "O OT1 OT2 C CA N";
// IUP2CRM stays silent about message 279 when one of these names is missing from a residue's
// topology entry.
constexpr std::string_view kTerminalOxygens = "OT1 OT2 OT OXT";
constexpr std::string_view kWildcardType = "X";
// IUP2CRM searches at most this many rows of a topology column, or fewer if the array itself has
// fewer rows.
constexpr int kMaxAtomsPerType = 100;

// Element k (1-based) of a span, or a default when k is outside it.
template <typename T>
T at_or(std::span<const T> s, int k, T dflt) {
  // The test k >= 1 has to come first: a negative k cast to size_t would become a huge value, and
  // k - 1 for k = 0 would wrap around.
  return (k >= 1 && static_cast<std::size_t>(k) <= s.size()) ? s[static_cast<std::size_t>(k - 1)] : dflt;
}

template <typename T>
bool in_span(std::span<T> s, int k) {
  return k >= 1 && static_cast<std::size_t>(k) <= s.size();
}

// Writes v into a text element, keeping the element's length; an element
// without a length takes the value as it is.
void put_text(std::string& out, std::string_view v) {
  // An empty element has no field length to keep, so callers that want blank padding must pass a
  // string already sized to its field, as IRESIND does with 20 and 1 characters.
  if (out.empty())
    out = std::string(v);
  else
    velk::assign_field(out, v);
}

std::string left_adjust(std::string_view s) {
  std::size_t p = 0;
  while (p < s.size() && s[p] == ' ') ++p;
  return std::string(s.substr(p));
}

// The entries 1..n of a library text table as a span.
std::span<const std::string> table(const velk::FArray<std::string, 1>& a, int n) {
  // Library counts are held apart from the tables, so n is brought into 0..size first. A negative
  // count gives an empty span and searches then find nothing.
  n = std::clamp(n, 0, static_cast<int>(a.size()));
  return std::span<const std::string>(a.data(), static_cast<std::size_t>(n));
}

// This is the upper bound for every type index. valid_type tests against it before INT2STR,
// INT2CHR and INT2CRM index BRKRES, MODRES and CHMRES, so the three tables must have the same
// extent.
int nrestyp() { return std::clamp(RESIDUES_COMMON::NRESTYP, 0, static_cast<int>(RESIDUES_COMMON::BRKRES.size())); }

bool valid_type(int i) { return i >= 1 && i <= nrestyp(); }

// Index 0 is the "not found" result of the lookups. The test i > 0 keeps an unknown residue from
// counting as a gap or break when one of the marker types is itself 0.
bool is_gap_or_break(int i) {
  return i > 0 && (i == RESIDUES_COMMON::IBRKTYP || i == RESIDUES_COMMON::IGAPTYP);
}

// The rule depends on the order of entries in the residue library: 25 and everything from 28 up
// qualify, 26 and 27 do not. A name that was not found has index 0 and so gives false.
bool hetatm_index(int i) { return i == 25 || i > 27; }

// "@" on either side stands for any chain; otherwise the two must be equal apart from trailing
// blanks.
bool chain_matches_any(std::string_view c1, std::string_view c2) {
  return velk::eq_trim(c1, "@") || velk::eq_trim(c1, c2) || velk::eq_trim(c2, "@");
}

// The arguments are not interchangeable: r1 is the text that is searched and r2 the word looked
// for in it.
bool word_match(std::string_view r1, std::string_view r2) { return INDEXW(r1, r2) > 0; }

// The nearest integer of a number read from the text, 0 when it is none.
int read_int(std::string_view s) {
  int i = 0, ierr = 0;
  STRING_ROUTINES::STR_I(s, i, ierr);
  return ierr == 0 ? i : 0;
}

// First atom of residue i, 0 when i is outside the array.
int first_atom_of(std::span<const int> IATMR1, int i) { return at_or(IATMR1, i, 0); }

// Default atom type of an atom name by its first character.
std::string default_type(std::string_view name) {
  // Names may be stored with leading blanks, so " CA " is adjusted before its first letter is read
  // and gives "CT2". A blank name takes the default branch.
  std::string a = left_adjust(name);
  switch (a.empty() ? ' ' : a[0]) {
    case 'C': return "CT2";
    case 'N': return "N";
    case 'O': return "O";
    case 'H': return "H";
    case 'S': return "S";
    default: return "C";
  }
}

// A position found in this list is the atom type index itself, counted from 1, the same numbering
// that ATMCHM uses to turn IATTYP back into a name.
std::span<const std::string> atom_types() { return table(RADII_COMMON::VDWATM, RADII_COMMON::NVDWTYP); }

}  // namespace

// ===========================================================================
// Residue-type library lookups.
// ===========================================================================

int ISTR2INT(std::string_view name) { return IFIND2WORD(table(RESIDUES_COMMON::BRKRES, nrestyp()), name); }

namespace {

// The residue type of every one-letter code, as the scan of MODRES answers
// it (first match; a blank or empty code finds the first blank entry).
// Alignment readers look up each residue character, so the scan is done
// once per library read, not once per character.
struct CodeIndex {
  // These three fields are the key of the cached table: the library read counter, the list length
  // and the list's address. A change in one of them makes code_index build the table again.
  unsigned reads = 0;
  // No list has a length of -1, so the first call builds the table whatever the read counter
  // holds.
  int n = -1;
  const std::string* codes = nullptr;
  // Indexed by the character as an unsigned byte; 0 means that no residue type has that code.
  std::array<int, 256> type{};
};

// The returned reference points to the one static table, whose contents are replaced when a later
// call sees a changed library.
const std::array<int, 256>& code_index() {
  static CodeIndex c;
  const std::span<const std::string> list = table(RESIDUES_COMMON::MODRES, nrestyp());
  if (c.reads != RESIDUES_COMMON::LIBRARY_READS || c.n != static_cast<int>(list.size()) || c.codes != list.data()) {
    // One pass over the list: an entry of one character (or none, which a
    // blank finds) answers its character unless an earlier entry did.
    c.type.fill(0);
    // The list is walked from its end so that an earlier entry overwrites a later one, which gives
    // the first match of a forward scan. With "A" at entries 3 and 9, 9 is written first and 3
    // replaces it.
    for (std::size_t k = list.size(); k-- > 0;) {
      const std::string_view t = velk::trimmed(list[k]);
      // Entries longer than one character are left out because ICHR2INT sends such codes to a
      // scan. The cast to unsigned char matters because a plain char may be negative and would
      // index before the table.
      if (t.size() <= 1) c.type[t.empty() ? static_cast<unsigned char>(' ') : static_cast<unsigned char>(t[0])] =
          static_cast<int>(k) + 1;
    }
    // The key is stored with the rebuilt table; a library reader that changes codes in place must
    // therefore advance LIBRARY_READS, or old answers stay in use.
    c.reads = RESIDUES_COMMON::LIBRARY_READS;
    c.n = static_cast<int>(list.size());
    c.codes = list.data();
  }
  return c.type;
}

}  // namespace

int ICHR2INT(std::string_view code) {
  // Trailing blanks do not count: a code of at most one character is a
  // table entry, a longer one is scanned.
  const std::string_view t = velk::trimmed(code);
  // The untrimmed code is passed on here, since the search works on words and the table can only
  // answer single characters.
  if (t.size() > 1) return IFINDWORD(table(RESIDUES_COMMON::MODRES, nrestyp()), code);
  return code_index()[t.empty() ? static_cast<unsigned char>(' ') : static_cast<unsigned char>(t[0])];
}

int ICRM2INT(std::string_view name) {
  // The name is brought to four characters before the search, the same width that INT2CRM returns.
  return IFINDWORD(table(RESIDUES_COMMON::CHMRES, nrestyp()), velk::fit(name, 4));
}

int IEDSM2INT(std::string_view code) {
  // This table is searched over its whole size, not up to the residue type count that bounds the
  // other lookups.
  return IFINDWORD(table(RESIDUES_COMMON::EDSM_RES, static_cast<int>(RESIDUES_COMMON::EDSM_RES.size())), code);
}

std::string INT2STR(int i) { return valid_type(i) ? velk::fit(RESIDUES_COMMON::BRKRES(i), 3) : "UNK"; }

std::string INT2CHR(int i) { return valid_type(i) ? velk::fit(RESIDUES_COMMON::MODRES(i), 1) : "X"; }

// The fallback has a trailing blank so that known and unknown types both come back four characters
// wide.
std::string INT2CRM(int i) { return valid_type(i) ? velk::fit(RESIDUES_COMMON::CHMRES(i), 4) : "UNK "; }

// These conversions all go through the integer type. A name that is not in the source table
// becomes type 0, and the second step turns that into its "unknown" text, so CHR2STR of an
// unlisted code gives "UNK".
std::string CHR2STR(std::string_view code) { return INT2STR(ICHR2INT(code)); }
std::string CHR2CRM(std::string_view code) { return INT2CRM(ICHR2INT(code)); }
std::string STR2CHR(std::string_view name) { return INT2CHR(ISTR2INT(name)); }
std::string STR2CRM(std::string_view name) { return INT2CRM(ISTR2INT(name)); }
std::string CRM2CHR(std::string_view name) { return INT2CHR(ICRM2INT(name)); }
std::string CRM2STR(std::string_view name) { return INT2STR(ICRM2INT(name)); }

namespace {
// out(k) := f(in(k)) for k = 1..n, never past either array.
template <typename In, typename Out, typename F>
void convert_n(std::span<In> in, std::span<Out> out, int n, F f) {
  // A negative n is raised to 0 before the cast, because as a size_t it would be a huge count that
  // only the array sizes would limit.
  std::size_t m = std::min({static_cast<std::size_t>(std::max(n, 0)), in.size(), out.size()});
  for (std::size_t k = 0; k < m; ++k) {
    // Text results go through put_text so that the caller's elements keep their field length;
    // integers are simply assigned.
    if constexpr (std::is_same_v<Out, std::string>)
      put_text(out[k], f(in[k]));
    else
      out[k] = f(in[k]);
  }
}
}  // namespace

void INT2STRN(std::span<const int> in, std::span<std::string> out, int n) { convert_n(in, out, n, INT2STR); }
void INT2CHRN(std::span<const int> in, std::span<std::string> out, int n) { convert_n(in, out, n, INT2CHR); }
void CHR2STRN(std::span<const std::string> in, std::span<std::string> out, int n) {
  convert_n(in, out, n, [](const std::string& s) { return CHR2STR(s); });
}
void STR2CHRN(std::span<const std::string> in, std::span<std::string> out, int n) {
  convert_n(in, out, n, [](const std::string& s) { return STR2CHR(s); });
}
void CRM2CHRN(std::span<const std::string> in, std::span<std::string> out, int n) {
  convert_n(in, out, n, [](const std::string& s) { return CRM2CHR(s); });
}
void STR2CRMN(std::span<const std::string> in, std::span<std::string> out, int n) {
  convert_n(in, out, n, [](const std::string& s) { return STR2CRM(s); });
}
void CRM2STRN(std::span<const std::string> in, std::span<std::string> out, int n) {
  convert_n(in, out, n, [](const std::string& s) { return CRM2STR(s); });
}
void STR2INTN(std::span<const std::string> in, std::span<int> out, int n) {
  convert_n(in, out, n, [](const std::string& s) { return ISTR2INT(s); });
}
void CHR2INTN(std::span<const std::string> in, std::span<int> out, int n) {
  convert_n(in, out, n, [](const std::string& s) { return ICHR2INT(s); });
}

bool NOTIAA(int i) { return is_gap_or_break(i); }
bool NOTAA1(std::string_view code) { return is_gap_or_break(ICHR2INT(code)); }
bool NOTAA3(std::string_view name) { return is_gap_or_break(ISTR2INT(name)); }
bool NOTAA4(std::string_view name) { return is_gap_or_break(ICRM2INT(name)); }

bool IS_HETATM(std::string_view name) { return hetatm_index(ISTR2INT(name)); }
bool IS_HETATM4(std::string_view name) { return hetatm_index(ICRM2INT(name)); }

// The list holds positions in names, counted from 1. Positions outside names are passed over, the
// scan ends early if the list is shorter than n, and the first hetero residue decides the result.
bool IS_HETATMN(std::span<const std::string> names, std::span<const int> list, int n) {
  for (int k = 1; k <= n && in_span(list, k); ++k) {
    int j = list[static_cast<std::size_t>(k - 1)];
    if (in_span(names, j) && IS_HETATM(names[static_cast<std::size_t>(j - 1)])) return true;
  }
  return false;
}

// The strictest of the three residue comparisons: chains must be equal and "@" has no special
// meaning. RESEQV3 adds the chain wildcard, and RESEQV1 the residue wildcard as well.
bool RESEQV2(std::string_view r1, std::string_view c1, std::string_view r2, std::string_view c2) {
  return word_match(r1, r2) && velk::eq_trim(c1, c2);
}

bool RESEQV3(std::string_view r1, std::string_view c1, std::string_view r2, std::string_view c2) {
  return word_match(r1, r2) && chain_matches_any(c1, c2);
}

bool RESEQV1(std::string_view r1, std::string_view c1, std::string_view r2, std::string_view c2) {
  constexpr std::string_view any = "@@@@@";
  // Five "@" in a row anywhere in either residue text match every residue; the chain test below
  // still has to hold.
  bool res = word_match(r1, r2) || r1.find(any) != std::string_view::npos || r2.find(any) != std::string_view::npos;
  return res && chain_matches_any(c1, c2);
}

void FIXSEQ(std::span<int> types, int n, std::span<int> coltypes, int m, std::span<std::string> aln,
            std::span<std::string> codes, std::span<const int> positions) {
  // The four types are looked up once. A code that the library lacks gives 0, which the tests in
  // the loop use to switch that replacement off.
  const int ib = ICHR2INT("B"), iz = ICHR2INT("Z"), in = ICHR2INT("N"), iq = ICHR2INT("Q");
  // Residue loops run over n and column loops over m, each cut to the shortest array it indexes,
  // so the accesses below need no further checks.
  n = std::min({n, static_cast<int>(types.size()), static_cast<int>(codes.size()), static_cast<int>(positions.size())});
  m = std::min({m, static_cast<int>(coltypes.size()), static_cast<int>(aln.size())});
  auto set_code = [&](int i, std::string_view c) {
    put_text(codes[static_cast<std::size_t>(i - 1)], c);
    // positions maps a residue to its alignment column. A residue whose position lies outside 1..m
    // changes only its code, not the alignment.
    int p = positions[static_cast<std::size_t>(i - 1)];
    if (p >= 1 && p <= m) put_text(aln[static_cast<std::size_t>(p - 1)], c);
  };

  // Ambiguous and non-standard residues become their nearest standard type.
  for (int i = 1; i <= n; ++i) {
    int& t = types[static_cast<std::size_t>(i - 1)];
    // A library without the B or Z type (index 0) must not turn unknown
    // residues (type 0) into N or Q.
    if (ib > 0 && in > 0 && t == ib) {
      t = in;
      set_code(i, "N");
    } else if (iz > 0 && iq > 0 && t == iz) {
      t = iq;
      set_code(i, "Q");
    }
    // This test must follow the B and Z replacements: if the library places those types above 20,
    // testing first would turn them into glycine instead of N or Q.
    if (t > 20) {
      t = RESIDUES_COMMON::IGLYTYP;
      set_code(i, "G");
    }
  }

  // Chain breaks become gaps.
  for (int j = 1; j <= m; ++j) {
    std::string& c = aln[static_cast<std::size_t>(j - 1)];
    // Both the character and the column type are changed, so that a break column looks the same as
    // a gap to later readers: "-" with type 0.
    if (velk::eq_trim(c, "/")) {
      put_text(c, "-");
      coltypes[static_cast<std::size_t>(j - 1)] = 0;
    }
  }
}

// ===========================================================================
// Atom and residue lookup.
// ===========================================================================

int NATMRES(std::span<const int> IATMR1, int i, int NRES, int NATM) {
  if (i < 1 || i > NRES) return 0;
  // With first atoms 1, 9 and 15 and NATM = 20, residue 2 has 14 - 9 + 1 = 6 atoms, and residue 3,
  // which ends at NATM, has 20 - 15 + 1 = 6.
  return IATMR2(IATMR1, NRES, NATM, i) - first_atom_of(IATMR1, i) + 1;
}

int IATMR2(std::span<const int> IATMR1, int NRES, int NATM, int i) {
  if (i < 1 || i > NRES) return 0;
  // Only first atoms are stored, so a residue ends just before the next one starts. This holds
  // only while atoms are stored residue by residue, in ascending order.
  return i < NRES ? first_atom_of(IATMR1, i + 1) - 1 : NATM;
}

void NEWIATMS2(std::span<const int> list, int n, std::span<const int> IATMR1, int NRES, int NATM, std::span<int> out) {
  // The loop ends at the shortest of n, the list and out; results past that point are left as they
  // were. A list entry that names no residue gives 0.
  for (int k = 1; k <= n && in_span(list, k) && in_span(out, k); ++k)
    out[static_cast<std::size_t>(k - 1)] = IATMR2(IATMR1, NRES, NATM, list[static_cast<std::size_t>(k - 1)]);
}

std::string ATMCHM(int j, int NATM, std::span<const int> IATTYP) {
  if (j < 1 || j > NATM || !in_span(IATTYP, j)) return "UNDF";
  // Two checks are needed: the atom must exist, and its type must lie in the type table. Failing
  // either gives "UNDF", which has the same four-character width as a real type name.
  int t = IATTYP[static_cast<std::size_t>(j - 1)];
  auto types = atom_types();
  if (t < 1 || static_cast<std::size_t>(t) > types.size()) return "UNDF";
  return velk::fit(types[static_cast<std::size_t>(t - 1)], 4);
}

bool ATDEFINED(int j, std::span<const int> IATTYP, int NATM) {
  // An atom outside the model or beyond the array counts as undefined, so callers may pass the 0
  // that a failed lookup returns.
  return j >= 1 && j <= NATM && in_span(IATTYP, j) && IATTYP[static_cast<std::size_t>(j - 1)] != SPECIAL_COMMON::IATUND;
}

float AMASS(std::span<const float> values, int j) { return at_or(values, j, 0.0f); }

// The name must be a whole word of the list: "CA" is found, "CB" is not.
bool MNCH_ATOM(std::string_view name) { return INDEXW(kMainChain, name) > 0; }

int INDXATM(std::string_view name, int i, std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NRES,
            int NATM) {
  if (i < 1 || i > NRES) return 0;
  // The range is cut to the names actually present, and a first atom of 0 is raised to 1, so that
  // the subspan below stays inside ATMNAM. An empty residue then shows as last < first.
  const int last = std::min(IATMR2(IATMR1, NRES, NATM, i), static_cast<int>(ATMNAM.size()));
  const int first = std::max(first_atom_of(IATMR1, i), 1);
  if (last < first) return 0;
  // The first atom of the residue whose name holds the word (INDEXW).
  const int n = last - first + 1;
  const int k = STRING_ROUTINES::IFIND2WORD(name, ATMNAM.subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(n)), n);
  // The search counts from 1 within the residue, so it is shifted back to the model: first = 9 and
  // k = 2 give atom 10. A miss stays 0.
  return k > 0 ? first + k - 1 : 0;
}

void FNDATMI(int n, int NATM, std::span<const std::string> ATMNAM, std::span<const int> first, std::string_view name,
             std::span<int> atoms) {
  n = std::min({n, static_cast<int>(first.size()), static_cast<int>(atoms.size())});
  const int natm = std::min(NATM, static_cast<int>(ATMNAM.size()));
  int found = 0;
  for (int k = 1; k <= n; ++k) {
    int& out = atoms[static_cast<std::size_t>(k - 1)];
    // The slot is cleared before anything can fail, so a residue with a bad first atom and one
    // without the name both end up with 0.
    out = 0;
    int f = first[static_cast<std::size_t>(k - 1)];
    if (f < 1 || f > NATM) {
      IO_ROUTINES::WRTMSG(284, "fndatmi", {.I1 = f, .I2 = NATM});
      continue;
    }
    // The residue ends before the next residue's first atom; the last one at NATM.
    int last = k < n ? first[static_cast<std::size_t>(k)] - 1 : NATM;
    // Atoms beyond the name array are not searched, even when NATM or the next first atom lies
    // past its end.
    last = std::min(last, natm);
    for (int j = f; j <= last; ++j) {
      if (INDEXW(ATMNAM[static_cast<std::size_t>(j - 1)], name) > 0) {
        out = j;
        ++found;
        break;
      }
    }
  }
  // Only main-chain atoms are expected in every residue, so other missing names give no summary
  // message. Residues skipped above for a bad first atom also count as missing.
  if (found < n && MNCH_ATOM(name)) IO_ROUTINES::WRTMSG(285, "fndatmi", {.I1 = n, .I2 = found, .S1 = name});
}

void ATMPARSE2(std::string_view ref, std::string& name, int& k, int& shift) {
  // A short reference is only reported; parsing goes on with the text as it is.
  if (ref.size() < 4) IO_ROUTINES::WRTMSG(247, "atmparse2");

  // List position: digits followed by ":".
  k = 0;
  std::string_view rest = ref;
  std::size_t p = 0;
  long long value = 0;
  while (p < ref.size() && ref[p] >= '0' && ref[p] <= '9') {
    // The value is held at 1000000000 so that a long run of digits can neither overflow nor fail
    // to fit the int below.
    value = std::min(value * 10 + (ref[p] - '0'), 1000000000LL);
    ++p;
  }
  // Digits are a list position only when a colon follows. "2:SG" gives k = 2 and the name "SG",
  // while "1HB" gives k = 0 and keeps its digit in the name.
  if (p < ref.size() && ref[p] == ':') {
    k = static_cast<int>(value);
    if (k != 0) rest = ref.substr(p + 1);
  }

  // Shift marker, then the atom name.
  shift = 0;
  // The marker is read after the position has been removed, so the two combine: "2:+N" gives k =
  // 2, shift = 1 and the name "N". "*" is taken off without any shift.
  char c = rest.empty() ? ' ' : rest[0];
  std::string_view atom = rest;
  switch (c) {
    case '-': shift = -1; atom = rest.substr(1); break;
    case '+': shift = 1; atom = rest.substr(1); break;
    case '#': shift = 2; atom = rest.substr(1); break;
    case '*': atom = rest.substr(1); break;
    default: break;
  }
  // The name is written into the caller's field length, so the caller must pass a string long
  // enough for the atom name, or an empty one.
  put_text(name, atom);
}

void ATMPARSE(std::string_view ref, std::span<const int> list, int m, std::string& name, int& ires) {
  int k = 0, shift = 0;
  // The first pass handles the colon form. Its results are replaced below if the reference turns
  // out to be the short form without a colon.
  ATMPARSE2(ref, name, k, shift);
  m = std::min(m, static_cast<int>(list.size()));

  // A partner residue may also be named by its list position without the
  // colon ("2SG" for "2:SG"), as the disulfide dihedrals name it.  Only a
  // position 2..m is read that way, so that atom names beginning with a
  // digit ("1HB") keep their meaning.
  if (k == 0 && !ref.empty() && ref[0] >= '1' && ref[0] <= '9') {
    std::size_t p = 0;
    int value = 0;
    while (p < ref.size() && ref[p] >= '0' && ref[p] <= '9' && value <= 100000) value = value * 10 + (ref[p++] - '0');
    // For "2SG" with m = 2 the digits end at p = 1 with value 2, and the text is parsed again as
    // "2:SG". "1HB" fails value >= 2 and keeps the result of the first pass.
    if (p < ref.size() && ref[p] != ':' && ref[p] != ' ' && value >= 2 && value <= m) {
      std::string colon_form = std::string(ref.substr(0, p)) + ":" + std::string(ref.substr(p));
      ATMPARSE2(colon_form, name, k, shift);
    }
  }

  // A reference without a position means the first residue of the list.
  int pos = std::max(k, 1);
  if (pos > m) {
    IO_ROUTINES::WRTMSG(283, "atmparse", {.I1 = m, .I2 = m >= 1 ? list[0] : 0});
    ires = 0;
    return;
  }
  // With the list 7, 12 the reference "+N" gives residue 8 and "2:SG" gives 12. The sum is not
  // checked against the model here; IATINT and I2ATINT do that before using it.
  ires = list[static_cast<std::size_t>(pos - 1)] + shift;
}

void IATINT(std::string_view ref, std::span<const std::string> ATMNAM, int NATM, std::span<const int> IATMR1,
            std::span<const int> list, int m, int NRES, int& ires, int& iatm) {
  // The field is as long as the whole reference, so an atom name taken from it is never cut.
  std::string name(ref.size(), ' ');
  ATMPARSE(ref, list, m, name, ires);
  // A shift can lead off either end of the model: "-C" in residue 1 gives ires = 0, and the atom
  // is then 0 while ires still shows the residue asked for.
  iatm = (ires >= 1 && ires <= NRES) ? INDXATM(name, ires, ATMNAM, IATMR1, NRES, NATM) : 0;
}

void I2ATINT(std::string_view ref, std::span<const std::string> ATMNAM, int NATM, std::span<const int> IRESATM,
             std::span<const int> list, int m, int NRES, int& ires, int& iatm) {
  // This form builds the whole residue index for a single reference. For many references, build
  // the index once and use the overload that takes it, as FNDATMS does.
  I2ATINT(ref, ATMNAM, NATM, RESIDUE_ATOMS(IRESATM, NATM, NRES), list, m, NRES, ires, iatm);
}

namespace {

// The atom of each of the first n references, by the look-up given
// (a reference that begins with a blank is reported, as an empty one);
// allfound tells whether every reference named an atom.
template <typename Lookup>
void find_each(std::span<const std::string> refs, int n, std::span<int> atoms, bool& allfound, Lookup lookup) {
  allfound = true;
  n = std::min({n, static_cast<int>(refs.size()), static_cast<int>(atoms.size())});
  for (int k = 1; k <= n; ++k) {
    const std::string& ref = refs[static_cast<std::size_t>(k - 1)];
    // A blank reference is reported but still looked up, so its slot in atoms is written like the
    // others.
    if (ref.empty() || ref[0] == ' ') IO_ROUTINES::WRTMSG(247, "fndatms");
    int ires = 0, iatm = 0;
    lookup(ref, ires, iatm);
    atoms[static_cast<std::size_t>(k - 1)] = iatm;
    // The search continues after a miss, so that every slot is filled and each failure shows as a
    // value of 0.
    if (iatm <= 0) allfound = false;
  }
}

}  // namespace

void FNDATMS(std::span<const std::string> ATMNAM, std::span<const int> IRESATM, std::span<const int> IATMR1, int NATM,
             int NRES, std::span<const std::string> refs, int n, std::span<const int> list, int m, bool byatom,
             std::span<int> atoms, bool& allfound) {
  // The index is built once here and shared by all references. The other branch needs atoms
  // grouped by residue, while this one takes each atom's residue number and allows them in any
  // order.
  if (byatom) {
    FNDATMS(ATMNAM, RESIDUE_ATOMS(IRESATM, NATM, NRES), NATM, NRES, refs, n, list, m, atoms, allfound);
    return;
  }
  find_each(refs, n, atoms, allfound, [&](const std::string& ref, int& ires, int& iatm) {
    IATINT(ref, ATMNAM, NATM, IATMR1, list, m, NRES, ires, iatm);
  });
}

ResidueAtoms RESIDUE_ATOMS(std::span<const int> IRESATM, int NATM, int NRES) {
  ResidueAtoms index;
  const int natm = std::min(NATM, static_cast<int>(IRESATM.size()));
  const int nres = std::max(NRES, 0);
  auto residue = [&](int j) { return IRESATM[static_cast<std::size_t>(j - 1)]; };
  // start[r]: the atoms of residues below r (a counting sort by residue).
  index.start.assign(static_cast<std::size_t>(nres) + 2, 0);
  // An atom of residue r is counted in slot r + 1, so that after the running sum start[r] holds
  // the atoms of lower residues only. This is why start has two entries more than there are
  // residues. Atoms with a residue outside 1..nres are left out.
  for (int j = 1; j <= natm; ++j)
    if (residue(j) >= 1 && residue(j) <= nres) ++index.start[static_cast<std::size_t>(residue(j)) + 1];
  // For residue numbers 2, 1, 2 and two residues, the counts in slots 0 to 3 are 0, 0, 1, 2 and
  // the sums 0, 0, 1, 3. Residue 1 owns position 0 and residue 2 positions 1 and 2.
  for (int r = 1; r <= nres + 1; ++r) index.start[static_cast<std::size_t>(r)] += index.start[static_cast<std::size_t>(r - 1)];
  // The fill advances a copy, because start must keep the beginning of each residue for the
  // lookups.
  std::vector<int> next(index.start.begin(), index.start.end());
  index.atoms.assign(static_cast<std::size_t>(index.start[static_cast<std::size_t>(nres) + 1]), 0);
  // Atoms are placed in ascending order, so each residue's atoms stay sorted and a lookup finds
  // the lowest-numbered match. The example above gives the atoms 2, 1, 3.
  for (int j = 1; j <= natm; ++j)
    if (residue(j) >= 1 && residue(j) <= nres) index.atoms[static_cast<std::size_t>(next[static_cast<std::size_t>(residue(j))]++)] = j;
  return index;
}

void I2ATINT(std::string_view ref, std::span<const std::string> ATMNAM, int NATM, const ResidueAtoms& index,
             std::span<const int> list, int m, int NRES, int& ires, int& iatm) {
  std::string name(ref.size(), ' ');
  ATMPARSE(ref, list, m, name, ires);
  iatm = 0;
  // The residue's end is read from start[ires + 1], so the index must also reach that entry; it
  // may have been built for fewer residues than NRES.
  if (ires < 1 || ires > NRES || static_cast<std::size_t>(ires) + 1 >= index.start.size()) return;
  const int natm = std::min(NATM, static_cast<int>(ATMNAM.size()));
  for (int p = index.start[static_cast<std::size_t>(ires)]; p < index.start[static_cast<std::size_t>(ires) + 1]; ++p) {
    const int j = index.atoms[static_cast<std::size_t>(p)];
    if (j <= natm && INDEXW(ATMNAM[static_cast<std::size_t>(j - 1)], name) > 0) {
      iatm = j;
      return;
    }
  }
}

void FNDATMS(std::span<const std::string> ATMNAM, const ResidueAtoms& index, int NATM, int NRES,
             std::span<const std::string> refs, int n, std::span<const int> list, int m, std::span<int> atoms,
             bool& allfound) {
  find_each(refs, n, atoms, allfound, [&](const std::string& ref, int& ires, int& iatm) {
    I2ATINT(ref, ATMNAM, NATM, index, list, m, NRES, ires, iatm);
  });
}

void RESPARSE(std::string_view id, std::string& number, std::string& chain, int& offset) {
  // Number part and chain.
  std::string_view num = id;
  // Without a colon, or with nothing after it, the chain is a blank. Only the first character
  // after the colon is used.
  std::string ch = " ";
  std::size_t colon = id.find(':');
  if (colon != std::string_view::npos) {
    num = id.substr(0, colon);
    if (colon + 1 < id.size()) ch = std::string(1, id[colon + 1]);
  }
  std::string part = velk::fit(num, 20);

  // Offset after "$".
  offset = 0;
  // The offset belongs to the number part, before the colon: "10$2:A" gives number "10", offset 2
  // and chain "A". Text after "$" that is no number gives offset 0.
  std::size_t dollar = part.find('$');
  if (dollar != std::string::npos) {
    offset = read_int(std::string_view(part).substr(dollar + 1));
    part = velk::fit(std::string_view(part).substr(0, dollar), 20);
  }
  if (number.empty())
    number = part;
  else
    velk::assign_field(number, part);
  put_text(chain, ch);
}

int IRESIND(std::string_view id, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN, int NRES) {
  // The fields are given their lengths beforehand, so that RESPARSE fills them blank-padded
  // instead of replacing them.
  std::string number(20, ' '), chain(1, ' ');
  int offset = 0;
  RESPARSE(id, number, chain, offset);
  int nres = std::min({NRES, static_cast<int>(RESNUM.size()), static_cast<int>(CHAIN.size())});
  for (int i = 1; i <= nres; ++i) {
    if (RESEQV2(number, chain, RESNUM[static_cast<std::size_t>(i - 1)], CHAIN[static_cast<std::size_t>(i - 1)])) {
      // The sum is formed in 64 bits because the offset comes from the text and may be large. The
      // result is held inside the model: a residue found at 8 with offset 5 among 10 residues
      // gives 10.
      long long r = static_cast<long long>(i) + offset;
      return static_cast<int>(std::clamp<long long>(r, 1, nres));
    }
  }
  return 0;
}

int IRESIND2(std::string_view id, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN, int NRES) {
  std::string a = left_adjust(id);
  // "!12" means the twelfth residue of the model, whatever its number and chain. Unlike an offset
  // in IRESIND, an index outside the model is refused with 0, not moved to the nearest end.
  if (!a.empty() && a[0] == '!') {
    // A direct index must name a residue of the model.
    int i = read_int(std::string_view(a).substr(1));
    return (i >= 1 && i <= NRES) ? i : 0;
  }
  return IRESIND(a, RESNUM, CHAIN, NRES);
}

void IRESINDA(std::span<const std::string> ids, int n, std::span<const std::string> RESNUM,
              std::span<const std::string> CHAIN, int NRES, std::span<int> out) {
  n = std::min({n, static_cast<int>(ids.size()), static_cast<int>(out.size())});
  for (int k = 1; k <= n; ++k) {
    const std::string& id = ids[static_cast<std::size_t>(k - 1)];
    int i = IRESIND(id, RESNUM, CHAIN, NRES);
    out[static_cast<std::size_t>(k - 1)] = i;
    // The 0 is stored before the message, and the remaining identifiers are still processed.
    if (i == 0) IO_ROUTINES::WRTMSG(277, "iresinda", {.S1 = velk::trimmed(id)});
  }
}

void RESPARSE2(std::string_view id, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN, int NRES,
               std::string& number, std::string& chain) {
  // The identifier is resolved to a residue first, so that an index such as "!12" or an offset
  // yields the number and chain of the residue it leads to. Only when none is found are the parts
  // of the text itself returned.
  int i = IRESIND2(id, RESNUM, CHAIN, NRES);
  if (i >= 1 && static_cast<std::size_t>(i) <= RESNUM.size() && static_cast<std::size_t>(i) <= CHAIN.size()) {
    put_text(number, RESNUM[static_cast<std::size_t>(i - 1)]);
    put_text(chain, CHAIN[static_cast<std::size_t>(i - 1)]);
    return;
  }
  std::string num(20, ' '), ch(1, ' ');
  int offset = 0;
  RESPARSE(id, num, ch, offset);
  // An empty number takes the text without its padding; one with a length receives the
  // blank-padded field. The offset is dropped in this case.
  put_text(number, number.empty() ? velk::trimmed(num) : std::string_view(num));
  put_text(chain, ch);
}

std::string RESIND(std::string_view id, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN,
                   int NRES) {
  int i = IRESIND2(id, RESNUM, CHAIN, NRES);
  // The fallback below is seven characters wide, like the text RNUMCHN builds.
  if (i < 1 || static_cast<std::size_t>(i) > RESNUM.size() || static_cast<std::size_t>(i) > CHAIN.size())
    return "UNDEFD ";
  return RNUMCHN(RESNUM[static_cast<std::size_t>(i - 1)], CHAIN[static_cast<std::size_t>(i - 1)]);
}

std::string RNUMCHN(std::string_view number, std::string_view chain) {
  // Number "12" and chain "A" give "12:A", brought to seven characters. The number is trimmed so
  // that the colon follows it directly.
  return velk::fit(std::string(velk::trimmed(number)) + ":" + velk::fit(chain, 1), 7);
}

std::string ATMRESCHN(std::string_view atom, std::string_view number, std::string_view chain) {
  return velk::fit(std::string(velk::trimmed(atom)) + ":" + RNUMCHN(number, chain), 12);
}

int INDXATM2(std::string_view id, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN, int NRES,
             std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NATM, int& ires) {
  // Clearing ires lets the caller tell the failures apart: ires = 0 means that the residue was not
  // identified, while a result of 0 with ires above 0 means that the residue lacks the atom.
  ires = 0;
  // The split is at the first colon only. "CA:12:A" gives the atom "CA" and leaves "12:A", whose
  // own colon RESPARSE uses to separate the chain.
  std::size_t colon = id.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    IO_ROUTINES::WRTMSG(278, "indxatm2", {.S1 = velk::trimmed(id)});
    return 0;
  }
  ires = IRESIND(id.substr(colon + 1), RESNUM, CHAIN, NRES);
  if (ires <= 0) return 0;
  return INDXATM(id.substr(0, colon), ires, ATMNAM, IATMR1, NRES, NATM);
}

void INDXATM2N(std::span<const std::string> ids, int n, std::span<const std::string> RESNUM,
               std::span<const std::string> CHAIN, int NRES, std::span<const std::string> ATMNAM,
               std::span<const int> IATMR1, int NATM, std::span<int> atoms, bool& allfound) {
  allfound = true;
  n = std::min({n, static_cast<int>(ids.size()), static_cast<int>(atoms.size())});
  for (int k = 1; k <= n; ++k) {
    int ires = 0;
    int j = INDXATM2(ids[static_cast<std::size_t>(k - 1)], RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, ires);
    atoms[static_cast<std::size_t>(k - 1)] = j;
    if (j <= 0) allfound = false;
  }
}

void INDXATM3(std::string_view id, int capacity, std::span<const std::string> RESNUM,
              std::span<const std::string> CHAIN, int NRES, std::span<const std::string> ATMNAM,
              std::span<const int> IATMR1, int NATM, std::span<int> atoms, int& count) {
  // The count is cleared first, so each early return below reports no atoms.
  count = 0;
  std::string a = left_adjust(id);
  std::size_t colon = a.find(':');
  if (colon == std::string::npos || colon == 0) {
    IO_ROUTINES::WRTMSG(278, "indxatm3", {.S1 = velk::trimmed(a)});
    return;
  }
  int ires = IRESIND(std::string_view(a).substr(colon + 1), RESNUM, CHAIN, NRES);
  if (ires <= 0) return;

  // Atoms of the residue matching the pattern ("#" = any digit).
  int first = std::max(first_atom_of(IATMR1, ires), 1);
  int last = std::min(IATMR2(IATMR1, NRES, NATM, ires), static_cast<int>(ATMNAM.size()));
  if (last < first) return;
  std::span<const std::string> residue_atoms = ATMNAM.subspan(static_cast<std::size_t>(first - 1),
                                                              static_cast<std::size_t>(last - first + 1));
  // Never more than the caller's room.
  STRING_ROUTINES::IFIND4WORD(std::string_view(a).substr(0, colon), residue_atoms,
                              static_cast<int>(residue_atoms.size()), atoms, capacity, count);
  // The matches are positions within the residue and are shifted to model atoms: with first = 9,
  // position 3 becomes atom 11. The loop relies on count not exceeding the length of atoms.
  for (int k = 0; k < count; ++k) atoms[static_cast<std::size_t>(k)] += first - 1;
}

void COMPATM(std::span<const std::string> list1, std::span<const std::string> list2, int n1, int n2) {
  // Lists of different lengths are not compared name by name, since position k would no longer
  // mean the same atom in both.
  if (n1 != n2) {
    IO_ROUTINES::WRTMSG(245, "compatm", {.I1 = n2, .I2 = n1});
    return;
  }
  int n = std::min({n1, static_cast<int>(list1.size()), static_cast<int>(list2.size())});
  for (int k = 1; k <= n; ++k) {
    const std::string& a = list1[static_cast<std::size_t>(k - 1)];
    const std::string& b = list2[static_cast<std::size_t>(k - 1)];
    // The comparison stops at the first pair that differs, so one message is written even if many
    // names disagree.
    if (INDEXW(a, b) <= 0) {
      IO_ROUTINES::WRTMSG(246, "compatm", {.I1 = k, .S1 = velk::trimmed(a), .S2 = velk::trimmed(b)});
      return;
    }
  }
}

// ===========================================================================
// Atom naming conventions.
// ===========================================================================

void GETCHRM(std::string_view resnam, std::string_view atmnam, std::string& crmres, std::string& crmatm) {
  // Both names are copied unchanged; only their lengths are fitted to the caller's fields.
  put_text(crmres, resnam);
  put_text(crmatm, atmnam);
}

void GETPDB(std::string_view resnam, std::string_view atmnam, std::string& pdbres, std::string& pdbatm) {
  put_text(pdbres, resnam);
  put_text(pdbatm, atmnam);
}

void PDB2CRM(std::span<const std::string> pdbres, std::span<const int> IRESATM, std::span<const std::string> pdbatm,
             int NATM, int NRES, std::span<std::string> crmres, std::span<std::string> crmatm) {
  int natm = std::min({NATM, static_cast<int>(pdbatm.size()), static_cast<int>(crmatm.size())});
  // Atom names are copied as they stand; only the residue names below are translated.
  for (int j = 1; j <= natm; ++j) put_text(crmatm[static_cast<std::size_t>(j - 1)], pdbatm[static_cast<std::size_t>(j - 1)]);
  int nres = std::min({NRES, static_cast<int>(pdbres.size()), static_cast<int>(crmres.size())});
  // A model holds few distinct residue names: each is looked up once.
  std::unordered_map<std::string, std::string> topology_name;
  for (int i = 1; i <= nres; ++i) {
    const std::string& name = pdbres[static_cast<std::size_t>(i - 1)];
    auto it = topology_name.find(name);
    // The stored result includes the fallback for unknown names, so those are not searched again
    // either. The key is the name with its blanks, so the same name padded differently gets its
    // own entry.
    if (it == topology_name.end()) it = topology_name.emplace(name, STR2CRM(name)).first;
    put_text(crmres[static_cast<std::size_t>(i - 1)], it->second);
  }
}

void CRM2PDB(std::span<const std::string> crmres, std::span<const int> IRESATM, std::span<const std::string> crmatm,
             int NATM, int NRES, std::span<std::string> pdbres, std::span<std::string> pdbatm) {
  int natm = std::min({NATM, static_cast<int>(crmatm.size()), static_cast<int>(pdbatm.size())});
  for (int j = 1; j <= natm; ++j) put_text(pdbatm[static_cast<std::size_t>(j - 1)], crmatm[static_cast<std::size_t>(j - 1)]);
  int nres = std::min({NRES, static_cast<int>(crmres.size()), static_cast<int>(pdbres.size())});
  for (int i = 1; i <= nres; ++i)
    put_text(pdbres[static_cast<std::size_t>(i - 1)], CRM2STR(crmres[static_cast<std::size_t>(i - 1)]));
}

int IACRMTYP(std::string_view type) { return IFIND2WORD(atom_types(), type); }

void DIUP2CRM(std::string_view name, std::string& type) { put_text(type, default_type(name)); }

void IUP2CRM(std::string_view name, int irestyp, bool& warned, int& iattyp) {
  // The type stays 0 if no lookup below succeeds, so callers must be ready for a 0.
  iattyp = 0;
  // A type below 1 is reported but not refused; it fails the has_entry test and ends in the
  // element default.
  if (irestyp < 1) IO_ROUTINES::WRTMSG(237, "iup2crm", {.I1 = irestyp});

  // The topology entry of the residue type names the atom's type.
  const bool has_entry = TOPOL_COMMON::NRTL > 0 && irestyp >= 1 && irestyp != RESIDUES_COMMON::IBLKTYP &&
                         irestyp <= TOPOL_COMMON::NATMRT.ubound() && irestyp <= TOPOL_COMMON::ATIUPRT.ubound(2);
  if (has_entry) {
    // The stored atom count is cut to the rows of the array and to kMaxAtomsPerType, so that the
    // span over the column cannot reach into the next one.
    int natm = std::clamp(TOPOL_COMMON::NATMRT(irestyp), 0, std::min(kMaxAtomsPerType, TOPOL_COMMON::ATIUPRT.ubound(1)));
    std::span<const std::string> names(TOPOL_COMMON::ATIUPRT.column(irestyp), static_cast<std::size_t>(natm));
    int k = IFIND2WORD(names, name);
    if (k > 0) {
      // ATIUPRT and ATRESRT run in parallel: row k of the first names the atom, and row k of the
      // second holds its type name, which is then turned into an index.
      iattyp = IFIND2WORD(atom_types(), TOPOL_COMMON::ATRESRT(k, irestyp));
      return;
    }
    // Terminal oxygens belong to chain ends and may well be absent from a residue's entry, so they
    // take the default type without a message.
    if (INDEXW(kTerminalOxygens, name) <= 0 && !warned)
      IO_ROUTINES::WRTMSG(279, "iup2crm", {.I1 = irestyp, .S1 = velk::trimmed(name)});
    iattyp = IFIND2WORD(atom_types(), default_type(name));
    if (iattyp == 0) IO_ROUTINES::WRTMSG(247, "iup2crm");
    return;
  }

  // No topology entry to ask: the element default.
  std::string dflt = default_type(name);
  // The caller owns the flag and passes it along from atom to atom, so message 280 appears once
  // for a whole run of atoms.
  if (!warned) {
    IO_ROUTINES::WRTMSG(280, "iup2crm", {.S1 = velk::trimmed(name), .S2 = dflt});
    warned = true;
  }
  iattyp = IFIND2WORD(atom_types(), dflt);
  if (iattyp == 0) IO_ROUTINES::WRTMSG(281, "iup2crm", {.I1 = irestyp, .S1 = velk::trimmed(name), .S2 = dflt});
}

bool CHNBRK(int i, std::span<const int> list, int n) {
  n = std::min(n, static_cast<int>(list.size()));
  // A negative n is treated as 0, which leaves an empty range and the result false.
  return std::find(list.begin(), list.begin() + std::max(n, 0), i) != list.begin() + std::max(n, 0);
}

bool ISHYDROGEN(std::string_view name) {
  // The first letter of the left-adjusted name, or the second after a
  // leading digit ("1HB").
  const std::size_t p = name.find_first_not_of(' ');
  if (p == std::string_view::npos) return false;
  // Only the letter is tested, so every name that starts with "H" after its leading blanks counts
  // as hydrogen.
  if (name[p] == 'H') return true;
  return name[0] >= '0' && name[0] <= '9' && name.size() >= 2 && name[1] == 'H';
}

bool ISALPHACARBON(std::string_view name) { return velk::eq_trim(left_adjust(name), "CA"); }

// The wildcard works only in the first argument: "X" against "CB" matches, "CB" against "X" does
// not.
bool ATMXEQV(std::string_view a, std::string_view b) { return velk::eq_trim(a, b) || velk::eq_trim(a, kWildcardType); }
bool ATMEQVF(std::string_view a, std::string_view b) { return velk::eq_trim(a, b); }
bool ATMSEQV(std::string_view a, std::string_view b) { return velk::eq_trim(a, b); }

}  // namespace ATOM_RESIDUE_ROUTINES

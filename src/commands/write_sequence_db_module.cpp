// WRITE_SEQUENCE_DB_MODULE: writes the sequence database store as a code
// list, as PIR or FASTA entries, or as the binary database file (framed
// records: N and the residue total; starts; lengths; resolutions; entry
// types; one 150-character code record and one residue record a chain).
#include "commands/write_sequence_db_module.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "commands/write_alignment_module.h"
#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/unformatted.h"
#include "support/units.h"

namespace WRITE_SEQUENCE_DB_MODULE {

namespace {

constexpr int kCodeChars = 150;

// Output files are opened afresh, so that a store of no chains leaves an
// empty file rather than the lines of an earlier one.
bool open_unknown(int unit, std::string_view fname, std::string_view form) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(unit, fname, "REPLACE", "SEQUENTIAL", form, 3, 1, ios, compressed);
  return ios == 0;
}

// Chains 1..n that lie inside the store (a chain outside is never read).
bool chain_inside(const velk::FArray<int, 1>& ISEQDB, const velk::FArray<int, 1>& NSEQDB,
                  const velk::FArray<std::int8_t, 1>& SEQDB, int i) {
  return i <= ISEQDB.extent() && i <= NSEQDB.extent() && ISEQDB(i) >= 1 && NSEQDB(i) >= 0 &&
         static_cast<long long>(ISEQDB(i)) + NSEQDB(i) - 1 <= SEQDB.extent();
}

}  // namespace

void WRITE_STORE_COUNTS(int logunit, const velk::FArray<int, 1>& NSEQDB, int n) {
  long long residues = 0;
  int longest = 0;
  for (int i = 1; i <= n; ++i) {
    residues += NSEQDB(i);
    longest = std::max(longest, NSEQDB(i));
  }
  velk::units::write_line(logunit, "Number of sequences       : " + velk::fmt_I(n, 9));
  velk::units::write_line(logunit, "Number of residues        : " + velk::fmt_I(residues, 9));
  velk::units::write_line(logunit, "Length of longest sequence: " + velk::fmt_I(longest, 9));
  velk::units::write_line(logunit, "");
}

bool WRITE_SEQUENCE_LIST(int unit, std::string_view fname, std::span<const std::string> codes, int n) {
  constexpr std::string_view tag = "write_sequence_list";
  const int m = std::min(n, static_cast<int>(codes.size()));
  // The list file is often the list the store was read from: every code
  // that it holds and the new list will not (a chain the database lacked,
  // or one dropped by length) is said before the file is replaced.  A file
  // that is no code list (a database or an alignment named by mistake) is
  // never replaced.
  if (velk::units::exists(std::string(velk::trimmed(fname)))) {
    std::unordered_set<std::string> kept;
    for (int i = 0; i < m; ++i) kept.emplace(velk::trimmed(codes[static_cast<std::size_t>(i)]));
    std::vector<std::string> dropped;
    std::string_view other;  // what the file is instead of a code list
    int ios = 0;
    bool compressed = false;
    IO_ROUTINES::OPENF4(unit, velk::trimmed(fname), "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
    if (ios == 0) {
      // A binary file is told by a byte that no text holds, before any
      // line is read (its "lines" can be of any length).
      char head[4096];
      const std::size_t got = std::fread(head, 1, sizeof head, velk::units::stream(unit));
      if (std::find(head, head + got, '\0') != head + got) other = "a binary file";
      velk::units::rewind(unit);
      std::string line;
      while (other.empty() && velk::units::read_line(unit, line) == 0) {
        if (!line.empty() && line[0] == '>')
          other = "a file of entries (a sequence database or an alignment)";
        else if (line.size() > static_cast<std::size_t>(kCodeChars))
          other = "a file with lines longer than a code";
        const std::string code(velk::trimmed(velk::fit(line, kCodeChars)));
        if (!code.empty() && kept.insert(code).second) dropped.push_back(code);
      }
      velk::units::close(unit);
      if (compressed) IO_ROUTINES::UNPREPFIL(fname, compressed);
    }
    if (!other.empty()) {
      IO_ROUTINES::WRTMSG(873, tag, {.S1 = velk::trimmed(fname), .S2 = other});
      return false;
    }
    for (const std::string& code : dropped) IO_ROUTINES::WRTMSG(786, tag, {.S1 = code, .S2 = velk::trimmed(fname)});
  }
  if (!open_unknown(unit, fname, "FORMATTED")) return false;
  for (int i = 0; i < m; ++i) velk::units::write_line(unit, velk::trimmed(codes[static_cast<std::size_t>(i)]));
  // A list not written whole (reported by the close) is no list to go on with.
  return velk::units::close(unit);
}

void WRITE_SEQUENCE_DB1(int unit, std::string_view fname, const velk::FArray<int, 1>& ISEQDB,
                        const velk::FArray<int, 1>& NSEQDB, const velk::FArray<std::int8_t, 1>& SEQDB,
                        std::span<const std::string> codes, const velk::FArray<float, 1>& RESOLDB,
                        const velk::FArray<std::string, 1>& PROTTYPDB, int n, int longest, int MRESDB,
                        std::string_view format) {
  (void)MRESDB;
  const bool fasta = STRING_ROUTINES::STRGIN(format, "FASTA");
  if (!open_unknown(unit, fname, "FORMATTED")) return;
  // One-letter code of every residue type a byte can hold.
  std::array<std::string, 256> letter;
  for (int c = -128; c <= 127; ++c) letter[static_cast<std::size_t>(c + 128)] = ATOM_RESIDUE_ROUTINES::INT2CHR(c);

  std::vector<std::string> caln(static_cast<std::size_t>(std::max(longest, 1)), std::string(1, ' '));
  const std::array<std::string, 2> range{velk::fit("FIRST", 5), velk::fit("LAST", 5)}, chains{" ", " "};
  const std::array<std::string, 1> blank{std::string(80, ' ')};
  const std::array<std::string, 1> comment{std::string(80, ' ')};
  const int m = std::min(n, static_cast<int>(codes.size()));
  for (int i = 1; i <= m; ++i) {
    if (!chain_inside(ISEQDB, NSEQDB, SEQDB, i)) continue;
    const int len = NSEQDB(i);
    if (len > static_cast<int>(caln.size())) caln.resize(static_cast<std::size_t>(len), std::string(1, ' '));
    const std::int8_t* chain = SEQDB.data() + (ISEQDB(i) - 1);
    for (int j = 0; j < len; ++j) caln[static_cast<std::size_t>(j)] = letter[static_cast<std::size_t>(chain[j] + 128)];
    const std::array<std::string, 1> code{codes[static_cast<std::size_t>(i - 1)]};
    const std::array<std::string, 1> kind{velk::trimmed(PROTTYPDB(i)) == "X" ? "structure" : "sequence"};
    const std::array<float, 1> resol{RESOLDB(i)}, rfactr{-1.0f};
    WRITE_ALIGNMENT_MODULE::WRPIR(unit, fname, caln, 1, std::max(len, 1), len, code, kind, code, blank, blank, range,
                                  chains, resol, rfactr, comment, 0, fasta, false);
  }
  velk::units::close(unit);
}

void WRITE_SEQUENCE_DB2(int unit, std::string_view fname, const velk::FArray<int, 1>& ISEQDB,
                        const velk::FArray<int, 1>& NSEQDB, const velk::FArray<std::int8_t, 1>& SEQDB,
                        std::span<const std::string> codes, const velk::FArray<float, 1>& RESOLDB,
                        const velk::FArray<std::string, 1>& PROTTYPDB, int n, int MRESDB) {
  namespace U = velk::unformatted;
  (void)MRESDB;
  if (!open_unknown(unit, fname, "UNFORMATTED")) return;
  const int m = std::max(0, std::min(n, static_cast<int>(codes.size())));
  long long total = 0;
  for (int i = 1; i <= m; ++i) total += NSEQDB(i);
  std::string head, starts, lengths, resols, types;
  U::put_int(head, m);
  U::put_int(head, static_cast<std::int32_t>(total));
  for (int i = 1; i <= m; ++i) {
    U::put_int(starts, ISEQDB(i));
    U::put_int(lengths, NSEQDB(i));
    U::put_real(resols, RESOLDB(i));
    types.push_back(velk::ch(PROTTYPDB(i), 1));
  }
  bool ok = U::write_record(unit, head) && U::write_record(unit, starts) && U::write_record(unit, lengths) &&
            U::write_record(unit, resols) && U::write_record(unit, types);
  for (int i = 1; ok && i <= m; ++i) ok = U::write_record(unit, velk::fit(codes[static_cast<std::size_t>(i - 1)], kCodeChars));
  for (int i = 1; ok && i <= m; ++i) {
    const std::string_view bytes =
        chain_inside(ISEQDB, NSEQDB, SEQDB, i)
            ? std::string_view(reinterpret_cast<const char*>(SEQDB.data()) + (ISEQDB(i) - 1),
                               static_cast<std::size_t>(NSEQDB(i)))
            : std::string_view();
    ok = U::write_record(unit, bytes);
  }
  velk::units::close(unit);
}

void WRITE_SEQUENCE_DB(int unit, int logunit, std::string_view chains_list, std::string_view fname,
                       std::string_view format, int n, std::span<const std::string> codes,
                       const velk::FArray<float, 1>& RESOLDB, const velk::FArray<std::string, 1>& PROTTYPDB,
                       const velk::FArray<std::int8_t, 1>& SEQDB, const velk::FArray<int, 1>& ISEQDB,
                       const velk::FArray<int, 1>& NSEQDB, int MRESDB, std::string_view read_from) {
  // 1. The summary.
  int longest = 0;
  for (int i = 1; i <= n; ++i) longest = std::max(longest, NSEQDB(i));
  velk::units::write_line(logunit, "");
  velk::units::write_line(logunit, "SEQ_DATABASE_FILE         : " + std::string(velk::trimmed(fname)));
  velk::units::write_line(logunit, "SEQ_DATABASE_FORMAT       : " + std::string(velk::trimmed(format)));
  velk::units::write_line(logunit, "SEARCH_CHAINS_LIST        : " + std::string(velk::trimmed(chains_list)));
  WRITE_STORE_COUNTS(logunit, NSEQDB, n);

  // 2. Text or binary form.
  if (STRING_ROUTINES::STRGIN(format, "PIR") || STRING_ROUTINES::STRGIN(format, "FASTA")) {
    if (!STRING_ROUTINES::STRGIN(chains_list, "all")) {
      // The list never replaces a database: not the one written here (one
      // file cannot hold both), not the one the chains were read from.
      const std::string list(velk::trimmed(chains_list));
      std::string_view database;
      if (velk::units::same_file(list, std::string(velk::trimmed(fname))))
        database = "the sequence database file written by this command";
      else if (velk::units::same_file(list, std::string(velk::trimmed(read_from))))
        database = "the sequence database file the chains were read from";
      if (!database.empty()) {
        IO_ROUTINES::WRTMSG(873, "write_sequence_db", {.S1 = list, .S2 = database});
        return;
      }
      if (!WRITE_SEQUENCE_LIST(unit, chains_list, codes, n)) return;
    }
    WRITE_SEQUENCE_DB1(unit, fname, ISEQDB, NSEQDB, SEQDB, codes, RESOLDB, PROTTYPDB, n, longest, MRESDB, format);
  } else {
    WRITE_SEQUENCE_DB2(unit, fname, ISEQDB, NSEQDB, SEQDB, codes, RESOLDB, PROTTYPDB, n, MRESDB);
  }
}

}  // namespace WRITE_SEQUENCE_DB_MODULE

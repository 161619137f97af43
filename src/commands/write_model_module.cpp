// Writing model coordinate files: PDB (a list of atoms, all atoms, a copy
// with transformed coordinates), mmCIF atom sites, CHARMM card, UHBD and
// GRASP files.
#include "commands/write_model_module.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "commands/model_file_open.h"
#include "routines/atom_residue_routines.h"
#include "definitions/residues_common.h"
#include "routines/algebra_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"
#include "support/whole_number.h"

namespace WRITE_MODEL_MODULE {


namespace {

// The header line of the PDB-style files: the literal, the version and the
// date and time.
std::string header_line() { return "EXPDTA    MODEL, VELKORAN Version  7v7 " + model_file::dattim(); }

// The END record of the PDB writers, blank-padded to 80 columns.
const std::string kEndRecord = "END" + std::string(77, ' ');

// The three-letter tag of the atom and TER records of WRPDB.
constexpr std::string_view kTag = "VLK";

std::string_view left_adj(std::string_view s) {
  const auto p = s.find_first_not_of(' ');
  return p == std::string_view::npos ? std::string_view() : s.substr(p);
}

// A text field written in exactly n columns (cut or blank-padded).
void put(std::string& rec, std::string_view s, int n) {
  const std::size_t k = std::min(s.size(), static_cast<std::size_t>(n));
  rec.append(s.substr(0, k));
  rec.append(static_cast<std::size_t>(n) - k, ' ');
}

// The atom list to write: INDATS(1..NATMS(1)), within the list's size.
int list_count(std::span<const int> indats, std::span<const int> natms) {
  if (natms.empty()) return 0;
  return std::clamp(natms[0], 0, static_cast<int>(indats.size()));
}

float capped_b(float b) { return std::min(b, 999.99f); }

// Opens an output file; false (nothing to write) when the open failed,
// which the opening routine has reported.
bool open_out(int unit, std::string_view name) {
  bool compressed = false;
  return model_file::open_file(unit, name, "UNKNOWN", compressed) == 0;
}

// Message 830: the value of atom (or line) i cannot be written to the file.
// The value goes as text: a real field of the message would show it as
// asterisks too.
void refuse_value(std::string_view tag, int i, double v, std::string_view FNAME) {
  IO_ROUTINES::WRTMSG(830, tag, {.I1 = i, .S1 = velk::number_text(v), .S2 = velk::trimmed(FNAME)});
}

// A coordinate in columns 31-38 (39-46, 47-54): F8.3, or fewer decimals
// while the value fits (10000.00, -1000.00); empty when it does not fit at
// all, since a field of asterisks is a record no reader takes.
std::string pdb_coordinate(float v) { return velk::fmt_F_fitting(v, 8, 3); }
// A B factor in columns 61-66, capped at 999.99 as before.
std::string pdb_b(float b) { return velk::fmt_F_fitting(capped_b(b), 6, 2); }

// True when every atom of the list can be written as a PDB record; else
// message 830 for the first value that cannot, and no file is opened.
bool pdb_fits(std::span<const int> atoms, std::span<const float> X, std::span<const float> Y,
              std::span<const float> Z, std::span<const float> BISO, std::string_view FNAME, std::string_view tag) {
  auto refuse = [&](int i, float v) {
    refuse_value(tag, i, v, FNAME);
    return false;
  };
  for (int i : atoms) {
    for (float v : {X[i - 1], Y[i - 1], Z[i - 1]})
      if (pdb_coordinate(v).empty()) return refuse(i, v);
    if (!BISO.empty() && pdb_b(BISO[i - 1]).empty()) return refuse(i, BISO[i - 1]);
  }
  return true;
}

// ATOM/HETATM record of WRPDB2 and WRPDB up to column 60; the atom serial
// goes on in hybrid-36 past 99999.
void atom_record_head(std::string& rec, bool het, int i, std::string_view atm, std::string_view res, char chain,
                      std::string_view num, float x, float y, float z) {
  rec.clear();
  rec.append(het ? "HETATM" : "ATOM  ");
  rec.append(velk::fmt_hybrid36(i, 5));
  rec.push_back(' ');
  rec.append(pdb_atom_field(atm));
  rec.push_back(' ');
  put(rec, res, 3);
  rec.push_back(' ');
  rec.push_back(chain);
  put(rec, num, 5);
  rec.append("   ");
  rec.append(pdb_coordinate(x));
  rec.append(pdb_coordinate(y));
  rec.append(pdb_coordinate(z));
  rec.append(velk::fmt_F(1.0, 6, 2));
}

// Columns 73-76 of WRPDB2's records (52-55 of a CHARMM card): the segment
// identifier, the counter in two columns and "SG"; past 99 segments the
// counter takes all four columns (hybrid-36 past 9999), so that each
// segment keeps an identifier of its own.
std::string segment_id(int seg) { return seg <= 99 ? velk::fmt_I(seg, 2) + "SG" : velk::fmt_hybrid36(seg, 4); }

// Columns 73-80 of an atom record: the segment identifier, the element
// symbol right-justified in 77-78, and 79-80 (the charge) left blank, as the
// PDB format defines them and other readers check them.
void append_segment_and_element(std::string& rec, std::string_view seg_id, std::string_view atm,
                                std::string_view res, bool het) {
  rec.resize(72, ' ');
  put(rec, seg_id, 4);
  const std::string el = pdb_element(atm, res, het);
  rec.append(2 - std::min<std::size_t>(el.size(), 2), ' ').append(el);
}

// True when columns 77-80 of a record are a PDB element symbol (one or two
// letters, right-justified) followed by a charge ("2+", "1-") or blanks.
bool element_and_charge(std::string_view c) {
  auto letter = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
  const bool element = letter(c[1]) && (c[0] == ' ' || letter(c[0]));
  const bool charge = (c[2] == ' ' && c[3] == ' ') || (c[2] >= '0' && c[2] <= '9' && (c[3] == '+' || c[3] == '-'));
  return element && charge;
}

// TER record of WRPDB2 and WRGRASP: the segment identifier in 73-76.
std::string ter_record(int i, std::string_view res, std::string_view num, int seg) {
  std::string rec = "TER   " + velk::fmt_hybrid36(i, 5) + std::string(6, ' ');
  put(rec, res, 3);
  rec.append("  ");
  put(rec, num, 5);
  rec.append(45, ' ');
  rec.append(segment_id(seg));
  return rec;
}

// A value of a CIF table: quoted when it holds a blank or starts like a
// reserved word or a delimiter; "?" for an absent value.
std::string cif_value(std::string_view v) {
  v = velk::trimmed(left_adj(v));
  if (v.empty()) return "?";
  bool quote = v == "." || v == "?" || std::string_view("_#$'\"[];").find(v[0]) != std::string_view::npos;
  quote = quote || v.find(' ') != std::string_view::npos;
  std::string low(v.substr(0, std::min<std::size_t>(v.size(), 7)));
  for (char& c : low) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
  quote = quote || low.rfind("data_", 0) == 0 || low.rfind("loop_", 0) == 0 || low.rfind("save_", 0) == 0 ||
          low.rfind("global_", 0) == 0 || low.rfind("stop_", 0) == 0;
  if (!quote) return std::string(v);
  const char q = v.find('\'') == std::string_view::npos ? '\'' : '"';
  return q + std::string(v) + q;
}

// A numeric field of an atom's record: a real in Fw.d, written with fewer
// decimals while that is what fits (-1000.0 in F10.5 as -1000.0000), or an
// integer in Iw (d < 0).
struct FixedField {
  double v;
  int w, d;
};

bool field_fits(const FixedField& f) {
  if (f.d >= 0) return !velk::fmt_F_fitting(f.v, f.w, f.d).empty();
  return velk::fmt_I(static_cast<long long>(f.v), f.w).find('*') == std::string::npos;
}

// True when every numeric field of every atom 1..NATM fits its columns;
// else message 830 for the first value that does not, and no file is opened
// (a field of asterisks is a record no reader takes).
template <typename FieldsOf>
bool atom_fields_fit(int NATM, FieldsOf fields_of, std::string_view FNAME, std::string_view tag) {
  for (int i = 1; i <= NATM; ++i)
    for (const FixedField& f : fields_of(i))
      if (!field_fits(f)) {
        refuse_value(tag, i, f.v, FNAME);
        return false;
      }
  return true;
}

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

std::string pdb_atom_field(std::string_view name4) {
  // Names of four characters, and hydrogens whose name starts with a digit,
  // fill columns 13-16; shorter names start in column 14.
  const std::string_view a = velk::trimmed(left_adj(name4));
  const char c = a.empty() ? ' ' : a[0];
  if (a.size() >= 4 || (ATOM_RESIDUE_ROUTINES::ISHYDROGEN(name4) && (c == '1' || c == '2' || c == '3'))) return velk::fit(a, 4);
  return ' ' + velk::fit(a, 3);
}

std::string pdb_element(std::string_view name4, std::string_view resnam, bool het) {
  std::string_view a = velk::trimmed(left_adj(name4));
  while (!a.empty() && a[0] >= '0' && a[0] <= '9') a.remove_prefix(1);
  auto upper = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
  if (a.empty() || !((a[0] >= 'A' && a[0] <= 'Z') || (a[0] >= 'a' && a[0] <= 'z'))) return "";
  if (het && a.size() >= 2 && std::all_of(a.begin() + 2, a.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const std::string two{upper(a[0]), upper(a[1])};
    // Elements whose two letters start no carbon, nitrogen or hydrogen name
    // of a ligand: the FE of a heme, ZN, BR1, CL2, the SE of MSE.
    static constexpr std::string_view kAlways[] = {"FE", "ZN", "MG", "MN", "CU", "NI", "BR", "CL", "SE"};
    // Elements whose letters also name atoms of ligands (NA of a heme is a
    // nitrogen, CD and HG of a modified lysine a carbon and a hydrogen):
    // only an ion residue named after its element.
    static constexpr std::string_view kIons[] = {"CA", "NA", "CD", "HG", "CO", "LI", "AL", "SI", "CS", "SR", "BA"};
    if (std::find(std::begin(kAlways), std::end(kAlways), two) != std::end(kAlways)) return two;
    if (std::find(std::begin(kIons), std::end(kIons), two) != std::end(kIons) && velk::trimmed(left_adj(resnam)) == a)
      return two;
  }
  return std::string(1, upper(a[0]));
}

float TOTCHRG(std::span<const float> CHARGE, int n) {
  float t = 0.0f;
  for (int i = 0; i < n && i < static_cast<int>(CHARGE.size()); ++i) t += CHARGE[i];
  return t;
}

void PDBHEAD(int IOUNIT) { velk::units::write_line(IOUNIT, header_line()); }

// ---------------------------------------------------------------------------
// WRPDB2

void WRPDB2(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, int NATM, int NRES, std::span<const std::string> RESNAM3,
            std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM4, std::span<const int> IRESATM,
            std::span<const std::string> CHAIN, std::span<const float> BISO, std::span<const int> IATMS2, int NSEGM,
            std::string_view REMARK, std::span<const int> INDATS, std::span<const int> NATMS, bool NOTER) {
  // Open, when every value fits its field.
  const int n = list_count(INDATS, NATMS);
  if (!pdb_fits(INDATS.first(static_cast<std::size_t>(n)), X, Y, Z, BISO, FNAME, "wrpdb2")) return;
  if (!open_out(IOUNIT, FNAME)) return;

  // Header line and remark.
  velk::units::write_line(IOUNIT, header_line());
  if (velk::len_trim(REMARK) > 0) velk::units::write_line(IOUNIT, velk::fit(REMARK, 80));

  // The listed atoms, a TER record after each segment end.
  int seg = 1;
  std::string rec;
  rec.reserve(80);
  for (int k = 1; k <= n; ++k) {
    const int i = INDATS[k - 1], r = IRESATM[i - 1];
    const bool het = ATOM_RESIDUE_ROUTINES::IS_HETATM(RESNAM3[r - 1]);
    atom_record_head(rec, het, i, ATMNAM4[i - 1], RESNAM3[r - 1], velk::ch(CHAIN[r - 1], 1), RESNUM[r - 1], X[i - 1],
                     Y[i - 1], Z[i - 1]);
    rec.append(pdb_b(BISO[i - 1]));
    append_segment_and_element(rec, segment_id(seg), ATMNAM4[i - 1], RESNAM3[r - 1], het);
    velk::units::write_line(IOUNIT, rec);
    if (ATOM_RESIDUE_ROUTINES::CHNBRK(i, IATMS2, NSEGM) && i < NATM && !het && !NOTER) {
      velk::units::write_line(IOUNIT, ter_record(i, RESNAM3[r - 1], RESNUM[r - 1], seg));
      ++seg;
    }
  }

  // END (a record of 80 columns, as readers test its first six),
  // close, report.
  velk::units::write_line(IOUNIT, kEndRecord);
  if (!velk::units::close(IOUNIT)) return;  // not written whole: reported, not kept
  IO_ROUTINES::WRTMSG(568, "wrpdb2", {.I1 = NRES, .I2 = NATM, .I3 = n});
}

// ---------------------------------------------------------------------------
// WRMMCIF

void WRMMCIF(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
             std::span<const float> Z, int NATM, int NRES, std::span<const std::string> RESNAM3,
             std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM4, std::span<const int> IRESATM,
             std::span<const std::string> CHAIN, std::span<const float> BISO, std::span<const int> IATMS2, int NSEGM,
             std::span<const int> INDATS, std::span<const int> NATMS) {
  // Every coordinate and B factor a number (the format has no
  // width to overflow, but "nan" or "inf" is no value any reader takes:
  // message 830 and no file, as for PDB); then open.
  const int listed = list_count(INDATS, NATMS);
  for (int k = 1; k <= listed; ++k) {
    const int i = INDATS[k - 1];
    for (float v : {X[i - 1], Y[i - 1], Z[i - 1], BISO[i - 1]})
      if (!std::isfinite(v)) {
        refuse_value("wrmmcif", i, v, FNAME);
        return;
      }
  }
  if (!open_out(IOUNIT, FNAME)) return;

  // The data block, named after the file, and the method.
  std::string block = std::filesystem::path(std::string(velk::trimmed(FNAME))).stem().string();
  for (char& c : block)
    if (c <= ' ' || c > '~') c = '_';
  if (block.empty()) block = "model";
  velk::units::write_line(IOUNIT, "data_" + block);
  velk::units::write_line(IOUNIT, "_exptl.method 'model, VELKORAN Version   7v7 " + model_file::dattim() + " '");
  velk::units::write_line(IOUNIT, "");

  // The atom-site items.
  static constexpr std::string_view kItems[] = {
      "group_PDB", "type_symbol",    "label_atom_id",   "label_alt_id", "label_comp_id",
      "label_asym_id", "auth_asym_id", "auth_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y",
      "Cartn_z",   "occupancy",      "B_iso_or_equiv",  "label_entity_id", "id", "pdbx_PDB_model_num"};
  velk::units::write_line(IOUNIT, "loop_");
  for (std::string_view item : kItems) velk::units::write_line(IOUNIT, "_atom_site." + std::string(item));

  // One row per listed atom; a new entity after each chain break.
  const int n = listed;
  int entity = 1;
  std::string row;
  for (int k = 1; k <= n; ++k) {
    const int i = INDATS[k - 1], r = IRESATM[i - 1];
    const bool het = ATOM_RESIDUE_ROUTINES::IS_HETATM(RESNAM3[r - 1]);
    const std::string_view atm = velk::trimmed(left_adj(ATMNAM4[i - 1]));
    const std::string type = pdb_element(atm, RESNAM3[r - 1], het);
    const std::string& num = RESNUM[r - 1];
    const std::string chain = velk::ch(CHAIN[r - 1], 1) == ' ' ? std::string(".") : CHAIN[r - 1].substr(0, 1);
    row = het ? "HETATM" : "ATOM  ";
    row += " " + cif_value(type);
    row += " " + cif_value(atm) + " .";
    row += " " + cif_value(RESNAM3[r - 1]);
    row += " " + chain + " " + chain;
    row += " " + cif_value(velk::cols(num, 1, 4));
    row += " " + cif_value(velk::cols(num, 5, 5));
    row += " " + fixed(X[i - 1], 3) + " " + fixed(Y[i - 1], 3) + " " + fixed(Z[i - 1], 3);
    row += " 1.00 " + fixed(capped_b(BISO[i - 1]), 2);
    row += " " + std::to_string(entity) + " " + std::to_string(i) + " 1";
    velk::units::write_line(IOUNIT, row);
    if (ATOM_RESIDUE_ROUTINES::CHNBRK(i, IATMS2, NSEGM) && i < NATM && !het) ++entity;
  }

  // Close and report.
  if (!velk::units::close(IOUNIT)) return;  // not written whole: reported, not kept
  IO_ROUTINES::WRTMSG(568, "wrmmcif", {.I1 = NRES, .I2 = NATM, .I3 = n});
}

// ---------------------------------------------------------------------------
// WRPDB

void WRPDB(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
           std::span<const float> Z, int NATM, int NRES, std::span<const std::string> RESNAM3,
           std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM4, std::span<const int> IRESATM,
           std::span<const std::string> CHAIN, std::span<const int> IATMS2, int NSEGM, bool NOTER) {
  std::vector<int> all(static_cast<std::size_t>(std::max(NATM, 0)));
  for (int i = 1; i <= NATM; ++i) all[static_cast<std::size_t>(i - 1)] = i;
  if (!pdb_fits(all, X, Y, Z, {}, FNAME, "wrpdb")) return;
  if (!open_out(IOUNIT, FNAME)) return;
  velk::units::write_line(IOUNIT, header_line());
  std::string rec;
  for (int i = 1; i <= NATM; ++i) {
    const int r = IRESATM[i - 1];
    const bool het = ATOM_RESIDUE_ROUTINES::IS_HETATM(RESNAM3[r - 1]);
    atom_record_head(rec, het, i, ATMNAM4[i - 1], RESNAM3[r - 1], velk::ch(CHAIN[r - 1], 1), RESNUM[r - 1], X[i - 1],
                     Y[i - 1], Z[i - 1]);
    rec.append(velk::fmt_F(0.0, 6, 2));
    append_segment_and_element(rec, std::string("1") + std::string(kTag), ATMNAM4[i - 1], RESNAM3[r - 1], het);
    velk::units::write_line(IOUNIT, rec);
    if (ATOM_RESIDUE_ROUTINES::CHNBRK(i, IATMS2, NSEGM) && i < NATM && !het && !NOTER) {
      std::string ter = "TER   " + velk::fmt_hybrid36(i, 5) + std::string(6, ' ');
      put(ter, RESNAM3[r - 1], 3);
      ter.append(51, ' ').append("1").append(kTag);
      velk::units::write_line(IOUNIT, ter);
    }
  }
  velk::units::write_line(IOUNIT, kEndRecord);
  if (!velk::units::close(IOUNIT)) return;  // not written whole: reported, not kept
  IO_ROUTINES::WRTMSG(567, "wrpdb", {.I1 = NRES, .I2 = NATM});
}

// ---------------------------------------------------------------------------
// WRPDB3

void WRPDB3(int IUNIT, int OUNIT, std::string_view FIN, std::string_view FOUT, std::span<const float, 9> M,
            std::span<const float, 3> T) {
  // Open both files.
  bool compressed = false;
  if (model_file::open_file(IUNIT, FIN, "OLD", compressed) != 0) return;
  if (!open_out(OUNIT, FOUT)) {
    velk::units::close(IUNIT);
    IO_ROUTINES::UNPREPFIL(FIN, compressed);
    return;
  }
  // Header line.
  velk::units::write_line(OUNIT, header_line());

  // Copy, transforming the coordinates of atom records.
  std::string line;
  int lineno = 0;
  while (velk::units::read_line(IUNIT, line) == 0) {
    ++lineno;
    line.resize(std::max<std::size_t>(line.size(), 80), ' ');
    line.resize(80);
    const std::string_view r6 = std::string_view(line).substr(0, 6);
    double v[3];
    bool ok = r6 == "ATOM  " || r6 == "HETATM";
    for (int c = 0; ok && c < 3; ++c) {
      std::string f = velk::cols(line, 31 + 8 * c, 38 + 8 * c);
      f.erase(std::remove(f.begin(), f.end(), ' '), f.end());
      ok = velk::parse_real(f, v[c]);
    }
    if (!ok) {
      if (r6 == "ATOM  " || r6 == "HETATM")
        IO_ROUTINES::WRTMSG(864, "wrpdb3", {.I1 = lineno, .S1 = velk::trimmed(FIN), .S2 = velk::trimmed(line)});
      // The record name keeps its six columns ("END   ", as readers test it).
      std::string copy(velk::trimmed(line));
      if (!copy.empty() && copy.size() < 6) copy.resize(6, ' ');
      velk::units::write_line(OUNIT, copy);
      continue;
    }
    float x[1] = {static_cast<float>(v[0])}, y[1] = {static_cast<float>(v[1])}, z[1] = {static_cast<float>(v[2])};
    ALGEBRA_ROUTINES::TRNSF1(x, y, z, 1, M, T);
    const std::string fx = pdb_coordinate(x[0]), fy = pdb_coordinate(y[0]), fz = pdb_coordinate(z[0]);
    if (fx.empty() || fy.empty() || fz.empty()) {
      // A moved atom that no field can hold: the copy so far is removed.
      refuse_value("wrpdb3", lineno, fx.empty() ? x[0] : fy.empty() ? y[0] : z[0], FOUT);
      velk::units::close(IUNIT);
      velk::units::close(OUNIT, true);
      IO_ROUTINES::UNPREPFIL(FIN, compressed);
      return;
    }
    std::string out = line.substr(0, 30);
    out.append(fx).append(fy).append(fz);
    out.append(line.substr(54, 18));
    // Columns 73-76 are copied; 77-80 too when they hold an element symbol
    // and a charge, else (a serial number of an older file) the element of
    // the atom's name with a blank charge, so that the copy reads as PDB.
    if (element_and_charge(std::string_view(line).substr(76, 4))) {
      out.append(line.substr(72, 8));
    } else {
      append_segment_and_element(out, std::string_view(line).substr(72, 4), std::string_view(line).substr(12, 4),
                                 std::string_view(line).substr(17, 3), r6 == "HETATM");
    }
    out.resize(static_cast<std::size_t>(velk::len_trim(out)));
    velk::units::write_line(OUNIT, out);
  }

  // Close both, delete an unpacked copy.
  velk::units::close(IUNIT);
  velk::units::close(OUNIT);
  IO_ROUTINES::UNPREPFIL(FIN, compressed);
}

// ---------------------------------------------------------------------------
// CHARMM card, UHBD and GRASP

void WRCHRM(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, int NATM, int NRES, std::span<const std::string> RESNAM,
            std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM, std::span<const int> IRESATM,
            std::span<const float> CHARGE, std::span<const int> IATMS2, int NSEGM) {
  // The atom index (its last value is also the count line's) and the
  // residue index in five columns, x, y, z and the charge in ten.
  auto fields = [&](int i) {
    return std::array<FixedField, 6>{{{static_cast<double>(i), 5, -1},
                                      {static_cast<double>(IRESATM[i - 1]), 5, -1},
                                      {X[i - 1], 10, 5},
                                      {Y[i - 1], 10, 5},
                                      {Z[i - 1], 10, 5},
                                      {CHARGE[i - 1], 10, 5}}};
  };
  if (!atom_fields_fit(NATM, fields, FNAME, "wrchrm")) return;
  if (!open_out(IOUNIT, FNAME)) return;
  velk::units::write_line(IOUNIT, "* Produced by VELKORAN: " + std::string(velk::trimmed(left_adj(model_file::dattim()))));
  velk::units::write_line(IOUNIT, "*");
  velk::units::write_line(IOUNIT, velk::fmt_I(NATM, 5));
  int seg = 1;
  std::string rec;
  for (int i = 1; i <= NATM; ++i) {
    const int r = IRESATM[i - 1];
    rec = velk::fmt_I(i, 5) + velk::fmt_I(r, 5) + " ";
    put(rec, RESNAM[r - 1], 4);
    rec.push_back(' ');
    put(rec, left_adj(ATMNAM[i - 1]), 4);
    for (float v : {X[i - 1], Y[i - 1], Z[i - 1]}) rec.append(velk::fmt_F_fitting(v, 10, 5));
    rec.push_back(' ');
    rec.append(segment_id(seg)).push_back(' ');
    // Residue identifier: the residue number and insertion code without
    // blanks, left-adjusted, so that numbers of four digits keep them all.
    put(rec, velk::trimmed(left_adj(RESNUM[r - 1])), 4);
    rec.append(velk::fmt_F_fitting(CHARGE[i - 1], 10, 5));
    velk::units::write_line(IOUNIT, rec);
    if (ATOM_RESIDUE_ROUTINES::CHNBRK(i, IATMS2, NSEGM)) ++seg;
  }
  if (!velk::units::close(IOUNIT)) return;  // not written whole: reported, not kept
  IO_ROUTINES::WRTMSG(566, "wrchrm", {.I1 = NRES, .I2 = NATM, .R1 = TOTCHRG(CHARGE, NATM)});
}

void WRUHBD(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
            std::span<const float> Z, std::span<const float> CHARGE, int NATM, int NRES,
            std::span<const std::string> RESNAM3, std::span<const std::string> ATMNAM4,
            std::span<const int> IRESATM) {
  // The residue index in four columns, x, y, z and the charge in eight.
  auto fields = [&](int i) {
    return std::array<FixedField, 5>{{{static_cast<double>(IRESATM[i - 1]), 4, -1},
                                      {X[i - 1], 8, 3},
                                      {Y[i - 1], 8, 3},
                                      {Z[i - 1], 8, 3},
                                      {CHARGE[i - 1], 8, 3}}};
  };
  if (!atom_fields_fit(NATM, fields, FNAME, "wruhbd")) return;
  if (!open_out(IOUNIT, FNAME)) return;
  std::string rec;
  for (int i = 1; i <= NATM; ++i) {
    const int r = IRESATM[i - 1];
    rec = "ATOM  " + velk::fmt_I(r, 4) + " ";
    put(rec, RESNAM3[r - 1], 3);
    rec.push_back(' ');
    put(rec, ATMNAM4[i - 1], 4);
    rec.append("  ");
    for (float v : {X[i - 1], Y[i - 1], Z[i - 1], CHARGE[i - 1]}) rec.append(velk::fmt_F_fitting(v, 8, 3));
    velk::units::write_line(IOUNIT, rec);
  }
  if (!velk::units::close(IOUNIT)) return;  // not written whole: reported, not kept
  IO_ROUTINES::WRTMSG(567, "wruhbd", {.I1 = NRES, .I2 = NATM, .R1 = TOTCHRG(CHARGE, NATM)});
}

void WRGRASP(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
             std::span<const float> Z, int NATM, int NRES, std::span<const std::string> RESNAM3,
             std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM4, std::span<const int> IRESATM,
             std::span<const std::string> CHAIN, std::span<const int> IATMS2, int NSEGM, std::span<const float> CHARGE,
             std::span<const float> RADII) {
  // x, y, z in eight columns, the radius in six and the charge in seven.
  auto fields = [&](int i) {
    return std::array<FixedField, 5>{
        {{X[i - 1], 8, 3}, {Y[i - 1], 8, 3}, {Z[i - 1], 8, 3}, {RADII[i - 1], 6, 2}, {CHARGE[i - 1], 7, 3}}};
  };
  if (!atom_fields_fit(NATM, fields, FNAME, "wrgrasp")) return;
  if (!open_out(IOUNIT, FNAME)) return;
  velk::units::write_line(IOUNIT, "GRASP PDB FILE");
  velk::units::write_line(IOUNIT, "FORMAT NUMBER= 1");
  velk::units::write_line(IOUNIT, header_line());
  int seg = 1;
  std::string rec;
  for (int i = 1; i <= NATM; ++i) {
    const int r = IRESATM[i - 1];
    const bool het = ATOM_RESIDUE_ROUTINES::IS_HETATM(RESNAM3[r - 1]);
    atom_record_head(rec, het, i, ATMNAM4[i - 1], RESNAM3[r - 1], velk::ch(CHAIN[r - 1], 1), RESNUM[r - 1], X[i - 1],
                     Y[i - 1], Z[i - 1]);
    rec.resize(54);  // the radius and charge replace occupancy and B
    rec.append(velk::fmt_F_fitting(RADII[i - 1], 6, 2)).append(velk::fmt_F_fitting(CHARGE[i - 1], 7, 3));
    velk::units::write_line(IOUNIT, rec);
    if (ATOM_RESIDUE_ROUTINES::CHNBRK(i, IATMS2, NSEGM) && i < NATM && !het) {
      velk::units::write_line(IOUNIT, ter_record(i, RESNAM3[r - 1], RESNUM[r - 1], seg));
      ++seg;
    }
  }
  velk::units::write_line(IOUNIT, "END");
  if (!velk::units::close(IOUNIT)) return;  // not written whole: reported, not kept
  IO_ROUTINES::WRTMSG(566, "wrgrasp", {.I1 = NRES, .I2 = NATM, .R1 = TOTCHRG(CHARGE, NATM)});
}

// ---------------------------------------------------------------------------
// WRITE_MODEL

void WRITE_MODEL(int IOUNIT, std::string_view FNAME, std::span<const float> X, std::span<const float> Y,
                 std::span<const float> Z, int NATM, int NRES, std::span<const std::string> RESNAM,
                 std::span<const std::string> RESNUM, std::span<const std::string> ATMNAM,
                 std::span<const int> IRESATM, std::span<const float> CHARGE, std::string_view FORMAT,
                 std::span<const std::string> CHAIN, std::span<const float> BISO, std::span<const int> IATMS2,
                 int NSEGM, std::span<const float> RADII, std::string_view REMARK, std::span<const int> INDATS,
                 std::span<const int> NATMS, bool NOTER) {
  // The format words in the order the writers are tried; all write to the
  // one file name, so only the first named is written.
  static constexpr std::string_view kWords[] = {"PDB", "MMCIF", "GRASP", "CHARMM", "UHBD"};
  std::string_view chosen;
  std::string others;
  for (std::string_view w : kWords) {
    if (!STRING_ROUTINES::STRGIN(FORMAT, w)) continue;
    if (chosen.empty())
      chosen = w;
    else
      others.append(others.empty() ? "" : " ").append(w);
  }
  if (chosen.empty()) {
    IO_ROUTINES::WRTMSG(862, "write_model", {.S1 = velk::trimmed(FORMAT)});
    return;
  }
  if (!others.empty())
    IO_ROUTINES::WRTMSG(863, "write_model", {.S1 = chosen, .S2 = others, .S3 = velk::trimmed(FNAME)});

  if (chosen == "CHARMM") {
    WRCHRM(IOUNIT, FNAME, X, Y, Z, NATM, NRES, RESNAM, RESNUM, ATMNAM, IRESATM, CHARGE, IATMS2, NSEGM);
    return;
  }
  // The PDB-style writers take PDB names.
  std::vector<std::string> pdbres(static_cast<std::size_t>(std::max(NRES, 0)), std::string(3, ' '));
  std::vector<std::string> pdbatm(static_cast<std::size_t>(std::max(NATM, 0)), std::string(4, ' '));
  ATOM_RESIDUE_ROUTINES::CRM2PDB(RESNAM, IRESATM, ATMNAM, NATM, NRES, pdbres, pdbatm);
  if (chosen == "PDB")
    WRPDB2(IOUNIT, FNAME, X, Y, Z, NATM, NRES, pdbres, RESNUM, pdbatm, IRESATM, CHAIN, BISO, IATMS2, NSEGM, REMARK,
           INDATS, NATMS, NOTER);
  else if (chosen == "MMCIF")
    WRMMCIF(IOUNIT, FNAME, X, Y, Z, NATM, NRES, pdbres, RESNUM, pdbatm, IRESATM, CHAIN, BISO, IATMS2, NSEGM, INDATS,
            NATMS);
  else if (chosen == "GRASP")
    WRGRASP(IOUNIT, FNAME, X, Y, Z, NATM, NRES, pdbres, RESNUM, pdbatm, IRESATM, CHAIN, IATMS2, NSEGM, CHARGE,
            RADII);
  else
    WRUHBD(IOUNIT, FNAME, X, Y, Z, CHARGE, NATM, NRES, pdbres, pdbatm, IRESATM);
}

}  // namespace WRITE_MODEL_MODULE

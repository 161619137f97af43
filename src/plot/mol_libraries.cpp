// The molecule libraries of the plotting program.
//   residue names: "RESI " + name (columns 6-8) starts a residue type; the
//     following "ATOM " records give the GROMOS name (columns 6-9) and the PDB
//     name (columns 11-14); the first other record ends the type and is
//     consumed.
//   contact radii: "*" in column 1 is a comment; other records are
//     1X I4 1X A4 1X F8.4 1X 2F7.4 F8.4 (number, name, dropped value,
//     radius, two further values), numbered 1, 2, 3, ... in file order.
//   drawing library, free format: the number of radius types, then per type
//     a number, a pen and a grey level; the number of bond types, then per
//     bond type a number, a pen and a grey level.
#include "plot/mol_libraries.h"

#include <string>
#include <vector>

#include "plot/mol_common.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"
#include "support/whole_number.h"

namespace MOL_LIBRARIES {

namespace {

using namespace MOL_COMMON;

[[noreturn]] void fail(int iout, std::string_view text) {
  velk::units::write_line(iout, text);
  velk::end_run(1);
}

// The text of a field without its blanks on either side.
std::string stripped(std::string_view s) {
  const std::size_t p = s.find_first_not_of(' ');
  return p == std::string_view::npos ? std::string() : std::string(velk::trimmed(s.substr(p)));
}

std::string left_justified(std::string_view s, int n) { return velk::fit(stripped(s), n); }

// A real of a fixed field; blank reads as 0 unless the field is required
// (a radius: a line cut short must not give atoms of radius 0).  A field
// that is not a number, or a required one that is blank, ends the run.
float field_real(int iout, std::string_view rec, int first, int last, std::string_view file, bool required = false) {
  const std::string f = stripped(velk::cols(rec, first, last));
  double x = 0.0;
  if ((required && f.empty()) || (!f.empty() && !velk::parse_real(f, x)))
    fail(iout, "readvdw__E> not a number in columns " + std::to_string(first) + "-" + std::to_string(last) + " of " +
                   std::string(file) + ": " + std::string(velk::trimmed(rec)));
  return static_cast<float>(x);
}

// The values of a free-format file, one after the other across records.
class ListReader {
 public:
  ListReader(int iu, int iout, std::string_view file) : iu_(iu), iout_(iout), file_(file) {}
  double next() {
    while (pos_ >= vals_.size()) {
      std::string rec;
      if (velk::units::read_line(iu_, rec) != 0) fail(iout_, "rddraw___E> end of file while reading " + file_);
      vals_ = velk::list_values(rec);
      pos_ = 0;
    }
    // An empty value (two commas) has nothing to keep and is no 0.
    const velk::ListValue& v = vals_[pos_++];
    double x = 0.0;
    if (v.null) fail(iout_, "rddraw___E> empty value in " + file_);
    if (!velk::parse_real(v.text, x)) fail(iout_, "rddraw___E> not a number in " + file_ + ": " + v.text);
    last_ = v.text;
    return x;
  }
  // The next value where an integer stands: a whole number that an int
  // holds, tested before the conversion; anything else ends the read.
  int next_int() {
    int i = 0;
    if (!velk::whole_int(next(), i)) fail(iout_, "rddraw___E> not an integer in " + file_ + ": " + last_);
    return i;
  }
  // The text of the last value read, as it stood in the file.
  const std::string& last() const { return last_; }
  const std::string& file() const { return file_; }

 private:
  int iu_, iout_;
  std::string file_;
  std::vector<velk::ListValue> vals_;
  std::size_t pos_ = 0;
  std::string last_;
};

}  // namespace

void RDGRBRK(int iu, int iout, std::string_view file) {
  IO_ROUTINES::OPENF(iu, velk::trimmed(file), "OLD");
  NRESTYP = 0;
  // Residue blocks of 14-character records.
  std::string rec;
  while (velk::units::read_line(iu, rec) == 0) {
    rec = velk::fit(rec, 14);
    if (rec.compare(0, 5, "RESI ") != 0) continue;
    if (NRESTYP >= MRESTYP) fail(iout, "Error[rdgrbrk] increase mrestyp.");
    ++NRESTYP;
    RESNAM(NRESTYP) = rec.substr(5, 3);
    NATRES(NRESTYP) = 0;
    while (velk::units::read_line(iu, rec) == 0) {
      rec = velk::fit(rec, 14);
      if (rec.compare(0, 5, "ATOM ") != 0) break;
      if (NATRES(NRESTYP) >= MAPRES) fail(iout, "Error[rdgrbrk] increase mapres.");
      const int a = ++NATRES(NRESTYP);
      GRONAM(a, NRESTYP) = left_justified(rec.substr(5, 4), 4);
      PDBNAM(a, NRESTYP) = left_justified(rec.substr(10, 4), 4);
    }
  }
  velk::units::close(iu);
  velk::units::write_line(iout, "rdgrbrk__> GROMOS <=> BROOKHAVEN library read in: " + velk::fmt_I(NRESTYP, 4));
}

void READVDW(int iu, int iout, std::string_view file) {
  IO_ROUTINES::OPENF(iu, velk::trimmed(file), "OLD");
  NVDWTYP = 0;
  std::string rec;
  while (velk::units::read_line(iu, rec) == 0) {
    if (!rec.empty() && rec[0] == '*') continue;
    rec = velk::fit(rec, 80);
    if (NVDWTYP >= MATTYP) fail(iout, "Error[readvdw]; increase mattyp.");
    ++NVDWTYP;
    long long ii = 0;
    const std::string num = stripped(velk::cols(rec, 2, 5));
    if (num.empty() || !velk::parse_int(num, ii) || ii != NVDWTYP)
      fail(iout, " Error[readvdw]; format error; ii<>nvdwtyp: " + num + " " + std::to_string(NVDWTYP));
    VDWNAM(NVDWTYP) = left_justified(velk::cols(rec, 7, 10), 4);
    field_real(iout, rec, 12, 19, file);
    VDWRAD(NVDWTYP) = field_real(iout, rec, 21, 27, file, true);
    VDWEXTRA(1, NVDWTYP) = field_real(iout, rec, 28, 34, file);
    VDWEXTRA(2, NVDWTYP) = field_real(iout, rec, 35, 42, file);
  }
  velk::units::close(iu);
  velk::units::write_line(iout,
                          "readvdw__> van der Waals contact radii library read in; natm: " + velk::fmt_I(NVDWTYP, 4));
}

void RDDRAW(int iu, int iout, std::string_view file) {
  // As many drawing types as radius types.
  IO_ROUTINES::OPENF(iu, velk::trimmed(file), "OLD");
  ListReader in(iu, iout, velk::trimmed(file));
  // The counts are compared as the reals read, so a huge or fractional
  // count is refused for what it is and shown as it stood in the file.
  if (in.next() != static_cast<double>(NVDWTYP))
    fail(iout, "Error[rdraw]; incorrect numb of atm types in DRAW.LIB (read: " + in.last() + ")");
  // Pen and grey per type.
  for (int t = 1; t <= NVDWTYP; ++t) {
    in.next();
    ATMPEN(t) = in.next_int();
    ATMGREY(t) = static_cast<float>(in.next());
  }
  // The bond types.
  const double nbread = in.next();
  if (nbread > MBNDTYP) fail(iout, "Error[rdraw]; increase MBNDTYP. (read: " + in.last() + ")");
  int nb = 0;
  if (!velk::whole_int(nbread, nb)) fail(iout, "rddraw___E> not an integer in " + in.file() + ": " + in.last());
  NBNDTYP = nb < 0 ? 0 : nb;
  for (int t = 1; t <= NBNDTYP; ++t) {
    in.next();
    BNDPEN(t) = in.next_int();
    BNDGREY(t) = static_cast<float>(in.next());
  }
  velk::units::close(iu);
  velk::units::write_line(iout, "rddraw___> molecule drawing library read in");
}

}  // namespace MOL_LIBRARIES

// The older modelling-library readers of the plotting program (see the
// header for the tables they fill).  Layouts, in the columns of a record:
//   restraint topology  "RESI " + name (6-8); "BOND ", "THET ", "IMPH " +
//                       atom names (6-80); the first other record after a
//                       residue's restraints ends it and is consumed unread
//   standard residues   header A3 2X I3; atoms 12X A4 14X 3F8.3 6X F8.3
//   feature definitions three counts, then forms (number, 2 integers),
//                       features (number, 1 integer) and physical groups
//                       (name from column 6), each block after a header line
//   main-chain classes  header; type and class counts; 2 headers; 4 reals per
//                       class; 2 headers; weights per residue type
//   side-chain classes  the same counts; per residue type a line beginning
//                       with its one-letter code and four lists; 2 headers;
//                       weights per residue type
//   interaction params  header; type count; per type 6X A4 1X F8.4 and one
//                       line skipped; three block counts; records 3I5 2F10.5
//                       (blocks 1 and 3) or 4I5 2F10.5 (block 2)
//   Lennard-Jones       header; type count; 2 lines per type skipped; four
//                       counts and as many lines skipped; per type 10X F7.2
//                       F9.1 and one line skipped
//   dihedral classes    (after a line beginning "-", or one header line and
//                       one more after the type count) per residue type the
//                       dihedral count; per dihedral four integers and the
//                       class count, then three lists of per-class values
//   phi/psi map         header; 36 lines of 2X 36A1
//   pseudo-atom names   count; one A4 name per record
// Counts are read list-directed, each read beginning on a new record.
#include "plot/readlib.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/molecule_module.h"
#include "plot/plot_records.h"
#include "routines/algebra_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/stop.h"
#include "support/units.h"

namespace READLIB {

namespace {

using PLOT_RECORDS::Records;

// A value as a list-directed write gives it: a blank, then the number.
std::string num(long long i) { return ' ' + std::to_string(i); }
std::string left_justified(std::string_view s, int n) {
  const std::size_t p = s.find_first_not_of(' ');
  return velk::fit(p == std::string_view::npos ? std::string_view() : s.substr(p), n);
}

std::string num(double x) {
  const std::string g = velk::fmt_G(x, 15, 7);
  return ' ' + std::string(velk::trimmed(left_justified(g, static_cast<int>(g.size()))));
}

// A count read from a library: above its limit the run stops with the
// reader's message; below zero the record does not fit the format.
int checked_count(Records& in, int n, int limit, std::string_view over) {
  if (n > limit) in.stop(over);
  if (n < 0) in.bad("a negative count (" + std::to_string(n) + ")");
  return n;
}

// Weights divided by their sum; a sum of zero would make them all NaN, so
// they are then left as read.
void normalise(std::vector<float>& w, float sum) {
  if (sum == 0.0f) return;
  for (float& v : w) v /= sum;
}

[[noreturn]] void fail(int iout, std::string_view text) {
  velk::units::write_line(iout, text);
  velk::end_run(1);
}

// Standard residue records: a header per residue, then one line per atom
// whose name, coordinates and the value of columns 61-68 go to store.
template <typename Store>
void read_standard_residues(int iu, int iout, std::string_view file, std::string_view routine, std::string_view done,
                            FArray<std::string, 1>& RESNAM, FArray<int, 1>& NATRES, FArray<std::string, 2>& ATMNAM,
                            int& NRES, int mres, int matres, Store store) {
  Records in(iu, iout, routine, file);
  const std::string tag = "Error[" + std::string(routine) + "]; ";
  NRES = 0;
  std::string rec;
  while (in.next(rec)) {
    if (!rec.empty() && rec[0] == '*') continue;
    rec = velk::fit(rec, 54);
    const int nat = checked_count(in, in.int_field(rec, 6, 8), matres, tag + "increase matres.");
    if (NRES >= mres) in.stop(tag + "increase mres.");
    ++NRES;
    RESNAM(NRES) = velk::cols(rec, 1, 3);
    NATRES(NRES) = nat;
    for (int a = 1; a <= nat; ++a) {
      const std::string r = velk::fit(in.need(), 68);
      ATMNAM(a, NRES) = velk::cols(r, 13, 16);
      const float xyz[3] = {in.real_field(r, 31, 38, 3), in.real_field(r, 39, 46, 3), in.real_field(r, 47, 54, 3)};
      store(a, NRES, xyz, in.real_field(r, 61, 68, 3));
    }
  }
  in.close();
  in.log(std::string(done) + num(static_cast<long long>(NRES)));
}

// What differs between the two dihedral-class readers.
struct DihedralLayout {
  std::string_view routine;
  bool weights;  // first list: class weights (checked, unused slots 0)
  std::string_view over_types, over_dihedrals, over_classes;
};

void read_dihedral_classes(const DihedralLayout& f, int iu, int iout, std::string_view file, bool inrad,
                           int& NRESTYP, FArray<int, 1>& NDIH, FArray<int, 3>& IDIH, FArray<int, 2>& NCLS,
                           FArray<float, 3>& V1, FArray<float, 3>& V2, FArray<float, 3>& V3, int mrestyp,
                           int maxdih, int maxcls) {
  Records in(iu, iout, f.routine, file);
  // Header: up to a line beginning "-", or one line.
  if (f.weights) {
    for (std::string rec = in.need(); rec.empty() || rec[0] != '-'; rec = in.need()) {
    }
  } else {
    in.skip(1);
  }
  NRESTYP = checked_count(in, in.one_int(), mrestyp, f.over_types);
  if (!f.weights) in.skip(1);
  FArray<float, 3>* lists[3] = {&V1, &V2, &V3};
  for (int t = 1; t <= NRESTYP; ++t) {
    NDIH(t) = checked_count(in, in.one_int(), maxdih, f.over_dihedrals);
    for (int d = 1; d <= NDIH(t); ++d) {
      int head[5] = {0, 0, 0, 0, 0};
      in.ints(head);
      for (int k = 1; k <= 4; ++k) IDIH(k, d, t) = head[k - 1];
      const int ncls = head[4];
      if (ncls < 0) in.bad("a negative class count (" + std::to_string(ncls) + ")");
      NCLS(d, t) = ncls;
      // The three per-class lists, at most the class limit of each.
      const int nread = std::min(ncls, maxcls);
      std::vector<float> v(static_cast<std::size_t>(nread));
      for (int l = 0; l < 3; ++l) {
        std::fill(v.begin(), v.end(), 0.0f);
        in.reals(v);
        for (int c = 1; c <= nread; ++c) {
          float x = v[static_cast<std::size_t>(c - 1)];
          if (l > 0 && !inrad) x = ALGEBRA_ROUTINES::RADIANS(x);
          (*lists[l])(c, d, t) = x;
        }
      }
      // One slot is kept free above the last class.
      if (ncls >= maxcls) in.stop(f.over_classes);
      if (f.weights) {
        float sum = 0.0f;
        for (int c = 1; c <= ncls; ++c) sum += V1(c, d, t);
        if (std::fabs(sum - 1.0f) > 0.01f) {
          in.log("Warning[rdrdih]; weights do nut sum to 1: " + num(static_cast<double>(sum)));
          in.log("      idih,ires,wgh1: " + num(static_cast<long long>(d)) + num(static_cast<long long>(t)) +
                 num(static_cast<double>(ncls > 0 ? V1(1, d, t) : 0.0f)));
        }
      }
      for (int c = ncls + 1; c <= maxcls; ++c) {
        V1(c, d, t) = f.weights ? 0.0f : 999.0f;
        V2(c, d, t) = 999.0f;
        V3(c, d, t) = 999.0f;
      }
    }
  }
  in.close();
}

}  // namespace

// ---------------------------------------------------------------------------
// Residue restraint topology

void RDRT(int iu, int iout, std::string_view file, FArray<std::string, 1>& RTRES, int& NRT, FArray<int, 1>& NCNS,
          FArray<int, 3>& ICNS, FArray<std::string, 3>& CNSATM, int mres, int mcnsres) {
  struct Kind {
    std::string_view word;
    int ngrp;
    std::array<int, 4> desc;
  };
  static constexpr Kind kinds[] = {
      {"BOND ", 2, {3, 1, 1, 1}}, {"THET ", 3, {3, 1, 2, 2}}, {"IMPH ", 4, {3, 1, 3, 3}}};
  Records in(iu, iout, "rdrt", file);
  NRT = 0;
  std::string rec;
  bool more = in.next(rec);
  while (more) {
    // Records up to the next residue are skipped.
    if (velk::fit(rec, 5) != "RESI ") {
      more = in.next(rec);
      continue;
    }
    if (NRT >= mres) in.stop("Error[rdrt]; increase mres.");
    ++NRT;
    RTRES(NRT) = velk::cols(rec, 6, 8);
    NCNS(NRT) = 0;
    // Its restraint records; the first other record ends the residue and is
    // consumed without being examined.
    while ((more = in.next(rec))) {
      rec = velk::fit(rec, 80);
      const Kind* k = std::find_if(std::begin(kinds), std::end(kinds),
                                   [&](const Kind& x) { return rec.compare(0, 5, x.word) == 0; });
      if (k == std::end(kinds)) break;
      RDRTLIN(iout, velk::cols(rec, 6, 80), k->ngrp, k->desc, NRT, NCNS, ICNS, CNSATM, mcnsres);
    }
    if (more) more = in.next(rec);
  }
  in.close();
  in.log("A priori distance constraints library read in;nres: " + num(static_cast<long long>(NRT)));
}

void RDRTLIN(int iout, std::string_view text, int ngrp, const std::array<int, 4>& desc, int ires,
             FArray<int, 1>& NCNS, FArray<int, 3>& ICNS, FArray<std::string, 3>& CNSATM, int mcnsres) {
  constexpr int maxw = 30;
  if (ngrp < 1 || ngrp > 4) fail(iout, "Error[rdrtlin]; atoms per restraint not 1 to 4:" + num(static_cast<long long>(ngrp)));
  std::vector<std::string> w(maxw, std::string(4, ' '));
  int nw = 0;
  // Names beyond the 30 that a record holds would be lost without a word.
  if (STRING_ROUTINES::STR_SN3(text, w, maxw, nw) > 0)
    fail(iout, "Error[rdrtlin]; more than 30 atom names: " + std::string(velk::trimmed(text)));
  if (nw % ngrp != 0) fail(iout, "Error[rdrtlin]; format error 1.");
  const int groups = nw / ngrp;
  if (NCNS(ires) + groups > mcnsres)
    fail(iout, "Error[rdrtlin];increase mcnsres; ibnd,nbuffr,natmcns,mcnsres: " +
                   num(static_cast<long long>(NCNS(ires))) + num(static_cast<long long>(nw)) +
                   num(static_cast<long long>(ngrp)) + num(static_cast<long long>(mcnsres)));
  for (int g = 0; g < groups; ++g) {
    const int c = ++NCNS(ires);
    for (int k = 1; k <= 4; ++k) ICNS(k, c, ires) = desc[static_cast<std::size_t>(k - 1)];
    for (int a = 1; a <= 4; ++a)
      CNSATM(a, c, ires) = a <= ngrp ? w[static_cast<std::size_t>(g * ngrp + a - 1)] : std::string(4, ' ');
  }
}

// ---------------------------------------------------------------------------
// Standard residue coordinates and charges

void READXYZ(int iu, int iout, std::string_view file, FArray<std::string, 1>& RESNAM, FArray<int, 1>& NATRES,
             FArray<std::string, 2>& ATMNAM, FArray<float, 3>& XYZ, int& NRES, int mres, int matres) {
  read_standard_residues(iu, iout, file, "readxyz", "Standard residues library read in; nres: ", RESNAM, NATRES,
                         ATMNAM, NRES, mres, matres, [&](int a, int r, const float* xyz, float) {
                           for (int k = 1; k <= 3; ++k) XYZ(k, a, r) = xyz[k - 1];
                         });
}

void RDCHRG(int iu, int iout, std::string_view file, FArray<std::string, 1>& RESNAM, FArray<int, 1>& NATRES,
            FArray<std::string, 2>& ATMNAM, FArray<float, 2>& CHARGE, int& NRES, int mres, int matres) {
  read_standard_residues(iu, iout, file, "rdchrg", "Standard charges library read in; nres: ", RESNAM, NATRES,
                         ATMNAM, NRES, mres, matres,
                         [&](int a, int r, const float*, float q) { CHARGE(a, r) = q; });
}

// ---------------------------------------------------------------------------
// Restraint feature definitions

void RDFEATS(int iu, int iout, std::string_view file, int& NMTHCNS, int& NFEATS, int& NPHYCNS,
             FArray<int, 2>& IMTH, FArray<int, 1>& IFEAT, FArray<std::string, 1>& PHYNAM, int mmthcns, int mfeats,
             int mphycns) {
  Records in(iu, iout, "rdfeats", file);
  auto limit = [](std::string_view what, int n, int m) {
    return "Error[rdfeats]; " + std::string(what) + num(static_cast<long long>(n)) + num(static_cast<long long>(m));
  };
  NMTHCNS = in.one_int();
  NMTHCNS = checked_count(in, NMTHCNS, mmthcns, limit("nmthcns > mmthcns (increase mmthcns): ", NMTHCNS, mmthcns));
  NFEATS = in.one_int();
  NFEATS = checked_count(in, NFEATS, mfeats, limit("nfeats > mfeats (increase mfeats): ", NFEATS, mfeats));
  NPHYCNS = in.one_int();
  NPHYCNS = checked_count(in, NPHYCNS, mphycns, limit("nphycns > mphycns (increase mphycns): ", NPHYCNS, mphycns));
  // Mathematical forms: number (dropped) and two integers.
  in.skip(1);
  for (int m = 1; m <= NMTHCNS; ++m) {
    int v[3] = {0, 0, 0};
    in.ints(v);
    IMTH(1, m) = v[1];
    IMTH(2, m) = v[2];
  }
  // Features: number (dropped) and one integer.
  in.skip(1);
  for (int f = 1; f <= NFEATS; ++f) {
    int v[2] = {0, 0};
    in.ints(v);
    IFEAT(f) = v[1];
  }
  // Physical groups: the name from column 6.
  in.skip(1);
  for (int g = 1; g <= NPHYCNS; ++g) {
    const std::string rec = in.need();
    velk::assign_field(PHYNAM(g), rec.size() > 5 ? std::string_view(rec).substr(5) : std::string_view());
  }
  in.close();
}

// ---------------------------------------------------------------------------
// Main-chain and side-chain conformation classes

namespace {

// The head of a class library: a header line, the residue-type and class
// counts, the warning when the types are not the 20 of the residue table,
// and two header lines.
void class_counts(Records& in, const std::string& routine, std::string_view class_limit, int mrestyp, int mcls,
                  int& ntyp, int& ncls) {
  in.skip(1);
  int n[2] = {0, 0};
  in.ints(n);
  ntyp = checked_count(in, n[0], mrestyp, "Error[" + routine + "]; increase mrestyp.");
  ncls = checked_count(in, n[1], mcls, "Error[" + routine + "]; increase " + std::string(class_limit) + ".");
  if (ntyp != 20) in.log("Warning[" + routine + "]: are you sure NRESTYP <> 20 is ok?");
  in.skip(2);
}

// One record of class weights of residue type t, divided by their sum, into
// W(1..ncls, t); with warn a sum away from 1 is reported first.
void class_weights(Records& in, int t, bool warn, FArray<float, 2>& W, int ncls) {
  std::vector<float> w(static_cast<std::size_t>(ncls), 0.0f);
  in.reals(w);
  float sum = 0.0f;
  for (float x : w) sum += x;
  if (warn && std::fabs(sum - 1.0f) > 0.0001f)
    in.log("Warning[rdmnch]; sum <> 1; irest: " + num(static_cast<double>(sum)) + num(static_cast<long long>(t)));
  normalise(w, sum);
  for (int c = 1; c <= ncls; ++c) W(c, t) = w[static_cast<std::size_t>(c - 1)];
}

}  // namespace

void RDMNCH(int iu, int iout, std::string_view file, int& NRESTYP, int& NMNCH, FArray<float, 2>& AMNCH,
            FArray<float, 2>& WMNCH, int mrestyp, int mmnch) {
  Records in(iu, iout, "rdmnch", file);
  class_counts(in, "rdmnch", "mmnch", mrestyp, mmnch, NRESTYP, NMNCH);
  for (int c = 1; c <= NMNCH; ++c) {
    float v[4] = {0, 0, 0, 0};
    in.reals(v);
    for (int k = 1; k <= 4; ++k) AMNCH(k, c) = v[k - 1];
  }
  in.skip(2);
  for (int t = 1; t <= NRESTYP; ++t) class_weights(in, t, true, WMNCH, NMNCH);
  in.close();
}

void RDSDCH(int iu, int iout, std::string_view file, int& NRESTYP, int& NSDCH, FArray<float, 3>& VSDCH,
            FArray<float, 2>& WSDCH, int mrestyp, int msdch) {
  Records in(iu, iout, "rdsdch", file);
  class_counts(in, "rdsdch", "msdch", mrestyp, msdch, NRESTYP, NSDCH);
  std::vector<float> v(static_cast<std::size_t>(NSDCH));
  for (int t = 1; t <= NRESTYP; ++t) {
    // The residue's one-letter code must follow the fixed residue table.
    const std::string rec = in.need();
    const std::string code = rec.empty() ? " " : rec.substr(0, 1);
    if (MOLECULE_MODULE::ICHR2INT(code) != t)
      in.stop("Error[rdsdch]; SDCH LIB format error; wrong residue order: " + code);
    for (int l = 1; l <= 4; ++l) {
      std::fill(v.begin(), v.end(), 0.0f);
      in.reals(v);
      for (int c = 1; c <= NSDCH; ++c) VSDCH(c, l, t) = v[static_cast<std::size_t>(c - 1)];
    }
  }
  in.skip(2);
  for (int t = 1; t <= NRESTYP; ++t) class_weights(in, t, false, WSDCH, NSDCH);
  in.close();
}

// ---------------------------------------------------------------------------
// Interaction and Lennard-Jones parameters

void RDIFP(int iu, int iout, std::string_view file, int& NTYP, FArray<std::string, 1>& TYPNAM,
           std::array<int, 3>& NBLK, std::array<int, 3>& IBLK, FArray<int, 2>& IPAR, FArray<float, 2>& RPAR,
           int mattyp, int mcnslib) {
  NBLK = {0, 0, 0};
  IBLK = {0, 0, 0};
  Records in(iu, iout, "rdifp", file);
  in.skip(1);
  // Atom types: the name (left-justified); the real is read and dropped.
  NTYP = checked_count(in, in.one_int(), mattyp, "Error[rdifp]; increase mattyp.");
  for (int t = 1; t <= NTYP; ++t) {
    const std::string rec = velk::fit(in.need(), 19);
    TYPNAM(t) = left_justified(velk::cols(rec, 7, 10), 4);
    in.real_field(rec, 12, 19, 4);
    in.skip(1);
  }
  // The block counts and where each block starts.
  int n[3] = {0, 0, 0};
  in.ints(n);
  for (int b = 0; b < 3; ++b) checked_count(in, n[b], mcnslib, "Error[rdifp]; increase mcnslib.");
  if (static_cast<long long>(n[0]) + n[1] + n[2] > mcnslib) in.stop("Error[rdifp]; increase mcnslib.");
  NBLK = {n[0], n[1], n[2]};
  IBLK = {1, 1 + n[0], 1 + n[0] + n[1]};
  // The records: the first integer dropped, the rest stored in order, the
  // two reals stored in reverse order.
  int p = 0;
  for (int b = 0; b < 3; ++b) {
    const int nint = b == 1 ? 4 : 3;
    for (int r = 1; r <= n[b]; ++r) {
      const std::string rec = velk::fit(in.need(), 5 * nint + 20);
      ++p;
      for (int k = 2; k <= nint; ++k) IPAR(k - 1, p) = in.int_field(rec, 5 * k - 4, 5 * k);
      const float r1 = in.real_field(rec, 5 * nint + 1, 5 * nint + 10, 5);
      const float r2 = in.real_field(rec, 5 * nint + 11, 5 * nint + 20, 5);
      RPAR(1, p) = r2;
      RPAR(2, p) = r1;
    }
  }
  in.close();
}

void RDLNRD(int iu, int iout, std::string_view file, int& NTYP, FArray<float, 2>& RLNRD, int mattyp) {
  Records in(iu, iout, "rdlnrd", file);
  in.skip(1);
  NTYP = checked_count(in, in.one_int(), mattyp, "Error[rdlnrd]; increase mattyp.");
  in.skip(2 * NTYP);
  int n[4] = {0, 0, 0, 0};
  in.ints(n);
  long long skip = 0;
  for (int c : n) skip += c;
  if (skip < 0 || skip > INT32_MAX) in.bad("a negative or huge record count (" + std::to_string(skip) + ")");
  in.skip(static_cast<int>(skip));
  for (int t = 1; t <= NTYP; ++t) {
    const std::string rec = velk::fit(in.need(), 26);
    RLNRD(1, t) = in.real_field(rec, 11, 17, 2);
    RLNRD(2, t) = in.real_field(rec, 18, 26, 1);
    in.skip(1);
  }
  in.close();
}

// ---------------------------------------------------------------------------
// Dihedral classes

void RDRDIH(int iu, int iout, std::string_view file, bool inrad, int& NRESTYP, FArray<int, 1>& NDIH,
            FArray<int, 3>& IDIH, FArray<int, 2>& NCLS, FArray<float, 3>& V1, FArray<float, 3>& V2,
            FArray<float, 3>& V3, int mrestyp, int maxrdih, int maxdopt) {
  static constexpr DihedralLayout layout = {"rdrdih", true, "Error[rdrdih]; increase mrestyp",
                                            "Error[rdrdih]; increase maxrdih", "Error[rdrdih]; increase maxdopt"};
  read_dihedral_classes(layout, iu, iout, file, inrad, NRESTYP, NDIH, IDIH, NCLS, V1, V2, V3, mrestyp, maxrdih,
                        maxdopt);
}

void RD2SDCH(int iu, int iout, std::string_view file, bool inrad, int& NRESTYP, FArray<int, 1>& NDIH,
             FArray<int, 3>& IDIH, FArray<int, 2>& NCLS, FArray<float, 3>& V1, FArray<float, 3>& V2,
             FArray<float, 3>& V3, int mrestyp, int mscrot, int maxchi) {
  static constexpr DihedralLayout layout = {"rd2sdch", false, "Error[rd2sdch]; increase mrestyp",
                                            "Error[rd2sdch]; increase mscrot", "Error[rd2sdch]; increase maxchi"};
  read_dihedral_classes(layout, iu, iout, file, inrad, NRESTYP, NDIH, IDIH, NCLS, V1, V2, V3, mrestyp, mscrot,
                        maxchi);
}

// ---------------------------------------------------------------------------
// Phi/psi region map and pseudo-atom names

void RDWILMOT(int iu, int iout, std::string_view file, FArray<std::string, 1>& WILMOT, FArray<int, 2>& IWILMOT) {
  // Class numbers of the cell letters; other characters keep the cell's.
  static constexpr std::string_view letters = "ABPLGE ";
  Records in(iu, iout, "rdwilmot", file);
  in.skip(1);
  for (int i = 1; i <= 36; ++i) {
    const std::string row = velk::cols(in.need(), 3, 38);
    velk::assign_field(WILMOT(i), row);
    for (int j = 1; j <= 36; ++j) {
      const std::size_t k = letters.find(row[static_cast<std::size_t>(j - 1)]);
      if (k != std::string_view::npos) IWILMOT(j, i) = static_cast<int>(k) + 1;
    }
  }
  if (velk::ch(WILMOT(1), 1) != 'B') in.stop("wilmot(1,1) <> B");
  if (velk::ch(WILMOT(36), 36) != 'E') in.stop("wilmot(36,36) <> E");
  in.close();
}

void RDPSDLIB(int iu, int iout, std::string_view file, FArray<std::string, 1>& NAMES, int& N, int mpsdalib) {
  Records in(iu, iout, "rdpsdlib", file);
  N = checked_count(in, in.one_int(), mpsdalib, "Error[rpsdlib]; increase mpsdalib.");
  for (int k = 1; k <= N; ++k) velk::assign_field(NAMES(k), velk::fit(in.need(), 4));
  in.close();
}

// ---------------------------------------------------------------------------
// Lennard-Jones coefficients

void GETLNRD(float e, std::span<const float> R, std::span<const float> P, std::span<const float> E, int n, int ld,
             FArray<float, 2>& A, FArray<float, 2>& B) {
  if (!(e > 1.0e-6f)) return;
  if (n > ld) velk::fixed_stop("getlnrd: more types than the leading dimension of the tables");
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const std::size_t a = static_cast<std::size_t>(i - 1), b = static_cast<std::size_t>(j - 1);
      // Slater-Kirkwood dispersion coefficient.
      const float c = P[a] * P[b] * 0.079608746f * 6.022045f * 3162.2776f /
                      (std::sqrt(P[a] / E[a]) + std::sqrt(P[b] / E[b]));
      B(i, j) = c / e;
      A(i, j) = 0.5f * c * std::pow(R[a] + R[b], 6.0f) / e;
    }
  }
}

}  // namespace READLIB

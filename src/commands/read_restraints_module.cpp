// Restraint-file reading: the layout test, the native reader (records "V",
// "R", "E", "P"), the pseudo-atom lookup, the command routine that sizes and
// selects, and the spline completion of restraints read from files.
#include "commands/read_restraints_module.h"
#include "commands/spline_restraints_module.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "definitions/dynamic_allocation_common.h"
#include "definitions/model_common.h"
#include "definitions/most_constants.h"
#include "definitions/pseudo_common.h"
#include "definitions/restr_common.h"
#include "definitions/restraint_constants.h"
#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/check_routines.h"
#include "routines/e_spline_module.h"
#include "routines/io_routines.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace {
constexpr int kSplineForm = 10;
}  // namespace

namespace READ_RESTRAINTS_MODULE {

void TOSPL(std::span<float> P, int ncomplete, int form, int& nprm, int n, int& npar, int feat) {
  if (form != kSplineForm) return;
  if (n < 2 || P.size() < static_cast<std::size_t>(6 + 2 * n) || !(P[3] > 0.0f)) return;
  const std::span<float> values = P.subspan(6, static_cast<std::size_t>(n));
  const std::span<float> second = P.subspan(static_cast<std::size_t>(6 + n), static_cast<std::size_t>(n));
  // The file carries the grid's bounds and spacing to four decimals.  A
  // whole turn of a dihedral is made from -pi to pi, and the spacing is
  // made again from the bounds when the written one agrees with them to
  // its digits: with the spacing as written, the grid's last point fell
  // short of the upper bound (13 steps of 0.4833 for 0.48332), and the
  // spline read back had another slope there than the one written.
  const bool periodic = n >= 4 && SPLINE_RESTRAINTS_MODULE::PERIODIC_GRID(feat, P[1], P[2]);
  if (periodic && std::fabs(P[1] + ALGEBRA_ROUTINES::PI_R) <= 1e-4f) {
    P[1] = -ALGEBRA_ROUTINES::PI_R;
    P[2] = ALGEBRA_ROUTINES::PI_R;
  }
  const float spacing = (P[2] - P[1]) / static_cast<float>(n - 1);
  if (std::fabs(spacing - P[3]) <= 0.5e-4f + 1e-4f / static_cast<float>(n - 1)) P[3] = spacing;
  // Written values carry a few digits: ends that agree to them are one.
  const float first = values[0], last = values[static_cast<std::size_t>(n - 1)];
  if (periodic && std::fabs(first - last) <= 1e-3f * (1.0f + std::fabs(first))) {
    values[static_cast<std::size_t>(n - 1)] = first;
    SPLINE_RESTRAINTS_MODULE::MKSPLINE_PERIODIC(P[3], values, n, second);
  } else {
    SPLINE_RESTRAINTS_MODULE::MKSPLINE(P[3], values, n, second);
  }
  // The end slopes the file carried are replaced by the spline's own.
  const float lo = P[1], hi = P[2], h = P[3];
  P[4] = E_SPLINE_MODULE::DSPLINT<float>(values, second, n, lo, lo, hi, h, 0.0f, 0.0f);
  P[5] = E_SPLINE_MODULE::DSPLINT<float>(values, second, n, hi, lo, hi, h, 0.0f, 0.0f);
  nprm += n;
  npar = ncomplete;
}

}  // namespace READ_RESTRAINTS_MODULE

namespace READ_RESTRAINTS_MODULE {

namespace {

constexpr int kMaxRecl = 16384;   // characters of a record that are read
constexpr int kMaxAtomsRsr = 32;  // atoms one restraint may carry
constexpr int kMaxPrmRsr = 1024;  // parameters one restraint may carry

// A record whose parameters no energy can use (a standard deviation, or a
// spline grid whose range, step and count disagree) is refused when read,
// with its message; true then.
bool unusable(const int (&d)[7], std::span<const float> prm, int np, const std::string& line, std::string_view tag) {
  if (const int k = CHECK_ROUTINES::UNUSABLE_SD(d[0], d[1], prm, np); k != 0) {
    IO_ROUTINES::WRTMSG(775, tag, {.I1 = k, .S1 = line});
    return true;
  }
  if (const char* why = CHECK_ROUTINES::BAD_SPLINE_GRID(d[0], d[1], prm, np)) {
    IO_ROUTINES::WRTMSG(831, tag, {.S1 = why, .S2 = line});
    return true;
  }
  return false;
}

// The counting pass's sizes from a record's own counts (a spline grows by
// its modality when it is completed); negative counts add nothing.
void count_record(RsrCounts* counts, int na, int np, int grow) {
  if (counts == nullptr || na < 0 || np < 0) return;
  counts->atoms += std::min(na, kMaxAtomsRsr);
  counts->parameters += static_cast<int>(std::min(static_cast<long long>(np) + grow, 2LL * kMaxPrmRsr));
}

// The free-format numbers of a record from column 2 on.
class Numbers {
 public:
  explicit Numbers(std::string_view line) : v_(velk::list_values(line.size() > 1 ? line.substr(1) : "")) {}
  // False when the record ends early or the value is not a number.
  bool next_int(int& i) {
    long long x = 0;
    if (k_ >= v_.size() || v_[k_].null || !velk::parse_int(v_[k_].text, x) || x < -2147483647LL ||
        x > 2147483647LL)
      return false;
    ++k_;
    i = static_cast<int>(x);
    return true;
  }
  // A value beyond single precision is no number, as in every reader.
  bool next_real(float& r) {
    if (k_ >= v_.size() || v_[k_].null || !velk::parse_real(v_[k_].text, r)) return false;
    ++k_;
    return true;
  }

 private:
  std::vector<velk::ListValue> v_;
  std::size_t k_ = 0;
};

// A spline (grow = its modality n while completion is on) is completed on
// reading only while its count np says it lacks its second derivatives
// (6 + n values as the file carries them).
bool completed_on_reading(int grow, int np, int n) { return grow > 0 && np == 6 + n; }

// Stores descriptor d with its atoms and parameters as restraint NCSR behind
// the used parts, completing a spline as completed_on_reading says.
void store(std::span<int> ITCSR, int LD, std::span<int> INDATM, std::span<float> PCSR, int NCSR, int& NPRMCNS,
           int& NATMCNS, std::span<int> IATM, std::span<int> IPCSR, const int (&d)[7], const std::vector<int>& atoms,
           const std::vector<float>& prm, int grow) {
  const std::size_t col = static_cast<std::size_t>(NCSR - 1) * static_cast<std::size_t>(LD);
  std::copy(d, d + 7, ITCSR.begin() + static_cast<std::ptrdiff_t>(col));
  std::copy(atoms.begin(), atoms.end(), INDATM.begin() + NATMCNS);
  std::copy(prm.begin(), prm.end() - grow, PCSR.begin() + NPRMCNS);
  IPCSR[NCSR - 1] = NPRMCNS + 1;
  IATM[NCSR - 1] = NATMCNS + 1;
  NPRMCNS += d[5];
  NATMCNS += d[4];
  int& npar = ITCSR[col + 5];
  if (completed_on_reading(grow, npar, d[1]))
    TOSPL(PCSR.subspan(static_cast<std::size_t>(IPCSR[NCSR - 1] - 1), static_cast<std::size_t>(npar + grow)),
          npar + d[1], d[0], NPRMCNS, d[1], npar, d[2]);
}

// Opens a restraint file for reading; false when it could not be opened.
bool open_old(int IU, std::string_view FNAME) {
  int ios = 0;
  bool compressed = false;
  IO_ROUTINES::OPENF4(IU, FNAME, "OLD", "SEQUENTIAL", "FORMATTED", 3, 1, ios, compressed);
  return ios == IO_ROUTINES::OPEN_OK;
}

}  // namespace

bool RSRTYP(int IU, std::string_view FNAME) {
  if (!open_old(IU, FNAME)) return false;
  std::string line;
  const bool got = velk::units::read_line(IU, line) == 0;
  velk::units::close(IU);
  return got && line.substr(0, 80).find("USER") != std::string::npos;
}

int IFNDPSD(std::span<const int> LIST, int n, int NPSEUDO, std::span<const int> NPSDEF, std::span<const int> IPSD,
            std::span<const int> INDPSD) {
  for (int k = 1; k <= NPSEUDO; ++k) {
    if (NPSDEF[k - 1] != n) continue;
    const int first = IPSD[k - 1];
    bool same = first >= 1 && static_cast<std::size_t>(first - 1 + n) <= INDPSD.size();
    for (int j = 1; same && j <= n; ++j) same = INDPSD[static_cast<std::size_t>(first - 1 + j - 1)] == LIST[j - 1];
    if (same) return k;
  }
  return 0;
}

void RDCSR2(int IU, std::string_view FNAME, std::span<int> ITCSR, int LD, std::span<int> INDATM, std::span<float> PCSR,
            int& NCSR, int& NPRMCNS, int& NATMCNS, std::span<int> IATM, std::span<int> IPCSR, int MATMCNS,
            int MPRMCNS, int MAXCNS, int NMTHCNS, int NFEATS, int NPHYCNS, std::span<int> IEXCL, int MAXEXCL,
            int& NEXCL, int& NPSEUDO, std::span<int> IPSTYP, int& NPSDATM, std::span<int> IPSD,
            std::span<int> NPSDEF, std::span<int> INDPSD, std::span<int> IATPSD, int MAXPSD, int MAXPSDATM,
            bool add, bool counting, int NATM, RsrCounts* counts) {
  constexpr std::string_view tag = "rdcsr2";
  // Empty the store unless adding; the noted counts are what this pass adds to.
  if (!add) NCSR = NPRMCNS = NATMCNS = NEXCL = NPSEUDO = NPSDATM = 0;
  const int ncsr0 = NCSR, nexcl0 = NEXCL, npsd0 = NPSEUDO;

  if (!open_old(IU, FNAME)) return;

  // Atom indices above this are refused: the model's atoms, then the pseudo
  // atoms that follow them, those defined before and those of this file's
  // "P" lines, which come after the restraints that use them (counted in a
  // first look at the file).  Without a model there is nothing to check.
  std::string line;
  long long max_index = 2147483647LL;
  if (NATM >= 1 && !counting) {
    int defined = NPSEUDO;
    while (velk::units::read_line(IU, line) == 0)
      if (!line.empty() && line[0] == 'P') ++defined;
    velk::units::rewind(IU);
    max_index = static_cast<long long>(NATM) + std::min(defined, MAXPSD);
  }
  auto index_ok = [&](int a) { return a >= 1 && a <= max_index; };

  bool spline = false;
  while (velk::units::read_line(IU, line) == 0) {
    if (line.size() > static_cast<std::size_t>(kMaxRecl)) line.resize(kMaxRecl);
    const char kind = line.empty() ? ' ' : line[0];
    if (kind == ' ' || kind == '#') continue;
    if (kind == 'V') {
      if (line.find("VELKORAN5") != std::string::npos) spline = true;
      continue;
    }
    if (kind == 'R') {
      ++NCSR;
      Numbers num(line);
      int d[7] = {};
      bool ok = true;
      for (int f = 0; f < 7 && ok; ++f) ok = num.next_int(d[f]);
      if (counting) {
        // Sizes from the record's own counts (a spline grows by its modality).
        if (ok) count_record(counts, d[4], d[5], (d[0] == 10 && spline) ? std::max(d[1], 0) : 0);
        continue;
      }
      if (!ok) {
        --NCSR;
        IO_ROUTINES::WRTMSG(308, tag, {.S1 = line});
        velk::units::close(IU);
        return;
      }
      const int na = d[4], np = d[5];
      const int grow = (d[0] == 10 && spline) ? std::max(d[1], 0) : 0;
      if (na < 0 || np < 0 || na > kMaxAtomsRsr || static_cast<long long>(np) + grow > kMaxPrmRsr) {
        --NCSR;
        IO_ROUTINES::WRTMSG(943, tag, {.I1 = na, .I2 = np, .S1 = line});
        continue;
      }
      if (!CHECK_ROUTINES::CHK_RSR_SPACE(NCSR, 1, MAXCNS, NPRMCNS, np + grow, MPRMCNS, NATMCNS, na, MATMCNS, tag)) {
        --NCSR;
        continue;
      }
      std::vector<int> atoms(static_cast<std::size_t>(na));
      std::vector<float> prm(static_cast<std::size_t>(np + grow), 0.0f);
      for (int j = 0; j < na && ok; ++j) ok = num.next_int(atoms[j]);
      for (int j = 0; j < np && ok; ++j) ok = num.next_real(prm[j]);
      if (!ok) {
        --NCSR;
        IO_ROUTINES::WRTMSG(308, tag, {.S1 = line});
        velk::units::close(IU);
        return;
      }
      if (!std::all_of(atoms.begin(), atoms.end(), index_ok)) {
        --NCSR;
        IO_ROUTINES::WRTMSG(943, tag, {.I1 = na, .I2 = np, .S1 = line});
        continue;
      }
      // A record whose energy would read past its own atoms or parameters
      // (a spline counted with the second derivatives it is given below).
      if (CHECK_ROUTINES::SHORT_RECORD(d[0], d[1], d[2], na, completed_on_reading(grow, np, d[1]) ? np + grow : np)) {
        --NCSR;
        IO_ROUTINES::WRTMSG(943, tag, {.I1 = na, .I2 = np, .S1 = line});
        continue;
      }
      if (unusable(d, prm, np, line, tag)) {
        --NCSR;
        continue;
      }
      store(ITCSR, LD, INDATM, PCSR, NCSR, NPRMCNS, NATMCNS, IATM, IPCSR, d, atoms, prm, grow);
      CHECK_ROUTINES::CHK_RSR_TYPE(d[0], d[2], d[3], NMTHCNS, NFEATS, NPHYCNS, NCSR, tag);
      continue;
    }
    if (kind == 'E') {
      if (counting) continue;
      Numbers num(line);
      int a = 0, b = 0;
      if (!num.next_int(a) || !num.next_int(b)) {
        IO_ROUTINES::WRTMSG(308, tag, {.S1 = line});
        velk::units::close(IU);
        return;
      }
      if (NEXCL + 1 > MAXEXCL) {
        IO_ROUTINES::WRTMSG(223, tag, {.I1 = NEXCL + 1, .I2 = MAXEXCL, .S1 = "MAXEXCL"});
        continue;
      }
      if (!index_ok(a) || !index_ok(b)) {
        IO_ROUTINES::WRTMSG(943, tag, {.I1 = 2, .I2 = 0, .S1 = line});
        continue;
      }
      ++NEXCL;
      IEXCL[static_cast<std::size_t>(2 * (NEXCL - 1))] = std::min(a, b);
      IEXCL[static_cast<std::size_t>(2 * (NEXCL - 1) + 1)] = std::max(a, b);
      continue;
    }
    if (kind == 'P') {
      if (counting) continue;
      Numbers num(line);
      int iat = 0, typ = 0, m = 0;
      bool ok = num.next_int(iat) && num.next_int(typ) && num.next_int(m) && m >= 0;
      std::vector<int> def;
      for (int j = 0; ok && j < m && j <= MAXPSDATM; ++j) {
        int a = 0;
        ok = num.next_int(a);
        def.push_back(a);
      }
      if (!ok) {
        IO_ROUTINES::WRTMSG(308, tag, {.S1 = line});
        velk::units::close(IU);
        return;
      }
      if (NPSEUDO + 1 > MAXPSD) {
        IO_ROUTINES::WRTMSG(223, tag, {.I1 = NPSEUDO + 1, .I2 = MAXPSD, .S1 = "MAXPSD"});
        continue;
      }
      if (NPSDATM + m > MAXPSDATM) {
        IO_ROUTINES::WRTMSG(223, tag, {.I1 = NPSDATM + m, .I2 = MAXPSDATM, .S1 = "MAXPSDATM"});
        continue;
      }
      if (!std::all_of(def.begin(), def.end(), index_ok)) {
        IO_ROUTINES::WRTMSG(943, tag, {.I1 = m, .I2 = 0, .S1 = line});
        continue;
      }
      const int k = ++NPSEUDO;
      IATPSD[k - 1] = iat;
      IPSTYP[k - 1] = typ;
      NPSDEF[k - 1] = m;
      IPSD[k - 1] = NPSDATM + 1;
      std::copy(def.begin(), def.end(), INDPSD.begin() + NPSDATM);
      NPSDATM += m;
      continue;
    }
    IO_ROUTINES::WRTMSG(305, tag, {.S1 = line});
    velk::units::close(IU);
    return;
  }
  velk::units::close(IU);
  IO_ROUTINES::WRTMSG(307, tag, {.I1 = NCSR - ncsr0, .I2 = NEXCL - nexcl0, .I3 = NPSEUDO - npsd0});
}

void RDCSR1(int IU, std::string_view FNAME, std::span<int> ITCSR, int LD, std::span<int> INDATM, std::span<float> PCSR,
            int& NCSR, int& NPRMCNS, int& NATMCNS, std::span<int> IATM, std::span<int> IPCSR, int MATMCNS,
            int MPRMCNS, int MAXCNS, int NMTHCNS, int NFEATS, int NPHYCNS, int& NEXCL, int& NPSEUDO,
            std::span<int> IPSTYP, int& NPSDATM, std::span<int> IPSD, std::span<int> NPSDEF, std::span<int> INDPSD,
            std::span<int> IATPSD, int MAXPSD, int MAXPSDATM, bool add, bool counting,
            std::span<const std::string> RESNUM, std::span<const std::string> CHAIN, int NRES,
            std::span<const std::string> ATMNAM, std::span<const int> IATMR1, int NATM, RsrCounts* counts) {
  constexpr std::string_view tag = "rdcsr1";
  constexpr int kMaxWords = 1000, kMaxIdAtoms = 10;
  if (!add) NCSR = NPRMCNS = NATMCNS = NEXCL = NPSEUDO = NPSDATM = 0;
  const int ncsr0 = NCSR, nexcl0 = NEXCL, npsd0 = NPSEUDO;

  if (!open_old(IU, FNAME)) return;
  if (NATM < 1) IO_ROUTINES::WRTMSG(594, tag);

  bool spline = false;
  std::string line;
  while (velk::units::read_line(IU, line) == 0) {
    if (line.size() > static_cast<std::size_t>(kMaxRecl)) line.resize(kMaxRecl);
    const char kind = line.empty() ? ' ' : line[0];
    if (kind == 'V') {
      if (line.find("VELKORAN5") != std::string::npos) spline = true;
      continue;
    }
    if (kind == 'E' || kind == 'P') continue;
    if (kind != 'R') {
      IO_ROUTINES::WRTMSG(305, tag, {.S1 = line});
      velk::units::close(IU);
      return;
    }
    ++NCSR;
    Numbers num(line);
    int d[7] = {};
    bool ok = true;
    for (int f = 0; f < 7 && ok; ++f) ok = num.next_int(d[f]);
    const int na = d[4], np = d[5];
    const int grow = (ok && d[0] == 10 && spline) ? std::max(d[1], 0) : 0;
    if (counting) {
      if (ok) count_record(counts, na, np, grow);
      continue;
    }
    if (!ok) {
      --NCSR;
      IO_ROUTINES::WRTMSG(308, tag, {.S1 = line});
      velk::units::close(IU);
      return;
    }
    if (na < 0 || np < 0 || na > kMaxAtomsRsr || np + grow > kMaxPrmRsr || 7 + np + na > kMaxWords) {
      --NCSR;
      IO_ROUTINES::WRTMSG(943, tag, {.I1 = na, .I2 = np, .S1 = line});
      continue;
    }
    if (!CHECK_ROUTINES::CHK_RSR_SPACE(NCSR, 1, MAXCNS, NPRMCNS, np + grow, MPRMCNS, NATMCNS, na, MATMCNS, tag)) {
      --NCSR;
      continue;
    }
    std::vector<float> prm(static_cast<std::size_t>(np + grow), 0.0f);
    for (int j = 0; j < np && ok; ++j) ok = num.next_real(prm[j]);
    if (!ok) {
      --NCSR;
      IO_ROUTINES::WRTMSG(308, tag, {.S1 = line});
      velk::units::close(IU);
      return;
    }
    if (unusable(d, prm, np, line, tag)) {
      --NCSR;
      continue;
    }
    // Words 8 + p .. 7 + p + a of the line from column 2 are the identifiers.
    std::vector<std::string> words;
    for (std::size_t b = 1; b < line.size();) {
      while (b < line.size() && static_cast<unsigned char>(line[b]) <= 32) ++b;
      std::size_t e = b;
      while (e < line.size() && static_cast<unsigned char>(line[e]) > 32) ++e;
      if (e > b) words.push_back(line.substr(b, std::min<std::size_t>(e - b, 20)));
      b = e;
    }
    // Resolve every identifier before anything is stored: a restraint with
    // an identifier that names no atom is not stored.
    std::vector<int> atoms(static_cast<std::size_t>(na), 0);
    std::vector<std::vector<int>> groups(static_cast<std::size_t>(na));
    bool all = true;
    for (int j = 0; j < na; ++j) {
      const std::size_t w = static_cast<std::size_t>(7 + np + j);
      const std::string id = w < words.size() ? words[w] : std::string();
      std::vector<int> found(kMaxIdAtoms, 0);
      int count = 0;
      if (!id.empty())
        ATOM_RESIDUE_ROUTINES::INDXATM3(id, kMaxIdAtoms, RESNUM, CHAIN, NRES, ATMNAM, IATMR1, NATM, found, count);
      if (count < 1) {
        IO_ROUTINES::WRTMSG(306, tag, {.S1 = id});
        all = false;
        continue;
      }
      found.resize(static_cast<std::size_t>(std::min(count, kMaxIdAtoms)));
      if (found.size() == 1) atoms[j] = found[0];
      else groups[j] = std::move(found);
    }
    if (!all) {
      --NCSR;
      continue;
    }
    // An identifier of several atoms is a gravity-centre pseudo atom, found
    // or appended.
    for (int j = 0; j < na && all; ++j) {
      const auto& g = groups[j];
      if (g.empty()) continue;
      const int n = static_cast<int>(g.size());
      int k = IFNDPSD(g, n, NPSEUDO, NPSDEF, IPSD, INDPSD);
      if (k == 0) {
        if (NPSEUDO + 1 > MAXPSD || NPSDATM + n > MAXPSDATM) {
          IO_ROUTINES::WRTMSG(223, tag,
                              NPSEUDO + 1 > MAXPSD ? IO_ROUTINES::MsgArgs{.I1 = NPSEUDO + 1, .I2 = MAXPSD, .S1 = "MAXPSD"}
                                                   : IO_ROUTINES::MsgArgs{.I1 = NPSDATM + n, .I2 = MAXPSDATM,
                                                                          .S1 = "MAXPSDATM"});
          all = false;
          break;
        }
        k = ++NPSEUDO;
        IPSTYP[k - 1] = 1;
        IATPSD[k - 1] = NATM + k;
        NPSDEF[k - 1] = n;
        IPSD[k - 1] = NPSDATM + 1;
        std::copy(g.begin(), g.end(), INDPSD.begin() + NPSDATM);
        NPSDATM += n;
      }
      atoms[j] = IATPSD[k - 1];
    }
    if (!all) {
      --NCSR;
      continue;
    }
    store(ITCSR, LD, INDATM, PCSR, NCSR, NPRMCNS, NATMCNS, IATM, IPCSR, d, atoms, prm, grow);
    CHECK_ROUTINES::CHK_RSR_TYPE(d[0], d[2], d[3], NMTHCNS, NFEATS, NPHYCNS, NCSR, tag);
  }
  velk::units::close(IU);
  IO_ROUTINES::WRTMSG(307, tag, {.I1 = NCSR - ncsr0, .I2 = NEXCL - nexcl0, .I3 = NPSEUDO - npsd0});
}

void READ_RESTRAINTS(int IU, std::string_view FNAME, bool add, bool counting, RsrCounts* counts) {
  using namespace RESTR_COMMON;
  using namespace PSEUDO_COMMON;
  namespace DA = DYNAMIC_ALLOCATION_COMMON;
  const int ncsr0 = add ? NCSR : 0;
  const int nicsr0 = add ? NICSR : 0;
  if (RSRTYP(IU, FNAME)) {
    using namespace MODEL_COMMON;
    RDCSR1(IU, FNAME, {ITCSR.data(), ITCSR.size()}, RESTRAINT_CONSTANTS::NCSRDESC, {INDATM.data(), INDATM.size()},
           {PCSR.data(), PCSR.size()}, NCSR, NPRMCNS, NATMCNS, {IATM.data(), IATM.size()},
           {IPCSR.data(), IPCSR.size()}, DA::MATMCNS, DA::MPRMCNS, DA::MAXCNS, NMTHCNS, NFEATS, NPHYCNS, NEXCL,
           NPSEUDO, {IPSTYP.data(), IPSTYP.size()}, NPSDATM, {IPSD.data(), IPSD.size()},
           {NPSDEF.data(), NPSDEF.size()}, {INDPSD.data(), INDPSD.size()}, {IATPSD.data(), IATPSD.size()},
           MOST_CONSTANTS::MAXPSD, MOST_CONSTANTS::MAXPSDATM, add, counting, {RESNUM.data(), RESNUM.size()},
           {CHAIN.data(), CHAIN.size()}, std::min<int>(NRES, static_cast<int>(std::min(RESNUM.size(), IATMR1.size()))),
           {ATMNAM.data(), ATMNAM.size()}, {IATMR1.data(), IATMR1.size()},
           std::min<int>(NATM, static_cast<int>(ATMNAM.size())), counts);
  } else {
  RDCSR2(IU, FNAME, {ITCSR.data(), ITCSR.size()}, RESTRAINT_CONSTANTS::NCSRDESC, {INDATM.data(), INDATM.size()},
         {PCSR.data(), PCSR.size()}, NCSR, NPRMCNS, NATMCNS, {IATM.data(), IATM.size()},
         {IPCSR.data(), IPCSR.size()}, DA::MATMCNS, DA::MPRMCNS, DA::MAXCNS, NMTHCNS, NFEATS, NPHYCNS,
         {IEXCL.data(), IEXCL.size()}, RESTRAINT_CONSTANTS::MAXEXCL, NEXCL, NPSEUDO, {IPSTYP.data(), IPSTYP.size()},
         NPSDATM, {IPSD.data(), IPSD.size()}, {NPSDEF.data(), NPSDEF.size()}, {INDPSD.data(), INDPSD.size()},
         {IATPSD.data(), IATPSD.size()}, MOST_CONSTANTS::MAXPSD, MOST_CONSTANTS::MAXPSDATM, add, counting,
         MODEL_COMMON::NATM, counts);
  }
  if (counting) return;
  // The file's restraints follow the old selection.
  NICSR = NCSR - ncsr0 + nicsr0;
  for (int j = nicsr0 + 1; j <= NICSR; ++j) INDCSR(j) = ncsr0 + j - nicsr0;
  IO_ROUTINES::WRTMSG(304, "rdcsrs", {.I1 = NCSR, .I2 = NICSR, .I3 = NEXCL, .I4 = NPSEUDO});
}

}  // namespace READ_RESTRAINTS_MODULE

// Transfer of template coordinates through the alignment (templates in
// frames of their own moved onto the first one's before they are averaged;
// a residue they place apart leans to the template more alike the target),
// with the optional per-residue clustering of the templates and its two
// record files:
// "nmemb.dat" (residue, clusters, size of the largest; 3I5) and
// "occupancy.dat" (residue, template of the largest cluster; 2I5).
#include "commands/transfer_xyz_module.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "commands/dendrogram_module.h"
#include "commands/energy_module.h"
#include "definitions/align_common.h"
#include "definitions/mdt_dat_common.h"
#include "definitions/model_common.h"
#include "definitions/residues_common.h"
#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/dihedral_routines.h"
#include "routines/fit_routines.h"
#include "routines/io_routines.h"
#include "routines/string_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace TRANSFER_XYZ_MODULE {

namespace {

constexpr int kLogUnit = 6;
constexpr int kMembersUnit = 14;
constexpr int kOccupancyUnit = 16;

// Element (r, e) of a column-stored per-entry array with leading dimension ld.
template <typename T>
T at(std::span<T> a, int ld, int r, int e) {
  return a[static_cast<std::size_t>(r - 1) + static_cast<std::size_t>(ld) * static_cast<std::size_t>(e - 1)];
}

// Column e of a column-stored per-entry array.
template <typename T>
std::span<T> column(std::span<T> a, int ld, int e) {
  const auto start = static_cast<std::size_t>(ld) * static_cast<std::size_t>(e - 1);
  if (ld < 1 || start >= a.size()) return {};
  return a.subspan(start, std::min(static_cast<std::size_t>(ld), a.size() - start));
}

// The template's atom of that name in its residue r; 0 when absent or when
// the residue is outside the template.
int template_atom(const GETDATA_ROUTINES::ENTRY_ARRAYS& A, int j, int r, std::string_view name) {
  const int nres = at(A.NRESN, 1, j, 1), natm = at(A.NATMN, 1, j, 1);
  if (r < 1 || r > std::min(nres, A.MAXRES)) return 0;
  return ATOM_RESIDUE_ROUTINES::INDXATM(name, r, column(std::span<const std::string>(A.ATMNAMN), A.MAXATM, j),
                                        column(std::span<const int>(A.IATMR1N), A.MAXRES, j), nres,
                                        std::min(natm, A.MAXATM));
}

// Template j's residue r is a proline behind a cis peptide, r - 1 being
// the template residue aligned to the model's previous residue, while the
// model's residue is no proline.  Its coordinates would lay the model's
// peptide cis before a residue other than proline, where nearly every
// protein has it trans, and no minimisation turns it over afterwards (the
// peptide's own dihedral terms hold it at cis as at trans).  Such a
// template gives the model's residue nothing; the residue then takes the
// other templates' coordinates, or is built with a trans peptide.
bool cis_proline_for_other(const GETDATA_ROUTINES::ENTRY_ARRAYS& A, int j, int r, int previous_r, int model_type) {
  if (RESIDUES_COMMON::IPROTYP == 0 || model_type == RESIDUES_COMMON::IPROTYP) return false;
  if (r < 2 || previous_r != r - 1 || at(A.IRESTYPN, A.MAXRES, r, j) != RESIDUES_COMMON::IPROTYP) return false;
  const int atoms[4] = {template_atom(A, j, r - 1, "CA"), template_atom(A, j, r - 1, "C"), template_atom(A, j, r, "N"),
                        template_atom(A, j, r, "CA")};
  float x[4], y[4], z[4];
  for (int k = 0; k < 4; ++k) {
    if (atoms[k] == 0) return false;
    x[k] = at(A.XN, A.MAXATM, atoms[k], j), y[k] = at(A.YN, A.MAXATM, atoms[k], j);
    z[k] = at(A.ZN, A.MAXATM, atoms[k], j);
    if (ALGEBRA_ROUTINES::UNDEFINED_R(x[k]) || ALGEBRA_ROUTINES::UNDEFINED_R(y[k]) ||
        ALGEBRA_ROUTINES::UNDEFINED_R(z[k]))
      return false;
  }
  int status = 0;
  const float omega = DIHEDRAL_ROUTINES::DIHEDRAL2(x, y, z, status);
  return status == 0 && std::fabs(omega) < ENERGY_MODULE::CIS_OMEGA;
}

// No template to copy from: every model atom undefined, and the summary.
void undefine_all(int ntempl) {
  namespace MC = MODEL_COMMON;
  for (int a = 1; a <= MC::NATM; ++a) {
    MC::X(a) = MC::Y(a) = MC::Z(a) = ALGEBRA_ROUTINES::UNDEF_R;
    MC::BISO(a) = 0.0f;
  }
  IO_ROUTINES::WRTMSG(511, "transfer_xyz", {.I1 = ntempl, .I2 = 0, .I3 = std::max(MC::NATM, 0)});
}

// A rigid motion p' = R p + T (R by columns); identity when not moved.
struct Frame {
  float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float T[3] = {0, 0, 0};
  // Coordinate k (0 x, 1 y, 2 z) of the point (x, y, z) moved.
  float moved(int k, float x, float y, float z) const { return R[k] * x + R[3 + k] * y + R[6 + k] * z + T[k]; }
};

// Templates read from their own files lie in frames of their own: averaging
// their coordinates as they stand would give a model that is no template's
// shape.  Each template in memory whose C-alpha atoms, at the positions it
// shares with the reference template (the first in memory), fit onto the
// reference's much better after a least-squares superposition (by more than
// kFrameGain RMS) is moved onto the reference's frame (message 710).
// Templates already superposed (by ALIGN3D, MALIGN3D or by hand) keep their
// coordinates; so does the reference, whose frame the model takes.
constexpr float kFrameGain = 0.5f;

std::vector<Frame> template_frames(const GETDATA_ROUTINES::ENTRY_ARRAYS& A, std::span<const bool> ACCEPT,
                                   int ntempl, int NALN) {
  std::vector<Frame> frames(static_cast<std::size_t>(std::max(ntempl, 0)));
  auto in_memory = [&](int j) {
    return j <= static_cast<int>(ACCEPT.size()) && ACCEPT[static_cast<std::size_t>(j - 1)];
  };
  int ref = 1;
  while (ref <= ntempl && !in_memory(ref)) ++ref;
  const int npos = std::min(NALN, A.MAXRES);
  for (int j = ref + 1; j <= ntempl; ++j) {
    if (!in_memory(j)) continue;
    std::vector<float> x1, y1, z1, x2, y2, z2;
    for (int p = 1; p <= npos; ++p) {
      const int r1 = at(A.IALN, A.MAXRES, p, ref), r2 = at(A.IALN, A.MAXRES, p, j);
      if (r1 == 0 || r2 == 0) continue;
      const int a1 = template_atom(A, ref, r1, "CA"), a2 = template_atom(A, j, r2, "CA");
      if (a1 == 0 || a2 == 0) continue;
      x1.push_back(at(A.XN, A.MAXATM, a1, ref));
      y1.push_back(at(A.YN, A.MAXATM, a1, ref));
      z1.push_back(at(A.ZN, A.MAXATM, a1, ref));
      x2.push_back(at(A.XN, A.MAXATM, a2, j));
      y2.push_back(at(A.YN, A.MAXATM, a2, j));
      z2.push_back(at(A.ZN, A.MAXATM, a2, j));
    }
    const int n = static_cast<int>(x1.size());
    if (n < 3) continue;
    std::vector<float> xo(x1.size()), yo(x1.size()), zo(x1.size());
    Frame f;
    FIT_ROUTINES::LSQFIT(n, x1, y1, z1, x2, y2, z2, xo, yo, zo, f.R, f.T);
    const float before = ALGEBRA_ROUTINES::RMSQ3(x1, y1, z1, x2, y2, z2, n);
    const float after = ALGEBRA_ROUTINES::RMSQ3(x1, y1, z1, xo, yo, zo, n);
    if (!(before > after + kFrameGain)) continue;
    frames[static_cast<std::size_t>(j - 1)] = f;
    IO_ROUTINES::WRTMSG(710, "transfer_xyz", {.I1 = j, .I2 = n, .R1 = before, .R2 = after});
  }
  return frames;
}

// Where the templates place a residue apart (C-alpha atoms more than
// kApart from each other once in the first template's frame), their plain
// mean lies between two shapes and in neither's minimum.  Such a residue
// takes the mean weighted by how alike each template is to the target
// around it: the fraction of the target's residues within kAlikeWindow
// alignment positions on each side that the template aligns to a residue
// of the same type, squared (plus a floor, so that a template with no
// identical residue there still gives an atom that no other template has).
// Measured on the two-template jobs of bench/model_promod3.py
// (bench/model_promod3.md, "Several templates"): TM-score, GDT-HA and lDDT 0.937/0.687/0.776 and
// 0.937/0.685/0.777 on two seeds, against 0.936/0.686/0.773 and
// 0.937/0.686/0.774 with the plain mean everywhere.
constexpr float kApart = 1.0f;
constexpr int kAlikeWindow = 15;
constexpr float kAlikeFloor = 0.01f;

// The fraction above for template j at alignment position p (the target
// is entry N; npos positions).
float local_identity(const GETDATA_ROUTINES::ENTRY_ARRAYS& A, int j, int N, int p, int npos) {
  const int w = kAlikeWindow;
  int same = 0, n = 0;
  for (int q = std::max(1, p - w); q <= std::min(npos, p + w); ++q) {
    const int rt = at(A.IALN, A.MAXRES, q, N);
    if (rt == 0) continue;
    ++n;
    const int r = at(A.IALN, A.MAXRES, q, j);
    if (r != 0 && at(A.IRESTYPN, A.MAXRES, r, j) == at(A.IRESTYPN, A.MAXRES, rt, N)) ++same;
  }
  return n > 0 ? static_cast<float>(same) / static_cast<float>(n) : 0.0f;
}

}  // namespace

void RESCLUST(const GETDATA_ROUTINES::ENTRY_ARRAYS& A, int I, int NTEMPL, float CUT, int& NCLUS,
              std::span<int> SIZES, std::span<int> MEMBERS, std::string_view MEASURE) {
  NCLUS = 0;
  if (NTEMPL < 1) return;
  // 1. Root-mean-square deviation or the largest atom-to-atom distance.
  const bool rmsd = STRING_ROUTINES::STRGIN(MEASURE, "RMSD");
  // 2. Distances of the residue's atoms between every template pair.  The
  // templates share their atom numbering; atoms beyond a template's own
  // count are not compared.
  const auto nt = static_cast<std::size_t>(NTEMPL);
  std::vector<float> d(nt * nt, 0.0f);
  for (int u = 1; u <= NTEMPL; ++u)
    for (int v = u + 1; v <= NTEMPL; ++v) {
      const int nres = at(A.NRESN, 1, u, 1);
      const int natm_u = std::min(at(A.NATMN, 1, u, 1), A.MAXATM), natm_v = std::min(at(A.NATMN, 1, v, 1), A.MAXATM);
      int first = 0, m = 0;
      if (I >= 1 && I <= std::min(nres, A.MAXRES)) {
        first = at(A.IATMR1N, A.MAXRES, I, u);
        m = ATOM_RESIDUE_ROUTINES::NATMRES(column(std::span<const int>(A.IATMR1N), A.MAXRES, u), I, nres, natm_u);
        m = first < 1 ? 0 : std::max(0, std::min(m, std::min(natm_u, natm_v) - first + 1));
      }
      float dist = 0.0f;
      if (m >= 1) {
        auto part = [&](std::span<float> a, int e) {
          return column(std::span<const float>(a), A.MAXATM, e).subspan(static_cast<std::size_t>(first - 1),
                                                                          static_cast<std::size_t>(m));
        };
        dist = rmsd ? ALGEBRA_ROUTINES::RMSQ3(part(A.XN, u), part(A.YN, u), part(A.ZN, u), part(A.XN, v),
                                              part(A.YN, v), part(A.ZN, v), m)
                    : ALGEBRA_ROUTINES::RMSQ6(part(A.XN, u), part(A.YN, u), part(A.ZN, u), part(A.XN, v),
                                              part(A.YN, v), part(A.ZN, v), m);
      }
      d[static_cast<std::size_t>(u - 1) + nt * static_cast<std::size_t>(v - 1)] = dist;
      d[static_cast<std::size_t>(v - 1) + nt * static_cast<std::size_t>(u - 1)] = dist;
    }
  // 3-4. Weighted pair-group tree, cut at the cut-off.
  std::vector<int> pairs(2 * nt);
  std::vector<float> levels(nt), dmin(nt);
  DENDROGRAM_MODULE::WPGA(d, NTEMPL, NTEMPL, pairs, levels, dmin);
  DENDROGRAM_MODULE::SIZE_CLUSTERS(NTEMPL, CUT, NCLUS, SIZES, MEMBERS, levels, pairs);
}

void TRANSFER(float CUT, std::string_view MEASURE, int N, int NALN, const MODEL_ATOMS& M,
              const GETDATA_ROUTINES::ENTRY_ARRAYS& A, std::span<const bool> ACCEPT) {
  // Entry N must be one of the entries the arrays hold.
  if (N < 2 || N > static_cast<int>(std::min(A.NRESN.size(), A.NATMN.size()))) return;
  const int ntempl = N - 1;
  // 3. Plain averaging over every template, or per-residue clusters.
  const bool clustering = CUT > 0.0f;
  std::vector<int> list;
  if (clustering) {
    IO_ROUTINES::WRTMSG(505, "transfer_xyz", {.R1 = CUT});
  } else {
    for (int t = 1; t <= ntempl; ++t) list.push_back(t);
    IO_ROUTINES::WRTMSG(506, "transfer_xyz");
  }

  // 4. The model should be the alignment's last entry; a model of another
  // length is reported and its residues are placed as far as the entry's
  // positions go (the others become undefined).
  if (at(A.NRESN, 1, N, 1) != M.NRES)
    IO_ROUTINES::WRTMSG(507, "transfer_xyz", {.I1 = at(A.NRESN, 1, N, 1), .I2 = M.NRES});
  for (int i = 1; i <= M.NRES; ++i) {
    const int t = i <= A.MAXRES ? at(A.IRESTYPN, A.MAXRES, i, N) : 0;
    if (t != M.IRESTYP[static_cast<std::size_t>(i - 1)])
      IO_ROUTINES::WRTMSG(508, "transfer_xyz", {.I1 = i, .I2 = t, .I3 = M.IRESTYP[static_cast<std::size_t>(i - 1)]});
  }

  // 5. Clustering compares the templates atom by atom: they should all have
  // the model's size.
  std::vector<int> occupancy(static_cast<std::size_t>(std::max(ntempl, 0)), 0);
  const auto nt = static_cast<std::size_t>(std::max(ntempl, 1));
  std::vector<int> sizes(nt), members(nt * nt);
  if (clustering) {
    const int natm1 = at(A.NATMN, 1, 1, 1), nres1 = at(A.NRESN, 1, 1, 1);
    for (int k = 2; k <= ntempl; ++k) {
      const int natmk = at(A.NATMN, 1, k, 1), nresk = at(A.NRESN, 1, k, 1);
      if (natmk != natm1 || nresk != nres1)
        IO_ROUTINES::WRTMSG(336, "transfer_xyz", {.I1 = k, .I2 = natm1, .I3 = natmk, .I4 = nres1, .I5 = nresk});
    }
    if (natm1 != M.NATM || nres1 != M.NRES)
      IO_ROUTINES::WRTMSG(336, "transfer_xyz", {.I1 = natm1, .I2 = M.NATM, .I3 = nres1, .I4 = M.NRES});
    IO_ROUTINES::OPENF(kMembersUnit, "nmemb.dat", "unknown");
    IO_ROUTINES::OPENF(kOccupancyUnit, "occupancy.dat", "unknown");
  }

  // 6. Every model atom: the mean over the templates that have it, each
  // template in the first one's frame.
  const std::vector<Frame> frames = template_frames(A, ACCEPT, ntempl, NALN);
  int transferred = 0, undefined = 0;
  for (int i = 1; i <= M.NRES; ++i) {
    // The largest cluster of templates for this residue.
    if (clustering) {
      int nclus = 0;
      RESCLUST(A, i, ntempl, CUT, nclus, sizes, members, MEASURE);
      const int size1 = nclus >= 1 ? sizes[0] : 0;
      velk::units::write_line(kMembersUnit, velk::fmt_I(i, 5) + velk::fmt_I(nclus, 5) + velk::fmt_I(size1, 5));
      list.assign(members.begin(), members.begin() + size1);
      for (int t : list) {
        ++occupancy[static_cast<std::size_t>(t - 1)];
        velk::units::write_line(kOccupancyUnit, velk::fmt_I(i, 5) + velk::fmt_I(t, 5));
      }
    }
    // The residue's alignment position (none when outside the alignment).
    const int p = i <= A.MAXRES ? at(A.INVALN, A.MAXRES, i, N) : 0;
    const bool placed = p >= 1 && p <= std::min(NALN, A.MAXRES);
    const int q = i >= 2 && i - 1 <= A.MAXRES ? at(A.INVALN, A.MAXRES, i - 1, N) : 0;
    const bool previous_placed = q >= 1 && q <= std::min(NALN, A.MAXRES);
    // Templates that place the residue apart: each weighs by how alike
    // it is to the target around the residue; otherwise all weigh alike.
    std::vector<double> weight(static_cast<std::size_t>(std::max(ntempl, 1)), 1.0);
    if (!clustering && placed && list.size() >= 2) {
      struct Ca {
        int j;
        float x, y, z;
      };
      std::vector<Ca> cas;
      for (int j : list) {
        if (j > static_cast<int>(ACCEPT.size()) || !ACCEPT[static_cast<std::size_t>(j - 1)]) continue;
        const int r = at(A.IALN, A.MAXRES, p, j);
        const int t = r == 0 ? 0 : template_atom(A, j, r, "CA");
        if (t == 0) continue;
        const Frame& f = frames[static_cast<std::size_t>(j - 1)];
        const float x = at(A.XN, A.MAXATM, t, j), y = at(A.YN, A.MAXATM, t, j), z = at(A.ZN, A.MAXATM, t, j);
        cas.push_back({j, f.moved(0, x, y, z), f.moved(1, x, y, z), f.moved(2, x, y, z)});
      }
      bool apart = false;
      for (std::size_t u = 0; u < cas.size(); ++u)
        for (std::size_t v = u + 1; v < cas.size(); ++v)
          apart = apart || ALGEBRA_ROUTINES::DIST1(cas[u].x, cas[u].y, cas[u].z, cas[v].x, cas[v].y, cas[v].z) > kApart;
      if (apart)
        for (int j : list) {
          const float alike = local_identity(A, j, N, p, std::min(NALN, A.MAXRES)) + kAlikeFloor;
          weight[static_cast<std::size_t>(j - 1)] = static_cast<double>(alike) * alike;
        }
    }
    // The same atom in the aligned residue of each template.
    const int last = ATOM_RESIDUE_ROUTINES::IATMR2(M.IATMR1, M.NRES, M.NATM, i);
    for (int a = M.IATMR1[static_cast<std::size_t>(i - 1)]; a <= last; ++a) {
      const std::string& name = M.ATMNAM[static_cast<std::size_t>(a - 1)];
      double sx = 0.0, sy = 0.0, sz = 0.0, sb = 0.0, wsum = 0.0;
      int found = 0;
      for (int j : list) {
        // A template whose structure is not in memory holds nothing usable.
        if (!placed || j > static_cast<int>(ACCEPT.size()) || !ACCEPT[static_cast<std::size_t>(j - 1)]) continue;
        const int r = at(A.IALN, A.MAXRES, p, j);
        if (r == 0) continue;
        if (cis_proline_for_other(A, j, r, previous_placed ? at(A.IALN, A.MAXRES, q, j) : 0,
                                  M.IRESTYP[static_cast<std::size_t>(i - 1)]))
          continue;
        int t = template_atom(A, j, r, name);
        // Terminal oxygens: "O" and "OT1" stand in for each other at the
        // template's and the model's last residue.
        if (t == 0 && r == at(A.NRESN, 1, j, 1) && velk::eq_trim(name, "O")) t = template_atom(A, j, r, "OT1");
        if (t == 0 && i == M.NRES && velk::eq_trim(name, "OT1")) t = template_atom(A, j, r, "O");
        if (t > 0) {
          const Frame& f = frames[static_cast<std::size_t>(j - 1)];
          const float x = at(A.XN, A.MAXATM, t, j), y = at(A.YN, A.MAXATM, t, j), z = at(A.ZN, A.MAXATM, t, j);
          const double wj = weight[static_cast<std::size_t>(j - 1)];
          sx += wj * f.moved(0, x, y, z);
          sy += wj * f.moved(1, x, y, z);
          sz += wj * f.moved(2, x, y, z);
          sb += wj * at(A.BISON, A.MAXATM, t, j);
          wsum += wj;
          ++found;
        }
      }
      // The (weighted) mean, or undefined.
      const auto k = static_cast<std::size_t>(a - 1);
      if (found > 0 && wsum > 0.0) {
        M.X[k] = static_cast<float>(sx / wsum);
        M.Y[k] = static_cast<float>(sy / wsum);
        M.Z[k] = static_cast<float>(sz / wsum);
        M.BISO[k] = static_cast<float>(sb / wsum);
        ++transferred;
      } else {
        M.X[k] = M.Y[k] = M.Z[k] = ALGEBRA_ROUTINES::UNDEF_R;
        M.BISO[k] = 0.0f;
        ++undefined;
      }
    }
  }

  // 7. The clustering's occupancy report.
  if (clustering) {
    velk::units::close(kMembersUnit);
    velk::units::close(kOccupancyUnit);
    if (IO_ROUTINES::WRT_LEVEL(1)) {
      velk::units::write_line(kLogUnit, "trfxyz___> The largest cluster occupancy:");
      for (int t = 1; t <= ntempl; ++t)
        velk::units::write_line(kLogUnit, "           Template -1, occupancy: " + velk::fmt_I(t, 4) +
                                              velk::fmt_I(occupancy[static_cast<std::size_t>(t - 1)], 6));
    }
  }
  // 8. Summary.
  IO_ROUTINES::WRTMSG(511, "transfer_xyz", {.I1 = ntempl, .I2 = transferred, .I3 = undefined});
}

void TRANSFER_XYZ(int IOUNIT, float CUT, std::string_view MEASURE, bool NOALN, int N,
                  std::span<const std::string> ATMCODES, std::string_view DIRS) {
  namespace AL = ALIGN_COMMON;
  namespace MC = MODEL_COMMON;
  // 1. An alignment with at least one template and the model's entry.
  // Without them there is nothing to copy from: every model atom becomes
  // undefined.  An alignment that holds fewer entries than codes were
  // given has no entry N to read either.
  if (NOALN) IO_ROUTINES::WRTMSG(335, "transfer_xyz");
  if (N < 2) IO_ROUTINES::WRTMSG(336, "transfer_xyz");
  if (NOALN || N < 2 || N > AL::NRESN.extent()) {
    undefine_all(std::max(N - 1, 0));
    return;
  }
  // 2. The template structures.
  GETDATA_ROUTINES::read_structures_of_state(IOUNIT, N - 1, ATMCODES, DIRS);
  // 3-8. The transfer into the model.
  auto sp = [](auto& a) { return std::span(a.data(), a.size()); };
  MODEL_ATOMS m;
  m.NRES = MC::NRES;
  m.NATM = MC::NATM;
  m.IRESTYP = sp(MC::IRESTYP);
  m.IATMR1 = sp(MC::IATMR1);
  m.ATMNAM = sp(MC::ATMNAM);
  m.X = sp(MC::X);
  m.Y = sp(MC::Y);
  m.Z = sp(MC::Z);
  m.BISO = sp(MC::BISO);
  TRANSFER(CUT, MEASURE, N, AL::NALN, m, GETDATA_ROUTINES::entry_arrays_of_state(), sp(MDT_DAT_COMMON::ACCEPTS));
}

}  // namespace TRANSFER_XYZ_MODULE

// CHECK_ALIGNMENT_MODULE: template-template CA distances after
// superposition (over 6.0 angstroms) and implied target CA(i)-CA(i+1)
// distances (over 8.0 angstroms), as two tables in the log.
#include "commands/check_alignment_module.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "definitions/align_common.h"
#include "definitions/mdt_dat_common.h"
#include "routines/algebra_routines.h"
#include "routines/atom_residue_routines.h"
#include "routines/fit_routines.h"
#include "routines/getdata_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"
#include "support/fortran_format.h"
#include "support/units.h"

namespace CHECK_ALIGNMENT_MODULE {

namespace {

namespace AL = ALIGN_COMMON;
namespace D = MDT_DAT_COMMON;

constexpr float kPairCut = 6.0f;      // template-template distance listed above this
constexpr float kNeighbourCut = 8.0f;  // target neighbour distance listed above this

// Column j of a column-stored array as a span over all its rows. j counts from 1 and is not
// checked here, so the caller keeps it within the array.
template <typename U>
std::span<U> col(velk::FArray<U, 2>& a, int j) {
  return {a.data() + static_cast<std::size_t>(a.extent(1)) * static_cast<std::size_t>(j - 1),
          static_cast<std::size_t>(a.extent(1))};
}

std::string a5(std::string_view s) { return velk::fmt_A(s, 5) + " "; }

// The head of a table: its title, the threshold line, the column titles
// (after "ALN_POS", before "DIST") and a line of dashes.
void table_head(int log, std::string_view title, std::string_view what, float cut,
                std::initializer_list<std::string_view> columns, int dashes) {
  // The dashes span the whole row: 8 characters for the position, 6 for each code column and 8 for
  // the distance. Six columns give 8 + 36 + 8 = 52, five give 46. A new column needs a new dash
  // count and a matching field in the rows.
  auto w = [&](const std::string& l) { velk::units::write_line(log, l); };
  w("");
  w(std::string(title));
  w("");
  w(std::string(what) + velk::fmt_F(cut, 4, 1) + " angstroms:");
  w("");
  std::string head = velk::fmt_A("ALN_POS", 7) + " ";
  for (auto c : columns) head += a5(c);
  w(head + velk::fmt_A("DIST", 8));
  w(std::string(static_cast<std::size_t>(dashes), '-'));
}

// CA atom of residue r of template t, 0 when it has none.
int ca(int r, int t) { return r >= 1 && r <= D::IDSTA1.extent(1) ? D::IDSTA1(r, t) : 0; }

}  // namespace

// Works in three steps: read the templates and note their CA atoms in IDSTA1, superpose each pair
// of templates, then walk along the target. Both tables find their atoms through IDSTA1, so that
// step has to come first.
void CHECK_ALIGNMENT(int unit, int log, int NSEQ, std::span<const std::string> atmcodes, std::string_view dirs) {
  constexpr std::string_view tag = "check_alignment";
  IO_ROUTINES::WRTMSG(343, tag);
  if (AL::NOALN) IO_ROUTINES::WRTMSG(335, tag);
  if (NSEQ <= 1) {
    IO_ROUTINES::WRTMSG(336, tag);
    return;
  }
  const int nt = NSEQ - 1;
  auto w = [&](const std::string& l) { velk::units::write_line(log, l); };

  // The template structures and their CA atoms.
  std::vector<std::string> codes(atmcodes.begin(), atmcodes.end());
  // The code list is lengthened, never shortened: four entries with one code give nt = 3 and two
  // added blank codes, so RDABRK has one for each template.
  codes.resize(static_cast<std::size_t>(std::max(nt, static_cast<int>(codes.size()))), std::string(150, ' '));
  int naln = AL::NALN;
  GETDATA_ROUTINES::RDABRK(unit, false, dirs, nt, naln, all(D::ACCEPTS), all(AL::PROTTYP), codes, all(AL::ATMFULL),
                           all(AL::RANGE), all(AL::ALNCHN), GETDATA_ROUTINES::entry_arrays_of_state());
  for (int t = 1; t <= nt; ++t) {
    const int nres = std::min(AL::NRESN(t), D::IDSTA1.extent(1));
    // A rejected template does not stop the command. With its IDSTA1 entries at 0 it yields no CA
    // pair, so both tables pass over it, and no index from an earlier structure is picked up.
    if (!D::ACCEPTS(t)) {
      IO_ROUTINES::WRTMSG(337, tag, {.I1 = t});
      for (int r = 1; r <= nres; ++r) D::IDSTA1(r, t) = 0;  // no structure: no CA atoms
      continue;
    }
    ATOM_RESIDUE_ROUTINES::FNDATMI(nres, D::NATMN(t), col(D::ATMNAMN, t), col(D::IATMR1N, t), "CA",
                                   col(D::IDSTA1, t));
  }
  const int NALN = AL::NALN;

  // Template pairs after superposition; copies of template j are moved.
  if (nt >= 2) {
    table_head(log, "check_ali___> Checking pairwise structural superpositions. ",
               "Equivalent CA pairs with distance difference larger than ", kPairCut,
               {"TMPL1", "TMPL2", "RID1", "RID2", "NAM1", "NAM2"}, 52);
    for (int i = 1; i < nt; ++i) {
      for (int j = i + 1; j <= nt; ++j) {
        int pairs = 0;
        // A gap is residue 0, for which ca() returns 0, so gaps and residues without a CA drop out
        // through the same test.
        for (int k = 1; k <= NALN; ++k)
          if (ca(AL::IALN(k, i), i) > 0 && ca(AL::IALN(k, j), j) > 0) ++pairs;
        // Two points leave the rotation about the line through them free. The test also keeps a
        // rejected template, which has no CA pairs, away from the fit.
        if (pairs < 3) continue;  // no superposition is defined
        const int natm = std::clamp(D::NATMN(j), 0, D::XN.extent(1));
        // Each pair starts from the coordinates as they were read, because template j comes up
        // again with the next i and later takes the role of i itself.
        std::vector<float> x(col(D::XN, j).begin(), col(D::XN, j).begin() + natm);
        std::vector<float> y(col(D::YN, j).begin(), col(D::YN, j).begin() + natm);
        std::vector<float> z(col(D::ZN, j).begin(), col(D::ZN, j).begin() + natm);
        // Of all that the fit returns, only the moved x, y and z are used below.
        float rb = 0, ra = 0, drms = 0, rcut = 0, dcut = 0;
        int nrms = 0, ndrms = 0;
        float R[9], T[3], C1[3], C2[3];
        FIT_ROUTINES::FIT2XYZ(true, col(D::XN, i), col(D::YN, i), col(D::ZN, i), x, y, z, col(D::IDSTA1, i),
                              col(D::IDSTA1, j), D::NATMN(i), natm, AL::NRESN(i), AL::NRESN(j), rb, ra, R, T, C1,
                              C2, drms, col(AL::IALN, i), col(AL::IALN, j), NALN, rcut, dcut, nrms, ndrms, 9.2195446e18f);
        for (int k = 1; k <= NALN; ++k) {
          const int a = AL::IALN(k, i), b = AL::IALN(k, j);
          if (a <= 0 || b <= 0 || ca(a, i) <= 0 || ca(b, j) <= 0) continue;
          // The copies count from 0 while the store counts from 1: CA atom 57 is x[56].
          const auto p = static_cast<std::size_t>(ca(b, j) - 1);
          const float d = ALGEBRA_ROUTINES::DIST1(D::XN(ca(a, i), i), D::YN(ca(a, i), i), D::ZN(ca(a, i), i), x[p],
                                                  y[p], z[p]);
          if (d > kPairCut)
            w(velk::fmt_I(k, 7) + " " + velk::fmt_I(i, 5) + " " + velk::fmt_I(j, 5) + " " + a5(D::RESNUMN(a, i)) +
              a5(D::RESNUMN(b, j)) + a5(AL::CALN(k, i)) + a5(AL::CALN(k, j)) + velk::fmt_F(d, 8, 3));
        }
      }
    }
    w("END OF TABLE");
  }

  // Implied distances between consecutive target residues.
  table_head(log, "check_ali___> Checking the sequence-structure alignment. ",
             "Implied target CA(i)-CA(i+1) distances longer than ", kNeighbourCut,
             {"TMPL", "RID1", "RID2", "NAM1", "NAM2"}, 46);
  // Residues r and r + 1 need not stand in adjacent columns. If they are at positions 12 and 15,
  // the template residues of those two columns are compared, so a template insertion between them
  // shows up as a long distance.
  for (int r = 1; r < AL::NRESN(NSEQ); ++r) {
    const int p1 = AL::INVALN(r, NSEQ), p2 = AL::INVALN(r + 1, NSEQ);
    if (p1 < 1 || p2 < 1 || p1 > NALN || p2 > NALN) continue;
    for (int t = 1; t <= nt; ++t) {
      const int a = AL::IALN(p1, t), b = AL::IALN(p2, t);
      if (a <= 0 || b <= 0 || ca(a, t) <= 0 || ca(b, t) <= 0) continue;
      const int i = ca(a, t), j = ca(b, t);
      // Both atoms belong to the same template, so no superposition is needed. CA atoms of
      // adjacent residues normally lie about 3.8 angstroms apart, well under the cutoff.
      const float d = ALGEBRA_ROUTINES::DIST1(D::XN(i, t), D::YN(i, t), D::ZN(i, t), D::XN(j, t), D::YN(j, t),
                                              D::ZN(j, t));
      if (d > kNeighbourCut)
        w(velk::fmt_I(p1, 7) + " " + velk::fmt_I(t, 5) + " " + a5(D::RESNUMN(a, t)) + a5(D::RESNUMN(b, t)) +
          a5(AL::CALN(p1, NSEQ)) + a5(AL::CALN(p2, NSEQ)) + velk::fmt_F(d, 8, 3));
    }
  }
  w("END OF TABLE");
  IO_ROUTINES::WRTMSG(344, tag);
}

}  // namespace CHECK_ALIGNMENT_MODULE

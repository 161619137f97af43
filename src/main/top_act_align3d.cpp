// Front-ends of the structure alignment commands: align3d (75) and
// malign3d (79).  Each reads its keywords by type and index, grows the
// residue limit and calls the command routine on the current alignment and
// the entries' structures; the corrected overhang is written back.
#include <string>
#include <vector>

#include "commands/align3d_module.h"
#include "commands/malign3d_module.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"

namespace {

using velk::frame::ivar;
using velk::frame::lvar;
using velk::frame::rvar;
using velk::frame::svar;

ALIGN3D_MODULE::Settings settings() {
  ALIGN3D_MODULE::Settings s;
  s.GO = rvar(61, 1);
  s.GE = rvar(61, 2);
  s.ALIGN = lvar(31);
  s.FIT_ATOMS = svar(40);
  s.DIAG = ivar(58);
  s.OVERHANG = ivar(60);
  s.LOCAL = lvar(44);
  s.MATRIX_OFFSET = rvar(32);
  s.TRF = lvar(50);
  return s;
}

}  // namespace

namespace TOP_ACT1_ROUTINES {

void ACT75() {
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(ivar(6, 1), ivar(78), 0, 2.0f);
  const auto v = velk::frame::svalues(36);
  const std::vector<std::string> codes(v.begin(), v.end());
  ALIGN3D_MODULE::Settings s = settings();
  ALIGN3D_MODULE::ALIGN3D(11, 6, codes, velk::frame::strvar(37), svar(67), s, svar(38), lvar(53));
  velk::frame::set_ivar(60, s.OVERHANG, "act75");
}

}  // namespace TOP_ACT1_ROUTINES

namespace TOP_ACT1_ROUTINES {

void ACT79() {
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(ivar(6, 1), ivar(78), 0, lvar(31) ? 2.0f : 1.0f);
  const auto v = velk::frame::svalues(36);
  const std::vector<std::string> codes(v.begin(), v.end());
  ALIGN3D_MODULE::Settings s = settings();
  MALIGN3D_MODULE::FitFiles f;
  f.write = lvar(38);
  f.old_suffix = svar(92, 1);
  f.new_suffix = svar(92, 2);
  f.current_dir = lvar(62);
  f.copy_atom_file = lvar(60);
  f.no_ter = lvar(75);
  MALIGN3D_MODULE::MALIGN3D(11, 14, 6, codes, velk::frame::strvar(37), svar(67), s, svar(38), f);
  velk::frame::set_ivar(60, s.OVERHANG, "act79");
}

}  // namespace TOP_ACT1_ROUTINES

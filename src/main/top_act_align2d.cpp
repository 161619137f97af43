// Front-end of the align2d command (96): reads its keywords by type and
// index, grows the residue limit, resolves the residue-residue matrix file
// and runs the command on the current alignment; the corrected block size
// and overhang are written back.
#include <string>

#include "commands/align2d_module.h"
#include "main/top_act_align.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"

namespace TOP_ACT2_ROUTINES {

void ACT96() {
  using velk::frame::ivar;
  using velk::frame::lvar;
  using velk::frame::rvar;
  using velk::frame::svar;
  const bool align = lvar(31);
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(ivar(6, 5), ivar(78), 0, align ? 2.0f : 1.0f);
  ALIGN2D_MODULE::Keywords kw;
  kw.rrfile = velk::frame::residue_matrix_file("act96");
  kw.comparison_type = svar(73);
  kw.directories = svar(67);
  kw.diag = ivar(58);
  kw.overhang = ivar(60);
  kw.max_gap = ivar(46);
  kw.local = lvar(44);
  kw.matrix_offset = rvar(32);
  kw.block = ivar(54);
  kw.gap_open = rvar(73, 1);
  kw.gap_extend = rvar(73, 2);
  for (int k = 1; k <= 9; ++k) kw.gap2d[static_cast<std::size_t>(k - 1)] = rvar(70, k);
  kw.surface_type = ivar(90);
  kw.align = align;
  for (int k = 1; k <= 5; ++k) kw.fix_offsets[static_cast<std::size_t>(k - 1)] = rvar(78, k);
  kw.read_matrix = lvar(72);
  kw.write_matrix = lvar(76);
  kw.matrix_in = svar(79);
  kw.matrix_out = svar(80);
  kw.n_subopt = ivar(68);
  kw.subopt_offset = rvar(83);
  kw.read_weights = lvar(78);
  kw.weights_file = svar(81);
  kw.write_gap_matrix = lvar(79);
  kw.gap_matrix_file = svar(82);
  kw.use_weights = lvar(80);
  kw.pseudo = rvar(84);
  kw.matrix_kind = svar(95);
  ALIGN2D_MODULE::ALIGN2D(11, 14, 6, velk::frame::strvar(36), velk::frame::strvar(37), kw);
  velk::frame::set_ivar(54, kw.block, "act96");
  velk::frame::set_ivar(60, kw.overhang, "act96");
}

}  // namespace TOP_ACT2_ROUTINES

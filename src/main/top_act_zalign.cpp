// Front-end of zalign (command 122): reads its settings from keyword
// variables by type and index, grows the residue limit and runs the
// multi-feature alignment on the current alignment; the block size it
// corrects is written back.
#include <string>
#include <vector>

#include "commands/zalign_module.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"

namespace TOP_ACT2_ROUTINES {

void ACT122() {
  using velk::frame::ivar;
  using velk::frame::lvar;
  using velk::frame::rvar;
  using velk::frame::svar;
  ALLOC_ROUTINES::UPDATE_MAXRES_MAXATM(ivar(6, 1), ivar(78), 0, 2.0f);
  const auto v = velk::frame::svalues(36);
  const std::vector<std::string> codes(v.begin(), v.end());
  ZALIGN_MODULE::Options o;
  o.FIT_ATOMS = svar(40);
  o.FIT = lvar(31);
  o.IMPROVE_ALIGNMENT = lvar(102);
  o.ATOM_FILES_DIRECTORY = svar(67);
  o.WATER_IO = lvar(45);
  o.HETATM_IO = lvar(46);
  o.HYDROGEN_IO = lvar(47);
  o.NO_TER = lvar(75);
  o.OUTPUT = svar(38);
  o.FIT_ON_FIRST = lvar(103);
  o.WRITE_FIT = lvar(38);
  o.FIT_PDBNAM = lvar(104);
  o.WRITE_WHOLE_PDB = lvar(60);
  o.CURRENT_DIRECTORY = lvar(62);
  for (int k = 1; k <= 6; ++k) o.FEATURE_WEIGHTS[static_cast<std::size_t>(k - 1)] = rvar(101, k);
  o.NORMALIZE_PP_SCORES = lvar(101);
  // Its own gap values: they are turned into costs on the features' 0..1000
  // dissimilarity scale, where the sequence commands' penalties do not fit.
  o.GAP_PENALTIES[0] = rvar(105, 1);
  o.GAP_PENALTIES[1] = rvar(105, 2);
  o.gap_function = lvar(105);
  for (int k = 1; k <= 8; ++k) o.GAP_PENALTIES_2D[k - 1] = rvar(70, k);
  o.GAP_GAP_SCORE = rvar(102);
  o.GAP_RESIDUE_SCORE = rvar(103);
  o.RR_FILE = svar(63);
  o.OFF_DIAGONAL = ivar(58);
  o.OVERHANG = ivar(60);
  o.LOCAL_ALIGNMENT = lvar(44);
  o.MATRIX_OFFSET = rvar(32);
  o.N_SUBOPT = ivar(68);
  o.SUBOPT_OFFSET = rvar(83);
  o.GAP_PENALTIES_3D[0] = rvar(61, 1);
  o.GAP_PENALTIES_3D[1] = rvar(61, 2);
  o.ALIGN3D_TRF = lvar(50);
  o.RMS_CUTOFFS = {rvar(104)};
  o.ALIGN_BLOCK = ivar(54);
  o.ALIGNMENT_MODE = svar(101);
  o.MAX_GAP_LENGTH = ivar(46);
  o.EXTERNAL_MATRIX_FILE = svar(102);
  o.EXTERNAL_MATRIX_KIND = svar(95);
  o.RR_MATRIX_AS_READ = lvar(106);
  o.FIT_FILE_EXTENSIONS[0] = svar(92, 1);
  o.FIT_FILE_EXTENSIONS[1] = svar(92, 2);
  o.OUTPUT_LEVEL = ivar(6, 2);
  o.COMPARISON = svar(73);
  o.PROFILE_KIND = svar(104);
  o.TABLE_COMPARISON = svar(105);
  o.BACKGROUND_FILE = svar(106);
  o.PROFILE_FILE = svar(107);
  o.BETA = rvar(84);
  o.FIX_OFFSETS.clear();
  for (int k = 1; k <= 5; ++k) o.FIX_OFFSETS.push_back(rvar(78, k));
  o.READ_MATRIX = lvar(72);
  o.WRITE_MATRIX = lvar(76);
  o.MATRIX_FILE_IN = svar(79);
  o.MATRIX_FILE_OUT = svar(80);
  float score = 0.0f;
  ZALIGN_MODULE::ZALIGN(11, 14, 6, codes, velk::frame::strvar(37), o, score);
  velk::frame::set_ivar(54, o.ALIGN_BLOCK, "act122");
}

}  // namespace TOP_ACT2_ROUTINES

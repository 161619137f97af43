// Reads a PDB file with the model reader and runs the pick_atoms sphere
// search around every 7th atom for radii 3.5, 6 and 10 angstroms (every
// atom a candidate, every residue and atom class).  Prints the atoms read
// ("atom", chain, residue number, atom name, x, y, z) and one line per
// sphere ("sphere", central atom index, radius, atoms found), for the
// cross-check against an independent neighbour search.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands/pick_atoms_module.h"
#include "commands/read_model_module.h"
#include "definitions/top_common.h"
#include "routines/io_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"
#include "support/fixed_text.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sphere_count_dump <pdb file>\n");
    return 2;
  }
  TOP_VELK_ROUTINES::RDMSG(6, 11, std::string(VELK_LIB_DIR) + "/messages.lib", TOP_COMMON::MSG_LEVEL,
                           TOP_COMMON::MSG_STOP, TOP_COMMON::MSG_I1, TOP_COMMON::MSGS, 1, TOP_COMMON::MSG_LEN,
                           TOP_COMMON::MAXMSG, TOP_COMMON::MAXMSGCHR);
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  for (int k = 1; k <= 5; ++k) IO_ROUTINES::set_control_value(6, k, 0);  // no log lines
  const int maxatm = 200000, maxres = 50000;
  std::vector<float> x(maxatm), y(maxatm), z(maxatm), b(maxatm);
  std::vector<std::string> atm(maxatm, "    "), res(maxres, "    "), num(maxres, "     "), chain(maxres, " ");
  std::vector<int> iatmr1(maxres + 1), iresatm(maxatm), iress1(60), iress2(60);
  std::vector<std::string> rng{"FIRST", "END  "}, chn{"@", "@"};
  std::string header(80, ' ');
  int natm = 0, nres = 0, nsegm = 0, ierr = 0;
  READ_MODEL_MODULE::RDPDB(11, argv[1], false, false, false, x, y, z, maxatm, maxres, natm, nres, res, num, atm,
                           iatmr1, chain, header, rng, chn, iresatm, b, ierr, iress1, iress2, 60, nsegm, false);
  if (ierr != 0) {
    std::fprintf(stderr, "sphere_count_dump: read status %d\n", ierr);
    return 1;
  }
  for (auto& r : res) r = velk::fit(r, 4);
  for (int i = 0; i < natm; ++i) {
    const int r = iresatm[i] - 1;
    std::printf("atom\t%s\t%s\t%s\t%.3f\t%.3f\t%.3f\n", chain[r].c_str(), num[r].c_str(),
                std::string(velk::trimmed(atm[i])).c_str(), x[i], y[i], z[i]);
  }
  const PICK_ATOMS_MODULE::ModelView model{natm, nres, x, y, z, atm, res, num, chain, iresatm, iatmr1};
  std::vector<int> indats(static_cast<std::size_t>(natm) + 1);
  std::unique_ptr<bool[]> picatm(new bool[static_cast<std::size_t>(natm) + 1]());
  std::unique_ptr<bool[]> picres(new bool[static_cast<std::size_t>(nres) + 1]());
  PICK_ATOMS_MODULE::Keywords kw;
  kw.status = "INITIALIZE";
  kw.from = "ALL";
  kw.search = "SPHERE";
  kw.centre1 = "INDEX";
  kw.res_types = "ALL";
  kw.atom_types = "ALL";
  kw.slab = {-1.0e6f, 1.0e6f, 0.0f, 0.0f, 0.0f};
  for (int c = 1; c <= natm; c += 7) {
    for (float radius : {3.5f, 6.0f, 10.0f}) {
      kw.centre2 = std::to_string(c);
      kw.radius = radius;
      int natms = 0;
      PICK_ATOMS_MODULE::PICK_ATOMS(6, kw, model, {}, {indats.data(), indats.size()},
                                    {picatm.get(), static_cast<std::size_t>(natm)}, natms,
                                    {picres.get(), static_cast<std::size_t>(nres)});
      std::printf("sphere\t%d\t%.1f\t%d\n", c, radius, natms);
    }
  }
  return 0;
}

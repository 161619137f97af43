// Reads a PDB file with the model reader (every switch on, the whole first
// model) and prints one tab-separated line per atom read: "atom", chain, residue
// number (5 columns), residue name, atom name, x, y, z.  With a second
// argument it also writes the model there as mmCIF.  Used by the
// cross-checks against independent structure readers.
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "commands/read_model_module.h"
#include "commands/write_model_module.h"
#include "definitions/top_common.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"
#include "support/fixed_text.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: model_files_dump <pdb file> [<mmcif file>]\n");
    return 2;
  }
  TOP_VELK_ROUTINES::RDMSG(6, 11, std::string(VELK_LIB_DIR) + "/messages.lib", TOP_COMMON::MSG_LEVEL,
                           TOP_COMMON::MSG_STOP, TOP_COMMON::MSG_I1, TOP_COMMON::MSGS, 1, TOP_COMMON::MSG_LEN,
                           TOP_COMMON::MAXMSG, TOP_COMMON::MAXMSGCHR);
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  const int maxatm = 200000, maxres = 50000;
  std::vector<float> x(maxatm), y(maxatm), z(maxatm), b(maxatm);
  std::vector<std::string> atm(maxatm, "    "), res(maxres, "   "), num(maxres, "     "), chain(maxres, " ");
  std::vector<int> iatmr1(maxres), iresatm(maxatm), iress1(60), iress2(60), iatms2(60);
  std::vector<std::string> rng{"FIRST", "END  "}, chn{"@", "@"};
  std::string header(80, ' ');
  int natm = 0, nres = 0, nsegm = 0, ierr = 0;
  READ_MODEL_MODULE::RDPDB(11, argv[1], true, true, true, x, y, z, maxatm, maxres, natm, nres, res, num, atm, iatmr1,
                           chain, header, rng, chn, iresatm, b, ierr, iress1, iress2, 60, nsegm, false);
  if (ierr != 0) {
    std::fprintf(stderr, "model_files_dump: read status %d\n", ierr);
    return 1;
  }
  for (int i = 0; i < natm; ++i) {
    const int r = iresatm[i] - 1;
    std::printf("atom\t%s\t%s\t%s\t%s\t%.3f\t%.3f\t%.3f\n", chain[r].c_str(), num[r].c_str(), res[r].c_str(),
                std::string(velk::trimmed(atm[i])).c_str(), x[i], y[i], z[i]);
  }
  if (argc > 2) {
    for (int s = 1; s <= nsegm; ++s) iatms2[s - 1] = iress2[s - 1] >= nres ? natm : iatmr1[iress2[s - 1]] - 1;
    std::vector<int> list(natm);
    std::iota(list.begin(), list.end(), 1);
    const std::vector<int> natms{natm, 0, 0};
    WRITE_MODEL_MODULE::WRMMCIF(14, argv[2], x, y, z, natm, nres, res, num, atm, iresatm, chain, b, iatms2, nsegm, list,
                                natms);
  }
  return 0;
}

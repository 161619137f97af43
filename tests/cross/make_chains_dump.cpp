// Reads a PDB file with the model reader (ATOM records of the first model,
// no water, no HETATM, no hydrogen) and writes its chain files into the
// current directory with every chain accepted, as make_chains does; the log
// lines ("make_chain> writing chain: ...") go to standard output.  Used by
// the cross-check of chain sequences against gemmi.
#include <cstdio>
#include <string>
#include <vector>

#include "commands/make_chains_module.h"
#include "commands/read_model_module.h"
#include "definitions/top_common.h"
#include "routines/read_restyp_lib_module.h"
#include "routines/top_velk_routines.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_chains_dump <pdb file>\n");
    return 2;
  }
  TOP_VELK_ROUTINES::RDMSG(6, 11, std::string(VELK_LIB_DIR) + "/messages.lib", TOP_COMMON::MSG_LEVEL,
                           TOP_COMMON::MSG_STOP, TOP_COMMON::MSG_I1, TOP_COMMON::MSGS, 1, TOP_COMMON::MSG_LEN,
                           TOP_COMMON::MAXMSG, TOP_COMMON::MAXMSGCHR);
  READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, std::string(VELK_LIB_DIR) + "/restyp.lib");
  const int maxatm = 200000, maxres = 50000;
  std::vector<float> x(maxatm), y(maxatm), z(maxatm), b(maxatm), charge(maxatm);
  std::vector<std::string> atm(maxatm, "    "), res(maxres, "    "), num(maxres, "     "), chain(maxres, " ");
  std::vector<int> iatmr1(maxres), iresatm(maxatm), irestyp(maxres), iress1(60), iress2(60), iatms2(60);
  const std::vector<std::string> rng{"FIRST", "END  "}, chn{"@", "@"};
  std::string header(80, ' '), prottyp(80, ' '), name(80, ' '), source(80, ' ');
  float resol = 0.0f, rfactr = 0.0f;
  int natm = 0, nres = 0, nsegm = 0;
  READ_MODEL_MODULE::READ_MODEL(11, argv[1], x, y, z, maxatm, maxres, natm, nres, res, num, atm, iatmr1, iresatm,
                                charge, "PDB", irestyp, false, false, false, chain, header, rng, chn, b, iress1,
                                iress2, 60, nsegm, iatms2, false, &prottyp, &name, &source, &resol, &rfactr);
  if (nres < 1) {
    std::fprintf(stderr, "make_chains_dump: no residue read\n");
    return 1;
  }
  MAKE_CHAINS_MODULE::MAKE_CHAINS(14, 6, num, chain, res, nres, argv[1], prottyp, name, source, resol, rfactr,
                                  "structure", 99.0f, 1, 1000000, false, 0, "PIR");
  return 0;
}

// A model's arrays as the command front-ends bind them for the model-file
// readers and writers: each sized to the limits it is given (at least 1),
// texts at their field lengths.  Shared by the model-file tests and the
// model-file fuzz target.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace velk_test {

struct Model {
  int maxatm = 1, maxres = 1;
  std::vector<float> x, y, z, biso, charge, radii;
  std::vector<std::string> atmnam, resnam, resnum, chain;
  std::vector<int> iatmr1, iresatm, irestyp;
  std::vector<int> iress1 = std::vector<int>(60), iress2 = std::vector<int>(60), iatms2 = std::vector<int>(60);
  int natm = 0, nres = 0, nsegm = 0;
  std::string header = std::string(80, ' ');
  std::string prottyp = std::string(80, ' '), name = std::string(80, ' '), source = std::string(80, ' ');
  float resol = 0, rfactr = 0;

  Model() { size(1, 1); }
  void size(int a, int r) {
    maxatm = std::max(a, 1);
    maxres = std::max(r, 1);
    for (auto* v : {&x, &y, &z, &biso, &charge, &radii}) v->assign(static_cast<std::size_t>(maxatm), 0.0f);
    atmnam.assign(static_cast<std::size_t>(maxatm), "    ");
    iresatm.assign(static_cast<std::size_t>(maxatm), 0);
    resnam.assign(static_cast<std::size_t>(maxres), "    ");
    resnum.assign(static_cast<std::size_t>(maxres), "     ");
    chain.assign(static_cast<std::size_t>(maxres), " ");
    iatmr1.assign(static_cast<std::size_t>(maxres), 0);
    irestyp.assign(static_cast<std::size_t>(maxres), 0);
  }
};

}  // namespace velk_test

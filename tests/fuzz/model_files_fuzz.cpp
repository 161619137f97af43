// Fuzz target of the model-file readers: the input is read as a PDB, a
// CHARMM card and a UHBD coordinate file, each as the front-ends do it
// (count, size the arrays to the counts, read).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/read_model_module.h"
#include "fuzz_harness.h"
#include "model_arrays.h"

namespace {

using velk_test::Model;

void call_read(Model& m, const std::string& file, const char* format, bool counting) {
  static const std::vector<std::string> rng{"FIRST", "END  "}, chn{"@", "@"};
  READ_MODEL_MODULE::READ_MODEL(11, file, m.x, m.y, m.z, m.maxatm, m.maxres, m.natm, m.nres, m.resnam, m.resnum,
                                m.atmnam, m.iatmr1, m.iresatm, m.charge, format, m.irestyp, true, true, true, m.chain,
                                m.header, rng, chn, m.biso, m.iress1, m.iress2, 60, m.nsegm, m.iatms2, counting,
                                &m.prottyp, &m.name, &m.source, &m.resol, &m.rfactr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velk_fuzz::start_program();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = velk_fuzz::input_file(data, size, "fuzz.pdb");
  for (const char* format : {"PDB", "CHARMM", "UHBD"}) {
    velk_fuzz::guarded([&] {
      Model m;
      call_read(m, file, format, true);
      m.size(m.natm, m.nres);
      call_read(m, file, format, false);
    });
  }
  return 0;
}

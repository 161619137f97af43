// Fuzz target of the statistical table readers: the input is read as a
// formatted table (with the project's set-up file and bin library, as the
// restraint derivation reads them), as an unformatted table, and as the
// bin library.
#include <cstddef>
#include <cstdint>
#include <string>

#include "definitions/mdt_mdt_common.h"
#include "definitions/mdt_rd_common.h"
#include "definitions/most_constants.h"
#include "fuzz_harness.h"
#include "routines/mdt_routines.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velk_fuzz::start_program();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace T = MDT_MDT_COMMON;
  namespace R = MDT_RD_COMMON;
  const std::string f = velk_fuzz::input_file(data, size, "fuzz.mdt");
  const std::string bins = std::string(VELK_SOURCE_DIR) + "/lib/mdt_bins.lib";
  velk_fuzz::guarded([&] { MDT_ROUTINES::INITUSEMDT(11, f, bins, "", "", 1); });
  velk_fuzz::guarded([&] {
    MDT_ROUTINES::RDMDT(11, f, T::RMDT, R::NDMEN2, R::IFEAT2, R::NFEAT2, R::NELMS2, MOST_CONSTANTS::MAXMDT,
                        MOST_CONSTANTS::MAXDIM, R::PDFMDT, T::I1MDT, T::I2MDT, T::IDMDT, "UNFORMATTED", T::NALNS,
                        T::NPROTS, T::NAPROTS, T::RNPOINTS, R::FEATNAM2);
  });
  velk_fuzz::guarded([&] { MDT_ROUTINES::INITMDTDAT(11, f, "", "", 1); });
  return 0;
}

// Fuzz target of the optimisation schedule readers: the input is read as a
// schedule file by the read_schedule front-end, and as a schedule library
// by make_schedule for its first sections and a few model lengths; each
// schedule read is written back by write_schedule.  The schedule of
// start-up is put back before every reader, so that every input meets the
// same state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "commands/make_schedule_module.h"
#include "definitions/restr_common.h"
#include "definitions/sched_common.h"
#include "fuzz_harness.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"

namespace {

constexpr int kFile = 12, kSteps = 42;

auto& startup_schedule() {
  using namespace SCHED_COMMON;
  static auto saved = std::make_tuple(SCALN, IMETHN, NRANGN);
  return saved;
}

// The schedule of start-up again; with keywords, every keyword variable too
// (once per input: the make_schedule calls that follow read and write only
// the step count of integer variable 42 and the file name of string
// variable 12, both put back before each, and putting back the whole store
// ten times cost more than the readers).
void restore_schedule(bool keywords) {
  using namespace SCHED_COMMON;
  static const int startup_steps = velk::frame::ivar(kSteps);
  if (keywords) velk_fuzz::reset_keywords();
  else velk::frame::set_ivar(kSteps, startup_steps, "fuzz");
  std::tie(SCALN, IMETHN, NRANGN) = startup_schedule();
}

void write_back() {
  TYPES::STRVARS& v = velk::frame::strvar(kFile);
  ALLOC_ROUTINES::SETDIM1STRVARS(v, 1, "fuzz");
  ALLOC_ROUTINES::SET1STRVARS(v, 1, velk_fuzz::input_dir() + "/written.sch", "fuzz");
  TOP_ACT1_ROUTINES::ACT50();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velk_fuzz::start_program();
  (void)startup_schedule();
  restore_schedule(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace SCHED_COMMON;
  const std::string f = velk_fuzz::input_file(data, size, "fuzz.sch");
  velk_fuzz::guarded([&] {
    restore_schedule(true);
    TYPES::STRVARS& v = velk::frame::strvar(kFile);
    ALLOC_ROUTINES::SETDIM1STRVARS(v, 1, "fuzz");
    ALLOC_ROUTINES::SET1STRVARS(v, 1, f, "fuzz");
    TOP_ACT1_ROUTINES::ACT32();
    write_back();
  });
  for (int section : {1, 2, 3})
    for (int nres : {1, 10, 100000}) {
      velk_fuzz::guarded([&] {
        restore_schedule(false);
        int nsch = velk::frame::ivar(kSteps);
        const std::vector<float> weights(35, 1.0f);
        MAKE_SCHEDULE_MODULE::MAKE_SCHEDULE(11, f, section, 50, nsch, {SCALN.data(), SCALN.size()}, 35,
                                            {NRANGN.data(), NRANGN.size()}, {IMETHN.data(), IMETHN.size()},
                                            RESTR_COMMON::NPHYCNS, nres, weights);
        velk::frame::set_ivar(kSteps, nsch, "fuzz");
        write_back();
      });
    }
  return 0;
}

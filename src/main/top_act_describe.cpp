// Command front-end 77 DESCRIBE: the log report of every alignment entry;
// afterwards the two-name atom list (string variable 50) holds CA and SG.
#include "commands/describe_module.h"
#include "main/top_frame.h"
#include "routines/alloc_routines.h"
#include "support/fixed_text.h"

namespace TOP_ACT1_ROUTINES {

void ACT77() {
  TYPES::STRVARS& atoms = velk::frame::strvar(50);
  ALLOC_ROUTINES::SET1STRVARS(atoms, 1, velk::fit("CA", 150), "act77");
  ALLOC_ROUTINES::SET1STRVARS(atoms, 2, velk::fit("SG", 150), "act77");
  DESCRIBE_MODULE::DESCRIBE(6, velk::frame::strvar(36), velk::frame::strvar(37), velk::frame::svar(67));
}

}  // namespace TOP_ACT1_ROUTINES

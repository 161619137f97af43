// Command front-ends of TOP_ACT2_ROUTINES (commands 80 to 122).  A front-end
// reads its keywords from the variable store by type and index and calls
// the routine of its command; one whose command routine is not part of this
// version ends the run with an error naming the command, so that no script
// silently skips work.
#include <string>

#include "main/top_frame.h"
#include "routines/io_routines.h"
#include "routines/read_restyp_lib_module.h"
#include "support/fixed_text.h"

namespace TOP_ACT2_ROUTINES {

// Does nothing.
void ACT82() {}

// Calls the quick-and-dirty routine, which does nothing.
void ACT90() { QUICK_AND_DIRTY_MODULE::QUICK_AND_DIRTY(); }

// Reads the residue-type library named by string variable 76 in place of
// the one loaded before.
void ACT104() { READ_RESTYP_LIB_MODULE::READ_RESTYP_LIB(11, velk::frame::svar(76)); }
// Does nothing.
void ACT108() {}

// Does nothing.
void ACT112() {}

// Deletes the file named by string variable 12; a file that cannot be
// deleted (or does not exist) stays, without a message.  The name is taken
// as the writers take it (environment variables expanded), so that it
// names the file they wrote.
void ACT121() {
  std::string expanded;
  if (IO_ROUTINES::EXPAND(velk::frame::svar(12), expanded)) IO_ROUTINES::DELETE_FILE(expanded);
}

// Does nothing.


}  // namespace TOP_ACT2_ROUTINES

namespace QUICK_AND_DIRTY_MODULE {
void QUICK_AND_DIRTY() {}
}  // namespace QUICK_AND_DIRTY_MODULE

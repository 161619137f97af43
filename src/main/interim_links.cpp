// INTERIM: stand-ins for the array-limit routines being built on another
// branch.  Removed when that module is merged.
#include "main/interim_links.h"

namespace ALLOC_ROUTINES {
void NULALLOC() {}
void INIALLOC(int) {}
void UPDATE_MAXSEQ(int, int) {}
int MEM_ALLOCATED(int, std::string_view) { return 0; }
}  // namespace ALLOC_ROUTINES

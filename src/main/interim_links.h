// INTERIM: stand-ins for the array-limit routines being built on another
// branch (first allocation, growth rule of the sequence limit, memory
// report).  Removed when that module is merged.
#pragma once

#include <string_view>

#include "definitions/top_common.h"
#include "definitions/types.h"
#include "routines/alloc_routines.h"
#include "routines/string_routines.h"
#include "routines/top_routines_vars.h"
#include "routines/top_velk_routines.h"

namespace ALLOC_ROUTINES {
void NULALLOC();
void INIALLOC(int report);
void UPDATE_MAXSEQ(int report, int needed);
int MEM_ALLOCATED(int level, std::string_view label);
}  // namespace ALLOC_ROUTINES

// Readers of the molecule libraries that the plotting program loads at
// start-up: residue names (RDGRBRK), contact radii (READVDW) and the
// drawing library (RDDRAW).  Each reads on unit iu and reports on unit iout;
// a file that breaks its format ends the run with a message.
#pragma once

#include <string_view>

namespace MOL_LIBRARIES {

void RDGRBRK(int iu, int iout, std::string_view file);
void READVDW(int iu, int iout, std::string_view file);
void RDDRAW(int iu, int iout, std::string_view file);

}  // namespace MOL_LIBRARIES

// Start-up readers of the main program: the libraries file (INIENV) and the
// message library (RDMSG).
#pragma once

#include <string>

#include "support/farray.h"

namespace TOP_VELK_ROUTINES {

// Reads the libraries file named by the environment variable LIBS_LIB7v7
// and sets the library file names and installation directories it lists.
// An unset variable or a file that cannot be read ends the run (status 1)
// with one line on standard error.
void INIENV();

// Reads the message library `fname` on unit `iin`, reporting on unit `iout`,
// into the level, stop-flag, start and length tables (messages 1..maxmsg)
// and the text store of maxchr characters (element length 1).  A library
// that cannot be read or breaks its format ends the run.
void RDMSG(int iout, int iin, const std::string& fname, velk::Array1<int>& level, velk::Array1<int>& stop,
           velk::Array1<int>& start, std::string& msgs, int elemlen, velk::Array1<int>& length, int maxmsg,
           int maxchr);

}  // namespace TOP_VELK_ROUTINES

// The malign3d command: aligns several structures against a common
// structural framework.  All entries are superposed onto the framework,
// rebuilt as their average, until it stops moving; then each entry in turn
// is realigned by dynamic programming over distances against the framework
// of the entries before it; the whole repeats until the framework's size
// settles.  On request the superposed structures are written as PDB files.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/align3d_module.h"
#include "definitions/types.h"

namespace MALIGN3D_MODULE {

// Settings of the superposed coordinate files.
struct FitFiles {
  bool write = false;         // write them at all
  std::string old_suffix;     // removed from the end of the atom-file code
  std::string new_suffix;     // appended
  bool current_dir = true;    // off: beside the entry's atom file
  bool copy_atom_file = true; // copy the atom file with moved coordinates; off: write the atoms read
  bool no_ter = false;        // no TER records at chain breaks
};

void MALIGN3D(int IOUNIT, int OUNIT, int LOGU, std::span<const std::string> codes, TYPES::STRVARS& atmcodes,
              std::string_view DIRS, ALIGN3D_MODULE::Settings& s, std::string_view OUTPUT, const FitFiles& files);

// The names of the superposed coordinate files of entries 1..n: each atom-file
// code with its suffix replaced, in the directory of the entry's atom file
// unless current_dir.
std::vector<std::string> fit_file_names(int n, TYPES::STRVARS& atmcodes, std::span<const std::string> ATMFULL,
                                        const FitFiles& files);

// False (message 985 under the tag) when one of the names is the atom file
// of one of entries 1..n, which would be replaced while it is read, and
// (message 871) when two names name one file, so that the second file
// would replace the first.  Only the names whose entry is written count:
// those marked in written, or all when it is empty.
bool names_are_free(std::span<const std::string> names, int n, std::string_view tag,
                    std::span<const bool> written = {});

// Writes the atoms of entry j held in memory as a PDB file.
void write_entry_atoms(int OUNIT, int j, const std::string& name, bool no_ter);

}  // namespace MALIGN3D_MODULE

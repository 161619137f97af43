// Shared piece of the alignment command front-ends.
#pragma once

#include <string>

namespace velk::frame {
// The residue-residue matrix file of string variable 63: the default name
// when it holds DEFAULT, then the first file found along the directories of
// string variable 5 as given or with ".mat" appended; the path found
// replaces the variable's value.
std::string residue_matrix_file(const char* tag);
}  // namespace velk::frame

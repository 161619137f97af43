// The id_table command routine: the identity table of an alignment in the
// log and its distances (100 - percent identity) in a distance matrix file.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ID_TABLE_MODULE {

// CALN has NALN positions and leading dimension LD; T is an LDT x LDT work
// table that ends holding the distances.
void ID_TABLE(int IOUT, int IOLOG, std::span<const std::string> CALN, int NALN, std::span<const std::string> LABELS,
              int LD, int NSEQ, std::string_view FNAME, std::span<int> T, int LDT);

}  // namespace ID_TABLE_MODULE

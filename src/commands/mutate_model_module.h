// Change of the residue type of the selected residues of the model.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace MUTATE_MODEL_MODULE {

// Every selected residue takes the residue type of the topology name
// newname (message 491 each); a name that is no residue type changes
// nothing (message 260).  Names, atoms and coordinates are not touched.
void MUTATE_MODEL(int NRES, std::span<const bool> PICRES, std::span<int> IRESTYP, std::span<const std::string> RESNUM,
                  std::span<const std::string> RESNAM, std::string_view newname);

}  // namespace MUTATE_MODEL_MODULE

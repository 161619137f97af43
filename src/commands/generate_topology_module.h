// Topology generation of the model from the target sequence of the
// current alignment, and the disulfide patch commands.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace GENERATE_TOPOLOGY_MODULE {

struct Keywords {
  bool append = false;                       // add segments to the model
  std::string target;                        // code of the target sequence
  bool patch_default = true;                 // apply the default end patches
  std::span<const std::string> codes;        // structure codes of the entries
  std::span<const std::string> atom_files;   // atom-file codes of the entries
  std::string directories;                   // atom-file directories
  int radii_set = 1;
};

// One model segment per segment of the target entry.
void GENERATE_TOPOLOGY(int structure_unit, int log_unit, const Keywords& kw);

}  // namespace GENERATE_TOPOLOGY_MODULE

namespace PATCH_SS_MODEL_MODULE {
// "DISU" patches for every pair of SG atoms of the model closer than 2.5.
void PATCH_SS_MODEL(int log_unit, int radii_set);
}  // namespace PATCH_SS_MODEL_MODULE

namespace PATCH_SS_TEMPLATES_MODULE {
// "DISU" patches for the template bridges aligned to two model cysteines;
// codes are the entry codes, the last one the model's sequence.  The work
// pair is set to the atom names "CA" and "SG".
void PATCH_SS_TEMPLATES(int structure_unit, int log_unit, std::span<const std::string> codes,
                        std::span<const std::string> atom_files, std::string_view directories, int radii_set, std::string& work1, std::string& work2);
}  // namespace PATCH_SS_TEMPLATES_MODULE

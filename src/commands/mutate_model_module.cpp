// Change of the residue type of the selected residues of the model.
#include "commands/mutate_model_module.h"

#include "routines/atom_residue_routines.h"
#include "routines/io_routines.h"
#include "support/fixed_text.h"

namespace MUTATE_MODEL_MODULE {

void MUTATE_MODEL(int NRES, std::span<const bool> PICRES, std::span<int> IRESTYP, std::span<const std::string> RESNUM,
                  std::span<const std::string> RESNAM, std::string_view newname) {
  // 1-2. The new type by its topology name.
  std::string name(newname);
  const std::size_t lead = name.find_first_not_of(' ');
  name = lead == std::string::npos ? std::string() : name.substr(lead);
  const int t = ATOM_RESIDUE_ROUTINES::ICRM2INT(velk::fit(name, 4));
  if (t == 0) {
    IO_ROUTINES::WRTMSG(260, "mutate_model", {.S1 = velk::trimmed(name)});
    return;
  }
  // 3. The selected residues.
  for (int i = 1; i <= NRES && i <= static_cast<int>(PICRES.size()); ++i) {
    if (!PICRES[static_cast<std::size_t>(i - 1)]) continue;
    IRESTYP[static_cast<std::size_t>(i - 1)] = t;
    IO_ROUTINES::WRTMSG(491, "mutate_model",
                        {.I1 = i, .S1 = RESNUM[static_cast<std::size_t>(i - 1)],
                         .S2 = velk::trimmed(RESNAM[static_cast<std::size_t>(i - 1)]), .S3 = velk::trimmed(name)});
  }
}

}  // namespace MUTATE_MODEL_MODULE

// Stand-ins for services that the structure-derived data routines need
// in a shape of their own (the atom-file lookup of one entry, the
// radius type by element letter), one function per service, each named
// after the routine it stands for.
#pragma once

#include <span>
#include <string>
#include <string_view>




namespace structdata_pending {

// GETDATA_ROUTINES::ATMDEF for one entry (IO_ROUTINES::PDBNAM): the full
// name of the atom file of a code, found along the directory list with the
// extensions "", ".pdb", ".ent"; the code itself when none exists, or the
// end of the run (message 230) when fatal is 1.
std::string atmdef(std::string_view code, std::string_view dirs, int fatal = 0);

// ATOM_RESIDUE_ROUTINES::IUP2CRM: the radius type of an atom, the first type
// name of the radius library that starts with the atom name's element
// letter; 0 when none.
int iup2crm(std::string_view atmnam, std::span<const std::string> VDWATM, int NVDWTYP);

}  // namespace structdata_pending

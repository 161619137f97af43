// The residue cross-reference listing: running residue index against the
// PDB residue number (with chain) and the residue name.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace WRITE_PDB_XREF_MODULE {

// Writes the listing of the residues from the one identified by first to
// the one identified by last on unit iu (file fname, status UNKNOWN).  An
// identifier that names no residue stands for the first or the last residue
// and is rewritten as that residue's identifier (first and last are the
// 150-character script values).
void WRITE_PDB_XREF(int iu, std::string_view fname, std::span<const std::string> RESNUM,
                    std::span<const std::string> CHAIN, std::span<const std::string> RESNAM, int NRES,
                    std::string& first, std::string& last);

}  // namespace WRITE_PDB_XREF_MODULE

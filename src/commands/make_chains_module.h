// Chain files: each chain of the model that passes the length, residue,
// experiment-type and resolution filters written as a one-entry PIR or
// FASTA sequence file named after the model file's code and the chain.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace MAKE_CHAINS_MODULE {

void MAKE_CHAINS(int iu, int logu, std::span<const std::string> RESNUM, std::span<const std::string> CHAIN,
                 std::span<const std::string> RESNAM, int NRES, std::string_view fname, std::string_view PROTTYPMOD,
                 std::string_view NAMEMOD, std::string_view SOURCEMOD, float RESOLMOD, float RFACTRMOD,
                 std::string_view types, float cutoff, int minlen, int maxnonstd, bool trim, int minstd,
                 std::string_view form);

// The filters as separate tests.
bool PASS_LENGTH(int a, int b);
bool PASS_PROTTYPE(std::string_view list, std::string_view type);
bool PASS_RESOLUTION(std::string_view type, float resolution, float cutoff);

}  // namespace MAKE_CHAINS_MODULE

// Keyword routines of the command front-ends (module TOP_VELK_ROUTINES):
// the per-entry keyword lists resized to the number of alignment entries,
// and residue ranges given as residue identifiers or as alignment entry
// codes.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace TOP_VELK_ROUTINES {

// Gives the per-entry keyword lists n values: string variables 37 and 36 and
// the first value of integer variable 49 (selector 1), else string
// variables 78 and 60 and integer variable 77.
void UPDCOD(int n, int selector);

// The largest residue count of the structures of the n entry codes, whose
// atom files are found along the directory list (a code found nowhere ends
// the run); full receives the file names.  The three switches are those of
// the sequence reader.
void GET_NALN(int unit, std::string_view dirs, std::span<const std::string> codes, int n, bool sw1, bool sw2, bool sw3,
              std::span<std::string> full, int& maxres);

// Turns the two words of a residue-range keyword into residue numbers and
// chains.  A word without ":" that does not begin with "!" and is not blank
// is an alignment entry code: as the first word it takes that entry's range,
// as the last word it names the companion text.  Entry ranges and chains
// hold two fields per entry (entry k at 2(k-1) and 2(k-1)+1).
void GETCHNRNG(std::string_view first, std::string_view last, bool noaln, std::span<const std::string> codes,
               std::span<const std::string> texts, std::span<const std::string> ranges,
               std::span<const std::string> chains, int nentries, std::span<std::string> rng,
               std::span<std::string> chnrng, std::string& companion, std::span<const std::string> RESNUM,
               std::span<const std::string> CHAIN, int NRES);

}  // namespace TOP_VELK_ROUTINES

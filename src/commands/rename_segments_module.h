// New segment identifiers and consecutive residue numbers per segment.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace RENAME_SEGMENTS_MODULE {

// Segment s takes identifier ids(s) (its first 20 characters; the chain of
// its residues is the first character) and its residues the numbers
// b, b+1, ... where b is starts(s) when given and defined, else IRESS1(s).
// ids is extended with blank identifiers up to min(NSEGM, mvsprm) when it
// holds fewer than NSEGM (message 615); extra ones are ignored (616).
void RENAME_SEGMENTS(int NSEGM, std::vector<std::string>& ids, std::span<std::string> SEGID,
                     std::span<const int> IRESS1, std::span<const int> IRESS2, std::span<std::string> RESNUM,
                     std::span<std::string> CHAIN, int mvsprm, std::span<const int> starts, int NRES);

}  // namespace RENAME_SEGMENTS_MODULE

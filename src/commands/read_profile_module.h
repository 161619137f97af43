// read_profile: replaces the current profile by the contents of a text or
// binary profile file (the forms that write_profile writes).
#pragma once

#include <string_view>

#include "definitions/profile_common.h"

namespace READ_PROFILE_MODULE {

// Binary form when the format keyword holds the word "binary" (any case),
// else text.  The store is sized exactly to the file (report: the memory
// report switch).  A file that cannot be read whole gives message 994 and
// leaves an empty profile (both counts 0).  No database index is carried
// by the files: IPROFILE of every row read is 0.
void READ_PROFILE(int unit, int report, std::string_view fname, const velk::ProfileRef& p,
                  std::string_view format);
void READ_PROFILE_TEXT(int unit, int report, std::string_view fname, const velk::ProfileRef& p);
void READ_PROFILE_BINARY(int unit, int report, std::string_view fname, const velk::ProfileRef& p);

}  // namespace READ_PROFILE_MODULE

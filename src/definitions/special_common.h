// SPECIAL_COMMON: the radius type of an undefined atom.
#pragma once

namespace SPECIAL_COMMON {
inline int IATUND = 0;  // index of "UNDF" among the radius types, 0 when absent
}  // namespace SPECIAL_COMMON

// ARRAY_ROUTINES: the two-dimensional array's files (reader ACT36, writer
// ACT70), its reversing and transposing (ACT55), the conversions between
// the array and table columns (ACT73 with TAB2XY, ACT74 with XY2TAB) and
// the extremes of its used part.
#pragma once

namespace ARRAY_ROUTINES {

void ACT36();
void ACT70();
void ACT55();
void TAB2XY();
void XY2TAB();
void ACT73();
void ACT74();
// Smallest and largest element of the used part 1..nx by 1..ny of the
// array; 9.9e20 and -9.9e20 when it is empty.
float RMINARR(int nx, int ny);
float RMAXARR(int nx, int ny);

}  // namespace ARRAY_ROUTINES

// TABLE_COLUMNS: commands that change the plot table's rows and columns in
// place: the row selection by a column's value range (ACT63), the column
// transforms (ACT43, also on the two-dimensional array when no column is
// listed) and the text of a row's listed columns (ACT75).
#pragma once

#include <span>

namespace TABLE_COLUMNS {

void ACT63();
void ACT43();
void ACT75();
// Smallest value of the listed columns over rows 1..np; 9.9e20 when there
// is nothing to scan.
float RMINA(int np, std::span<const int> columns);
// Largest value likewise; -9.9e20 when there is nothing to scan.
float RMAXA(int np, std::span<const int> columns);

}  // namespace TABLE_COLUMNS

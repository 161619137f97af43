// The density-map fitting procedure: fits one or more proteins, each read
// from its own coordinate file, into one density map.  No command word
// reaches it; callers pass its arguments directly.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace EM_GRID_SEARCH_MODULE {

// Arguments in order: the target map file and its format word ("xplor"), the
// grid edge N, the number of proteins, the order word ("INPUT", "SIZE"), the
// start word ("CENTER", "ENTIRE", "SPECIFIC"), the translation word ("NONE",
// "RANDOM", "EXHAUSTIVE"), the filter word ("NONE", "THRESHOLD",
// "THRESHOLD2", "SQUARE") and its two values, the translation steps per
// search, the grid unit (angstroms), the resolution (angstroms), the first
// angle step (degrees on entry, radians on return), the Monte Carlo
// temperature, the number of kept solutions, the log file, one coordinate
// file per protein, and the density word ("SPHERE", "GAUSS", "HYBRID",
// "GAUSS_NORM", "TRACE").
void EM_GRID_SEARCH(const std::string& mapfile, const std::string& format, int n, int nprot,
                    const std::string& order, const std::string& start, const std::string& translate,
                    const std::string& filter, const std::array<double, 2>& filter_values, int steps, float u,
                    float res, float& angle_step, double temperature, int kept, const std::string& logname,
                    const std::vector<std::string>& files, const std::string& density);

}  // namespace EM_GRID_SEARCH_MODULE

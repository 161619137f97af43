# Distance restraints of a native restraint file (feature 1, two atoms):
# how many there are, how many are one harmonic term, and how many sums of
# Gaussians have their means within two of their smallest deviation of
# each other (agreeing) or farther apart.
$1 == "R" && $4 == 1 && $6 == 2 {
  n++
  if ($2 == 3) { harmonic++; next }
  if ($2 != 4) next
  m = $3; lo = hi = $(11 + m); s = $(11 + 2 * m)
  for (k = 1; k < m; k++) {
    v = $(11 + m + k); if (v < lo) lo = v; if (v > hi) hi = v
    if ($(11 + 2 * m + k) < s) s = $(11 + 2 * m + k)
  }
  if (hi - lo <= 2 * s) agreeing++; else apart++
}
END { printf "%s: distances %d harmonic %d agreeing %d apart %d\n", FILENAME, n, harmonic, agreeing, apart }

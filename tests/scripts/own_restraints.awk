# Native restraint file from a model file: a harmonic distance restraint
# (standard deviation 0.1 A) on every pair of atoms closer than 6 A, its mean
# the pair's distance; atoms are numbered by their order in the file.
$1 == "ATOM" || $1 == "HETATM" {
  n++
  x[n] = substr($0, 31, 8) + 0; y[n] = substr($0, 39, 8) + 0; z[n] = substr($0, 47, 8) + 0
}
END {
  print "VELKORAN5 VERSION: VELKORAN FORMAT"
  for (i = 1; i <= n; i++)
    for (j = i + 1; j <= n; j++) {
      d = sqrt((x[i] - x[j]) ^ 2 + (y[i] - y[j]) ^ 2 + (z[i] - z[j]) ^ 2)
      if (d < 6.0) printf "R    3   1   1   1   2   2   0 %5d %5d %10.4f %9.4f\n", i, j, d, 0.1
    }
}

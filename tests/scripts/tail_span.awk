# Prints the largest distance between two C-alpha atoms of residues 61 on
# ("span" and the distance to 0.1 A), and "breaks N": the number of
# C-alpha atoms of neighbouring residues more than 4.0 A apart.
/^ATOM/ && substr($0, 13, 4) == " CA " {
  r = substr($0, 23, 4) + 0
  x[r] = substr($0, 31, 8) + 0; y[r] = substr($0, 39, 8) + 0; z[r] = substr($0, 47, 8) + 0
  if (r > last) last = r
}
END {
  m = 0; b = 0
  for (i = 61; i <= last; i++)
    for (j = i + 1; j <= last; j++) {
      d = sqrt((x[i] - x[j]) ^ 2 + (y[i] - y[j]) ^ 2 + (z[i] - z[j]) ^ 2)
      if (d > m) m = d
    }
  for (i = 2; i <= last; i++)
    if (sqrt((x[i] - x[i - 1]) ^ 2 + (y[i] - y[i - 1]) ^ 2 + (z[i] - z[i - 1]) ^ 2) > 4.0) b++
  printf "span %.1f\nbreaks %d\n", m, b
}

# Root-mean-square difference of the interatomic distances (pairs closer than
# 6 A in the first file) between two model files with the same atoms in the
# same order: independent of any rotation or translation.  Prints the value
# and the pair count when it is below `limit' (above=0) or above it (above=1),
# nothing otherwise.
$1 == "ATOM" || $1 == "HETATM" {
  if (FNR == NR) { n++; x[n] = substr($0, 31, 8) + 0; y[n] = substr($0, 39, 8) + 0; z[n] = substr($0, 47, 8) + 0 }
  else { m++; u[m] = substr($0, 31, 8) + 0; v[m] = substr($0, 39, 8) + 0; w[m] = substr($0, 47, 8) + 0 }
}
END {
  if (n == 0 || n != m) exit 1
  for (i = 1; i <= n; i++)
    for (j = i + 1; j <= n; j++) {
      d = sqrt((x[i] - x[j]) ^ 2 + (y[i] - y[j]) ^ 2 + (z[i] - z[j]) ^ 2)
      if (d >= 6.0) continue
      e = sqrt((u[i] - u[j]) ^ 2 + (v[i] - v[j]) ^ 2 + (w[i] - w[j]) ^ 2)
      s += (d - e) ^ 2; k++
    }
  r = sqrt(s / k)
  if ((above && r > limit) || (!above && r < limit)) printf "%.4f %d\n", r, k
}

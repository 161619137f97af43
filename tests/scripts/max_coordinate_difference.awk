# Largest difference of any coordinate between two files of lines of three
# 8-column coordinates (columns 31-54 of PDB ATOM records), line by line;
# prints "close" when it is at most 0.002 A and the files have equal lengths.
FNR == NR { a[FNR] = $0; n = FNR; next }
{
  m = FNR
  for (k = 0; k < 3; k++) {
    d = substr(a[FNR], 1 + 8 * k, 8) - substr($0, 1 + 8 * k, 8)
    if (d < 0) d = -d
    if (d > big) big = d
  }
}
END { print ((m == n && n > 0 && big <= 0.002) ? "close" : "apart"), big + 0 }

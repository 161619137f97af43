# Prints "unmoved N" when the N atoms of residues 1-10 and 50-60 have the
# same coordinates in both PDB files (the first file read first), and
# nothing otherwise.
/^ATOM/ {
  res = substr($0, 23, 4) + 0
  if (res > 10 && res < 50) next
  key = substr($0, 13, 4) ":" res
  xyz = substr($0, 31, 24)
  if (FNR == NR) { first[key] = xyz; n++; next }
  if (!(key in first) || first[key] != xyz) bad = 1
  seen++
}
END { if (!bad && n > 0 && seen == n) print "unmoved", n }

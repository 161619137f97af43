# Reads a model file before and after the run of residues first-last (awk
# variables) was placed, the first file first.  Prints "held N" when the N
# atoms outside the run have the same coordinates in both files, "crowded
# before" when some run atom lies within 2.0 A of an atom of the rest (the
# run's two flanking residues apart) in the first file, and "clear after"
# when none does in the second.
function crowded(file,   i, j, dx, dy, dz) {
  for (i = 1; i <= nrun[file]; i++)
    for (j = 1; j <= nrest[file]; j++) {
      dx = rx[file, i] - ox[file, j]; dy = ry[file, i] - oy[file, j]; dz = rz[file, i] - oz[file, j]
      if (dx * dx + dy * dy + dz * dz < 2.0 * 2.0) return 1
    }
  return 0
}
/^ATOM/ {
  f = (FNR == NR) ? 1 : 2
  res = substr($0, 23, 4) + 0
  x = substr($0, 31, 8) + 0; y = substr($0, 39, 8) + 0; z = substr($0, 47, 8) + 0
  if (res >= first && res <= last) {
    k = ++nrun[f]; rx[f, k] = x; ry[f, k] = y; rz[f, k] = z
    next
  }
  key = substr($0, 13, 4) ":" res
  if (f == 1) { before[key] = substr($0, 31, 24); n++ }
  else { if (!(key in before) || before[key] != substr($0, 31, 24)) moved = 1; seen++ }
  if (res == first - 1 || res == last + 1) next
  k = ++nrest[f]; ox[f, k] = x; oy[f, k] = y; oz[f, k] = z
}
END {
  if (!moved && n > 0 && seen == n) print "held", n
  if (crowded(1)) print "crowded before"
  if (nrun[2] > 0 && !crowded(2)) print "clear after"
}

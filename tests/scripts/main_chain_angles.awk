# Reads a model file and prints, for every peptide bond between residues
# numbered one apart, its carbonyl angles CA-C-O, CA-C-N and O-C-N and the
# C-N-CA across it, each with its deviation from Engh & Huber's (1991)
# mean for the residues it joins, and last the largest deviation:
# "worst D" with D in degrees.
function acos(x) { return atan2(sqrt(1 - x * x), x) }
function angle(a, b, c,   ux, uy, uz, vx, vy, vz, d) {
  ux = X[a] - X[b]; uy = Y[a] - Y[b]; uz = Z[a] - Z[b]
  vx = X[c] - X[b]; vy = Y[c] - Y[b]; vz = Z[c] - Z[b]
  d = (ux * vx + uy * vy + uz * vz) / sqrt((ux * ux + uy * uy + uz * uz) * (vx * vx + vy * vy + vz * vz))
  return acos(d) * 180 / 3.141592653589793
}
function report(what, a, b, c, mean,   v, dev) {
  v = angle(a, b, c); dev = v - mean; if (dev < 0) dev = -dev
  printf "%s %.1f (mean %.1f)\n", what, v, mean
  if (dev > worst) worst = dev
}
/^ATOM/ {
  name = substr($0, 13, 4); gsub(/ /, "", name)
  res = substr($0, 23, 4) + 0
  key = name ":" res
  X[key] = substr($0, 31, 8) + 0; Y[key] = substr($0, 39, 8) + 0; Z[key] = substr($0, 47, 8) + 0
  type[res] = substr($0, 18, 3)
  if (res > last) last = res
}
END {
  for (r = 1; r < last; r++) {
    n = r + 1; pro = type[n] == "PRO"; gly = type[r] == "GLY"
    report(type[r] r " CA-C-O", "CA:" r, "C:" r, "O:" r, 120.8)
    report(type[r] r " CA-C-N", "CA:" r, "C:" r, "N:" n, pro ? 116.9 : (gly ? 116.4 : 116.2))
    report(type[r] r " O-C-N", "O:" r, "C:" r, "N:" n, pro ? 122.0 : 122.7)
    report(type[n] n " C-N-CA", "C:" r, "N:" n, "CA:" n, pro ? 122.6 : (type[n] == "GLY" ? 120.6 : 121.7))
  }
  printf "worst %.1f\n", worst
}

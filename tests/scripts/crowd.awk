# A crowded copy of a model file: every coordinate shrunk to a tenth, so
# that the atoms lie within a few angstroms of each other.
($1 == "ATOM" || $1 == "HETATM") && length($0) >= 54 {
  printf "%s%8.3f%8.3f%8.3f%s\n", substr($0, 1, 30), substr($0, 31, 8) * 0.1, substr($0, 39, 8) * 0.1,
         substr($0, 47, 8) * 0.1, substr($0, 55)
  next
}
{ print }

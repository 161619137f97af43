# Prints the residues of one entry of a PIR or FASTA file on one line: its
# sequence lines joined, the PIR header line and the closing "*" left out.
# usage: awk -v code=CODE -f entry_sequence.awk FILE
/^>/ {
  pir = substr($0, 1, 4) == ">P1;"
  name = pir ? substr($0, 5) : substr($0, 2)
  sub(/ .*/, "", name)
  on = name == code
  header = on && pir
  next
}
header { header = 0; next }
on { s = s $0 }
END { gsub(/\*/, "", s); print s }

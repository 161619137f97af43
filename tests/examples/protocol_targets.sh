# Targets of the protocol's script tests made from the example data, for
# sourcing: yeast_alignment <examples dir> <file> writes the alignment of
# the yeast chain of d1crj (as the sequence yeast_target) on d1lfma, cut
# from the two-template example's alignment.
yeast_alignment() {
  local entry
  for entry in d1lfma d1crj; do
    awk -v code="$entry" '/^>P1;/ {keep = ($0 == ">P1;" code)} keep' "$1/cytc_2tpl.ali"
  done | sed -e 's/^>P1;d1crj$/>P1;yeast_target/' \
             -e 's/^structureX:d1crj:.*$/sequence:yeast_target: : : : :cytochrome c:yeast iso-1:-1.00:-1.00/' \
    > "$2"
}

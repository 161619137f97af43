# Checks shared by the output scripts (kept_outputs.sh, outputs_kept_whole.sh,
# outputs_links.sh), sourced by each after it defines bad and show.  The
# variant runs in the current directory; rc holds the program's exit status.

sums() { for f in "$@"; do cksum < "$f"; done; }
expect_rc() { [ "$rc" = "$1" ] || { bad "exit status $rc, expected $1"; show; }; }
expect_line() {  # expect_line <file> <ERE>
  grep -Eq -- "$2" "$1" || { bad "no line /$2/ in $1"; show; }
}
# Hidden files are the write path's temporary files: none may be left.
no_temporaries() {
  local left
  left=$(find . -name '.*' ! -name . -print)
  [ -z "$left" ] || bad "temporary files left: $left"
}

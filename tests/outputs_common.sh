# Checks shared by the output scripts (kept_outputs.sh, outputs_guarded.sh,
# outputs_kept_whole.sh, outputs_links.sh, outputs_one_run.sh,
# outputs_related_runs.sh), sourced by each after it defines
# bad and show.  The variant runs in the current directory; rc holds the
# program's exit status.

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
no_line() {  # no_line <file> <ERE>
  ! grep -Eq -- "$2" "$1" || { bad "a line /$2/ in $1"; show; }
}
# The files that existed, and a check that they are as they were.
keep() { kept=$(for f in "$@"; do printf '%s ' "$f"; cksum < "$f"; done); kept_names=("$@"); }
kept_as_were() {
  [ "$(for f in "${kept_names[@]}"; do printf '%s ' "$f"; cksum < "$f" 2>/dev/null; done)" = "$kept" ] ||
    bad "a file that existed changed: ${kept_names[*]}"
}
# A job file <name>.top of the lines given, one an argument.
job() {  # job <name> <lines...>
  local n=$1
  shift
  printf '%s\n' "$@" > "$n.top"
}

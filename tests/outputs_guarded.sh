#!/usr/bin/env bash
# Outputs that never take the place of the run's own script, writes that
# cannot happen told as errors, and readers that are not writers.  Each case
# runs a table of variants, each in a fresh directory, with a clean variant
# that must end with status 0, and checks the exit status, the message,
# every file that was there before byte for byte, and that no temporary
# file is left.
#
# The case of a file this user may not write needs root to make it (the run
# then drops to nobody); without root it is skipped, and the script exits 77
# unless a case failed.
#
# usage: outputs_guarded.sh <velk7v7> <libraries file> <grevo> <grevo library
#        directory> <tests directory> [case...]
set -u
velk=$(realpath "$1") libs=$(realpath "$2") tests=$(realpath "$5")
work=$(mktemp -d "${TMPDIR:-/tmp}/velk_guarded_XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
fail=0 count=0 skipped=0 name= variant=
nobody=65534

bad() { echo "FAIL $name.$variant: $1"; fail=1; }
show() { for f in job.log stderr.txt; do [ -s "$f" ] && { echo "--- $f"; tail -12 "$f"; }; done; }
root() { [ "$(id -u)" = 0 ]; }

# A fresh directory for one variant, holding job.top (an argument may hold
# several lines separated by " ;; ") and a two-entry alignment in.ali.
enter() {  # enter <variant> <script lines...>
  variant=$1
  shift
  mkdir -p "$work/$name.$variant" && cd "$work/$name.$variant" || exit 1
  printf '%s\n' "$@" | sed 's/ ;; /\n/g' > job.top
  printf '%s\n' '>P1;one' 'sequence:one:::::::0.00:0.00' 'ACDEF*' \
    '>P1;two' 'sequence:two:::::::0.00:0.00' 'ACDEF*' > in.ali
}

# velk7v7 on the script file job.top (its log is job.log); as nobody when
# the first argument says so.
run_velk() {  # run_velk [nobody]
  local as=()
  [ "${1:-}" = nobody ] && as=(setpriv --reuid=$nobody --regid=$nobody --clear-groups --)
  LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") timeout 120 "${as[@]}" "$velk" job.top \
    < /dev/null > stdout.txt 2> stderr.txt
  rc=$?
}

. "$(dirname "$0")/outputs_common.sh"

# --- An output named like the script, or like a file the script includes
# (by its name, another name of it or a link to it), is refused with 881
# before anything is written, and the run stops; the script stays byte for
# byte.  A text unit opened OLD on the script may read it but not write it.
# Clean: the output takes a name of its own.
case_script_not_overwritten() {
  name=script_not_overwritten
  local v out pre
  # variant | lines before the output | the output lines ({} is the name)
  while IFS='|' read -r v pre out; do
    for target in job.top part.top ./job.top link.top clean.ali; do
      # An include names itself only where it exists; the link leads to
      # the script.
      [ "$v" = include ] || [ "$target" != part.top ] || continue
      local lines=()
      [ -n "$pre" ] && lines+=("$pre")
      [ "$v" = include ] && lines+=("INCLUDE INCLUDE_FILE = 'part.top'")
      [ "$v" = include ] || lines+=("${out//\{\}/$target}")
      enter "${v}_${target//[^a-z]/_}" "${lines[@]}"
      [ "$v" = include ] && printf '%s\n' "${out//\{\}/$target}" | sed 's/ ;; /\n/g' > part.top
      ln -s job.top link.top; echo 'earlier' > clean.ali
      local files=(job.top in.ali)
      [ "$v" = include ] && files+=(part.top)
      keep "${files[@]}"
      run_velk
      if [ "$target" = clean.ali ]; then
        expect_rc 0; no_line job.log 'E>'
        [ "$(cat clean.ali)" != earlier ] || bad "the clean output clean.ali was not written"
      else
        expect_rc 1
        expect_line job.log '^[a-z0-9]+_+881E> The output file would be written over an input of this run'
        expect_line job.log "\\(unit, file\\): +[0-9]+ +(\\./)?${target//./\\.}\$"
      fi
      kept_as_were; no_temporaries
    done
  done <<'EOF'
alignment|READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all'|WRITE_ALIGNMENT FILE = '{}'
include||READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all' ;; WRITE_ALIGNMENT FILE = '{}'
open||OPEN IO_UNIT = 21, TEXT_FILE = '{}' ;; WRITE IO_UNIT = 21, OUTPUT_VALUES = 'over'
old||OPEN IO_UNIT = 21, TEXT_FILE = '{}', STATUS = 'OLD' ;; READ_LINE IO_UNIT = 21 ;; WRITE IO_UNIT = 21, OUTPUT_VALUES = 'over'
EOF
}

# --- A file this user may not write (root's, mode 644, in a directory
# anyone may write) cannot be written: the write is refused with 896, which
# names the file, the run stops and the file keeps its bytes.  An OPEN with
# STATUS = 'UNKNOWN' (which can only read it) makes no writer of it, so a
# later output to it gets 896 too.  Clean: the file is nobody's.
case_read_only_file() {
  name=read_only_file
  if ! root; then
    echo "SKIP $name: needs root to make a file that nobody may not write"
    skipped=$((skipped + 1))
    return
  fi
  local v script clean owner
  # variant | script | its clean form (run on a file of nobody's)
  while IFS='|' read -r v script clean; do
    for owner in root nobody; do
      if [ $owner = root ]; then enter "${v}_$owner" "$script"; else enter "${v}_$owner" "$clean"; fi
      printf 'a line of root\n' > r.txt
      chmod 0777 .; chmod 0644 r.txt
      [ $owner = nobody ] && chown $nobody r.txt
      keep r.txt
      run_velk nobody
      if [ $owner = nobody ]; then
        expect_rc 0; no_line job.log 'E>'
        [ "$(cat r.txt)" != 'a line of root' ] || bad "r.txt was not written"
      else
        expect_rc 1
        expect_line job.log '^[a-z0-9]+_+896E> The file cannot be written: this user may not write it'
        expect_line job.log '\(unit, file, cause\): +[0-9]+ +(\./)?r\.txt +Permission denied$'
        no_line job.log '882E>'
        kept_as_were
      fi
      no_temporaries
    done
  done <<'EOF'
alignment|READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all' ;; WRITE_ALIGNMENT FILE = 'r.txt'|READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all' ;; WRITE_ALIGNMENT FILE = 'r.txt'
open|OPEN IO_UNIT = 21, TEXT_FILE = 'r.txt', STATUS = 'UNKNOWN' ;; WRITE IO_UNIT = 21, OUTPUT_VALUES = 'new'|OPEN IO_UNIT = 21, TEXT_FILE = 'r.txt', STATUS = 'UNKNOWN' ;; WRITE IO_UNIT = 21, OUTPUT_VALUES = 'new'
open_then_alignment|OPEN IO_UNIT = 21, TEXT_FILE = 'r.txt' ;; READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all' ;; WRITE_ALIGNMENT FILE = 'r.txt'|OPEN IO_UNIT = 21, TEXT_FILE = 'r.txt' ;; CLOSE IO_UNIT = 21 ;; READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all' ;; WRITE_ALIGNMENT FILE = 'r.txt'
EOF
}

# --- Units that only read a file are no writers: two text units opened OLD
# on one file both read it, and an output may replace a file that a text
# unit only reads; the run ends with status 0 and no 882.  The first write
# of a unit opened OLD makes it the writer: a second unit's write to the
# same file is then refused with 882, which names the writing unit.  An
# include loop ends at the nesting limit (533), which says so.
case_readers_are_not_writers() {
  name=readers_are_not_writers
  # A plain OPEN (status UNKNOWN) of a file that exists reads it as OLD
  # does: two of them, one beside an output that replaces the file, and one
  # of the running script, end with status 0 and no message; the reader
  # reads what it opened.
  local v lines read
  # variant | script lines | the line the log shows as read
  while IFS='|' read -r v lines read; do
    enter "plain_$v" "$lines" "WRITE IO_UNIT = 6, OUTPUT_VALUES = 'read:' LINE"
    printf 'one\ntwo\n' > x.txt; keep job.top in.ali
    run_velk; expect_rc 0; no_line job.log 'E>'
    expect_line job.log "^read: $read \$"
    kept_as_were; no_temporaries
  done <<'EOF'
two_opens|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt' ;; OPEN IO_UNIT = 22, TEXT_FILE = 'x.txt' ;; READ_LINE IO_UNIT = 21 ;; READ_LINE IO_UNIT = 22 ;; READ_LINE IO_UNIT = 22|two
write_top|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt' ;; READ_LINE IO_UNIT = 21 ;; WRITE_TOP FILE = 'x.txt' ;; READ_LINE IO_UNIT = 21|two
alignment|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt' ;; READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all' ;; WRITE_ALIGNMENT FILE = 'x.txt' ;; READ_LINE IO_UNIT = 21 ;; READ_LINE IO_UNIT = 21|two
script|OPEN IO_UNIT = 21, TEXT_FILE = 'job.top' ;; READ_LINE IO_UNIT = 21|OPEN IO_UNIT = 21, TEXT_FILE = 'job.top'
EOF
  [ "$(sed -n 1p "$work/$name.plain_write_top/x.txt")" != one ] || bad "WRITE_TOP did not replace x.txt"
  grep -q '^>P1;two' "$work/$name.plain_alignment/x.txt" || bad "WRITE_ALIGNMENT did not replace x.txt"

  local two="OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt', STATUS = 'OLD' ;; OPEN IO_UNIT = 22, TEXT_FILE = 'x.txt', STATUS = 'OLD'"
  enter two_readers "$two" "READ_LINE IO_UNIT = 21" "READ_LINE IO_UNIT = 22" "READ_LINE IO_UNIT = 22" \
    "WRITE IO_UNIT = 6, OUTPUT_VALUES = 'read:' LINE" "CLOSE IO_UNIT = 21" "CLOSE IO_UNIT = 22"
  printf 'one\ntwo\n' > x.txt; keep x.txt in.ali
  run_velk; expect_rc 0; no_line job.log '882E>'
  expect_line job.log '^read: two $'
  kept_as_were; no_temporaries

  enter write_top "OPEN IO_UNIT = 21, TEXT_FILE = 'x.top', STATUS = 'OLD'" "READ_LINE IO_UNIT = 21" \
    "WRITE_TOP FILE = 'x.top'" "READ_LINE IO_UNIT = 21" "WRITE IO_UNIT = 6, OUTPUT_VALUES = 'read:' LINE" \
    "CLOSE IO_UNIT = 21"
  printf 'one\ntwo\n' > x.top
  run_velk; expect_rc 0; no_line job.log '882E>'
  # The unit reads on in what it opened; the file is the new action list.
  expect_line job.log '^read: two $'
  expect_line x.top '^WRITE_TOP FILE'
  no_temporaries

  local stop
  for stop in default raised; do
    local lines=()
    [ $stop = raised ] && lines+=("SET STOP_ON_ERROR = 2")
    enter "first_write_$stop" "${lines[@]}" "$two" "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'first'" \
      "WRITE IO_UNIT = 22, OUTPUT_VALUES = 'second'" "CLOSE IO_UNIT = 21" "CLOSE IO_UNIT = 22"
    printf 'held before\n' > x.txt; keep x.txt
    run_velk
    expect_line job.log '^act12___882E> The file is open for writing on another unit'
    expect_line job.log '\(writing unit, file\): +21 +x\.txt$'
    if [ $stop = default ]; then
      expect_rc 1; kept_as_were
    else
      [ "$(cat x.txt)" = 'first ' ] || bad "x.txt holds '$(cat x.txt)', expected the first unit's line"
    fi
    no_temporaries
  done

  enter include_loop "INCLUDE INCLUDE_FILE = 'a.top'"
  echo "INCLUDE INCLUDE_FILE = 'b.top'" > a.top; echo "INCLUDE INCLUDE_FILE = 'a.top'" > b.top
  run_velk; expect_rc 1
  expect_line job.log '^[a-z]+_+533E> Include files nested too deep \(units 25 to 99\); a file that includes itself,'
  no_line job.log '882E>'
  no_temporaries
}

cases=("${@:6}")
[ ${#cases[@]} -gt 0 ] || cases=(script_not_overwritten read_only_file readers_are_not_writers)
for c in "${cases[@]}"; do
  count=$((count + 1))
  "case_$c"
done
echo "$count cases run, $skipped skipped"
[ $fail = 0 ] && [ $skipped -gt 0 ] && exit 77
exit $fail

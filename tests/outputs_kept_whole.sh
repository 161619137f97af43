#!/usr/bin/env bash
# An output takes its name whole or not at all, and one file has one
# writer.  Each case runs a small job in fresh directories: a clean variant
# that must end with status 0 and write what it asks for, and variants that
# open a file without writing it, open one file twice, hand an output to a
# shell command, stop on an error or are ended by a signal.  Each checks the
# exit status, the message, every file that existed byte for byte, and that
# no temporary file is left.
#
# usage: outputs_kept_whole.sh <velk7v7> <libraries file> <grevo> <grevo
#        library directory> <tests directory> [case...]
set -u
velk=$(realpath "$1") libs=$(realpath "$2") grevo=$(realpath "$3") glib=$(realpath "$4") tests=$(realpath "$5")
work=$(mktemp -d "${TMPDIR:-/tmp}/velk_whole_XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0 count=0 name= variant=

bad() { echo "FAIL $name.$variant: $1"; fail=1; }
show() { for f in job.log stdout.txt stderr.txt; do [ -s "$f" ] && { echo "--- $f"; tail -15 "$f"; }; done; }

# A fresh directory for one variant of a case, holding its script (an
# argument may hold several lines separated by " ;; ").
enter() {  # enter <variant> <script lines...>
  variant=$1
  shift
  mkdir -p "$work/$name.$variant" && cd "$work/$name.$variant" || exit 1
  printf '%s\n' "$@" | sed 's/ ;; /\n/g' > job.top
}

# velk7v7 on job.top read from standard input under a file-size limit (KB
# or "unlimited") whose signal the shell leaves to the program; its log
# (standard output) goes through a pipe into job.log, out of the limit.
run_velk() {  # run_velk [<limit>]
  LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") timeout 120 \
    bash -c 'ulimit -f "$1"; exec "$0" -' "$velk" "${1:-unlimited}" < job.top 2> stderr.txt | cat > job.log
  rc=${PIPESTATUS[0]}
}
run_grevo() {
  LIB_GREVO=$glib timeout 120 "$grevo" job < /dev/null > stdout.txt 2> stderr.txt
  rc=$?
}

. "$(dirname "$0")/outputs_common.sh"
no_line() {  # no_line <file> <ERE>
  ! grep -Eq -- "$2" "$1" || { bad "a line /$2/ in $1"; show; }
}
# The files that existed, and a check that they are as they were.
keep() { kept=$(for f in "$@"; do printf '%s ' "$f"; cksum < "$f"; done); kept_names=("$@"); }
kept_as_were() {
  [ "$(for f in "${kept_names[@]}"; do printf '%s ' "$f"; cksum < "$f" 2>/dev/null; done)" = "$kept" ] ||
    bad "a file that existed changed: ${kept_names[*]}"
}
# A text of n lines of 40 characters.
lines() { yes 'an earlier line of the report, 40 chars' | head -n "$1"; }

# --- An opening writes nothing: a file opened with STATUS = 'REPLACE' (or
# the default) keeps its bytes until the unit is closed after writing.  A
# loop that rewrites a report of 30 KB under a limit of 20 KB fails with
# 876 and leaves the report as it was; clean, the report is the new one.
case_open_empties_nothing() {
  name=open_empties_nothing
  local status script
  for status in REPLACE UNKNOWN NEW; do
    script=("DEFINE_INTEGER VARIABLES = ROUND"
      "OPEN IO_UNIT = 21, TEXT_FILE = 'report.txt', STATUS = '$status'"
      "DO ROUND = 1, 800, 1"
      "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'a line of the new report, written by the loop'"
      "END_DO"
      "CLOSE IO_UNIT = 21")
    enter "clean_$status" "${script[@]}"
    [ $status = NEW ] || lines 750 > report.txt
    run_velk; expect_rc 0
    [ "$(wc -l < report.txt)" = 800 ] && expect_line report.txt '^a line of the new report' || bad "report.txt not rewritten"
    no_temporaries
    [ $status = NEW ] && continue
    enter "limited_$status" "${script[@]}"
    lines 750 > report.txt; keep report.txt
    run_velk 20; expect_rc 1
    expect_line job.log "^close___876E> .*report\.txt.*File too large"
    kept_as_were; no_temporaries
  done
  # Opened and stopped before any write: the file stays.
  enter stopped "OPEN IO_UNIT = 21, TEXT_FILE = 'report.txt', STATUS = 'REPLACE'" \
    "READ_ALIGNMENT FILE = 'missing.ali', ALIGN_CODES = 'all'"
  lines 3 > report.txt; keep report.txt
  run_velk; expect_rc 1
  kept_as_were; no_temporaries
}

# --- One file, one writer.  The second opening to write a file another
# unit has open to write (or, for units opened OLD, which only read until
# they write, the second unit's first write) is refused with 882, which
# names the first unit;
# the run stops (the file keeps what it held, a file the run made keeps
# what was written), and with STOP_ON_ERROR raised the first writer's
# output is the one kept.  Clean: the second opening names another file.
case_second_writer() {
  name=second_writer
  local v first second after said stopped raised stop held
  # case | first opening | second opening | a line after it | the message
  # naming x.txt at the stop | what x.txt holds then (a file made by the
  # run) | what it holds at a raised stop
  while IFS='|' read -r v first second after said stopped raised; do
    for stop in default raised clean; do
      local two=$second script=()
      [ $stop = clean ] && two=${second//x.txt/other.txt}
      [ $stop = raised ] && script+=("SET STOP_ON_ERROR = 2")
      script+=("$first" "$two" "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'first'")
      [ -n "$after" ] && script+=("$after")
      script+=("CLOSE IO_UNIT = 21" "CLOSE IO_UNIT = 22")
      enter "${v}_$stop" "${script[@]}"
      cp "$tests/scripts/align2d_fix_pos.ali" in.ali; echo 'another file' > other.txt
      if [ "$v" = made ]; then keep in.ali; else echo 'held before' > x.txt; keep in.ali x.txt; fi
      run_velk
      case $stop in
        clean)
          expect_rc 0; no_line job.log '882E>'
          expect_line x.txt '^first $' ;;
        default)
          expect_rc 1
          expect_line job.log '^(openf5__|act12___)882E> The file is open for writing on another unit'
          expect_line job.log '\(writing unit, file\): +21 +(\./)?x\.txt$'
          if [ "$v" = made ]; then
            held=$(sed 's/ *$//' x.txt | paste -sd' ')
            [ "$held" = "$stopped" ] || bad "x.txt holds '$held', expected '$stopped'"
          else
            kept_as_were
          fi
          if [ "$said" = - ]; then no_line job.log '88[34]W>'
          else expect_line job.log "^close___${said}W> .*x\\.txt\$"; fi ;;
        raised)
          expect_line job.log '^(openf5__|act12___)882E> The file is open for writing on another unit'
          expect_line job.log '\(writing unit, file\): +21 +(\./)?x\.txt$'
          held=$(sed 's/ *$//' x.txt | paste -sd' ')
          [ "$held" = "$raised" ] || bad "x.txt holds '$held', expected '$raised'" ;;
      esac
      no_temporaries
    done
  done <<'EOF'
unknown|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt'|OPEN IO_UNIT = 22, TEXT_FILE = 'x.txt'|WRITE IO_UNIT = 22, OUTPUT_VALUES = 'second'|-|-|first
old|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt', STATUS = 'OLD'|OPEN IO_UNIT = 22, TEXT_FILE = 'x.txt', STATUS = 'OLD'|WRITE IO_UNIT = 22, OUTPUT_VALUES = 'second'|884|-|first
replace|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt', STATUS = 'REPLACE'|OPEN IO_UNIT = 22, TEXT_FILE = './x.txt'||884|-|first
alignment|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt'|READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all' ;; WRITE_ALIGNMENT FILE = 'x.txt'||-|-|first
made|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt'|WRITE IO_UNIT = 21, OUTPUT_VALUES = 'zero' ;; OPEN IO_UNIT = 22, TEXT_FILE = 'x.txt'||883|zero|zero first
EOF
}

# --- A shell command sees every output under its name as written so far;
# the unit goes on writing it.  An output whose writes already failed is
# not shown: the command sees the earlier file, which stays.
case_shell_sees_outputs() {
  name=shell_sees_outputs
  local script=("DEFINE_INTEGER VARIABLES = ROUND"
    "OPEN IO_UNIT = 21, TEXT_FILE = 'c.txt'"
    "DO ROUND = 1, 600, 1"
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'a line of the list handed to the shell'"
    "END_DO"
    "SYSTEM COMMAND = 'wc -l < c.txt > count.txt'"
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'after'"
    "CLOSE IO_UNIT = 21")
  enter clean "${script[@]}"
  lines 2 > c.txt
  run_velk; expect_rc 0
  [ "$(tr -d ' ' < count.txt)" = 600 ] || bad "the shell command saw $(cat count.txt) lines, expected 600"
  [ "$(wc -l < c.txt)" = 601 ] && [ "$(tail -n 1 c.txt)" = 'after ' ] || bad "c.txt not written to its end"
  no_temporaries
  enter limited "${script[@]}"
  lines 2 > c.txt; keep c.txt
  run_velk 16; expect_rc 1
  [ "$(tr -d ' ' < count.txt)" = 2 ] || bad "the shell command saw $(cat count.txt) lines, expected the earlier 2"
  expect_line job.log "^close___876E> .*c\.txt.*File too large"
  kept_as_were; no_temporaries
}

# --- A run stopped on an error: an output that would replace a file is
# dropped (the file keeps its bytes, 884), a new one is put in place as far
# as it was written (883).  grevo's PostScript file likewise.
case_error_stop() {
  name=error_stop
  local script=("OPEN IO_UNIT = 21, TEXT_FILE = 'old.txt', STATUS = 'REPLACE'"
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'new'"
    "OPEN IO_UNIT = 22, TEXT_FILE = 'fresh.txt'"
    "WRITE IO_UNIT = 22, OUTPUT_VALUES = 'fresh'")
  enter clean "${script[@]}"
  echo 'earlier' > old.txt
  run_velk; expect_rc 0
  [ "$(cat old.txt)" = 'new ' ] && [ "$(cat fresh.txt)" = 'fresh ' ] || bad "the outputs were not written"
  no_line job.log '88[34]W>'
  enter stopped "${script[@]}" "READ_ALIGNMENT FILE = 'missing.ali', ALIGN_CODES = 'all'"
  echo 'earlier' > old.txt; keep old.txt
  run_velk; expect_rc 1
  kept_as_were
  [ "$(cat fresh.txt 2>/dev/null)" = 'fresh ' ] || bad "the new output fresh.txt was not put in place"
  expect_line job.log '^close___884W> .*old\.txt$'
  expect_line job.log '^close___883W> .*fresh\.txt$'
  no_temporaries

  enter grevo_clean "READ_TABLE FILE = 'bar_points.dat'"
  cp "$tests/plot/bar_points.dat" .; echo 'earlier plot' > job.ps
  run_grevo; expect_rc 0; expect_line job.ps '^%%EOF'
  enter grevo_stopped "READ_TABLE FILE = 'missing.dat'"
  echo 'earlier plot' > job.ps; keep job.ps
  run_grevo; expect_rc 1
  expect_line job.log '^closeps_W> the run stopped on an error: the output job\.ps is not written$'
  kept_as_were; no_temporaries
}

# --- A run ended by SIGTERM, SIGINT or SIGHUP while it waits on a pipe:
# the temporary files and the name it made go, the file it was replacing
# stays, the log says so, and the status is the signal's.  A shell command
# gets the default handling of SIGXFSZ back: a limit ends it by signal.
case_signal_end() {
  name=signal_end
  local script=("OPEN IO_UNIT = 21, TEXT_FILE = 'old.txt', STATUS = 'REPLACE'"
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'new'"
    "OPEN IO_UNIT = 22, TEXT_FILE = 'fresh.txt'"
    "WRITE IO_UNIT = 22, OUTPUT_VALUES = 'fresh'"
    "OPEN IO_UNIT = 23, TEXT_FILE = 'wait.txt', STATUS = 'OLD'")
  enter clean "${script[@]}"
  echo 'earlier' > old.txt; echo 'a line' > wait.txt
  run_velk; expect_rc 0
  [ "$(cat old.txt)" = 'new ' ] && [ "$(cat fresh.txt)" = 'fresh ' ] || bad "the outputs were not written"
  no_temporaries
  local sig pid i
  for sig in TERM INT HUP; do
    enter "$sig" "${script[@]}"
    echo 'earlier' > old.txt; mkfifo wait.txt; keep old.txt
    # The count of the lines of a pipe that this process also holds open
    # to write never ends: the run waits there until the signal.
    # (A job started in the background ignores SIGINT unless told otherwise.)
    LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") env --default-signal=INT "$velk" job \
      < /dev/null > stdout.txt 2> stderr.txt &
    pid=$!
    for ((i = 0; i < 200; i++)); do
      grep -q 'wait\.txt' job.log 2>/dev/null && break
      sleep 0.05
    done
    sleep 0.2
    kill -"$sig" "$pid"
    wait "$pid" 2>/dev/null; rc=$?
    expect_rc $((128 + $(kill -l "$sig")))
    expect_line job.log "^signal___E> The run was ended by SIG$sig"
    kept_as_were
    [ ! -e fresh.txt ] || bad "the unfinished new output fresh.txt stayed"
    no_temporaries
  done
  enter child "SYSTEM COMMAND = 'head -c 8192 /dev/zero > big.bin; echo \$? > rc.txt'"
  run_velk 4; expect_rc 0
  [ "$(cat rc.txt)" = $((128 + $(kill -l XFSZ))) ] || bad "the shell command's limit gave status $(cat rc.txt)"
}

cases=("${@:6}")
[ ${#cases[@]} -gt 0 ] || cases=(open_empties_nothing second_writer shell_sees_outputs error_stop signal_end)
for c in "${cases[@]}"; do
  count=$((count + 1))
  "case_$c"
done
echo "$count cases run"
exit $fail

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
# Waits (up to 10 s) until a line of the file matches.
wait_for_line() {  # wait_for_line <file> <ERE>
  local i
  for ((i = 0; i < 1000; i++)); do
    grep -Eq -- "$2" "$1" 2>/dev/null && return
    sleep 0.01
  done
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
# unit has open to write (or, for units opened OLD or UNKNOWN on a file
# that exists, which only read until they write, the second unit's first
# write) is refused with 882, which names the first unit;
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
unknown|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt'|OPEN IO_UNIT = 22, TEXT_FILE = 'x.txt'|WRITE IO_UNIT = 22, OUTPUT_VALUES = 'second'|884|-|first
old|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt', STATUS = 'OLD'|OPEN IO_UNIT = 22, TEXT_FILE = 'x.txt', STATUS = 'OLD'|WRITE IO_UNIT = 22, OUTPUT_VALUES = 'second'|884|-|first
replace|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt', STATUS = 'REPLACE'|OPEN IO_UNIT = 22, TEXT_FILE = './x.txt'||884|-|first
alignment|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt' ;; WRITE IO_UNIT = 21, OUTPUT_VALUES = 'zero'|READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all' ;; WRITE_ALIGNMENT FILE = 'x.txt'||884|-|zero first
made|OPEN IO_UNIT = 21, TEXT_FILE = 'x.txt'|WRITE IO_UNIT = 21, OUTPUT_VALUES = 'zero' ;; OPEN IO_UNIT = 22, TEXT_FILE = 'x.txt'||883|zero|zero first
EOF
}

# --- A unit opened to read an existing file (the default status) writes it
# only while it is the file the unit opened: after another output has
# replaced it (WRITE_ALIGNMENT, a shell command) or added to it (an
# append), the unit's first write is refused with 882 (writing unit 0) and
# the other output stays whole.  Clean: the same unit, no other output.
case_reader_after_output() {
  name=reader_after_output
  local v other holds
  while IFS='|' read -r v other holds; do
    enter "$v" "READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all'" \
      "OPEN IO_UNIT = 21, TEXT_FILE = 'res.txt'" "$other" \
      "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'the unit line'" "CLOSE IO_UNIT = 21"
    cp "$tests/scripts/align2d_fix_pos.ali" in.ali
    lines 3 > res.txt
    run_velk
    if [ "$v" = clean ]; then
      expect_rc 0; no_line job.log 'E>'
    else
      expect_rc 1
      expect_line job.log '^act12___882E> The file is open for writing on another unit, or \(writing unit 0\)'
      expect_line job.log '\(writing unit, file\): +0 +res\.txt$'
      no_line res.txt 'the unit line'
    fi
    expect_line res.txt "$holds"
    no_temporaries
  done <<'EOF'
clean|SET OUTPUT_VALUES = 'nothing else'|^the unit line $
alignment|WRITE_ALIGNMENT FILE = 'res.txt'|^>P1;
command|SYSTEM COMMAND = 'echo replaced > res.txt.new; mv res.txt.new res.txt'|^replaced$
append|OPEN IO_UNIT = 22, TEXT_FILE = 'res.txt', ACCESS = 'APPEND' ;; WRITE IO_UNIT = 22, OUTPUT_VALUES = 'appended' ;; CLOSE IO_UNIT = 22|^appended $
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

# --- A run ended by a signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1,
# SIGALRM, and real-time signals: the lowest, one above it, the highest)
# while it waits on a pipe: the temporary files and the name it
# made go, the file it was replacing stays, the log says so, and the status
# is the signal's.  A shell command gets the default handling of SIGXFSZ
# back: a limit ends it by signal.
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
  for sig in TERM INT HUP QUIT USR1 ALRM RTMIN RTMIN+1 RTMAX; do
    enter "$sig" "${script[@]}"
    echo 'earlier' > old.txt; mkfifo wait.txt; keep old.txt
    # The count of the lines of a pipe that this process also holds open
    # to write never ends: the run waits there until the signal.
    # (A job started in the background ignores SIGINT and SIGQUIT unless told
    # otherwise.)
    LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") env --default-signal=INT,QUIT "$velk" job \
      < /dev/null > stdout.txt 2> stderr.txt &
    pid=$!
    wait_for_line job.log 'wait\.txt'
    sleep 0.2
    kill -"$sig" "$pid"
    wait "$pid" 2>/dev/null; rc=$?
    expect_rc $((128 + $(kill -l "$sig")))
    expect_line job.log "^signal_____E> The run was ended by SIG${sig/+/\\+}: .*every file that existed is kept as it was\$"
    kept_as_were
    [ ! -e fresh.txt ] || bad "the unfinished new output fresh.txt stayed"
    no_temporaries
  done
  enter child "SYSTEM COMMAND = 'head -c 8192 /dev/zero > big.bin; echo \$? > rc.txt'"
  run_velk 4; expect_rc 0
  [ "$(cat rc.txt)" = $((128 + $(kill -l XFSZ))) ] || bad "the shell command's limit gave status $(cat rc.txt)"
}

# --- Two runs append to one file and the first is ended.  Its line is
# flushed (a shell command shows every output; the command waits for a
# file named go); the
# second run appends three lines and ends with status 0.  The first run,
# ended by SIGTERM, takes back only its own bytes and only when nobody
# wrote after them: alone, the file is as it was; after the second run's
# lines, they all stay and the log names the file.  The same for a
# file-size limit that fails the first run's later lines (887).
case_append_killed() {
  name=append_killed
  local v a=("OPEN IO_UNIT = 21, TEXT_FILE = 'results.txt', ACCESS = 'APPEND'"
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'first run'"
    "SYSTEM COMMAND = 'while [ ! -e go ]; do sleep 0.02; done'"
    "DEFINE_INTEGER VARIABLES = ROUND"
    "DO ROUND = 1, 400, 1"
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'a later line of the first run, 40 chars'"
    "END_DO"
    "CLOSE IO_UNIT = 21")
  local b=("OPEN IO_UNIT = 21, TEXT_FILE = 'results.txt', ACCESS = 'APPEND'"
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'second run 1'"
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'second run 2'"
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'second run 3'"
    "CLOSE IO_UNIT = 21")
  for v in clean alone other_after limited_other_after; do
    enter "$v" "${a[@]}"
    printf '%s\n' "${b[@]}" > second.top
    lines 3 > results.txt; keep results.txt
    if [ $v = clean ]; then
      touch go
      run_velk; expect_rc 0
      [ "$(wc -l < results.txt)" = 404 ] || bad "results.txt has $(wc -l < results.txt) lines, expected 404"
      no_temporaries; continue
    fi
    local limit=unlimited
    [ $v = limited_other_after ] && limit=12
    # The log (standard output) goes through a pipe, out of the limit.
    LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") \
      bash -c 'ulimit -f "$1"; exec "$0" -' "$velk" "$limit" < job.top > >(cat > job.log) 2> stderr.txt &
    local pid=$!
    wait_for_line job.log 'SYSTEM'
    sleep 0.2
    [ $v = alone ] || { LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") "$velk" - < second.top > second.log 2>&1 ||
      bad "the second run ended with status $?"; }
    [ $v = limited_other_after ] || kill -TERM "$pid"
    # The shell command ends either way: go stays, so that a shell command
    # the killed run left behind sees it too and does not wait on for ever
    # (holding the test's output open).
    touch go
    wait "$pid" 2>/dev/null; rc=$?
    sleep 0.3  # the log's last lines through the pipe
    case $v in
      alone)
        expect_rc 143; kept_as_were
        expect_line job.log '^signal_____E> The run was ended by SIGTERM: .*every file that existed is kept as it was$' ;;
      other_after)
        expect_rc 143
        [ "$(sed -n '4,$p' results.txt | paste -sd'|')" = 'first run |second run 1 |second run 2 |second run 3 ' ] ||
          bad "results.txt holds $(sed -n '4,$p' results.txt | paste -sd'|')"
        expect_line job.log '^signal_____E> Another run wrote to this file after the lines this run appended to it; they are left in it: results\.txt$'
        expect_line job.log '^signal_____E> The run was ended by SIGTERM: .*every other file that existed is kept as it was$' ;;
      limited_other_after)
        expect_rc 1
        [ "$(sed -n '4,7p' results.txt | paste -sd'|')" = 'first run |second run 1 |second run 2 |second run 3 ' ] ||
          bad "results.txt holds $(sed -n '4,7p' results.txt | paste -sd'|')"
        expect_line job.log '^close___887E> The file could not be appended to whole, and another run wrote'
        expect_line job.log 'results\.txt +File too large$'
        no_line job.log '876E>' ;;
    esac
    [ "$(head -3 results.txt)" = "$(lines 3)" ] || bad "the earlier lines of results.txt changed"
    no_temporaries
  done
}

# --- Three runs append to one summary at once, each 3,000 lines of 50 to
# 150 characters (a table of 300 KB, many stream buffers): every line of
# the file is one of theirs, whole, and each run's lines are all there in
# their order.  The runs start together: each waits in a shell command for
# a file named go.
case_append_whole_lines() {
  name=append_whole_lines
  variant=three_runs
  mkdir -p "$work/$name" && cd "$work/$name" || exit 1
  lines 2 > summary.txt
  local r pids=()
  for r in A B C; do
    printf '%s\n' "DEFINE_INTEGER VARIABLES = ROUND" \
      "OPEN IO_UNIT = 21, TEXT_FILE = 'summary.txt', ACCESS = 'APPEND'" \
      "SYSTEM COMMAND = 'while [ ! -e go ]; do sleep 0.01; done'" \
      "DO ROUND = 1, 3000, 1" \
      "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'run $r line' ROUND 'of a results table, with some more words to make it long enough to matter $r$r$r'" \
      "WRITE IO_UNIT = 21, OUTPUT_VALUES = '$r'" \
      "END_DO" "CLOSE IO_UNIT = 21" > "run$r.top"
    LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") timeout 120 "$velk" "run$r" < /dev/null > /dev/null 2>&1 &
    pids+=($!)
  done
  for r in A B C; do wait_for_line "run$r.log" 'SYSTEM'; done
  touch go
  for r in "${pids[@]}"; do wait "$r" || bad "a run ended with status $?"; done
  [ "$(head -2 summary.txt)" = "$(lines 2)" ] || bad "the earlier lines of summary.txt changed"
  local broken
  broken=$(sed 1,2d summary.txt | grep -Evc '^(run ([ABC]) line [0-9]+ of a results table, with some more words to make it long enough to matter \2\2\2 |[ABC] )$')
  [ "$broken" = 0 ] || { bad "$broken broken lines in summary.txt"; sed 1,2d summary.txt | grep -Ev '^(run|[ABC] $)' | head -3; }
  for r in A B C; do
    [ "$(grep -c "^run $r line .* $r$r$r \$" summary.txt)" = 3000 ] && [ "$(grep -c "^$r \$" summary.txt)" = 3000 ] ||
      bad "run $r's lines are not all in summary.txt"
    grep "^run $r line" summary.txt | awk -v r=$r '$4 != NR { print "run " r ": line " NR " is number " $4; exit 1 }' ||
      bad "run $r's lines are out of order"
  done
  no_temporaries
}

# 100,000 lines of 140 characters and one more (14 MB).
big_file() {
  yes "$(head -c 140 /dev/zero | tr '\0' x)" |
    head -n 100000 > big.txt
  echo 'the old last line' >> big.txt
}

# --- A signal while the first write of a unit opened on a large file
# copies the lines before it into the temporary file (sent as soon as the
# log shows the write, and again while the run waits on a pipe): the
# temporary file goes whenever the signal lands, and the file stays.
case_signal_during_copy() {
  name=signal_during_copy
  local script=("OPEN IO_UNIT = 21, TEXT_FILE = 'big.txt', STATUS = 'OLD'"
    "DEFINE_INTEGER VARIABLES = ROUND"
    "DO ROUND = 1, 100000, 1 ;; READ_LINE IO_UNIT = 21 ;; END_DO"
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'the new last line'"
    "OPEN IO_UNIT = 23, TEXT_FILE = 'wait.txt', STATUS = 'OLD'"
    "CLOSE IO_UNIT = 21")
  enter clean "${script[@]}"
  big_file
  echo 'a line' > wait.txt
  run_velk; expect_rc 0
  [ "$(tail -n 1 big.txt)" = 'the new last line ' ] && [ "$(wc -l < big.txt)" = 100001 ] ||
    bad "big.txt was not rewritten"
  no_temporaries
  local i
  for i in 1 2 3; do
    enter "term$i" "${script[@]}"
    big_file
    mkfifo wait.txt; keep big.txt
    LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") "$velk" job < /dev/null > stdout.txt 2> stderr.txt &
    local pid=$!
    until grep -q 'the new last line' job.log 2>/dev/null || ! kill -0 $pid 2>/dev/null; do :; done
    kill -TERM $pid
    wait $pid 2>/dev/null; rc=$?
    expect_rc 143
    expect_line job.log '^signal_____E> The run was ended by SIGTERM'
    kept_as_were; no_temporaries
  done
}

# --- The signals that end a run by default besides the three of a batch
# system: SIGPIPE (the log read by a command that stops early) and
# SIGXCPU (a CPU-time limit).  The file being replaced stays, the new name
# goes, no temporary file is left, and the signal's line reaches the log or,
# when the log is the closed pipe, standard error.
case_pipe_and_cpu_limit() {
  name=pipe_and_cpu_limit
  local script=("OPEN IO_UNIT = 21, TEXT_FILE = 'report.txt', STATUS = 'REPLACE'"
    "WRITE IO_UNIT = 21, OUTPUT_VALUES = 'new'"
    "OPEN IO_UNIT = 22, TEXT_FILE = 'fresh.txt'"
    "WRITE IO_UNIT = 22, OUTPUT_VALUES = 'fresh'"
    "DEFINE_INTEGER VARIABLES = ROUND")
  # The loop: lines of the log to a pipe closed after the first, or work
  # that writes nothing until the CPU-time limit.
  local v loop
  for v in clean pipe cpu; do
    case $v in
      clean) loop="DO ROUND = 1, 20, 1 ;; WRITE IO_UNIT = 6, OUTPUT_VALUES = 'a line of the log' ;; END_DO" ;;
      pipe) loop="DO ROUND = 1, 100000, 1 ;; WRITE IO_UNIT = 6, OUTPUT_VALUES = 'a line of the log' ;; END_DO" ;;
      cpu) loop="DO ROUND = 1, 2000000000, 1 ;; SET OUTPUT_VALUES = 'busy' ;; END_DO" ;;
    esac
    enter $v "${script[@]}" "$loop"
    lines 3 > report.txt; keep report.txt
    case $v in
      clean)
        run_velk; expect_rc 0
        [ "$(cat report.txt)" = 'new ' ] && [ "$(cat fresh.txt)" = 'fresh ' ] || bad "the outputs were not written"
        no_temporaries; continue ;;
      pipe)
        LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") timeout 120 "$velk" - < job.top 2> stderr.txt | head -n 1 > job.log
        rc=${PIPESTATUS[0]}
        expect_rc 141
        expect_line stderr.txt '^signal_____E> The run was ended by SIGPIPE: .*every file that existed is kept as it was$' ;;
      cpu)
        LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") timeout 120 \
          bash -c 'ulimit -S -t 1; exec "$0" -' "$velk" < job.top 2> stderr.txt > job.log
        rc=$?
        expect_rc 152
        expect_line job.log '^signal_____E> The run was ended by SIGXCPU: .*every file that existed is kept as it was$' ;;
    esac
    kept_as_were
    [ ! -e fresh.txt ] || bad "the unfinished new output fresh.txt stayed"
    no_temporaries
  done
}

# --- grevo ended while it rewrites an EPS file's header: the rewrite is an
# output like any other, so its temporary file goes, and the plot is whole
# (with its box in the trailer, and in the header when the rewrite got
# through).  Clean, the rewritten plot keeps its mode, and its owner where
# the run may give it (root).
case_grevo_box_signal() {
  name=grevo_box_signal
  local script=("#EPSF .eps" "READ_TABLE FILE = 'many.dat'" "WORLD" "PLOT_XY SYMBOL = 1, LINE_TYPE = 1")
  local v
  for v in clean term1 term2 term3; do
    enter $v "${script[@]}"
    seq 1 200000 | awk '{ print $1, ($1 * 7919) % 1000 }' > many.dat
    echo 'earlier plot' > job.eps; chmod 0640 job.eps
    [ "$(id -u)" = 0 ] && chown 12345:12345 job.eps
    if [ $v = clean ]; then
      run_grevo; expect_rc 0
      [ "$(sed -n 2p job.eps)" != '%%BoundingBox: (atend)' ] || bad "the header's box was not written"
      [ "$(stat -c %a job.eps)" = 640 ] || bad "the plot's mode became $(stat -c %a job.eps)"
      [ "$(id -u)" = 0 ] && { [ "$(stat -c %u:%g job.eps)" = 12345:12345 ] ||
        bad "the plot's owner became $(stat -c %u:%g job.eps)"; }
    else
      LIB_GREVO=$glib timeout 120 "$grevo" job < /dev/null > stdout.txt 2> stderr.txt &
      local pid=$!
      until grep -q '^closeps__> %%BoundingBox' job.log 2>/dev/null || ! kill -0 $pid 2>/dev/null; do :; done
      kill -TERM $pid
      wait $pid 2>/dev/null; rc=$?
      [ $rc = 143 ] || [ $rc = 0 ] || { bad "exit status $rc, expected 143 (or 0: ended first)"; show; }
      [ $rc = 0 ] || expect_line job.log '^signal_____E> The run was ended by SIGTERM'
      [ "$(tail -n 1 job.eps)" = '%%EOF' ] || bad "job.eps is not whole"
    fi
    no_temporaries
  done
}

cases=("${@:6}")
[ ${#cases[@]} -gt 0 ] || cases=(open_empties_nothing second_writer reader_after_output shell_sees_outputs error_stop signal_end
  append_killed append_whole_lines signal_during_copy pipe_and_cpu_limit grevo_box_signal)
for c in "${cases[@]}"; do
  count=$((count + 1))
  "case_$c"
done
echo "$count cases run"
exit $fail

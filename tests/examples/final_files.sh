#!/usr/bin/env bash
# A finished target run again, over the four final files of its earlier
# run, and stopped while it writes its own: afterwards the four files are
# one run's, or there is no .pdb (the target is to be run again).  The
# earlier run's files are the plain job's (made once by the case 'ref' in
# <work dir>/ref, which the other cases need) with a first line that marks
# them, so that a file of either run shows which it is.
#   stopped    SIGTERM once the new .cif is in place and before the new
#              .pdb: the four one run's or no .pdb (then the signal's line
#              names it as removed), status not 0, no temporary file left;
#   disk_full  the model's files on a small tmpfs that fills up once the
#              new .cif is in place, with room for the .profile but not the
#              .rsr (root only: skipped without it or without tmpfs): 876
#              names the .rsr, the earlier .rsr stays whole, no .pdb, no
#              temporary file left; the job that stops on the error ends
#              with a status not 0, and one with STOP_ON_ERROR raised goes
#              on, as it asked, after a call that says the model is not
#              written and leaves ERROR_STATUS above 0;
#   refused    a final file refused (as root, the job runs as nobody): the
#              earlier .pdb one this user may not write, which the run
#              cannot remove, so it writes none of the four (896 names the
#              .pdb); a folder in the .profile's place, so no file is
#              written after the .cif (228 names the .profile) and there is
#              no .pdb; each with a status not 0 or, with STOP_ON_ERROR
#              raised, a call that says the model is not written.
# The moment is caught by watching the .cif, then the run is stopped
# (SIGSTOP) while the test looks at its files; a run that got past its
# .pdb before it was stopped shows nothing and is run again, up to five
# times.
# usage: final_files.sh <velk7v7> <libraries file> <examples dir> <work dir> <case>
set -u
velk=$(realpath "$1") libs=$(realpath "$2") examples=$(realpath "$3") ref=$4/ref work=$4/$5 case=$5
fails=0
fail() { echo "FAIL $case: $*"; fails=$((fails + 1)); }
atoms() { grep -E '^(ATOM|HETATM)' "$1" | cut -c1-66; }
exts=(cif profile rsr pdb)
marker='REMARK   earlier run'

# A job's directory: the modelling example with its data, the model's
# files under out/ (OUTPUT_DIRECTORY), the lines of <extra> before the
# call and a line with ERROR_STATUS after it.
job_dir() {  # job_dir <dir> [<extra line>...]
  local dir=$1
  shift
  mkdir -p "$dir/out"
  cp "$examples/cytc.ali" "$examples/d1crj.pdb" "$dir/"
  { sed '/^INCLUDE INCLUDE_FILE/,$d' "$examples/model_cytc.top"
    printf '%s\n' "SET OUTPUT_DIRECTORY = 'out/'" "$@"
    sed -n '/^INCLUDE INCLUDE_FILE/,$p' "$examples/model_cytc.top"
    echo "WRITE IO_UNIT = 6, OUTPUT_VALUES = 'after the call' ERROR_STATUS"; } > "$dir/job.top"
}
# A run this test started and stopped is not left behind, nor a tmpfs it
# mounted, however the test ends.
pid=
mounted=()
clean_up() {
  local m
  [ -n "$pid" ] && kill -KILL $pid 2>/dev/null && kill -CONT $pid 2>/dev/null && wait $pid 2>/dev/null
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done
}
trap clean_up EXIT
trap 'exit 1' TERM INT HUP
run_job() { env -u VELK_LIB LIBS_LIB7v7="$libs" "$velk" job.top < /dev/null > stdout.txt 2>&1; }

# The plain job's files, made by the case 'ref'.
if [ "$case" = ref ]; then
  rm -rf "$ref"
  job_dir "$ref"
  cd "$ref" || exit 1
  run_job || { echo "FAIL ref: the plain job: exit status $?"; exit 1; }
fi
for e in "${exts[@]}"; do
  [ -s "$ref/out/cytc_target.$e" ] || { echo "FAIL $case: the plain job wrote no $ref/out/cytc_target.$e"; exit 1; }
done
[ "$case" = ref ] && { echo "ok ref: the plain job's files"; exit 0; }
rm -rf "$work"

# The earlier run's four files in <dir>: the plain job's, marked.
earlier() {
  local e
  for e in "${exts[@]}"; do
    { echo "$marker"; cat "$ref/out/cytc_target.$e"; } > "$1/cytc_target.$e"
  done
}
# Which run a final file is of: earlier (marked and whole), new (the plain
# job's model; the .pdb and .cif carry the time they were written), none
# (no file), or torn.
run_of() {  # run_of <dir> <ext>
  local f=$1/cytc_target.$2 r=$ref/out/cytc_target.$2 first=
  [ -e "$f" ] || { echo none; return; }
  [ -d "$f" ] && { echo folder; return; }
  IFS= read -r first < "$f"
  if [ "$first" = "$marker" ]; then
    cmp -s <(tail -n +2 "$f") "$r" && echo earlier || echo torn
    return
  fi
  case $2 in
    pdb) cmp -s <(atoms "$f") <(atoms "$r") ;;
    cif) cmp -s <(grep -v '^_exptl\.method' "$f") <(grep -v '^_exptl\.method' "$r") ;;
    *) cmp -s "$f" "$r" ;;
  esac && echo new || echo torn
}
runs_of() { local e; for e in "${exts[@]}"; do printf '%s:%s ' "$e" "$(run_of "$1" "$e")"; done; }
# The four one run's, or no .pdb.
one_run_or_no_pdb() {  # one_run_or_no_pdb <dir> <what>
  local runs
  runs=$(runs_of "$1")
  case $runs in
    *torn*) fail "$2: a final file is neither run's whole file: $runs" ;;
    *pdb:none*) ;;
    'cif:earlier profile:earlier rsr:earlier pdb:earlier '|'cif:new profile:new rsr:new pdb:new ') ;;
    *) fail "$2: the four final files are of two runs: $runs" ;;
  esac
}
no_temporaries() {  # no_temporaries <dir> <what>
  local left
  left=$(ls -A "$1" | grep '^\.cytc_target')
  [ -z "$left" ] || fail "$2: temporary files left: $left"
}

# Starts the job in the current directory over the earlier run's files in
# out/ and stops it (SIGSTOP) once its new .cif is in place.  Sets pid,
# and caught to 1 when the run was stopped before its new .pdb.
start_and_catch() {
  env -u VELK_LIB LIBS_LIB7v7="$libs" "$velk" job.top < /dev/null > stdout.txt 2>&1 &
  pid=$!
  local i first=$marker
  for ((i = 0; i < 24000; i++)); do
    IFS= read -r first < out/cytc_target.cif
    [ "$first" = "$marker" ] || break
    kill -0 $pid 2>/dev/null || break
    sleep 0.005
  done
  kill -STOP $pid 2>/dev/null
  caught=0
  [ "$first" != "$marker" ] && [ "$(run_of out pdb)" != new ] && caught=1
  return 0
}

case $case in
stopped)
  for attempt in 1 2 3 4 5; do
    dir=$work/attempt_$attempt
    job_dir "$dir"
    cd "$dir" || exit 1
    earlier out
    start_and_catch
    kill -TERM $pid 2>/dev/null
    kill -CONT $pid 2>/dev/null
    wait $pid
    rc=$? pid=
    one_run_or_no_pdb out "attempt $attempt"
    no_temporaries out "attempt $attempt"
    [ $caught = 1 ] || continue
    [ $rc -ne 0 ] || fail "the run stopped by SIGTERM ended with status 0"
    grep -q '^signal_____E> The run was ended by SIGTERM' job.log || fail "no line on the signal in the log"
    if [ "$(run_of out pdb)" = none ]; then
      grep '^signal_____E> The run was ended' job.log | grep -o 'it removed [^;]*' | grep -q 'out/cytc_target\.pdb' ||
        fail "the signal's line does not name the .pdb removed: $(grep '^signal_____E>' job.log)"
    fi
    break
  done
  [ $caught = 1 ] || fail "no run was caught between its new .cif and its new .pdb in $attempt attempts"
  ;;

disk_full)
  [ "$(id -u)" = 0 ] || { echo "SKIPPED: a tmpfs needs root"; exit 77; }
  # stop_on_error: the job's STOP_ON_ERROR (1, the run ends at the error;
  # 2, the call goes on to its end and the job after it).
  for stop_on_error in 1 2; do
    caught=0
    for attempt in 1 2 3 4 5; do
      dir=$work/stop${stop_on_error}_$attempt
      job_dir "$dir" "SET STOP_ON_ERROR = $stop_on_error"
      cd "$dir" || exit 1
      mount -t tmpfs -o size=64m tmpfs out 2>/dev/null || { echo "SKIPPED: no tmpfs could be mounted"; exit 77; }
      mounted+=("$dir/out")
      earlier out
      start_and_catch
      # The disk full but for 1 MB: room for the .profile (some 50 kB), not
      # for the .rsr (some 5 MB).
      if [ $caught = 1 ] && [ "$(run_of out rsr)" = earlier ]; then
        room=$(df --output=avail -B1 out | tail -1)
        head -c $((room - 1048576)) /dev/zero > out/filler
      else
        caught=0
      fi
      kill -CONT $pid 2>/dev/null
      wait $pid
      rc=$? pid=
      rm -f out/filler
      one_run_or_no_pdb out "STOP_ON_ERROR $stop_on_error, attempt $attempt"
      no_temporaries out "STOP_ON_ERROR $stop_on_error, attempt $attempt"
      if [ $caught = 1 ]; then
        what="STOP_ON_ERROR $stop_on_error"
        grep -Eq '^[a-z_]+876E> The file could not be written whole' job.log && grep -A1 '876E>' job.log | grep -q 'out/cytc_target\.rsr' ||
          fail "$what: no 876 naming the .rsr: $(grep -A1 'E>' job.log | head -4)"
        [ "$(run_of out rsr)" = earlier ] || fail "$what: the earlier .rsr is not kept whole: $(run_of out rsr)"
        [ "$(run_of out pdb)" = none ] || fail "$what: a .pdb after the failed .rsr: $(run_of out pdb)"
        if [ $stop_on_error = 1 ]; then
          [ $rc -ne 0 ] || fail "$what: the run ended with status 0"
        else
          # The job goes on after the error, as it asked, and is told.
          grep -Eq '^after the call [1-9]' job.log || fail "$what: ERROR_STATUS after the call: $(grep '^after the call' job.log)"
          grep -Eq '^model not written: .*out/cytc_target\.pdb' job.log || fail "$what: no line saying the model is not written"
          grep -q '^model written' job.log && fail "$what: a line saying the model is written"
        fi
      fi
      umount out && unset 'mounted[-1]'
      [ $caught = 1 ] && break
    done
    [ $caught = 1 ] || fail "STOP_ON_ERROR $stop_on_error: no run was caught between its new .cif and its new .rsr in $attempt attempts"
  done
  ;;

refused)
  # rows: what, the change to the earlier files, the final files
  # afterwards, the message that names the file refused (its lines
  # joined).  Root may write any file, so as root the jobs run as nobody
  # (skipped without setpriv).
  rows=(
    "read-only pdb|chmod 444 out/cytc_target.pdb|cif:earlier profile:earlier rsr:earlier pdb:earlier |896E>[^>]*out/cytc_target\.pdb"
    "profile folder|rm out/cytc_target.profile; mkdir out/cytc_target.profile|cif:new profile:folder rsr:earlier pdb:none |228E>[^>]*out/cytc_target\.profile"
  )
  as_user=()
  if [ "$(id -u)" = 0 ]; then
    command -v setpriv > /dev/null 2>&1 || { echo "SKIPPED: root, and no setpriv to run the jobs as another user"; exit 77; }
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  for row in "${rows[@]}"; do
    IFS='|' read -r name change expected message <<< "$row"
    for stop_on_error in 1 2; do
      what="$name, STOP_ON_ERROR $stop_on_error"
      dir=$work/${name// /_}_$stop_on_error
      job_dir "$dir" "SET STOP_ON_ERROR = $stop_on_error"
      earlier "$dir/out"
      cd "$dir" || exit 1
      eval "$change"
      if [ ${#as_user[@]} != 0 ]; then
        chown -R 65534:65534 "$dir"
        "${as_user[@]}" test -w "$dir/out" -a -x "$velk" -a -r "$libs" 2>/dev/null ||
          { echo "SKIPPED: nobody cannot run the job in $dir"; exit 77; }
      fi
      "${as_user[@]}" env -u VELK_LIB LIBS_LIB7v7="$libs" "$velk" job.top < /dev/null > stdout.txt 2>&1
      rc=$?
      runs=$(runs_of out)
      [ "$runs" = "$expected" ] || fail "$what: the final files $runs, expected $expected"
      tr '\n' ' ' < job.log | grep -Eq "$message" || fail "$what: no message $message: $(grep -A1 'E>' job.log | head -3)"
      if [ $stop_on_error = 1 ]; then
        [ $rc -ne 0 ] || fail "$what: the run ended with status 0"
      else
        grep -Eq '^after the call [1-9]' job.log || fail "$what: ERROR_STATUS after the call: $(grep '^after the call' job.log)"
        grep -Eq '^model not written: .*out/cytc_target\.pdb' job.log || fail "$what: no line saying the model is not written"
      fi
      no_temporaries out "$what"
    done
  done
  ;;

*) echo "usage: $0 <velk7v7> <libraries file> <examples dir> <work dir> ref|stopped|disk_full|refused"; exit 2 ;;
esac

[ $fails = 0 ] && echo "ok $case: the four final files one run's, or no .pdb"
exit $((fails > 0))

#!/usr/bin/env bash
# What a failed or refused output leaves on disk.  Each case runs a job
# twice in fresh directories: a clean variant that must end with status 0,
# and a failing one (a file-size limit set by ulimit -f in the job's shell,
# a name linked to /dev/full, or an output named after an input) that must
# end with status 1 and the case's numbered message, leave every file that
# was there before byte for byte as it was, and leave no temporary file.
#
# usage: kept_outputs.sh <velk7v7> <libraries file> <grevo> <grevo library
#        directory> <tests directory>
set -u
velk=$(realpath "$1") libs=$(realpath "$2") grevo=$(realpath "$3") glib=$(realpath "$4") tests=$(realpath "$5")
work=$(mktemp -d "${TMPDIR:-/tmp}/velk_kept_XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0 count=0 name=

bad() { echo "FAIL $name: $1"; fail=1; }
show() { for f in job.log log.txt stderr.txt; do [ -s "$f" ] && { echo "--- $f"; tail -12 "$f"; }; done; }

# A fresh directory for one variant of a case.
enter() {  # enter <variant>
  mkdir -p "$work/$name.$1" && cd "$work/$name.$1" || exit 1
}

# velk7v7 on job.top read from standard input, its log (standard output)
# through a pipe into log.txt, so that the log is never cut by the limit.
# limit: KB or "unlimited"; xfsz: "ignore" to ignore the signal in the shell
# as well, "default" to leave it to the program.
run_velk() {  # run_velk <limit> <xfsz>
  local t=''
  [ "$2" = ignore ] && t='trap "" XFSZ;'
  LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") timeout 120 \
    bash -c "$t"' ulimit -f "$1"; exec "$0" -' "$velk" "$1" < job.top 2> stderr.txt | cat > log.txt
  rc=${PIPESTATUS[0]}
}
# velk7v7 on job.top with its log in job.log.
run_velk_log() {  # run_velk_log <limit>
  LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") timeout 120 \
    bash -c 'trap "" XFSZ; ulimit -f "$1"; exec "$0" job' "$velk" "$1" < /dev/null > log.txt 2> stderr.txt
  rc=$?
}
# grevo on job.top (its log is job.log).
run_grevo() {  # run_grevo <limit> <xfsz>
  local t=''
  [ "$2" = ignore ] && t='trap "" XFSZ;'
  LIB_GREVO=$glib timeout 120 bash -c "$t"' ulimit -f "$1"; exec "$0" job' "$grevo" "$1" \
    < /dev/null > stdout.txt 2> stderr.txt
  rc=$?
}

sums() { for f in "$@"; do cksum < "$f"; done; }
expect_rc() { [ "$rc" = "$1" ] || { bad "exit status $rc, expected $1"; show; }; }
expect_line() {  # expect_line <file> <ERE>
  grep -Eq -- "$2" "$1" || { bad "no line /$2/ in $1"; show; }
}
no_temporaries() {
  local left
  left=$(find . -name '.*' ! -name . -print)
  [ -z "$left" ] || bad "temporary files left: $left"
}

# An alignment of two entries of n residues each, written as PIR.
make_alignment() {  # make_alignment <file> <n>
  local seq
  seq=$(head -c "$2" /dev/zero | tr '\0' 'A')
  { printf '>P1;one\nsequence:one:::::::0.00:0.00\n%s*\n' "$seq"
    printf '>P1;two\nsequence:two:::::::0.00:0.00\n%s*\n' "$seq"; } > "$1"
}

# The case's script: big.ali read, and written to the file given.
alignment_job() {  # alignment_job <output>
  printf '%s\n' "READ_ALIGNMENT FILE = 'big.ali', ALIGN_CODES = 'all'" \
    "WRITE_ALIGNMENT FILE = '$1'" > "$work/$name.top"
}

# --- A rewrite of the job's own input: clean, the input is replaced by what
# the job wrote (ending in the line given); under a size limit the write
# fails with 876 and the input stays byte for byte.
rewrite_input() {  # rewrite_input <input> <limit KB> <last line ERE> <command making the input...>
  local input=$1 limit=$2 last=$3 v before
  shift 3
  for v in clean limited; do
    enter $v; cp "$work/$name.top" job.top; "$@"
    before=$(sums "$input" job.top)
    if [ $v = clean ]; then
      run_velk unlimited ignore; expect_rc 0; expect_line "$input" "$last"
    else
      run_velk "$limit" ignore; expect_rc 1
      expect_line log.txt "^close___876E> .*$input.*File too large"
      [ "$(sums "$input" job.top)" = "$before" ] || bad "the input $input changed"
    fi
    no_temporaries
  done
}

case_rewrite_alignment() {
  name=rewrite_alignment
  alignment_job big.ali
  rewrite_input big.ali 4 '^>P1;two$' make_alignment big.ali 3000
}

case_rewrite_model() {
  name=rewrite_model
  printf '%s\n' "READ_TOPOLOGY FILE = '\${VELK_LIB}/top.lib'" "READ_MODEL FILE = 'tpl.pdb'" \
    "WRITE_MODEL FILE = 'tpl.pdb'" > "$work/$name.top"
  rewrite_input tpl.pdb 16 '^ATOM' cp "$tests/data/structdata/il2_heavy.pdb" tpl.pdb
}

# An output whose name is a symbolic link to an earlier file: written, the
# file behind the link is replaced and the link stays; failed, both stay.
case_output_through_link() {
  name=output_through_link
  alignment_job out.ali
  local v limit rc_want
  for v in clean limited; do
    enter $v; cp "$work/$name.top" job.top; make_alignment big.ali 3000
    mkdir keep; echo 'earlier output' > keep/old.ali; ln -s keep/old.ali out.ali
    if [ $v = clean ]; then limit=unlimited rc_want=0; else limit=4 rc_want=1; fi
    run_velk $limit ignore; expect_rc $rc_want
    [ -L out.ali ] && [ "$(readlink out.ali)" = keep/old.ali ] || bad "$v: the link out.ali was replaced"
    if [ $v = clean ]; then expect_line keep/old.ali '^>P1;one$'
    else [ "$(cat keep/old.ali)" = 'earlier output' ] || bad "$v: the earlier output changed"; fi
    no_temporaries
  done
}

# --- The log: cut off by a size limit it stays (and says so on standard
# error); DELETE_FILE does not remove it under any of its names.
case_log_cut_off() {
  name=log_cut_off
  alignment_job out.ali
  enter clean; cp "$work/$name.top" job.top; make_alignment big.ali 100
  run_velk_log unlimited; expect_rc 0
  enter limited; cp "$work/$name.top" job.top; make_alignment big.ali 100
  run_velk_log 2; expect_rc 1
  expect_line stderr.txt '^log_____877E> .*job\.log.*File too large'
  [ -f job.log ] && [ "$(stat -c %s job.log)" = 2048 ] || bad "the log was not kept as far as it was written"
  no_temporaries
}

case_delete_log() {
  name=delete_log
  enter clean
  printf '%s\n' "DELETE_FILE FILE = 'other.txt'" > job.top; echo x > other.txt
  run_velk_log unlimited; expect_rc 0
  [ ! -e other.txt ] || bad "clean: other.txt was not deleted"
  local spelling i=0 before
  for spelling in job.log ./job.log soft.log; do
    i=$((i + 1)); enter "kept$i"
    ln -s job.log soft.log
    printf '%s\n' "DELETE_FILE FILE = '$spelling'" "DELETE_FILE FILE = 'other.txt'" > job.top; echo x > other.txt
    before=$(sums job.top)
    run_velk_log unlimited; expect_rc 0
    expect_line job.log "^delete__869W> .* $spelling\$"
    [ "$(grep -c '878E> ' job.log)" = 0 ] || bad "$spelling: the deletion was refused as an error"
    expect_line job.log 'Total CPU time'  # the closing lines of a normal end
    [ ! -e other.txt ] || bad "$spelling: the run did not go on after the warning"
    [ "$(sums job.top)" = "$before" ] || bad "$spelling: job.top changed"
    no_temporaries
  done
}

case_grevo_log_cut_off() {
  name=grevo_log_cut_off
  enter clean; printf '%s\n' "READ_TABLE FILE = 'bar_points.dat'" > job.top; cp "$tests/plot/bar_points.dat" .
  run_grevo unlimited ignore; expect_rc 0
  enter limited; printf '%s\n' "READ_TABLE FILE = 'bar_points.dat'" > job.top; cp "$tests/plot/bar_points.dat" .
  echo 'earlier plot' > job.ps
  run_grevo 1 ignore; expect_rc 1
  expect_line stderr.txt 'E> The log cannot be written.*job\.log.*File too large'
  [ -f job.log ] && [ "$(stat -c %s job.log)" = 1024 ] || bad "the log was not kept as far as it was written"
  [ "$(cat job.ps)" = 'earlier plot' ] || bad "the earlier job.ps changed"
  no_temporaries
}

# --- A size limit with its signal left to the program: the write fails and
# is reported, the run is not ended by the signal.
case_size_limit_signal() {
  name=size_limit_signal
  alignment_job out.ali
  enter velk; cp "$work/$name.top" job.top; make_alignment big.ali 3000
  run_velk 4 default; expect_rc 1
  expect_line log.txt '^close___876E> .*out\.ali.*File too large'
  expect_line log.txt '^Closing time'
  [ ! -e out.ali ] || bad "the half-written out.ali stayed"
  no_temporaries
  enter grevo
  # Enough points for a plot larger than the limit, whose log fits it.
  { echo "READ_TABLE FILE = 'points.dat'"
    echo "WORLD"
    echo "AXES2D"
    echo "PLOT_XY"; } > job.top
  seq 1 4000 | awk '{ print $1, $1 % 97 }' > points.dat
  run_grevo 24 default; expect_rc 1
  expect_line job.log 'E> The file could not be written whole.*job\.ps.*File too large'
  [ ! -e job.ps ] || bad "the half-written job.ps stayed"
  no_temporaries
}

# --- grevo's output never takes the place of its script or of an input.
case_grevo_output_over_input() {
  name=grevo_output_over_input
  enter clean
  printf '%s\n' "#EPSF .eps" "READ_TABLE FILE = 'job.dat'" > job.top; cp "$tests/plot/bar_points.dat" job.dat
  run_grevo unlimited ignore; expect_rc 0; expect_line job.eps '^%%EOF'
  local before
  enter script
  printf '%s\n' "#EPSF .top" "READ_TABLE FILE = 'job.dat'" > job.top; cp "$tests/plot/bar_points.dat" job.dat
  before=$(sums job.top job.dat)
  run_grevo unlimited ignore; expect_rc 1
  expect_line job.log 'E> The output file would be written over an input of this run.* job\.top$'
  [ "$(sums job.top job.dat)" = "$before" ] || bad "script: an input changed"
  no_temporaries
  enter table
  printf '%s\n' "#EPSF .dat" "READ_TABLE FILE = 'job.dat'" > job.top; cp "$tests/plot/bar_points.dat" job.dat
  before=$(sums job.top job.dat)
  run_grevo unlimited ignore; expect_rc 1
  expect_line job.log 'E> The file is open for writing on another unit'
  expect_line job.log '\(writing unit, file\):.* job\.dat$'
  expect_line job.log '^closeps_W> the run stopped on an error: the output job\.dat is not written$'
  [ "$(sums job.top job.dat)" = "$before" ] || bad "table: an input changed"
  no_temporaries
}

# --- A PostScript file of a run that stopped on an error is left without
# its trailer, and the log says that it is incomplete.
case_grevo_error_stop() {
  name=grevo_error_stop
  enter clean
  printf '%s\n' "READ_TABLE FILE = 'bar_points.dat'" > job.top; cp "$tests/plot/bar_points.dat" .
  run_grevo unlimited ignore; expect_rc 0; expect_line job.ps '^%%EOF'
  ! grep -q 'incomplete' job.log || bad "clean: the log calls the output incomplete"
  enter stopped
  printf '%s\n' "READ_TABLE FILE = 'missing.dat'" > job.top
  run_grevo unlimited ignore; expect_rc 1
  expect_line job.log '^closeps_W> the run stopped on an error: the output job\.ps is incomplete'
  expect_line job.ps '^%!PS-Adobe'
  ! grep -q '^%%EOF' job.ps || bad "the incomplete job.ps has its end"
  no_temporaries
}

# --- A code list that cannot be written stops the database writer: with
# the stop raised the run goes on, but the database is not written after
# its list failed.
case_sequence_list_cut_off() {
  name=sequence_list_cut_off
  printf '%s\n' "SET STOP_ON_ERROR = 2" \
    "READ_SEQUENCE_DB SEQ_DATABASE_FILE = 'db.fasta', SEQ_DATABASE_FORMAT = 'FASTA', CHAINS_LIST = 'all'" \
    "WRITE_SEQUENCE_DB SEQ_DATABASE_FILE = 'out.fasta', SEQ_DATABASE_FORMAT = 'FASTA', CHAINS_LIST = 'list.txt'" \
    > "$work/$name.top"
  enter clean; cp "$work/$name.top" job.top; cp "$tests/scripts/planted_family.fasta" db.fasta
  run_velk unlimited ignore; expect_rc 0
  [ -s list.txt ] && [ -s out.fasta ] || bad "clean: list.txt or out.fasta not written"
  enter limited; cp "$work/$name.top" job.top; cp "$tests/scripts/planted_family.fasta" db.fasta
  local before; before=$(sums db.fasta)
  run_velk 1 ignore
  expect_line log.txt '^close___876E> .*list\.txt.*File too large'
  ! grep -Eq 'Opening unit .*out\.fasta' log.txt || bad "the database was written after its list failed"
  [ ! -e out.fasta ] && [ ! -e list.txt ] || bad "an output was left behind"
  [ "$(sums db.fasta)" = "$before" ] || bad "the input db.fasta changed"
  no_temporaries
}

for c in rewrite_alignment rewrite_model output_through_link log_cut_off delete_log grevo_log_cut_off \
         size_limit_signal grevo_output_over_input grevo_error_stop sequence_list_cut_off; do
  count=$((count + 1))
  "case_$c"
done
echo "$count cases run"
exit $fail

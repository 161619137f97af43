#!/usr/bin/env bash
# What a failed or refused output leaves on disk.  Each case runs a job
# twice in fresh directories: a clean variant that must end with status 0,
# and a failing one (a file-size limit set by ulimit -f in the job's shell,
# a name linked to /dev/full, an output named after an input, or a value
# that the file cannot carry) that must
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

. "$(dirname "$0")/outputs_common.sh"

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
  expect_line job.log 'E> The output file would be written over an input of this run'
  expect_line job.log '\(unit, file\): +[0-9]+ +job\.top$'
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

# --- Values beyond what a file carries.  Each row is one job on one input
# file (in.*) that writes out.dat: with sound values it ends with status 0
# and out.dat holds lines that match the EREs given (joined by " ||| "),
# without asterisks; with values beyond a field or beyond single precision
# it ends with status 1 and log lines that match them, and the earlier
# out.dat, the input and the script stay byte for byte.
# value_row <program> <variant> <status> <EREs> <input> <input text> <script line>...
value_row() {
  local prog=$1 v=$2 want=$3 re=$4 input=$5 text=$6 before
  shift 6
  enter "$v"; printf '%s\n' "$@" > job.top; printf '%b\n' "$text" > "$input"
  echo 'earlier output' > out.dat
  before=$(sums out.dat job.top "$input")
  if [ "$prog" = velk ]; then run_velk unlimited ignore; else run_grevo unlimited ignore; fi
  expect_rc "$want"
  local file=out.dat part
  [ "$want" = 0 ] || file=$([ "$prog" = velk ] && echo log.txt || echo job.log)
  while read -r part; do expect_line "$file" "$part"; done < <(printf '%s\n' "${re// ||| /$'\n'}")
  if [ "$want" = 0 ]; then
    # (A CHARMM card file's title lines start with one.)
    ! grep -v '^\*' out.dat | grep -q '\*' || bad "$v: out.dat holds asterisks"
  else
    [ "$(sums out.dat job.top "$input")" = "$before" ] || bad "$v: out.dat, the input or the script changed"
  fi
  no_temporaries
}

# A CHARMM card file of one atom at x (a text of ten columns) with charge w.
charmm_atom() { printf '*\n    1\n    1    1 ALA  CA  %10s   2.00000   3.00000  1SG 1   %10s' "$1" "$2"; }
# A PDB atom record whose coordinate columns hold the text given.
pdb_atom() { printf 'ATOM      1  CA  ALA     1    %s' "$1"; }

case_values_beyond_fields() {
  name=values_beyond_fields
  # The model read from a CHARMM card file, written as UHBD, read back and
  # written as a CHARMM card file: -1000.0 goes through both.
  local model=("READ_MODEL FILE = 'in.crd', MODEL_FORMAT = 'CHARMM'"
               "WRITE_MODEL FILE = 'out.dat', MODEL_FORMAT = 'UHBD'"
               "READ_MODEL FILE = 'out.dat', MODEL_FORMAT = 'UHBD'"
               "WRITE_MODEL FILE = 'out.dat', MODEL_FORMAT = 'CHARMM'")
  value_row velk model_clean 0 '^    1    1 ALA  CA  -1000\.0000   2\.00000   3\.00000' \
    in.crd "$(charmm_atom -1000.0 0.0)" "${model[@]}"
  local named='^ +not written \(atom or line, value, file\): +1'
  value_row velk model_uhbd 1 "^wruhbd__830E> A value cannot be written ||| $named 1\.234568E\+08 out\.dat\$" \
    in.crd "$(charmm_atom 123456789. 0.0)" "${model[@]}"
  value_row velk model_charmm 1 "^wrchrm__830E> ||| $named 1E\+09 out\.dat\$" \
    in.crd "$(charmm_atom -1000.0 1.0E+09)" "${model[0]}" "WRITE_MODEL FILE = 'out.dat', MODEL_FORMAT = 'CHARMM'"
  # grevo's molecule and array writers: a value of five digits before the
  # point is written with fewer decimals and read back; an array value that
  # fills ten columns (-100.00000) keeps a blank before it, apart from the
  # index or value before it.
  local molecule=("READ_MOLECULE FILE = 'in.pdb'" "WRITE_MOLECULE FILE = 'mid.pdb'"
                  "READ_MOLECULE FILE = 'mid.pdb'" "WRITE_MOLECULE FILE = 'out.dat'")
  value_row grevo molecule_clean 0 '^ATOM      1  CA  ALA     1    12345\.00   2\.000   3\.000$' \
    in.pdb "$(pdb_atom '12345.00   2.000   3.000')" "${molecule[@]}"
  value_row grevo molecule_refused 1 '^writbrk__E> .*\(atom, value, file\): 1 1E\+08 out\.dat$' \
    in.xyz '100000000 2 3' "READ_MOLECULE FILE = 'in.xyz', MOLECULE_FORMAT = 'xyz'" "WRITE_MOLECULE FILE = 'out.dat'"
  local array=("READ_ARRAY FILE = 'in.dat', ARRAY_INDEX_LINES = ON"
               "WRITE_ARRAY FILE = 'mid.mat', ARRAY_INDEX_LINES = OFF, ARRAY_ORDER = 'XY'"
               "READ_ARRAY FILE = 'mid.mat', ARRAY_ORDER = 'XY'"
               "WRITE_ARRAY FILE = 'out.dat', ARRAY_INDEX_LINES = ON")
  value_row grevo array_clean 0 '^      1      1 10000\.000$ ||| ^      1      2 -1000\.000$ ||| ^      1      3 -100\.0000$' \
    in.dat '1 1 10000.0\n1 2 -1000.0\n1 3 -100.0' "${array[@]}"
  value_row grevo array_refused 1 '^act70___E> .*\(i, j, value, file\): 1 2 -1E\+09 out\.dat$' \
    in.dat '1 1 10000.0\n1 2 -1e9' "${array[@]:0:1}" "WRITE_ARRAY FILE = 'out.dat', ARRAY_INDEX_LINES = OFF"
}

# grevo's readers take no blank coordinate and no number beyond single
# precision: each refuses the value as the table reader does, before
# anything is written.
case_grevo_unreadable_values() {
  name=grevo_unreadable_values
  local pdb=("READ_MOLECULE FILE = 'in.pdb'" "WRITE_MOLECULE FILE = 'out.dat'")
  local xyz=("READ_MOLECULE FILE = 'in.xyz', MOLECULE_FORMAT = 'xyz'" "WRITE_MOLECULE FILE = 'out.dat'")
  local lines=("READ_ARRAY FILE = 'in.dat', ARRAY_INDEX_LINES = ON" "WRITE_ARRAY FILE = 'out.dat'")
  local matrix=("READ_ARRAY FILE = 'in.dat', ARRAY_INDEX_LINES = OFF, ARRAY_ORDER = 'XY'" "WRITE_ARRAY FILE = 'out.dat'")
  local table=("READ_TABLE FILE = 'in.dat'" "WRITE_TABLE FILE = 'out.dat', NO_XY_SCOLUMNS = 1 0, XY_SCOLUMNS = 2")
  value_row grevo pdb_clean 0 '^ATOM      1  CA  ALA     1      11\.000   0\.000   0\.000$' \
    in.pdb "$(pdb_atom '  11.000   0.000   0.000')" "${pdb[@]}"
  value_row grevo pdb_cut 1 '^readbrk__E> not a coordinate in line 1 of .*in\.pdb: ATOM .* 11\.000$' \
    in.pdb "$(pdb_atom '  11.000')" "${pdb[@]}"
  value_row grevo pdb_beyond 1 '^readbrk__E> not a coordinate in line 1 of .*in\.pdb: ' \
    in.pdb "$(pdb_atom ' 1.0E+39   0.000   0.000')" "${pdb[@]}"
  value_row grevo xyz_clean 0 '^ATOM      1 CA   GLY     1       1\.000   2\.000   3\.000$' in.xyz '1 2 3' "${xyz[@]}"
  value_row grevo xyz_beyond 1 '^rdxyz____E> not a coordinate in .*in\.xyz: 1e39$' in.xyz '1e39 2 3' "${xyz[@]}"
  value_row grevo lines_clean 0 '^      1      1   5\.00000$' in.dat '1 1 5.0' "${lines[@]}"
  value_row grevo lines_beyond 1 '^act36___E> index line does not read as i j and value 1: line 1: 1 1 1e39$' \
    in.dat '1 1 1e39' "${lines[@]}"
  value_row grevo lines_far_beyond 1 '^act36___E> index line does not read as i j and value 1: line 1: 1 1 1e308$' \
    in.dat '1 1 1e308' "${lines[@]}"
  value_row grevo matrix_clean 0 '^   5\.00000$' in.dat '1 1\n5.0' "${matrix[@]}"
  value_row grevo matrix_beyond 1 '^act36___E> not a number in row 1: 1e39$' in.dat '1 1\n1e39' "${matrix[@]}"
  # The table reader, whose refusal the others follow.
  value_row grevo table_clean 0 '^ +5\.000 *$' in.dat '1 5.0' "${table[@]}"
  value_row grevo table_beyond 1 '^act33___E> not a real: 1e39' in.dat '1 1e39' "${table[@]}"
}

for c in rewrite_alignment rewrite_model output_through_link log_cut_off delete_log grevo_log_cut_off \
         size_limit_signal grevo_output_over_input grevo_error_stop sequence_list_cut_off values_beyond_fields \
         grevo_unreadable_values; do
  count=$((count + 1))
  "case_$c"
done
echo "$count cases run"
exit $fail

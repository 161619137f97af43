#!/bin/bash
# Scripts that once never ended, and how each ends now: loops after a
# re-read of top.ini, steps that do not move the loop variable, and numbers
# that an integer cannot hold.  Each case is a script and the directives of
# its .expect file (see ../scripts/run_script_test.sh), run through the
# built program with a time limit, so a script that loops for ever fails.
#
# usage: loop_ends.sh <velk7v7> <libraries file>
set -u
prog=$1 libs=$2
runner=$(dirname "$(realpath "$0")")/../scripts/run_script_test.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | script lines, ";" between them | expect lines, ";" between them
cases=(
"read_top_then_loop|DEFINE_INTEGER VARIABLES = I;READ_TOP;DO I = 1, 3, 1;SET OUTPUT_VALUES = 'pass';END_DO|exit: 0;log-count: 3 OUTPUT_VALUES = 'pass'"
"read_top_in_loop|DEFINE_INTEGER VARIABLES = I;DO I = 1, 3, 1;READ_TOP;SET OUTPUT_VALUES = 'pass';END_DO|exit: 0;log-count: 3 OUTPUT_VALUES = 'pass'"
"zero_step|DEFINE_INTEGER VARIABLES = I;DO I = 1, 1, 0;SET OUTPUT_VALUES = 'body';END_DO|exit: 1;log: ^act9____890E>;nolog: OUTPUT_VALUES = 'body'"
"zero_step_empty_loop|DEFINE_INTEGER VARIABLES = I;DO I = 1, 5, 0;SET OUTPUT_VALUES = 'body';END_DO|exit: 0;nolog: 890E>;nolog: OUTPUT_VALUES = 'body'"
"zero_step_set_by_body|DEFINE_INTEGER VARIABLES = I N;SET N = -1;DO I = 5, 1, N;SET OUTPUT_VALUES = 'body';SET N = 0;END_DO|exit: 1;log: ^act8____890E>;log-count: 1 OUTPUT_VALUES = 'body'"
"zero_step_error_passed|SET STOP_ON_ERROR = 99;DEFINE_INTEGER VARIABLES = I;DO I = 1, 1, 0;SET OUTPUT_VALUES = 'body';END_DO;SET OUTPUT_VALUES = 'after'|exit: 0;log: ^act9____890E>;nolog: OUTPUT_VALUES = 'body';log: OUTPUT_VALUES = 'after'"
"step_lost_real|DEFINE_REAL VARIABLES = X;DO X = 1, 2, 1E-10;END_DO|exit: 1;log: ^act9____890E>"
"step_lost_integer|DEFINE_INTEGER VARIABLES = I;DO I = 16777216, 16777220, 1;END_DO|exit: 1;log: ^act9____890E>"
"start_int_max|DEFINE_INTEGER VARIABLES = I;DO I = 2147483647, 3, 1;END_DO|exit: 1;log: ^doenddo_891E>;nolog: ^TOP_________>"
"start_huge|DEFINE_INTEGER VARIABLES = I;DO I = 1e30, 3, 1;END_DO|exit: 1;log: ^doenddo_891E>;nolog: ^TOP_________>"
"variable_leaves_range|DEFINE_INTEGER VARIABLES = I;DO I = 1, 3E9, 1000000000;SET OUTPUT_VALUES = 'pass';END_DO|exit: 1;log-count: 3 OUTPUT_VALUES = 'pass';log: ^act8____891E>"
"real_loop_huge|DEFINE_REAL VARIABLES = X;DO X = 4294967296, 17179869184, 4294967296;SET OUTPUT_VALUES = 'pass';END_DO|exit: 0;log-count: 4 OUTPUT_VALUES = 'pass';nolog: E>"
"set_integer_huge|SET ID1 = 3e9|exit: 1;log: ^assgn___891E>;log: ^compile_563E>;nolog: ^TOP_________>"
"set_integer_huge_negative|SET ID1 = 5 -3e9|exit: 1;log: ^assgn___891E>;nolog: ^TOP_________>"
)

fail=0
for c in "${cases[@]}"; do
  IFS='|' read -r name script expect <<< "$c"
  tr ';' '\n' <<< "$script" > "$work/$name.top"
  tr ';' '\n' <<< "$expect" > "$work/$name.expect"
  if ! out=$(timeout 60 bash "$runner" "$prog" "$libs" "$work/$name.top" "$work/$name.expect" 2>&1); then
    echo "case $name:"
    echo "$out" | head -40
    fail=1
  fi
done
exit $fail

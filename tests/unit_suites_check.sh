#!/usr/bin/env bash
# Every test suite of the unit-test program is among the suites named on
# the command line (those the sanitizer build runs one process each), so
# that no suite is left out of the run.
# usage: unit_suites_check.sh <unit_tests> <suite>...
set -u
prog=$1
shift
known=" $* "
fail=0
# Suite lines of --gtest_list_tests: "Suite.", "Prefix/Suite." (parameterised)
# or "Suite/0.  # TypeParam = ..." (typed).
while read -r suite; do
  if [[ "$known" != *" $suite "* ]]; then
    echo "suite $suite is not run"; fail=1
  fi
done < <("$prog" --gtest_list_tests | grep -E '^[A-Za-z0-9_/]+\.( |$)' | sed -E 's/\..*$//; s#/[0-9]+$##; s#^[^/]+/##' | sort -u)
[ $fail -eq 0 ] && echo "every suite is run"
exit $fail

#!/usr/bin/env bash
# Every routine an example script calls is defined in that script: a CALL
# of a routine the script lacks stops the job with message 551 only when
# the call is reached, which for the modelling examples' later starts and
# repair trials is only on hard targets.  Checks direct calls and those in
# the THEN and ELSE of IF.
# usage: routines_defined.sh <example.top> ...
fail=0
for top in "$@"; do
  defined=$(grep -oE "^ *SUBROUTINE ROUTINE = '[A-Z0-9_]+'" "$top" | grep -oE "'[A-Z0-9_]+'" | tr -d "'" | sort -u)
  called=$( { grep -oE "CALL ROUTINE = '[A-Z0-9_]+'" "$top" | grep -oE "'[A-Z0-9_]+'" | tr -d "'";
              grep -oE "'CALL ROUTINE = [A-Z0-9_]+'" "$top" | grep -oE "= [A-Z0-9_]+" | cut -c3-; } | sort -u)
  missing=$(comm -23 <(echo "$called") <(echo "$defined"))
  if [ -n "$missing" ]; then
    echo "FAIL $(basename "$top"): called but not defined: $(echo $missing)"; fail=1
  else
    echo "ok $(basename "$top"): $(echo "$called" | grep -c .) routines called, all defined"
  fi
done
exit $fail

#!/usr/bin/env bash
# Every routine an example script calls is defined in that script or in a
# file it includes from the library directory ('${LIB}name', looked up in
# lib/ beside examples/): a CALL of a routine the script lacks stops the
# job with message 551 only when the call is reached, which for the
# modelling protocol's later starts and repair trials is only on hard
# targets.  Checks direct calls and those in the THEN and ELSE of IF.  A
# script with its includes defines at most 40 routines, so that a user
# adapting a job has room for routines of their own under the language's
# limit of 70.
# usage: routines_defined.sh <example.top> ...
fail=0
for top in "$@"; do
  lib=$(cd "$(dirname "$top")/../lib" 2>/dev/null && pwd)
  files=("$top")
  while read -r inc; do
    if [ -f "$lib/$inc" ]; then files+=("$lib/$inc"); else
      echo "FAIL $(basename "$top"): includes \${LIB}$inc, not in lib/"; fail=1
    fi
  done < <(grep -oE "^ *INCLUDE INCLUDE_FILE = '\\$\{LIB\}[^']+'" "$top" | sed -E "s/.*\\$\{LIB\}([^']+)'/\1/")
  defined=$(cat "${files[@]}" | grep -oE "^ *SUBROUTINE ROUTINE = '[A-Z0-9_]+'" | grep -oE "'[A-Z0-9_]+'" | tr -d "'" | sort -u)
  called=$( { cat "${files[@]}" | grep -oE "CALL ROUTINE = '[A-Z0-9_]+'" | grep -oE "'[A-Z0-9_]+'" | tr -d "'";
              cat "${files[@]}" | grep -oE "'CALL ROUTINE = [A-Z0-9_]+'" | grep -oE "= [A-Z0-9_]+" | cut -c3-; } | sort -u)
  missing=$(comm -23 <(echo "$called") <(echo "$defined"))
  count=$(echo "$defined" | grep -c .)
  if [ -n "$missing" ]; then
    echo "FAIL $(basename "$top"): called but not defined: $(echo $missing)"; fail=1
  elif [ "$count" -gt 40 ]; then
    echo "FAIL $(basename "$top"): $count routines defined with its includes, more than 40"; fail=1
  else
    echo "ok $(basename "$top"): $(echo "$called" | grep -c .) routines called, all defined ($count with its includes)"
  fi
done
exit $fail

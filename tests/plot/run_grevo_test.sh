#!/bin/bash
# Runs one grevo script test: the script in a fresh temporary directory
# through the built plotting program with the libraries of the source tree,
# then checks the exit status, the log, the files written, and renders every
# PostScript or EPS file named by a "ps:" directive with Ghostscript (when
# installed): exit 0 and nothing on standard error; for an EPS file the
# extents that gs's bbox device finds lie inside the declared box.
#
# usage: run_grevo_test.sh <grevo> <library dir> <case.top> <case.expect>
#                          [<velk7v7> <libraries file>]
#
# Directives of the .expect file (one per line; "#" lines are comments):
#   args: WORDS       command-line arguments (default: the script's name)
#   copy-as: NAME     copy the script into the directory under this name
#   include: FILE     copy FILE (next to the script) into the directory too
#   packed: FILE ||| NAME  gzip FILE (next to the script) into NAME
#   nolib             run with LIB_GREVO unset
#   velk: SCRIPT      first run SCRIPT (next to the case) through velk7v7 in
#                     the directory; it must end with status 0
#   exit: N           expected exit status
#   logfile: NAME     file whose lines are checked (default: <job>.log)
#   log: ERE / nolog: ERE / log-count: N ERE
#   file: NAME / nofile: NAME
#   line: NAME ||| ERE   some line of file NAME matches
#   noline: NAME ||| ERE no line of file NAME matches
#   line-count: NAME ||| N ||| ERE  exactly N lines of file NAME match
#   ps: NAME          NAME renders (PostScript)
#   eps: NAME         NAME renders as EPS and stays inside its box
#   pages: NAME N     Ghostscript renders N pages of NAME (when installed)
#   ink: NAME P [W H] the first page of NAME, rendered to a greyscale PNG,
#                     has at least P per cent of its pixels inked, and the
#                     inked area spans at least W per cent of the width and
#                     H per cent of the height (an EPS file: of its box)
set -u
here=$(dirname "$(realpath "$0")")
prog=$(realpath "$1") lib=$(realpath "$2") script=$(realpath "$3") expect=$(realpath "$4")
velk=${5:+$(realpath "$5")} libs=${6:+$(realpath "$6")}
[ -f "$expect" ] || { echo "FAIL: no file $expect"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

name=$(basename "$script") args=() have_args=0 logfile= nolib=0 velk_scripts=()
while IFS= read -r line; do
  case $line in
    copy-as:*) name=$(echo "${line#copy-as:}" | xargs) ;;
    include:*) f=$(echo "${line#include:}" | xargs); mkdir -p "$work/$(dirname "$f")"
               cp "$(dirname "$script")/$f" "$work/$f" ;;
    args:*) have_args=1; read -r -a args <<< "${line#args:}" ;;
    packed:*) spec=${line#packed: }; f=${spec%% ||| *}; to=${spec#* ||| }
              gzip -c "$(dirname "$script")/$f" > "$work/$to" ;;
    nolib) nolib=1 ;;
    velk:*) f=$(echo "${line#velk:}" | xargs); cp "$(dirname "$script")/$f" "$work/$f"; velk_scripts+=("$f") ;;
    logfile:*) logfile=$(echo "${line#logfile:}" | xargs) ;;
  esac
done < "$expect"
mkdir -p "$work/$(dirname "$name")"
cp "$script" "$work/$name"
[ $have_args = 1 ] || args=("$name")

cd "$work"
# Files made by the main program for the plot.  The libraries file names
# its files relative to ${VELK_LIB}.
for f in "${velk_scripts[@]}"; do
  [ -n "$velk" ] || { echo "FAIL: $f needs velk7v7, which was not given"; exit 1; }
  LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") "$velk" "$f" > velk.out 2>&1
  vs=$?
  if [ $vs != 0 ]; then
    echo "FAIL: velk7v7 $f ends with status $vs"; tail -20 "${f%.top}.log" velk.out 2>/dev/null; exit 1
  fi
done
if [ $nolib = 1 ]; then
  env -u LIB_GREVO "$prog" "${args[@]}" > stdout.txt 2> stderr.txt
else
  LIB_GREVO=$lib "$prog" "${args[@]}" > stdout.txt 2> stderr.txt
fi
status=$?
if [ -z "$logfile" ]; then
  job=${args[0]:-grevo}
  logfile=${job%.top}.log
fi

fail=0
bad() { echo "FAIL: $*"; fail=1; }
render() {  # file, eps flag
  command -v gs >/dev/null 2>&1 || { echo "SKIP rendering $1: no gs"; return; }
  local opts=(-dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=nullpage)
  [ "$2" = 1 ] && opts+=(-dEPSCrop)
  if ! gs "${opts[@]}" "$1" > gs.out 2> gs.err; then bad "gs fails on $1: $(head -c 400 gs.err gs.out)"; return; fi
  [ -s gs.err ] && bad "gs writes to standard error on $1: $(head -c 400 gs.err)"
  [ "$2" = 1 ] || return
  # Extents drawn against the declared box, in page points.
  read -r bx0 by0 bx1 by1 < <(grep -m1 '^%%BoundingBox: *[0-9-]' "$1" | sed 's/^%%BoundingBox://')
  [ -n "${by1:-}" ] || { bad "$1 declares no numeric box"; return; }
  gs -dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=bbox "$1" 2> bbox.txt > /dev/null
  read -r x0 y0 x1 y1 < <(grep -m1 '^%%BoundingBox:' bbox.txt | sed 's/^%%BoundingBox://')
  [ -n "${y1:-}" ] || return
  # gs reports 0 0 0 0 for a file that marks nothing.
  [ "$x0 $y0 $x1 $y1" = "0 0 0 0" ] && return
  if [ "$x0" -lt $((bx0 - 1)) ] || [ "$y0" -lt $((by0 - 1)) ] || [ "$x1" -gt $((bx1 + 1)) ] || [ "$y1" -gt $((by1 + 1)) ]; then
    bad "drawing of $1 ($x0 $y0 $x1 $y1) outside its box ($bx0 $by0 $bx1 $by1)"
  fi
}
# ink FILE P W H: the inked share and span of FILE's first page.
ink() {
  command -v gs >/dev/null 2>&1 || { echo "SKIP inked area of $1: no gs"; return; }
  local opts=(-dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=pnggray -r36 -dFirstPage=1 -dLastPage=1)
  grep -q '^%!PS-Adobe-3.0 EPSF' "$1" && opts+=(-dEPSCrop)
  gs "${opts[@]}" -sOutputFile=ink.png "$1" > /dev/null 2>&1 || { bad "gs cannot render $1 to PNG"; return; }
  local p x0 y0 x1 y1 w h
  local py=/usr/bin/python3
  [ -x "$py" ] || py=python3
  read -r _ p x0 y0 x1 y1 w h < <("$py" "$here/png_ink.py" ink.png)
  [ -n "${h:-}" ] || { bad "no inked area measured for $1"; return; }
  echo "inked $1: $p % of $w x $h pixels, box $x0 $y0 $x1 $y1"
  awk -v p="$p" -v m="$2" 'BEGIN { exit !(p >= m) }' || bad "$1 has $p % of its pixels inked, expected at least $2"
  [ -n "${3:-}" ] || return
  awk -v s=$((x1 - x0 + 1)) -v n="$w" -v m="$3" 'BEGIN { exit !(100 * s >= m * n) }' ||
    bad "the drawing of $1 spans $((x1 - x0 + 1)) of $w pixels across, expected at least $3 %"
  awk -v s=$((y1 - y0 + 1)) -v n="$h" -v m="$4" 'BEGIN { exit !(100 * s >= m * n) }' ||
    bad "the drawing of $1 spans $((y1 - y0 + 1)) of $h pixels down, expected at least $4 %"
}
# want FILE ERE: some line of FILE matches; shun FILE ERE: none does.
want() { grep -Eq -- "$2" "$1" 2>/dev/null || bad "no line of $1 matches: $2"; }
shun() { ! grep -Eq -- "$2" "$1" 2>/dev/null || bad "a line of $1 matches: $2"; }
while IFS= read -r line; do
  key=${line%%:*} arg=${line#*: }
  case $key in
    exit) [ "$status" = "$arg" ] || bad "exit status $status, expected $arg" ;;
    log) want "$logfile" "$arg" ;;
    nolog) shun "$logfile" "$arg" ;;
    log-count) n=${arg%% *} re=${arg#* }
               got=$(grep -Ec -- "$re" "$logfile" 2>/dev/null)
               [ "$got" = "$n" ] || bad "$got lines of $logfile match (expected $n): $re" ;;
    file) [ -f "$arg" ] || bad "no file $arg" ;;
    nofile) [ ! -e "$arg" ] || bad "file $arg exists" ;;
    line) want "${arg%% ||| *}" "${arg#* ||| }" ;;
    noline) shun "${arg%% ||| *}" "${arg#* ||| }" ;;
    line-count) f=${arg%% ||| *} rest=${arg#* ||| }; n=${rest%% ||| *} re=${rest#* ||| }
                got=$(grep -Ec -- "$re" "$f" 2>/dev/null)
                [ "$got" = "$n" ] || bad "$got lines of $f match (expected $n): $re" ;;
    ps) if [ -f "$arg" ]; then render "$arg" 0; else bad "no file $arg to render"; fi ;;
    eps) if [ -f "$arg" ]; then render "$arg" 1; else bad "no file $arg to render"; fi ;;
    ink) read -r f p w h <<< "$arg"
         if [ -f "$f" ]; then ink "$f" "$p" "${w:-}" "${h:-}"; else bad "no file $f to render"; fi ;;
    pages) f=${arg% *} n=${arg##* }
           if ! command -v gs >/dev/null 2>&1; then echo "SKIP page count of $f: no gs"
           else got=$(gs -dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=bbox "$f" 2>&1 >/dev/null | grep -c '^%%BoundingBox:')
                [ "$got" = "$n" ] || bad "gs renders $got pages of $f, expected $n"; fi ;;
  esac
done < "$expect"
if [ $fail = 1 ]; then
  echo "--- exit status $status; log $logfile:"; cat "$logfile" 2>/dev/null | tail -40
  echo "--- stderr:"; tail -20 stderr.txt
  ls -la
fi
exit $fail

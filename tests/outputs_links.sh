#!/usr/bin/env bash
# Outputs through links and into other users' files, and the box of an EPS
# file whose header cannot be rewritten.  Each case runs a table of variants,
# each in a fresh directory, and checks the exit status, the log's message,
# every file that was there before (byte for byte where the run must not
# change it) and that no temporary file is left.
#
# Cases that make files of another user need root (the run itself then
# drops to nobody where it must be an ordinary user); without root they are
# skipped, and the script then exits 77 unless a case failed.
#
# usage: outputs_links.sh <velk7v7> <libraries file> <grevo> <grevo library
#        directory> <tests directory>
set -u
velk=$(realpath "$1") libs=$(realpath "$2") grevo=$(realpath "$3") glib=$(realpath "$4") tests=$(realpath "$5")
work=$(mktemp -d "${TMPDIR:-/tmp}/velk_links_XXXXXX")
# A case that mounts a small file system there unmounts it itself; the
# trap unmounts what a failed case left mounted.
trap 'for m in $(findmnt -rn -o TARGET | grep -F "$work/"); do umount "$m"; done 2>/dev/null
  chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 0755 "$work"
fail=0 ran=0 skipped=0 name=
# A user id that is neither this user nor the directory's owner: the other
# user of the cases.  The ordinary user a root run drops to.
other=12345 nobody=65534

bad() { echo "FAIL $name: $1"; fail=1; }
show() { for f in job.log log.txt stderr.txt; do [ -s "$f" ] && { echo "--- $f"; tail -12 "$f"; }; done; }
root() { [ "$(id -u)" = 0 ]; }

# A fresh directory for one variant of a case.
enter() {  # enter <variant>
  mkdir -p "$work/$name.$1" && cd "$work/$name.$1" || exit 1
}

# velk7v7 on job.top read from standard input, its log (standard output) in
# log.txt; as nobody when the first argument says so.
run_velk() {  # run_velk <self|nobody>
  local as=()
  [ "$1" = nobody ] && as=(setpriv --reuid=$nobody --regid=$nobody --clear-groups --)
  LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") timeout 120 "${as[@]}" "$velk" - < job.top > log.txt 2> stderr.txt
  rc=$?
}
# grevo on job.top (its log is job.log); as nobody under root, so that
# directory permissions hold.
run_grevo() {
  local as=()
  root && as=(setpriv --reuid=$nobody --regid=$nobody --clear-groups --)
  LIB_GREVO=$glib timeout 120 "${as[@]}" "$grevo" job < /dev/null > stdout.txt 2> stderr.txt
  rc=$?
}

. "$(dirname "$0")/outputs_common.sh"

# n lines of a text.
lines_of() { yes "$1" | head -n "$2"; }
# A two-entry alignment, and a script that writes an output named out.
make_alignment() {
  printf '%s\n' '>P1;one' 'sequence:one:::::::0.00:0.00' 'ACDEF*' \
    '>P1;two' 'sequence:two:::::::0.00:0.00' 'ACDEF*' > in.ali
}
# The writer: WRITE_ALIGNMENT (an opening that reads the file first, then
# writes), an OPEN with STATUS = 'REPLACE' or a plain OPEN (which reads
# first too), and one WRITE (or <lines> of them).
writer_job() {  # writer_job <alignment|replace|open> <output> [<lines>]
  local status=
  [ "$1" = replace ] && status=", STATUS = 'REPLACE'"
  if [ "$1" = alignment ]; then
    printf '%s\n' "READ_ALIGNMENT FILE = 'in.ali', ALIGN_CODES = 'all'" "WRITE_ALIGNMENT FILE = '$2'" > job.top
  else
    printf '%s\n' "OPEN IO_UNIT = 21, TEXT_FILE = '$2'$status" "SET OUTPUT_VALUES = 'written by the job'" \
      "DEFINE_INTEGER VARIABLES = ROUND" "DO ROUND = 1, ${3:-1}, 1" "WRITE IO_UNIT = 21" "END_DO" \
      "CLOSE IO_UNIT = 21" > job.top
  fi
}
# What the writer puts in its output.
written_line() { [ "$1" = alignment ] && echo '^>P1;two$' || echo 'written by the job'; }
# The opening of shared/out.ali refused (228), the run stopped, and the
# files given as they were (their sums before the run in <sums>).
expect_refused() {  # expect_refused <variant> <sums> <file>...
  local variant=$1 before=$2
  shift 2
  expect_rc 1
  expect_line log.txt '^openf5__228E> .*shared/out\.ali'
  [ "$(sums "$@")" = "$before" ] || bad "$variant: a file changed"
}

# --- A link in a sticky world-writable directory (as /tmp) is followed
# only when the user or the directory's owner owns it: another user's link
# must not get the file it points to replaced.  The link stays a link.
case_link_in_shared_dir() {
  name=link_in_shared_dir
  if ! root; then echo "SKIP $name: needs root to make another user's link"; skipped=$((skipped + 1)); return; fi
  local writer owner before
  for writer in alignment replace; do
    for owner in self dirowner other; do
      enter "$writer.$owner"; make_alignment; writer_job $writer shared/out.ali
      mkdir shared mine; chmod 1777 shared
      echo 'earlier contents' > mine/file.ali
      ln -s ../mine/file.ali shared/out.ali
      case $owner in
        dirowner) chown $other shared; chown -h $other shared/out.ali ;;
        other) chown -h $other shared/out.ali ;;
      esac
      before=$(sums mine/file.ali in.ali job.top)
      run_velk self
      [ -L shared/out.ali ] && [ "$(readlink shared/out.ali)" = ../mine/file.ali ] || bad "$writer.$owner: the link was replaced"
      if [ $owner = other ]; then
        expect_refused "$writer.$owner" "$before" mine/file.ali in.ali job.top
      else
        expect_rc 0
        expect_line mine/file.ali "$(written_line $writer)"
      fi
      no_temporaries
    done
  done
}

# --- A file the user may write but not replace (another user's, mode 0666,
# in a sticky directory) is written in place, its old bytes kept until the
# output is whole: the run ends with status 0, and the file keeps its
# owner and mode; the user's own file is replaced as usual; a file the
# user may not write is refused and kept (by the REPLACE opening: an
# opening that reads first takes such a file for reading only).
case_shared_file_in_sticky_dir() {
  name=shared_file_in_sticky_dir
  if ! root; then echo "SKIP $name: needs root to make another user's file"; skipped=$((skipped + 1)); return; fi
  local writer owner before
  for writer in alignment replace; do
    for owner in runner other readonly; do
      [ $writer.$owner = alignment.readonly ] && continue
      enter "$writer.$owner"; make_alignment; writer_job $writer shared/out.ali
      mkdir shared; chmod 1777 shared
      echo 'earlier contents' > shared/out.ali
      case $owner in
        runner) chown $nobody shared/out.ali; chmod 0666 shared/out.ali ;;
        other) chown $other shared/out.ali; chmod 0666 shared/out.ali ;;
        readonly) chown $other shared/out.ali; chmod 0644 shared/out.ali ;;
      esac
      before=$(sums shared/out.ali in.ali job.top)
      run_velk nobody
      if [ $owner = readonly ]; then
        expect_refused "$writer.$owner" "$before" shared/out.ali in.ali job.top
      elif [ $owner = other ]; then
        expect_rc 0; no_line log.txt 'E>'
        expect_line shared/out.ali "$(written_line $writer)"
        ! grep -q 'earlier contents' shared/out.ali || bad "$writer.$owner: the old contents stayed"
        [ "$(stat -c '%u %a' shared/out.ali)" = "$other 666" ] ||
          bad "$writer.$owner: owner and mode became $(stat -c '%u %a' shared/out.ali)"
      else
        expect_rc 0
        expect_line shared/out.ali "$(written_line $writer)"
        ! grep -q 'earlier contents' shared/out.ali || bad "$writer.$owner: the old contents stayed"
      fi
      no_temporaries
    done
  done
}

# --- A file in a directory that takes no new file (no permission for
# this user, or a file system without a free inode) cannot be written
# through a temporary file: it is written in place, after its old bytes
# are kept in a nameless file in TMPDIR or, where TMPDIR takes none, in
# memory; the run ends with status 0 and the file keeps its owner and
# mode.  Where the old bytes cannot be kept (the file cannot be read), or
# another unit has the file open to read it, the opening (REPLACE) or the
# first write (an opening that reads first) is refused with 886, which
# says why, and the file keeps every byte.  A name that did not exist and
# takes the last inode is written in place.  Clean: the directory takes
# new files.
case_no_new_file() {
  name=no_new_file
  if ! root; then echo "SKIP $name: needs root to mount a file system and drop to another user"; skipped=$((skipped + 1)); return; fi
  local writer place before as i why
  for writer in alignment replace open; do
    for place in clean closed_dir no_tmpdir no_inodes last_inode unreadable reader; do
      # An opening that reads first cannot open a file it may not read (228).
      [ $writer != replace ] && [ $place = unreadable ] && continue
      enter "$writer.$place"; make_alignment; writer_job $writer shared/out.ali
      [ $place = reader ] && sed -i "1i OPEN IO_UNIT = 22, TEXT_FILE = 'shared/out.ali'" job.top
      mkdir shared
      as=self
      case $place in
        clean) chown $nobody shared; as=nobody ;;
        closed_dir | no_tmpdir | unreadable | reader) as=nobody ;;
        no_inodes | last_inode)
          if ! mount -t tmpfs -o size=1m,nr_inodes=16 tmpfs shared 2> /dev/null; then
            echo "SKIP $name.$writer.$place: cannot mount a tmpfs"; skipped=$((skipped + 1)); continue
          fi ;;
      esac
      if [ $place != last_inode ]; then
        echo 'earlier contents' > shared/out.ali; chown $nobody shared/out.ali; chmod 0640 shared/out.ali
      fi
      [ $place = unreadable ] && chmod 0200 shared/out.ali
      if [ $place = no_inodes ] || [ $place = last_inode ]; then
        for ((i = 0; i < 64; i++)); do : 2> /dev/null > shared/fill$i || break; done
        [ $place = last_inode ] && rm shared/fill0
      fi
      before=$(sums in.ali job.top shared/out.ali 2> /dev/null)
      if [ $place = no_tmpdir ]; then TMPDIR=/nonexistent run_velk $as; else run_velk $as; fi
      case $place in
        unreadable | reader)
          why='its old bytes cannot be read to keep them \(Permission denied\)'
          [ $place = reader ] && why='unit 22 has it open, and written in place what that unit reads would change'
          expect_rc 1
          expect_line log.txt '^output__886E> The file is not written: what it holds could not be kept safe'
          expect_line log.txt "^ {14}.*: shared/out\\.ali no temporary file can be made beside it to hold the new contents \\(Permission denied\\), and $why\$"
          [ "$(sums in.ali job.top shared/out.ali)" = "$before" ] || bad "$writer.$place: a file changed" ;;
        *)
          expect_rc 0; no_line log.txt 'E>'
          expect_line shared/out.ali "$(written_line $writer)"
          ! grep -q 'earlier contents' shared/out.ali || bad "$writer.$place: the old contents stayed"
          if [ $place != last_inode ]; then
            [ "$(stat -c '%u %a' shared/out.ali)" = "$nobody 640" ] ||
              bad "$writer.$place: owner and mode became $(stat -c '%u %a' shared/out.ali)"
          fi ;;
      esac
      no_temporaries
      mountpoint -q shared && umount shared
    done
  done
}

# --- A file written in place (in a closed directory, or another user's in
# a sticky one) gets back every byte it held when the output fails: under
# a file-size limit (876), or when a signal ends the run while the file is
# being written (the run waits on a pipe).  Clean: the same job without
# the limit or the signal.
case_closed_dir_put_back() {
  name=closed_dir_put_back
  if ! root; then echo "SKIP $name: needs root to drop to another user"; skipped=$((skipped + 1)); return; fi
  local writer how pid place
  for place in closed sticky; do
    for writer in replace open; do
      for how in clean limit signal beyond; do
        enter "$place.$writer.$how"; writer_job $writer shared/out.ali $([ $how = beyond ] && echo 1500 || echo 60)
        [ $how = signal ] && sed -i "\$i OPEN IO_UNIT = 23, TEXT_FILE = 'wait.txt', STATUS = 'OLD'" job.top
        mkdir shared
        # beyond: an old file larger than the limit, which could not be put
        # back once written over.
        lines_of 'an earlier line of shared/out.ali' $([ $how = beyond ] && echo 3000 || echo 10) > shared/out.ali
        chown $nobody shared/out.ali
        if [ $place = sticky ]; then chmod 1777 shared; chown $other shared/out.ali; chmod 0666 shared/out.ali; fi
        keep shared/out.ali
        case $how in
          clean) run_velk nobody ;;
          limit | beyond)
            # 60 lines of 20 bytes against a limit of one block (1024 bytes),
            # or the new lines against 20 blocks, below the old file's
            # 3000 lines; the log goes through a pipe, out of the limit.
            timeout 120 bash -c 'ulimit -f "$0"; exec "$@"' $([ $how = beyond ] && echo 20 || echo 1) \
              env LIBS_LIB7v7="$libs" VELK_LIB="$(dirname "$libs")" \
              setpriv --reuid=$nobody --regid=$nobody --clear-groups -- "$velk" - < job.top 2> stderr.txt | cat > log.txt
            rc=${PIPESTATUS[0]} ;;
          signal)
            mkfifo wait.txt; chmod 0666 wait.txt
            LIBS_LIB7v7=$libs VELK_LIB=$(dirname "$libs") setpriv --reuid=$nobody --regid=$nobody --clear-groups -- \
              "$velk" - < job.top > log.txt 2> stderr.txt &
            pid=$!
            for ((i = 0; i < 1000; i++)); do grep -q 'wait\.txt' log.txt 2> /dev/null && break; sleep 0.01; done
            sleep 0.2
            kill -TERM $pid
            wait $pid 2> /dev/null; rc=$? ;;
        esac
        case $how in
          clean)
            expect_rc 0
            [ "$(grep -c 'written by the job' shared/out.ali)" = 60 ] || bad "$writer.$how: shared/out.ali not written" ;;
          limit)
            expect_rc 1
            expect_line log.txt '^close___876E> .*shared/out\.ali.*File too large'
            kept_as_were ;;
          signal)
            expect_rc 143
            expect_line log.txt '^signal_____E> The run was ended by SIGTERM: .*every file that existed is kept as it was$'
            kept_as_were ;;
          beyond)
            expect_rc 1
            expect_line log.txt '^output__886E> The file is not written: what it holds could not be kept safe'
            expect_line log.txt 'shared/out\.ali .*the file is larger than the file-size limit \(20480 bytes\)$'
            kept_as_were ;;
        esac
        no_temporaries
      done
    done
  done
}

# --- An EPS file always carries its box: in its trailer, and in its header
# when the file can be rewritten.  In a directory that takes no new file the
# plot (an existing file) is written in place, its old bytes kept until it
# is whole; the rewrite of its header, which reads the plot while it writes
# it, cannot be done in place: the header keeps "(atend)", and the log says
# why.
case_eps_box_in_trailer() {
  name=eps_box_in_trailer
  local variant before box='%%BoundingBox:   74 133 479 437' trailer
  for variant in clean fixed_dir; do
    enter $variant
    cp "$tests/plot/world_window.top" job.top; cp "$tests/plot/xy.dat" .
    before=$(sums job.top xy.dat)
    if [ $variant = fixed_dir ]; then : > job.eps; : > job.log; fi
    root && chown -R $nobody .
    [ $variant = fixed_dir ] && chmod 0555 .
    run_grevo
    chmod 0755 .
    if [ $variant = fixed_dir ]; then
      # The plot is written in place; only its header's box cannot be, and
      # that is a warning: the box stands in the trailer, the run goes on.
      expect_rc 0
      [ "$(sed -n 2p job.eps)" = '%%BoundingBox: (atend)' ] || bad "fixed_dir: the header's box is '$(sed -n 2p job.eps)'"
      expect_line job.log '^closeps_W> the bounding box of job\.eps could not be written in its header; it stands in its trailer \(Permission denied\)$'
      no_line job.log 'E>'
    else
      expect_rc 0
    fi
    trailer=$(sed -n '/^%%Trailer$/{n;p;}' job.eps)
    [ "$trailer" = "$box" ] || bad "$variant: the trailer's box is '$trailer'"
    [ "$(tail -1 job.eps)" = '%%EOF' ] || bad "$variant: job.eps does not end in %%EOF"
    if [ $variant = clean ]; then
      [ "$(sed -n 2p job.eps)" = "$box" ] || bad "clean: the header's box is '$(sed -n 2p job.eps)'"
      ! grep -q 'closeps_W>' job.log || bad "clean: the log warns about the box"
    fi
    [ "$(sums job.top xy.dat)" = "$before" ] || bad "$variant: an input changed"
    no_temporaries
    if command -v gs > /dev/null 2>&1; then
      gs -dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=pnggray -r72 -dEPSCrop -sOutputFile=job.png job.eps > gs.out 2>&1 ||
        bad "$variant: gs cannot render job.eps: $(head -c 300 gs.out)"
      # The box cropped to at 72 dpi: 405 x 304 pixels (PNG width and height).
      if [ $variant = clean ]; then
        [ "$(od -An -tu1 -j16 -N8 job.png | tr -s ' ')" = ' 0 0 1 149 0 0 1 48' ] ||
          bad "clean: gs -dEPSCrop does not crop to the box"
      fi
    else
      echo "SKIP rendering of $name: no gs"
    fi
  done
}

# --- A plot on a small disk: one with room for the plot but not for a
# second copy of it, or one without a free inode once the plot is made.
# The box cannot be put in the header, and that is a warning: the plot
# stays whole, with "(atend)" in its header and the box in its trailer,
# the run draws its next plot and ends with status 0.  Clean: the disk
# takes the copy.  The run goes on in the disk's directory as nobody, its
# own output streams outside it.
case_eps_box_small_disk() {
  name=eps_box_small_disk
  if ! root; then echo "SKIP $name: needs root to mount a file system"; skipped=$((skipped + 1)); return; fi
  local variant size=0 avail i box trailer
  for variant in clean no_room no_inode; do
    enter $variant
    seq 1 20000 | awk '{ print $1, ($1 * 7919) % 1000 }' > many.dat
    mkdir disk
    if ! mount -t tmpfs -o size=12m,nr_inodes=64,mode=1777 tmpfs disk 2> /dev/null; then
      echo "SKIP $name.$variant: cannot mount a tmpfs"; skipped=$((skipped + 1)); continue
    fi
    printf '%s\n' '#EPSF .eps' "READ_TABLE FILE = '../many.dat'" 'WORLD' 'PLOT_XY SYMBOL = 1, LINE_TYPE = 1' \
      "NEW_FILE FILE = '../second.eps'" 'LINE LINE_FROM = 0 0, LINE_TO = 1 1' > disk/job.top
    case $variant in
      no_room)  # room for the plot and half of it again
        avail=$(df --output=avail -B1 disk | tail -n 1)
        head -c $((avail - size - size / 2)) /dev/zero > disk/filler ;;
      no_inode)  # inodes for the log and the plot only
        for ((i = 0; i < 64; i++)); do : 2> /dev/null > disk/fill$i || break; done
        rm disk/fill0 disk/fill1 ;;
    esac
    chown $nobody . disk
    (cd disk && LIB_GREVO=$glib timeout 120 setpriv --reuid=$nobody --regid=$nobody --clear-groups -- \
      "$grevo" job < /dev/null > ../stdout.txt 2> ../stderr.txt)
    rc=$?
    cp disk/job.log job.log 2> /dev/null
    expect_rc 0
    [ "$(tail -n 1 disk/job.eps)" = '%%EOF' ] || bad "$variant: job.eps is not whole"
    trailer=$(sed -n '/^%%Trailer$/{n;p;}' disk/job.eps)
    [[ $trailer =~ ^%%BoundingBox:( +[0-9]+){4}$ ]] || bad "$variant: the trailer's box is '$trailer'"
    box=$(sed -n 2p disk/job.eps)
    if [ $variant = clean ]; then
      [ "$box" = "$trailer" ] || bad "clean: the header's box is '$box'"
      no_line job.log 'could not be written in its header'
      size=$(stat -c %s disk/job.eps)
    else
      [ "$box" = '%%BoundingBox: (atend)' ] || bad "$variant: the header's box line is '$box'"
      expect_line job.log '^closeps_W> the bounding box of job\.eps could not be written in its header; it stands in its trailer \((No space left on device)\)$'
      no_line job.log 'E>'
    fi
    # The next plot is drawn, and gets its box in its header.
    [ "$(sed -n 2p second.eps)" = "$(sed -n '/^%%Trailer$/{n;p;}' second.eps)" ] && [ "$(tail -n 1 second.eps)" = '%%EOF' ] ||
      bad "$variant: the next plot second.eps is not whole"
    (cd disk && no_temporaries)
    no_temporaries
    umount disk
  done
}

for c in link_in_shared_dir shared_file_in_sticky_dir no_new_file closed_dir_put_back eps_box_in_trailer eps_box_small_disk; do
  ran=$((ran + 1))
  "case_$c"
done
echo "$ran cases, $skipped skipped"
[ $fail = 0 ] && [ $skipped -gt 0 ] && exit 77
exit $fail

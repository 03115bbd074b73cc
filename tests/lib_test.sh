#!/usr/bin/env bash
# lib.sh's promise to every test script: whichever way a script ends, nothing it started
# runs on, and its work folder is removed when it passed and kept when it failed.
# lib_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

# A script that starts a child, a process of another session and one outside its tree,
# records their PIDs and its work folder, then ends as END says.
cat >"$work/script.sh" <<'SCRIPT'
. "$1/lib.sh"
spawn sleep 300
echo "$spawned" >>"$2.pids"
spawn setsid sleep 300
echo "$spawned" >>"$2.pids"
detach sleep 300
own "$spawned"
echo "$spawned" >>"$2.pids"
echo "$work" >"$2.work"
case $3 in
  pass) finish script ;;
  fail) fail "as asked"; finish script ;;
  error) exit 3 ;;
  *)
    echo ready >"$2.ready"
    spawn sleep 300
    ended "$spawned" 300
    ;;
esac
SCRIPT

# END|SIGNAL sent to the script (none: it ends itself)|how the runner sends it|the folder kept
table <<'CASES'
pass|||no
fail|||yes
error|||yes
wait|INT||yes
wait|TERM||yes
wait|INT|group|yes
wait|KILL|tree|yes
CASES
for row in "${rows[@]}"; do
  IFS='|' read -r end signal how kept <<<"$row"
  ran
  at="$work/$end-$signal-$how"
  # In a process group of its own, as a terminal's foreground job or a runner's test, and
  # taking Ctrl-C as they do (a job started with & ignores it).
  setsid env --default-signal=INT bash "$work/script.sh" "$here" "$at" "$end" >/dev/null 2>&1 &
  script=$!
  if [ -n "$signal" ]; then
    poll 10 test -e "$at.ready" || fail "$end: the script did not get going"
    case $how in
      group) kill -"$signal" -- -"$script" ;;
      tree) pkill -"$signal" -P "$script"; kill -"$signal" "$script" ;;
      *) kill -"$signal" "$script" ;;
    esac
  fi
  ended "$script" 20
  [ $? -ne 124 ] || fail "$end $signal $how: the script did not end"
  gone() { ! xargs -r ps -o pid= -p <"$at.pids" >/dev/null; }
  poll 15 gone || fail "$end $signal $how: still running: $(xargs -r ps -o pid=,args= -p <"$at.pids")"
  folder=$(cat "$at.work")
  if [ "$kept" = yes ]; then
    [ -d "$folder" ] || fail "$end $signal: the work folder of a failed run is gone"
    rm -rf "$folder"
  else
    [ ! -e "$folder" ] || fail "$end: the work folder of a passing run is kept"
  fi
done
all_ran "endings"
finish lib

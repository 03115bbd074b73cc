#!/usr/bin/env bash
# The window under valgrind memcheck through a search and a close: no memory
# errors, no definite or indirect leaks, and the search really ran.
# leak_check.sh TARNWICK_PROBE
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
cat "$here/data/description.txt" "$here/data/report.txt" >"$work/want"

valgrind --quiet --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect --error-exitcode=99 \
  "$1" search >"$work/memo" 2>"$work/valgrind"
rc=$?
[ $rc -eq 0 ] || { fail "valgrind: exit $rc"; cat "$work/valgrind"; }
cmp -s "$work/memo" "$work/want" || fail "the search did not leave the report in the memo"
finish leak_check

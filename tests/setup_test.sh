#!/usr/bin/env bash
# tools/setup without the rights to install: it names what is missing and fails,
# and with everything installed it does nothing at all.
# setup_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

# A PATH with no sudo and no apt-get, an ordinary user, and dpkg-query's answer chosen here.
mkdir -p "$work/bin"
for tool in sed tr dirname cat; do ln -s "$(command -v $tool)" "$work/bin/$tool"; done
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
printf '#!/bin/sh\n[ -n "$ALL_INSTALLED" ] && printf installed\nexit 0\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/id" "$work/bin/dpkg-query"

PATH="$work/bin" ALL_INSTALLED= "$BASH" "$here/../tools/setup" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -ne 0 ] || fail "missing packages without rights: exit 0"
grep -q 'missing: .*qt6-base-dev' "$work/err" || fail "the message does not name the packages: $(cat "$work/err")"
grep -q 'as root' "$work/err" || fail "the message does not say how to install them"

PATH="$work/bin" ALL_INSTALLED=1 "$BASH" "$here/../tools/setup" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || fail "all installed: exit $rc"
[ -s "$work/out" ] || [ -s "$work/err" ] && fail "all installed: it said something: $(cat "$work/out" "$work/err")"
finish setup

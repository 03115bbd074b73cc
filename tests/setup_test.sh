#!/usr/bin/env bash
# tools/setup with and without the rights to install: it installs the section asked for
# with the command it would print, without the rights it prints that command and fails
# (sudo's own complaints hidden), and with everything installed it does nothing at all.
# setup_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
setup=$here/../tools/setup

# A PATH with no sudo and no apt-get, an ordinary user, and dpkg-query's answer chosen here.
mkdir -p "$work/bin" "$work/sudo"
for tool in sed tr dirname cat awk env; do ln -s "$(command -v $tool)" "$work/bin/$tool"; done
printf '#!/bin/sh\necho 1000\n' >"$work/bin/id"
printf '#!/bin/sh\n[ -n "$ALL_INSTALLED" ] && printf installed\nexit 0\n' >"$work/bin/dpkg-query"
# apt-get that records its arguments and the front end it was given.
printf '#!/bin/sh\necho "$DEBIAN_FRONTEND $*" >>"$APT_LOG"\n' >"$work/sudo/apt-get"
# sudo that records each call, and either lets it run (with a reset environment,
# as sudo's env_reset does) or refuses as for a user not in the sudoers file.
cat >"$work/sudo/sudo" <<'SUDO'
#!/bin/sh
echo "$*" >>"$SUDO_LOG"
if [ "$SUDO_MAY" != yes ]; then
  [ "$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }
  echo "Sorry, user tester may not run sudo on this host." >&2; exit 1
fi
[ "$1" = -n ] || [ "$1" = -v ] && exit 0
exec env -i PATH="$PATH" APT_LOG="$APT_LOG" "$@"
SUDO
chmod +x "$work/bin/"* "$work/sudo/"*

# setup NAME PATH [ARGS...]: runs set-up with every package missing; output in $work/NAME.{out,err}
setup() {
  local name=$1 path=$2
  shift 2
  PATH="$path" ALL_INSTALLED= APT_LOG="$work/$name.apt" SUDO_LOG="$work/$name.sudo" \
    "$BASH" "$setup" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null
}
# printed NAME: the command set-up told the user to run, without "apt-get"
printed() { sed -n 's/^    apt-get //p' "$work/$1.err"; }
# installed NAME: the install set-up ran through sudo, as it would print it
installed() { sed -n 's/^noninteractive \(.* install .*\)/\1/p' "$work/$1.apt"; }

# With the rights (sudo without a password): the packages of the section asked for, asked
# for no questions, with the very command the refusals below print.
SUDO_MAY=yes setup window "$work/bin:$work/sudo" window || fail "window: exit $?: $(cat "$work/window.err")"
SUDO_MAY=yes setup all "$work/bin:$work/sudo" || fail "all: exit $?: $(cat "$work/all.err")"
grep -qv '^noninteractive ' "$work/all.apt" && fail "apt-get through sudo may ask questions: $(cat "$work/all.apt")"
grep -q ' update' "$work/all.apt" || fail "no apt-get update before the install"
for run in window all; do
  grep -q -- '--no-install-recommends .*qt6-base-dev' <<<"$(installed $run)" ||
    fail "$run: the install lacks the window's packages: $(cat "$work/$run.apt")"
done
grep -qw wine <<<"$(installed window)" && fail "window: installs the test tools too: $(installed window)"
grep -qw wine <<<"$(installed all)" || fail "all: leaves out the test tools: $(installed all)"
# make deb's section: the Build-Depends and debhelper, none of the test toolchain.
SUDO_MAY=yes setup deb "$work/bin:$work/sudo" deb || fail "deb: exit $?: $(cat "$work/deb.err")"
grep -q -- '--no-install-recommends .*debhelper.*libopenmpi-dev.*qt6-base-dev' <<<"$(installed deb)" ||
  fail "deb: the install lacks the build's packages: $(cat "$work/deb.apt")"
grep -qwE 'wine|g\+\+-mingw-w64-x86-64|nsis|orca|weston' <<<"$(installed deb)" &&
  fail "deb: installs the test tools too: $(installed deb)"
setup unknown "$work/bin" nonesuch && fail "an unknown section: exit 0"
grep -q 'window.*deb' "$work/unknown.err" || fail "an unknown section: $(cat "$work/unknown.err")"

# No sudo at all, or sudo that may not be used (no terminal here): the command, exit 1,
# and none of sudo's own messages.
for case in no-sudo:"$work/bin" sudo-refused:"$work/bin:$work/sudo"; do
  name=${case%%:*}
  SUDO_MAY=no setup "$name" "${case#*:}" && fail "$name: exit 0"
  grep -q 'missing: .*qt6-base-dev' "$work/$name.err" || fail "$name: the message does not name the packages: $(cat "$work/$name.err")"
  grep -q 'as root' "$work/$name.err" || fail "$name: the message does not say how to install them"
  [ -n "$(printed "$name")" ] && [ "$(printed "$name")" = "$(installed all)" ] ||
    fail "$name: prints '$(printed "$name")', but installs with '$(installed all)'"
  grep -qi 'sudo:\|sorry' "$work/$name.err" && fail "$name: sudo's own message shows: $(cat "$work/$name.err")"
done
grep -qv '^-n true$' "$work/sudo-refused.sudo" && fail "refused sudo was asked to install: $(cat "$work/sudo-refused.sudo")"

# On a terminal sudo may ask for the password; refused, set-up still ends with the command.
if command -v script >/dev/null; then
  PATH="$work/bin:$work/sudo" ALL_INSTALLED= SUDO_MAY=no APT_LOG="$work/tty.apt" SUDO_LOG="$work/tty.sudo" \
    "$(command -v script)" -qec "$BASH $setup window" "$work/tty.log" >/dev/null 2>&1 </dev/null && fail "terminal, refused: exit 0"
  grep -qx -- -v "$work/tty.sudo" || fail "terminal: sudo was not asked for the password: $(cat "$work/tty.sudo")"
  grep -q '^    apt-get .*install .*qt6-base-dev' "$work/tty.log" || fail "terminal, refused: no command: $(cat "$work/tty.log")"
  [ -e "$work/tty.apt" ] && fail "terminal, refused: it ran apt-get"
fi

PATH="$work/bin" ALL_INSTALLED=1 "$BASH" "$setup" >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || fail "all installed: exit $rc"
[ -s "$work/out" ] || [ -s "$work/err" ] && fail "all installed: it said something: $(cat "$work/out" "$work/err")"
finish setup

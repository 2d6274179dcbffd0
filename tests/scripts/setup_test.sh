#!/usr/bin/env bash
# scripts/setup.sh on a machine where two packages are missing, run by a user who is not root: with
# sudo it installs them through sudo; without sudo it names them and the command that installs them,
# installs nothing and fails. The commands it calls are stand-ins on PATH that record their calls.
set -uo pipefail
setup="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

mkdir "$work/bin"
cat >"$work/bin/id" <<'SH'
#!/bin/bash
echo 1000
SH
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/bash
# Every package is installed but cmake and xvfb.
pkg="${!#}"
case "$pkg" in cmake|xvfb) exit 1 ;; esac
echo "install ok installed"
SH
cat >"$work/bin/apt-get" <<SH
#!/bin/bash
echo "apt-get \$*" >>"$work/calls"
SH
ln -s "$(command -v grep)" "$work/bin/grep"
chmod +x "$work/bin/"*

# Without sudo.
PATH="$work/bin" /bin/bash "$setup" >"$work/out" 2>"$work/err"
code=$?
[ "$code" -ne 0 ] || fail "setup.sh without root or sudo exited 0"
grep -q "missing: cmake xvfb" "$work/err" || fail "the missing packages are not listed: $(cat "$work/err")"
grep -q "apt-get install -y --no-install-recommends cmake xvfb" "$work/err" ||
    fail "the command to install them is not shown: $(cat "$work/err")"
[ ! -e "$work/calls" ] || fail "apt-get was run: $(cat "$work/calls")"

# With sudo.
cat >"$work/bin/sudo" <<SH
#!/bin/bash
echo "sudo \$*" >>"$work/calls"
"\$@"
SH
chmod +x "$work/bin/sudo"
PATH="$work/bin" /bin/bash "$setup" >"$work/out" 2>"$work/err" || fail "setup.sh with sudo failed: $(cat "$work/err")"
grep -q "^sudo apt-get install .*cmake xvfb" "$work/calls" || fail "not installed through sudo: $(cat "$work/calls" 2>&1)"

exit "$status"

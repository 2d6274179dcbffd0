#!/bin/bash
# Pelmora running headless for 60 s: the processor time it uses and its resident memory.
#   bench/run-headless.sh [BUILD_DIR] [SECONDS]     (default: build, 60)
# Runs build/bin/Pelmora on Qt's offscreen platform with a fresh prefix of its own, real /proc figures
# and the default settings, except "Minimum Free RAM" = 0 so that a machine short of free memory does not
# start a real recovery of gigabytes in the middle of the measurement (the tick does the same work; the
# periodic branch cannot recover before its period of 3 minutes). Aim: < 0.1 % of one core, RSS < 30 MB.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-60}
bin=$build/bin
. "$here/measure-lib.sh"

work=$(mktemp -d /tmp/pelmora-headless-XXXXXX)
pid=
cleanup() {
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

export PELMORA_PREFIX=$work/prefix
unset PELMORA_PROC PELMORA_TRACE DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$bin/pelmora-reg" add 'HKCU\Software\Pelmora' /v 'Minimum Free RAM' /t REG_DWORD /d 0 /f >/dev/null
(cd "$bin" && exec ./Pelmora) 2>"$work/stderr" &
pid=$!
wait_first_tick "$bin/pelmora-reg" "$pid" || { echo "Pelmora did not start:" >&2; cat "$work/stderr" >&2; exit 1; }
measure "$pid" "$seconds" "Pelmora headless (offscreen)" 0.1 30

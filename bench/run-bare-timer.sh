#!/bin/bash
# The floor for Pelmora's idle cost: bench/bare_qt_timer (a bare Qt program with a one-second timer) for
# 60 s, measured as run-headless.sh measures Pelmora.
#   bench/run-bare-timer.sh [BUILD_DIR] [SECONDS]     (default: build, 60)
# On Qt's offscreen platform, as Pelmora runs headless; with DISPLAY set to a running X server it runs
# there instead.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-60}
. "$here/measure-lib.sh"

work=$(mktemp -d /tmp/pelmora-bare-XXXXXX)
pid=
cleanup() {
    stop "$pid"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

unset WAYLAND_DISPLAY
[[ -n ${DISPLAY:-} ]] || export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$build/bench/bare_qt_timer" 2>"$work/stderr" &
pid=$!
sleep 2  # past its start-up
kill -0 "$pid" 2>/dev/null || { echo "the bare timer did not start:" >&2; cat "$work/stderr" >&2; exit 1; }
measure "$pid" "$seconds" "Bare Qt program with a one-second timer (the floor)" 0.1 30

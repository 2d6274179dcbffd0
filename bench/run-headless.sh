#!/bin/bash
# Pelmora running headless for 60 s: the processor time it uses and its resident memory.
#   bench/run-headless.sh [BUILD_DIR] [SECONDS]     (default: build, 60)
# Runs build/bin/Pelmora on Qt's offscreen platform with a fresh prefix of its own, real /proc figures
# and the default settings, except "Minimum Free RAM" = 0 and "FreeValue1" = 0, so that no real recovery
# of gigabytes starts in the middle of the measurement (quiet_settings in measure-lib.sh). Aim: < 0.1 %
# of one core, RSS < 30 MB.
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

unset PELMORA_TRACE
start_headless "$bin" "$work"
measure "$pid" "$seconds" "Pelmora headless (offscreen)" 0.1 30

#!/bin/bash
# How long SIGTERM takes to end the tray monitor while a StatusNotifierItem watcher holds its name and
# never answers (a stopped process), on a desktop with no tray yet, so that the monitor keeps checking
# for one: RUNS runs, the time from the signal to the program's end in each.
#   bench/hung-watcher.sh [BUILD_DIR] [RUNS]     (default: build, 5)
# A private bus (dbus-run-session, never the machine's own) whose watcher is tests/sni-watcher, stopped
# with SIGSTOP once it holds the name; Xvfb for Qt's windows. Each run waits 3 s after the "no
# notification area" line, so that the monitor's checks are under way when the signal comes.
# Aim: every run ends within 500 ms of the signal.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-5}
bin=$build/bin
. "$here/measure-lib.sh"

work=$(mktemp -d /tmp/pelmora-hung-XXXXXX)
pid= xvfb= session= watcher=
cleanup() {
    stop "$pid"
    [[ -n $watcher ]] && { kill -CONT "$watcher"; kill "$watcher"; } 2>/dev/null || true
    [[ -n $session ]] && wait "$session" 2>/dev/null || true
    stop "$xvfb"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

tray_environment "$work"
start_xvfb "$work"

start_watcher "$build" "$work"
watcher=$(awk '{ print $2 }' "$work/watcher.address")
kill -STOP "$watcher"
quiet_settings "$bin/pelmora-reg"

worst=0
for run in $(seq "$runs"); do
    "$bin/Pelmora" 2>"$work/stderr" &
    pid=$!
    for _ in $(seq 300); do grep -q "no notification area" "$work/stderr" && break; sleep 0.1; done
    grep -q "no notification area" "$work/stderr" || { echo "Pelmora did not start:" >&2; cat "$work/stderr" >&2; exit 1; }
    sleep 3
    start=$(date +%s%N)
    kill -TERM "$pid"
    wait "$pid" || true
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    pid=
    echo "run $run: ended $ms ms after SIGTERM"
    (( ms > worst )) && worst=$ms
done
echo "worst: $worst ms (aim < 500 ms) $( (( worst < 500 )) && echo MET || echo MISSED )"
(( worst < 500 ))

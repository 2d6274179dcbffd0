#!/bin/bash
# The Manager open on its About page under Xvfb for 60 s: the processor time it uses (its timer samples
# the processor, reads memory and refreshes the system probe every 800 ms) and its resident memory.
#   bench/run-manager-about-xvfb.sh [BUILD_DIR] [SECONDS]     (default: build, 60)
# On a machine without a page file the probe stops at its memory group on every tick; with PAGEFILE=1
# the Manager reads a copy of this machine's meminfo with a page file of 2 GB added (stat stays the real
# one), so every group runs, the process count included. SHOT=file.png saves the window at the end.
# Aim: < 0.5 % of one core. The display server's time is shown beside.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-60}
bin=$build/bin
. "$here/measure-lib.sh"

work=$(mktemp -d /tmp/pelmora-about-XXXXXX)
pid= xvfb=
cleanup() {
    stop "$pid"
    stop "$xvfb"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

export PELMORA_PREFIX=$work/prefix
unset PELMORA_PROC PELMORA_TRACE WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
label="the Manager on its About page under Xvfb"
if [[ ${PAGEFILE:-0} == 1 ]]; then
    mkdir "$work/proc"
    sed -e 's/^SwapTotal:.*/SwapTotal:       2097152 kB/' -e 's/^SwapFree:.*/SwapFree:        1048576 kB/' \
        /proc/meminfo > "$work/proc/meminfo"
    ln -s /proc/stat "$work/proc/stat"
    export PELMORA_PROC=$work/proc
    label+=", with a page file"
fi

start_xvfb "$work"
(cd "$bin" && exec ./Manager) 2>"$work/stderr" &
pid=$!
window=
for _ in $(seq 200); do
    window=$(xdotool search --name '^Pelmora Manager$' 2>/dev/null | head -n1) && [[ -n $window ]] && break
    sleep 0.1
done
[[ -n $window ]] || { echo "the Manager did not open:" >&2; cat "$work/stderr" >&2; exit 1; }
sleep 1
# The About tab is the last one, at the right end of the tab row.
xdotool mousemove --window "$window" 370 12 click 1
xdotool mousemove 1000 700
sleep 2
measure "$pid" "$seconds" "$label" 0.5 60 Xvfb="$xvfb"
echo "  processes on the machine: $(ls -d /proc/[0-9]* 2>/dev/null | wc -l)"
if [[ -n ${SHOT:-} ]]; then
    import -window "$window" "$SHOT"
fi

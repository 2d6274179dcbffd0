#!/bin/bash
# Pelmora with the level icon on a StatusNotifierItem panel, for 60 s: the processor time of the program
# and of the bus daemon, the messages on the bus per second (by member), and the program's resident
# memory.
#   bench/run-tray-sni.sh [BUILD_DIR] [SECONDS]     (default: build, 60)
# A private bus (dbus-run-session, never the machine's own) whose panel is our own watcher in host mode
# (tests/sni-watcher --host: it fetches the icon on NewIcon and the tooltip on NewToolTip, as panels
# do), Xvfb for Qt's windows, "RAMIcon" = 1, "Minimum Free RAM" = 0 and "FreeValue1" = 0 (no recovery
# during the run, see quiet_settings).
# With MEMINFO=static the free memory comes from a meminfo of our own that never changes, so the icon's
# picture never changes: every icon message then is one too many. By default the machine's /proc is
# read, and the picture changes whenever the free megabytes do.
# Aims: < 0.2 % of one core, RSS < 35 MB; no icon message while the picture stays the same.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-60}
bin=$build/bin
. "$here/measure-lib.sh"

work=$(mktemp -d /tmp/pelmora-sni-XXXXXX)
pid= xvfb= session= monitor= daemon=
cleanup() {
    stop "$pid"
    stop "$monitor"
    # The watcher's end ends its session, which takes the bus daemon with it; the daemon is ended here
    # too, in case the session went first.
    [[ -s $work/watcher.address ]] && kill "$(awk '{ print $2 }' "$work/watcher.address")" 2>/dev/null || true
    [[ -n $session ]] && wait "$session" 2>/dev/null || true
    [[ -n $daemon ]] && kill "$daemon" 2>/dev/null || true
    stop "$xvfb"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

tray_environment "$work"

start_xvfb "$work"

start_watcher "$build" "$work" --host
daemon=$(pgrep -P "$session" -x dbus-daemon)

"$bin/pelmora-reg" add 'HKCU\Software\Pelmora' /v RAMIcon /t REG_DWORD /d 1 /f >/dev/null
quiet_settings "$bin/pelmora-reg"
"$bin/Pelmora" 2>"$work/stderr" &
pid=$!
wait_first_tick "$bin/pelmora-reg" "$pid" || { echo "Pelmora did not start:" >&2; cat "$work/stderr" >&2; exit 1; }
for _ in $(seq 100); do [[ -s $work/watcher.items ]] && break; sleep 0.1; done
[[ -s $work/watcher.items ]] || { echo "the item did not register:" >&2; cat "$work/stderr" >&2; exit 1; }
echo "item $(cat "$work/watcher.items") on a private bus"

# Every message on the bus during the run, one line each (type, time, serial, sender, destination,
# path, interface, member).
dbus-monitor --profile >"$work/messages" 2>/dev/null &
monitor=$!
measure "$pid" "$seconds" "Pelmora with the level icon on a StatusNotifierItem panel (${MEMINFO:-live} meminfo)" 0.2 35 \
    dbus-daemon="$daemon" Xvfb="$xvfb"
stop "$monitor"
awk -v s="$seconds" '$1 == "sig" || $1 == "mc" || $1 == "mr" || $1 == "err" {
        key = ($1 == "mr" || $1 == "err") ? $1 : $1 " " $NF
        n[key]++; total++
    }
    END {
        printf "  bus messages: %d in %d s = %.2f per second\n", total, s, total / s
        for (k in n) printf "    %-40s %d\n", k, n[k]
    }' "$work/messages"

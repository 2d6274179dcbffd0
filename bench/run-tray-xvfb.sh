#!/bin/bash
# Pelmora with the level icon on, in a real notification area, for 60 s: the processor time it uses and
# its resident memory.
#   bench/run-tray-xvfb.sh [BUILD_DIR] [SECONDS]     (default: build, 60)
# With ICON=plain the icon is the plain resource instead ("RAMIcon" = 0), the yardstick for the level
# icon's cost. With MEMINFO=static the free memory, and so the level icon's figure, never changes
# (memory_figures in measure-lib.sh).
# With SHOT=file.png set, the embedded icon is also saved as a picture at the end, to see what ran.
# A display of its own (Xvfb, number chosen by the server through -displayfd), trayer as the tray host,
# its own XDG_RUNTIME_DIR, and a session bus address that leads nowhere, so Qt finds no
# StatusNotifierItem watcher and embeds the icon by XEmbed. The settings: "RAMIcon" = 1 (a level icon
# drawn and handed over every second), "Minimum Free RAM" = 0 and "FreeValue1" = 0 (no real recovery of
# gigabytes in the middle of the measurement, see quiet_settings).
# Aim: < 0.2 % of one core, RSS < 35 MB. The display server's and the tray host's time is shown beside.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
seconds=${2:-60}
bin=$build/bin
. "$here/measure-lib.sh"

work=$(mktemp -d /tmp/pelmora-xvfb-XXXXXX)
pid= xvfb= tray=
cleanup() {
    stop "$pid"
    stop "$tray"
    stop "$xvfb"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

tray_environment "$work"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus

start_xvfb "$work"

trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true --SetPartialStrut false \
    --transparent false --tint 0xc0c0c0 2>"$work/trayer.log" &
tray=$!
for _ in $(seq 100); do xdotool search --classname trayer >/dev/null 2>&1 && break; sleep 0.1; done

icon=${ICON:-level}
[[ $icon == level || $icon == plain ]] || { echo "ICON is level or plain" >&2; exit 2; }
"$bin/pelmora-reg" add 'HKCU\Software\Pelmora' /v RAMIcon /t REG_DWORD /d "$([[ $icon == level ]] && echo 1 || echo 0)" /f >/dev/null
quiet_settings "$bin/pelmora-reg"
(cd "$bin" && exec ./Pelmora) 2>"$work/stderr" &
pid=$!
wait_first_tick "$bin/pelmora-reg" "$pid" || { echo "Pelmora did not start:" >&2; cat "$work/stderr" >&2; exit 1; }

# The icon is the program's window whose parent is not the root: embedded by the tray host.
root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
embedded=
for _ in $(seq 100); do
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do
        parent=$(xwininfo -tree -id "$w" 2>/dev/null | awk '/Parent window id:/ { print $4 }')
        if [[ -n $parent && $parent != "$root" ]]; then
            embedded=$w
            break 2
        fi
    done
    sleep 0.1
done
[[ -n $embedded ]] || { echo "the icon was not embedded in the tray host" >&2; exit 1; }
echo "icon window $embedded embedded on display $DISPLAY"
measure "$pid" "$seconds" "Pelmora with the $icon icon under Xvfb + trayer (XEmbed)" 0.2 35 Xvfb="$xvfb" trayer="$tray"
if [[ -n ${SHOT:-} ]]; then
    import -window "$embedded" "$SHOT"
fi

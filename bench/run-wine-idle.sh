#!/bin/bash
# Pelmora.exe's idle cost under Wine against the floor, a bare Win32 program with a one-second timer
# (bench/windows/bare_timer.c), each alone for SECONDS on the same desktop: Xvfb, trayer and a Wine prefix
# of the script's own. Also the start time: from starting Pelmora.exe to its icon in the tray.
#   bench/run-wine-idle.sh [BUILD_WINDOWS_DIR] [SECONDS]     (default: build-windows, 60)
# Run scripts/windows-check.sh first: it builds Pelmora.exe.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-windows}" && pwd)
seconds=${2:-60}
. "$here/measure-lib.sh"
exe=$build/bin/Pelmora.exe
[[ -x $exe ]] || { echo "no $exe: run scripts/windows-check.sh first" >&2; exit 1; }

work=$(mktemp -d /tmp/pelmora-wine-idle-XXXXXX)
xvfb= trayer=
cleanup() {
    WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
    stop "$trayer"
    stop "$xvfb"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

x86_64-w64-mingw32-gcc-posix -O2 -static "$here/windows/bare_timer.c" -o "$work/bare_timer.exe"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
until [[ -s $work/display ]]; do sleep 0.05; done
read -r display < "$work/display"
export DISPLAY=:$display WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
trayer --edge top --align right --widthtype request --height 22 --SetDockType false >/dev/null 2>&1 &
trayer=$!
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1
# This prefix's server: the one working in the folder named after the prefix's device and inode.
server_dir=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
server=
for p in $(pgrep -u "$(id -u)" wineserver); do
    [[ $(readlink "/proc/$p/cwd") == */"$server_dir" ]] && server=$p
done
[[ -n $server ]] || { echo "no wineserver for $WINEPREFIX" >&2; exit 1; }

# A Windows program under Wine is one Linux process named after its file; ours is the one of this prefix.
winpid() {
    local p
    for p in $(pgrep -f "$1"); do
        tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p"
    done | tail -1
}

# The icon: a shown window of Wine's explorer that trayer took in.
docked() { xwininfo -root -tree | grep -A4 "\"panel\": (\"panel\" \"trayer\")" | grep -q "(\"explorer.exe\""; }

start=$(date +%s%N)
wine "$exe" >"$work/pelmora.log" 2>&1 &
until docked; do
    sleep 0.05
    (( $(date +%s%N) - start < 60000000000 )) || { echo "Pelmora.exe put no icon in the tray" >&2; cat "$work/pelmora.log" >&2; xwininfo -root -tree >&2; exit 1; }
done
awk -v n=$(( $(date +%s%N) - start )) 'BEGIN { printf "Pelmora.exe: icon in the tray %.2f s after the start\n", n / 1e9 }'
sleep 3
pid=$(winpid 'Pelmora.exe')
measure "$pid" "$seconds" "Pelmora.exe under Wine, idle" 0.1 30 wineserver="$server"
kill "$pid"; sleep 2

wine "$work/bare_timer.exe" >/dev/null 2>&1 &
sleep 5
pid=$(winpid 'bare_timer.exe')
measure "$pid" "$seconds" "Bare Win32 program with a one-second timer under Wine (the floor)" 0.1 30 wineserver="$server"

#!/bin/bash
# Whether every Apply is seen on the tray monitor's next tick: N Applies made with pelmora-reg while
# Pelmora runs headless, each checked in the relay trace.
#   bench/apply-next-tick.sh [BUILD_DIR] [N]     (default: build, 1000)
# Each Apply lands at a random moment of the second between two ticks and is what the Manager's Apply
# writes, in one transaction (pelmora-reg import): a changed setting ("RAMIcon", turned over each
# time) and "Update" = 1. The next tick is the first whose poll opened the settings key after the import
# had ended; in its lines up to the memory query that follows, the trace must show "Update" written
# back to 0 (the reload), and its icon must be the one the new "RAMIcon" asks for (the level icon is
# made with CreateIconIndirect, the plain one loaded as "IconEnabled"). Mostly asleep: run it with nice
# beside other work. Prints a line per 100 Applies and the count at the end; exit status 1 when one was
# late or showed the wrong icon.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
tries=${2:-1000}
bin=$build/bin
. "$here/measure-lib.sh"

work=$(mktemp -d /tmp/pelmora-apply-XXXXXX)
pid=
cleanup() {
    stop "$pid"
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

export PELMORA_TRACE=$work/trace.log
start_headless "$bin" "$work"
reg=$bin/pelmora-reg

# The verdict on the lines after an Apply: "ok", "late", "wrong-icon", or nothing while the next tick
# is still to come.
verdict() {
    local from=$1 ramicon=$2
    tail -n +"$from" "$PELMORA_TRACE" | awk -v ramicon="$ramicon" '
        # The poll: the key opened, then "Update" asked for its size.
        /^RegCreateKeyExA\(0x80000001, "Software\\\\Pelmora"/ { opened = 1; next }
        opened && /^RegQueryValueExA\(0x[0-9a-f]+, "Update", NULL, 0x[0-9a-f]+, NULL/ { tick = 1 }
        { opened = 0 }
        tick && /^RegSetValueExA\(0x[0-9a-f]+, "Update", 0, 4,/ { reloaded = 1 }
        tick && reloaded && /^CreateIconIndirect\(/ { icon = 1 }
        tick && reloaded && /^LoadIconA\(NULL, "IconEnabled"\)/ { icon = 0 }
        tick && /^GlobalMemoryStatusEx\(/ { memory = 1 }
        # The icon is made after the memory query and then handed to the shell.
        memory && /^Shell_NotifyIconA\(/ {
            if (!reloaded) print "late"
            else if (icon != ramicon) print "wrong-icon"
            else print "ok"
            exit
        }'
}

ok=0 late=0 wrong=0
ramicon=0
for (( i = 1; i <= tries; i++ )); do
    kill -0 "$pid" 2>/dev/null || { echo "Pelmora ended after $((i - 1)) Applies" >&2; exit 1; }
    ramicon=$(( 1 - ramicon ))
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pelmora]\n"RAMIcon"=dword:%08x\n"Update"=dword:00000001\n' \
        "$ramicon" >"$work/apply.reg"
    sleep "0.$(printf '%03d' $(( RANDOM % 1000 )))"
    "$reg" import "$work/apply.reg" >/dev/null
    from=$(( $(wc -l <"$PELMORA_TRACE") + 1 ))
    result=
    for _ in $(seq 100); do
        sleep 0.1
        result=$(verdict "$from" "$ramicon")
        [[ -n $result ]] && break
    done
    case $result in
    ok) ok=$((ok + 1)) ;;
    wrong-icon) wrong=$((wrong + 1)); echo "Apply $i: reloaded on the next tick, but with the wrong icon" ;;
    *)
        late=$((late + 1))
        echo "Apply $i: not reloaded on the next tick; the trace after it:"
        tail -n +"$from" "$PELMORA_TRACE" | head -n 40 | cut -c1-150 | sed 's/^/    /'
        ;;
    esac
    (( i % 100 == 0 )) && echo "$i Applies: $ok seen on the next tick, $late late, $wrong with the wrong icon"
done
echo "Apply seen on the next tick: $ok of $tries ($late late, $wrong with the wrong icon)"
(( ok == tries ))

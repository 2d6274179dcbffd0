#!/bin/bash
# Whether every Apply is seen on the tray monitor's next tick: N Applies made with pelmora-reg while
# Pelmora runs headless, each checked in the relay trace.
#   bench/apply-next-tick.sh [BUILD_DIR] [N]     (default: build, 1000)
# Each Apply lands at a random moment of the second between two ticks and is what the Manager's Apply
# writes, in one transaction (pelmora-reg import): a changed setting ("RAMIcon", turned over each
# time) and "Update" = 1. The next tick is the first whose poll opened the settings key after the import
# had ended; by its memory query the trace must show "Update" written back to 0 (the reload; a tick
# between the commit and the tool's end may do it sooner), and the icon after the reload must be the
# one the new "RAMIcon" asks for (the level icon is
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

# The verdict on an Apply from the trace lines written since the import started ($1) and the first
# line written after it ended ($2): "ok", "late", "wrong-icon", or nothing while the next tick is still
# to come. The import's commit is visible a moment before the tool has ended, so a tick in between may
# reload it already; only the tick whose poll opened the key after the import had ended must.
verdict() {
    local from=$1 after=$2 ramicon=$3
    tail -n +"$from" "$PELMORA_TRACE" | awk -v after=$(( after - from + 1 )) -v ramicon="$ramicon" '
        BEGIN { icon = -1 }
        # The poll: the key opened, then "Update" asked for its size.
        NR >= after && /^RegCreateKeyExA\(0x80000001, "Software\\\\Pelmora"/ { opened = 1; next }
        opened && /^RegQueryValueExA\(0x[0-9a-f]+, "Update", NULL, 0x[0-9a-f]+, NULL/ { tick = 1 }
        { opened = 0 }
        # The reload clears the flag first; only this Apply raised it.
        /^RegSetValueExA\(0x[0-9a-f]+, "Update", 0, 4,/ { reloaded = 1 }
        tick && !reloaded && /^GlobalMemoryStatusEx\(/ { print "late"; exit }
        reloaded && /^GlobalMemoryStatusEx\(/ { memory = 1 }
        # The icon is made after the memory query and then handed to the shell.
        memory && /^CreateIconIndirect\(/ { icon = 1 }
        memory && /^LoadIconA\(NULL, "IconEnabled"\)/ { icon = 0 }
        memory && /^Shell_NotifyIconA\(/ { print (icon == ramicon ? "ok" : "wrong-icon"); exit }'
}

ok=0 late=0 wrong=0
ramicon=0
for (( i = 1; i <= tries; i++ )); do
    kill -0 "$pid" 2>/dev/null || { echo "Pelmora ended after $((i - 1)) Applies" >&2; exit 1; }
    ramicon=$(( 1 - ramicon ))
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Pelmora]\n"RAMIcon"=dword:%08x\n"Update"=dword:00000001\n' \
        "$ramicon" >"$work/apply.reg"
    sleep "0.$(printf '%03d' $(( RANDOM % 1000 )))"
    from=$(( $(wc -l <"$PELMORA_TRACE") + 1 ))
    PELMORA_TRACE= "$reg" import "$work/apply.reg" >/dev/null
    after=$(( $(wc -l <"$PELMORA_TRACE") + 1 ))
    result=
    for _ in $(seq 100); do
        sleep 0.1
        result=$(verdict "$from" "$after" "$ramicon")
        [[ -n $result ]] && break
    done
    case $result in
    ok) ok=$((ok + 1)) ;;
    wrong-icon) wrong=$((wrong + 1)); echo "Apply $i: reloaded on the next tick, but with the wrong icon" ;;
    *)
        late=$((late + 1))
        echo "Apply $i: not reloaded on the next tick; the trace after it:"
        tail -n +"$from" "$PELMORA_TRACE" | head -n 60 | cut -c1-150 | sed 's/^/    /'
        ;;
    esac
    (( i % 100 == 0 )) && echo "$i Applies: $ok seen on the next tick, $late late, $wrong with the wrong icon"
done
echo "Apply seen on the next tick: $ok of $tries ($late late, $wrong with the wrong icon)"
(( ok == tries ))

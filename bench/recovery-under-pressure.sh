#!/usr/bin/env bash
# The recovery beside another program's allocations, on this machine with the real /proc:
#
#   bench/recovery-under-pressure.sh [BUILD] [N] [PRESSURE]
#
# runs BUILD's tray monitor (default build/) headless on a prefix of its own in /tmp with the default
# settings (a periodic recovery of 2 MB plus all free memory), but a period of half a minute and the
# processor check off, so that the recoveries come one after another on a busy machine. For each of N
# recoveries (default 5): when the block is committed, another program starts allocating 512 MB every
# half second, each written whole, up to 4 GB, and holds it until the recovery is over; a small program
# writes its 64 MB every 100 ms. Per recovery it reports the kernel's OOM kills, the allocator's
# failures, how far the fill got (the trace's EndMemoryRecovery line where the build writes one, and the
# monitor's largest resident size), the lowest MemAvailable (read every 20 ms), the small program's
# longest stall, and the time from the allocator's start to the fill's stop. PRESSURE is the pressure
# program (default BUILD/bench/pressure; any build of bench/pressure.cpp works for an older BUILD).
#
# A build whose fill does not yield runs the machine out of memory here: the kernel's OOM killer ends
# the largest process, the tray monitor, and other programs stall meanwhile. Run such a build once.
set -uo pipefail
build=$(realpath "${1:-build}")
count=${2:-5}
pressure=$(realpath "${3:-$build/bench/pressure}")
pelmora=$build/bin/Pelmora
for f in "$pelmora" "$pressure"; do
    [[ -x $f ]] || { echo "no $f" >&2; exit 2; }
done
kb_of() { awk -v k="$2:" '$1 == k { print $2; exit }' "$1"; }
available_mb() { echo $(( $(kb_of /proc/meminfo MemAvailable) / 1024 )); }
oom_kills() { awk '$1 == "oom_kill" { print $2 }' /proc/vmstat; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
lines_of() { grep -c "^$1(" "$trace" 2>/dev/null || true; }

if (( $(available_mb) < 12000 )); then
    echo "only $(available_mb) MB available: this measure needs 12 GB to spare" >&2
    exit 2
fi

prefix=$(mktemp -d /tmp/pelmora-pressure.XXXXXX)
trace=$prefix/trace.log
export PELMORA_PREFIX=$prefix/settings PELMORA_TRACE=$trace
unset DISPLAY WAYLAND_DISPLAY PELMORA_PROC
reg() { "$build/bin/pelmora-reg" add 'HKCU\Software\Pelmora' "$@" /f >/dev/null; }
reg /v FreeTime /t REG_BINARY /d 000000000000e03f   # 0.5 minutes
reg /v Disable_CPU_detect /t REG_DWORD /d 1

"$pelmora" 2>"$prefix/pelmora.err" &
pelmora_pid=$!
cleanup() {
    kill "$pelmora_pid" "${alloc_pid:-}" "${touch_pid:-}" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

echo "build $build, $(nproc) processors, $(( $(kb_of /proc/meminfo MemTotal) / 1024 )) MB, swap $(( $(kb_of /proc/meminfo SwapTotal) / 1024 )) MB"
printf '%-3s %-9s %-12s %-11s %-13s %-10s %-12s %-10s %s\n' n oom_kills alloc_fails written_mb max_rss_mb \
    min_avail stall_ms stop_ms notes
for (( i = 1; i <= count; i++ )); do
    allocs=$(lines_of VirtualAlloc)
    frees=$(lines_of VirtualFree)
    # The next recovery: its block is committed.
    until (( $(lines_of VirtualAlloc) > allocs )); do
        kill -0 "$pelmora_pid" 2>/dev/null || { echo "$i: the tray monitor is gone"; break 2; }
        sleep 0.02
    done
    kills0=$(oom_kills)
    start=$(now_ms)
    "$pressure" alloc 512 500 4096 600 >"$prefix/alloc.$i" 2>&1 &
    alloc_pid=$!
    "$pressure" touch 64 100 600 >"$prefix/touch.$i" 2>&1 &
    touch_pid=$!
    min_avail=$(available_mb)
    max_rss=0
    notes=
    # Until the block is released (or the monitor is gone).
    while (( $(lines_of VirtualFree) <= frees )); do
        if ! kill -0 "$pelmora_pid" 2>/dev/null; then
            notes="the tray monitor was killed"
            break
        fi
        a=$(available_mb)
        (( a < min_avail )) && min_avail=$a
        r=$(kb_of "/proc/$pelmora_pid/status" VmRSS 2>/dev/null || echo 0)
        (( ${r:-0} / 1024 > max_rss )) && max_rss=$(( r / 1024 ))
        sleep 0.02
    done
    stop=$(( $(now_ms) - start ))
    # The small program's stall and the allocator's failures over the same span: an allocator that
    # ended before it was told to was refused memory or killed.
    kill -0 "$alloc_pid" 2>/dev/null || notes="${notes:+$notes; }the allocator ended early"
    kill -INT "$touch_pid" 2>/dev/null
    kill "$alloc_pid" 2>/dev/null
    wait "$alloc_pid" "$touch_pid" 2>/dev/null
    written=$(grep '^EndMemoryRecovery(' "$trace" | sed -n "${i}p" | tr -dc 0-9)
    written_mb=${written:+$(( written / 1048576 ))}
    fails=$(grep -c alloc_failed "$prefix/alloc.$i")
    [[ $notes == *"allocator ended early"* ]] && (( fails == 0 )) && fails=1
    allocated=$(grep -o 'allocated_mb=[0-9]*' "$prefix/alloc.$i" | tail -1 | cut -d= -f2)
    stall=$(grep -o 'longest_stall_ms=[0-9]*' "$prefix/touch.$i" | cut -d= -f2)
    printf '%-3s %-9s %-12s %-11s %-13s %-10s %-12s %-10s %s\n' "$i" $(( $(oom_kills) - kills0 )) "$fails" \
        "${written_mb:--}" "$max_rss" "$min_avail" "${stall:--}" "$stop" \
        "allocator at ${allocated:-0} MB${notes:+; $notes}"
    [[ $notes == *"tray monitor was killed"* ]] && break
done

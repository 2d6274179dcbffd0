#!/usr/bin/env bash
# How much another program takes between two of the recovery's looks at the machine, the figure that
# the reserve (host/VirtualMemory.h) must exceed:
#
#   bench/reserve-race.sh [BUILD] [ROUNDS]
#
# fills a 6 GB block as a recovery does, 32 MB at a time with MemAvailable read before each slice,
# beside an allocator that writes 512 MB every half second, then beside one that writes 64 MB chunks
# back to back, each up to 4 GB; ROUNDS (default 3) of each. "taken" is how far MemAvailable fell
# between two reads beyond the slice written in between. At most 10 GB is in use at once.
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-3}
pressure=$build/bench/pressure
[[ -x $pressure ]] || { echo "no $pressure" >&2; exit 2; }
available=$(awk '$1 == "MemAvailable:" { print int($2 / 1024) }' /proc/meminfo)
if (( available < 12000 )); then
    echo "only $available MB available: this measure needs 12 GB to spare" >&2
    exit 2
fi
for allocator in "512 500" "64 0"; do
    set -- $allocator
    for (( i = 1; i <= rounds; i++ )); do
        "$pressure" alloc "$1" "$2" 4096 0 >/dev/null &
        alloc=$!
        echo "allocator ${1} MB every ${2} ms, round $i: $("$pressure" race 6144)"
        wait "$alloc" || echo "the allocator failed"
    done
done

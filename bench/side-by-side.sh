#!/bin/bash
# Runs measurement scripts at the same time, so that the programs compared meet the same load on a
# shared machine, and all of them measure over the same span (MEASURE_AT, see measure-lib.sh).
#   bench/side-by-side.sh SECONDS 'SCRIPT [ARGS]' 'SCRIPT [ARGS]' ...
#   e.g. bench/side-by-side.sh 60 'bench/run-bare-timer.sh build' 'bench/run-headless.sh build'
#        bench/side-by-side.sh 60 'ICON=plain bench/run-tray-xvfb.sh build' 'bench/run-tray-xvfb.sh build'
# Each script's report is printed when all have ended, in the order given. The scripts take SECONDS as
# their second argument; every one must start its program within 20 s.
set -euo pipefail
seconds=$1
shift
work=$(mktemp -d /tmp/pelmora-side-XXXXXX)
trap 'rm -rf "$work"' EXIT
MEASURE_AT=$(( $(date +%s) + 20 ))
export MEASURE_AT
commands=("$@")
jobs=()
i=0
for command in "${commands[@]}"; do
    bash -c "$command $seconds" >"$work/$i.out" 2>&1 &
    jobs+=($!)
    i=$(( i + 1 ))
done
status=0
for job in "${jobs[@]}"; do wait "$job" || status=1; done
echo "side by side from $(date -u -d "@$MEASURE_AT" +%H:%M:%S) UTC for $seconds s; load then: $(cut -d' ' -f1-3 /proc/loadavg)"
for (( j = 0; j < i; j++ )); do
    echo "--- ${commands[$j]}"
    cat "$work/$j.out"
done
exit $status

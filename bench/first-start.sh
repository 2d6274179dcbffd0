#!/bin/bash
# The first start on a fresh clone: the time from `bash scripts/run.sh` to a running tray monitor,
# beside the time to configure and build the three programs alone (Pelmora, Manager, pelmora-reg), each
# in a fresh clone with no compiler cache. With FULL=1 also the time to build everything (what
# test.sh builds, and what run.sh used to build before it started the program).
#   bench/first-start.sh [REPOSITORY]     (default: this one; its committed state is cloned)
# The machine's packages must be installed already (scripts/setup.sh): its time is in run.sh's figure,
# but only as the check that finds nothing missing. The program runs headless on a prefix of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "${1:-$here/..}" && pwd)
work=$(mktemp -d /tmp/pelmora-first-XXXXXX)
runner=
cleanup() {
    if [[ -n $runner ]]; then
        kill "$runner" 2>/dev/null || true
        wait "$runner" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
export CCACHE_DISABLE=1
unset DISPLAY WAYLAND_DISPLAY PELMORA_PROC PELMORA_TRACE
now() { date +%s.%N; }

# run.sh to a running tray monitor: its process exists and has recorded its install folder.
git clone --quiet "$repo" "$work/run"
export PELMORA_PREFIX=$work/prefix-run
start=$(now)
bash "$work/run/scripts/run.sh" >"$work/run.log" 2>&1 &
runner=$!
until [[ $(readlink "/proc/$runner/exe" 2>/dev/null) == "$work/run/build/bin/Pelmora" ]] &&
    "$work/run/build/bin/pelmora-reg" query 'HKCU\Software\Pelmora' /v CurrentDir >/dev/null 2>&1; do
    kill -0 "$runner" 2>/dev/null || { echo "run.sh ended:" >&2; tail "$work/run.log" >&2; exit 1; }
    sleep 0.2
done
run_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
kill "$runner"
wait "$runner" 2>/dev/null || true
runner=

# The three programs alone, configured and built in a fresh clone.
git clone --quiet "$repo" "$work/alone"
start=$(now)
cmake -S "$work/alone" -B "$work/alone/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$work/alone/build" --target Pelmora Manager pelmora-reg >/dev/null
alone_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')

echo "first start on a fresh clone ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
echo "  run.sh to a running tray monitor:         ${run_s} s"
echo "  configure + build the three programs:     ${alone_s} s"
if [[ ${FULL:-} == 1 ]]; then
    start=$(now)
    cmake --build "$work/alone/build" >/dev/null
    full_s=$(awk -v a="$start" -v b="$(now)" -v c="$alone_s" 'BEGIN { printf "%.1f", b - a + c }')
    echo "  configure + build everything (test.sh):   ${full_s} s"
fi

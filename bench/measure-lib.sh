# Shared by the run-*.sh scripts and apply-next-tick.sh: what a running process has used, from /proc,
# the processes the measurements run beside, and Pelmora started for a run. Sourced, not run.

# utime + stime of the whole process, in clock ticks (fields 14 and 15 of /proc/PID/stat, counted after
# the command name, which may hold blanks).
cpu_ticks() {
    local rest
    rest=$(sed 's/^.*) //' "/proc/$1/stat") || return 1
    set -- $rest
    echo $(( ${12} + ${13} ))
}

# Time on a processor of all the process's threads, in nanoseconds (first field of each schedstat).
cpu_ns() {
    local total=0 t
    for t in /proc/"$1"/task/*/schedstat; do
        read -r ns _ < "$t" 2>/dev/null && total=$(( total + ns ))
    done
    echo "$total"
}

# kB of a "Name:   1234 kB" line of a /proc file.
kb_of() { awk -v k="$2:" '$1 == k { print $2; exit }' "$1"; }

# Measures PID over SECONDS and prints the report; LABEL and AIM_CPU (percent) and AIM_RSS (MB) name the
# aims. The process must still run at the end. Further NAME=PID arguments: processes whose processor
# time over the same span is shown beside it (the display server, the tray host).
measure() {
    local pid=$1 seconds=$2 label=$3 aim_cpu=$4 aim_rss=$5
    shift 5
    local hz t0 n0 t1 n1 start end other
    local -A others0=()
    hz=$(getconf CLK_TCK)
    # Runs compared side by side (side-by-side.sh) start measuring at the same moment.
    if [[ -n ${MEASURE_AT:-} ]]; then
        local wait_ns=$(( MEASURE_AT * 1000000000 - $(date +%s%N) ))
        (( wait_ns > 0 )) && sleep "$(awk -v n="$wait_ns" 'BEGIN { printf "%.3f", n / 1e9 }')"
    fi
    for other in "$@"; do others0[$other]=$(cpu_ns "${other#*=}"); done
    t0=$(cpu_ticks "$pid") && n0=$(cpu_ns "$pid") || { echo "$label: the program is gone" >&2; return 1; }
    start=$(date +%s%N)
    sleep "$seconds"
    t1=$(cpu_ticks "$pid") && n1=$(cpu_ns "$pid") || { echo "$label: the program ended during the run" >&2; return 1; }
    end=$(date +%s%N)
    local others_text=""
    for other in "$@"; do
        others_text+=$(awk -v n="${other%%=*}" -v d=$(( $(cpu_ns "${other#*=}") - ${others0[$other]} )) \
            -v w=$(( end - start )) 'BEGIN { printf "  beside it, %s: %.1f ms = %.3f %% of one core\\n", n, d / 1e6, d / w * 100 }')
    done
    local rss hwm pc pd threads
    rss=$(kb_of "/proc/$pid/status" VmRSS)
    hwm=$(kb_of "/proc/$pid/status" VmHWM)
    threads=$(kb_of "/proc/$pid/status" Threads)
    pc=$(kb_of "/proc/$pid/smaps_rollup" Private_Clean)
    pd=$(kb_of "/proc/$pid/smaps_rollup" Private_Dirty)
    awk -v label="$label" -v hz="$hz" -v dt=$(( t1 - t0 )) -v dn=$(( n1 - n0 )) -v wall=$(( end - start )) \
        -v rss="$rss" -v hwm="$hwm" -v pc="$pc" -v pd="$pd" -v threads="$threads" \
        -v aim_cpu="$aim_cpu" -v aim_rss="$aim_rss" -v others="$others_text" 'BEGIN {
        w = wall / 1e9
        cpu_ticks = dt / hz / w * 100
        cpu_sched = dn / 1e9 / w * 100
        # The verdict takes the higher figure: clock ticks are 10 ms coarse, schedstat is exact.
        cpu = cpu_ticks > cpu_sched ? cpu_ticks : cpu_sched
        printf "%s, %.1f s measured\n", label, w
        printf "  CPU (utime+stime):   %6.1f ms = %.3f %% of one core (aim < %s %%) %s\n", dt / hz * 1000, cpu_ticks, aim_cpu, cpu < aim_cpu ? "MET" : "MISSED"
        printf "  CPU (schedstat, ns): %6.1f ms = %.3f %% of one core\n", dn / 1e6, cpu_sched
        # The programs measured tick once a second.
        printf "  per one-second tick: %.0f us (schedstat), %.0f us (utime+stime)\n", dn / 1e3 / w, dt / hz * 1e6 / w
        printf "  RSS:     %6.1f MB (aim < %s MB) %s; peak %.1f MB\n", rss / 1024, aim_rss, rss / 1024 < aim_rss ? "MET" : "MISSED", hwm / 1024
        printf "  private: %6.1f MB (Private_Clean %.1f + Private_Dirty %.1f)\n", (pc + pd) / 1024, pc / 1024, pd / 1024
        printf "  threads: %d\n", threads
        printf "%s", others
    }'
}

# Waits (up to 30 s) until the program's first tick has cleared "Update" in its store.
wait_first_tick() {
    local reg=$1 pid=$2 i
    for i in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || return 1
        "$reg" query 'HKCU\Software\Pelmora' /v Update 2>/dev/null | grep -q 'REG_DWORD *0x0*$' && return 0
        sleep 0.1
    done
    return 1
}

# Ends a process the script started, if it still runs, and reaps it.
stop() {
    if [[ -n $1 ]] && kill -0 "$1" 2>/dev/null; then
        kill "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}

# Starts Xvfb (1024x768x24) on a display number the server chooses (-displayfd), with its files in the
# folder $1; sets `xvfb` to its pid and exports DISPLAY.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do [[ -s $1/display ]] && break; sleep 0.1; done
    [[ -s $1/display ]] || { echo "Xvfb did not start:" >&2; cat "$1/xvfb.log" >&2; return 1; }
    export DISPLAY=:$(head -n1 "$1/display")
}

# The environment of a measured tray monitor on a display of its own: a fresh prefix, a private
# runtime folder and the memory figures memory_figures chooses, all in the folder $1.
tray_environment() {
    export PELMORA_PREFIX=$1/prefix
    unset PELMORA_TRACE WAYLAND_DISPLAY QT_QPA_PLATFORM
    memory_figures "$1"
    export XDG_RUNTIME_DIR=$1/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# Starts tests/sni-watcher on a private session bus (dbus-run-session, never the machine's own) with its
# files in the folder $2; $1 is the build folder, further arguments go to the watcher (--host: it also
# registers a panel). Sets `session` to the bus's pid and exports DBUS_SESSION_BUS_ADDRESS.
start_watcher() {
    local build=$1 work=$2
    shift 2
    dbus-run-session -- "$build/tests/sni-watcher" "$@" "$work/watcher" 2>"$work/watcher.log" &
    session=$!
    for _ in $(seq 100); do [[ -s $work/watcher.address ]] && break; sleep 0.1; done
    [[ -s $work/watcher.address ]] || { echo "the watcher did not start:" >&2; cat "$work/watcher.log" >&2; return 1; }
    export DBUS_SESSION_BUS_ADDRESS=$(awk '{ print $1 }' "$work/watcher.address")
}

# The settings of a measured run: "Minimum Free RAM" = 0 so that a machine short of free memory does not
# start a real recovery of gigabytes in the middle of the measurement, and "FreeValue1" = 0 (a double,
# 8 bytes) so that the periodic recovery, which comes every 3 minutes, frees nothing in a long run. The
# tick does the same work either way. Uses PELMORA_PREFIX.
quiet_settings() {
    local reg=$1
    "$reg" add 'HKCU\Software\Pelmora' /v 'Minimum Free RAM' /t REG_DWORD /d 0 /f >/dev/null
    "$reg" add 'HKCU\Software\Pelmora' /v FreeValue1 /t REG_BINARY /d 0000000000000000 /f >/dev/null
}

# Starts build/bin/Pelmora headless (Qt's offscreen platform, real /proc figures) on a fresh prefix in
# the folder $2, with the quiet settings; $1 is the bin folder. Sets `pid` and returns once the first
# tick has run. The caller's environment reaches the program (PELMORA_TRACE, for one).
start_headless() {
    local bin=$1 work=$2
    export PELMORA_PREFIX=$work/prefix
    unset PELMORA_PROC DISPLAY WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=offscreen
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    quiet_settings "$bin/pelmora-reg"
    (cd "$bin" && exec ./Pelmora) 2>"$work/stderr" &
    pid=$!
    wait_first_tick "$bin/pelmora-reg" "$pid" || { echo "Pelmora did not start:" >&2; cat "$work/stderr" >&2; return 1; }
}

# With MEMINFO=static, the free memory comes from a meminfo of our own in the folder $1 that never
# changes, so a level icon's figure stays the same (a calm desktop); by default the machine's /proc is
# read, and the figure changes whenever the free megabytes do.
memory_figures() {
    if [[ ${MEMINFO:-} == static ]]; then
        mkdir "$1/proc"
        cp /proc/stat "$1/proc/stat"
        printf 'MemTotal: 4194304 kB\nMemFree: 748544 kB\nMemAvailable: 748544 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n' \
            > "$1/proc/meminfo"
        export PELMORA_PROC=$1/proc
    else
        unset PELMORA_PROC
    fi
}

#!/usr/bin/env bash
# Cross-builds what builds for Windows so far into build-windows/ (Debian's MinGW-w64) and runs its tests
# under Wine. Installs nothing: scripts/setup.sh installs the compiler and Wine. Ends non-zero when a
# file does not compile, the build warns, or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$PWD/build-windows

for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "windows-check.sh: $tool is missing: run scripts/setup.sh first" >&2
        exit 1
    fi
done

launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" "${launcher[@]}" >/dev/null

# Every file is tried (-k 0), so that the count below says how far the system's code is.
log=$build/build.log
built=0
start=$SECONDS
cmake --build "$build" -- -k 0 >"$log" 2>&1 || built=$?
echo "cross-build: $((SECONDS - start)) s"
total=$(ls tray/*.cpp manager/*.cpp common/*.cpp | wc -l)
failed=$(grep -cE '^FAILED: (common|tray|manager)/CMakeFiles/' "$log" || true)
echo "$((total - failed)) of $total system files compile for Windows"
if [ "$built" -ne 0 ]; then
    grep -E -A12 '^FAILED:' "$log" | head -150 >&2
    echo "windows-check.sh: the build failed (the whole log: $log)" >&2
    exit 1
fi
if grep -q 'warning:' "$log"; then
    grep 'warning:' "$log" >&2
    echo "windows-check.sh: the build warns (the whole log: $log)" >&2
    exit 1
fi

# Wine: a prefix of its own on a screen of its own (an X server without a window manager: the native
# backend's windows need a display driver; CI has no screen of its own), quiet. Its server is
# kept up from the boot to the end and booted here, not inside ctest: the services Wine starts with a
# prefix would otherwise hold the output of whichever test started them, and ctest would wait on them.
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wineserver -k >/dev/null 2>&1 || true
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$build/display" >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k >/dev/null 2>&1 || true; kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$build/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$build/display")"
mkdir -p "$WINEPREFIX"
wineserver -p
start=$SECONDS
wineboot -i >"$build/wineboot.log" 2>&1 </dev/null
echo "Wine prefix booted: $((SECONDS - start)) s"
ctest --test-dir "$build" --output-on-failure --timeout 300 -j2
